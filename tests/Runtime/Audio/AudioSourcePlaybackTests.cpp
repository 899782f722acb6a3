// Audio source playback over the kit's memory output: scheduling on the
// DSP clock, pause and resume, one-shots, stopping, time and the setters.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioSource.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/support/LogCapture.h"

namespace
{
// Plays audio sources over the kit's memory output, where the clock moves only as blocks are
// mixed. `Play` makes a paused channel and puts the source in the manager's pending list; the next
// update sets its start on the DSP clock, unpauses it and moves it to the playing list. A negative
// play time is a delay from that update, a positive one a point on the clock that leaves out
// paused time. One-shots run on channels of their own beside the main one, and the source stays
// listed while they last.
class AudioSourcePlaybackTest : public AudioClipFixture
{
protected:
    AudioSource* NewActiveSource(AudioClip* clip)
    {
        AudioSource* source = NewTestObject<AudioSource>();
        source->Reset();
        // Set before the source is enabled, so a test's own call is what starts playback.
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip);
        source->UpdateEnabledState(true);
        return source;
    }
    AudioClip* LoadedClip(size_t frames = 48000)
    {
        // The number of clips so far is part of the file name, so a second clip in a test does not
        // overwrite the first one's file.
        AudioClip* clip = NewClip(WriteTone("src" + std::to_string(m_Clips.size()) + ".wav", frames));
        clip->AfterLoad(0);
        EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoaded);
        return clip;
    }
    int Rate() const
    {
        int rate = 0;
        Kit()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        return rate;
    }
    static uint64_t StartDelay(const AudioSource& source)
    {
        uint32_t hi = 0, lo = 0;
        source.GetMainChannel()->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
        // The kit splits the 64-bit clock into two halves. The cast must come before the shift, as
        // shifting a 32-bit value by 32 is undefined; hi 1 and lo 5 give 4294967301.
        return (uint64_t(hi) << 32) | lo;
    }
};

TEST_F(AudioSourcePlaybackTest, APlayWaitsForTheNextUpdateAndTheLaterOfTwoPlaysWins)
{
    AudioSource* source = NewActiveSource(LoadedClip());
    source->Play(-1.0);
    // This is a handle, not the channel itself: it turns null when the channel is stopped, which
    // the check after the second play uses.
    SoundChannel first = source->GetMainChannel();
    ASSERT_FALSE(first.IsNull());
    source->Play(-0.5);
    EXPECT_TRUE(first.IsNull()) << "the second play stops the first channel";
    EXPECT_TRUE(m_Manager->IsSourcePending(source));
    EXPECT_EQ(source->m_StartTime, -0.5);
    EXPECT_TRUE(source->IsPlaying());
    // The source already counts as playing while its channel is held paused for the update.
    EXPECT_TRUE(source->GetMainChannel()->m_Paused);

    const uint64_t before = m_Manager->GetDSPClock();
    Frame();
    EXPECT_FALSE(m_Manager->IsSourcePending(source));
    EXPECT_TRUE(m_Manager->IsSourcePlaying(source));
    EXPECT_TRUE(source->HasScheduledStart());
    // Half a second after the clock value read before the update: at 48000 Hz that is `before` +
    // 24000.
    EXPECT_EQ(StartDelay(*source), before + uint64_t(Rate() / 2));
    EXPECT_FALSE(source->GetMainChannel()->m_Paused);
}

TEST_F(AudioSourcePlaybackTest, AnAbsoluteStartCountsPausedTimeAndAGlobalPauseMovesAPendingStart)
{
    AudioSource* source = NewActiveSource(LoadedClip());
    zzaudio::MixFrames(Kit(), 1024);
    m_Manager->SetApplicationPause(true);
    zzaudio::MixFrames(Kit(), 1024);
    m_Manager->SetApplicationPause(false);
    const uint64_t paused = m_Manager->GetPausedDSPTicks();
    ASSERT_GT(paused, 0u);
    source->Play(2.0);
    Frame();
    // Absolute time stands still during a global pause, so the ticks spent paused are added back
    // to land on the kit's clock, which kept running.
    EXPECT_EQ(StartDelay(*source), uint64_t(2 * Rate()) + paused);

    source->Play(-0.5);
    Frame();
    const uint64_t scheduled = StartDelay(*source);
    m_Manager->SetApplicationPause(true);
    EXPECT_TRUE(source->GetMainChannel()->m_Paused);
    const uint64_t pauseStart = m_Manager->GetDSPClock();
    zzaudio::MixFrames(Kit(), 2048);
    // Measured on the clock instead of assuming 2048, so the check holds if the kit mixes a
    // different amount.
    const uint64_t pauseLength = m_Manager->GetDSPClock() - pauseStart;
    m_Manager->SetApplicationPause(false);
    EXPECT_EQ(StartDelay(*source), scheduled + pauseLength);
    EXPECT_FALSE(source->GetMainChannel()->m_Paused);
}

// A global pause from DSP clock 0 still moves a scheduled start by its length.
TEST_F(AudioSourcePlaybackTest, AGlobalPauseFromClockZeroMovesAScheduledStart)
{
    AudioSource* source = NewActiveSource(LoadedClip());
    source->Play(-0.5);
    // Called directly instead of through `Frame`, so the start is scheduled while the clock is
    // still 0, as the next line makes sure.
    m_Manager->StartScheduledSources(); // nothing mixed yet
    ASSERT_EQ(m_Manager->GetDSPClock(), 0u);
    ASSERT_TRUE(source->HasScheduledStart());
    const uint64_t scheduled = StartDelay(*source);
    m_Manager->SetApplicationPause(true);
    zzaudio::MixFrames(Kit(), 1024);
    // The pause must still be counted from where it began, not from this second request.
    m_Manager->SetListenerPause(true); // a second update inside the pause
    zzaudio::MixFrames(Kit(), 1024);
    m_Manager->SetListenerPause(false);
    m_Manager->SetApplicationPause(false);
    // 1024 frames before the listener pause and 1024 during it make 2048. Lifting the listener
    // pause alone does not end the pause, as the application's is still on.
    EXPECT_EQ(StartDelay(*source), scheduled + 2048);
    EXPECT_EQ(m_Manager->GetPausedDSPTicks(), 2048u);
}

TEST_F(AudioSourcePlaybackTest, PlayOnAPausedSourceResumesTheSameChannel)
{
    AudioSource* source = NewActiveSource(LoadedClip());
    source->Play();
    Frame();
    // The bare pointer is kept so the test can show that the resume uses this very channel and not
    // a new one.
    SoundChannelInstance* channel = source->GetMainChannel().Get();
    source->Pause();
    EXPECT_TRUE(channel->m_Paused);
    EXPECT_FALSE(source->IsPlaying());
    source->Play();
    EXPECT_EQ(source->GetMainChannel().Get(), channel);
    EXPECT_FALSE(channel->m_Paused);
    EXPECT_FALSE(m_Manager->IsSourcePending(source)) << "a resume is not scheduled again";

    // A one-shot on a paused source plays and resumes the main channel.
    source->Pause();
    source->PlayOneShot(*LoadedClip(4800), 0.5f);
    EXPECT_FALSE(channel->m_Paused);
    EXPECT_EQ(source->GetOneShotCount(), 1u);
}

TEST_F(AudioSourcePlaybackTest, StopEndsEveryChannelAndLeavesBothLists)
{
    AudioClip* clip = LoadedClip();
    AudioSource* source = NewActiveSource(clip);
    source->Play();
    Frame();
    source->PlayOneShot(*clip, 1.f);
    source->PlayOneShot(*clip, 0.25f);
    ASSERT_EQ(source->GetOneShotCount(), 2u);
    // A copy of the handle, taken so the test can see the channel end after the source has let go
    // of it.
    SoundChannel main = source->GetMainChannel();

    // False ends the main channel only; true, further down, ends the one-shots too.
    source->Stop(false);
    EXPECT_TRUE(main.IsNull());
    EXPECT_EQ(source->GetOneShotCount(), 2u);
    EXPECT_TRUE(m_Manager->IsSourcePlaying(source)) << "running one-shots keep the source in the list";

    // Puts the source back in the pending list while it is still in the playing one, so the full
    // stop below has to clear both.
    source->Play();
    source->Stop(true);
    EXPECT_EQ(source->GetOneShotCount(), 0u);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_FALSE(m_Manager->IsSourcePending(source));
    EXPECT_FALSE(m_Manager->IsSourcePlaying(source));
    EXPECT_FALSE(source->IsPlaying());
}

TEST_F(AudioSourcePlaybackTest, AOneShotThatEndsFreesItsRecord)
{
    AudioSource* source = NewActiveSource(LoadedClip());
    source->PlayOneShot(*LoadedClip(256), 1.f);
    ASSERT_EQ(source->GetOneShotCount(), 1u);
    // 4096 frames run well past the end of the 256-frame clip; the count is read after an update
    // has followed.
    zzaudio::MixFrames(Kit(), 4096);
    Frame();
    EXPECT_EQ(source->GetOneShotCount(), 0u);
}

TEST_F(AudioSourcePlaybackTest, TimeOfAStoppedSourceIsItsStoredSamplePosition)
{
    AudioClip* clip = LoadedClip();
    // Two seconds are stored as 2 * 44100 = 88200 samples and divide back to exactly 2. That lies
    // past the clip's 48000 frames, and the position is not limited to them.
    clip->m_Frequency = 44100;
    AudioSource* source = NewActiveSource(clip);
    source->SetTime(2.0f);
    EXPECT_EQ(source->GetTime(), 2.0f);

    AudioSource* noClip = NewActiveSource(nullptr);
    noClip->SetTime(2.0f);
    // Without a clip there is no sample rate to convert with, so the time reads 0.
    EXPECT_EQ(noClip->GetTime(), 0.f);
}

TEST_F(AudioSourcePlaybackTest, ADisabledSourceRefusesToPlayWithAWarning)
{
    // Made without `NewActiveSource`, because that would enable it.
    AudioSource* source = NewTestObject<AudioSource>();
    source->SetAudioClip(LoadedClip());
    LogCapture log;
    source->Play();
    source->PlayOneShot(*LoadedClip(256));
    EXPECT_EQ(log.Count("Can not play a disabled audio source"), 2u);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_FALSE(m_Manager->IsSourcePending(source));
}

TEST_F(AudioSourcePlaybackTest, ChangingTheClipStopsPlaybackAndTheSameClipDoesNot)
{
    AudioClip* clip = LoadedClip();
    AudioSource* source = NewActiveSource(clip);
    source->Play();
    Frame();
    source->PlayOneShot(*clip);
    source->SetAudioClip(clip);
    EXPECT_FALSE(source->GetMainChannel().IsNull());
    // Null counts as a different clip, and the change ends the one-shots along with the main
    // channel.
    source->SetAudioClip(nullptr);
    EXPECT_TRUE(source->GetMainChannel().IsNull());
    EXPECT_EQ(source->GetOneShotCount(), 0u);
    EXPECT_EQ(source->GetAudioClip(), nullptr);
}

TEST_F(AudioSourcePlaybackTest, PitchRefusesNonFiniteValuesAndNegativeOnesForCompressedStreams)
{
    AudioClip* clip = NewClip("", kLoadTypeStream);
    // The refusal needs both a stream and a compressed format: once the load type changes below,
    // -1 is accepted although this stays 1.
    clip->m_CompressionFormat = 1;
    AudioSource* source = NewActiveSource(clip);
    LogCapture log;
    source->SetPitch(std::numeric_limits<float>::quiet_NaN());
    source->SetPitch(std::numeric_limits<float>::infinity());
    source->SetPitch(-1.f);
    EXPECT_EQ(source->GetPitch(), 1.f);
    EXPECT_EQ(log.Count("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"), 1u);
    EXPECT_EQ(log.Count("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"), 1u);
    EXPECT_TRUE(log.Contains("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored!"));
    clip->m_LoadType = kLoadTypeDecodeOnLoad;
    source->SetPitch(-1.f);
    EXPECT_EQ(source->GetPitch(), -1.f);
}

TEST_F(AudioSourcePlaybackTest, APlayedSourceIsHeardAtItsVolumeFromTheFirstMixedFrame)
{
    std::vector<int16_t> pcm(4800);
    // Steps of 13 that wrap at 60000 give values from -30000 to 29999, which fit 16 bits. As 13
    // and 60000 share no factor, no value repeats within 4800 samples.
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(int(i * 13 % 60000) - 30000);
    AudioClip* clip = NewClip(WriteWav("heard.wav", pcm, 1, 48000));
    clip->AfterLoad(0);
    AudioSource* source = NewActiveSource(clip);
    source->SetVolume(0.5f);
    source->Play();
    Frame();
    zzaudio::TakeCapture(Kit());
    zzaudio::MixFrames(Kit(), 1024);
    std::vector<float> out = zzaudio::TakeCapture(Kit());
    ASSERT_GE(out.size(), 2048u);
    // The capture may begin a little into the clip when the kit mixed
    // before it (a slow build): every sample value is unique, so the first
    // frame says where.
    size_t start = 0;
    // The exact comparison works because halving and dividing by 32768 are powers of two and lose
    // nothing in a float.
    while (start + 1024 < pcm.size() && out[0] != 0.5f * (pcm[start] / 32768.f))
        ++start;
    // If no sample matches, the search stops at 4800 - 1024 = 3776 and this fails, which also
    // keeps the reads below inside the clip.
    ASSERT_LT(start + 1024, pcm.size());
    for (size_t i = 0; i < 1024; ++i)
    {
        // The mono clip must reach both sides equally, at half its stored value, with no fade-in
        // on the first frames.
        ASSERT_FLOAT_EQ(out[2 * i], 0.5f * (pcm[start + i] / 32768.f)) << i;
        ASSERT_FLOAT_EQ(out[2 * i + 1], 0.5f * (pcm[start + i] / 32768.f)) << i;
    }
}
} // namespace
