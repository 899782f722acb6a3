// A directional light's one-cascade shadow map of 2,000 cube casters (one
// mesh, one depth-writing shader) through StartShadowMapJob and
// RenderShadowMap on the OpenGL ES device on Mesa, against a raw OpenGL ES
// depth-only loop drawing the same cubes into a depth texture of the same
// size with the same program text and the cascade's matrix. Both wait for
// the map with glFinish; the camera's culling is done once, outside. Both
// report the share of texels their casters covered, which must agree.

#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraLightingAdapter.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/TexturesGLES.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "platform/gles/EglContext.h"
#include "platform/gles/GlesDisplay.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
// At 50 columns, 2,000 casters make 40 full rows. Both benchmarks loop over this count and report
// it as items per iteration, so changing it changes both sides together.
const int kCasters = 2000;
const int kColumns = 50;
// Half a cube's edge. Cubes 0.4 wide on a 0.5 grid leave a gap of 0.1, so neighbours never touch.
const float kHalf = 0.2f;
// Corner numbers follow the bit order of CubeCorners. The entries are 16 bits wide because the raw
// loop uploads the table as it is and draws it as GL_UNSIGNED_SHORT, while the engine mesh gets a
// widened copy.
const uint16_t kCubeFaces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                 2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};

bool SilentConsole(int, const char*, va_list)
{
    return true;
}

// Forwards to the main GLES display on each call and keeps no size of its own, so it can be asked
// only while that display exists. The scene installs it after the device has been created.
class ShadowBenchScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return GetMainGlesDisplay()->Width(); }
    int GetHeight() const override { return GetMainGlesDisplay()->Height(); }
};

// A 50 x 40 grid in front of the camera, half a unit apart, all in view.
Vector3f CasterPosition(int i)
{
    // Caster 0 lands at (-12.25, -3, 20). Caster 1999 is column 49 of row 39 and lands at (12.25,
    // -3, 39.5), which makes the first and last casters opposite corners of the grid.
    return Vector3f(0.5f * float(i % kColumns) - 12.25f, -3.0f, 20.0f + 0.5f * float(i / kColumns));
}

// Builds eight corners as 24 packed floats. Bits 0, 1 and 2 of the corner number choose the sign
// of x, y and z, so corner 5 (binary 101) is (0.2, -0.2, 0.2).
std::vector<float> CubeCorners()
{
    std::vector<float> corners;
    for (int i = 0; i < 8; ++i)
    {
        corners.push_back(i & 1 ? kHalf : -kHalf);
        corners.push_back(i & 2 ? kHalf : -kHalf);
        corners.push_back(i & 4 ? kHalf : -kHalf);
    }
    return corners;
}

// Builds the engine world, the casters, the light and one culled camera view, then keeps a request
// that can be replayed for each shadow map. The request holds pointers into results, so results
// must neither be replaced nor culled again while the request is in use. An early return leaves
// ready false, and both benchmarks then skip.
struct ShadowScene
{
    GfxDeviceGLES* device = nullptr;
    std::unique_ptr<CameraCullResults> results;
    ShadowMapJobRequest request;
    bool ready = false;

    ShadowScene()
    {
        // Mesa reads this variable when its driver loads, so it has to be set before the first EGL
        // call. It forces the software rasteriser, which keeps both sides on the same renderer.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        if (!EglDisplayAvailable())
            return;
        SetConsoleHook(SilentConsole);
        // The registries come before everything that looks names up in them, such as the LightMode
        // tag created further down.
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RenderTexture::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        GraphicsSettings::RegisterClass();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        RegisterLightingModuleClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        device = CreateGfxDeviceGLESAtLevel(2);
        // Without a device nothing below can run, and ready is still false at this point.
        if (device == nullptr)
            return;
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        CreateGlobalShaderPassContext();
        SetScreenManager(new ShadowBenchScreen);
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        device->BeginFrame();

        QualitySettings* quality = NewTestObject<QualitySettings>();
        quality->Reset();
        SetManagerInSlot(kManagerQualitySettings, quality);
        // One cascade means that cascades[0] holds the matrix of the whole map, which the raw loop
        // relies on. The distance of 60 reaches past the last caster row at z = 39.5.
        QualitySetting& q = quality->GetCurrentMutable();
        q.shadows = 1;
        q.shadowDistance = 60;
        q.shadowCascades = 1;
        q.shadowProjection = 1;

        SerializedShader parsed = GlslOnePassShader("Bench/ShadowCaster");
        SerializedPass& pass = parsed.m_SubShaders[0].m_Passes[0];
        // The LightMode tag marks this pass as the one that draws shadow casters.
        pass.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ShadowCaster");
        // The depth state is set here for the engine and again through glDepthFunc and glDepthMask
        // in the raw loop. A change to one needs the same change in the other, or the two
        // coverages stop being comparable.
        pass.m_State.zTest.val = 4.0f;
        pass.m_State.zWrite.val = 1.0f;
        Shader* shader = NewTestObject<Shader>();
        // The parsed shader is written to bytes and read back into the object, so it is filled the
        // way a loaded shader is. AfterLoad must follow the read, and the material is made after
        // both.
        ReadObjectFromBuffer(*shader, WriteGlslShader("ShadowCaster", parsed, {{GlslColorText("_Color"), {}, ""}}), 0);
        shader->AfterLoad(0);
        Material* material = Material::CreateMaterial(shader, 0);

        Mesh* mesh = NewTestObject<Mesh>();
        const std::vector<float> c = CubeCorners();
        std::vector<Vector3f> corners;
        for (size_t i = 0; i < c.size(); i += 3)
            corners.push_back(Vector3f(c[i], c[i + 1], c[i + 2]));
        mesh->SetVertices(corners.data(), uint32_t(corners.size()));
        int32_t faces[36];
        for (int i = 0; i < 36; ++i)
            faces[i] = kCubeFaces[i];
        mesh->SetIndicesFromInt32(faces, 36, 0, 0, true);
        // Bounds are computed from the vertices, so this follows SetVertices. Culling needs them
        // to place each caster.
        mesh->RecalculateBounds();
        // All casters share one mesh and one material and differ just in position, so the raw loop
        // can reproduce them with a single program and vertex buffer.
        for (int i = 0; i < kCasters; ++i)
        {
            GameObject* go = MakeTestGameObject("Caster");
            go->GetTransform()->SetPosition(CasterPosition(i));
            MeshFilter* filter = NewTestObject<MeshFilter>();
            go->AddComponentInternal(filter);
            MeshRenderer* renderer = NewTestObject<MeshRenderer>();
            go->AddComponentInternal(renderer);
            renderer->SetMaterialCount(1);
            renderer->SetMaterial(material->GetInstanceID(), 0);
            renderer->SetCastShadows(1);
            filter->SetSharedMeshObject(mesh);
        }

        Light* sun = NewTestObject<Light>();
        sun->Reset();
        SharedLightData& d = sun->UnshareLightData();
        d.m_Type = kLightDirectional;
        d.m_Shadows.m_Type = 1;
        d.m_Shadows.m_Resolution = 3;
        GameObject* lightObject = MakeTestGameObject("Sun", nullptr, sun);
        // Turns the light's forward axis, +Z, to point along -Y, so it shines straight down on the
        // flat grid.
        lightObject->GetTransform()->SetPositionAndRotation(
            Vector3f(0, 10, 0), FromToQuaternion(Vector3f(0, 0, 1), Vector3f(0, -1, 0)));
        sun->OnTransformChanged();

        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        MakeTestGameObject("Camera", nullptr, camera);
        results = std::make_unique<CameraCullResults>();
        // Culling runs once here, outside any timed loop. Everything the request needs is taken
        // from this one result.
        camera->Cull(*results);
        const LightCullResults* lights = GetCameraLightCullResults(*results);
        if (lights == nullptr || lights->activeLights.lights.empty())
            return;
        // The sun is the sole light in the scene, so the first active light is the one to use. A
        // negative shadowedLightIndex means it received no shadow entry; otherwise the index
        // selects its caster list in shadowEntries.
        const ActiveLight& active = lights->activeLights.lights[0];
        if (active.shadowedLightIndex < 0)
            return;
        request.cullData = static_cast<const ShadowCullData*>(results->shadowCulling);
        request.casters = lights->shadowEntries[size_t(active.shadowedLightIndex)];
        request.lod = &results->lod;
        request.light = &active;
        // The first and last casters span the grid, and one unit of padding on each side takes in
        // the cubes' own size. The box runs from (-13.25, -4, 19) to (13.25, -2, 40.5).
        const Vector3f first = CasterPosition(0), last = CasterPosition(kCasters - 1);
        request.receiverBounds = MinMaxAABB(first - Vector3f(1, 1, 1), last + Vector3f(1, 1, 1));
        ready = true;
    }
};

// The scene is built on the first call, by whichever benchmark runs first, and both then share it.
// The build therefore happens before that benchmark's timed loop.
ShadowScene& GetShadowScene()
{
    static ShadowScene scene;
    return scene;
}

// The caller attaches the returned shader object. The null length array tells GL that the source
// ends at its terminating zero.
GLuint CompileShadowStage(GLenum type, const std::string& text)
{
    GLuint s = glCreateShader(type);
    const char* source = text.c_str();
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    return s;
}

// The share of a square depth texture's texels nearer than the clear value,
// read by sampling it into a colour target.
double DepthCoverage(GLuint depthTexture, int size)
{
    const std::string vertex = "#version 300 es\nin vec4 p;\nvoid main() { gl_Position = p; }\n";
    // The colour target has the same size as the depth texture, so each fragment fetches exactly
    // the texel at its own pixel, without filtering or scaling.
    const std::string fragment = "#version 300 es\nuniform highp sampler2D d;\nout mediump vec4 c;\n"
                                 "void main() { c = vec4(texelFetch(d, ivec2(gl_FragCoord.xy), 0).r); }\n";
    GLuint program = glCreateProgram();
    glAttachShader(program, CompileShadowStage(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, CompileShadowStage(GL_FRAGMENT_SHADER, fragment));
    // An attribute location takes effect at link time, so it must be bound before glLinkProgram.
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    GLuint color, fbo, buffer, vao;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size, size);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &drawBuffer);
    // The caller's pass may have left any of these on. Depth testing, scissoring, culling,
    // blending or a closed colour mask could each drop or alter the quad's fragments and spoil the
    // count.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(0, 0, size, size);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    // A shadow map may be set up for comparison sampling, which gives undefined results through a
    // plain sampler2D. Nearest filtering is needed as well, since OpenGL ES treats a depth texture
    // with linear filtering and no comparison as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUniform1i(glGetUniformLocation(program, "d"), 0);
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // Two floats feed a vec4 attribute, and GL fills in z = 0 and w = 1, so the strip covers the
    // whole viewport.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4);
    glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    size_t covered = 0;
    // The clear depth of 1.0 is stored as 255 in the 8-bit target, so a lower value counts as
    // covered. A depth above about 0.998 also rounds to 255 and counts as clear.
    for (size_t i = 0; i < rgba.size(); i += 4)
        covered += rgba[i] < 255 ? 1 : 0;
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &buffer);
    // The depth texture itself stays alive because it belongs to the caller. Framebuffer 0 is left
    // bound and much other state is changed, so the engine device must be told to invalidate its
    // state afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteProgram(program);
    return double(covered) / double(size_t(size) * size_t(size));
}

// One shadow map through the engine; returns the casters its items drew,
// and the map's size, cascade matrix and coverage when asked.
int DrawEngineShadowMap(ShadowScene& scene, int* size = nullptr, Matrix4x4f* projectionView = nullptr,
                        double* coverage = nullptr)
{
    // A null header returns 0 and leaves the outputs untouched. The raw benchmark relies on this
    // when it checks whether size is still 0.
    ShadowMapJobHeader* header = StartShadowMapJob(scene.request);
    if (header == nullptr)
        return 0;
    RenderTexture* map = RenderShadowMap(*header, GetDefaultPassContext());
    int drawn = 0;
    // One item can cover several casters, so the counts are summed rather than the items. The list
    // describes the latest render and must be read before another one starts.
    for (const ShadowMapItemRecord& item : GetLastShadowMapItems())
        drawn += item.casterCount;
    if (map != nullptr)
    {
        // Waits for the GPU, so that the timed call covers the drawing and not just its
        // submission.
        glFinish();
        if (size != nullptr)
            *size = map->GetWidth();
        if (coverage != nullptr)
        {
            *coverage = DepthCoverage(GetGLTextureName(map->GetTextureID()), map->GetWidth());
            // DepthCoverage called GL directly, behind the device's back. Without this the device
            // could skip state changes it believes are already in place.
            scene.device->InvalidateState();
        }
        // The map is a pooled temporary buffer, so its size and coverage are read before it goes
        // back.
        GetRenderBufferManager().ReleaseTempBuffer(map);
    }
    // The matrix is copied out before the reference is released, since the header may not outlive
    // that call.
    if (projectionView != nullptr)
        *projectionView = header->cascades[0].projectionView;
    header->ReleaseReference();
    return drawn;
}

void BM_EngineShadowMap(benchmark::State& state)
{
    ShadowScene& scene = GetShadowScene();
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL ES device or no shadowed light");
        return;
    }
    int drawn = 0;
    for (auto _ : state)
        drawn = DrawEngineShadowMap(scene);
    // Coverage costs a readback, so it is measured on one extra map after the timed loop.
    double coverage = 0;
    DrawEngineShadowMap(scene, nullptr, nullptr, &coverage);
    state.counters["casters"] = drawn;
    state.counters["covered"] = coverage;
    state.SetItemsProcessed(int64_t(state.iterations()) * kCasters);
}
BENCHMARK(BM_EngineShadowMap)->Unit(benchmark::kMillisecond);

// The caster's program text, split the way the device splits it.
GLuint RawCasterProgram()
{
    const std::string text = GlslColorText("_Color");
    // GLSL requires the version directive to come first, so the stage define has to go between
    // that line and the body. Without a newline, npos + 1 wraps to 0 and the whole text becomes
    // the body.
    const size_t line = text.find('\n') + 1;
    const std::string version = text.substr(0, line), body = text.substr(line);
    GLuint program = glCreateProgram();
    glAttachShader(program, CompileShadowStage(GL_VERTEX_SHADER, version + "#define VERTEX\n" + body));
    glAttachShader(program, CompileShadowStage(GL_FRAGMENT_SHADER, version + "#define FRAGMENT\n" + body));
    // Location 0 matches the vertex array set up by the raw benchmark and must be bound before
    // linking.
    glBindAttribLocation(program, 0, "_glesVertex");
    glLinkProgram(program);
    return program;
}

void BM_RawGLESDepthOnly(benchmark::State& state)
{
    ShadowScene& scene = GetShadowScene();
    if (!scene.ready)
    {
        state.SkipWithError("no OpenGL ES device or no shadowed light");
        return;
    }
    // The engine's map once, for its size and matrix; then own the pipeline.
    int size = 0;
    Matrix4x4f projectionView;
    // If no map was drawn, size stays 0 and the check below stops the run before the matrix is
    // used.
    DrawEngineShadowMap(scene, &size, &projectionView);
    if (size == 0)
    {
        state.SkipWithError("the engine drew no shadow map");
        return;
    }
    scene.device->InvalidateState();
    const GLuint program = RawCasterProgram();
    const GLint mvpLocation = glGetUniformLocation(program, "glstate_matrix_mvp");
    GLuint depth, fbo, buffers[2], vao;
    glGenTextures(1, &depth);
    glBindTexture(GL_TEXTURE_2D, depth);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, size, size);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has no colour attachment, so colour output and reading are both turned off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    glGenBuffers(2, buffers);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    const std::vector<float> corners = CubeCorners();
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(float)), corners.data(), GL_STATIC_DRAW);
    // The element buffer binding is stored in the vertex array object, so the vertex array has to
    // be bound first.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kCubeFaces, kCubeFaces, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
    // The matrices are multiplied before timing starts, so the loop measures uploads and draws.
    // Casters have no rotation or scale, so a translation is their whole model matrix.
    std::vector<Matrix4x4f> mvps(kCasters);
    for (int i = 0; i < kCasters; ++i)
    {
        Matrix4x4f model;
        model.SetTranslate(CasterPosition(i));
        MultiplyMatrices4x4(projectionView, model, mvps[size_t(i)]);
    }
    // Nothing inside the loop changes this state, so setting it once is enough. The depth mask
    // must stay on because glClear obeys it too.
    glViewport(0, 0, size, size);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    const float color[4] = {1, 1, 1, 1};
    for (auto _ : state)
    {
        glClearDepthf(1.0f);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUseProgram(program);
        glUniform4fv(glGetUniformLocation(program, "_Color"), 1, color);
        for (int i = 0; i < kCasters; ++i)
        {
            // Matrices are stored by column, as GL expects, so no transpose is asked for. Each
            // cube gets its own upload and draw call, and the null pointer is offset 0 in the
            // bound index buffer.
            glUniformMatrix4fv(mvpLocation, 1, GL_FALSE, mvps[size_t(i)].GetPtr());
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    state.counters["casters"] = kCasters;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    state.counters["covered"] = DepthCoverage(depth, size);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, buffers);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &depth);
    glDeleteProgram(program);
    // The raw calls replaced the program, bindings and raster state, so the device must forget
    // what it cached before the engine draws again.
    scene.device->InvalidateState();
    state.SetItemsProcessed(int64_t(state.iterations()) * kCasters);
}
BENCHMARK(BM_RawGLESDepthOnly)->Unit(benchmark::kMillisecond);
} // namespace
