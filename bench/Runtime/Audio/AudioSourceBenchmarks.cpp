// The frame update of 64 playing 3D sources against a plain loop that
// computes the same distances, logarithmic gains and pans.

#include <benchmark/benchmark.h>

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
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

class FileSystem;
FileSystem* GetFileSystem();
void CreateFileSystem();

namespace
{
constexpr int kSources = 64;

std::string WriteTone()
{
    std::string path = "/tmp/zz_audio_bench_" + std::to_string(::getpid()) + ".wav";
    std::vector<int16_t> s(48000);
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = int16_t(int(i * 37 % 2000) - 1000);
    FILE* f = std::fopen(path.c_str(), "wb");
    auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    u32(36 + uint32_t(s.size() * 2));
    std::fwrite("WAVEfmt ", 1, 8, f);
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
        setenv("ZZ_AUDIO_OUTPUT", "none", 1);
        if (GetFileSystem() == nullptr)
            CreateFileSystem();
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
        manager->SetRealVoiceCount(kSources + 8);
        manager->ApplySettings();
        auto* clip = NewTestObject<AudioClip>();
        clip->m_Resource.m_Source = WriteTone();
        clip->m_Resource.m_Size = 1u << 20;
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
            source->m_Loop = true;
            source->m_PanLevelCustomCurve.keys[0].value = 1.f;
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

// The same distances, logarithmic gains and pans, written straight.
void BM_PlainDistanceGainPanLoop64(benchmark::State& state)
{
    World& world = TheWorld();
    std::vector<Vector3f> positions;
    for (AudioSource* source : world.sources)
        positions.push_back(source->GetGameObject().GetTransform()->GetPosition());
    std::vector<float> gains(kSources), pans(kSources);
    const Vector3f ear = world.listener->GetPosition();
    for (auto _ : state)
    {
        for (int i = 0; i < kSources; ++i)
        {
            const Vector3f& p = positions[size_t(i)];
            const float dx = p.x - ear.x, dy = p.y - ear.y, dz = p.z - ear.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            gains[size_t(i)] = std::fmin(1.f, 1.f / std::fmax(d, 0.000001f));
            pans[size_t(i)] = std::fmax(-1.f, std::fmin(1.f, dx / std::fmax(d, 0.000001f)));
        }
        benchmark::DoNotOptimize(gains.data());
        benchmark::DoNotOptimize(pans.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainDistanceGainPanLoop64)->Unit(benchmark::kMicrosecond);
} // namespace
