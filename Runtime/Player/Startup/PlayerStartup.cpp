#include "Runtime/Player/Startup/PlayerStartup.h"

// Sections: start-up stages; first scene; frames; shutdown (CleanupEngine,
// CleanupAllObjects, PlayerPostCleanup).

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/AnimationData/Blocks.h"
#include "Runtime/Archives/PlayerDataArchive.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/AssetBundles/AssetBundleManifest.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/AssetBundles/BackgroundWorkers.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/JSONSerialize/JSONScriptFields.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/VerboseLog.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/BatchDelete.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/CoreClasses.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/PlayerGfxDeviceServices.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerPause.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PrimitiveCreation.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/ResourceManagerPersistence.h"
#include "Runtime/Player/UnloadUnusedAssets.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Lighting/LightPropertyBinding.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/ParticleSystem/Legacy/OlderParticlesModule.h"
#include "Runtime/ParticleSystem/ParticleManager.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Physics/Cloth/ClothModule.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Navigation/NavMeshAgent.h"
#include "Runtime/Navigation/NavMeshObstacle.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/TransportNetworking.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DRendererQueries.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Physics/PhysicsRendererQueries.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/ParticleSystem/Modules/VelocityModules.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/TerrainPhysics/TerrainPhysicsModule.h"
#include "Runtime/Terrain/WindManager.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Graphics/Billboard.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Scenes/PersistentManagerPreload.h"
#include "Runtime/Scenes/PreloadData.h"
#include "Runtime/Scenes/PreloadManager.h"
#include "Runtime/Scenes/PreloadServices.h"
#include "Runtime/Scenes/SceneManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/ScriptFieldReport.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Text/TextRenderingModule.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "Runtime/Utilities/ProcessExit.h"
#include "Runtime/VR/VRModule.h"
#include "Runtime/Video/VideoTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Connect/MainThreadCallbackQueue.h"
#include "Runtime/Connect/ZazavConnectClient.h"
#include "Runtime/Connect/ZazavConnectService.h"
#include "Runtime/Connect/ZazavConnectSettings.h"
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/CrashReporting/CrashReportManager.h"
#include "Runtime/WebRequest/ZazavWebRequest.h"
#include "platform/ios/DeviceProfile.h"

const char* const kPlayerEngineVersionText = "5.5.1p4 (f10174ef3e2d)";

namespace
{
bool g_EngineInitialized = false;
bool g_GraphicsInitialized = false;
bool g_ObjectModelUp = false;

// The shader system's check of the capability record, unless a caller
// installs another.
CoreString CheckShaderGpuSupport()
{
    return CoreString(CheckGpuSupport(GetGraphicsCaps()).c_str());
}
GPUSupportCheck g_GPUSupportCheck = &CheckShaderGpuSupport;

// The player's version and the device's descriptions in a crash report.
CrashReportEnvironment CrashReportEnvironmentOfPlayer()
{
    CrashReportEnvironment e;
    if (const PlayerSettings* settings = GetPlayerSettingsIfExists())
        e.version = settings->bundleVersion.c_str();
    const DeviceProfile& device = GetDeviceProfile();
    e.os = device.systemName + " " + device.systemVersion;
    e.cpu = device.model;
    e.gfx = GetGraphicsCaps().rendererName;
    return e;
}

// The engine modules linked into the player, each registering its start-up
// and clean-up with the module callback registry.
const ModuleRegistrationRoutine kStaticModules[] = {&RegisterBindingFrameModuleCallbacks, &RegisterVRModuleCallbacks,
                                                     &RegisterJSONSerializeModuleCallbacks,
                                                     &RegisterParticleSystemModuleCallbacks,
                                                     &OlderParticlesModule::Register,
                                                     &RegisterAudioModuleCallbacks,
                                                     &RegisterTextModuleCallbacks,
                                                     &RegisterIMGUIModuleCallbacks,
                                                     &RegisterWebRequestModule};
// The first scene goes through a scene load operation, completed at once, as
// every later scene load does.
bool LoadSceneThroughOperation(const char* scenePath, const char* sharedAssetsPath)
{
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes == nullptr)
        return false;
    CoreString path;
    if (BuildSettings* settings = GetBuildSettingsIfExists())
        path = settings->GetScenePathAt(0);
    return scenes->LoadSceneSync(path.c_str(), scenePath, sharedAssetsPath, 0, 0) != nullptr;
}

FirstSceneLoader g_FirstSceneLoader = &LoadSceneThroughOperation;
bool g_FirstSceneFailed = false;

const char kGlobalManagersFile[] = "globalgamemanagers";
const char kGlobalManagerAssetsFile[] = "globalgamemanagers.assets";
const char kFirstSceneFile[] = "level0";
const char kFirstSharedAssetsFile[] = "sharedassets0.assets";

// Plain storage: the path outlives the player's memory manager, which
// starts and stops with each start-up (and its heap with it).
char g_BuiltinResourcesPath[kFileEntryPathSize] = {};

void RegisterBuiltinResourceFiles(const char* applicationFolder)
{
    PersistentManager* pm = GetPersistentManager();
    const std::string path =
        AppendPathName(applicationFolder != nullptr ? applicationFolder : "", "Data/zazav default resources");
    std::snprintf(g_BuiltinResourcesPath, sizeof g_BuiltinResourcesPath, "%s", path.c_str());
    pm->SetPathRemap("library/zazav default resources", path);
    pm->SetPathRemap("resources/zazav_builtin_extra", "Resources/zazav_builtin_extra");
}

// The update passes and delayed calls reach the player loop through the
// frame services; the modules that own the other entries fill them later.
// The current quality level's upload slice (ms) and ring size (MB); 2 and 4
// before the quality settings load.
void GetQualityUploadSettings(int* timeSliceMs, int* bufferSizeMB)
{
    if (QualitySettings* quality = GetQualitySettingsPtr())
    {
        const QualitySetting& current = quality->GetCurrent();
        *timeSliceMs = current.asyncUploadTimeSlice;
        *bufferSizeMB = current.asyncUploadBufferSize;
    }
}

// Each step of a running load also drives the upload queue, so textures the
// loading thread queued can finish while the load is integrated.
void ApplyUploadSettings()
{
    int timeSliceMs = 2, bufferSizeMB = 4;
    GetQualityUploadSettings(&timeSliceMs, &bufferSizeMB);
    RunAsyncUploadStep(timeSliceMs, bufferSizeMB);
}

// Hook 47: the managed mouse dispatch, skipping cameras that render into a
// texture; a raised exception is caught and logged by the invocation.
void SendMouseEventsHook()
{
    if (GetMonoManagerIfExists() == nullptr || ScriptingDomainGet() == nullptr)
        return;
    ScriptingMethodPtr method = GetCommonScriptingClasses().doSendMouseEvents;
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(1);
    invocation.Invoke();
}

bool UsesOnMouseEvents()
{
    BuildSettings* build = GetBuildSettingsIfExists();
    return build != nullptr && build->GetUsesOnMouseEvents();
}

void InstallCoreFrameServices()
{
    PlayerFrameServices& services = GetPlayerFrameServices();
    services.behaviourUpdate = &RunBehaviourUpdatePass;
    services.fixedBehaviourUpdate = &RunFixedBehaviourUpdatePass;
    services.lateBehaviourUpdate = &RunLateBehaviourUpdatePass;
    services.usesOnMouseEvents = &UsesOnMouseEvents;
    services.sendMouseEvents = &SendMouseEventsHook;
    services.delayedCallUpdate = &RunDelayedCallPass;
    // Queued loads integrate a few milliseconds per frame.
    services.loadOperationStep = []
    {
        if (PreloadManager* preload = GetPreloadManagerIfExists())
            preload->UpdatePreloading();
    };
    // What bundle loads and online services left for the main thread.
    services.runAssetBundleMainThreadCallbacks = [] { BackgroundWorkers::Get().RunMainThreadCallbacks(); };
    // The unused-asset operation's main-thread step; mode 1 (every caller in
    // the player) follows script references.
    services.getAsyncUploadSettings = &GetQualityUploadSettings;
    PreloadServices& preload = GetPreloadServices();
    preload.applyUploadSettings = &ApplyUploadSettings;
    preload.pendingUpload = &PendingUpload;
    preload.isUploadFinished = &IsUploadFinished;
    preload.unloadUnusedAssetsSweep = [](int mode) { CollectUnusedAssets(mode != 0); };
    // After a single scene's objects woke.
    preload.postSceneLoadStep = &AfterSceneLoadCleanup;
    // Resources.LoadAsync: an empty path takes every entry.
    preload.findResources = [](const char* path, dynamic_array<int32_t>& out)
    {
        ResourceManager* manager = GetResourceManagerIfExists();
        if (manager == nullptr)
            return;
        ResourceManager::Range range = path[0] == '\0' ? manager->GetAll() : manager->GetPathRange(path);
        for (auto it = range.first; it != range.second; ++it)
            out.push_back(it->second.GetInstanceID());
    };
    preload.collectResourceDependencies = [](int32_t id, dynamic_array<int32_t>& list)
    {
        if (ResourceManager* manager = GetResourceManagerIfExists())
            manager->CollectDependencies(id, list);
    };
    // Scenes of loaded streamed-scene bundles load by name, and a scene's
    // preload list takes in what its dependency bundles hold.
    preload.findSceneInBundles = [](const char* name, CoreString& scenePath, CoreString& sceneFile)
    {
        std::string archive;
        std::string scene;
        if (!GetAssetBundleManager().FindSceneInBundles(name, archive, scene))
            return false;
        scenePath = CoreString(scene.c_str());
        sceneFile = CoreString(archive.c_str());
        return true;
    };
    preload.collectPreloadObjects = [](const std::vector<CoreString>& dependencies, dynamic_array<int32_t>& ids)
    {
        std::vector<ConstantString> names;
        names.reserve(dependencies.size());
        for (const CoreString& name : dependencies)
            names.emplace_back(name.c_str(), kMemTempAlloc);
        GetAssetBundleManager().CollectPreloadObjects(nullptr, names, ids, false);
    };
}

// The services lower modules reach through hooks: the colour space of the
// player settings, the animation module's binding table and what a primitive
// needs from meshes, physics and materials. Installed before the classes
// initialise, as the light's class makes its binding then.
int PlayerSettingsColorSpace()
{
    PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings != nullptr ? settings->GetColorSpace() : -1;
}

void RegisterBindingWithAnimationModule(int classID, int bindingKind, IAnimationBinding* binding)
{
    if (binding != nullptr)
        RegisterAnimationBinding(classID, bindingKind, binding);
    else
        UnregisterAnimationBinding(classID, bindingKind);
}

const PrimitiveHooks kPrimitiveHooks = {
    [](const char* name) -> int32_t
    {
        Object* mesh = GetBuiltinResourceManager().GetResource(TypeOf<Mesh>(), name);
        return mesh != nullptr ? mesh->GetInstanceID() : 0;
    },
    [](Zazav::Component* filter, int32_t meshID)
    {
        if (filter->Is<MeshFilter>())
            static_cast<MeshFilter*>(filter)->SetSharedMesh(meshID);
    },
    [](Zazav::Component* collider, float height)
    {
        if (collider->Is<CapsuleCollider>())
            static_cast<CapsuleCollider*>(collider)->SetHeight(height);
    },
    [](Zazav::Component* collider) { collider->ResetInEditMode(); },
    [](Zazav::Component* renderer)
    {
        if (!renderer->Is<Renderer>())
            return;
        Renderer& r = static_cast<Renderer&>(*renderer);
        if (r.GetMaterialCount() < 1)
            r.SetMaterialCount(1);
        Material* material = Material::GetDefaultMaterial();
        r.SetMaterial(material != nullptr ? material->GetInstanceID() : 0, 0);
    }};

void InstallEngineHookServices()
{
    SetActiveColorSpaceProvider(&PlayerSettingsColorSpace);
    SetAnimationBindingRegistrar(&RegisterBindingWithAnimationModule);
    SetPrimitiveHooks(&kPrimitiveHooks);
}

void RemoveEngineHookServices()
{
    SetPrimitiveHooks(nullptr);
    SetAnimationBindingRegistrar(nullptr);
    SetActiveColorSpaceProvider(nullptr);
}

void RemoveCoreFrameServices()
{
    PlayerFrameServices& services = GetPlayerFrameServices();
    services.behaviourUpdate = nullptr;
    services.fixedBehaviourUpdate = nullptr;
    services.lateBehaviourUpdate = nullptr;
    services.usesOnMouseEvents = nullptr;
    services.sendMouseEvents = nullptr;
    services.delayedCallUpdate = nullptr;
    services.loadOperationStep = nullptr;
    services.runAssetBundleMainThreadCallbacks = nullptr;
    services.getAsyncUploadSettings = nullptr;
    PreloadServices& preload = GetPreloadServices();
    preload.applyUploadSettings = nullptr;
    preload.pendingUpload = nullptr;
    preload.isUploadFinished = nullptr;
    preload.unloadUnusedAssetsSweep = nullptr;
    preload.postSceneLoadStep = nullptr;
    preload.findResources = nullptr;
    preload.collectResourceDependencies = nullptr;
    preload.findSceneInBundles = nullptr;
    preload.collectPreloadObjects = nullptr;
}

// The settings VR reads, from the managers that loaded.
void FillVRSettings()
{
    VRSettings& vr = GetVRSettings();
    vr.enabledVRDevices.clear();
    if (BuildSettings* build = GetBuildSettingsIfExists())
        for (const CoreString& name : build->GetEnabledVRDevices())
            vr.enabledVRDevices.push_back(name.c_str());
    if (PlayerSettings* player = GetPlayerSettingsIfExists())
    {
        vr.stereoRenderingPath = player->m_StereoRenderingPath;
        const SplashScreenSettings& splashSettings = player->GetSplashScreenSettings();
        vr.showZazavSplashScreen = splashSettings.GetShowSplashScreen();
        int32_t splash = splashSettings.m_VirtualRealitySplashScreen.GetInstanceID();
        vr.vrSplashTexture = splash != 0 ? static_cast<Object*>(PPtr<Object>(splash)) : nullptr;
    }
}

// Graphics start-up's own callback: the scene's one-frame renderer list is
// emptied with the frame.
void ClearSceneOneFrameRenderers()
{
    if (GetPlayerFrameServices().clearSceneOneFrameRenderers != nullptr)
        GetPlayerFrameServices().clearSceneOneFrameRenderers();
}

// Particles fall with the physics settings' gravity.
Vector3f PhysicsGravityForParticles()
{
    PhysicsManager* physics = GetPhysicsManager();
    return physics != nullptr ? physics->GetGravity() : Vector3f(0.0f, -9.81f, 0.0f);
}

// Particles' external forces read the enabled wind zones, refreshed per call.
ParticleWindZoneList WindZonesForParticles()
{
    static std::vector<ParticleWindZone> zones;
    zones.clear();
    ForEachWindZone([](WindZone& zone) {
        ParticleWindZone z;
        if (Transform* t = zone.GetGameObject().GetTransform())
            t->GetLocalToWorldMatrix(z.localToWorld);
        z.m_Mode = zone.m_Mode;
        z.m_Radius = zone.m_Radius;
        z.m_WindMain = zone.m_WindMain;
        z.m_WindTurbulence = zone.m_WindTurbulence;
        z.m_WindPulseMagnitude = zone.m_WindPulseMagnitude;
        z.m_WindPulseFrequency = zone.m_WindPulseFrequency;
        zones.push_back(z);
    });
    ParticleWindZoneList list;
    list.zones = zones.data();
    list.count = zones.size();
    return list;
}

// Colliders, controllers and joints added from code fit the renderer's
// bounds; a mesh collider takes the MeshFilter's mesh.
bool RendererLocalBoundsForPhysics(GameObject& go, AABB& out)
{
    Renderer* renderer = go.QueryComponent<Renderer>();
    if (renderer == nullptr)
        return false;
    renderer->UpdateTransformInfo();
    renderer->GetLocalAABB(out);
    Transform* own = go.GetTransform();
    Transform* drawn = renderer->GetTransformForRendering();
    if (own != nullptr && drawn != nullptr && drawn != own)
    {
        Matrix4x4f toWorld, toLocal, drawnToOwn;
        drawn->GetLocalToWorldMatrix(toWorld);
        own->GetWorldToLocalMatrix(toLocal);
        MultiplyMatrices4x4(toLocal, toWorld, drawnToOwn);
        out = TransformAABBSlow(out, drawnToOwn);
    }
    return true;
}

bool RendererDrawsStaticBatchForPhysics(GameObject& go)
{
    Renderer* renderer = go.QueryComponent<Renderer>();
    return renderer != nullptr && renderer->GetStaticBatchInfo().subMeshCount != 0;
}

// A polygon collider's script reset outlines the sprite it is drawn with.
bool SpriteOutlineForPhysics2D(GameObject& go, std::vector<std::vector<Vector2f>>& out)
{
    SpriteRenderer* renderer = go.QueryComponent<SpriteRenderer>();
    if (renderer == nullptr)
        return false;
    Sprite* sprite = PPtr<Sprite>(renderer->GetSpriteID());
    if (sprite == nullptr)
        return false;
    dynamic_array<dynamic_array<Vector2f>> paths(kMemTempAlloc);
    sprite->GetPhysicsShape(200, true, paths, 0, 0.25f);
    for (const dynamic_array<Vector2f>& path : paths)
        out.emplace_back(path.begin(), path.end());
    return !out.empty();
}

// An agent's smart reset fits the renderer's bounds, as colliders do.
bool RendererLocalBoundsForNavigation(GameObject& go, Vector3f& centre, Vector3f& extents)
{
    AABB bounds;
    if (!RendererLocalBoundsForPhysics(go, bounds) || bounds.IsZero())
        return false;
    centre = bounds.center;
    extents = bounds.extent;
    return true;
}

int32_t MeshFilterMeshForPhysics(GameObject& go)
{
    MeshFilter* filter = go.QueryComponent<MeshFilter>();
    return filter != nullptr ? filter->GetMeshPPtr().GetInstanceID() : 0;
}

// The classes of the modules above the player module, registered once by
// the core class registration: scene loading's own (the first scene's
// shared assets start with it) and the asset bundles'.
void RegisterModuleClasses()
{
    PreloadData::RegisterClass();
    AssetBundle::RegisterClass();
    AssetBundleManifest::RegisterClass();
    Shader::RegisterClass();
    RegisterMeshModuleClasses();
    RegisterAnimationModuleClasses();
    RegisterRenderersModuleClasses();
    RegisterSpriteClasses();
    RegisterRendererSceneModuleClasses();
    RegisterSpriteRendererClasses();
    RegisterLineRendererClasses();
    RegisterTrailRendererClasses();
    RegisterBillboardClasses();
    SkinnedMeshRenderer::RegisterClass();
    RegisterCameraModuleClasses();
    RegisterLightingModuleClasses();
    RegisterPhysicsModuleClasses();
    RegisterPhysics2DModuleClasses();
    UI::RegisterCanvasModuleClasses();
    RegisterTransportNetworkingClasses();
    RegisterClothModuleClasses();
    RegisterParticleSystemModuleClasses();
    RegisterOlderParticleClasses();
    SetParticleGravitySource(&PhysicsGravityForParticles);
    RegisterTerrainModuleClasses();
    RegisterTerrainPhysicsModuleClasses();
    RegisterNavigationModuleClasses();
    RegisterNetworkingModuleClasses();
    ZazavConnectSettings::RegisterClass();
    CrashReportManager::RegisterClass();
    CloudWebServicesManager::RegisterClass();
    SetNavMeshAgentBoundsSource(&RendererLocalBoundsForNavigation);
    SetNavMeshObstacleBoundsSource(&RendererLocalBoundsForNavigation);
    SetParticleWindZoneSource(&WindZonesForParticles);
    PhysicsRendererQueries rendererQueries;
    rendererQueries.rendererLocalBounds = &RendererLocalBoundsForPhysics;
    rendererQueries.rendererDrawsStaticBatch = &RendererDrawsStaticBatchForPhysics;
    rendererQueries.meshFilterMesh = &MeshFilterMeshForPhysics;
    SetPhysicsRendererQueries(rendererQueries);
    Physics2DRendererQueries renderer2DQueries;
    renderer2DQueries.rendererLocalBounds = &RendererLocalBoundsForPhysics;
    renderer2DQueries.spriteOutline = &SpriteOutlineForPhysics2D;
    SetPhysics2DRendererQueries(renderer2DQueries);
    RegisterAudioClasses();
    BaseVideoTexture::RegisterClass();
    WebCamTexture::RegisterClass();
    ScriptMapper::RegisterClass();
    Material::RegisterClass();
    RegisterProceduralClasses();
    ShaderVariantCollection::RegisterClass();
    ComputeShader::RegisterClass();
    RegisterTextModuleClasses();
    RegisterGUITextClass();
    RegisterScriptingEngineClasses();
    RegisterScriptComponentClasses();
    zuzuvoz::InitializeAnimationDataTables();
}

void InitializeEngine()
{
    SetCurrentThreadAsMainThread();
    StartBatchDeleteThread();
    InitializeObjectSystem();
    SetModuleClassRegistration(&RegisterModuleClasses);
    RegisterCoreClasses();
    TypeRegistry::Initialize();
    // Renames under derived classes need the registry numbered.
    RegisterEngineFieldRenames();
    MessageList::StaticInitialize();
    GetMessageHandler().Initialize(TypeOf<Object>());
    GetMessageHandler().ResolveCallbacks();
    g_ObjectModelUp = true;
    ClearManagerContext();
    FillManagerContext();
    CreateDelayedCallManager();
    InstallEngineHookServices();
    TypeRegistry::CallInitializeClass();
    InstallCoreFrameServices();
    // The modules' start-up: their registration routines once, then every
    // module's initialisation (which installs its player-loop hooks).
    ModuleCallbackRegistry::SetStaticModuleList(kStaticModules,
                                                int(sizeof(kStaticModules) / sizeof(kStaticModules[0])));
    ModuleCallbackRegistry& modules = ModuleCallbackRegistry::Get();
    ModuleCallbackRegistry::RunStartup(modules);
    modules.initializeModule.Invoke();
    TypeRegistry::CallPostInitializeClass();
    InstallPlayerLoopHooks();
    SetCrashReportEnvironmentSource(&CrashReportEnvironmentOfPlayer);
    CreateZazavConnectService();
    // The online-services client follows the tracker's session states.
    ZazavEngine::Connect::GetZazavConnectClient();
    GetPlayerFrameServices().drainMainThreadCallbacks = &DrainMainThreadCallbackQueue;
}

// Never loads: teardown only looks at what is in memory.
Object* LiveObject(int32_t id)
{
    return instance_id_map_detail::FindLive(id);
}

bool IsRootGameObject(GameObject& go)
{
    Transform* t = go.GetTransform();
    return t == nullptr || t->GetParent() == nullptr;
}

void DeleteObjectsWhere(bool (*keep)(Object&))
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<Object>(), ids, false);
    for (int32_t id : ids)
    {
        // An earlier deletion (a game object's components) may have taken it.
        Object* o = LiveObject(id);
        if (o == nullptr)
            continue;
        if (keep != nullptr && keep(*o))
            continue;
        DestroySingleObject(o);
    }
}
} // namespace

bool IsEngineInitialized()
{
    return g_EngineInitialized;
}

bool IsEngineGraphicsInitialized()
{
    return g_GraphicsInitialized;
}

// ---- start-up ----

void PlayerPreInitialize()
{
    if (g_EngineInitialized)
        return;
    SetCurrentThreadAsMainThread();
    g_EngineInitialized = true;
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    CreateFileSystem();
    RegisterWindModule();
    RegisterEnlightenModule();
    RunInitializeCallbacks();
}

bool PlayerInitEngineNoGraphics(const char* dataFolder, const char* applicationFolder)
{
    GetFileSystem()->SetCurrentDirectory(dataFolder);
    CreatePersistentManager();
    InstallResourceManagerPersistenceHooks();
    InstallPersistentManagerPreload();
    InstallGlobalManagerLoadHooks();
    // The loading thread the persistent manager and the preloading read through.
    CreateAsyncReadManager();
    RegisterBuiltinResourceFiles(applicationFolder);
    InitializeEngine();
    CreateManagedAttributeManager();

    std::string data = dataFolder;
    MountPlayerDataArchive(data.c_str(), AppendPathName(data, "data.rizad3o").c_str());

    FileEntry managers(AppendPathName(data, kGlobalManagersFile).c_str());
    if (!managers.Exists() || managers.IsDirectory())
    {
        PrintConsole("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }
    CoreString error = LoadGlobalManagersNoGraphics(kGlobalManagersFile);
    // Settings the player cannot run with asked to end the process, and the
    // host's exit handler returned: stop here.
    if (IsProcessExitRequested())
        return false;
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineNoGraphics settings: %s\n", error.c_str());
        // The message above names a class; the user needs the file.
        PrintConsole("Data file \"%s\" could not be loaded.\n", kGlobalManagersFile);
        return false;
    }
    if (const BuildSettings* build = GetBuildSettingsIfExists())
        SetForwardBuildDynamicBatching(build->GetEnableDynamicBatching());
    GetGlobalCallbacks().initializedEngineNoGraphics.Invoke();
    return true;
}

namespace
{
bool InitializeEngineGraphics()
{
    if (g_GraphicsInitialized)
        return true;
    PrintConsole("Initialize engine version: %s\n", kPlayerEngineVersionText);
    if (GetJobQueue() == nullptr)
        CreateJobQueue();
    // Until a shell chose a rendering API (the headless player), the engine
    // runs without a device.
    InstallPlayerGfxDeviceServices();
    if (HasSelectedRenderingAPI())
    {
        ParseGfxThreadingSwitches();
        if (InitializeGfxDevice(0) == nullptr)
        {
            PrintConsole("   %s\n", kGfxDeviceInitializationFailed);
            return false;
        }
    }
    BackgroundWorkers::Get().Initialize();
    ResolveStaticVertexFormats();
    InitializeBuiltinResources();
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    if (!callbacks.graphicsStartup.IsRegistered(&ClearSceneOneFrameRenderers))
        callbacks.graphicsStartup.Register(&ClearSceneOneFrameRenderers);
    // The context first: building the error shader reads the global sheet.
    CreateGlobalShaderPassContext();
    Shader::InitializeGlobalMaximumLOD();
    // Players built without the built-in resources run without an error
    // shader (passes that cannot draw then bind nothing).
    SetBuiltinShadersAvailable(FileEntry(g_BuiltinResourcesPath).Exists());
    GetErrorShader();
    WarmUpPreloadedShaderVariants();
    g_GraphicsInitialized = true;
    callbacks.initializedGraphics.Invoke();
    return true;
}

void CleanupEngineGraphics()
{
    if (!g_GraphicsInitialized)
        return;
    Shader::ReleaseErrorRuntime();
    GetBuiltinResourceManager().DestroyAllResources();
    GetGlobalCallbacks().graphicsStartup.Unregister(&ClearSceneOneFrameRenderers);
    g_GraphicsInitialized = false;
}
} // namespace

void SetGPUSupportCheck(GPUSupportCheck check)
{
    g_GPUSupportCheck = check;
}

bool PlayerInitEngineGraphics()
{
    // VR chooses its device before the graphics device is created.
    if (!IsVRModuleInitialized())
    {
        FillVRSettings();
        InitializeVRModule();
    }
    if (!InitializeEngineGraphics())
        return false;
    if (g_GPUSupportCheck != nullptr)
    {
        CoreString unsupported = g_GPUSupportCheck();
        if (!unsupported.empty())
        {
            PrintConsole("PlayerInitEngineGraphics: GPU not supported; %s\n", unsupported.c_str());
            return false;
        }
    }
    CoreString error =
        LoadGlobalManagersWithGraphics(kGlobalManagersFile, kGlobalManagerAssetsFile, (1u << kGlobalManagerCount) - 1);
    if (!error.empty())
    {
        PrintConsole("PlayerInitEngineGraphics: %s\n", error.c_str());
        PrintConsole("Data file \"%s\" could not be loaded.\n", kGlobalManagerAssetsFile);
        return false;
    }
    GetGlobalCallbacks().playerGraphicsStarted.Invoke();
    return true;
}

// ---- first scene ----

void SetFirstSceneLoader(FirstSceneLoader loader)
{
    g_FirstSceneLoader = loader != nullptr ? loader : &LoadSceneThroughOperation;
}

namespace
{
// Opens the file, then reads, integrates and wakes all of it. Objects that
// point at each other (a game object and its components) read in one pass:
// a reference met while reading produces its object, read in its own turn.
bool LoadWholeFile(PersistentManager& pm, const char* path)
{
    if (!pm.IsStreamOpen(path) && !pm.LoadExternalStream(path, ResolveFileSystemPath(path), 0))
        return false;
    return !pm.LoadFileCompletely(path);
}
} // namespace

bool LoadSceneFilesDirectly(const char* scenePath, const char* sharedAssetsPath)
{
    PersistentManager* pm = GetPersistentManager();
    if (pm == nullptr)
        return false;
    // The shared assets first: their preload list names what the scene's
    // objects refer to.
    FileEntry shared(sharedAssetsPath);
    if (shared.Exists() && !LoadWholeFile(*pm, sharedAssetsPath))
        return false;
    if (!LoadWholeFile(*pm, scenePath))
        return false;
    // A scene's objects belong to the scene, not to its file: they lose their
    // file identity, and the file is closed.
    std::set<int32_t> ids;
    pm->CollectLoadedObjectsOfFile(scenePath, ids);
    ZazavScene* scene = GetRuntimeSceneManager() != nullptr ? GetRuntimeSceneManager()->GetActiveScene() : nullptr;
    for (int32_t id : ids)
    {
        pm->MakeObjectUnpersistent(id, 0);
        Object* o = LiveObject(id);
        if (scene != nullptr && o != nullptr && o->Is<Transform>() &&
            static_cast<Transform*>(o)->GetParent() == nullptr)
            RuntimeSceneManager::AddRootToScene(scene, static_cast<Transform*>(o));
    }
    pm->UnloadStream(scenePath, true);
    return true;
}

LoadSceneOperation* LoadFirstScene(bool asynchronous, bool* loaded)
{
    if (loaded != nullptr)
        *loaded = false;
    g_FirstSceneFailed = false;
    RuntimeSceneManager* scenes = GetRuntimeSceneManager();
    if (scenes != nullptr)
        scenes->CreateAndActivateEmptyScene();
    // VR makes sure of its device here.
    GetGlobalCallbacks().beforeLoadSceneByBuildIndex.Invoke();
    // The VR splash loads the scene itself once it has shown.
    if (StartVRSplashForFirstScene())
    {
        if (loaded != nullptr)
            *loaded = true;
        return nullptr;
    }
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);
    if (asynchronous && scenes != nullptr)
    {
        CoreString path;
        if (BuildSettings* settings = GetBuildSettingsIfExists())
            path = settings->GetScenePathAt(0);
        LoadSceneOperation* op = scenes->LoadScene(path.c_str(), kFirstSceneFile, kFirstSharedAssetsFile, 0, 0, false);
        if (loaded != nullptr)
            *loaded = op != nullptr;
        g_FirstSceneFailed = op == nullptr;
        return op;
    }
    if (!g_FirstSceneLoader(kFirstSceneFile, kFirstSharedAssetsFile))
    {
        PrintConsole("Failed to load the first scene \"%s\"\n", kFirstSceneFile);
        g_FirstSceneFailed = true;
        return nullptr;
    }
    if (TimeManager* time = GetTimeManagerPtr())
        time->MarkSceneLoaded();
    if (IsVerboseLogging())
        PrintSceneScriptFields();
    if (loaded != nullptr)
        *loaded = true;
    return nullptr;
}

bool FirstSceneLoadFailed()
{
    return g_FirstSceneFailed;
}

bool LoadFirstScene()
{
    bool loaded = false;
    LoadFirstScene(false, &loaded);
    return loaded;
}

// ---- frames ----

void PlayerFrameStep()
{
    PlayerLoop();
}

// ---- shutdown ----

void CollectSceneGameObjects(dynamic_array<int32_t>& out)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<GameObject>(), ids, false);
    for (int32_t id : ids)
    {
        Object* o = LiveObject(id);
        if (o != nullptr && !o->IsPersistent() && (o->GetHideFlags() & 4) == 0)
            out.push_back(id);
    }
}

void CleanupAllObjects()
{
    GetGlobalCallbacks().engineCleanupBegin.Invoke();

    // Root game objects take their hierarchies with them.
    for (int pass = 0; pass < 2; ++pass)
    {
        dynamic_array<int32_t> ids(kMemTempAlloc);
        Object::FindAllDerivedInstanceIDs(TypeOf<GameObject>(), ids, false);
        for (int32_t id : ids)
        {
            GameObject* go = static_cast<GameObject*>(LiveObject(id));
            if (go == nullptr || go->IsPersistent() || !IsRootGameObject(*go))
                continue;
            if (pass == 0 && (go->GetHideFlags() & 4) != 0)
                continue;
            if (pass == 1 && go->GetTransform() == nullptr)
                continue;
            DestroyGameObjectHierarchy(*go);
        }
    }

    DeleteObjectsWhere([](Object& o) { return (o.GetHideFlags() & 4) != 0 || o.Is<GameManager>(); });
    GetGlobalCallbacks().engineCleanupBeginLate.Invoke();
    DeleteObjectsWhere([](Object& o) { return o.Is<GameManager>(); });

    for (int slot = kManagerCount - 1; slot >= 1; --slot)
    {
        GameManager* manager = GetManagerIfExists(slot);
        if (manager == nullptr)
            continue;
        DestroySingleObject(manager);
        SetManagerInSlot(slot, nullptr);
    }
    // The player settings last: teardown code above may still read them.
    DeleteObjectsWhere(nullptr);
    ClearManagerContext();
}

namespace
{
void CleanupEngine()
{
    if (g_ObjectModelUp)
    {
        // Quitting stops the video textures (the audio module's step at quit).
        RunAudioShutdownPass();
        // The session ended with the quit notification; the tracker goes
        // before the managers it reports to.
        ZazavEngine::Connect::DestroyZazavConnectClient();
        DestroyZazavConnectService();
        CleanupAllObjects();
        UninstallPlayerLoopHooks();
        RemoveCoreFrameServices();
        DestroyDelayedCallManager();
        TypeRegistry::CallCleanupClass();
        RemoveEngineHookServices();
        GetMessageHandler().Cleanup();
        MessageList::StaticDestroy();
        // Every module's clean-up (which clears its player-loop hooks).
        ModuleCallbackRegistry::Get().cleanupModule.Invoke();
        GetFieldRenameTable().Clear();
        SetModuleClassRegistration(nullptr);
        g_ObjectModelUp = false;
    }
    CleanupEngineGraphics();
    DestroyGlobalShaderPassContext();
    DestroyGfxDevice();
    g_GraphicsInitialized = false;
    StopBatchDeleteThread();
}
} // namespace

void PlayerCleanup()
{
    if (!g_EngineInitialized)
        return;
    SetPlayerPauseState(2);
    if (g_ObjectModelUp && GetManagerIfExists(kManagerPlayerSettings) != nullptr)
    {
        if (InputManager* input = GetInputManagerIfExists())
            input->QuitApplication();
        MessageData none;
        BroadcastMessageToActiveGameObjects(kOnApplicationQuit, none);
        // The networking managers disconnect on quit.
        for (int slot : {int(kManagerNetworkManager), int(kManagerMasterServerInterface)})
            if (GameManager* manager = GetManagerIfExists(slot))
                manager->QuitHook();
    }
    StopVRRendering();
    // The workers first: a bundle step still running or queued ends by
    // queueing its load with the preload manager, which must still be there
    // to take it (and then drop it as never performed).
    BackgroundWorkers::Get().Shutdown();
    // Queued loads are dropped (marked done), the running one finishes.
    StopPreloadManager();
    if (RuntimeSceneManager* scenes = GetRuntimeSceneManager())
        scenes->UnloadAllScenes();
    GetGlobalCallbacks().playerQuit.Invoke();
    DestroyPreloadManager();
    // Nothing may still be read into objects that are about to go.
    if (PersistentManager* pm = GetPersistentManager())
        pm->SetAbortLoading(true);
    CleanupEngine();
    DestroyManagedAttributeManager();
    DestroyJobQueue();
    // The persistent manager's open files read through the read thread, so
    // it goes first. Requests still queued then complete as failed: shutdown
    // never waits on a read nobody will finish.
    UninstallPersistentManagerPreload();
    DestroyPersistentManager();
    DestroyAsyncReadManager();
}

void PlayerPostCleanup()
{
    if (!g_EngineInitialized)
        return;
    g_EngineInitialized = false;
    RunCleanupCallbacks();
    if (GetFileSystem() != nullptr)
        GetFileSystem()->SetCurrentDirectory("");
    DestroyFileSystem();
    SetPlayerPauseState(0);
    GetMemoryManager().FrameMaintenance(true);
    GetMemoryManager().ThreadCleanup();
}
