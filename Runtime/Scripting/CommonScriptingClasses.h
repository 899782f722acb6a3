/*
 * Turns one macro list into three things that must agree: the table's fields, the lookups that
 * fill them and the listing of entries. A new row in the list therefore gives a field, a lookup
 * and an entry together. Native code asks for the current table and reads a field, while modules
 * with tables of their own hook into the same after-load run through the callback list. The
 * attribute manager is a thin layer that calls managed methods found in the table. The assemblies
 * must be loaded before the table is first requested, because that request does the lookups.
 */
#pragma once

// The engine API's classes and methods that native code calls by role,
// resolved once by name into one table after the assemblies load. Every
// entry is of "ZazavEngine.dll"; optional entries are looked up silently,
// required ones log "Unable to find type [%s]%s.%s" or
// "Unable to find method %s in [%s]%s.%s" when absent. A missing entry is
// null and callers go on without it.
//
// Module tables register their lookup with RegisterScriptingClassesCallbacks;
// the scripting manager's after-load runs them all in registration order.

#include "Runtime/Scripting/ScriptingTypes.h"

// (field, namespace, class, method or null, optional), in lookup order.
#define ZZ_COMMON_SCRIPTING_CLASSES(CLASS, METHOD)                                                                     \
    CLASS(androidJNIHelperInternal, "ZazavEngine", "_AndroidJNIHelper", true)                                          \
    CLASS(androidJNIHelper, "ZazavEngine", "AndroidJNIHelper", true)                                                   \
    CLASS(animationCurve, "ZazavEngine", "AnimationCurve", false)                                                      \
    CLASS(animator, "ZazavEngine", "Animator", true)                                                                   \
    METHOD(callLogCallback, "ZazavEngine", "Application", "CallLogCallback", false)                                    \
    CLASS(assemblyIsEditorAssembly, "ZazavEngine", "AssemblyIsEditorAssembly", false)                                  \
    CLASS(assetBundleCreateRequest, "ZazavEngine", "AssetBundleCreateRequest", false)                                  \
    CLASS(assetBundleRequest, "ZazavEngine", "AssetBundleRequest", false)                                              \
    CLASS(asyncOperation, "ZazavEngine", "AsyncOperation", false)                                                      \
    METHOD(checkIsEditorScript, "ZazavEngine", "AttributeHelperEngine", "CheckIsEditorScript", false)                  \
    METHOD(getDefaultExecutionOrderFor, "ZazavEngine", "AttributeHelperEngine", "GetDefaultExecutionOrderFor", false)  \
    METHOD(getParentTypeDisallowingMultipleInclusion, "ZazavEngine", "AttributeHelperEngine",                          \
           "GetParentTypeDisallowingMultipleInclusion", false)                                                         \
    METHOD(getRequiredComponents, "ZazavEngine", "AttributeHelperEngine", "GetRequiredComponents", false)              \
    METHOD(invokeOnAudioConfigurationChanged, "ZazavEngine", "AudioSettings", "InvokeOnAudioConfigurationChanged",     \
           false)                                                                                                      \
    CLASS(bitStream, "ZazavEngine", "BitStream", false)                                                                \
    CLASS(boneWeight, "ZazavEngine", "BoneWeight", true)                                                               \
    CLASS(bounds, "ZazavEngine", "Bounds", true)                                                                       \
    CLASS(cacheIndex, "ZazavEngine", "CacheIndex", true)                                                               \
    CLASS(camera, "ZazavEngine", "Camera", true)                                                                       \
    METHOD(fireOnPostRender, "ZazavEngine", "Camera", "FireOnPostRender", false)                                       \
    METHOD(fireOnPreCull, "ZazavEngine", "Camera", "FireOnPreCull", false)                                             \
    METHOD(fireOnPreRender, "ZazavEngine", "Camera", "FireOnPreRender", false)                                         \
    CLASS(color, "ZazavEngine", "Color", true)                                                                         \
    CLASS(color32, "ZazavEngine", "Color32", true)                                                                     \
    CLASS(component, "ZazavEngine", "Component", false)                                                                \
    CLASS(coroutine, "ZazavEngine", "Coroutine", false)                                                                \
    METHOD(cullingGroupSendEvents, "ZazavEngine", "CullingGroup", "SendEvents", false)                                 \
    CLASS(defaultExecutionOrder, "ZazavEngine", "DefaultExecutionOrder", true)                                         \
    CLASS(diagnosticSwitch, "ZazavEngine", "DiagnosticSwitch", true)                                                   \
    METHOD(appendDiagnosticSwitchToList, "ZazavEngine", "DiagnosticSwitch", "AppendDiagnosticSwitchToList", true)      \
    CLASS(display, "ZazavEngine", "Display", true)                                                                     \
    METHOD(fireDisplaysUpdated, "ZazavEngine", "Display", "FireDisplaysUpdated", false)                                \
    METHOD(recreateDisplayList, "ZazavEngine", "Display", "RecreateDisplayList", false)                                \
    METHOD(createEnumInfoFromNativeEnum, "ZazavEngine", "EnumInfo", "CreateEnumInfoFromNativeEnum", true)              \
    CLASS(genericMixerPlayable, "ZazavEngine.Experimental.Director", "GenericMixerPlayable", false)                    \
    CLASS(playable, "ZazavEngine.Experimental.Director", "Playable", true)                                             \
    CLASS(scriptPlayable, "ZazavEngine.Experimental.Director", "ScriptPlayable", false)                                \
    CLASS(gradient, "ZazavEngine", "Gradient", false)                                                                  \
    CLASS(gradientAlphaKey, "ZazavEngine", "GradientAlphaKey", true)                                                   \
    CLASS(gradientColorKey, "ZazavEngine", "GradientColorKey", true)                                                   \
    CLASS(hideInInspector, "ZazavEngine", "HideInInspector", true)                                                     \
    CLASS(hostData, "ZazavEngine", "HostData", false)                                                                  \
    CLASS(imageEffectOpaque, "ZazavEngine", "ImageEffectOpaque", true)                                                 \
    CLASS(imageEffectTransformsToLDR, "ZazavEngine", "ImageEffectTransformsToLDR", true)                               \
    CLASS(localNotification, "ZazavEngine.iOS", "LocalNotification", false)                                            \
    CLASS(onDemandResourcesRequest, "ZazavEngine.iOS", "OnDemandResourcesRequest", true)                               \
    CLASS(remoteNotification, "ZazavEngine.iOS", "RemoteNotification", false)                                          \
    CLASS(iSerializationCallbackReceiver, "ZazavEngine", "ISerializationCallbackReceiver", false)                      \
    METHOD(onAfterDeserialize, "ZazavEngine", "ISerializationCallbackReceiver", "OnAfterDeserialize", true)            \
    METHOD(onBeforeSerialize, "ZazavEngine", "ISerializationCallbackReceiver", "OnBeforeSerialize", true)              \
    CLASS(keyframe, "ZazavEngine", "Keyframe", false)                                                                  \
    CLASS(layerMask, "ZazavEngine", "LayerMask", true)                                                                 \
    CLASS(lightmapData, "ZazavEngine", "LightmapData", true)                                                           \
    CLASS(lod, "ZazavEngine", "LOD", true)                                                                             \
    CLASS(matrix4x4, "ZazavEngine", "Matrix4x4", true)                                                                 \
    CLASS(monoBehaviour, "ZazavEngine", "MonoBehaviour", false)                                                        \
    CLASS(networkMessageInfo, "ZazavEngine", "NetworkMessageInfo", false)                                              \
    CLASS(networkPlayer, "ZazavEngine", "NetworkPlayer", false)                                                        \
    CLASS(networkViewID, "ZazavEngine", "NetworkViewID", false)                                                        \
    CLASS(engineObject, "ZazavEngine", "Object", false)                                                                \
    CLASS(preferBinarySerialization, "ZazavEngine", "PreferBinarySerialization", false)                                \
    CLASS(proceduralPropertyDescription, "ZazavEngine", "ProceduralPropertyDescription", true)                         \
    CLASS(sampler, "ZazavEngine.Profiling", "Sampler", true)                                                           \
    CLASS(quaternion, "ZazavEngine", "Quaternion", true)                                                               \
    CLASS(rect, "ZazavEngine", "Rect", true)                                                                           \
    CLASS(rectOffset, "ZazavEngine", "RectOffset", true)                                                               \
    METHOD(sendReapplyDrivenProperties, "ZazavEngine", "RectTransform", "SendReapplyDrivenProperties", false)          \
    CLASS(commandBuffer, "ZazavEngine.Rendering", "CommandBuffer", true)                                               \
    CLASS(graphicsDeviceType, "ZazavEngine.Rendering", "GraphicsDeviceType", true)                                     \
    CLASS(reflectionProbeBlendInfo, "ZazavEngine.Rendering", "ReflectionProbeBlendInfo", true)                         \
    CLASS(sphericalHarmonicsL2, "ZazavEngine.Rendering", "SphericalHarmonicsL2", true)                                 \
    CLASS(renderTexture, "ZazavEngine", "RenderTexture", true)                                                         \
    CLASS(resolution, "ZazavEngine", "Resolution", true)                                                               \
    CLASS(resourceRequest, "ZazavEngine", "ResourceRequest", false)                                                    \
    CLASS(rpc, "ZazavEngine", "RPC", false)                                                                            \
    CLASS(sceneManager, "ZazavEngine.SceneManagement", "SceneManager", false)                                          \
    METHOD(internalActiveSceneChanged, "ZazavEngine.SceneManagement", "SceneManager", "Internal_ActiveSceneChanged",   \
           false)                                                                                                      \
    METHOD(internalSceneLoaded, "ZazavEngine.SceneManagement", "SceneManager", "Internal_SceneLoaded", false)          \
    METHOD(internalSceneUnloaded, "ZazavEngine.SceneManagement", "SceneManager", "Internal_SceneUnloaded", false)      \
    CLASS(scriptableObject, "ZazavEngine", "ScriptableObject", false)                                                  \
    METHOD(doSendMouseEvents, "ZazavEngine", "SendMouseEvents", "DoSendMouseEvents", false)                            \
    METHOD(setMouseMoved, "ZazavEngine", "SendMouseEvents", "SetMouseMoved", false)                                    \
    CLASS(formerlySerializedAsAttribute, "ZazavEngine.Serialization", "FormerlySerializedAsAttribute", false)          \
    CLASS(serializeField, "ZazavEngine", "SerializeField", false)                                                      \
    CLASS(serializePrivateVariables, "ZazavEngine", "SerializePrivateVariables", false)                                \
    CLASS(setupCoroutine, "ZazavEngine", "SetupCoroutine", false)                                                      \
    METHOD(setupCoroutineInvokeMember, "ZazavEngine", "SetupCoroutine", "InvokeMember", false)                         \
    METHOD(setupCoroutineInvokeMoveNext, "ZazavEngine", "SetupCoroutine", "InvokeMoveNext", false)                     \
    CLASS(sharedBetweenAnimatorsAttribute, "ZazavEngine", "SharedBetweenAnimatorsAttribute", false)                    \
    CLASS(gameCenterPlatform, kGameCenterNamespace, "GameCenterPlatform", false)                                       \
    METHOD(gcAchievementCallbackWrapper, kGameCenterNamespace, "GameCenterPlatform", "AchievementCallbackWrapper",     \
           false)                                                                                                      \
    METHOD(gcAuthenticateCallbackWrapper, kGameCenterNamespace, "GameCenterPlatform", "AuthenticateCallbackWrapper",   \
           false)                                                                                                      \
    METHOD(gcClearAchievementDescriptions, kGameCenterNamespace, "GameCenterPlatform", "ClearAchievementDescriptions", \
           false)                                                                                                      \
    METHOD(gcClearFriends, kGameCenterNamespace, "GameCenterPlatform", "ClearFriends", false)                          \
    METHOD(gcClearUsers, kGameCenterNamespace, "GameCenterPlatform", "ClearUsers", false)                              \
    METHOD(gcLeaderboardCallbackWrapper, kGameCenterNamespace, "GameCenterPlatform", "LeaderboardCallbackWrapper",     \
           false)                                                                                                      \
    METHOD(gcPopulateLocalUser, kGameCenterNamespace, "GameCenterPlatform", "PopulateLocalUser", false)                \
    METHOD(gcProgressCallbackWrapper, kGameCenterNamespace, "GameCenterPlatform", "ProgressCallbackWrapper", false)    \
    METHOD(gcSafeSetUserImage, kGameCenterNamespace, "GameCenterPlatform", "SafeSetUserImage", false)                  \
    METHOD(gcScoreCallbackWrapper, kGameCenterNamespace, "GameCenterPlatform", "ScoreCallbackWrapper", false)          \
    METHOD(gcScoreLoaderCallbackWrapper, kGameCenterNamespace, "GameCenterPlatform", "ScoreLoaderCallbackWrapper",     \
           false)                                                                                                      \
    METHOD(gcSetAchievementDescription, kGameCenterNamespace, "GameCenterPlatform", "SetAchievementDescription",       \
           false)                                                                                                      \
    METHOD(gcSetAchievementDescriptionImage, kGameCenterNamespace, "GameCenterPlatform",                               \
           "SetAchievementDescriptionImage", false)                                                                    \
    METHOD(gcSetFriendImage, kGameCenterNamespace, "GameCenterPlatform", "SetFriendImage", false)                      \
    METHOD(gcSetFriends, kGameCenterNamespace, "GameCenterPlatform", "SetFriends", false)                              \
    METHOD(gcSetUser, kGameCenterNamespace, "GameCenterPlatform", "SetUser", false)                                    \
    METHOD(gcSetUserImage, kGameCenterNamespace, "GameCenterPlatform", "SetUserImage", false)                          \
    METHOD(gcTriggerAchievementDescriptionCallback, kGameCenterNamespace, "GameCenterPlatform",                        \
           "TriggerAchievementDescriptionCallback", false)                                                             \
    METHOD(gcTriggerFriendsCallbackWrapper, kGameCenterNamespace, "GameCenterPlatform",                                \
           "TriggerFriendsCallbackWrapper", false)                                                                     \
    METHOD(gcTriggerResetAchievementCallback, kGameCenterNamespace, "GameCenterPlatform",                              \
           "TriggerResetAchievementCallback", false)                                                                   \
    METHOD(gcTriggerUsersCallbackWrapper, kGameCenterNamespace, "GameCenterPlatform", "TriggerUsersCallbackWrapper",   \
           false)                                                                                                      \
    CLASS(gcAchievementData, kGameCenterNamespace, "GcAchievementData", false)                                         \
    CLASS(gcAchievementDescriptionData, kGameCenterNamespace, "GcAchievementDescriptionData", false)                   \
    CLASS(gcScoreData, kGameCenterNamespace, "GcScoreData", false)                                                     \
    CLASS(gcUserProfileData, kGameCenterNamespace, "GcUserProfileData", false)                                         \
    METHOD(extractStackTrace, "ZazavEngine", "StackTraceUtility", "ExtractStackTrace", false)                          \
    METHOD(postprocessStacktrace, "ZazavEngine", "StackTraceUtility", "PostprocessStacktrace", false)                  \
    METHOD(extractStringFromExceptionInternal, "ZazavEngine", "StackTraceUtility",                                     \
           "ExtractStringFromExceptionInternal", false)                                                                \
    METHOD(stackTraceUtilitySetProjectFolder, "ZazavEngine", "StackTraceUtility", "SetProjectFolder", false)           \
    CLASS(stateMachineBehaviour, "ZazavEngine", "StateMachineBehaviour", false)                                        \
    METHOD(registerUECatcher, "ZazavEngine", "UnhandledExceptionHandler", "RegisterUECatcher", false)                  \
    CLASS(zazavException, "ZazavEngine", "ZazavException", false)                                                      \
    CLASS(vector2, "ZazavEngine", "Vector2", true)                                                                     \
    CLASS(vector3, "ZazavEngine", "Vector3", true)                                                                     \
    CLASS(vector4, "ZazavEngine", "Vector4", true)                                                                     \
    CLASS(waitForEndOfFrame, "ZazavEngine", "WaitForEndOfFrame", false)                                                \
    CLASS(waitForFixedUpdate, "ZazavEngine", "WaitForFixedUpdate", false)                                              \
    CLASS(waitForSeconds, "ZazavEngine", "WaitForSeconds", false)                                                      \
    CLASS(www, "ZazavEngine", "WWW", true)

// Keeps only the field name of a class row: the www row becomes "ScriptingClassPtr www =
// nullptr;". The namespace, class name and optional flag are dropped by the preprocessor. That is
// why this header can use kGameCenterNamespace in the list without declaring it. An expansion that
// does use the namespace needs that constant in scope, as the lookup code has. The null
// initialiser is needed too, since a field may be read before its lookup has run.
#define ZZ_COMMON_CLASS_FIELD(field, nameSpace, name, optional) ScriptingClassPtr field = nullptr;
// Method rows carry one argument more than class rows, so they need their own macro. Fields of
// both kinds land in the same struct, so a field name must be unique across the whole list, while
// managed names may repeat. This is why a field can differ from the name it stands for:
// setupCoroutineInvokeMoveNext holds the method "InvokeMoveNext" of SetupCoroutine, and
// engineObject holds the class "Object".
#define ZZ_COMMON_METHOD_FIELD(field, nameSpace, className, name, optional) ScriptingMethodPtr field = nullptr;

// A new instance has all its fields null and is filled one field at a time while it is already
// current. A null field can therefore mean that the lookup has not reached it, that the name was
// not found, or that the table was emptied by a reset. Callers can't tell these apart and should
// test a field before use. A rebuild or reset deletes the previous instance, so fetch the table
// again through GetCommonScriptingClasses instead of keeping a reference or a field's address
// across either call.
struct CommonScriptingClasses
{
    // The fields follow the order of the list, with class and method pointers mixed. A row added
    // or removed in the middle moves the fields after it, so all code that includes this header
    // must be rebuilt together. The optional flag leaves no trace in the struct; code that needs
    // it has to go through GetCommonScriptingClassEntries.
    ZZ_COMMON_SCRIPTING_CLASSES(ZZ_COMMON_CLASS_FIELD, ZZ_COMMON_METHOD_FIELD)
};

#undef ZZ_COMMON_CLASS_FIELD
#undef ZZ_COMMON_METHOD_FIELD

// One entry of the table as the lookup order lists it.
struct CommonScriptingClassEntry
{
    // The full dotted namespace, such as "ZazavEngine.iOS". The listing fills this struct by
    // position, in the order namespace, class, method, optional. Keep the members in that order,
    // or change the entry macros with them: three of the four are of the same pointer type, so
    // swapping two would still compile and mix up the names. The strings are constants with the
    // life of the process and are not owned by the entry.
    const char* nameSpace;
    // For a method entry this is the class that declares the method, so the same class can appear
    // several times. Camera has four entries: one for the class and one each for FireOnPostRender,
    // FireOnPreCull and FireOnPreRender. Application appears with a method entry alone and has no
    // class field in the table. To identify an entry, compare namespace, class and method
    // together.
    const char* className;
    // Also tells which kind of field the entry belongs to: null goes with a ScriptingClassPtr, a
    // name with a ScriptingMethodPtr. The gcSetUser row, for example, is listed with class
    // "GameCenterPlatform" and method "SetUser". The field name itself is not part of the entry.
    const char* methodName; // null for a class entry
    // Chooses between the silent lookup and the one that logs; the caller sees null for an absent
    // entry either way. The flag belongs to the row and is not inherited from the class. Display
    // is optional while its FireDisplaysUpdated is required, so without that class the class row
    // stays silent and the method row logs. ISerializationCallbackReceiver is the other way round:
    // the class is required and its two methods are optional.
    bool optional;
};
// The 129 entries in lookup order; *count receives their number.
const CommonScriptingClassEntry* GetCommonScriptingClassEntries(size_t* count);

// The current table; built (and its rebuild registered) on first use.
const CommonScriptingClasses& GetCommonScriptingClasses();
// Builds a new table and makes it current.
void RebuildCommonScriptingClasses();
// Empties the table: its classes died with the runtime.
void ResetCommonScriptingClasses();

// The module lookup list (at most 64): each lookup runs at every after-load
// of the scripting manager, in registration order; a repeated registration
// is ignored.
typedef void (*ScriptingClassesCallback)();
// Either pointer may be null when a module needs just one of the two; the common table itself
// registers a lookup and no cleanup. A repeat is recognised by the function's address, separately
// in each list. The callbacks take no arguments, so a module keeps its table in its own static
// state. Registering does not call the lookup: a module that registers after the assemblies have
// loaded must fill its table itself or wait for the next run.
void RegisterScriptingClassesCallbacks(ScriptingClassesCallback lookup, ScriptingClassesCallback cleanup);
// Adds the common table's rebuild to the end of the list if it is not there yet, then calls the
// whole list. If two modules have registered and nothing has asked for the common table, the order
// is first module, second module, common table. A lookup that runs ahead of the rebuild can still
// call GetCommonScriptingClasses, which builds the table if there is none. After a reset, though,
// it gets the emptied table until the rebuild has had its turn, so order matters to a module that
// reads common entries.
void RunScriptingClassesLookups();
// Calls the registered cleanups and leaves both lists as they are, so the same modules are served
// again after the next load. It does not touch the common table, which has no cleanup in the list;
// emptying that takes a separate call to ResetCommonScriptingClasses.
void RunScriptingClassesCleanups();

// ---------------------------------------------------------------------------
// The attribute queries: managed code's answers about a script class.

class ManagedAttributeManager
{
public:
    // The class of klass's ancestry that forbids a second instance, or null.
    ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass);
    // The required types (elements may be null), or null.
    ScriptingArrayPtr GetRequiredComponents(ScriptingClassPtr klass);
    // 0 when there is none or the query raised (the exception is logged).
    int32_t GetDefaultExecutionOrderFor(ScriptingClassPtr klass);
};

// Process lifetime: created by the player's start-up, destroyed at clean-up.
void CreateManagedAttributeManager();
// Ends the life of pointers obtained from GetManagedAttributeManager, so code that keeps one must
// drop it first. The manager may be created again afterwards. It has no data members, so a new one
// answers just as the old one did.
void DestroyManagedAttributeManager();
// Unlike GetCommonScriptingClasses this does not create anything on demand, so code that may run
// before start-up or after clean-up has to test for null. The caller does not own the result and
// must not delete it. The pointer stays usable when the common table is rebuilt, because each
// query reads its method from the table that is current at the time of the call.
ManagedAttributeManager* GetManagedAttributeManager(); // null outside that span
