/*
 * Synthesises short sounds and looping music from formulas, wraps them as 16-bit mono WAVs and
 * writes them as four asset bundles below a given folder. Samples pass from a generator through
 * Wav into a BankClip, and WriteClipBundle then builds the AudioClip objects, the bundle's table
 * of contents and the archive that holds both the objects and the WAV bytes. The frame counts
 * serve both the generators and the clips' lengths, so the two stay in step. The generators can
 * also be called on their own for the expected samples.
 */
#include "tools/sample-data/SampleSoundBank.h"

#include <cmath>
#include <cstdint>

#include "Runtime/Archives/ArchiveStorageReader.h"
#include "Runtime/Archives/ArchiveWriter.h"
#include "Runtime/AssetBundles/AssetBundle.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Files/PathNameUtility.h"
#include "tools/datawriter/SerializedFileWriter.h"
#include "tools/sample-data/SampleAudio.h"
#include "tools/sample-data/SampleBundles.h"

const char kSampleHitClip[] = "SampleHit";
const char kSampleAbilityClip[] = "SampleAbility";
const char kSampleMusicName[] = "StageMusic";
const char kSampleMusicBundle[] = "music/StageMusic.bundle";
const double kSampleHitFrequency = 2400.0;
const double kSampleAbilityLowFrequency = 900.0;
const double kSampleAbilityHighFrequency = 1500.0;
const double kSampleMusicFrequencies[2] = {110.0, 165.0};
const char kSampleBattleBankName[] = "se_battle_common";
const char kSampleBattleBankClip[] = "SampleBattleTick";
const double kSampleBattleTickFrequency = 600.0;
const char kSampleMenuMusicName[] = "MenuTheme";
// The menu music goes through the same 2 s Loop, so these must give whole cycles too: 524 and 786.
const double kSampleMenuMusicFrequencies[2] = {262.0, 393.0};

namespace
{
// Distinct from the sample bundles' archive names: bundles open at once.
constexpr const char* kBankCab = "CAB-9c41d27e05b83f16";
constexpr const char* kMusicCab = "CAB-3f7a90c14e2bd658";
constexpr const char* kMenuMusicCab = "CAB-b2e6047d9a1c3f85";
constexpr const char* kBattleBankCab = "CAB-5d18e3a7c92f0b46";
// 0.1 s.
constexpr int kTickFrames = 4800;
constexpr double kPi = 3.14159265358979323846;
// 0.15 s, dying away over about 40 ms.
constexpr int kHitFrames = 7200;
constexpr double kHitDecaySeconds = 0.04;
constexpr double kHitAmplitude = 0.9;
// 0.3 s.
constexpr int kAbilityFrames = 14400;
constexpr double kAbilityAmplitude = 0.6;
// 2 s: 220 and 330 whole cycles.
constexpr int kMusicFrames = 96000;
constexpr double kMusicAmplitude = 0.2;

void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
// Low half first, so the value is little-endian as RIFF requires: 0x12345678 becomes the bytes 78
// 56 34 12.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void PutText(std::vector<uint8_t>& out, const char* text)
{
    for (; *text != 0; ++text)
        out.push_back(uint8_t(*text));
}

// The result is a 44 byte header plus two bytes a sample. For the hit's 7200 samples that is 14400
// data bytes, a RIFF size of 14436 and 14444 bytes in all. Samples are not clamped and must lie
// within -1 to 1 to fit the 16-bit cast; the hit is the loudest generated here, at 0.9.
std::vector<uint8_t> Wav(const std::vector<float>& samples)
{
    const uint32_t dataBytes = uint32_t(samples.size()) * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutText(out, "RIFF");
    Put32(out, 36 + dataBytes);
    PutText(out, "WAVEfmt ");
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, uint32_t(kSampleToneRate));
    Put32(out, uint32_t(kSampleToneRate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    PutText(out, "data");
    Put32(out, dataBytes);
    for (float v : samples)
        Put16(out, uint16_t(int16_t(std::lround(double(v) * 32767.0))));
    return out;
}

Object* MakeObject(const TypeRecord* type)
{
    return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
}

// The offset and size cover the clip's whole WAV, header included, and count from the start of the
// resource node, not of the archive. The length is in seconds: 7200 frames at 48000 a second give
// 0.15.
AudioClip* MakeClip(const char* name, size_t frames, const std::string& resource, size_t offset, size_t size)
{
    AudioClip* clip = static_cast<AudioClip*>(MakeObject(TypeOf<AudioClip>()));
    clip->SetName(name);
    clip->m_LoadType = kLoadTypeDecodeOnLoad;
    clip->m_Channels = 1;
    clip->m_Frequency = kSampleToneRate;
    clip->m_BitsPerSample = 16;
    clip->m_Length = float(frames) / float(kSampleToneRate);
    clip->m_PreloadAudioData = true;
    clip->m_Resource.m_Source = resource;
    clip->m_Resource.m_Offset = offset;
    clip->m_Resource.m_Size = size;
    return clip;
}

struct BankClip
{
    const char* name;
    std::vector<uint8_t> wav;
    size_t frames;
};

// A bundle archive whose assets are the clips, in order (the first its main
// asset), their WAVs one after another in the archive's resource node.
bool WriteClipBundle(const std::string& path, const char* cab, const char* bundleName,
                     const std::vector<BankClip>& clips)
{
    SerializedFileWriterOptions options;
    options.typeTrees = true;
    SerializedFileWriter w(options);
    AssetBundle* bundle = static_cast<AssetBundle*>(MakeObject(TypeOf<AssetBundle>()));
    // Must name the same archive and node as the AddNode calls at the end, since the clips find
    // their samples by this path.
    const std::string resource = "archive:/" + std::string(cab) + "/" + SampleBundleResourceNode(cab);
    std::vector<uint8_t> samples;
    std::vector<AudioClip*> made;
    for (const BankClip& c : clips)
    {
        // The size of samples is read before this clip's bytes are appended, so it is the clip's
        // own start: 0 for the first, the first WAV's size for the second.
        AudioClip* clip = MakeClip(c.name, c.frames, resource, samples.size(), c.wav.size());
        samples.insert(samples.end(), c.wav.begin(), c.wav.end());
        AssetBundleContainerEntry entry;
        entry.first = std::string("assets/sounds/") + c.name + ".wav";
        entry.second.preloadIndex = int32_t(bundle->m_PreloadTable.size());
        entry.second.preloadSize = 1;
        entry.second.asset = PPtr<Object>(clip);
        bundle->m_PreloadTable.push_back(PPtr<Object>(clip));
        bundle->m_Container.push_back(entry);
        made.push_back(clip);
    }
    // Needs at least one clip, as front() on an empty vector is undefined.
    bundle->m_MainAsset.asset = PPtr<Object>(made.front());
    bundle->m_MainAsset.preloadSize = 1;
    bundle->m_RuntimeCompatibility = 1;
    bundle->m_AssetBundleName.Assign(bundleName, kMemString);
    // The bundle takes local ID 1 and the clips 2, 3 and so on in list order.
    w.AddObject(1, *bundle);
    for (size_t i = 0; i < made.size(); ++i)
        w.AddObject(int64_t(i) + 2, *made[i]);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    w.Write(file);

    ArchiveWriter archive;
    const std::string node = SampleBundleResourceNode(cab);
    // One block holds the serialized file followed by the WAVs, and the two nodes divide it at
    // file.size(), so the data must be added in that order. The chain stops at the first step that
    // fails and gives false.
    return archive.BeginArchive(path.c_str(), false) && archive.BeginBlock(false, 0, 0, 1u << 20) &&
           archive.AddData(file.data(), file.size()) && archive.AddData(samples.data(), samples.size()) &&
           archive.EndBlock(true) && archive.AddNode(cab, kNodeHoldsSerializedFile, 0, file.size()) &&
           archive.AddNode(node.c_str(), 0, file.size(), samples.size()) && archive.EndArchive(nullptr);
}

bool WriteInFolder(const std::string& rawFolder, const char* relative, const char* cab, const char* bundleName,
                   const std::vector<BankClip>& clips)
{
    const std::string path = AppendPathName(rawFolder, relative);
    return MakeSampleFolders(DeleteLastPathNameComponent(path)) && WriteClipBundle(path, cab, bundleName, clips);
}
} // namespace

std::vector<float> SampleHitSamples()
{
    std::vector<float> out(kHitFrames);
    for (int i = 0; i < kHitFrames; ++i)
    {
        const double t = double(i) / kSampleToneRate;
        // A cosine starts at full level, which gives the hit its sharp attack; by the end, at 0.15
        // s, the level has fallen to about 0.02.
        out[size_t(i)] =
            float(kHitAmplitude * std::exp(-t / kHitDecaySeconds) * std::cos(2.0 * kPi * kSampleHitFrequency * t));
    }
    return out;
}

std::vector<float> SampleAbilitySamples()
{
    std::vector<float> out(kAbilityFrames);
    const double length = double(kAbilityFrames) / kSampleToneRate;
    // In hertz per second: 600 over 0.3 s is 2000. The pitch at time t is then 900 + 2000 t, which
    // reaches 1500 at the end.
    const double rise = (kSampleAbilityHighFrequency - kSampleAbilityLowFrequency) / length;
    for (int i = 0; i < kAbilityFrames; ++i)
    {
        const double t = double(i) / kSampleToneRate;
        // The phase of a linear sweep; a short fade at both ends.
        const double phase = 2.0 * kPi * (kSampleAbilityLowFrequency * t + 0.5 * rise * t * t);
        // The gain rises over the first 5 ms, or 240 frames, and falls over the last 5 ms: at
        // frame 120 it is 0.5.
        const double edge = std::fmin(1.0, std::fmin(t, length - t) / 0.005);
        out[size_t(i)] = float(kAbilityAmplitude * edge * std::sin(phase));
    }
    return out;
}

namespace
{
// Needs frequencies with whole cycles in the loop, so that the sample after the last would equal
// the first and the repeat has no click. The two cosines peak together at 0.4 on the first frame.
std::vector<float> Loop(const double (&frequencies)[2])
{
    std::vector<float> out(kMusicFrames);
    for (int i = 0; i < kMusicFrames; ++i)
    {
        const double t = double(i) / kSampleToneRate;
        double v = 0.0;
        for (double f : frequencies)
            v += std::cos(2.0 * kPi * f * t);
        out[size_t(i)] = float(kMusicAmplitude * v);
    }
    return out;
}
} // namespace

std::vector<float> SampleBattleTickSamples()
{
    std::vector<float> out(kTickFrames);
    for (int i = 0; i < kTickFrames; ++i)
    {
        const double t = double(i) / kSampleToneRate;
        // A sine starts from zero, unlike the hit's cosine, and its level fades to about 0.018 by
        // 0.1 s.
        out[size_t(i)] = float(0.5 * std::exp(-t / 0.03) * std::sin(2.0 * kPi * kSampleBattleTickFrequency * t));
    }
    return out;
}

std::vector<float> SampleMusicSamples()
{
    return Loop(kSampleMusicFrequencies);
}

std::vector<float> SampleMenuMusicSamples()
{
    return Loop(kSampleMenuMusicFrequencies);
}

// The tone comes first and so becomes the main asset of the common bank. The bundles are written
// in turn; a failure skips the rest and leaves those already written in place.
bool WriteSampleSoundBankFolder(const std::string& rawFolder)
{
    const std::vector<uint8_t> tone = SampleToneWav();
    const std::vector<BankClip> bank = {
        {kSampleSoundBankClip, tone, size_t(kSampleToneFrames)},
        {kSampleHitClip, Wav(SampleHitSamples()), size_t(kHitFrames)},
        {kSampleAbilityClip, Wav(SampleAbilitySamples()), size_t(kAbilityFrames)},
    };
    const std::vector<BankClip> music = {{kSampleMusicName, Wav(SampleMusicSamples()), size_t(kMusicFrames)}};
    const std::vector<BankClip> menu = {{kSampleMenuMusicName, Wav(SampleMenuMusicSamples()), size_t(kMusicFrames)}};
    const std::vector<BankClip> battle = {
        {kSampleBattleBankClip, Wav(SampleBattleTickSamples()), size_t(kTickFrames)}};
    const std::string battleBank = std::string("sounds/") + kSampleBattleBankName;
    return WriteInFolder(rawFolder, kSampleSoundBankBundle, kBankCab, "sounds/common", bank) &&
           WriteInFolder(rawFolder, (battleBank + ".bundle").c_str(), kBattleBankCab, battleBank.c_str(), battle) &&
           WriteInFolder(rawFolder, kSampleMusicBundle, kMusicCab, "music/StageMusic", music) &&
           WriteInFolder(rawFolder, "music/MenuTheme.bundle", kMenuMusicCab, "music/MenuTheme", menu);
}
