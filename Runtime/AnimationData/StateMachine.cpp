/*
 * Builds and frees the persistent memory of one state machine and decides whether a single
 * condition holds. The condition test finds the parameter through the description, which gives its
 * type and slot, then reads the value from the array kept for that type.
 */
#include "Runtime/AnimationData/StateMachine.h"

namespace zuzuvoz
{
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant* constant, memory::Allocator& allocator)
{
    StateMachineMemory* memory = NewBlock<StateMachineMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    uint32_t motionSets = constant != nullptr ? constant->m_MotionSetCount : 0;
    memory->m_MotionSetCount = motionSets;
    memory->m_MotionSetAutoWeightArray.Set(NewBlockArray<float>(motionSets, allocator));
    memory->m_CurrentStateIndex = constant != nullptr ? constant->m_DefaultState : 0;
    return memory;
}

void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    // The array goes first, since its pointer lives inside the block freed next.
    allocator.Deallocate(memory->m_MotionSetAutoWeightArray.Get());
    allocator.Deallocate(memory);
}

bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* description,
                       const ValueArray* values)
{
    const uint32_t mode = condition.m_ConditionMode;
    if (mode < 1 || mode > 7 || mode == 5)
        return false;
    int32_t at = FindValueIndex(description, condition.m_EventID);
    if (at < 0 || values == nullptr)
        return false;
    const ValueConstant& value = description->m_ValueArray[uint32_t(at)];
    const uint32_t index = value.m_Index;
    const float threshold = condition.m_EventThreshold;
    // Which modes apply depends on the type: 1 and 2 test a bool or trigger, 3 and 4 an int or
    // float, 6 and 7 an int; any other pairing is false.
    switch (value.m_Type)
    {
    case kInt32Type:
    {
        if (index >= values->m_IntCount)
            return false;
        // Integers are compared as floats: a value of 3 against a threshold of 3 passes mode 6 and
        // fails modes 3, 4 and 7.
        float v = float(values->m_IntValues[index]);
        switch (mode)
        {
        case 3:
            return v > threshold;
        case 4:
            return v < threshold;
        case 6:
            return v == threshold;
        case 7:
            return v != threshold;
        default:
            return false;
        }
    }
    case kBoolType:
    case kTriggerType:
    {
        if (index >= values->m_BoolCount)
            return false;
        bool v = values->m_BoolValues[index];
        return (mode == 1 && v) || (mode == 2 && !v);
    }
    case kFloatType:
    {
        if (index >= values->m_FloatCount)
            return false;
        float v = values->m_FloatValues[index];
        return (mode == 3 && v > threshold) || (mode == 4 && v < threshold);
    }
    default:
        return false;
    }
}
} // namespace zuzuvoz
