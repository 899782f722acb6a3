#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
const float kMinMaxDistanceGap = 0.000001f;

// Obsolete fields of the first stored form that the data lacks read as a
// plain unit-factor rolloff over the full volume range.
const float kVersion1DefaultMinVolume = 0.f;
const float kVersion1DefaultMaxVolume = 1.f;
const float kVersion1DefaultRolloffFactor = 1.f;

// The array's erase hands memmove its null buffer when it is empty.
void ClearKeys(AnimationCurve& curve)
{
    if (curve.GetKeyCount() != 0)
        curve.RemoveKeys(0, curve.GetKeyCount());
    curve.InvalidateCaches();
}

void SetSingleKey(AnimationCurve& curve, float time, float value)
{
    ClearKeys(curve);
    curve.AddKey(Keyframe(time, value, 0.f, 0.f));
}

// An empty curve gets its default key; a single key is limited to [lo, hi].
void RepairSingleKeyCurve(AnimationCurve& curve, float defaultValue, float lo, float hi)
{
    if (curve.GetKeyCount() == 0)
        SetSingleKey(curve, 0.f, defaultValue);
    else if (curve.GetKeyCount() == 1)
    {
        curve.keys[0].value = std::clamp(curve.keys[0].value, lo, hi);
        curve.InvalidateCaches();
    }
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(AudioBehaviour)
IMPLEMENT_OBJECT_SERIALIZE(AudioSource)

void AudioBehaviour::RegisterClass()
{
    RegisterObjectClass<AudioBehaviour, Behaviour>("AudioBehaviour", "", 180, true);
}

void AudioSource::RegisterClass()
{
    RegisterObjectClass<AudioSource, AudioBehaviour>("AudioSource", "", 82, false);
}

AudioSource::AudioSource(MemLabelIdentifier label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    SetSingleKey(m_PanLevelCustomCurve, 0.f, 1.f);
    SetSingleKey(m_SpreadCustomCurve, 0.f, 0.f);
    SetSingleKey(m_ReverbZoneMixCustomCurve, 0.f, 1.f);
}

AudioSource::~AudioSource() = default;

AudioClip* AudioSource::GetAudioClip() const
{
    return m_AudioClip;
}

template <class TransferFunction>
void AudioSource::TransferFields(TransferFunction& transfer)
{
    transfer.Transfer(m_OutputGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    int32_t rolloffMode = m_RolloffMode;
    transfer.Transfer(rolloffMode, "rolloffMode");
    if constexpr (TransferFunction::IsReading())
        m_RolloffMode = rolloffMode;
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_RolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_PanLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_SpreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_ReverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
}

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    AudioBehaviour::Transfer(transfer);
    transfer.SetVersion(4);
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (!transfer.IsCurrentVersion())
            m_ReadFromOlderVersion = true;
        if (transfer.IsCurrentVersion(1))
        {
            float minVolume = kVersion1DefaultMinVolume;
            float maxVolume = kVersion1DefaultMaxVolume;
            float rolloffFactor = kVersion1DefaultRolloffFactor;
            transfer.Transfer(m_AudioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Align();
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(m_Loop, "Loop");
            BuildRolloffCurveFromVersion1(rolloffFactor, minVolume, maxVolume);
            m_RolloffMode = kRolloffCustom;
            return;
        }
    }
    TransferFields(transfer);
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsCurrentVersion(2))
        {
            // The second stored form kept the curves over world distance.
            const float scale = 1.f / m_MaxDistance;
            ScaleCurveTimes(m_RolloffCustomCurve, scale);
            ScaleCurveTimes(m_PanLevelCustomCurve, scale);
            ScaleCurveTimes(m_SpreadCustomCurve, scale);
        }
    }
}

void AudioSource::ScaleCurveTimes(AnimationCurve& curve, float factor)
{
    for (Keyframe& key : curve.keys)
    {
        key.time *= factor;
        key.inSlope /= factor;
        key.outSlope /= factor;
    }
    curve.InvalidateCaches();
}

void AudioSource::BuildRolloffCurveFromVersion1(float rolloffFactor, float minVolume, float maxVolume)
{
    const float volume = m_Volume;
    auto gain = [&](float d) {
        const float denominator = (d - 1.f) * rolloffFactor + 1.f;
        float g = denominator > 0.f ? volume * (1.f / denominator) : volume;
        g = std::min(g, maxVolume);
        return std::max(g, minVolume);
    };
    AnimationCurve& curve = m_RolloffCustomCurve;
    ClearKeys(curve);
    curve.AddKey(Keyframe(0.f, gain(0.f), 0.f, 0.f));
    for (float d = 0.1f; d < m_MaxDistance; d = d + d)
    {
        const float e = d / 10.f;
        const float g = gain(d);
        curve.AddKey(Keyframe(d, g, (g - gain(d - e)) / e, (gain(d + e) - g) / e));
    }
    curve.AddKey(Keyframe(m_MaxDistance, gain(m_MaxDistance), 0.f, 0.f));
    // Built over world distance, evaluated at distance / MaxDistance.
    if (m_MaxDistance > 0.f)
        ScaleCurveTimes(curve, 1.f / m_MaxDistance);
}

void AudioSource::CheckConsistency()
{
    m_Volume = m_Volume < 0.f ? 0.f : std::min(m_Volume, 1.f);
    m_Priority = std::clamp(m_Priority, int32_t(0), int32_t(256));
    m_Pitch = std::clamp(m_Pitch, -3.f, 3.f);
    m_DopplerLevel = m_DopplerLevel < 0.f ? 0.f : std::min(m_DopplerLevel, 5.f);
    m_MinDistance = std::max(m_MinDistance, 0.f);
    if (m_MaxDistance < m_MinDistance + kMinMaxDistanceGap)
        m_MaxDistance = m_MinDistance + kMinMaxDistanceGap;

    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        m_RolloffCustomCurve.AddKey(Keyframe(0.f, 1.f, 0.f, 0.f));
        m_RolloffCustomCurve.AddKey(Keyframe(1.f, 0.f, 0.f, 0.f));
    }
    else if (m_RolloffCustomCurve.GetKeyCount() == 1)
        RepairSingleKeyCurve(m_RolloffCustomCurve, 1.f, 0.f, 1.f);
    RepairSingleKeyCurve(m_PanLevelCustomCurve, 0.f, 0.f, 1.f);
    RepairSingleKeyCurve(m_SpreadCustomCurve, 0.f, 0.f, 1.f);
    RepairSingleKeyCurve(m_ReverbZoneMixCustomCurve, 1.f, 0.f, 1.1f);

    // Old 2D clips keep playing 2D and without a reverb send.
    if (m_ReadFromOlderVersion && m_PanLevelCustomCurve.GetKeyCount() == 1)
        if (AudioClip* clip = GetAudioClip(); clip != nullptr && !clip->m_Legacy3D)
        {
            m_PanLevelCustomCurve.keys[0].value = 0.f;
            m_PanLevelCustomCurve.InvalidateCaches();
            m_ReverbZoneMixCustomCurve.keys[0].value = 0.f;
            m_ReverbZoneMixCustomCurve.InvalidateCaches();
        }
}

void AudioSource::Reset()
{
    AudioBehaviour::Reset();
    m_Pitch = 1.f;
    m_Volume = 1.f;
    m_Priority = 128;
    m_Loop = m_Mute = m_Spatialize = m_SpatializePostEffects = false;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_DopplerLevel = 1.f;
    m_MinDistance = 1.f;
    m_MaxDistance = 500.f;
    m_Pan2D = 0.f;
    m_RolloffMode = kRolloffLogarithmic;
    m_PlayOnAwake = true;
    for (AnimationCurve* curve :
         {&m_RolloffCustomCurve, &m_PanLevelCustomCurve, &m_SpreadCustomCurve, &m_ReverbZoneMixCustomCurve})
        ClearKeys(*curve);
    CheckConsistency();
}
