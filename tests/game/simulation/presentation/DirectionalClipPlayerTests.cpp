// The interface clip player over value clip states: activation, toggling,
// restarts at the ends, real-time advance, the single finish report and the
// deactivation by direction.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include "engine-api/Animation.h"
#include "engine-api/GameObject.h"
#include "game/simulation/presentation/DirectionalClipPlayer.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/FakeEffectsEngine.h"

namespace
{
using namespace zz::game;
using Scene = game_test::FakeUnitScene;

// Clips of a test animation: value states; a state plays once Play named it
// (or the default, the first) until the test stops it.
class ValueClips final : public ClipAnimation
{
public:
    AnimationView& View() override { return view; }
    bool IsPlaying(const std::string& name) override
    {
        return name.empty() ? !playing.empty() : playing.count(name) != 0;
    }
    void Play(const std::string& name) override
    {
        ++plays;
        playing.insert(name.empty() ? view.states.front()->name : name);
    }
    ValueAnimationView view;
    std::set<std::string> playing;
    int plays = 0;
};

std::map<ZazavEngine::Animation*, ValueClips*> g_Clips;
float g_Delta = 0.0f;

class DirectionalClipPlayerTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        game_test::FakeEffectsEngine::Install(&roots);
        DirectionalClipPlayer::makeClips = [](ZazavEngine::Animation* a) -> std::unique_ptr<ClipAnimation>
        {
            auto clips = std::make_unique<ValueClips>();
            g_Clips[a] = clips.get();
            clips->view.AddState("Open", 1.0f);
            clips->view.AddState("Close", 0.5f);
            return clips;
        };
        DirectionalClipPlayer::realTimeDelta = [] { return g_Delta; };
        g_Clips.clear();
        panel = Scene::NewObject("Panel");
        animation = Scene::Add<ZazavEngine::Animation>(panel);
    }
    void TearDown() override
    {
        DirectionalClipPlayer::makeClips = nullptr;
        DirectionalClipPlayer::realTimeDelta = nullptr;
        roots.clear();
        GameTestWorld::TearDown();
    }
    ValueAnimationState& State(const std::string& name)
    {
        return *static_cast<ValueAnimationState*>(g_Clips[animation]->view.GetState(name));
    }
    void Frames(DirectionalClipPlayer* p, int n, float dt)
    {
        g_Delta = dt;
        for (int i = 0; i < n; ++i)
            p->Update();
    }

    std::vector<script::Rooted<script::Object>> roots;
    ZazavEngine::GameObject* panel = nullptr;
    ZazavEngine::Animation* animation = nullptr;
};

TEST_F(DirectionalClipPlayerTest, AnInactiveObjectPlaysOnlyWhenAskedToActivate)
{
    panel->SetActive(false);
    EXPECT_EQ(DirectionalClipPlayer::Play(animation, "Open", PlayDirection::Forward, 0, 0), nullptr);
    EXPECT_FALSE(panel->get_activeInHierarchy());
    EXPECT_EQ(panel->GetComponent<DirectionalClipPlayer>(), nullptr);
    DirectionalClipPlayer* p = DirectionalClipPlayer::Play(animation, "Open", PlayDirection::Forward, 1, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(panel->get_activeInHierarchy());
    // The same component serves the next play.
    EXPECT_EQ(DirectionalClipPlayer::Play(animation, "Open", PlayDirection::Reverse), p);
}

TEST_F(DirectionalClipPlayerTest, ToggleReversesTheLastPlayAndEndsRestartAtTheOtherEnd)
{
    DirectionalClipPlayer* p = DirectionalClipPlayer::Play(animation, "Open", PlayDirection::Toggle);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->lastDirection, 1); // fresh: forward
    EXPECT_FALSE(g_Clips[animation]->view.enabled); // the engine does not advance the clips
    State("Open").time = 1.0f;
    p->Play("Open", PlayDirection::Forward); // at its end: from 0
    EXPECT_EQ(State("Open").time, 0.0f);
    p->Play("Open", PlayDirection::Toggle);
    EXPECT_EQ(p->lastDirection, -1);
    EXPECT_EQ(State("Open").speed, -1.0f);
    EXPECT_EQ(State("Open").time, 1.0f); // at 0 going back: from the end
    EXPECT_EQ(State("Close").speed, 1.0f); // only the named state
    EXPECT_EQ(g_Clips[animation]->plays, 1); // already playing: not started again
    p->Play("Open", PlayDirection::Toggle);
    EXPECT_EQ(p->lastDirection, 1);
    EXPECT_EQ(State("Open").speed, 1.0f);
}

TEST_F(DirectionalClipPlayerTest, ClipsAdvanceOnRealTimeAndReportOneFinish)
{
    int finishes = 0;
    DirectionalClipPlayer* sender = nullptr;
    DirectionalClipPlayer* p = DirectionalClipPlayer::Play(animation, "Open", PlayDirection::Forward, 0, 1);
    p->onFinished.push_back({[&] { ++finishes, sender = DirectionalClipPlayer::current; }, false});
    Frames(p, 1, 0.0f); // no real time passed: nothing
    EXPECT_EQ(State("Open").time, 0.0f);
    Frames(p, 2, 0.25f);
    EXPECT_FLOAT_EQ(State("Open").time, 0.5f);
    EXPECT_TRUE(p->get_isPlaying());
    // A second play before the end keeps one report for both.
    p->Play("Open", PlayDirection::Forward);
    Frames(p, 3, 0.25f);
    EXPECT_EQ(State("Open").time, 1.0f);
    EXPECT_FALSE(p->get_isPlaying());
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(sender, p);
    EXPECT_EQ(DirectionalClipPlayer::current, nullptr);
    EXPECT_FALSE(p->get_enabled());
    Frames(p, 2, 0.25f);
    EXPECT_EQ(finishes, 1);
    // disableDirection 1 after a forward play: deactivated.
    EXPECT_FALSE(panel->get_activeInHierarchy());
}

TEST_F(DirectionalClipPlayerTest, ABackwardPlayWithDisableDirectionForwardStaysActive)
{
    DirectionalClipPlayer* p = DirectionalClipPlayer::Play(animation, "Close", PlayDirection::Reverse, 0, 1);
    int finishes = 0;
    p->onFinished.push_back({[&] { ++finishes; }, true});
    Frames(p, 3, 0.25f);
    EXPECT_EQ(State("Close").time, 0.0f);
    EXPECT_EQ(finishes, 1);
    EXPECT_TRUE(p->onFinished.empty()); // one-shot
    EXPECT_TRUE(panel->get_activeInHierarchy());
    // Reset puts a reverse play back at the end.
    p->Reset();
    EXPECT_EQ(State("Close").time, 0.5f);
}

} // namespace
