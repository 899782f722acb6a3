#include "tools/sample-data/SampleData.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/PathNameUtility.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Player/CoreClasses.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderSettingsClasses.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Scenes/PreloadData.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/serialized/SerializedFileWriter.h"
#include "tests/support/shaders/ShaderFixtureWriter.h"
#include "game/sample/SampleGame.h"
#include "tools/sample-data/PrimitiveMeshes.h"

const char* const kSampleSceneObjectNames[] = {"World", "Ground", "Player", "Camera", "Weapon"};
const int kSampleSceneObjectCount = 5;
const char kSampleShaderName[] = "Zazav/UnlitColor";
const float kSampleCubeColor[4] = {1.0f, 0.5f, 0.0f, 1.0f};
const ColorRGBAf kSampleBackgroundColor(0.2f, 0.3f, 0.4f, 1.0f);
const Vector3f kSampleCameraPosition(0.0f, 0.0f, -5.0f);
const char kSampleScreenSpaceShadowShaderName[] = "Hidden/ScreenSpaceShadows";

namespace
{
// Parent index of each scene object (-1 for the root).
const int kSampleSceneParents[] = {-1, 0, 0, 2, 2};
// "Player" (game object 2 at local id 5) carries the sample's script component.
const int kSamplePlayerIndex = 2;
const int64_t kSamplePlayerLocalID = 2 * kSamplePlayerIndex + 1;
const int64_t kSampleBehaviourLocalID = 2 * kSampleSceneObjectCount + 1;
const int64_t kSampleScriptLocalID = 2;
// "Camera" (game object 3) carries the scene's camera, "Ground" (game
// object 1) the cube's mesh filter and renderer, after the script component.
const int kSampleCameraIndex = 3;
const int kSampleCubeIndex = 1;
const int64_t kSampleCameraLocalID = kSampleBehaviourLocalID + 1;
const int64_t kSampleMeshFilterLocalID = kSampleBehaviourLocalID + 2;
const int64_t kSampleMeshRendererLocalID = kSampleBehaviourLocalID + 3;
// In "sharedassets0.assets".
const int64_t kSampleCubeMeshLocalID = 2;
const int64_t kSampleShaderLocalID = 3;
const int64_t kSampleMaterialLocalID = 4;
constexpr int32_t kShaderClassID = 48;
SampleDataOptions g_Options;

// One pass that writes _Color, depth-tested, both faces drawn.
dynamic_array<uint8_t> WriteSampleUnlitShader()
{
    SerializedShader parsed = GlslOnePassShader(kSampleShaderName);
    parsed.m_SubShaders[0].m_Passes[0].m_State.zTest.val = 4.0f;
    return WriteGlslShader("UnlitColor", parsed,
                           {{GlslColorText("_Color"), {}, Gles2GlslColorText("_Color"),
                             MetalColorProgram("FGlobals._Color")}});
}

Object* Make(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

void DestroyAll()
{
    dynamic_array<Object*> live(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Object>(), live, false);
    for (Object* o : live)
        DestroySingleObject(o);
    ClearManagerContext();
}

// Player data carries no type trees: the classes read their own layout.
SerializedFileWriterOptions PlayerFileOptions()
{
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    return options;
}

void PutInt(dynamic_array<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutString(dynamic_array<uint8_t>& out, const char* text)
{
    uint32_t n = uint32_t(std::strlen(text));
    PutInt(out, n);
    for (uint32_t i = 0; i < n; ++i)
        out.push_back(uint8_t(text[i]));
    while (out.size() % 4 != 0)
        out.push_back(0);
}

// The build settings keep their fields private to the reader, so the
// sample's list of scenes and version are put into the bytes the class
// itself writes: its three empty string lists, the 14 flag bytes, the
// version, then everything after the version as written.
void BuildSettingsData(BuildSettings& settings, dynamic_array<uint8_t>& out)
{
    dynamic_array<uint8_t> written(kMemTempAlloc);
    WriteObjectToBuffer(settings, written, 0);
    const size_t kFlags = 12, kFlagCount = 14, kVersion = 28;
    PutInt(out, 1);
    PutString(out, "Assets/Scenes/Level0.zazav");
    PutInt(out, 0);
    PutInt(out, 0);
    for (size_t i = 0; i < kFlagCount; ++i)
        out.push_back(written[kFlags + i]);
    while (out.size() % 4 != 0)
        out.push_back(0);
    PutString(out, "5.5.1p4");
    // Skip the version the object wrote (its length, text and padding).
    uint32_t length = uint32_t(written[kVersion]) | uint32_t(written[kVersion + 1]) << 8 |
                      uint32_t(written[kVersion + 2]) << 16 | uint32_t(written[kVersion + 3]) << 24;
    size_t tail = (kVersion + 4 + length + 3) & ~size_t(3);
    for (size_t i = tail; i < written.size(); ++i)
        out.push_back(written[i]);
}

// The screen-space shadow shader in "globalgamemanagers.assets": one pass
// drawn over the camera's target that rebuilds each pixel's world position
// from the camera's depth texture and the view-space ray in texture
// coordinate 1, and writes the light's shadow strength where the first
// cascade's shadow map holds a nearer caster (white elsewhere). The graphics
// settings name it as their screen-space shadow shader and the script mapper
// finds it by name.
const int64_t kSampleScreenSpaceShadowShaderLocalID = 20;

std::string ScreenSpaceShadowText()
{
    return "#version 300 es\n"
           "#ifdef VERTEX\n"
           "in highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\nin highp vec4 _glesMultiTexCoord1;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "out highp vec2 uv;\nout highp vec3 ray;\n"
           "void main() {\n"
           "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           "  uv = _glesMultiTexCoord0.xy;\n"
           "  ray = _glesMultiTexCoord1.xyz;\n"
           "}\n#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform highp sampler2D _CameraDepthTexture;\nuniform highp sampler2D _ShadowMapTexture;\n"
           "uniform highp vec4 _ZBufferParams;\nuniform highp mat4 zazav_CameraToWorld;\n"
           "uniform highp mat4 zazav_WorldToShadow[4];\nuniform mediump vec4 _LightShadowData;\n"
           "in highp vec2 uv;\nin highp vec3 ray;\nout mediump vec4 c;\n"
           "void main() {\n"
           "  highp float depth = texture(_CameraDepthTexture, uv).r;\n"
           "  highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);\n"
           "  highp vec4 world = zazav_CameraToWorld * vec4(ray * linear01, 1.0);\n"
           "  highp vec4 s = zazav_WorldToShadow[0] * world;\n"
           "  highp float occluder = texture(_ShadowMapTexture, s.xy).r;\n"
           "  mediump float lit = occluder < s.z ? _LightShadowData.x : 1.0;\n"
           "  c = vec4(lit);\n"
           "}\n#endif\n";
}

// The same in GLSL ES 1.00, for OpenGL ES 2 devices.
std::string Gles2ScreenSpaceShadowText()
{
    return "#version 100\n"
           "#ifdef VERTEX\n"
           "attribute highp vec4 _glesVertex;\nattribute highp vec4 _glesMultiTexCoord0;\n"
           "attribute highp vec4 _glesMultiTexCoord1;\n"
           "uniform highp mat4 glstate_matrix_mvp;\n"
           "varying highp vec2 uv;\nvarying highp vec3 ray;\n"
           "void main() {\n"
           "  gl_Position = glstate_matrix_mvp * _glesVertex;\n"
           "  uv = _glesMultiTexCoord0.xy;\n"
           "  ray = _glesMultiTexCoord1.xyz;\n"
           "}\n#endif\n"
           "#ifdef FRAGMENT\n"
           "uniform highp sampler2D _CameraDepthTexture;\nuniform highp sampler2D _ShadowMapTexture;\n"
           "uniform highp vec4 _ZBufferParams;\nuniform highp mat4 zazav_CameraToWorld;\n"
           "uniform highp mat4 zazav_WorldToShadow[4];\nuniform mediump vec4 _LightShadowData;\n"
           "varying highp vec2 uv;\nvarying highp vec3 ray;\n"
           "void main() {\n"
           "  highp float depth = texture2D(_CameraDepthTexture, uv).r;\n"
           "  highp float linear01 = 1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y);\n"
           "  highp vec4 world = zazav_CameraToWorld * vec4(ray * linear01, 1.0);\n"
           "  highp vec4 s = zazav_WorldToShadow[0] * world;\n"
           "  highp float occluder = texture2D(_ShadowMapTexture, s.xy).r;\n"
           "  mediump float lit = occluder < s.z ? _LightShadowData.x : 1.0;\n"
           "  gl_FragColor = vec4(lit);\n"
           "}\n#endif\n";
}

void AddScreenSpaceShadowShader(SerializedFileWriter& w)
{
    SerializedShader parsed = GlslOnePassShader(kSampleScreenSpaceShadowShaderName);
    parsed.m_SubShaders[0].m_Tags.tags[ShaderTagRegistry::GetOrCreate("ShadowmapFilter")] =
        ShaderTagRegistry::GetOrCreate("HardShadow");
    parsed.m_SubShaders[0].m_Passes[0].m_State.zTest.val = 8.0f;
    w.AddRawObject(kSampleScreenSpaceShadowShaderLocalID, kShaderClassID,
                   WriteGlslShader("ScreenSpaceShadows", parsed, {{ScreenSpaceShadowText(), {}, Gles2ScreenSpaceShadowText()}}));
}

// The managers' references to that shader (one shader reference made once
// per file).
void ReferScreenSpaceShadowShader(SerializedFileWriter& w, int slot, Object& manager, int32_t& shaderID)
{
    if (slot != kManagerGraphicsSettings && slot != kManagerScriptMapper)
        return;
    if (shaderID == 0)
    {
        Object* ref = Make(TypeOf<Shader>());
        shaderID = ref->GetInstanceID();
        w.MapReference(shaderID, w.AddExternal("globalgamemanagers.assets"), kSampleScreenSpaceShadowShaderLocalID);
    }
    if (slot == kManagerGraphicsSettings)
        static_cast<GraphicsSettings&>(manager).GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader =
            PPtr<Shader>(shaderID);
    else
        static_cast<ScriptMapper&>(manager).AddShader(shaderID, kSampleScreenSpaceShadowShaderName);
}

bool WriteManagers(const std::string& path)
{
    SerializedFileWriter w(PlayerFileOptions());
    const ManagerContext& context = GetManagerContext();
    int32_t screenSpaceShadowShader = 0;
    for (int slot = 0; slot < kGlobalManagerCount; ++slot)
    {
        const TypeRecord* type = context.types[slot];
        if (type == nullptr || type->abstractClass || (slot == kManagerBuildSettings && !g_Options.buildSettings))
            continue;
        Object* manager = Make(type);
        if (manager == nullptr)
            continue;
        if (slot == kManagerTagManager)
            static_cast<TagManager*>(manager)->RegisterTag(20000, "Enemy");
        // The six built-in quality levels, as a new project has them.
        if (slot == kManagerQualitySettings || slot == kManagerGraphicsSettings)
            manager->Reset();
        ReferScreenSpaceShadowShader(w, slot, *manager, screenSpaceShadowShader);
        // The engine's managed API is the one assembly of the sample game.
        if (slot == kManagerMonoManager)
        {
            static_cast<MonoManager*>(manager)->m_AssemblyNames.push_back(CoreString("ZazavEngine.dll"));
            static_cast<MonoManager*>(manager)->m_AssemblyNames.push_back(CoreString(kSampleGameImage));
        }
        if (slot == kManagerBuildSettings)
        {
            dynamic_array<uint8_t> data(kMemTempAlloc);
            BuildSettingsData(*static_cast<BuildSettings*>(manager), data);
            w.AddRawObject(slot + 1, type->persistentId, data);
            continue;
        }
        w.AddObject(slot + 1, *manager);
    }
    return w.WriteToFile(path);
}

// The first scene's shared assets: the PreloadData, then the cube mesh, the
// unlit colour shader and its material.
bool WriteSharedAssets(const std::string& path)
{
    SerializedFileWriter w(PlayerFileOptions());
    PreloadData* preload = static_cast<PreloadData*>(Make(TypeOf<PreloadData>()));
    w.AddObject(1, *preload);
    Mesh* cube = static_cast<Mesh*>(Make(TypeOf<Mesh>()));
    if (cube == nullptr || !BuildPrimitiveMesh("Cube.fbx", *cube))
        return false;
    w.AddObject(kSampleCubeMeshLocalID, *cube);
    w.AddRawObject(kSampleShaderLocalID, kShaderClassID, WriteSampleUnlitShader());
    Shader* shader = static_cast<Shader*>(Make(TypeOf<Shader>()));
    w.MapReference(shader->GetInstanceID(), 0, kSampleShaderLocalID);
    Material* material = static_cast<Material*>(Make(TypeOf<Material>()));
    material->SetName("Sample Cube");
    material->SetShader(shader);
    // The shader here is only a reference, so the value goes straight into
    // the saved properties the loaded material builds from.
    const int colorID = FastPropertyName("_Color").index;
    material->GetSavedProperties().m_Colors[colorID] =
        ColorRGBAf(kSampleCubeColor[0], kSampleCubeColor[1], kSampleCubeColor[2], kSampleCubeColor[3]);
    w.AddObject(kSampleMaterialLocalID, *material);
    return w.WriteToFile(path);
}

// The manager assets: the PreloadData, then the sample's script asset.
bool WriteManagerAssets(const std::string& path)
{
    SerializedFileWriter w(PlayerFileOptions());
    PreloadData* preload = static_cast<PreloadData*>(Make(TypeOf<PreloadData>()));
    w.AddObject(1, *preload);
    MonoScript* script = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
    script->Init(CoreString(), kSampleScriptClass, "", kSampleGameImage, false);
    w.AddObject(kSampleScriptLocalID, *script);
    AddScreenSpaceShadowShader(w);
    return w.WriteToFile(path);
}

void PutFloat(dynamic_array<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutInt(out, bits);
}

// The script component on "Player" as the player reads it: the component's
// own fields (its game object, enabled, the script in the manager assets,
// the name), then the fields of SampleHero in declaration order.
dynamic_array<uint8_t> SampleBehaviourData(int32_t scriptFileIndex)
{
    dynamic_array<uint8_t> out(kMemTempAlloc);
    PutInt(out, 0); // m_GameObject: this file, the player's game object
    PutInt(out, uint32_t(kSamplePlayerLocalID));
    PutInt(out, 0);
    PutInt(out, 1); // m_Enabled and its padding
    PutInt(out, uint32_t(scriptFileIndex)); // m_Script
    PutInt(out, uint32_t(kSampleScriptLocalID));
    PutInt(out, 0);
    PutString(out, ""); // m_Name
    PutInt(out, 120);               // health
    PutFloat(out, 3.5f);            // speed
    PutString(out, "Sample hero");  // title
    PutInt(out, 1);                 // alive and its padding
    PutFloat(out, 1.0f);            // spawn
    PutFloat(out, 2.0f);
    PutFloat(out, 3.0f);
    PutInt(out, 0xFF0080FFu);       // tint: r 255, g 128, b 0, a 255
    PutInt(out, 3);                 // scores
    for (uint32_t v : {10u, 20u, 30u})
        PutInt(out, v);
    PutInt(out, 2);                 // tags
    PutString(out, "player");
    PutString(out, "hero");
    PutInt(out, 7);                 // stats.level
    PutFloat(out, 0.25f);           // stats.armor
    return out;
}

// The scene's sun, a directional light without shadows on the root "World",
// and the scene's render settings naming it.
const int64_t kSampleSunLocalID = 40;
const int64_t kSampleRenderSettingsLocalID = 41;

void AddSceneLighting(SerializedFileWriter& w, GameObject& root)
{
    Light* sun = static_cast<Light*>(Make(TypeOf<Light>()));
    sun->Reset();
    sun->SetType(kLightDirectional);
    sun->SetShadowType(0);
    root.AddComponentInternal(sun);
    RenderSettings* settings = static_cast<RenderSettings*>(Make(TypeOf<RenderSettings>()));
    settings->Reset();
    settings->SetSun(sun->GetInstanceID());
    w.AddObject(kSampleSunLocalID, *sun);
    w.AddObject(kSampleRenderSettingsLocalID, *settings);
}

bool WriteScene(const std::string& path)
{
    SerializedFileWriter w(PlayerFileOptions());
    int32_t managerAssets = w.AddExternal("globalgamemanagers.assets");
    Transform* transforms[kSampleSceneObjectCount];
    for (int i = 0; i < kSampleSceneObjectCount; ++i)
    {
        GameObject* go = static_cast<GameObject*>(Make(TypeOf<GameObject>()));
        go->SetName(kSampleSceneObjectNames[i]);
        go->SetSelfActiveFlagInternal(true); // scene objects are stored active, so their scripts wake
        Transform* t = static_cast<Transform*>(Make(TypeOf<Transform>()));
        t->Reset();
        go->AddComponentInternal(t);
        transforms[i] = t;
        if (kSampleSceneParents[i] >= 0)
            t->SetParent(transforms[kSampleSceneParents[i]], 0);
    }
    // The player's script component, written from its bytes.
    Object* behaviour = Make(TypeOf<MonoBehaviour>());
    transforms[kSamplePlayerIndex]->GetGameObjectPtr()->AddComponentNoNotify(static_cast<MonoBehaviour*>(behaviour));
    w.MapReference(behaviour->GetInstanceID(), 0, kSampleBehaviourLocalID);
    // The camera looks down +z at the cube from five units away.
    transforms[kSampleCameraIndex]->SetLocalPosition(kSampleCameraPosition);
    Camera* camera = static_cast<Camera*>(Make(TypeOf<Camera>()));
    camera->Reset();
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(kSampleBackgroundColor);
    transforms[kSampleCameraIndex]->GetGameObjectPtr()->AddComponentInternal(camera);
    int32_t sharedAssets = w.AddExternal("sharedassets0.assets");
    Object* meshRef = Make(TypeOf<Mesh>());
    Object* materialRef = Make(TypeOf<Material>());
    w.MapReference(meshRef->GetInstanceID(), sharedAssets, kSampleCubeMeshLocalID);
    w.MapReference(materialRef->GetInstanceID(), sharedAssets, kSampleMaterialLocalID);
    GameObject* cubeObject = transforms[kSampleCubeIndex]->GetGameObjectPtr();
    MeshFilter* filter = static_cast<MeshFilter*>(Make(TypeOf<MeshFilter>()));
    cubeObject->AddComponentInternal(filter);
    MeshRenderer* renderer = static_cast<MeshRenderer*>(Make(TypeOf<MeshRenderer>()));
    cubeObject->AddComponentInternal(renderer);
    filter->SetSharedMesh(meshRef->GetInstanceID());
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(materialRef->GetInstanceID(), 0);
    // Game objects at odd local ids, each one's transform right after it.
    for (int i = 0; i < kSampleSceneObjectCount; ++i)
    {
        w.AddObject(2 * i + 1, *transforms[i]->GetGameObjectPtr());
        w.AddObject(2 * i + 2, *transforms[i]);
    }
    w.AddRawObject(kSampleBehaviourLocalID, TypeOf<MonoBehaviour>()->persistentId,
                   SampleBehaviourData(managerAssets));
    w.AddObject(kSampleCameraLocalID, *camera);
    w.AddObject(kSampleMeshFilterLocalID, *filter);
    w.AddObject(kSampleMeshRendererLocalID, *renderer);
    AddSceneLighting(w, *transforms[0]->GetGameObjectPtr());
    return w.WriteToFile(path);
}
// The built-in resources: the primitive meshes, and the error and clear
// shaders under the local ids the player's built-in table gives them.
bool WriteDefaultResources(const std::string& path)
{
    std::vector<RawBuiltinObject> shaders;
    shaders.push_back({17, kShaderClassID, WriteErrorShaderFixture()});
    shaders.push_back({68, kShaderClassID, WriteClearShaderFixture()});
    return WritePrimitiveMeshes(path, shaders);
}
} // namespace

bool WriteSampleDataFolder(const std::string& folder, std::string& error, const SampleDataOptions& options)
{
    g_Options = options;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
    {
        error = "cannot create " + folder;
        return false;
    }
    bool ownFileSystem = GetFileSystem() == nullptr;
    if (ownFileSystem)
        CreateFileSystem();
    // The shader writer parses tags and keywords, and property names are
    // stored by text: the three registries are idempotent and stay up for
    // whoever runs the graphics later.
    ShaderKeywordRegistry::Initialize();
    ShaderTagRegistry::Initialize();
    FastPropertyName::InitializeRegistry();
    InitializeObjectSystem();
    RegisterCoreClasses();
    PreloadData::RegisterClass();
    RegisterMeshModuleClasses();
    RegisterScriptingEngineClasses();
    RegisterScriptComponentClasses();
    Shader::RegisterClass();
    ScriptMapper::RegisterClass();
    Material::RegisterClass();
    ShaderVariantCollection::RegisterClass();
    RegisterRenderSettingsClasses();
    RegisterRendererSceneModuleClasses();
    RegisterCameraModuleClasses();
    RegisterLightingModuleClasses();
    TypeRegistry::Initialize();
    MessageList::StaticInitialize();
    GetMessageHandler().Initialize(TypeOf<Object>());
    GetMessageHandler().ResolveCallbacks();
    ClearManagerContext();
    FillManagerContext();
    TypeRegistry::CallInitializeClass();

    struct
    {
        const char* name;
        bool (*write)(const std::string&);
        bool wanted;
    } files[] = {
        {"globalgamemanagers", &WriteManagers, true},
        {"globalgamemanagers.assets", &WriteManagerAssets, options.globalManagerAssets},
        {"sharedassets0.assets", &WriteSharedAssets, true},
        {"level0", &WriteScene, true},
        {"zazav default resources", &WriteDefaultResources, options.builtinMeshes},
    };
    bool ok = true;
    for (const auto& f : files)
    {
        if (!f.wanted)
            continue;
        ok = f.write(AppendPathName(folder, f.name));
        DestroyAll();
        if (!ok)
        {
            error = "cannot write " + AppendPathName(folder, f.name);
            break;
        }
    }

    TypeRegistry::CallCleanupClass();
    GetMessageHandler().Cleanup();
    MessageList::StaticDestroy();
    CleanupObjectSystem();
    if (ownFileSystem)
        DestroyFileSystem();
    return ok;
}
