// The trigger players and the sound volume on the fake scene: the tween
// player's directions per trigger, its one finish for a whole group, its
// deactivation after an end in the chosen direction and its inactive
// targets; the sound player's latch and release trigger through the
// toolkit's one-shot sound; the volume slider kept in the preferences; and
// the target-and-value binding base's call order.
#include <string>
#include <vector>

#include "engine-api/Audio.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/TargetValueBinding.h"
#include "ui-toolkit/UIPlaySound.h"
#include "ui-toolkit/UIPlayTween.h"
#include "ui-toolkit/UIProgressBar.h"
#include "ui-toolkit/UISoundVolume.h"

namespace trigger_test
{
using namespace zz::ui;
using ui_test::EngineFakes;
using ui_test::EventFakes;
using ui_test::ProbeTween;
using ZazavEngine::GameObject;

// Calls the trigger components' notification methods by hand and reads the outcome from recorded
// state: a tween's enabled flag and direction, the scene's active flags, the one-shot volumes and
// the finish count. The fixture registers the audio fakes, clears both records and sets up a
// listener before a test body runs. Tweens begin disabled, so an enabled one has been started by a
// player. Time passes through Run, which updates tweens but not players; a test that depends on a
// player's own Update has to call it.
std::vector<float> g_OneShots; // the volume of each one-shot played
void FakePlayOneShot(ZazavEngine::AudioSource*, ZazavEngine::AudioClip*, float volume)
{
    g_OneShots.push_back(volume);
}
void FakeSetPitch(ZazavEngine::AudioSource*, float) {}

int g_PlayFinished = 0;
void CountPlayFinished()
{
    ++g_PlayFinished;
}

class TriggerPlayerTest : public ui_test::EventWorld
{
protected:
    // Both records are globals shared by the tests, so they are cleared here; otherwise the counts
    // would depend on which tests ran earlier.
    void SetUp() override
    {
        EventWorld::SetUp();
        script::AddInternalCall("ZazavEngine.AudioSource::PlayOneShot(ZazavEngine.AudioClip,System.Single)",
                                &FakePlayOneShot);
        script::AddInternalCall("ZazavEngine.AudioSource::set_pitch(System.Single)", &FakeSetPitch);
        g_OneShots.clear();
        g_PlayFinished = 0;
        // With the stored volume at 1, a sound set to 0.5 is expected to reach the one-shot as
        // 0.5.
        EngineFakes::floats[KiteTools::kSoundVolumeKey] = 1.0f;
        GameObject* ears = NewObject("Listener");
        // The cached listener is static, so it is pointed at an object of this test's scene, which
        // also carries an audio source.
        KiteTools::cachedListener = Add<ZazavEngine::AudioListener>(ears);
        Add<ZazavEngine::AudioSource>(ears);
    }
    // The enabled flag is written straight into the fake's map, after Construct, so that
    // Enabled(tween) can later stand for "a player started this".
    ProbeTween* Tween(GameObject* go, int32_t group, float duration = 1.0f)
    {
        auto* t = Add<ProbeTween>(go);
        t->Construct();
        t->tweenGroup = group;
        t->duration = duration;
        EventFakes::enabled[t] = false; // nothing runs before a play
        return t;
    }
    // Awake and Start are run by hand in the engine's order, with the trigger already set. Tests
    // assign target, group filter and inactive rule after this returns, so those must take effect
    // at play time rather than in Start.
    UIPlayTween* Player(GameObject* go, PlayTrigger trigger)
    {
        auto* p = Add<UIPlayTween>(go);
        p->Construct();
        p->trigger = trigger;
        p->Awake();
        p->Start();
        return p;
    }
    // Frames of the toolkit's real time for every enabled tween.
    void Run(const std::vector<ProbeTween*>& tweens, int frames, float dt = 0.25f)
    {
        for (int i = 0; i < frames; ++i)
        {
            // The clock moves once per frame for the whole group. The enabled flag is then checked
            // per tween, so one that ended in an earlier frame gets no further update.
            Advance(dt);
            for (ProbeTween* t : tweens)
                if (Enabled(t))
                    t->Update();
        }
    }
    // Unlike Tween and Player, this runs no Construct, Awake or Start; the notifications are sent
    // to a component that has just been added.
    UIPlaySound* Sound(SoundTrigger trigger)
    {
        auto* s = Add<UIPlaySound>(NewObject("Sounding"));
        s->audioClip = script::New<ZazavEngine::AudioClip>();
        game_test::FakeUnitScene::Keep(s->audioClip);
        s->trigger = trigger;
        return s;
    }
};

TEST_F(TriggerPlayerTest, TriggersPlayInTheDirectionTheirStateGives)
{
    struct Case
    {
        PlayTrigger trigger;
        const char* notification;
        bool state;
        int expected; // 1 forward, -1 backward, 0 nothing
    };
    // Two-way triggers such as Hover map true to forward and false to backward, while one-sided
    // ones answer to a single state: PressDown with false gives 0. The last row sends a
    // notification that does not belong to the trigger, so a Click player must ignore a hover.
    const Case cases[] = {
        {PlayTrigger::Hover, "hover", true, 1},       {PlayTrigger::Hover, "hover", false, -1},
        {PlayTrigger::HoverIn, "hover", false, 0},    {PlayTrigger::HoverOut, "hover", false, -1},
        {PlayTrigger::PressDown, "press", true, 1},   {PlayTrigger::PressDown, "press", false, 0},
        {PlayTrigger::PressUp, "press", false, -1},   {PlayTrigger::Press, "press", false, -1},
        {PlayTrigger::Selected, "select", false, -1}, {PlayTrigger::ToggledOn, "toggle", true, 1},
        {PlayTrigger::ToggledOn, "toggle", false, 0}, {PlayTrigger::Click, "hover", true, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh object per row keeps a latch or direction left by one case out of the next. No
        // target is set, so the tween on the player's own object is the one to play.
        GameObject* go = NewObject("Played");
        ProbeTween* tween = Tween(go, 0);
        UIPlayTween* player = Player(go, c.trigger);
        const std::string what = std::string(c.notification) + " " + (c.state ? "true" : "false") + " trigger " +
                                 std::to_string(int(c.trigger));
        // The names are compared as std::string because == on two char pointers would compare
        // addresses.
        if (std::string(c.notification) == "hover")
            player->OnHover(c.state);
        else if (std::string(c.notification) == "press")
            player->OnPress(c.state);
        else if (std::string(c.notification) == "select")
            player->OnSelect(c.state);
        else
            player->OnToggle(c.state);
        EXPECT_EQ(Enabled(tween), c.expected != 0) << what;
        // The direction means something only after a play, so rows expecting 0 check just that the
        // tween stayed disabled.
        if (c.expected != 0)
        {
            EXPECT_EQ(tween->get_direction(), c.expected) << what;
        }
    }
}

TEST_F(TriggerPlayerTest, OnlyTheFilteredGroupPlaysAndTheFinishListRunsOnceForAll)
{
    GameObject* go = NewObject("Panel");
    GameObject* child = game_test::FakeUnitScene::Child(go, "Inner");
    ProbeTween* shortOne = Tween(go, 3, 0.5f);
    ProbeTween* longOne = Tween(child, 3, 1.0f);
    ProbeTween* otherGroup = Tween(go, 4, 0.5f);
    UIPlayTween* player = Player(go, PlayTrigger::Click);
    player->tweenGroupFilter = 3;
    player->includeChildren = true;
    player->finishMessage = script::StringNew("OnShown");
    player->messageReceiver = NewObject("Receiver");
    EventDelegate::Add(player->onPlayFinished, EventDelegate::NewCallback(&CountPlayFinished));

    player->OnClick();
    // Two of the three tweens count: the filter drops group 4, and includeChildren brings in the
    // one on the child.
    EXPECT_EQ(player->runningCount, 2);
    EXPECT_TRUE(Enabled(shortOne));
    EXPECT_TRUE(Enabled(longOne));
    EXPECT_FALSE(Enabled(otherGroup));
    // Three frames make 0.75 s, past the 0.5 s tween but short of the 1 s one. The next three
    // bring the clock to 1.5 s, past both.
    Run({shortOne, longOne}, 3); // the short one has ended, the long one not
    EXPECT_FALSE(Enabled(shortOne));
    EXPECT_EQ(g_PlayFinished, 0);
    Run({shortOne, longOne}, 3);
    EXPECT_EQ(g_PlayFinished, 1);
    EXPECT_EQ(player->runningCount, 0);
    // The static current player is cleared once the handlers have run, so code running later does
    // not see a player that is no longer announcing.
    EXPECT_EQ(UIPlayTween::current, nullptr);
    // The record may hold messages with other names, so matching ones are counted; each comparison
    // adds 0 or 1.
    int messages = 0;
    for (const auto& m : EventFakes::sent)
        messages += m.name == "OnShown";
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(player->messageReceiver, nullptr); // the message goes once

    // The finish handlers were one-shot: a second play from the start
    // finishes once again.
    player->resetOnPlay = true;
    player->OnClick();
    // Six frames are 1.5 s, enough for the 1 s tween after the reset. The callback was added
    // without the one-shot flag, so it is still listed and the count goes from 1 to 2.
    Run({shortOne, longOne}, 6);
    EXPECT_EQ(g_PlayFinished, 2);
}

TEST_F(TriggerPlayerTest, DeactivatesOnlyAfterAnEndInItsDirection)
{
    // Press plays both ways. The forward pass matches AfterForward and must end with the object
    // inactive; the backward pass ends in the other direction and must leave it active.
    for (const bool forward : {true, false})
    {
        GameObject* go = NewObject("Popup");
        ProbeTween* tween = Tween(go, 0, 0.5f);
        UIPlayTween* player = Player(go, PlayTrigger::Press);
        player->deactivateWhen = DeactivateWhen::AfterForward;
        player->OnPress(forward);
        player->Update(); // still running: nothing yet
        EXPECT_TRUE(game_test::FakeUnitScene::active[go]) << forward;
        // Four frames are 1 s, twice the tween's duration. Run leaves the player alone, hence the
        // separate Update that lets it notice the end.
        Run({tween}, 4);
        player->Update();
        EXPECT_EQ(game_test::FakeUnitScene::active[go], !forward) << forward;
        // The list of playing tweens is dropped in both passes, whether or not the object was
        // deactivated.
        EXPECT_FALSE(bool(player->playingTweens)) << forward;
    }
}

TEST_F(TriggerPlayerTest, AnInactiveTargetIsSkippedOrActivatedAsChosen)
{
    for (const WhenInactive when : {WhenInactive::Skip, WhenInactive::ActivateAndPlay})
    {
        GameObject* go = NewObject("Hidden");
        ProbeTween* tween = Tween(go, 0);
        // The player sits on an object of its own that stays active, so the target's state and the
        // chosen rule alone decide the result.
        UIPlayTween* player = Player(NewObject("Trigger"), PlayTrigger::Click);
        player->tweenTarget = go;
        player->whenInactive = when;
        game_test::FakeUnitScene::active[go] = false;
        player->OnClick();
        const bool plays = when == WhenInactive::ActivateAndPlay;
        EXPECT_EQ(game_test::FakeUnitScene::active[go], plays);
        EXPECT_EQ(Enabled(tween), plays);
    }
}

TEST_F(TriggerPlayerTest, ALatchedForwardPlayReplaysBackwardAtTheDragsEnd)
{
    GameObject* go = NewObject("Held");
    ProbeTween* tween = Tween(go, 0);
    UIPlayTween* player = Player(go, PlayTrigger::Press);
    // A drag's end without an earlier forward play must not start a backward one.
    player->OnDragEnd(); // nothing latched
    EXPECT_FALSE(Enabled(tween));
    player->OnPress(true);
    EXPECT_TRUE(player->latched);
    // The drag's end stands in for the release: the same tween turns from forward to -1, and the
    // latch is cleared as part of it.
    player->OnDragEnd();
    EXPECT_FALSE(player->latched);
    EXPECT_EQ(tween->get_direction(), -1);
}

TEST_F(TriggerPlayerTest, ARepeatedHoverInPlaysOneSound)
{
    UIPlaySound* sound = Sound(SoundTrigger::HoverIn);
    sound->volume = 0.5f;
    sound->OnHover(true);
    // The second hover-in is swallowed by the latch and the click does not match the trigger, so
    // one sound is recorded. The hover-out below releases the latch without a sound, and the next
    // hover-in brings the count to 2.
    sound->OnHover(true);
    sound->OnClick();
    // An assertion that stops the test, because the next line reads element 0.
    ASSERT_EQ(g_OneShots.size(), 1u);
    EXPECT_FLOAT_EQ(g_OneShots[0], 0.5f);
    sound->OnHover(false);
    sound->OnHover(true);
    EXPECT_EQ(g_OneShots.size(), 2u);
}

TEST_F(TriggerPlayerTest, SoundTriggersPlayOnTheirStateOnlyWhileEnabled)
{
    UIPlaySound* up = Sound(SoundTrigger::PressUp);
    up->OnPress(true);
    EXPECT_TRUE(g_OneShots.empty());
    up->OnPress(false);
    EXPECT_EQ(g_OneShots.size(), 1u);
    up->OnPress(false); // no latch on release
    EXPECT_EQ(g_OneShots.size(), 2u);

    UIPlaySound* click = Sound(SoundTrigger::Click);
    // The matching click is refused while the component is disabled, leaving the count at 2. Once
    // it is enabled again the same call plays, so the flag was the only obstacle.
    EventFakes::enabled[click] = false;
    click->OnClick();
    EXPECT_EQ(g_OneShots.size(), 2u);
    EventFakes::enabled[click] = true;
    click->OnClick();
    EXPECT_EQ(g_OneShots.size(), 3u);
    // Without a clip nothing plays.
    click->audioClip = nullptr;
    click->OnClick();
    EXPECT_EQ(g_OneShots.size(), 3u);
}

TEST_F(TriggerPlayerTest, TheVolumeSliderStoresItsValueInThePreferences)
{
    EngineFakes::floats[KiteTools::kSoundVolumeKey] = 0.8f;
    // The order matters: the preference is written, the toolkit's state is reset, and then Awake
    // reads the volume. The slider must show 0.8 and not the 1 stored by SetUp.
    KiteTools::ResetForTests();
    GameObject* go = NewObject("Volume");
    auto* slider = Add<UISlider>(go);
    slider->Construct();
    auto* volume = Add<UISoundVolume>(go);
    volume->Awake();
    EXPECT_EQ(volume->slider, slider);
    EXPECT_FLOAT_EQ(slider->get_value(), 0.8f);
    // Nothing is called on the volume component here, so the change has to travel from the slider
    // through what Awake connected to both the toolkit's value and the stored preference.
    slider->set_value(0.3f);
    EXPECT_FLOAT_EQ(KiteTools::get_soundVolume(), 0.3f);
    EXPECT_FLOAT_EQ(EngineFakes::floats[KiteTools::kSoundVolumeKey], 0.3f);
}

// Records the derived operations the base calls.
class RecordingBinding final : public TargetValueBinding
{
public:
    // Names are appended with a trailing space, so a single string comparison checks both which
    // operations ran and their order.
    std::string calls;

protected:
    void OnTargetAttached() override { calls += "attach "; }
    void Apply() override { calls += get_value() != nullptr ? "apply " : "apply(null) "; }
    void OnTargetDetached() override { calls += "detach "; }
};

TEST_F(TriggerPlayerTest, TheBindingAttachesAppliesAndDetachesInOrder)
{
    RecordingBinding binding;
    GameObject* target = NewObject("Bound");
    script::Object* value = script::StringNew("v");
    binding.set_value(value); // no target: only kept
    EXPECT_EQ(binding.calls, "");
    // The value kept earlier is applied now, after the attach, so Apply can rely on an attached
    // target.
    binding.set_target(target);
    EXPECT_EQ(binding.calls, "attach apply ");
    binding.calls.clear();
    binding.set_target(target); // the same again attaches again
    EXPECT_EQ(binding.calls, "attach apply ");
    binding.calls.clear();
    // Setting null on a live target still calls Apply, so a derived binding must cope with a null
    // value there. Attaching without a value, tested below, skips Apply.
    binding.set_value(nullptr);
    EXPECT_EQ(binding.calls, "apply(null) ");
    binding.calls.clear();
    binding.set_target(target); // without a value: attached only
    EXPECT_EQ(binding.calls, "attach ");
    binding.calls.clear();
    game_test::FakeUnitScene::Destroy(target);
    binding.set_target(target); // destroyed counts as none
    // Clearing an already missing target detaches again, so OnTargetDetached must tolerate
    // repeated calls.
    binding.set_target(nullptr);
    EXPECT_EQ(binding.calls, "detach detach ");
    binding.set_value(value);
    EXPECT_EQ(binding.calls, "detach detach ");
}
} // namespace trigger_test
