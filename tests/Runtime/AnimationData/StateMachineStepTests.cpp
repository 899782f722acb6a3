// State-machine steps on a recording playable graph: exit times, transition
// order and interruption, gotos, selectors, completion and rearrangement,
// state timing; no allocation during a step.

#include <gtest/gtest.h>

#include <cmath>

#include "tools/datawriter/CountingAllocator.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/AnimationData/StateMachineStep.h"
#include "Runtime/AnimationData/ValueArrayOps.h"
#include "tests/support/animation/RecordingPlayableGraph.h"

using namespace zuzuvoz;
using zuzuvoz::testing::RecordingPlayableGraph;
using zuzuvoz::testing::RecordingSender;

namespace
{
// Drives a machine of three states in steps of 0.1 s and checks its memory, its output and the
// playables it rewires. A test puts transitions, selectors and speeds into Machine, calls Build to
// turn them into constants and run-time blocks, then sets parameter values and calls Step. What
// shapes the constants has to be set before Build, and parameter values after it, because Build
// creates the array that holds them. The parameters are a float, a trigger and a flag; trigger and
// flag share the boolean values, at index 0 and 1. Some tests skip the step and call the
// transition test or the selector resolution directly.
enum : uint32_t
{
    kSpeedParam = 900,
    kTriggerParam = 901,
    kFlagParam = 902,
};

// The clips in these tests are the muscle constants themselves, so looking one up is a plain cast
// back.
const ClipMuscleConstant* MuscleOf(const void* clip) { return static_cast<const ClipMuscleConstant*>(clip); }

// Holds what a step needs. Build stores the addresses of members such as request, resetFlags and
// motionSet in the input, workspace and output, so a built Machine has to stay where it is.
struct Machine
{
    memory::ChainedAllocator arena; // constants
    CountingAllocator heap;         // run-time blocks
    RecordingPlayableGraph graph;
    RecordingSender sender;
    ClipMuscleConstant muscles[3];
    // Outgoing transitions by source state. Their order is their priority.
    std::vector<TransitionConstant*> transitions[3];
    std::vector<TransitionConstant*> anyState;
    std::vector<SelectorStateConstant*> selectors;
    float speeds[3] = {1, 1, 1};
    uint32_t speedParams[3] = {0, 0, 0};
    bool writeDefaults = true;

    StateMachineConstant* sm = nullptr;
    ValueArrayConstant* description = nullptr;
    ValueArray* values = nullptr;
    StateMachineMemory* memory = nullptr;
    StateMachineWorkspace* workspace = nullptr;
    StateMachineOutput* output = nullptr;
    ClipBindingSet* clips = nullptr;
    Playable* motionSet = nullptr;
    // One flag for each of the two boolean values. A step raises the flag of a trigger it used and
    // leaves the value itself alone.
    uint8_t resetFlags[2] = {};
    // The input points here, so a test can change the request between steps without binding it
    // again.
    GotoStateInfo request;
    StateMachineInput input;

    Machine()
    {
        for (int i = 0; i < 3; ++i)
        {
            muscles[i].m_StartTime = 0;
            muscles[i].m_StopTime = 1;
        }
        // Entry 0 keeps the float type given here and only receives its id; the other two are
        // replaced whole by id, type and index within the boolean values.
        description = CreateValueArrayConstant(kFloatType, 3, arena);
        description->m_ValueArray[0].m_ID = kSpeedParam;
        description->m_ValueArray[1] = {kTriggerParam, kTriggerType, 0};
        description->m_ValueArray[2] = {kFlagParam, kBoolType, 1};
    }
    // Also runs for a Machine that was never built, whose block pointers are still null. The
    // muscle accessor is global and is reset so that it does not carry over to the next test. The
    // leak check comes last, after the run-time blocks are gone.
    ~Machine()
    {
        DestroyStateMachineWorkspace(workspace, heap);
        DestroyStateMachineOutput(output, heap);
        DestroyStateMachineMemory(memory, heap);
        DestroyClipBindingSet(clips, heap);
        FreeBlock(values, heap);
        SetClipMuscleAccessor(nullptr);
        EXPECT_TRUE(heap.live.empty());
    }

    // The tests use mode 1 with the boolean parameters, where the threshold stays 0, and mode 3
    // with the float parameter and a threshold.
    ConditionConstant* Condition(uint32_t mode, uint32_t id, float threshold = 0)
    {
        ConditionConstant* c = NewBlock<ConditionConstant>(arena);
        c->m_ConditionMode = mode;
        c->m_EventID = id;
        c->m_EventThreshold = threshold;
        return c;
    }
    // Sets no exit time. With an empty condition list as well, the result never fires.
    TransitionConstant* Transition(uint32_t destination, float duration, std::vector<ConditionConstant*> conditions = {})
    {
        TransitionConstant* t = NewBlock<TransitionConstant>(arena);
        t->m_DestinationState = destination;
        t->m_TransitionDuration = duration;
        t->m_ConditionConstantCount = uint32_t(conditions.size());
        t->m_ConditionConstantArray.Set(NewBlockArray<OffsetPtr<ConditionConstant>>(t->m_ConditionConstantCount, arena));
        for (size_t i = 0; i < conditions.size(); ++i)
            t->m_ConditionConstantArray[i].Set(conditions[i]);
        return t;
    }
    // Has no conditions, so the exit time alone decides.
    TransitionConstant* ExitTransition(uint32_t destination, float exitTime, float duration)
    {
        TransitionConstant* t = Transition(destination, duration);
        t->m_HasExitTime = true;
        t->m_ExitTime = exitTime;
        return t;
    }

    // Call it once, after the transitions, selectors, speeds and writeDefaults are set. A second
    // call would overwrite the block pointers, and the first blocks would then show up in the
    // destructor's leak check.
    void Build()
    {
        StateConstant* states[3];
        for (uint32_t i = 0; i < 3; ++i)
        {
            // State i plays clip i, and clip i is bound to muscles[i] below, so a test can tell
            // from a playable's clip which state it belongs to.
            BlendTreeConstant* tree = CreateSingleClipBlendTree(i, arena);
            // Each state gets three ids: 100, 200 and 300 plus its index. The tests look up state
            // 1 by 201 and state 2 by 302.
            states[i] = CreateStateConstant(transitions[i].data(), uint32_t(transitions[i].size()), speedParams[i],
                                            true, writeDefaults, false, 0, 0, speeds[i], 0, &tree, 1, 100 + i,
                                            200 + i, 300 + i, 0, true, arena);
        }
        sm = CreateStateMachineConstant(states, 3, 0, anyState.data(), uint32_t(anyState.size()), selectors.data(),
                                        uint32_t(selectors.size()), 1, arena);
        values = CreateValueArray(description, heap);
        memory = CreateStateMachineMemory(sm, heap);
        // Workspace and output are both sized for the largest tree, so a step has room for
        // whichever state is active.
        const uint32_t capacity = LargestBlendTreeNodeCount(*sm);
        workspace = CreateStateMachineWorkspace(*sm, capacity, heap);
        workspace->m_Values = description;
        workspace->m_TriggerResetFlags = resetFlags;
        output = CreateStateMachineOutput(sm, capacity, heap);
        // There is a single motion set, so the address of this one pointer serves as the array of
        // motion sets.
        motionSet = graph.MakeMotionSet("set", 1);
        output->m_MotionSetPlayables = &motionSet;
        output->m_Graph = &graph;
        clips = CreateClipBindingSet(3, 0, 0, heap);
        for (int i = 0; i < 3; ++i)
            clips->clips[i].clip = &muscles[i];
        // A step finds the length of a clip through this accessor, so it has to be in place before
        // the first one.
        SetClipMuscleAccessor(MuscleOf);
        // The clips last 1 s by default, so at speed 1 a step is 0.1 in normalized time.
        input.m_DeltaTime = 0.1f;
        input.m_ClipBindings = clips;
        input.m_Values = values;
        input.m_GotoState = &request;
        input.m_FirstEval = 1;
        input.m_Sender = &sender;
    }
    void Step() { EvaluateStateMachine(*sm, input, *output, *memory, *workspace); }
    // Reads the current wiring. After a rearrangement the same index can give another mixer, so a
    // test that follows one mixer keeps its pointer from before the step.
    Playable* Mixer(int i) { return motionSet->inputs[i].source; }
};
} // namespace

TEST(StateMachineStep, TestTransitionExitTimes)
{
    Machine m;
    struct Case
    {
        float exitTime;
        float p, t;
        bool fired;
        float remainder;
    };
    // An exit time below 1 comes round in each loop: 0.75 fires between 1.70 and 1.80 with a
    // remainder of 1.80 - 1.75 = 0.05. One above 1 is a single point in time: 2.5 fires between
    // 2.40 and 2.60 but not a loop later, between 3.40 and 3.60. Going from 1.70 to 2.80 passes
    // both 1.75 and 2.75, and 2.80 - 1.75 gives 1.05.
    const Case cases[] = {
        {0.75f, 1.70f, 1.80f, true, 0.05f}, {0.75f, 0.70f, 0.80f, true, 0.05f}, {0.75f, 1.80f, 1.90f, false, 0},
        {0.75f, 1.70f, 2.80f, true, 1.05f}, // a whole loop at once: measured from the first
        {2.5f, 2.40f, 2.60f, true, 0.10f},  {2.5f, 3.40f, 3.60f, false, 0},       {2.5f, 0.40f, 0.60f, false, 0},
        {1.0f, 0.90f, 1.10f, true, 0.10f},  {1.0f, 0.50f, 0.99f, false, 0},
    };
    for (const Case& c : cases)
    {
        TransitionConstant* t = m.ExitTransition(1, c.exitTime, 0.1f);
        // The current time comes before the previous one. The value array can be null because
        // these transitions have no conditions to read it.
        TransitionTestResult r = TestTransition(*t, m.description, nullptr, c.t, c.p);
        EXPECT_EQ(r.fired, c.fired) << c.exitTime << " " << c.p << " -> " << c.t;
        if (c.fired)
        {
            EXPECT_NEAR(r.remainder, c.remainder, 1e-5f) << c.exitTime << " " << c.p << " -> " << c.t;
        }
    }
    // Neither exit time nor conditions: never.
    TransitionConstant* never = m.Transition(1, 0.1f);
    EXPECT_FALSE(TestTransition(*never, m.description, nullptr, 5, 0).fired);
    // An exit time that fires with a false condition does not.
    TransitionConstant* guarded = m.ExitTransition(1, 0.5f, 0.1f);
    // ExitTransition made an empty condition list, so count and array are both replaced.
    guarded->m_ConditionConstantCount = 1;
    guarded->m_ConditionConstantArray.Set(NewBlockArray<OffsetPtr<ConditionConstant>>(1, m.arena));
    guarded->m_ConditionConstantArray[0].Set(m.Condition(1, kFlagParam));
    ValueArray* v = CreateValueArray(m.description, m.heap);
    // The exit time 0.5 lies between 0.4 and 0.6, so the unset flag is all that holds the
    // transition back.
    EXPECT_FALSE(TestTransition(*guarded, m.description, v, 0.6f, 0.4f).fired);
    v->m_BoolValues[1] = true;
    EXPECT_TRUE(TestTransition(*guarded, m.description, v, 0.6f, 0.4f).fired);
    // Has to be freed before the Machine goes, as its destructor expects an empty heap.
    FreeBlock(v, m.heap);
}

TEST(StateMachineStep, ExitTimeOnALoopFiresWithItsRemainder)
{
    Machine m;
    m.transitions[0].push_back(m.ExitTransition(1, 0.75f, 0.1f));
    m.Build();
    // Starts at the beginning of the second loop, so the exit time is next met at 1.75, not at
    // 0.75.
    m.memory->m_CurrentStatePreviousTime = 1.0f;
    // Counted after Build, which does allocate.
    const size_t allocations = m.heap.allocations;
    int steps = 0;
    // The limit of 20 ends the loop if the transition never fires; about 8 steps are needed to
    // pass 1.75.
    while (!m.memory->m_InTransition && steps < 20)
    {
        m.Step();
        ++steps;
    }
    EXPECT_EQ(m.heap.allocations, allocations); // a step makes no block
    const float t = m.memory->m_CurrentStatePreviousTime;
    EXPECT_GE(t, 1.75f);
    // Together with the check above, this shows that it fired in the very step that passed 1.75.
    EXPECT_LT(t - 0.1f, 1.75f);
    EXPECT_EQ(m.memory->m_NextStateIndex, 1u);
    EXPECT_EQ(m.memory->m_TransitionSourceStateIndex, 0);
    EXPECT_EQ(m.output->m_NextEventCode, uint32_t(kStateEventPlaying));
    // The destination starts at the remainder (state duration 1 s); the
    // transition advanced by the remainder only.
    EXPECT_NEAR(m.memory->m_NextStatePreviousTime, t - 1.75f, 1e-5f);
    // With t at 1.8 the remainder is 0.05 s, which is 0.05 / 0.1 = 0.5 of the transition.
    // Advancing by the whole step of 0.1 s would have finished it at once.
    EXPECT_NEAR(m.memory->m_TransitionTime, (t - 1.75f) / 0.1f, 1e-4f);
    EXPECT_EQ(m.Mixer(1)->inputs[0].source->clip, &m.muscles[1]);
    EXPECT_FLOAT_EQ(m.Mixer(1)->inputs[0].weight, 1);
}

TEST(StateMachineStep, FirstTransitionWinsAnyStateFirst)
{
    for (bool withAnyState : {false, true})
    {
        Machine m;
        // The transitions share one condition and become true together, so only their order can
        // decide.
        m.transitions[0].push_back(m.Transition(1, 0.5f, {m.Condition(1, kFlagParam)}));
        m.transitions[0].push_back(m.Transition(2, 0.5f, {m.Condition(1, kFlagParam)}));
        if (withAnyState)
            m.anyState.push_back(m.Transition(2, 0.5f, {m.Condition(1, kFlagParam)}));
        m.Build();
        m.values->m_BoolValues[1] = true;
        m.Step();
        ASSERT_TRUE(m.memory->m_InTransition);
        EXPECT_EQ(m.memory->m_NextStateIndex, withAnyState ? 2u : 1u);
        // A source of -1 stands for the any-state list. The transition index counts within its own
        // list, so it is 0 in both runs.
        EXPECT_EQ(m.memory->m_TransitionSourceStateIndex, withAnyState ? -1 : 0);
        EXPECT_EQ(m.memory->m_TransitionIndex, 0);
    }
}

TEST(StateMachineStep, SelfTransitionAndTriggers)
{
    Machine m;
    m.transitions[0].push_back(m.Transition(0, 0.5f, {m.Condition(1, kTriggerParam)}));
    m.Build();
    m.values->m_BoolValues[0] = true;
    m.Step();
    // A transition back to its own state is refused unless it is allowed explicitly, and a refused
    // one must not use up the trigger.
    EXPECT_FALSE(m.memory->m_InTransition);
    EXPECT_EQ(m.resetFlags[0], 0);
    // Changed in the built constants, since the machine already exists. The trigger is still set
    // from before, so this permission is the only difference in the second step.
    m.sm->m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_CanTransitionToSelf = true;
    m.Step();
    EXPECT_TRUE(m.memory->m_InTransition);
    EXPECT_EQ(m.resetFlags[0], 1); // the controller clears the trigger after the step
}

TEST(StateMachineStep, ZeroDurationCompletesThenRearranges)
{
    Machine m;
    m.transitions[0].push_back(m.Transition(1, 0, {m.Condition(1, kFlagParam)}));
    m.Build();
    m.values->m_BoolValues[1] = true;
    // Kept from before the step, to follow the two mixers through the swap below.
    Playable* first = m.Mixer(0);
    Playable* second = m.Mixer(1);
    m.Step();
    EXPECT_FALSE(m.memory->m_InTransition);
    EXPECT_EQ(m.memory->m_CurrentStateIndex, 1u);
    EXPECT_EQ(m.memory->m_ExitStateIndex, 0u);
    EXPECT_EQ(m.output->m_CurrentEventCode, uint32_t(kStateEventCompleted));
    EXPECT_TRUE(m.memory->m_CleanAfterTransition);
    // The transition is over, but the new state still plays on input 1; moving it is left to the
    // next step.
    EXPECT_FLOAT_EQ(m.motionSet->inputs[1].weight, 1);

    m.values->m_BoolValues[1] = false;
    m.Step();
    EXPECT_FALSE(m.memory->m_CleanAfterTransition);
    // The mixers trade places, so the current state is back on input 0 and the emptied mixer is
    // ready for the next destination.
    EXPECT_EQ(m.Mixer(0), second);
    EXPECT_EQ(m.Mixer(1), first);
    EXPECT_EQ(first->inputs[0].source->clip, nullptr); // the old state's mixer is emptied
    EXPECT_FLOAT_EQ(first->inputs[0].weight, 0);
    EXPECT_EQ(second->inputs[0].source->clip, &m.muscles[1]);
    EXPECT_FLOAT_EQ(m.motionSet->inputs[0].weight, 1);
}

TEST(StateMachineStep, InterruptionSources)
{
    struct Case
    {
        int32_t source;
        bool interrupted;
        uint32_t next;
    };
    // Running 0 -> 1; state 0 can go to 2, state 1 back to 0.
    for (Case c : {Case{0, false, 1}, Case{3, true, 2}, Case{4, true, 0}, Case{5, false, 1}})
    {
        Machine m;
        // At 10 s, the transition is still far from its end when the second step tries to
        // interrupt it.
        TransitionConstant* running = m.Transition(1, 10.0f, {m.Condition(1, kFlagParam)});
        running->m_InterruptionSource = c.source;
        running->m_OrderedInterruption = false;
        m.transitions[0].push_back(running);
        m.transitions[0].push_back(m.Transition(2, 10.0f, {m.Condition(3, kSpeedParam, 0.5f)}));
        m.transitions[1].push_back(m.Transition(0, 10.0f, {m.Condition(3, kSpeedParam, 0.5f)}));
        m.Build();
        m.values->m_BoolValues[1] = true;
        m.Step();
        ASSERT_TRUE(m.memory->m_InTransition);
        // Clears the condition of the running transition and raises the float above 0.5, which
        // makes the two interrupting ones true.
        m.values->m_BoolValues[1] = false;
        m.values->m_FloatValues[0] = 1;
        // Taken before the interrupting step, because that step moves the mixer.
        Playable* sourceMixer = m.Mixer(0);
        m.Step();
        EXPECT_EQ(m.output->m_Interrupted, c.interrupted) << c.source;
        EXPECT_EQ(m.memory->m_InInterruptedTransition, c.interrupted) << c.source;
        EXPECT_EQ(m.memory->m_NextStateIndex, c.next) << c.source;
        if (c.interrupted)
        {
            EXPECT_EQ(m.Mixer(2), sourceMixer) << c.source; // the frozen source moved to input 2
            EXPECT_GT(m.Mixer(0)->evaluationFlags, 0) << c.source;
        }
    }
}

TEST(StateMachineStep, GotoRequests)
{
    Machine m;
    m.Build();
    m.memory->m_ActiveGotoState = true;
    // No state has this id. The request is kept for a later step instead of being dropped.
    m.request.m_StateID = 12345;
    m.request.m_TransitionDuration = 0.25f;
    m.Step();
    EXPECT_TRUE(m.memory->m_ActiveGotoState); // pending
    EXPECT_FALSE(m.memory->m_InTransition);

    m.request.m_StateID = 302; // full path id of state 2
    m.request.m_NormalizedTime = 0.5f;
    m.Step();
    EXPECT_FALSE(m.memory->m_ActiveGotoState);
    EXPECT_TRUE(m.memory->m_InDynamicTransition);
    EXPECT_EQ(m.memory->m_NextStateIndex, 2u);
    // A goto has no transition constant behind it, hence no index.
    EXPECT_EQ(m.memory->m_TransitionIndex, -1);
    // The transition itself does advance in its first step, by 0.1 / 0.25 = 0.4, unlike the
    // destination's time.
    EXPECT_NEAR(m.memory->m_TransitionTime, 0.1f / 0.25f, 1e-5f);
    // The destination starts where asked: no advance in the starting step.
    EXPECT_NEAR(m.memory->m_NextStatePreviousTime, 0.5f, 1e-5f);
    EXPECT_EQ(FindStateIndex(*m.sm, 201), 1);
    EXPECT_EQ(FindStateIndex(*m.sm, 7), -1);
}

TEST(StateMachineStep, StateTiming)
{
    struct Case
    {
        float speed;
        uint32_t speedParam;
        float paramValue;
        float muscleLength;
        float expectedAdvance;
    };
    // The advance is 0.1 s times the size of speed and parameter, divided by the clip length: 0.1
    // * 2 / 1 = 0.2 and 0.1 * 1 / 2 = 0.05. Time still grows for a negative speed. A clip of
    // length 0 counts as 1 s long, and speed 0 stands still with an infinite duration.
    for (Case c : {Case{-1, kSpeedParam, 2, 1, 0.2f}, Case{1, 0, 0, 2, 0.05f}, Case{1, 0, 0, 0, 0.1f},
                   Case{0, 0, 0, 1, 0.0f}})
    {
        Machine m;
        m.speeds[0] = c.speed;
        m.speedParams[0] = c.speedParam;
        m.muscles[0].m_StopTime = c.muscleLength;
        m.Build();
        // Only the first case names a speed parameter; the value 0 in the others must not stop
        // them.
        m.values->m_FloatValues[0] = c.paramValue;
        m.Step();
        // The second step shows that the advance adds up, hence the factor 2 below.
        m.Step();
        EXPECT_NEAR(m.memory->m_CurrentStatePreviousTime, 2 * c.expectedAdvance, 1e-6f) << c.speed;
        if (c.speed == 0)
        {
            EXPECT_TRUE(std::isinf(m.memory->m_CurrentStateDuration));
        }
        Playable* clip = m.Mixer(0)->inputs[0].source;
        EXPECT_EQ(clip->eventCode, uint32_t(kStateEventPlaying));
        // The clip playable has to receive the same time that the memory keeps.
        EXPECT_NEAR(clip->time.normalizedTime, 2 * c.expectedAdvance, 1e-6f);
    }
}

TEST(StateMachineStep, LastInputWithoutBlendTree)
{
    Machine m;
    m.writeDefaults = false;
    m.Build();
    // State 0 loses its tree on motion set 0: the last input carries it.
    m.sm->m_StateConstantArray[0]->m_BlendTreeConstantIndexArray[0] = -1;
    m.Step();
    Playable* mixer = m.Mixer(0);
    // The single clip of a tree uses input 0, so input 1 is the last one here.
    EXPECT_FLOAT_EQ(mixer->inputs[1].weight, 1);
    EXPECT_GT(mixer->inputs[1].source->evaluationFlags, 0);
    EXPECT_TRUE(m.output->m_LastInputUsed);
}

TEST(StateMachineStep, SelectorsResolveOrGiveZero)
{
    Machine m;
    // Selector 0 (entry) leads to selector 1 (exit) leads to state 2;
    // selector 2 leads to itself.
    auto selector = [&](bool entry, uint32_t destination, uint32_t path) {
        // The selector's one transition gets no conditions, so it can be followed at once.
        SelectorStateConstant* s = NewBlock<SelectorStateConstant>(m.arena);
        SelectorTransitionConstant* st = NewBlock<SelectorTransitionConstant>(m.arena);
        st->m_Destination = destination;
        s->m_IsEntry = entry;
        s->m_FullPathID = path;
        s->m_TransitionConstantCount = 1;
        s->m_TransitionConstantArray.Set(NewBlockArray<OffsetPtr<SelectorTransitionConstant>>(1, m.arena));
        s->m_TransitionConstantArray[0].Set(st);
        m.selectors.push_back(s);
    };
    // The order of these calls gives the selectors their index, and a destination of 30000 plus an
    // index means that selector. 30001 is therefore the next one, while the plain 2 is a state.
    selector(true, 30001, 70);
    selector(false, 2, 71);
    selector(true, 30002, 72);
    m.Build();
    EXPECT_EQ(ResolveDestinationState(*m.sm, 30000, m.input, *m.memory, *m.workspace), 2u);
    EXPECT_EQ(m.memory->m_TransitionType, 1u | 2u | 4u);
    // One message for each selector passed, in the order of the path.
    ASSERT_EQ(m.sender.messages.size(), 2u);
    EXPECT_EQ(m.sender.messages[0].pathID, 70u);
    EXPECT_EQ(m.sender.messages[0].kind, uint32_t(kStateMachineEnterMessage));
    EXPECT_EQ(m.sender.messages[1].kind, uint32_t(kStateMachineExitMessage));
    // This selector leads only to itself. The search has to end and give 0 instead of going round
    // forever.
    EXPECT_EQ(ResolveDestinationState(*m.sm, 30002, m.input, *m.memory, *m.workspace), 0u);
    // Neither a state nor one of the three selectors.
    EXPECT_EQ(ResolveDestinationState(*m.sm, 0xFFFFFFFFu, m.input, *m.memory, *m.workspace), 0u);
    m.sender.invalidateOnMessage = true;
    // The same path gave state 2 above. Now the sender invalidates the evaluation during a
    // message, so the resolution gives up with 0, and the caller can learn of it from the input.
    EXPECT_EQ(ResolveDestinationState(*m.sm, 30000, m.input, *m.memory, *m.workspace), 0u);
    EXPECT_TRUE(StateMachineEvaluationAborted(m.input));
}
