// The start road's patch step: off it goes straight on; on, it holds the
// start until the flow ends, and an offline or failed run still goes on.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "game/services/patch/PatchStart.h"
#include "tests/game/network/web/WebTestSupport.h"
#include "tests/support/game/RecordingPatchHost.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace zz::game
{
namespace
{

class PatchStartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ::unsetenv(PatchStartStep::kSwitch);
        PatchStartStep::Reset();
        PatchStartStep::attachRunner = [this] { ++attached; };
        PatchStartStep::detachRunner = [this] { ++detached; };
    }
    void TearDown() override
    {
        ::unsetenv(PatchStartStep::kSwitch);
        PatchStartStep::enabled = false;
        PatchStartStep::Reset();
        PatchStartStep::attachRunner = nullptr;
        PatchStartStep::detachRunner = nullptr;
        WwwRequest::AbortAll();
    }
    // Frames until the step lets the start go on (or the limit).
    int StepUntilDone(int frames = 3000)
    {
        int n = 0;
        while (n < frames && PatchStartStep::Step())
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            web.Frame(0.1);
            ++n;
        }
        return n;
    }

    ScratchFolder m_Scratch{"zz-patch-start"};
    test::WebFixture web;
    RecordingHost host{m_Scratch.Path() + "/downloads/Desktop"};
    int next = 0;
    int attached = 0;
    int detached = 0;
};

TEST_F(PatchStartTest, WithoutTheSwitchTheStartGoesOnAtOnce)
{
    PatchStartStep::Run([this] { ++next; }, host);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(PatchStartStep::Current(), nullptr);
    EXPECT_TRUE(host.objects.empty());
    EXPECT_EQ(attached, 0);
    EXPECT_FALSE(PatchStartStep::Step());
}

TEST_F(PatchStartTest, EmptyLaunchAddressesLoadTheBuiltInDataThenTheStartGoesOn)
{
    ::setenv(PatchStartStep::kSwitch, "1", 1);
    PatchStartStep::Run([this] { ++next; }, host);
    ASSERT_NE(PatchStartStep::Current(), nullptr);
    EXPECT_EQ(next, 0); // held until the flow ends
    EXPECT_EQ(attached, 1);
    StepUntilDone();
    EXPECT_EQ(next, 1);
    EXPECT_EQ(host.dataLoads, 1);
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_EQ(PatchStartStep::Current(), nullptr);
    EXPECT_EQ(detached, 1);
    // The finished flow's own frame ran: the local version key is stored.
    EXPECT_TRUE(host.store.HasKey(PatchFlow::kLocalVersionKey));
}

TEST_F(PatchStartTest, AFailedOrBusyFlowWarnsAndTheStartStillGoesOn)
{
    PatchStartStep::enabled = true;
    host.contentUrl = "http://server.test/status";
    web.Add("", "404 Not Found");
    web.Add("", "404 Not Found");
    PatchStartStep::Run([this] { ++next; }, host);
    StepUntilDone();
    EXPECT_EQ(next, 1);
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.warnings[0], std::string(PatchStartStep::kFailedWarning) + "3");

    // A flow whose marker object exists already: nothing waits for it.
    host.warnings.clear();
    host.markerExists = true;
    PatchStartStep::Run([this] { ++next; }, host);
    EXPECT_EQ(next, 2);
    EXPECT_EQ(host.warnings, std::vector<std::string>{PatchStartStep::kBusyWarning});
}

} // namespace
} // namespace zz::game
