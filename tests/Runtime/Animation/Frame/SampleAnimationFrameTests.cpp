// The sample's animated cube through the whole run: the sample data and
// the scenario written by the sample tool as the run command writes them,
// the shell on Mesa, presented frames 20, 60 and 100 read back and the
// cube's green centroid compared with the clip evaluated by numpy at each
// frame's time and projected by the camera.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleAnimation.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_SHELL_PROGRAM;
extern const char* const ZZ_SAMPLE_DATA_PROGRAM;
extern const char* const ZZ_MOVER_SCRIPT;
extern const char* const ZZ_SYSTEM_PYTHON3;

namespace
{
int RunCommand(const std::string& command, std::string& output)
{
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return -1;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, p) != nullptr)
        output += buffer;
    const int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(SampleAnimationFrames, TheGreenCubeFollowsItsClipAcrossTheView)
{
    ScratchFolder sandbox("zz-animation-frame");
    const std::string bundle = sandbox.File("Zazav.app");
    ASSERT_EQ(mkdir(bundle.c_str(), 0755), 0);
    std::string output;
    const std::string scenario = sandbox.File("scenario.json");
    ASSERT_EQ(RunCommand(std::string("'") + ZZ_SAMPLE_DATA_PROGRAM + "' '" + bundle + "/Data' '" + scenario + "'",
                         output),
              0)
        << output;
    const std::string command = "ZZ_SANDBOX_ROOT='" + sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG='" +
                                sandbox.File("frame-%d.png") + "' ZZ_PRESENT_FRAMES=20,60,100 '" + ZZ_SHELL_PROGRAM +
                                "' -frames 220 -scenario '" + scenario + "'";
    ASSERT_EQ(RunCommand(command, output), 0) << output;

    char keys[256];
    // Presented frames come every second vsync of 60: 30 a second.
    std::snprintf(keys, sizeof keys, "%.9g %.9g %.9g %.9g %.9g %.9g 30", double(kSampleMoverStart.x),
                  double(kSampleMoverStart.y), double(kSampleMoverEnd.x), double(kSampleMoverEnd.y),
                  double(kSampleMoverClipLength), double(kSampleMoverSize));
    std::string check = std::string("'") + ZZ_SYSTEM_PYTHON3 + "' '" + ZZ_MOVER_SCRIPT + "' " + keys;
    for (int frame : {20, 60, 100})
        check += " '" + sandbox.File("frame-" + std::to_string(frame) + ".png") + ":" + std::to_string(frame) + "'";
    std::string report;
    EXPECT_EQ(RunCommand(check, report), 0) << report;
}
