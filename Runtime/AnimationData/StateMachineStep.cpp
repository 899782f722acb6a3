/*
 * Advances one state machine by one step and drives the playable mixers of its motion sets. A step
 * times the current state, accepts a goto request or tests the transition lists, then times the
 * next state, blends towards it and, at full weight, makes it current. Progress stays in the
 * memory between steps, while the workspace holds scratch data and the parameter description. In a
 * motion set's playable, input 0 carries the current side, input 1 the next side and input 2 a
 * spare used when a transition is interrupted.
 */
#include "Runtime/AnimationData/StateMachineStep.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zuzuvoz
{
namespace
{
// Marks a blend tree node without a clip of its own; such a node takes no mixer input.
const uint32_t kNoClip = 0xFFFFFFFFu;


// Gives null for an index past the array, which also covers a negative index cast to unsigned.
const StateConstant* StateAt(const StateMachineConstant& sm, uint32_t index)
{
    return index < sm.m_StateConstantCount ? sm.m_StateConstantArray[index].Get() : nullptr;
}

// A missing sender does not count as invalid. The check is repeated after messages are sent, since
// the code that receives one may invalidate the sender.
bool SenderInvalid(const StateMachineInput& input) { return input.m_Sender != nullptr && !input.m_Sender->IsValid(); }

// The side is used directly as the input index on the motion set's playable. A non-null result
// implies a graph, so callers that check the mixer may use the graph without a further test.
Playable* SideMixer(const StateMachineOutput& output, uint32_t motionSet, StateSide side)
{
    if (output.m_Graph == nullptr || output.m_MotionSetPlayables == nullptr)
        return nullptr;
    Playable* set = output.m_MotionSetPlayables[motionSet];
    if (set == nullptr || output.m_Graph->GetInputCount(set) <= uint32_t(side))
        return nullptr;
    return output.m_Graph->GetInput(set, side);
}

// The value entry of an id of one of the given types, or null.
const ValueConstant* FindParameter(const ValueArrayConstant* description, uint32_t id)
{
    // The entry comes back whatever its type, so the callers check m_Type before they use m_Index.
    const int32_t at = FindValueIndex(description, id);
    return at < 0 ? nullptr : &description->m_ValueArray[at];
}

// On failure out is left as it was, so a caller can put its default there first and ignore the
// result.
bool ReadFloat(const ValueArrayConstant* description, const ValueArray* values, uint32_t id, float& out)
{
    const ValueConstant* v = FindParameter(description, id);
    if (v == nullptr || values == nullptr || v->m_Type != kFloatType || v->m_Index >= values->m_FloatCount)
        return false;
    out = values->m_FloatValues[v->m_Index];
    return true;
}

// Accepts a float as well and takes non-zero as true: 0.5 reads as true, 0 as false. As in
// ReadFloat, out is untouched when nothing can be read.
bool ReadBool(const ValueArrayConstant* description, const ValueArray* values, uint32_t id, bool& out)
{
    const ValueConstant* v = FindParameter(description, id);
    if (v == nullptr || values == nullptr)
        return false;
    if ((v->m_Type == kBoolType || v->m_Type == kTriggerType) && v->m_Index < values->m_BoolCount)
    {
        out = values->m_BoolValues[v->m_Index];
        return true;
    }
    if (v->m_Type == kFloatType && v->m_Index < values->m_FloatCount)
    {
        out = values->m_FloatValues[v->m_Index] != 0;
        return true;
    }
    return false;
}

float MotionSetWeight(const StateMachineInput& input, uint32_t motionSet)
{
    return input.m_MotionSetWeights != nullptr ? input.m_MotionSetWeights[motionSet] : 1.0f;
}

// The state's own flag is the fallback: ReadBool overwrites it just when the parameter can be
// read. An id of 0 means there is no parameter.
bool StateMirror(const StateConstant& state, const ValueArrayConstant* description, const StateMachineInput& input)
{
    bool mirror = state.m_Mirror;
    if (state.m_MirrorParamID != 0)
        ReadBool(description, input.m_Values, state.m_MirrorParamID, mirror);
    return mirror;
}

// Uses the same fallback as StateMirror, then clamps to 0..1, so a parameter of 1.3 gives an
// offset of 1 rather than 0.3.
float StateCycleOffset(const StateConstant& state, const ValueArrayConstant* description,
                       const StateMachineInput& input)
{
    float offset = state.m_CycleOffset;
    if (state.m_CycleOffsetParamID != 0)
        ReadFloat(description, input.m_Values, state.m_CycleOffsetParamID, offset);
    return std::min(std::max(offset, 0.0f), 1.0f);
}
} // namespace

// Finds the node count a workspace must hold to evaluate any tree of any state, since a motion set
// reuses one workspace whichever state it plays.
uint32_t LargestBlendTreeNodeCount(const StateMachineConstant& sm)
{
    uint32_t n = 0;
    for (uint32_t s = 0; s < sm.m_StateConstantCount; ++s)
    {
        const StateConstant* state = sm.m_StateConstantArray[s].Get();
        if (state == nullptr)
            continue;
        for (uint32_t t = 0; t < state->m_BlendTreeConstantCount; ++t)
            if (const BlendTreeConstant* tree = state->m_BlendTreeConstantArray[t].Get())
                n = std::max(n, tree->m_NodeCount);
    }
    return n;
}

MotionSetWork* CreateMotionSetWork(uint32_t count, uint32_t nodeCount, uint32_t leafCapacity,
                                   memory::Allocator& allocator)
{
    MotionSetWork* work = NewBlock<MotionSetWork>(allocator);
    if (work == nullptr || count == 0)
        return work;
    work->m_Inputs = memory::ZeroedArray<BlendTreeInput*>(count, allocator);
    work->m_LeafLists = memory::ZeroedArray<BlendTreeLeafList*>(count, allocator);
    work->m_Workspaces = memory::ZeroedArray<BlendTreeWorkspace*>(count, allocator);
    if (work->m_Inputs == nullptr || work->m_LeafLists == nullptr || work->m_Workspaces == nullptr)
        return work;
    // The count is set only once the three arrays exist, so a block returned earlier does not
    // claim motion sets that DestroyMotionSetWork or the evaluation would index.
    work->m_Count = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        work->m_Inputs[i] = CreateBlendTreeInput(allocator);
        work->m_LeafLists[i] = CreateBlendTreeLeafList(leafCapacity, allocator);
        work->m_Workspaces[i] = CreateBlendTreeWorkspace(nodeCount, allocator);
    }
    return work;
}

void DestroyMotionSetWork(MotionSetWork* work, memory::Allocator& allocator)
{
    if (work == nullptr)
        return;
    for (uint32_t i = 0; i < work->m_Count; ++i)
    {
        DestroyBlendTreeInput(work->m_Inputs[i], allocator);
        DestroyBlendTreeLeafList(work->m_LeafLists[i], allocator);
        DestroyBlendTreeWorkspace(work->m_Workspaces[i], allocator);
    }
    allocator.Deallocate(work->m_Inputs);
    allocator.Deallocate(work->m_LeafLists);
    allocator.Deallocate(work->m_Workspaces);
    allocator.Deallocate(work);
}

// Scratch storage is sized from the constant, so a workspace fits the state machine it was made
// for. The parameter description and the trigger reset flags are not set here; condition tests
// read the first, and triggers are not marked while the second is null.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& sm, uint32_t leafCapacity,
                                                   memory::Allocator& allocator)
{
    StateMachineWorkspace* w = NewBlock<StateMachineWorkspace>(allocator);
    if (w == nullptr)
        return nullptr;
    w->m_MotionSetWork =
        CreateMotionSetWork(sm.m_MotionSetCount, LargestBlendTreeNodeCount(sm), leafCapacity, allocator);
    w->m_LeafCapacity = leafCapacity;
    return w;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, memory::Allocator& allocator)
{
    if (workspace == nullptr)
        return;
    DestroyMotionSetWork(workspace->m_MotionSetWork, allocator);
    allocator.Deallocate(workspace);
}

// The constant and the number play no part in the block. The graph and the motion set playables
// have to be attached afterwards for a step to drive any mixer.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant*, uint32_t, memory::Allocator& allocator)
{
    return NewBlock<StateMachineOutput>(allocator);
}

void DestroyStateMachineOutput(StateMachineOutput* output, memory::Allocator& allocator)
{
    allocator.Deallocate(output);
}

// Lets a caller tell that EvaluateStateMachine may have returned early because the sender became
// invalid, with the memory possibly part-way through a transition start.
bool StateMachineEvaluationAborted(const StateMachineInput& input) { return SenderInvalid(input); }

// An id may be a full path, a path or a name. The first match in array order wins, so of two
// states that share a name the one with the lower index is found.
int32_t FindStateIndex(const StateMachineConstant& sm, uint32_t id)
{
    for (uint32_t i = 0; i < sm.m_StateConstantCount; ++i)
    {
        const StateConstant* s = sm.m_StateConstantArray[i].Get();
        if (s != nullptr && (s->m_FullPathID == id || s->m_PathID == id || s->m_NameID == id))
            return int32_t(i);
    }
    return -1;
}

namespace
{
// The transition list of a source: -1 the any-state list.
const OffsetPtr<TransitionConstant>* TransitionList(const StateMachineConstant& sm, int32_t source, uint32_t& count)
{
    if (source == -1)
    {
        count = sm.m_AnyStateTransitionConstantCount;
        return sm.m_AnyStateTransitionConstantArray.Get();
    }
    // A source other than -1 is a state index. A bad index yields a null list and a count of 0, so
    // loops over the result do nothing.
    const StateConstant* state = StateAt(sm, uint32_t(source));
    count = state != nullptr ? state->m_TransitionConstantCount : 0;
    return state != nullptr ? state->m_TransitionConstantArray.Get() : nullptr;
}
} // namespace

// The running transition is stored as a source and an index within that source's list. A goto
// leaves the index at -1, so null also stands for a transition that has no constant behind it.
const TransitionConstant* GetCurrentTransition(const StateMachineConstant& sm, const StateMachineMemory& memory)
{
    if (memory.m_TransitionIndex == -1)
        return nullptr;
    uint32_t count = 0;
    const OffsetPtr<TransitionConstant>* list = TransitionList(sm, memory.m_TransitionSourceStateIndex, count);
    if (list == nullptr || memory.m_TransitionIndex < 0 || uint32_t(memory.m_TransitionIndex) >= count)
        return nullptr;
    return list[memory.m_TransitionIndex].Get();
}

// Tests whether the step from previous time p to current time t fires the transition; both are
// normalized, 1 being one pass through the state. An exit time must be crossed in this very step
// and the conditions must hold in the same step, so one that turns true after the crossing comes
// too late for it. The remainder is how far t ran past the exit time.
TransitionTestResult TestTransition(const TransitionConstant& transition, const ValueArrayConstant* description,
                                    const ValueArray* values, float t, float p)
{
    TransitionTestResult r{transition.m_ConditionConstantCount > 0, 0.0f};
    if (transition.m_HasExitTime)
    {
        const float e = transition.m_ExitTime;
        bool fired = false;
        // Above 1 the exit time is compared with the total time rather than per loop: with e =
        // 2.5, p = 2.4 and t = 2.6 it fires with a remainder of 0.1.
        if (e > 1)
        {
            fired = p < e && t >= e;
            if (fired)
                r.remainder = t - e;
        }
        else
        {
            // Up to 1 the exit time recurs in each loop, so p and t are measured from the start of
            // p's loop and, failing that, of t's loop.
            const float a = std::trunc(p), b = std::trunc(t);
            if (p - a < e && t - a >= e)
            {
                fired = true;
                // With e = 1, p = 0.95 and t = 1.02, a is 0 and the remainder is 0.02. Measured
                // from its own loop, t would be 0.02 and the crossing would be missed.
                r.remainder = t - a - e;
            }
            else if (a != b && p - b < e && t - b >= e)
            {
                // With e = 0.1, p = 0.95 and t = 1.15, the exit lies in the loop just entered: b
                // is 1, p - b is -0.05, t - b is 0.15 and the remainder is 0.05.
                fired = true;
                r.remainder = t - b - e;
            }
        }
        r.fired = fired;
        if (!fired)
            return r;
    }
    else if (transition.m_ConditionConstantCount == 0)
        return {false, 0.0f};
    // The conditions are joined by "and"; a null entry counts as failed.
    for (uint32_t i = 0; i < transition.m_ConditionConstantCount; ++i)
    {
        const ConditionConstant* c = transition.m_ConditionConstantArray[i].Get();
        if (c == nullptr || !EvaluateCondition(*c, description, values))
        {
            r.fired = false;
            break;
        }
    }
    return r;
}

// Flags the triggers that a taken transition used up. The values themselves stay set, so
// conditions tested later in the step still see them. Mode 1 is the one that requires a trigger to
// be set, so the other modes use nothing up. The flags are indexed by the trigger's slot among the
// bool values and need room for it.
void MarkTriggersForReset(const OffsetPtr<ConditionConstant>* conditions, uint32_t count,
                          const ValueArrayConstant* description, uint8_t* resetFlags)
{
    if (conditions == nullptr || resetFlags == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant* c = conditions[i].Get();
        if (c == nullptr || c->m_ConditionMode != 1)
            continue;
        const ValueConstant* v = FindParameter(description, c->m_EventID);
        if (v != nullptr && v->m_Type == kTriggerType)
            resetFlags[v->m_Index] = 1;
    }
}

// Follows selector states until a real state index turns up. A destination below
// kSelectorStateEncoding is a state index; one at or above it is that constant plus a selector
// index. Every dead end gives 0, which the caller takes as a state index, so the machine falls
// back to its first state.
uint32_t ResolveDestinationState(const StateMachineConstant& sm, uint32_t d, const StateMachineInput& input,
                                 StateMachineMemory& memory, const StateMachineWorkspace& workspace)
{
    // A selector chain that returns to itself would never reach a state.
    for (uint32_t hops = 0; hops <= sm.m_SelectorStateConstantCount; ++hops)
    {
        // 0xFFFFFFFF has to be caught before the range test, which would read it as a selector.
        if (SenderInvalid(input) || d == 0xFFFFFFFFu)
            return 0;
        if (d < kSelectorStateEncoding)
            return d;
        const uint32_t index = d - kSelectorStateEncoding;
        if (index >= sm.m_SelectorStateConstantCount)
            return 0;
        const SelectorStateConstant* selector = sm.m_SelectorStateConstantArray[index].Get();
        if (selector == nullptr)
            return 0;
        // TryTransitions starts the type at 1 and each selector passed adds a bit: going through
        // an exit and then an entry gives 1 | 4 | 2 = 7.
        memory.m_TransitionType |= selector->m_IsEntry ? 2u : 4u;
        if (input.m_Sender != nullptr && input.m_Sender->HasBehaviours())
            input.m_Sender->SendStateMachineMessage(selector->m_FullPathID, input.m_LayerIndex,
                                                    selector->m_IsEntry ? kStateMachineEnterMessage
                                                                        : kStateMachineExitMessage);
        // The message just sent may have invalidated the sender, so it is checked again before the
        // selector's transitions are tested.
        if (SenderInvalid(input))
            return 0;
        const SelectorTransitionConstant* chosen = nullptr;
        // The first transition whose conditions hold is taken, and one without conditions holds at
        // once, so their order matters.
        for (uint32_t i = 0; i < selector->m_TransitionConstantCount && chosen == nullptr; ++i)
        {
            const SelectorTransitionConstant* st = selector->m_TransitionConstantArray[i].Get();
            if (st == nullptr)
                continue;
            bool holds = true;
            for (uint32_t c = 0; c < st->m_ConditionConstantCount && holds; ++c)
            {
                const ConditionConstant* cond = st->m_ConditionConstantArray[c].Get();
                holds = cond != nullptr && EvaluateCondition(*cond, workspace.m_Values, input.m_Values);
            }
            if (holds)
                chosen = st;
        }
        if (chosen == nullptr)
            return 0;
        MarkTriggersForReset(chosen->m_ConditionConstantArray.Get(), chosen->m_ConditionConstantCount,
                             workspace.m_Values, workspace.m_TriggerResetFlags);
        d = chosen->m_Destination;
    }
    return 0;
}

// Trees are reached through an index per motion set, so several sets may share a tree. A negative
// index or a set beyond the table means that the state has no motion there.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, uint32_t motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexCount || state.m_BlendTreeConstantIndexArray.IsNull())
        return nullptr;
    const int32_t index = state.m_BlendTreeConstantIndexArray[motionSet];
    if (index < 0 || uint32_t(index) >= state.m_BlendTreeConstantCount)
        return nullptr;
    return state.m_BlendTreeConstantArray[index].Get();
}

// Puts the clips of one side's state on the inputs of its mixers. Clip nodes take inputs in the
// order they stand in the tree, and EvaluateStateMotion uses a leaf's ordinal as the input number,
// so the two orders must agree.
void AssignStateClips(const StateMachineConstant& sm, const StateMachineInput& input, StateMachineOutput& output,
                      const StateMachineMemory& memory, StateSide side)
{
    // Set before the early return, so it reports that assignment was attempted, not that a clip
    // was placed.
    output.m_ClipsAssigned = true;
    MotionPlayableGraph* graph = output.m_Graph;
    const uint32_t stateIndex = side == kCurrentStateSide ? memory.m_CurrentStateIndex : memory.m_NextStateIndex;
    const StateConstant* state = StateAt(sm, stateIndex);
    if (graph == nullptr || state == nullptr)
        return;
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        Playable* mixer = SideMixer(output, i, side);
        const BlendTreeConstant* tree = GetStateBlendTree(*state, i);
        if (mixer == nullptr || tree == nullptr)
            continue;
        const uint32_t inputs = graph->GetInputCount(mixer);
        // The last input is not a clip input; UpdateStateTime weights it when no clip plays. With
        // 4 inputs and 2 clip nodes, inputs 0 and 1 get clips, 2 is cleared and 3 is left alone.
        const uint32_t clipInputs = inputs > 0 ? inputs - 1 : 0;
        uint32_t k = 0;
        for (uint32_t n = 0; n < tree->m_NodeCount; ++n)
        {
            const BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
            if (node == nullptr || node->m_ClipID == kNoClip)
                continue;
            // A node whose clip turns out null still uses up its input, which keeps the later
            // nodes in step with their ordinals.
            const void* clip = GetBoundClip(input.m_ClipBindings, node->m_ClipID);
            if (clip != nullptr && input.m_ClipOverrides != nullptr)
                clip = graph->OverrideClip(input.m_ClipOverrides, clip);
            if (k < clipInputs)
                graph->SetClip(graph->GetInput(mixer, k), clip);
            ++k;
        }
        // Clears clips left over from a state that needed more inputs.
        for (; k < clipInputs; ++k)
            graph->SetClip(graph->GetInput(mixer, k), nullptr);
    }
}

// Evaluates the state's blend tree for each motion set, hands leaf weights and blend settings to
// the clip inputs and returns the blended length over the motion sets. A result of 0 means no
// motion, which UpdateStateTime replaces.
float EvaluateStateMotion(const StateConstant& state, StateMachineOutput& output, StateMachineWorkspace& workspace,
                          const ValueArrayConstant* description, const StateMachineInput& input, StateSide side)
{
    const bool mirror = StateMirror(state, description, input);
    const float cycleOffset = StateCycleOffset(state, description, input);
    MotionSetWork* work = workspace.m_MotionSetWork;
    if (work == nullptr || work->m_Count == 0)
        return 0;
    MotionPlayableGraph* graph = output.m_Graph;
    float duration = 0;
    for (uint32_t i = 0; i < work->m_Count; ++i)
    {
        Playable* mixer = SideMixer(output, i, side);
        if (mixer != nullptr)
        {
            const uint32_t inputs = graph->GetInputCount(mixer);
            // Leaves write just their own inputs below, so the weights of the last step, the final
            // input's among them, must be zeroed first. This runs even where the state has no
            // tree, so the mixer falls silent.
            for (uint32_t j = 0; j < inputs; ++j)
                graph->SetInputWeight(mixer, j, 0);
        }
        const BlendTreeConstant* tree = GetStateBlendTree(state, i);
        if (tree == nullptr)
            continue;
        BlendTreeInput* treeInput = work->m_Inputs[i];
        BlendTreeLeafList* leaves = work->m_LeafLists[i];
        treeInput->m_Values = description;
        treeInput->m_Parameters = input.m_Values;
        EvaluateBlendTree(*tree, *treeInput, *leaves, *work->m_Workspaces[i], input.m_ClipBindings);
        // A clip index of -1 ends the list before its capacity. Without a mixer the loop is
        // skipped, yet the tree's duration still counts below.
        for (uint32_t l = 0; mixer != nullptr && l < leaves->m_Capacity; ++l)
        {
            const BlendTreeLeaf& leaf = leaves->m_Leaves[l];
            if (leaf.m_ClipIndex == -1)
                break;
            const uint32_t at = uint32_t(leaf.m_LeafOrdinal);
            if (at >= graph->GetInputCount(mixer))
                continue;
            graph->SetInputWeight(mixer, at, leaf.m_Weight);
            ClipBlendSettings settings;
            settings.speed = state.m_Speed * leaf.m_ReciprocalDuration;
            // Two mirrors cancel out: a mirrored leaf in a mirrored state plays unmirrored.
            settings.mirror = ((leaf.m_Mirror & 0xFF) != 0) != mirror;
            // Mirroring the state shifts it by half a cycle: with a cycle offset of 0.25 and a
            // leaf offset of 0.1 the sum is 0.85.
            settings.cycleOffset = (mirror ? 0.5f : 0.0f) + cycleOffset + leaf.m_CycleOffset;
            settings.nameID = state.m_NameID;
            settings.pathID = state.m_PathID;
            settings.fullPathID = state.m_FullPathID;
            settings.tagID = state.m_TagID;
            settings.loop = state.m_Loop;
            settings.ikOnFeet = state.m_IKOnFeet;
            graph->SetBlendSettings(graph->GetInput(mixer, at), settings);
        }
        // Higher motion sets take their share first and lower ones get what is left. With weights
        // 1 and 0.25 and durations 2 and 4, set 0 adds 0.75 * 2 = 1.5 and set 1 adds 4 * 0.25 = 1,
        // which makes 2.5. Sets without a tree take no share.
        float w = 1;
        for (uint32_t l = work->m_Count - 1; l > i; --l)
            if (GetStateBlendTree(state, l) != nullptr)
                w -= w * MotionSetWeight(input, l);
        duration += w * leaves->m_BlendedDuration * MotionSetWeight(input, i);
    }
    return duration;
}

// Moves one side's state on by the step, stores its time, duration and speed modifier in the
// memory and passes the times to its clips. EvaluateStateMotion has to run first, because the size
// of the step depends on the length it returns and later lines read the weights it sets.
void UpdateStateTime(const ValueArrayConstant* description, const StateConstant& state, const StateMachineInput& input,
                     StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace,
                     StateSide side, bool startFromRequest)
{
    const bool current = side == kCurrentStateSide;
    float length = EvaluateStateMotion(state, output, workspace, description, input, side);
    // A state without motion is given a length of 1, so time still passes in it and the divisions
    // below work.
    if (length == 0)
        length = 1;
    float speedModifier = 1;
    if (state.m_SpeedParamID != 0 && !ReadFloat(description, input.m_Values, state.m_SpeedParamID, speedModifier))
        speedModifier = 1;
    (current ? memory.m_CurrentStateSpeedModifier : memory.m_NextStateSpeedModifier) = speedModifier;
    // The state's speed enters by size alone; its sign travels to the clips in stateSpeed. The
    // input speed and the modifier keep their sign, so either can make time run backwards.
    const float v = input.m_Speed * speedModifier * std::fabs(state.m_Speed);
    // Duration is the real time of one pass at this speed, and advance is the step as a share of a
    // pass. With length 2, v = 1 and a delta of 0.1, duration is 2 and advance 0.05. At speed 0
    // the duration is infinite, so a time offset divided by it gives 0.
    const float duration = v == 0 ? std::numeric_limits<float>::infinity() : length / std::fabs(v);
    (current ? memory.m_CurrentStateDuration : memory.m_NextStateDuration) = duration;
    const float advance = v * input.m_DeltaTime / length;

    float& previous = current ? memory.m_CurrentStatePreviousTime : memory.m_NextStatePreviousTime;
    GotoStateInfo* request = input.m_GotoState;
    float t;
    // TryTransitions leaves a request with id 0 to say where the new state starts. With a
    // normalized time of 0.25, an offset of 0.1 and a duration of 2, t is 0.3. The previous time
    // is put one step back, so the clips see an interval of normal size, and the flag is cleared
    // so that the request applies once.
    if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID == 0)
    {
        t = request->m_NormalizedTime + request->m_TimeOffset / duration;
        previous = t - advance;
        memory.m_ActiveGotoState = false;
        request->m_TimeOffset = 0;
    }
    else if (startFromRequest && request != nullptr)
    {
        // For a goto, EvaluateStateMachine has already stored the start time as the next state's
        // previous time; the request's offset is added to it here.
        t = memory.m_NextStatePreviousTime + request->m_TimeOffset / duration;
        previous = t - advance;
        request->m_TimeOffset = 0;
    }
    else
        t = previous + advance;

    MotionPlayableGraph* graph = output.m_Graph;
    const uint32_t motionSets = workspace.m_MotionSetWork != nullptr ? workspace.m_MotionSetWork->m_Count : 0;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        Playable* mixer = SideMixer(output, i, side);
        bool lastUsed;
        // The mixer's last input takes over where the state has nothing to play in this motion set
        // and does not write default values.
        if (GetStateBlendTree(state, i) == nullptr)
            lastUsed = !state.m_WriteDefaultValues;
        else
        {
            bool anyWeighted = false;
            const uint32_t inputs = mixer != nullptr ? graph->GetInputCount(mixer) : 0;
            // The test is j + 1 < inputs, which leaves out the last input without underflow when
            // there are none.
            for (uint32_t j = 0; j + 1 < inputs; ++j)
            {
                Playable* clip = graph->GetInput(mixer, j);
                const float weight = graph->GetInputWeight(mixer, j);
                anyWeighted = anyWeighted || weight > 0;
                if (clip == nullptr || !graph->HoldsAnimationClip(clip))
                    continue;
                // Normalized time becomes clip time through the clip's length: t = 1.5 on a clip
                // of length 2 gives 3. Looping is not applied here.
                const float clipLength = graph->GetClipLength(graph->GetClip(clip));
                ClipTimeSettings settings;
                settings.time = t * clipLength;
                settings.previousTime = previous * clipLength;
                settings.memory = &memory;
                settings.firstEval = input.m_FirstEval;
                settings.writeDefaultValues = state.m_WriteDefaultValues;
                settings.normalizedTime = t;
                settings.duration = duration;
                settings.stateSpeed = state.m_Speed;
                settings.speedModifier = speedModifier;
                graph->SetTimeSettings(clip, settings);
                if (graph->GetEventCode(clip) == kStateEventNone && weight > 0)
                    graph->SetEventCode(clip, input.m_FirstEval == 1 ? kStateEventPlaying : kStateEventBeforeFirstEval);
            }
            lastUsed = !anyWeighted && !state.m_WriteDefaultValues;
        }
        if (mixer != nullptr)
        {
            const uint32_t inputs = graph->GetInputCount(mixer);
            if (inputs > 0)
            {
                graph->SetInputWeight(mixer, inputs - 1, lastUsed ? 1.0f : 0.0f);
                if (lastUsed)
                    graph->SetEvaluationFlag(graph->GetInput(mixer, inputs - 1));
            }
        }
        // Overwritten by each motion set and by each side, so it ends up describing the last one
        // timed.
        output.m_LastInputUsed = lastUsed;
    }
    uint32_t& code = current ? output.m_CurrentEventCode : output.m_NextEventCode;
    // The next side already holds kStateEventPlaying when a transition has just started, and that
    // is kept.
    if (code == kStateEventNone)
        code = input.m_FirstEval == 1 ? kStateEventPlaying : kStateEventBeforeFirstEval;
    // Stored last, since previous is a reference into the memory and the clip settings above need
    // the old time.
    previous = t;
}

// Gives the code to the inputs that have weight and clears it on the rest, so that side's weights
// must be up to date before the call.
void BroadcastStateEventCode(uint32_t code, const StateMachineMemory& memory, StateMachineOutput& output,
                             StateSide side)
{
    MotionPlayableGraph* graph = output.m_Graph;
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        Playable* mixer = SideMixer(output, i, side);
        if (mixer == nullptr)
            continue;
        const uint32_t inputs = graph->GetInputCount(mixer);
        for (uint32_t j = 0; j < inputs; ++j)
            if (Playable* p = graph->GetInput(mixer, j))
                graph->SetEventCode(p, graph->GetInputWeight(mixer, j) > 0 ? code : kStateEventNone);
    }
}

// Counts inputs with weight, the last one included. During an interrupted transition input 0 holds
// the playable that stood at input 2, not the current state's mixer, so its inputs are not looked
// at and it counts as one.
uint32_t CountActiveMixerInputs(StateMachineOutput& output, const StateMachineMemory& memory, uint32_t motionSet,
                                StateSide side)
{
    if (side == kCurrentStateSide && memory.m_InInterruptedTransition)
        return 1;
    Playable* mixer = SideMixer(output, motionSet, side);
    if (mixer == nullptr)
        return 0;
    uint32_t active = 0;
    const uint32_t inputs = output.m_Graph->GetInputCount(mixer);
    for (uint32_t j = 0; j < inputs; ++j)
        if (output.m_Graph->GetInputWeight(mixer, j) != 0)
            ++active;
    return active;
}

// Restores the input order once a transition has ended, so that the state now current sits on
// input 0 again. After a plain transition the order current, next, spare becomes next, current,
// spare. After an interrupted one it was spare, next, current and ends up the same.
void RearrangeAfterTransition(StateMachineOutput& output, StateMachineMemory& memory)
{
    MotionPlayableGraph* graph = output.m_Graph;
    for (uint32_t i = 0; graph != nullptr && output.m_MotionSetPlayables != nullptr && i < memory.m_MotionSetCount;
         ++i)
    {
        Playable* set = output.m_MotionSetPlayables[i];
        if (set == nullptr || graph->GetInputCount(set) < 3)
            continue;
        Playable* old0 = graph->GetInput(set, 0);
        Playable* old1 = graph->GetInput(set, 1);
        Playable* old2 = graph->GetInput(set, 2);
        if (memory.m_InInterruptedTransition)
        {
            // The inputs are freed before any is reconnected, so no playable is put on an input
            // still in use.
            graph->DisconnectPlayableInput(set, 0);
            graph->DisconnectPlayableInput(set, 1);
            graph->DisconnectPlayableInput(set, 2);
            graph->ConnectPlayables(old1, set, 0, 0);
            graph->ConnectPlayables(old2, set, 0, 1);
            graph->ConnectPlayables(old0, set, 0, 2);
        }
        else
        {
            graph->DisconnectPlayableInput(set, 0);
            graph->DisconnectPlayableInput(set, 1);
            graph->ConnectPlayables(old1, set, 0, 0);
            graph->ConnectPlayables(old0, set, 0, 1);
            if (old0 != nullptr)
            {
                const uint32_t inputs = graph->GetInputCount(old0);
                // Drops the clips of the finished state and their weights; its last input stays as
                // it is.
                for (uint32_t j = 0; j + 1 < inputs; ++j)
                {
                    graph->SetInputWeight(old0, j, 0);
                    graph->SetClip(graph->GetInput(old0, j), nullptr);
                }
            }
        }
        // Input 0 gets its weight in EvaluateStateMachine soon after this.
        graph->SetInputWeight(set, 1, 0);
        graph->SetInputWeight(set, 2, 0);
    }
    // The flags are cleared after the loop, because each motion set reads
    // m_InInterruptedTransition to pick its case.
    memory.m_CleanAfterTransition = false;
    memory.m_InInterruptedTransition = false;
}

namespace
{
// Names whose transitions a pass tests: those of the any-state list, of the current state or of
// the next state.
enum ListKind
{
    kAnyList,
    kCurrentList,
    kNextList,
};

// The lists to test in a step, in order of priority; entries past count are fillers. The holding
// array is indexed by where the running transition came from (0 any state, 1 current state, 2
// otherwise) and gives the pass that tests that list, or -1.
struct Passes
{
    int count;
    ListKind lists[3];
    int holding[3]; // pass holding the running transition, per kind k
};

// With no transition running, the any-state list comes before the current state's. During one, the
// interruption source picks the lists; for 4 the next state's list comes before the current
// state's. Other values, 0 among them, give no passes, so no list can interrupt such a transition.
Passes InterruptionPasses(bool running, int32_t source)
{
    if (!running)
        return {2, {kAnyList, kCurrentList, kAnyList}, {-1, -1, -1}};
    switch (source)
    {
    case 1:
        return {2, {kAnyList, kCurrentList, kAnyList}, {0, 1, -1}};
    case 2:
        return {2, {kAnyList, kNextList, kAnyList}, {0, -1, 1}};
    case 3:
        return {3, {kAnyList, kCurrentList, kNextList}, {0, 1, 2}};
    case 4:
        return {3, {kAnyList, kNextList, kCurrentList}, {0, 2, 1}};
    default:
        return {0, {kAnyList, kAnyList, kAnyList}, {-1, -1, -1}};
    }
}

// Tests a list; starts the first transition that fires. `remainder` is that
// of the last transition tested.
bool TryTransitions(const StateMachineConstant& sm, const OffsetPtr<TransitionConstant>* list, uint32_t count,
                    float t, float p, int32_t source, const StateMachineInput& input, StateMachineOutput& output,
                    StateMachineMemory& memory, StateMachineWorkspace& workspace, float& remainder, bool& tested)
{
    const TransitionConstant* fired = nullptr;
    uint32_t firedIndex = 0;
    for (uint32_t i = 0; list != nullptr && i < count; ++i)
    {
        const TransitionConstant* tr = list[i].Get();
        if (tr == nullptr)
            continue;
        const TransitionTestResult r = TestTransition(*tr, workspace.m_Values, input.m_Values, t, p);
        remainder = r.remainder;
        tested = true;
        // Outside a transition, going to the current state needs m_CanTransitionToSelf. Otherwise
        // a transition whose conditions stay true could restart the state again and again.
        if (r.fired && (tr->m_CanTransitionToSelf || memory.m_InTransition ||
                        tr->m_DestinationState != memory.m_CurrentStateIndex))
        {
            MarkTriggersForReset(tr->m_ConditionConstantArray.Get(), tr->m_ConditionConstantCount, workspace.m_Values,
                                 workspace.m_TriggerResetFlags);
            fired = tr;
            firedIndex = i;
            break;
        }
    }
    if (fired == nullptr)
        return false;
    // The type is reset before the destination is resolved, because ResolveDestinationState adds
    // its bits to it.
    memory.m_InTransition = true;
    memory.m_TransitionType = 1;
    memory.m_NextStateIndex = ResolveDestinationState(sm, fired->m_DestinationState, input, memory, workspace);
    // Still reported as fired although the fields below are not filled; the caller checks the
    // sender and stops the step.
    if (SenderInvalid(input))
        return true;
    memory.m_TransitionIndex = int32_t(firedIndex);
    memory.m_TransitionSourceStateIndex = source;
    memory.m_TransitionTime = 0;
    memory.m_TransitionDuration = fired->m_TransitionDuration;
    memory.m_TransitionOffset = fired->m_TransitionOffset;
    memory.m_TransitionStartTime = fired->m_HasExitTime ? fired->m_ExitTime : t;
    // Reuses the goto mechanism: with id 0 the request carries a start time instead of naming a
    // state, and UpdateStateTime picks it up for the next state.
    memory.m_ActiveGotoState = true;
    memory.m_FixedTransition = fired->m_HasFixedDuration;
    if (GotoStateInfo* request = input.m_GotoState)
    {
        request->m_StateID = 0;
        request->m_NormalizedTime = fired->m_TransitionOffset;
        // The remainder is a share of the current state's pass and becomes real time here: 0.05 of
        // a duration of 2 is 0.1. With an infinite duration the product would be infinite or NaN,
        // so 0 is used.
        request->m_TimeOffset =
            std::isinf(memory.m_CurrentStateDuration) ? 0.0f : remainder * memory.m_CurrentStateDuration;
    }
    output.m_NextEventCode = kStateEventPlaying;
    return true;
}
} // namespace

// The order of the stages matters: the current state is timed before transitions are tested, since
// the tests need its new time, and the next side gets its clips before it is timed. The step
// returns early when there are no states, no sender, an invalid sender or no transition.
void EvaluateStateMachine(const StateMachineConstant& sm, const StateMachineInput& input, StateMachineOutput& output,
                          StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    output.m_Interrupted = false;
    output.m_ClipsAssigned = false;
    if (sm.m_StateConstantCount == 0)
    {
        for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
            memory.m_MotionSetAutoWeightArray[i] = 0;
        return;
    }
    MotionPlayableGraph* graph = output.m_Graph;
    const ValueArrayConstant* description = workspace.m_Values;
    output.m_CurrentEventCode = kStateEventNone;
    output.m_NextEventCode = kStateEventNone;
    // Codes from the last step are cleared on both sides, because UpdateStateTime sets a code just
    // where none is present.
    BroadcastStateEventCode(kStateEventNone, memory, output, kCurrentStateSide);
    BroadcastStateEventCode(kStateEventNone, memory, output, kNextStateSide);
    const float dt = input.m_DeltaTime * input.m_Speed;

    // Left over from the step in which the transition ended, which still needed the old order for
    // its completed event. It has to come before the counts below, which look at input 0.
    if (memory.m_CleanAfterTransition)
        RearrangeAfterTransition(output, memory);
    // No active input on motion set 0 is taken to mean that the current state has not got its
    // clips yet.
    if ((memory.m_MotionSetCount > 0 && CountActiveMixerInputs(output, memory, 0, kCurrentStateSide) == 0) ||
        memory.m_ResetPlayableGraph)
        AssignStateClips(sm, input, output, memory, kCurrentStateSide);
    // Full weight on the current side is the starting point; a running transition overwrites it at
    // the end.
    for (uint32_t i = 0; graph != nullptr && output.m_MotionSetPlayables != nullptr && i < memory.m_MotionSetCount; ++i)
    {
        graph->SetInputWeight(output.m_MotionSetPlayables[i], 0, 1);
        graph->SetInputWeight(output.m_MotionSetPlayables[i], 1, 0);
    }

    // Kept now because UpdateStateTime moves the stored time on, and the transition tests need
    // both ends of the step.
    const float p0 = memory.m_CurrentStatePreviousTime;
    const StateConstant* currentState = StateAt(sm, memory.m_CurrentStateIndex);
    // During an interrupted transition the current state stands still, as its mixer is no longer
    // on input 0.
    if (!memory.m_InInterruptedTransition && currentState != nullptr)
        UpdateStateTime(description, *currentState, input, output, memory, workspace, kCurrentStateSide, false);
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
        memory.m_MotionSetAutoWeightArray[i] =
            CountActiveMixerInputs(output, memory, i, kCurrentStateSide) > 0 ? 1.0f : 0.0f;

    bool gotoStarted = false;
    if (memory.m_ActiveGotoState && input.m_GotoState != nullptr)
    {
        const GotoStateInfo& request = *input.m_GotoState;
        const int32_t found = FindStateIndex(sm, request.m_StateID);
        // An unknown id leaves the request active, and the step goes on to the transition lists.
        if (found != -1)
        {
            const bool wasRunning = memory.m_InTransition;
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_NextStateIndex = uint32_t(found);
            // A goto has no transition constant, so GetCurrentTransition has to return null for
            // it.
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionDuration = request.m_TransitionDuration;
            memory.m_TransitionOffset = request.m_NormalizedTime;
            memory.m_NextStatePreviousTime = request.m_NormalizedTime + request.m_TransitionTime;
            memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
            memory.m_TransitionTime = request.m_TransitionTime;
            memory.m_FixedTransition = request.m_FixedDuration;
            output.m_Interrupted = wasRunning;
            output.m_NextEventCode = kStateEventPlaying;
            gotoStarted = true;
        }
    }
    // Without a sender the step ends here, before lists are tested or a next state is timed and
    // blended.
    if (input.m_Sender == nullptr)
        return;

    const bool running = memory.m_InTransition;
    const TransitionConstant* runningTransition = running ? GetCurrentTransition(sm, memory) : nullptr;
    const bool runningFixed = runningTransition != nullptr && runningTransition->m_HasFixedDuration;
    bool fired = false;
    float remainder = 0;
    bool tested = false;
    const int32_t source = runningTransition != nullptr ? runningTransition->m_InterruptionSource : 0;
    const Passes passes = InterruptionPasses(running, source);
    if (!gotoStarted && !memory.m_InDynamicTransition && passes.count > 0)
    {
        const int kind = memory.m_TransitionSourceStateIndex == -1                                 ? 0
                         : uint32_t(memory.m_TransitionSourceStateIndex) == memory.m_CurrentStateIndex ? 1
                                                                                                       : 2;
        const bool ordered = running && runningTransition != nullptr && runningTransition->m_OrderedInterruption;
        const int holding = running ? passes.holding[kind] : -1;
        for (int pass = 0; pass < passes.count && !fired && !memory.m_InDynamicTransition; ++pass)
        {
            // An ordered transition yields just to those that rank before it, so passes after the
            // one holding its list are dropped.
            if (ordered && holding >= 0 && pass > holding)
                break;
            const ListKind list = passes.lists[pass];
            int32_t listSource = -1;
            float t, p;
            if (list == kNextList)
            {
                listSource = int32_t(memory.m_NextStateIndex);
                t = memory.m_NextStatePreviousTime;
                // The next state has not been timed yet in this step, so its stored time is where
                // the last step ended; p is found by going back one step.
                p = t - dt / memory.m_NextStateDuration;
            }
            else
            {
                listSource = list == kCurrentList ? int32_t(memory.m_CurrentStateIndex) : -1;
                t = memory.m_CurrentStatePreviousTime;
                p = p0;
            }
            uint32_t count = 0;
            const OffsetPtr<TransitionConstant>* transitions = TransitionList(sm, listSource, count);
            // Within its own list, too, just the earlier entries may interrupt: a transition at
            // index 3 leaves 0, 1 and 2 to test.
            if (ordered && pass == holding && kind != 2)
                count = std::min(count, uint32_t(std::max(memory.m_TransitionIndex, 0)));
            fired = TryTransitions(sm, transitions, count, t, p, listSource, input, output, memory, workspace,
                                   remainder, tested);
            // TryTransitions may have stopped half-way, so the memory must not be used for
            // blending.
            if (SenderInvalid(input))
                return;
            output.m_Interrupted = running && fired;
        }
    }

    if (output.m_Interrupted)
    {
        // The first interruption swaps inputs 0 and 2: the current state's mixer moves to the
        // spare place and the former spare is blended out in its stead. A further interruption
        // finds that order in place.
        if (!memory.m_InInterruptedTransition && graph != nullptr && output.m_MotionSetPlayables != nullptr)
        {
            for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
            {
                Playable* set = output.m_MotionSetPlayables[i];
                Playable* old0 = graph->GetInput(set, 0);
                Playable* old2 = graph->GetInput(set, 2);
                graph->DisconnectPlayableInput(set, 0);
                graph->DisconnectPlayableInput(set, 2);
                graph->ConnectPlayables(old2, set, 0, 0);
                graph->ConnectPlayables(old0, set, 0, 2);
            }
        }
        if (!memory.m_InInterruptedTransition)
            memory.m_InInterruptedTransition = true;
        // Done at each interruption and after the swap, so that the flag lands on the playable now
        // on input 0.
        for (uint32_t i = 0; graph != nullptr && output.m_MotionSetPlayables != nullptr && i < memory.m_MotionSetCount;
             ++i)
            if (Playable* mixer = graph->GetInput(output.m_MotionSetPlayables[i], 0))
                graph->SetEvaluationFlag(mixer);
    }
    if (!memory.m_InTransition)
        return;

    const bool started = fired || gotoStarted;
    // Clips have to be in place before UpdateStateTime passes them their times.
    if (started || memory.m_ResetPlayableGraph)
        AssignStateClips(sm, input, output, memory, kNextStateSide);

    // A fixed transition measures its duration in time, any other in passes of the current state.
    const bool fixed = memory.m_FixedTransition || runningFixed;
    const float currentDuration = memory.m_CurrentStateDuration;
    // With dt 0.1, a fixed duration of 0.5 moves on by 0.1 / 0.5 = 0.2. In a current state of
    // duration 2, a duration of 0.25 passes moves on by 0.05 / 0.25 = 0.2 too. A transition that
    // fired just now gets no dt; the remainder covers the part past its exit time.
    const float advance = fired ? 0.0f : dt / (fixed ? 1.0f : (currentDuration == 0 ? 1.0f : currentDuration));
    const float scaledRemainder =
        (tested ? remainder : 0.0f) * (fixed ? (std::isinf(currentDuration) ? 1.0f : currentDuration) : 1.0f);
    // A duration of 0 completes in this step and is kept out of the division.
    memory.m_TransitionTime += memory.m_TransitionDuration == 0
                                   ? 1.0f
                                   : (advance + scaledRemainder) / memory.m_TransitionDuration;

    if (const StateConstant* next = StateAt(sm, memory.m_NextStateIndex))
    {
        // The start from the request applies just in the step that began the goto; later steps
        // advance from the stored time.
        UpdateStateTime(description, *next, input, output, memory, workspace, kNextStateSide,
                        memory.m_InDynamicTransition && gotoStarted);
        output.m_IKOnFeet |= next->m_IKOnFeet ? 1u : 0u;
    }
    // Comes after the next state is timed, since the code goes to inputs by the weights set there.
    if (started)
        BroadcastStateEventCode(kStateEventPlaying, memory, output, kNextStateSide);

    const float T = memory.m_TransitionTime;
    for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
    {
        // If one side alone plays in a motion set, there is nothing to blend with: that side gets
        // full input weight and the set's own weight fades. At T = 0.3 a set coming in has weight
        // 0.3 and one going out 0.7. With both active the inputs get 0.7 and 0.3, and the set's
        // weight stays as it was.
        const bool currentActive = CountActiveMixerInputs(output, memory, i, kCurrentStateSide) > 0;
        const bool nextActive = CountActiveMixerInputs(output, memory, i, kNextStateSide) > 0;
        float w;
        if (!currentActive && nextActive)
        {
            memory.m_MotionSetAutoWeightArray[i] = T;
            w = 1;
        }
        else if (!nextActive && currentActive)
        {
            memory.m_MotionSetAutoWeightArray[i] = 1 - T;
            w = 0;
        }
        else
            w = T;
        if (graph != nullptr && output.m_MotionSetPlayables != nullptr)
        {
            graph->SetInputWeight(output.m_MotionSetPlayables[i], 0, 1 - w);
            graph->SetInputWeight(output.m_MotionSetPlayables[i], 1, w);
        }
    }

    if (T >= 1)
    {
        // The old state's data is saved before the next state's values replace it below.
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        output.m_CurrentEventCode = kStateEventCompleted;
        BroadcastStateEventCode(kStateEventCompleted, memory, output, kCurrentStateSide);
        memory.m_InTransition = false;
        memory.m_TransitionTime = 0;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSourceStateIndex = -1;
        memory.m_TransitionOffset = 0;
        memory.m_InDynamicTransition = false;
        // From here until RearrangeAfterTransition runs in the next step, the memory names the new
        // current state while its mixer is still on input 1.
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
        memory.m_CleanAfterTransition = true;
    }
}
} // namespace zuzuvoz
