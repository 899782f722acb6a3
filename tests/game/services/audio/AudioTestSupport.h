#pragma once
#include <gtest/gtest.h>

#include "game/services/audio/AudioManager.h"
#include "tests/support/game/AudioFakes.h"

namespace zz::game::test
{

// A fresh manager over a recording environment; one permanent bank holds
// the named clips.
class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAudioEnvironment(&env);
        AudioManager::ResetInstance();
        AudioManager::Init();
        m = AudioManager::get_Instance();
    }
    void TearDown() override
    {
        AudioManager::ResetInstance();
        SetAudioEnvironment(nullptr);
    }
    // Loads a bank of (name, length, hash) clips and completes its request.
    void LoadBank(const std::string& bank, std::vector<AssetRef> clips, bool permanent = true)
    {
        m->LoadSoundBank(bank, nullptr, permanent);
        env.Complete(env.requests.size() - 1, std::move(clips));
    }
    // Frames of dt seconds, each with the manager's per-frame step.
    void Run(float seconds, float dt = 0.1f)
    {
        for (float t = 0; t < seconds - 1e-4f; t += dt)
        {
            env.Advance(dt);
            m->Update();
        }
    }

    RecordingAudioEnvironment env;
    AudioManager* m = nullptr;
};

} // namespace zz::game::test
