/*
 * Creates value arrays, masks and weights from a constant that lists typed values, and does the
 * arithmetic that mixes them. Inputs are summed by AccumulateValueArray and closed by
 * FinishValueArrayAccumulation; BlendValueArrayLayer then lays a result over a base, while
 * SubtractValueArray makes the differences that additive layers expect. Masks and weights have no
 * bool group, so the masked operations leave bools and triggers alone. Except in CopyValueArray,
 * the group loops take their count from one argument and index the others unchecked, so the
 * arrays, masks and weights passed together must share one layout.
 */
#include "Runtime/AnimationData/ValueArrayOps.h"

#include <algorithm>
#include <cstring>

#include "Runtime/AnimationData/Maths.h"

namespace zuzuvoz
{
using namespace animmath;

namespace
{
// Elements per array rather than per value type: triggers are counted in bools.
struct GroupCounts
{
    uint32_t positions = 0, quaternions = 0, scales = 0, floats = 0, ints = 0, bools = 0;
};

// Tallies how many elements each array needs. A null constant or a null entry list gives all
// zeros, and an entry of unknown type takes no storage.
GroupCounts CountGroups(const ValueArrayConstant* constant)
{
    GroupCounts c;
    if (constant == nullptr)
        return c;
    const ValueConstant* entries = constant->m_ValueArray.Get();
    for (uint32_t i = 0; entries != nullptr && i < constant->m_Count; ++i)
    {
        switch (entries[i].m_Type)
        {
        case kFloatType:
            ++c.floats;
            break;
        case kInt32Type:
            ++c.ints;
            break;
        case kBoolType:
        case kTriggerType:
            ++c.bools;
            break;
        case kPositionType:
            ++c.positions;
            break;
        case kQuaternionType:
            ++c.quaternions;
            break;
        case kScaleType:
            ++c.scales;
            break;
        default:
            break;
        }
    }
    return c;
}

// a + w·b for quaternions, b turned to a's hemisphere first.
float4 AlignedAdd(const float4& a, const float4& b, float w)
{
    // A quaternion and its negative are the same rotation, but adding opposite signs would cancel
    // them. With a = (0,0,0,1), b = (0,0,0,-1) and w = 0.5 the dot product is -1, so b is flipped
    // and the sum is (0,0,0,1.5) instead of (0,0,0,0.5). The sum is not of unit length; callers
    // normalize later.
    const float4 aligned = Dot(a, b) < 0 ? Scale(b, -1.0f) : b;
    return Add(a, Scale(aligned, w));
}
} // namespace

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewBlock<ValueArrayConstant>(allocator);
    if (constant != nullptr)
        InitValueArrayConstant(constant, type, count, allocator);
    return constant;
}

// Gives all entries the same type and numbers their indices from 0, so entry i addresses element i
// of that type's array. IDs start at 0 and are left for the caller to fill.
void InitValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, memory::Allocator& allocator)
{
    ValueConstant* entries = NewBlockArray<ValueConstant>(count, allocator);
    // The count follows the allocation: if the entry array could not be made, it is 0 and later
    // loops do not run over a null pointer.
    constant->m_Count = entries != nullptr ? count : 0;
    constant->m_ValueArray.Set(entries);
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        entries[i].m_ID = 0;
        entries[i].m_Type = type;
        entries[i].m_Index = i;
    }
}

// Copies at most count entries, so asking for 5 from a source of 3 yields 3, and a null source
// yields an empty constant. Entries keep their m_Index, so a shortened copy still addresses the
// value layout of the source.
ValueArrayConstant* CopyValueArrayConstant(const ValueArrayConstant* source, uint32_t count,
                                           memory::Allocator& allocator)
{
    ValueArrayConstant* constant = NewBlock<ValueArrayConstant>(allocator);
    if (constant == nullptr)
        return nullptr;
    const uint32_t n = source != nullptr ? std::min(count, source->m_Count) : 0;
    ValueConstant* entries = NewBlockArray<ValueConstant>(n, allocator);
    constant->m_Count = entries != nullptr ? n : 0;
    constant->m_ValueArray.Set(entries);
    for (uint32_t i = 0; i < constant->m_Count; ++i)
        entries[i] = source->m_ValueArray[i];
    return constant;
}

void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator)
{
    if (constant == nullptr)
        return;
    allocator.Deallocate(constant->m_ValueArray.Get());
    allocator.Deallocate(constant);
}

// Places the header and all six arrays in one allocation, which is why the result is released with
// FreeBlock and not with DestroyValueArray.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const GroupCounts c = CountGroups(constant);
    // Positions, quaternions and scales are budgeted at 16 bytes each, floats and integers at 4,
    // bools at 1. For 2 positions, 1 quaternion, 3 floats and 1 bool that is 48 + 12 + 1 = 61
    // bytes after the header. The arrays are carved below from the widest elements to the
    // narrowest; another order could need padding that this sum does not include.
    const size_t size = sizeof(ValueArray) + 16 * size_t(c.positions + c.quaternions + c.scales) + 4 * size_t(c.floats) +
                        4 * size_t(c.ints) + c.bools;
    void* memory = allocator.Allocate(size, 64);
    if (memory == nullptr)
        return nullptr;
    memory::InPlaceAllocator carve(memory, size);
    ValueArray* values = NewBlock<ValueArray>(carve);
    // Carves one array and records its count, or 0 if the carve failed, so the loops below stay
    // within what was obtained.
    auto group = [&](auto*& out, uint32_t count, uint32_t& countField) {
        using E = std::remove_pointer_t<std::remove_reference_t<decltype(out)>>;
        out = NewBlockArray<E>(count, carve);
        countField = out != nullptr ? count : 0;
    };
    float3* positions;
    float4* quaternions;
    float3* scales;
    float* floats;
    int32_t* ints;
    bool* bools;
    group(positions, c.positions, values->m_PositionCount);
    group(quaternions, c.quaternions, values->m_QuaternionCount);
    group(scales, c.scales, values->m_ScaleCount);
    group(floats, c.floats, values->m_FloatCount);
    group(ints, c.ints, values->m_IntCount);
    group(bools, c.bools, values->m_BoolCount);
    // Rotations start as identity and scales as one, so a value that nothing writes is still a
    // usable transform; an all-zero quaternion is no rotation and a zero scale would collapse the
    // node.
    for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
        quaternions[i] = float4(0, 0, 0, 1);
    for (uint32_t i = 0; i < values->m_ScaleCount; ++i)
        scales[i] = float3(1, 1, 1, 0);
    values->m_PositionValues.Set(positions);
    values->m_QuaternionValues.Set(quaternions);
    values->m_ScaleValues.Set(scales);
    values->m_FloatValues.Set(floats);
    values->m_IntValues.Set(ints);
    values->m_BoolValues.Set(bools);
    return values;
}

// One call is enough for an array made from a constant, because its element arrays lie inside the
// header's own block and must not be deallocated separately.
void FreeBlock(ValueArray* values, memory::Allocator& allocator) { allocator.Deallocate(values); }

// Makes one flag byte per position, quaternion, scale, float and integer, all in a single buffer
// that the groups share, and starts with every flag clear. The mask header is a separate
// allocation.
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const GroupCounts c = CountGroups(constant);
    ValueArrayMask* mask = NewBlock<ValueArrayMask>(allocator);
    if (mask == nullptr)
        return nullptr;
    const uint32_t total = c.positions + c.quaternions + c.scales + c.floats + c.ints;
    uint8_t* flags = NewBlockArray<uint8_t>(total, allocator);
    // Without a buffer the header is still returned, with no group assigned, so a non-null result
    // does not prove that flags exist.
    if (flags == nullptr)
        return mask;
    std::memset(flags, 0, total);
    uint8_t* cursor = flags;
    auto take = [&](uint32_t& countField, OffsetPtr<uint8_t>& pointer, uint32_t count) {
        countField = count;
        // An empty group gets null instead of the address where the next group begins, so a
        // non-null pointer means the group has elements. With 0 positions and 2 quaternions, the
        // quaternion pointer is the start of the buffer, which is what FirstGroup relies on.
        pointer.Set(count != 0 ? cursor : nullptr);
        cursor += count;
    };
    take(mask->m_PositionCount, mask->m_PositionValues, c.positions);
    take(mask->m_QuaternionCount, mask->m_QuaternionValues, c.quaternions);
    take(mask->m_ScaleCount, mask->m_ScaleValues, c.scales);
    take(mask->m_FloatCount, mask->m_FloatValues, c.floats);
    take(mask->m_IntCount, mask->m_IntValues, c.ints);
    return mask;
}

namespace
{
// The first non-null group pointer is the one allocation.
template <class M> void* FirstGroup(const M& m)
{
    if (m.m_PositionValues)
        return m.m_PositionValues.Get();
    if (m.m_QuaternionValues)
        return m.m_QuaternionValues.Get();
    if (m.m_ScaleValues)
        return m.m_ScaleValues.Get();
    if (m.m_FloatValues)
        return m.m_FloatValues.Get();
    return m.m_IntValues.Get();
}
} // namespace

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator)
{
    if (mask == nullptr)
        return;
    // The groups share one buffer, so it is freed once through its first group, and before the
    // header that holds the pointers.
    allocator.Deallocate(FirstGroup(*mask));
    allocator.Deallocate(mask);
}

// Mirrors CreateValueArrayMask with one float per value in a shared buffer. The weights are not
// set here; accumulation initializes a weight when its element is first written.
ValueArrayWeights* CreateValueArrayWeights(const ValueArrayConstant* constant, memory::Allocator& allocator)
{
    const GroupCounts c = CountGroups(constant);
    ValueArrayWeights* weights = NewBlock<ValueArrayWeights>(allocator);
    if (weights == nullptr)
        return nullptr;
    const uint32_t total = c.positions + c.quaternions + c.scales + c.floats + c.ints;
    float* buffer = NewBlockArray<float>(total, allocator);
    if (buffer == nullptr)
        return weights;
    float* cursor = buffer;
    auto take = [&](uint32_t& countField, OffsetPtr<float>& pointer, uint32_t count) {
        countField = count;
        pointer.Set(count != 0 ? cursor : nullptr);
        cursor += count;
    };
    take(weights->m_PositionCount, weights->m_PositionValues, c.positions);
    take(weights->m_QuaternionCount, weights->m_QuaternionValues, c.quaternions);
    take(weights->m_ScaleCount, weights->m_ScaleValues, c.scales);
    take(weights->m_FloatCount, weights->m_FloatValues, c.floats);
    take(weights->m_IntCount, weights->m_IntValues, c.ints);
    return weights;
}

void DestroyValueArrayWeights(ValueArrayWeights* weights, memory::Allocator& allocator)
{
    if (weights == nullptr)
        return;
    // Positions, quaternions, scales, floats, integers: the first present
    // group in allocation order starts the buffer.
    void* first = weights->m_PositionValues    ? static_cast<void*>(weights->m_PositionValues.Get())
                  : weights->m_QuaternionValues ? static_cast<void*>(weights->m_QuaternionValues.Get())
                  : weights->m_ScaleValues      ? static_cast<void*>(weights->m_ScaleValues.Get())
                  : weights->m_FloatValues      ? static_cast<void*>(weights->m_FloatValues.Get())
                                                : static_cast<void*>(weights->m_IntValues.Get());
    allocator.Deallocate(first);
    allocator.Deallocate(weights);
}

// Stores exactly 0 or 1, the form that InvertValueArrayMask depends on.
void FillValueArrayMask(ValueArrayMask& mask, bool value)
{
    const uint8_t v = value ? 1 : 0;
    for (uint32_t i = 0; i < mask.m_PositionCount; ++i)
        mask.m_PositionValues[i] = v;
    for (uint32_t i = 0; i < mask.m_QuaternionCount; ++i)
        mask.m_QuaternionValues[i] = v;
    for (uint32_t i = 0; i < mask.m_ScaleCount; ++i)
        mask.m_ScaleValues[i] = v;
    for (uint32_t i = 0; i < mask.m_FloatCount; ++i)
        mask.m_FloatValues[i] = v;
    for (uint32_t i = 0; i < mask.m_IntCount; ++i)
        mask.m_IntValues[i] = v;
}

void ClearValueArrayMask(ValueArrayMask& mask) { FillValueArrayMask(mask, false); }

namespace
{
// Calls f on each pair of groups with the destination's count, so the source must have at least as
// many flags in each group.
template <class F> void ForEachMaskGroup(ValueArrayMask& d, const ValueArrayMask& s, F f)
{
    f(d.m_PositionValues.Get(), s.m_PositionValues.Get(), d.m_PositionCount);
    f(d.m_QuaternionValues.Get(), s.m_QuaternionValues.Get(), d.m_QuaternionCount);
    f(d.m_ScaleValues.Get(), s.m_ScaleValues.Get(), d.m_ScaleCount);
    f(d.m_FloatValues.Get(), s.m_FloatValues.Get(), d.m_FloatCount);
    f(d.m_IntValues.Get(), s.m_IntValues.Get(), d.m_IntCount);
}
} // namespace

void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskGroup(destination, source, [](uint8_t* d, const uint8_t* s, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            d[i] = s[i];
    });
}

void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source)
{
    ForEachMaskGroup(destination, source, [](uint8_t* d, const uint8_t* s, uint32_t n) {
        // The logical test also reduces any nonzero flag to 1.
        for (uint32_t i = 0; i < n; ++i)
            d[i] = uint8_t(d[i] && s[i]);
    });
}

void InvertValueArrayMask(ValueArrayMask& mask)
{
    // The mask is passed as both arguments to reuse the group walk; the second pointer is ignored.
    ForEachMaskGroup(mask, mask, [](uint8_t* d, const uint8_t*, uint32_t n) {
        // Flips only the lowest bit, so flags must be 0 or 1: a flag of 2 would become 3 and still
        // count as set.
        for (uint32_t i = 0; i < n; ++i)
            d[i] = uint8_t(d[i] ^ 1);
    });
}

void FillValueArrayWeights(ValueArrayWeights& weights, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const int byte = int(bits & 0xFF);
    auto fill = [byte](float* p, uint32_t n) {
        if (p != nullptr)
            std::memset(p, byte, size_t(n) * sizeof(float));
    };
    fill(weights.m_PositionValues.Get(), weights.m_PositionCount);
    fill(weights.m_QuaternionValues.Get(), weights.m_QuaternionCount);
    fill(weights.m_ScaleValues.Get(), weights.m_ScaleCount);
    fill(weights.m_IntValues.Get(), weights.m_IntCount);
    fill(weights.m_FloatValues.Get(), weights.m_FloatCount);
}

// Unlike the masked copy, this accepts arrays of different sizes and includes the bools. Each
// group copies up to the shorter count, and surplus destination elements keep their old values.
void CopyValueArray(const ValueArray& source, ValueArray& destination)
{
    auto copy = [](auto* d, const auto* s, uint32_t dn, uint32_t sn) {
        const uint32_t n = std::min(dn, sn);
        for (uint32_t i = 0; i < n; ++i)
            d[i] = s[i];
    };
    copy(destination.m_PositionValues.Get(), source.m_PositionValues.Get(), destination.m_PositionCount,
         source.m_PositionCount);
    copy(destination.m_QuaternionValues.Get(), source.m_QuaternionValues.Get(), destination.m_QuaternionCount,
         source.m_QuaternionCount);
    copy(destination.m_ScaleValues.Get(), source.m_ScaleValues.Get(), destination.m_ScaleCount, source.m_ScaleCount);
    copy(destination.m_FloatValues.Get(), source.m_FloatValues.Get(), destination.m_FloatCount, source.m_FloatCount);
    copy(destination.m_IntValues.Get(), source.m_IntValues.Get(), destination.m_IntCount, source.m_IntCount);
    copy(destination.m_BoolValues.Get(), source.m_BoolValues.Get(), destination.m_BoolCount, source.m_BoolCount);
}

// Copies the elements whose flag is set and leaves the others as they were. Bools are not copied,
// since the mask has no flags for them.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask)
{
    auto copy = [](auto* d, const auto* s, const uint8_t* f, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            if (f[i])
                d[i] = s[i];
    };
    copy(destination.m_PositionValues.Get(), source.m_PositionValues.Get(), mask.m_PositionValues.Get(),
         destination.m_PositionCount);
    copy(destination.m_QuaternionValues.Get(), source.m_QuaternionValues.Get(), mask.m_QuaternionValues.Get(),
         destination.m_QuaternionCount);
    copy(destination.m_ScaleValues.Get(), source.m_ScaleValues.Get(), mask.m_ScaleValues.Get(),
         destination.m_ScaleCount);
    copy(destination.m_FloatValues.Get(), source.m_FloatValues.Get(), mask.m_FloatValues.Get(),
         destination.m_FloatCount);
    copy(destination.m_IntValues.Get(), source.m_IntValues.Get(), mask.m_IntValues.Get(), destination.m_IntCount);
}

namespace
{
// Copies one element between arrays of the same kind. The indices are positions inside the typed
// array, not entry numbers in a constant, and are not range-checked.
void CopyOneValue(uint32_t type, const ValueArray& source, uint32_t sourceIndex, ValueArray& destination,
                  uint32_t destinationIndex)
{
    switch (type)
    {
    case kFloatType:
        destination.m_FloatValues[destinationIndex] = source.m_FloatValues[sourceIndex];
        break;
    case kInt32Type:
        destination.m_IntValues[destinationIndex] = source.m_IntValues[sourceIndex];
        break;
    case kBoolType:
    case kTriggerType:
        destination.m_BoolValues[destinationIndex] = source.m_BoolValues[sourceIndex];
        break;
    case kPositionType:
        destination.m_PositionValues[destinationIndex] = source.m_PositionValues[sourceIndex];
        break;
    case kQuaternionType:
        destination.m_QuaternionValues[destinationIndex] = source.m_QuaternionValues[sourceIndex];
        break;
    case kScaleType:
        destination.m_ScaleValues[destinationIndex] = source.m_ScaleValues[sourceIndex];
        break;
    default:
        break;
    }
}
} // namespace

// Fills the destination by asking, for each of its entries, which source entry supplies it. The
// map has one item per destination entry: {2, -1} means that entry 0 takes source entry 2 and
// entry 1 keeps its value. Map items number constant entries; m_Index then leads to the actual
// elements.
void GatherValueArray(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                      const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < destinationConstant.m_Count; ++i)
    {
        if (map[i] == -1)
            continue;
        const ValueConstant& s = sourceConstant.m_ValueArray[map[i]];
        const ValueConstant& d = destinationConstant.m_ValueArray[i];
        // The types must be equal, so a bool is not copied into a trigger even though both live in
        // the bool array.
        if (s.m_Type == d.m_Type)
            CopyOneValue(d.m_Type, source, s.m_Index, destination, d.m_Index);
    }
}

// The reverse of GatherValueArray: the map has one item per source entry and names the destination
// entry to write. If two source entries map to the same destination, the later one wins.
void ScatterValueArray(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                       const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map)
{
    for (uint32_t i = 0; i < sourceConstant.m_Count; ++i)
    {
        if (map[i] == -1)
            continue;
        const ValueConstant& s = sourceConstant.m_ValueArray[i];
        const ValueConstant& d = destinationConstant.m_ValueArray[map[i]];
        if (s.m_Type == d.m_Type)
            CopyOneValue(d.m_Type, source, s.m_Index, destination, d.m_Index);
    }
}

// Builds a local transform per skeleton node from the values its binding points at. Position,
// rotation and scale are bound separately, so a node may animate its rotation and take the rest
// from the default pose. Nodes before firstNode are not touched.
void SkeletonPoseFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values,
                            const TransformBinding* bindings, SkeletonPose& pose, const int32_t* skipMap,
                            uint32_t firstNode)
{
    for (uint32_t i = firstNode; i < skeleton.m_Count; ++i)
    {
        // A node that has an entry in skipMap keeps whatever the pose already holds; it is not
        // reset to the default.
        if (skipMap != nullptr && skipMap[i] != -1)
            continue;
        const TransformBinding& b = bindings[i];
        xform& x = pose.m_X[i];
        const xform& d = defaultPose.m_X[i];
        // An index of -1 means that this channel has no value, and the default pose supplies it.
        x.t = b.m_PositionIndex != -1 ? values.m_PositionValues[b.m_PositionIndex] : d.t;
        x.q = b.m_RotationIndex != -1 ? values.m_QuaternionValues[b.m_RotationIndex] : d.q;
        x.s = b.m_ScaleIndex != -1 ? values.m_ScaleValues[b.m_ScaleIndex] : d.s;
    }
}

namespace
{
// One group of a mixer input; raw pointers, so flag writes (bytes) do not
// force the offsets to be reloaded every element.
template <class T, class Add>
void AccumulateGroup(uint32_t n, T* acc, float* weights, uint8_t* written, const T* input, const uint8_t* flags,
                     float w, const T& zero, Add add)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!flags[i])
            continue;
        // The first write to an element clears its old value and weight, so clearing the written
        // mask is enough to begin a new accumulation; the values and weights themselves need no
        // reset.
        if (!written[i])
        {
            acc[i] = zero;
            weights[i] = 0;
            written[i] = 1;
        }
        // The weight sum is kept so that FinishValueArrayAccumulation can tell how much is
        // missing. Inputs of 10 at 0.25 and 20 at 0.5 give a value of 12.5 and a weight of 0.75.
        weights[i] += w;
        acc[i] = add(acc[i], input[i], w);
    }
}
} // namespace

// Adds one weighted input; call it once per input with the same acc, weights and written. Only
// elements flagged by the input take part, so different inputs may animate different values. The
// sums are incomplete, and the quaternions not normalized, until FinishValueArrayAccumulation has
// run.
void AccumulateValueArray(ValueArray& acc, ValueArrayWeights& weights, ValueArrayMask& written, const ValueArray& input,
                          const ValueArrayMask& inputFlags, float w)
{
    auto addVector = [](const float3& a, const float3& b, float weight) { return Add(a, Scale(b, weight)); };
    AccumulateGroup(acc.m_PositionCount, acc.m_PositionValues.Get(), weights.m_PositionValues.Get(),
                    written.m_PositionValues.Get(), input.m_PositionValues.Get(), inputFlags.m_PositionValues.Get(), w,
                    float3(), addVector);
    // Quaternions start from all zeros and not from identity, because identity would add a
    // rotation of its own to the sum. The first input then has a dot product of 0 with the sum,
    // keeps its sign, and sets the hemisphere to which later inputs are aligned.
    AccumulateGroup(acc.m_QuaternionCount, acc.m_QuaternionValues.Get(), weights.m_QuaternionValues.Get(),
                    written.m_QuaternionValues.Get(), input.m_QuaternionValues.Get(),
                    inputFlags.m_QuaternionValues.Get(), w, float4(0, 0, 0, 0),
                    [](const float4& a, const float4& b, float weight) { return AlignedAdd(a, b, weight); });
    AccumulateGroup(acc.m_ScaleCount, acc.m_ScaleValues.Get(), weights.m_ScaleValues.Get(),
                    written.m_ScaleValues.Get(), input.m_ScaleValues.Get(), inputFlags.m_ScaleValues.Get(), w,
                    float3(), addVector);
    AccumulateGroup(acc.m_FloatCount, acc.m_FloatValues.Get(), weights.m_FloatValues.Get(),
                    written.m_FloatValues.Get(), input.m_FloatValues.Get(), inputFlags.m_FloatValues.Get(), w, 0.0f,
                    [](float a, float b, float weight) { return a + weight * b; });
    // Integers cannot be averaged, so the input with the largest weight supplies the value, and
    // the stored weight is that maximum instead of a sum. Inputs of 7 at 0.3, 9 at 0.6 and 4 at
    // 0.6 give 9, as a tie keeps the earlier input.
    int32_t* ints = acc.m_IntValues.Get();
    float* intWeights = weights.m_IntValues.Get();
    uint8_t* intWritten = written.m_IntValues.Get();
    const int32_t* intInput = input.m_IntValues.Get();
    const uint8_t* intFlags = inputFlags.m_IntValues.Get();
    for (uint32_t i = 0; i < acc.m_IntCount; ++i)
    {
        if (!intFlags[i])
            continue;
        if (!intWritten[i])
        {
            ints[i] = 0;
            // Starts below zero so that an input of weight 0 still supplies its value when no
            // heavier one follows.
            intWeights[i] = -1;
            intWritten[i] = 1;
        }
        if (w > intWeights[i])
        {
            intWeights[i] = w;
            ints[i] = intInput[i];
        }
    }
}

// Closes an accumulation once all inputs are in. Elements that no input wrote are left alone, and
// so are integers, which already hold a complete value.
void FinishValueArrayAccumulation(ValueArray& acc, const ValueArrayMask& written, const ValueArrayWeights& weights,
                                  const ValueArray* defaults)
{
    // Defaults fill the weight missing up to 1: a sum of 12.5 at weight 0.75 with a default of 4
    // becomes 12.5 + 0.25 * 4 = 13.5. With null defaults the partial sum stands. A weight above 1
    // gets no correction.
    if (defaults != nullptr)
    {
        for (uint32_t i = 0; i < acc.m_PositionCount; ++i)
            if (written.m_PositionValues[i] && weights.m_PositionValues[i] < 1)
                acc.m_PositionValues[i] = Add(acc.m_PositionValues[i], Scale(defaults->m_PositionValues[i],
                                                                             1 - weights.m_PositionValues[i]));
        for (uint32_t i = 0; i < acc.m_QuaternionCount; ++i)
            if (written.m_QuaternionValues[i] && weights.m_QuaternionValues[i] < 1)
                acc.m_QuaternionValues[i] = AlignedAdd(acc.m_QuaternionValues[i], defaults->m_QuaternionValues[i],
                                                       1 - weights.m_QuaternionValues[i]);
        for (uint32_t i = 0; i < acc.m_ScaleCount; ++i)
            if (written.m_ScaleValues[i] && weights.m_ScaleValues[i] < 1)
                acc.m_ScaleValues[i] =
                    Add(acc.m_ScaleValues[i], Scale(defaults->m_ScaleValues[i], 1 - weights.m_ScaleValues[i]));
        for (uint32_t i = 0; i < acc.m_FloatCount; ++i)
            if (written.m_FloatValues[i] && weights.m_FloatValues[i] < 1)
                acc.m_FloatValues[i] += (1 - weights.m_FloatValues[i]) * defaults->m_FloatValues[i];
    }
    // A weighted sum of quaternions is not of unit length. This has to come after the defaults are
    // added, since they change the sum too.
    for (uint32_t i = 0; i < acc.m_QuaternionCount; ++i)
        if (written.m_QuaternionValues[i])
            acc.m_QuaternionValues[i] = QuatNormalize(acc.m_QuaternionValues[i]);
}

namespace
{
// Blends one group of a layer over what lies below it. A pending flag means that no layer has
// written the element yet, so the base is the underlying value; afterwards it is the result so
// far. With base 10, a first layer of 20 at weight 0.5 gives 15, and a second of 5 at 0.2 gives
// 0.2 * 5 + 0.8 * 15 = 13.
template <class T, class Blend>
void BlendGroup(uint32_t n, const T* base, const T* layer, const uint8_t* flags, T* result, uint8_t* pending,
                Blend blend)
{
    for (uint32_t i = 0; i < n; ++i)
    {
        if (!flags[i])
            continue;
        const T s = pending[i] ? base[i] : result[i];
        result[i] = blend(layer[i], s);
        pending[i] = 0;
    }
}
} // namespace

// Call once per layer from bottom to top, with the pending flags set before the first one. An
// element that no layer flags stays pending and its result is not written, so the caller can still
// tell which elements need the base value.
void BlendValueArrayLayer(const ValueArray& base, const ValueArray& layer, const ValueArrayMask& layerFlags,
                          bool additive, ValueArray& result, ValueArrayMask& pending, float w)
{
    // An additive layer holds differences and is added with its weight, scales included: a scale
    // of 1 under a layer of 0.5 at weight 0.5 becomes 1.25. Otherwise the layer replaces in
    // proportion, and a weight of 1 or more yields it exactly, with no overshoot.
    auto vector = [additive, w](const float3& l, const float3& s) {
        return additive ? Add(Scale(l, w), s) : w >= 1 ? l : Add(s, Scale(Sub(l, s), w));
    };
    BlendGroup(result.m_PositionCount, base.m_PositionValues.Get(), layer.m_PositionValues.Get(),
               layerFlags.m_PositionValues.Get(), result.m_PositionValues.Get(), pending.m_PositionValues.Get(),
               vector);
    BlendGroup(result.m_QuaternionCount, base.m_QuaternionValues.Get(), layer.m_QuaternionValues.Get(),
               layerFlags.m_QuaternionValues.Get(), result.m_QuaternionValues.Get(),
               pending.m_QuaternionValues.Get(), [additive, w](const float4& l, const float4& s) {
                   // Scaling only x, y and z and normalizing shrinks the rotation toward identity,
                   // which approximates a fraction of it without trigonometry. The difference is
                   // multiplied on the right of s, matching the order in which SubtractValueArray
                   // forms it.
                   if (additive)
                       return QuatMul(s, QuatNormalize(float4(w * l.x, w * l.y, w * l.z, l.w)));
                   if (w >= 1)
                       return l;
                   // Turning the layer to the hemisphere of s makes the interpolation take the
                   // shorter way round; normalizing restores the unit length that a linear blend
                   // loses.
                   const float4 aligned = Dot(l, s) < 0 ? Scale(l, -1.0f) : l;
                   return QuatNormalize(Add(s, Scale(Sub(aligned, s), w)));
               });
    BlendGroup(result.m_ScaleCount, base.m_ScaleValues.Get(), layer.m_ScaleValues.Get(),
               layerFlags.m_ScaleValues.Get(), result.m_ScaleValues.Get(), pending.m_ScaleValues.Get(), vector);
    BlendGroup(result.m_FloatCount, base.m_FloatValues.Get(), layer.m_FloatValues.Get(),
               layerFlags.m_FloatValues.Get(), result.m_FloatValues.Get(), pending.m_FloatValues.Get(),
               [additive, w](float l, float s) { return additive ? w * l + s : w >= 1 ? l : w * l + (1 - w) * s; });
    // Integers switch instead of blending, and the additive mode does not affect them. The layer
    // wins only above one half, so at exactly 0.5 the lower value stays; the element still stops
    // being pending, because that value has been written to the result.
    BlendGroup(result.m_IntCount, base.m_IntValues.Get(), layer.m_IntValues.Get(), layerFlags.m_IntValues.Get(),
               result.m_IntValues.Get(), pending.m_IntValues.Get(),
               [w](int32_t l, int32_t s) { return w > 0.5f ? l : s; });
}

// Turns flagged values into differences from the reference, ready for an additive layer on top. A
// position of 5 against a reference of 3 becomes 2. Integers have no additive form and are left
// unchanged.
void SubtractValueArray(const ValueArray& reference, ValueArray& values, const ValueArrayMask& flags)
{
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        if (flags.m_PositionValues[i])
            values.m_PositionValues[i] = Sub(values.m_PositionValues[i], reference.m_PositionValues[i]);
    // Puts the inverse of the reference on the left, so that reference * difference gives back the
    // original rotation when the layer is added at full weight.
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        if (flags.m_QuaternionValues[i])
            values.m_QuaternionValues[i] =
                QuatNormalize(QuatMul(QuatConj(reference.m_QuaternionValues[i]), values.m_QuaternionValues[i]));
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
        if (flags.m_ScaleValues[i])
            values.m_ScaleValues[i] = Sub(values.m_ScaleValues[i], reference.m_ScaleValues[i]);
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        if (flags.m_FloatValues[i])
            values.m_FloatValues[i] -= reference.m_FloatValues[i];
}

// Shifts flagged values by the fraction n of the gap from b to a, which cancels the mismatch
// between those two sets. With a = 0, b = 3 and a value of 3, n = 1 moves the value to 0 and n =
// 0.5 moves it to 1.5, while n = 0 changes nothing. Integers take no part.
void ApplyValueArrayLoopBlend(const ValueArray& a, const ValueArray& b, ValueArray& values, const ValueArrayMask& flags,
                              float n)
{
    for (uint32_t i = 0; i < values.m_PositionCount; ++i)
        if (flags.m_PositionValues[i])
            values.m_PositionValues[i] =
                Add(values.m_PositionValues[i], Scale(Sub(a.m_PositionValues[i], b.m_PositionValues[i]), n));
    for (uint32_t i = 0; i < values.m_QuaternionCount; ++i)
        if (flags.m_QuaternionValues[i])
        {
            // The rotation that leads from b to a, so b * d equals a. Its x, y and z are then
            // scaled by n to apply only part of it, the same approximation as in the additive
            // blend.
            const float4 d = QuatMul(QuatConj(b.m_QuaternionValues[i]), a.m_QuaternionValues[i]);
            values.m_QuaternionValues[i] = QuatNormalize(
                QuatMul(values.m_QuaternionValues[i], QuatNormalize(float4(n * d.x, n * d.y, n * d.z, d.w))));
        }
    for (uint32_t i = 0; i < values.m_ScaleCount; ++i)
        if (flags.m_ScaleValues[i])
            values.m_ScaleValues[i] =
                Add(values.m_ScaleValues[i], Scale(Sub(a.m_ScaleValues[i], b.m_ScaleValues[i]), n));
    for (uint32_t i = 0; i < values.m_FloatCount; ++i)
        if (flags.m_FloatValues[i])
            values.m_FloatValues[i] += n * (a.m_FloatValues[i] - b.m_FloatValues[i]);
}
} // namespace zuzuvoz
