// Frame, end and timed events, the built-in event names, and the player's
// snapshot records.
#include <gtest/gtest.h>

#include <cstring>

#include "game/data/actions/DataObjectKinds.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/MemoryStream.h"
#include "tests/game/combat/animation/AnimationTestWorld.h"

namespace anim_test
{
namespace
{

struct CallLog
{
    std::vector<std::string>* log;
    std::string text;
    static void Call(void* c)
    {
        auto* self = static_cast<CallLog*>(c);
        self->log->push_back(self->text);
    }
    AnimationEventCallback Callback() { return {&CallLog::Call, this}; }
};

class AnimationEventTest : public AnimationWorld
{
protected:
    void SetUp() override
    {
        AnimationWorld::SetUp();
        player = MakePlayer({"Idle", "Walk"});
        data.clips = {SquareClip("Idle", 31), SquareClip("Walk", 31)};
        player->Initialise(&data);
        log.log = &trace;
        player->AddListener(&log);
    }
    void Ticks(int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
            player->Tick();
    }

    AnimationClipData data;
    AnimationPlayer* player = nullptr;
    std::vector<std::string> trace;
    EventLog log;
};

TEST_F(AnimationEventTest, FrameEventsFireOnceOnTheirFrameAndFrameZeroOnEveryStart)
{
    FrameEventList events{Event(0, u"Start"), Event(2, u"Hit"), Event(2, u"Hop"), Event(4, u"Late")};
    player->Play("Walk", 0, &events, 0, kAllAxes, false);
    EXPECT_EQ(trace, (std::vector<std::string>{"Start"}));
    Ticks(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"Start", "Hit", "Hop"}));
    player->Play("Walk", 0, &events, 0, kAllAxes, true); // kept: nothing fires
    player->Play("Walk", 0, &events, 0, kAllAxes, false);
    EXPECT_EQ(trace.back(), "Start");
    EXPECT_EQ(trace.size(), 4u);
}

TEST_F(AnimationEventTest, TwoFramesInOneTickFireBothInFrameOrder)
{
    FrameEventList events{Event(1, u"One"), Event(2, u"Two"), Event(3, u"Three")};
    player->SetSpeedPercentA(200);
    player->Play("Walk", 0, &events, 0, kAllAxes, false);
    player->Tick();
    EXPECT_EQ(trace, (std::vector<std::string>{"One", "Two"}));
}

TEST_F(AnimationEventTest, EndEventFollowsTheLastFramesEventsOnce)
{
    FrameEventList events{Event(30, u"Last")};
    player->Play("Walk", 0, &events, 1, kAllAxes, false);
    Ticks(29);
    EXPECT_TRUE(trace.empty());
    Ticks(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"Last", "End"}));
    Ticks(5);
    EXPECT_EQ(trace.size(), 2u);

    // Without a frame-event list the clip ends silently.
    trace.clear();
    player->Play("Idle", 0, nullptr, 1, kAllAxes, false);
    Ticks(35);
    EXPECT_TRUE(trace.empty());
}

TEST_F(AnimationEventTest, TimedEventsFireOnTheNextStepInSchedulingOrder)
{
    player->Play("Walk", 0, nullptr, 0, kAllAxes, false);
    CallLog a{&trace, "a"}, b{&trace, "b"}, c{&trace, "c"};
    player->ScheduleEvent(0, a.Callback()); // due now: waits for the next step
    player->ScheduleEvent(1, b.Callback());
    player->ScheduleEvent(3, c.Callback());
    player->ScheduleEvent(1, {}); // no callback: ignored
    EXPECT_TRUE(trace.empty());
    EXPECT_EQ(player->GetTimedEvents().Count(), 3);
    Ticks(1);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(player->GetTimedEvents().Count(), 1);
    Ticks(2);
    EXPECT_EQ(trace, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(player->GetTimedEvents().Count(), 0);
    // Equal callbacks share one table entry.
    EXPECT_EQ(AnimationCallbackTable::Count(), 3);
    player->ScheduleEvent(9, a.Callback());
    EXPECT_EQ(AnimationCallbackTable::Count(), 3);
}

TEST_F(AnimationEventTest, ACallbackMayScheduleAndStartClips)
{
    player->Play("Walk", 0, nullptr, 0, kAllAxes, false);
    struct Chain
    {
        AnimationPlayer* player;
        std::vector<std::string>* trace;
        int calls = 0;
        static void Call(void* c)
        {
            auto* self = static_cast<Chain*>(c);
            self->trace->push_back("chain");
            if (++self->calls == 1)
            {
                // Due at once: fires in the same pass.
                self->player->ScheduleEvent(0, {&Chain::Call, self});
                return;
            }
            self->player->Play("Idle", 5, nullptr, 0, kAllAxes, false);
        }
    } chain{player, &trace};
    CallLog late{&trace, "late"}, never{&trace, "never"};
    AnimationPlayer::PrewarmEventPool(4);
    const int32_t idleBefore = TimedAnimationEventPool::IdleCount();
    player->ScheduleEvent(1, {&Chain::Call, &chain});
    player->ScheduleEvent(1, late.Callback());
    player->ScheduleEvent(5, never.Callback());
    Ticks(1);
    // In list order, the appended one in the same pass; starting Idle
    // dropped the one still pending, and every event is back in the pool once.
    EXPECT_EQ(trace, (std::vector<std::string>{"chain", "late", "chain"}));
    EXPECT_EQ(player->GetTimedEvents().Count(), 0);
    EXPECT_EQ(TimedAnimationEventPool::IdleCount(), idleBefore);
    EXPECT_EQ(player->GetCurrent()->name, "Idle");
}

TEST_F(AnimationEventTest, StartingAnotherClipDropsPendingTimedEvents)
{
    player->Play("Walk", 0, nullptr, 0, kAllAxes, false);
    CallLog a{&trace, "a"};
    player->ScheduleEvent(2, a.Callback());
    const int32_t idle = TimedAnimationEventPool::IdleCount();
    player->Play("Idle", 10, nullptr, 0, kAllAxes, false);
    EXPECT_EQ(player->GetTimedEvents().Count(), 0);
    EXPECT_EQ(TimedAnimationEventPool::IdleCount(), idle + 1);
    Ticks(5);
    EXPECT_TRUE(trace.empty());

    player->ScheduleEvent(9, a.Callback());
    player->StopAll();
    EXPECT_EQ(player->GetTimedEvents().Count(), 0);
}

TEST_F(AnimationEventTest, TimedEventRecordRoundTripsAndALostCallbackFiresNothing)
{
    CallLog a{&trace, "a"};
    TimedAnimationEvent e;
    e.frame = 7;
    e.callback = a.Callback();
    e.callbackIndex = AnimationCallbackTable::RegisterCallback(e.callback);
    MemoryStream stream(256);
    GameBinaryWriter writer(stream);
    e.WriteState(writer);
    ASSERT_EQ(stream.Position(), 8u);
    stream.SetPosition(0);
    TimedAnimationEvent back;
    GameBinaryReader reader(stream);
    back.ReadState(reader);
    EXPECT_EQ(back.frame, 7);
    EXPECT_EQ(back.callbackIndex, e.callbackIndex);
    back.Fire();
    EXPECT_EQ(trace, (std::vector<std::string>{"a"}));

    // A table without that callback: the event reads as lost.
    AnimationCallbackTable::Clear();
    stream.SetPosition(0);
    back.ReadState(reader);
    EXPECT_EQ(back.callbackIndex, -1);
    back.Fire();
    EXPECT_EQ(trace.size(), 1u);

    // Pending in a player, it is released without a call.
    player->Play("Walk", 0, nullptr, 0, kAllAxes, false);
    player->ScheduleEvent(1, a.Callback());
    auto* pending = const_cast<TimedAnimationEvent*>(player->GetTimedEvents().ElementAt(0));
    pending->callback = {};
    pending->callbackIndex = -1;
    Ticks(1);
    EXPECT_EQ(trace.size(), 1u);
    EXPECT_EQ(player->GetTimedEvents().Count(), 0);
}

class SoundRecorder : public AnimationSoundSink
{
public:
    void PlaySound(TextView name, ZazavEngine::GameObject* at, float volume, float pitch) override
    {
        sounds.emplace_back(name.begin(), name.end());
        this->at = at, this->volume = volume, this->pitch = pitch;
    }
    std::vector<std::string> sounds;
    ZazavEngine::GameObject* at = nullptr;
    float volume = 0, pitch = 0;
};

TEST_F(AnimationEventTest, BuiltInNamesAreHandledByThePlayerAndOthersGoToListenersInOrder)
{
    SoundRecorder sound;
    AnimationPlayer::soundSink = &sound;
    auto* bus = script::New<BusRecorder>();
    roots.emplace_back(bus);
    EventBus::get_Instance()->AddListener(bus);
    EventBus::get_Instance()->AddNamedListener(bus);
    EventLog second("2:");
    second.log = &trace;
    player->AddListener(&second);
    player->AddListener(&log); // already there: not twice

    FrameEventList events{EventWith(1, u"Sound", u"Clip:swing,Volume:0.5"),
                          EventWith(1, u"Text", u"Key:Cheer"),
                          EventWith(1, u"Camera", u"Shake:3"),
                          EventWith(1, u"Slow", u"Percent:50"),
                          Event(1, u"Hit"),
                          Event(2, u"Sound")};
    events[5].Data = std::make_unique<HitData>(); // a built-in name with the wrong kind
    player->Play("Walk", 0, &events, 0, kAllAxes, false);
    Ticks(1);
    EXPECT_EQ(sound.sounds, (std::vector<std::string>{"swing"}));
    EXPECT_EQ(sound.at, fighter);
    EXPECT_FLOAT_EQ(sound.volume, 0.5f);
    // 807 also reaches the named channel under its id's name.
    ASSERT_GE(bus->names.size(), 1u);
    EXPECT_EQ(bus->names[0], "Cheer");
    EXPECT_EQ(bus->sources[0], fighter);
    ASSERT_EQ(bus->ids, (std::vector<int32_t>{AnimationPlayer::BusEventId}));
    auto* box = static_cast<AnimationEventArgument*>(bus->arg);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->data, events[2].Data.get());
    EXPECT_EQ(player->GetSpeedPercentA(), 50);
    EXPECT_EQ(trace, (std::vector<std::string>{"Hit", "2:Hit"}));

    player->SetSpeedPercentA(100);
    Ticks(1);
    EXPECT_EQ(sound.sounds.size(), 1u);
    player->RemoveListener(&log);
    player->DispatchEvent(u"Other", nullptr);
    EXPECT_EQ(trace.back(), "2:Other");
    EXPECT_EQ(trace.size(), 3u);
}

// ---- Snapshots

std::vector<uint8_t> Bytes(const void* p, size_t n)
{
    auto* b = static_cast<const uint8_t*>(p);
    return {b, b + n};
}

TEST_F(AnimationEventTest, SnapshotRestoresPlaybackAndTheEngineStates)
{
    player->SetSpeedPercentA(150);
    player->Play("Idle", 0, nullptr, 0, kAllAxes, false);
    Ticks(4);
    player->Play("Walk", 10, nullptr, 2, RootMotionMask{false, false, true}, false);
    Ticks(3);
    player->Pause(2, false);
    player->Present(GameTime::TickSeconds / 3);
    StateOf("Walk")->speed = 1.25f;

    MemoryStream stream(256);
    GameBinaryWriter writer(stream);
    player->WriteState(writer);
    // 64 + count + two (index, record, frame-event list index) triples +
    // the timed-event count.
    EXPECT_EQ(stream.Position(), 64u + 4 + 2 * (2 + 64 + 2) + 4);

    const AnimationPlayerState savedPlayer = player->GetPlayerState();
    std::vector<std::vector<uint8_t>> savedTracks;
    for (int32_t i = 0; i < player->GetPlaying().Count(); ++i)
        savedTracks.push_back(Bytes(&player->GetPlaying().Get(i)->state, sizeof(AnimationTrackState)));
    const ValueAnimationState walkSaved = *StateOf("Walk");

    // Move on and change everything, then go back.
    Ticks(20);
    player->SetSpeedPercentB(10);
    player->Play("Idle", 0, nullptr, 0, kAllAxes, false);
    StateOf("Walk")->time = 9.0f;
    StateOf("Walk")->weight = 0.0f;
    StateOf("Walk")->speed = 3.0f;
    StateOf("Walk")->wrapMode = 0;

    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    player->ReadState(reader);

    EXPECT_EQ(Bytes(&player->GetPlayerState(), 64), Bytes(&savedPlayer, 64));
    ASSERT_EQ(player->GetPlaying().Count(), 2);
    EXPECT_EQ(player->GetPlaying().Get(0)->name, "Idle");
    EXPECT_EQ(player->GetPlaying().Get(1)->name, "Walk");
    for (int32_t i = 0; i < 2; ++i)
        EXPECT_EQ(Bytes(&player->GetPlaying().Get(i)->state, 64), savedTracks[static_cast<size_t>(i)]);
    EXPECT_EQ(player->GetCurrent()->name, "Walk");
    EXPECT_TRUE(player->GetPlaying().Get(0)->enabled);
    // The engine state gets the saved tick's pose, not the in-between time,
    // weight or a speed the presentation gave it after the step.
    AnimationTrack* walk = player->GetCurrent();
    EXPECT_NE(StateOf("Walk")->time, walkSaved.time);
    EXPECT_EQ(StateOf("Walk")->time, walk->state.frame * GameTime::TickSeconds);
    EXPECT_FLOAT_EQ(StateOf("Walk")->weight, walk->state.weight / 100.0f);
    EXPECT_EQ(StateOf("Walk")->speed, AnimationTrack::kEngineSpeed);
    EXPECT_EQ(StateOf("Walk")->wrapMode, AnimationWrap::ClampForever);
    EXPECT_TRUE(StateOf("Walk")->enabled);
    EXPECT_FLOAT_EQ(walk->sample.weight, walk->state.weight / 100.0f);
    EXPECT_EQ(walk->sample.time, walk->state.frame * GameTime::TickSeconds);

    // Played on, both runs agree.
    std::vector<int32_t> after;
    for (int i = 0; i < 12; ++i)
    {
        player->Tick();
        after.push_back(player->GetCurrentFrame() * 1000 + walk->state.weight);
    }
    stream.SetPosition(0);
    player->ReadState(reader);
    for (int i = 0; i < 12; ++i)
    {
        player->Tick();
        EXPECT_EQ(player->GetCurrentFrame() * 1000 + walk->state.weight, after[static_cast<size_t>(i)]);
    }
}

// A fighter starts its clip while it is reset, before the state tracking
// resets the player's lists: the clip stays the playing track, so the
// snapshot holds its frame and a restore does not step it on from wherever
// it got to (a fighter that never left its idle clip after a rollback).
TEST_F(AnimationEventTest, ResetListsKeepTheCurrentClipInTheSnapshot)
{
    player->Play("Idle", 0, nullptr, 0, kAllAxes, false);
    player->Play("Walk", 10, nullptr, 1, kAllAxes, false);
    Ticks(2);
    player->ClearLists();
    ASSERT_EQ(player->GetPlaying().Count(), 1);
    EXPECT_EQ(player->GetPlaying().Get(0), player->GetCurrent());
    EXPECT_FALSE(player->FindTrack("Idle")->enabled); // the fading clip is stopped, not left half in

    MemoryStream stream(256);
    GameBinaryWriter writer(stream);
    player->WriteState(writer);
    const int32_t frame = player->GetCurrentFrame();
    Ticks(5);
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    player->ReadState(reader);
    EXPECT_EQ(player->GetCurrentFrame(), frame);
    EXPECT_EQ(player->GetPlaying().Count(), 1);

    // Nothing playing: the lists stay empty.
    player->StopAll();
    player->ClearLists();
    EXPECT_EQ(player->GetPlaying().Count(), 0);
}

// The display's pace (one presentation a tick, or one every two ticks)
// moves the engine states between steps; the snapshot, and so the state
// hash, must not see it.
TEST_F(AnimationEventTest, SnapshotIsTheSameWhateverTheFramePace)
{
    auto snapshot = [&](int32_t ticksPerFrame)
    {
        player = MakePlayer({"Idle", "Walk"});
        data.clips = {SquareClip("Idle", 31), SquareClip("Walk", 31)};
        player->Initialise(&data);
        player->Play("Idle", 0, nullptr, 0, kAllAxes, false);
        player->Play("Walk", 10, nullptr, 2, kAllAxes, false);
        std::vector<uint8_t> all;
        for (int32_t tick = 1; tick <= 9; ++tick)
        {
            player->Tick();
            if (tick % ticksPerFrame == 0)
                player->Present(ticksPerFrame * GameTime::TickSeconds * 0.75f);
            MemoryStream stream(512);
            GameBinaryWriter writer(stream);
            player->WriteState(writer);
            all.insert(all.end(), stream.GetBuffer(), stream.GetBuffer() + stream.Position());
        }
        return all;
    };
    const std::vector<uint8_t> everyTick = snapshot(1);
    EXPECT_EQ(snapshot(2), everyTick);
    EXPECT_EQ(snapshot(3), everyTick);
}

TEST_F(AnimationEventTest, RecordsHaveZeroedPaddingAndBadSnapshotsRaise)
{
    player->Play("Walk", 0, nullptr, 0, kAllAxes, false);
    AnimationPlayerState s = player->GetPlayerState();
    uint8_t zero[3] = {};
    EXPECT_EQ(std::memcmp(s.padding0, zero, 3), 0);
    EXPECT_EQ(std::memcmp(s.padding1, zero, 2), 0);

    // A stopped player writes count 0 (and no timed events) and reads back
    // with no current track.
    player->StopAll();
    MemoryStream stream(256);
    GameBinaryWriter writer(stream);
    player->WriteState(writer);
    EXPECT_EQ(stream.Position(), 72u);
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    player->ReadState(reader);
    EXPECT_EQ(player->GetCurrent(), nullptr);

    // Truncated, and a track index the player does not have.
    MemoryStream shortStream(4);
    GameBinaryWriter shortWriter(shortStream);
    shortWriter.WriteInt32(1);
    shortStream.SetPosition(0);
    GameBinaryReader shortReader(shortStream);
    EXPECT_ANY_THROW(player->ReadState(shortReader));

    MemoryStream bad(256);
    GameBinaryWriter badWriter(bad);
    AnimationPlayerState record;
    record.currentIndex = 0;
    badWriter.WriteRaw(record);
    badWriter.WriteInt32(1);
    badWriter.WriteInt16(7);
    bad.SetPosition(0);
    GameBinaryReader badReader(bad);
    EXPECT_ANY_THROW(player->ReadState(badReader));
}

} // namespace
} // namespace anim_test
