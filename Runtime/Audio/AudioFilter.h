#pragma once

// The built-in filters: components that each wrap one kit effect unit. A
// filter creates its unit on demand, keeps it bypassed while disabled and
// uploads its fields to it; it does not insert itself anywhere (a source on
// its game object puts the unit into its wet group, a listener into
// "FX_IgnoreVol"). Main thread only; the unit runs on the kit's mixer thread.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "platform/audio/AudioKit.h"

class AudioFilter : public Behaviour
{
    DECLARE_OBJECT_CLASS(AudioFilter)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    static constexpr int kNoDSPType = 0x10000;

    explicit AudioFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Behaviour(label, mode)
    {
    }
    ~AudioFilter() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Behaviour::Transfer(transfer); }

    void CleanupOnDestroy() override { MainThreadCleanup(); }
    void AfterLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // Uploads the fields to the unit (when it exists).
    void Update() override {}

    void CreateDSP();
    // Null when creation failed (the next call tries again).
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    // Releases the unit (before the kit closes, and at destruction).
    void MainThreadCleanup();
    int GetDSPType() const { return m_DSPType; }

protected:
    // Sets one kit parameter, reporting a failing call.
    void SetParameter(int index, float value, const char* text);

    int m_DSPType = kNoDSPType;
    FMOD::DSP* m_DSP = nullptr;
};

class AudioChorusFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioChorusFilter)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit AudioChorusFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;

    float m_DryMix = 0.5f, m_WetMix1 = 0.5f, m_WetMix2 = 0.5f, m_WetMix3 = 0.5f;
    float m_Delay = 40.f, m_Rate = 0.8f, m_Depth = 0.03f;
};

class AudioDistortionFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioDistortionFilter)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit AudioDistortionFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;

    float m_DistortionLevel = 0.5f;
};

class AudioEchoFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioEchoFilter)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit AudioEchoFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;

    uint32_t m_Delay = 500;
    float m_DecayRatio = 0.5f, m_DryMix = 1.f, m_WetMix = 1.f;
};

class AudioHighPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioHighPassFilter)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit AudioHighPassFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;

    float m_CutoffFrequency = 5000.f, m_HighpassResonanceQ = 1.f;
};

class AudioLowPassFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioLowPassFilter)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit AudioLowPassFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void AfterLoad(int mode) override;

    // The cutoff comes from the curve through a source or listener.
    void SetCutoffFrequency(float cutoff);
    AnimationCurve& GetCustomCutoffCurve() { return m_LowpassLevelCustomCurve; }
    bool IsFromOldVersion() const { return m_OldVersion; }

    AnimationCurve m_LowpassLevelCustomCurve;
    float m_LowpassResonanceQ = 1.f;

private:
    bool m_OldVersion = false;
};

class AudioReverbFilter : public AudioFilter
{
    DECLARE_OBJECT_CLASS(AudioReverbFilter)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    // Presets 0 to 26 are the kit's; 27 keeps the user's values.
    static constexpr int kUserPreset = 27;

    explicit AudioReverbFilter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    void Update() override;
    void ApplyPreset();

    float m_DryLevel = 0.f, m_Room = 0.f, m_RoomHF = 0.f, m_RoomRolloff = 10.f;
    float m_DecayTime = 1.f, m_DecayHFRatio = 0.5f, m_ReflectionsLevel = -10000.f, m_ReflectionsDelay = 0.f;
    float m_ReverbLevel = 0.f, m_ReverbDelay = 0.04f, m_Diffusion = 100.f, m_Density = 100.f;
    float m_HFReference = 5000.f, m_RoomLF = 0.f, m_LFReference = 250.f;
    int32_t m_ReverbPreset = kUserPreset;
};

void RegisterAudioFilterClasses();
