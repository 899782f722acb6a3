/*
 * Merges the curve bindings of several clips into one numbered list and records, per clip, where
 * each value lies in that clip's curve data. BuildClipBindings gathers the distinct bindings,
 * sorts and numbers them, then writes the arrays from that order, so its phases cannot be swapped.
 * CreateClipBindings resolves instance ids to clips, calls it, and adds a value mask for each
 * controller layer. The results come from the caller's allocator and go back to it through
 * DestroyClipBindings.
 */
#include "Runtime/Animation/ClipBindingSets.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/AnimationData/ValueArrayOps.h"

namespace
{
constexpr uint16_t kTransformClassID = 4;
constexpr uint16_t kAnimatorClassID = 95;
// Animator bindings with this custom type get no value type and no number, so they take no slot,
// but they still occupy a place in the clip's values.
constexpr uint8_t kAnimatorValueCustomType = 8;

uint32_t BindingValueCount(const GenericBinding& b)
{
    return b.classID == kTransformClassID ? uint32_t(TransformBindingValueCount(int32_t(b.attribute))) : 1u;
}

// Bindings from different clips that agree in all six fields are one animated value. Quaternion
// and Euler curves on one path differ in attribute and so stay separate.
auto BindingKey(const GenericBinding& b)
{
    return std::make_tuple(b.path, b.attribute, b.script.GetInstanceID(), b.classID, b.customType, b.isPPtrCurve);
}

// One distinct binding across all clips. The values are those of the first clip that holds it
// constant and mean something only while varying is false; four floats fit the widest kind, a
// quaternion.
struct UniqueBinding
{
    GenericBinding binding;
    bool varying = false;
    bool constantSeen = false;
    float values[4] = {};
    uint32_t valueType = 0; // 0 unbound
    // Index within the binding's own value type, not in the whole list; -1 means it gets no slot
    // in the per-clip arrays.
    int32_t number = -1;
};

// Position, then rotation (quaternion and Euler alike), then scale.
int KindRank(uint32_t kind)
{
    switch (kind)
    {
    case kBindTransformPosition:
        return 0;
    case kBindTransformRotation:
    case kBindTransformEuler:
        return 1;
    case kBindTransformScale:
        return 2;
    default:
        return 3;
    }
}

// Varying entries lead. Since everything but a transform binding is marked varying, the result
// runs: varying transforms, other bindings, constant transforms.
bool SortsBefore(const UniqueBinding& a, const UniqueBinding& b)
{
    if (a.varying != b.varying)
        return a.varying;
    const bool ta = a.binding.classID == kTransformClassID, tb = b.binding.classID == kTransformClassID;
    if (ta && tb)
    {
        const int ra = KindRank(a.binding.attribute), rb = KindRank(b.binding.attribute);
        if (ra != rb)
            return ra < rb;
        // A quaternion and an Euler binding on the same path tie here; the stable sort then keeps
        // them in the order first seen.
        return a.binding.path < b.binding.path;
    }
    if (ta != tb)
        return ta;
    return std::make_tuple(a.binding.classID, a.binding.isPPtrCurve, a.binding.customType, a.binding.path,
                           a.binding.script.GetInstanceID(), a.binding.attribute) <
           std::make_tuple(b.binding.classID, b.binding.isPPtrCurve, b.binding.customType, b.binding.path,
                           b.binding.script.GetInstanceID(), b.binding.attribute);
}

const zuzuvoz::ClipMuscleConstant* TakingPart(const AnimationClip* clip)
{
    if (clip == nullptr)
        return nullptr;
    AnimationClip* c = const_cast<AnimationClip*>(clip);
    return c->GetMuscleClip();
}

// Returns raw memory with nothing constructed, or null for a count of 0, so callers must fill it
// and test for null. Alignment is at least 8, even for int16_t.
template <class T> T* AllocateArray(zuzuvoz::memory::Allocator& allocator, size_t count)
{
    if (count == 0)
        return nullptr;
    return static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T) < 8 ? 8 : alignof(T)));
}
} // namespace

int TransformBindingValueCount(int32_t kind)
{
    switch (kind)
    {
    case kBindTransformRotation:
        return 4;
    case kBindTransformPosition:
    case kBindTransformScale:
    case kBindTransformEuler:
        return 3;
    default:
        return 1;
    }
}

ClipBindings* BuildClipBindings(const AnimationClip* const* clips, uint32_t clipCount, uint32_t layerCount,
                                const zuzuvoz::ValueArrayConstant* controllerValues,
                                zuzuvoz::memory::Allocator& allocator)
{
    ClipBindings* set = AllocateArray<ClipBindings>(allocator, 1);
    if (set == nullptr)
        return nullptr;
    std::memset(set, 0, sizeof *set);
    const uint32_t controllerCount = controllerValues != nullptr ? controllerValues->m_Count : 0;
    set->clipBindingRecord = zuzuvoz::CreateClipBindingSet(clipCount, layerCount, controllerCount, allocator);
    set->clipValueCounts = AllocateArray<uint32_t>(allocator, clipCount);
    for (uint32_t i = 0; i < clipCount && set->clipValueCounts != nullptr; ++i)
        set->clipValueCounts[i] = 0;
    zuzuvoz::ClipBindingSet* record = set->clipBindingRecord;

    // Unique bindings in clip order, binding order, with constancy per clip.
    std::vector<UniqueBinding> unique;
    // Maps a key to its place in unique. It holds only until the sort below moves the entries.
    std::map<decltype(BindingKey(GenericBinding())), size_t> index;
    for (uint32_t c = 0; c < clipCount; ++c)
    {
        const zuzuvoz::ClipMuscleConstant* muscle = TakingPart(clips[c]);
        if (muscle == nullptr)
            continue;
        if (record != nullptr && c < record->clipCount)
            record->clips[c].clip = clips[c];
        const zuzuvoz::Clip* clip = muscle->m_Clip.Get();
        // A clip's values lie in the order streamed, dense, constant. With 6 streamed and 3 dense
        // curves the constants start at 9, so a position binding at 9 reads constants 0 to 2.
        const uint32_t constantStart =
            clip != nullptr ? clip->m_StreamedClip.curveCount + clip->m_DenseClip.m_CurveCount : 0;
        const float* constants = clip != nullptr ? clip->m_ConstantClip.data.Get() : nullptr;
        const uint32_t constantCount = clip != nullptr ? clip->m_ConstantClip.curveCount : 0;
        uint32_t position = 0;
        for (const GenericBinding& b : const_cast<AnimationClip*>(clips[c])->GetBindingConstant().genericBindings)
        {
            const uint32_t count = BindingValueCount(b);
            auto [it, added] = index.emplace(BindingKey(b), unique.size());
            if (added)
                unique.push_back(UniqueBinding{b});
            // Taken after the push_back, which may move the vector's storage.
            UniqueBinding& entry = unique[it->second];
            // The comparison with constantStart keeps the unsigned subtraction from wrapping, and
            // the last one keeps all count values inside the constant data.
            const bool constantHere = b.classID == kTransformClassID && position >= constantStart && constants != nullptr &&
                                      position - constantStart + count <= constantCount;
            // Varying is final: one clip with a sampled curve settles it. A clip that lacks the
            // binding has no say.
            if (!constantHere)
                entry.varying = true;
            else if (!entry.varying)
            {
                const float* values = constants + (position - constantStart);
                // The first constant clip supplies the values and later ones must match bit for
                // bit, so 0.0 and -0.0 count as different.
                if (!entry.constantSeen)
                {
                    std::memcpy(entry.values, values, count * sizeof(float));
                    entry.constantSeen = true;
                }
                else if (std::memcmp(entry.values, values, count * sizeof(float)) != 0)
                    entry.varying = true;
            }
            position += count;
        }
    }
    // Numbers and array slots below follow this order, so it must run before them. It also leaves
    // index stale, which is why the per-clip pass searches unique by key.
    std::stable_sort(unique.begin(), unique.end(), &SortsBefore);

    // Classification and numbering.
    uint32_t floats = 0, references = 0, positions = 0, rotations = 0, scales = 0, transforms = 0;
    uint32_t animatedTransforms = 0, constantValues = 0;
    for (UniqueBinding& u : unique)
    {
        const GenericBinding& b = u.binding;
        if (b.classID == kTransformClassID)
        {
            ++transforms;
            // Varying transforms sort ahead of constant ones, so this ends as their count: 3
            // varying and 2 constant leave 3.
            if (u.varying)
                animatedTransforms = transforms;
            else
                constantValues += uint32_t(TransformBindingValueCount(int32_t(b.attribute)));
            // Numbering starts at 0 for each value type. Quaternion and Euler bindings draw from
            // the same counter, so no two share a rotation number.
            if (b.attribute == kBindTransformPosition)
                u.valueType = kClipValuePosition, u.number = int32_t(positions++);
            else if (b.attribute == kBindTransformScale)
                u.valueType = kClipValueScale, u.number = int32_t(scales++);
            else if (b.attribute == kBindTransformRotation || b.attribute == kBindTransformEuler)
                u.valueType = kClipValueRotation, u.number = int32_t(rotations++);
        }
        else if (b.isPPtrCurve)
            u.valueType = kClipValueObjectReference, u.number = int32_t(references++);
        else if (b.classID == kAnimatorClassID && b.customType == kAnimatorValueCustomType)
            u.valueType = 0;
        else
            u.valueType = kClipValueFloat, u.number = int32_t(floats++);
    }

    set->floatBindings = AllocateArray<GenericBinding>(allocator, floats);
    set->objectReferenceBindings = AllocateArray<GenericBinding>(allocator, references);
    set->transformBindings = AllocateArray<TransformBinding>(allocator, transforms);
    set->constantValues = AllocateArray<float>(allocator, constantValues);
    set->animatedTransformBindingCount = animatedTransforms;
    {
        uint32_t f = 0, r = 0, t = 0, v = 0;
        for (const UniqueBinding& u : unique)
        {
            if (u.binding.classID == kTransformClassID)
            {
                if (set->transformBindings != nullptr)
                    set->transformBindings[t] = {u.binding.path, int32_t(u.binding.attribute)};
                ++t;
                // Constants are packed without gaps in transform order: a position followed by a
                // quaternion takes offsets 0 and 3, 7 floats in all. A reader has to add up the
                // value counts from the first constant transform on.
                if (!u.varying && set->constantValues != nullptr)
                {
                    const int n = TransformBindingValueCount(int32_t(u.binding.attribute));
                    std::memcpy(set->constantValues + v, u.values, size_t(n) * sizeof(float));
                    v += uint32_t(n);
                }
            }
            else if (u.valueType == kClipValueFloat && set->floatBindings != nullptr)
                new (&set->floatBindings[f++]) GenericBinding(u.binding);
            else if (u.valueType == kClipValueObjectReference && set->objectReferenceBindings != nullptr)
                new (&set->objectReferenceBindings[r++]) GenericBinding(u.binding);
        }
        set->floatBindingCount = f;
        set->objectReferenceBindingCount = r;
        set->transformBindingCount = t;
        set->constantValueCount = v;
    }
    set->arrayCounts[kClipPositionIndices] = positions;
    // Quaternion indices, Euler indices and rotation orders are all sized by the shared rotation
    // counter, so one number addresses all three.
    set->arrayCounts[kClipQuaternionIndices] = rotations;
    set->arrayCounts[kClipEulerIndices] = rotations;
    set->arrayCounts[kClipRotationOrders] = rotations;
    set->arrayCounts[kClipScaleIndices] = scales;
    set->arrayCounts[kClipFloatIndices] = floats;
    set->arrayCounts[kClipObjectReferenceIndices] = references;

    // Per clip: where each value lies in the clip's curve data, -1 when absent.
    for (uint32_t c = 0; c < clipCount && record != nullptr && c < record->clipCount; ++c)
    {
        const zuzuvoz::ClipMuscleConstant* muscle = TakingPart(clips[c]);
        if (muscle == nullptr)
            continue;
        int16_t* arrays[zuzuvoz::kClipBindingOwnedArrays] = {};
        for (int a = 0; a < zuzuvoz::kClipBindingOwnedArrays; ++a)
        {
            arrays[a] = AllocateArray<int16_t>(allocator, set->arrayCounts[a]);
            for (uint32_t i = 0; i < set->arrayCounts[a] && arrays[a] != nullptr; ++i)
                arrays[a][i] = -1;
            record->clips[c].arrays[a] = arrays[a];
        }
        // The walk repeats the gathering pass, with the same order and counts, so position again
        // means the offset into this clip's values.
        uint32_t position = 0, afterLastVarying = 0;
        for (const GenericBinding& b : const_cast<AnimationClip*>(clips[c])->GetBindingConstant().genericBindings)
        {
            const uint32_t count = BindingValueCount(b);
            const UniqueBinding* u = nullptr;
            for (const UniqueBinding& candidate : unique)
                if (BindingKey(candidate.binding) == BindingKey(b))
                {
                    u = &candidate;
                    break;
                }
            if (u != nullptr && u->number >= 0)
            {
                int array = -1;
                if (u->valueType == kClipValuePosition)
                    array = kClipPositionIndices;
                else if (u->valueType == kClipValueScale)
                    array = kClipScaleIndices;
                else if (u->valueType == kClipValueRotation)
                {
                    array = b.attribute == kBindTransformEuler ? kClipEulerIndices : kClipQuaternionIndices;
                    // The custom type of an Euler binding carries its rotation order, offset by
                    // 10: 14 is stored as 4.
                    if (b.attribute == kBindTransformEuler && arrays[kClipRotationOrders] != nullptr)
                        arrays[kClipRotationOrders][u->number] = int16_t(int(b.customType) - 10);
                }
                else if (u->valueType == kClipValueFloat)
                    array = kClipFloatIndices;
                else if (u->valueType == kClipValueObjectReference)
                    array = kClipObjectReferenceIndices;
                if (array >= 0 && arrays[array] != nullptr)
                    arrays[array][u->number] = int16_t(position);
            }
            position += count;
            // Ends just past the last varying binding: a varying position, a varying quaternion
            // and then a constant scale give 7.
            if (u != nullptr && u->varying)
                afterLastVarying = position;
        }
        // Starting at -1 makes an empty index array need 0 values. If the highest index is 9, 10
        // values are needed, which overrides a 7 from the bindings.
        int32_t largestIndex = -1;
        for (int32_t i : muscle->m_IndexArray)
            largestIndex = std::max(largestIndex, i);
        if (set->clipValueCounts != nullptr)
            set->clipValueCounts[c] = std::max(afterLastVarying, uint32_t(largestIndex + 1));
    }

    // The value array constant: floats, object references, then transforms.
    if (record != nullptr)
    {
        const uint32_t total = floats + references + transforms;
        record->values = zuzuvoz::CreateValueArrayConstant(kClipValueFloat, total, allocator);
        zuzuvoz::ValueConstant* entries = record->values != nullptr ? record->values->m_ValueArray.Get() : nullptr;
        // The entry index runs on through the three groups: 2 floats, 1 reference and 3 transforms
        // fill entries 0 to 1, 2 and 3 to 5.
        uint32_t e = 0;
        for (uint32_t i = 0; i < set->floatBindingCount && entries != nullptr; ++i, ++e)
            entries[e] = {set->floatBindings[i].attribute, kClipValueFloat, i};
        for (uint32_t i = 0; i < set->objectReferenceBindingCount && entries != nullptr; ++i, ++e)
            entries[e] = {set->objectReferenceBindings[i].attribute, kClipValueObjectReference, i};
        // Transforms are entered under their path hash, unlike the attribute used above, because
        // CreateClipBindings compares these ids with the path hashes of layer masks.
        for (const UniqueBinding& u : unique)
            if (u.binding.classID == kTransformClassID && entries != nullptr && e < total)
                entries[e++] = {u.binding.path, u.valueType != 0 ? u.valueType : kClipValuePosition,
                                uint32_t(u.number < 0 ? 0 : u.number)};
        // Controller parameters driven by Animator curves.
        for (uint32_t i = 0; i < set->floatBindingCount && controllerValues != nullptr; ++i)
        {
            if (set->floatBindings[i].classID != kAnimatorClassID)
                continue;
            // If controller value 2 has the attribute of float binding 5 as its id, valueMap[2]
            // becomes 5. A parameter with no matching curve keeps what CreateClipBindingSet put
            // there.
            const int32_t k = zuzuvoz::FindValueIndex(controllerValues, set->floatBindings[i].attribute);
            if (k >= 0 && uint32_t(k) < record->controllerValueCount)
                record->valueMap[k] = int32_t(i);
        }
    }
    return set;
}

// The allocator must be the one the set was built with. The set itself goes last, since the other
// pointers are read from it.
void DestroyClipBindings(ClipBindings* bindings, zuzuvoz::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    allocator.Deallocate(bindings->floatBindings);
    allocator.Deallocate(bindings->objectReferenceBindings);
    allocator.Deallocate(bindings->transformBindings);
    allocator.Deallocate(bindings->constantValues);
    allocator.Deallocate(bindings->clipValueCounts);
    zuzuvoz::DestroyClipBindingSet(bindings->clipBindingRecord, allocator);
    allocator.Deallocate(bindings);
}

namespace
{
// Sets one flag in the group for the value's type; object references use the integer group. An
// index past the count or an absent flag array is ignored.
void SetMaskFlag(zuzuvoz::ValueArrayMask& mask, uint32_t type, uint32_t index, bool on)
{
    auto set = [&](uint32_t count, zuzuvoz::OffsetPtr<uint8_t>& flags) {
        if (index < count && flags.Get() != nullptr)
            flags.Get()[index] = on ? 1 : 0;
    };
    switch (type)
    {
    case kClipValueFloat:
        set(mask.m_FloatCount, mask.m_FloatValues);
        break;
    case kClipValueObjectReference:
        set(mask.m_IntCount, mask.m_IntValues);
        break;
    case kClipValuePosition:
        set(mask.m_PositionCount, mask.m_PositionValues);
        break;
    case kClipValueRotation:
        set(mask.m_QuaternionCount, mask.m_QuaternionValues);
        break;
    case kClipValueScale:
        set(mask.m_ScaleCount, mask.m_ScaleValues);
        break;
    default:
        break;
    }
}
} // namespace

ClipBindings* CreateClipBindings(const zuzuvoz::ControllerConstant& controller, const int32_t* clipInstanceIDs,
                                 uint32_t clipCount, zuzuvoz::memory::Allocator& allocator)
{
    std::vector<const AnimationClip*> clips(clipCount, nullptr);
    // A slot whose id does not resolve to an AnimationClip stays null instead of being dropped, so
    // clip indices keep matching clipInstanceIDs.
    for (uint32_t i = 0; i < clipCount && clipInstanceIDs != nullptr; ++i)
    {
        Object* object = DereferenceInstanceID(clipInstanceIDs[i]);
        if (object != nullptr && object->Is<AnimationClip>())
            clips[i] = static_cast<const AnimationClip*>(object);
    }
    ClipBindings* set =
        BuildClipBindings(clips.data(), clipCount, controller.m_LayerCount, controller.m_Values.Get(), allocator);
    zuzuvoz::ClipBindingSet* record = set != nullptr ? set->clipBindingRecord : nullptr;
    if (record == nullptr || record->values == nullptr)
        return set;
    const zuzuvoz::ValueConstant* values = record->values->m_ValueArray.Get();
    for (uint32_t layer = 0; layer < record->maskCount && layer < controller.m_LayerCount; ++layer)
    {
        zuzuvoz::ValueArrayMask* mask = zuzuvoz::CreateValueArrayMask(record->values, allocator);
        record->masks[layer] = mask;
        if (mask == nullptr)
            continue;
        const zuzuvoz::OffsetPtr<zuzuvoz::LayerConstant>* layers = controller.m_LayerArray.Get();
        const zuzuvoz::LayerConstant* constant = layers != nullptr ? layers[layer].Get() : nullptr;
        const zuzuvoz::SkeletonMask* skeletonMask = constant != nullptr ? constant->m_SkeletonMask.Get() : nullptr;
        for (uint32_t v = 0; v < record->values->m_Count && values != nullptr; ++v)
        {
            // A layer without a skeleton mask takes everything, and floats pass under any mask.
            bool include = skeletonMask == nullptr || values[v].m_Type == kClipValueFloat;
            const zuzuvoz::SkeletonMaskElement* elements = skeletonMask != nullptr ? skeletonMask->m_Data.Get() : nullptr;
            // One matching element of positive weight is enough. A path hash of 0 matches every
            // value, so hash 0 with weight 1 lets all through, while a single element with hash 50
            // and weight 1 admits, besides floats, only values with id 50.
            for (uint32_t e = 0; !include && elements != nullptr && e < skeletonMask->m_Count; ++e)
                include = elements[e].m_Weight > 0.0f &&
                          (elements[e].m_PathHash == 0 || elements[e].m_PathHash == values[v].m_ID);
            SetMaskFlag(*mask, values[v].m_Type, values[v].m_Index, include);
        }
    }
    return set;
}
