// The sample run heard through the WAV output: "Player"'s looping 2D source
// at volume 0.5 plays the sample tone to "Camera"'s listener, and the file
// holds that tone looped at half its level on both sides, as numpy reads it.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/scratch/ScratchFolder.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_SHELL_PROGRAM;
extern const char* const ZZ_SAMPLE_DATA_PROGRAM;
extern const char* const ZZ_SYSTEM_PYTHON3;
extern const char* const ZZ_SAMPLE_TONE_PEER;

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

TEST(SampleToneRun, TheWavOutputIsTheToneLoopedAtTheSourceVolume)
{
    ScratchFolder sandbox("zz-audio-sample");
    const std::string bundle = sandbox.File("Zazav.app");
    ASSERT_EQ(mkdir(bundle.c_str(), 0755), 0);
    std::string output;
    ASSERT_EQ(RunCommand(std::string("'") + ZZ_SAMPLE_DATA_PROGRAM + "' '" + bundle + "/Data' '" +
                             sandbox.File("scenario.json") + "'",
                         output),
              0)
        << output;
    // As scripts/run runs the shell, with the README's audio switch.
    const std::string wav = sandbox.File("mix.wav");
    const std::string command = "ZZ_SANDBOX_ROOT='" + sandbox.Path() + "' LIBGL_ALWAYS_SOFTWARE=1 ZZ_AUDIO_OUTPUT='wav:" +
                                wav + "' '" + ZZ_SHELL_PROGRAM + "' -verbose -frames 90 -scenario '" +
                                sandbox.File("scenario.json") + "'";
    output.clear();
    ASSERT_EQ(RunCommand(command, output), 0) << output;
    EXPECT_NE(output.find("player: manager slot 3: AudioManager"), std::string::npos) << output;
    EXPECT_EQ(output.find("Cannot create FMOD::Sound"), std::string::npos) << output;

    std::string peer;
    EXPECT_EQ(RunCommand(std::string("'") + ZZ_SYSTEM_PYTHON3 + "' '" + ZZ_SAMPLE_TONE_PEER + "' '" + wav + "' '" +
                             bundle + "/Data/sharedassets0.resource' 0.5",
                         peer),
              0)
        << peer;
}
} // namespace
