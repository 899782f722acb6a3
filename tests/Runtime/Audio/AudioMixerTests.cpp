// The mixer asset: its stored form, registration and frame update by update
// mode, routing into another mixer's group, exposed parameters, snapshots,
// tear-down, and every message where it is due.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Input/TimeManager.h"
#include "platform/clock/Clock.h"
#include "tests/Runtime/AnimationData/BlockRoundTrip.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/Runtime/Audio/MixerConstantBuilder.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"

namespace
{
using namespace mixertest;

// Builds mixers from a generated constant plus real group and snapshot objects, and keeps raw
// pointers so tests can fetch them by name. A test that makes a mixer by hand must push it into
// m_Mixers, and one that destroys a mixer must take it out, because TearDown destroys whatever the
// vector still holds. Time is simulated: StartTime installs a TimeManager on the virtual clock and
// AdvanceFrame moves both. TearDown drops the mixers first, then the time manager, and leaves the
// base fixture's own clean-up for last.
class AudioMixerTest : public AudioClipFixture
{
protected:
    void TearDown() override
    {
        {
            LogCapture quiet;
            for (AudioMixer* m : m_Mixers)
                DestroySingleObject(m);
            m_Mixers.clear();
        }
        // The global pointer is withdrawn before m_Time is destroyed, otherwise it would keep the
        // address of a dead object. Both lines are harmless in tests that never call StartTime.
        SetTimeManager(nullptr);
        m_Time.reset();
        AudioClipFixture::TearDown();
    }
    // A mixer named `name` with groups "Master", "Group1".. and the given
    // snapshots, its objects made and registered.
    AudioMixer* Mixer(const char* name, uint32_t groups, std::vector<std::string> snapshots, uint32_t parameters = 2)
    {
        // The built constant is a template only: it is written to bytes and read back, and the
        // mixer receives that copy.
        Built b;
        Build(b, groups, snapshots, parameters);
        AudioMixer* mixer = NewTestObject<AudioMixer>();
        mixer->SetName(name);
        // Pushed before the GUIDs are stamped, because the vector's size is the mixer's number:
        // "A" gets 1 and "B" gets 2. Building another mixer after erasing one could repeat a
        // number.
        m_Mixers.push_back(mixer);
        // Each mixer's group GUIDs are its own.
        for (uint32_t i = 0; i < groups; ++i)
            b.c->groupGUIDs[i].value.data[1] = uint32_t(m_Mixers.size());
        dynamic_array<uint8_t> bytes = animtest::WriteBlock(*b.c);
        // Read into the mixer's own allocator, since SetConstant hands this memory to the mixer.
        AudioMixerConstant* copy = animtest::ReadBlock<AudioMixerConstant>(bytes, nullptr, animtest::kPlain, mixer->GetAllocator());
        EXPECT_TRUE(mixer->SetConstant(copy));
        for (uint32_t i = 0; i < groups; ++i)
        {
            auto* group = NewTestObject<AudioMixerGroup>();
            // The temporary string lives until the end of this statement, so its c_str() is valid
            // for the call.
            group->SetName(i == 0 ? "Master" : ("Group" + std::to_string(i)).c_str());
            group->m_AudioMixer = PPtr<AudioMixer>(mixer);
            // Taken from the constant's entry i, which ties this object to that entry. Group
            // lookups such as FindGroupChannelGroup go by this GUID and not by name.
            group->m_GroupID = copy->groupGUIDs[i].value;
            if (i == 0)
                mixer->m_MasterGroup = PPtr<AudioMixerGroup>(group);
            // Keys look like "Music/Group1", so groups of several mixers do not collide.
            m_Groups[std::string(name) + "/" + group->GetName()] = group;
        }
        for (const std::string& s : snapshots)
        {
            auto* snapshot = NewTestObject<AudioMixerSnapshot>();
            snapshot->SetName(s.c_str());
            snapshot->m_AudioMixer = PPtr<AudioMixer>(mixer);
            mixer->m_Snapshots.push_back(PPtr<AudioMixerSnapshot>(snapshot));
            // Keyed by snapshot name alone: when two mixers both have an "S", the entry belongs to
            // the one made last.
            m_Snapshots[s] = snapshot;
        }
        // Runs once the snapshot list is filled, because an unresolved start snapshot is replaced
        // by the first entry of that list.
        mixer->CheckConsistency();
        mixer->AfterLoad(0);
        return mixer;
    }
    // A misspelled path does not fail here: operator[] inserts a null entry and returns it.
    AudioMixerGroup* Group(const std::string& path) { return m_Groups[path]; }
    void StartTime(float timeScale)
    {
        m_Time.emplace(&m_Clock, true);
        SetTimeManager(&*m_Time);
        m_Time->SetTimeScale(timeScale);
        // One update with the scale already set, so the frames that AdvanceFrame makes start from
        // an updated manager.
        m_Time->Update();
    }
    void AdvanceFrame(double seconds)
    {
        // The clock moves before the update; the other way round, the frame would not see the
        // added seconds.
        m_Clock.Advance(seconds);
        m_Time->Update();
    }
    FMOD::ChannelGroup* ParentOf(FMOD::ChannelGroup* group)
    {
        FMOD::ChannelGroup* parent = nullptr;
        EXPECT_EQ(group->getParentGroup(&parent), FMOD::OK);
        return parent;
    }

    std::vector<AudioMixer*> m_Mixers;
    std::map<std::string, AudioMixerGroup*> m_Groups;
    std::map<std::string, AudioMixerSnapshot*> m_Snapshots;
    // Declared before m_Time, which is built on its address, so it is destroyed after it.
    VirtualClock m_Clock;
    std::optional<TimeManager> m_Time;
};

// Pins the names and order of the stored fields, then has each object copied through the
// serializer's readers. Renaming, adding or moving a field changes the stored form and fails the
// name list.
TEST_F(AudioMixerTest, StoredFormInOrderAndEveryReaderRoundTrips)
{
    AudioMixer* mixer = Mixer("Music", 2, {"Calm", "Loud"});
    mixer->m_SuspendThreshold = -60.f;
    mixer->m_UpdateMode = 1;
    TypeTree tree;
    BuildTypeTree(*mixer, tree, 0);
    std::vector<std::string> names;
    // Follows siblings of the first child only, so the list holds top-level fields and not what is
    // nested inside them.
    for (TypeTreeIterator n = tree.Root().FirstChild(); n; n = n.NextSibling())
        names.push_back(n.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_OutputGroup", "m_MasterGroup", "m_Snapshots", "m_StartSnapshot",
                                               "m_SuspendThreshold", "m_EnableSuspend", "m_UpdateMode", "m_MixerConstant"}));
    LogCapture quiet; // the copies register with the manager too
    ExpectObjectRoundTrips<AudioMixer>(*mixer, [](AudioMixer& copy, RoundTripReader) {
        // A failed ASSERT leaves only this lambda, which is enough to keep the lines below from
        // using a null constant.
        ASSERT_NE(copy.GetConstant(), nullptr);
        EXPECT_EQ(copy.GetConstant()->groupCount, 2u);
        EXPECT_EQ(copy.GetConstant()->snapshotCount, 2u);
        EXPECT_EQ(copy.m_SuspendThreshold, -60.f);
        EXPECT_EQ(copy.m_UpdateMode, 1);
        EXPECT_EQ(copy.m_Snapshots.size(), 2u);
    });

    auto* group = Group("Music/Group1");
    ExpectObjectRoundTrips<AudioMixerGroup>(*group, [group](AudioMixerGroup& copy, RoundTripReader) {
        EXPECT_EQ(copy.m_GroupID, group->m_GroupID);
        // Compared by instance ID, so the reference itself is checked without resolving it to an
        // object.
        EXPECT_EQ(copy.m_AudioMixer.GetInstanceID(), group->m_AudioMixer.GetInstanceID());
    });
    // Made at run time: a fresh GUID; loaded: the stored one.
    auto* fresh = NewTestObject<AudioMixerGroup>();
    fresh->AfterLoad(4);
    EXPECT_TRUE(fresh->m_GroupID.IsValid());
    // Copied before AfterLoad runs; comparing the field with itself afterwards would prove
    // nothing.
    const GUID stored = group->m_GroupID;
    group->AfterLoad(0);
    EXPECT_EQ(group->m_GroupID, stored);
    auto* snapshot = NewTestObject<AudioMixerSnapshot>();
    snapshot->AfterLoad(4);
    EXPECT_TRUE(snapshot->m_SnapshotID.IsValid());
}

// Follows one missing constant through both directions: writing logs an error yet still produces
// bytes, and reading those bytes back is refused, so the copy also ends without a constant.
TEST_F(AudioMixerTest, WritingWithoutAConstantWritesAnEmptyOneAndSaysSo)
{
    AudioMixer* bare = NewTestObject<AudioMixer>();
    bare->SetName("Bare");
    m_Mixers.push_back(bare);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    LogCapture log;
    WriteObjectToBuffer(*bare, bytes, 0);
    EXPECT_EQ(log.Count("Unable to generate valid runtime data for serialization of AudioMixer: Bare."), 1u);
    // Without a constant every operation that needs the runtime says so.
    bare->UpdateMixer(0.1f);
    bare->TransitionToSnapshot(PPtr<AudioMixerSnapshot>());
    EXPECT_FALSE(bare->SetExposedParameter("x", 1.f));
    EXPECT_EQ(bare->FindGroupChannelGroup(GUID{}), nullptr);
    // One message for each of the four calls above: update, transition, set parameter and group
    // lookup.
    EXPECT_EQ(log.Count("Mixer is not initialized"), 4u);

    // Reading that empty constant back: it breaks the checks and is refused.
    AudioMixer* copy = NewTestObject<AudioMixer>();
    m_Mixers.push_back(copy);
    MemoryCacheReader cache(bytes);
    StreamReadTransfer transfer(0);
    transfer.GetCachedReader().InitRead(cache, 0, bytes.size());
    copy->VirtualRedirectTransfer(transfer);
    // The refused constant also leaves the reader marked out of bounds, which is how the failure
    // shows to whoever drives the transfer. It is checked before End closes the read.
    EXPECT_TRUE(transfer.GetCachedReader().IsOutOfBounds());
    transfer.GetCachedReader().End();
    EXPECT_EQ(copy->GetConstant(), nullptr);
    EXPECT_EQ(log.Count("AudioMixerConstant: the mixer has no groups (0)"), 1u);
}

TEST_F(AudioMixerTest, ExposedParametersAndSnapshotsByName)
{
    AudioMixer* mixer = Mixer("Fx", 1, {"Calm", "Loud"}, 2);
    // Set before EnsureRuntime, because the runtime takes its first target from the start
    // snapshot: "Loud" is the second name, hence index 1 below.
    mixer->m_StartSnapshot = PPtr<AudioMixerSnapshot>(m_Snapshots["Loud"]);
    ASSERT_TRUE(mixer->EnsureRuntime());
    AudioMixerRuntime& r = *mixer->GetRuntime();
    EXPECT_EQ(r.targetSnapshot, 1);
    LogCapture log;
    EXPECT_FALSE(mixer->SetExposedParameter("Nope", 1.f));
    EXPECT_EQ(log.Count("Exposed name does not exist: Nope"), 1u);
    EXPECT_FALSE(mixer->ClearExposedParameter("Nope"));

    auto* stray = NewTestObject<AudioMixerSnapshot>();
    stray->SetName("Elsewhere");
    mixer->TransitionToSnapshot(PPtr<AudioMixerSnapshot>(stray));
    EXPECT_EQ(log.Count("Snapshot name does not exist: Elsewhere"), 1u);
    // An unknown snapshot does not leave the target alone: after the message it moves from 1 to
    // the first snapshot.
    EXPECT_EQ(r.targetSnapshot, 0);

    // A start snapshot that does not resolve becomes the first.
    mixer->m_StartSnapshot = PPtr<AudioMixerSnapshot>();
    mixer->CheckConsistency();
    EXPECT_EQ(mixer->m_StartSnapshot.GetInstanceID(), mixer->m_Snapshots[0].GetInstanceID());
}

// Builds its constant by hand to add an exposed name, which the Mixer helper has no argument for.
// It then checks that the override replaces the blended value until it is cleared.
TEST_F(AudioMixerTest, AnExposedParameterWinsEvenDuringATransition)
{
    Built b;
    Build(b, 1, {"Calm", "Loud"}, 2);
    AudioMixer* mixer = NewTestObject<AudioMixer>();
    m_Mixers.push_back(mixer);
    b.c->exposedParameterCount = 1;
    // The constant stores the hash of the name. Entry 0 of both arrays belongs together: the hash
    // of "Music" here, value index 1 on the next line, so the override lands in currentValues[1].
    b.c->exposedParameterNames.Set(Array<uint32_t>(b.arena, {AudioMixerNameHash("Music")}));
    b.c->exposedParameterIndices.Set(Array<uint32_t>(b.arena, {1}));
    dynamic_array<uint8_t> bytes = animtest::WriteBlock(*b.c);
    ASSERT_TRUE(mixer->SetConstant(animtest::ReadBlock<AudioMixerConstant>(bytes, nullptr, animtest::kPlain, mixer->GetAllocator())));
    ASSERT_TRUE(mixer->EnsureRuntime());
    AudioMixerRuntime& r = *mixer->GetRuntime();
    // A ten-second transition followed by a one-second update, so the blend is still under way
    // when the override is checked.
    AudioMixerRuntime::SetTargetSnapshot(r, 1, 10.f);
    EXPECT_TRUE(mixer->SetExposedParameter("Music", -33.f));
    mixer->UpdateMixer(1.f);
    EXPECT_LT(r.progress, 1.f);
    // Exact equality on purpose: the override is not mixed with the snapshots' values.
    EXPECT_EQ(r.currentValues[1], -33.f);
    EXPECT_TRUE(mixer->ClearExposedParameter("Music"));
    // A zero time step is enough, since the update recomputes the values even when the transition
    // does not advance.
    mixer->UpdateMixer(0.f);
    EXPECT_NE(r.currentValues[1], -33.f);
}

TEST_F(AudioMixerTest, AMixerRoutedIntoAnotherSitsUnderItsGroupAndGoesWithIt)
{
    AudioMixer* a = Mixer("A", 2, {"S"});
    AudioMixer* b = Mixer("B", 1, {"S"});
    b->m_OutputGroup = PPtr<AudioMixerGroup>(Group("A/Group1"));
    ASSERT_TRUE(a->EnsureRuntime());
    ASSERT_TRUE(b->EnsureRuntime());
    b->ConnectOutputs();
    // Index 0 is the "Master" group and index 1 is "Group1", in the order the constant lists them.
    // B's master hangs under A's Group1, while A, with no output group, goes to the manager's own
    // group.
    EXPECT_EQ(ParentOf(b->GetRuntime()->groupChannelGroups[0]), a->GetRuntime()->groupChannelGroups[1]);
    EXPECT_EQ(ParentOf(a->GetRuntime()->groupChannelGroups[0]), m_Manager->GetChannelGroup_FX_UseVolume());

    // Destroying A takes B's runtime and constant with it.
    DestroySingleObject(a);
    // A was made first, so it is the first entry. Left in the vector, it would be destroyed a
    // second time in TearDown.
    m_Mixers.erase(m_Mixers.begin());
    // The B object itself survives; only its runtime and constant are gone, so later calls report
    // an uninitialized mixer.
    EXPECT_EQ(b->GetRuntime(), nullptr);
    EXPECT_EQ(b->GetConstant(), nullptr);
    LogCapture log;
    b->UpdateMixer(0.f);
    EXPECT_EQ(log.Count("Mixer is not initialized"), 1u);
}

TEST_F(AudioMixerTest, AnOutputGroupItsMixerDoesNotKnowRoutesToTheDevice)
{
    AudioMixer* a = Mixer("A", 2, {"S"});
    AudioMixer* b = Mixer("B", 1, {"S"});
    auto* stranger = NewTestObject<AudioMixerGroup>();
    stranger->m_AudioMixer = PPtr<AudioMixer>(a);
    // The group names A as its mixer, but this GUID is in none of A's entries, so the lookup by
    // GUID finds nothing.
    stranger->m_GroupID.data[0] = 0xDEAD;
    b->m_OutputGroup = PPtr<AudioMixerGroup>(stranger);
    // Opened before EnsureRuntime because the fallback message is logged while the runtime is
    // built.
    LogCapture log;
    ASSERT_TRUE(b->EnsureRuntime());
    EXPECT_EQ(log.Count("Invalid AudioMixerGroup output for mixer: B, routing directly to device output."), 1u);
    EXPECT_EQ(ParentOf(b->GetRuntime()->groupChannelGroups[0]), m_Manager->GetChannelGroup_FX_UseVolume());
    EXPECT_EQ(a->FindGroupChannelGroup(stranger->m_GroupID), nullptr);
}

TEST_F(AudioMixerTest, AnOutputChainThatReturnsToItselfIsRefusedAtLoad)
{
    AudioMixer* a = Mixer("A", 2, {"S"});
    AudioMixer* b = Mixer("B", 2, {"S"});
    // Both links are made after the helper has already run AfterLoad, so the loop is first met by
    // the explicit AfterLoad below.
    a->m_OutputGroup = PPtr<AudioMixerGroup>(Group("B/Group1"));
    b->m_OutputGroup = PPtr<AudioMixerGroup>(Group("A/Group1"));
    EXPECT_TRUE(a->OutputChainReturnsToItself());
    LogCapture log;
    a->AfterLoad(0);
    EXPECT_TRUE(log.Contains("its output group leads back to itself"));
    EXPECT_TRUE(a->m_OutputGroup.IsNull());
    // Clearing A's output is enough to break the loop: B still leads to A, and the chain ends
    // there.
    EXPECT_FALSE(b->OutputChainReturnsToItself());
    // Resuming and tearing down end.
    b->ResumeOutputChain();
    // B still routes into A, so tearing A down also takes B's constant.
    a->TearDown();
    EXPECT_EQ(b->GetConstant(), nullptr);
}

TEST_F(AudioMixerTest, UpdateModeOnePassesRealTimeAtTimeScaleZero)
{
    AudioMixer* game = Mixer("Game", 1, {"A", "B"});
    AudioMixer* real = Mixer("Real", 1, {"A", "B"});
    real->m_UpdateMode = 1;
    StartTime(0.f);
    m_Manager->Update(); // builds both runtimes
    ASSERT_NE(game->GetRuntime(), nullptr);
    ASSERT_NE(real->GetRuntime(), nullptr);
    // Possible only now that the first update has built the runtimes. Both transitions last one
    // second, so progress equals the seconds passed.
    AudioMixerRuntime::SetTargetSnapshot(*game->GetRuntime(), 1, 1.f);
    AudioMixerRuntime::SetTargetSnapshot(*real->GetRuntime(), 1, 1.f);
    AdvanceFrame(0.25);
    m_Manager->Update();
    // At time scale 0 the game mixer receives a step of 0 and stays put; the other gets the full
    // 0.25 s of its one-second transition.
    EXPECT_EQ(game->GetRuntime()->progress, 0.f);
    EXPECT_NEAR(real->GetRuntime()->progress, 0.25f, 1e-3f);
}

TEST_F(AudioMixerTest, NothingHappensWhileAudioIsDisabled)
{
    AudioMixer* mixer = Mixer("Off", 1, {"S"});
    m_Manager->SetDisableAudio(true);
    LogCapture log;
    EXPECT_FALSE(mixer->EnsureRuntime());
    mixer->UpdateMixer(1.f);
    EXPECT_FALSE(mixer->SetExposedParameter("x", 0.f));
    // Disabled audio is a quiet state: unlike a mixer without a constant, the failed calls above
    // log nothing.
    EXPECT_TRUE(log.Entries().empty());
    m_Manager->SetDisableAudio(false);
}

// A source whose output is a mixer group plays through that group's
// channel group, and its start wakes the suspended mixer.
TEST_F(AudioMixerTest, ASourceRoutedToAGroupPlaysThroughItAndWakesTheMixer)
{
    AudioMixer* mixer = Mixer("Music", 2, {"S"});
    ASSERT_TRUE(mixer->EnsureRuntime());
    // Asserted first, so that the awake state checked later can be credited to Play.
    ASSERT_TRUE(AudioMixerRuntime::IsSuspended(*mixer->GetRuntime()));
    AudioClip* clip = NewClip(WriteTone("routed.wav", 48000));
    clip->AfterLoad(0);
    AudioSource* source = NewTestObject<AudioSource>();
    source->Reset();
    // Keeps enabling the source from starting it, so that Play is the one start in this test.
    source->SetPlayOnAwake(false);
    source->SetAudioClip(clip);
    source->m_OutputGroup.instanceID = Group("Music/Group1")->GetInstanceID();
    source->UpdateEnabledState(true);
    source->Play();
    // Checked before Frame, which shows that Play itself wakes the mixer and not a later update.
    EXPECT_FALSE(AudioMixerRuntime::IsSuspended(*mixer->GetRuntime()));
    Frame();
    ASSERT_NE(source->GetDryGroup(), nullptr);
    // Its channels reach the mixer's group through the source's filter chain.
    EXPECT_EQ(ParentOf(source->GetDryGroup()), source->GetWetGroup());
    EXPECT_EQ(ParentOf(source->GetWetGroup()), mixer->GetRuntime()->groupChannelGroups[1]);
    source->Stop(true);
}

TEST_F(AudioMixerTest, TheKitCloseReleasesRuntimesAndTheNextUseBuildsThemAgain)
{
    AudioMixer* mixer = Mixer("M", 2, {"S"});
    ASSERT_TRUE(mixer->EnsureRuntime());
    m_Manager->CloseSystem();
    // Only the runtime is dropped. EnsureRuntime succeeds again below without a new SetConstant,
    // so the mixer has kept its constant.
    EXPECT_EQ(mixer->GetRuntime(), nullptr);
    ASSERT_TRUE(m_Manager->InitializeSystem());
    EXPECT_TRUE(mixer->EnsureRuntime());
    EXPECT_NE(mixer->GetRuntime(), nullptr);
}
} // namespace
