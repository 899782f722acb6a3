// The sample folder's UI toolkit shaders in the player on Mesa: the name
// map finds the alpha-blend shader, its premultiplied twin and the two
// clip variants, each compiled for OpenGL ES 2 and 3; drawn full-screen
// quads blend by vertex alpha, and the hard clip leaves the pixels outside
// its rectangle at the clear colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/GfxDevice/OpenGLES/GLESDeviceFactory.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "platform/process/ProcessArguments.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleData.h"

namespace
{
int g_Api = 3;

bool BootSample(const std::string& folder, const std::string& app)
{
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    InstallGLESDeviceFactory();
    GfxDevicePlatformQueries q;
    q.selectedRenderingAPI = [] { return g_Api; };
    SetGfxDevicePlatformQueries(q);
    const char* argv[] = {"zazav"};
    SetProcessArguments(1, argv);
    PlayerPreInitialize();
    return PlayerInitEngineNoGraphics(folder.c_str(), app.c_str()) && PlayerInitEngineGraphics();
}

TEST(SampleUiShaders, TheToolkitsShadersAreFoundByNameAndCompile)
{
    ScratchFolder scratch("zz_ui_shaders");
    const std::string app = scratch.Path();
    const std::string folder = app + "/Data";
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;
    for (int api : {2, 3})
    {
        SCOPED_TRACE(api);
        g_Api = api;
        ChildResult r = RunInChild(
            [folder, app]
            {
                CHILD_CHECK(BootSample(folder, app));
                for (const char* name : {"Kite/Transparent Colored", "Kite/Premultiplied Colored",
                                         "Kite/Transparent Colored Clip", "Kite/Transparent Colored SoftClip"})
                {
                    Shader* shader = GetScriptMapper()->FindShader(name);
                    CHILD_CHECK(shader != nullptr);
                    CHILD_CHECK(shader->IsSupported());
                    CHILD_CHECK(std::string(shader->GetName()) == name);
                }
                CHILD_CHECK(GetScriptMapper()->FindShader("Kite/Transparent Colored Soft") == nullptr);
                PlayerCleanup();
                PlayerPostCleanup();
                return 0;
            });
        EXPECT_EQ(r.status, 0) << r.output;
        for (const char* absent : {"Shader Unsupported", "failed compiling", "GLSL compilation failed", "GLSL link failed"})
            EXPECT_EQ(r.output.find(absent), std::string::npos) << absent << "\n" << r.output;
    }
}
// A full-screen quad in clip space (identity matrices) of one vertex colour.
void Quad(Material& material, float r, float g, float b, float a)
{
    material.SetPass(0, *GetGlobalShaderPassContextPtr(), 0);
    GfxDevice& d = GetGfxDevice();
    d.ImmediateBegin(kPrimitiveTriangleStrip);
    d.ImmediateColor(r, g, b, a);
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& c : corners)
    {
        d.ImmediateTexCoordAll((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f, 0);
        d.ImmediateVertex(c[0], c[1], 0);
    }
    d.ImmediateEnd();
}

bool Near(const uint8_t* p, int r, int g, int b, int tolerance)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

TEST(SampleUiShaders, QuadsBlendByTheirAlphaAndTheHardClipKeepsOutsidePixels)
{
    ScratchFolder scratch("zz_ui_shader_pixels");
    const std::string app = scratch.Path();
    const std::string folder = app + "/Data";
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;
    g_Api = 3;
    ChildResult r = RunInChild(
        [folder, app]
        {
            CHILD_CHECK(BootSample(folder, app));
            Material* blend = Material::CreateMaterial(GetScriptMapper()->FindShader("Kite/Transparent Colored"), 0);
            Material* clip =
                Material::CreateMaterial(GetScriptMapper()->FindShader("Kite/Transparent Colored Clip"), 0);
            CHILD_CHECK(blend != nullptr && clip != nullptr);
            const int w = 64, h = 64;
            RenderTexture* target = GetTemporaryRenderTexture(w, h, 0, 0, 0, 1);
            CHILD_CHECK(target != nullptr);
            GfxDevice& device = GetGfxDevice();
            RenderTexture::SetActive(target);
            device.SetViewport(RectInt{0, 0, w, h});
            Matrix4x4f identity;
            identity.SetIdentity();
            device.SetWorldMatrix(identity);
            device.SetViewMatrix(identity);
            device.SetProjectionMatrix(identity);
            const float black[4] = {0, 0, 0, 1};
            uint8_t p[4] = {};

            device.Clear(kGfxClearAll, black, 1.0f, 0);
            Quad(*blend, 1, 0, 0, 1);
            Quad(*blend, 0, 0, 1, 0.5f);
            CHILD_CHECK(device.ReadPixels(w / 2, h / 2, 1, 1, p) && Near(p, 128, 0, 128, 1));
            device.Clear(kGfxClearAll, black, 1.0f, 0);
            Quad(*blend, 0, 0, 1, 0.5f);
            Quad(*blend, 1, 0, 0, 1);
            CHILD_CHECK(device.ReadPixels(w / 2, h / 2, 1, 1, p) && Near(p, 255, 0, 0, 0));

            // The clip rectangle is the left half: centre (-0.5, 0), half
            // size (0.5, 1), mapped to -1 .. 1 as the draw call maps it.
            const float scale[2] = {2.0f, 1.0f}, offset[2] = {1.0f, 0.0f};
            clip->SetTextureScaleAndOffset(FastPropertyName("_MainTex").index, scale, offset);
            device.Clear(kGfxClearAll, black, 1.0f, 0);
            Quad(*clip, 1, 0, 0, 1);
            CHILD_CHECK(device.ReadPixels(w / 4, h / 2, 1, 1, p) && Near(p, 255, 0, 0, 0));
            CHILD_CHECK(device.ReadPixels(w * 3 / 4, h / 2, 1, 1, p) && Near(p, 0, 0, 0, 0));
            RenderTexture::SetActive(nullptr);
            ReleaseTemporaryRenderTexture(target);
            PlayerCleanup();
            PlayerPostCleanup();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}
} // namespace
