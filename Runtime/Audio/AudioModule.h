#pragma once

// The audio module: publishes IAudio and installs the three player-loop
// hooks (34 fixed step, 66 late frame, 77 before presentation).

#include "Runtime/Audio/IAudio.h"

class AudioModule final : public IAudio
{
public:
    void SetListenerPause(bool pause) override;
    void SetApplicationPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    void VideoTexturesShutdownPass() override;
    void VideoTexturesFramePass() override;
    void VideoTexturesScenePass() override;
    void VideoTexturesPausePass() override;
    void VideoTexturesResumePass() override;
    AudioClip* CreateAudioClipFromStream(void* stream, const char* name, int option0, int option1, int option2) override;
    bool IsSupportedAudioFormat(const char* format) override;
    FMOD::DSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateCustomFilter(MonoBehaviour* behaviour) override;
    void DestroyCustomFilter(AudioCustomFilter* filter) override;
    FMOD::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) override;
    void SetDSPBypass(FMOD::DSP* dsp, bool bypass) override;
    void ApplyAudioSettings(int loadMode) override;
    bool SetActiveOutputDriver(const uint8_t* guid16) override;
    void SetAuxiliaryDeviceGUID(const uint8_t* guid16) override;
    int GetNumOutputDrivers() override;
    bool IsAudioDisabled() override;
};

void AudioFixedUpdateHook();    // slot 34
void AudioUpdateHook();         // slot 66
void AudioBeforePresentHook();  // slot 77

// The player's shutdown: the video textures' shutdown pass through IAudio
// (nothing before the module initialised).
void RunAudioShutdownPass();

void InitializeAudioModule();
void CleanupAudioModule();
// Registers the two callbacks above with the module callback registry.
void RegisterAudioModuleCallbacks();
