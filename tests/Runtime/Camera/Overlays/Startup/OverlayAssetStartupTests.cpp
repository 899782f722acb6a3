// The sample folder's own overlay assets in the player on Mesa: the shader
// name map and the graphics settings find the GUI-texture, halo and flare
// shaders supported on OpenGL ES 2 and 3, the built-in resources hold the splash's engine logo
// (texture and sprite) and the development watermark, and a GUI texture
// drawn through the sample's shader puts the texture's own colour on screen.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Runtime/Camera/GUIElements.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GLESDeviceFactory.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/SplashScreen.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture2D.h"
#include "platform/process/ProcessArguments.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleData.h"

namespace
{
// The shell's screen, which this boot has not.
class FixedScreen final : public ScreenManager
{
public:
    int GetWidth() const override { return 128; }
    int GetHeight() const override { return 96; }
};

// The OpenGL ES level the device is made at: 3, or 2 as the shell's run.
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

Shader* BuiltinShader(int slot)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return nullptr;
    Object* o = DereferenceInstanceID(settings->GetBuiltinShaderSettings(slot).GetShaderInstanceID());
    return o != nullptr && o->Is<Shader>() ? static_cast<Shader*>(o) : nullptr;
}

double g_Now = 0;
double SplashNow()
{
    return g_Now;
}

template <class T> T* Builtin(const char* name)
{
    Object* o = GetBuiltinResourceManager().GetResource(TypeOf<T>(), name);
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

TEST(OverlayAssetStartup, TheSampleFolderProvidesTheOverlayShadersAndSplashImages)
{
    ScratchFolder scratch("zz_overlay_assets");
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
            Shader* gui = GetScriptMapper()->FindShader("Hidden/Internal-GUITexture");
            CHILD_CHECK(gui != nullptr && gui->IsSupported());
            Shader* halo = BuiltinShader(kBuiltinShaderLightHalo);
            Shader* flare = BuiltinShader(kBuiltinShaderLensFlare);
            CHILD_CHECK(halo != nullptr && halo->IsSupported() && std::string(halo->GetName()) == "Hidden/Internal-Halo");
            CHILD_CHECK(flare != nullptr && flare->IsSupported() &&
                        std::string(flare->GetName()) == "Hidden/Internal-Flare");

            // The splash's logo sprite covers its whole texture; the
            // watermark is a texture of its own.
            Sprite* logo = Builtin<Sprite>("ZazavSplash-cube.png");
            Texture2D* logoTexture = Builtin<Texture2D>("ZazavSplash-cube.png");
            Texture2D* watermark = Builtin<Texture2D>("ZazavWaterMark-dev.png");
            CHILD_CHECK(logo != nullptr && logoTexture != nullptr && watermark != nullptr);
            CHILD_CHECK(logo->GetRenderData().GetTexture() == logoTexture);
            CHILD_CHECK(logo->m_Rect.width == float(logoTexture->GetDataWidth()) &&
                        logo->m_Rect.height == float(logoTexture->GetDataHeight()));
            CHILD_CHECK(watermark->GetDataWidth() == 64 && watermark->GetDataHeight() == 16);

            // The watermark's inside (230, 230, 230, 160) drawn with the
            // neutral colour over black: blended by its alpha.
            // Pixel space is the screen's: the target has its size.
            SetScreenManager(new FixedScreen); // owned by the screen slot from here
            const int w = GetScreenManager().GetWidth(), h = GetScreenManager().GetHeight();
            CHILD_CHECK(w >= 64 && h >= 64);
            RenderTexture* target = GetTemporaryRenderTexture(w, h, 0, 0, 0, 1);
            CHILD_CHECK(target != nullptr);
            GfxDevice& device = GetGfxDevice();
            const float black[4] = {0, 0, 0, 1};
            RenderTexture::SetActive(target);
            device.SetViewport(RectInt{0, 0, w, h});
            device.Clear(kGfxClearAll, black, 1.0f, 0);
            DrawScreenPixelGUITexture(GUIRect{0, 0, 64, 16}, *watermark, ColorRGBA32(128, 128, 128, 128));
            uint8_t pixel[4] = {};
            CHILD_CHECK(device.ReadPixels(32, 8, 1, 1, pixel));
            const int expected = 230 * 160 / 255;
            CHILD_CHECK(std::abs(int(pixel[0]) - expected) <= 4 && std::abs(int(pixel[2]) - expected) <= 4);
            CHILD_CHECK(device.ReadPixels(32, 40, 1, 1, pixel));
            CHILD_CHECK(pixel[0] == 0);
            RenderTexture::SetActive(nullptr);
            ReleaseTemporaryRenderTexture(target);
            SetScreenManager(nullptr);
            PlayerCleanup();
            PlayerPostCleanup();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
    for (const char* absent : {"Shader Unsupported", "failed compiling", "GLSL compilation failed", "GLSL link failed",
                               "could not be loaded from the resource file", "DrawGUITexture: texture is null"})
        EXPECT_EQ(r.output.find(absent), std::string::npos) << absent << "\n" << r.output;
    }
}

// With the splash on, the sample's engine logo is the one logo: shown alone
// for 2 s, and drawn over the cleared background at 0.8 of the centred logo
// area.
TEST(OverlayAssetStartup, TheSplashShowsTheSampleEngineLogo)
{
    ScratchFolder scratch("zz_overlay_splash");
    const std::string app = scratch.Path();
    const std::string folder = app + "/Data";
    SampleDataOptions options;
    options.splashScreen = true;
    ChildResult written = WriteSampleInChild(folder, options);
    ASSERT_EQ(written.status, 0) << written.output;
    ChildResult r = RunInChild(
        [folder, app]
        {
            CHILD_CHECK(BootSample(folder, app));
            CHILD_CHECK(IsSplashScreenEnabled());
            SetScreenManager(new FixedScreen); // owned by the screen slot from here
            // Light logos on the dark background, so the logo stands out.
            GetPlayerSettings().GetSplashScreenSettings().m_SplashScreenLogoStyle = 1;
            SetSplashScreenClock(&SplashNow);
            g_Now = 10;
            BeginSplashScreen();
            const SplashScreenState& state = GetSplashScreenState();
            CHILD_CHECK(state.phase == kSplashShowingLogos);
            CHILD_CHECK(state.engineLogo == Builtin<Sprite>("ZazavSplash-cube.png"));
            CHILD_CHECK(state.logoTexture == Builtin<Texture2D>("ZazavSplash-cube.png"));
            CHILD_CHECK(state.phaseDuration == 2.0f && !state.engineLogoBelow);

            const int w = 128, h = 96;
            RenderTexture* target = GetTemporaryRenderTexture(w, h, 0, 0, 0, 1);
            CHILD_CHECK(target != nullptr);
            // A frame of our own, so that the splash's own begin does not
            // reset the viewport to the back buffer's.
            GetGfxDevice().BeginFrame();
            RenderTexture::SetActive(target);
            GetGfxDevice().SetViewport(RectInt{0, 0, w, h});
            g_Now = 11; // past the fade-in
            DrawSplashScreen(true);
            std::vector<uint8_t> pixels(size_t(w) * h * 4);
            CHILD_CHECK(GetGfxDevice().ReadPixels(0, 0, w, h, pixels.data()));
            // A 128 x 96 screen's logo area is (8, 0, 112, 96); the logo, 0.8
            // of it at aspect 1, spans x and y 25.6..102.4 and 9.6..86.4.
            const uint8_t* corner = pixels.data();
            int logo = 0, outside = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const uint8_t* p = pixels.data() + (size_t(y) * w + x) * 4;
                    const bool differs = std::abs(p[0] - corner[0]) + std::abs(p[1] - corner[1]) +
                                             std::abs(p[2] - corner[2]) > 24;
                    if (!differs)
                        continue;
                    const bool inArea = x >= 25 && x < 103 && y >= 9 && y < 87;
                    (inArea ? logo : outside) += 1;
                }
            CHILD_CHECK(logo > 50);
            CHILD_CHECK(outside == 0);
            RenderTexture::SetActive(nullptr);
            GetGfxDevice().EndFrame();
            ReleaseTemporaryRenderTexture(target);
            SetSplashScreenClock(nullptr);
            ResetSplashScreen();
            SetScreenManager(nullptr);
            PlayerCleanup();
            PlayerPostCleanup();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(r.output.find("could not be loaded from the resource file"), std::string::npos) << r.output;
}
} // namespace
