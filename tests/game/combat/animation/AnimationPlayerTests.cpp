// Playback: frame stepping at the two speeds, looping and holding, the play
// rules, crossfades, presentation, pauses, root motion and clip set-up.
#include <gtest/gtest.h>

#include "tests/game/combat/animation/AnimationTestWorld.h"

namespace anim_test
{
namespace
{

// Each test works on the fixture's one player pointer, and a test that needs a clean start simply
// builds another player over it.
class AnimationPlaybackTest : public AnimationWorld
{
protected:
    // All three clips get the same length and the same root path, z = frame * frame, so a test can
    // change clips without changing the expected numbers. The clip data sits in a fixture member,
    // so the pointer given to Initialise stays valid for the whole test.
    AnimationPlayer* Fighter(int32_t frames = 31)
    {
        player = MakePlayer({"Idle", "Walk", "Attack"});
        data.clips = {SquareClip("Idle", frames), SquareClip("Walk", frames), SquareClip("Attack", frames)};
        player->Initialise(&data);
        return player;
    }
    // Reads the frame after each tick, so entry i belongs to tick i + 1 and the starting frame is
    // not in the list.
    std::vector<int32_t> FramesOver(int32_t ticks)
    {
        std::vector<int32_t> frames;
        for (int32_t i = 0; i < ticks; ++i)
        {
            player->Tick();
            frames.push_back(player->GetCurrentFrame());
        }
        return frames;
    }

    AnimationClipData data;
    AnimationPlayer* player = nullptr;
};

TEST_F(AnimationPlaybackTest, SpeedsStepWholeFramesPerTick)
{
    struct Case
    {
        int32_t a, b;
        std::vector<int32_t> frames;
    };
    // The two percentages multiply and the fraction of a frame carries over to later ticks. 150 x
    // 100 is 1.5 frames a tick: 1.5, 3, 4.5, 6, 7.5, 9 cut down to 1, 3, 4, 6, 7, 9. 200 x 50
    // comes back to one frame a tick, and a zero on either side stops the clip.
    const Case cases[] = {
        {100, 100, {1, 2, 3, 4, 5, 6}}, {150, 100, {1, 3, 4, 6, 7, 9}}, {100, 150, {1, 3, 4, 6, 7, 9}},
        {50, 100, {0, 1, 1, 2, 2, 3}},  {200, 50, {1, 2, 3, 4, 5, 6}},  {0, 100, {0, 0, 0, 0, 0, 0}},
        {100, 0, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.a) + " x " + std::to_string(c.b));
        // A new player for each case keeps a leftover fraction, such as the half frame of the 150
        // case, out of the next one.
        Fighter();
        player->SetSpeedPercentA(c.a);
        player->SetSpeedPercentB(c.b);
        player->Play("Walk", 0, nullptr, 0, kAllAxes, false);
        EXPECT_EQ(FramesOver(6), c.frames);
    }
}

// Timed events count frame steps, not ticks: with one speed at 0 the clip stays on frame 0, so
// neither the frame 1 event nor the callback due after one step is reached in five ticks.
TEST_F(AnimationPlaybackTest, FrozenClipFiresNoEvents)
{
    Fighter();
    EventLog log;
    player->AddListener(&log);
    FrameEventList events{Event(1, u"Hit")};
    player->SetSpeedPercentB(0);
    player->Play("Walk", 0, &events, 0, kAllAxes, false);
    int fired = 0;
    player->ScheduleEvent(1, {[](void* c) { ++*static_cast<int*>(c); }, &fired});
    FramesOver(5);
    EXPECT_TRUE(log.own.empty());
    EXPECT_EQ(fired, 0);
}

TEST_F(AnimationPlaybackTest, LoopingClipSkipsItsLastFrameAndKeepsRootMotionAcrossTheSeam)
{
    Fighter(31);
    player->Play("Walk", 0, nullptr, 0, kAllAxes, false);
    std::vector<int32_t> frames;
    std::vector<int32_t> motion;
    for (int32_t i = 0; i < 62; ++i)
    {
        player->Tick();
        frames.push_back(player->GetCurrentFrame());
        // Taking the motion also empties it, so each entry holds the movement of a single tick.
        motion.push_back(player->TakeRootMotion().x.raw); // facing right: clip z is world x
    }
    for (int32_t f : frames)
        EXPECT_NE(f, 30);
    // The 31 frames are numbered 0 to 30. Tick 29 shows frame 29 and tick 30 wraps to 0 in place
    // of showing 30, so one round takes 30 ticks.
    EXPECT_EQ(frames[28], 29);
    EXPECT_EQ(frames[29], 0);
    EXPECT_EQ(frames[30], 1);
    EXPECT_EQ(frames[59], 0);
    // The wraps happen on ticks 30 and 60, which gives two loops in 62 ticks.
    EXPECT_EQ(player->GetCurrent()->state.loopCount, 2);
    // Frame 29 -> 30 of the data, not a jump back to frame 0.
    EXPECT_EQ(motion[29], 30 * 30 - 29 * 29);
    // The first step after the seam is frame 0 to 1, worth 1 * 1 - 0. The seam step before it was
    // worth 900 - 841 = 59.
    EXPECT_EQ(motion[30], 1);
}

// With a limit the last frame is shown: tick 30 reaches frame 30 and the clip stays there, where
// an unlimited loop would have gone back to 0.
TEST_F(AnimationPlaybackTest, LoopLimitHoldsTheLastFrameWhileLoopCountGrows)
{
    Fighter(31);
    player->Play("Walk", 0, nullptr, 1, kAllAxes, false);
    auto frames = FramesOver(35);
    EXPECT_EQ(frames[28], 29);
    for (int32_t i = 29; i < 35; ++i)
        EXPECT_EQ(frames[i], 30);
    // Ticks 30 to 35 each count as another finished loop although the frame no longer moves, hence
    // 6 with a limit of 1.
    EXPECT_EQ(player->GetCurrent()->state.loopCount, 6);
    EXPECT_EQ(StateOf("Walk")->wrapMode, AnimationWrap::ClampForever);
}

TEST_F(AnimationPlaybackTest, PlayRules)
{
    Fighter();
    player->Play("Idle", 0, nullptr, 0, kAllAxes, false);
    FramesOver(5);
    player->Play("Walk", 10, nullptr, 0, kAllAxes, false);
    FramesOver(3);
    ASSERT_EQ(player->GetPlaying().Count(), 2);

    // keepIfCurrent: only the loop limit changes.
    AnimationTrack* walk = player->GetCurrent();
    // Set by hand to a value other than 0, so that the reset done by the next Play can be seen.
    walk->state.loopCount = 4;
    player->Play("Walk", 0, nullptr, 2, kAllAxes, true);
    EXPECT_EQ(walk->state.frame, 3);
    EXPECT_EQ(walk->state.loopLimit, 2);
    EXPECT_EQ(walk->state.loopCount, 0);
    // Three of the ten fade ticks have run at 10 hundredths each. The fade length of 0 in the
    // keeping Play does not finish the fade early.
    EXPECT_EQ(walk->state.weight, 30);
    EXPECT_EQ(player->GetPlaying().Count(), 2);

    // An unknown name changes nothing.
    player->Play("Nope", 0, nullptr, 0, kAllAxes, false);
    EXPECT_EQ(player->GetCurrent(), walk);

    // A hard restart: frame 0, full weight, the others stopped.
    player->Play("Walk", 10, nullptr, 0, kAllAxes, false);
    // The fade of 10 passed here is ignored because Walk is already the current clip, and a clip
    // cannot fade over itself.
    EXPECT_EQ(walk->state.frame, 0);
    EXPECT_EQ(walk->state.weight, 100);
    EXPECT_EQ(player->GetPlayerState().fadeStep, 0);
    ASSERT_EQ(player->GetPlaying().Count(), 1);
    AnimationTrack* idle = player->FindTrack("Idle");
    EXPECT_FALSE(idle->enabled);
    EXPECT_EQ(idle->state.weight, 0);
    EXPECT_FALSE(StateOf("Idle")->enabled);
    // The wrap mode follows the loop limit: 0 means endless and gives Loop, while a limit of 1
    // gives ClampForever.
    EXPECT_EQ(StateOf("Walk")->wrapMode, AnimationWrap::Loop);
}

TEST_F(AnimationPlaybackTest, CrossfadeHandsTheWeightOverAndDropsTheOldClip)
{
    Fighter();
    player->Play("Idle", 0, nullptr, 0, kAllAxes, false);
    player->Play("Walk", 10, nullptr, 0, kAllAxes, false);
    // Full weight is 100 hundredths, so a fade over 10 ticks moves 100 / 10 = 10 of them per tick.
    EXPECT_EQ(player->GetPlayerState().fadeStep, 10);
    AnimationTrack* idle = player->FindTrack("Idle");
    AnimationTrack* walk = player->FindTrack("Walk");
    // The two weights add up to 100 after each tick. On the tenth the old clip reaches 0, which
    // disables it and takes it off the playing list.
    for (int32_t i = 1; i <= 10; ++i)
    {
        player->Tick();
        EXPECT_EQ(walk->state.weight, 10 * i);
        EXPECT_EQ(idle->state.weight, 100 - 10 * i);
    }
    EXPECT_FALSE(idle->enabled);
    ASSERT_EQ(player->GetPlaying().Count(), 1);
    EXPECT_EQ(player->GetPlaying().Get(0), walk);
    EXPECT_FLOAT_EQ(walk->sample.weight, 1.0f);
}

TEST_F(AnimationPlaybackTest, LongCrossfadeStillFadesTheNewClipIn)
{
    // 200 ticks for 100 hundredths would give a step of 0 and drop the new
    // clip at its first step; the step is at least one hundredth.
    Fighter();
    player->Play("Idle", 0, nullptr, 0, kAllAxes, false);
    player->Play("Walk", 200, nullptr, 0, kAllAxes, false);
    EXPECT_EQ(player->GetPlayerState().fadeStep, 1);
    AnimationTrack* walk = player->FindTrack("Walk");
    player->Tick();
    EXPECT_TRUE(walk->enabled);
    EXPECT_EQ(walk->state.weight, 1);
    // With the tick above this makes 100 steps of one hundredth, so the fade is over after 100
    // ticks and not the 200 asked for.
    for (int32_t i = 0; i < 99; ++i)
        player->Tick();
    EXPECT_EQ(walk->state.weight, 100);
    EXPECT_EQ(player->GetPlaying().Count(), 1);
}

TEST_F(AnimationPlaybackTest, PresentSmoothsBetweenTicksAndSnapsBackOnTheNextStep)
{
    Fighter();
    player->Play("Idle", 0, nullptr, 0, kAllAxes, false);
    player->Play("Walk", 10, nullptr, 0, kAllAxes, false);
    AnimationTrack* idle = player->FindTrack("Idle");
    AnimationTrack* walk = player->FindTrack("Walk");
    // Half a tick leaves the presented pose between two frame steps, where it differs from the
    // values that the next Tick sets.
    const float dt = GameTime::TickSeconds / 2;
    player->Present(dt);
    // Full float weight is left for the next frame step to lower.
    EXPECT_EQ(idle->sample.weight, 1.0f);
    EXPECT_GT(walk->sample.weight, 0.0f);
    EXPECT_GT(walk->sample.time, 0.0f);
    EXPECT_EQ(StateOf("Walk")->time, walk->sample.time);
    EXPECT_EQ(StateOf("Walk")->weight, walk->sample.weight);
    EXPECT_EQ(values->sampleCount, 1);

    player->Tick();
    // The step works from the whole-number state and overwrites what Present had smoothed: 100 -
    // 10 gives 0.9, 0 + 10 gives 0.1, and the time is exactly one frame, without the half tick
    // added on top.
    EXPECT_FLOAT_EQ(idle->sample.weight, 0.9f);
    EXPECT_FLOAT_EQ(walk->sample.weight, 0.1f);
    EXPECT_EQ(walk->sample.time, GameTime::TickSeconds);
    player->Present(dt);
    EXPECT_LT(idle->sample.weight, 0.9f);

    // Paused: the pose is applied but not advanced.
    player->SetPausedIndefinitely(true);
    float t = walk->sample.time;
    player->Present(dt);
    EXPECT_EQ(walk->sample.time, t);
    // The view is sampled once per Present, including the paused one. The Tick in between adds no
    // sample, so three calls give 3.
    EXPECT_EQ(values->sampleCount, 3);
}

TEST_F(AnimationPlaybackTest, PauseModes)
{
    Fighter();
    player->Play("Walk", 0, nullptr, 0, kAllAxes, false);
    // True stops the clip at once. Four ticks are held for a count of 3, and the fifth one steps
    // to frame 1.
    player->Pause(3, true);
    EXPECT_FALSE(player->IsRunning());
    EXPECT_EQ(FramesOver(5), (std::vector<int32_t>{0, 0, 0, 0, 1}));
    EXPECT_TRUE(player->IsRunning());

    // False lets one more step through before the hold, so the player still counts as running. The
    // first tick goes to frame 2, four ticks hold it there, and the sixth reaches 3.
    player->Pause(3, false);
    EXPECT_TRUE(player->IsRunning());
    EXPECT_EQ(FramesOver(6), (std::vector<int32_t>{2, 2, 2, 2, 2, 3}));

    player->SetPausedIndefinitely(true);
    EXPECT_TRUE(player->IsPausedIndefinitely());
    EXPECT_EQ(FramesOver(3), (std::vector<int32_t>{3, 3, 3}));
    player->SetPausedIndefinitely(false);
    EXPECT_EQ(FramesOver(1), (std::vector<int32_t>{4}));

    // A paused simulation clock steps nothing either.
    GameTime::GetSimTime().SetPaused(true);
    EXPECT_EQ(FramesOver(2), (std::vector<int32_t>{4, 4}));
}

TEST_F(AnimationPlaybackTest, RootMotionTurnsWithTheOwnersFacing)
{
    struct Case
    {
        bool facingRight;
        FixedVector3 clipDelta, world;
    };
    // Facing right maps clip (x, y, z) to world (z, y, -x), and facing left to (-z, y, x). So (10,
    // 0, 30) becomes (30, 0, -10) or (-30, 0, 10), and height is the same both ways.
    const Case cases[] = {
        {true, FixedVector3::FromRaw(10, 0, 30), FixedVector3::FromRaw(30, 0, -10)},
        {false, FixedVector3::FromRaw(10, 0, 30), FixedVector3::FromRaw(-30, 0, 10)},
        {true, FixedVector3::FromRaw(0, 0, 0), FixedVector3::FromRaw(0, 0, 0)},
        {false, FixedVector3::FromRaw(0, 7, 0), FixedVector3::FromRaw(0, 7, 0)},
    };
    for (const Case& c : cases)
    {
        player = MakePlayer({"Step"}, c.facingRight);
        // The only tick goes from frame 0 at the origin to frame 1, so the motion is exactly
        // clipDelta. The third frame keeps frame 1 from being the last one, which a looping clip
        // skips.
        data.clips = {ClipEntry{"Step", {ClipFrame{}, ClipFrame{c.clipDelta, {}}, ClipFrame{}}}};
        player->Initialise(&data);
        player->Play("Step", 0, nullptr, 0, kAllAxes, false);
        player->Tick();
        EXPECT_EQ(player->TakeRootMotion(), c.world);
        EXPECT_EQ(player->TakeRootMotion(), FixedVector3::Zero());
    }
}

TEST_F(AnimationPlaybackTest, MaskedAxesAndFadingClipsContributeRootMotion)
{
    Fighter();
    RootMotionMask zOnly{false, false, true};
    player->Play("Idle", 0, nullptr, 0, zOnly, false);
    FramesOver(3); // Idle on frame 3
    player->Play("Walk", 10, nullptr, 0, RootMotionMask{}, false);
    // Throws away what Idle gathered over its three steps, so the next read covers one tick only.
    player->TakeRootMotion();
    player->Tick(); // Idle stays on frame 3 while it fades: no motion
    EXPECT_EQ(player->TakeRootMotion(), FixedVector3::Zero());
    // Walk is current already, so this restarts it at frame 0 with the z mask. The next tick is
    // the step from 0 to 1, worth 1, seen on world x because the fighter faces right.
    player->Play("Walk", 0, nullptr, 0, zOnly, false);
    player->Tick();
    EXPECT_EQ(player->TakeRootMotion().x.raw, 1);
}

TEST_F(AnimationPlaybackTest, InitialiseBuildsTracksFromClipDataOrTheEngineStates)
{
    player = MakePlayer({"Idle", "Walk"});
    AnimationClipData set;
    // Missing has no engine state, so it is warned about and gets no track. The second Idle
    // therefore takes index 1, without a gap, but a lookup by name still finds the first.
    set.clips = {SquareClip("Idle", 5), SquareClip("Missing", 4), SquareClip("Idle", 9)};
    player->Initialise(&set);
    ASSERT_EQ(player->GetTracks().size(), 2u);
    EXPECT_EQ(player->FindTrack("Idle"), player->GetTracks()[0].get());
    EXPECT_EQ(player->GetTracks()[1]->state.frameCount, 9);
    EXPECT_EQ(player->GetTracks()[1]->index, 1);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("Missing"), std::string::npos);
    // Loop delta: last root minus first.
    EXPECT_EQ(player->GetTracks()[0]->state.loopDelta, FixedVector3::FromRaw(0, 0, 16));

    // Without clip data every engine state gets a track; a 1 s clip has 61
    // frames. Names already known keep their first track.
    StateOf("Walk")->length = 0.5f;
    // A second Initialise appends to the tracks already there: two from the clip data, then one
    // for each of the two engine states. The length of Walk has to be changed before this call,
    // since the frame count is worked out here.
    player->Initialise(nullptr);
    ASSERT_EQ(player->GetTracks().size(), 4u);
    EXPECT_EQ(player->GetTracks()[2]->state.frameCount, 61);
    EXPECT_EQ(player->GetTracks()[3]->state.frameCount, 31);
    EXPECT_EQ(player->GetTracks()[3]->index, 3);
    EXPECT_EQ(player->FindTrack("Idle"), player->GetTracks()[0].get());
    EXPECT_EQ(player->FindTrack("Walk"), player->GetTracks()[3].get());
    player->Play("Walk", 0, nullptr, 0, kAllAxes, false);
    EXPECT_EQ(player->GetCurrentFrameCount(), 31);
    EXPECT_FLOAT_EQ(player->GetCurrentDuration(), 31 * GameTime::TickSeconds);
}

TEST_F(AnimationPlaybackTest, StateWithoutClipWarnsAndEmptyClipDoesNotBreak)
{
    // Built by hand because MakePlayer adds its states without the extra false argument. The
    // fixture's view pointer stays null on this path, so StateOf cannot be used in this test.
    fighter = FakeUnitScene::NewObject("Fighter");
    player = FakeUnitScene::Add<AnimationPlayer>(fighter);
    auto view = std::make_unique<ValueAnimationView>();
    view->AddState("Bare", 0.0f, false);
    player->SetAnimation(std::move(view));
    player->Awake();
    placement = FakeUnitScene::Add<FixedTransform>(fighter);
    player->SetOwner(placement);
    AnimationClipData set;
    set.clips = {ClipEntry{"Bare", {}}};
    player->Initialise(&set);
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("Bare"), std::string::npos);
    player->Play("Bare", 0, nullptr, 0, kAllAxes, false);
    // A track without frames reports -1, the same as having no current track, and ticking it
    // leaves it there.
    EXPECT_EQ(player->GetCurrentFrame(), -1);
    for (int i = 0; i < 3; ++i)
        player->Tick();
    EXPECT_EQ(player->GetCurrentFrame(), -1);
    EXPECT_EQ(player->TakeRootMotion(), FixedVector3::Zero());
}

TEST_F(AnimationPlaybackTest, OneFrameClipLoopsOnItsOnlyFrame)
{
    // A zero-length state has one frame: looping must not count past it.
    player = MakePlayer({"Pose"});
    StateOf("Pose")->length = 0.0f;
    player->Initialise(nullptr);
    EventLog log;
    player->AddListener(&log);
    FrameEventList events{Event(0, u"Pose"), Event(1, u"Never")};
    player->Play("Pose", 0, &events, 0, kAllAxes, false);
    EXPECT_EQ(player->GetCurrentFrameCount(), 1);
    EXPECT_EQ(FramesOver(4), (std::vector<int32_t>{0, 0, 0, 0}));
    // Each tick wraps from frame 0 to frame 0 and counts as a loop. The frame 0 event still fires
    // only once, at the start, because wrapping is not a new start.
    EXPECT_EQ(player->GetCurrent()->state.loopCount, 4);
    EXPECT_EQ(log.own, (std::vector<std::string>{"Pose"}));
}

TEST_F(AnimationPlaybackTest, SeekSetsTheFrameAndTakesItsRootMotion)
{
    Fighter();
    player->Seek("Walk", 3); // no current track: nothing
    EXPECT_EQ(player->GetCurrentFrame(), -1);
    player->Play("Walk", 0, nullptr, 0, kAllAxes, false);
    player->Seek("Walk", 4);
    EXPECT_EQ(player->GetCurrentFrame(), 4);
    // The jump from frame 0 to 4 yields the whole distance, 4 * 4 - 0 = 16. A target past the end,
    // like 99 below, is cut to the last frame, 30.
    EXPECT_EQ(player->TakeRootMotion().x.raw, 16);
    player->Seek("Walk", 99);
    EXPECT_EQ(player->GetCurrentFrame(), 30);
    EXPECT_EQ(player->GetSubTick(), 0);
}

TEST_F(AnimationPlaybackTest, AdvanceRunsTicksFromRealTime)
{
    Fighter();
    player->Play("Walk", 0, nullptr, 0, kAllAxes, false);
    player->Advance(0.0f);
    EXPECT_EQ(player->GetCurrentFrame(), 0);
    // Three whole ticks run and half a tick is kept. The next call adds 0.6 to it, and 1.1 is
    // enough for one more tick.
    player->Advance(GameTime::TickSeconds * 3.5f);
    EXPECT_EQ(player->GetCurrentFrame(), 3);
    player->Advance(GameTime::TickSeconds * 0.6f);
    EXPECT_EQ(player->GetCurrentFrame(), 4);
}

TEST_F(AnimationPlaybackTest, AttachmentValuesAndRootPinReachTheScene)
{
    player = MakePlayer({"Swing"});
    auto* hand = AnimationSceneFakes::Child(fighter, "Hand");
    auto* target = FakeUnitScene::Add<AttachmentTarget>(hand);
    auto* root = AnimationSceneFakes::Child(fighter, AnimationPlayer::RootObjectName);
    player->Awake(); // finds the root object now that it exists
    AnimationClipData set;
    set.rootOffset = FixedVector3::FromRaw(0, 150, 0);
    // Names and values are matched by position: Hand gets the first value of a frame. Nowhere has
    // no object in the scene and the third value has no name, and neither disturbs the first.
    set.attachmentNames = {"Hand", "Nowhere"};
    ClipFrame f0, f1;
    f1.attachmentValues = {{7, FixedVector3::FromRaw(1, 2, 3), 9}, {1, {}, 1}, {2, {}, 2}};
    set.clips = {ClipEntry{"Swing", {f0, f1, f0}}};
    player->Initialise(&set);
    player->Play("Swing", 0, nullptr, 0, kAllAxes, false);
    player->Tick();
    // Starting on frame 0, which has no values, sets nothing, so the one call comes from the step
    // to frame 1.
    EXPECT_EQ(target->setCount, 1);
    EXPECT_EQ(target->lastFirst, 7);
    EXPECT_EQ(target->lastVector, FixedVector3::FromRaw(1, 2, 3));
    EXPECT_EQ(target->lastSecond, 9);
    player->Present(0.0f);
    ZazavEngine::Vector3 pinned = AnimationSceneFakes::localPositions[AnimationSceneFakes::TransformOf(root)];
    // Raw fixed-point values are hundredths, so an offset of 150 puts the root object at 1.5.
    EXPECT_FLOAT_EQ(pinned.y, 1.5f);
}

} // namespace
} // namespace anim_test
