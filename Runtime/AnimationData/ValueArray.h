/*
 * Holds values in one array per kind, each with its own count, so that a value is addressed by a
 * type, which picks the array, and an index inside it. Transfer and BlobLinks walk the six groups
 * in the same order, and Transfer uses the same names that ValueArrayFieldName returns.
 */
#pragma once

// Value arrays: animated and controller values grouped by kind.

#include <cstdint>

#include "Runtime/AnimationData/Blocks.h"

namespace zuzuvoz
{
// The kinds of a value constant, each addressing one array.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kInt32Type = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    // Has no array of its own: a trigger is an element of m_BoolValues, and its index counts
    // through bools and triggers together.
    kTriggerType = 9,
};

struct ValueArray
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<float3> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<float3> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;

    static const char* GetTypeString() { return "ValueArray"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_PositionCount, m_PositionValues, "m_PositionValues");
        TransferBlockArray(t, m_QuaternionCount, m_QuaternionValues, "m_QuaternionValues");
        TransferBlockArray(t, m_ScaleCount, m_ScaleValues, "m_ScaleValues");
        TransferBlockArray(t, m_FloatCount, m_FloatValues, "m_FloatValues");
        TransferBlockArray(t, m_IntCount, m_IntValues, "m_IntValues");
        TransferBlockArray(t, m_BoolCount, m_BoolValues, "m_BoolValues");
        // The bool array comes last and can end at any byte, so the stream is brought back to
        // alignment before whatever follows.
        t.Align();
    }
    // Reports each pointer with its element count, since the pointer alone does not tell how much
    // data it covers.
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_PositionValues, m_PositionCount);
        w.Link(m_QuaternionValues, m_QuaternionCount);
        w.Link(m_ScaleValues, m_ScaleCount);
        w.Link(m_FloatValues, m_FloatCount);
        w.Link(m_IntValues, m_IntCount);
        w.Link(m_BoolValues, m_BoolCount);
    }
};

ValueArray* CreateValueArray(uint32_t positionCount, uint32_t quaternionCount, uint32_t scaleCount, uint32_t floatCount,
                             uint32_t intCount, uint32_t boolCount, memory::Allocator& allocator);
void DestroyValueArray(ValueArray* values, memory::Allocator& allocator);

// The serialized name of the array a value type addresses (null for none).
const char* ValueArrayFieldName(uint32_t type);
} // namespace zuzuvoz
