/*
 * Ties a controller's clips to one animated object and releases the result. Creation makes a set
 * whose clip records, masks and value map the caller fills in afterwards, and destruction returns
 * the set and the arrays it owns to the allocator passed in. Lookups of a clip's muscle data go
 * through one process-wide accessor, held in an atomic so that it can be installed while other
 * threads read it.
 */
#include "Runtime/AnimationData/ClipBindingSet.h"

#include <atomic>
#include <cstring>

namespace zuzuvoz
{
namespace
{

std::atomic<ClipMuscleAccessor> gClipMuscleAccessor{nullptr};
} // namespace

void SetClipMuscleAccessor(ClipMuscleAccessor accessor) { gClipMuscleAccessor.store(accessor); }

const ClipMuscleConstant* GetBoundClipMuscle(const void* clip)
{
    // Loaded once, so the pointer tested is the one called even if another thread replaces it in
    // between.
    ClipMuscleAccessor accessor = gClipMuscleAccessor.load();
    return clip != nullptr && accessor != nullptr ? accessor(clip) : nullptr;
}

const void* GetBoundClip(const ClipBindingSet* set, uint32_t clipIndex)
{
    return set != nullptr && clipIndex < set->clipCount ? set->clips[clipIndex].clip : nullptr;
}

ClipBindingSet* CreateClipBindingSet(uint32_t clipCount, uint32_t maskCount, uint32_t controllerValueCount,
                                     memory::Allocator& allocator)
{
    ClipBindingSet* set = memory::ZeroedArray<ClipBindingSet>(1, allocator);
    if (set == nullptr)
        return nullptr;
    set->clips = memory::ZeroedArray<ClipBindingRecord>(clipCount, allocator);
    // A failed allocation leaves its count at zero, so index checks and the loops of the destroy
    // function see no entries.
    set->clipCount = set->clips != nullptr ? clipCount : 0;
    set->masks = memory::ZeroedArray<ValueArrayMask*>(maskCount, allocator);
    set->maskCount = set->masks != nullptr ? maskCount : 0;
    set->valueMap = memory::ZeroedArray<int32_t>(controllerValueCount, allocator);
    set->controllerValueCount = set->valueMap != nullptr ? controllerValueCount : 0;
    // -1 marks a controller value without a binding, since 0 is a valid index.
    for (uint32_t i = 0; i < set->controllerValueCount; ++i)
        set->valueMap[i] = -1;
    set->values = nullptr;
    set->gravityWeightIndex = -1;
    set->secondIndex = -1;
    set->flags = 0;
    return set;
}

void DestroyClipBindingSet(ClipBindingSet* set, memory::Allocator& allocator)
{
    if (set == nullptr)
        return;
    for (uint32_t i = 0; i < set->maskCount; ++i)
        DestroyValueArrayMask(set->masks[i], allocator);
    for (uint32_t i = 0; i < set->clipCount; ++i)
        for (void* array : set->clips[i].arrays)
            allocator.Deallocate(array);
    allocator.Deallocate(set->clips);
    allocator.Deallocate(set->valueMap);
    allocator.Deallocate(set->masks);
    DestroyValueArrayConstant(set->values, allocator);
    allocator.Deallocate(set);
}
} // namespace zuzuvoz
