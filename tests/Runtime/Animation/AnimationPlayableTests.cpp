// Animation playables over leaves that write fixed values: mixer sums by
// weight with defaults filling what is missing, layers overriding and
// adding, layers of weight 0 left alone, pass-through nodes, the pose node's
// capture, the output's completion and the tree's destruction.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/AnimationData/ValueArrayOps.h"
#include "tools/datawriter/CountingAllocator.h"

using namespace zuzuvoz;

namespace
{
// Writes its float and position values and marks them written.
class FixedPlayable : public AnimationPlayable
{
public:
    FixedPlayable(float f, float x) : m_Float(f), m_X(x) {}
    // The mask byte has to be set together with its value: FinishOutput puts the default into a
    // slot whose mask is still 0.
    void Evaluate(const AnimatorEvaluationContext&, const AnimationEvaluationSettings& settings,
                  AnimationEvaluationOutput& output) override
    {
        // Counted so that a test can tell an input that was skipped from one blended in with
        // weight 0.
        ++evaluations;
        seenAdditive = settings.additive;
        BlendBuffer& b = *output.buffer;
        b.values->m_FloatValues[0] = m_Float;
        b.mask->m_FloatValues[0] = 1;
        b.values->m_PositionValues[0] = float3(m_X, 0, 0);
        b.mask->m_PositionValues[0] = 1;
        if (b.humanPose != nullptr)
        {
            ResetHumanPose(*b.humanPose);
            b.humanPose->m_DoFArray[0] = m_Float;
        }
        output.resultFlags |= 1;
    }
    int evaluations = 0;
    bool seenAdditive = false;

private:
    float m_Float, m_X;
};

class AnimationPlayableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Constant = CreateValueArrayConstant(kFloatType, 2, m_Heap);
        // The entry is retyped before CreateValueArray, which sizes its arrays from the constant.
        // Indices run per type, so the position starts at 0 again.
        m_Constant->m_ValueArray[1].m_Type = kPositionType;
        m_Constant->m_ValueArray[1].m_Index = 0;
        m_Defaults = CreateValueArray(m_Constant, m_Heap);
        m_Defaults->m_FloatValues[0] = 10;
        m_Defaults->m_PositionValues[0] = float3(100, 0, 0);
        m_Context = AnimatorEvaluationContext{};
        m_Context.valueConstant = m_Constant;
        m_Context.defaultValues = m_Defaults;
        m_Out = CreateBlendBuffer(m_Context, m_Heap);
    }
    // Nodes go in reverse order of creation, through the allocator they came from, and the shared
    // playable pools are released after them. The last line makes a leaked block fail whichever
    // test of the fixture caused it.
    void TearDown() override
    {
        for (auto it = m_Nodes.rbegin(); it != m_Nodes.rend(); ++it)
            (*it)->DestroySelf(m_Heap);
        DestroyBlendBuffer(m_Out, m_Heap);
        FreeBlock(m_Defaults, m_Heap);
        DestroyValueArrayConstant(m_Constant, m_Heap);
        FreePlayableDestroyQueue();
        FreePlayableHandleRecords();
        GetPlayableConnectionPool().Shutdown();
        EXPECT_TRUE(m_Heap.live.empty());
    }
    // Builds the node on m_Heap and records it for TearDown, so a test must not destroy what it
    // gets from here.
    template <class T, class... Args> T* Make(Args... args)
    {
        T* node = new (m_Heap.Allocate(sizeof(T), alignof(T))) T(args...);
        m_Nodes.push_back(node);
        return node;
    }
    // Node memory has to exist before the evaluation. m_Out is reused from case to case, so it is
    // cleared first; marks left from an earlier run would otherwise keep FinishOutput from filling
    // in defaults.
    void Evaluate(AnimationPlayable& top)
    {
        AllocateMemoryTree(&top, m_Context);
        AnimationEvaluationOutput out{m_Out, 0};
        ClearOutput(m_Context, out);
        top.Evaluate(m_Context, m_Settings, out);
        FinishOutput(m_Context, m_Settings, out);
    }
    float Float() const { return m_Out->values->m_FloatValues[0]; }
    float X() const { return m_Out->values->m_PositionValues[0].x; }

    CountingAllocator m_Heap;
    ValueArrayConstant* m_Constant = nullptr;
    ValueArray* m_Defaults = nullptr;
    AnimatorEvaluationContext m_Context{};
    AvatarStepInput m_Input{0.1f, false};
    // Holds the address of m_Input, so a test that changes m_Input.deltaTime changes the step
    // FinishOutput sees.
    AnimationEvaluationSettings m_Settings{&m_Input, false, nullptr, nullptr};
    BlendBuffer* m_Out = nullptr;
    std::vector<AnimationPlayable*> m_Nodes;
};
} // namespace

TEST_F(AnimationPlayableTest, MixersSumByWeightAndFillTheMissingWeightWithDefaults)
{
    // In the first row the weights total 0.5, so the float is 0.25 + 0.75 + 5 = 6 and the position
    // 0.5 + 1 + 50 = 51.5, half of each default included. In the second the total is 2: no default
    // is added and nothing is divided, which gives 4 and 6.
    const struct
    {
        float wa, wb, f, x;
    } cases[] = {
        {0.25f, 0.25f, 0.25f * 1 + 0.25f * 3 + 0.5f * 10, 0.25f * 2 + 0.25f * 4 + 0.5f * 100},
        {1.0f, 1.0f, 1 + 3, 2 + 4}, // no normalisation
        {0.5f, 0.0f, 0.5f * 1 + 0.5f * 10, 0.5f * 2 + 0.5f * 100},
        {1.0f, 0.0f, 1, 2}, // straight through
        {0.0f, 0.0f, 10, 100},
    };
    for (const auto& c : cases)
    {
        // New nodes for each case, so the evaluation counters start at 0 and no weight carries
        // over.
        auto* mixer = Make<AnimationMixerPlayable>();
        auto* a = Make<FixedPlayable>(1.0f, 2.0f);
        auto* b = Make<FixedPlayable>(3.0f, 4.0f);
        mixer->SetInput(a, -1);
        mixer->SetInput(b, -1);
        mixer->SetInputWeight(0, c.wa);
        mixer->SetInputWeight(1, c.wb);
        Evaluate(*mixer);
        EXPECT_FLOAT_EQ(Float(), c.f) << c.wa << " " << c.wb;
        EXPECT_FLOAT_EQ(X(), c.x) << c.wa << " " << c.wb;
        EXPECT_EQ(b->evaluations, c.wb > 0 ? 1 : 0);
    }
}

TEST_F(AnimationPlayableTest, LayersOverrideOrAddAndLayersOfWeightZeroAreNotEvaluated)
{
    // Over a base of 1, the rows give 1 + 1.5 = 2.5 added, 1 + 1 = 2 overridden halfway, 3
    // overridden in full, and 1 when the layer has no weight. The base layer's own weight is never
    // set, yet it counts in full.
    const struct
    {
        bool additive;
        float w, f;
    } cases[] = {
        {true, 0.5f, 1 + 0.5f * 3},
        {false, 0.5f, 1 + 0.5f * (3 - 1)},
        {false, 1.0f, 3},
        {true, 0.0f, 1},
    };
    for (const auto& c : cases)
    {
        auto* layers = Make<AnimationLayerMixerPlayable>();
        auto* base = Make<FixedPlayable>(1.0f, 2.0f);
        auto* top = Make<FixedPlayable>(3.0f, 4.0f);
        layers->SetInput(base, -1);
        layers->SetInput(top, -1);
        ASSERT_EQ(layers->m_Layers.size(), 2u);
        layers->GetLayerRecord(1).additive = c.additive;
        layers->SetInputWeight(1, c.w);
        // The steps are run by hand here because the mask and the flags are checked between
        // Evaluate and FinishOutput.
        AllocateMemoryTree(layers, m_Context);
        AnimationEvaluationOutput out{m_Out, 0};
        layers->Evaluate(m_Context, m_Settings, out);
        // The written values are marked again after the layers.
        EXPECT_EQ(m_Out->mask->m_FloatValues[0], 1);
        EXPECT_EQ(out.resultFlags, 1);
        FinishOutput(m_Context, m_Settings, out);
        EXPECT_FLOAT_EQ(Float(), c.f) << c.additive << " " << c.w;
        EXPECT_EQ(top->evaluations, c.w > 0 ? 1 : 0);
        EXPECT_EQ(top->seenAdditive, c.additive && c.w > 0);
        // Buffers are counted by input, not by weight, so the row with weight 0 has two as well.
        EXPECT_EQ(layers->GetLayerBufferCount(), 2u);
    }
}

// With a human avatar the muscles go the values' way: summed by weight in a
// mixer (no division by the total), over each other by layer weight.
TEST_F(AnimationPlayableTest, HumanPosesBlendAlongTheValues)
{
    // CreateBlendBuffer decides from the context whether to make a human pose, so the buffer from
    // SetUp is replaced after the flag is set. Storing the new one in m_Out lets TearDown free it.
    m_Context.human = true;
    DestroyBlendBuffer(m_Out, m_Heap);
    m_Out = CreateBlendBuffer(m_Context, m_Heap);
    ASSERT_NE(m_Out->humanPose, nullptr);
    ASSERT_NE(m_Out->motion, nullptr);

    auto* mixer = Make<AnimationMixerPlayable>();
    auto* a = Make<FixedPlayable>(1.0f, 2.0f);
    auto* b = Make<FixedPlayable>(3.0f, 4.0f);
    mixer->SetInput(a, -1);
    mixer->SetInput(b, -1);
    mixer->SetInputWeight(0, 0.25f);
    mixer->SetInputWeight(1, 0.25f);
    Evaluate(*mixer);
    // This gives 0.25 + 0.75 = 1. Unlike the float values, the muscles get nothing for the missing
    // weight of 0.5.
    EXPECT_FLOAT_EQ(m_Out->humanPose->m_DoFArray[0], 0.25f * 1 + 0.25f * 3);
    EXPECT_FLOAT_EQ(m_Out->humanPose->m_RootX.q.w, 1.0f) << "the missing weight completes rotations as identity";

    const struct
    {
        bool additive;
        float w, dof;
    } cases[] = {{false, 0.5f, 1 + 0.5f * (3 - 1)}, {true, 0.5f, 1 + 0.5f * 3}, {false, 0.0f, 1}};
    for (const auto& c : cases)
    {
        auto* layers = Make<AnimationLayerMixerPlayable>();
        auto* base = Make<FixedPlayable>(1.0f, 2.0f);
        auto* top = Make<FixedPlayable>(3.0f, 4.0f);
        layers->SetInput(base, -1);
        layers->SetInput(top, -1);
        layers->GetLayerRecord(1).additive = c.additive;
        layers->SetInputWeight(1, c.w);
        Evaluate(*layers);
        EXPECT_FLOAT_EQ(m_Out->humanPose->m_DoFArray[0], c.dof) << c.additive << " " << c.w;
    }
}

TEST_F(AnimationPlayableTest, OtherKindsPassThroughByTheirFirstInput)
{
    auto* mixer = Make<AnimationMixerPlayable>();
    // This node does not come from m_Heap and is not in m_Nodes, so the test destroys it itself at
    // the end.
    Playable* pass = NewWithLabel<Playable>(kMemDirector, int32_t(kPlayableKindGenericMixer));
    auto* leaf = Make<FixedPlayable>(5.0f, 6.0f);
    pass->SetInput(leaf, -1);
    mixer->SetInput(pass, -1);
    // The empty input still takes slot 1. Its weight of 0.5 adds nothing, and the expected 5 shows
    // that the leaf counts in full.
    mixer->SetInput(nullptr, -1);
    mixer->SetInputWeight(1, 0.5f);
    EXPECT_EQ(mixer->ResolveInput(0), leaf);
    EXPECT_EQ(mixer->ResolveInput(1), nullptr);
    Evaluate(*mixer);
    EXPECT_FLOAT_EQ(Float(), 5.0f);
    EXPECT_TRUE(mixer->HasChanges());
    mixer->PrepareWithContext(m_Context, nullptr);
    EXPECT_FALSE(mixer->HasChanges());
    // The leaf belongs to m_Nodes, so it is disconnected before its parent is destroyed.
    pass->SetInput(nullptr, 0);
    Playable::DestroyPlayable(pass);
}

TEST_F(AnimationPlayableTest, APoseNodeReplaysWhatItCaptured)
{
    auto* leaf = Make<FixedPlayable>(7.0f, 8.0f);
    Evaluate(*leaf);
    auto* pose = Make<AnimationPosePlayable>();
    AllocateMemoryTree(pose, m_Context);
    // The flag asks for one capture: the prepare step copies the given buffer into the node and
    // resets the flag.
    pose->m_Capture = true;
    pose->PrepareWithContext(m_Context, m_Out);
    EXPECT_FALSE(pose->m_Capture);
    // Changing the source afterwards proves that the 7 comes from the node's own copy.
    m_Out->values->m_FloatValues[0] = 0;
    Evaluate(*pose);
    EXPECT_FLOAT_EQ(Float(), 7.0f);
    EXPECT_FLOAT_EQ(X(), 8.0f);
}

TEST_F(AnimationPlayableTest, FinishingFillsUnwrittenValuesAndTurnsMotionIntoVelocity)
{
    m_Context.rootMotion = true;
    BlendBuffer* buffer = CreateBlendBuffer(m_Context, m_Heap);
    ASSERT_NE(buffer->motion, nullptr);
    AnimationEvaluationOutput out{buffer, 0};
    ClearOutput(m_Context, out);
    buffer->values->m_FloatValues[0] = 1;
    buffer->mask->m_FloatValues[0] = 1;
    // Until FinishOutput runs, this field holds the movement of one step; dividing by the step of
    // 0.1 gives 0.2 / 0.1 = 2.
    buffer->motion->m_Velocity = float3(0.2f, 0, 0);
    FinishOutput(m_Context, m_Settings, out);
    EXPECT_FLOAT_EQ(buffer->values->m_FloatValues[0], 1.0f);
    EXPECT_FLOAT_EQ(buffer->values->m_PositionValues[0].x, 100.0f);
    EXPECT_FLOAT_EQ(buffer->motion->m_DeltaTime, 0.1f);
    EXPECT_FLOAT_EQ(buffer->motion->m_Velocity.x, 2.0f);
    m_Input.deltaTime = 0;
    FinishOutput(m_Context, m_Settings, out);
    EXPECT_EQ(buffer->motion->m_Velocity.x, 0.0f) << "a zero step gives no velocity";
    DestroyBlendBuffer(buffer, m_Heap);
}

TEST_F(AnimationPlayableTest, DestroyingATreeFreesEveryNodeAndItsBuffers)
{
    // A heap of its own, with nodes that are not in m_Nodes: DestroyTree alone has to free them.
    // The null input added below must not stop either walk over the tree.
    CountingAllocator heap;
    auto* layers = new (heap.Allocate(sizeof(AnimationLayerMixerPlayable), 16)) AnimationLayerMixerPlayable();
    auto* mixer = new (heap.Allocate(sizeof(AnimationMixerPlayable), 16)) AnimationMixerPlayable();
    auto* leaf = new (heap.Allocate(sizeof(FixedPlayable), 16)) FixedPlayable(1, 1);
    layers->SetInput(mixer, -1);
    layers->SetInput(nullptr, -1);
    mixer->SetInput(leaf, -1);
    AllocateMemoryTree(layers, m_Context);
    EXPECT_TRUE(leaf->m_MemoryReady);
    layers->DestroyTree(heap);
    EXPECT_TRUE(heap.live.empty());
}
