// The audio manager: its settings through every reader, the kit system it
// builds (tree, volumes, fallbacks), resets and the host clock.

#include <gtest/gtest.h>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Drives one audio manager in a small object world and checks what it stores and what it builds in
// the kit. Most tests call setters, which just record a value, then AfterLoad to apply it, and
// read the result back from the kit. Failures are injected and drivers scripted through the
// zzaudio seams, and the DSP clock moves when a test mixes frames. That state lives outside the
// manager, so it is reset around each test.
class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        zzaudio::ResetSeams();
        BeginTestObjectWorld();
        GameManager::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAudioClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        m_Manager = NewTestObject<AudioManager>();
        m_Manager->Reset();
        // Set after Reset, which would otherwise overwrite it. The frame counts mixed in the tests
        // are whole multiples of this 256.
        m_Manager->SetDSPBufferSize(256);
        // Puts the manager in its global slot, so code that looks it up there finds this one.
        SetManagerInSlot(kManagerAudioManager, m_Manager);
    }
    void TearDown() override
    {
        // Objects go first, while the world and the manager slots they may use are still in place.
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
        zzaudio::ResetSeams();
    }
    std::string GroupName(FMOD::ChannelGroup* g)
    {
        char name[64] = {};
        // Gives "?" for a null group or a failed lookup, so a name check fails with a readable
        // message and does not crash.
        if (g == nullptr || g->getName(name, sizeof name) != FMOD::OK)
            return "?";
        return name;
    }
    FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* g)
    {
        FMOD::ChannelGroup* p = nullptr;
        g->getParentGroup(&p);
        return p;
    }
    float Volume(FMOD::ChannelGroup* g)
    {
        // Stays -1, which no test expects, if the kit does not answer.
        float v = -1;
        g->getVolume(&v);
        return v;
    }
    AudioManager* m_Manager = nullptr;
};

TEST_F(AudioManagerTest, SettingsRoundTripThroughEveryReader)
{
    m_Manager->SetVolume(0.25f);
    m_Manager->SetDefaultSpeakerMode(5);
    m_Manager->SetSampleRate(44100);
    m_Manager->SetVirtualVoiceCount(100);
    m_Manager->SetRealVoiceCount(12);
    m_Manager->SetSpatializerPlugin("Spatial");
    m_Manager->SetDisableAudio(true);
    m_Manager->SetVirtualizeEffects(false);
    // The requested mode is 5 by now, but the applied one changes when the settings are applied,
    // not in the setter.
    EXPECT_EQ(m_Manager->GetAppliedSpeakerMode(), 2); // nothing applied yet
    // Every reader; the converting ones stop at the last field's end, before
    // the closing alignment pad, so ends are compared aligned.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*m_Manager, bytes, 0);
    TypeTree tree;
    BuildTypeTree(*m_Manager, tree, 0);
    dynamic_array<uint8_t> swapped(bytes);
    // Swaps the byte order field by field, using the tree to know each field's size; strings and
    // single bytes could not survive a blind swap.
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    for (RoundTripReader reader : {kRoundTripPlain, kRoundTripSwapped, kRoundTripConverting, kRoundTripConvertingSwapped})
    {
        SCOPED_TRACE(RoundTripReaderName(reader));
        auto* copy = static_cast<AudioManager*>(Object::CreateByType(TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The two swapped readers get the swapped buffer. The tree is the same in both cases.
        const bool swaps = reader == kRoundTripSwapped || reader == kRoundTripConvertingSwapped;
        const dynamic_array<uint8_t>& source = swaps ? swapped : bytes;
        MemoryCacheReader cache(source);
        uint64_t end = 0;
        if (reader == kRoundTripPlain)
        {
            StreamReadTransfer transfer(0);
            transfer.GetCachedReader().InitRead(cache, 0, source.size());
            copy->VirtualRedirectTransfer(transfer);
            end = transfer.GetCachedReader().End();
        }
        else if (reader == kRoundTripSwapped)
        {
            SwappedStreamReadTransfer transfer(kSwapEndianess);
            transfer.GetCachedReader().InitRead(cache, 0, source.size());
            copy->VirtualRedirectTransfer(transfer);
            end = transfer.GetCachedReader().End();
        }
        else
        {
            // Besides the bytes, the converting reader takes the tree they were written with and
            // the swap flag.
            ConvertingReadTransfer transfer(cache, 0, source.size(), tree.Root(), swaps ? uint32_t(kSwapEndianess) : 0u);
            copy->VirtualRedirectTransfer(transfer);
            end = transfer.End();
        }
        // Rounds up to the next multiple of 4, so an end of 45 would become 48. An end that is
        // already aligned stays as it is.
        EXPECT_EQ((end + 3) & ~uint64_t(3), source.size());
        EXPECT_EQ(copy->GetVolume(), 0.25f);
        EXPECT_EQ(copy->GetDefaultSpeakerMode(), 5);
        EXPECT_EQ(copy->GetSampleRate(), 44100);
        EXPECT_EQ(copy->GetDSPBufferSize(), 256);
        EXPECT_EQ(copy->GetVirtualVoiceCount(), 100);
        EXPECT_EQ(copy->GetRealVoiceCount(), 12);
        EXPECT_STREQ(copy->GetSpatializerPlugin().c_str(), "Spatial");
        EXPECT_TRUE(copy->IsAudioDisabled());
        EXPECT_FALSE(copy->GetVirtualizeEffects());
        // Writing the copy again and comparing bytes also covers stored fields that have no check
        // above. The sizes are compared first so that memcmp stays within both buffers.
        dynamic_array<uint8_t> again(kMemTempAlloc);
        WriteObjectToBuffer(*copy, again, 0);
        EXPECT_TRUE(again.size() == bytes.size() && std::memcmp(again.data(), bytes.data(), bytes.size()) == 0);
        // The copy was created outside the test helpers, so it is destroyed here in each pass.
        DestroySingleObject(copy);
    }
}

TEST_F(AudioManagerTest, OutOfRangeSettingsLoadClamped)
{
    struct Case
    {
        int speaker, rate, virtualVoices, realVoices;
        int wantSpeaker, wantRate, wantVirtual, wantReal;
    };
    // The first case gives speaker mode 0 to 1, rate 100000 to 96000, virtual voices 0 to 1 and
    // real voices 300 to 255. The second goes against the opposite limits: 9 to 7, -5 to 0, 5000
    // to 4095 and 0 to 1.
    for (const Case& c : {Case{0, 100000, 0, 300, 1, 96000, 1, 255}, Case{9, -5, 5000, 0, 7, 0, 4095, 1}})
    {
        m_Manager->SetDefaultSpeakerMode(c.speaker);
        m_Manager->SetSampleRate(c.rate);
        m_Manager->SetVirtualVoiceCount(c.virtualVoices);
        m_Manager->SetRealVoiceCount(c.realVoices);
        m_Manager->SetDisableAudio(true);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        WriteObjectToBuffer(*m_Manager, bytes, 0);
        auto* copy = static_cast<AudioManager*>(Object::CreateByType(TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        MemoryCacheReader cache(bytes);
        StreamReadTransfer transfer(0);
        transfer.GetCachedReader().InitRead(cache, 0, bytes.size());
        copy->VirtualRedirectTransfer(transfer);
        // No consistency call was made on the copy, so the values have to be in range as soon as
        // the transfer returns.
        EXPECT_EQ(copy->GetDefaultSpeakerMode(), c.wantSpeaker);
        EXPECT_EQ(copy->GetSampleRate(), c.wantRate);
        EXPECT_EQ(copy->GetVirtualVoiceCount(), c.wantVirtual);
        EXPECT_EQ(copy->GetRealVoiceCount(), c.wantReal);
        DestroySingleObject(copy);
    }
}

TEST_F(AudioManagerTest, ApplyBuildsTheGroupTreeAndVolumeScalesOnlyUseVol)
{
    m_Manager->SetVolume(0.5f);
    m_Manager->AfterLoad(0);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    FMOD::ChannelGroup* master = m_Manager->GetMasterChannelGroup();
    FMOD::ChannelGroup* fxIgnore = m_Manager->GetChannelGroup_FX_IgnoreVolume();
    FMOD::ChannelGroup* fxUse = m_Manager->GetChannelGroup_FX_UseVolume();
    FMOD::ChannelGroup* noFxIgnore = m_Manager->GetChannelGroup_NoFX_IgnoreVolume();
    FMOD::ChannelGroup* noFxUse = m_Manager->GetChannelGroup_NoFX_UseVolume();
    EXPECT_EQ(GroupName(fxIgnore), "FX_IgnoreVol");
    EXPECT_EQ(GroupName(fxUse), "FX_UseVol");
    EXPECT_EQ(GroupName(noFxIgnore), "NoFX_IgnoreVol");
    EXPECT_EQ(GroupName(noFxUse), "NoFX_UseVol");
    EXPECT_EQ(Parent(fxIgnore), master);
    // Each UseVol group hangs below its IgnoreVol group. A group's volume also affects its
    // children, so setting the master volume on the inner groups leaves sounds in the outer ones
    // at full level.
    EXPECT_EQ(Parent(fxUse), fxIgnore);
    EXPECT_EQ(Parent(noFxIgnore), master);
    EXPECT_EQ(Parent(noFxUse), noFxIgnore);
    EXPECT_EQ(Volume(fxUse), 0.5f);
    EXPECT_EQ(Volume(noFxUse), 0.5f);
    EXPECT_EQ(Volume(fxIgnore), 1.f);
    EXPECT_EQ(Volume(noFxIgnore), 1.f);
    FMOD::DSP* head = nullptr;
    // The unit at the head of the master group sees the finished mix, which makes it the place to
    // count output samples.
    ASSERT_EQ(master->getDSPHead(&head), FMOD::OK);
    char name[32] = {};
    ASSERT_EQ(head->getInfo(name, nullptr, nullptr, nullptr, nullptr), FMOD::OK);
    EXPECT_STREQ(name, "MasterDSP");

    // The host clock counts what the master unit saw.
    uint64_t before = AudioHostClock().dspTick.load();
    EXPECT_EQ(AudioHostClock().outputSampleRate.load(), 48000u);
    EXPECT_EQ(AudioHostClock().dspBufferLength.load(), 256u);
    // 1024 frames are four buffers of 256.
    zzaudio::MixFrames(m_Manager->GetFMODSystem(), 1024);
    EXPECT_EQ(AudioHostClock().dspTick.load() - before, 1024u);
}

TEST_F(AudioManagerTest, AVolumeChangeOnlySetsVolumesWhileARateChangeResets)
{
    m_Manager->AfterLoad(0);
    FMOD::System* system = m_Manager->GetFMODSystem();
    FMOD::ChannelGroup* fxUse = m_Manager->GetChannelGroup_FX_UseVolume();
    m_Manager->SetVolume(0.75f);
    m_Manager->AfterLoad(0);
    EXPECT_FALSE(m_Manager->IsConfigurationChangedPending());
    // The same pointer after the second AfterLoad shows that nothing was torn down for a mere
    // volume change.
    EXPECT_EQ(m_Manager->GetChannelGroup_FX_UseVolume(), fxUse); // same kit objects
    EXPECT_EQ(Volume(fxUse), 0.75f);
    EXPECT_EQ(Volume(m_Manager->GetChannelGroup_NoFX_UseVolume()), 0.75f);

    // The handler is a lambda without captures, so it reports through statics. These outlive the
    // test body and are set again before use.
    static int events;
    static bool deviceChanged;
    events = 0;
    // Starts as true, so the false checked below can come from nowhere but the handler.
    deviceChanged = true;
    AudioManager::SetConfigurationHandler([](bool changed) {
        ++events;
        deviceChanged = changed;
    });
    m_Manager->SetSampleRate(44100);
    m_Manager->AfterLoad(0);
    // The handler is global to the manager class, so it is removed before the checks.
    AudioManager::SetConfigurationHandler(nullptr);
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(deviceChanged);
    EXPECT_FALSE(m_Manager->IsConfigurationChangedPending());
    EXPECT_EQ(m_Manager->GetFMODSystem(), system); // the closed object is reused
    int rate = 0;
    ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr), FMOD::OK);
    EXPECT_EQ(rate, 44100);
    // The groups were built anew by the reset, and the volume was put on them again.
    EXPECT_EQ(Volume(m_Manager->GetChannelGroup_FX_UseVolume()), 0.75f);
}

TEST_F(AudioManagerTest, AFailingInitFallsBackToNoSound)
{
    LogCapture log;
    // Makes the first init fail; the manager then switches to the no-sound output and tries again,
    // which succeeds.
    zzaudio::InjectResult("System::init", FMOD::ERR_OUTPUT_INIT);
    m_Manager->AfterLoad(0);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(log.Count("FMOD failed to initialize the output device, attempting to initialize the null output."), 1u);
    FMOD::OUTPUTTYPE output{};
    ASSERT_EQ(m_Manager->GetFMODSystem()->getOutput(&output), FMOD::OK);
    EXPECT_EQ(output, FMOD::OUTPUTTYPE_NOSOUND);
    // The fallback system gets the full group tree, so callers can go on using the groups without
    // a sound device.
    EXPECT_NE(m_Manager->GetChannelGroup_FX_UseVolume(), nullptr);
}

TEST_F(AudioManagerTest, AnOutputThatCannotStartDisablesAudio)
{
    LogCapture log;
    // This step has no fallback: the manager drops the system, keeps the error code and marks
    // audio as disabled.
    zzaudio::InjectResult("System::setSoftwareChannels", FMOD::ERR_MEMORY);
    m_Manager->AfterLoad(0);
    EXPECT_EQ(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_TRUE(m_Manager->IsAudioDisabled());
    EXPECT_TRUE(log.Contains("FMOD failed to set software channel count ... "));
    EXPECT_EQ(m_Manager->GetLastErrorCode(), FMOD::ERR_MEMORY);
    // Applying the settings again does not retry, because the disabled state set by the failure is
    // kept.
    m_Manager->AfterLoad(0); // stays off
    EXPECT_EQ(m_Manager->GetFMODSystem(), nullptr);
}

TEST_F(AudioManagerTest, KitDebugFlagsAreHandedOverOrTheRefusalLogged)
{
    // The debug level belongs to the kit as a whole, so it is cleared first; what is read at the
    // end then comes from the manager.
    FMOD::Debug_SetLevel(0);
    {
        LogCapture log;
        zzaudio::InjectResult("Debug_SetLevel", FMOD::ERR_UNSUPPORTED);
        m_Manager->AfterLoad(0);
        EXPECT_EQ(log.Count("This version of FMOD does not support debug output. Please rebuild Zazav with the Debug (-D "
                            "postfixed) version of the FMOD libraries, or turn off the FMOD logging switches."),
                  1u);
    }
    // The refusal no longer applies, so this second start hands the flags over.
    m_Manager->ResetSystem();
    uint32_t level = 0;
    ASSERT_EQ(FMOD::Debug_GetLevel(&level), FMOD::OK);
    EXPECT_EQ(level, 0x09000000u);
}

TEST_F(AudioManagerTest, PausedTicksGrowOnlyWhenBothPausesEnd)
{
    m_Manager->AfterLoad(0);
    FMOD::System* system = m_Manager->GetFMODSystem();
    zzaudio::MixFrames(system, 256);
    // The pause starts with the clock at 256. It ends when both flags are off.
    m_Manager->SetListenerPause(true);
    EXPECT_TRUE(m_Manager->IsPausedFor());
    zzaudio::MixFrames(system, 512);
    m_Manager->SetApplicationPause(true);
    zzaudio::MixFrames(system, 256);
    m_Manager->SetListenerPause(false);
    EXPECT_TRUE(m_Manager->IsPausedFor());
    // The listener pause is over, but the application pause still holds, so nothing has been added
    // yet.
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 0u);
    zzaudio::MixFrames(system, 256);
    m_Manager->SetApplicationPause(false);
    EXPECT_FALSE(m_Manager->IsPausedFor());
    // The whole stretch counts once, overlap included: 512 + 256 + 256 = 1024, from clock 256 to
    // 1280.
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 1024u);
    zzaudio::MixFrames(system, 256);
    m_Manager->SetApplicationPause(false); // unchanged: nothing
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 1024u);
}

// A pause from the very first DSP tick counts like any other, and a pause
// update in its middle does not restart it.
TEST_F(AudioManagerTest, APauseStartingAtClockZeroCounts)
{
    m_Manager->AfterLoad(0);
    FMOD::System* system = m_Manager->GetFMODSystem();
    // A precondition of the test: zero must be a valid start tick here and must not be taken to
    // mean that no pause is running.
    ASSERT_EQ(m_Manager->GetDSPClock(), 0u);
    m_Manager->SetApplicationPause(true);
    zzaudio::MixFrames(system, 512);
    m_Manager->SetListenerPause(true);
    zzaudio::MixFrames(system, 256);
    m_Manager->SetListenerPause(false);
    m_Manager->SetApplicationPause(false);
    // 512 + 256 = 768. Had the listener pause restarted the count, the first 512 would be missing.
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 768u);
}

// Globals, because the handler below cannot capture the test's manager or a counter.
int g_EventCount = 0;
AudioManager* g_Resetting = nullptr;

TEST_F(AudioManagerTest, TheThirdNestedConfigurationEventIsRefused)
{
    m_Manager->AfterLoad(0);
    g_EventCount = 0;
    g_Resetting = m_Manager;
    // A handler that resets audio from inside the event raises it again.
    AudioManager::SetConfigurationHandler([](bool) {
        ++g_EventCount;
        g_Resetting->ResetSystem();
    });
    LogCapture log;
    // This reset raises event 1, whose handler resets and raises event 2, whose handler resets
    // again. The third event is refused and logged, so the handler runs twice.
    m_Manager->ResetSystem();
    AudioManager::SetConfigurationHandler(nullptr);
    EXPECT_EQ(g_EventCount, 2);
    EXPECT_EQ(log.Count("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                        "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                        "AudioSettings.SetConfiguration in response to device changes."),
              1u);
    // The refused event does not stay pending, so it cannot be delivered later by surprise.
    EXPECT_FALSE(m_Manager->IsConfigurationChangedPending());
}

TEST_F(AudioManagerTest, DeviceListChangesReselectTheActiveDriver)
{
    zzaudio::ScriptedDriver a{"Speakers", {}, FMOD::SPEAKERMODE_STEREO}, b{"Headset", {}, FMOD::SPEAKERMODE_STEREO};
    // The drivers get different ids, since the manager finds the active one again by id and not by
    // its index.
    a.guid.bytes[0] = 1;
    b.guid.bytes[0] = 2;
    zzaudio::SetScriptedDrivers({a, b});
    m_Manager->AfterLoad(0);
    FMOD::System* system = m_Manager->GetFMODSystem();
    // A last argument that is not null is rejected; null is accepted.
    EXPECT_EQ(AudioManager::OnDeviceListChanged(system, FMOD::SYSTEM_CALLBACKTYPE(7), nullptr, &a), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(AudioManager::OnDeviceListChanged(system, FMOD::SYSTEM_CALLBACKTYPE(7), nullptr, nullptr), FMOD::OK);
    ASSERT_TRUE(m_Manager->SetActiveOutputDriver(b.guid.bytes));
    // Sent before the counting handler is set, so this event is not part of the counts below.
    m_Manager->SendConfigurationChanged();

    // The headset moves to index 0 while the kit keeps index 1 (now the
    // speakers): the callback, raised inside the kit's update, selects the
    // headset again and the event reaches the handler in the same update.
    static int events;
    static bool deviceChanged;
    events = 0;
    deviceChanged = false;
    AudioManager::SetConfigurationHandler([](bool changed) {
        ++events;
        deviceChanged = changed;
    });
    zzaudio::ChangeScriptedDrivers(system, {b, a});
    m_Manager->Update();
    // Starts at -1, so the index 0 expected next has to come from the kit.
    int driver = -1;
    system->getDriver(&driver);
    EXPECT_EQ(driver, 0);
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(deviceChanged);

    // The active device vanished: a warning, and the requested reset runs
    // right after the kit's update; the event reports no device change.
    LogCapture log;
    zzaudio::ChangeScriptedDrivers(system, {a});
    m_Manager->Update();
    AudioManager::SetConfigurationHandler(nullptr);
    EXPECT_TRUE(log.Contains("Default audio device was changed, but the audio system failed to initialize it"));
    EXPECT_FALSE(m_Manager->IsResetRequested());
    // The count runs on from the first change: one event for the move and one for the reset.
    EXPECT_EQ(events, 2);
    EXPECT_FALSE(deviceChanged);
    EXPECT_NE(m_Manager->GetFMODSystem(), nullptr);
}

TEST_F(AudioManagerTest, DisabledAudioNeverCreatesAKitSystem)
{
    m_Manager->SetDisableAudio(true);
    m_Manager->AfterLoad(0);
    // Asking for the system directly is refused as well, not just the path through AfterLoad.
    EXPECT_FALSE(m_Manager->InitializeSystem());
    EXPECT_EQ(m_Manager->GetFMODSystem(), nullptr);
}

TEST_F(AudioManagerTest, DriverSpeakerModeCapsTheRequestUnlessSeven)
{
    zzaudio::ScriptedDriver quad{"Quad", {}, FMOD::SPEAKERMODE_QUAD};
    // The driver is quad, mode 3: a request for 5 is cut to 3, 2 is already lower and stays, and 7
    // passes although it is above the driver's mode.
    for (auto [requested, want] : {std::pair{5, 3}, std::pair{7, 7}, std::pair{2, 2}})
    {
        zzaudio::SetScriptedDrivers({quad});
        // A new manager for each request, so an applied mode cannot carry over from the pass
        // before.
        AudioManager* m = NewTestObject<AudioManager>();
        m->Reset();
        m->SetDefaultSpeakerMode(requested);
        m->ApplySettings();
        EXPECT_EQ(m->GetAppliedSpeakerMode(), want) << requested;
        DestroySingleObject(m);
    }
    // No driver at all: the no-sound output.
    zzaudio::SetScriptedDrivers({});
    AudioManager* m = NewTestObject<AudioManager>();
    m->Reset();
    m->ApplySettings();
    ASSERT_NE(m->GetFMODSystem(), nullptr);
    FMOD::OUTPUTTYPE output{};
    m->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(output, FMOD::OUTPUTTYPE_NOSOUND);
    DestroySingleObject(m);
}

TEST(AudioKitMemory, TypesMapToLabels)
{
    EXPECT_EQ(AudioKitMemoryLabel(4), kMemFMODSample);
    // 3 has the bits of both 1 and 2 but does not get their stream label, so the values are
    // matched whole and not bit by bit.
    EXPECT_EQ(AudioKitMemoryLabel(3), kMemFMOD);
    EXPECT_EQ(AudioKitMemoryLabel(1), kMemFMODStream);
    EXPECT_EQ(AudioKitMemoryLabel(2), kMemFMODStream);
    EXPECT_EQ(AudioKitMemoryLabel(8), kMemFMODExtraDSP);
    // 0x10004 & 0xFFFF is 4, so the high bits do not change the label.
    EXPECT_EQ(AudioKitMemoryLabel(0x10004), kMemFMODSample); // masked to 16 bits
    EXPECT_EQ(AudioKitMemoryLabel(0), kMemFMOD);
}
} // namespace
