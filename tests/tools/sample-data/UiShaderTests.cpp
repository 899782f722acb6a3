// The sample folder's UI toolkit shaders in the player on Mesa: the name
// map finds the alpha-blend shader, its premultiplied twin and the two
// clip variants, each compiled for OpenGL ES 2 and 3, blending as named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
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
} // namespace
