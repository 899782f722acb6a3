// The image registrar of "ZazavEngine.dll" and its ordered class registrars.

#include "engine-api/EngineApi.h"

#include <mutex>

#include "engine-api/AndroidJava.h"
#include "engine-api/Animation.h"
#include "engine-api/Audio.h"
#include "engine-api/Animator.h"
#include "engine-api/AnimatorControllerPlayable.h"
#include "engine-api/Playables.h"
#include "engine-api/AnimatorStateInfo.h"
#include "engine-api/Application.h"
#include "engine-api/AssetBundle.h"
#include "engine-api/AsyncOperation.h"
#include "engine-api/Attributes.h"
#include "engine-api/Behaviour.h"
#include "engine-api/Camera.h"
#include "engine-api/Canvas.h"
#include "engine-api/CanvasGroup.h"
#include "engine-api/CanvasRenderer.h"
#include "engine-api/SendMouseEvents.h"
#include "engine-api/CommonClasses.h"
#include "engine-api/Component.h"
#include "engine-api/ComponentAttributes.h"
#include "engine-api/Coroutine.h"
#include "engine-api/CullingGroup.h"
#include "engine-api/Debug.h"
#include "engine-api/Display.h"
#include "engine-api/EngineInternal.h"
#include "engine-api/EngineJson.h"
#include "engine-api/GameObject.h"
#include "engine-api/Networking.h"
#include "engine-api/GeometryUtility.h"
#include "engine-api/Gizmos.h"
#include "engine-api/GL.h"
#include "engine-api/Graphics.h"
#include "engine-api/HideFlags.h"
#include "engine-api/JsonUtility.h"
#include "engine-api/Logger.h"
#include "engine-api/Material.h"
#include "engine-api/Mesh.h"
#include "engine-api/ParticleSystem.h"
#include "engine-api/Physics.h"
#include "engine-api/RectTransform.h"
#include "engine-api/RectTransformUtility.h"
#include "engine-api/Renderer.h"
#include "engine-api/Sprite.h"
#include "engine-api/Event.h"
#include "engine-api/GUIContent.h"
#include "engine-api/GUISkin.h"
#include "engine-api/GUIStyle.h"
#include "engine-api/GUIUtility.h"
#include "engine-api/GUILayer.h"
#include "engine-api/MathTypes.h"
#include "engine-api/NativeHandleReference.h"
#include "engine-api/Object.h"
#include "engine-api/Resolution.h"
#include "engine-api/SerializedEvent.h"
#include "engine-api/ScriptableObject.h"
#include "engine-api/StackTraceUtility.h"
#include "engine-api/SystemInfo.h"
#include "engine-api/TextGenerator.h"
#include "engine-api/Texture.h"
#include "engine-api/Transform.h"
#include "engine-api/UnhandledExceptionHandler.h"
#include "engine-api/ValueRecords.h"
#include "engine-api/ValueTypes.h"
#include "engine-api/ZazavException.h"
#include "engine-api/ZazavString.h"
#include "engine-api/Input.h"
#include "engine-api/MonoBehaviour.h"
#include "engine-api/PlayerPrefs.h"
#include "engine-api/Resources.h"
#include "engine-api/SceneManagement.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/TouchScreenKeyboard.h"
#include "engine-api/WWW.h"
#include "engine-api/GameCenter.h"
#include "engine-api/AnalyticsTracker.h"
#include "engine-api/DeviceServices.h"
#include "platform/scriptruntime/ScriptRegistration.h"

// The classes in registration order, one line each: (C++ type, namespace,
// name, registrar). A class's parent, interfaces and the classes its members
// name come before it; a new class is a new line.
#define ZZ_ENGINE_API_CLASSES(CLASS)                                                                                   \
    CLASS(ZazavEngine::Object, "ZazavEngine", "Object", ZazavEngine::RegisterObject)                                   \
    ZZ_MATH_API_CLASSES(CLASS)                                                                                         \
    CLASS(ZazavEngine::HideFlags, "ZazavEngine", "HideFlags", ZazavEngine::RegisterHideFlags)                          \
    CLASS(ZazavEngine::ScriptableObject, "ZazavEngine", "ScriptableObject", ZazavEngine::RegisterScriptableObject)     \
    CLASS(ZazavEngine::SendMessageOptions, "ZazavEngine", "SendMessageOptions",                                        \
          ZazavEngine::RegisterSendMessageOptions)                                                                     \
    CLASS(ZazavEngine::Component, "ZazavEngine", "Component", ZazavEngine::RegisterComponent)                          \
    CLASS(ZazavEngine::Behaviour, "ZazavEngine", "Behaviour", ZazavEngine::RegisterBehaviour)                          \
    CLASS(ZazavEngine::AudioClip, "ZazavEngine", "AudioClip", ZazavEngine::RegisterAudioClip)                          \
    CLASS(ZazavEngine::AudioSource, "ZazavEngine", "AudioSource", ZazavEngine::RegisterAudioSource)                    \
    CLASS(ZazavEngine::AudioListener, "ZazavEngine", "AudioListener", ZazavEngine::RegisterAudioListener)              \
    CLASS(ZazavEngine::AudioSettings, "ZazavEngine", "AudioSettings", ZazavEngine::RegisterAudioSettings)              \
    CLASS(ZazavEngine::Space, "ZazavEngine", "Space", ZazavEngine::RegisterSpace) \
    CLASS(ZazavEngine::Transform, "ZazavEngine", "Transform", ZazavEngine::RegisterTransform)                          \
    CLASS(ZazavEngine::RectTransform, "ZazavEngine", "RectTransform", ZazavEngine::RegisterRectTransform) \
    CLASS(ZazavEngine::PrimitiveType, "ZazavEngine", "PrimitiveType", ZazavEngine::RegisterPrimitiveType)              \
    CLASS(ZazavEngine::GameObject, "ZazavEngine", "GameObject", ZazavEngine::RegisterGameObject)                       \
    CLASS(ZazavEngine::MethodMenuItemAttribute, "ZazavEngine", "MethodMenuItemAttribute",                              \
          ZazavEngine::RegisterMethodMenuItemAttribute)                                                                \
    CLASS(ZazavEngine::ClassMarkerAttribute, "ZazavEngine", "ClassMarkerAttribute",                                    \
          ZazavEngine::RegisterClassMarkerAttribute)                                                                   \
    CLASS(ZazavEngine::Coroutine, "ZazavEngine", "Coroutine", ZazavEngine::RegisterCoroutine)                          \
    CLASS(ZazavEngine::KeepWaitingInstruction, "ZazavEngine", "KeepWaitingInstruction",                                \
          ZazavEngine::RegisterKeepWaitingInstruction)                                                                 \
    CLASS(ZazavEngine::MonoBehaviour, "ZazavEngine", "MonoBehaviour", ZazavEngine::RegisterCommonClasses)              \
    CLASS(ZazavEngine::Time, "ZazavEngine", "Time", ZazavEngine::RegisterTime) \
    CLASS(ZazavEngine::YieldInstruction, "ZazavEngine", "YieldInstruction", ZazavEngine::RegisterYieldInstructions) \
    CLASS(ZazavEngine::SetupCoroutine, "ZazavEngine", "SetupCoroutine", ZazavEngine::RegisterSetupCoroutine) \
    CLASS(ZazavEngine::ZazavException, "ZazavEngine", "ZazavException", ZazavEngine::RegisterZazavException)           \
    CLASS(ZazavEngine::NativeHandleReference, "ZazavEngine", "NativeHandleReference",                                  \
          ZazavEngine::RegisterNativeHandleReference)                                                                  \
    CLASS(ZazavEngine::LogType, "ZazavEngine", "LogType", ZazavEngine::RegisterLogType)                                \
    CLASS(ZazavEngine::ILogHandler, "ZazavEngine", "ILogHandler", ZazavEngine::RegisterILogHandler)                    \
    CLASS(ZazavEngine::Logger, "ZazavEngine", "Logger", ZazavEngine::RegisterLogger)                                   \
    CLASS(ZazavEngine::DebugLogHandler, "ZazavEngine", "DebugLogHandler", ZazavEngine::RegisterDebugLogHandler)        \
    CLASS(ZazavEngine::Debug, "ZazavEngine", "Debug", ZazavEngine::RegisterDebug)                                      \
    CLASS(ZazavEngine::Application, "ZazavEngine", "Application", ZazavEngine::RegisterApplication)                    \
    CLASS(ZazavEngine::AsyncOperation, "ZazavEngine", "AsyncOperation", ZazavEngine::RegisterAsyncOperation)           \
    CLASS(ZazavEngine::ResourceRequest, "ZazavEngine", "ResourceRequest", ZazavEngine::RegisterResourceRequest)        \
    CLASS(ZazavEngine::Resources, "ZazavEngine", "Resources", ZazavEngine::RegisterResources) \
    CLASS(ZazavEngine::SceneManagement::LoadSceneMode, "ZazavEngine.SceneManagement", "LoadSceneMode", ZazavEngine::SceneManagement::RegisterLoadSceneMode) \
    CLASS(ZazavEngine::SceneManagement::Scene, "ZazavEngine.SceneManagement", "Scene", ZazavEngine::SceneManagement::RegisterScene) \
    CLASS(ZazavEngine::SceneManagement::SceneManager, "ZazavEngine.SceneManagement", "SceneManager", ZazavEngine::SceneManagement::RegisterSceneManager) \
    CLASS(ZazavEngine::AssetBundleCreateRequest, "ZazavEngine", "AssetBundleCreateRequest",                            \
          ZazavEngine::RegisterAssetBundleCreateRequest)                                                               \
    CLASS(ZazavEngine::AssetBundleRequest, "ZazavEngine", "AssetBundleRequest",                                        \
          ZazavEngine::RegisterAssetBundleRequest)                                                                     \
    CLASS(ZazavEngine::AssetBundle, "ZazavEngine", "AssetBundle", ZazavEngine::RegisterAssetBundle)                    \
    CLASS(ZazavEngine::Display, "ZazavEngine", "Display", ZazavEngine::RegisterDisplay)                                \
    CLASS(ZazavEngine::Cursor, "ZazavEngine", "Cursor", ZazavEngine::RegisterCursor)                                   \
    CLASS(ZazavEngine::UnhandledExceptionHandler, "ZazavEngine", "UnhandledExceptionHandler",                          \
          ZazavEngine::RegisterUnhandledExceptionHandler)                                                              \
    CLASS(ZazavEngine::StackTraceUtility, "ZazavEngine", "StackTraceUtility", ZazavEngine::RegisterStackTraceUtility)  \
    CLASS(ZazavEngine::ZazavString, "ZazavEngine", "ZazavString", ZazavEngine::RegisterZazavString)                    \
    CLASS(ZazavEngine::Keyframe, "ZazavEngine", "Keyframe", ZazavEngine::RegisterKeyframe)                             \
    ZZ_VALUE_API_CLASSES(CLASS)                                                                                        \
    CLASS(ZazavEngine::SystemInfo, "ZazavEngine", "SystemInfo", ZazavEngine::RegisterSystemInfo) \
    CLASS(ZazavEngine::QualitySettings, "ZazavEngine", "QualitySettings", ZazavEngine::RegisterQualitySettings) \
    CLASS(ZazavEngine::Profiling::Profiler, "ZazavEngine.Profiling", "Profiler", ZazavEngine::Profiling::RegisterProfiler) \
    CLASS(ZazavEngine::VR::VRSettings, "ZazavEngine.VR", "VRSettings", ZazavEngine::VR::RegisterVRSettings) \
    CLASS(ZazavEngine::Hash128, "ZazavEngine", "Hash128", ZazavEngine::RegisterHash128) \
    CLASS(ZazavEngine::TextAsset, "ZazavEngine", "TextAsset", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::Texture, "ZazavEngine", "Texture", ZazavEngine::RegisterTexture) \
    CLASS(ZazavEngine::Texture2D, "ZazavEngine", "Texture2D", ZazavEngine::RegisterTexture2D) \
    CLASS(ZazavEngine::Texture3D, "ZazavEngine", "Texture3D", ZazavEngine::RegisterTexture3D) \
    CLASS(ZazavEngine::RenderTexture, "ZazavEngine", "RenderTexture", ZazavEngine::RegisterRenderTexture) \
    CLASS(ZazavEngine::Shader, "ZazavEngine", "Shader", ZazavEngine::RegisterShader) \
    CLASS(ZazavEngine::Material, "ZazavEngine", "Material", ZazavEngine::RegisterMaterial) \
    CLASS(ZazavEngine::Mesh, "ZazavEngine", "Mesh", ZazavEngine::RegisterMesh) \
    CLASS(ZazavEngine::MeshFilter, "ZazavEngine", "MeshFilter", ZazavEngine::RegisterMeshFilter) \
    CLASS(ZazavEngine::Renderer, "ZazavEngine", "Renderer", ZazavEngine::RegisterRenderer) \
    CLASS(ZazavEngine::MeshRenderer, "ZazavEngine", "MeshRenderer", ZazavEngine::RegisterMeshRenderer) \
    CLASS(ZazavEngine::SkinnedMeshRenderer, "ZazavEngine", "SkinnedMeshRenderer", ZazavEngine::RegisterSkinnedMeshRenderer) \
    CLASS(ZazavEngine::Light, "ZazavEngine", "Light", ZazavEngine::RegisterLight) \
    CLASS(ZazavEngine::Skybox, "ZazavEngine", "Skybox", ZazavEngine::RegisterSkybox) \
    CLASS(ZazavEngine::RenderSettings, "ZazavEngine", "RenderSettings", ZazavEngine::RegisterRenderSettings) \
    CLASS(ZazavEngine::SortingLayer, "ZazavEngine", "SortingLayer", ZazavEngine::RegisterSortingLayer) \
    CLASS(ZazavEngine::Sprite, "ZazavEngine", "Sprite", ZazavEngine::RegisterSprite) \
    CLASS(ZazavEngine::SpriteRenderer, "ZazavEngine", "SpriteRenderer", ZazavEngine::RegisterSpriteRenderer) \
    CLASS(ZazavEngine::Sprites::DataUtility, "ZazavEngine.Sprites", "DataUtility", ZazavEngine::Sprites::RegisterDataUtility) \
    CLASS(ZazavEngine::ParticleSystem, "ZazavEngine", "ParticleSystem", ZazavEngine::RegisterParticleSystem) \
    CLASS(ZazavEngine::ParticleSystemParticle, "ZazavEngine", "ParticleSystem/Particle", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::ParticleSystemMainModule, "ZazavEngine", "ParticleSystem/MainModule", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::QueryTriggerInteraction, "ZazavEngine", "QueryTriggerInteraction", ZazavEngine::RegisterQueryTriggerInteraction) \
    CLASS(ZazavEngine::Camera, "ZazavEngine", "Camera", ZazavEngine::RegisterCamera) \
    CLASS(ZazavEngine::Rigidbody, "ZazavEngine", "Rigidbody", ZazavEngine::RegisterPhysicsClasses) \
    CLASS(ZazavEngine::Collider, "ZazavEngine", "Collider", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::BoxCollider, "ZazavEngine", "BoxCollider", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::CapsuleCollider, "ZazavEngine", "CapsuleCollider", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::CharacterController, "ZazavEngine", "CharacterController", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::ContactPoint, "ZazavEngine", "ContactPoint", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::Collision, "ZazavEngine", "Collision", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::Collision2D, "ZazavEngine", "Collision2D", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::ControllerColliderHit, "ZazavEngine", "ControllerColliderHit", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::Physics, "ZazavEngine", "Physics", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::Physics2D, "ZazavEngine", "Physics2D", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::CullingGroupEvent, "ZazavEngine", "CullingGroupEvent", ZazavEngine::RegisterCullingGroupEvent) \
    CLASS(ZazavEngine::CullingGroup, "ZazavEngine", "CullingGroup", ZazavEngine::RegisterCullingGroup) \
    CLASS(ZazavEngine::GUIElement, "ZazavEngine", "GUIElement", ZazavEngine::RegisterGUIElement) \
    CLASS(ZazavEngine::GUITexture, "ZazavEngine", "GUITexture", ZazavEngine::RegisterGUITexture) \
    CLASS(ZazavEngine::GUILayer, "ZazavEngine", "GUILayer", ZazavEngine::RegisterGUILayer) \
    CLASS(ZazavEngine::NetworkPlayer, "ZazavEngine", "NetworkPlayer", ZazavEngine::RegisterNetworkPlayer) \
    CLASS(ZazavEngine::NetworkViewID, "ZazavEngine", "NetworkViewID", ZazavEngine::RegisterNetworkViewID) \
    CLASS(ZazavEngine::NetworkView, "ZazavEngine", "NetworkView", ZazavEngine::RegisterNetworkView) \
    CLASS(ZazavEngine::NetworkMessageInfo, "ZazavEngine", "NetworkMessageInfo", ZazavEngine::RegisterNetworkMessageInfo) \
    CLASS(ZazavEngine::BitStream, "ZazavEngine", "BitStream", ZazavEngine::RegisterBitStream) \
    CLASS(ZazavEngine::RPC, "ZazavEngine", "RPC", ZazavEngine::RegisterRPC) \
    CLASS(ZazavEngine::RemoteSettings, "ZazavEngine", "RemoteSettings", ZazavEngine::RegisterRemoteSettings) \
    CLASS(ZazavEngine::Event, "ZazavEngine", "Event", ZazavEngine::RegisterEvent) \
    CLASS(ZazavEngine::FocusType, "ZazavEngine", "FocusType", ZazavEngine::RegisterFocusType) \
    CLASS(ZazavEngine::GUIUtility, "ZazavEngine", "GUIUtility", ZazavEngine::RegisterGUIUtility) \
    CLASS(ZazavEngine::GUIContent, "ZazavEngine", "GUIContent", ZazavEngine::RegisterGUIContent) \
    CLASS(ZazavEngine::GUIClip, "ZazavEngine", "GUIClip", ZazavEngine::RegisterGUIClip) \
    CLASS(ZazavEngine::GUI, "ZazavEngine", "GUI", ZazavEngine::RegisterGUI) \
    CLASS(ZazavEngine::GUISettings, "ZazavEngine", "GUISettings", ZazavEngine::RegisterGUISettings) \
    CLASS(ZazavEngine::ExitGUIException, "ZazavEngine", "ExitGUIException", ZazavEngine::RegisterExitGUIException) \
    CLASS(ZazavEngine::Font, "ZazavEngine", "Font", ZazavEngine::RegisterFont) \
    CLASS(ZazavEngine::TextClipping, "ZazavEngine", "TextClipping", ZazavEngine::RegisterTextClipping) \
    CLASS(ZazavEngine::ImagePosition, "ZazavEngine", "ImagePosition", ZazavEngine::RegisterImagePosition) \
    CLASS(ZazavEngine::RectOffset, "ZazavEngine", "RectOffset", ZazavEngine::RegisterGUIStyle) \
    CLASS(ZazavEngine::GUIStyleState, "ZazavEngine", "GUIStyleState", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::GUIStyle, "ZazavEngine", "GUIStyle", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::UIVertex, "ZazavEngine", "UIVertex", ZazavEngine::RegisterUIVertex) \
    CLASS(ZazavEngine::UICharInfo, "ZazavEngine", "UICharInfo", ZazavEngine::RegisterUICharInfo) \
    CLASS(ZazavEngine::UILineInfo, "ZazavEngine", "UILineInfo", ZazavEngine::RegisterUILineInfo) \
    CLASS(ZazavEngine::TextGenerationSettings, "ZazavEngine", "TextGenerationSettings", ZazavEngine::RegisterTextGenerationSettings) \
    CLASS(ZazavEngine::TextGenerator, "ZazavEngine", "TextGenerator", ZazavEngine::RegisterTextGenerator) \
    CLASS(ZazavEngine::Canvas, "ZazavEngine", "Canvas", ZazavEngine::RegisterCanvas) \
    CLASS(ZazavEngine::CanvasGroup, "ZazavEngine", "CanvasGroup", ZazavEngine::RegisterCanvasGroup) \
    CLASS(ZazavEngine::CanvasRenderer, "ZazavEngine", "CanvasRenderer", ZazavEngine::RegisterCanvasRenderer) \
    CLASS(ZazavEngine::RectTransformUtility, "ZazavEngine", "RectTransformUtility", ZazavEngine::RegisterRectTransformUtility) \
    CLASS(ZazavEngine::GL, "ZazavEngine", "GL", ZazavEngine::RegisterGL)                                               \
    CLASS(ZazavEngine::Gizmos, "ZazavEngine", "Gizmos", ZazavEngine::RegisterGizmos)                                   \
    CLASS(ZazavEngine::GeometryUtility, "ZazavEngine", "GeometryUtility", ZazavEngine::RegisterGeometryUtility)        \
    CLASS(ZazavEngine::Graphics, "ZazavEngine", "Graphics", ZazavEngine::RegisterGraphics)                             \
    CLASS(ZazavEngine::HumanLimit, "ZazavEngine", "HumanLimit", ZazavEngine::RegisterHumanLimit)                       \
    CLASS(ZazavEngine::HumanBone, "ZazavEngine", "HumanBone", ZazavEngine::RegisterHumanBone)                          \
    CLASS(ZazavEngine::HostData, "ZazavEngine", "HostData", ZazavEngine::RegisterHostData)                             \
    CLASS(ZazavEngine::Resolution, "ZazavEngine", "Resolution", ZazavEngine::RegisterResolution)                       \
    CLASS(ZazavEngine::ScreenOrientation, "ZazavEngine", "ScreenOrientation", ZazavEngine::RegisterScreenOrientation) \
    CLASS(ZazavEngine::Screen, "ZazavEngine", "Screen", ZazavEngine::RegisterScreen) \
    CLASS(ZazavEngine::KeyCode, "ZazavEngine", "KeyCode", ZazavEngine::RegisterKeyCode) \
    CLASS(ZazavEngine::IMECompositionMode, "ZazavEngine", "IMECompositionMode", ZazavEngine::RegisterIMECompositionMode) \
    CLASS(ZazavEngine::TouchPhase, "ZazavEngine", "TouchPhase", ZazavEngine::RegisterTouchPhase) \
    CLASS(ZazavEngine::TouchType, "ZazavEngine", "TouchType", ZazavEngine::RegisterTouchType) \
    CLASS(ZazavEngine::Touch, "ZazavEngine", "Touch", ZazavEngine::RegisterTouch) \
    CLASS(ZazavEngine::Input, "ZazavEngine", "Input", ZazavEngine::RegisterInput) \
    CLASS(ZazavEngine::SendMouseEvents, "ZazavEngine", "SendMouseEvents", ZazavEngine::RegisterSendMouseEvents) \
    CLASS(ZazavEngine::TouchScreenKeyboardType, "ZazavEngine", "TouchScreenKeyboardType", ZazavEngine::RegisterTouchScreenKeyboardType) \
    CLASS(ZazavEngine::TouchScreenKeyboard_InternalConstructorHelperArguments, "ZazavEngine", "TouchScreenKeyboard_InternalConstructorHelperArguments", ZazavEngine::RegisterTouchScreenKeyboardArguments) \
    CLASS(ZazavEngine::TouchScreenKeyboard, "ZazavEngine", "TouchScreenKeyboard", ZazavEngine::RegisterTouchScreenKeyboard) \
    CLASS(ZazavEngine::PlayerPrefsException, "ZazavEngine", "PlayerPrefsException", ZazavEngine::RegisterPlayerPrefsException) \
    CLASS(ZazavEngine::PlayerPrefs, "ZazavEngine", "PlayerPrefs", ZazavEngine::RegisterPlayerPrefs) \
    CLASS(ZazavEngine::PropertyAttribute, "ZazavEngine", "PropertyAttribute", ZazavEngine::RegisterPropertyAttribute)  \
    CLASS(ZazavEngine::HeaderAttribute, "ZazavEngine", "HeaderAttribute", ZazavEngine::RegisterHeaderAttribute)        \
    CLASS(ZazavEngine::HelpURLAttribute, "ZazavEngine", "HelpURLAttribute", ZazavEngine::RegisterHelpURLAttribute)     \
    CLASS(ZazavEngine::HideInInspector, "ZazavEngine", "HideInInspector", ZazavEngine::RegisterHideInInspector)        \
    CLASS(ZazavEngine::TooltipAttribute, "ZazavEngine", "TooltipAttribute", ZazavEngine::RegisterTooltipAttribute)     \
    CLASS(ZazavEngine::TextAreaAttribute, "ZazavEngine", "TextAreaAttribute", ZazavEngine::RegisterTextAreaAttribute)  \
    CLASS(ZazavEngine::SpaceAttribute, "ZazavEngine", "SpaceAttribute", ZazavEngine::RegisterSpaceAttribute)           \
    CLASS(ZazavEngine::ImageEffectOpaque, "ZazavEngine", "ImageEffectOpaque", ZazavEngine::RegisterImageEffectOpaque)  \
    CLASS(ZazavEngine::ImageEffectTransformsToLDR, "ZazavEngine", "ImageEffectTransformsToLDR",                        \
          ZazavEngine::RegisterImageEffectTransformsToLDR)                                                             \
    CLASS(ZazavEngine::PreferBinarySerialization, "ZazavEngine", "PreferBinarySerialization",                          \
          ZazavEngine::RegisterPreferBinarySerialization)                                                              \
    CLASS(ZazavEngine::LayoutAlignmentAttribute, "ZazavEngine", "LayoutAlignmentAttribute",                            \
          ZazavEngine::RegisterLayoutAlignmentAttribute)                                                               \
    CLASS(ZazavEngine::RequireComponent, "ZazavEngine", "RequireComponent", ZazavEngine::RegisterRequireComponent)     \
    CLASS(ZazavEngine::ThreadSafeAttribute, "ZazavEngine", "ThreadSafeAttribute",                                      \
          ZazavEngine::RegisterThreadSafeAttribute)                                                                    \
    CLASS(ZazavEngine::FormerlySerializedAsAttribute, "ZazavEngine.Serialization", "FormerlySerializedAsAttribute",    \
          ZazavEngine::RegisterFormerlySerializedAsAttribute)                                                          \
    CLASS(ZazavEngine::SerializeField, "ZazavEngine", "SerializeField", ZazavEngine::RegisterSerializeField)           \
    CLASS(ZazavEngine::GUISkin, "ZazavEngine", "GUISkin", ZazavEngine::RegisterGUISkin) \
    CLASS(ZazavEngine::SerializePrivateVariables, "ZazavEngine", "SerializePrivateVariables",                          \
          ZazavEngine::RegisterSerializePrivateVariables)                                                              \
    CLASS(ZazavEngine::NamespaceMovedAttribute, "ZazavEngine.Scripting", "NamespaceMovedAttribute",                    \
          ZazavEngine::RegisterNamespaceMovedAttribute)                                                                \
    CLASS(ZazavEngine::CodeMarkerAttribute, "ZazavEngine.Scripting", "CodeMarkerAttribute",                            \
          ZazavEngine::RegisterCodeMarkerAttribute)                                                                    \
    CLASS(ZazavEngine::NativeNameAttribute, "ZazavEngine.Scripting", "NativeNameAttribute",                            \
          ZazavEngine::RegisterNativeNameAttribute)                                                                    \
    CLASS(ZazavEngine::UsedMarkerAttribute, "ZazavEngine.Scripting", "UsedMarkerAttribute",                            \
          ZazavEngine::RegisterUsedMarkerAttribute)                                                                    \
    CLASS(ZazavEngine::ComponentMarkerAttribute, "ZazavEngine", "ComponentMarkerAttribute",                            \
          ZazavEngine::RegisterComponentMarkerAttribute)                                                               \
    CLASS(ZazavEngine::WritableMarkerAttribute, "ZazavEngine", "WritableMarkerAttribute",                              \
          ZazavEngine::RegisterWritableMarkerAttribute)                                                                \
    CLASS(ZazavEngine::SharedBetweenAnimatorsAttribute, "ZazavEngine", "SharedBetweenAnimatorsAttribute",              \
          ZazavEngine::RegisterSharedBetweenAnimatorsAttribute)                                                        \
    CLASS(ZazavEngine::Events::SerializedEventBase, "ZazavEngine.Events", "SerializedEventBase", ZazavEngine::Events::RegisterEventClasses) \
    CLASS(ZazavEngine::EngineJson, "ZazavEngine", "EngineJson", ZazavEngine::RegisterEngineJson) \
    CLASS(ZazavEngine::JsonUtility, "ZazavEngine", "JsonUtility", ZazavEngine::RegisterJsonUtility) \
    CLASS(ZazavEngine::AnimationClip, "ZazavEngine", "AnimationClip", ZazavEngine::RegisterAnimationClip)              \
    CLASS(ZazavEngine::AnimationState, "ZazavEngine", "AnimationState", ZazavEngine::RegisterAnimationState)           \
    CLASS(ZazavEngine::Animation, "ZazavEngine", "Animation", ZazavEngine::RegisterAnimation)                          \
    CLASS(ZazavEngine::Animator, "ZazavEngine", "Animator", ZazavEngine::RegisterAnimator)                             \
    CLASS(ZazavEngine::AnimatorStateInfo, "ZazavEngine", "AnimatorStateInfo", ZazavEngine::RegisterAnimatorStateInfo)  \
    CLASS(ZazavEngine::AnimationEvent, "ZazavEngine", "AnimationEvent", ZazavEngine::RegisterAnimationEvent)           \
    CLASS(ZazavEngine::Experimental::Director::PlayState, "ZazavEngine.Experimental.Director", "PlayState", ZazavEngine::Experimental::Director::RegisterPlayState) \
    CLASS(ZazavEngine::Experimental::Director::FrameData, "ZazavEngine.Experimental.Director", "FrameData", ZazavEngine::Experimental::Director::RegisterFrameData) \
    CLASS(ZazavEngine::Experimental::Director::Playable, "ZazavEngine.Experimental.Director", "Playable", ZazavEngine::Experimental::Director::RegisterPlayable) \
    CLASS(ZazavEngine::Experimental::Director::Playables, "ZazavEngine.Experimental.Director", "Playables", ZazavEngine::Experimental::Director::RegisterPlayablesClass) \
    CLASS(ZazavEngine::Experimental::Director::GenericMixerPlayable, "ZazavEngine.Experimental.Director", "GenericMixerPlayable", ZazavEngine::Experimental::Director::RegisterGenericMixerPlayable) \
    CLASS(ZazavEngine::Experimental::Director::AnimationPlayable, "ZazavEngine.Experimental.Director", "AnimationPlayable", ZazavEngine::Experimental::Director::RegisterAnimationPlayable) \
    CLASS(ZazavEngine::Experimental::Director::AnimationClipPlayable, "ZazavEngine.Experimental.Director", "AnimationClipPlayable", ZazavEngine::Experimental::Director::RegisterAnimationClipPlayable) \
    CLASS(ZazavEngine::Experimental::Director::AnimationMixerPlayable, "ZazavEngine.Experimental.Director", "AnimationMixerPlayable", ZazavEngine::Experimental::Director::RegisterAnimationMixerPlayable) \
    CLASS(ZazavEngine::Experimental::Director::AnimationLayerMixerPlayable, "ZazavEngine.Experimental.Director", "AnimationLayerMixerPlayable", ZazavEngine::Experimental::Director::RegisterAnimationLayerMixerPlayable) \
    CLASS(ZazavEngine::Experimental::Director::AnimationOffsetPlayable, "ZazavEngine.Experimental.Director", "AnimationOffsetPlayable", ZazavEngine::Experimental::Director::RegisterAnimationOffsetPlayable) \
    CLASS(ZazavEngine::Experimental::Director::CustomAnimationPlayable, "ZazavEngine.Experimental.Director", "CustomAnimationPlayable", ZazavEngine::Experimental::Director::RegisterCustomAnimationPlayable) \
    CLASS(ZazavEngine::Experimental::Director::ScriptPlayable, "ZazavEngine.Experimental.Director", "ScriptPlayable", ZazavEngine::Experimental::Director::RegisterScriptPlayable) \
    CLASS(ZazavEngine::Experimental::Director::AnimatorControllerPlayable, "ZazavEngine.Experimental.Director",        \
          "AnimatorControllerPlayable", ZazavEngine::Experimental::Director::RegisterAnimatorControllerPlayable)       \
    CLASS(ZazavEngine::StateMachineBehaviour, "ZazavEngine", "StateMachineBehaviour",                                  \
          ZazavEngine::RegisterStateMachineBehaviour)                                                                  \
    CLASS(ZazavEngine::SkeletonBone, "ZazavEngine", "SkeletonBone", ZazavEngine::RegisterSkeletonBone)                 \
    CLASS(ZazavEngineInternal::FloatLimits, "ZazavEngineInternal", "FloatLimits",                                      \
          ZazavEngineInternal::RegisterFloatLimits)                                                                    \
    CLASS(ZazavEngineInternal::ObjectStack, "ZazavEngineInternal", "ObjectStack",                                      \
          ZazavEngineInternal::RegisterObjectStack)                                                                    \
    CLASS(ZazavEngineInternal::ReturnTypeRules, "ZazavEngineInternal", "ReturnTypeRules",                              \
          ZazavEngineInternal::RegisterReturnTypeRules)                                                                \
    CLASS(ZazavEngineInternal::ReturnTypeRuleAttribute, "ZazavEngineInternal", "ReturnTypeRuleAttribute",              \
          ZazavEngineInternal::RegisterReturnTypeRuleAttribute)                                                        \
    CLASS(ZazavEngineInternal::DelegateUtility, "ZazavEngineInternal", "DelegateUtility",                              \
          ZazavEngineInternal::RegisterDelegateUtility) \
    CLASS(ZazavEngine::jvalue, "ZazavEngine", "jvalue", ZazavEngine::RegisterJvalue) \
    CLASS(ZazavEngine::AndroidJNI, "ZazavEngine", "AndroidJNI", ZazavEngine::RegisterAndroidJNI) \
    CLASS(ZazavEngine::AndroidJNIGuarded, "ZazavEngine", "AndroidJNIGuarded", ZazavEngine::RegisterAndroidJNIGuarded) \
    CLASS(ZazavEngine::AndroidJavaError, "ZazavEngine", "AndroidJavaError", ZazavEngine::RegisterAndroidJavaError) \
    CLASS(ZazavEngine::AndroidJavaInstance, "ZazavEngine", "AndroidJavaInstance", ZazavEngine::RegisterAndroidJavaInstance) \
    CLASS(ZazavEngine::AndroidJavaType, "ZazavEngine", "AndroidJavaType", ZazavEngine::RegisterAndroidJavaType) \
    CLASS(ZazavEngine::AndroidJavaProxy, "ZazavEngine", "AndroidJavaProxy", ZazavEngine::RegisterAndroidJavaProxy) \
    CLASS(ZazavEngine::AndroidJavaTaskProxy, "ZazavEngine", "AndroidJavaTaskProxy", ZazavEngine::RegisterAndroidJavaTaskProxy) \
    CLASS(ZazavEngine::AndroidJavaLookup, "ZazavEngine", "AndroidJavaLookup", ZazavEngine::RegisterAndroidJavaLookup) \
    CLASS(ZazavEngine::AndroidJNIHelper, "ZazavEngine", "AndroidJNIHelper", ZazavEngine::RegisterAndroidJNIHelper) \
    CLASS(ZazavEngine::AndroidJNIHelperInternal, "ZazavEngine", "_AndroidJNIHelper", ZazavEngine::RegisterAndroidJNIHelperInternal) \
    CLASS(ZazavEngine::WebTranscoder, "ZazavEngine", "WebTranscoder", ZazavEngine::RegisterWebTranscoder) \
    CLASS(ZazavEngine::WebForm, "ZazavEngine", "WebForm", ZazavEngine::RegisterWebForm) \
    CLASS(ZazavEngine::WWW, "ZazavEngine", "WWW", ZazavEngine::RegisterWWW) \
    CLASS(ZazavEngineInternal::WebRequestUtils, "ZazavEngineInternal", "WebRequestUtils", ZazavEngineInternal::RegisterWebRequestUtils) \
    CLASS(ZazavEngine::FullScreenMovieControlMode, "ZazavEngine", "FullScreenMovieControlMode", ZazavEngine::RegisterFullScreenMovieControlMode) \
    CLASS(ZazavEngine::FullScreenMovieScalingMode, "ZazavEngine", "FullScreenMovieScalingMode", ZazavEngine::RegisterFullScreenMovieScalingMode) \
    CLASS(ZazavEngine::Handheld, "ZazavEngine", "Handheld", ZazavEngine::RegisterHandheld) \
    CLASS(ZazavEngine::iOS::CalendarUnit, "ZazavEngine.iOS", "CalendarUnit", ZazavEngine::iOS::RegisterCalendarUnit) \
    CLASS(ZazavEngine::iOS::CalendarIdentifier, "ZazavEngine.iOS", "CalendarIdentifier", ZazavEngine::iOS::RegisterCalendarIdentifier) \
    CLASS(ZazavEngine::iOS::NotificationType, "ZazavEngine.iOS", "NotificationType", ZazavEngine::iOS::RegisterNotificationType) \
    CLASS(ZazavEngine::iOS::Device, "ZazavEngine.iOS", "Device", ZazavEngine::iOS::RegisterDevice) \
    CLASS(ZazavEngine::iOS::LocalNotification, "ZazavEngine.iOS", "LocalNotification", ZazavEngine::iOS::RegisterLocalNotification) \
    CLASS(ZazavEngine::iOS::RemoteNotification, "ZazavEngine.iOS", "RemoteNotification", ZazavEngine::iOS::RegisterRemoteNotification) \
    CLASS(ZazavEngine::iOS::NotificationServices, "ZazavEngine.iOS", "NotificationServices", ZazavEngine::iOS::RegisterNotificationServices) \
    CLASS(ZazavEngine::Analytics::TrackerTrigger, "ZazavEngine.Analytics", "TrackerTrigger", ZazavEngine::Analytics::RegisterTrackerTrigger) \
    CLASS(ZazavEngine::Analytics::TrackedField, "ZazavEngine.Analytics", "TrackedField", ZazavEngine::Analytics::RegisterTrackedField) \
    CLASS(ZazavEngine::Analytics::TrackedPropertyList, "ZazavEngine.Analytics", "TrackedPropertyList", ZazavEngine::Analytics::RegisterTrackedPropertyList) \
    CLASS(ZazavEngine::Analytics::AnalyticsTracker, "ZazavEngine.Analytics", "AnalyticsTracker", ZazavEngine::Analytics::RegisterAnalyticsTracker) \
    CLASS(ZazavEngine::Social, "ZazavEngine", "Social", ZazavEngine::RegisterGameCenterClasses) \
    CLASS(ZazavEngine::SocialPlatforms::GameCenter::GcLeaderboard, "ZazavEngine.SocialPlatforms.GameCenter", "GcLeaderboard", [](script::ImageBuilder&) {}) \
    CLASS(ZazavEngine::SocialPlatforms::GameCenter::GameCenterPlatform, "ZazavEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", [](script::ImageBuilder&) {})

namespace engine_api
{
namespace
{
// The slots a type lists; value types, enums and interfaces list none.
template <class T> InternalCallSlotList InternalCallsOf()
{
    // The requires expression asks at compile time whether T::InternalCalls() is a valid call, and
    // if constexpr discards the other branch for that T, so a type without the function still
    // compiles. Display and Cursor expand ZZ_INTERNAL_CALLS and have a list to return, while an
    // enum such as HideFlags would fall to the empty list of null and 0. Ordinary member lookup
    // applies, so a class that declares no list but inherits an accessible one from a base yields
    // the base's list. A misspelled function name is not an error: it silently selects the empty
    // list.
    if constexpr (requires { T::InternalCalls(); })
        return T::InternalCalls();
    else
        return InternalCallSlotList{nullptr, 0};
}

// Runs the registrars one after another on the same builder, in the order of the class list. That
// order carries meaning: a registrar may refer to a parent, an interface or a member's class, and
// those must already have been registered by an earlier row. Component, for example, stands before
// Behaviour, and Scene before SceneManager. Moving a row up past something it depends on compiles
// without complaint, since the compiler sees only a sequence of calls.
void RegisterImage(script::ImageBuilder& image)
{
// Uses only the last column of a row. The Display row becomes ZazavEngine::RegisterDisplay(image);
// and a row ending in an empty lambda, such as TextAsset, becomes a lambda called on the spot that
// registers nothing. The namespace and name columns are ignored here, because a registrar passes
// its own strings to the builder, as RegisterDisplay does. The two spellings must therefore be
// kept equal by hand, and nothing in this code compares them.
#define ZZ_REGISTER_CLASS(Type, nameSpace, name, registrar) registrar(image);
    // The list receives a macro name and applies it to each row, so this one line expands to a
    // call per class. ZZ_MATH_API_CLASSES and ZZ_VALUE_API_CLASSES are handed the same macro name
    // and splice their rows in at their own positions, which makes those positions part of the
    // registration order too. Since rows are macro arguments, a registrar expression must not
    // contain a comma outside parentheses: braces and square brackets do not protect it, and the
    // row would be split into too many arguments.
    ZZ_ENGINE_API_CLASSES(ZZ_REGISTER_CLASS)
#undef ZZ_REGISTER_CLASS
}
} // namespace

// Hands the runtime a pointer to RegisterImage under the image's file name and does not itself
// call any class registrar. RegisterImage sits in an unnamed namespace, so this function is the
// way other source files reach it. It takes no arguments and reports nothing, so a caller cannot
// tell whether its call was the one that did the work.
void AddEngineApiImageRegistrar()
{
    // The flag is static so that it outlives the call and is shared by every caller. A local
    // without static would be fresh each time, and the registrar would be added again on each
    // call.
    static std::once_flag once;
    // If several threads arrive together, one runs the lambda and the others wait until it has
    // finished, so the registrar has been added by the time any of them returns. Should the lambda
    // exit by an exception, call_once leaves the flag unset, passes the exception to that caller,
    // and lets a later call try again. The lambda must not call AddEngineApiImageRegistrar itself,
    // since re-entering call_once on the same flag from inside it can deadlock.
    std::call_once(once, [] { script::AddImageRegistrar(kImageFileName, &RegisterImage); });
}

// Returns a table with one entry per row of the class list, in the same order as registration. The
// count is the number of classes, not of native calls: a class without slots still has an entry,
// holding a null pointer and a length of 0, so a reader should go by the length before touching
// the pointer. Rows whose registrar is an empty lambda appear as well, because this table does not
// depend on the registrar column. The count pointer is written without a test, so it must not be
// null.
const ClassInternalCalls* GetEngineApiInternalCalls(size_t* count)
{
// The counterpart of ZZ_REGISTER_CLASS: it uses the first three columns and ignores the registrar.
// The Display row becomes an entry with the namespace ZazavEngine, the name Display and the result
// of InternalCallsOf<ZazavEngine::Display>(). The comma at the end separates neighbouring entries,
// and the one left after the last row is allowed in a braced list. The C++ type and the two
// strings come from the same row, so a wrong string here would file a class's slots under another
// name.
#define ZZ_CLASS_CALLS(Type, nameSpace, name, registrar) ClassInternalCalls{nameSpace, name, InternalCallsOf<Type>()},
    // Built on the first call and kept for the rest of the program; initialization of a local
    // static is thread-safe in C++, so concurrent first calls see one finished table.
    // InternalCallsOf runs once per row at that moment and later calls reuse the stored results.
    // The array length is left for the compiler to deduce, so adding a row needs no change here.
    // The division that follows turns bytes into entries: with three entries of 32 bytes each, 96
    // / 32 gives 3.
    static const ClassInternalCalls classes[] = {ZZ_ENGINE_API_CLASSES(ZZ_CLASS_CALLS)};
#undef ZZ_CLASS_CALLS
    *count = sizeof classes / sizeof classes[0];
    // Points at the static array, so the caller must not free it and may keep the pointer after
    // returning. Repeated calls give the same address and the same count.
    return classes;
}
} // namespace engine_api
