#pragma once

// The evolving state of a controller: one memory block per state machine,
// layer weights and the current parameter values; and the condition test
// state-machine steps make on those values.

#include <cstdint>

#include "Runtime/AnimationData/Blocks.h"
#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/ValueArray.h"

namespace zuzuvoz
{
struct StateMachineMemory
{
    uint32_t m_MotionSetCount = 0;
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    uint32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0;
    float m_NextStatePreviousTime = 0;
    float m_CurrentStateDuration = 0;
    float m_NextStateDuration = 0;
    float m_ExitStateDuration = 0;
    float m_CurrentStateSpeedModifier = 0;
    float m_NextStateSpeedModifier = 0;
    float m_ExitStateSpeedModifier = 0;
    float m_TransitionStartTime = 0;
    float m_TransitionTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    template <class W> void BlobLinks(W& w) const { w.Link(m_MotionSetAutoWeightArray, m_MotionSetCount); }
};

struct ControllerMemory
{
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    uint32_t m_FirstEval = 0;
    bool m_InPlayback = false;

    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_StateMachineMemory, m_StateMachineCount);
        w.Link(m_LayerWeights, m_LayerCount);
        w.Link(m_Values);
    }
};

// In the default state, no transition; weights zeroed (null for no motion
// sets). A null constant gives a memory of no motion sets.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant* constant, memory::Allocator& allocator);
void DestroyStateMachineMemory(StateMachineMemory* memory, memory::Allocator& allocator);

// Whether a condition holds on the current values: modes 1, 2, 3, 4, 6 and 7
// only; a parameter absent from the description, or whose index lies outside
// its array, makes it false.
bool EvaluateCondition(const ConditionConstant& condition, const ValueArrayConstant* description,
                       const ValueArray* values);
} // namespace zuzuvoz
