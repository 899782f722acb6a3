// The frame update of 64 playing 3D sources (the engine's UpdateChannels:
// position, velocity, distance, curves, rolloff, Doppler and the channel
// writes) against a plain loop doing the same work straight (see below).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

// Times one frame's update of a fixed set of playing sources, once through the engine and once
// through a hand-written equivalent. Both benchmarks share a single world, built on first use:
// classes are registered, the audio manager goes into its slot, a generated tone becomes the clip,
// and then the listener and the sources are created. Nothing here moves a source or the listener
// between iterations, so each pass works on the same distances.
class FileSystem;
FileSystem* GetFileSystem();
void CreateFileSystem();

namespace
{
constexpr int kSources = 64;

// The process id in the name keeps concurrent runs from writing to the same file.
std::string WriteTone()
{
    std::string path = "/tmp/zz_audio_bench_" + std::to_string(::getpid()) + ".wav";
    std::vector<int16_t> s(48000);
    // A sawtooth between -1000 and 999: sample 54 is 998 and sample 55 wraps to -965.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(int(i * 37 % 2000) - 1000);
    FILE* f = std::fopen(path.c_str(), "wb");
    // Both helpers write the host's byte order, and RIFF fields are little-endian, so the host
    // must be too.
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own 8-byte header: 36 + 96000 = 96036 for a file of 96044
    // bytes.
    u32(36 + uint32_t(s.size() * 2));
    std::fwrite("WAVEfmt ", 1, 8, f);
    // PCM, mono, 48000 Hz, 96000 bytes per second (48000 * 2), 2 bytes per frame, 16 bits per
    // sample.
    u32(16), u16(1), u16(1), u32(48000), u32(96000), u16(2), u16(16);
    std::fwrite("data", 1, 4, f);
    u32(uint32_t(s.size() * 2));
    std::fwrite(s.data(), 2, s.size(), f);
    std::fclose(f);
    return path;
}

struct World
{
    std::vector<AudioSource*> sources;
    AudioListener* listener = nullptr;

    World()
    {
        // Set before any audio object exists, and the final 1 replaces a value inherited from the
        // shell.
        setenv("ZZ_AUDIO_OUTPUT", "none", 1);
        if (GetFileSystem() == nullptr)
            CreateFileSystem();
        // Registration stays between Begin and Finish; objects are created only after Finish.
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Behaviour::RegisterClass();
        Transform::RegisterClass();
        RegisterAudioClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        AudioManager* manager = NewTestObject<AudioManager>();
        manager->Reset();
        SetManagerInSlot(kManagerAudioManager, manager);
        // 72 voices, so all 64 sources can have a real one with 8 to spare.
        manager->SetRealVoiceCount(kSources + 8);
        manager->ApplySettings();
        auto* clip = NewTestObject<AudioClip>();
        clip->m_Resource.m_Source = WriteTone();
        clip->m_Resource.m_Size = 1u << 20;
        // These must agree with the generated file: 48000 mono samples at 48000 Hz last 1 second.
        clip->m_Frequency = 48000;
        clip->m_Channels = 1;
        clip->m_Length = 1.f;
        clip->AfterLoad(0);
        listener = NewTestObject<AudioListener>();
        MakeTestGameObject("Ear", nullptr, listener)->GetTransform()->SetPosition({0, 0, 0});
        listener->UpdateEnabledState(true);
        for (int i = 0; i < kSources; ++i)
        {
            auto* source = NewTestObject<AudioSource>();
            source->Reset();
            source->SetPlayOnAwake(false);
            // The clip lasts one second, so without looping the sources could run out during a
            // measurement.
            source->m_Loop = true;
            source->m_PanLevelCustomCurve.keys[0].value = 1.f;
            // An 8 by 8 grid with spacing 3: source 10 sits at (6, 1, 3). The height of 1 keeps
            // each source off the listener at the origin, so no distance is 0.
            MakeTestGameObject("Source", nullptr, source)->GetTransform()->SetPosition({float(i % 8) * 3.f, 1.f, float(i / 8) * 3.f});
            source->UpdateEnabledState(true);
            source->SetAudioClip(clip);
            source->Play();
            sources.push_back(source);
        }
        manager->Update();
        GetSoundManager()->Update();
    }
};

World& TheWorld()
{
    // The static makes the set-up run once per process, on the first call. Both benchmarks call
    // this before their timed loop, which keeps the set-up out of the figures.
    static World world;
    return world;
}

void BM_SourceFrameUpdate64(benchmark::State& state)
{
    World& world = TheWorld();
    for (auto _ : state)
        for (AudioSource* source : world.sources)
            source->UpdateChannels();
}
BENCHMARK(BM_SourceFrameUpdate64)->Unit(benchmark::kMicrosecond);

// The baseline does each source's work written straight, with the
// transforms, curves and channel instances gathered up front: the position
// through the transform hierarchy, the velocity from the last position, the
// distance to the listener, the pan-level, spread and reverb-mix curves, the
// logarithmic rolloff and the Doppler pitch, and the same channel writes (3D
// attributes, pan level, spread, pan, reverb properties, pitch, volume and
// the dry group's audibility through the kit). What it leaves out is the engine path's own cost: finding
// components, managers and the listener, and the checks around them.
void BM_PlainDistanceGainPanLoop64(benchmark::State& state)
{
    World& world = TheWorld();
    struct Plain
    {
        Transform* transform;
        AudioSource* source;
        SoundChannelInstance* channel;
        Vector3f last;
    };
    std::vector<Plain> plain;
    // The channel pointers are fetched once, so no source may stop or change its channel while the
    // loop runs.
    for (AudioSource* source : world.sources)
        plain.push_back({source->GetGameObject().GetTransform(), source, source->GetMainChannel().Get(),
                         source->GetGameObject().GetTransform()->GetPosition()});
    const Vector3f ear = world.listener->GetPosition();
    const float inverseDelta = 0.f; // no time manager in this world, as in the engine's path
    const float dopplerFactor = GetAudioManager()->GetDopplerFactor();
    // A curve without keys counts as 0 and is not evaluated.
    auto curve = [](AnimationCurve& c, float t) { return c.GetKeyCount() == 0 ? 0.f : c.Evaluate(t); };
    for (auto _ : state)
    {
        for (Plain& p : plain)
        {
            AudioSource& s = *p.source;
            SoundChannelInstance& c = *p.channel;
            const Vector3f pos = p.transform->GetPosition();
            const Vector3f vel((pos.x - p.last.x) * inverseDelta, (pos.y - p.last.y) * inverseDelta,
                               (pos.z - p.last.z) * inverseDelta);
            bool playing = false;
            c.isPlaying(&playing);
            const FMOD::VECTOR kp{pos.x, pos.y, pos.z}, kv{vel.x, vel.y, vel.z};
            c.set3DAttributes(&kp, &kv);
            const float dx = pos.x - ear.x, dy = pos.y - ear.y, dz = pos.z - ear.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            // Curves are read at the distance as a fraction of the maximum: 25 out of 100 reads at
            // 0.25.
            const float t = d / s.m_MaxDistance;
            const float blend = std::clamp(curve(s.m_PanLevelCustomCurve, t), 0.f, 1.f);
            const float spread = std::clamp(curve(s.m_SpreadCustomCurve, t), 0.f, 1.f);
            c.set3DPanLevel(blend);
            c.set3DSpread(spread * 360.f);
            c.setPan(std::clamp(s.m_Pan2D, -1.f, 1.f));
            // With a minimum of 1, distance 4 gives 0.25; anything nearer than the minimum clamps
            // to 1. The tiny floor prevents a division by zero.
            const float rolloff = std::clamp(s.m_MinDistance / std::max(d, 0.000001f), 0.f, 1.f);
            // Blends between full volume at 0 and the rolloff at 1: rolloff 0.25 with blend 0.5
            // gives 0.625.
            const float gain = 1.f + (rolloff - 1.f) * blend;
            FMOD::REVERB_CHANNELPROPERTIES props{};
            // Read first so that writing the structure back changes Room alone.
            c.getReverbProperties(&props);
            const float mix = curve(s.m_ReverbZoneMixCustomCurve, t);
            // A mix of 1 gives 0, 0.5 gives -602, and above 1 the value rises linearly to about
            // 1000 at the 1.1 cap. Zero or less takes -10000, which keeps log10 off such input.
            props.Room = mix > 1.f ? int((std::min(mix, 1.1f) - 1.f) * 10000.f)
                                   : mix > 0.f ? int(std::log10(mix) * 2000.f) : -10000;
            c.setReverbProperties(&props);
            // Speed along the line from the ear, positive when the source recedes; at distance 0
            // there is no direction, so it is 0.
            const float v = d > 0.f ? (vel.x * dx + vel.y * dy + vel.z * dz) / d : 0.f;
            // Receding at 34 with factor and level 1 gives (340 - 34) / 340 = 0.9. The floor keeps
            // the pitch above zero.
            const float pitch = std::max((340.f - dopplerFactor * s.m_DopplerLevel * v) / 340.f, 0.000001f);
            // Set before UpdatePitch, as m_SourceVolume is before UpdateVolume. Blend 0.5 with
            // pitch 0.9 gives 0.95.
            c.m_DopplerPitch = blend > 0.f && s.m_DopplerLevel > 0.f ? (1.f - blend) + blend * pitch : 1.f;
            c.UpdatePitch();
            p.last = pos;
            if (FMOD::ChannelGroup* dry = s.GetDryGroup())
                dry->setAudibilityFactor(1.f);
            c.m_SourceVolume = s.m_Volume * gain;
            c.UpdateVolume();
        }
        // The results end up in channel objects, not in one local buffer, so all memory is treated
        // as touched.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainDistanceGainPanLoop64)->Unit(benchmark::kMicrosecond);
} // namespace
