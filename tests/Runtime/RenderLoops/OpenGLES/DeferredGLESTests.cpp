// The deferred paths on Mesa: a lit cube drawn through the G-buffer (four
// colour targets and the stencil), the light quad and the final decode must
// look like the same cube drawn forward; without lights the pre-pass lights
// through the 16 x 16 fake light buffer; uncovered depth-normals pixels are
// (0.5, 0.5, 1, 1); a G-buffer target the device cannot create leaves the
// camera to the forward loop; objects draw with their lightmaps (forward and
// deferred) and the G-buffer with their light probes; objects left to the
// forward loop after deferred shading draw without fog, and transparent
// objects join the depth-normals texture.

#include "tests/Runtime/GfxDevice/OpenGLES/GLSLTestSupport.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/ShadowUtilities.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/RenderLoops/DeferredShading.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/LogCapture.h"
#include "tests/support/FixedSizeScreen.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"
#include "tools/sample-data/DeferredShaders.h"
#include "tools/sample-data/PrimitiveMeshes.h"
#include "tools/sample-data/SampleData.h"
#include "tools/sample-data/SampleSpotShadow.h"

using namespace glestest;

namespace
{
// Forward: albedo lit by the main light. Deferred: the same albedo and the
// world normal into the G-buffer, and a neutral light buffer start (exp2(0)).
const char* kLitVertex = "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec3 _glesNormal;\n"
                         "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 zazav_ObjectToWorld;\n"
                         "out highp vec3 n;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
                         "n = mat3(zazav_ObjectToWorld) * _glesNormal; }\n#endif\n";

// The reference the deferred frames are compared with. The normal is renormalised per pixel
// because interpolation and the object's scale change its length. The vertex stage multiplies
// normals by the plain object matrix, which is right for the scaled boxes of these tests because
// their faces lie along the scale axes; a slanted face under uneven scale would get a wrong
// normal.
std::string ForwardProgram()
{
    return std::string(kLitVertex) +
           "#ifdef FRAGMENT\nin highp vec3 n;\nuniform mediump vec4 _Color;\nuniform mediump vec4 _LightColor0;\n"
           "uniform highp vec4 _WorldSpaceLightPos0;\nout mediump vec4 c;\n"
           "void main() { c = vec4(_Color.rgb * _LightColor0.rgb * max(0.0, dot(normalize(n), "
           "normalize(_WorldSpaceLightPos0.xyz))), 1.0); }\n#endif\n";
}

// The forward receiver of the main light's screen-space shadow mask.
std::string ForwardMaskedProgram()
{
    // The mask is looked up by window position divided by the screen size, so it has to cover the
    // same pixels as the camera. Its red channel is the light factor: 1 leaves the pixel lit, 0
    // makes it black.
    return std::string(kLitVertex) +
           "#ifdef FRAGMENT\nin highp vec3 n;\nuniform mediump vec4 _Color;\nuniform mediump vec4 _LightColor0;\n"
           "uniform highp vec4 _WorldSpaceLightPos0;\nuniform highp vec4 _ScreenParams;\n"
           "uniform mediump sampler2D _ShadowMapTexture;\nout mediump vec4 c;\n"
           "void main() { mediump float lit = texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;\n"
           "  c = vec4(_Color.rgb * _LightColor0.rgb * lit * max(0.0, dot(normalize(n), "
           "normalize(_WorldSpaceLightPos0.xyz))), 1.0); }\n#endif\n";
}

// The forward receiver of the main light's shadow map (a plain depth map).
std::string ForwardShadowedProgram()
{
    // Has a vertex stage of its own because the fragment stage needs the world position, which the
    // shared one does not pass on. A point is lit when it lies no farther than the stored depth
    // plus 0.005: with 0.500 in the map, 0.504 is lit and 0.506 is dark. Without that margin a lit
    // surface would shadow itself through rounding.
    return "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec3 _glesNormal;\n"
           "uniform highp mat4 glstate_matrix_mvp;\nuniform highp mat4 zazav_ObjectToWorld;\n"
           "out highp vec3 n;\nout highp vec3 wp;\nvoid main() { gl_Position = glstate_matrix_mvp * _glesVertex; "
           "n = mat3(zazav_ObjectToWorld) * _glesNormal; wp = (zazav_ObjectToWorld * _glesVertex).xyz; }\n#endif\n"
           "#ifdef FRAGMENT\nin highp vec3 n;\nin highp vec3 wp;\nuniform mediump vec4 _Color;\n"
           "uniform mediump vec4 _LightColor0;\nuniform highp vec4 _WorldSpaceLightPos0;\n"
           "uniform highp sampler2D _ShadowMapTexture;\nuniform highp mat4 zazav_WorldToShadow0;\n"
           "out mediump vec4 c;\n"
           "void main() { highp vec4 s = zazav_WorldToShadow0 * vec4(wp, 1.0); s.xyz /= s.w;\n"
           "  mediump float lit = s.z <= texture(_ShadowMapTexture, s.xy).r + 0.005 ? 1.0 : 0.0;\n"
           "  c = vec4(_Color.rgb * _LightColor0.rgb * lit * max(0.0, dot(normalize(n), "
           "normalize(_WorldSpaceLightPos0.xyz))), 1.0); }\n#endif\n";
}

// Normals run from -1 to 1 and are stored as n * 0.5 + 0.5, so one facing the camera, (0, 0, -1),
// becomes (0.5, 0.5, 0). The fourth target starts at 1, which the final -log2 reads as no light
// yet; starting at 0 would decode as very bright.
std::string GBufferProgram()
{
    return std::string(kLitVertex) +
           "#ifdef FRAGMENT\nin highp vec3 n;\nuniform mediump vec4 _Color;\n"
           "layout(location = 0) out mediump vec4 g0;\nlayout(location = 1) out mediump vec4 g1;\n"
           "layout(location = 2) out mediump vec4 g2;\nlayout(location = 3) out mediump vec4 g3;\n"
           "void main() { g0 = vec4(_Color.rgb, 1.0); g1 = vec4(0.0); g2 = vec4(normalize(n) * 0.5 + 0.5, 1.0); "
           "g3 = vec4(1.0); }\n#endif\n";
}

// The pre-pass: the world normal into the normals buffer, then the albedo
// times the light buffer's -log2 (LDR).
std::string PrepassBaseProgram()
{
    // The same 0.5 scale and offset as in the G-buffer, so the light pass can decode the normals
    // of both paths alike.
    return std::string(kLitVertex) + "#ifdef FRAGMENT\nin highp vec3 n;\nout mediump vec4 c;\n"
                                     "void main() { c = vec4(normalize(n) * 0.5 + 0.5, 1.0); }\n#endif\n";
}

std::string PrepassFinalProgram()
{
    return std::string(kLitVertex) +
           "#ifdef FRAGMENT\nin highp vec3 n;\nuniform mediump vec4 _Color;\nuniform highp vec4 _ScreenParams;\n"
           "uniform mediump sampler2D _LightBuffer;\nout mediump vec4 c;\n"
           "void main() { mediump vec3 l = -log2(max(texture(_LightBuffer, gl_FragCoord.xy / _ScreenParams.xy).rgb, "
           "vec3(0.0001)));\n  c = vec4(_Color.rgb * l, 1.0); }\n#endif\n";
}

// Passes the texture through unchanged, so the copy at the end of a deferred frame adds no
// difference of its own to the comparison with the forward frame.
const char* kCopyProgram =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nin highp vec4 _glesMultiTexCoord0;\n"
    "uniform highp mat4 glstate_matrix_mvp;\nout highp vec2 uv;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; uv = _glesMultiTexCoord0.xy; }\n#endif\n"
    "#ifdef FRAGMENT\nin highp vec2 uv;\nuniform highp sampler2D _MainTex;\nout mediump vec4 c;\n"
    "void main() { c = texture(_MainTex, uv); }\n#endif\n";

// The screen-space shadow mask: each pixel's world point from the depth
// texture and the view ray, compared against cascade 0 (white where lit).
// The ray comes in view space (-z forward), zazav_CameraToWorld takes +z
// forward.
void AddProgram(SerializedPass& pass, const std::string& text, const std::vector<std::string>& keywords = {})
{
    // Adds one variant to the pass it is given. The keyword list is the variant's key; an empty
    // list makes the base variant, which is drawn when no keyword of the others is on. Calling it
    // again on the same pass adds a further variant and replaces nothing.
    SerializedSubProgram sub;
    sub.m_GpuProgramType = kGpuProgramGLES3;
    // Creates the keyword when it is new, so the keyword registry has to be initialised before any
    // program is added.
    for (const std::string& k : keywords)
        sub.m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrCreate(k.c_str()));
    sub.m_Code.assign(text.begin(), text.end());
    // Positions and normals (attribute slots 0 and 1).
    for (int channel = 0; channel < 2; ++channel)
    {
        ShaderBindChannel binding;
        binding.source = channel;
        binding.target = 12 + channel;
        sub.m_Channels.m_Channels.push_back(binding);
    }
    // Has bits 0 and 1 set, matching the two source channels bound in the loop; binding a further
    // channel means widening this value as well.
    sub.m_Channels.m_SourceMap = 3;
    // Both program lists get the whole text, since one text holds the vertex and the fragment
    // stage behind #ifdef VERTEX and #ifdef FRAGMENT.
    pass.m_Programs[1].m_SubPrograms.push_back(sub);
    pass.m_Programs[2].m_SubPrograms.push_back(sub);
}

// Builds a small engine around a real GLES device. A test calls Start first, then makes a material
// and a scene, sets the camera's rendering path and calls Frame to draw and read the pixels back.
// The statistics of the deferred loop describe the last run, so they are read right after the
// frame they belong to. TearDown undoes Start and any global a test has changed.
class DeferredGLESTest : public GLSLDeviceTest
{
protected:
    // Called by the test itself rather than as SetUp, and before any other helper, because those
    // create objects of the classes registered here. The order matters: device, registries,
    // classes, scene and camera module, managers, shaders.
    GfxDeviceGLES& Start()
    {
        GfxDeviceGLES& d = MakeDevice(2);
        scope = new ScopedTestGfxDevice(d);
        // Tests switch capabilities on and off in these globals. The copies are taken before the
        // first such change, the one just below, so TearDown can put the untouched values back.
        savedCaps = GetGraphicsCaps();
        savedShadowCaps = GetShadowCapabilities();
        // Deferred passes are dropped while the device does not claim the
        // path; a device that supports it keeps them.
        GetGraphicsCaps().renderingPath3Supported = true;
        // Starts the vertex formats afresh for the device made above, so none set up under an
        // earlier test's device is used.
        CleanupMeshVertexFormatManager();
        InitializeMeshVertexFormatManager();
        // Both registries come before the shaders, whose keywords and pass tags are looked up or
        // created by name further down.
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        // The camera's screen and the rectangle read back by Frame take their size from the
        // display, so pixel (x, y) means the same place in both.
        GlesDisplay* display = GetMainGlesDisplay();
        width = display->Width();
        height = display->Height();
        SetScreenManager(new FixedSizeScreen(width, height));
        // Class registration goes between Begin and Finish, and the first test object is made
        // after Finish. A class used by a test has to be added to this list.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RenderTexture::RegisterClass();
        Cubemap::RegisterClass();
        Shader::RegisterClass();
        ScriptMapper::RegisterClass();
        Material::RegisterClass();
        ShaderVariantCollection::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        PlayerSettings::RegisterClass();
        GraphicsSettings::RegisterClass();
        LightmapSettings::RegisterClass();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        RegisterLightingModuleClasses();
        FinishTestObjectWorld();
        // The highest possible limit, so no subshader is dropped for its level of detail.
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        CreateGlobalShaderPassContext();
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        // The managers are installed in their slots before the shaders are made: the mapper is
        // what finds a hidden shader by name, and the graphics settings are where the loops find
        // their built-in ones.
        mapper = NewTestObject<ScriptMapper>();
        SetManagerInSlot(kManagerScriptMapper, mapper);
        graphics = NewTestObject<GraphicsSettings>();
        SetManagerInSlot(kManagerGraphicsSettings, graphics);
        // The shadow distance of the current quality level.
        QualitySettings* quality = NewTestObject<QualitySettings>();
        quality->Reset();
        SetManagerInSlot(kManagerQualitySettings, quality);
        // Turns each sample description into a shader: one base program per pass, then its keyword
        // variants. Description and parsed shader are walked with the same index p, so the two
        // must hold their passes in the same order.
        for (const DeferredShaderDesc& desc : DeferredShaderDescs())
        {
            SerializedShader parsed = BuildDeferredShader(desc);
            for (size_t p = 0; p < desc.passes.size(); ++p)
            {
                AddProgram(parsed.m_SubShaders[0].m_Passes[p], desc.passes[p].program);
                for (const auto& v : desc.passes[p].variants)
                    AddProgram(parsed.m_SubShaders[0].m_Passes[p], v.second, v.first);
            }
            Shader* shader = MakeShader(parsed);
            mapper->AddShader(shader->GetInstanceID(), desc.name);
            const std::string name = desc.name;
            // The deferred and reflection shaders are kept in members because single tests take
            // the first away or put the second in; the pre-pass lighting shader goes straight into
            // its settings slot.
            if (name == "Hidden/Internal-DeferredShading")
                deferredShader = shader;
            if (name == "Hidden/Internal-DeferredReflections")
                reflectionsShader = shader;
            if (name == "Hidden/Internal-PrePassLighting")
                graphics->GetBuiltinShaderSettings(kBuiltinShaderLegacyDeferred).m_Shader = PPtr<Shader>(shader);
        }
        graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader = PPtr<Shader>(deferredShader);
        // The camera draws deferred into an intermediate texture and copies it
        // to its target at the end.
        SerializedShader copy = GlslOnePassShader("Hidden/BlitCopy");
        // Declares the texture property that the copy program samples, with white as its default.
        SerializedProperty mainTex;
        mainTex.m_Name = "_MainTex";
        mainTex.m_Type = kSerializedPropertyTexture;
        mainTex.m_DefTexture.m_TexDim = 2;
        mainTex.m_DefTexture.m_DefaultName = "white";
        copy.m_PropInfo.m_Props.push_back(mainTex);
        std::vector<std::vector<std::vector<GlslVariantDesc>>> copyVariants{{{{kCopyProgram, {}, ""}}}};
        Shader* copyShader = NewTestObject<Shader>();
        // Goes through the serialized form, written to a buffer and read back, where MakeShader
        // assigns the parsed form directly. AfterLoad follows in both cases, once the data is in
        // place.
        ReadObjectFromBuffer(*copyShader, WriteGlslShaderPasses("Hidden/BlitCopy", copy, copyVariants), 0);
        copyShader->AfterLoad(0);
        mapper->AddShader(copyShader->GetInstanceID(), "Hidden/BlitCopy");
        // Mode 0 keeps reflections out of the frames that are compared. The reflection probe test
        // sets mode 1 and a shader before it draws.
        graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Mode = 0;
        // The device frame is opened once here; a test then draws as many camera frames inside it
        // as it needs.
        d.BeginFrame();
        return d;
    }
    void TearDown() override
    {
        // Put back only when a test has replaced them: without the flag, the member would hold
        // default hooks and overwrite the real ones.
        if (savedHooks)
            SetDeferredRenderHooks(hooks);
        // Still null when a test ended before Start had made the device; there is then nothing of
        // the engine to take down.
        if (scope != nullptr)
        {
            // Users go before what they use: the camera module and pooled buffers first, then the
            // objects, then the managers, the scene and the registered classes. The device scope
            // goes last, so graphics resources are still released while the device is current.
            UninstallCameraModule();
            GetRenderBufferManager().Cleanup();
            // Renderers waiting for an update are dealt with while their objects still exist,
            // before the hierarchies are destroyed.
            Renderer::ProcessPendingRenderers(true);
            DestroyRootHierarchies();
            ClearShaderPendingLists();
            DestroyAllTestObjects();
            CleanupDeferredShading();
            CleanupCullingGroups();
            ClearManagerContext();
            DestroyRendererScene();
            DestroyLODGroupManager();
            EndTestObjectWorld();
            DestroyGlobalShaderPassContext();
            SetScreenManager(nullptr);
            delete scope;
            scope = nullptr;
            // These are process-wide, so a format or path a test switched would otherwise carry
            // over into the next test.
            GetGraphicsCaps() = savedCaps;
            GetShadowCapabilities() = savedShadowCaps;
        }
        // Runs whether or not Start was reached, since the base class has its own state to undo.
        GLSLDeviceTest::TearDown();
    }
    // Makes a shader from a parsed form held in memory. The form is copied in first and AfterLoad
    // comes last, so later changes to the caller's `parsed` have no effect on the shader.
    Shader* MakeShader(const SerializedShader& parsed)
    {
        Shader* shader = NewTestObject<Shader>();
        shader->GetParsedForm() = parsed;
        shader->PrepareForParse();
        shader->AfterLoad(0);
        return shader;
    }
    // The light volumes by name, scaled to enclose the unit sphere (and the
    // unit pyramid) that the volume matrices assume.
    static Mesh* FittingVolumeMesh(const char* name)
    {
        // A static function because the hook is a plain function pointer. Returns null for a name
        // that has no primitive. Scaling by 2.6 puts a vertex that was 0.5 from the centre at 1.3,
        // which leaves room for the flat facets between vertices to stay outside a sphere of
        // radius 1.
        Mesh* mesh = NewTestObject<Mesh>();
        if (!BuildPrimitiveMesh(name, *mesh))
            return nullptr;
        std::vector<Vector3f> v(mesh->GetVertexCount());
        mesh->GetVertices(v.data());
        for (Vector3f& p : v)
            p = p * 2.6f;
        mesh->SetVertices(v.data(), uint32_t(v.size()));
        // The bounds still describe the unscaled mesh at this point, so they are computed again
        // from the new vertices.
        mesh->RecalculateBounds();
        return mesh;
    }
    void UseFittingVolumeMeshes()
    {
        // Call this once per test: a second call would save the replacement as if it were the
        // original, and TearDown would then leave the replacement in place. Only the mesh loader
        // changes; the other hooks are kept as they were.
        hooks = GetDeferredRenderHooks();
        savedHooks = true;
        DeferredRenderHooks fitting = hooks;
        fitting.loadBuiltinMesh = &FittingVolumeMesh;
        SetDeferredRenderHooks(fitting);
    }
    // Switches off whatever lights exist at the time of the call. It therefore belongs after
    // MakeScene, whose directional light it is meant for, and before a test creates a light of its
    // own. The objects stay alive and still turn up in searches for lights.
    void DisableLights()
    {
        dynamic_array<Object*> lights(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<Light>(), lights, false);
        for (Object* o : lights)
            static_cast<Light*>(o)->SetEnabled(false);
    }
    // A flat box (the cube mesh scaled) drawn with `material`.
    MeshRenderer* AddBox(Material* material, const Vector3f& position, const Vector3f& scale)
    {
        // Every box gets its own mesh and is one unit wide before scaling, so a depth of 0.2 at z
        // = 3 puts the front face at z = 2.9, the plane the shadow tests aim at. A mesh that
        // cannot be built is a non-fatal failure, as a function returning a value cannot use
        // ASSERT.
        Mesh* mesh = NewTestObject<Mesh>();
        EXPECT_TRUE(BuildPrimitiveMesh("Cube.fbx", *mesh));
        GameObject* go = MakeTestGameObject("Box");
        go->GetTransform()->SetPosition(position);
        go->GetTransform()->SetLocalScale(scale);
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        filter->SetSharedMeshObject(mesh);
        return renderer;
    }
    // Gives the point in pixels. The tests index the frame with x and y as they come, so screen
    // points and rows read back count in the same direction and no row is flipped.
    Vector3f ScreenPixel(Camera* camera, const Vector3f& world)
    {
        Vector3f p;
        EXPECT_TRUE(camera->WorldToScreenPoint(world, p));
        return p;
    }

    // A cube between a shadowed directional light and a wall, drawn forward
    // and deferred.
    void CheckCubeShadowOnWall(GfxDeviceGLES& d, bool compareForward = true)
    {
        // Shadows on, with a single cascade so one map covers the scene. The distance of 30 is
        // ample: the camera stands at z = -4, and the wall's front is 6.9 away from it.
        QualitySetting& q = GetQualitySettingsPtr()->GetCurrentMutable();
        q.shadows = 1;
        q.shadowDistance = 30;
        q.shadowCascades = 1;
        q.shadowProjection = 1;
        Material* material = CubeMaterial(true, true);
        Camera* camera = MakeScene(material);
        // Removes the scene's own unshadowed light, which would brighten the shadow and add to the
        // light count checked below.
        DisableLights();
        dynamic_array<Object*> renderers(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<MeshRenderer>(), renderers, false);
        // The cube has to be the sole renderer here, because it is picked as element 0. The wall
        // is added afterwards for that reason.
        ASSERT_EQ(renderers.size(), 1u);
        static_cast<MeshRenderer*>(renderers[0])->SetCastShadows(1);
        MeshRenderer* wall = AddBox(material, Vector3f(0, 0, 3), Vector3f(30, 30, 0.2f));
        // The wall receives but does not cast, so a dark pixel on it can come from the cube alone.
        wall->SetCastShadows(0);
        wall->SetReceiveShadows(true);
        // The sun shines along +z turned 0.5 rad about y: the cube's shadow
        // falls 3 · tan(0.5) to the right of it on the wall.
        Light* sun = NewTestObject<Light>();
        sun->Reset();
        sun->SetType(kLightDirectional);
        sun->SetShadowType(1);
        sun->SetColor(ColorRGBAf(1, 1, 1, 1));
        sun->SetIntensity(1.0f);
        GameObject* sunObject = MakeTestGameObject("Sun", nullptr, sun);
        sunObject->GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0, 0.5f, 0)));
        // The transform was turned after the light had been attached, so the light is told to take
        // over its new direction.
        sun->OnTransformChanged();
        camera->SetRenderingPath(kRenderPathForwardValue);
        const std::vector<uint8_t> forward = Frame(d);
        camera->SetRenderingPath(kRenderPathDeferredShading);
        const std::vector<uint8_t> frame = Frame(d);
        // Read after the deferred frame, which is drawn second; the forward frame before it serves
        // as the reference.
        const DeferredLoopStats& stats = GetLastDeferredLoopStats();
        ASSERT_TRUE(stats.ran);
        EXPECT_EQ(stats.lightsDrawn, 1);
        // The result is about 1.54. A ray through the cube's centre meets the wall's front at 2.9
        // * tan(0.5) = 1.58, so the point lies well inside the shadow. The same distance on the
        // other side of the cube is open to the sun and gives the lit sample.
        const float shift = 3.0f * std::tan(0.5f) - 0.1f;
        const Vector3f shadowed = ScreenPixel(camera, Vector3f(shift, 0, 2.9f));
        const Vector3f lit = ScreenPixel(camera, Vector3f(-shift, 0, 2.9f));
        const uint8_t* inShadow = At(frame, int(shadowed.x), int(shadowed.y));
        const uint8_t* inLight = At(frame, int(lit.x), int(lit.y));
        // Lit: the orange albedo times cos(0.5); in shadow (strength 1) black.
        EXPECT_NEAR(inLight[0], 255.0f * std::cos(0.5f), 8);
        // The lit pixel expects 255 * cos(0.5), about 224, because the wall's normal is at 0.5 rad
        // to the light and the albedo's red is 1. The shadowed one is allowed 8 for rounding in
        // the light buffer.
        EXPECT_LE(inShadow[0], 8);
        // The forward loop's receivers sample the same map: the frames agree
        // within the light buffer's rounding (6 of 255) but for a few pixels
        // along the shadow's edges.
        // Nothing stays taken from the pool: the map (and the mask) went back
        // after the light.
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
        if (!compareForward)
            return;
        // Counts pixels, not channels: the break leaves the channel loop at the first one that is
        // off by more than 6. At most one pixel in a hundred may differ, which leaves room for the
        // shadow's outline but not for a shadow in another place.
        size_t off = 0;
        for (size_t i = 0; i < frame.size(); i += 4)
            for (int k = 0; k < 3; ++k)
                if (std::abs(int(frame[i + k]) - int(forward[i + k])) > 6)
                {
                    ++off;
                    break;
                }
        EXPECT_LT(off, frame.size() / 4 / 100) << "pixels differing from the forward frame";
        // The count above would tolerate a small wrong patch, so the pixel in the middle of the
        // shadow is compared by itself.
        EXPECT_LE(std::abs(int(forward[(size_t(int(shadowed.y)) * width + int(shadowed.x)) * 4]) - int(inShadow[0])), 6);
    }

    // A cube between a shadowed point light and a wall, drawn deferred: the
    // wall's pixels at the cube's shadow centre and beside the shadow.
    struct PointShadowScene
    {
        // Screen positions in pixels, valid for the camera as it stands when the scene is made;
        // moving the camera afterwards makes them stale.
        Camera* camera = nullptr;
        Vector3f inShadow, besideShadow;
    };
    // Sets up the geometry both shadow-map tests share and leaves the quality level's `shadows`,
    // the light's type and the rendering path to the caller.
    PointShadowScene MakePointShadowScene()
    {
        QualitySetting& q = GetQualitySettingsPtr()->GetCurrentMutable();
        q.shadowDistance = 30;
        // Includes the pre-pass passes as well, since one of the callers draws the same scene on
        // that path too.
        Material* material = CubeMaterial(true, true, true);
        PointShadowScene scene;
        scene.camera = MakeScene(material);
        DisableLights();
        UseFittingVolumeMeshes();
        dynamic_array<Object*> renderers(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<MeshRenderer>(), renderers, false);
        EXPECT_EQ(renderers.size(), 1u);
        MeshRenderer* cube = static_cast<MeshRenderer*>(renderers[0]);
        cube->SetCastShadows(1);
        // Shrunk so its shadow leaves lit wall beside it. The turned cube reaches at most 0.6 *
        // sqrt(3) / 2 = 0.52 from its centre, and the shadow on the wall is 2.45 times as large,
        // about 1.27 upwards.
        cube->GetGameObject().GetTransform()->SetLocalScale(Vector3f(0.6f, 0.6f, 0.6f));
        MeshRenderer* wall = AddBox(material, Vector3f(0, 0, 3), Vector3f(30, 30, 0.2f));
        wall->SetCastShadows(0);
        wall->SetReceiveShadows(true);
        // Left of the cube and in front of it: the shadow's centre lies
        // mostly along +x from the light, off the centre of the cube map's
        // +X face in both of its axes, so a face drawn turned or mirrored
        // misses it.
        const Vector3f lightPosition(-3, 0.5f, -2);
        Light* point = NewTestObject<Light>();
        point->Reset();
        point->SetType(kLightPoint);
        // Far more than needed: the shadow's centre on the wall is about 8.9 from the light, so
        // falloff does not make either sample black.
        point->SetRange(30);
        point->SetShadowType(1);
        point->SetColor(ColorRGBAf(1, 1, 1, 1));
        point->SetIntensity(2.0f);
        MakeTestGameObject("Point", nullptr, point)->GetTransform()->SetPosition(lightPosition);
        // Called once the position is set, so the light works with its final place.
        point->OnTransformChanged();
        // The ray from the light through the cube's centre meets the wall's
        // front (z = 2.9) at the shadow's centre; 2.2 above it is lit.
        const Vector3f toCube = Vector3f(0, 0, 0) - lightPosition;
        // With the light at (-3, 0.5, -2) the vector to the cube is (3, -0.5, 2). The factor is
        // (2.9 + 2) / 2 = 2.45, which gives (4.35, -0.725, 2.9) on the wall. The sample 2.2 higher
        // is beyond the shadow's reach of about 1.27.
        const Vector3f centre = lightPosition + toCube * ((2.9f - lightPosition.z) / toCube.z);
        scene.inShadow = ScreenPixel(scene.camera, centre);
        scene.besideShadow = ScreenPixel(scene.camera, centre + Vector3f(0, 2.2f, 0));
        // At does not check its range, so both points must be on screen before a caller looks them
        // up.
        for (const Vector3f& p : {scene.inShadow, scene.besideShadow})
            EXPECT_TRUE(p.x >= 0 && p.x < width && p.y >= 0 && p.y < height) << p.x << ", " << p.y;
        return scene;
    }
    // The cube map the last frame's light drew (renamed, so that the next
    // frame's is told apart), or null.
    RenderTexture* TakeShadowMap()
    {
        // Finds the map by name among all render textures, as a texture given back to the pool
        // still exists with its pixels. If several carry the name, the last one found is returned.
        RenderTexture* map = nullptr;
        dynamic_array<Object*> all(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<RenderTexture>(), all, false);
        for (Object* o : all)
            if (static_cast<RenderTexture*>(o)->GetName() == std::string("Shadowmap"))
                map = static_cast<RenderTexture*>(o);
        // After the rename a second call returns null until another frame has drawn a map, which
        // is how a frame without shadows is checked.
        if (map != nullptr)
            map->SetName("Used Shadowmap");
        return map;
    }

    // One pass of each kind the test needs: forward base, deferred
    // (G-buffer), and with `withCaster` the shadow caster.
    Material* CubeMaterial(bool withDeferredPass, bool withCaster = false, bool withPrepass = false)
    {
        // Builds the passes by copying one template. A copy is made before programs are added to
        // its source, because a SerializedPass carries its programs along: copying later would put
        // a forward program into the G-buffer or the caster pass.
        SerializedShader parsed = GlslOnePassShader("Test/LitCube");
        SerializedPass forward = parsed.m_SubShaders[0].m_Passes[0];
        forward.m_State.zTest.val = 4.0f;
        forward.m_State.zWrite.val = 1.0f;
        forward.m_State.culling.val = 2.0f;
        SerializedPass gbuffer = forward;
        // The sample data's caster: depth, or under "SHADOWS_CUBE" the
        // distance to a point light.
        SerializedPass caster = forward;
        caster.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ShadowCaster");
        // The base variant writes depth and the SHADOWS_CUBE variant distance, so the same pass
        // serves directional, spot and point lights.
        AddProgram(caster, ShadowCasterProgram(false));
        AddProgram(caster, ShadowCasterProgram(true), {"SHADOWS_CUBE"});
        forward.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ForwardBase");
        gbuffer.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("Deferred");
        AddProgram(forward, ForwardProgram());
        // Receiving variants come with the caster: they sample a shadow map, and a material
        // without a caster pass is used in scenes without shadows.
        if (withCaster)
        {
            AddProgram(forward, ForwardShadowedProgram(), {"SHADOWS_DEPTH"});
            AddProgram(forward, ForwardMaskedProgram(), {"SHADOWS_SCREEN"});
        }
        // Copied while `gbuffer` still has no program; its own is added a few lines below. The
        // light mode tag inherited from it is overwritten straight away.
        SerializedPass prepassBase = gbuffer, prepassFinal = gbuffer;
        prepassBase.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("PrepassBase");
        prepassFinal.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("PrepassFinal");
        AddProgram(prepassBase, PrepassBaseProgram());
        AddProgram(prepassFinal, PrepassFinalProgram());
        AddProgram(gbuffer, GBufferProgram());
        // The forward pass is always there. Without a G-buffer pass the object cannot be drawn by
        // the deferred loop and is left to the forward loop, which one test relies on.
        parsed.m_SubShaders[0].m_Passes = {forward};
        if (withPrepass)
        {
            parsed.m_SubShaders[0].m_Passes.push_back(prepassBase);
            parsed.m_SubShaders[0].m_Passes.push_back(prepassFinal);
        }
        if (withDeferredPass)
            parsed.m_SubShaders[0].m_Passes.push_back(gbuffer);
        if (withCaster)
            parsed.m_SubShaders[0].m_Passes.push_back(caster);
        Material* m = Material::CreateMaterial(MakeShader(parsed), 0);
        // Three different values, so swapped channels show up. Red is 1, so a pixel's red value is
        // the light reaching it times 255, and that is why the tests read red.
        const float orange[4] = {1.0f, 0.6f, 0.2f, 1.0f};
        m->SetColor(FastPropertyName("_Color").index, orange);
        return m;
    }
    // Makes the common scene: a camera at z = -4 looking along +z, one unshadowed directional
    // light and a cube at the origin. The objects are owned by the test world and destroyed in
    // TearDown, so callers do not delete anything.
    Camera* MakeScene(Material* material)
    {
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        GameObject* cameraObject = MakeTestGameObject("Camera", nullptr, camera);
        cameraObject->GetTransform()->SetPosition(Vector3f(0, 0, -4));
        camera->SetClearFlags(kClearSolidColor);
        // Dark blue, unlike any shade of the orange cube, so the first test can tell cube pixels
        // from background by colour.
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.3f, 1));

        Light* light = NewTestObject<Light>();
        light->Reset();
        light->SetType(kLightDirectional);
        light->SetShadowType(0);
        light->SetColor(ColorRGBAf(1, 1, 1, 1));
        light->SetIntensity(1.0f);
        GameObject* lightObject = MakeTestGameObject("Light", nullptr, light);
        lightObject->GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.6f, -0.5f, 0)));
        light->OnTransformChanged();

        Mesh* mesh = NewTestObject<Mesh>();
        EXPECT_TRUE(BuildPrimitiveMesh("Cube.fbx", *mesh));
        GameObject* go = MakeTestGameObject("Cube");
        // Turned about two axes, so faces with different normals, and hence different brightness,
        // are in view and a wrongly decoded normal changes the picture.
        go->GetTransform()->SetRotation(EulerToQuaternion(Vector3f(0.4f, 0.7f, 0)));
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        // Set when both components are on the object, in the same order as in AddBox.
        filter->SetSharedMeshObject(mesh);
        return camera;
    }
    // Draws the cameras that render to the screen and returns their pixels as RGBA, four bytes
    // each, row by row. A camera with a target texture is not drawn by this call; tests that set
    // one use RenderOffscreenCameras and read the target themselves.
    std::vector<uint8_t> Frame(GfxDeviceGLES& d)
    {
        GetRenderManager().RenderCameras(0);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        // A camera may leave one of its own textures active, so the back buffer is selected before
        // reading.
        RenderTexture::SetActive(nullptr);
        EXPECT_TRUE(d.ReadPixels(0, 0, width, height, pixels.data()));
        return pixels;
    }
    // Points into the caller's vector, so the frame has to outlive the pointer; a temporary
    // Frame(d) must not be passed. Pixel (x, y) starts at byte (y * width + x) * 4.
    const uint8_t* At(const std::vector<uint8_t>& p, int x, int y) { return &p[(size_t(y) * width + x) * 4]; }

    // Doubles as the sign that Start has run, which TearDown goes by.
    ScopedTestGfxDevice* scope = nullptr;
    GraphicsCaps savedCaps;
    ShadowCapabilities savedShadowCaps;
    ScriptMapper* mapper = nullptr;
    GraphicsSettings* graphics = nullptr;
    Shader* deferredShader = nullptr;
    Shader* reflectionsShader = nullptr;
    // Meaningful only while savedHooks is true; until then it holds default values, not the hooks
    // in use.
    DeferredRenderHooks hooks;
    bool savedHooks = false;
    int width = 0, height = 0;
};
} // namespace

TEST_F(DeferredGLESTest, ACubeUnderOneDirectionalLightLooksTheSameDeferredAndForward)
{
    GfxDeviceGLES& d = Start();
    // The G-buffer binds four colour targets at once, so a device with fewer could not run this
    // test at all.
    ASSERT_GE(GetGraphicsCaps().maxMRTs, 4);
    Camera* camera = MakeScene(CubeMaterial(true));
    camera->SetRenderingPath(kRenderPathForwardValue);
    const std::vector<uint8_t> forward = Frame(d);
    camera->SetRenderingPath(kRenderPathDeferredShading);
    // Same scene, same camera, and only the path differs, so any difference in the pixels comes
    // from the deferred passes.
    const std::vector<uint8_t> deferred = Frame(d);
    const DeferredLoopStats& stats = GetLastDeferredLoopStats();
    EXPECT_TRUE(stats.ran);
    EXPECT_FALSE(stats.fellBackToForward);
    EXPECT_EQ(stats.gbufferObjects, 1);
    EXPECT_EQ(stats.lightsDrawn, 1);
    EXPECT_TRUE(stats.finalPass);
    EXPECT_EQ(stats.gbufferClearFlags, 7u);

    // The light buffer holds exp2(-light) in 8 or 10 bits and the final
    // pass takes -log2: every channel within 6 of 255 of the forward frame.
    const int kTolerance = 6;
    size_t covered = 0, worst = 0, background = 0;
    for (size_t i = 0; i < forward.size(); i += 4)
    {
        // Pixel 0, in a corner, is taken as the background. A pixel that differs from it in any of
        // the three colours belongs to the cube.
        const bool cube = forward[i] != forward[0] || forward[i + 1] != forward[1] || forward[i + 2] != forward[2];
        covered += cube;
        background += !cube;
        for (int c = 0; c < 3; ++c)
            worst = std::max(worst, size_t(std::abs(int(forward[i + c]) - int(deferred[i + c]))));
    }
    // Guards the comparison: two empty frames would be equal too, so the cube must cover more than
    // a twentieth of the screen and some background must remain.
    EXPECT_GT(covered, size_t(width) * height / 20);
    EXPECT_GT(background, 0u);
    // At light 1 the buffer holds 0.5. One 8-bit step there changes -log2 by 1 / (255 * 0.5 * ln
    // 2), about 0.011, which is nearly 3 of 255 in the result. Two such steps still fit in the
    // tolerance of 6.
    EXPECT_LE(worst, size_t(kTolerance));
    // The cube's centre is lit, not black and not the background.
    const uint8_t* centre = At(deferred, width / 2, height / 2);
    EXPECT_GT(centre[0], 40);
}

TEST_F(DeferredGLESTest, AnObjectWithoutADeferredPassIsDrawnForwardAndCountsAsAReceiver)
{
    GfxDeviceGLES& d = Start();
    // The material has a forward pass and nothing else, so the deferred loop finds no pass it
    // could draw the cube with.
    Camera* camera = MakeScene(CubeMaterial(false));
    camera->SetRenderingPath(kRenderPathForwardValue);
    const std::vector<uint8_t> forward = Frame(d);
    camera->SetRenderingPath(kRenderPathDeferredShading);
    const std::vector<uint8_t> deferred = Frame(d);
    const DeferredLoopStats& stats = GetLastDeferredLoopStats();
    EXPECT_EQ(stats.gbufferObjects, 0);
    // The unit cube, turned, reaches at most sqrt(3) / 2 from its centre;
    // the box is widened by 0.01.
    EXPECT_TRUE(stats.receiversInForward);
    // With the widening the largest possible reach is 0.866 + 0.01 = 0.876, hence the limit of
    // 0.88. The cube is centred on the origin, so minimum and maximum must be opposite numbers on
    // each axis. Pixel equality is exact afterwards, because the cube never goes through the
    // encoded light buffer.
    for (int a = 0; a < 3; ++a)
    {
        EXPECT_LT(stats.receiverMin[a], -0.5f);
        EXPECT_GT(stats.receiverMin[a], -0.88f);
        EXPECT_NEAR(stats.receiverMin[a], -stats.receiverMax[a], 1e-4f);
    }
    // The forward loop drew it after the deferred pass: the same pixels.
    EXPECT_EQ(forward, deferred);
}

TEST_F(DeferredGLESTest, AGBufferTargetTheDeviceCannotCreateLeavesTheCameraToTheForwardLoop)
{
    GfxDeviceGLES& d = Start();
    Camera* camera = MakeScene(CubeMaterial(true));
    camera->SetRenderingPath(kRenderPathForwardValue);
    const std::vector<uint8_t> forward = Frame(d);
    // Switched off after the forward frame, so the reference is drawn with full support. TearDown
    // restores the capability.
    GetGraphicsCaps().renderTextureFormatSupport[0] = false;
    camera->SetRenderingPath(kRenderPathDeferredShading);
    const std::vector<uint8_t> deferred = Frame(d);
    EXPECT_TRUE(GetLastDeferredLoopStats().fellBackToForward);
    EXPECT_EQ(GetLastDeferredLoopStats().gbufferObjects, 0);
    // Exact, without a tolerance: both frames come from the forward loop, and the abandoned
    // attempt must not have left a trace in the second.
    EXPECT_EQ(forward, deferred);
    // Nothing of the attempt stays taken from the pool.
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
}

TEST_F(DeferredGLESTest, WithHDRTheLightBufferIsTheCameraTargetAndThereIsNoFinalPass)
{
    GfxDeviceGLES& d = Start();
    Camera* camera = MakeScene(CubeMaterial(true));
    RenderTexture* target = NewTestObject<RenderTexture>();
    // As large as the display, so the buffer read at the end can be sized from width and height.
    target->SetWidth(width);
    target->SetHeight(height);
    // Eight bits are enough here and read back as they are.
    target->SetColorFormat(0);
    target->SetDepthFormat(2);
    ASSERT_TRUE(target->Create());
    camera->SetTargetTexture(target);
    camera->SetHDR(true);
    camera->SetRenderingPath(kRenderPathDeferredShading);
    // A camera with a target texture renders with the off-screen ones.
    GetRenderManager().RenderOffscreenCameras();
    const DeferredLoopStats& stats = GetLastDeferredLoopStats();
    ASSERT_TRUE(stats.ran);
    EXPECT_FALSE(stats.fellBackToForward);
    EXPECT_FALSE(stats.finalPass);
    EXPECT_EQ(stats.lightsDrawn, 1);
    // Events 8 and 9 still run, one after the other.
    int at8 = -1;
    // Finds where event 8 was recorded. Both asserts after the loop are fatal because the next
    // line reads the entry behind it, which has to exist.
    for (int i = 0; i < stats.eventCount; ++i)
        if (stats.events[i] == 8)
            at8 = i;
    ASSERT_GE(at8, 0);
    ASSERT_LT(at8 + 1, stats.eventCount);
    EXPECT_EQ(stats.events[at8 + 1], 9);
    // The lit cube is in the target: the G-buffer's emission (1 in the
    // test's shader) plus the light, added.
    RenderTexture::SetActive(target);
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    ASSERT_TRUE(d.ReadPixels(0, 0, width, height, pixels.data()));
    size_t lit = 0;
    // Emission 1 plus any light is at least 1 in each channel and is stored as 255, so the cube
    // comes out white. The background of (0.1, 0.1, 0.3) cannot reach that, so white pixels prove
    // the cube was drawn into the target itself.
    for (size_t i = 0; i < pixels.size(); i += 4)
        lit += pixels[i] == 255 && pixels[i + 1] == 255 && pixels[i + 2] == 255;
    EXPECT_GT(lit, 0u);
}

TEST_F(DeferredGLESTest, OnOpenGLES3TheDepthIsResolvedIntoDeferredDepth)
{
    GfxDeviceGLES& d = Start();
    Camera* camera = MakeScene(CubeMaterial(true));
    camera->SetRenderingPath(kRenderPathDeferredShading);
    // Asks the camera for a depth texture, which gives the loop a reason to resolve the depth.
    camera->SetDepthTextureMode(1);
    Frame(d);
    EXPECT_TRUE(GetLastDeferredLoopStats().depthResolved);
    bool found = false;
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<RenderTexture>(), all, false);
    // Looked up by name after the frame, when the texture is back in the pool but still exists.
    for (Object* o : all)
        found = found || static_cast<RenderTexture*>(o)->GetName() == std::string("Deferred Depth");
    EXPECT_TRUE(found);
}

TEST_F(DeferredGLESTest, WithoutTheDeferredShaderNoOpaqueObjectIsDrawnOrHandedBack)
{
    GfxDeviceGLES& d = Start();
    // Taken out of the settings before the camera draws; the other built-in shaders stay, so the
    // forward frame still works.
    graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader = PPtr<Shader>();
    Camera* camera = MakeScene(CubeMaterial(true));
    camera->SetClearFlags(kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 1, 1));
    camera->SetRenderingPath(kRenderPathForwardValue);
    // Supplies the colour the cube would have at the centre, for comparison with a frame in which
    // it must be missing.
    const std::vector<uint8_t> forward = Frame(d);
    camera->SetRenderingPath(kRenderPathDeferredShading);
    // Mark the back buffer green: the camera's intermediate texture reaches
    // it at the end, but neither the cube nor the loop's clear may be in it.
    RenderTexture::SetActive(nullptr);
    const float green[4] = {0, 1, 0, 1};
    d.Clear(7, green, 1.0f, 0);
    const std::vector<uint8_t> frame = Frame(d);
    // The loop has to refuse before it draws, and it must not pass the cube on to the forward loop
    // either. What the pixels do contain is left open: the checks only exclude the lit cube and
    // the clear colour.
    EXPECT_FALSE(GetLastDeferredLoopStats().ran);
    const uint8_t* lit = At(forward, width / 2, height / 2);
    const uint8_t* centre = At(frame, width / 2, height / 2);
    EXPECT_FALSE(centre[0] == lit[0] && centre[1] == lit[1] && centre[2] == lit[2]);
    EXPECT_FALSE(centre[0] == 0 && centre[1] == 0 && centre[2] == 255) << "the camera's clear colour";
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
}

TEST_F(DeferredGLESTest, ClearFlagsNothingKeepTheDepthBufferAndClearOnlyTheGBufferColours)
{
    GfxDeviceGLES& d = Start();
    Camera* camera = MakeScene(CubeMaterial(true));
    camera->SetRenderingPath(kRenderPathDeferredShading);
    // Clear flags 4 ask for nothing to be cleared. The G-buffer's colours are cleared all the
    // same, as they come from the pool with another frame's contents.
    camera->SetClearFlags(4);
    Frame(d);
    // The colour bit alone; with a solid colour the first test expects 7, which takes in depth and
    // stencil too.
    EXPECT_EQ(GetLastDeferredLoopStats().gbufferClearFlags, 1u);
}

TEST_F(DeferredGLESTest, UncoveredDepthNormalsPixelsAreTheNeutralNormal)
{
    GfxDeviceGLES& d = Start();
    Camera* camera = MakeScene(CubeMaterial(true));
    camera->SetRenderingPath(kRenderPathDeferredShading);
    camera->SetDepthTextureMode(2);
    // Frame is not used because the screen's pixels do not matter here, only the texture left
    // behind.
    GetRenderManager().RenderCameras(0);
    // The loop recorded the texture as built-in 4 for the frame; it is back
    // in the pool now, its pixels unchanged.
    RenderTexture* normals = nullptr;
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<RenderTexture>(), all, false);
    for (Object* o : all)
        if (static_cast<RenderTexture*>(o)->GetName() == std::string("Camera DepthNormals"))
            normals = static_cast<RenderTexture*>(o);
    ASSERT_NE(normals, nullptr);
    RenderTexture::SetActive(normals);
    // The corner lies outside the cube and shows the clear value; the middle lies on the cube.
    uint8_t corner[4] = {}, centre[4] = {};
    ASSERT_TRUE(d.ReadPixels(0, 0, 1, 1, corner));
    ASSERT_TRUE(d.ReadPixels(normals->GetWidth() / 2, normals->GetHeight() / 2, 1, 1, centre));
    // 0.5 * 255 is 127.5, which a device may round either way, so one step is allowed. The value 1
    // has no such doubt and is compared exactly.
    EXPECT_NEAR(corner[0], 128, 1);
    EXPECT_NEAR(corner[1], 128, 1);
    EXPECT_EQ(corner[2], 255);
    EXPECT_EQ(corner[3], 255);
    // The cube's pixels carry its normal (depth channel 0 here).
    EXPECT_EQ(centre[2], 0);
}

TEST_F(DeferredGLESTest, WithoutLightsThePrePassLightsThroughAFakeLightBufferWhiteOrBlackWithHDR)
{
    GfxDeviceGLES& d = Start();
    Camera* camera = MakeScene(CubeMaterial(true));
    dynamic_array<Object*> lights(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Light>(), lights, false);
    for (Object* o : lights)
        static_cast<Light*>(o)->SetEnabled(false);
    // Without this the pre-pass would count as unsupported, as with the deferred path in Start.
    GetGraphicsCaps().renderingPath2Supported = true;
    camera->SetRenderingPath(kRenderPathLightPrePass);
    // Without HDR the buffer multiplies (white); with HDR it adds (black).
    for (const bool hdr : {false, true})
    {
        // The second round turns the same camera to an HDR target. It cannot be swapped with the
        // first, since a camera that has a target is no longer drawn by Frame.
        if (hdr)
        {
            RenderTexture* target = NewTestObject<RenderTexture>();
            target->SetWidth(width);
            target->SetHeight(height);
            target->SetColorFormat(0);
            target->SetDepthFormat(2);
            ASSERT_TRUE(target->Create());
            camera->SetTargetTexture(target);
            camera->SetHDR(true);
            GetRenderManager().RenderOffscreenCameras();
        }
        else
            Frame(d);
        EXPECT_TRUE(GetLastDeferredLoopStats().ran) << hdr;
        EXPECT_EQ(GetLastDeferredLoopStats().lightsDrawn, 0) << hdr;
        RenderTexture* fake = nullptr;
        dynamic_array<Object*> all(kMemTempAlloc);
        Object::FindAllDerivedObjects(TypeOf<RenderTexture>(), all, false);
        for (Object* o : all)
            if (static_cast<RenderTexture*>(o)->GetName() == std::string("Fake Light Buffer"))
                fake = static_cast<RenderTexture*>(o);
        ASSERT_NE(fake, nullptr) << hdr;
        EXPECT_EQ(fake->GetWidth(), 16);
        EXPECT_EQ(fake->GetHeight(), 16);
        RenderTexture::SetActive(fake);
        uint8_t px[4] = {};
        // The middle of the 16 x 16 buffer, away from its edges.
        ASSERT_TRUE(d.ReadPixels(8, 8, 1, 1, px));
        // White decodes to -log2(1) = 0 and black adds 0, so both stand for no light.
        const uint8_t expected = hdr ? 0 : 255;
        EXPECT_EQ(px[0], expected) << hdr;
        EXPECT_EQ(px[1], expected) << hdr;
        EXPECT_EQ(px[2], expected) << hdr;
        // Renamed so that the next round must find a buffer of its own and cannot pass on the one
        // from this round.
        fake->SetName("Used Fake Light Buffer");
    }
}

TEST_F(DeferredGLESTest, APointLightLightsTheNearFaceOfACubeAndNotAFarPlaneOutsideItsRange)
{
    GfxDeviceGLES& d = Start();
    Material* material = CubeMaterial(true);
    Camera* camera = MakeScene(material);
    DisableLights();
    // Needed for local lights, which are drawn as volumes: a mesh smaller than the light's range
    // would cut off pixels that are in reach.
    UseFittingVolumeMeshes();
    // A wall 7.5 behind the light fills the rest of the view.
    AddBox(material, Vector3f(0, 0, 6), Vector3f(30, 30, 0.2f));
    Light* point = NewTestObject<Light>();
    point->Reset();
    point->SetType(kLightPoint);
    // From z = -1.5 a range of 6 ends at z = 4.5, in front of the wall's face at 5.9 but well past
    // the cube.
    point->SetRange(6);
    point->SetShadowType(0);
    point->SetColor(ColorRGBAf(1, 1, 1, 1));
    point->SetIntensity(1.0f);
    MakeTestGameObject("Point", nullptr, point)->GetTransform()->SetPosition(Vector3f(0, 0, -1.5f));
    point->OnTransformChanged();
    camera->SetRenderingPath(kRenderPathDeferredShading);
    const std::vector<uint8_t> frame = Frame(d);
    const DeferredLoopStats& stats = GetLastDeferredLoopStats();
    ASSERT_TRUE(stats.ran);
    // Cube and wall both go through the G-buffer, so the wall is black for lack of light and not
    // because it was never drawn.
    EXPECT_EQ(stats.gbufferObjects, 2);
    EXPECT_EQ(stats.lightsDrawn, 1);
    // The cube's centre faces the light from about 1 away; the wall is out
    // of range and stays black (albedo times no light).
    const uint8_t* centre = At(frame, width / 2, height / 2);
    EXPECT_GT(centre[0], 30);
    EXPECT_GT(centre[0], centre[2]) << "the orange albedo";
    // Points a tenth of the screen in from two opposite corners, clear of the cube in the middle.
    // With the background colour there, blue would be about 76, so the limit of 2 also shows that
    // the wall covers them.
    const int corners[2][2] = {{width / 10, height / 10}, {width - width / 10, height - height / 10}};
    for (const auto& corner : corners)
    {
        const uint8_t* wall = At(frame, corner[0], corner[1]);
        EXPECT_LE(wall[0], 2);
        EXPECT_LE(wall[1], 2);
        EXPECT_LE(wall[2], 2);
    }
}

TEST_F(DeferredGLESTest, ACubeCastsTheShadowOfAShadowedDirectionalLightOntoAWall)
{
    // Compares with the forward frame as well, as the default argument asks.
    CheckCubeShadowOnWall(Start());
}

// The point light's cube map holds the sample caster's distances (in a
// float format, or encoded into RGBA8 on a device that asks for format 0);
// the light pass compares them: the cube's shadow is dark on the wall, the
// wall beside it lit, and the same pixel lit with shadows off.
TEST_F(DeferredGLESTest, APointLightsCubeShadowMapPutsTheCubesShadowOnTheWall)
{
    GfxDeviceGLES& d = Start();
    GetGraphicsCaps().renderingPath2Supported = true;
    const PointShadowScene scene = MakePointShadowScene();
    QualitySetting& q = GetQualitySettingsPtr()->GetCurrentMutable();
    // Red is enough because the albedo's red is 1, which makes it the light itself.
    auto red = [&](const std::vector<uint8_t>& frame, const Vector3f& p)
    { return int(At(frame, int(p.x), int(p.y))[0]); };
    // The middle of the screen shows the cube, seen from the camera's side.
    const Vector3f centre(width / 2.0f, height / 2.0f, 0);
    // The light pre-pass lights through the same light program.
    for (const int path : {kRenderPathDeferredShading, kRenderPathLightPrePass})
    {
        SCOPED_TRACE(path == kRenderPathLightPrePass ? "pre-pass" : "deferred shading");
        scene.camera->SetRenderingPath(path);
        // The unshadowed frame of this path is the reference for both map formats. All three
        // samples must be bright in it, or darkness later would prove nothing.
        q.shadows = 0;
        const std::vector<uint8_t> unshadowed = Frame(d);
        // Also shows that maps left from the previous path have been renamed, so a map found below
        // was drawn by the frame just before it.
        EXPECT_EQ(TakeShadowMap(), nullptr);
        EXPECT_GT(red(unshadowed, scene.inShadow), 40);
        EXPECT_GT(red(unshadowed, scene.besideShadow), 40);
        EXPECT_GT(red(unshadowed, centre), 40);

        struct Case
        {
            bool format0;
            int expectedFormat;
        };
        // llvmpipe renders to 32-bit float red (14), the first of 14, 12, 15.
        q.shadows = 1;
        // The same picture is expected from both formats; only the way the distance is stored
        // changes.
        for (const Case& c : {Case{false, 14}, Case{true, 0}})
        {
            SCOPED_TRACE(c.format0 ? "format 0" : "float format");
            GetShadowCapabilities().pointLightShadowsUseFormat0 = c.format0;
            // Made anew for each frame, so a message belongs to this format and path.
            LogCapture log;
            const std::vector<uint8_t> frame = Frame(d);
            // The light shader's "_ShadowMapTexture" takes the cube as it
            // takes the other lights' 2D maps.
            EXPECT_FALSE(log.Contains("Dimensions must match"));
            EXPECT_TRUE(GetLastDeferredLoopStats().ran);
            EXPECT_EQ(GetLastDeferredLoopStats().lightsDrawn, 1);
            RenderTexture* map = TakeShadowMap();
            ASSERT_NE(map, nullptr);
            EXPECT_EQ(map->GetDimension(), kTexDimCube);
            EXPECT_EQ(map->GetColorFormat(), c.expectedFormat);
            EXPECT_LE(red(frame, scene.inShadow), 8);
            // Besides the cube's shadow nothing may change: a wall or cube pixel that got darker
            // would mean that a lit surface shadows itself.
            EXPECT_NEAR(red(frame, scene.besideShadow), red(unshadowed, scene.besideShadow), 6);
            // The cube's face towards the light is in the map itself: it
            // stays lit only when the map holds its distance (within the
            // bias).
            EXPECT_NEAR(red(frame, centre), red(unshadowed, centre), 6);
            // The map went back to the pool after the light.
            EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
        }
    }
}

// The forward loop's additive passes sample the shadow maps of further
// lights: the sample's lit shader (a dim base pass, an additive pass per
// spot or point light) puts the cube's shadow on the wall, from a point
// light's cube map and from a spot light's map, and nothing stays taken
// from the pool. With the light's shadows off the spot is lit.
TEST_F(DeferredGLESTest, TheForwardLoopsAdditivePassesSampleSpotAndPointLightShadowMaps)
{
    GfxDeviceGLES& d = Start();
    // Provides geometry and sample points; the material it made is replaced below by one with an
    // additive pass.
    const PointShadowScene scene = MakePointShadowScene();
    QualitySetting& q = GetQualitySettingsPtr()->GetCurrentMutable();
    q.shadows = 1;
    // Room for more than the one light in use, so it is drawn per pixel in an additive pass. The
    // important render mode set below asks for the same.
    q.pixelLightCount = 4;
    SerializedShader parsed = GlslOnePassShader("Test/SpotLit");
    SerializedPass base = parsed.m_SubShaders[0].m_Passes[0];
    base.m_State.zTest.val = 4.0f;
    base.m_State.zWrite.val = 1.0f;
    base.m_State.culling.val = 2.0f;
    // Copied before the base pass gets its tag and program, for the same reason as in
    // CubeMaterial.
    SerializedPass add = base, caster = base;
    base.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ForwardBase");
    AddProgram(base, SpotLitBaseProgram());
    add.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ForwardAdd");
    // The additive pass goes over a surface the base pass has already drawn, so it writes no
    // depth. Blend factors of 1 and 1 add its light to what is there: a base of 20 and a light of
    // 100 give 120.
    add.m_State.zWrite.val = 0.0f;
    add.m_State.rtBlend[0].srcBlend.val = 1.0f;
    add.m_State.rtBlend[0].destBlend.val = 1.0f;
    AddProgram(add, SpotLitAdditiveProgram(""));
    for (const std::vector<std::string>& set : std::vector<std::vector<std::string>>{
             {"SPOT"}, {"SPOT", "SHADOWS_DEPTH"}, {"POINT"}, {"POINT", "SHADOWS_CUBE"}})
    {
        // The defines and the keyword set come from the same list, so the text a variant is
        // compiled from agrees with its key. For SPOT with SHADOWS_DEPTH the text starts with one
        // #define line for each of the two.
        std::string defines;
        for (const std::string& k : set)
            defines += "#define " + k + " 1\n";
        AddProgram(add, SpotLitAdditiveProgram(defines), set);
    }
    caster.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ShadowCaster");
    AddProgram(caster, ShadowCasterProgram(false));
    AddProgram(caster, ShadowCasterProgram(true), {"SHADOWS_CUBE"});
    parsed.m_SubShaders[0].m_Passes = {base, add, caster};
    Material* lit = Material::CreateMaterial(MakeShader(parsed), 0);
    const float orange[4] = {1.0f, 0.6f, 0.2f, 1.0f};
    lit->SetColor(FastPropertyName("_Color").index, orange);
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<MeshRenderer>(), renderers, false);
    // Both the cube and the wall change over, so caster and receiver use the new passes.
    for (Object* o : renderers)
        static_cast<MeshRenderer*>(o)->SetMaterial(lit->GetInstanceID(), 0);
    dynamic_array<Object*> lights(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<Light>(), lights, false);
    Light* light = nullptr;
    // The scene's directional light is disabled but still found, so the light is chosen by type.
    for (Object* o : lights)
        if (static_cast<Light*>(o)->GetLightData().m_Type == kLightPoint)
            light = static_cast<Light*>(o);
    ASSERT_NE(light, nullptr);
    light->SetRenderMode(kLightRenderModeImportant);
    scene.camera->SetRenderingPath(kRenderPathForwardValue);
    auto red = [&](const std::vector<uint8_t>& frame, const Vector3f& p)
    { return int(At(frame, int(p.x), int(p.y))[0]); };
    // One light object plays both parts, first as a point and then as a spot, and keeps its
    // position. The sample points computed for the scene therefore hold for both.
    for (const int type : {kLightPoint, kLightSpot})
    {
        SCOPED_TRACE(type == kLightPoint ? "point" : "spot");
        light->SetType(type);
        if (type == kLightSpot)
        {
            // Aimed from the light at the cube, wide enough for the wall
            // around the shadow.
            light->SetSpotAngle(100.0f);
            // From (-3, 0.5, -2) the cube lies in direction (3, -0.5, 2). The turn about y is
            // atan2(3, 2), about 56 degrees. The horizontal distance is sqrt(9 + 4) = sqrt(13),
            // and a positive turn about x of about 8 degrees tilts the light down.
            light->GetGameObject().GetTransform()->SetRotation(
                EulerToQuaternion(Vector3f(-std::atan2(-0.5f, std::sqrt(13.0f)), std::atan2(3.0f, 2.0f), 0)));
        }
        // Shadows go off for the reference and on again for the second frame. The light is told of
        // its changed transform in between, as the spot has just been turned.
        light->SetShadowType(0);
        light->OnTransformChanged();
        const std::vector<uint8_t> unshadowed = Frame(d);
        light->SetShadowType(1);
        const std::vector<uint8_t> frame = Frame(d);
        EXPECT_GT(red(unshadowed, scene.besideShadow), 100);
        // Unshadowed, the two points may differ by less than 40 through distance and angle; with
        // shadows they must differ by 40 or more, so the difference has to come from the shadow.
        EXPECT_LT(std::abs(red(unshadowed, scene.besideShadow) - red(unshadowed, scene.inShadow)), 40);
        EXPECT_GE(red(frame, scene.besideShadow) - red(frame, scene.inShadow), 40);
        EXPECT_NEAR(red(frame, scene.besideShadow), red(unshadowed, scene.besideShadow), 6);
        EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0u);
    }
}

// With cascades on the tier and the sample data's screen-space shadow
// shader the map is collected into a screen-space mask, which the light
// pass samples.
TEST_F(DeferredGLESTest, WithScreenSpaceShadowsTheLightSamplesTheShadowMask)
{
    GfxDeviceGLES& d = Start();
    SerializedShader parsed = GlslOnePassShader("Hidden/ScreenSpaceShadows");
    // Marks the subshader as the one for hard shadows, the kind the sun in the wall scene casts.
    parsed.m_SubShaders[0].m_Tags.tags[ShaderTagRegistry::GetOrCreate("ShadowmapFilter")] =
        ShaderTagRegistry::GetOrCreate("HardShadow");
    parsed.m_SubShaders[0].m_Passes[0].m_State.zTest.val = 8.0f;
    Shader* mask = NewTestObject<Shader>();
    ReadObjectFromBuffer(*mask, WriteGlslShader("ScreenSpaceShadows", parsed, {{SampleScreenSpaceShadowProgram(), {}, ""}}),
                         0);
    mask->AfterLoad(0);
    // Three settings have to agree before a mask is used: the shader, its mode, and cascades on
    // the tier the device reports.
    graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Shader = PPtr<Shader>(mask);
    graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows).m_Mode = 1;
    graphics->GetTierSettings(GetGraphicsCaps().graphicsTier).useCascadedShadowMaps = true;
    // Only the deferred frame: the forward loop's own mask is not this
    // test's subject (its receivers draw unshadowed here).
    CheckCubeShadowOnWall(d, false);
    // The wall would look the same if the light sampled the map directly, so the mask texture
    // itself is looked for.
    bool found = false;
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<RenderTexture>(), all, false);
    for (Object* o : all)
        found = found || static_cast<RenderTexture*>(o)->GetName() == std::string("Screenspace ShadowMap");
    EXPECT_TRUE(found);
}

TEST_F(DeferredGLESTest, AReflectionProbesCubemapAndBoxReachTheReflectionsPass)
{
    GfxDeviceGLES& d = Start();
    // Start leaves reflections at mode 0; here the pass is switched on with the sample's shader,
    // before the camera draws.
    graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Mode = 1;
    graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Shader = PPtr<Shader>(reflectionsShader);
    Camera* camera = MakeScene(CubeMaterial(true));
    UseFittingVolumeMeshes();
    Cubemap* cubemap = NewTestObject<Cubemap>();
    ASSERT_TRUE(cubemap->InitTexture(4, 4, 4, 0));
    // Uploaded so the texture has an ID on the device, which the last check compares.
    cubemap->UploadTexture();
    ReflectionProbe* probe = NewTestObject<ReflectionProbe>();
    probe->Reset();
    probe->SetMode(2);
    // The probe takes its image from this cubemap, referred to by instance ID, so nothing has to
    // be rendered for it.
    probe->SetCustomBakedTextureID(cubemap->GetInstanceID());
    probe->SetBoxSize(Vector3f(4, 6, 8));
    MakeTestGameObject("Probe", nullptr, probe)->GetTransform()->SetPosition(Vector3f(1, 0, 0));
    // Run after the probe has its box and position, so the tables the loop reads hold these
    // values.
    GetReflectionProbeSystemPtr()->RebuildTables();
    camera->SetRenderingPath(kRenderPathDeferredShading);
    Frame(d);
    const DeferredLoopStats& stats = GetLastDeferredLoopStats();
    ASSERT_TRUE(stats.reflections);
    EXPECT_EQ(stats.probesDrawn, 1);
    // The probe's values stay bound after its draw, the last of the pass.
    const BuiltinShaderValues& builtins = d.GetBuiltinValues();
    auto vector = [&](const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, index)) << name;
        // An unknown name is reported as a failure and gives a zero vector rather than an access
        // at index -1.
        return index >= 0 ? builtins.vectors[index] : Vector4f();
    };
    const Vector4f boxMin = vector("zazav_SpecCube0_BoxMin"), boxMax = vector("zazav_SpecCube0_BoxMax"),
                   position = vector("zazav_SpecCube0_ProbePosition"), blend = vector("zazav_SpecCube1_ProbePosition");
    // The box of (4, 6, 8) is centred on the probe at (1, 0, 0). Half of it is (2, 3, 4), so it
    // runs from (1 - 2, -3, -4) to (1 + 2, 3, 4).
    EXPECT_EQ(boxMin, Vector4f(-1, -3, -4, 1));
    EXPECT_EQ(boxMax, Vector4f(3, 3, 4, 1));
    EXPECT_EQ(position, Vector4f(1, 0, 0, 0));
    // The blend distance has a lower bound of 0.001, so a probe with none still passes on a value
    // above zero.
    EXPECT_FLOAT_EQ(blend.w, std::max(probe->GetBlendDistance(), 0.001f));
    const ShaderPropertySheet& sheet = GetDefaultPassContext().properties;
    const int offset = sheet.FindTexture(FastPropertyName("zazav_SpecCube0").index);
    ASSERT_GE(offset, 0);
    // Shows that the probe's own cubemap was bound and not a default one.
    EXPECT_EQ(sheet.GetTextureValue(offset)->textureId, int32_t(cubemap->GetTextureID()));
}

namespace
{
// A lightmapped variant of each pass shows the lightmap's texel: forward
// directly, deferred as the light buffer's exp2(-value) the final pass turns
// back.
const char* kLightmappedForward =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform mediump sampler2D zazav_Lightmap;\nout mediump vec4 c;\n"
    "void main() { c = vec4(texture(zazav_Lightmap, vec2(0.5)).rgb, 1.0); }\n#endif\n";
// The albedo is 0, so lit surface colour cannot add to the result. A texel of 0.8 is stored as
// exp2(-0.8), about 0.574, and comes back as 0.8. The lookup uses a fixed coordinate because the
// texels are all alike.
const char* kLightmappedGBuffer =
    "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
    "#ifdef FRAGMENT\nuniform mediump sampler2D zazav_Lightmap;\n"
    "layout(location = 0) out mediump vec4 g0;\nlayout(location = 1) out mediump vec4 g1;\n"
    "layout(location = 2) out mediump vec4 g2;\nlayout(location = 3) out mediump vec4 g3;\n"
    "void main() { g0 = vec4(0.0); g1 = vec4(0.0); g2 = vec4(0.5, 0.5, 1.0, 1.0);\n"
    "  g3 = vec4(exp2(-texture(zazav_Lightmap, vec2(0.5)).rgb), 1.0); }\n#endif\n";
} // namespace

TEST_F(DeferredGLESTest, ARendererWithALightmapIndexShowsItsLightmapForwardAndDeferred)
{
    GfxDeviceGLES& d = Start();
    SerializedShader parsed = GlslOnePassShader("Test/Lightmapped");
    SerializedPass forward = parsed.m_SubShaders[0].m_Passes[0];
    forward.m_State.zTest.val = 4.0f;
    forward.m_State.zWrite.val = 1.0f;
    SerializedPass gbuffer = forward;
    forward.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ForwardBase");
    gbuffer.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("Deferred");
    AddProgram(forward, ForwardProgram());
    // Each pass keeps an ordinary base variant beside the lightmapped one, so a wrong keyword
    // choice shows as a wrong colour and not as a missing draw.
    AddProgram(forward, kLightmappedForward, {"LIGHTMAP_ON"});
    AddProgram(gbuffer, GBufferProgram());
    AddProgram(gbuffer, kLightmappedGBuffer, {"LIGHTMAP_ON"});
    parsed.m_SubShaders[0].m_Passes = {forward, gbuffer};
    Material* material = Material::CreateMaterial(MakeShader(parsed), 0);
    const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    material->SetColor(FastPropertyName("_Color").index, grey);
    Camera* camera = MakeScene(material);
    // With no light left, the colour at the centre has to come from the lightmap.
    DisableLights();

    // A 2 x 2 lightmap of one colour as lightmap 0, and the cube uses it.
    Texture2D* lightmap = NewTestObject<Texture2D>();
    ASSERT_TRUE(lightmap->InitTexture(2, 2, 4, 0));
    ImageReference image = lightmap->GetImageReference(0, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            uint8_t* p = image.GetRowPtr(y) + x * 4;
            // These are 0.2, 0.8 and 0.4 of full brightness, three distinct values, so neither a
            // swapped channel nor a grey default can pass.
            p[0] = 51, p[1] = 204, p[2] = 102, p[3] = 255;
        }
    // The texels were written in memory; this hands them to the device.
    lightmap->Apply(false, false);
    LightmapSettings* settings = NewTestObject<LightmapSettings>();
    settings->Reset();
    LightmapData data;
    data.m_Lightmap = PPtr<Texture2D>(lightmap->GetInstanceID());
    settings->GetLightmaps().push_back(data);
    // Called after the lightmap has been added, so the settings take it in.
    settings->AfterLoad();
    SetManagerInSlot(kManagerLightmapSettings, settings);
    dynamic_array<Object*> renderers(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<MeshRenderer>(), renderers, false);
    ASSERT_EQ(renderers.size(), 1u);
    // Index 0 is the entry pushed above. A renderer without an index would be drawn by the base
    // variants.
    static_cast<MeshRenderer*>(renderers[0])->SetLightmapIndex(0);

    // A round number for the fade check at the end: with 40 the third component is 1 / 8 = 0.125.
    GetQualitySettingsPtr()->GetCurrentMutable().shadowDistance = 40;
    for (const int path : {kRenderPathForwardValue, kRenderPathDeferredShading})
    {
        SCOPED_TRACE(path);
        camera->SetRenderingPath(path);
        const std::vector<uint8_t> frame = Frame(d);
        const uint8_t* centre = At(frame, width / 2, height / 2);
        EXPECT_NEAR(centre[0], 51, 6);
        EXPECT_NEAR(centre[1], 204, 6);
        EXPECT_NEAR(centre[2], 102, 6);
    }
    // The deferred loop gave the global keywords back, and its shadows fade
    // at the camera's shadow distance: (0, far / 40, 1 / (0.2 x 40), -4).
    EXPECT_FALSE(GetDefaultPassContext().keywords.IsEnabled(ShaderKeywordRegistry::GetOrCreate("LIGHTMAP_ON")));
    int fadeIndex = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("zazav_LightmapFade", fadeIndex));
    // The values of the last frame, the deferred one, are still in the device's table.
    const Vector4f fade = d.GetBuiltinValues().vectors[fadeIndex];
    EXPECT_FLOAT_EQ(fade.x, 0.0f);
    EXPECT_FLOAT_EQ(fade.y, camera->GetFar() / 40.0f);
    EXPECT_FLOAT_EQ(fade.z, 0.125f);
    EXPECT_FLOAT_EQ(fade.w, -4.0f);
    // Leaves no manager in the slot before TearDown destroys the settings.
    SetManagerInSlot(kManagerLightmapSettings, nullptr);
}

TEST_F(DeferredGLESTest, TheGBufferJobGivesEachObjectItsLightProbe)
{
    GfxDeviceGLES& d = Start();
    // The G-buffer pass writes the probe's constant term (per channel the
    // first coefficient less the seventh) as the object's light.
    const std::string probeLit =
        "#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\nuniform highp mat4 glstate_matrix_mvp;\n"
        "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
        "#ifdef FRAGMENT\nuniform highp vec4 zazav_SHAr;\nuniform highp vec4 zazav_SHAg;\n"
        "uniform highp vec4 zazav_SHAb;\n"
        "layout(location = 0) out mediump vec4 g0;\nlayout(location = 1) out mediump vec4 g1;\n"
        "layout(location = 2) out mediump vec4 g2;\nlayout(location = 3) out mediump vec4 g3;\n"
        "void main() { g0 = vec4(0.0); g1 = vec4(0.0); g2 = vec4(0.5, 0.5, 1.0, 1.0);\n"
        "  g3 = vec4(exp2(-vec3(zazav_SHAr.w, zazav_SHAg.w, zazav_SHAb.w)), 1.0); }\n#endif\n";
    SerializedShader parsed = GlslOnePassShader("Test/ProbeLit");
    // The material has a deferred pass and no forward one, so the forward loop could not fill in
    // if the G-buffer pass failed.
    SerializedPass gbuffer = parsed.m_SubShaders[0].m_Passes[0];
    gbuffer.m_State.zTest.val = 4.0f;
    gbuffer.m_State.zWrite.val = 1.0f;
    gbuffer.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("Deferred");
    AddProgram(gbuffer, probeLit);
    parsed.m_SubShaders[0].m_Passes = {gbuffer};
    Camera* camera = MakeScene(Material::CreateMaterial(MakeShader(parsed), 0));
    DisableLights();
    RenderSettings* settings = NewTestObject<RenderSettings>();
    settings->Reset();
    SphericalHarmonicsL2 sh;
    // There are nine coefficients per channel, one channel after the other. With the rest at zero
    // the light is the same from all directions, so the cube's turn does not matter.
    for (float& f : sh.sh)
        f = 0.0f;
    const float wanted[3] = {0.3f, 0.6f, 0.1f};
    // Sets elements 0, 9 and 18, the first coefficient of red, green and blue.
    for (int c = 0; c < 3; ++c)
        sh.sh[c * 9] = wanted[c];
    settings->SetAmbientMode(kAmbientCustom);
    settings->SetAmbientProbe(sh);
    SetManagerInSlot(kManagerRenderSettings, settings);
    // The expected colour is computed from this probe and not from `wanted`, because it is the one
    // the settings hand to the renderers.
    const SphericalHarmonicsL2& final = settings->GetAmbientProbeFinal();
    camera->SetRenderingPath(kRenderPathDeferredShading);
    const std::vector<uint8_t> frame = Frame(d);
    ASSERT_TRUE(GetLastDeferredLoopStats().ran);
    const uint8_t* centre = At(frame, width / 2, height / 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(centre[c], 255.0f * (final.sh[c * 9] - final.sh[c * 9 + 6]), 6) << c;
    // If the final probe were zero, the comparison above would accept a black frame; this check
    // does not.
    EXPECT_GT(centre[1], 40) << "the probe reached the object";
    SetManagerInSlot(kManagerRenderSettings, nullptr);
}

TEST_F(DeferredGLESTest, ObjectsLeftToTheForwardLoopAfterDeferredShadingDrawWithoutFog)
{
    GfxDeviceGLES& d = Start();
    // Red under the scene's exp2 fog, green without it.
    const auto solid = [](const char* color)
    {
        return std::string("#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                           "uniform highp mat4 glstate_matrix_mvp;\n"
                           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                           "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = ") +
               color + "; }\n#endif\n";
    };
    SerializedShader parsed = GlslOnePassShader("Test/Fogged");
    SerializedPass forward = parsed.m_SubShaders[0].m_Passes[0];
    forward.m_State.zTest.val = 4.0f;
    forward.m_State.zWrite.val = 1.0f;
    forward.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ForwardBase");
    // Two flat colours, with no lighting involved, so the centre pixel tells directly which fog
    // variant was drawn.
    AddProgram(forward, solid("vec4(0.0, 1.0, 0.0, 1.0)"));
    AddProgram(forward, solid("vec4(1.0, 0.0, 0.0, 1.0)"), {"FOG_EXP2"});
    parsed.m_SubShaders[0].m_Passes = {forward};
    Camera* camera = MakeScene(Material::CreateMaterial(MakeShader(parsed), 0));
    RenderSettings* settings = NewTestObject<RenderSettings>();
    settings->Reset();
    // The settings are in their slot before the fog is set up, and the scene's fog stays enabled
    // through both frames.
    SetManagerInSlot(kManagerRenderSettings, settings);
    settings->SetFogMode(kFogExp2);
    settings->SetFogDensity(0.01f);
    settings->SetFogEnabled(true);

    camera->SetRenderingPath(kRenderPathForwardValue);
    const std::vector<uint8_t> forwardFrame = Frame(d);
    // Shows that the fog keyword does select the red variant. Without this, green in the deferred
    // frame could simply mean that fog never worked.
    EXPECT_EQ(At(forwardFrame, width / 2, height / 2)[0], 255) << "forward draws with the fog";
    camera->SetRenderingPath(kRenderPathDeferredShading);
    const std::vector<uint8_t> frame = Frame(d);
    ASSERT_TRUE(GetLastDeferredLoopStats().ran);
    const uint8_t* clear = At(frame, width / 2, height / 2);
    EXPECT_EQ(clear[0], 0);
    EXPECT_EQ(clear[1], 255) << "the leftover drew without fog";
    // The deferred loop may suspend the fog for its leftovers but has to leave the setting as it
    // found it.
    EXPECT_TRUE(settings->GetFogEnabled()) << "the scene's fog is back";
    SetManagerInSlot(kManagerRenderSettings, nullptr);
}

TEST_F(DeferredGLESTest, TransparentObjectsJoinTheDepthNormalsTextureAfterTheDeferredLoop)
{
    GfxDeviceGLES& d = Start();
    const auto solid = [](const char* color)
    {
        return std::string("#version 300 es\n#ifdef VERTEX\nin highp vec4 _glesVertex;\n"
                           "uniform highp mat4 glstate_matrix_mvp;\n"
                           "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; }\n#endif\n"
                           "#ifdef FRAGMENT\nout mediump vec4 c;\nvoid main() { c = ") +
               color + "; }\n#endif\n";
    };
    // The same tag and value go on the depth-normals shader and on the cube's shader; the match
    // between them decides that this subshader draws the cube.
    const ShaderTag renderType = ShaderTagRegistry::GetOrCreate("RenderType");
    const ShaderTag transparent = ShaderTagRegistry::GetOrCreate("Transparent");
    // The depth-normals shader draws transparent objects red.
    SerializedShader normals = GlslOnePassShader("Test/DepthNormals");
    normals.m_SubShaders[0].m_Tags.tags[renderType] = transparent;
    AddProgram(normals.m_SubShaders[0].m_Passes[0], solid("vec4(1.0, 0.0, 0.0, 1.0)"));
    graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Shader =
        PPtr<Shader>(MakeShader(normals)->GetInstanceID());
    graphics->GetBuiltinShaderSettings(kBuiltinShaderDepthNormals).m_Mode = 1;
    // A transparent cube drawn forward (green) in front of the camera.
    SerializedShader glass = GlslOnePassShader("Test/Glass");
    glass.m_SubShaders[0].m_Tags.tags[renderType] = transparent;
    glass.m_SubShaders[0].m_Passes[0].m_State.m_Tags.tags[kShaderTagLightMode] =
        ShaderTagRegistry::GetOrCreate("ForwardBase");
    AddProgram(glass.m_SubShaders[0].m_Passes[0], solid("vec4(0.0, 1.0, 0.0, 1.0)"));
    Material* material = Material::CreateMaterial(MakeShader(glass), 0);
    // 3000 is the usual queue of transparent objects, which puts the cube after the opaque ones
    // and so outside the deferred loop.
    material->SetCustomRenderQueue(3000);
    Camera* camera = MakeScene(material);
    camera->SetRenderingPath(kRenderPathDeferredShading);
    camera->SetDepthTextureMode(2);
    GetRenderManager().RenderCameras(0);
    // The loop runs although there is no opaque object, so the transparent draw is tested on top
    // of its depth-normals texture.
    ASSERT_TRUE(GetLastDeferredLoopStats().ran);
    RenderTexture* texture = nullptr;
    dynamic_array<Object*> all(kMemTempAlloc);
    Object::FindAllDerivedObjects(TypeOf<RenderTexture>(), all, false);
    for (Object* o : all)
        if (static_cast<RenderTexture*>(o)->GetName() == std::string("Camera DepthNormals"))
            texture = static_cast<RenderTexture*>(o);
    ASSERT_NE(texture, nullptr);
    RenderTexture::SetActive(texture);
    uint8_t corner[4] = {}, centre[4] = {};
    ASSERT_TRUE(d.ReadPixels(0, 0, 1, 1, corner));
    ASSERT_TRUE(d.ReadPixels(texture->GetWidth() / 2, texture->GetHeight() / 2, 1, 1, centre));
    // Red comes from the depth-normals shader. The cube's own shader would have left green here,
    // so the pixel also shows which of the two was used.
    EXPECT_EQ(centre[0], 255) << "the transparent cube in the depth-normals texture";
    EXPECT_EQ(centre[1], 0);
    EXPECT_NEAR(corner[0], 128, 1) << "the neutral normal around it";
    // Lets go of the texture before TearDown cleans up the pool it belongs to.
    RenderTexture::SetActive(nullptr);
}
