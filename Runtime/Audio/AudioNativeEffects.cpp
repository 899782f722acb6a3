/*
 * Wraps native effect definitions as kit DSP units. RefreshNativeEffects matches a registry of
 * entries to the linked plugins; an entry for a plugin effect holds a counted record with a copy
 * of the definition and the kit description built from it. CreateNativeEffectDSP gives each such
 * unit its own state as user data, and the bridge functions recover that state and forward to the
 * definition's callbacks. A state holds its own reference on the record, so the record can outlast
 * the registry entry. The master definition's process callback advances the DSP tick that the
 * bridges copy into the states.
 */
#include "Runtime/Audio/AudioNativeEffects.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Player/PluginGraphicsEvents.h"

namespace
{
// Live instance states: a unit's user data is only taken for a state when
// this host made it.
dynamic_array<NativeEffectState*>& LiveStates()
{
    // No lock guards this array, so adding, removing and searching must not overlap between
    // threads.
    static dynamic_array<NativeEffectState*> states(kMemAudio);
    return states;
}

// The copy belongs to the caller and is freed under kMemAudio; null stays null. The size includes
// the terminator, so "gain" takes 5 bytes.
char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(ZZ_MALLOC_ALIGNED(kMemAudio, n, 1));
    std::memcpy(copy, text, n);
    return copy;
}

// The state behind a bridge call; the kit's answer when it cannot be read.
FMOD::RESULT StateOf(FMOD::DSP_STATE* kitState, NativeEffectState*& state)
{
    void* userData = nullptr;
    FMOD::RESULT r = kitState->instance->getUserData(&userData);
    if (r != FMOD::OK)
        return r;
    state = static_cast<NativeEffectState*>(userData);
    // Null user data becomes an error, which is what a bridge call gets once BridgeRelease has
    // detached the state.
    return state != nullptr ? FMOD::OK : FMOD::ERR_INVALID_HANDLE;
}

FMOD::RESULT Answer(int result)
{
    // Definition callbacks report success as 0. Any other value, negative ones too, turns into the
    // same kit error, so the callback's own code is lost.
    return result != 0 ? FMOD::ERR_UNSUPPORTED : FMOD::OK;
}

void RefreshFromHost(NativeEffectState& state)
{
    const AudioHostClockRecord& clock = AudioHostClock();
    // Only the two low bits come from the host; the rest, such as the side chain mark set at
    // creation, must survive. With state flags 1110 and host flags 01 in binary, the result is
    // 1101. The loads are relaxed and separate, so the four values may stem from slightly
    // different moments.
    state.flags = (state.flags & ~3u) | (clock.stateFlags.load(std::memory_order_relaxed) & 3u);
    state.currentDSPTick = clock.dspTick.load(std::memory_order_relaxed);
    state.sampleRate = clock.outputSampleRate.load(std::memory_order_relaxed);
    state.dspBufferSize = clock.dspBufferLength.load(std::memory_order_relaxed);
}

void FreeSpatializerData(NativeEffectState& state)
{
    if (state.spatializerData != nullptr)
        ZZ_FREE(kMemAudio, state.spatializerData);
    state.spatializerData = nullptr;
}

FMOD::RESULT BridgeCreate(FMOD::DSP_STATE* kitState)
{
    NativeEffectState* state = nullptr;
    if (FMOD::RESULT r = StateOf(kitState, state); r != FMOD::OK)
        return r;
    RefreshFromHost(*state);
    const NativeEffectDefinition& definition = state->record->definition;
    if (definition.flags & kNativeEffectSpatializer)
    {
        auto* data = static_cast<NativeSpatializerData*>(ZZ_MALLOC_ALIGNED(kMemAudio, sizeof(NativeSpatializerData), 16));
        std::memset(data, 0, sizeof *data);
        // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal of a 4x4 matrix, so both matrices
        // start as identity over the zeroed block.
        for (int i = 0; i < 4; ++i)
            data->listenerMatrix[i * 5] = data->sourceMatrix[i * 5] = 1.f;
        state->spatializerData = data;
    }
    // Runs after the spatializer data is attached, so the callback can already use it. The state's
    // dsp is still null here, because CreateNativeEffectDSP sets it only after the kit call
    // returns.
    if (definition.create != nullptr && definition.create(state) != 0)
    {
        // The kit drops a unit whose create fails without a release.
        FreeSpatializerData(*state);
        // The state and its record reference are not freed here: CreateNativeEffectDSP does that
        // when the kit reports the failure.
        return FMOD::ERR_UNSUPPORTED;
    }
    kitState->plugindata = state;
    return FMOD::OK;
}

FMOD::RESULT BridgeRelease(FMOD::DSP_STATE* kitState)
{
    NativeEffectState* state = nullptr;
    if (FMOD::RESULT r = StateOf(kitState, state); r != FMOD::OK)
        return r;
    // Detached first, so a later lookup through this unit finds null and not freed memory.
    kitState->instance->setUserData(nullptr);
    NativeEffectRecord* record = state->record;
    // The callback runs while the state, its spatializer data and the record are intact. Its
    // result is only kept for the return value; a failure does not stop the cleanup.
    int result = record->definition.release != nullptr ? record->definition.release(state) : 0;
    FreeSpatializerData(*state);
    dynamic_array<NativeEffectState*>& live = LiveStates();
    live.erase(std::remove(live.begin(), live.end(), state), live.end());
    // This may free the record, so neither it nor its definition may be read afterwards.
    ReleaseNativeEffectRecordReference(record);
    ZZ_FREE(kMemAudio, state);
    return Answer(result);
}

FMOD::RESULT BridgeReset(FMOD::DSP_STATE* kitState)
{
    NativeEffectState* state = nullptr;
    if (FMOD::RESULT r = StateOf(kitState, state); r != FMOD::OK)
        return r;
    const NativeEffectDefinition& d = state->record->definition;
    // A callback the definition leaves out counts as success, here and in the other bridges.
    return d.reset != nullptr ? Answer(d.reset(state)) : FMOD::OK;
}

FMOD::RESULT BridgeRead(FMOD::DSP_STATE* kitState, float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    NativeEffectState* state = nullptr;
    if (FMOD::RESULT r = StateOf(kitState, state); r != FMOD::OK)
        return r;
    RefreshFromHost(*state);
    const NativeEffectDefinition& d = state->record->definition;
    float* sideChain = (state->flags & kNativeEffectStateIsSideChainTarget) ? state->sideChainBuffer : nullptr;
    // The clamp keeps a negative channel count from turning into a huge unsigned size. 1024
    // samples of 2 channels give 1024 * 2 * 4 = 8192 bytes.
    const size_t sideChainBytes = size_t(length) * size_t(std::max(inChannels, 0)) * sizeof(float);
    // A source that skipped a block left stale samples: clear them first.
    const bool clearBefore = state->currentDSPTick - state->previousDSPTick != length;
    // One of the two clears runs for each read. With blocks of 1024, going from tick 3072 to 4096
    // is a gap of exactly one block: the side chain holds fresh samples, so it is processed first
    // and cleared after. Going from 1024 to 4096 is a gap of 3072, so the old content is wiped
    // before processing.
    if (sideChain != nullptr && clearBefore)
        std::memset(sideChain, 0, sideChainBytes);
    int result = d.process != nullptr ? d.process(state, in, out, length, inChannels, outChannels) : 0;
    if (sideChain != nullptr && !clearBefore)
        std::memset(sideChain, 0, sideChainBytes);
    // Stored even when the callback failed, so the next gap is measured from this block.
    state->previousDSPTick = state->currentDSPTick;
    return Answer(result);
}

FMOD::RESULT BridgeSetPosition(FMOD::DSP_STATE* kitState, unsigned position)
{
    NativeEffectState* state = nullptr;
    if (FMOD::RESULT r = StateOf(kitState, state); r != FMOD::OK)
        return r;
    const NativeEffectDefinition& d = state->record->definition;
    return d.setPosition != nullptr ? Answer(d.setPosition(state, position)) : FMOD::OK;
}

FMOD::RESULT BridgeSetParameter(FMOD::DSP_STATE* kitState, int index, float value)
{
    NativeEffectState* state = nullptr;
    if (FMOD::RESULT r = StateOf(kitState, state); r != FMOD::OK)
        return r;
    const NativeEffectDefinition& d = state->record->definition;
    return d.setFloatParameter != nullptr ? Answer(d.setFloatParameter(state, index, value)) : FMOD::OK;
}

FMOD::RESULT BridgeGetParameter(FMOD::DSP_STATE* kitState, int index, float* value, char* valueText)
{
    NativeEffectState* state = nullptr;
    if (FMOD::RESULT r = StateOf(kitState, state); r != FMOD::OK)
        return r;
    const NativeEffectDefinition& d = state->record->definition;
    return d.getFloatParameter != nullptr ? Answer(d.getFloatParameter(state, index, value, valueText)) : FMOD::OK;
}

// The record comes back with a reference count of 0, so the caller must take the first reference,
// as NativeEffectEntry does. The definition is copied by value and its parameter table pointer is
// then redirected to the record's own table.
NativeEffectRecord* BuildRecord(const NativeEffectDefinition& definition)
{
    auto* record = static_cast<NativeEffectRecord*>(ZZ_MALLOC_ALIGNED(kMemAudio, sizeof(NativeEffectRecord), alignof(NativeEffectRecord)));
    std::memset(record, 0, sizeof *record);
    FMOD::DSP_DESCRIPTION& desc = record->description;
    std::memcpy(desc.name, definition.name, sizeof desc.name);
    // A name that fills the array brings no terminator, so its last character is given up for one;
    // the parameter names and labels below get the same treatment.
    desc.name[sizeof desc.name - 1] = 0;
    desc.create = &BridgeCreate;
    desc.release = &BridgeRelease;
    desc.reset = &BridgeReset;
    desc.read = &BridgeRead;
    desc.setposition = &BridgeSetPosition;
    desc.setparameter = &BridgeSetParameter;
    desc.getparameter = &BridgeGetParameter;
    // Without a table the count is forced to 0, so the kit description, the copied definition and
    // the release loop agree.
    const uint32_t count = definition.parameterDefinitions != nullptr ? definition.parameterCount : 0;
    desc.numparameters = int(count);
    record->definition = definition;
    record->definition.parameterCount = count;
    record->definition.parameterDefinitions = nullptr;
    if (count != 0)
    {
        record->kitParameters = static_cast<FMOD::DSP_PARAMETERDESC*>(
            ZZ_MALLOC_ALIGNED(kMemAudio, sizeof(FMOD::DSP_PARAMETERDESC) * count, alignof(FMOD::DSP_PARAMETERDESC)));
        std::memset(record->kitParameters, 0, sizeof(FMOD::DSP_PARAMETERDESC) * count);
        record->parameters = static_cast<NativeEffectParameterDefinition*>(
            ZZ_MALLOC_ALIGNED(kMemAudio, sizeof(NativeEffectParameterDefinition) * count, alignof(NativeEffectParameterDefinition)));
        std::memcpy(record->parameters, definition.parameterDefinitions, sizeof(NativeEffectParameterDefinition) * count);
        record->definition.parameterDefinitions = record->parameters;
        for (uint32_t i = 0; i < count; ++i)
        {
            const NativeEffectParameterDefinition& p = definition.parameterDefinitions[i];
            FMOD::DSP_PARAMETERDESC& k = record->kitParameters[i];
            k.min = p.min;
            k.max = p.max;
            k.defaultval = p.defaultValue;
            std::memcpy(k.name, p.name, sizeof k.name);
            k.name[sizeof k.name - 1] = 0;
            std::memcpy(k.label, p.label, sizeof k.label);
            k.label[sizeof k.label - 1] = 0;
            // Names and labels sit inside the structures, but this text is a separate allocation
            // that the record owns and frees on its last release.
            k.description = CopyText(p.description);
        }
    }
    desc.paramdesc = record->kitParameters;
    record->referenceCount = 0;
    return record;
}

// A definition the host can wrap safely.
bool Usable(const NativeEffectDefinition* definition)
{
    // The size must match exactly, since the fields are read by this layout. A count of 0 passes
    // with a null table; a count of 3 with a null table is refused.
    return definition != nullptr && definition->structSize == kNativeEffectDefinitionSize &&
           (definition->parameterCount == 0 || definition->parameterDefinitions != nullptr);
}

int MasterDSPProcess(NativeEffectState*, float* in, float* out, unsigned length, int inChannels, int)
{
    // The clock counts samples per channel: a block of 1024 adds 1024 whether it is mono or
    // stereo. The copy below is sized by the input channels, so the output must be laid out the
    // same way.
    AudioHostClock().dspTick.fetch_add(length, std::memory_order_relaxed);
    std::memcpy(out, in, size_t(length) * size_t(inChannels) * sizeof(float));
    return 0;
}
} // namespace

void AddNativeEffectRecordReference(NativeEffectRecord* record)
{
    ++record->referenceCount;
}

void ReleaseNativeEffectRecordReference(NativeEffectRecord* record)
{
    // Null is accepted because entries for built-in kit types carry no record. An entry with two
    // live units makes a count of 3, and the third release frees the memory, whichever holder it
    // comes from.
    if (record == nullptr || --record->referenceCount > 0)
        return;
    for (int i = 0; i < record->description.numparameters; ++i)
        if (record->kitParameters[i].description != nullptr)
            ZZ_FREE(kMemAudio, const_cast<char*>(record->kitParameters[i].description));
    if (record->kitParameters != nullptr)
        ZZ_FREE(kMemAudio, record->kitParameters);
    if (record->parameters != nullptr)
        ZZ_FREE(kMemAudio, record->parameters);
    ZZ_FREE(kMemAudio, record);
}

NativeEffectEntry::NativeEffectEntry(const NativeEffectDefinition& definition)
{
    record = BuildRecord(definition);
    AddNativeEffectRecordReference(record);
}

NativeEffectEntry::NativeEffectEntry(int type) : kitDSPType(type) {}

void NativeEffectEntry::Release()
{
    // The pointer is cleared afterwards, so a repeated Release does nothing.
    ReleaseNativeEffectRecordReference(record);
    record = nullptr;
}

// Works by mark and sweep: unmark the plugin entries, mark or add what the plugins list now, then
// drop what stayed unmarked. The returned array is the registry's own storage, so it holds only
// until the registry next changes. Without a manager, or with audio disabled, the registry is left
// untouched.
NativeEffectEntry** RefreshNativeEffects(int& count)
{
    count = 0;
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    NativeEffectRegistry& registry = manager->GetNativeEffectRegistry();
    if (registry.capacity() < 1024)
        registry.reserve(1024);
    // Entries for built-in kit types start out marked, because no plugin lists them and the sweep
    // would otherwise remove them.
    for (NativeEffectEntry* e : registry)
        e->seen = e->kitDSPType != 0;
    for (int plugin = 0, plugins = GetLinkedPluginCount(); plugin < plugins; ++plugin)
    {
        void** definitions = nullptr;
        const int n = GetLinkedPluginAudioEffects(plugin, &definitions);
        for (int i = 0; i < n && definitions != nullptr; ++i)
        {
            const auto* definition = static_cast<const NativeEffectDefinition*>(definitions[i]);
            if (definition == nullptr)
                continue;
            // The name is the identity: the first definition with a name keeps its entry, and a
            // later one with the same name only marks it. The comparison is bounded because the
            // copied name need not be terminated.
            auto found = std::find_if(registry.begin(), registry.end(), [&](NativeEffectEntry* e) {
                return e->record != nullptr && std::strncmp(e->record->definition.name, definition->name, 32) == 0;
            });
            if (found != registry.end())
            {
                (*found)->seen = 1;
                continue;
            }
            // A definition the host cannot wrap is left out.
            if (!Usable(definition))
                continue;
            auto* entry = new (ZZ_MALLOC_ALIGNED(kMemAudio, sizeof(NativeEffectEntry), alignof(NativeEffectEntry)))
                NativeEffectEntry(*definition);
            if (entry->failed)
            {
                entry->~NativeEffectEntry();
                ZZ_FREE(kMemAudio, entry);
                continue;
            }
            registry.push_back(entry);
        }
    }
    for (size_t i = 0; i < registry.size();)
    {
        if (registry[i]->seen)
        {
            ++i;
            continue;
        }
        NativeEffectEntry* gone = registry[i];
        gone->~NativeEffectEntry();
        ZZ_FREE(kMemAudio, gone);
        // The last entry fills the gap and the index stays, so the moved entry is tested next.
        // Dropping B from A, B, C, D leaves A, D, C with D up for testing; the order is not kept.
        registry[i] = registry.back();
        registry.pop_back();
    }
    count = int(registry.size());
    return registry.empty() ? nullptr : registry.data();
}

void CollectSpatializerEffects(dynamic_array<NativeEffectEntry*>& out)
{
    // Matches are appended to whatever the caller's array holds. The pointers still belong to the
    // registry and go stale when a later refresh drops an entry.
    int count = 0;
    NativeEffectEntry** entries = RefreshNativeEffects(count);
    for (int i = 0; i < count; ++i)
        if (entries[i]->record != nullptr && (entries[i]->record->definition.flags & kNativeEffectSpatializer))
            out.push_back(entries[i]);
}

FMOD::DSP* CreateNativeEffectDSP(NativeEffectEntry& entry, FMOD::System* system, void* effectData, float* sideChainBuffer,
                                 NativeSpatializerData** spatializerOut)
{
    if (system == nullptr)
        return nullptr;
    // Built-in types need no state, so the effect data, side chain buffer and spatializer output
    // are ignored for them.
    if (entry.kitDSPType != 0)
    {
        FMOD::DSP* dsp = nullptr;
        return system->createDSPByType(FMOD::DSP_TYPE(entry.kitDSPType), &dsp) == FMOD::OK ? dsp : nullptr;
    }
    if (entry.record == nullptr)
        return nullptr;
    auto* state = static_cast<NativeEffectState*>(ZZ_MALLOC_ALIGNED(kMemAudio, sizeof(NativeEffectState), 16));
    std::memset(state, 0, sizeof *state);
    state->structSize = kNativeEffectStateSize;
    state->effectData = effectData;
    state->sideChainBuffer = sideChainBuffer;
    state->hostData = &AudioHostClock();
    state->hostVersion = kNativeEffectHostVersion;
    state->record = entry.record;
    AddNativeEffectRecordReference(entry.record);
    if (entry.record->definition.flags & kNativeEffectSideChainTarget)
        state->flags |= kNativeEffectStateIsSideChainTarget;
    // The description is shared by every unit of this record, so the state is lent to it only for
    // the kit call, during which BridgeCreate reads it back. Two creations from one record must
    // therefore not overlap.
    entry.record->description.userdata = state;
    FMOD::DSP* dsp = nullptr;
    FMOD::RESULT r = system->createDSP(&entry.record->description, &dsp);
    entry.record->description.userdata = nullptr;
    if (r != FMOD::OK || dsp == nullptr)
    {
        ReleaseNativeEffectRecordReference(state->record);
        ZZ_FREE(kMemAudio, state);
        return nullptr;
    }
    state->dsp = dsp;
    LiveStates().push_back(state);
    // Written only for a spatializer, so the caller must set its pointer beforehand to tell the
    // cases apart.
    if (spatializerOut != nullptr && state->spatializerData != nullptr)
        *spatializerOut = state->spatializerData;
    return dsp;
}

NativeEffectState* GetNativeEffectState(FMOD::DSP* dsp)
{
    void* userData = nullptr;
    if (dsp == nullptr || dsp->getUserData(&userData) != FMOD::OK || userData == nullptr)
        return nullptr;
    const dynamic_array<NativeEffectState*>& live = LiveStates();
    // The user data may belong to some other kind of unit, so the pointer is only compared, and is
    // dereferenced once found in the list.
    auto it = std::find(live.begin(), live.end(), static_cast<NativeEffectState*>(userData));
    return it != live.end() && (*it)->dsp == dsp ? *it : nullptr;
}

void ClearNativeEffectRegistry(NativeEffectRegistry& registry)
{
    // Built-in entries go too. Records still used by live units stay until those units are
    // released.
    for (NativeEffectEntry* e : registry)
    {
        e->~NativeEffectEntry();
        ZZ_FREE(kMemAudio, e);
    }
    registry.clear();
}

const NativeEffectDefinition& GetMasterDSPDefinition()
{
    // Built once and valid for the rest of the run. The zeroed definition leaves the other
    // callbacks null and the parameter count 0.
    static const NativeEffectDefinition definition = [] {
        NativeEffectDefinition d{};
        d.structSize = kNativeEffectDefinitionSize;
        d.parameterStructSize = kNativeEffectParameterDefinitionSize;
        std::strcpy(d.name, "MasterDSP");
        d.process = &MasterDSPProcess;
        return d;
    }();
    return definition;
}
