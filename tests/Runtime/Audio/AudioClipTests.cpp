// Audio clips: the kit mode a clip's settings give, loading on after-load
// (blocking, threaded and not at all), sounds shared by a resource, disabled
// audio, and the serialized form through every reader.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <unistd.h>

#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Audio/AudioTestFixture.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/LogCapture.h"

namespace
{
using AudioClipTest = AudioClipFixture;

// One clip is rewritten for each row, and both results are worked out from its current fields, so
// no sound has to be loaded. A row must therefore set every field that the answer depends on.
TEST_F(AudioClipTest, KitModeAndHandleFlagsFollowFormatLoadTypeAndLength)
{
    struct Case
    {
        int format, loadType, channels;
        float length;
        bool background;
        uint32_t mode, flags;
    };
    // In these rows mode bit 0x80 and handle flag 2 appear together, when the clip really streams.
    // A stream of 0.3 s falls back to 0x200 while one of 0.5 s keeps 0x80, so the limit lies
    // between them. Background loading adds 0x10000, and load type 3 adds nothing to 0x52.
    const Case cases[] = {
        {4, kLoadTypeDecodeOnLoad, 2, 1.f, false, 0x32 | 0x100, 0},
        {5, kLoadTypeDecodeOnLoad, 2, 1.f, false, 0x32 | 0x100, 0},
        {8, kLoadTypeDecodeOnLoad, 2, 1.f, false, 0x32 | 0x100, 0},
        {7, kLoadTypeDecodeOnLoad, 2, 1.f, false, 0x52 | 0x100, 0},
        {0, kLoadTypeCompressedSample, 2, 1.f, true, 0x52 | 0x200 | 0x10000, 0},
        // Many channels: a compressed sample streams (one channel at a time).
        {1, kLoadTypeCompressedSample, 6, 1.f, false, 0x52 | 0x80, 2},
        {0, kLoadTypeCompressedSample, 6, 1.f, false, 0x52 | 0x200, 0}, // PCM is never promoted
        // A short stream is kept as a compressed sample.
        {1, kLoadTypeStream, 2, 0.3f, false, 0x52 | 0x200, 0},
        {1, kLoadTypeStream, 2, 0.5f, false, 0x52 | 0x80, 2},
        {1, 3, 2, 1.f, false, 0x52, 0},
    };
    AudioClip* clip = NewClip("");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " load " << c.loadType << " channels " << c.channels << " length " << c.length);
        clip->m_CompressionFormat = c.format;
        clip->m_LoadType = c.loadType;
        clip->m_Channels = c.channels;
        clip->m_Length = c.length;
        clip->m_LoadInBackground = c.background;
        EXPECT_EQ(clip->GetKitMode(), c.mode);
        EXPECT_EQ(clip->GetHandleFlags(), c.flags);
    }
}

TEST_F(AudioClipTest, TrackerMusicLoadsBlockingAndComplainsAboutBackgroundLoading)
{
    AudioClip* clip = NewClip("");
    clip->m_IsTrackerFormat = true;
    clip->m_LoadType = kLoadTypeCompressedSample;
    clip->m_LoadInBackground = true;
    LogCapture log;
    // The mode has no 0x10000 although background loading was asked for: a tracker clip drops the
    // request and logs instead. Both getters log, which is why the message is counted twice.
    EXPECT_EQ(clip->GetKitMode(), 0x52u | 0x4000u | 0x200u);
    EXPECT_EQ(clip->GetHandleFlags(), uint32_t(SoundHandle::kHandleFlagSingleChannel)); // and once more
    EXPECT_EQ(log.Count("At present background loading of tracked music files is not supported and will therefore block the system. "
                        "Consider changing the load type of the AudioClip such that it is loaded when the scene is initialized."),
              2u);
}

TEST_F(AudioClipTest, AfterLoadLoadsPreloadedClipsOnlyAndAnEmptyPathNever)
{
    const std::string path = WriteTone("pre.wav", 4800);
    AudioClip* preloaded = NewClip(path);
    AudioClip* stream = NewClip(path, kLoadTypeStream);
    AudioClip* lazy = NewClip(path);
    lazy->m_PreloadAudioData = false;
    AudioClip* empty = NewClip("");
    // All four get the same call, and three of them share one file. The load state still belongs
    // to the clip: loading the first does not make the lazy one count as loaded.
    for (AudioClip* c : {preloaded, stream, lazy, empty})
        c->AfterLoad(0);
    EXPECT_EQ(preloaded->GetLoadState(), SoundHandle::kLoaded);
    EXPECT_EQ(stream->GetLoadState(), SoundHandle::kUnloaded);
    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kUnloaded);
    EXPECT_TRUE(lazy->RequestLoad());
    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kLoaded);

    // RequestLoad returns true even with nothing to load, so callers must look at the load state
    // to learn whether there is a sound.
    EXPECT_TRUE(empty->RequestLoad());
    EXPECT_EQ(empty->GetLoadState(), SoundHandle::kUnloaded);
    EXPECT_TRUE(empty->CreateChannel(true).IsNull());
    EXPECT_FALSE(stream->CreateChannel(true).IsNull()); // a stream loads on its first play
}

TEST_F(AudioClipTest, TheThreadedStepOpensTheSoundAndTheMainThreadTakesIt)
{
    // Loading has two steps: AfterLoadThreaded opens the sound on a worker and parks it in the
    // clip as a pending instance, then AfterLoad takes it over on the main thread. The join makes
    // sure the worker is done before the clip is read here.
    AudioClip* clip = NewClip(WriteTone("threaded.wav", 4800));
    std::thread loader([clip] { clip->AfterLoadThreaded(); });
    loader.join();
    ASSERT_NE(clip->GetPendingInstance(), nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kUnloaded);
    EXPECT_EQ(GetSoundManager()->GetLoadedCount(), 0u); // not in any list yet
    // The handover clears the pending pointer and puts the sound on the manager's list, so the
    // loaded count rises from 0 to 1 at this point and not before.
    clip->AfterLoad(3);
    EXPECT_EQ(clip->GetPendingInstance(), nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoaded);
    EXPECT_EQ(GetSoundManager()->GetLoadedCount(), 1u);

    // A stream on the same file leaves nothing pending, because its opening waits for the first
    // play.
    AudioClip* streamed = NewClip(clip->m_Resource.m_Source, kLoadTypeStream);
    streamed->AfterLoadThreaded();
    EXPECT_EQ(streamed->GetPendingInstance(), nullptr);
}

TEST_F(AudioClipTest, ReloadingOneClipDisposesTheSoundsOfEveryClipOnItsResource)
{
    const std::string path = WriteTone("shared.wav", 4800);
    AudioClip* a = NewClip(path);
    AudioClip* b = NewClip(path);
    AudioClip* other = NewClip(WriteTone("other.wav", 4800));
    for (AudioClip* c : {a, b, other})
        c->AfterLoad(0);
    // This channel on b is held across the reload of a, to show that a channel handle turns null
    // when its sound is disposed of.
    SoundChannel playing = b->CreateChannel(false);
    ASSERT_FALSE(playing.IsNull());
    // A second AfterLoad on a loaded clip opens its sound afresh and first drops the sounds of
    // clips with the same resource. So b loses its sound although it was not touched, while the
    // clip on another file keeps its own.
    a->AfterLoad(0); // reloads
    EXPECT_EQ(a->GetLoadState(), SoundHandle::kLoaded);
    EXPECT_EQ(b->GetLoadState(), SoundHandle::kUnloaded);
    EXPECT_TRUE(playing.IsNull());
    EXPECT_EQ(other->GetLoadState(), SoundHandle::kLoaded);
    EXPECT_FALSE(b->CreateChannel(true).IsNull()); // loads again when next played
    // The three are the fresh sound of a, the one b loaded on being played again, and the
    // untouched one of the other clip.
    EXPECT_EQ(GetSoundManager()->GetLoadedCount(), 3u);

    DestroySingleObject(other);
    // The destroyed clip was the last one made, so its entry is at the back of m_Clips; left
    // there, it would be a dangling pointer.
    m_Clips.pop_back();
    EXPECT_EQ(GetSoundManager()->GetLoadedCount(), 2u);
}

TEST_F(AudioClipTest, ClosingTheKitReleasesEveryClipsSoundAndAResetRestoresNone)
{
    // The clip and a channel are both alive when the kit is reset, so the reset has to clear
    // handles that are still in use. Playing the clip afterwards loads it again through the new
    // kit.
    AudioClip* clip = NewClip(WriteTone("close.wav", 4800));
    clip->AfterLoad(0);
    SoundChannel channel = clip->CreateChannel(false);
    m_Manager->SetSampleRate(44100);
    m_Manager->ApplySettings(); // a changed rate resets the kit system
    EXPECT_TRUE(channel.IsNull());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kUnloaded); // not stored in a file: not reloaded
    ASSERT_NE(GetSoundManager(), nullptr);
    EXPECT_FALSE(clip->CreateChannel(true).IsNull());
}

// Turns audio off through the fixture's ConfigureManager hook, so its test meets a kit that is
// running but must not be used.
class DisabledAudioClipTest : public AudioClipFixture
{
protected:
    void ConfigureManager(AudioManager& m) override
    {
        m.ApplySettings(); // the kit runs; then audio is switched off
        m.SetDisableAudio(true);
    }
};

TEST_F(DisabledAudioClipTest, DisabledAudioLoadsAndPlaysNothing)
{
    // The tone is a valid file, so only the switch can keep it from loading. Each way in is tried
    // in turn: the threaded step, AfterLoad, an explicit request and a play. The request still
    // returns true, as it does for an empty path.
    AudioClip* clip = NewClip(WriteTone("off.wav", 4800));
    clip->AfterLoadThreaded();
    EXPECT_EQ(clip->GetPendingInstance(), nullptr);
    clip->AfterLoad(0);
    EXPECT_TRUE(clip->RequestLoad());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kUnloaded);
    EXPECT_TRUE(clip->CreateChannel(false).IsNull());
    EXPECT_EQ(GetSoundManager()->GetLoadedCount(), 0u);
}

TEST_F(AudioClipTest, SerializedFormRoundTripsThroughEveryReaderInItsStoredOrder)
{
    // The clip is never loaded, so its fields can hold made-up values, chosen so that a field lost
    // or swapped on the way is likely to show.
    AudioClip* clip = NewClip("");
    clip->SetName("Boom");
    clip->m_LoadType = kLoadTypeStream;
    clip->m_Channels = 2;
    clip->m_Frequency = 44100;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 1.25f;
    clip->m_IsTrackerFormat = true;
    clip->m_SubsoundIndex = 3;
    clip->m_PreloadAudioData = false;
    clip->m_LoadInBackground = true;
    clip->m_Legacy3D = true;
    clip->m_Resource.m_Source = "archive:/CAB-1/CAB-1.resource";
    // This is 2^32, one more than 32 bits can hold: an offset cut to 32 bits would come back as 0.
    clip->m_Resource.m_Offset = 0x100000000ull;
    clip->m_Resource.m_Size = 4096;
    clip->m_CompressionFormat = 7;

    TypeTree tree;
    BuildTypeTree(*clip, tree, 0);
    std::vector<std::string> names;
    EXPECT_STREQ(tree.Root().TypeName(), "AudioClip");
    for (TypeTreeIterator n = tree.Root().FirstChild(); n; n = n.NextSibling())
        names.push_back(n.Name());
    // The whole list is compared in order, since a field that is moved, added or renamed changes
    // the layout of the stored data.
    EXPECT_EQ(names, (std::vector<std::string>{"m_Name", "m_LoadType", "m_Channels", "m_Frequency", "m_BitsPerSample", "m_Length",
                                               "m_IsTrackerFormat", "m_SubsoundIndex", "m_PreloadAudioData", "m_LoadInBackground",
                                               "m_Legacy3D", "m_Resource", "m_CompressionFormat"}));

    // The checks ignore which reader made the copy, because every reader has to give the same
    // values.
    ExpectObjectRoundTrips<AudioClip>(*clip, [](AudioClip& copy, RoundTripReader) {
        EXPECT_STREQ(copy.GetName(), "Boom");
        EXPECT_EQ(copy.m_LoadType, kLoadTypeStream);
        EXPECT_EQ(copy.m_Channels, 2);
        EXPECT_EQ(copy.m_Frequency, 44100);
        EXPECT_EQ(copy.m_BitsPerSample, 16);
        EXPECT_EQ(copy.m_Length, 1.25f);
        EXPECT_TRUE(copy.m_IsTrackerFormat);
        EXPECT_EQ(copy.m_SubsoundIndex, 3);
        EXPECT_FALSE(copy.m_PreloadAudioData);
        EXPECT_TRUE(copy.m_LoadInBackground);
        EXPECT_TRUE(copy.m_Legacy3D);
        EXPECT_EQ(copy.m_Resource.m_Source, "archive:/CAB-1/CAB-1.resource");
        EXPECT_EQ(copy.m_Resource.m_Offset, 0x100000000ull);
        EXPECT_EQ(copy.m_Resource.m_Size, 4096u);
        EXPECT_EQ(copy.m_CompressionFormat, 7);
    });
}
} // namespace

namespace
{
TEST_F(AudioClipTest, AResourceInsideALargerFileOpensAtItsOffsetThroughTheEngineFileSystem)
{
    // The file is built as 100 junk bytes, the whole WAV, and 100 junk bytes again. The clip can
    // load only if both its offset and the bytes it finds there are right.
    const std::string wav = WriteTone("inner.wav", 4800);
    std::string bytes;
    {
        FILE* f = std::fopen(wav.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            bytes.append(buf, n);
        std::fclose(f);
    }
    const std::string path = testing::TempDir() + "/zz_audio_" + std::to_string(::getpid()) + "_bundle.resource";
    // The path is listed in m_Files before the file is opened, so a failed assertion further down
    // still leaves it recorded.
    m_Files.push_back(path);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const std::string junk(100, '\x7f');
    std::fwrite(junk.data(), 1, junk.size(), f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fwrite(junk.data(), 1, junk.size(), f); // the next resource's bytes
    std::fclose(f);

    AudioClip* clip = NewClip(path);
    // Offset 100 is where the WAV header starts, and the size ends just before the trailing junk.
    clip->m_Resource.m_Offset = junk.size();
    clip->m_Resource.m_Size = bytes.size();
    clip->AfterLoad(0);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoaded);
    // 4800 frames at 48000 a second last 100 ms; counting the junk as sound would make it longer.
    EXPECT_EQ(clip->GetSoundHandle()->GetLengthMS(), 100.f);

    AudioClip* shifted = NewClip(path); // at the wrong offset the data is no sound
    // Offset 1 lands inside the junk, where there is no WAV header to recognise.
    shifted->m_Resource.m_Offset = 1;
    LogCapture log;
    shifted->AfterLoad(0);
    EXPECT_EQ(shifted->GetLoadState(), SoundHandle::kUnloaded);
    EXPECT_TRUE(log.Contains("Error: Cannot create FMOD::Sound instance for resource " + path));
}
} // namespace

namespace
{
TEST_F(AudioClipTest, TheKitsFileRoutinesAnswerTheKitsCodes)
{
    // Three 16-bit mono samples are 6 bytes of data after a 44-byte header, which gives the size
    // of 50 expected below.
    const std::string path = WriteWav("ten.wav", std::vector<int16_t>(3, 0), 1, 8000); // 44 + 6 bytes
    unsigned size = 0;
    void* handle = nullptr;
    EXPECT_EQ(AudioKitFileOpen((path + ".missing").c_str(), 0, &size, &handle, nullptr), FMOD::ERR_FILE_NOTFOUND);
    ASSERT_EQ(AudioKitFileOpen(path.c_str(), 0, &size, &handle, nullptr), FMOD::OK);
    EXPECT_EQ(size, 50u);
    char buffer[64];
    unsigned got = 0;
    // Offset 40 holds the last four bytes of the header. Reading them gives 6 in little-endian
    // order and leaves the position at 44, where the samples begin.
    EXPECT_EQ(AudioKitFileSeek(handle, 40, nullptr), FMOD::OK);
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 4, &got, nullptr), FMOD::OK);
    EXPECT_EQ(std::memcmp(buffer, "\x06\0\0\0", 4), 0); // the data chunk's size
    // Only 6 of the 64 bytes asked for are left. A short read answers with the end-of-file code
    // but still delivers the bytes and their count, so the count is valid even though the code is
    // not OK.
    EXPECT_EQ(AudioKitFileRead(handle, buffer, 64, &got, nullptr), FMOD::ERR_FILE_EOF);
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(AudioKitFileClose(handle, nullptr), FMOD::OK);

    // A null handle is answered with a code and not dereferenced, and the code differs: closing
    // reports a bad file, reading and seeking an internal error.
    EXPECT_EQ(AudioKitFileClose(nullptr, nullptr), FMOD::ERR_FILE_BAD);
    EXPECT_EQ(AudioKitFileRead(nullptr, buffer, 4, &got, nullptr), FMOD::ERR_INTERNAL);
    EXPECT_EQ(AudioKitFileSeek(nullptr, 0, nullptr), FMOD::ERR_INTERNAL);
}
} // namespace

namespace
{
TEST_F(AudioClipTest, ClipClassesRegisterWithTheirIdsAndBases)
{
    const TypeRecord* clip = TypeOf<AudioClip>();
    const TypeRecord* sample = TypeOf<SampleClip>();
    EXPECT_STREQ(clip->className, "AudioClip");
    EXPECT_EQ(clip->persistentId, 83);
    // Base types are compared by pointer, which works because a class has a single type record.
    EXPECT_EQ(clip->baseType, sample);
    EXPECT_STREQ(sample->className, "SampleClip");
    EXPECT_EQ(sample->persistentId, 271);
    EXPECT_EQ(sample->baseType, TypeOf<NamedObject>());
    EXPECT_FALSE(clip->abstractClass || sample->abstractClass);
    AudioClip* made = NewTestObject<AudioClip>();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->Is<SampleClip>());
    EXPECT_EQ(made->GetLoadState(), SoundHandle::kUnloaded);
    // This clip was not made through NewClip, so it is added to the fixture's list by hand.
    m_Clips.push_back(made);
}
} // namespace

namespace
{
// A tracker clip's resource is a module: it loads and plays its notes.
TEST_F(AudioClipTest, ATrackerClipPlaysItsModule)
{
    // One looping 64-step square sample; a note on voice 0 (left) at row 0.
    std::vector<uint8_t> mod(1084 + 1024, 0);
    // Sample headers start after the 20-byte title, and their lengths are big-endian counts of
    // two-byte words. Writing the low byte, 32, therefore means 64 bytes, the number appended at
    // the end.
    mod[20 + 23] = 32; // 32 words
    mod[20 + 25] = 64; // volume
    mod[20 + 29] = 32; // looped whole
    // Offset 950 follows the title and 31 sample headers of 30 bytes each. It holds the song
    // length, here one pattern, which is 64 rows x 4 voices x 4 bytes = 1024 bytes.
    mod[950] = 1;
    std::memcpy(mod.data() + 1080, "M.K.", 4);
    // A cell packs the sample number around the period: the low half of the first byte and the
    // second byte give 0x1AC, and the high half of the third byte gives sample 1.
    mod[1084] = 0x01; // period 428 (0x1AC), sample 1
    mod[1085] = 0xAC;
    mod[1086] = 0x10;
    // The wave swings between 64 and -64, half of the signed 8-bit range. The left peak expected
    // below, 0.25, is half of that again.
    for (int i = 0; i < 64; ++i)
        mod.push_back(uint8_t(int8_t(i < 32 ? 64 : -64)));
    const std::string path = testing::TempDir() + "/zz_audio_" + std::to_string(::getpid()) + "_song.mod";
    m_Files.push_back(path);
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(mod.data(), 1, mod.size(), f);
    std::fclose(f);

    AudioClip* clip = NewClip(path, kLoadTypeDecodeOnLoad, 2, 7.68f);
    clip->m_IsTrackerFormat = true;
    clip->m_Resource.m_Size = mod.size();
    clip->AfterLoad(0);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoaded);
    EXPECT_FLOAT_EQ(clip->GetSoundHandle()->GetLengthMS(), 7680.f); // 64 rows of 6 ticks at tempo 125
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_FALSE(channel.IsNull());
    // Throws away what was captured so far, so the next capture starts with the frames mixed for
    // this note.
    zzaudio::TakeCapture(Kit());
    zzaudio::MixFrames(Kit(), 1024);
    const std::vector<float> out = zzaudio::TakeCapture(Kit());
    ASSERT_GE(out.size(), 2048u);
    float left = 0, right = 0;
    // Samples are interleaved, left at even places and right at odd ones. Voice 0 belongs to the
    // left side, so the right must be exactly silent.
    for (size_t i = 0; i < 1024; ++i)
    {
        left = std::max(left, std::fabs(out[2 * i]));
        right = std::max(right, std::fabs(out[2 * i + 1]));
    }
    EXPECT_FLOAT_EQ(left, 0.25f);
    EXPECT_EQ(right, 0.f);
    channel->Stop();
}
} // namespace

// Both go into the shell commands below: the first is run as the interpreter and the second is its
// script, which takes the output folder as its argument.
extern const char* const kAudioPeerPython;
extern const char* const kModuleMaker;

namespace
{
// XM, IT and S3M clips play once through at their speed and tempo, each note
// at its pitch (numpy's strongest frequency of each half), and end where they
// would loop.
TEST_F(AudioClipTest, TrackerClipsOfEveryKindPlayTheirNotesAtTheirPitchAndTime)
{
    const std::string dir = testing::TempDir() + "/zz_audio_" + std::to_string(::getpid()) + "_modules";
    // The commands are joined with &&, so a failure of either one gives a non-zero result and
    // stops the test before it looks for the songs.
    ASSERT_EQ(std::system(("mkdir -p " + dir + " && " + kAudioPeerPython + " " + kModuleMaker + " " + dir).c_str()), 0);
    struct Case
    {
        const char* file;
        unsigned rows;
        double low; // Hz of the first half's note; the second half is an octave up
    };
    const Case cases[] = {
        {"song.xm", 32, 8363.0 / 64},
        {"song.it", 32, 25600.0 / 64},
        {"song.s3m", 64, 16000.0 / 64},
    };
    // A tick is 960 frames, so a row of six ticks is 5760 frames or 120 ms. The 32-row songs then
    // last 184320 frames (3.84 s) and the 64-row song twice that.
    const unsigned row = 6 * 960; // 48000 x 2.5 / 125 frames a tick
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string path = dir + "/" + c.file;
        m_Files.push_back(path);
        const unsigned frames = c.rows * row;
        AudioClip* clip = NewClip(path, kLoadTypeDecodeOnLoad, 2, frames / 48000.f);
        clip->m_IsTrackerFormat = true;
        clip->m_Resource.m_Size = 0; // the whole file
        clip->AfterLoad(0);
        ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoaded);
        EXPECT_FLOAT_EQ(clip->GetSoundHandle()->GetLengthMS(), c.rows * 120.f);
        SoundChannel channel = clip->CreateChannel(false);
        ASSERT_FALSE(channel.IsNull());
        zzaudio::TakeCapture(Kit());
        // Mixes 4800 frames, or 0.1 s, past the end of the song so that the loop point can be
        // heard.
        zzaudio::MixFrames(Kit(), frames + 4800);
        const std::vector<float> out = zzaudio::TakeCapture(Kit());
        ASSERT_GE(out.size(), size_t(frames + 4800) * 2);
        // The clip loops: the song's last frame is followed by its first.
        float during = 0, apart = 0;
        // Silence would pass the loop comparison below, so the song must first be shown to sound.
        for (size_t i = 0; i < frames; ++i)
            during = std::max(during, std::fabs(out[2 * i]) + std::fabs(out[2 * i + 1]));
        // Compares the 9600 floats after the end with the first 9600, two per frame. They match
        // only if the song restarts on the exact frame.
        for (size_t i = 0; i < 2 * 4800; ++i)
            apart = std::max(apart, std::fabs(out[size_t(frames) * 2 + i] - out[i]));
        EXPECT_GT(during, 0.05f);
        EXPECT_LT(apart, 1e-6f) << "the song ends where it would loop";

        // Writes one pass of the song, without the extra frames mixed for the loop check.
        const std::string raw = dir + "/mix.raw", pitch = dir + "/pitch.txt";
        std::ofstream(raw, std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()), std::streamsize(frames * 2 * sizeof(float)));
        // Each half is analysed from one tick after its start, which keeps the change of note out
        // of the window.
        const std::string half = std::to_string(frames / 2), tick = std::to_string(row / 6);
        // Sums both sides to mono, removes the mean so that bin 0 cannot win, and turns the
        // strongest bin into Hz. For a 32-row song each window has 92160 - 960 = 91200 frames, so
        // bins are about 0.53 Hz apart, finer than the 1 Hz tolerance.
        ASSERT_EQ(std::system((std::string(kAudioPeerPython) + " -c \"import numpy as n; x=n.fromfile('" + raw +
                               "',dtype='<f4').reshape(-1,2).sum(axis=1); h=" + half + "; t=" + tick +
                               "\ndef f(s): s=s-s.mean(); k=n.abs(n.fft.rfft(s)); return n.argmax(k)*48000.0/len(s)\n"
                               "open('" + pitch + "','w').write('%f %f' % (f(x[t:h]), f(x[h+t:])))\"")
                                  .c_str()),
                  0);
        std::ifstream f(pitch);
        // Starting from 0 makes an unreadable result file fail the pitch checks.
        double first = 0, second = 0;
        f >> first >> second;
        EXPECT_NEAR(first, c.low, 1.0);
        EXPECT_NEAR(second, 2 * c.low, 1.0);
        // The clip loops, so without this it would still be sounding in the next song's capture.
        channel->Stop();
    }
}

// A damaged module is one error at load, not a crash: cut short, or with
// its sample data claimed far past the end.
TEST_F(AudioClipTest, ADamagedTrackerClipFailsToLoad)
{
    const std::string dir = testing::TempDir() + "/zz_audio_" + std::to_string(::getpid()) + "_broken";
    ASSERT_EQ(std::system(("mkdir -p " + dir + " && " + kAudioPeerPython + " " + kModuleMaker + " " + dir).c_str()), 0);
    for (const char* name : {"song.xm", "song.it", "song.s3m"})
    {
        SCOPED_TRACE(name);
        std::ifstream in(dir + "/" + name, std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        m_Files.push_back(dir + "/" + name);
        const std::string path = dir + "/cut-" + name;
        m_Files.push_back(path);
        // Keeps the first 60 bytes, so the format can still be recognised from its start while the
        // song is cut off. The temporary stream closes at the end of this statement, so the data
        // is on disk before the clip opens it.
        std::ofstream(path, std::ios::binary).write(bytes.data(), 60);
        AudioClip* clip = NewClip(path, kLoadTypeDecodeOnLoad, 2, 1.f);
        clip->m_IsTrackerFormat = true;
        LogCapture log;
        clip->AfterLoad(0);
        EXPECT_EQ(clip->GetLoadState(), SoundHandle::kUnloaded);
        // Exactly one entry: the failure must not be reported again by other layers. The capture
        // starts just before AfterLoad, so nothing earlier is counted.
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_TRUE(log.Contains("Error: Cannot create FMOD::Sound instance for resource " + path));
    }
}
} // namespace
