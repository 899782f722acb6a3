/*
 * Synthesises a short tone as a WAV image in memory and describes it with the clip, source and
 * listener objects that play it. SampleToneWav is the one origin of the bytes: the resource file
 * is written from it and the clip takes its size from it, so the two agree. The source reaches the
 * clip through an external reference by local id, because they live in different serialized files.
 */
#include "tools/sample-data/SampleAudio.h"

#include <cmath>
#include <cstdio>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datawriter/SerializedFileWriter.h"

const char kSampleToneResourceFile[] = "sharedassets0.resource";
const int kSampleToneRate = 48000;
// 0.1 s of 440 Hz: 44 whole cycles.
const int kSampleToneFrames = 4800;
const float kSampleToneVolume = 0.5f;

namespace
{
const double kToneFrequency = 440.0;
const double kToneAmplitude = 0.5;
// In "sharedassets0.assets" and level0, clear of the other sample objects.
const int64_t kToneClipLocalID = 100;
// May equal the clip's id because the source goes into level0 and the clip into the shared assets.
const int64_t kSourceLocalID = 100;
const int64_t kListenerLocalID = 101;

template <class T> T* Make()
{
    return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// Low byte first, as RIFF requires: 0x1234 goes out as 34 12. Put32 builds on this, so 48000
// (0xBB80) becomes 80 BB 00 00.
void Put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
} // namespace

// The header's extern needs a symbol with external linkage, which the constant in the unnamed
// namespace does not have.
const int64_t kSampleToneClipLocalID = kToneClipLocalID;

std::vector<uint8_t> SampleToneWav()
{
    const uint32_t dataBytes = uint32_t(kSampleToneFrames) * 2;
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    for (char c : std::string("RIFF"))
        out.push_back(uint8_t(c));
    // The RIFF size leaves out its own tag and size field: 36 + 9600 = 9636 for a file of 9644
    // bytes.
    Put32(out, 36 + dataBytes);
    for (char c : std::string("WAVEfmt "))
        out.push_back(uint8_t(c));
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, uint32_t(kSampleToneRate));
    // Bytes per second, 48000 * 2 = 96000; next come the bytes per frame and the bits per sample.
    Put32(out, uint32_t(kSampleToneRate) * 2);
    Put16(out, 2);
    Put16(out, 16);
    for (char c : std::string("data"))
        out.push_back(uint8_t(c));
    Put32(out, dataBytes);
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < kSampleToneFrames; ++i)
    {
        // At i = 0 this is 0.5, and 0.5 * 32767 = 16383.5 rounds to 16384. The amplitude keeps
        // each sample well inside the 16-bit range.
        const double v = kToneAmplitude * std::cos(2.0 * pi * kToneFrequency * i / kSampleToneRate);
        Put16(out, uint16_t(int16_t(std::lround(v * 32767.0))));
    }
    return out;
}

bool WriteSampleToneResource(const std::string& path)
{
    const std::vector<uint8_t> bytes = SampleToneWav();
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The close comes first in the condition so that it runs even after a short write. Its result
    // counts because buffered bytes may reach the disk only then.
    if (f != nullptr)
        ok = std::fclose(f) == 0 && ok;
    return ok;
}

AudioClip* MakeSampleToneClip(const char* name, const std::string& resourceFile)
{
    AudioClip* clip = Make<AudioClip>();
    clip->SetName(name);
    clip->m_LoadType = kLoadTypeDecodeOnLoad;
    clip->m_Channels = 1;
    clip->m_Frequency = kSampleToneRate;
    clip->m_BitsPerSample = 16;
    clip->m_Length = float(kSampleToneFrames) / float(kSampleToneRate);
    clip->m_PreloadAudioData = true;
    clip->m_Resource.m_Source = resourceFile;
    clip->m_Resource.m_Offset = 0;
    // Counts the WAV header too, 9644 bytes, since the resource is the whole file and not bare
    // samples.
    clip->m_Resource.m_Size = SampleToneWav().size();
    return clip;
}

void AddSampleAudioClip(SerializedFileWriter& w)
{
    w.AddObject(kToneClipLocalID, *MakeSampleToneClip("Sample Tone", kSampleToneResourceFile));
}

void AddSampleAudioObjects(SerializedFileWriter& w, GameObject& player, GameObject& camera, int32_t sharedAssets)
{
    // Never written itself: its instance id is mapped to the clip's place in the shared assets, so
    // the source is saved with a reference to that clip. sharedAssets must be the index of that
    // file in w.
    Object* clipRef = Make<AudioClip>();
    w.MapReference(clipRef->GetInstanceID(), sharedAssets, kToneClipLocalID);
    AudioSource* source = Make<AudioSource>();
    source->Reset(); // a 2D source
    source->m_AudioClip = PPtr<AudioClip>(clipRef->GetInstanceID());
    source->m_PlayOnAwake = true;
    source->m_Loop = true;
    source->m_Volume = kSampleToneVolume;
    player.AddComponentInternal(source);
    AudioListener* listener = Make<AudioListener>();
    camera.AddComponentInternal(listener);
    w.AddObject(kSourceLocalID, *source);
    w.AddObject(kListenerLocalID, *listener);
}
