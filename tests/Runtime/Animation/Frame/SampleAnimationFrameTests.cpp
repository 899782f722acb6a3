// The sample's animated cubes through the whole run: the sample data and
// the scenario written by the sample tool as the run command writes them,
// the shell on Mesa for the run's 300 vsyncs, chosen presents read back.
// The green cube's centroid is compared with its legacy clip evaluated by
// numpy at each frame's time, the blue cube's with its controller's states
// ("Idle" until the exit time, then "Move"), both projected by the camera.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/AnimationData/AvatarBody.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "tools/datawriter/HumanoidFixture.h"
#include "tests/support/scratch/ScratchFolder.h"
#include "tools/sample-data/SampleAnimation.h"
#include "tools/sample-data/SampleAnimator.h"
#include "tools/sample-data/SampleHumanoid.h"

// From the suite's generated paths source (zz_test_paths).
extern const char* const ZZ_SHELL_PROGRAM;
extern const char* const ZZ_SAMPLE_DATA_PROGRAM;
extern const char* const ZZ_MOVER_SCRIPT;
extern const char* const ZZ_SLIDER_SCRIPT;
extern const char* const ZZ_HUMANOID_SCRIPT;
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

// Presented frames come every second vsync of 60: 30 a second.
const char kPresents[] = "10,20,25,45,60,75,100,105,130,150";

class SampleAnimationFrames : public testing::Test
{
protected:
    // One run for the suite: it takes most of its time.
    static void SetUpTestSuite()
    {
        s_Sandbox = std::make_unique<ScratchFolder>("zz-animation-frame");
        s_Output.clear();
        const std::string bundle = s_Sandbox->File("Zazav.app");
        s_Ran = mkdir(bundle.c_str(), 0755) == 0;
        const std::string scenario = s_Sandbox->File("scenario.json");
        s_Ran = s_Ran && RunCommand(std::string("'") + ZZ_SAMPLE_DATA_PROGRAM + "' '" + bundle + "/Data' '" +
                                        scenario + "'",
                                    s_Output) == 0;
        const std::string command = "ZZ_SANDBOX_ROOT='" + s_Sandbox->Path() + "' LIBGL_ALWAYS_SOFTWARE=1 ZZ_PRESENT_PNG='" +
                                    s_Sandbox->File("frame-%d.png") + "' ZZ_PRESENT_FRAMES=" + kPresents + " '" +
                                    ZZ_SHELL_PROGRAM + "' -frames 300 -scenario '" + scenario + "'";
        s_Ran = s_Ran && RunCommand(command, s_Output) == 0;
    }
    static void TearDownTestSuite() { s_Sandbox.reset(); }
    void SetUp() override { ASSERT_TRUE(s_Ran) << s_Output; }

    static std::string Frames(std::initializer_list<int> frames)
    {
        std::string list;
        for (int frame : frames)
            list += " '" + s_Sandbox->File("frame-" + std::to_string(frame) + ".png") + ":" + std::to_string(frame) + "'";
        return list;
    }

    static std::unique_ptr<ScratchFolder> s_Sandbox;
    static std::string s_Output;
    static bool s_Ran;
};
std::unique_ptr<ScratchFolder> SampleAnimationFrames::s_Sandbox;
std::string SampleAnimationFrames::s_Output;
bool SampleAnimationFrames::s_Ran = false;
} // namespace

TEST_F(SampleAnimationFrames, TheGreenCubeFollowsItsClipAcrossTheView)
{
    char keys[256];
    std::snprintf(keys, sizeof keys, "%.9g %.9g %.9g %.9g %.9g %.9g 30", double(kSampleMoverStart.x),
                  double(kSampleMoverStart.y), double(kSampleMoverEnd.x), double(kSampleMoverEnd.y),
                  double(kSampleMoverClipLength), double(kSampleMoverSize));
    const std::string check =
        std::string("'") + ZZ_SYSTEM_PYTHON3 + "' '" + ZZ_MOVER_SCRIPT + "' " + keys + Frames({20, 60, 100});
    std::string report;
    EXPECT_EQ(RunCommand(check, report), 0) << report;
}

// Frames 10-25 before the exit time (1 s), 45-105 on the slide, 130 and 150
// after it ends (4 s).
TEST_F(SampleAnimationFrames, TheBlueCubeHoldsUntilTheExitTimeThenFollowsTheMoveState)
{
    char keys[256];
    std::snprintf(keys, sizeof keys, "%.9g %.9g %.9g %.9g %.9g %.9g %.9g 30", double(kSampleSliderStart.x),
                  double(kSampleSliderStart.y), double(kSampleSliderEnd.x), double(kSampleSliderEnd.y),
                  double(kSampleSliderIdleLength), double(kSampleSliderMoveLength), double(kSampleSliderSize));
    const std::string check = std::string("'") + ZZ_SYSTEM_PYTHON3 + "' '" + ZZ_SLIDER_SCRIPT + "' " + keys +
                              Frames({10, 20, 25, 45, 60, 75, 100, 105, 130, 150});
    std::string report;
    EXPECT_EQ(RunCommand(check, report), 0) << report;
}

namespace
{
// Where the humanoid's left hand is at time t: the clip's muscles at t
// through the avatar steps on the same rig, under the humanoid's root.
Vector3f SampleHandAt(float t)
{
    using namespace zuzuvoz;
    datawriter::Humanoid h;
    HumanPose& pose = *h.workspace->m_RetargetPose;
    ResetHumanPose(pose);
    const Vector3f& b = kSampleHumanoidBodyPosition;
    pose.m_RootX.t = float3(b.x, b.y, b.z);
    const float s = std::min(t / kSampleHumanoidClipLength, 1.0f);
    for (int i = 0; i < 52; ++i)
        pose.m_DoFArray[i] = s * SampleHumanoidMuscle(i);
    RetargetAvatarPose(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, true);
    EvaluateAvatarIK(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, false);
    WriteAvatarSkeleton(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output);
    SkeletonPose& body = *h.workspace->m_BodySkeletonPose;
    const Vector3f& p = kSampleHumanoidPosition;
    body.m_X[0] = xform();
    body.m_X[0].t = float3(p.x, p.y, p.z);
    body.m_X[0].s = float3(kSampleHumanoidScale, kSampleHumanoidScale, kSampleHumanoidScale);
    SkeletonPose* global = CreateSkeletonPose(h.avatarSkeleton, h.heap);
    LocalToGlobalPose(*h.avatarSkeleton, body, *global);
    const float3 hand = global->m_X[h.avatar->m_HumanSkeletonIndexArray[h.Node(human::kLeftHand)]].t;
    DestroySkeletonPose(global, h.heap);
    return Vector3f(hand.x, hand.y, hand.z);
}
} // namespace

// The humanoid bends from its reference pose for the clip's length, then
// holds: its flattened Animator puts the retargeted hand on the exposed box.
TEST_F(SampleAnimationFrames, TheHumanoidsHandFollowsItsMuscleClip)
{
    std::string frames;
    for (int frame : {10, 45, 75, 100, 130, 150})
    {
        const float t = float(frame) / 30.0f;
        const Vector3f hand = SampleHandAt(t);
        char entry[512];
        std::snprintf(entry, sizeof entry, " '%s:%d:%.7g:%.7g:%.7g'",
                      s_Sandbox->File("frame-" + std::to_string(frame) + ".png").c_str(), frame, double(hand.x),
                      double(hand.y), double(hand.z));
        frames += entry;
    }
    const std::string check = std::string("'") + ZZ_SYSTEM_PYTHON3 + "' '" + ZZ_HUMANOID_SCRIPT + "'" + frames;
    std::string report;
    EXPECT_EQ(RunCommand(check, report), 0) << report;
}

// The green cube's clip is legacy and its default: neither the tool building
// the data nor the run warns about it.
TEST_F(SampleAnimationFrames, TheLegacyClipIsAcceptedWhileWritingAndRunning)
{
    EXPECT_EQ(s_Output.find("must be marked as Legacy"), std::string::npos) << s_Output;
    EXPECT_EQ(s_Output.find("Default clip could not be found"), std::string::npos) << s_Output;
}
