// Scene triggers and their targets: target lists, bus-event filters, the
// button modes, fire-once, delays and their stop, the pause clocks and
// delays, the sound handles, the teleport reached through a trigger and
// the event without id.
#include <gtest/gtest.h>

#include <optional>

#include "Runtime/Input/TimeManager.h"
#include "platform/clock/Clock.h"

#include "game/flow/EventBus.h"
#include "game/flow/GameTime.h"
#include "game/scene/triggers/SceneTriggers.h"
#include "game/scene/triggers/TriggerTargets.h"
#include "tests/game/shared/GameTestWorld.h"
#include "tests/support/game/TriggerFakes.h"

namespace
{
using namespace zz::game;
using game_test::RecordingReceiver;

// Triggers reach the world through the installed scene and audio, both recording fakes here. A
// delay becomes an entry in scene.waits and goes no further until RunWaits, so a test can look at
// the state before and after the wait. Most tests send their message to the receiver on "Door".
class TriggerTest : public game_test::GameTestWorld
{
protected:
    void SetUp() override
    {
        GameTestWorld::SetUp();
        // The time manager runs on the virtual clock and must be built before it is handed out as
        // the current one.
        time.emplace(&clock, true);
        SetTimeManager(&*time); // the game clock's stopwatch reads it
        TriggerScene::Install(&scene);
        GameAudio::Install(&audio);
        target = scene.Object("Door", {&receiver});
    }
    void TearDown() override
    {
        // The pause flags are global and a test may end early on a failed assertion, so all three
        // are cleared here, while the time manager read by the game clock is still installed.
        GameTime::GetSimTime().SetPaused(false);
        GameTime::GetGameClock().SetPaused(false);
        GameTime::GetInputPause().SetPaused(false);
        // The installed pointers lead to members of this fixture and must be gone before it is
        // destroyed.
        GameAudio::Install(nullptr);
        TriggerScene::Install(nullptr);
        SetTimeManager(nullptr);
        GameTestWorld::TearDown();
    }
    std::vector<TriggerTargetEntry> Open() { return {{target, "Open"}}; }
    // An array of length 0, not a null array.
    static script::ArrayOf<script::Object*> NoArgs() { return script::ArrayOf<script::Object*>::New(0); }

    // Declared before the time manager that points to it, so it is destroyed after it.
    VirtualClock clock{100.0};
    std::optional<TimeManager> time;
    game_test::FakeTriggerScene scene;
    game_test::RecordingAudio audio;
    RecordingReceiver receiver;
    ZazavEngine::GameObject* target = nullptr;
};

TEST_F(TriggerTest, EntriesReachEveryReceiverAndAMissingObjectIsSkippedWithAWarning)
{
    RecordingReceiver second;
    scene.receiversOf[target].push_back(&second);
    std::vector<TriggerTargetEntry> list = {{nullptr, "Lost"}, {target, "Open"}};
    // The result counts receivers reached, not entries: the null entry adds none and "Door" adds
    // its two.
    EXPECT_EQ(TriggerTargetEntry::FireAll(list, nullptr), 2);
    ASSERT_EQ(scene.warnings.size(), 1u);
    // Without an object the entry's message is what identifies it, so the warning has to carry it.
    EXPECT_NE(scene.warnings[0].find("Lost"), std::string::npos);
    EXPECT_EQ(receiver.messages, std::vector<std::string>{"Open"});
    EXPECT_EQ(second.messages, std::vector<std::string>{"Open"});
    EXPECT_EQ(receiver.arguments, std::vector<script::Object*>{nullptr});
}

TEST_F(TriggerTest, TriggerOnEventFiltersByIdAndLetsAnEventWithoutArgumentsPass)
{
    // The trigger hears the bus from OnEnable until OnDisable; fields set before that are in place
    // for the first event.
    TriggerOnEvent trigger;
    trigger.eventId = 4401;
    trigger.objectFilter = "Boss";
    trigger.targets = Open();
    trigger.OnEnable();
    EventBus::get_Instance()->Post(4400, NoArgs());
    EXPECT_TRUE(receiver.messages.empty());
    EventBus::get_Instance()->Post(4401, NoArgs());
    EXPECT_EQ(receiver.messages.size(), 1u) << "no arguments pass the name filter";
    // The single element is never set, so there is an argument but no object whose name could
    // match "Boss". The filter refuses it and the count stays at 1.
    auto args = script::ArrayOf<script::Object*>::New(1); // a first argument that is no game object
    EventBus::get_Instance()->Post(4401, args);
    EXPECT_EQ(receiver.messages.size(), 1u);
    trigger.OnDisable();
    // The same post fired above; after OnDisable it no longer arrives.
    EventBus::get_Instance()->Post(4401, NoArgs());
    EXPECT_EQ(receiver.messages.size(), 1u);
}

TEST_F(TriggerTest, TriggerOnCombatEventNeedsTheNamedObjectWhenFiltered)
{
    TriggerOnCombatEvent trigger;
    trigger.eventName = "RoundStarted";
    trigger.objectFilter = "Boss";
    trigger.targets = Open();
    ZazavEngine::GameObject* boss = scene.Object("Boss");
    ZazavEngine::GameObject* minion = scene.Object("Minion");
    // Each of these three calls misses one condition: no object, the wrong object, the wrong
    // event. Unlike the bus trigger above, a missing object does not pass the name filter.
    trigger.OnNamedEvent(std::string("RoundStarted"), nullptr);
    trigger.OnNamedEvent(std::string("RoundStarted"), minion);
    trigger.OnNamedEvent(std::string("RoundEnded"), boss);
    EXPECT_TRUE(receiver.messages.empty());
    trigger.OnNamedEvent(std::string("RoundStarted"), boss);
    EXPECT_EQ(receiver.messages.size(), 1u);
}

TEST_F(TriggerTest, KeyPressModes)
{
    struct Case
    {
        const char* name;
        int32_t mode;
        std::vector<int32_t> buttons;
        // Bit n of a word is button n held down, so 0b010 is button 1 and 0b100 is button 2.
        std::vector<int32_t> words; // one per update
        std::vector<int32_t> firesAfter; // update numbers (1-based) that fire
    };
    // In "sequence restarts" update 1 matches button 1, the empty update 2 goes back to the start,
    // update 3 brings button 2 where 1 is expected, and updates 4 and 5 complete the pair. In "all
    // listed" button 1 is kept from update 1 and button 2 completes the set in update 3; firing
    // empties it, so button 2 alone in update 4 is not enough.
    const Case cases[] = {
        // Sequence: one position per update with its button down; a miss restarts.
        {"sequence", 0, {1, 2}, {0b010, 0b100}, {2}},
        {"sequence restarts", 0, {1, 2}, {0b010, 0b000, 0b100, 0b010, 0b100}, {5}},
        // Bit 33 is bit 1 of the word.
        {"sequence wraps buttons", 0, {33}, {0b010}, {1}},
        {"any listed", 1, {1, 2}, {0b001, 0b100}, {2}},
        // All listed: bits from earlier updates count until it fires.
        {"all listed", 2, {1, 2}, {0b010, 0b000, 0b100, 0b100}, {3}},
        {"any button", 3, {}, {0, 1 << 20}, {2}},
        {"mode above 3", 4, {1}, {0b010}, {}},
        {"no buttons", 1, {}, {0b010}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new trigger per case, because sequence progress and gathered buttons live in it. The
        // receiver is shared, so its messages are cleared instead.
        TriggerOnKeyPress trigger;
        trigger.matchMode = c.mode;
        trigger.buttons = c.buttons;
        trigger.targets = Open();
        receiver.messages.clear();
        std::vector<int32_t> fired;
        for (size_t i = 0; i < c.words.size(); ++i)
        {
            scene.input = c.words[i];
            // Comparing the count around each update ties a firing to its update number rather
            // than just to the total.
            size_t before = receiver.messages.size();
            trigger.Update();
            if (receiver.messages.size() != before)
                fired.push_back(static_cast<int32_t>(i + 1));
        }
        EXPECT_EQ(fired, c.firesAfter);
    }
}

TEST_F(TriggerTest, FireOnceStaysSilentUntilTheEnableMessage)
{
    TriggerOnKeyPress trigger;
    trigger.matchMode = 3;
    trigger.fireOnce = true;
    trigger.targets = Open();
    // The button stays down for the whole test, so without fireOnce each update would fire.
    scene.input = 1;
    trigger.Update();
    trigger.Update();
    EXPECT_EQ(receiver.messages.size(), 1u);
    EXPECT_TRUE(trigger.GetHasFired());
    // The answer says whether the message was understood; "Open" at the end is not one of this
    // trigger's and gives false.
    EXPECT_TRUE(trigger.OnTrigger(nullptr, TriggerOnKeyPress::kDisableMessage));
    EXPECT_FALSE(scene.enabled[&trigger]);
    // The enable message does two things: it switches the component on and clears the fired state,
    // so the next update fires a second time.
    EXPECT_TRUE(trigger.OnTrigger(nullptr, TriggerOnKeyPress::kEnableMessage));
    EXPECT_TRUE(scene.enabled[&trigger]);
    trigger.Update();
    EXPECT_EQ(receiver.messages.size(), 2u);
    EXPECT_FALSE(trigger.OnTrigger(nullptr, "Open"));
}

TEST_F(TriggerTest, DelayStartStopAndUnsupportedUnit)
{
    TriggerOnDelay delay;
    delay.enableValue = 1;
    delay.tickCount = 30;
    delay.targets = Open();

    // A stop during the wait suppresses the firing.
    EXPECT_TRUE(delay.OnTrigger(nullptr, TriggerOnDelay::kStartMessage));
    // Starting only queues the wait of 30 ticks.
    ASSERT_EQ(scene.waits.size(), 1u);
    EXPECT_EQ(scene.waits[0].ticks, 30);
    // The stop sets a flag and leaves the queued wait alone; when the wait ends, the routine finds
    // the flag and does not fire.
    EXPECT_TRUE(delay.OnTrigger(nullptr, TriggerOnDelay::kStopMessage));
    scene.RunWaits();
    EXPECT_TRUE(receiver.messages.empty());

    // Stopped: the first start only clears the flag, the second runs.
    delay.OnTrigger(nullptr, TriggerOnDelay::kStartMessage);
    // The stop flag outlives the wait it suppressed and uses up one start, so a restart after a
    // stop takes two start messages.
    EXPECT_TRUE(scene.waits.empty());
    delay.OnTrigger(nullptr, TriggerOnDelay::kStartMessage);
    scene.RunWaits();
    EXPECT_EQ(receiver.messages.size(), 1u);

    // Not enabled: nothing starts.
    delay.enableValue = 0;
    delay.OnTrigger(nullptr, TriggerOnDelay::kStartMessage);
    EXPECT_TRUE(scene.waits.empty());

    // Unit 2 is not supported: the trigger reports an error that contains the value. The receiver
    // is shared with the first delay, so its count of 1 is the earlier firing.
    TriggerOnDelay seconds;
    seconds.enableValue = 1;
    seconds.delayUnit = 2;
    seconds.targets = Open();
    scene.owners[&seconds] = scene.Object("Timer");
    seconds.Begin();
    scene.RunWaits();
    ASSERT_EQ(scene.errors.size(), 1u);
    EXPECT_NE(scene.errors[0].find("2"), std::string::npos);
    EXPECT_EQ(receiver.messages.size(), 1u) << "never fires";
}

TEST_F(TriggerTest, LifecycleFiresOncePerArmingAndFlagOncePerArm)
{
    TriggerOnLifecycle life;
    life.phase = 2;
    life.targets = Open();
    life.Start();
    // Becoming visible twice fires once, because the first firing disarms the trigger.
    life.OnBecameVisible();
    life.OnBecameVisible();
    EXPECT_EQ(receiver.messages.size(), 1u);
    // With phase 2 set, enabling does not fire by itself; it only lets the next visible call fire,
    // which takes the count from 1 to 2.
    life.OnEnable(); // phase 0 re-arms
    life.OnBecameVisible();
    EXPECT_EQ(receiver.messages.size(), 2u);

    TriggerOnFlag flag;
    flag.isConfigured = true;
    flag.targets = Open();
    // The condition alone is not enough: this update comes before Arm and fires nothing.
    flag.SetCondition();
    flag.Update();
    EXPECT_EQ(receiver.messages.size(), 2u) << "not armed";
    // From here on there are three updates and a repeated condition, yet the total rises by only
    // one, from 2 to 3. Another firing would need another Arm.
    flag.Arm();
    flag.Update();
    flag.SetCondition();
    flag.Update();
    flag.Update();
    EXPECT_EQ(receiver.messages.size(), 3u);
}

TEST_F(TriggerTest, PauseDelaysTruncateToWholeSecondsOfTicks)
{
    struct Case
    {
        float delay;
        int32_t waitTicks;
    };
    // The delay is cut to whole seconds and then turned into 60 ticks each: 1.9 becomes 1 second
    // or 60 ticks, and 0.5 becomes 0 ticks.
    for (const Case& c : {Case{1.9f, 60}, Case{0.5f, 0}})
    {
        SCOPED_TRACE(c.delay);
        TriggerTargetPause pause;
        pause.pauseDelay = c.delay;
        EXPECT_TRUE(pause.OnTrigger(nullptr, TriggerTargetPause::kPauseMessage));
        ASSERT_EQ(scene.waits.size(), 1u) << "a routine starts for any delay above 0";
        EXPECT_EQ(scene.waits[0].ticks, c.waitTicks);
        // Even a wait of 0 ticks goes through the routine, so the simulation is not yet paused
        // when OnTrigger returns.
        EXPECT_FALSE(GameTime::GetSimTime().paused);
        scene.RunWaits();
        EXPECT_TRUE(GameTime::GetSimTime().paused);
        // The pause is global and would otherwise hide whether the next case waits.
        GameTime::GetSimTime().SetPaused(false);
    }
}

TEST_F(TriggerTest, PauseClockKindsAndADelayedResumeWhileTheSimulationIsPaused)
{
    struct Case
    {
        int32_t kind;
        bool sim, game, input;
        size_t errors;
    };
    // Kind 4 pauses the simulation, 2 the game clock and 5 the input. Kind 0 pauses nothing and
    // reports an error; the unknown 9 also reports one but falls back to the simulation.
    const Case cases[] = {
        {4, true, false, false, 0}, {2, false, true, false, 0}, {5, false, false, true, 0},
        {0, false, false, false, 1}, {9, true, false, false, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Errors pile up in the fake scene, so they are cleared for each case to be counted alone.
        scene.errors.clear();
        TriggerTargetPause pause;
        pause.clockKind = c.kind;
        pause.OnTrigger(nullptr, TriggerTargetPause::kPauseMessage);
        EXPECT_EQ(GameTime::GetSimTime().paused, c.sim);
        EXPECT_EQ(GameTime::GetGameClock().IsPaused(), c.game);
        EXPECT_EQ(GameTime::GetInputPause().paused, c.input);
        EXPECT_EQ(scene.errors.size(), c.errors);
        // The resume uses the same kind as the pause, so afterwards none of the three may be left
        // paused, including the fallback of kind 9.
        pause.OnTrigger(nullptr, TriggerTargetPause::kResumeMessage);
        EXPECT_FALSE(GameTime::GetSimTime().paused || GameTime::GetGameClock().IsPaused() ||
                     GameTime::GetInputPause().paused);
    }

    // The resume wait counts game-clock time, which runs while the
    // simulation is paused.
    TriggerTargetPause pause;
    // The clock kind keeps its default, which pauses the simulation.
    pause.resumeDelay = 2.5f;
    pause.OnTrigger(nullptr, TriggerTargetPause::kPauseMessage);
    ASSERT_TRUE(GameTime::GetSimTime().paused);
    pause.OnTrigger(nullptr, TriggerTargetPause::kResumeMessage);
    ASSERT_EQ(scene.waits.size(), 1u);
    EXPECT_EQ(scene.waits[0].ticks, -1) << "not a tick wait";
    // The resume delay is cut to whole seconds too, 2.5 to 2.0, but stays in seconds. The fake
    // marks such waits in the ticks field: -1 for the game clock, -2 for real time.
    EXPECT_EQ(scene.waits[0].seconds, 2.0f);
    scene.RunWaits();
    EXPECT_FALSE(GameTime::GetSimTime().paused);

    // A pause of the game clock cannot wait on it: its resume counts real time.
    scene.waits.clear();
    // The same component is used again with its resume delay of 2.5, now on the game clock; a wait
    // on that clock would never end while it is paused.
    pause.clockKind = 2;
    pause.OnTrigger(nullptr, TriggerTargetPause::kPauseMessage);
    ASSERT_TRUE(GameTime::GetGameClock().IsPaused());
    pause.OnTrigger(nullptr, TriggerTargetPause::kResumeMessage);
    ASSERT_EQ(scene.waits.size(), 1u);
    EXPECT_EQ(scene.waits[0].ticks, -2) << "a real-time wait";
    EXPECT_EQ(scene.waits[0].seconds, 2.0f);
    scene.RunWaits();
    EXPECT_FALSE(GameTime::GetGameClock().IsPaused());
}

TEST_F(TriggerTest, PlaySfxHandles)
{
    TriggerTargetPlaySFX looped;
    looped.soundName = "Drone";
    looped.loop = true;
    looped.volume = 0.5f;
    // Start plays nothing by itself: the two plays recorded below belong to the two messages.
    looped.Start();
    looped.OnTrigger(nullptr, TriggerTargetPlaySFX::kPlayMessage);
    looped.OnTrigger(nullptr, TriggerTargetPlaySFX::kPlayMessage);
    // A looped sound would go on forever, so a second play first fades out the handle of the
    // first, and at most one loop runs.
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"play Drone loop", "fade 1", "play Drone loop"}));
    EXPECT_EQ(audio.lastVolume, 0.5f);
    looped.Shutdown();
    EXPECT_EQ(audio.calls.back(), "fade 2");

    audio.calls.clear();
    // Sounds that do not loop end by themselves, so the second play leaves the first alone and
    // only the newest handle is kept.
    TriggerTargetPlaySFX once;
    once.soundName = "Bell";
    once.OnTrigger(nullptr, TriggerTargetPlaySFX::kPlayMessage);
    once.OnTrigger(nullptr, TriggerTargetPlaySFX::kPlayMessage);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"play Bell", "play Bell"}));
    // The fake numbers plays across the whole test: the loops took 1 and 2, the bells 3 and 4.
    // Clearing the calls does not restart the numbers.
    EXPECT_EQ(once.playingHandle, 4);
    once.OnTrigger(nullptr, TriggerTargetPlaySFX::kStopMessage);
    // The stop has already cleared the handle, so the fade still reaches the audio but with handle
    // 0.
    once.OnTrigger(nullptr, TriggerTargetPlaySFX::kFadeOutMessage);
    EXPECT_EQ(audio.calls[2], "stop 4");
    EXPECT_EQ(audio.calls[3], "fade 0");

    // A delayed play waits on the game clock; an empty name plays nothing.
    TriggerTargetPlaySFX later;
    later.soundName = "Gong";
    later.delay = 0.25f;
    later.Play();
    ASSERT_EQ(scene.waits.size(), 1u);
    // Unlike the pause delays, this one keeps its fraction.
    EXPECT_EQ(scene.waits[0].seconds, 0.25f);
    scene.RunWaits();
    EXPECT_EQ(audio.calls.back(), "play Gong");
    TriggerTargetPlaySFX silent;
    size_t count = audio.calls.size();
    silent.PlayNow();
    EXPECT_EQ(audio.calls.size(), count);
}

TEST_F(TriggerTest, TeleportThroughATriggerHasNoUnitAndMovesNothing)
{
    TriggerTargetTeleport teleport;
    // This replaces the fixture's receiver on "Door", so the teleport alone gets the message.
    scene.receiversOf[target] = {&teleport};
    std::vector<TriggerTargetEntry> list = {{target, TriggerTargetTeleport::kTeleportMessage}};
    // The list is fired with a null argument, which leaves the teleport without a unit; it warns
    // instead of moving anything.
    TriggerTargetEntry::FireAll(list, nullptr);
    ASSERT_EQ(scene.warnings.size(), 1u);
    EXPECT_NE(scene.warnings[0].find("no unit"), std::string::npos);
}

TEST_F(TriggerTest, AnEventWithoutIdPostsNothingAndWarnsOnce)
{
    struct Listener final : IEventListener
    {
        void OnEvent(int32_t id, script::ArrayOf<script::Object*>) override { ids.push_back(id); }
        std::vector<int32_t> ids;
    } listener;
    EventBus::get_Instance()->AddListener(&listener);
    TriggerTargetEvent unset;
    // True although nothing is posted: the answer means that the message was recognised, not that
    // it had an effect.
    EXPECT_TRUE(unset.OnTrigger(nullptr, TriggerTargetEvent::kPostMessage));
    EXPECT_EQ(scene.warnings.size(), 1u);
    TriggerTargetEvent set;
    set.eventId = 4402;
    set.OnTrigger(nullptr, TriggerTargetEvent::kPostMessage);
    // The bus is shared and the listener is a local, so it has to be taken off before the test
    // returns.
    EventBus::get_Instance()->RemoveListener(&listener);
    EXPECT_EQ(listener.ids, std::vector<int32_t>{4402});
}

TEST_F(TriggerTest, UnknownMessagesAnswerFalse)
{
    TriggerTargetVisibility visibility;
    TriggerTargetPause pause;
    TriggerTargetPlaySFX sfx;
    TriggerTargetPlayVFX vfx;
    TriggerTargetTeleport teleport;
    TriggerTargetNamedEvent named;
    TriggerTargetEvent event;
    TriggerTargetUnitAction action;
    TriggerTargetSounds sounds;
    TriggerSetActiveReceiver toggle;
    TriggerOnDelay delay;
    TriggerOnAnimationEnd animation;
    TriggerOnTimer timer;
    // A new receiver type belongs in this list, so that its handling of unknown text is checked
    // with the others.
    for (TriggerReceiverComponent* r : std::vector<TriggerReceiverComponent*>{
             &visibility, &pause, &sfx, &vfx, &teleport, &named, &event, &action, &sounds, &toggle, &delay,
             &animation, &timer})
    {
        EXPECT_FALSE(r->OnTrigger(nullptr, "show")) << "messages compare by exact text";
        EXPECT_FALSE(r->OnTrigger(nullptr, ""));
    }
    // Refusing a message also has to leave no trace: no sound was played and no wait was started.
    EXPECT_TRUE(audio.calls.empty());
    EXPECT_TRUE(scene.waits.empty());
}

TEST_F(TriggerTest, VisibilityAndToggles)
{
    TriggerTargetVisibility v;
    v.switchColliderOff = false;
    // Components here have no game object of their own, so the fake scene looks up the owner in
    // this map.
    scene.owners[&v] = target;
    v.Start(); // not initially visible: hidden, collider left alone
    EXPECT_FALSE(scene.renderer[target]);
    // Count is used because indexing would insert a false entry; this shows that the collider was
    // never touched, not merely that it is off.
    EXPECT_EQ(scene.collider.count(target), 0u);
    EXPECT_FALSE(scene.children[target]);
    v.OnTrigger(nullptr, TriggerTargetVisibility::kShowMessage);
    // The option only holds for hiding: showing switches the collider on even with
    // switchColliderOff false.
    EXPECT_TRUE(scene.renderer[target] && scene.collider[target] && scene.children[target]);

    TriggerSetActiveReceiver toggle;
    scene.owners[&toggle] = target;
    EXPECT_TRUE(toggle.OnTrigger(nullptr, TriggerToggleReceiver::kDeactivateMessage));
    EXPECT_FALSE(scene.active[target]);
    toggle.OnTrigger(nullptr, TriggerToggleReceiver::kActivateMessage);
    EXPECT_TRUE(scene.active[target]);

    // The animation trigger fires when its clip stops playing.
    TriggerOnAnimationEnd end;
    end.targets = Open();
    // The play message starts the watch; updates then wait for the clip to stop.
    end.OnTrigger(nullptr, TriggerOnAnimationEnd::kPlayMessage);
    scene.animationPlaying = true;
    end.Update();
    EXPECT_TRUE(receiver.messages.empty());
    scene.animationPlaying = false;
    end.Update();
    // The watch ends with the firing, so another update with the clip still stopped adds nothing.
    end.Update();
    EXPECT_EQ(receiver.messages.size(), 1u);
}

} // namespace

namespace
{
// Show goes under the interface camera only when asked to and when there
// is one; both messages switch the object and warn without particles.
TEST_F(TriggerTest, PlayVfxShowsUnderTheInterfaceCameraWhenAskedAndWarnsWithoutParticles)
{
    // Only the addresses matter: they serve as distinct non-null pointers and must not be
    // dereferenced as the types they are cast to.
    char cameraToken = 0, particlesToken = 0;
    auto* camera = reinterpret_cast<ZazavEngine::Transform*>(&cameraToken);
    auto* particles = reinterpret_cast<ZazavEngine::Component*>(&particlesToken);
    TriggerTargetPlayVFX vfx;
    scene.owners[&vfx] = target;
    vfx.localPosition[0] = 1, vfx.localPosition[1] = 2, vfx.localPosition[2] = 3;

    vfx.attachToInterfaceCamera = true;
    // Attaching is asked for but there is no camera, so the object is shown where it is. The
    // warning comes from the unset particle system and ends with the object's name.
    EXPECT_TRUE(vfx.OnTrigger(nullptr, TriggerTargetPlayVFX::kShowMessage)); // no camera yet
    EXPECT_TRUE(scene.attached.empty());
    EXPECT_TRUE(scene.active[target]);
    ASSERT_EQ(scene.warnings.size(), 1u);
    EXPECT_EQ(scene.warnings[0], std::string(TriggerTargetPlayVFX::kNoParticlesWarning) + "Door");

    scene.interfaceCamera = camera;
    vfx.particleSystem = particles;
    // With a camera present the object goes under it at localPosition.
    vfx.Show();
    ASSERT_EQ(scene.attached.size(), 1u);
    EXPECT_EQ(scene.attached[0].object, target);
    EXPECT_EQ(scene.attached[0].parent, camera);
    EXPECT_EQ(scene.attached[0].local, (std::array<float, 3>{1, 2, 3}));

    // With the option off, Show leaves the parent alone although the camera is still there, so the
    // list of attachments stays at one.
    vfx.attachToInterfaceCamera = false;
    vfx.Show();
    EXPECT_TRUE(vfx.OnTrigger(nullptr, TriggerTargetPlayVFX::kHideMessage));
    EXPECT_EQ(scene.attached.size(), 1u);
    EXPECT_FALSE(scene.active[target]);
    // Still the one from before: with particles set, neither Show nor Hide warns.
    EXPECT_EQ(scene.warnings.size(), 1u);
}
} // namespace

namespace
{
// The clip plays on the trigger's Animation: the object's own unless
// another one is set, and its end is watched there.
TEST_F(TriggerTest, AnimationEndPlaysOnItsAnimationComponent)
{
    char ownToken = 0, otherToken = 0;
    auto* own = reinterpret_cast<ZazavEngine::Component*>(&ownToken);
    auto* elsewhere = reinterpret_cast<ZazavEngine::Component*>(&otherToken);
    ZazavEngine::GameObject* self = scene.Object("Gate");
    ZazavEngine::GameObject* other = scene.Object("Crane");
    // The fake needs both directions: from an object to its Animation for Awake, and from a
    // component to its object for playing and asking.
    scene.animations[self] = own;
    scene.owners[own] = self;
    scene.owners[elsewhere] = other;

    TriggerOnAnimationEnd fromObject;
    scene.owners[&fromObject] = self;
    // Awake fills an unset component from the trigger's own object.
    fromObject.Awake();
    EXPECT_EQ(fromObject.animationComponent, own);

    TriggerOnAnimationEnd set;
    scene.owners[&set] = self;
    set.animationComponent = elsewhere;
    set.targets = Open();
    // A component that is already set survives Awake, even though "Gate" has an Animation of its
    // own.
    set.Awake();
    EXPECT_EQ(set.animationComponent, elsewhere);
    set.OnTrigger(nullptr, TriggerOnAnimationEnd::kPlayMessage);
    ASSERT_EQ(scene.playedOn.size(), 1u);
    EXPECT_EQ(scene.playedOn[0], other);
    // The playing state is asked of "Crane", where the clip was started, not of the trigger's
    // object. The fake reports no clip playing, so this first update already fires.
    set.Update();
    ASSERT_EQ(scene.playingAsked.size(), 1u);
    EXPECT_EQ(scene.playingAsked[0], other);
    EXPECT_EQ(receiver.messages.size(), 1u);
}
} // namespace
