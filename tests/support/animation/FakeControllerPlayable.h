/*
 * Joins a controller's constant, memory and workspace to a recording graph, so tests can step
 * state machines and read the outcome. The constructor makes the playables and puts pointers to
 * them in the workspace. Each Update then fills the shared motion-set weights, steps the state
 * machines, and leaves its results in the public fields and on the layer mixer. The workspace
 * points into this object's graph and vectors, so the object must stay alive and in place while
 * the workspace is used.
 */
#pragma once

// Stand-in for the animator controller playable until the Animator exists:
// binds a controller's run-time blocks to motion-set playables of a
// recording graph and runs the controller update as the animation component
// does: each state machine in order with its input filled, stopping when a
// step aborts; then the marked triggers are cleared and the layer weights
// set on a layer mixer.

#include <vector>

#include "Runtime/AnimationData/ControllerSetup.h"
#include "tests/support/animation/RecordingPlayableGraph.h"

namespace zuzuvoz::testing
{
class FakeControllerPlayable
{
public:
    RecordingPlayableGraph graph;
    RecordingSender sender;
    Playable* layerMixer = nullptr;
    std::vector<bool> additiveLayers;
    std::vector<std::vector<Playable*>> motionSets; // per state machine
    // Covers the last Update only, and includes a step that aborted, because it is counted before
    // the abort check.
    int steppedStateMachines = 0;
    bool interrupted = false;
    bool lastInputUsed = false;

    FakeControllerPlayable(const ControllerConstant& c, ControllerWorkspace& w, uint32_t clipInputs = 1)
        : m_Constant(c), m_Workspace(w)
    {
        layerMixer = graph.Make("layers", c.m_LayerCount);
        additiveLayers.assign(c.m_LayerCount, false);
        motionSets.resize(w.m_StateMachineCount);
        for (uint32_t i = 0; i < w.m_StateMachineCount; ++i)
        {
            const StateMachineConstant* sm = c.m_StateMachineArray[i].Get();
            for (uint32_t s = 0; sm != nullptr && s < sm->m_MotionSetCount; ++s)
                motionSets[i].push_back(graph.MakeMotionSet("sm" + std::to_string(i) + ".set" + std::to_string(s),
                                                            clipInputs));
            if (StateMachineOutput* out = w.m_StateMachineOutput[i])
            {
                // The pointer is taken once the set list is full; adding to motionSets[i]
                // afterwards could move its storage and leave the output with a dangling pointer.
                out->m_MotionSetPlayables = motionSets[i].empty() ? nullptr : motionSets[i].data();
                out->m_Graph = &graph;
            }
            if (StateMachineWorkspace* smw = w.m_StateMachineWorkspace[i])
            {
                smw->m_Values = c.m_Values.Get();
                // The same flag array is read and cleared at the end of Update.
                smw->m_TriggerResetFlags = w.m_TriggerResetFlags;
            }
        }
    }

    void Update(ControllerInput& input, ControllerMemory& memory, float deltaTime, const ClipBindingSet* clips)
    {
        steppedStateMachines = 0;
        interrupted = false;
        lastInputUsed = false;
        for (uint32_t i = 0; i < m_Workspace.m_StateMachineCount; ++i)
        {
            const StateMachineConstant* sm = m_Constant.m_StateMachineArray[i].Get();
            StateMachineMemory* smMemory = memory.m_StateMachineMemory[i].Get();
            if (sm == nullptr || smMemory == nullptr)
                continue;
            const int32_t owner = OwnerLayer(i);
            // All state machines share this array, so the weights of the one before must be wiped
            // first.
            for (uint32_t s = 0; s < m_Workspace.m_MotionSetWeightCount; ++s)
                m_Workspace.m_MotionSetWeights[s] = 0;
            for (uint32_t l = 0; l < m_Constant.m_LayerCount; ++l)
            {
                const LayerConstant& layer = *m_Constant.m_LayerArray[l];
                if (layer.m_StateMachineIndex != i || layer.m_StateMachineMotionSetIndex >= m_Workspace.m_MotionSetWeightCount)
                    continue;
                // Say layers 0 and 1 share one state machine, use motion sets 0 and 1, and layer 1
                // has a layer weight of 0.4: the weights are 1 and 0.4 if layer 1 affects timing,
                // 1 and 0 if not.
                m_Workspace.m_MotionSetWeights[layer.m_StateMachineMotionSetIndex] =
                    int32_t(l) == owner ? 1.0f : layer.m_SyncedLayerAffectsTiming ? memory.m_LayerWeights[l] : 0.0f;
            }
            StateMachineInput smi;
            smi.m_DeltaTime = deltaTime;
            smi.m_ClipBindings = clips;
            smi.m_Speed = input.m_Speed;
            smi.m_Values = memory.m_Values.Get();
            smi.m_MotionSetWeights = m_Workspace.m_MotionSetWeights;
            // Without an owner no layer uses this state machine, so its weights all stay 0 and
            // there is no goto request to pass.
            smi.m_GotoState = owner >= 0 ? &input.m_GotoStateInfos[owner] : nullptr;
            smi.m_FirstEval = memory.m_FirstEval;
            smi.m_Sender = &sender;
            smi.m_LayerIndex = owner;
            StateMachineOutput& out = *m_Workspace.m_StateMachineOutput[i];
            EvaluateStateMachine(*sm, smi, out, *smMemory, *m_Workspace.m_StateMachineWorkspace[i]);
            ++steppedStateMachines;
            interrupted = interrupted || smMemory->m_InInterruptedTransition;
            lastInputUsed = lastInputUsed || out.m_LastInputUsed;
            // Cleared before the abort check, so a reset request lasts for one step even when that
            // step aborts.
            smMemory->m_ResetPlayableGraph = false;
            if (StateMachineEvaluationAborted(smi))
                break;
        }
        // Triggers are cleared after the loop, so this clearing takes none away from a state
        // machine later in the order. This part and the layer weights below also run after an
        // abort.
        ValueArray& values = *memory.m_Values;
        for (uint32_t b = 0; b < m_Workspace.m_TriggerResetCount && b < values.m_BoolCount; ++b)
            if (m_Workspace.m_TriggerResetFlags[b])
            {
                values.m_BoolValues[b] = false;
                m_Workspace.m_TriggerResetFlags[b] = 0;
            }
        for (uint32_t l = 0; l < m_Constant.m_LayerCount; ++l)
        {
            const LayerConstant& layer = *m_Constant.m_LayerArray[l];
            float weight = 1;
            if (l != 0)
            {
                const StateMachineMemory* smMemory = layer.m_StateMachineIndex < memory.m_StateMachineCount
                                                         ? memory.m_StateMachineMemory[layer.m_StateMachineIndex].Get()
                                                         : nullptr;
                const float automatic = smMemory != nullptr && layer.m_StateMachineMotionSetIndex < smMemory->m_MotionSetCount
                                            ? smMemory->m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex]
                                            : 0.0f;
                // An automatic weight of 0.5 and a layer weight of 0.8 give 0.4. A layer without
                // state machine memory, or with a motion set out of range, gets 0; layer 0 skips
                // all this and keeps 1.
                weight = automatic * memory.m_LayerWeights[l];
            }
            graph.SetInputWeight(layerMixer, l, weight);
            additiveLayers[l] = layer.m_LayerBlendingMode == 1;
        }
    }

private:
    // The first layer that owns the state machine (its motion set 0 user).
    int32_t OwnerLayer(uint32_t stateMachine) const
    {
        // The lowest layer index wins; the layer's motion set index is not looked at.
        for (uint32_t l = 0; l < m_Constant.m_LayerCount; ++l)
            if (m_Constant.m_LayerArray[l]->m_StateMachineIndex == stateMachine)
                return int32_t(l);
        return -1;
    }

    // Held by reference: the constant and the workspace must both outlive this object.
    const ControllerConstant& m_Constant;
    ControllerWorkspace& m_Workspace;
};
} // namespace zuzuvoz::testing
