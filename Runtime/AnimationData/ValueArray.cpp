/*
 * Builds and frees a value array in which the header and the six element arrays are each an
 * allocation of their own, and names the array behind a value type. DestroyValueArray undoes
 * exactly this layout, so an array carved from one block by the CreateValueArray overload that
 * takes a constant must go to FreeBlock instead.
 */
#include "Runtime/AnimationData/ValueArray.h"

namespace zuzuvoz
{
ValueArray* CreateValueArray(uint32_t positionCount, uint32_t quaternionCount, uint32_t scaleCount, uint32_t floatCount,
                             uint32_t intCount, uint32_t boolCount, memory::Allocator& allocator)
{
    ValueArray* values = NewBlock<ValueArray>(allocator);
    if (values == nullptr)
        return nullptr;
    values->m_PositionCount = positionCount;
    values->m_PositionValues.Set(NewBlockArray<float3>(positionCount, allocator));
    values->m_QuaternionCount = quaternionCount;
    values->m_QuaternionValues.Set(NewBlockArray<float4>(quaternionCount, allocator));
    values->m_ScaleCount = scaleCount;
    values->m_ScaleValues.Set(NewBlockArray<float3>(scaleCount, allocator));
    values->m_FloatCount = floatCount;
    values->m_FloatValues.Set(NewBlockArray<float>(floatCount, allocator));
    values->m_IntCount = intCount;
    values->m_IntValues.Set(NewBlockArray<int32_t>(intCount, allocator));
    values->m_BoolCount = boolCount;
    values->m_BoolValues.Set(NewBlockArray<bool>(boolCount, allocator));
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& allocator)
{
    if (values == nullptr)
        return;
    // The header is freed last because the addresses of the six arrays are read from it.
    allocator.Deallocate(values->m_BoolValues.Get());
    allocator.Deallocate(values->m_IntValues.Get());
    allocator.Deallocate(values->m_FloatValues.Get());
    allocator.Deallocate(values->m_ScaleValues.Get());
    allocator.Deallocate(values->m_QuaternionValues.Get());
    allocator.Deallocate(values->m_PositionValues.Get());
    allocator.Deallocate(values);
}

const char* ValueArrayFieldName(uint32_t type)
{
    switch (type)
    {
    case kPositionType:
        return "m_PositionValues";
    case kQuaternionType:
        return "m_QuaternionValues";
    case kScaleType:
        return "m_ScaleValues";
    case kFloatType:
        return "m_FloatValues";
    case kInt32Type:
        return "m_IntValues";
    // Triggers are stored among the bools, so both types name the same array.
    case kBoolType:
    case kTriggerType:
        return "m_BoolValues";
    // An unknown type gives null, so a caller must test the result before using it as a string.
    default:
        return nullptr;
    }
}
} // namespace zuzuvoz
