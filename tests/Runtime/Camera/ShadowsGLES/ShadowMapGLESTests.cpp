// A directional light's one-cascade shadow map drawn on the OpenGL ES
// device: the map keeps a one-texel border of the cleared depth and holds
// the caster's depth inside, read back by sampling the depth texture into a
// colour target with plain GL. A point light's cube map holds the sample
// caster's distances to the light over the range, on the face of each
// direction, read back face by face.

#include <gtest/gtest.h>

#include <GLES3/gl3.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Camera/CameraLightingAdapter.h"
#include "Runtime/Camera/ShadowMapJob.h"
#include "Runtime/Camera/ShadowUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/TexturesGLES.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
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
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"
#include "tools/sample-data/DeferredShaders.h"

namespace
{
// Reports a fixed 64 by 64 screen, so code that asks the screen manager for a size gets the same
// answer on each run, with no window open.
class SmallScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 64; }
    int GetHeight() const override { return 64; }
};

// Returns the shader's name even when it fails to compile. The failure is recorded by the EXPECT
// and the test goes on, so a broken stage shows up again as a link or draw error further down.
GLuint CompileStage(GLenum type, const char* text)
{
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    EXPECT_EQ(ok, GL_TRUE);
    return s;
}

// Each texel's depth as red, 0..255.
std::vector<uint8_t> ReadDepthTexture(GLuint depthTexture, int width, int height)
{
    static const char* vertex = "#version 300 es\nin vec4 p;\nvoid main() { gl_Position = p; }\n";
    // texelFetch takes whole texel numbers, so no filtering mixes neighbours: the fragment centre
    // 10.5 becomes texel 10. The sampler is marked highp because a sampler2D defaults to lowp in
    // ES, too coarse for depth.
    static const char* fragment = "#version 300 es\nuniform highp sampler2D d;\nout mediump vec4 c;\n"
                                  "void main() { c = vec4(texelFetch(d, ivec2(gl_FragCoord.xy), 0).r, 0.0, 0.0, 1.0); }\n";
    GLuint program = glCreateProgram();
    glAttachShader(program, CompileStage(GL_VERTEX_SHADER, vertex));
    glAttachShader(program, CompileStage(GL_FRAGMENT_SHADER, fragment));
    // An attribute's slot takes effect at link time, so the binding has to come before
    // glLinkProgram. Slot 0 is the one the vertex pointer below feeds.
    glBindAttribLocation(program, 0, "p");
    glLinkProgram(program);
    GLuint color, fbo, buffer, vao;
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    // Eight bits per channel give the 0..255 scale of the result: a depth of 1.0 comes back as
    // 255, and smaller depths round to the nearest step the target can hold.
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    const GLenum drawBuffer = GL_COLOR_ATTACHMENT0;
    glDrawBuffers(1, &drawBuffer);
    // The device has just drawn with its own state. Depth test, scissor, culling, blending or a
    // closed colour mask left over from that could drop or alter the quad, so each is set here.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The viewport has the size of the depth texture, so the fragment at (x, y) reads the texel at
    // (x, y).
    glViewport(0, 0, width, height);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, depthTexture);
    // A depth texture with comparison switched on gives undefined values through a plain
    // sampler2D, so comparison goes off before the draw.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
    // Nearest filtering is required here: with comparison off, a sized depth format under linear
    // filtering counts as incomplete and would not return its contents.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUniform1i(glGetUniformLocation(program, "d"), 0);
    // Four corners of clip space, drawn as a strip of two triangles. The shader's p is a vec4 fed
    // with two floats; GL fills in z 0 and w 1.
    const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // The stride of 8 bytes is two floats, and the null pointer means offset 0 in the buffer bound
    // just above, not client memory.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Keeps one byte in four. The rows follow glReadPixels, bottom row first, so texel (x, y) ends
    // up at y * width + x.
    std::vector<uint8_t> red(size_t(width) * size_t(height));
    for (size_t i = 0; i < red.size(); ++i)
        red[i] = rgba[i * 4];
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &buffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteProgram(program);
    // glGetError reports errors raised since they were last read, so one left behind by the
    // device's own drawing would also fail here.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return red;
}

// Builds the object world, the device and the scene for each test. A test adds casters, calls one
// of the Draw functions, then compares texels read by plain GL with values worked out from
// `header`. Both `header` and `results` are kept as members because the checks and the job request
// use them after the call that made them.
class ShadowMapGLESTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be set before the EGL display is first touched, as Mesa reads it when it picks a
        // driver. The last argument replaces any value already in the environment.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // A fatal failure here leaves SetUp at once, but gtest still runs TearDown, which is why
        // TearDown tests `device` and `header` for null.
        ASSERT_TRUE(EglDisplayAvailable());
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        // Classes are registered between BeginTestObjectWorld and FinishTestObjectWorld, general
        // ones ahead of special ones: Texture before Texture2D and RenderTexture, GameManager
        // before the two settings classes.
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
        // Lifts the LOD limit as far as it goes, so that no subshader is passed over because of
        // its LOD.
        ShaderLab::SetGlobalMaximumLOD(INT_MAX);
        device = CreateGfxDeviceGLESAtLevel(2);
        ASSERT_NE(device, nullptr);
        SetGfxDevice(device);
        SetRealGfxDevice(device);
        // Mesh formats cache declarations of the device they met first.
        CleanupMeshVertexFormatManager();
        InitializeMeshVertexFormatManager();
        CreateGlobalShaderPassContext();
        SetScreenManager(new SmallScreen);
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();
        // Opens one frame that spans the whole test; TearDown closes it with EndFrame before the
        // device is deleted.
        device->BeginFrame();

        quality = NewTestObject<QualitySettings>();
        quality->Reset();
        SetManagerInSlot(kManagerQualitySettings, quality);
        QualitySetting& q = quality->GetCurrentMutable();
        q.shadows = 1;
        // The casters stand around z 10 and the camera at the origin, so 30 units leave them well
        // inside the shadow distance.
        q.shadowDistance = 30;
        // One cascade covers the whole map. Project reads cascades[0] alone and would be wrong for
        // texels that belong to another cascade.
        q.shadowCascades = 1;
        q.shadowProjection = 1;
    }
    void TearDown() override
    {
        // The cull results go first, while the scene and the objects they were gathered from still
        // exist.
        results.reset();
        // Null when no job was started, and also after the point light test, which gives up its
        // reference itself at the end of each case.
        if (header != nullptr)
            header->ReleaseReference();
        Renderer::ProcessPendingRenderers(true);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        // Empties the slot SetUp filled, so that the next test does not find a destroyed object
        // there.
        SetManagerInSlot(kManagerQualitySettings, nullptr);
        UninstallCameraModule();
        ClearManagerContext();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        SetScreenManager(nullptr);
        DestroyGlobalShaderPassContext();
        if (device != nullptr)
            device->EndFrame();
        // Both global pointers are cleared before the delete, so nothing can reach the device
        // through them afterwards.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete device;
        device = nullptr;
        // GetShadowCapabilities returns a reference to shared state that the point light test
        // writes to. Without this line its choice of format would leak into later tests.
        GetShadowCapabilities() = savedShadowCaps;
    }

    // A caster material whose only pass writes depth, culling nothing.
    Material* CasterMaterial()
    {
        // The shader is described as a parsed structure, written to bytes and read back into a
        // Shader, so the material comes through the ordinary loading path rather than being put
        // together by hand.
        SerializedShader parsed = GlslOnePassShader("Test/ShadowCaster");
        SerializedPass& pass = parsed.m_SubShaders[0].m_Passes[0];
        // The light mode tag marks the pass as one for shadow maps; a pass without it would not be
        // picked when casters are drawn.
        pass.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ShadowCaster");
        pass.m_State.zTest.val = 4.0f;
        pass.m_State.zWrite.val = 1.0f;
        pass.m_State.culling.val = 0.0f;
        Shader* shader = NewTestObject<Shader>();
        ReadObjectFromBuffer(*shader, WriteGlslShader("ShadowCaster", parsed, {{GlslColorText("_Color"), {}, ""}}), 0);
        shader->AfterLoad(0);
        return Material::CreateMaterial(shader, 0);
    }
    static Mesh* BoxMesh(const Vector3f& half)
    {
        Mesh* mesh = NewTestObject<Mesh>();
        std::vector<Vector3f> corners;
        // The bits of i choose the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5, binary
        // 101, is (+x, -y, +z). The index table below depends on this numbering.
        for (int i = 0; i < 8; ++i)
            corners.push_back(Vector3f(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z));
        mesh->SetVertices(corners.data(), uint32_t(corners.size()));
        // Two triangles for each side, in the order -z, +z, -y, +y, -x, +x. The first six indices
        // use corners 0 to 3, the ones with bit 2 clear.
        const int32_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                   2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        mesh->SetIndicesFromInt32(faces, 36, 0, 0, true);
        // Culling judges a caster by its bounds, so they have to follow the corners just set.
        mesh->RecalculateBounds();
        return mesh;
    }
    // Makes one game object per caster with a filter and a renderer. Mesh and material are passed
    // in rather than made here, so several casters can share them.
    static void AddCaster(Mesh* mesh, Material* material, const Vector3f& position)
    {
        GameObject* go = MakeTestGameObject("Caster");
        go->GetTransform()->SetPosition(position);
        MeshFilter* filter = NewTestObject<MeshFilter>();
        go->AddComponentInternal(filter);
        MeshRenderer* renderer = NewTestObject<MeshRenderer>();
        go->AddComponentInternal(renderer);
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        renderer->SetCastShadows(1);
        filter->SetSharedMeshObject(mesh);
    }
    // The sample data's caster: depth, or under "SHADOWS_CUBE" distances.
    Material* SampleCasterMaterial()
    {
        SerializedShader parsed = GlslOnePassShader("Test/SampleShadowCaster");
        SerializedPass& pass = parsed.m_SubShaders[0].m_Passes[0];
        pass.m_State.m_Tags.tags[kShaderTagLightMode] = ShaderTagRegistry::GetOrCreate("ShadowCaster");
        pass.m_State.zTest.val = 4.0f;
        pass.m_State.zWrite.val = 1.0f;
        pass.m_State.culling.val = 0.0f;
        Shader* shader = NewTestObject<Shader>();
        // One pass holds two programs. The first has no keyword and the second is listed under
        // SHADOWS_CUBE, so the keyword in force at the draw decides whether depth or distance is
        // written.
        ReadObjectFromBuffer(
            *shader,
            WriteGlslShader("SampleShadowCaster", parsed,
                            {{ShadowCasterProgram(false), {}, ""}, {ShadowCasterProgram(true), {"SHADOWS_CUBE"}, ""}}),
            0);
        shader->AfterLoad(0);
        return Material::CreateMaterial(shader, 0);
    }
    // A directional light straight down, a default camera, culled; then the
    // light's shadow map for the receivers, drawn and finished.
    RenderTexture* DrawSunShadowMap(const MinMaxAABB& receivers)
    {
        Light* sun = NewTestObject<Light>();
        sun->Reset();
        SharedLightData& d = sun->UnshareLightData();
        d.m_Type = kLightDirectional;
        d.m_Shadows.m_Type = 1;
        d.m_Shadows.m_Resolution = 3;
        GameObject* lightObject = MakeTestGameObject("Sun", nullptr, sun);
        // A light shines along its own +Z, and this rotation turns +Z to -Y, straight down. The
        // height of 10 has no effect on a directional light's direction.
        lightObject->GetTransform()->SetPositionAndRotation(
            Vector3f(0, 10, 0), FromToQuaternion(Vector3f(0, 0, 1), Vector3f(0, -1, 0)));
        // The transform was changed after the light was attached, so the light is told by hand
        // before culling reads its direction.
        sun->OnTransformChanged();
        return DrawShadowMap(receivers);
    }
    // The range passed here is also the divisor of the stored distances, so a caller has to divide
    // its expected distances by the same number.
    RenderTexture* DrawPointShadowMap(const Vector3f& position, float range, const MinMaxAABB& receivers)
    {
        Light* point = NewTestObject<Light>();
        point->Reset();
        SharedLightData& d = point->UnshareLightData();
        d.m_Type = kLightPoint;
        d.m_Range = range;
        d.m_Shadows.m_Type = 1;
        MakeTestGameObject("Point", nullptr, point)->GetTransform()->SetPosition(position);
        point->OnTransformChanged();
        return DrawShadowMap(receivers);
    }
    // The one light's map, the scene culled by a default camera.
    RenderTexture* DrawShadowMap(const MinMaxAABB& receivers)
    {

        // The camera keeps its default pose at the origin. It is made after the casters and the
        // light, so its Cull sees all of them.
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        MakeTestGameObject("Camera", nullptr, camera);
        // The request below holds pointers into these results, so they live in the fixture rather
        // than on this function's stack.
        results = std::make_unique<CameraCullResults>();
        camera->Cull(*results);
        const LightCullResults* lights = GetCameraLightCullResults(*results);
        // Each early return gives nullptr for a step that produced nothing: no light, a light
        // without a shadow, or no job. The tests turn that into a failure with ASSERT_NE.
        if (lights == nullptr || lights->activeLights.lights.empty())
            return nullptr;
        // Taking the first light is right because each scene here holds a single one. A test with
        // two lights would have to search for its own.
        const ActiveLight& active = lights->activeLights.lights[0];
        // A negative index means the light is active but was given no shadow; used as it is, it
        // would index far outside shadowEntries.
        if (active.shadowedLightIndex < 0)
            return nullptr;
        ShadowMapJobRequest request;
        request.cullData = static_cast<const ShadowCullData*>(results->shadowCulling);
        request.casters = lights->shadowEntries[size_t(active.shadowedLightIndex)];
        request.lod = &results->lod;
        request.light = &active;
        request.receiverBounds = receivers;
        // The header comes with a reference that the fixture has to release, in TearDown or at the
        // end of a case. Starting a second job without releasing it first would lose the old one.
        header = StartShadowMapJob(request);
        if (header == nullptr)
            return nullptr;
        RenderTexture* map = RenderShadowMap(*header, GetDefaultPassContext());
        // Completes the device's work before the tests go round it and read the texture with plain
        // GL.
        device->Finish();
        return map;
    }
    // A world point under the cascade's matrices: texel x, y and window depth 0..255.
    void Project(const Vector3f& p, int size, int& x, int& y, int& depth) const
    {
        // Multiplies the matrix by (p, 1) row by row, then divides by w below. The caller must
        // have a map drawn, since `header` is null until then.
        const Matrix4x4f& pv = header->cascades[0].projectionView;
        float c[4];
        for (int r = 0; r < 4; ++r)
            c[r] = pv.Get(r, 0) * p.x + pv.Get(r, 1) * p.y + pv.Get(r, 2) * p.z + pv.Get(r, 3);
        // Maps -1..1 to texels: with size 256, -0.5 gives 64 and 0 gives 128. A point right on the
        // +1 edge gives 256, one past the last texel, so callers use points inside the map.
        x = int((0.5f * c[0] / c[3] + 0.5f) * float(size));
        y = int((0.5f * c[1] / c[3] + 0.5f) * float(size));
        // Rounds to the same 8-bit steps as ReadDepthTexture: a clip depth of 0 is 0.5 in the
        // window, 127.5 of 255, and becomes 128.
        depth = int(std::lround((0.5f * c[2] / c[3] + 0.5f) * 255.0f));
    }

    // Owned by the fixture: created in SetUp, deleted in TearDown.
    GfxDeviceGLES* device = nullptr;
    // The initialiser runs when the fixture is constructed, before SetUp makes a device, so this
    // is the state from before the test touched anything.
    ShadowCapabilities savedShadowCaps = GetShadowCapabilities();
    QualitySettings* quality = nullptr;
    std::unique_ptr<CameraCullResults> results;
    ShadowMapJobHeader* header = nullptr;
};

TEST_F(ShadowMapGLESTest, AOneCascadeMapKeepsAClearedBorderAndHoldsTheCasterDepthInside)
{
    // The map is allowed to take either of these two formats, which the header is checked against
    // below; at least one has to be available.
    ASSERT_TRUE(GetGraphicsCaps().renderTextureFormatSupport[1] || GetGraphicsCaps().renderTextureFormatSupport[3]);
    // A wide slab under the camera's view, lit straight from above.
    AddCaster(BoxMesh(Vector3f(40, 0.5f, 40)), CasterMaterial(), Vector3f(0, -2, 10));
    // The slab spans x -40..40 and z -30..50, exactly the receivers' extent, so it would cover the
    // map from edge to edge if no border were kept.
    RenderTexture* map = DrawSunShadowMap(MinMaxAABB(Vector3f(-40, -3, -30), Vector3f(40, -1, 50)));
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(header->cascadeCount, 1);
    ASSERT_TRUE(header->format == 1 || header->format == 3) << header->format;
    ASSERT_TRUE(header->cascades[0].valid);
    const int w = map->GetWidth(), h = map->GetHeight();
    ASSERT_EQ(w, 256);

    const std::vector<uint8_t> depth = ReadDepthTexture(GetGLTextureName(map->GetTextureID()), w, h);
    // ReadDepthTexture changed GL state behind the device's back. The device must forget what it
    // believes is bound before it draws again.
    device->InvalidateState();
    auto at = [&](int x, int y) { return int(depth[size_t(y) * size_t(w) + size_t(x)]); };
    // One counter walks both rows and columns, which relies on the map being square.
    for (int i = 0; i < w; ++i)
    {
        // 255 is the cleared depth of 1.0. The border matters because a lookup beyond the map
        // clamps to its edge texels: cleared, they read as lit, while a caster there would smear
        // its shadow outwards.
        ASSERT_EQ(at(i, 0), 255) << "bottom row " << i;
        ASSERT_EQ(at(i, h - 1), 255) << "top row " << i;
        ASSERT_EQ(at(0, i), 255) << "left column " << i;
        ASSERT_EQ(at(w - 1, i), 255) << "right column " << i;
    }
    // The slab's top face under the cascade's matrices, as window depth.
    int x = 0, y = 0, expected = 0;
    // The slab's centre is at y -2 and its half height is 0.5, so its top is at -1.5. That face is
    // flat and the light vertical, so one expected depth serves for both texels checked below.
    Project(Vector3f(0, -1.5f, 10), w, x, y, expected);
    // Keeps the comparison meaningful: with a tolerance of 3, an expected value of 252 or more
    // would also accept a cleared 255.
    ASSERT_LT(expected, 250);
    EXPECT_NEAR(at(w / 2, h / 2), expected, 3);
    EXPECT_NEAR(at(w / 4, h / 3), expected, 3);
    // The map is a temporary buffer, so it goes back to the pool it came from instead of being
    // destroyed.
    GetRenderBufferManager().ReleaseTempBuffer(map);
}

// Casters sharing one mesh and one material each leave their own footprint,
// under their own transforms, with nothing drawn between them.
TEST_F(ShadowMapGLESTest, CastersSharingMeshAndMaterialEachDrawWhereTheyStand)
{
    Mesh* cube = BoxMesh(Vector3f(1, 1, 1));
    Material* material = CasterMaterial();
    // The boxes cover x -7..-5, -1..1 and 5..7. If a shared mesh and material made the draws reuse
    // one transform, all three would land on one footprint and the others would read as cleared.
    const float xs[3] = {-6, 0, 6};
    for (float x : xs)
        AddCaster(cube, material, Vector3f(x, -2, 10));
    RenderTexture* map = DrawSunShadowMap(MinMaxAABB(Vector3f(-10, -4, 5), Vector3f(10, -1, 15)));
    ASSERT_NE(map, nullptr);
    const int w = map->GetWidth();
    const std::vector<uint8_t> depth = ReadDepthTexture(GetGLTextureName(map->GetTextureID()), w, map->GetHeight());
    device->InvalidateState();
    auto at = [&](int x, int y) { return int(depth[size_t(y) * size_t(w) + size_t(x)]); };
    for (float cx : xs)
    {
        int x = 0, y = 0, expected = 0;
        // The top face again: centre at y -2 plus a half height of 1.
        Project(Vector3f(cx, -1, 10), w, x, y, expected);
        ASSERT_LT(expected, 250);
        EXPECT_NEAR(at(x, y), expected, 3) << "caster at x " << cx;
    }
    for (float gap : {-3.0f, 3.0f})
    {
        int x = 0, y = 0, expected = 0;
        // x -3 and 3 lie two units from the nearest box side, far enough that rounding to a texel
        // cannot touch a caster, so the cleared value is compared exactly.
        Project(Vector3f(gap, -1, 10), w, x, y, expected);
        EXPECT_EQ(at(x, y), 255) << "gap at x " << gap;
    }
    GetRenderBufferManager().ReleaseTempBuffer(map);
}

// One face of a cube render texture read back as floats: red, green, blue,
// alpha per texel (a float target reads as it is, RGBA8 over 255).
std::vector<float> ReadCubeFace(GLuint cube, int face, int size, bool rgba8)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    // The six face constants are consecutive, so adding the index selects the face: 3 gives
    // negative Y.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), cube,
                           0);
    // A float colour target can only be rendered to where the driver offers it, so an unsupported
    // format shows up here rather than as odd texels.
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    std::vector<float> out(size_t(size) * size_t(size) * 4);
    // GL ES accepts RGBA bytes for a normalised target and RGBA floats for a float one, so the
    // read type has to follow the format.
    if (rgba8)
    {
        std::vector<uint8_t> bytes(out.size());
        glReadPixels(0, 0, size, size, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = float(bytes[i]) / 255.0f;
    }
    else
        glReadPixels(0, 0, size, size, GL_RGBA, GL_FLOAT, out.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    return out;
}

// Six boxes around a point light, one on each axis at its own distance:
// each face's centre holds that box's near side over the range (in red for
// a float map; rounded red plus the rest in green, alpha 0, for RGBA8), its
// corner the cleared 1.
TEST_F(ShadowMapGLESTest, APointLightsCubeMapHoldsEachDirectionsCasterDistanceOverTheRange)
{
    // `format0` goes into the shadow capabilities before the draw; `format` is the number the
    // job's header must then report.
    struct Case
    {
        bool format0;
        int format;
    };
    for (const Case& c : {Case{false, 14}, Case{true, 0}})
    {
        SCOPED_TRACE(c.format0 ? "format 0" : "float format");
        GetShadowCapabilities().pointLightShadowsUseFormat0 = c.format0;
        const Vector3f light(0, 0, 10);
        const float range = 10;
        // +X, -X, +Y, -Y, +Z, -Z: the cube map's face order.
        const Vector3f axes[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                  Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
        Mesh* box = BoxMesh(Vector3f(0.5f, 0.5f, 0.5f));
        Material* material = SampleCasterMaterial();
        float nearSide[6];
        for (int f = 0; f < 6; ++f)
        {
            // Gives 2.0, 2.8, 3.6, 4.4, 5.2 and 6.0, or 0.2 to 0.6 over the range of 10. No two
            // faces share a value, so swapped faces fail.
            nearSide[f] = 2.0f + 0.8f * float(f);
            // The centre is half a box beyond the near side: face 0 has its box centred 2.5 along
            // +X, with the side towards the light at 2.
            AddCaster(box, material, light + axes[f] * (nearSide[f] + 0.5f));
        }
        RenderTexture* map =
            DrawPointShadowMap(light, range, MinMaxAABB(light - Vector3f(8, 8, 8), light + Vector3f(8, 8, 8)));
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(header->isCube);
        EXPECT_EQ(header->format, c.format);
        EXPECT_EQ(map->GetDimension(), kTexDimCube);
        const int size = map->GetWidth();
        // The centre texel lies about 1/size off the axis. At 16 that is 0.0625, still inside the
        // farthest box, whose near side spans 0.5 / 6, about 0.083, to either side.
        ASSERT_GE(size, 16);
        for (int f = 0; f < 6; ++f)
        {
            const std::vector<float> texels = ReadCubeFace(GetGLTextureName(map->GetTextureID()), f, size, c.format0);
            // Four floats per texel: for size 16 the offset is (8 * 16 + 8) * 4 = 544.
            const float* centre = &texels[(size_t(size / 2) * size_t(size) + size_t(size / 2)) * 4];
            const float* corner = &texels[0];
            // Undoes the two-channel encoding. A value of 0.28 is 71.4 of 255: red holds 71, green
            // the remaining 0.4 plus 0.5, and 71 / 255 + 0.4 / 255 gives 0.28 back.
            const float stored = c.format0 ? centre[0] + (centre[1] - 0.5f) / 255.0f : centre[0];
            // The centre texel looks a half texel off the axis.
            EXPECT_NEAR(stored, nearSide[f] / range, 0.003f) << "face " << f;
            // Alpha 0 marks the RGBA8 encoding; red-only float reads 1.
            EXPECT_EQ(centre[3], c.format0 ? 0.0f : 1.0f) << "face " << f;
            // Texel 0 looks along the cube's diagonal. Even the nearest box reaches just a quarter
            // of the way from centre to edge, so nothing is drawn there.
            EXPECT_EQ(corner[0], 1.0f) << "face " << f << ": cleared";
            EXPECT_EQ(corner[3], 1.0f) << "face " << f << ": cleared";
        }
        device->InvalidateState();
        GetRenderBufferManager().ReleaseTempBuffer(map);
        // The second case reuses the fixture, so this case's results and reference are dropped
        // here. Setting `header` to null stops TearDown from releasing it twice.
        results.reset();
        header->ReleaseReference();
        header = nullptr;
        // Removes the light, camera and boxes; otherwise the next case could find the old light
        // first in the list.
        DestroyRootHierarchies();
    }
}
} // namespace
