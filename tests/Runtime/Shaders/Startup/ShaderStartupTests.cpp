// The shader records in the player's start-up: names, keywords and the
// script hook are ready after pre-initialisation; graphics start-up makes
// the global pass context and stops when the GPU is not supported; the
// sample folder boots on Mesa with the error and clear shaders of its
// built-in resource file.

#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/GLESDeviceFactory.h"
#include "Runtime/Player/ScriptStringToPropertyID.h"
#include "Runtime/Player/Startup/PlayerStartup.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "platform/process/ProcessArguments.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/player/ChildProcess.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// Constructed during static initialisation, before the player has started. It holds just its name,
// with index -1, until PlayerPreInitialize resolves it.
FastPropertyName s_Early("_ShaderStartupEarlyName");

TEST(ShaderStartup, RegistriesAndTheScriptHookAreReadyAfterPreInitialise)
{
    // Start-up changes state shared by the whole process, such as registries, device and
    // arguments, so it runs in a child and leaves the other tests alone. The lambda's return value
    // becomes the status checked below.
    ChildResult r = RunInChild(
        []
        {
            CHILD_CHECK(s_Early.index == -1);
            const char16_t light[] = u"zazav_LightColor0";
            // 17 counts the UTF-16 units of the name without its terminator. Before
            // pre-initialisation the lookup answers -1 instead of an id.
            CHILD_CHECK(ScriptStringToPropertyID(light, 17) == -1);
            const char* argv[] = {"zazav"};
            SetProcessArguments(1, argv);
            PlayerPreInitialize();
            CHILD_CHECK(s_Early.index >= 0);
            CHILD_CHECK(std::string(s_Early.GetName()) == "_ShaderStartupEarlyName");
            CHILD_CHECK(ScriptStringToPropertyID(light, 17) == 0x40000000);
            // GetOrCreate would also accept an unknown name, so it is the exact index that shows
            // the built-in keywords were registered first and in their fixed order.
            CHILD_CHECK(ShaderKeywordRegistry::GetOrCreate("FOG_LINEAR") == 15);
            PlayerInitEngineGraphics();
            CHILD_CHECK(GetGlobalShaderPassContextPtr() != nullptr);
            PlayerCleanup();
            // The context lives from graphics start-up to PlayerCleanup, so it is already gone
            // before PlayerPostCleanup runs.
            CHILD_CHECK(GetGlobalShaderPassContextPtr() == nullptr);
            PlayerPostCleanup();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
}

TEST(ShaderStartup, AnUnsupportedGpuStopsGraphicsStartUp)
{
    ChildResult r = RunInChild(
        []
        {
            RecordingGfxFactory factory;
            GfxDevicePlatformQueries q;
            q.selectedRenderingAPI = [] { return 3; };
            SetGfxDevicePlatformQueries(q);
            GraphicsCaps& caps = GetGraphicsCaps();
            // These values are put in by hand before start-up and come back in the refusal
            // message: the renderer name as it stands, and major 3 with minor 0 as "OpenGL 3.0",
            // below the required 3.1.
            caps.rendererName = "Test GPU";
            caps.supportsSRGB = true;
            caps.openGLLevel = 3;
            caps.glVersionMajor = 3;
            caps.glVersionMinor = 0;
            const char* argv[] = {"zazav"};
            SetProcessArguments(1, argv);
            PlayerPreInitialize();
            const bool ok = PlayerInitEngineGraphics();
            // Both clean-up steps run after a refused start as well, and must cope with graphics
            // that never came up.
            PlayerCleanup();
            PlayerPostCleanup();
            CHILD_CHECK(GetGraphicsCaps().rendererName.empty()); // released with the device
            // Turned round on purpose: a refused start-up is the expected outcome and gives status
            // 0, while a successful one fails the test.
            return ok ? 1 : 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(r.output.find("PlayerInitEngineGraphics: GPU not supported; OpenGL ES 3.1 is required. Your GPU (Test "
                            "GPU) or OpenGL ES drivers only supports OpenGL 3.0\n"),
              std::string::npos)
        << r.output;
}
TEST(ShaderStartup, TheSampleFolderBootsWithItsBuiltinShaders)
{
    // Has to outlive both children, since the first writes the folder and the second boots from
    // it.
    ScratchFolder scratch("zz_shader_boot");
    // The built-in resource file is found as "Data/..." of the application.
    const std::string app = scratch.Path();
    const std::string folder = app + "/Data";
    // The sample is written in a child of its own, so nothing the writer registers is present in
    // the process that boots.
    ChildResult written = WriteSampleInChild(folder);
    ASSERT_EQ(written.status, 0) << written.output;
    ChildResult r = RunInChild(
        [folder, app]
        {
            // Makes Mesa render in software, so no GPU is needed. It is set before the device
            // factory is installed, because Mesa reads it when GL is brought up.
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
            InstallGLESDeviceFactory();
            GfxDevicePlatformQueries q;
            q.selectedRenderingAPI = [] { return 3; };
            SetGfxDevicePlatformQueries(q);
            const char* argv[] = {"zazav"};
            SetProcessArguments(1, argv);
            PlayerPreInitialize();
            // The data folder is opened before graphics start-up, which needs the resource file in
            // it for the built-in shaders fetched below.
            CHILD_CHECK(PlayerInitEngineNoGraphics(folder.c_str(), app.c_str()));
            CHILD_CHECK(PlayerInitEngineGraphics());
            Shader* error = GetErrorShader();
            CHILD_CHECK(error != nullptr);
            // Its runtime is the one every unsupported shader shares.
            CHILD_CHECK(error->GetRuntimeShader() != nullptr);
            CHILD_CHECK(std::string(error->GetName()) == "Hidden/InternalErrorShader");
            Shader* clear = GetClearShader();
            CHILD_CHECK(clear != nullptr && clear->IsSupported());
            CHILD_CHECK(LoadFirstScene());
            PlayerCleanup();
            PlayerPostCleanup();
            return 0;
        });
    EXPECT_EQ(r.status, 0) << r.output;
    // Start-up can succeed although a shader was replaced or dropped, so the log is searched for
    // the messages that would tell.
    for (const char* absent :
         {"could not be loaded from the resource file", "Shader Unsupported", "is not available in shader blob"})
        EXPECT_EQ(r.output.find(absent), std::string::npos) << absent << "\n" << r.output;
}
} // namespace
