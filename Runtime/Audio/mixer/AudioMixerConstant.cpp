/*
 * Looks up names in a mixer's constant, frees its nested arrays and checks data before a mixer
 * uses it. Snapshots and exposed parameters are found by a hash of their name, while plug-in
 * effect names are read from a packed text buffer. Validate relies on order: it first makes sure
 * that the main arrays exist, then follows the indices stored in them. CreateEmpty and Free must
 * be given the same allocator.
 */
#include "Runtime/Audio/mixer/AudioMixerConstant.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Crc32.h"

uint32_t AudioMixerNameHash(const char* name)
{
    return name != nullptr ? ComputeCRC32(name, std::strlen(name)) : ComputeCRC32("", 0);
}

// Only hashes are compared, so of two entries with equal hashes the earlier one is found. The
// caller must handle -1.
int AudioMixerConstant::FindSnapshot(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = AudioMixerNameHash(name);
    for (uint32_t i = 0; i < constant.snapshotCount; ++i)
        if (constant.snapshots[i].nameHash == hash)
            return int(i);
    return -1;
}

// The result is a position in the exposed table; exposedParameterIndices at that position holds
// the parameter's index.
int AudioMixerConstant::FindExposedParameter(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = AudioMixerNameHash(name);
    for (uint32_t i = 0; i < constant.exposedParameterCount; ++i)
        if (constant.exposedParameterNames[i] == hash)
            return int(i);
    return -1;
}

// The buffer holds names one after another, each ended by a zero. With "Master", zero, "SFX", zero
// the size is 11. For index 1 the scan stops at the zero at 6, steps to 7, finds the closing zero
// at 10 and returns the address of "SFX". Index 2 starts at 11, which is past the end, and gives
// null.
const char* AudioMixerConstant::NameAt(const char* buffer, uint32_t size, uint32_t index)
{
    if (buffer == nullptr)
        return nullptr;
    uint32_t at = 0;
    for (uint32_t k = 0; k < index; ++k)
    {
        while (at < size && buffer[at] != 0)
            ++at;
        if (at >= size)
            return nullptr;
        ++at;
    }
    if (at >= size)
        return nullptr;
    // The name must end inside the buffer.
    for (uint32_t end = at; end < size; ++end)
        if (buffer[end] == 0)
            return buffer + at;
    return nullptr;
}

// Plug-in types count up from kMixerEffectFirstPlugin, so that type has name 0 and the next has
// name 1. Built-in types give null.
const char* AudioMixerConstant::PluginEffectName(const AudioMixerConstant& constant, int32_t type)
{
    if (type < kMixerEffectFirstPlugin)
        return nullptr;
    return NameAt(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize, uint32_t(type - kMixerEffectFirstPlugin));
}

AudioMixerConstant* AudioMixerConstant::CreateEmpty(zuzuvoz::memory::Allocator& allocator)
{
    return zuzuvoz::NewBlock<AudioMixerConstant>(allocator);
}

void AudioMixerConstant::Free(AudioMixerConstant* constant, zuzuvoz::memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    allocator.Deallocate(constant->groups.Get());
    allocator.Deallocate(constant->groupGUIDs.Get());
    if (EffectConstant* effects = constant->effects.Get())
    {
        // The inner arrays can be reached only through the effects array, so they go before it.
        // The counts must still match what was allocated.
        for (uint32_t i = 0; i < constant->effectCount; ++i)
            allocator.Deallocate(effects[i].parameterIndices.Get());
        allocator.Deallocate(effects);
    }
    allocator.Deallocate(constant->effectGUIDs.Get());
    if (SnapshotConstant* snapshots = constant->snapshots.Get())
    {
        for (uint32_t i = 0; i < constant->snapshotCount; ++i)
        {
            allocator.Deallocate(snapshots[i].values.Get());
            allocator.Deallocate(snapshots[i].transitionTypes.Get());
            allocator.Deallocate(snapshots[i].transitionIndices.Get());
        }
        allocator.Deallocate(snapshots);
    }
    allocator.Deallocate(constant->snapshotGUIDs.Get());
    allocator.Deallocate(constant->groupNameBuffer.Get());
    allocator.Deallocate(constant->snapshotNameBuffer.Get());
    allocator.Deallocate(constant->pluginEffectNameBuffer.Get());
    allocator.Deallocate(constant->exposedParameterNames.Get());
    allocator.Deallocate(constant->exposedParameterIndices.Get());
    // The block came from the allocator, so the destructor is called by hand before the memory is
    // returned.
    constant->~AudioMixerConstant();
    allocator.Deallocate(constant);
}

// Stops at the first fault, logs it with the index concerned and returns false. The constant is
// not changed or freed; that is up to the caller.
bool AudioMixerConstant::Validate(const AudioMixerConstant& c)
{
    auto fail = [](const char* what, uint32_t index) {
        LogErrorF("AudioMixerConstant: %s (%u)", what, index);
        return false;
    };
    if (c.groupCount == 0 || c.groups.IsNull() || c.groupGUIDs.IsNull())
        return fail("the mixer has no groups", 0);
    if (c.snapshotCount == 0 || c.snapshots.IsNull())
        return fail("the mixer has no snapshots", 0);
    if ((c.effectCount != 0 && c.effects.IsNull()) || (c.exposedParameterCount != 0 && c.exposedParameterIndices.IsNull()))
        return fail("an array is missing", 0);
    // Group 0 is the master group, and a negative parent marks it as the root.
    if (c.groups[0].parentConstantIndex >= 0)
        return fail("the master group has a parent", 0);
    const uint32_t parameters = c.GetParameterCount();
    for (uint32_t i = 1; i < c.groupCount; ++i)
    {
        // Every chain of parents reaches the master group.
        int32_t p = c.groups[i].parentConstantIndex;
        uint32_t steps = 0;
        // The step limit ends loops. With three groups where 1 and 2 are each other's parent, the
        // walk from 1 stops after three steps at a group other than 0 and is refused. A negative
        // parent outside group 0 ends the walk at once and is refused too.
        while (p > 0 && uint32_t(p) < c.groupCount && steps++ < c.groupCount)
            p = c.groups[p].parentConstantIndex;
        if (p != 0)
            return fail("a group's parents do not lead to the master group", i);
    }
    for (uint32_t i = 0; i < c.groupCount; ++i)
        if (c.groups[i].volumeIndex >= parameters || c.groups[i].pitchIndex >= parameters)
            return fail("a group's parameter index is out of range", i);
    // Finding the last name proves that all the earlier ones are there. The subtraction cannot
    // wrap, because zero groups were refused above.
    if (NameAt(c.groupNameBuffer.Get(), c.groupNameBufferSize, c.groupCount - 1) == nullptr)
        return fail("the group name buffer lacks names", c.groupCount);
    for (uint32_t i = 0; i < c.snapshotCount; ++i)
    {
        const SnapshotConstant& s = c.snapshots[i];
        // Each snapshot must have one value per parameter, so that an index is good in all of
        // them.
        if (s.valueCount != parameters || (parameters != 0 && s.values.IsNull()))
            return fail("a snapshot's value count differs from snapshot 0", i);
        for (uint32_t k = 0; k < s.transitionCount; ++k)
            if (s.transitionIndices[k] >= parameters)
                return fail("a snapshot's transition index is out of range", i);
    }
    uint32_t consumers = 0;
    for (uint32_t i = 0; i < c.effectCount; ++i)
    {
        const EffectConstant& e = c.effects[i];
        if (e.type == 0)
            return fail("an effect has type 0", i);
        if (e.groupConstantIndex >= c.groupCount)
            return fail("an effect's group index is out of range", i);
        // kMixerNoIndex stands for no wet level and is exempt from the range check, as it is for
        // the previous effect below.
        if (e.wetMixLevelIndex != kMixerNoIndex && e.wetMixLevelIndex >= parameters)
            return fail("an effect's wet level index is out of range", i);
        if (e.prevEffectIndex != kMixerNoIndex && e.prevEffectIndex >= c.effectCount)
            return fail("an effect's previous effect index is out of range", i);
        for (uint32_t k = 0; k < e.parameterIndexCount; ++k)
            if (e.parameterIndices[k] >= parameters)
                return fail("an effect's parameter index is out of range", i);
        // Counted here and compared with the number of side-chain buffers after the loop.
        if (e.type == kMixerEffectDuckVolume || e.type == kMixerEffectReceive)
            ++consumers;
        // A send without a target is allowed. Otherwise the target index is checked before its
        // type is read, and the type must be a duck volume, a receive or a plug-in.
        if (e.type == kMixerEffectSend && e.sendTargetEffectIndex != kMixerNoIndex)
        {
            if (e.sendTargetEffectIndex >= c.effectCount)
                return fail("a send's target is out of range", i);
            const int32_t target = c.effects[e.sendTargetEffectIndex].type;
            if (target != kMixerEffectDuckVolume && target != kMixerEffectReceive && target < kMixerEffectFirstPlugin)
                return fail("a send's target takes no side-chain", i);
        }
        if (e.type >= kMixerEffectFirstPlugin && PluginEffectName(c, e.type) == nullptr)
            return fail("a plug-in effect has no name", i);
    }
    if (consumers > c.numSideChainBuffers)
        return fail("more side-chain consumers than side-chain buffers", consumers);
    for (uint32_t i = 0; i < c.exposedParameterCount; ++i)
        if (c.exposedParameterIndices[i] >= parameters)
            return fail("an exposed parameter's index is out of range", i);
    return true;
}
