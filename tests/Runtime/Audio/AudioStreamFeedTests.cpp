// Stream-fed clips: audio types from URLs, the kit's file routines over a
// download in progress, and clips the module makes from a stream.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/AudioStreamFeed.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/support/LogCapture.h"

namespace
{
// A download: `received` of `bytes` have arrived so far.
class FakeStream final : public AudioClipStream
{
public:
    FakeStream(std::vector<uint8_t> bytes, uint32_t received, bool complete, bool* destroyed = nullptr)
        : m_Bytes(std::move(bytes)), m_Received(received), m_Complete(complete), m_Destroyed(destroyed)
    {
    }
    ~FakeStream() override
    {
        if (m_Destroyed != nullptr)
            *m_Destroyed = true;
    }
    bool IsDownloadComplete() override { return m_Complete; }
    void Lock() override { ++m_Locks; }
    void Unlock() override { --m_Locks; }
    uint32_t GetExpectedSize() override { return uint32_t(m_Bytes.size()); }
    const uint8_t* GetReceivedData() override { return m_Bytes.data(); }
    uint32_t GetReceivedSize() override
    {
        EXPECT_EQ(m_Locks, 1); // read only under the stream's lock
        return m_Received;
    }

    std::vector<uint8_t> m_Bytes;
    uint32_t m_Received;
    bool m_Complete;
    bool* m_Destroyed;
    int m_Locks = 0;
};

TEST(AudioStreamFeed, AudioTypesComeFromTheURLsLastExtension)
{
    const struct
    {
        const char* url;
        int32_t type;
    } urls[] = {
        {"http://host/Music.OGG", kAudioTypeOGG}, {"http://host/music.ogg?x=1", kAudioTypeNone},
        {"http://host/dir.beta/file", kAudioTypeNone}, {"a.mp3", kAudioTypeMPEG}, {"a.mp2", kAudioTypeMPEG},
        {"a.wav", kAudioTypeWAV}, {"a.it", kAudioTypeIT}, {"a.xm", kAudioTypeXM}, {"a.s3m", kAudioTypeS3M},
        {"a.mod", kAudioTypeMOD}, {"noextension", kAudioTypeNone}, {"", kAudioTypeNone},
    };
    for (const auto& u : urls)
        EXPECT_EQ(GetAudioTypeFromExtension(GetURLExtension(u.url)), u.type) << u.url;

    for (const char* yes : {"ogg", "wav", "xm", "WAV"})
        EXPECT_TRUE(IsAudioTypeNameSupported(yes)) << yes;
    for (const char* no : {"mp3", "music.ogg", "", "aiff"})
        EXPECT_FALSE(IsAudioTypeNameSupported(no)) << no;
    AudioModule module;
    EXPECT_TRUE(module.IsSupportedAudioFormat("mod"));
    EXPECT_FALSE(module.IsSupportedAudioFormat("mp3"));
}

TEST(AudioStreamFeed, FileRoutinesServeOnlyTheBytesReceived)
{
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i);
    FakeStream stream(bytes, 0, false);
    const char* name = reinterpret_cast<const char*>(&stream);
    unsigned size = 0;
    void* handle = nullptr;
    void* position = nullptr;
    EXPECT_EQ(StreamFileOpen(nullptr, 0, &size, &handle, &position), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(StreamFileOpen(name, 0, &size, &handle, &position), FMOD::ERR_NOTREADY); // nothing yet
    EXPECT_EQ(stream.m_Locks, 0);

    stream.m_Received = 10;
    ASSERT_EQ(StreamFileOpen(name, 0, &size, &handle, &position), FMOD::OK);
    EXPECT_EQ(size, 100u); // the expected total
    uint8_t buffer[16] = {};
    unsigned got = 0;
    EXPECT_EQ(StreamFileRead(handle, buffer, 4, &got, position), FMOD::OK);
    EXPECT_EQ(got, 4u);
    // Reaching the received end: what is there, and end of file.
    EXPECT_EQ(StreamFileRead(handle, buffer, 16, &got, position), FMOD::ERR_FILE_EOF);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(buffer[0], 4);
    EXPECT_EQ(buffer[5], 9);

    EXPECT_EQ(StreamFileSeek(handle, 50, position), FMOD::ERR_FILE_COULDNOTSEEK); // within the size, not received
    EXPECT_EQ(StreamFileSeek(handle, 10, position), FMOD::OK);
    stream.m_Received = 200; // more than the expected total
    EXPECT_EQ(StreamFileSeek(handle, 150, position), FMOD::ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(StreamFileSeek(handle, 90, position), FMOD::OK);
    // A download that starts again has fewer bytes than the position.
    stream.m_Received = 20;
    EXPECT_EQ(StreamFileRead(handle, buffer, 4, &got, position), FMOD::ERR_NOTREADY);
    EXPECT_EQ(stream.m_Locks, 0);

    EXPECT_EQ(StreamFileRead(nullptr, buffer, 4, &got, position), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(StreamFileSeek(nullptr, 0, position), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(StreamFileClose(nullptr, position), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(StreamFileClose(handle, position), FMOD::OK);
}

class AudioStreamClipTest : public AudioClipFixture
{
protected:
    std::vector<uint8_t> ToneBytes(size_t frames)
    {
        const std::string path = WriteTone("stream.wav", frames);
        FILE* f = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> bytes(44 + frames * 2);
        EXPECT_EQ(std::fread(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        return bytes;
    }
    AudioModule m_Module;
};

TEST_F(AudioStreamClipTest, ACompleteDownloadBecomesAPlayableClip)
{
    std::vector<uint8_t> bytes = ToneBytes(24000);
    const uint32_t n = uint32_t(bytes.size());
    bool destroyed = false;
    AudioClip* clip = m_Module.CreateAudioClipFromStream(AudioNew<FakeStream>(bytes, n, true, &destroyed),
                                                         "http://host/tone.WAV", 0, 0, 0);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->GetSoundHandle().IsValid());
    EXPECT_EQ(clip->GetStreamFedRecord()->audioType, kAudioTypeWAV);
    EXPECT_EQ(clip->GetFrequency(), 48000); // from the sound, not the empty field
    EXPECT_FLOAT_EQ(clip->GetLength(), 0.5f);
    SoundChannel channel = clip->CreateChannel(false);
    EXPECT_FALSE(channel.IsNull());
    channel->Stop();
    DestroySingleObject(clip);
    EXPECT_TRUE(destroyed);
}

TEST_F(AudioStreamClipTest, RefusedStreamsAreDestroyedWithTheClip)
{
    const struct
    {
        const char* url;
        int stream, type;
        const char* message;
    } cases[] = {
        {"http://host/music.ogg?x=1", 0, 0,
         "Unable to determine the audio type from the URL (http://host/music.ogg?x=1) . Please specify the type."},
        {"http://host/song.xm", 1, 0,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can "
         "play."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        bool destroyed = false;
        LogCapture log;
        EXPECT_EQ(m_Module.CreateAudioClipFromStream(AudioNew<FakeStream>(std::vector<uint8_t>(64), 64, true, &destroyed),
                                                     c.url, c.stream, 0, c.type),
                  nullptr);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(log.Count(c.message), 1u);
    }
    // A type named by the caller needs no extension.
    std::vector<uint8_t> bytes = ToneBytes(4800);
    const uint32_t n = uint32_t(bytes.size());
    AudioClip* clip = m_Module.CreateAudioClipFromStream(AudioNew<FakeStream>(bytes, n, true), "http://host/x?y", 0, 0,
                                                         kAudioTypeWAV);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->GetSoundHandle().IsValid());
    DestroySingleObject(clip);
}

TEST_F(AudioStreamClipTest, UnfinishedDownloadsPlayOnlyWhenAskedToAndNotBeforeTheFirstByte)
{
    std::vector<uint8_t> bytes = ToneBytes(4800);
    // Not complete, not streamed: no sound, and nothing retries.
    AudioClip* waiting = m_Module.CreateAudioClipFromStream(AudioNew<FakeStream>(bytes, 100, false), "a.wav", 0, 0, 0);
    ASSERT_NE(waiting, nullptr);
    EXPECT_FALSE(waiting->GetSoundHandle().IsValid());
    EXPECT_EQ(waiting->GetLength(), 0.f);
    DestroySingleObject(waiting);

    // Streamed before the first byte: the kit's open is not ready.
    LogCapture log;
    AudioClip* early = m_Module.CreateAudioClipFromStream(AudioNew<FakeStream>(bytes, 0, false), "a.wav", 1, 0, 0);
    ASSERT_NE(early, nullptr);
    EXPECT_FALSE(early->GetSoundHandle().IsValid());
    EXPECT_EQ(m_Manager->GetLastErrorCode(), FMOD::ERR_NOTREADY);
    EXPECT_TRUE(log.Contains("Cannot create FMOD::Sound instance for resource (stream)"));
    DestroySingleObject(early);
}
} // namespace

namespace
{
// Played while downloading: the clip starts on what has arrived, waits where
// the bytes end and goes on from there once the rest comes in.
TEST_F(AudioStreamClipTest, AClipPlaysWhileItsDownloadGoesOn)
{
    std::vector<uint8_t> bytes = ToneBytes(9600);
    std::vector<float> tone(9600);
    for (size_t i = 0; i < tone.size(); ++i)
    {
        int16_t v;
        std::memcpy(&v, bytes.data() + 44 + i * 2, 2);
        tone[i] = float(v) / 32768.f;
    }
    const uint32_t half = 44 + 4800 * 2;
    auto* stream = AudioNew<FakeStream>(bytes, half, false);
    AudioClip* clip = m_Module.CreateAudioClipFromStream(stream, "http://host/tone.wav", 1, 0, 0);
    ASSERT_NE(clip, nullptr);
    ASSERT_TRUE(clip->GetSoundHandle().IsValid());
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_FALSE(channel.IsNull());
    zzaudio::TakeCapture(Kit());
    zzaudio::MixFrames(Kit(), 9600);
    std::vector<float> out = zzaudio::TakeCapture(Kit());
    ASSERT_GE(out.size(), 9600u * 2);
    // The kit may have mixed a little before the capture: find the start.
    size_t start = 0;
    while (start < 4800 && out[0] != tone[start])
        ++start;
    ASSERT_LT(start, 4800u);
    for (size_t i = 0; i < 4800 - start; ++i)
        ASSERT_EQ(out[2 * i], tone[start + i]) << i;
    for (size_t i = 4800 - start; i < 9600; ++i)
        ASSERT_EQ(out[2 * i], 0.f) << "waiting at " << i;

    stream->m_Received = uint32_t(bytes.size());
    stream->m_Complete = true;
    Frame(); // its kit update takes the new bytes before it mixes
    zzaudio::MixFrames(Kit(), 256);
    out = zzaudio::TakeCapture(Kit());
    ASSERT_GE(out.size(), 256u * 2);
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(out[2 * i], tone[4800 + i]) << i;
    // The kit may have ended the channel by now (a slow sanitizer run under
    // load mixes on past the test's frames): the handle is then null.
    if (!channel.IsNull())
        channel->Stop();
    DestroySingleObject(clip);
}

// A clip destroyed while its download goes on leaves the kit nothing that
// still reads the freed stream.
TEST_F(AudioStreamClipTest, AClipDestroyedMidDownloadStopsReadingItsStream)
{
    std::vector<uint8_t> bytes = ToneBytes(9600);
    bool destroyed = false;
    auto* stream = AudioNew<FakeStream>(bytes, 1000, false, &destroyed);
    AudioClip* clip = m_Module.CreateAudioClipFromStream(stream, "a.wav", 1, 0, 0);
    ASSERT_NE(clip, nullptr);
    SoundChannel channel = clip->CreateChannel(false);
    DestroySingleObject(clip);
    EXPECT_TRUE(destroyed);
    for (int i = 0; i < 3; ++i)
        Frame();
    zzaudio::MixFrames(Kit(), 1024);
    if (!channel.IsNull())
        channel->Stop();
}
} // namespace
