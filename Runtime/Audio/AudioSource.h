#pragma once

// AudioSource (persistent type id 82): the component that plays clips in the
// scene. This unit holds its stored form: the fields, their defaults, the
// limits applied after loading and by Reset, and the conversions of data an
// older component wrote.

#include <cstdint>

#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class AudioClip;

// The output mixer group. Mixer groups are not a class of this build yet:
// the reference is kept by instance id and travels as "PPtr<AudioMixerGroup>".
struct AudioMixerGroupRef
{
    int32_t instanceID = 0;
    bool IsNull() const { return instanceID == 0; }
};

template <>
struct SerializeTraits<AudioMixerGroupRef>
{
    static constexpr SerializeKind kKind = kSerializeReference;
    static const char* GetTypeString() { return "PPtr<AudioMixerGroup>"; }
    static int32_t GetInstanceID(const AudioMixerGroupRef& p) { return p.instanceID; }
    template <class TF> static void SetInstanceID(AudioMixerGroupRef& p, int32_t id, TF&) { p.instanceID = id; }
};

enum AudioRolloffMode : int32_t
{
    kRolloffLogarithmic = 0,
    kRolloffLinear = 1,
    kRolloffCustom = 2,
};

class AudioSource : public AudioBehaviour
{
    DECLARE_OBJECT_CLASS(AudioSource)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit AudioSource(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioSource() override;

    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CheckConsistency() override;
    void Reset() override;

    // Rebuilds the custom rolloff from the three factors of the first stored
    // form; the keys' times are normalised by "MaxDistance" as every
    // evaluation reads them.
    void BuildRolloffCurveFromVersion1(float rolloffFactor, float minVolume, float maxVolume);

    AudioClip* GetAudioClip() const;
    bool WasReadFromOlderVersion() const { return m_ReadFromOlderVersion; }

    AudioMixerGroupRef m_OutputGroup;
    PPtr<AudioClip> m_AudioClip;
    bool m_PlayOnAwake = true;
    float m_Volume = 1.f;
    float m_Pitch = 1.f;
    bool m_Loop = false;
    bool m_Mute = false;
    bool m_Spatialize = false;
    bool m_SpatializePostEffects = false;
    int32_t m_Priority = 128;
    float m_DopplerLevel = 1.f;
    float m_MinDistance = 1.f;
    float m_MaxDistance = 500.f;
    float m_Pan2D = 0.f;
    int32_t m_RolloffMode = kRolloffLogarithmic;
    bool m_BypassEffects = false;
    bool m_BypassListenerEffects = false;
    bool m_BypassReverbZones = false;
    AnimationCurve m_RolloffCustomCurve;
    AnimationCurve m_PanLevelCustomCurve;
    AnimationCurve m_SpreadCustomCurve;
    AnimationCurve m_ReverbZoneMixCustomCurve;

private:
    template <class TransferFunction> void TransferFields(TransferFunction& transfer);
    void ScaleCurveTimes(AnimationCurve& curve, float factor);

    bool m_ReadFromOlderVersion = false;
};
