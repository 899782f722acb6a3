/*
 * Builds and drives the live FMOD graph of one mixer from its constant. Create makes a channel
 * group per mixer group, a unit per effect where it can and the wet and dry paths, then runs a
 * first Update. Update blends the snapshot values, lays the overrides on top and sends the kit
 * just the parameters that differ from the last applied ones. Snapshot and override calls change
 * stored state and are heard at the next Update, while mute, bypass and suspend calls act at once.
 * Release takes the graph down before it frees the memory the units point into.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>

#include "Runtime/Audio/AudioNativeEffects.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
const char* const kRuntimeFile = "Runtime/Audio/mixer/audiomixerruntime";
// Doubles as "nothing applied yet" in appliedValues and "no override" in overrides, so an override
// of minus infinity is the same as a cleared one.
const float kNoValue = -std::numeric_limits<float>::infinity();
// clang-format off
#define MIXER_PLUGIN_NOT_FOUND "Audio effect %s could not be found. Check that the project contains the correct native audio plugin libraries and that the importer settings are set up correctly."
// clang-format on

// Kit failures go to the console and the step goes on.
#define MIXER_CHECK(call)                                                                                             \
    do                                                                                                                \
    {                                                                                                                 \
        FMOD::RESULT mixerResult_ = (call);                                                                           \
        if (mixerResult_ != FMOD::OK)                                                                                 \
            PrintConsole("FMOD error in %s line %d: code=%s (%d)\n", kRuntimeFile, __LINE__, FMOD::ErrorString(mixerResult_), \
                         int(mixerResult_));                                                                          \
    } while (0)

// Answers for the built-in types alone. Whether a plug-in takes a side chain depends on a flag in
// its definition, which Create looks up itself.
bool ConsumesSideChain(int32_t type)
{
    return type == kMixerEffectDuckVolume || type == kMixerEffectReceive;
}

FMOD::DSP* CreateUnitFrom(const NativeEffectDefinition& definition, FMOD::System* system, void* effectData, float* sideChain)
{
    // The unit keeps its own reference to the definition record.
    NativeEffectEntry entry(definition);
    return CreateNativeEffectDSP(entry, system, effectData, sideChain);
}

// Takes the effect's wet level f as linear gain, not dB. The effect array entry and the constant's
// entry share index i, and the effect must name an existing group.
void ApplyBypassRule(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t i, float f)
{
    const EffectConstant& e = constant.effects[i];
    MixerEffectRuntime& r = runtime.effects[i];
    if (r.unit == nullptr)
        return;
    const bool flagged = f == 0.f || constant.groups[e.groupConstantIndex].bypassEffects || e.bypass;
    // Kit effects and plug-ins (types from 0 up) follow all three reasons for bypass. A send is
    // bypassed at level 0 alone: with f = 0.5 in a group that bypasses its effects it keeps
    // feeding its target. Duck volume, receive and attenuation are not bypassed here, since the
    // group's gain or side chain depends on them.
    const bool bypass = flagged && (e.type >= 0 || (f == 0.f && e.type == kMixerEffectSend));
    bool current = false;
    MIXER_CHECK(r.unit->getBypass(&current));
    // The kit is written to just on a real change, because this runs again whenever a wet level
    // moves.
    if (current != bypass)
        MIXER_CHECK(r.unit->setBypass(bypass));
}
} // namespace

float MixerDBToGain(float dB)
{
    // The negated test sends -80 dB itself, everything below it and NaN to exact silence, which
    // the tests for f == 0 in the bypass rule rely on.
    if (!(dB > -80.f))
        return 0.f;
    // A gain is 10^(dB/20), computed as a power of two: -20 dB gives 2^(-1 * 3.323), about 0.1,
    // and 0 dB gives about 1.
    return MixerFastExp2(dB * 0.05f * 3.3229959f);
}

// Blends from start s to target t at progress p, which Update keeps at 1 or below. From -80 to 0
// at p = 0.25, linear gives -60, smooth step (factor 0.15625) -67.5, squared (0.0625) -75 and
// square root (0.5) -40.
float MixerTransitionValue(uint32_t type, float s, float t, float p)
{
    // Equal ends return the exact target whatever the curve, so a value that does not move picks
    // up no rounding and is not flagged as changed.
    if (s == t)
        return t;
    switch (type)
    {
    case kMixerTransitionLinear: return s + p * (t - s);
    case kMixerTransitionSmoothStep:
    {
        const float c = std::clamp(p, 0.f, 1.f);
        return s + (3.f * c * c - 2.f * c * c * c) * (t - s);
    }
    case kMixerTransitionSquared: return s + p * p * (t - s);
    case kMixerTransitionSquareRoot: return s + std::sqrt(p) * (t - s);
    // The two jumps differ in when they switch: at start takes the target as soon as there is any
    // progress, at end holds s until p reaches 1.
    case kMixerTransitionJumpAtStart: return p > 1e-9f ? t : s;
    case kMixerTransitionJumpAtEnd: return p < 1.f ? s : t;
    default: return 0.f;
    }
}

int AudioMixerRuntime::FindGroupIndex(const AudioMixerConstant& constant, const GUID& guid)
{
    for (uint32_t i = 0; i < constant.groupCount; ++i)
        if (constant.groupGUIDs[i].value == guid)
            return int(i);
    return -1;
}

// Matches a plug-in type to a registered effect by name, comparing at most 32 characters. The list
// is refreshed on each call, and null means that the constant has no such name or that no
// registered effect bears it.
NativeEffectEntry* AudioMixerRuntime::FindPluginDefinition(const AudioMixerConstant& constant, int32_t type)
{
    const char* name = AudioMixerConstant::PluginEffectName(constant, type);
    if (name == nullptr)
        return nullptr;
    int count = 0;
    NativeEffectEntry** entries = RefreshNativeEffects(count);
    for (int i = 0; i < count; ++i)
        if (entries[i]->record != nullptr && std::strncmp(entries[i]->record->definition.name, name, 32) == 0)
            return entries[i];
    return nullptr;
}

// The order of the steps matters: groups first, then side-chain slices, units, meters, dry paths,
// values and last the first Update. The runtime keeps a pointer to the constant, so the constant
// must outlive it.
AudioMixerRuntime* AudioMixerRuntime::Create(const AudioMixerConstant& constant, FMOD::System* system,
                                             zuzuvoz::memory::Allocator& allocator, int startSnapshotIndex, bool suspendEnabled)
{
    using zuzuvoz::NewBlockArray;
    AudioMixerRuntime* r = zuzuvoz::NewBlock<AudioMixerRuntime>(allocator);
    r->constant = &constant;
    r->groupCount = constant.groupCount;
    r->effectCount = constant.effectCount;
    r->groupChannelGroups = NewBlockArray<FMOD::ChannelGroup*>(r->groupCount, allocator);
    r->groupMeterUnits = NewBlockArray<FMOD::DSP*>(r->groupCount, allocator);
    r->embeddedFaderStates = NewBlockArray<MixerFaderState>(r->groupCount, allocator);
    r->meterStates = NewBlockArray<MixerFaderState>(r->groupCount, allocator);
    r->groupMutedFlags = NewBlockArray<uint8_t>(r->groupCount, allocator);
    r->effects = NewBlockArray<MixerEffectRuntime>(r->effectCount, allocator);

    MIXER_CHECK(system->createChannelGroup("MuteGroup", &r->muteGroup));
    if (r->muteGroup != nullptr)
        MIXER_CHECK(r->muteGroup->setMute(true));

    int rate = 48000, outputChannels = 8;
    if (system->getSoftwareFormat(&rate, nullptr, &outputChannels, nullptr, nullptr, nullptr) != FMOD::OK)
    {
        // A failed call may have written one of the two values already, so both go back to their
        // defaults.
        rate = 48000;
        outputChannels = 8;
    }
    unsigned bufferLength = 0;
    MIXER_CHECK(system->getDSPBufferSize(&bufferLength, nullptr));
    r->sampleRate = uint32_t(rate);

    for (uint32_t i = 0; i < r->groupCount; ++i)
    {
        const char* name = AudioMixerConstant::NameAt(constant.groupNameBuffer.Get(), constant.groupNameBufferSize, i);
        MIXER_CHECK(system->createChannelGroup(name != nullptr ? name : "", &r->groupChannelGroups[i]));
        // Each group's meter starts out as the unit that applies the volume. An attenuation effect
        // in the group takes this duty over further down.
        r->meterStates[i].flags.fetch_or(kMixerFaderApplyGain);
        if (i == 0)
            InitializeMixerFaderState(r->meterStates[0], float(rate));
    }
    // Silent until the mixer connects its output.
    if (r->muteGroup != nullptr && r->groupChannelGroups[0] != nullptr)
        MIXER_CHECK(r->muteGroup->addGroup(r->groupChannelGroups[0]));
    // Parents are linked in a second pass because a parent's index may be higher than its child's.
    // Group 0 is the master and has no parent to join.
    for (uint32_t i = 1; i < r->groupCount; ++i)
    {
        FMOD::ChannelGroup* parent = r->groupChannelGroups[constant.groups[i].parentConstantIndex];
        if (parent != nullptr && r->groupChannelGroups[i] != nullptr)
            MIXER_CHECK(parent->addGroup(r->groupChannelGroups[i]));
    }

    // Side-chain slices, one per consumer in effect order.
    r->sideChainSliceLength = bufferLength * uint32_t(std::max(outputChannels, 1));
    // The product is taken in size_t. With a 1024-sample buffer, 8 channels and 2 side-chain
    // buffers, a slice is 8192 floats and the pool 16384. A failed buffer size query leaves the
    // length 0, so there is no pool and no effect gets a slice.
    const size_t poolFloats = size_t(constant.numSideChainBuffers) * r->sideChainSliceLength;
    r->sideChainPool = poolFloats != 0 ? NewBlockArray<float>(uint32_t(poolFloats), allocator) : nullptr;
    uint32_t nextSlice = 0;
    for (uint32_t i = 0; i < r->effectCount; ++i)
    {
        const int32_t type = constant.effects[i].type;
        bool consumer = ConsumesSideChain(type);
        // A plug-in that cannot be found is no consumer and uses up no slice.
        if (type >= kMixerEffectFirstPlugin)
            if (NativeEffectEntry* entry = FindPluginDefinition(constant, type))
                consumer = entry->record != nullptr && (entry->record->definition.flags & kNativeEffectSideChainTarget);
        // More consumers than buffers: the rest go without one.
        if (consumer && nextSlice < constant.numSideChainBuffers && r->sideChainPool != nullptr)
            r->effects[i].sideChainBuffer = r->sideChainPool + size_t(nextSlice++) * r->sideChainSliceLength;
    }

    // Runs after all slices are handed out, so a send can find its target's buffer even when the
    // target comes later in the array. The built-in units receive the address of their effect
    // record or fader state, so these arrays must stay in place while the units live.
    for (uint32_t i = 0; i < r->effectCount; ++i)
    {
        const EffectConstant& e = constant.effects[i];
        MixerEffectRuntime& fx = r->effects[i];
        FMOD::ChannelGroup* group = r->groupChannelGroups[e.groupConstantIndex];
        int kitType = 1;
        bool bypassFirst = true;
        switch (e.type)
        {
        case kMixerEffectDuckVolume:
            fx.unit = CreateUnitFrom(GetDuckVolumeDefinition(), system, &fx, fx.sideChainBuffer);
            break;
        case kMixerEffectReceive:
            fx.unit = CreateUnitFrom(GetReceiveDefinition(), system, &fx, fx.sideChainBuffer);
            break;
        case kMixerEffectSend:
        {
            const uint32_t target = e.sendTargetEffectIndex;
            // A send without a target that owns a slice gets no unit and logs nothing. The later
            // loops pass over effects whose unit is null.
            if (target == kMixerNoIndex || target >= r->effectCount || r->effects[target].sideChainBuffer == nullptr)
                continue;
            fx.sideChainBuffer = r->effects[target].sideChainBuffer;
            fx.unit = CreateUnitFrom(GetSendDefinition(), system, &fx, fx.sideChainBuffer);
            break;
        }
        case kMixerEffectAttenuation:
        {
            MixerFaderState& state = r->embeddedFaderStates[e.groupConstantIndex];
            InitializeMixerFaderState(state, float(rate));
            state.flags.fetch_or(kMixerFaderApplyGain);
            // The volume now acts where the attenuation effect sits in the chain. Clearing the
            // flag on the meter state keeps the gain from being applied twice.
            r->meterStates[e.groupConstantIndex].flags.fetch_and(~uint32_t(kMixerFaderApplyGain));
            fx.unit = CreateUnitFrom(GetEmbeddedFaderDefinition(), system, &state, nullptr);
            break;
        }
        default:
            bypassFirst = false;
            if (e.type >= kMixerEffectFirstPlugin)
            {
                kitType = 0;
                NativeEffectEntry* entry = FindPluginDefinition(constant, e.type);
                const char* name = AudioMixerConstant::PluginEffectName(constant, e.type);
                if (entry == nullptr)
                {
                    LogErrorF(MIXER_PLUGIN_NOT_FOUND,
                              name != nullptr ? name : "");
                    // The mixer is still built, with this one effect left out of its group.
                    continue;
                }
                fx.unit = CreateNativeEffectDSP(*entry, system, nullptr, fx.sideChainBuffer);
                if (fx.unit == nullptr)
                    LogErrorF(MIXER_PLUGIN_NOT_FOUND,
                              entry->record != nullptr ? entry->record->definition.name : name);
            }
            else
            {
                // The mixing unit, type -1, becomes kit type 1, and the kit's own types 1 to 999
                // pass through unchanged.
                kitType = e.type == kMixerEffectMixingUnit ? 1 : e.type;
                FMOD::DSP* dsp = nullptr;
                if (system->createDSPByType(FMOD::DSP_TYPE(kitType), &dsp) != FMOD::OK)
                    dsp = nullptr;
                if (dsp == nullptr)
                    LogErrorF("Could not initialise internal audio effect");
                fx.unit = dsp;
            }
            break;
        }
        if (fx.unit == nullptr)
        {
            // The number logged is the kit type, not the constant's type: 1 for the built-in units
            // and 0 for a plug-in.
            LogErrorF("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n",
                      kitType);
            continue;
        }
        // Built-in units join the chain bypassed and are switched on together once the values are
        // ready.
        if (bypassFirst)
            MIXER_CHECK(fx.unit->setBypass(true));
        if (group != nullptr)
            MIXER_CHECK(group->addDSP(fx.unit, nullptr));
    }

    for (uint32_t i = 0; i < r->groupCount; ++i)
    {
        // The master gets a meter in any case, as its level decides on suspending. Another group
        // needs one just while its meter state still applies the gain, that is, when it has no
        // attenuation effect.
        if (i != 0 && !(r->meterStates[i].flags.load() & kMixerFaderApplyGain))
            continue;
        FMOD::DSP* meter = CreateUnitFrom(GetVUFaderDefinition(), system, &r->meterStates[i], nullptr);
        r->groupMeterUnits[i] = meter;
        if (meter == nullptr)
            continue;
        MIXER_CHECK(meter->setBypass(true));
        if (r->groupChannelGroups[i] != nullptr)
            MIXER_CHECK(r->groupChannelGroups[i]->addDSP(meter, nullptr));
    }

    for (uint32_t i = 0; i < r->effectCount; ++i)
    {
        const EffectConstant& e = constant.effects[i];
        MixerEffectRuntime& fx = r->effects[i];
        fx.level = fx.unit != nullptr ? 1.f : 0.f;
        // Duck volume, receive, send and effects without a wet level get no dry path, so both
        // connections stay null and Update skips them.
        if (fx.unit == nullptr || e.type == kMixerEffectDuckVolume || e.type == kMixerEffectReceive || e.type == kMixerEffectSend ||
            e.wetMixLevelIndex == kMixerNoIndex)
            continue;
        FMOD::DSP* fed = nullptr;
        FMOD::DSPConnection* wet = nullptr;
        FMOD::DSPConnection* dry = nullptr;
        // The unit's existing output becomes the wet path, and the dry connection carries the
        // signal around the unit. This waits until all units and meters have been added, so the
        // output found is that of the finished chain.
        MIXER_CHECK(fx.unit->getOutput(0, &fed, &wet));
        MIXER_CHECK(fx.unit->addDryConnection(&dry));
        fx.wetConnection = wet;
        fx.dryConnection = dry;
    }

    // With 3 snapshots, an index of 7 becomes 2 and -1 becomes 0. Without snapshots the result is
    // 0.
    r->targetSnapshot = std::clamp(startSnapshotIndex, 0, int(std::max<uint32_t>(constant.snapshotCount, 1)) - 1);
    r->parameterCount = constant.GetParameterCount();
    r->startValues = NewBlockArray<float>(r->parameterCount, allocator);
    r->currentValues = NewBlockArray<float>(r->parameterCount, allocator);
    r->appliedValues = NewBlockArray<float>(r->parameterCount, allocator);
    r->changedFlags = NewBlockArray<uint8_t>(r->parameterCount, allocator);
    r->overrideCount = constant.exposedParameterCount;
    r->overrides = NewBlockArray<float>(r->overrideCount, allocator);
    for (uint32_t i = 0; i < r->parameterCount; ++i)
    {
        // No finite value equals minus infinity, so the first Update sees each parameter as
        // changed and sends it to the kit.
        r->appliedValues[i] = kNoValue;
        r->startValues[i] = constant.snapshots[0].values[i];
    }
    for (uint32_t i = 0; i < r->overrideCount; ++i)
        r->overrides[i] = kNoValue;
    r->progress = 1.f;
    r->duration = 0.f;

    for (uint32_t i = 0; i < r->effectCount; ++i)
        if (r->effects[i].unit != nullptr)
            MIXER_CHECK(r->effects[i].unit->setBypass(false));
    for (uint32_t i = 0; i < r->groupCount; ++i)
        if (r->groupMeterUnits[i] != nullptr)
            MIXER_CHECK(r->groupMeterUnits[i]->setBypass(false));
    // Without this flag Update never suspends the mixer, though it still wakes it.
    if (suspendEnabled && r->groupCount != 0)
        r->meterStates[0].flags.fetch_or(kMixerFaderMeasureLevel);
    // A duration of 0 puts progress at 1, so the start snapshot applies at once, without a blend.
    // The very high threshold lets a new, idle mixer suspend right here if measuring is on and its
    // countdown is 0.
    Update(constant, *r, system, 0.f, 10000.f);
    return r;
}

// The order is fixed: blend, overrides, change flags, kit calls, then the copy to appliedValues.
// The flags must be computed after the overrides and before that copy, or changes would be missed.
void AudioMixerRuntime::Update(const AudioMixerConstant& constant, AudioMixerRuntime& r, FMOD::System*, float deltaTime,
                               float suspendThreshold)
{
    // A step of 0.5 s in a 2 s transition adds 0.25. A duration of 0 or less completes at once and
    // avoids the division.
    r.progress = r.duration <= 0.f ? 1.f : std::min(r.progress + deltaTime / r.duration, 1.f);
    const SnapshotConstant& target = constant.snapshots[r.targetSnapshot];
    for (uint32_t i = 0; i < r.parameterCount; ++i)
        r.currentValues[i] = MixerTransitionValue(target.defaultTransitionType, r.startValues[i], target.values[i], r.progress);
    // Parameters with a curve of their own are computed again and replace the default result. If
    // an index is listed twice, the last entry stands.
    for (uint32_t k = 0; k < target.transitionCount; ++k)
    {
        const uint32_t i = target.transitionIndices[k];
        if (i < r.parameterCount)
            r.currentValues[i] = MixerTransitionValue(target.transitionTypes[k], r.startValues[i], target.values[i], r.progress);
    }
    // An override replaces the blended value, while the transition runs on underneath. Once
    // cleared, the parameter goes to wherever the blend has got to.
    for (uint32_t k = 0; k < r.overrideCount; ++k)
        if (r.overrides[k] != kNoValue)
            r.currentValues[constant.exposedParameterIndices[k]] = r.overrides[k];
    for (uint32_t i = 0; i < r.parameterCount; ++i)
        r.changedFlags[i] = r.currentValues[i] != r.appliedValues[i];

    for (uint32_t g = 0; g < r.groupCount; ++g)
    {
        const GroupConstant& group = constant.groups[g];
        FMOD::ChannelGroup* cg = r.groupChannelGroups[g];
        if (r.changedFlags[group.volumeIndex])
        {
            const float gain = MixerDBToGain(r.currentValues[group.volumeIndex]);
            // The gain goes to whichever state holds the apply flag: the embedded fader in a group
            // with an attenuation effect, the meter in the others. The fader unit does the
            // scaling, so the kit group is told the gain just as an audibility factor.
            for (MixerFaderState* state : {&r.meterStates[g], &r.embeddedFaderStates[g]})
                if (state->flags.load(std::memory_order_relaxed) & kMixerFaderApplyGain)
                {
                    state->targetGain.store(gain, std::memory_order_relaxed);
                    if (cg != nullptr)
                        MIXER_CHECK(cg->setAudibilityFactor(gain));
                }
        }
        if (r.changedFlags[group.pitchIndex] && cg != nullptr)
            MIXER_CHECK(cg->setPitch(r.currentValues[group.pitchIndex]));
    }

    for (uint32_t i = 0; i < r.effectCount; ++i)
    {
        const EffectConstant& e = constant.effects[i];
        MixerEffectRuntime& fx = r.effects[i];
        if (e.wetMixLevelIndex == kMixerNoIndex || !r.changedFlags[e.wetMixLevelIndex] || fx.unit == nullptr)
            continue;
        const float f = MixerDBToGain(r.currentValues[e.wetMixLevelIndex]);
        fx.level.store(f, std::memory_order_relaxed);
        if (fx.wetConnection != nullptr)
            MIXER_CHECK(static_cast<FMOD::DSPConnection*>(fx.wetConnection)->setMix(f));
        if (fx.dryConnection != nullptr)
        {
            // A previous effect with a dry path of its own already passes the
            // dry signal on at its own level: this one adds only its share of it.
            float factor = 1.f;
            if (e.prevEffectIndex != kMixerNoIndex && e.prevEffectIndex < r.effectCount &&
                r.effects[e.prevEffectIndex].dryConnection != nullptr)
                factor = r.effects[e.prevEffectIndex].level.load(std::memory_order_relaxed);
            // At a wet level of -20 dB, f is about 0.1 and the dry share 0.9. If the previous
            // effect has a dry path and a level of 0.5, the dry mix becomes 0.45.
            MIXER_CHECK(static_cast<FMOD::DSPConnection*>(fx.dryConnection)->setMix((1.f - f) * factor));
        }
        ApplyBypassRule(constant, r, i, f);
    }

    for (uint32_t i = 0; i < r.effectCount; ++i)
    {
        const EffectConstant& e = constant.effects[i];
        MixerEffectRuntime& fx = r.effects[i];
        if (fx.unit == nullptr)
            continue;
        // The position k in the effect's list is the kit's parameter number, and the entry found
        // there is the mixer parameter that supplies the value. Reordering the list would send
        // values to the wrong parameters.
        for (uint32_t k = 0; k < e.parameterIndexCount; ++k)
        {
            const uint32_t p = e.parameterIndices[k];
            if (!r.changedFlags[p])
                continue;
            FMOD::RESULT result = fx.unit->setParameter(int(k), r.currentValues[p]);
            // A value the kit rejects as an invalid float is passed over in silence, other errors
            // go to the console.
            if (result != FMOD::OK && result != FMOD::ERR_INVALID_FLOAT)
                PrintConsole("FMOD error in %s line %d: code=%s (%d)\n", kRuntimeFile, __LINE__, FMOD::ErrorString(result), int(result));
        }
    }
    // Values count as applied even if a kit call failed, so a failed one is not repeated until its
    // value changes again.
    std::copy(r.currentValues, r.currentValues + r.parameterCount, r.appliedValues);

    if (r.groupCount == 0)
        return;
    MixerFaderState& master = r.meterStates[0];
    // Any playing channel in the tree wakes the mixer. Otherwise it suspends when measuring is on,
    // the master's level is below the threshold and the countdown has reached exactly 0.
    if (IsAnythingPlaying(r.groupChannelGroups[0]))
        SetSuspended(r, false);
    else if ((master.flags.load(std::memory_order_relaxed) & kMixerFaderMeasureLevel) &&
             suspendThreshold > master.measuredLevel.load(std::memory_order_relaxed) &&
             master.countdown.load(std::memory_order_relaxed) == 0)
    {
        // The -1 fails the test for 0, so the suspend is not repeated at each update. SetSuspended
        // restarts the countdown when it is asked to wake a head that is already active.
        master.countdown.store(-1, std::memory_order_relaxed);
        SetSuspended(r, true);
    }
}

// Choosing the current target again changes just the duration: progress is kept, and a finished
// transition stays finished.
void AudioMixerRuntime::SetTargetSnapshot(AudioMixerRuntime& r, int snapshotIndex, float duration)
{
    // A snapshot the constant does not have is no target.
    if (snapshotIndex < 0 || r.constant == nullptr || uint32_t(snapshotIndex) >= r.constant->snapshotCount)
        return;
    if (snapshotIndex != r.targetSnapshot)
    {
        // The blend starts from the values in use now, overrides included, so a change in
        // mid-transition causes no jump.
        std::copy(r.currentValues, r.currentValues + r.parameterCount, r.startValues);
        r.progress = 0.f;
        r.targetSnapshot = snapshotIndex;
    }
    r.duration = duration;
}

// An index out of range, such as the -1 of a failed lookup, is ignored.
void AudioMixerRuntime::SetOverride(AudioMixerRuntime& r, int exposedIndex, float value)
{
    if (exposedIndex >= 0 && uint32_t(exposedIndex) < r.overrideCount)
        r.overrides[exposedIndex] = value;
}

void AudioMixerRuntime::ClearOverride(AudioMixerRuntime& r, int exposedIndex)
{
    SetOverride(r, exposedIndex, kNoValue);
}

void AudioMixerRuntime::ClearOverrides(const AudioMixerConstant&, AudioMixerRuntime& r)
{
    for (uint32_t i = 0; i < r.overrideCount; ++i)
        r.overrides[i] = kNoValue;
}

// Records the mute and tells the group's native effects about it. The kit group itself is not
// silenced: GetGroupChannelGroup hands out the mute group instead while the flag is set.
void AudioMixerRuntime::SetGroupMuted(const AudioMixerConstant& constant, AudioMixerRuntime& r, int groupIndex, bool muted)
{
    if (groupIndex < 0 || uint32_t(groupIndex) >= r.groupCount)
        return;
    r.groupMutedFlags[groupIndex] = muted;
    for (uint32_t i = 0; i < r.effectCount; ++i)
    {
        const EffectConstant& e = constant.effects[i];
        // Built-in types are below 0 and are left alone. Units without a native effect state, for
        // which the lookup gives null, are skipped as well.
        if (e.groupConstantIndex != uint32_t(groupIndex) || e.type < 0 || r.effects[i].unit == nullptr)
            continue;
        if (NativeEffectState* state = GetNativeEffectState(r.effects[i].unit))
        {
            if (muted)
                state->flags |= kNativeEffectStateIsMuted;
            else
                state->flags &= ~uint32_t(kNativeEffectStateIsMuted);
        }
    }
}

// Also reaches effects without a wet level, which Update passes over. Their level stays at the 1
// set in Create, so just the group and effect flags decide for them.
void AudioMixerRuntime::ApplyBypass(const AudioMixerConstant& constant, AudioMixerRuntime& r)
{
    for (uint32_t i = 0; i < r.effectCount; ++i)
        if (r.effects[i].unit != nullptr)
            ApplyBypassRule(constant, r, i, r.effects[i].level.load(std::memory_order_relaxed));
}

// A single solo anywhere makes the mute flags irrelevant. If group 1 under the master is soloed,
// group 1 and its children stay audible, and the master and the other branches are marked muted.
// Group 1 still sounds through the master, because the mark does not silence the master's channel
// group.
void AudioMixerRuntime::ApplyMuteAndSolo(const AudioMixerConstant& constant, AudioMixerRuntime& r)
{
    bool anySolo = false;
    for (uint32_t g = 0; g < r.groupCount; ++g)
        anySolo = anySolo || constant.groups[g].solo;
    for (uint32_t g = 0; g < r.groupCount; ++g)
    {
        // The constant was checked: parents lead to the master group.
        bool flagged = false;
        // A group inherits the flag from any ancestor. The walk goes up until it finds one or
        // passes the master, whose parent index is negative.
        for (int32_t i = int32_t(g); i >= 0 && uint32_t(i) < r.groupCount && !flagged; i = constant.groups[i].parentConstantIndex)
            flagged = anySolo ? constant.groups[i].solo : constant.groups[i].mute;
        SetGroupMuted(constant, r, int(g), anySolo ? !flagged : flagged);
    }
}

// The answer depends on the mute state at the time of the call, so a group fetched earlier does
// not follow a later mute. An unknown GUID gives null.
FMOD::ChannelGroup* AudioMixerRuntime::GetGroupChannelGroup(const AudioMixerConstant& constant, AudioMixerRuntime& r,
                                                            const GUID& guid)
{
    const int index = FindGroupIndex(constant, guid);
    if (index < 0)
        return nullptr;
    return r.groupMutedFlags[index] ? r.muteGroup : r.groupChannelGroups[index];
}

// Takes the master out of the mute group, where Create put it, so this call is what makes the
// mixer audible.
void AudioMixerRuntime::AttachMaster(AudioMixerRuntime& r, FMOD::ChannelGroup* parent)
{
    if (parent != nullptr && r.groupCount != 0 && r.groupChannelGroups[0] != nullptr)
        MIXER_CHECK(parent->addGroup(r.groupChannelGroups[0]));
}

// Suspending switches off the master group's head unit, which keeps the graph intact. The active
// state is read first because the countdown restarts just when the head was already running.
void AudioMixerRuntime::SetSuspended(AudioMixerRuntime& r, bool suspend)
{
    if (r.groupCount == 0 || r.groupChannelGroups[0] == nullptr)
        return;
    FMOD::DSP* head = nullptr;
    if (r.groupChannelGroups[0]->getDSPHead(&head) != FMOD::OK || head == nullptr)
        return;
    bool active = false;
    MIXER_CHECK(head->getActive(&active));
    // One second must pass before the mixer may suspend again.
    if (active && !suspend)
        r.meterStates[0].countdown.store(int32_t(r.sampleRate), std::memory_order_relaxed);
    MIXER_CHECK(head->setActive(!suspend));
}

// A missing master or a failed kit call counts as not suspended.
bool AudioMixerRuntime::IsSuspended(const AudioMixerRuntime& r)
{
    FMOD::DSP* head = nullptr;
    bool active = true;
    if (r.groupCount == 0 || r.groupChannelGroups[0] == nullptr || r.groupChannelGroups[0]->getDSPHead(&head) != FMOD::OK ||
        head == nullptr || head->getActive(&active) != FMOD::OK)
        return false;
    return !active;
}

// Looks through the group's own channels first, then its child groups recursively, and stops at
// the first that plays. A channel or group that cannot be queried counts as silent.
bool AudioMixerRuntime::IsAnythingPlaying(FMOD::ChannelGroup* group)
{
    if (group == nullptr)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == FMOD::OK)
        for (int i = 0; i < channels; ++i)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(i, &channel) == FMOD::OK && channel->isPlaying(&playing) == FMOD::OK && playing)
                return true;
        }
    int groups = 0;
    if (group->getNumGroups(&groups) == FMOD::OK)
        for (int i = 0; i < groups; ++i)
        {
            FMOD::ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == FMOD::OK && IsAnythingPlaying(child))
                return true;
        }
    return false;
}

// Accepts null. The constant is not freed here and stays with the caller.
void AudioMixerRuntime::Release(AudioMixerRuntime* r, const AudioMixerConstant&, FMOD::System* system,
                                zuzuvoz::memory::Allocator& allocator)
{
    if (r == nullptr)
        return;
    for (uint32_t i = 0; i < r->effectCount; ++i)
        if (r->effects[i].unit != nullptr)
            MIXER_CHECK(r->effects[i].unit->release());
    for (uint32_t i = 0; i < r->groupCount; ++i)
    {
        if (r->groupMeterUnits[i] != nullptr)
            MIXER_CHECK(r->groupMeterUnits[i]->release());
        if (r->groupChannelGroups[i] != nullptr)
            MIXER_CHECK(r->groupChannelGroups[i]->release());
    }
    if (r->muteGroup != nullptr)
        MIXER_CHECK(r->muteGroup->release());
    // Comes after the releases and before any memory is freed, since the units were given pointers
    // to effect records, fader states and side-chain slices.
    if (system != nullptr)
        MIXER_CHECK(system->update());
    // The arrays came from the allocator, and Deallocate is given untyped pointers, so the
    // destructors of the elements must be run by hand first.
    for (uint32_t i = 0; i < r->effectCount; ++i)
        r->effects[i].~MixerEffectRuntime();
    for (uint32_t i = 0; i < r->groupCount; ++i)
    {
        r->embeddedFaderStates[i].~MixerFaderState();
        r->meterStates[i].~MixerFaderState();
    }
    for (void* p : {static_cast<void*>(r->groupChannelGroups), static_cast<void*>(r->groupMeterUnits),
                    static_cast<void*>(r->embeddedFaderStates), static_cast<void*>(r->meterStates), static_cast<void*>(r->effects),
                    static_cast<void*>(r->startValues), static_cast<void*>(r->currentValues), static_cast<void*>(r->appliedValues),
                    static_cast<void*>(r->changedFlags), static_cast<void*>(r->overrides), static_cast<void*>(r->groupMutedFlags),
                    static_cast<void*>(r->sideChainPool)})
        allocator.Deallocate(p);
    allocator.Deallocate(r);
}
