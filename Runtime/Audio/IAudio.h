#pragma once

// The engine-wide audio interface: the rest of the engine reaches audio only
// through this (pause changes, the video textures' passes, script filters,
// output-device selection for VR). Main thread only. Published with
// SetIAudio by the audio module; null before it initialises.

#include <cstdint>

#include "platform/audio/AudioKit.h"

class AudioClip;
class AudioCustomFilter;
class MonoBehaviour;

class IAudio
{
public:
    virtual void SetListenerPause(bool pause) = 0;
    virtual void SetApplicationPause(bool pause) = 0;
    virtual void FixedUpdate() = 0;
    virtual void Update() = 0;
    virtual void VideoTexturesShutdownPass() = 0;
    virtual void VideoTexturesFramePass() = 0;
    virtual void VideoTexturesScenePass() = 0;
    virtual void VideoTexturesPausePass() = 0;
    virtual void VideoTexturesResumePass() = 0;
    // Owns `stream` (deleted on failure); null when the clip cannot be made.
    virtual AudioClip* CreateAudioClipFromStream(void* stream, const char* name, int option0, int option1, int option2) = 0;
    virtual bool IsSupportedAudioFormat(const char* format) = 0;
    virtual FMOD::DSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateCustomFilter(MonoBehaviour* behaviour) = 0;
    virtual void DestroyCustomFilter(AudioCustomFilter* filter) = 0;
    virtual FMOD::DSP* GetCustomFilterDSP(AudioCustomFilter* filter) = 0;
    virtual void SetDSPBypass(FMOD::DSP* dsp, bool bypass) = 0;
    virtual void ApplyAudioSettings(int loadMode) = 0;
    virtual bool SetActiveOutputDriver(const uint8_t* guid16) = 0;
    virtual void SetAuxiliaryDeviceGUID(const uint8_t* guid16) = 0;
    virtual int GetNumOutputDrivers() = 0;
    virtual bool IsAudioDisabled() = 0;

protected:
    ~IAudio() = default; // never deleted through the interface
};
