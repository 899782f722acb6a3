/*
 * Wraps kit effect units in components that own, fill and bypass them. The base creates a unit of
 * the type its subclass set in the constructor, and each subclass supplies the stored fields,
 * their limits, their defaults and an Update() that uploads them by parameter index. Data runs
 * from Transfer into the fields and, once a unit exists, on through Update() and SetParameter() to
 * the kit. Fields may change without a unit, since the uploads test for one and AddToManager()
 * uploads again when the filter is enabled. Putting the unit into a mixer chain is left to a
 * source or listener on the game object.
 */
#include "Runtime/Audio/AudioFilter.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
const char* const kAudioFilterFile = "Runtime/Audio/AudioFilter";
// About 0.227, a level on the curve's 0 to 1 scale. The listener's mapping of level * 21990 + 10
// turns it into roughly 5008 Hz.
const float kDefaultLowpassLevel = 5000.f / 22000.f;

// Logs a failing kit call and carries on, so code after it must cope with the failure itself. The
// do/while makes the macro one statement, which lets it stand under an unbraced if.
#define AUDIO_FILTER_CHECK(call)                                                                                      \
    do                                                                                                                \
    {                                                                                                                 \
        FMOD::RESULT checkResult_ = (call);                                                                           \
        if (checkResult_ != FMOD::OK)                                                                                 \
            LogErrorF("%s(%d) : Error executing %s (%s)", kAudioFilterFile, __LINE__, #call, FMOD::ErrorString(checkResult_)); \
    } while (0)

// The kit system filters may use, or null when audio is off.
FMOD::System* FilterKit()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    return manager->GetFMODSystem();
}

bool AudioDisabled()
{
    AudioManager* manager = GetAudioManager();
    return manager == nullptr || manager->IsAudioDisabled();
}

// Testing v >= lo first is what catches NaN, as any comparison with NaN is false. Written as v <
// lo ? lo : ..., NaN would fall through to a later branch.
float Clamp(float v, float lo, float hi)
{
    // NaN lands on the minimum.
    return v >= lo ? (v <= hi ? v : hi) : lo;
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(AudioFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioChorusFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioDistortionFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioEchoFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioHighPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioLowPassFilter)
IMPLEMENT_OBJECT_SERIALIZE(AudioReverbFilter)

void AudioFilter::RegisterClass()
{
    RegisterObjectClass<AudioFilter, Behaviour>("AudioFilter", "", 181, true);
}
void AudioChorusFilter::RegisterClass()
{
    RegisterObjectClass<AudioChorusFilter, AudioFilter>("AudioChorusFilter", "", 166, false);
}
void AudioDistortionFilter::RegisterClass()
{
    RegisterObjectClass<AudioDistortionFilter, AudioFilter>("AudioDistortionFilter", "", 170, false);
}
void AudioEchoFilter::RegisterClass()
{
    RegisterObjectClass<AudioEchoFilter, AudioFilter>("AudioEchoFilter", "", 168, false);
}
void AudioHighPassFilter::RegisterClass()
{
    RegisterObjectClass<AudioHighPassFilter, AudioFilter>("AudioHighPassFilter", "", 165, false);
}
void AudioLowPassFilter::RegisterClass()
{
    RegisterObjectClass<AudioLowPassFilter, AudioFilter>("AudioLowPassFilter", "", 169, false);
}
void AudioReverbFilter::RegisterClass()
{
    RegisterObjectClass<AudioReverbFilter, AudioFilter>("AudioReverbFilter", "", 164, false);
}

void RegisterAudioFilterClasses()
{
    // The base comes first because the six registrations after it name it as their parent class.
    AudioFilter::RegisterClass();
    AudioChorusFilter::RegisterClass();
    AudioDistortionFilter::RegisterClass();
    AudioEchoFilter::RegisterClass();
    AudioHighPassFilter::RegisterClass();
    AudioLowPassFilter::RegisterClass();
    AudioReverbFilter::RegisterClass();
}

// ---- the base ---------------------------------------------------------------

AudioFilter::~AudioFilter()
{
    // Does nothing when CleanupOnDestroy() has already run, because the cleanup leaves m_DSP null.
    MainThreadCleanup();
}

// Creates the unit but uploads no fields; AddToManager() follows it with Update().
void AudioFilter::CreateDSP()
{
    FMOD::System* kit = FilterKit();
    // An existing unit is kept, so a second call cannot leak it. The type test stops a plain
    // AudioFilter, whose type stays kNoDSPType, from asking the kit for a unit that does not
    // exist.
    if (kit == nullptr || m_DSP != nullptr || m_DSPType == kNoDSPType)
        return;
    // Starts as null so that a failed creation leaves m_DSP null, and GetOrCreateDSP() tries again
    // on its next call.
    FMOD::DSP* dsp = nullptr;
    AUDIO_FILTER_CHECK(kit->createDSPByType(FMOD::DSP_TYPE(m_DSPType), &dsp));
    m_DSP = dsp;
    // A source or listener can ask for the unit while the filter is disabled, so the bypass has to
    // match the enabled state from the start.
    if (m_DSP != nullptr)
        AUDIO_FILTER_CHECK(m_DSP->setBypass(!GetEnabled()));
}

FMOD::DSP* AudioFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

void AudioFilter::MainThreadCleanup()
{
    if (m_DSP == nullptr)
        return;
    // The kit may have closed under the unit: a stale handle answers an error.
    m_DSP->release();
    // Clearing the pointer makes a second cleanup harmless and lets GetOrCreateDSP() build a fresh
    // unit later.
    m_DSP = nullptr;
}

void AudioFilter::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    // A virtual call: the subclass uploads the loaded values if its unit already exists, and
    // otherwise they wait in the fields until AddToManager().
    Update();
}

void AudioFilter::AddToManager()
{
    if (AudioDisabled())
        return;
    if (m_DSP == nullptr)
        CreateDSP();
    // Uploads before the bypass is lifted, so the unit does not become audible with outdated
    // parameters.
    Update();
    // CreateDSP() sets the bypass only at creation. A unit that was made while the filter was
    // disabled, or bypassed by RemoveFromManager(), needs it lifted here.
    if (m_DSP != nullptr)
        AUDIO_FILTER_CHECK(m_DSP->setBypass(false));
}

void AudioFilter::RemoveFromManager()
{
    // The unit is bypassed rather than released, so it keeps its place in the chain and enabling
    // the filter again needs no new insertion.
    if (m_DSP != nullptr)
        AUDIO_FILTER_CHECK(m_DSP->setBypass(true));
}

// Needs a non-null m_DSP, which each caller tests first. The logged line number is the same for
// every parameter, so the text is what tells which call failed.
void AudioFilter::SetParameter(int index, float value, const char* text)
{
    FMOD::RESULT r = m_DSP->setParameter(index, value);
    if (r != FMOD::OK)
        LogErrorF("%s(%d) : Error executing %s (%s)", kAudioFilterFile, __LINE__, text, FMOD::ErrorString(r));
}

// Builds the log text from its own arguments: FILTER_PARAMETER(0, m_Delay) reports
// "m_DSP->setParameter(0, m_Delay)". The cast also covers integer fields such as the echo's delay,
// where 500 is sent as 500.f.
#define FILTER_PARAMETER(index, field) SetParameter((index), float(field), "m_DSP->setParameter(" #index ", " #field ")")

// ---- chorus -----------------------------------------------------------------

AudioChorusFilter::AudioChorusFilter(MemLabelIdentifier label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD::DSP_TYPE_CHORUS;
}

template <class TransferFunction> void AudioChorusFilter::Transfer(TransferFunction& transfer)
{
    // The base's fields go first and the order of the calls is the stored order, so moving a line
    // changes the data format. The same holds for the other filters' Transfer methods.
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_DryMix, "m_DryMix");
    transfer.Transfer(m_WetMix1, "m_WetMix1");
    transfer.Transfer(m_WetMix2, "m_WetMix2");
    transfer.Transfer(m_WetMix3, "m_WetMix3");
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_Rate, "m_Rate");
    transfer.Transfer(m_Depth, "m_Depth");
}

void AudioChorusFilter::CheckConsistency()
{
    m_DryMix = Clamp(m_DryMix, 0.f, 1.f);
    m_WetMix1 = Clamp(m_WetMix1, 0.f, 1.f);
    m_WetMix2 = Clamp(m_WetMix2, 0.f, 1.f);
    m_WetMix3 = Clamp(m_WetMix3, 0.f, 1.f);
    // The minimum is 0.1 rather than 0, so a delay of 0 or NaN becomes 0.1.
    m_Delay = Clamp(m_Delay, 0.1f, 100.f);
    m_Rate = Clamp(m_Rate, 0.f, 20.f);
    m_Depth = Clamp(m_Depth, 0.f, 1.f);
}

void AudioChorusFilter::Reset()
{
    AudioFilter::Reset();
    m_DryMix = m_WetMix1 = m_WetMix2 = m_WetMix3 = 0.5f;
    m_Delay = 40.f;
    m_Rate = 0.8f;
    m_Depth = 0.03f;
}

void AudioChorusFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    // The indices are the kit's parameter numbers for this unit type. They must follow the kit and
    // not the order of the fields or of the stored form.
    FILTER_PARAMETER(0, m_DryMix);
    FILTER_PARAMETER(1, m_WetMix1);
    FILTER_PARAMETER(2, m_WetMix2);
    FILTER_PARAMETER(3, m_WetMix3);
    FILTER_PARAMETER(4, m_Delay);
    FILTER_PARAMETER(5, m_Rate);
    FILTER_PARAMETER(6, m_Depth);
}

// ---- distortion -------------------------------------------------------------

AudioDistortionFilter::AudioDistortionFilter(MemLabelIdentifier label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD::DSP_TYPE_DISTORTION;
}

template <class TransferFunction> void AudioDistortionFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_DistortionLevel, "m_DistortionLevel");
}

void AudioDistortionFilter::CheckConsistency()
{
    m_DistortionLevel = Clamp(m_DistortionLevel, 0.f, 1.f);
}

void AudioDistortionFilter::Reset()
{
    AudioFilter::Reset();
    m_DistortionLevel = 0.5f;
}

void AudioDistortionFilter::Update()
{
    if (m_DSP != nullptr)
        FILTER_PARAMETER(0, m_DistortionLevel);
}

// ---- echo -------------------------------------------------------------------

AudioEchoFilter::AudioEchoFilter(MemLabelIdentifier label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD::DSP_TYPE_ECHO;
}

// Wet before dry in the stored form.
template <class TransferFunction> void AudioEchoFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_Delay, "m_Delay");
    transfer.Transfer(m_DecayRatio, "m_DecayRatio");
    transfer.Transfer(m_WetMix, "m_WetMix");
    transfer.Transfer(m_DryMix, "m_DryMix");
}

void AudioEchoFilter::CheckConsistency()
{
    // An integer field needs no NaN handling, so std::clamp is enough: 5 becomes 10 and 6000
    // becomes 5000.
    m_Delay = std::clamp<uint32_t>(m_Delay, 10u, 5000u);
    m_DecayRatio = Clamp(m_DecayRatio, 0.f, 1.f);
    m_DryMix = Clamp(m_DryMix, 0.f, 1.f);
    m_WetMix = Clamp(m_WetMix, 0.f, 1.f);
}

void AudioEchoFilter::Reset()
{
    AudioFilter::Reset();
    m_Delay = 500;
    m_DecayRatio = 0.5f;
    m_DryMix = m_WetMix = 1.f;
}

void AudioEchoFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    FILTER_PARAMETER(0, m_Delay);
    FILTER_PARAMETER(1, m_DecayRatio);
    // Index 2 is not set and keeps the kit's own value, so the mixes go to 3 and 4. Dry comes
    // before wet here, the reverse of the stored order.
    FILTER_PARAMETER(3, m_DryMix);
    FILTER_PARAMETER(4, m_WetMix);
}

// ---- high-pass --------------------------------------------------------------

AudioHighPassFilter::AudioHighPassFilter(MemLabelIdentifier label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD::DSP_TYPE_HIGHPASS;
}

template <class TransferFunction> void AudioHighPassFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_CutoffFrequency, "m_CutoffFrequency");
    transfer.Transfer(m_HighpassResonanceQ, "m_HighpassResonanceQ");
}

void AudioHighPassFilter::CheckConsistency()
{
    m_CutoffFrequency = Clamp(m_CutoffFrequency, 10.f, 22000.f);
    m_HighpassResonanceQ = Clamp(m_HighpassResonanceQ, 1.f, 10.f);
}

void AudioHighPassFilter::Reset()
{
    AudioFilter::Reset();
    m_CutoffFrequency = 5000.f;
    m_HighpassResonanceQ = 1.f;
}

void AudioHighPassFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    FILTER_PARAMETER(0, m_CutoffFrequency);
    FILTER_PARAMETER(1, m_HighpassResonanceQ);
}

// ---- low-pass ---------------------------------------------------------------

AudioLowPassFilter::AudioLowPassFilter(MemLabelIdentifier label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD::DSP_TYPE_LOWPASS;
    // One key with flat slopes gives a constant level at any distance. CheckConsistency() restores
    // the same key when the curve is empty, so the two must stay alike.
    m_LowpassLevelCustomCurve.AddKey(Keyframe(0.f, kDefaultLowpassLevel, 0.f, 0.f));
}

template <class TransferFunction> void AudioLowPassFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.SetVersion(3);
    // Only the converting read can meet data of an older version. It merely marks the object here,
    // because the conversion needs the source's max distance and so waits for AfterLoad().
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (transfer.IsVersionSmallerOrEqual(2))
            m_OldVersion = true;
    transfer.Transfer(m_LowpassResonanceQ, "m_LowpassResonanceQ");
    // The stored name lacks the "m_" of the field; renaming it would lose the curves in existing
    // data.
    transfer.Transfer(m_LowpassLevelCustomCurve, "lowpassLevelCustomCurve");
}

void AudioLowPassFilter::CheckConsistency()
{
    m_LowpassResonanceQ = Clamp(m_LowpassResonanceQ, 1.f, 10.f);
    AnimationCurve& curve = m_LowpassLevelCustomCurve;
    // Guarantees that an empty curve, whether loaded or left by Reset(), gets its default key.
    if (curve.GetKeyCount() == 0)
    {
        curve.AddKey(Keyframe(0.f, kDefaultLowpassLevel, 0.f, 0.f));
        curve.InvalidateCaches();
        return;
    }
    // Moves the finite keys to the front in place. kept never runs ahead of i, so no key is
    // overwritten before it is read. With four keys and a NaN in the third, the fourth moves to
    // slot 2, kept ends at 3 and RemoveKeys(3, 4) drops the leftover tail.
    size_t kept = 0;
    for (size_t i = 0; i < curve.keys.size(); ++i)
        if (std::isfinite(curve.keys[i].time) && std::isfinite(curve.keys[i].value))
            curve.keys[kept++] = curve.keys[i];
    if (kept != curve.keys.size())
        curve.RemoveKeys(kept, curve.keys.size());
    // The loop writes to the keys directly, so the curve's caches must be told that they are
    // stale.
    curve.InvalidateCaches();
}

void AudioLowPassFilter::Reset()
{
    AudioFilter::Reset();
    m_LowpassResonanceQ = 1.f;
    // Default keys are already in the current form; a flag left set would make the next
    // AfterLoad() rescale them.
    m_OldVersion = false;
    // Emptying the curve makes the CheckConsistency() call below put the default key in.
    if (m_LowpassLevelCustomCurve.GetKeyCount() != 0)
        m_LowpassLevelCustomCurve.RemoveKeys(0, m_LowpassLevelCustomCurve.GetKeyCount());
    CheckConsistency();
}

// Old curves were keyed by distance, current ones by distance / max distance.
void AudioLowPassFilter::AfterLoad(int mode)
{
    if (m_OldVersion)
    {
        GameObject* go = GetGameObjectPtr();
        AudioSource* source = go != nullptr ? go->QueryComponent<AudioSource>() : nullptr;
        // Without a source, or with a max distance of 0, there is nothing to divide by. The flag
        // then stays set and a later AfterLoad() tries again.
        if (source != nullptr && source->m_MaxDistance > 0.f)
        {
            // Times shrink by the factor and slopes grow by its inverse, which keeps the curve's
            // shape. With a max distance of 500 the factor is 0.002: a key at 250 moves to 0.5,
            // and a slope of -0.002 becomes -1.
            const float factor = 1.f / source->m_MaxDistance;
            for (Keyframe& key : m_LowpassLevelCustomCurve.keys)
            {
                key.time *= factor;
                key.inSlope /= factor;
                key.outSlope /= factor;
            }
            m_LowpassLevelCustomCurve.InvalidateCaches();
            // Converted once: a later after-load must not scale again.
            m_OldVersion = false;
        }
    }
    AudioFilter::AfterLoad(mode);
}

void AudioLowPassFilter::Update()
{
    // Uploads the resonance alone. The cutoff, index 0, arrives through SetCutoffFrequency(), as
    // it is derived from the curve.
    if (m_DSP != nullptr)
        FILTER_PARAMETER(1, m_LowpassResonanceQ);
}

// The value goes straight to the unit and is not stored, so a newly created unit needs another
// call.
void AudioLowPassFilter::SetCutoffFrequency(float cutoff)
{
    if (m_DSP != nullptr)
        FILTER_PARAMETER(0, cutoff);
}

// ---- reverb -----------------------------------------------------------------

AudioReverbFilter::AudioReverbFilter(MemLabelIdentifier label, ObjectCreationMode mode) : AudioFilter(label, mode)
{
    m_DSPType = FMOD::DSP_TYPE_SFXREVERB;
}

// "m_ReflectionsDelay" is stored after "m_LFReference".
template <class TransferFunction> void AudioReverbFilter::Transfer(TransferFunction& transfer)
{
    AudioFilter::Transfer(transfer);
    transfer.Transfer(m_DryLevel, "m_DryLevel");
    transfer.Transfer(m_Room, "m_Room");
    transfer.Transfer(m_RoomHF, "m_RoomHF");
    transfer.Transfer(m_RoomRolloff, "m_RoomRolloff");
    transfer.Transfer(m_DecayTime, "m_DecayTime");
    transfer.Transfer(m_DecayHFRatio, "m_DecayHFRatio");
    transfer.Transfer(m_ReflectionsLevel, "m_ReflectionsLevel");
    transfer.Transfer(m_ReverbLevel, "m_ReverbLevel");
    transfer.Transfer(m_ReverbDelay, "m_ReverbDelay");
    transfer.Transfer(m_Diffusion, "m_Diffusion");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_HFReference, "m_HFReference");
    transfer.Transfer(m_RoomLF, "m_RoomLF");
    transfer.Transfer(m_LFReference, "m_LFReference");
    transfer.Transfer(m_ReflectionsDelay, "m_ReflectionsDelay");
    transfer.Transfer(m_ReverbPreset, "m_ReverbPreset");
}

void AudioReverbFilter::CheckConsistency()
{
    m_DryLevel = Clamp(m_DryLevel, -10000.f, 0.f);
    m_Room = Clamp(m_Room, -10000.f, 0.f);
    m_RoomHF = Clamp(m_RoomHF, -10000.f, 0.f);
    m_RoomRolloff = Clamp(m_RoomRolloff, -10000.f, 0.f);
    m_DecayTime = Clamp(m_DecayTime, 0.1f, 20.f);
    m_DecayHFRatio = Clamp(m_DecayHFRatio, 0.1f, 2.f);
    m_ReflectionsLevel = Clamp(m_ReflectionsLevel, -10000.f, 1000.f);
    m_ReverbLevel = Clamp(m_ReverbLevel, -10000.f, 2000.f);
    m_ReverbDelay = Clamp(m_ReverbDelay, 0.f, 0.1f);
    m_Diffusion = Clamp(m_Diffusion, 0.f, 100.f);
    m_Density = Clamp(m_Density, 0.f, 100.f);
    m_HFReference = Clamp(m_HFReference, 20.f, 20000.f);
    m_RoomLF = Clamp(m_RoomLF, -10000.f, 0.f);
    m_LFReference = Clamp(m_LFReference, 20.f, 10000.f);
}

void AudioReverbFilter::Reset()
{
    AudioFilter::Reset();
    m_DryLevel = m_Room = m_RoomHF = 0.f;
    m_RoomRolloff = 10.f;
    m_DecayTime = 1.f;
    m_DecayHFRatio = 0.5f;
    m_ReflectionsLevel = -10000.f;
    m_ReflectionsDelay = 0.f;
    m_ReverbLevel = 0.f;
    m_ReverbDelay = 0.04f;
    m_Diffusion = m_Density = 100.f;
    m_HFReference = 5000.f;
    m_RoomLF = 0.f;
    m_LFReference = 250.f;
    // With the user preset, ApplyPreset() leaves the values set above alone.
    m_ReverbPreset = kUserPreset;
}

void AudioReverbFilter::ApplyPreset()
{
    // No kit preset for this number, as with kUserPreset, means that the fields stay as they are.
    const FMOD::REVERB_PRESET* p = FMOD::GetReverbPreset(m_ReverbPreset);
    if (p == nullptr)
        return;
    // Overwrites the fields themselves, so the user's earlier values are gone once a kit preset
    // has been applied. Dry level, room rolloff and reflections delay are not touched.
    m_Room = float(p->Room);
    m_RoomHF = float(p->RoomHF);
    m_RoomLF = float(p->RoomLF);
    m_ReflectionsLevel = float(p->Reflections);
    m_ReverbLevel = float(p->Reverb);
    m_DecayTime = p->DecayTime;
    m_DecayHFRatio = p->DecayHFRatio;
    m_ReverbDelay = p->ReverbDelay;
    m_HFReference = p->HFReference;
    m_LFReference = p->LFReference;
    m_Diffusion = p->Diffusion;
    m_Density = p->Density;
}

void AudioReverbFilter::Update()
{
    if (m_DSP == nullptr)
        return;
    // Must come before the uploads, which read the fields it fills. While a kit preset is chosen,
    // each upload therefore replaces edits to the fields that the preset covers. Without a unit
    // the method has already returned and the fields stay unchanged.
    ApplyPreset();
    FILTER_PARAMETER(0, m_DryLevel);
    FILTER_PARAMETER(1, m_Room);
    FILTER_PARAMETER(2, m_RoomHF);
    FILTER_PARAMETER(3, m_DecayTime);
    FILTER_PARAMETER(4, m_DecayHFRatio);
    FILTER_PARAMETER(5, m_ReflectionsLevel);
    FILTER_PARAMETER(6, m_ReflectionsDelay);
    FILTER_PARAMETER(7, m_ReverbLevel);
    FILTER_PARAMETER(8, m_ReverbDelay);
    FILTER_PARAMETER(9, m_Diffusion);
    FILTER_PARAMETER(10, m_Density);
    FILTER_PARAMETER(11, m_HFReference);
    FILTER_PARAMETER(12, m_RoomLF);
    FILTER_PARAMETER(13, m_LFReference);
}
