/*
 * Drives the static AdEventForwarder against a recording agent and host, and checks which calls
 * come out and in what order. The fixture puts pointers to its own members into the forwarder's
 * static state, starts a music track on the audio manager and empties the message handler registry
 * before and after a test. Messages then go in through AdMediationEvents::Receive, and their
 * effects are read from the music player's running state and the host's post count.
 */
#include "game/services/audio/AdEventForwarder.h"
#include "tests/game/services/audio/AudioTestSupport.h"

namespace zz::game::test
{
namespace
{

// Writes the calls of different methods into one list, so a test can compare their order as well
// as their arguments. The availability query leaves no entry, which lets a test expect an empty
// list after a refused show.
class RecordingAgent final : public AdMediationAgent
{
public:
    void SetDynamicUserId(const std::string& id) override { calls.push_back("dynamic:" + id); }
    void SetUserId(const std::string& id) override { calls.push_back("user:" + id); }
    void Init(const std::string& key) override { calls.push_back("init:" + key); }
    void ShouldTrackNetworkState(bool on) override { calls.push_back(on ? "track:1" : "track:0"); }
    void SetAdaptersDebug(bool on) override { calls.push_back(on ? "debug:1" : "debug:0"); }
    void ValidateIntegration() override { calls.push_back("validate"); }
    bool IsRewardedVideoAvailable() override { return available; }
    void ShowRewardedVideo() override { calls.push_back("show"); }
    void OnApplicationPause(bool p) override { calls.push_back(p ? "pause:1" : "pause:0"); }
    std::vector<std::string> calls;
    bool available = false;
};

class RecordingHost final : public AdHost
{
public:
    std::string AccountId() override { return "acc-7"; }
    void PostRefresh() override { ++posts; }
    int posts = 0;
};

class AdEventForwarderTest : public AudioTest
{
protected:
    void SetUp() override
    {
        // The base step comes first because it creates the manager m, which plays the theme below.
        AudioTest::SetUp();
        AdMediationEvents::Clear();
        AdEventForwarder::SetAgent(&agent);
        AdEventForwarder::SetHost(&host);
        // The clip has to be in the resources before PlayMusicNow asks for it. Running music gives
        // the pause handler something to stop.
        env.resources["music/theme"] = ClipAsset("theme", 30.0f, 5);
        m->PlayMusicNow("theme");
    }
    void TearDown() override
    {
        AdMediationEvents::Clear();
        AdEventForwarder::SetAgent(nullptr);
        AdEventForwarder::SetHost(nullptr);
        AudioTest::TearDown();
    }
    RecordingAgent agent;
    RecordingHost host;
};

TEST_F(AdEventForwarderTest, InitStartsTheSdkInOrder)
{
    AdEventForwarder::Init();
    const std::string key = "init:" + AdEventForwarder::AppKey();
    // The dynamic id is expected twice, once before the start with the key and once after it.
    EXPECT_EQ(agent.calls, (std::vector<std::string>{"dynamic:acc-7", "user:acc-7", key, "dynamic:acc-7", "track:1",
                                                     "debug:1", "validate"}));
}

TEST_F(AdEventForwarderTest, AfterTheLogInTheSdkStartsOnlyWithTheAdsFlag)
{
    ::unsetenv(AdEventForwarder::kAdsSwitch);
    // Both switches are off here. Further down either one alone, the environment variable or this
    // flag, is enough to start the SDK.
    AdEventForwarder::adsEnabled = false;
    AdEventForwarder::AfterLogin();
    EXPECT_TRUE(agent.calls.empty());
    ::setenv(AdEventForwarder::kAdsSwitch, "1", 1);
    AdEventForwarder::AfterLogin();
    ::unsetenv(AdEventForwarder::kAdsSwitch);
    EXPECT_EQ(agent.calls.size(), 7u);
    agent.calls.clear();
    AdEventForwarder::adsEnabled = true;
    AdEventForwarder::AfterLogin();
    // The flag is static, so it goes back to false before the ASSERT, which could leave the test
    // early and hand the flag to later tests.
    AdEventForwarder::adsEnabled = false;
    ASSERT_EQ(agent.calls.size(), 7u);
    EXPECT_EQ(agent.calls.front(), "dynamic:acc-7");
}

TEST_F(AdEventForwarderTest, SevenHandlersTwoPostOnePausesOneResumes)
{
    {
        AdEventForwarder f;
        f.OnStart(); // the behaviour may go; its handlers stay
    }
    MusicPlayer& music = m->GetMusicPlayer();
    ASSERT_TRUE(music.IsRunning());
    int pauses = 0, resumes = 0, none = 0;
    for (const std::string& message : AdMediationEvents::RewardedVideoMessages())
    {
        EXPECT_EQ(AdMediationEvents::HandlerCount(message), 1u) << message;
        const int posts = host.posts;
        const bool running = music.IsRunning();
        // The availability flag is not looked at: false still posts.
        EXPECT_TRUE(AdMediationEvents::Receive(message, "false"));
        // Each message falls into at most one group. One pause, one resume and three without
        // effect leave two of the seven for the posts. The resume can be seen only after the
        // pause, since the music runs at the start.
        if (running && !music.IsRunning())
            ++pauses;
        else if (!running && music.IsRunning())
            ++resumes;
        else if (host.posts == posts)
            ++none;
    }
    EXPECT_EQ(host.posts, 2);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(none, 3);
    // A message outside the rewarded video set has no handler, and Receive reports that with
    // false.
    EXPECT_FALSE(AdMediationEvents::Receive("onInterstitialAdReady", ""));
}

TEST_F(AdEventForwarderTest, VideoShownOnlyWhenAvailable)
{
    AdEventForwarder::ShowRewardedVideo();
    EXPECT_TRUE(agent.calls.empty());
    EXPECT_EQ(host.posts, 0);
    agent.available = true;
    AdEventForwarder::ShowRewardedVideo();
    EXPECT_EQ(agent.calls, std::vector<std::string>{"show"});

    AdEventForwarder f;
    f.OnApplicationPause(true);
    EXPECT_EQ(agent.calls.back(), "pause:1");
}

} // namespace
} // namespace zz::game::test
