/*
 * Times playing and stopping a loaded sound through AudioManager against the same voice calls made
 * directly on the interface. Both sides build a World, which installs a recording environment,
 * loads one bank with one clip and fills the pool before timing.
 */
#include <benchmark/benchmark.h>

#include "game/services/audio/AudioManager.h"
#include "tests/support/game/AudioFakes.h"

namespace
{
using namespace zz::game;
using namespace zz::game::test;

struct World
{
    World()
    {
        SetAudioEnvironment(&env);
        AudioManager::Init();
        m = AudioManager::get_Instance();
        m->LoadSoundBank("main", nullptr, true);
        // Completes the load requested just above, so "hit" is available before the first
        // PlaySound.
        env.Complete(0, {ClipAsset("hit", 1.0f, 17)});
        m->PrefillPool();
    }
    ~World()
    {
        // The manager goes first, while the environment it was given is still installed.
        AudioManager::ResetInstance();
        SetAudioEnvironment(nullptr);
    }
    RecordingAudioEnvironment env;
    AudioManager* m = nullptr;
};

void BM_PlaySoundCached(benchmark::State& state)
{
    World w;
    for (auto _ : state)
    {
        ++w.env.frame;
        const int32_t id = w.m->PlaySound("hit");
        benchmark::DoNotOptimize(id);
        w.m->StopSound(id);
    }
}
BENCHMARK(BM_PlaySoundCached);

// The same voice work, called straight on the interface.
void BM_BareVoiceCalls(benchmark::State& state)
{
    World w;
    AudioVoiceRef voice = w.env.CreateVoice(*w.env.nodes.front());
    AudioClipRef clip = std::make_shared<FakeClip>("hit", 1.0f, 17);
    AudioVoice* v = voice.get();
    // Hides where the pointer came from, so the calls below stay virtual.
    benchmark::DoNotOptimize(v);
    for (auto _ : state)
    {
        ++w.env.frame;
        v->SetActive(true);
        v->SetClip(clip);
        v->SetVolume(1.0f);
        v->SetPan(0.0f);
        v->SetPitch(1.0f);
        v->SetLoop(false);
        v->Play();
        benchmark::DoNotOptimize(v->IsPlaying());
        v->Stop();
        v->SetActive(false);
    }
}
BENCHMARK(BM_BareVoiceCalls);

} // namespace

BENCHMARK_MAIN();
