/*
 * Turns an object's audio settings into playing kit channels and keeps them in step with the
 * object. Play and PlayOneShot prepare a dry and a wet channel group, create a paused channel and
 * push the settings through ApplyAllParameters. Update or FixedUpdate then calls UpdateChannels,
 * which refreshes position, Doppler, reverb send and volume. Play's channel is m_Channel,
 * overlapping shots are records in m_OneShots, and each channel points back at its source so that
 * its end reaches RemoveChannel. Groups must exist before filters are attached, and channels must
 * stop before groups are released.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioNativeEffects.h"
#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Scripting/MonoBehaviour.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Audio/AudioScriptingServices.h"
#include "Runtime/Audio/mixer/AudioMixer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Physics/PhysicsInterface.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// Keeps MaxDistance above zero when both distances are stored as 0, because curve times are
// divided by it.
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

// One key with flat slopes makes the curve a constant, whatever distance it is evaluated at.
void SetSingleKey(AnimationCurve& curve, float time, float value)
{
    ClearKeys(curve);
    curve.AddKey(Keyframe(time, value, 0.f, 0.f));
}

// An empty curve gets its default key; a single key is limited to [lo, hi].
void RepairSingleKeyCurve(AnimationCurve& curve, float defaultValue, float lo, float hi)
{
    // Curves with two or more keys stay as they are, even with values out of range. The code that
    // evaluates them therefore limits the result again, as ApplySpatialSettings and
    // ReverbRoomLevel do.
    if (curve.GetKeyCount() == 0)
        SetSingleKey(curve, 0.f, defaultValue);
    else if (curve.GetKeyCount() == 1)
    {
        curve.keys[0].value = std::clamp(curve.keys[0].value, lo, hi);
        // The key was written in place and not through the curve's own methods, so cached
        // evaluation data has to be dropped by hand.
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

namespace
{
// Brings a filter added at run time into the chain. The cast holds because the callback is
// registered for AudioSource receivers; a source without groups ignores the call, since
// ApplyFilters returns early.
void OnSourceDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

void InitializeAudioSourceClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before the registration below. A handler that already has classes needs another
    // resolving pass for this late callback; one without classes does not get it here.
    const bool resolved = handler.GetClassCount() != 0;
    handler.RegisterMessageCallback(TypeOf<AudioSource>(), kOnDidAddComponent, &OnSourceDidAddComponent,
                                    TypeOf<Zazav::Component>());
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void AudioSource::RegisterClass()
{
    RegisterObjectClass<AudioSource, AudioBehaviour>("AudioSource", "", 82, false, false, &InitializeAudioSourceClass);
}

// A constructed source is fully 3D, with a blend of 1, no spread and a full reverb send. Reset
// ends differently: it empties the curves, and CheckConsistency fills an empty blend curve with 0.
// The rolloff curve stays empty until CheckConsistency gives it keys.
AudioSource::AudioSource(MemLabelIdentifier label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    SetSingleKey(m_PanLevelCustomCurve, 0.f, 1.f);
    SetSingleKey(m_SpreadCustomCurve, 0.f, 0.f);
    SetSingleKey(m_ReverbZoneMixCustomCurve, 0.f, 1.f);
}

AudioSource::~AudioSource()
{
    // Channels still alive must not report to a freed source.
    if (SoundChannelInstance* main = m_Channel.Get())
        main->m_OwnerSource = nullptr;
    // The records belong to the source and are freed here. ForEach has to allow its callback to
    // unlink and delete the record it was given; RemoveChannel depends on that too.
    m_OneShots.ForEach([](OneShot* shot) {
        if (SoundChannelInstance* instance = shot->channel.Get())
            instance->m_OwnerSource = nullptr;
        shot->node.Unlink();
        AudioDelete(shot);
    });
    // These nodes are part of the source but may be linked into lists that outlive it, which would
    // then point at freed memory.
    m_PendingNode.Unlink();
    m_PlayingNode.Unlink();
}

// A suspended mixer (and those it feeds) wakes for a source that starts.
void AudioSource::ResumeOutputMixer()
{
    if (AudioMixerGroup* group = GetOutputMixerGroup())
        if (AudioMixer* mixer = group->GetAudioMixer())
            mixer->ResumeOutputChain();
}

// The stored ID is resolved anew on each call, so a group that has gone since, or an ID that now
// names another type, gives null and the source falls back to the default routing.
AudioMixerGroup* AudioSource::GetOutputMixerGroup() const
{
    if (m_OutputGroup.IsNull())
        return nullptr;
    Object* o = DereferenceInstanceID(m_OutputGroup.instanceID);
    return o != nullptr && o->Is<AudioMixerGroup>() ? static_cast<AudioMixerGroup*>(o) : nullptr;
}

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
    // Pads the stream after one-byte flags so that the next field starts on its boundary. Removing
    // or moving an Align shifts the fields after it in data already stored.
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
    // The mode travels as a 32-bit integer through a local, which is copied back only when
    // reading; a write leaves the member untouched.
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

// The current layout is version 4. Version 1 data has its own short field list and returns early;
// versions 2 and 3 share the current list, with a correction of the curves afterwards for version
// 2. Only the converting reader can meet older data, so the other transfer types compile without
// these branches.
template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    AudioBehaviour::Transfer(transfer);
    transfer.SetVersion(4);
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Remembered for CheckConsistency, which needs the clip to decide whether an old source
        // was 2D.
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
            // Must follow the reads above, because the curve is built from the loaded m_Volume and
            // the three obsolete values. The distance range is the m_MaxDistance the source
            // already has, as this form reads none.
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

// Slopes are value per time, so they are divided by the factor that multiplies the times. With a
// factor of 1/500, a key at distance 250 moves to 0.5 and a slope of -0.002 becomes -1. The factor
// must not be zero.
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
    // The old law: volume divided by 1 + (d - 1) * factor, so distance 1 gives the plain volume
    // and, with factor 1, distance 2 gives half. A denominator of zero or less, as at distance 0
    // with factor 1, also yields the volume. The minimum is applied last and wins if it lies above
    // the maximum.
    auto gain = [&](float d) {
        const float denominator = (d - 1.f) * rolloffFactor + 1.f;
        float g = denominator > 0.f ? volume * (1.f / denominator) : volume;
        g = std::min(g, maxVolume);
        return std::max(g, minVolume);
    };
    AnimationCurve& curve = m_RolloffCustomCurve;
    ClearKeys(curve);
    curve.AddKey(Keyframe(0.f, gain(0.f), 0.f, 0.f));
    // Keys sit at doubling distances, 0.1, 0.2, 0.4 and so on, dense where the law is steep: a
    // maximum of 500 gives 13 of them, the last at 409.6.
    for (float d = 0.1f; d < m_MaxDistance; d = d + d)
    {
        const float e = d / 10.f;
        const float g = gain(d);
        // The slopes are differences over a tenth of the distance, taken separately to the left
        // and to the right, since the volume limits can put a corner at the key.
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
    // The lower bound is fixed first, so that the maximum is compared with a valid value; a
    // maximum that is too small is raised rather than the minimum lowered.
    m_MinDistance = std::max(m_MinDistance, 0.f);
    if (m_MaxDistance < m_MinDistance + kMinMaxDistanceGap)
        m_MaxDistance = m_MinDistance + kMinMaxDistanceGap;

    if (m_RolloffCustomCurve.GetKeyCount() == 0)
    {
        // Curve times are fractions of MaxDistance, so these two keys fall from full volume at the
        // source to silence at the maximum distance.
        m_RolloffCustomCurve.AddKey(Keyframe(0.f, 1.f, 0.f, 0.f));
        m_RolloffCustomCurve.AddKey(Keyframe(1.f, 0.f, 0.f, 0.f));
    }
    else if (m_RolloffCustomCurve.GetKeyCount() == 1)
        RepairSingleKeyCurve(m_RolloffCustomCurve, 1.f, 0.f, 1.f);
    RepairSingleKeyCurve(m_PanLevelCustomCurve, 0.f, 0.f, 1.f);
    RepairSingleKeyCurve(m_SpreadCustomCurve, 0.f, 0.f, 1.f);
    // The upper limit is 1.1 and not 1 because ReverbRoomLevel turns the part above 1 into a
    // boost.
    RepairSingleKeyCurve(m_ReverbZoneMixCustomCurve, 1.f, 0.f, 1.1f);

    // Old 2D clips keep playing 2D and without a reverb send.
    if (m_ReadFromOlderVersion && m_PanLevelCustomCurve.GetKeyCount() == 1)
        if (AudioClip* clip = GetAudioClip(); clip != nullptr && !clip->m_Legacy3D)
        {
            m_PanLevelCustomCurve.keys[0].value = 0.f;
            m_PanLevelCustomCurve.InvalidateCaches();
            // The first key is sure to exist, since the repair above gives an empty curve one.
            m_ReverbZoneMixCustomCurve.keys[0].value = 0.f;
            m_ReverbZoneMixCustomCurve.InvalidateCaches();
        }
}

// Clearing the curves first lets CheckConsistency supply their defaults: a falling rolloff, blend
// 0, spread 0 and reverb mix 1. Running channels are not told; that takes ApplyAllParameters.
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

// ---- playback ---------------------------------------------------------------

namespace
{
const char* const kAudioSourceFile = "Runtime/Audio/AudioSource";

// Runs the call once, logs a failure and carries on. The result is not passed back, so output
// variables need a sensible value before the call. The expression's own text goes into the log,
// which means that reformatting a call changes its message.
#define SOURCE_CHECK(call)                                                                                            \
    do                                                                                                                \
    {                                                                                                                 \
        FMOD::RESULT checkResult_ = (call);                                                                           \
        if (checkResult_ != FMOD::OK)                                                                                 \
            LogErrorF("%s(%d) : Error executing %s (%s)", kAudioSourceFile, __LINE__, #call, FMOD::ErrorString(checkResult_)); \
    } while (0)

// For calls whose text in the log differs from the expression.
#define SOURCE_CHECK_TEXT(call, text)                                                                                 \
    do                                                                                                                \
    {                                                                                                                 \
        FMOD::RESULT checkResult_ = (call);                                                                           \
        if (checkResult_ != FMOD::OK)                                                                                 \
            LogErrorF("%s(%d) : Error executing %s (%s)", kAudioSourceFile, __LINE__, text, FMOD::ErrorString(checkResult_)); \
    } while (0)

// Plain functions that forward to the methods, because the hook table is filled with function
// pointers and channels reach their source through it.
void SourceRemoveChannel(AudioSource* source, SoundChannelInstance::SharedData* channel)
{
    source->RemoveChannel(channel);
}
void SourceUpdateEffectActivity(AudioSource* source, bool force)
{
    source->UpdateEffectActivity(force);
}

struct SourceHooksInstaller
{
    SourceHooksInstaller()
    {
        SoundChannelSourceHooks hooks;
        hooks.removeChannel = &SourceRemoveChannel;
        hooks.updateEffectActivity = &SourceUpdateEffectActivity;
        SetSoundChannelSourceHooks(hooks);
    }
};

// The static's constructor runs on the first call only. AddToManager, Play and PlayOneShot each
// come through here before they create a channel, so the hooks are in place when one reports back.
void InstallSourceHooks()
{
    static SourceHooksInstaller installer;
}

// Infinity and NaN are the floats whose eight exponent bits are all set. 1.0 is 0x3f800000 and so
// passes as finite.
bool IsNonFinite(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return (bits & 0x7f800000u) == 0x7f800000u;
}
} // namespace

// One entry per one-shot channel, gathered before any of them stops.
typedef dynamic_array<SoundChannel> SoundChannelStopList;

// Visits the main channel first and then the one-shots, skipping records whose channel is gone.
// The callback should not stop channels: a stop reports back and frees records during the walk,
// which is why Stop gathers them first.
template <class F> void AudioSource::ForEachChannel(F&& f)
{
    if (SoundChannelInstance* main = m_Channel.Get())
        f(*main);
    m_OneShots.ForEach([&](OneShot* shot) {
        if (SoundChannelInstance* instance = shot->channel.Get())
            f(*instance);
    });
}

void AudioSource::AfterLoad(int mode)
{
    if (IsAddedToManager())
    {
        // A source outside the manager has nothing to update yet and receives its settings when
        // Play runs the same method.
        ApplyAllParameters();
        // A loaded or instantiated source did not move to where it stands.
        if ((mode & (0x1 | 0x4 | 0x8)) != 0)
            m_LastPosition = GetWorldPosition();
    }
    AudioBehaviour::AfterLoad(mode);
}

void AudioSource::AddToManager()
{
    InstallSourceHooks();
    if (m_PlayOnAwake && GetPlayModeFlag())
        Play(0.0);
}

void AudioSource::RemoveFromManager()
{
    // Channels go before the groups they play into. ReleaseGroupsAndEffects stops once more by
    // itself and then finds no channel left.
    Stop(true);
    ReleaseGroupsAndEffects();
}

void AudioSource::ReleaseKitObjects()
{
    Stop(true);
    ReleaseGroupsAndEffects();
}

// Disabled audio fails silently, while a source that is not in the manager logs a warning, because
// that is a mistake in the caller's use of the source.
bool AudioSource::CanStart() const
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled())
        return false;
    if (!IsAddedToManager())
    {
        LogWarningObjectF(GetInstanceID(), "%s", "Can not play a disabled audio source");
        return false;
    }
    return true;
}

// Can be called repeatedly: groups and spatializer are created only when absent, and a spatializer
// no longer wanted is removed. Each path that has a kit system ends by connecting the groups and
// refreshing the channels.
void AudioSource::InitializeGroupsAndSpatializer()
{
    AudioManager* manager = GetAudioManager();
    FMOD::System* system = manager != nullptr ? manager->GetFMODSystem() : nullptr;
    if (system == nullptr)
        return;
    if (m_dryGroup == nullptr)
        SOURCE_CHECK(system->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (m_wetGroup == nullptr)
        SOURCE_CHECK(system->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    if (!m_Spatialize)
    {
        // The data pointer has meaning only beside its unit, so the two are cleared together.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP != nullptr)
        {
            SOURCE_CHECK(m_SpatializerDSP->remove());
            SOURCE_CHECK(m_SpatializerDSP->release());
            m_SpatializerDSP = nullptr;
        }
    }
    else if (m_SpatializerDSP == nullptr && manager->HasSpatializerPlugin())
    {
        // A missing definition or a failed creation only warns. Control then falls through to the
        // ordinary routing below, and the source plays without a spatializer.
        if (NativeEffectEntry* definition = manager->FindSpatializerDefinition())
        {
            NativeSpatializerData* data = nullptr;
            m_SpatializerDSP = CreateNativeEffectDSP(*definition, system, nullptr, nullptr, &data);
            if (m_SpatializerDSP != nullptr)
            {
                m_SpatializerData = data;
                ApplyFilters();
                ConnectGroups();
                UpdateChannels();
                return;
            }
            // clang-format off
            LogWarningObjectF(GetInstanceID(), "%s", "Audio source failed to initialize audio spatializer. Please check that the project audio settings and make sure that the selected spatializer is compatible with the target.");
        }
        else
            LogWarningObjectF(GetInstanceID(), "%s", "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project settings, but the associated plugin was not found or initialized properly. Please make sure that the selected spatializer is compatible with the target.");
        // clang-format on
    }
    ConnectGroups();
    UpdateChannels();
}

// Normally the channels play into the dry group, the dry group into the wet group that carries the
// filters, and the wet group into the parent. With BypassEffects the dry group joins the parent
// directly and passes the filters by. The parent is the output mixer group's channel group if
// there is one, otherwise one of the manager's two groups.
void AudioSource::ConnectGroups()
{
    AudioManager* manager = GetAudioManager();
    if (m_dryGroup == nullptr || manager == nullptr)
        return;
    // Sources that bypass the listener's effects join the groups past them.
    FMOD::ChannelGroup* newParentGroup =
        m_BypassListenerEffects ? manager->GetChannelGroup_NoFX_UseVolume() : manager->GetChannelGroup_FX_UseVolume();
    // A group its mixer does not know keeps the default routing.
    if (AudioMixerGroup* group = GetOutputMixerGroup())
        if (AudioMixer* mixer = group->GetAudioMixer())
            if (FMOD::ChannelGroup* mixed = mixer->FindGroupChannelGroup(group->m_GroupID))
                newParentGroup = mixed;
    if (newParentGroup == nullptr || m_wetGroup == nullptr)
        return;
    // The present parent is asked for first, so a link that is already right is not made again.
    // Starting from null means that a failed query counts as not linked.
    FMOD::ChannelGroup* parentGroup = nullptr;
    SOURCE_CHECK(m_dryGroup->getParentGroup(&parentGroup));
    // Without effects the channels skip the filter chain.
    if (m_BypassEffects)
    {
        if (parentGroup != newParentGroup)
            SOURCE_CHECK(newParentGroup->addGroup(m_dryGroup));
    }
    else if (parentGroup != m_wetGroup)
        SOURCE_CHECK(m_wetGroup->addGroup(m_dryGroup));
    // Cleared so that a failed query cannot leave the dry group's parent here and be taken for the
    // wet group's.
    parentGroup = nullptr;
    SOURCE_CHECK(m_wetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        SOURCE_CHECK(newParentGroup->addGroup(m_wetGroup));
    ApplyFilters();
    UpdateEffectActivity(false);
}

// Appends the units in component order and tells whether the list holds any. The create flag
// concerns script filters alone; built-in filters are created on demand either way. Stop passes
// false so that it makes no script unit just to remove it.
bool AudioSource::GetFilterDSPs(dynamic_array<FMOD::DSP*>& list, bool create)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return false;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Zazav::Component* component = go->GetComponentAtIndex(i);
        FMOD::DSP* dsp = nullptr;
        if (component != nullptr && component->Is<AudioFilter>())
            dsp = static_cast<AudioFilter*>(component)->GetOrCreateDSP();
        else if (component != nullptr && component->Is<MonoBehaviour>())
        {
            auto* behaviour = static_cast<MonoBehaviour*>(component);
            dsp = create ? behaviour->GetOrCreateScriptFilterDSP() : behaviour->GetScriptFilterDSP();
        }
        if (dsp != nullptr)
            list.push_back(dsp);
    }
    return !list.empty();
}

// A filter has one unit: on an object that also carries an active
// listener it runs on the listener's chain, and the source leaves it there.
bool AudioSource::SharesFiltersWithListener() const
{
    GameObject* go = GetGameObjectPtr();
    AudioListener* listener = go != nullptr ? go->QueryComponent<AudioListener>() : nullptr;
    // A listener outside the manager does not count, so its object's filters then go to the
    // source.
    return listener != nullptr && listener->IsAddedToManager();
}

void AudioSource::ApplyFilters()
{
    if (m_wetGroup == nullptr)
        return;
    dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
    if (!SharesFiltersWithListener())
        GetFilterDSPs(dsps, true);
    for (FMOD::DSP* dsp : dsps)
    {
        // This unit is the sound itself, played on a channel by PlayScriptFilter. Moving it into
        // the group's chain would take it away from that channel.
        if (dsp == m_PlayingDSP)
            continue;
        // Each addition becomes the head: the chain runs in component order.
        SOURCE_CHECK(dsp->remove());
        SOURCE_CHECK(m_wetGroup->addDSP(dsp, 0));
    }
    // Comes after the filters because the last addition runs last. On the wet group the
    // spatializer therefore hears the filtered sound, and on the dry group the sound before the
    // filters. Bypassing effects also needs the dry group, as the dry signal then no longer passes
    // through the wet one.
    if (m_SpatializerDSP != nullptr)
    {
        SOURCE_CHECK(m_SpatializerDSP->remove());
        if (m_BypassEffects || !m_SpatializePostEffects)
            SOURCE_CHECK(m_dryGroup->addDSP (m_SpatializerDSP, NULL));
        else
            SOURCE_CHECK(m_wetGroup->addDSP (m_SpatializerDSP, NULL));
    }
}

// True only if no channel is really heard: one audible channel makes it false. A source without
// channels, or a record whose channel is gone, counts as virtual. The cast only gets at ForEach;
// the callback leaves the list unchanged.
bool AudioSource::IsFullyVirtual() const
{
    bool fullyVirtual = true;
    if (SoundChannelInstance* main = m_Channel.Get())
        main->isVirtual(&fullyVirtual);
    const_cast<SoundList<OneShot>&>(m_OneShots).ForEach([&](OneShot* shot) {
        bool isVirtual = true;
        if (SoundChannelInstance* instance = shot->channel.Get())
            instance->isVirtual(&isVirtual);
        fullyVirtual = fullyVirtual && isVirtual;
    });
    return fullyVirtual;
}

void AudioSource::UpdateEffectActivity(bool force)
{
    AudioManager* manager = GetAudioManager();
    const bool virtualize = manager != nullptr && manager->GetVirtualizeEffects();
    if (!force && !virtualize)
        return;
    // With effect virtualization on, the units run only while some channel is audible. With it
    // off, only a forced call gets this far, and it switches them on.
    const bool active = virtualize ? !IsFullyVirtual() : true;
    if (m_SpatializerDSP != nullptr)
        SOURCE_CHECK(m_SpatializerDSP->setActive (active));
    GameObject* go = GetGameObjectPtr();
    // Filters shared with a listener work on the listener's chain, so this source's silence must
    // not switch them off. The spatializer above belongs to the source alone and has been handled
    // by then.
    if (go == nullptr || SharesFiltersWithListener())
        return;
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Zazav::Component* component = go->GetComponentAtIndex(i);
        if (component == nullptr || !component->Is<AudioFilter>())
            continue;
        if (FMOD::DSP* dsp = static_cast<AudioFilter*>(component)->GetOrCreateDSP())
            SOURCE_CHECK(dsp->setActive(active && !m_BypassEffects));
    }
}

// Takes things down in the order of their use: channels, filters, spatializer, then the groups
// they were attached to. Filters that serve a listener on the same object are left alone. The
// pointers end as null, so a second call releases nothing and the next Play builds everything
// again.
void AudioSource::ReleaseGroupsAndEffects()
{
    Stop(true);
    if (GameObject* go = GetGameObjectPtr(); go != nullptr && !SharesFiltersWithListener())
        ReleaseFilterDSPsOf(*go);
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        SOURCE_CHECK(m_SpatializerDSP->release());
    m_SpatializerDSP = nullptr;
    if (m_dryGroup != nullptr)
        SOURCE_CHECK(m_dryGroup->release());
    m_dryGroup = nullptr;
    if (m_wetGroup != nullptr)
        SOURCE_CHECK(m_wetGroup->release());
    m_wetGroup = nullptr;
}

// Without a clip the first filter of the object, a script's, is the sound.
bool AudioSource::PlayScriptFilter()
{
    dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
    if (!GetFilterDSPs(dsps, true))
        return false;
    // Only the first unit in component order is considered: with a low-pass filter placed before
    // the script, FromDSP finds no custom filter and nothing is played.
    AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsps[0]);
    if (filter == nullptr)
    {
        GameObject* go = GetGameObjectPtr();
        LogWarningF("Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).",
                    go != nullptr ? go->GetName() : "");
        return false;
    }
    if (filter->m_OwningListener != nullptr)
    {
        // clang-format off
        LogWarningObjectF(GetInstanceID(), "%s", "GameObject has both an AudioSource and an AudioListener attached. While built-in filters like lowpass are instantiated separately, the custom script DSP filter components may only be used by either the AudioSource or AudioListener at a time. In this case it was attached to the AudioListener first, so it remains connected to this.");
        // clang-format on
        return false;
    }
    filter->m_PlayingSource = this;
    m_PlayingDSP = dsps[0];
    // An earlier ApplyFilters may have put the unit into the wet group's chain; it has to leave
    // that before it can be played on a channel.
    SOURCE_CHECK(m_PlayingDSP->remove());
    AudioManager* manager = GetAudioManager();
    FMOD::Channel* fmodChannel = nullptr;
    // Started paused, so that mode, frequency and the source's settings are in place before
    // anything is heard.
    const FMOD::RESULT played = manager->GetFMODSystem()->playDSP(FMOD::CHANNEL_FREE, m_PlayingDSP, true, &fmodChannel);
    if (played == FMOD::ERR_CHANNEL_ALLOC)
    {
        LogWarningObjectF(GetInstanceID(), "%s", "Ran out of virtual channels. Sound will not be played.");
        return false;
    }
    if (played != FMOD::OK)
    {
        LogErrorF("Sound could not be played. FMOD Error: %s", FMOD::ErrorString(played));
        return false;
    }
    const FMOD::MODE mode = FMOD::LOOP_NORMAL | FMOD::MODE_3D | FMOD::SOFTWARE;
    SOURCE_CHECK(fmodChannel->setMode (mode));
    int samplerate = 0;
    SOURCE_CHECK_TEXT(manager->GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL),
                      "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL)");
    // Runs the channel at the mixer's output rate, so that the unit's output is not resampled.
    SOURCE_CHECK_TEXT(fmodChannel->setFrequency(float(samplerate)), "fmodChannel->setFrequency(samplerate)");
    // No clip stands behind this channel, hence the empty sound handle. The wrapper takes over the
    // kit channel that playDSP has already made.
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannelInstance* main = m_Channel.Get();
    main->SetFMODChannel(fmodChannel);
    main->m_OwnerSource = this;
    return true;
}

// Starts or resumes the main channel. A new channel is created paused, configured and handed to
// the manager together with the requested time; nothing in this method unpauses it. One-shots in
// progress carry on.
void AudioSource::Play(double time)
{
    InstallSourceHooks();
    if (!CanStart())
        return;
    InitializeGroupsAndSpatializer();
    ResumeOutputMixer();
    AudioClip* clip = GetAudioClip();
    if (clip != nullptr && clip->GetLoadState() == SoundHandle::kUnloaded)
        clip->RequestLoad();

    if (SoundChannelInstance* main = m_Channel.Get())
    {
        main->setChannelGroup(m_dryGroup);
        // A channel that still waits for its scheduled start is paused as
        // well, but is restarted: the later of two plays in a frame wins.
        if (main->m_Paused && !m_PendingNode.IsLinked())
        {
            // Resumes where it stands; the schedule is kept.
            ApplyAllParameters();
            m_Paused = false;
            UpdatePauseState();
            return;
        }
        // One-shots survive a restart. If none is running, this call also takes the filters out of
        // the chain.
        Stop(false);
    }
    if (clip == nullptr)
    {
        if (!PlayScriptFilter())
            return;
    }
    else
    {
        // Created paused, because group, volume, pitch and position are still to be set.
        m_Channel = clip->CreateChannel(true);
        if (SoundChannelInstance* created = m_Channel.Get())
            created->m_OwnerSource = this;
    }
    SoundChannelInstance* main = m_Channel.Get();
    if (main == nullptr)
        return;
    main->setChannelGroup(m_dryGroup);
    // Needed again although the groups were connected above, since Stop may have removed the
    // filters. For a played script filter, m_PlayingDSP is set by now, so its unit is skipped.
    ApplyFilters();
    ApplyAllParameters();
    m_Paused = false;
    // A played unit has no position to seek.
    if (m_PlayingDSP == nullptr)
        main->SetPositionPCM(m_SamplePosition);
    // The manager decides when the channel starts. Until then the source counts as pending, which
    // IsPlaying reports as playing.
    if (AudioManager* manager = GetAudioManager())
        manager->ScheduleSource(this, time);
}

// Plays a clip beside whatever the source is already playing, on a channel with its own record and
// volume scale. RemoveChannel frees the record when that channel ends.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    InstallSourceHooks();
    if (!CanStart())
        return;
    InitializeGroupsAndSpatializer();
    ResumeOutputMixer();
    if (clip.GetLoadState() == SoundHandle::kUnloaded)
        clip.RequestLoad();
    OneShot* shot = AudioNew<OneShot>();
    shot->channel = clip.CreateChannel(true);
    SoundChannelInstance* instance = shot->channel.Get();
    if (instance == nullptr)
    {
        // Without a channel nothing would report back later to free the record, so it goes now.
        AudioDelete(shot);
        return;
    }
    instance->m_Flags |= 1u;
    instance->m_OneShotVolumeScale = volumeScale;
    instance->UpdateVolume();
    // One-shots do not follow the source's loop setting; SetLoop repeats this for the ones already
    // running.
    instance->SetLoop(false);
    instance->m_OwnerSource = this;
    ApplyFilters();
    if (m_dryGroup != nullptr)
        instance->setChannelGroup(m_dryGroup);
    FMOD::VECTOR position{};
    if (Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr)
    {
        const Vector3f p = transform->GetPosition();
        position = FMOD::VECTOR{p.x, p.y, p.z};
    }
    const FMOD::VECTOR still{};
    instance->set3DAttributes(&position, &still);
    // The record must be in the list before ApplyAllParameters, which reaches one-shots through
    // that list.
    m_OneShots.PushBack(shot->node);
    ApplyAllParameters();
    UpdateChannel(*instance);
    if (AudioManager* manager = GetAudioManager())
        manager->AddPlayingSource(this);
    // Lifts the pause for the whole source and not just the new shot: UpdatePauseState also visits
    // the main channel, so a paused clip goes on, unless a global pause holds.
    m_Paused = false;
    UpdatePauseState();
}

// Ends the main channel and, if asked, the one-shots, then a played script unit. Filters and the
// manager's entry are dropped only when no one-shot is left.
void AudioSource::Stop(bool stopOneShots)
{
    m_HasScheduledStart = false;
    if (SoundChannelInstance* main = m_Channel.Get())
    {
        // Our own reference goes first so that the report back finds none.
        SoundChannel channel = m_Channel;
        m_Channel = SoundChannel();
        main->m_OwnerSource = nullptr;
        main->Stop();
    }
    m_Channel = SoundChannel();
    if (stopOneShots && !m_OneShots.Empty())
    {
        // Each stop reports back at once and frees its record, so the
        // channels are gathered first.
        SoundChannelStopList stopList(kMemTempAlloc);
        m_OneShots.ForEach([&](OneShot* shot) {
            // A channel already gathered is not added twice. The list holds its own handles, so it
            // stays usable while the records behind it are freed.
            for (const SoundChannel& c : stopList)
                if (c.Get() == shot->channel.Get())
                    return;
            stopList.push_back(shot->channel);
        });
        for (SoundChannel& c : stopList)
            if (SoundChannelInstance* instance = c.Get())
                instance->Stop();
    }
    if (m_PlayingDSP != nullptr)
    {
        SOURCE_CHECK(m_PlayingDSP->remove());
        AudioCustomFilter* filter = nullptr;
        // The filter is looked up in two ways, and its mark is cleared only if both agree, so a
        // unit that no longer belongs to a live filter is not followed to a stale object.
        SOURCE_CHECK(m_PlayingDSP->getUserData((void**)&filter));
        if (AudioCustomFilter* live = AudioCustomFilter::FromDSP(m_PlayingDSP); live != nullptr && live == filter)
            live->m_PlayingSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    // One-shots still sounding need the filters and the manager's updates, so after Stop(false)
    // both stay until a later Stop finds the list empty.
    if (m_OneShots.Empty())
    {
        dynamic_array<FMOD::DSP*> dsps(kMemTempAlloc);
        if (!SharesFiltersWithListener())
            GetFilterDSPs(dsps, false);
        for (FMOD::DSP* dsp : dsps)
            SOURCE_CHECK(dsp->remove());
        if (AudioManager* manager = GetAudioManager())
            manager->RemoveSource(this);
    }
}

// Reached through the hook when a channel ends. Channels are matched by their shared data. For the
// main channel the schedule is cancelled too; for a one-shot the record is unlinked and freed.
// Stop detaches the main channel beforehand, so its own stop finds no match here.
void AudioSource::RemoveChannel(SoundChannelInstance::SharedData* channel)
{
    if (channel == nullptr)
        return;
    if (SoundChannelInstance* main = m_Channel.Get(); main != nullptr && main->GetSharedData() == channel)
    {
        m_Channel = SoundChannel();
        m_HasScheduledStart = false;
        if (AudioManager* manager = GetAudioManager())
            manager->RemoveScheduledSource(this);
        return;
    }
    m_OneShots.ForEach([&](OneShot* shot) {
        SoundChannelInstance* instance = shot->channel.Get();
        if (instance != nullptr && instance->GetSharedData() == channel)
        {
            shot->node.Unlink();
            AudioDelete(shot);
        }
    });
}

void AudioSource::Pause()
{
    m_Paused = true;
    UpdatePauseState();
}

// Combines the source's own pause with the manager's global one and passes the result to each
// channel. Scheduled starts are moved by the length of a global pause, since the clock they are
// measured on runs on meanwhile.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManager();
    const bool globallyPaused = manager != nullptr && manager->IsPausedFor();
    if (manager != nullptr)
    {
        if (globallyPaused)
        {
            // Only the first call within a global pause notes the clock; later calls must not
            // shorten the measured time.
            if (!m_InGlobalPause)
            {
                m_GlobalPauseClock = manager->GetDSPClock();
                m_InGlobalPause = true;
            }
        }
        else if (m_InGlobalPause)
        {
            // If the pause began at tick 48000 and ends at 72000, a start planned for 96000 moves
            // by 24000 to 120000.
            if (m_HasScheduledStart)
                DelayScheduledTimes(manager->GetDSPClock() - m_GlobalPauseClock);
            m_GlobalPauseClock = 0;
            m_InGlobalPause = false;
        }
    }
    const bool paused = globallyPaused || m_Paused;
    ForEachChannel([&](SoundChannelInstance& c) {
        c.m_Paused = paused;
        c.UpdatePauseState();
    });
}

// The kit takes the 64-bit clock as two 32-bit halves: tick 0x100000005 is passed as high 1 and
// low 5. Without a main channel there is nothing to schedule, and the flag stays as it was.
void AudioSource::SetScheduledStartClock(uint64_t dspClock)
{
    if (SoundChannelInstance* main = m_Channel.Get())
    {
        main->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, uint32_t(dspClock >> 32), uint32_t(dspClock));
        m_HasScheduledStart = true;
    }
}

void AudioSource::DelayScheduledTimes(uint64_t ticks)
{
    SoundChannelInstance* main = m_Channel.Get();
    if (main == nullptr)
        return;
    uint32_t hi = 0, lo = 0;
    main->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    // The halves are joined before adding, so that an overflow of the low half carries into the
    // high one.
    const uint64_t start = ((uint64_t(hi) << 32) | lo) + ticks;
    main->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, uint32_t(start >> 32), uint32_t(start));
}

// A pending start or a live one-shot counts as playing as long as the source is not paused.
// Otherwise the main channel decides, and if the kit cannot answer for it, a channel still waiting
// counts as playing.
bool AudioSource::IsPlaying() const
{
    if (m_PendingNode.IsLinked() && !m_Paused)
        return true;
    if (!m_OneShots.Empty() && !m_Paused)
        return true;
    SoundChannelInstance* main = m_Channel.Get();
    if (main == nullptr)
        return false;
    bool playing = false;
    if (main->isPlaying(&playing) != FMOD::OK)
        return main->IsWaiting();
    return playing && !main->m_Paused;
}

float AudioSource::GetTime() const
{
    if (SoundChannelInstance* main = m_Channel.Get())
    {
        uint32_t ms = 0;
        if (main->GetPositionMS(&ms) != FMOD::OK)
            return 0.f;
        return float(ms) * 0.001f;
    }
    // Without a channel this gives the position where the next Play begins: 22050 stored samples
    // at 44100 Hz are 0.5 seconds.
    AudioClip* clip = GetAudioClip();
    if (clip != nullptr && clip->GetFrequency() != 0)
        return float(m_SamplePosition) / float(clip->GetFrequency());
    return 0.f;
}

// Half a second at 48000 Hz becomes sample 24000. Negative and NaN times fail the comparison and
// become 0, as does any time without a clip. The position is stored as well, because Play seeks a
// new channel to it.
void AudioSource::SetTime(float seconds)
{
    uint32_t samples = 0;
    if (AudioClip* clip = GetAudioClip())
    {
        const float product = float(clip->GetFrequency()) * seconds;
        samples = product > 0.f ? uint32_t(product) : 0u;
        if (SoundChannelInstance* main = m_Channel.Get())
            main->SetPositionPCM(samples);
    }
    m_SamplePosition = samples;
}

// Stores the limited volume and works out what each channel plays at. UpdateChannels calls it
// after each pass, as the distance gain may have changed even though the volume has not.
void AudioSource::SetVolume(float value)
{
    m_Volume = value < 0.f ? 0.f : std::min(value, 1.f);
    float volume = m_Volume;
    float gain = 1.f;
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
    {
        // Blends between no attenuation and the full one: an attenuation of 0.25 at blend 0.5
        // gives 0.625.
        gain = (GetDistanceAttenuation() - 1.f) * m_SpatializerData->spatialBlend + 1.f;
        // A spatializer behind the filters gets the gain at its input, so the filters still
        // receive the full level. Otherwise the gain goes into the channel volume, and the input
        // mix is set to 1 so that it is not applied twice.
        if (m_SpatializePostEffects && !m_BypassEffects)
            SetSpatializerGain(gain);
        else
        {
            SetSpatializerGain(1.f);
            volume *= gain;
            gain = 1.f;
        }
    }
    if (m_dryGroup != nullptr)
    {
        // Tells the kit about a gain applied further down the chain, which the channel volumes do
        // not show. It is 1 when the volume already contains the gain.
        const float audibilityFactor = gain;
        SOURCE_CHECK(m_dryGroup->setAudibilityFactor (audibilityFactor));
    }
    // The kit stand-in has no 3D rolloff of its own: without a spatializer
    // the rolloff the kit would ask through RolloffCallback scales the volume.
    ForEachChannel([&](SoundChannelInstance& c) {
        c.m_SourceVolume = volume * m_DistanceGain;
        c.UpdateVolume();
    });
}

void AudioSource::SetSpatializerGain(float gain)
{
    if (m_SpatializerDSP == nullptr)
        return;
    FMOD::DSPConnection* dspCon = nullptr;
    // A spatializer that is not linked yet may have no input; the connection then stays null and
    // the gain is skipped until a later SetVolume.
    SOURCE_CHECK(m_SpatializerDSP->getInput (0, NULL, &dspCon));
    if (dspCon != nullptr)
        SOURCE_CHECK(dspCon->setMix (gain));
}

float AudioSource::GetDistanceAttenuation()
{
    float distance = 0.f;
    if (AudioManager* manager = GetAudioManager())
        if (AudioListener* listener = manager->GetActiveListener())
        {
            const Vector3f p = GetWorldPosition();
            const Vector3f& lp = listener->GetPosition();
            const float dx = p.x - lp.x, dy = p.y - lp.y, dz = p.z - lp.z;
            distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    // Without an active listener the distance is 0. The source's own rolloff is worked out first
    // and handed to the plug-in, whose answer replaces it only when the callback returns 0.
    float attenuation = CalculateRolloff(distance);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr && m_SpatializerData->distanceAttenuationCallback != nullptr)
        if (NativeEffectState* state = GetNativeEffectState(m_SpatializerDSP))
        {
            float out = attenuation;
            if (m_SpatializerData->distanceAttenuationCallback(state, distance, attenuation, &out) == 0)
                attenuation = out;
        }
    return attenuation;
}

// Answers 1, meaning no attenuation, whenever the owner cannot be found. A source with a
// spatializer also gets 1, because SetVolume already applies its attenuation.
float AudioSource::RolloffCallback(FMOD::Channel* channel, float)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != FMOD::OK)
        return 1.f;
    SoundChannelInstance* instance = SoundUserDataGeneric::OwnerOf<SoundChannelInstance>(userData);
    AudioSource* source = instance != nullptr ? instance->m_OwnerSource : nullptr;
    if (source == nullptr || source->m_SpatializerDSP != nullptr)
        return 1.f;
    return source->GetDistanceAttenuation();
}

// Infinite, NaN and, for clips not decoded on load, negative values on compressed data are refused
// with a warning, and the old pitch stays. Other values are passed on without the -3 to 3 limit,
// which CheckConsistency applies.
void AudioSource::SetPitch(float pitch)
{
    if (IsNonFinite(pitch))
    {
        if (std::isinf(pitch))
            LogWarningObjectF(GetInstanceID(), "%s", "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        else
            LogWarningObjectF(GetInstanceID(), "%s", "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    AudioClip* clip = GetAudioClip();
    if (clip != nullptr && pitch < 0.f && clip->GetCompressionFormat() != 0 && clip->m_LoadType != kLoadTypeDecodeOnLoad)
    {
        // clang-format off
        LogWarningObjectF(GetInstanceID(), "%s", "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for AudioClips which are stored in an uncompressed format or will be decompressed at load time.");
        // clang-format on
        return;
    }
    m_Pitch = pitch;
    ForEachChannel([&](SoundChannelInstance& c) {
        c.m_Pitch = m_Pitch;
        c.UpdatePitch();
    });
}

// Stores the setting for later channels and applies it to the main one. One-shots are set to false
// whatever the argument, so they end by themselves and their records are freed.
void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* main = m_Channel.Get())
        main->SetLoop(loop);
    m_OneShots.ForEach([](OneShot* shot) {
        if (SoundChannelInstance* instance = shot->channel.Get())
            instance->SetLoop(false);
    });
}

void AudioSource::SetStereoPan(float pan)
{
    m_Pan2D = std::clamp(pan, -1.f, 1.f);
    // There is no separate pan call: ApplySpatialSettings sends m_Pan2D during the pass.
    UpdateChannels();
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    const int32_t id = clip != nullptr ? clip->GetInstanceID() : 0;
    // Setting the current clip again leaves playback alone. A different one stops everything,
    // one-shots included, before the reference changes.
    if (id == m_AudioClip.GetInstanceID())
        return;
    Stop(true);
    m_AudioClip = PPtr<AudioClip>(id);
}

void AudioSource::SetPriority(int priority)
{
    m_Priority = std::clamp(priority, 0, 256);
    ForEachChannel([&](SoundChannelInstance& c) { c.setPriority(m_Priority); });
}

void AudioSource::SetMute(bool mute)
{
    m_Mute = mute;
    ForEachChannel([&](SoundChannelInstance& c) { c.setMute(mute); });
}

void AudioSource::SetMinDistance(float distance)
{
    m_MinDistance = distance <= 0.f ? 0.f : distance;
    ForEachChannel([&](SoundChannelInstance& c) { c.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetMaxDistance(float distance)
{
    m_MaxDistance = std::max(distance, m_MinDistance);
    ForEachChannel([&](SoundChannelInstance& c) { c.set3DMinMaxDistance(m_MinDistance, m_MaxDistance); });
}

void AudioSource::SetDopplerLevel(float level)
{
    m_DopplerLevel = std::clamp(level, 0.f, 5.f);
    ForEachChannel([&](SoundChannelInstance& c) { c.set3DDopplerLevel(m_DopplerLevel); });
}

// The set-up runs only if the wish and the presence of a unit disagree. When no unit could be
// made, they go on disagreeing, so each further call with true tries again.
void AudioSource::SetSpatialize(bool spatialize)
{
    const bool changed = m_Spatialize != spatialize;
    m_Spatialize = spatialize;
    bool initialized = false;
    if (spatialize != (m_SpatializerDSP != nullptr))
    {
        InitializeGroupsAndSpatializer();
        initialized = true;
    }
    if (initialized || changed)
        TouchConeOrientation();
}

// Writing the cone back makes the kit recompute the channel's 3D state.
void AudioSource::TouchConeOrientation()
{
    FMOD::VECTOR vec{};
    m_OneShots.ForEach([&](OneShot* it) {
        if (SoundChannelInstance* channel = it->channel.Get())
        {
            SOURCE_CHECK_TEXT(channel->get3DConeOrientation(&vec), "(*it)->channel->get3DConeOrientation (&vec)");
            SOURCE_CHECK_TEXT(channel->set3DConeOrientation(&vec), "(*it)->channel->set3DConeOrientation (&vec)");
        }
    });
    if (SoundChannelInstance* main = m_Channel.Get())
    {
        SOURCE_CHECK_TEXT(main->get3DConeOrientation(&vec), "m_Channel->get3DConeOrientation (&vec)");
        SOURCE_CHECK_TEXT(main->set3DConeOrientation(&vec), "m_Channel->set3DConeOrientation (&vec)");
    }
}

// Brings the channels into line with the fields by calling each setter with its own stored value.
// The groups come first so the channels are routed before they are adjusted, and UpdateChannels
// precedes SetVolume because it computes the distance gain.
void AudioSource::ApplyAllParameters()
{
    ConnectGroups();
    SetDopplerLevel(m_DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(m_Priority);
    // The minimum goes first, because SetMaxDistance limits its value against it.
    SetMinDistance(m_MinDistance);
    SetMaxDistance(m_MaxDistance);
    const float pan = std::clamp(m_Pan2D, -1.f, 1.f);
    if (pan != m_Pan2D)
        m_Pan2D = pan;
    UpdateChannels();
    SetVolume(m_Volume);
    SetLoop(m_Loop);
    SetMute(m_Mute);
    SetSpatialize(m_Spatialize);
}

// Without a transform the last known position is returned, which also makes the measured velocity
// zero.
Vector3f AudioSource::GetWorldPosition() const
{
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    return transform != nullptr ? transform->GetPosition() : m_LastPosition;
}

// The physics module is not a dependency of audio: the body is found by its
// class name.
void AudioSource::FindVelocityUpdateMode()
{
    // 0 means not searched yet, 1 means moved by a body and updated in FixedUpdate, 2 means
    // updated in Update. The answer is kept once found. The walk covers the object and its
    // ancestors, since a body on a parent moves the source too.
    m_VelocityUpdateMode = 2;
    const TypeRecord* body = TypeRegistry::FindTypeByName("Rigidbody");
    GameObject* go = GetGameObjectPtr();
    if (body == nullptr || go == nullptr)
        return;
    for (Transform* t = go->QueryComponent<Transform>(); t != nullptr; t = t->GetParent())
        if (GameObject* owner = t->GetGameObjectPtr(); owner != nullptr && owner->QueryComponentByType(body) != nullptr)
        {
            m_VelocityUpdateMode = 1;
            return;
        }
}

void AudioSource::Update()
{
    if (m_VelocityUpdateMode == 0)
        FindVelocityUpdateMode();
    // Of Update and FixedUpdate, exactly one refreshes the channels. Velocity can come from the
    // change of position between passes, so the passes must follow the step in which the object
    // moves.
    if (m_VelocityUpdateMode == 2 && IsAddedToManager())
        UpdateChannels();
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        FindVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1 && IsAddedToManager())
        UpdateChannels();
}

// Curves run over the fraction of MaxDistance: 125 of 500 is evaluated at 0.25. An empty curve
// gives 0, and with a maximum of 0 the first key stands for all distances.
float AudioSource::EvaluateDistanceCurve(AnimationCurve& curve, float distance)
{
    if (curve.GetKeyCount() == 0)
        return 0.f;
    if (m_MaxDistance > 0.f)
        return curve.Evaluate(distance / m_MaxDistance);
    return curve.GetKey(0).value;
}

// Returns a gain from 0 to 1 for the chosen mode. An unknown mode gives 1.
float AudioSource::CalculateRolloff(float distance)
{
    const float lo = m_MinDistance, hi = m_MaxDistance;
    float g = 1.f;
    switch (m_RolloffMode)
    {
        case kRolloffLogarithmic:
        {
            const AudioManager* manager = GetAudioManager();
            const float scale = manager != nullptr ? manager->GetRolloffScale() : 1.f;
            // The scale stretches only the part beyond the minimum distance: with minimum 1,
            // distance 4 and scale 2 the distance counts as 7, and the gain falls from 0.25 to
            // about 0.14.
            if (scale != 1.f && lo < distance)
                distance = lo + (distance - lo) * scale;
            g = lo / std::max(distance, 0.000001f);
            break;
        }
        case kRolloffLinear:
            // With 10 and 110 as limits, distance 60 gives 0.5. Distances outside the limits leave
            // the range 0 to 1 and are cut off below.
            g = hi - lo > 0.f ? (hi - distance) / (hi - lo) : 1.f;
            break;
        case kRolloffCustom:
            g = hi > 0.f && m_RolloffCustomCurve.GetKeyCount() != 0 ? m_RolloffCustomCurve.Evaluate(distance / hi) : 1.f;
            break;
        default:
            break;
    }
    // Has to come before the clamp, which would let a NaN through.
    if (std::isnan(g))
        return 0.f;
    return std::clamp(g, 0.f, 1.f);
}

// Converts a mix factor to hundredths of a decibel: 0.5 gives -602 and 1 gives 0. The stretch from
// 1 to 1.1 is linear instead and reaches 1000, where it is capped.
int AudioSource::ReverbRoomLevel(float mix)
{
    if (mix > 1.1f)
        return int((1.1f - 1.f) * 10000.f);
    if (mix > 1.f)
        return int((mix - 1.f) * 10000.f);
    if (mix > 0.f)
        return int(std::log10(mix) * 2000.f);
    return -10000; // also NaN
}

// Maps 0 to 1 linearly onto 10 to 22000 Hz, so 0.5 gives 11005. Values outside that range stop at
// its ends.
float AudioSource::LowPassCutoff(float level)
{
    return level < 0.f ? 10.f : std::min(level, 1.f) * 21990.f + 10.f;
}

float AudioSource::DopplerPitch(const Vector3f& position, const Vector3f& velocity, float blend) const
{
    AudioManager* manager = GetAudioManager();
    AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    if (listener == nullptr || !(blend > 0.f) || !(m_DopplerLevel > 0.f))
        return 1.f;
    const Vector3f& lp = listener->GetPosition();
    const Vector3f& lv = listener->GetVelocity();
    const Vector3f d(position.x - lp.x, position.y - lp.y, position.z - lp.z);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Vector3f rv(velocity.x - lv.x, velocity.y - lv.y, velocity.z - lv.z);
    // The relative velocity along the line from listener to source, positive when they move apart.
    // At distance zero there is no direction, so it counts as 0.
    const float v = length > 0.f ? (rv.x * d.x + rv.y * d.y + rv.z * d.z) / length : 0.f;
    const float k = manager->GetDopplerFactor() * m_DopplerLevel;
    // 340 is the speed of sound in units per second. Moving apart at 34 with factor 1 gives 306 /
    // 340 = 0.9, which a blend of 0.5 softens to 0.95. The floor keeps the pitch positive at
    // extreme speeds.
    const float p = std::max((340.f - k * v) / 340.f, 0.000001f);
    return (1.f - blend) + blend * p;
}

void AudioSource::ApplyLowPassByDistance(float distance)
{
    GameObject* go = GetGameObjectPtr();
    AudioLowPassFilter* lowPass = go != nullptr ? go->QueryComponent<AudioLowPassFilter>() : nullptr;
    // A filter without a curve of its own keeps its fixed cutoff; only a curve makes it follow the
    // distance.
    if (lowPass == nullptr || lowPass->GetCustomCutoffCurve().GetKeyCount() == 0)
        return;
    const float cutoff = LowPassCutoff(EvaluateDistanceCurve(lowPass->GetCustomCutoffCurve(), distance));
    if (FMOD::DSP* dsp = lowPass->GetDSP())
        SOURCE_CHECK(dsp->setParameter(0, cutoff));
}

// Sends blend, spread and pan to the channel and copies them to the spatializer's data. It also
// leaves the distance gain in m_DistanceGain for SetVolume and returns the blend for the Doppler
// step.
float AudioSource::ApplySpatialSettings(SoundChannelInstance& channel, float distance)
{
    const float spatialBlendLevel = std::clamp(EvaluateDistanceCurve(m_PanLevelCustomCurve, distance), 0.f, 1.f);
    const float spread = std::clamp(EvaluateDistanceCurve(m_SpreadCustomCurve, distance), 0.f, 1.f);
    const float stereoPan = std::clamp(m_Pan2D, -1.f, 1.f);
    // A spatializer does the panning itself.
    if (m_SpatializerDSP != nullptr)
    {
        SOURCE_CHECK_TEXT(channel.set3DPanLevel(0.0f), "channel->set3DPanLevel(0.0f)");
        SOURCE_CHECK_TEXT(channel.set3DSpread(spread * 360.0f), "channel->set3DSpread(spread * 360.0f)");
        SOURCE_CHECK_TEXT(channel.setPan(0.0f), "channel->setPan(0.0f)");
    }
    else
    {
        SOURCE_CHECK_TEXT(channel.set3DPanLevel(spatialBlendLevel), "channel->set3DPanLevel(spatialBlendLevel)");
        SOURCE_CHECK_TEXT(channel.set3DSpread(spread * 360.0f), "channel->set3DSpread(spread * 360.0f)");
        SOURCE_CHECK_TEXT(channel.setPan(stereoPan), "channel->setPan(stereoPan)");
    }
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->spatialBlend = spatialBlendLevel;
        m_SpatializerData->spread = spread * 360.f;
        m_SpatializerData->stereoPan = stereoPan;
    }
    // Full blend takes the whole rolloff and blend 0 none of it: a rolloff of 0.2 gives 0.2 and 1.
    // With a spatializer it stays 1, because SetVolume gets that attenuation from
    // GetDistanceAttenuation.
    m_DistanceGain = m_SpatializerDSP != nullptr ? 1.f : 1.f + (CalculateRolloff(distance) - 1.f) * spatialBlendLevel;
    return spatialBlendLevel;
}

void AudioSource::ApplyReverbZoneMix(SoundChannelInstance& channel, float distance)
{
    FMOD::REVERB_CHANNELPROPERTIES props{};
    // The present properties are read first, so that writing them back changes the room level
    // alone. Sources with spatializer data or with BypassReverbZones send -10000.
    SOURCE_CHECK_TEXT(channel.getReverbProperties(&props), "channel->getReverbProperties (&props)");
    props.Room = m_SpatializerData != nullptr || m_BypassReverbZones
                     ? -10000
                     : ReverbRoomLevel(EvaluateDistanceCurve(m_ReverbZoneMixCustomCurve, distance));
    SOURCE_CHECK_TEXT(channel.setReverbProperties(&props), "channel->setReverbProperties(&props)");
}

void AudioSource::ApplyDopplerPitch(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity,
                                    float blend)
{
    // Kept apart from the channel's m_Pitch, so that SetPitch and the Doppler shift do not
    // overwrite each other.
    channel.m_DopplerPitch = DopplerPitch(position, velocity, blend);
    channel.UpdatePitch();
}

void AudioSource::UpdateSpatializerMatrices()
{
    if (m_SpatializerDSP == nullptr || m_SpatializerData == nullptr)
        return;
    // Starts as the identity, which is what the plug-in gets if the object has no transform.
    Matrix4x4f source;
    source.SetIdentity();
    GameObject* go = GetGameObjectPtr();
    if (Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr)
        transform->GetLocalToWorldMatrix(source);
    std::memcpy(m_SpatializerData->sourceMatrix, source.m_Data, sizeof source.m_Data);
    AudioManager* manager = GetAudioManager();
    AudioListener* listener = manager != nullptr ? manager->GetActiveListener() : nullptr;
    std::memcpy(m_SpatializerData->listenerMatrix, listener != nullptr ? listener->GetWorldToLocalMatrix().m_Data : source.m_Data,
                sizeof source.m_Data);
}

void AudioSource::UpdateChannel(SoundChannelInstance& channel)
{
    // With no movement measured, the Doppler shift here reflects only the listener's velocity.
    UpdateChannel(channel, GetWorldPosition(), Vector3f(0, 0, 0));
}

void AudioSource::UpdateChannel(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity)
{
    bool playing = false;
    // The channel's kit handle is no longer valid, so the calls below would have nothing to act
    // on.
    if (channel.isPlaying(&playing) == FMOD::ERR_INVALID_HANDLE)
        return;
    const FMOD::VECTOR kp{position.x, position.y, position.z}, kv{velocity.x, velocity.y, velocity.z};
    channel.set3DAttributes(&kp, &kv);
    float distance = 0.f;
    if (AudioManager* manager = GetAudioManager())
        if (AudioListener* listener = manager->GetActiveListener())
        {
            const Vector3f& lp = listener->GetPosition();
            const float dx = position.x - lp.x, dy = position.y - lp.y, dz = position.z - lp.z;
            distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        }
    // The order matters for the blend, which ApplySpatialSettings returns and the Doppler step
    // uses. Volume is not sent here: UpdateChannels does it once after all channels.
    ApplyLowPassByDistance(distance);
    // The spatial blend is the pan-level curve's: evaluated once for both.
    const float blend = ApplySpatialSettings(channel, distance);
    ApplyReverbZoneMix(channel, distance);
    ApplyDopplerPitch(channel, position, velocity, blend);
    UpdateSpatializerMatrices();
}

// A rigid body on the object itself gives its own velocity (through the
// physics module's interface: audio does not link physics).
Vector3f AudioSource::GetVelocity(const Vector3f& position) const
{
    GameObject* go = GetGameObjectPtr();
    // The type is looked up by name only when a physics module is there.
    IPhysics* physics = GetIPhysics();
    const TypeRecord* body = physics != nullptr && go != nullptr ? TypeRegistry::FindTypeByName("Rigidbody") : nullptr;
    if (body != nullptr)
        if (Zazav::Component* rigidbody = go->QueryComponentByType(body))
            // Rigidbody derives from Component alone: the same address.
            return physics->GetRigidbodyVelocity(*reinterpret_cast<Rigidbody*>(rigidbody));
    const TimeManager* time = GetTimeManagerPtr();
    const float inverseDelta = time != nullptr ? time->GetInvDeltaTime() : 0.f;
    // The distance moved since the last pass times the inverse frame time: 0.5 units in 0.02
    // seconds make 25 units per second. Without a time manager the result is zero.
    return Vector3f((position.x - m_LastPosition.x) * inverseDelta, (position.y - m_LastPosition.y) * inverseDelta,
                    (position.z - m_LastPosition.z) * inverseDelta);
}

// The velocity is measured once per pass, so that every channel of the
// source, one-shots included, sees the same movement.
void AudioSource::UpdateChannels()
{
    const Vector3f position = GetWorldPosition();
    const Vector3f velocity = GetVelocity(position);
    ForEachChannel([&](SoundChannelInstance& c) { UpdateChannel(c, position, velocity); });
    // Overwritten only now, since GetVelocity above compares against the previous position.
    m_LastPosition = position;
    // Follows the loop because that refreshed the distance gain and the spatializer's blend, which
    // the volume depends on.
    SetVolume(m_Volume);
}

// The lambdas capture nothing and so convert to the table's plain function pointers. A member
// added to the table needs a line here, or it stays null.
void InstallAudioScriptingServices()
{
    AudioScriptingServices s;
    s.play = [](AudioSource& source, double time) { source.Play(time); };
    s.getClipLength = [](const AudioClip& clip) { return clip.GetLength(); };
    s.playOneShot = [](AudioSource& source, AudioClip& clip, float scale) { source.PlayOneShot(clip, scale); };
    s.stop = [](AudioSource& source, bool oneShots) { source.Stop(oneShots); };
    s.pause = [](AudioSource& source) { source.Pause(); };
    s.isPlaying = [](const AudioSource& source) { return source.IsPlaying(); };
    s.getTime = [](const AudioSource& source) { return source.GetTime(); };
    s.setTime = [](AudioSource& source, float seconds) { source.SetTime(seconds); };
    s.setVolume = [](AudioSource& source, float volume) { source.SetVolume(volume); };
    s.setPitch = [](AudioSource& source, float pitch) { source.SetPitch(pitch); };
    s.setLoop = [](AudioSource& source, bool loop) { source.SetLoop(loop); };
    s.setStereoPan = [](AudioSource& source, float pan) { source.SetStereoPan(pan); };
    s.setAudioClip = [](AudioSource& source, AudioClip* clip) { source.SetAudioClip(clip); };
    s.getAudioClip = [](const AudioSource& source) { return source.GetAudioClip(); };
    SetAudioScriptingServices(s);
}
