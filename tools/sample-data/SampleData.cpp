#include "tools/sample-data/SampleData.h"

#include "Runtime/Text/TextRenderingModule.h"
#include "tools/sample-data/SampleBuiltinFont.h"
#include "tools/sample-data/SampleGuiSkin.h"

#include "Runtime/Graphics/SkinnedMeshRenderer.h"

#include "Runtime/AssetBundles/AssetBundle.h"
#include "tools/sample-data/SampleBundles.h"
#include "tools/sample-data/SampleTables.h"
#include "tools/sample-data/SampleNavMesh.h"
#include "Runtime/Navigation/NavMeshSettings.h"
#include "tools/sample-data/SampleArenaScene.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "Runtime/Audio/AudioManager.h"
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
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Player/CoreClasses.h"
#include "tools/sample-data/SampleOnline.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Player/PlayerSettings.h"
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
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/MonoScript.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"
#include "game/sample/SampleGame.h"
#include "game/sample/SampleHeroGui.h"
#include "tools/sample-data/DeferredShaders.h"
#include "tools/sample-data/OverlayAssets.h"
#include "tools/sample-data/UiShaders.h"
#include "tools/sample-data/SampleGui.h"
#include "tools/sample-data/PrimitiveMeshes.h"
#include "tools/sample-data/SampleActions.h"
#include "Runtime/Animation/AnimationModule.h"
#include "tools/sample-data/SampleAnimation.h"
#include "tools/sample-data/SampleAnimator.h"
#include "tools/sample-data/SampleAudio.h"
#include "tools/sample-data/SampleOlderParticles.h"
#include "tools/sample-data/SampleFighters.h"
#include "tools/sample-data/SampleGameRoot.h"
#include "tools/sample-data/SampleKitAtlas.h"
#include "tools/sample-data/SampleKitPanel.h"
#include "tools/sample-data/SampleUiRoot.h"
#include "tools/sample-data/SampleHumanoid.h"
#include "tools/sample-data/SampleModels.h"
#include "tools/sample-data/SampleMenu.h"
#include "tools/sample-data/SampleOrbitCamera.h"
#include "tools/sample-data/SampleParticles.h"
#include "tools/sample-data/SamplePhysics.h"
#include "tools/sample-data/SamplePhysics2D.h"
#include "tools/sample-data/SampleText.h"
#include "tools/sample-data/SampleNetwork.h"
#include "tools/sample-data/SampleTerrain.h"
#include "tools/sample-data/SampleCanvas.h"
#include "tools/sample-data/SampleEventSystem.h"
#include "tools/sample-data/SampleUICheck.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "tools/sample-data/SampleHitEffects.h"
#include "tools/sample-data/SampleSoundBank.h"
#include "tools/sample-data/SampleSoundSets.h"
#include "tools/sample-data/SampleSpotShadow.h"
#include "tools/sample-data/SampleEffectStage.h"
#include "tools/sample-data/SampleImageEffects.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/TerrainPhysics/TerrainPhysicsModule.h"

const char* const kSampleSceneObjectNames[] = {"World", "Ground", "Player", "Camera",
                                               "Weapon", "Crate", "Mover", "Sparks", "Embers", "Slider"};
const int kSampleSceneObjectCount = 10;
const char kSampleShaderName[] = "Zazav/UnlitColor";
const float kSampleCubeColor[4] = {1.0f, 0.5f, 0.0f, 1.0f};
const ColorRGBAf kSampleBackgroundColor(0.2f, 0.3f, 0.4f, 1.0f);
const Vector3f kSampleCameraPosition(0.0f, 0.0f, -5.0f);
const char kSampleScreenSpaceShadowShaderName[] = "Hidden/ScreenSpaceShadows";
// Up and to the left: off the centre row and column the cube's checks use,
// clear of the crate and of the script's copy above the cube.
const Vector3f kSampleQuadPosition(-0.9f, 1.9f, 0.0f);
const uint8_t kSampleLightmapColor[4] = {51, 204, 153, 255};
const float kSampleUnlitQuadColor[4] = {1.0f, 0.0f, 1.0f, 1.0f};
const char kSampleSecondSceneObjectName[] = "Level1Root";
const char kSampleResourcePath[] = "materials/sample cube";

namespace
{
// Parent index of each scene object (-1 for the root).
const int kSampleSceneParents[] = {-1, 0, 0, 2, 2, 0, 0, 0, 0, 0};
// "Player" (game object 2 at local id 5) carries the sample's script component.
const int kSamplePlayerIndex = 2;
const int64_t kSamplePlayerLocalID = 2 * kSamplePlayerIndex + 1;
// The first six objects keep the local ids they had before "Mover" (object
// 6, at 70 and 71) joined them.
const int kSampleFirstObjectsCount = 6;
const int64_t kSampleBehaviourLocalID = 2 * kSampleFirstObjectsCount + 1;
const int kSampleMoverIndex = 6;
// "Sparks" (object 7, at 96 and 97) carries the particle emitter.
const int kSampleSparksIndex = 7;
// "Embers" (object 8, at 98 and 99) carries the older particle emitter.
const int kSampleEmbersIndex = 8;
// "Slider" (object 9, at 120 and 121) carries the Animator.
const int kSampleSliderIndex = 9;
int64_t SceneObjectLocalID(int index)
{
    return index == kSampleMoverIndex    ? 70
           : index == kSampleSparksIndex ? 96
           : index == kSampleEmbersIndex ? 98
           : index == kSampleSliderIndex ? 120
                                         : 2 * index + 1;
}
const int64_t kSampleScriptLocalID = 2;
// "Camera" (game object 3) carries the scene's camera, "Ground" (game
// object 1) the cube's mesh filter and renderer, after the script component.
const int kSampleCameraIndex = 3;
const int kSampleCubeIndex = 1;
// "Crate" (game object 5, under "World": the script turns "Ground" beneath
// it) falls onto Ground (SamplePhysics.h).
const int kSampleCrateIndex = 5;
const int kSampleWeaponIndex = 4;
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

// The build settings' scenes: level0, and level1 when asked for.
void PutSceneList(dynamic_array<uint8_t>& out)
{
    PutInt(out, (g_Options.secondScene ? 2 : 1) + (g_Options.gameRoot ? 2 : 0));
    PutString(out, "Assets/Scenes/Level0.zazav");
    if (g_Options.secondScene)
        PutString(out, "Assets/Scenes/Level1.zazav");
    if (g_Options.gameRoot) // the menu road's scenes (SampleMenu.h)
    {
        PutString(out, kSampleTransitScenePath);
        PutString(out, kSampleMenuScenePath);
    }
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
    PutSceneList(out);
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
           "  highp vec4 world = zazav_CameraToWorld * vec4(vec3(ray.xy, -ray.z) * linear01, 1.0);\n"
           "  highp vec4 s = zazav_WorldToShadow[0] * world;\n"
           "  highp float occluder = texture(_ShadowMapTexture, s.xy).r;\n"
           "  mediump float lit = occluder + 0.005 < s.z ? _LightShadowData.x : 1.0;\n"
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
           "  highp vec4 world = zazav_CameraToWorld * vec4(vec3(ray.xy, -ray.z) * linear01, 1.0);\n"
           "  highp vec4 s = zazav_WorldToShadow[0] * world;\n"
           "  highp float occluder = texture2D(_ShadowMapTexture, s.xy).r;\n"
           "  mediump float lit = occluder + 0.005 < s.z ? _LightShadowData.x : 1.0;\n"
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

// ---- the built-in pass shaders ----
// Our GLSL ES programs for the blits, the cube filters, motion vectors and
// the depth-normals texture. They live in "globalgamemanagers" and are
// found by name through the shader name map and as the graphics settings'
// always-included shaders.
const int64_t kPassShaderFirstLocalID = 1000;

std::string PassVertex(const char* texcoord)
{
    return std::string("#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\n"
                       "uniform highp mat4 glstate_matrix_mvp;\nout highp ") +
           texcoord + " uv;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0." +
           (std::string(texcoord) == "vec3" ? "xyz" : "xy") + "; }\n#endif\n";
}

std::string PassProgram(const char* texcoord, const std::string& fragment)
{
    return "#version 300 es\n" + PassVertex(texcoord) + "#ifdef FRAGMENT\nin highp " + texcoord +
           " uv;\nout mediump vec4 c;\n" + fragment + "#endif\n";
}

SerializedProperty PassProperty(const char* name, int type, int dimension = 0)
{
    SerializedProperty p;
    p.m_Name = name;
    p.m_Type = type;
    p.m_DefTexture.m_TexDim = dimension;
    p.m_DefTexture.m_DefaultName = "white";
    return p;
}

struct PassShaderDesc
{
    const char* name;
    std::vector<std::string> programs;  // one per pass
    std::vector<std::string> lightModes; // per pass, may be empty
    std::vector<SerializedProperty> properties;
    const char* renderType;
};

std::vector<PassShaderDesc> PassShaderDescs()
{
    const int tex = kSerializedPropertyTexture, num = kSerializedPropertyFloat;
    const std::string copy2D = "uniform mediump sampler2D _MainTex;\nvoid main() { c = texture(_MainTex, uv); }\n";
    const std::string copyDepth = "uniform highp sampler2D _MainTex;\n"
                                  "void main() { highp float d = texture(_MainTex, uv).r; gl_FragDepth = d; "
                                  "c = vec4(d); }\n";
    const std::string blend = "uniform mediump samplerCube _TexA;\nuniform mediump samplerCube _TexB;\n"
                              "uniform mediump float _value;\nuniform mediump float _Level;\n"
                              "void main() { c = mix(textureLod(_TexA, uv, _Level), textureLod(_TexB, uv, _Level), "
                              "_value); }\n";
    const std::string cubeCopy = "uniform mediump samplerCube _MainTex;\nuniform mediump float _Level;\n"
                                 "void main() { c = textureLod(_MainTex, uv, _Level); }\n";
    const std::string cubeBlur =
        "uniform mediump samplerCube _MainTex;\nuniform mediump float _Level;\nuniform mediump float _Texel;\n"
        "uniform mediump float _Scale;\nuniform mediump float _Radius;\n"
        "void main() { highp vec3 d = normalize(uv); highp vec3 t = normalize(cross(d, abs(d.y) < 0.99 ? "
        "vec3(0.0, 1.0, 0.0) : vec3(1.0, 0.0, 0.0))); highp vec3 b = cross(d, t); mediump vec4 s = vec4(0.0);\n"
        "  for (int i = -1; i <= 1; ++i) for (int j = -1; j <= 1; ++j)\n"
        "    s += textureLod(_MainTex, d + (t * float(i) + b * float(j)) * _Texel * _Scale * _Radius / 3.0, _Level);\n"
        "  c = s / 9.0; }\n";
    // Objects: screen motion from the previous to the current position.
    const std::string objectMotion =
        "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
        "uniform highp mat4 zazav_ObjectToWorld;\nuniform highp mat4 _PreviousM;\nuniform highp mat4 _PreviousVP;\n"
        "uniform highp mat4 _NonJitteredVP;\nout highp vec4 now;\nout highp vec4 before;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; now = _NonJitteredVP * (zazav_ObjectToWorld * "
        "_glesVertex); before = _PreviousVP * (_PreviousM * _glesVertex); }\n#endif\n"
        "#ifdef FRAGMENT\nin highp vec4 now;\nin highp vec4 before;\nuniform mediump float _ForceNoMotion;\n"
        "out mediump vec4 c;\nvoid main() { highp vec2 m = (now.xy / now.w - before.xy / before.w) * 0.5;\n"
        "  c = _ForceNoMotion > 0.5 ? vec4(0.0) : vec4(m, 0.0, 1.0); }\n#endif\n";
    // The camera's own motion over the whole screen (the depth it reads is
    // the target's or its own).
    const std::string cameraMotion = PassProgram("vec2", "void main() { c = vec4(0.0, 0.0, 0.0, 1.0); }\n");
    const std::string depthNormals =
        "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec3 _glesNormal;\n"
        "uniform highp mat4 glstate_matrix_mvp;\nout highp vec3 n;\nout highp float z;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; n = _glesNormal; "
        "z = gl_Position.z / gl_Position.w; }\n#endif\n"
        "#ifdef FRAGMENT\nin highp vec3 n;\nin highp float z;\nout mediump vec4 c;\n"
        "void main() { c = vec4(normalize(n).xy * 0.5 + 0.5, z * 0.5 + 0.5, 1.0); }\n#endif\n";
    return {
        {"Hidden/BlitCopy", {PassProgram("vec2", copy2D)}, {}, {PassProperty("_MainTex", tex, 2)}, nullptr},
        {"Hidden/BlitCopyDepth", {PassProgram("vec2", copyDepth)}, {}, {PassProperty("_MainTex", tex, 2)}, nullptr},
        {"Hidden/CubeBlend",
         {PassProgram("vec3", blend)},
         {},
         {PassProperty("_TexA", tex, 4), PassProperty("_TexB", tex, 4), PassProperty("_value", num),
          PassProperty("_Level", num)},
         nullptr},
        {"Hidden/CubeCopy",
         {PassProgram("vec3", cubeCopy)},
         {},
         {PassProperty("_MainTex", tex, 4), PassProperty("_Level", num)},
         nullptr},
        {"Hidden/CubeBlur",
         {PassProgram("vec3", cubeBlur)},
         {},
         {PassProperty("_MainTex", tex, 4), PassProperty("_Level", num), PassProperty("_Texel", num),
          PassProperty("_Scale", num), PassProperty("_Radius", num)},
         nullptr},
        {"Hidden/Internal-MotionVectors",
         {objectMotion, cameraMotion, cameraMotion},
         {"MotionVectors", "", ""},
         {},
         nullptr},
        {"Hidden/Internal-DepthNormalsTexture", {depthNormals}, {}, {}, "Opaque"},
    };
}

// Adds the shaders to `w` and fills the name map and the graphics settings.
void AddPassShaders(SerializedFileWriter& w, ScriptMapper* mapper, GraphicsSettings* settings)
{
    int64_t localID = kPassShaderFirstLocalID;
    for (const PassShaderDesc& desc : PassShaderDescs())
    {
        SerializedShader parsed = GlslOnePassShader(desc.name);
        SerializedPass pass = parsed.m_SubShaders[0].m_Passes[0];
        parsed.m_SubShaders[0].m_Passes.clear();
        parsed.m_PropInfo.m_Props = desc.properties;
        std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
        for (size_t p = 0; p < desc.programs.size(); ++p)
        {
            SerializedPass each = pass;
            if (p < desc.lightModes.size() && !desc.lightModes[p].empty())
                each.m_State.m_Tags.tags[kShaderTagLightMode] =
                    ShaderTagRegistry::GetOrCreate(desc.lightModes[p].c_str());
            parsed.m_SubShaders[0].m_Passes.push_back(each);
            variants[0].push_back({GlslVariantDesc{desc.programs[p], {}, ""}});
        }
        if (desc.renderType != nullptr)
            parsed.m_SubShaders[0].m_Tags.tags[ShaderTagRegistry::GetOrCreate("RenderType")] =
                ShaderTagRegistry::GetOrCreate(desc.renderType);
        w.AddRawObject(localID, kShaderClassID, WriteGlslShaderPasses(desc.name, parsed, variants));
        Shader* shader = static_cast<Shader*>(Make(TypeOf<Shader>()));
        w.MapReference(shader->GetInstanceID(), 0, localID);
        ++localID;
        if (mapper != nullptr)
            mapper->AddShader(shader->GetInstanceID(), desc.name);
        if (settings == nullptr)
            continue;
        settings->GetAlwaysIncludedShaders().push_back(PPtr<Shader>(shader));
        if (std::string(desc.name) == "Hidden/Internal-MotionVectors")
            settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader = PPtr<Shader>(shader);
        if (std::string(desc.name) == "Hidden/Internal-DepthNormalsTexture")
            settings->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader = PPtr<Shader>(shader);
    }
}

// The image of a suite's own script, after the sample's.
void AddOwnScriptImage(MonoManager& manager)
{
    if (g_Options.scriptImage != nullptr)
        manager.m_AssemblyNames.push_back(CoreString(g_Options.scriptImage));
}

// The cube's material of "sharedassets0.assets" under its resource path.
void AddSampleResources(SerializedFileWriter& w, ResourceManager& manager)
{
    Object* material = Make(TypeOf<Material>());
    w.MapReference(material->GetInstanceID(), w.AddExternal("sharedassets0.assets"), kSampleMaterialLocalID);
    manager.AddResource(kSampleResourcePath, material->GetInstanceID());
}

bool WriteManagers(const std::string& path)
{
    SerializedFileWriter w(PlayerFileOptions());
    const ManagerContext& context = GetManagerContext();
    int32_t screenSpaceShadowShader = 0;
    ScriptMapper* mapper = nullptr;
    GraphicsSettings* graphics = nullptr;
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
        if (slot == kManagerTagManager && g_Options.gameRoot)
        {
            AddSampleArenaLayer(*static_cast<TagManager*>(manager));
            AddSampleUiLayer(*static_cast<TagManager*>(manager));
            AddSampleUiRootTags(*static_cast<TagManager*>(manager));
        }
        if (slot == kManagerPlayerSettings)
            static_cast<PlayerSettings*>(manager)->GetSplashScreenSettings().m_ShowZazavSplashScreen =
                g_Options.splashScreen;
        // The six built-in quality levels, as a new project has them.
        if (slot == kManagerQualitySettings || slot == kManagerGraphicsSettings)
            manager->Reset();
        // The project's navigation areas with their default names and costs.
        if (slot == kManagerNavMeshProjectSettings)
            manager->Reset();
        if (!g_Options.online.empty())
            ConfigureSampleOnlineManager(slot, *manager, g_Options.online);
        ReferScreenSpaceShadowShader(w, slot, *manager, screenSpaceShadowShader);
        // The engine's managed API is the one assembly of the sample game.
        if (slot == kManagerMonoManager)
        {
            static_cast<MonoManager*>(manager)->m_AssemblyNames.push_back(CoreString("ZazavEngine.dll"));
            // The UI library before the sample's: its swatch is one of the library's graphics.
            static_cast<MonoManager*>(manager)->m_AssemblyNames.push_back(CoreString("ZazavEngine.UI.dll"));
            static_cast<MonoManager*>(manager)->m_AssemblyNames.push_back(CoreString(kSampleGameImage));
            AddOwnScriptImage(*static_cast<MonoManager*>(manager));
            if (g_Options.actionSet)
                AddSampleActionImage(w, *static_cast<MonoManager*>(manager));
            if (g_Options.gameRoot)
                AddGameRootImage(*static_cast<MonoManager*>(manager), g_Options.actionSet);
            if (g_Options.orbitCamera)
                AddSampleOrbitImage(*static_cast<MonoManager*>(manager), g_Options.actionSet || g_Options.gameRoot);
        }
        if (slot == kManagerResourceManager && g_Options.resources)
            AddSampleResources(w, *static_cast<ResourceManager*>(manager));
        if (slot == kManagerResourceManager && g_Options.actionSet)
            AddSampleActionResource(w, *static_cast<ResourceManager*>(manager));
        if (slot == kManagerResourceManager && g_Options.tableFiles)
            AddSampleTableResources(w, *static_cast<ResourceManager*>(manager));
        if (slot == kManagerResourceManager && g_Options.arenaBundles)
            AddSampleArenaResources(w, *static_cast<ResourceManager*>(manager));
        if (slot == kManagerResourceManager && g_Options.actionSet)
            AddSampleSoundSetResource(w, *static_cast<ResourceManager*>(manager));
        if (slot == kManagerResourceManager && g_Options.actionSet && g_Options.particles)
            AddSampleHitEffectResources(w, *static_cast<ResourceManager*>(manager));
        if (slot == kManagerBuildSettings)
        {
            dynamic_array<uint8_t> data(kMemTempAlloc);
            BuildSettingsData(*static_cast<BuildSettings*>(manager), data);
            w.AddRawObject(slot + 1, type->persistentId, data);
            continue;
        }
        if (slot == kManagerScriptMapper)
            mapper = static_cast<ScriptMapper*>(manager);
        if (slot == kManagerGraphicsSettings)
            graphics = static_cast<GraphicsSettings*>(manager);
        if (slot == kManagerScriptMapper || slot == kManagerGraphicsSettings)
            continue;
        w.AddObject(slot + 1, *manager);
    }
    // The name map and the graphics settings go in after the shaders they
    // name.
    AddPassShaders(w, mapper, graphics);
    AddDeferredShaders(w, kPassShaderFirstLocalID + 100, mapper, graphics);
    AddOverlayShaders(w, mapper, graphics);
    if (!g_Options.imageEffects.empty()) // the post effects' stage only
        AddImageEffectShaders(w, mapper, graphics);
    AddUiShaders(w, mapper, graphics);
    AddCanvasShaders(w, mapper, graphics);
    AddGUIClipShaders(w, mapper, graphics);
    AddTerrainShaders(w, mapper);
    if (mapper != nullptr)
        w.AddObject(kManagerScriptMapper + 1, *mapper);
    if (graphics != nullptr)
        w.AddObject(kManagerGraphicsSettings + 1, *graphics);
    return w.WriteToFile(path);
}

// ---- the lightmapped quad ----

const int64_t kSampleQuadMeshLocalID = 20;
const int64_t kSampleQuadShaderLocalID = 21;
const int64_t kSampleQuadMaterialLocalID = 22;
const int64_t kSampleLightmapLocalID = 23;
// In "level0".
const int64_t kSampleQuadFilterLocalID = 50;
const int64_t kSampleQuadRendererLocalID = 51;
const int64_t kSampleLightmapSettingsLocalID = 52;
const char kSampleLightmappedShaderName[] = "Zazav/Lightmapped";

std::string Gles2LightmappedQuadText()
{
    return "#version 100\n#ifdef VERTEX\nattribute highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\nuniform mediump sampler2D zazav_Lightmap;\n"
           "void main() { gl_FragColor = vec4(texture2D(zazav_Lightmap, vec2(0.5)).rgb, 1.0); }\n#endif\n";
}

std::string LightmappedQuadText()
{
    return "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
           "#ifdef FRAGMENT\nuniform mediump sampler2D zazav_Lightmap;\nout mediump vec4 c;\n"
           "void main() { c = vec4(texture(zazav_Lightmap, vec2(0.5)).rgb, 1.0); }\n#endif\n";
}

// The quad's mesh, its two-variant shader, its material and the lightmap.
bool AddLightmappedQuadAssets(SerializedFileWriter& w)
{
    Mesh* quad = static_cast<Mesh*>(Make(TypeOf<Mesh>()));
    if (quad == nullptr || !BuildPrimitiveMesh("Quad.fbx", *quad))
        return false;
    w.AddObject(kSampleQuadMeshLocalID, *quad);
    // A vertex-lit shader: the lightmapped passes (plain and RGBM-encoded
    // lightmaps, one of which a device uses), each drawing the lightmap's
    // colour under LIGHTMAP_ON and the material's colour otherwise.
    SerializedShader parsed = GlslOnePassShader(kSampleLightmappedShaderName);
    SerializedPass pass = parsed.m_SubShaders[0].m_Passes[0];
    pass.m_State.zTest.val = 4.0f;
    pass.m_State.culling.val = 0.0f;
    parsed.m_SubShaders[0].m_Passes.clear();
    std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
    for (const char* mode : {"VertexLM", "VertexLMRGBM"})
    {
        pass.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate(mode);
        parsed.m_SubShaders[0].m_Passes.push_back(pass);
        variants[0].push_back({{GlslColorText("_Color"), {}, Gles2GlslColorText("_Color"),
                                MetalColorProgram("FGlobals._Color")},
                               {LightmappedQuadText(), {"LIGHTMAP_ON"}, Gles2LightmappedQuadText()}});
    }
    w.AddRawObject(kSampleQuadShaderLocalID, kShaderClassID,
                   WriteGlslShaderPasses("Lightmapped", parsed, variants));
    Shader* shader = static_cast<Shader*>(Make(TypeOf<Shader>()));
    w.MapReference(shader->GetInstanceID(), 0, kSampleQuadShaderLocalID);
    Material* material = static_cast<Material*>(Make(TypeOf<Material>()));
    material->SetName("Sample Lightmapped Quad");
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(kSampleUnlitQuadColor[0], kSampleUnlitQuadColor[1], kSampleUnlitQuadColor[2],
                   kSampleUnlitQuadColor[3]);
    w.AddObject(kSampleQuadMaterialLocalID, *material);
    Texture2D* lightmap = static_cast<Texture2D*>(Make(TypeOf<Texture2D>()));
    if (lightmap == nullptr || !lightmap->InitTexture(4, 4, 4, 0, 1, 1, 0))
        return false;
    lightmap->SetName("Lightmap-0_comp_light");
    std::vector<ColorRGBA32> texels(16, ColorRGBA32(kSampleLightmapColor[0], kSampleLightmapColor[1],
                                                    kSampleLightmapColor[2], kSampleLightmapColor[3]));
    lightmap->SetPixels32(0, texels.data(), int(texels.size()));
    w.AddObject(kSampleLightmapLocalID, *lightmap);
    return true;
}

// The quad's components on `holder` (placed at kSampleQuadPosition under a
// parent at the origin) and the scene's lightmap settings naming the
// lightmap; written after the game objects by WriteLightmappedQuad.
struct LightmappedQuad
{
    MeshFilter* filter = nullptr;
    MeshRenderer* renderer = nullptr;
    LightmapSettings* settings = nullptr;
};

LightmappedQuad AttachLightmappedQuad(SerializedFileWriter& w, Transform& holder, int32_t sharedAssets)
{
    holder.SetLocalPosition(kSampleQuadPosition);
    Object* meshRef = Make(TypeOf<Mesh>());
    Object* materialRef = Make(TypeOf<Material>());
    Object* lightmapRef = Make(TypeOf<Texture2D>());
    w.MapReference(meshRef->GetInstanceID(), sharedAssets, kSampleQuadMeshLocalID);
    w.MapReference(materialRef->GetInstanceID(), sharedAssets, kSampleQuadMaterialLocalID);
    w.MapReference(lightmapRef->GetInstanceID(), sharedAssets, kSampleLightmapLocalID);
    LightmappedQuad quad;
    GameObject& go = holder.GetGameObject();
    quad.filter = static_cast<MeshFilter*>(Make(TypeOf<MeshFilter>()));
    go.AddComponentInternal(quad.filter);
    quad.renderer = static_cast<MeshRenderer*>(Make(TypeOf<MeshRenderer>()));
    go.AddComponentInternal(quad.renderer);
    quad.filter->SetSharedMesh(meshRef->GetInstanceID());
    quad.renderer->SetMaterialCount(1);
    quad.renderer->SetMaterial(materialRef->GetInstanceID(), 0);
    quad.renderer->SetLightmapIndex(0);
    quad.settings = static_cast<LightmapSettings*>(Make(TypeOf<LightmapSettings>()));
    quad.settings->Reset();
    LightmapData lightmap;
    lightmap.m_Lightmap = PPtr<Texture2D>(lightmapRef->GetInstanceID());
    quad.settings->GetLightmaps().push_back(lightmap);
    return quad;
}

void WriteLightmappedQuad(SerializedFileWriter& w, const LightmappedQuad& quad)
{
    w.AddObject(kSampleQuadFilterLocalID, *quad.filter);
    w.AddObject(kSampleQuadRendererLocalID, *quad.renderer);
    w.AddObject(kSampleLightmapSettingsLocalID, *quad.settings);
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
    AddSampleCrateMaterial(w, *shader);
    AddSampleTerrainAssets(w, cube->GetInstanceID(), material->GetInstanceID(), *shader);
    AddSampleMoverAssets(w, *shader);
    AddSampleAnimatorAssets(w, *shader);
    AddSampleHumanoidAssets(w, *shader);
    AddSampleModelAssets(w);
    AddSampleAudioClip(w);
    std::string navigationError;
    if (!AddSampleNavMeshAsset(w, navigationError))
        return false;
    if (!AddLightmappedQuadAssets(w))
        return false;
    if (g_Options.spotShadow != 0)
        AddSpotShadowAssets(w);
    if (!g_Options.imageEffects.empty())
        AddEffectStageAssets(w, *shader);
    if (g_Options.actionSet && !AddSampleActionAssets(w))
        return false;
    if (g_Options.actionSet)
        AddSampleSoundSetAssets(w);
    if (g_Options.actionSet && g_Options.particles)
        AddSampleHitEffectAssets(w, *shader);
    if (g_Options.particles)
        AddSampleParticleAssets(w, *shader);
    if (g_Options.olderParticles)
        AddSampleOlderParticleAssets(w, *shader);
    // Every script of the manager assets (written before): read again in the
    // middle of a reloaded level0, they would be a nested load.
    SerializedFile* managers = CreateSerializedFile();
    const int32_t managerAssets = w.AddExternal("globalgamemanagers.assets");
    if (managers->Open(AppendPathName(DeleteLastPathNameComponent(path), "globalgamemanagers.assets").c_str(), nullptr,
                       SerializedFile::kDefaultCacheBlockSize, 0) == 0)
        for (const SerializedObjectEntry& e : managers->GetObjects())
            if (managers->GetClassID(e.pathID) == TypeOf<MonoScript>()->persistentId)
            {
                Object* ref = Make(TypeOf<MonoScript>());
                w.MapReference(ref->GetInstanceID(), managerAssets, e.pathID);
                preload->m_Assets.push_back(PPtr<Object>(ref));
            }
    managers->Release();
    return w.WriteToFile(path);
}

// The manager assets: the PreloadData, then the sample's script asset.
bool WriteManagerAssets(const std::string& path)
{
    SerializedFileWriter w(PlayerFileOptions());
    PreloadData* preload = static_cast<PreloadData*>(Make(TypeOf<PreloadData>()));
    w.AddObject(1, *preload);
    MonoScript* script = static_cast<MonoScript*>(Make(TypeOf<MonoScript>()));
    if (g_Options.scriptClass != nullptr)
        script->Init(CoreString(), g_Options.scriptClass, "", g_Options.scriptImage, false);
    else
        script->Init(CoreString(), kSampleScriptClass, "", kSampleGameImage, false);
    w.AddObject(kSampleScriptLocalID, *script);
    AddSamplePhysics2DScripts(w);
    AddSampleUICheckScript(w);
    AddSampleEventSystemScripts(w);
    if (g_Options.actionSet)
        AddSampleActionScript(w);
    if (g_Options.gameRoot)
    {
        AddGameRootScripts(w);
        AddSampleFighterScripts(w);
        AddSampleKitPanelScripts(w);
        AddSampleUiRootScripts(w);
        AddSampleMenuScripts(w);
    }
    if (g_Options.orbitCamera)
        AddSampleOrbitScripts(w);
    if (!g_Options.imageEffects.empty())
        AddEffectStageScripts(w);
    AddScreenSpaceShadowShader(w);
    return w.WriteToFile(path);
}

void PutFloat(dynamic_array<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    PutInt(out, bits);
}

// A reference to an object of this file: file id 0 and its local id.
void PutLocalReference(dynamic_array<uint8_t>& out, int64_t localID)
{
    PutInt(out, 0);
    PutInt(out, uint32_t(uint64_t(localID)));
    PutInt(out, uint32_t(uint64_t(localID) >> 32));
}

// SampleHero's references into the scene: "view", the camera component
// (stored after the script component), and "children", the transforms of
// the player's two children "Camera" and "Weapon" (stored before it).
void PutSceneReferences(dynamic_array<uint8_t>& out)
{
    PutLocalReference(out, kSampleCameraLocalID);
    const int children[] = {kSampleCameraIndex, kSampleCameraIndex + 1};
    PutInt(out, 2);
    for (int child : children)
        PutLocalReference(out, 2 * child + 2);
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
    if (g_Options.scriptClass != nullptr)
        return out; // a suite's own script: its fields start empty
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
    PutSceneReferences(out);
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

// The one corrupted reference of a damaged folder, made on the objects
// before they are written (the missing transform is left out by the caller).
const int64_t kSampleUnloadableLocalID = 999;

void DamageScene(SerializedFileWriter& w, Transform& cameraTransform, Camera& camera)
{
    GameObject& go = *cameraTransform.GetGameObjectPtr();
    switch (g_Options.sceneDamage)
    {
    case SampleSceneDamage::kFirstComponentNotTransform:
        go.GetComponentContainerInternal()[0].component = &camera;
        break;
    case SampleSceneDamage::kFirstComponentUnloadable:
    {
        // A reference to an object of this file that the file does not hold.
        Object* absent = Make(TypeOf<Transform>());
        w.MapReference(absent->GetInstanceID(), 0, kSampleUnloadableLocalID);
        go.GetComponentContainerInternal()[0].component = static_cast<Transform*>(absent);
        break;
    }
    case SampleSceneDamage::kNone:
    case SampleSceneDamage::kTransformMissing:
        break;
    }
}

bool WriteScene(const std::string& path)
{
    if (g_Options.spotShadow != 0)
        return WriteSpotShadowScene(path, kSampleCubeMeshLocalID, g_Options.spotShadow == 1);
    if (!g_Options.imageEffects.empty())
        return WriteEffectStageScene(path, kSampleCubeMeshLocalID, g_Options.imageEffects);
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
        // The camera manager on "Camera" keeps its object across loads,
        // which only a root may be: there it stands alone, at the same
        // world pose ("Player" is at the origin).
        const bool managedCamera = i == kSampleCameraIndex && g_Options.orbitCamera;
        if (kSampleSceneParents[i] >= 0 && !managedCamera)
            t->SetParent(transforms[kSampleSceneParents[i]], 0);
    }
    // The player's script component, written from its bytes.
    Object* behaviour = Make(TypeOf<MonoBehaviour>());
    transforms[kSamplePlayerIndex]->GetGameObjectPtr()->AddComponentNoNotify(static_cast<MonoBehaviour*>(behaviour));
    w.MapReference(behaviour->GetInstanceID(), 0, kSampleBehaviourLocalID);
    if (g_Options.gameRoot)
    {
        AddGameRootObjects(w, *transforms[0]->GetGameObjectPtr(), SceneObjectLocalID(0), managerAssets);
        AddSampleFighterObjects(w, managerAssets);
        AddSampleKitPanelObjects(w, managerAssets);
        AddSampleUiRootObjects(w, managerAssets);
    }
    // The camera looks down +z at the cube from five units away.
    transforms[kSampleCameraIndex]->SetLocalPosition(kSampleCameraPosition);
    Camera* camera = static_cast<Camera*>(Make(TypeOf<Camera>()));
    camera->Reset();
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(kSampleBackgroundColor);
    if (g_Options.gameRoot)
        LeaveUiLayerOut(*camera);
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
    const LightmappedQuad quad = AttachLightmappedQuad(w, *transforms[kSampleWeaponIndex], sharedAssets);
    // The tone's source and the listener join their objects before a
    // damaged fixture takes the camera's transform away.
    AddSampleAudioObjects(w, *transforms[kSamplePlayerIndex]->GetGameObjectPtr(),
                          *transforms[kSampleCameraIndex]->GetGameObjectPtr(), sharedAssets);
    if (g_Options.gameRoot)
        AddSampleToolkitPanelFields(w, managerAssets, sharedAssets);
    DamageScene(w, *transforms[kSampleCameraIndex], *camera);
    if (g_Options.orbitCamera)
        AddSampleOrbitObjects(w, *transforms[kSampleCameraIndex]->GetGameObjectPtr(),
                              SceneObjectLocalID(kSampleCameraIndex), SceneObjectLocalID(kSampleCubeIndex) + 1,
                              managerAssets);
    // Before the camera is stored: its GUI layer joins it.
    AddSampleTextObjects(w, *transforms[0], *transforms[kSampleCameraIndex]->GetGameObjectPtr());
    AddSampleNetworkObjects(w, *transforms[kSamplePlayerIndex]->GetGameObjectPtr(), *transforms[0],
                            meshRef->GetInstanceID(), materialRef->GetInstanceID());
    AddSampleEventSystemObjects(w, *transforms[0], *transforms[kSampleCameraIndex]->GetGameObjectPtr(),
                                SceneObjectLocalID(kSampleCameraIndex), managerAssets);
    // Game objects at odd local ids, each one's transform right after it.
    for (int i = 0; i < kSampleSceneObjectCount; ++i)
    {
        const int64_t id = SceneObjectLocalID(i);
        w.AddObject(id, *transforms[i]->GetGameObjectPtr());
        if (i == kSampleCameraIndex && g_Options.sceneDamage == SampleSceneDamage::kTransformMissing)
            w.MapReference(transforms[i]->GetInstanceID(), 0, id + 1);
        else
            w.AddObject(id + 1, *transforms[i]);
    }
    w.AddRawObject(kSampleBehaviourLocalID, TypeOf<MonoBehaviour>()->persistentId,
                   SampleBehaviourData(managerAssets));
    w.AddObject(kSampleCameraLocalID, *camera);
    w.AddObject(kSampleMeshFilterLocalID, *filter);
    w.AddObject(kSampleMeshRendererLocalID, *renderer);
    AddSceneLighting(w, *transforms[0]->GetGameObjectPtr());
    AddSamplePhysicsObjects(w, *cubeObject, *transforms[kSampleCrateIndex]->GetGameObjectPtr(), meshRef->GetInstanceID(),
                            sharedAssets);
    AddSamplePhysics2DObjects(w, *transforms[0], managerAssets, meshRef->GetInstanceID(), sharedAssets);
    AddSampleTerrainObjects(w, *transforms[0], sharedAssets);
    AddSampleCanvasObjects(w, *transforms[0]);
    AddSampleUICheckObjects(w, *transforms[0], managerAssets);
    AddSampleMoverObjects(w, *transforms[kSampleMoverIndex]->GetGameObjectPtr(), meshRef->GetInstanceID(),
                          sharedAssets);
    AddSampleAnimatorObjects(w, *transforms[kSampleSliderIndex]->GetGameObjectPtr(), meshRef->GetInstanceID(), sharedAssets);
    AddSampleHumanoidObjects(w, *transforms[0], meshRef->GetInstanceID(), sharedAssets);
    WriteLightmappedQuad(w, quad);
    AddSampleNavigationObjects(w, *transforms[0], sharedAssets);
    if (g_Options.particles)
        AddSampleParticleObjects(w, *transforms[kSampleSparksIndex]->GetGameObjectPtr(), sharedAssets);
    if (g_Options.olderParticles)
        AddSampleOlderParticleObjects(w, *transforms[kSampleEmbersIndex]->GetGameObjectPtr(), sharedAssets);
    return w.WriteToFile(path);
}

// "level1": one root game object with its transform.
bool WriteSecondScene(const std::string& path)
{
    SerializedFileWriter w(PlayerFileOptions());
    GameObject* go = static_cast<GameObject*>(Make(TypeOf<GameObject>()));
    go->SetName(kSampleSecondSceneObjectName);
    go->SetSelfActiveFlagInternal(true);
    Transform* t = static_cast<Transform*>(Make(TypeOf<Transform>()));
    t->Reset();
    go->AddComponentInternal(t);
    w.AddObject(1, *go);
    w.AddObject(2, *t);
    return w.WriteToFile(path);
}

// The built-in resources: the primitive meshes, and the error and clear
// shaders under the local ids the player's built-in table gives them.
bool WriteDefaultResources(const std::string& path)
{
    std::vector<RawBuiltinObject> shaders;
    shaders.push_back({17, kShaderClassID, WriteErrorShaderFixture()});
    shaders.push_back({68, kShaderClassID, WriteClearShaderFixture()});
    AddSplashImages(shaders);
    AddBuiltinFontObjects(shaders);
    AddGameSkinObjects(shaders);
    return WritePrimitiveMeshes(path, shaders);
}
} // namespace

namespace
{
const struct
{
    const char* name;
    SampleSceneDamage damage;
} kSceneDamageNames[] = {
    {"first-component-not-transform", SampleSceneDamage::kFirstComponentNotTransform},
    {"first-component-unloadable", SampleSceneDamage::kFirstComponentUnloadable},
    {"transform-missing", SampleSceneDamage::kTransformMissing},
};
} // namespace

bool ParseSampleSceneDamage(const std::string& name, SampleSceneDamage& damage)
{
    for (const auto& d : kSceneDamageNames)
        if (name == d.name)
        {
            damage = d.damage;
            return true;
        }
    return false;
}

const char* SampleSceneDamageNames()
{
    return "first-component-not-transform, first-component-unloadable, transform-missing";
}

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
    if (options.bundles || options.tableFiles || options.arenaBundles || options.soundBank)
        AssetBundle::RegisterClass();
    ShaderVariantCollection::RegisterClass();
    RegisterRenderSettingsClasses();
    RegisterRendererSceneModuleClasses();
    SkinnedMeshRenderer::RegisterClass(); // the fighters' models
    RegisterCameraModuleClasses();
    RegisterLightingModuleClasses();
    Texture::RegisterClass(); // the splash images
    Texture2D::RegisterClass();
    RegisterTextModuleClasses(); // the built-in font
    UI::RegisterCanvasModuleClasses(); // the run's canvas
    RegisterGUITextClass();
    RegisterSpriteClasses();
    RegisterPhysicsModuleClasses();
    RegisterPhysics2DModuleClasses();
    RegisterTerrainModuleClasses();
    RegisterTerrainPhysicsModuleClasses();
    RegisterAudioClasses();
    RegisterAnimationModuleClasses();
    RegisterNavigationModuleClasses(); // level0's navigation data, settings and agents
    RegisterNetworkingModuleClasses(); // the network settings and the player's network view
    if (options.particles)
        RegisterSampleParticleClasses();
    if (options.olderParticles)
        RegisterSampleOlderParticleClasses();
    if (!options.online.empty())
        RegisterSampleOnlineClasses();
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
        {kSampleToneResourceFile, &WriteSampleToneResource, true},
        {"level0", &WriteScene, true},
        {"level1", &WriteSecondScene, options.secondScene},
        {SampleTransitLevelFile(options.secondScene), &WriteSampleTransitScene, options.gameRoot},
        {SampleMenuLevelFile(options.secondScene), &WriteSampleMenuScene, options.gameRoot},
        {SampleMenuSharedAssetsFile(options.secondScene), &WriteSampleMenuSharedAssets, options.gameRoot},
        {"zazav default resources", &WriteDefaultResources, options.builtinMeshes},
        {"Raw", &WriteSampleBundles, options.bundles},
        {kSampleTableBundleFolder, &WriteSampleTableBundles, options.tableFiles},
        {"Raw", &WriteSampleArenaBundles, options.arenaBundles},
        {"Raw", &WriteSampleSoundBankFolder, options.soundBank},
        {"Raw", &WriteSampleModelBundles, options.gameRoot},
        {kSampleArenaResourceFile, &WriteSampleArenaResources, options.arenaBundles},
        {kSampleTableResourceFile, &WriteSampleTableResources, options.tableFiles},
        {kSampleKitAtlasPngFile, &WriteSampleKitAtlasPng, true},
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

const int kSampleTouchTick = 150;
// The toolkit check panel's button (level0's "SwatchA", PNG (60, 750)), held
// long enough for a present to show its pressed tint.
const int kSampleButtonTouchTick = 200, kSampleButtonTouchEndTick = 240;
// The toolkit check panel's slider (level0's "Slider", PNG (130, 940)):
// three quarters along its bar, once SwatchA's click has faded in.
const int kSampleSliderTouchTick = 300;
// The toolkit check panel's card button (level0's "Card" under "Label",
// PNG (210, 1150)), once the slider's touch has moved the mouse off SwatchA.
const int kSampleCardTouchTick = 340;
// The toolkit check panel's drag box (level0's "DragBox", PNG (80, 1120)):
// pressed, moved 25 points (past the drag threshold: that step only starts
// the drag), 20 more, released; 40 vsyncs apart, so each has its own frame.
const int kSampleDragTouchTick = 360;
// The toolkit check panel's integer field (level0's "Field", PNG (100, 1185)):
// the touch selects it and opens the on-screen keyboard, "7-4x25" is typed
// (the field keeps "742": digits only, the minus not first, three at most)
// and "done" submits it.
const int kSampleFieldTouchTick = 500, kSampleFieldTypeTick = 520, kSampleFieldDoneTick = 540;
// The 2D box (SamplePhysics2D.h), long at rest, after the panel's checks.
const int kSampleBox2DTouchTick = 640;

// SampleHero's GUI (game/sample/SampleHeroGui.h), after the other taps: the
// button's centre, then the field's, which opens the on-screen keyboard;
// "xyz" typed on it and its "done".
const int kSampleHeroButtonTouchTick = 760, kSampleHeroFieldTouchTick = 800;
const int kSampleHeroTypeTick = 820, kSampleHeroDoneTick = 840;

std::string SampleHeroGuiScenarioEvents()
{
    // Scenario points are half the present's pixels.
    auto centre = [](const float (&r)[4]) {
        return "\"x\": " + std::to_string(int(r[0] + r[2] / 2) / 2) +
               ", \"y\": " + std::to_string(int(r[1] + r[3] / 2) / 2);
    };
    auto touch = [](int tick, const char* phase, int id, const std::string& at) {
        return "  {\"tick\": " + std::to_string(tick) + ", \"type\": \"touch\", \"phase\": \"" + phase +
               "\", \"id\": " + std::to_string(id) + ", " + at + "},\n";
    };
    auto key = [](int tick, const std::string& rest) {
        return "  {\"tick\": " + std::to_string(tick) + ", \"type\": \"key\", " + rest + "}";
    };
    const std::string button = centre(kSampleHeroButtonRect), field = centre(kSampleHeroFieldRect);
    return touch(kSampleHeroButtonTouchTick, "began", 8, button) +
           touch(kSampleHeroButtonTouchTick + 2, "ended", 8, button) +
           touch(kSampleHeroFieldTouchTick, "began", 9, field) +
           touch(kSampleHeroFieldTouchTick + 2, "ended", 9, field) +
           key(kSampleHeroTypeTick, "\"phase\": \"text\", \"text\": \"xyz\"") + ",\n" +
           key(kSampleHeroDoneTick, "\"phase\": \"done\"") + "\n";
}

std::string SampleScenario()
{
    const std::string began = std::to_string(kSampleTouchTick), ended = std::to_string(kSampleTouchTick + 2);
    const std::string pressed = std::to_string(kSampleButtonTouchTick);
    const std::string released = std::to_string(kSampleButtonTouchEndTick);
    const std::string slid = std::to_string(kSampleSliderTouchTick);
    const std::string slidEnd = std::to_string(kSampleSliderTouchTick + 2);
    const std::string field = std::to_string(kSampleFieldTouchTick);
    const std::string fieldEnd = std::to_string(kSampleFieldTouchTick + 2);
    const std::string typed = std::to_string(kSampleFieldTypeTick), done = std::to_string(kSampleFieldDoneTick);
    const std::string box = std::to_string(kSampleBox2DTouchTick), boxEnd = std::to_string(kSampleBox2DTouchTick + 2);
    const std::string card = std::to_string(kSampleCardTouchTick), cardEnd = std::to_string(kSampleCardTouchTick + 2);
    const std::string drag[4] = {std::to_string(kSampleDragTouchTick), std::to_string(kSampleDragTouchTick + 40),
                                 std::to_string(kSampleDragTouchTick + 80), std::to_string(kSampleDragTouchTick + 120)};
    // Scenario points are half the present's pixels.
    const std::string boxAt = "\"x\": " + std::to_string(kSampleBox2DPixel[0] / 2) +
                              ", \"y\": " + std::to_string(kSampleBox2DPixel[1] / 2);
    const std::string badge = std::to_string(kSampleBadgeTouchTick);
    const std::string badgeEnd = std::to_string(kSampleBadgeTouchTick + 2);
    const std::string badgeAt = "\"x\": " + std::to_string((kSampleBadgeRect[0] + kSampleBadgeRect[2]) / 4) +
                                ", \"y\": " + std::to_string((kSampleBadgeRect[1] + kSampleBadgeRect[3]) / 4);
    return "{\"events\": [\n"
           "  {\"tick\": " + began + ", \"type\": \"touch\", \"phase\": \"began\", \"id\": 1, \"x\": 187, \"y\": 333},\n"
           "  {\"tick\": " + ended + ", \"type\": \"touch\", \"phase\": \"ended\", \"id\": 1, \"x\": 187, \"y\": 333},\n"
           "  {\"tick\": " + pressed + ", \"type\": \"touch\", \"phase\": \"began\", \"id\": 2, \"x\": 30, \"y\": 375},\n"
           "  {\"tick\": " + released + ", \"type\": \"touch\", \"phase\": \"ended\", \"id\": 2, \"x\": 30, \"y\": 375},\n"
           "  {\"tick\": " + slid + ", \"type\": \"touch\", \"phase\": \"began\", \"id\": 4, \"x\": 65, \"y\": 470},\n"
           "  {\"tick\": " + slidEnd + ", \"type\": \"touch\", \"phase\": \"ended\", \"id\": 4, \"x\": 65, \"y\": 470},\n"
           "  {\"tick\": " + card + ", \"type\": \"touch\", \"phase\": \"began\", \"id\": 5, \"x\": 105, \"y\": 575},\n"
           "  {\"tick\": " + cardEnd + ", \"type\": \"touch\", \"phase\": \"ended\", \"id\": 5, \"x\": 105, \"y\": 575},\n"
           "  {\"tick\": " + drag[0] + ", \"type\": \"touch\", \"phase\": \"began\", \"id\": 6, \"x\": 40, \"y\": 560},\n"
           "  {\"tick\": " + drag[1] + ", \"type\": \"touch\", \"phase\": \"moved\", \"id\": 6, \"x\": 65, \"y\": 560},\n"
           "  {\"tick\": " + drag[2] + ", \"type\": \"touch\", \"phase\": \"moved\", \"id\": 6, \"x\": 85, \"y\": 560},\n"
           "  {\"tick\": " + drag[3] + ", \"type\": \"touch\", \"phase\": \"ended\", \"id\": 6, \"x\": 85, \"y\": 560},\n"
           "  {\"tick\": " + field + ", \"type\": \"touch\", \"phase\": \"began\", \"id\": 10, \"x\": 50, \"y\": 592},\n"
           "  {\"tick\": " + fieldEnd + ", \"type\": \"touch\", \"phase\": \"ended\", \"id\": 10, \"x\": 50, \"y\": 592},\n"
           "  {\"tick\": " + typed + ", \"type\": \"key\", \"phase\": \"text\", \"text\": \"7-4x25\"},\n"
           "  {\"tick\": " + done + ", \"type\": \"key\", \"phase\": \"done\"},\n"
           "  {\"tick\": " + box + ", \"type\": \"touch\", \"phase\": \"began\", \"id\": 3, " + boxAt + "},\n"
           "  {\"tick\": " + boxEnd + ", \"type\": \"touch\", \"phase\": \"ended\", \"id\": 3, " + boxAt + "},\n"
           "  {\"tick\": " + badge + ", \"type\": \"touch\", \"phase\": \"began\", \"id\": 7, " + badgeAt + "},\n"
           "  {\"tick\": " + badgeEnd + ", \"type\": \"touch\", \"phase\": \"ended\", \"id\": 7, " + badgeAt + "},\n" +
           SampleHeroGuiScenarioEvents() +
           "]}\n";
}

bool WriteSampleScenario(const std::string& path, std::string& error)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    const std::string text = SampleScenario();
    bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f != nullptr)
        ok = std::fclose(f) == 0 && ok;
    if (!ok)
        error = "cannot write " + path;
    return ok;
}

std::string SampleScreenSpaceShadowProgram()
{
    return ScreenSpaceShadowText();
}
