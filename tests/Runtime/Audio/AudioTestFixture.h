/*
 * SetUp brings up the file system, the object world, the class registrations and then the manager;
 * TearDown takes them down again, clips first and temporary files last. Derived suites join in
 * through two hooks: RegisterExtraClasses runs while classes can still be registered,
 * ConfigureManager just before the settings are applied. WriteWav and NewClip record what they
 * make in m_Files and m_Clips, which is how TearDown finds it. Tests move audio work forward with
 * Frame and reach the FMOD system through Kit.
 */
#pragma once

// A running audio manager on the kit's memory output, with clips over small
// WAV files the fixture writes, for the sound layer and clip suites.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "tests/support/objects/TestObjectWorld.h"

// The engine's file system (Runtime/Files/FileSystem.h, not included: its
// headers clash with the module interfaces in one jumbo unit).
class FileSystem;
FileSystem* GetFileSystem();
void CreateFileSystem();
void DestroyFileSystem();

class AudioClipFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        setenv("ZZ_AUDIO_OUTPUT", "memory", 1);
        // The kit reads files through the engine's file system.
        m_OwnFileSystem = GetFileSystem() == nullptr;
        // Only a file system made here is destroyed in TearDown; one that already existed is left
        // in place.
        if (m_OwnFileSystem)
            CreateFileSystem();
        zzaudio::ResetSeams();
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAudioClasses();
        RegisterExtraClasses();
        FinishTestObjectWorld();
        ClearManagerContext();
        m_Manager = NewTestObject<AudioManager>();
        m_Manager->Reset();
        m_Manager->SetDSPBufferSize(256);
        SetManagerInSlot(kManagerAudioManager, m_Manager);
        // Runs after the defaults, so an override can replace the 256 buffer size before
        // ApplySettings uses it.
        ConfigureManager(*m_Manager);
        m_Manager->ApplySettings();
        ASSERT_NE(GetSoundManager(), nullptr);
    }
    void TearDown() override
    {
        // A test must not destroy a clip from NewClip itself: the pointer would stay in this list
        // and be destroyed twice.
        for (AudioClip* clip : m_Clips)
            DestroySingleObject(clip);
        m_Clips.clear();
        DestroyAllTestObjects();
        ClearManagerContext();
        EndTestObjectWorld();
        zzaudio::ResetSeams();
        unsetenv("ZZ_AUDIO_OUTPUT");
        if (m_OwnFileSystem)
            DestroyFileSystem();
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
    }
    virtual void ConfigureManager(AudioManager&) {}
    virtual void RegisterExtraClasses() {}

    // A 16-bit PCM WAV of `samples` (interleaved) at `rate`.
    std::string WriteWav(const std::string& name, const std::vector<int16_t>& samples, int channels, int rate)
    {
        // The process id keeps test processes running in parallel off each other's files.
        std::string path = testing::TempDir() + "/zz_audio_" + std::to_string(::getpid()) + "_" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        auto u32 = [f](uint32_t v) { std::fwrite(&v, 4, 1, f); };
        auto u16 = [f](uint16_t v) { std::fwrite(&v, 2, 1, f); };
        const uint32_t data = uint32_t(samples.size() * 2);
        std::fwrite("RIFF", 1, 4, f);
        // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk and
        // 8 for the data header make 36. For 4800 mono frames, data is 9600 and this field 9636.
        u32(36 + data);
        std::fwrite("WAVEfmt ", 1, 8, f);
        u32(16);
        u16(1);
        u16(uint16_t(channels));
        u32(uint32_t(rate));
        u32(uint32_t(rate * channels * 2));
        u16(uint16_t(channels * 2));
        u16(16);
        std::fwrite("data", 1, 4, f);
        u32(data);
        std::fwrite(samples.data(), 2, samples.size(), f);
        std::fclose(f);
        m_Files.push_back(path);
        return path;
    }
    std::string WriteTone(const std::string& name, size_t frames, int channels = 1, int rate = 48000)
    {
        std::vector<int16_t> s(frames * size_t(channels));
        // A sawtooth from -1000 to 999: samples 0, 1 and 2 are -1000, -963 and -926, and sample 55
        // wraps to -965.
        for (size_t i = 0; i < s.size(); ++i)
            s[i] = int16_t((int(i * 37) % 2000) - 1000);
        return WriteWav(name, s, channels, rate);
    }

    AudioClip* NewClip(const std::string& path, int32_t loadType = kLoadTypeDecodeOnLoad, int channels = 1, float length = 1.f)
    {
        auto* clip = NewTestObject<AudioClip>();
        clip->m_Resource.m_Source = path;
        // A nominal size, not the file's real length.
        clip->m_Resource.m_Size = path.empty() ? 0 : 1u << 20;
        clip->m_LoadType = loadType;
        clip->m_Channels = channels;
        clip->m_Frequency = 48000;
        clip->m_Length = length;
        m_Clips.push_back(clip);
        return clip;
    }
    // One frame's audio work, as the frame hook runs it.
    void Frame()
    {
        m_Manager->Update();
        if (SoundManager* sounds = GetSoundManager())
            sounds->Update();
    }
    FMOD::System* Kit() const { return m_Manager->GetFMODSystem(); }

    AudioManager* m_Manager = nullptr;
    bool m_OwnFileSystem = false;
    std::vector<AudioClip*> m_Clips;
    std::vector<std::string> m_Files;
};
