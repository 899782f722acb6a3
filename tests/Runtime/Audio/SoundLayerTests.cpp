// The sound layer: sound handles over kit sounds, their loading and disposal,
// and channels that buffer their settings until the kit channel exists.

#include <algorithm>
#include <thread>

#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/support/LogCapture.h"

namespace
{
// Keeps the recorded calls that start with one of the names, in the order they were made. A name
// works as a prefix, so "Channel::set3D" covers all the 3D setters. Names must not be prefixes of
// each other, or a call would be listed twice.
std::vector<std::string> KitCallsAmong(const std::vector<std::string>& calls, std::initializer_list<const char*> names)
{
    std::vector<std::string> out;
    for (const std::string& c : calls)
        for (const char* n : names)
            if (c.rfind(n, 0) == 0)
                out.push_back(c);
    return out;
}

int g_Removed = 0;
// Only counts, and ignores both pointers, so a test may use a made-up source address.
void CountRemoved(AudioSource*, SoundChannelInstance::SharedData*)
{
    ++g_Removed;
}

using SoundLayerTest = AudioClipFixture;

TEST_F(SoundLayerTest, AnEmptyHandleAnswersUnloadedAndZeros)
{
    // The arrow operator has to work on a handle without a sound and give neutral answers, so
    // callers need not check first.
    SoundHandle empty;
    EXPECT_EQ(empty->GetLoadState(), SoundHandle::kUnloaded);
    EXPECT_EQ(empty->GetLengthMS(), 0.f);
    EXPECT_EQ(empty->GetFrequency(), 0.f);
    EXPECT_TRUE(empty.CreateChannel(false).IsNull());
}

TEST_F(SoundLayerTest, ABlockingOpenIsLoadedAndPlaysItsSamplesIntoTheOutput)
{
    // 4800 mono samples at 48000 Hz last 100 ms, the length checked below.
    std::vector<int16_t> pcm(4800);
    // A steep ramp that stays within 16 bits: sample 0 is -30000 and sample 1 is -29987.
    // Neighbouring samples differ, so a shift by one frame would fail the comparison.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(int(i * 13 % 60000) - 30000);
    AudioClip* clip = NewClip(WriteWav("tone.wav", pcm, 1, 48000));
    clip->AfterLoad(0);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoaded);
    EXPECT_EQ(clip->GetSoundHandle()->GetLengthMS(), 100.f);
    EXPECT_EQ(clip->GetSoundHandle()->GetFrequency(), 48000.f);

    zzaudio::TakeCapture(Kit());
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_FALSE(channel.IsNull());
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    zzaudio::MixFrames(Kit(), 1024);
    std::vector<float> out = zzaudio::TakeCapture(Kit());
    // 1024 stereo frames are 2048 floats.
    ASSERT_GE(out.size(), 2048u);
    for (size_t i = 0; i < 1024; ++i)
    {
        // Exact equality holds because dividing a 16-bit value by 32768 loses nothing in a float.
        // The mono sample reaches both sides at full level.
        ASSERT_EQ(out[2 * i], pcm[i] / 32768.f) << i;
        ASSERT_EQ(out[2 * i + 1], pcm[i] / 32768.f) << i;
    }
}

TEST_F(SoundLayerTest, AWaitingChannelBuffersEverySettingAndTheKitGetsThemInApplyOrder)
{
    // Makes the background open last several kit updates, which leaves time to set up the channel
    // before a kit channel exists.
    zzaudio::SetNonBlockingUpdates(2);
    AudioClip* clip = NewClip(WriteTone("wait.wav", 4800));
    // Has to be set before AfterLoad, which starts the open.
    clip->m_LoadInBackground = true;
    clip->AfterLoad(0);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadingContainer);

    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_FALSE(channel.IsNull());
    // Each variable starts with a value unlike the expected answer, so a call that returned OK
    // without writing would be caught.
    bool playing = true, isVirtual = false;
    uint32_t ms = 7;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD::OK);
    EXPECT_EQ(channel->isVirtual(&isVirtual), FMOD::OK);
    EXPECT_EQ(channel->GetPositionMS(&ms), FMOD::OK);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(isVirtual);
    EXPECT_EQ(ms, 0u);

    const FMOD::VECTOR pos{1, 2, 3}, cone{0, 1, 0};
    const FMOD::REVERB_CHANNELPROPERTIES reverb{-100, -200, 0, nullptr};
    // Set in an order unlike the kit's, so the order seen is Apply's own.
    for (FMOD::RESULT r : {channel->set3DSpread(400.f), channel->set3DPanLevel(2.f), channel->set3DMinMaxDistance(-1.f, 5.f),
                           channel->set3DDopplerLevel(0.5f), channel->set3DConeOrientation(&cone), channel->set3DAttributes(&pos, nullptr),
                           channel->setPan(-0.5f), channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_END, 0, 9000),
                           channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 24000), channel->setReverbProperties(&reverb),
                           channel->setPriority(7), channel->setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()),
                           channel->SetPositionPCM(10), channel->SetLoop(true), channel->setMute(true)})
        EXPECT_EQ(r, FMOD::OK);
    // The high word starts at 1 and must come back as 0, read from the buffer since there is no
    // kit channel to ask.
    uint32_t hi = 1, lo = 0;
    EXPECT_EQ(channel->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo), FMOD::OK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 24000u);
    // The buffer keeps values as passed; clamping is for immediate calls only.
    EXPECT_EQ(channel->GetParameterBuffer().minDist, -1.f);
    EXPECT_EQ(channel->GetParameterBuffer().spread, 400.f);

    // Recording begins after the setters, so what is recorded comes from the updates alone.
    zzaudio::SetRecording(true);
    Frame();
    // One update is not enough: the sound is still opening and the channel still waits. After the
    // third it is loaded and started.
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadingContainer);
    ASSERT_EQ(channel->GetFMODChannel(), nullptr);
    Frame();
    Frame();
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoaded);
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    std::vector<std::string> calls = zzaudio::TakeRecordedCalls();
    zzaudio::SetRecording(false);
    // The order here is the one to keep. The start delay goes before the end delay although the
    // test set them the other way round. A pan level of 2, a minimum distance of -1 and a spread
    // of 400 arrive unclamped.
    EXPECT_EQ(KitCallsAmong(calls, {"Channel::setMute", "Channel::setMode", "Channel::setPosition", "Channel::setChannelGroup",
                                    "Channel::setPriority", "Channel::setReverbProperties", "Channel::setDelay", "Channel::setPan",
                                    "Channel::set3D"}),
              (std::vector<std::string>{"Channel::setMute(1)", "Channel::setMode(2)", "Channel::setPosition(10, 2)",
                                        "Channel::setChannelGroup()", "Channel::setPriority(7)", "Channel::setReverbProperties()",
                                        "Channel::setDelay(1, 0, 24000)", "Channel::setDelay(2, 0, 9000)", "Channel::setPan(-0.5)",
                                        "Channel::set3DAttributes()", "Channel::set3DConeOrientation()", "Channel::set3DDopplerLevel(0.5)",
                                        "Channel::set3DMinMaxDistance(-1, 5)", "Channel::set3DPanLevel(2)", "Channel::set3DSpread(400)"}));
    // Volume, pitch and the pause state follow the buffered values.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Channel::setPaused(0)"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Channel::setFrequency(48000)"), calls.end());
}

TEST_F(SoundLayerTest, ImmediateSettersClampOnTheWayToTheKit)
{
    AudioClip* clip = NewClip(WriteTone("live.wav", 4800));
    clip->AfterLoad(0);
    SoundChannel channel = clip->CreateChannel(true);
    // The sound is already loaded, so the kit channel exists at once and the setters below go
    // straight to it.
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    struct Case
    {
        float min, max;
        const char* kit;
    };
    // A negative minimum is raised to 0. A maximum below the minimum is raised to it, so 10 and 5
    // become 10 and 10.
    for (const Case& c : {Case{-1.f, 5.f, "Channel::set3DMinMaxDistance(0, 5)"}, Case{10.f, 5.f, "Channel::set3DMinMaxDistance(10, 10)"}})
    {
        zzaudio::SetRecording(true);
        EXPECT_EQ(channel->set3DMinMaxDistance(c.min, c.max), FMOD::OK);
        EXPECT_EQ(zzaudio::TakeRecordedCalls(), std::vector<std::string>{c.kit});
        // Only the kit's copy is clamped; the buffer keeps the caller's number.
        EXPECT_EQ(channel->GetParameterBuffer().minDist, c.min);
    }
    zzaudio::SetRecording(true);
    channel->set3DPanLevel(-3.f);
    channel->set3DSpread(720.f);
    // The pan level is held to 0 from below and the spread to 360 from above.
    EXPECT_EQ(zzaudio::TakeRecordedCalls(), (std::vector<std::string>{"Channel::set3DPanLevel(0)", "Channel::set3DSpread(360)"}));
    zzaudio::SetRecording(false);
}

TEST_F(SoundLayerTest, APositionTheKitIsNotReadyForIsRetriedEachFrame)
{
    AudioClip* clip = NewClip(WriteTone("pos.wav", 4800));
    clip->AfterLoad(0);
    SoundChannel channel = clip->CreateChannel(true);
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    LogCapture log;
    // An injected result serves one call, so each refusal has to be set up separately.
    zzaudio::InjectResult("Channel::setPosition", FMOD::ERR_NOTREADY);
    // The caller gets OK although the kit refused: the position stays marked dirty and counts as
    // accepted.
    EXPECT_EQ(channel->SetPositionPCM(480), FMOD::OK);
    EXPECT_NE(channel->GetParameterBuffer().dirty & SoundChannelInstance::ParameterBuffer::kDirtyPositionPCM, 0);
    // Makes the first retry fail as well, to show that the mark survives more than one attempt.
    zzaudio::InjectResult("Channel::setPosition", FMOD::ERR_NOTREADY);
    Frame();
    EXPECT_NE(channel->GetParameterBuffer().dirty & SoundChannelInstance::ParameterBuffer::kDirtyPositionPCM, 0);
    Frame();
    EXPECT_EQ(channel->GetParameterBuffer().dirty & SoundChannelInstance::ParameterBuffer::kDirtyPositionPCM, 0);
    uint32_t ms = 0;
    channel->GetPositionMS(&ms);
    // 480 samples at 48000 Hz are 10 ms, so the last retry really moved the kit's position.
    EXPECT_EQ(ms, 10u);
    EXPECT_TRUE(log.Entries().empty()); // not-ready is not an error
}

TEST_F(SoundLayerTest, AChannelStoppedWhileLoadingNeverStartsAndItsSoundIsDisposed)
{
    // Replaces the hooks for all channels, so the test has to clear them before it ends.
    SetSoundChannelSourceHooks({&CountRemoved, nullptr});
    g_Removed = 0;
    // With no extra updates the sound would open in the very next frame, and a channel not
    // properly stopped would start there.
    zzaudio::SetNonBlockingUpdates(0);
    AudioClip* clip = NewClip(WriteTone("stop.wav", 4800));
    clip->m_LoadInBackground = true;
    clip->AfterLoad(0);
    SoundChannel channel = clip->CreateChannel(false);
    // Not a real source. The pointer is only handed to the hook, which does not look at it.
    channel->m_OwnerSource = reinterpret_cast<AudioSource*>(0x10);
    channel->Stop();
    EXPECT_EQ(g_Removed, 1); // the source forgets it at once
    EXPECT_EQ(channel->m_OwnerSource, nullptr);
    SoundManager* sounds = GetSoundManager();
    zzaudio::SetRecording(true);
    Frame();
    EXPECT_TRUE(KitCallsAmong(zzaudio::TakeRecordedCalls(), {"Channel::"}).empty());
    zzaudio::SetRecording(false);
    // Every waiting channel was stopped: disposed, and destroyed with its channel.
    EXPECT_TRUE(channel.IsNull());
    // With no channel left waiting, the sound that finished opening has no user and is not kept.
    EXPECT_EQ(sounds->GetLoadedCount(), 0u);
    EXPECT_EQ(sounds->GetChannelCount(), 0u);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kUnloaded);
    SetSoundChannelSourceHooks({});
}

TEST_F(SoundLayerTest, OpenErrorsFailTheSoundAndTheNextPlayOpensAgain)
{
    // Non-blocking: the error shows as the open state.
    AudioClip* background = NewClip(testing::TempDir() + "/zz_audio_missing.wav");
    background->m_LoadInBackground = true;
    background->AfterLoad(0);
    // A missing file looks like any other open in progress until the next update asks the kit for
    // its state.
    ASSERT_EQ(background->GetLoadState(), SoundHandle::kLoadingContainer);
    Frame();
    EXPECT_EQ(background->GetLoadState(), SoundHandle::kUnloaded); // failed, disposed and destroyed
    EXPECT_EQ(GetSoundManager()->GetDisposedCount(), 0u);
    EXPECT_EQ(GetSoundManager()->GetLoadingCount(), 0u);
    // The failure left the clip without a sound, so this call starts a new open. The returned
    // channel does not matter here.
    background->CreateChannel(false);
    EXPECT_EQ(GetSoundManager()->GetLoadingCount(), 1u); // opened again

    // Blocking: the kit refuses the open.
    LogCapture log;
    AudioClip* clip = NewClip(testing::TempDir() + "/zz_audio_missing.wav");
    clip->AfterLoad(0);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kUnloaded);
    EXPECT_EQ(log.Count("Error: Cannot create FMOD::Sound instance for resource " + clip->m_Resource.m_Source + ", (File not found.)"), 1u)
        << (log.Entries().empty() ? "" : log.Entries()[0].message);
    // The clip is not in the background mode, so the new attempt fails within the call and there
    // is nothing for a channel to wait on.
    EXPECT_TRUE(clip->CreateChannel(false).IsNull());

    // A failed instance gives no channel and no message.
    SoundHandle::Instance* failed = nullptr;
    // Made directly instead of through a clip, so the test can hold the instance in its failed
    // state.
    ASSERT_EQ(CreateSoundInstance(&failed, background->m_Resource.m_Source.c_str(), FMOD::NONBLOCKING, nullptr, 0, 0), FMOD::OK);
    SoundHandle handle = GetSoundManager()->IntegrateFMODSound(failed, StreamedResource(), 0, 0, SoundHandle::kLoadingContainer);
    Kit()->update();
    // Called by hand instead of through the manager's update, which disposes of a failed sound as
    // the first part of this test shows.
    failed->UpdateLoadState();
    ASSERT_EQ(handle->GetLoadState(), SoundHandle::kLoadFailed);
    log.Clear();
    EXPECT_TRUE(handle.CreateChannel(false).IsNull());
    EXPECT_TRUE(log.Entries().empty());
    // The missing output pointer is reported as a bad parameter before anything is opened.
    EXPECT_EQ(CreateSoundInstance(nullptr, "x", 0, nullptr, 0, 0), FMOD::ERR_INVALID_PARAM);
}

TEST_F(SoundLayerTest, AStreamPlayedAgainWhilePlayingOpensASecondSound)
{
    AudioClip* clip = NewClip(WriteTone("stream.wav", 48000), kLoadTypeStream, 1, 1.f);
    // A stream has one read position, so its sound can serve only one channel at a time.
    ASSERT_EQ(clip->GetHandleFlags(), uint32_t(SoundHandle::kHandleFlagSingleChannel));
    SoundChannel first = clip->CreateChannel(false);
    ASSERT_FALSE(first.IsNull());
    SoundHandle::Instance* firstSound = clip->GetSoundHandle().GetInstance();
    SoundManager* sounds = GetSoundManager();
    EXPECT_EQ(sounds->GetLoadedCount(), 1u);

    // The first sound is busy, so the clip's handle moves to a second instance while the first
    // channel keeps the old one.
    SoundChannel second = clip->CreateChannel(false);
    ASSERT_FALSE(second.IsNull());
    EXPECT_NE(clip->GetSoundHandle().GetInstance(), firstSound);
    EXPECT_EQ(sounds->GetLoadedCount(), 2u);
    EXPECT_FALSE(first.IsNull()); // both play

    first->Stop();
    EXPECT_TRUE(first.IsNull());
    EXPECT_EQ(sounds->GetLoadedCount(), 1u); // the first sound went with its channel
    // Stopping only puts the sound on the disposed list; the next frame's update destroys it.
    EXPECT_EQ(sounds->GetDisposedCount(), 1u);
    Frame();
    EXPECT_EQ(sounds->GetDisposedCount(), 0u);
    EXPECT_FALSE(second.IsNull());
}

TEST_F(SoundLayerTest, AStreamThatEndsReleasesItsClipsHandle)
{
    AudioClip* clip = NewClip(WriteTone("short.wav", 2000), kLoadTypeStream, 1, 1.f);
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_FALSE(channel.IsNull());
    channel->SetLoop(false); // clip sounds loop; each channel chooses
    // 4096 frames run well past the 2000 in the file, so the stream reaches its end.
    zzaudio::MixFrames(Kit(), 4096);
    Frame(); // the end callback arrives in the kit's update
    EXPECT_TRUE(channel.IsNull());
    // The end destroyed the channel and, as this was a single-channel sound, the sound with it.
    // The clip can therefore not reuse the handle and opens a new stream below.
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kUnloaded);
    EXPECT_FALSE(clip->CreateChannel(false).IsNull()); // a new stream
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoaded);
}

TEST_F(SoundLayerTest, UnloadingInvalidatesEveryHandleAndStopsTheChannels)
{
    AudioClip* clip = NewClip(WriteTone("unload.wav", 4800));
    clip->AfterLoad(0);
    // A second handle to the same instance, to show that unloading reaches copies the clip knows
    // nothing about.
    SoundHandle extra = clip->GetSoundHandle();
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_FALSE(channel.IsNull());
    GetSoundManager()->UnloadClip(clip);
    EXPECT_TRUE(channel.IsNull());
    EXPECT_FALSE(extra.IsValid());
    EXPECT_EQ(extra->GetLoadState(), SoundHandle::kUnloaded);
    // Nothing waits on the disposed list: unloading destroys the sound within the call, unlike a
    // stream's stop.
    EXPECT_EQ(GetSoundManager()->GetLoadedCount() + GetSoundManager()->GetDisposedCount(), 0u);
}

TEST_F(SoundLayerTest, AKitCallbackForAnotherTypesUserDataIsIgnored)
{
    AudioClip* clip = NewClip(WriteTone("cb.wav", 4800));
    clip->AfterLoad(0);
    SoundChannel channel = clip->CreateChannel(true);
    FMOD::Channel* kit = channel->GetFMODChannel();
    ASSERT_NE(kit, nullptr);
    SoundHandle::Instance* instance = clip->GetSoundHandle().GetInstance();
    void* own = nullptr;
    ASSERT_EQ(kit->getUserData(&own), FMOD::OK);
    // Points the kit channel at a sound's user data. The callback must compare the type name
    // before it treats the pointer as a channel, or it would read the wrong object.
    ASSERT_EQ(kit->setUserData(&instance->m_UserData), FMOD::OK);
    EXPECT_EQ(SoundChannelInstance::FMODChannelCallback(kit, FMOD::CHANNEL_CALLBACKTYPE_END, nullptr, nullptr), FMOD::OK);
    EXPECT_FALSE(channel.IsNull());
    // Put back so that the channel's real callbacks find their owner again during teardown.
    kit->setUserData(own);
    // With the right owner in place, a callback of another type than the end must leave the
    // channel alive.
    EXPECT_EQ(SoundChannelInstance::FMODChannelCallback(kit, FMOD::CHANNEL_CALLBACKTYPE_VIRTUALVOICE, nullptr, nullptr), FMOD::OK);
    EXPECT_FALSE(channel.IsNull());
    // The type tag is a function signature that spells out T, which is what sets the user data
    // types apart.
    EXPECT_STREQ(instance->m_UserData.name, "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]");
}

class FullKitTest : public AudioClipFixture
{
protected:
    // One virtual voice, so a single playing channel already fills the kit.
    void ConfigureManager(AudioManager& m) override { m.SetVirtualVoiceCount(1); }
};

TEST_F(FullKitTest, APlayOnAFullKitWarnsOnceAndGivesNoChannel)
{
    // A full second of tone, so the first channel is still playing when the second is asked for.
    AudioClip* clip = NewClip(WriteTone("full.wav", 48000));
    clip->AfterLoad(0);
    SoundChannel first = clip->CreateChannel(false);
    ASSERT_FALSE(first.IsNull());
    LogCapture log;
    SoundChannel second = clip->CreateChannel(false);
    EXPECT_TRUE(second.IsNull());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Ran out of virtual channels. Sound will not be played.");
    // The failed channel is not left behind in the manager's count.
    EXPECT_EQ(GetSoundManager()->GetChannelCount(), 1u);
}

TEST_F(SoundLayerTest, TheWaitingStartReportsARefusedPlayAndKeepsTheChannelWaiting)
{
    AudioClip* clip = NewClip(WriteTone("refused.wav", 4800));
    clip->m_LoadInBackground = true;
    clip->AfterLoad(0);
    SoundChannel channel = clip->CreateChannel(false);
    // The refusal hits the start made by the manager's update, since the channel is still waiting
    // for its sound.
    zzaudio::InjectResult("System::playSound", FMOD::ERR_NOTREADY);
    LogCapture log;
    Frame();
    EXPECT_EQ(log.Count("Streaming system overload -- deferring playback. FMOD Error: " + std::string(FMOD::ErrorString(FMOD::ERR_NOTREADY))), 1u);
    ASSERT_FALSE(channel.IsNull());
    EXPECT_TRUE(channel->IsWaiting());
    // The sound counts as loaded even though its channel has not started; the two states are
    // separate.
    EXPECT_EQ(GetSoundManager()->GetLoadedCount(), 1u);
}

using SoundLayerDeathTest = AudioClipFixture;

TEST_F(SoundLayerDeathTest, ACallFromAnotherThreadHalts)
{
    // The statement starts a thread, so the child process runs the test afresh instead of
    // continuing from a fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            std::thread t([] { GetSoundManager()->Update(); });
            t.join();
        },
        "Function void SoundManager::Update\\(\\) may only be called from main thread!");
}
} // namespace

namespace
{
TEST_F(SoundLayerTest, APlayDeferredOnALoadedSoundStartsInTheNextUpdate)
{
    AudioClip* clip = NewClip(WriteTone("defer.wav", 4800));
    clip->AfterLoad(0);
    // Here the sound is already loaded, so the refusal hits the start inside CreateChannel. The
    // caller still gets a valid channel, which waits.
    zzaudio::InjectResult("System::playSound", FMOD::ERR_NOTREADY);
    LogCapture log;
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_FALSE(channel.IsNull());
    EXPECT_EQ(log.Count("Streaming system overload -- deferring playback. FMOD Error: " + std::string(FMOD::ErrorString(FMOD::ERR_NOTREADY))), 1u);
    EXPECT_TRUE(channel->IsWaiting());
    // The injected refusal is used up, so this update's attempt succeeds.
    Frame();
    ASSERT_FALSE(channel.IsNull());
    EXPECT_FALSE(channel->IsWaiting());
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD::OK);
    EXPECT_TRUE(playing);
    // The sound stayed on the loaded list throughout; a deferred play does not send it back to
    // loading.
    EXPECT_EQ(GetSoundManager()->GetLoadedCount(), 1u);
    EXPECT_EQ(GetSoundManager()->GetLoadingCount(), 0u);
}

TEST_F(SoundLayerTest, ASoundReleasedWhileLoadingStaysUntilItsClipUnloads)
{
    zzaudio::SetNonBlockingUpdates(1);
    AudioClip* clip = NewClip(WriteTone("orphan.wav", 4800));
    clip->m_LoadInBackground = true;
    clip->AfterLoad(0);
    SoundManager* sounds = GetSoundManager();
    ASSERT_EQ(sounds->GetLoadingCount(), 1u);
    SoundHandle(clip->GetSoundHandle()); // a copy comes and goes: nothing happens
    // Dropping the clip's handle does not cancel the open. The sound goes on to the loaded list
    // and stays there without a channel until UnloadClip finds it by its clip.
    clip->m_Sound.Release();             // still opening: left alone
    EXPECT_EQ(sounds->GetLoadingCount(), 1u);
    // With one extra update the open is finished after the second frame.
    Frame();
    Frame();
    EXPECT_EQ(sounds->GetLoadedCount(), 1u);
    EXPECT_EQ(sounds->GetDisposedCount(), 0u);
    sounds->UnloadClip(clip);
    EXPECT_EQ(sounds->GetLoadedCount(), 0u);
    EXPECT_EQ(sounds->GetDisposedCount(), 0u);
}
} // namespace

namespace
{
TEST_F(SoundLayerTest, AChannelWhoseKitStopFailsIsStillDeletedWithItsSound)
{
    AudioClip* clip = NewClip(WriteTone("stopfail.wav", 48000));
    clip->AfterLoad(0);
    SoundChannel channel = clip->CreateChannel(false);
    FMOD::Channel* kit = channel->GetFMODChannel();
    ASSERT_NE(kit, nullptr);
    // The kit reports an error for the stop, and cleaning up must not depend on its success.
    zzaudio::InjectResult("Channel::stop", FMOD::ERR_INTERNAL);
    LogCapture log;
    GetSoundManager()->UnloadClip(clip); // stops, disposes and destroys the sound
    EXPECT_TRUE(channel.IsNull());
    EXPECT_EQ(GetSoundManager()->GetChannelCount(), 0u);
    // The kit channel went with its sound; had it not, it would find no owner.
    void* userData = reinterpret_cast<void*>(1);
    // The kit may refuse a handle whose channel is gone, and that is fine too. If it still
    // answers, the user data has to be null; it starts as 1, so null shows it was written.
    if (kit->getUserData(&userData) == FMOD::OK)
    {
        EXPECT_EQ(userData, nullptr);
    }
}
} // namespace
