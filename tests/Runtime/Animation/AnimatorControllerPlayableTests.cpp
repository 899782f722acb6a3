// The controller playable over a two-layer controller of three states per
// layer: the internal tree it builds, the parameter statuses, layer weights
// after a step, layer index checks, state information, and an invalid
// controller.

#include <gtest/gtest.h>

#include <functional>

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationData/BlendTree.h"
#include "Runtime/AnimationData/ControllerSetup.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/CountingAllocator.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace zuzuvoz;

namespace
{
// Parameter ids, used as the first field of the controller's value entries and in the calls under
// test. 999 is used later as an id that has no entry.
enum : uint32_t
{
    kSpeed = 11,
    kJump = 12,
    kGo = 13,
    kDriven = 14,
};

// Hands out whatever the public pointers hold and owns neither. A null constant stands for a
// controller without data, which one test uses.
class TestController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(TestController)
public:
    using RuntimeAnimatorController::RuntimeAnimatorController;
    const void* GetAsset(bool) override { return constant; }
    void* GetClipBindings() override { return bindings; }
    const ControllerConstant* constant = nullptr;
    ClipBindings* bindings = nullptr;
};

// Two layers, each on its own state machine of three single-clip states.
struct TwoLayers
{
    CountingAllocator heap;
    ControllerConstant* constant = nullptr;
    ClipBindings bindings{};
    std::vector<void*> blocks;

    // Builds from the bottom up, since each constant takes pointers to finished parts: blend
    // trees, states, state machines, layers, then the controller.
    TwoLayers()
    {
        StateMachineConstant* machines[2];
        LayerConstant* layers[2];
        for (int m = 0; m < 2; ++m)
        {
            StateConstant* states[3];
            for (uint32_t s = 0; s < 3; ++s)
            {
                BlendTreeConstant* tree = CreateSingleClipBlendTree(s, heap);
                // The name hash is 100 + 10 * layer + state, so it identifies both: state 0 of
                // layer 1 is 110. The tag hash is 7 for all states, and they loop.
                states[s] = CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1.0f, 0.0f, &tree, 1,
                                                100 + 10 * m + s, 200 + s, 300 + s, 7, true, heap);
            }
            machines[m] = CreateStateMachineConstant(states, 3, 0, nullptr, 0, nullptr, 0, 1, heap);
            layers[m] = CreateLayerConstant(uint32_t(m), 0, heap);
            // Layer 0 gets 0.25 rather than 1, so a test can tell its stored weight from the full
            // weight applied in a step.
            layers[m]->m_DefaultWeight = m == 0 ? 0.25f : 0.5f;
        }
        ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 4, heap);
        // Entries are id, type and index within the storage for that type. kSpeed and kDriven are
        // floats 0 and 1; the bool and the trigger are numbered together as 0 and 1.
        values->m_ValueArray[0] = {kSpeed, kFloatType, 0};
        values->m_ValueArray[1] = {kJump, kBoolType, 0};
        values->m_ValueArray[2] = {kGo, kTriggerType, 1};
        values->m_ValueArray[3] = {kDriven, kFloatType, 1};
        ValueArray* defaults = CreateValueArray(values, heap);
        constant = CreateControllerConstant(2, layers, 2, machines, values, defaults, heap);
        bindings.clipBindingRecord = CreateClipBindingSet(3, 0, 4, heap);
        // The map is indexed by position in the value list, so 3 is the entry of kDriven, not its
        // id 14.
        bindings.clipBindingRecord->valueMap[3] = 0; // kDriven follows a curve
    }
    // The constant's blocks all came from this heap: freed in one sweep.
    ~TwoLayers()
    {
        // Freed directly, not through the allocator, so the list does not change while the loop
        // walks it. The binding record was allocated here too and goes with the rest.
        for (void* p : heap.live)
            std::free(p);
        heap.live.clear();
    }
};

class AnimatorControllerPlayableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterAnimationModuleClasses();
        RegisterObjectClass<TestController, RuntimeAnimatorController>("TestController", "", 441, false);
        FinishTestObjectWorld();
        m_Controller = NewTestObject<TestController>();
        // The name appears in the message logged for an invalid controller.
        m_Controller->SetName("Hero");
        m_Controller->constant = m_Data.constant;
        m_Controller->bindings = &m_Data.bindings;
        // Built in memory from m_Heap because DestroySelf is later given that same heap.
        m_Node = new (m_Heap.Allocate(sizeof(AnimatorControllerPlayable), 16)) AnimatorControllerPlayable();
    }
    void TearDown() override
    {
        // The node goes first, while the controller, its constant and its bindings still exist.
        m_Node->DestroySelf(m_Heap);
        // Any block the node took from m_Heap and did not return shows up here. The constants live
        // in the separate heap of m_Data and do not disturb the check.
        EXPECT_TRUE(m_Heap.live.empty());
        DestroyAllTestObjects();
        EndTestObjectWorld();
        // These are shared by all playables rather than owned by the node, so they are released
        // once it is gone.
        FreePlayableDestroyQueue();
        FreePlayableHandleRecords();
        GetPlayableConnectionPool().Shutdown();
    }
    // Walks the inputs depth first and adds to the counters without clearing them, so the caller
    // must zero them. Empty inputs are skipped, and a node reachable by two paths would be counted
    // twice.
    void Count(::Playable* node, int& mixers, int& clips, int& poses)
    {
        if (node == nullptr)
            return;
        if (dynamic_cast<AnimationClipPlayable*>(node) != nullptr)
            ++clips;
        else if (dynamic_cast<AnimationPosePlayable*>(node) != nullptr)
            ++poses;
        else if (dynamic_cast<AnimationMixerPlayable*>(node) != nullptr)
            ++mixers;
        for (int i = 0; i < node->GetInputCount(); ++i)
            Count(node->GetInput(i), mixers, clips, poses);
    }

    CountingAllocator m_Heap;
    TwoLayers m_Data;
    TestController* m_Controller = nullptr;
    AnimatorControllerPlayable* m_Node = nullptr;
};
} // namespace


TEST_F(AnimatorControllerPlayableTest, BindingBuildsTheLayerMixerMixersClipsAndPoses)
{
    m_Node->SetController(m_Controller);
    // The qualified call picks the Playable version and bypasses any override, so it counts the
    // node's real connections: the one layer mixer.
    ASSERT_EQ(m_Node->Playable::GetInputCount(), 1);
    AnimationLayerMixerPlayable* layers = m_Node->GetLayerMixer();
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers->GetInputCount(), 2);
    int mixers = 0, clips = 0, poses = 0;
    Count(layers, mixers, clips, poses);
    // The layers are built alike, so each accounts for half: three mixers, six clips and three
    // poses. That is two clip nodes for each single-clip state.
    EXPECT_EQ(mixers, 6);
    EXPECT_EQ(clips, 12);
    EXPECT_EQ(poses, 6);
    EXPECT_FALSE(m_Node->HasChanges()) << "the internal connections are no topology change";
    EXPECT_FALSE(m_Node->CanRunInJob());
    // Rebinding replaces the tree, not adds to it.
    m_Node->BindController();
    EXPECT_EQ(m_Node->Playable::GetInputCount(), 1);
    mixers = clips = poses = 0;
    Count(m_Node->GetLayerMixer(), mixers, clips, poses);
    // A tree added beside the old one, or clips left behind, would raise this above 12.
    EXPECT_EQ(clips, 12);
}

TEST_F(AnimatorControllerPlayableTest, ParameterOperationsAnswerTheirStatus)
{
    // Starts at 5 so that the 0 expected below shows GetFloat writes its output even when it
    // fails.
    float f = 5;
    EXPECT_EQ(m_Node->SetFloat(kSpeed, 1.0f), int32_t(kParameterNotValid));
    EXPECT_EQ(m_Node->GetFloat(kSpeed, f), int32_t(kParameterNotValid));
    EXPECT_EQ(f, 0.0f);
    m_Node->SetController(m_Controller);
    // The calls run in table order on one node, and later checks read what they leave behind.
    // Triggers and bools accept each other's setters, whereas a float accepts neither the integer
    // setter nor the bool getter.
    const struct
    {
        std::function<int32_t()> call;
        int32_t status;
    } cases[] = {
        {[&] { return m_Node->SetFloat(kSpeed, 2.5f); }, kParameterDone},
        {[&] { return m_Node->SetFloat(kJump, 1.0f); }, kParameterTypeMismatch},
        {[&] { return m_Node->SetFloat(kDriven, 1.0f); }, kParameterDrivenByCurve},
        {[&] { return m_Node->SetFloat(999, 1.0f); }, kParameterUnknown},
        {[&] { return m_Node->SetInteger(kSpeed, 1); }, kParameterTypeMismatch},
        {[&] { return m_Node->SetTrigger(kGo); }, kParameterDone},
        {[&] { return m_Node->SetBool(kGo, true); }, kParameterDone},
        {[&] { return m_Node->SetTrigger(kJump); }, kParameterDone},
        {[&] { return m_Node->ResetTrigger(kJump); }, kParameterDone},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].call(), cases[i].status) << i;
    EXPECT_EQ(m_Node->GetFloat(kSpeed, f), int32_t(kParameterDone));
    // The value from the first row is still there, untouched by the refused calls after it.
    EXPECT_EQ(f, 2.5f);
    bool b = false;
    EXPECT_EQ(m_Node->GetBool(kGo, b), int32_t(kParameterDone));
    EXPECT_TRUE(b);
    EXPECT_EQ(m_Node->GetBool(kJump, b), int32_t(kParameterDone));
    // kJump was set and then reset by the last two rows, while kGo was set and left on.
    EXPECT_FALSE(b);
    EXPECT_EQ(m_Node->GetBool(kSpeed, b), int32_t(kParameterTypeMismatch));
}

TEST_F(AnimatorControllerPlayableTest, AStepKeepsLayerZeroAtFullWeightAndReportsStates)
{
    m_Node->SetController(m_Controller);
    // Before any step the node reports the default weight stored in the layer constant.
    EXPECT_FLOAT_EQ(m_Node->GetLayerWeight(0), 0.25f);
    m_Node->SetLayerWeight(1, 0.5f);
    m_Node->PrepareFrame(FrameInfo{1, 0, 0.1, 0.0, 1.0f, 0});
    AnimationLayerMixerPlayable* layers = m_Node->GetLayerMixer();
    // The step feeds layer 0 to the mixer at 1 although its own weight is 0.25; layer 1 may not
    // exceed the 0.5 it was given.
    EXPECT_FLOAT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_LE(layers->GetInputWeight(1), 0.5f);
    AnimatorStateInfo info{};
    // The second argument selects the current state with 0 and the next one with 1. Layer 1 is
    // asked because its hash of 110 differs from the 100 of layer 0, so a mixed-up layer would
    // show.
    ASSERT_TRUE(m_Node->GetStateInfo(1, 0, info));
    EXPECT_EQ(info.nameHash, 110);
    EXPECT_EQ(info.tagHash, 7);
    EXPECT_EQ(info.loop, 1);
    EXPECT_FALSE(m_Node->GetStateInfo(1, 1, info)) << "no transition: no next state";
    EXPECT_FALSE(m_Node->IsInTransition(0));
}

TEST_F(AnimatorControllerPlayableTest, LayerIndicesOutOfRangeWarn)
{
    LogCapture log;
    // Without a controller even index 0 is refused, but silently. With two layers, 0 and 1 are
    // valid, and the values just outside on both sides are logged.
    EXPECT_FALSE(m_Node->CheckLayerIndex(0));
    EXPECT_TRUE(log.Entries().empty()) << "no message without a controller";
    m_Node->SetController(m_Controller);
    EXPECT_TRUE(m_Node->CheckLayerIndex(1));
    EXPECT_FALSE(m_Node->CheckLayerIndex(-1));
    EXPECT_FALSE(m_Node->CheckLayerIndex(2));
    EXPECT_EQ(log.Count("Invalid Layer Index '-1'"), 1u);
    EXPECT_EQ(log.Count("Invalid Layer Index '2'"), 1u);
    EXPECT_EQ(m_Node->GetLayerCount(), 2);
}

TEST_F(AnimatorControllerPlayableTest, AControllerWithoutConstantIsReportedAndLeavesTheNodeInvalid)
{
    // Must be cleared before SetController, which is where the node looks at it. The block itself
    // still belongs to m_Data and is freed there.
    m_Controller->constant = nullptr;
    LogCapture log;
    m_Node->SetController(m_Controller);
    EXPECT_EQ(log.Count("The Animator Controller (Hero) you have used is not valid. Animations will not play"), 1u);
    EXPECT_FALSE(m_Node->IsValid());
    // With a valid controller this same call succeeds, so the status comes from the missing
    // constant and not from the parameter.
    EXPECT_EQ(m_Node->SetTrigger(kGo), int32_t(kParameterNotValid));
    EXPECT_EQ(m_Node->GetLayerMixer(), nullptr);
}

TEST_F(AnimatorControllerPlayableTest, CompactedMemoryKeepsItsStateAndARestoredOneHoldsStill)
{
    m_Node->SetController(m_Controller);
    ASSERT_EQ(m_Node->SetFloat(kSpeed, 2.5f), int32_t(kParameterDone));
    m_Node->CompactMemory();
    // A nonzero size shows that compaction took place; the read below must still find 2.5 in that
    // state.
    EXPECT_NE(m_Node->GetMemory().compactedSize, 0u);
    float f = 0;
    EXPECT_EQ(m_Node->GetFloat(kSpeed, f), int32_t(kParameterDone));
    EXPECT_EQ(f, 2.5f);
    m_Node->PrepareFrame(FrameInfo{1, 0, 0.1, 0.0, 1.0f, 0});
    // Despite its name the field is 0 in fresh memory and 1 once a step has evaluated, which makes
    // it the mark for whether a step ran.
    EXPECT_EQ(m_Node->GetMemory().controllerMemory->m_FirstEval, 1u);

    // A saved state: another speed, never evaluated.
    ControllerMemory* saved = CreateControllerMemory(*m_Data.constant, m_Data.heap);
    // Slot 0 is the float index given to kSpeed in the controller's values.
    saved->m_Values->m_FloatValues[0] = 7.0f;
    // The test keeps ownership of the saved block and destroys it at the end with the heap it came
    // from.
    m_Node->RestoreMemory(*saved);
    EXPECT_EQ(m_Node->GetFloat(kSpeed, f), int32_t(kParameterDone));
    EXPECT_EQ(f, 7.0f);
    // After a restore an ordinary frame does not evaluate, so the restored state is not advanced.
    // The forced call below does evaluate, and the mark goes from 0 to 1.
    m_Node->PrepareFrame(FrameInfo{2, 0, 0.2, 0.1, 1.0f, 0});
    EXPECT_EQ(m_Node->GetMemory().controllerMemory->m_FirstEval, 0u) << "held: no step";
    m_Node->PrepareFrameForced(FrameInfo{3, 0, 0.3, 0.2, 1.0f, 0}, true);
    EXPECT_EQ(m_Node->GetMemory().controllerMemory->m_FirstEval, 1u);
    DestroyControllerMemory(saved, m_Data.heap);
}
