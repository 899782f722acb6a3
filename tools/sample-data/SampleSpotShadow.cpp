/*
 * Builds the spot-shadow test in two parts: a shader and a material for the shared assets, and a
 * level that uses them. AddSpotShadowAssets assembles GLSL text into base, additive and shadow
 * caster passes, derives an OpenGL ES 2 form of each program and writes the result with a
 * material. WriteSpotShadowScene then creates a camera, two boxes and a light in memory, links
 * them, and writes them under consecutive ids. The level finds the material through
 * kSpotLitMaterialLocalID and the mesh through the id its caller passes, so the shared assets must
 * be written with the same ids.
 */
#include "tools/sample-data/SampleSpotShadow.h"

#include <string>
#include <utility>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"
#include "tools/sample-data/DeferredShaders.h"

namespace
{
// AddRawObject takes serialized bytes, which do not tell their own type, so the class id has to be
// passed beside them.
const int kShaderClassID = 48;
// In "sharedassets0.assets", clear of the sample's other assets.
const int64_t kSpotLitShaderLocalID = 36000;
const int64_t kSpotLitMaterialLocalID = 36001;
// In "level0".
const int64_t kFirstSceneLocalID = 1;

const float kWallColor[4] = {0.9f, 0.9f, 0.9f, 1.0f};

// Reset runs straight after creation, before a caller sets anything, so it cannot undo a caller's
// values.
template <class T> T* Make()
{
    T* object = static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    object->Reset();
    return object;
}

// Hands back the transform as well as the object, because the file holds each component as an
// object of its own and the caller must add both.
GameObject* MakeObject(const char* name, Transform*& transform)
{
    GameObject* go =
        static_cast<GameObject*>(Object::CreateByType(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    go->SetName(name);
    go->SetSelfActiveFlagInternal(true);
    transform = Make<Transform>();
    go->AddComponentInternal(transform);
    return go;
}

// The normal is transformed with w = 0, which drops the translation. The wall's flat scale
// shortens its front normal from (0, 0, -1) to (0, 0, -0.2), which is why the fragment stage
// normalises it. Each declaration starts its own line because Gles2Text looks for "in" and "out"
// right after a line break.
const char* kLitVertex = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec3 _glesNormal;\n"
                         "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 zazav_ObjectToWorld;\n"
                         "out highp vec3 n;\nout highp vec3 wp;\n"
                         "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
                         "n = (zazav_ObjectToWorld * vec4(_glesNormal, 0.0)).xyz; wp = (zazav_ObjectToWorld * _glesVertex).xyz; }\n"
                         "#endif\n";

// The search goes on behind the inserted text, so the loop ends even when `to` contains `from`.
// `from` must not be empty, as an empty string matches at every position.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The GLSL ES 1.00 form of one of the programs here (the OpenGL ES 2
// device's): attributes and varyings, the 1.00 texture functions and
// gl_FragColor.
std::string Gles2Text(const std::string& text)
{
    // The halves are converted apart because "in" means an attribute in the vertex stage and a
    // varying in the fragment stage. The text must contain this marker: without it, substr(npos)
    // throws std::out_of_range.
    const size_t fragment = text.find("#ifdef FRAGMENT");
    std::string vertex = text.substr(0, fragment), rest = text.substr(fragment);
    ReplaceAll(vertex, "#version 300 es\n", "#version 100\n");
    ReplaceAll(vertex, "\nin ", "\nattribute ");
    ReplaceAll(vertex, "\nout ", "\nvarying ");
    ReplaceAll(rest, "\nin ", "\nvarying ");
    // gl_FragColor is built in, so the declared output has to go. The programs may declare it at
    // either precision; the removal that finds no match changes nothing.
    ReplaceAll(rest, "out mediump vec4 c;\n", "");
    ReplaceAll(rest, "out highp vec4 c;\n", "");
    ReplaceAll(rest, " c = ", " gl_FragColor = ");
    // This has to come before the general replacement below, which would turn the cube lookup into
    // texture2D. It matches the exact call in the additive program, including the name v.
    ReplaceAll(rest, "texture(_ShadowMapTexture, v)", "textureCube(_ShadowMapTexture, v)");
    ReplaceAll(rest, "texture(", "texture2D(");
    return vertex + rest;
}
} // namespace

// Draws the colour times the ambient share with no light: the wall's 0.9 becomes 0.9 x 0.15 =
// 0.135. The fragment stage declares n and wp, though it does not read them, to match the vertex
// outputs.
std::string SpotLitBaseProgram()
{
    return std::string(kLitVertex) + "#ifdef FRAGMENT\nin highp vec3 n;\nin highp vec3 wp;\n"
                                     "uniform mediump vec4 _Color;\nout mediump vec4 c;\n"
                                     "void main() { c = vec4(_Color.rgb * " +
           std::to_string(kSpotShadowAmbient) + ", 1.0); }\n#endif\n";
}

// `defines` is pasted behind "#ifdef FRAGMENT", so it affects the fragment stage only, and it must
// end with a line break. It picks the Shadow function and the kind of light. With neither SPOT nor
// POINT, the light's position is used as a direction and the attenuation is 1; with no shadow
// keyword, Shadow returns 1. A shadowed point is multiplied by _LightShadowData.x, so it need not
// be fully black.
std::string SpotLitAdditiveProgram(const std::string& defines)
{
    // Attenuation takes the squared distance in light space. At t = 0.64 it gives 1 / 17, about
    // 0.059, and the extra factor is still 1; that factor falls to 0 at t = 1, so the light ends
    // without a visible edge. The spot's cone is full up to 0.375 from the axis, since (0.5 -
    // 0.375) x 8 = 1, and gone at 0.5. The test of l.z removes the mirrored cone behind the light.
    // The small additions in the shadow comparisons, 0.01 and 0.005, keep a surface from shadowing
    // itself.
    return std::string(kLitVertex) + "#ifdef FRAGMENT\n" + defines +
           "in highp vec3 n;\nin highp vec3 wp;\nuniform mediump vec4 _Color;\nuniform mediump vec4 _LightColor0;\n"
           "uniform highp vec4 _WorldSpaceLightPos0;\nuniform highp mat4 zazav_WorldToLight;\nout mediump vec4 c;\n"
           // A point light's cube holds the caster's distance to the light
           // over the range (the sample caster's two encodings).
           "#if defined(SHADOWS_CUBE)\nuniform highp samplerCube _ShadowMapTexture;\n"
           "uniform highp vec4 _LightPositionRange;\nuniform highp vec4 _LightShadowData;\n"
           "mediump float Shadow(highp vec3 p) { highp vec3 v = p - _LightPositionRange.xyz;\n"
           "  highp vec4 t = texture(_ShadowMapTexture, v);\n"
           "  highp float stored = t.a > 0.5 ? t.r : t.r + (t.g - 0.5) / 255.0;\n"
           "  return length(v) * _LightPositionRange.w <= stored + 0.01 ? 1.0 : _LightShadowData.x; }\n"
           // A plain depth map, compared here.
           "#elif defined(SHADOWS_DEPTH)\nuniform highp sampler2D _ShadowMapTexture;\n"
           "uniform highp mat4 zazav_WorldToShadow0;\nuniform highp vec4 _LightShadowData;\n"
           "mediump float Shadow(highp vec3 p) { highp vec4 s = zazav_WorldToShadow0 * vec4(p, 1.0);\n"
           "  s.xyz /= s.w;\n  highp float d = texture(_ShadowMapTexture, s.xy).r;\n"
           "  return s.z <= d + 0.005 ? 1.0 : _LightShadowData.x; }\n"
           "#else\nmediump float Shadow(highp vec3 p) { return 1.0; }\n#endif\n"
           "highp float Attenuation(highp float t) { if (t > 1.0) return 0.0;\n"
           "  highp float a = 1.0 / (1.0 + 25.0 * t);\n  return t >= 0.64 ? a * ((t - 0.64) / -0.36 + 1.0) : a; }\n"
           "void main() { highp vec3 toLight = _WorldSpaceLightPos0.xyz - wp;\n"
           "  highp vec4 l = zazav_WorldToLight * vec4(wp, 1.0);\n"
           "  highp float atten = Attenuation(dot(l.xyz, l.xyz));\n"
           "#if defined(SPOT)\n  highp vec2 q = l.xy / l.w;\n"
           "  atten *= l.z > 0.0 ? clamp((0.5 - length(q)) * 8.0, 0.0, 1.0) : 0.0;\n"
           "#elif !defined(POINT)\n  toLight = _WorldSpaceLightPos0.xyz;\n  atten = 1.0;\n#endif\n"
           "  mediump float lit = max(0.0, dot(normalize(n), normalize(toLight)));\n"
           "  c = vec4(_Color.rgb * _LightColor0.rgb * lit * atten * Shadow(wp), 1.0); }\n#endif\n";
}

void AddSpotShadowAssets(SerializedFileWriter& w)
{
    DeferredShaderDesc desc;
    desc.name = "Zazav/SpotLit";
    DeferredShaderPass base;
    base.lightMode = "ForwardBase";
    base.program = SpotLitBaseProgram();
    base.zTest = 4;
    DeferredShaderPass add;
    add.lightMode = "ForwardAdd";
    // The variant without keywords is the unshadowed directional form, as no define is set.
    add.program = SpotLitAdditiveProgram("");
    // Each set becomes define lines: {"SPOT", "SHADOWS_DEPTH"} gives "#define SPOT 1" and "#define
    // SHADOWS_DEPTH 1". The program does not test DIRECTIONAL, so that variant acts like the one
    // without keywords.
    const std::vector<std::vector<std::string>> sets = {
        {"DIRECTIONAL"}, {"SPOT"}, {"SPOT", "SHADOWS_DEPTH"}, {"POINT"}, {"POINT", "SHADOWS_CUBE"}};
    for (const std::vector<std::string>& set : sets)
    {
        std::string defines;
        for (const std::string& k : set)
            defines += "#define " + k + " 1\n";
        add.variants.push_back({set, SpotLitAdditiveProgram(defines)});
    }
    // One and one: the light is added to what the base pass drew. The base pass has already
    // written the depth, so this pass leaves it alone, and its depth test must accept equal depths
    // because it draws the same surfaces again.
    add.srcBlend = 1;
    add.dstBlend = 1;
    add.depthWriteOff = true;
    add.zTest = 4;
    DeferredShaderPass caster;
    caster.lightMode = "ShadowCaster";
    caster.program = ShadowCasterProgram(false);
    caster.variants.push_back({{"SHADOWS_CUBE"}, ShadowCasterProgram(true)});
    caster.zTest = 4;
    desc.passes = {base, add, caster};
    desc.properties = {{"_Color", {kSerializedPropertyColor, 0}}};
    SerializedShader parsed = BuildDeferredShader(desc);
    // The indices are subshader, then pass, so the loop must keep the order of desc.passes, from
    // which the parsed shader was built.
    std::vector<std::vector<std::vector<GlslVariantDesc>>> variants(1);
    for (const DeferredShaderPass& p : desc.passes)
    {
        // The program without keywords comes first, then the keyword variants, each with its
        // OpenGL ES 2 text.
        std::vector<GlslVariantDesc> passVariants{GlslVariantDesc{p.program, {}, Gles2Text(p.program)}};
        for (const auto& v : p.variants)
            passVariants.push_back(GlslVariantDesc{v.second, v.first, Gles2Text(v.second)});
        variants[0].push_back(passVariants);
    }
    w.AddRawObject(kSpotLitShaderLocalID, kShaderClassID, WriteGlslShaderPasses(desc.name, parsed, variants));
    // This Shader object is not written. It gives the material an instance ID to refer to, and
    // file index 0 maps that ID to the raw shader in this same file.
    Shader* shader = static_cast<Shader*>(Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    w.MapReference(shader->GetInstanceID(), 0, kSpotLitShaderLocalID);
    Material* material = static_cast<Material*>(Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject,
                                                                     kCreateObjectDefault));
    material->SetName("Spot Lit");
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color").index] =
        ColorRGBAf(kWallColor[0], kWallColor[1], kWallColor[2], kWallColor[3]);
    w.AddObject(kSpotLitMaterialLocalID, *material);
}

bool WriteSpotShadowScene(const std::string& path, int64_t cubeMeshLocalID, bool lightCastsShadows)
{
    // Player data carries no type trees.
    SerializedFileWriterOptions options;
    options.typeTrees = false;
    SerializedFileWriter w(options);
    const int32_t sharedAssets = w.AddExternal("sharedassets0.assets");
    // Empty objects that lend their instance IDs to the boxes; the mapping makes those IDs refer
    // to the mesh and material in the shared assets.
    Object* meshRef = Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault);
    Object* materialRef = Object::CreateByType(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault);
    w.MapReference(meshRef->GetInstanceID(), sharedAssets, cubeMeshLocalID);
    w.MapReference(materialRef->GetInstanceID(), sharedAssets, kSpotLitMaterialLocalID);
    int64_t id = kFirstSceneLocalID;

    Transform* cameraTransform = nullptr;
    GameObject* cameraObject = MakeObject("Camera", cameraTransform);
    cameraTransform->SetLocalPosition(kSpotShadowCameraPosition);
    Camera* camera = Make<Camera>();
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.05f, 0.05f, 0.1f, 1.0f));
    // Forward, whatever the tier's default: the additive passes draw the
    // spot light.
    camera->SetRenderingPath(kRenderPathForwardValue);
    cameraObject->AddComponentInternal(camera);

    // The wall and the cube: the cube casts, the wall receives.
    struct Box
    {
        // The initialisers give the first four fields; the loop fills in the pointers, which the
        // writing loop below needs again. The wall is centred at 2.9 + 0.1 = 3.0 and is 0.2 thick,
        // so its front face lies at 2.9.
        const char* name;
        Vector3f position, scale;
        int castShadows;
        GameObject* go = nullptr;
        Transform* transform = nullptr;
        MeshFilter* filter = nullptr;
        MeshRenderer* renderer = nullptr;
    } boxes[2] = {{"Wall", Vector3f(0, 0, kSpotShadowWallFront + 0.1f), Vector3f(30, 30, 0.2f), 0},
                  {"Cube", Vector3f(0, 0, 0), Vector3f(1, 1, 1), 1}};
    for (Box& b : boxes)
    {
        b.go = MakeObject(b.name, b.transform);
        b.transform->SetLocalPosition(b.position);
        b.transform->SetLocalScale(b.scale);
        b.filter = Make<MeshFilter>();
        b.go->AddComponentInternal(b.filter);
        b.renderer = Make<MeshRenderer>();
        b.go->AddComponentInternal(b.renderer);
        b.filter->SetSharedMesh(meshRef->GetInstanceID());
        b.renderer->SetMaterialCount(1);
        b.renderer->SetMaterial(materialRef->GetInstanceID(), 0);
        b.renderer->SetCastShadows(b.castShadows);
        b.renderer->SetReceiveShadows(true);
    }

    Transform* lightTransform = nullptr;
    GameObject* lightObject = MakeObject("Spot", lightTransform);
    lightTransform->SetLocalPosition(kSpotShadowLightPosition);
    Light* light = Make<Light>();
    light->SetType(kLightSpot);
    light->SetRange(15.0f);
    // 45 degrees to each side of the axis, so at the wall, 4.9 ahead, the cone's radius is 4.9.
    // kSpotShadowBeside is about 3.3 off the axis and therefore inside it.
    light->SetSpotAngle(90.0f);
    light->SetColor(ColorRGBAf(1, 1, 1, 1));
    light->SetIntensity(3.0f);
    light->SetRenderMode(kLightRenderModeImportant);
    light->SetShadowType(lightCastsShadows ? 1 : 0);
    lightObject->AddComponentInternal(light);
    RenderSettings* settings = Make<RenderSettings>();

    // Written only once the components are linked. The ids run 1 to 3 for the camera, 4 to 7 for
    // the wall, 8 to 11 for the cube, 12 to 14 for the light and 15 for the settings.
    w.AddObject(id++, *cameraObject);
    w.AddObject(id++, *cameraTransform);
    w.AddObject(id++, *camera);
    for (Box& b : boxes)
    {
        w.AddObject(id++, *b.go);
        w.AddObject(id++, *b.transform);
        w.AddObject(id++, *b.filter);
        w.AddObject(id++, *b.renderer);
    }
    w.AddObject(id++, *lightObject);
    w.AddObject(id++, *lightTransform);
    w.AddObject(id++, *light);
    w.AddObject(id++, *settings);
    return w.WriteToFile(path);
}
