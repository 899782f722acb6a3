// Blend tree weights of every blend type and the tree walk.

#include <gtest/gtest.h>

#include <cmath>

#include "tools/datawriter/CountingAllocator.h"
#include "Runtime/AnimationData/BlendTree.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/AnimationData/ValueArrayOps.h"

using namespace zuzuvoz;

namespace
{
// The clip pointers these tests put in a ClipBindingSet are ClipMuscleConstant addresses, so a
// plain cast recovers them.
const ClipMuscleConstant* MuscleOf(const void* clip) { return static_cast<const ClipMuscleConstant*>(clip); }

// Copies the list into one heap block. The caller has to link the block into the tree, because
// ~Tree expects the heap to be empty once DestroyBlendTree has run.
template <class T> T* Array(CountingAllocator& heap, std::initializer_list<T> values)
{
    T* p = NewBlockArray<T>(uint32_t(values.size()), heap);
    uint32_t i = 0;
    for (const T& v : values)
        p[i++] = v;
    return p;
}

// Fills in the child positions only. A blend type that needs magnitudes, pair vectors or neighbour
// lists has to add them, as the freeform test does.
Blend2dDataConstant* Make2d(CountingAllocator& heap, std::initializer_list<Vector2f> positions)
{
    Blend2dDataConstant* d = NewBlock<Blend2dDataConstant>(heap);
    d->m_ChildPositionCount = uint32_t(positions.size());
    d->m_ChildPositionArray.Set(Array(heap, positions));
    return d;
}

// A tree: root of the given type over leaves, a parameter per event id.
struct Tree
{
    CountingAllocator heap;
    BlendTreeConstant* tree = nullptr;
    ValueArrayConstant* values = nullptr;
    ValueArray* parameters = nullptr;
    BlendTreeInput input;
    BlendTreeLeafList* leaves = nullptr;
    BlendTreeWorkspace* work = nullptr;

    // Lays out node 0 as the root and leaf i as node i + 1 playing clip i. The caller still has to
    // attach the blend data of the chosen type to the returned root before calling Weights. Call
    // it once per Tree: a second call would overwrite the pointers and leave the first blocks
    // live.
    BlendTreeNodeConstant* Build(uint32_t type, uint32_t leafCount, uint32_t parameterCount)
    {
        tree = NewBlock<BlendTreeConstant>(heap);
        tree->m_NodeCount = leafCount + 1;
        tree->m_NodeArray.Set(NewBlockArray<OffsetPtr<BlendTreeNodeConstant>>(leafCount + 1, heap));
        BlendTreeNodeConstant* root = NewBlock<BlendTreeNodeConstant>(heap);
        root->m_BlendType = type;
        root->m_BlendEventID = 500;
        root->m_BlendEventYID = 501;
        root->m_ChildCount = leafCount;
        root->m_ChildIndices.Set(NewBlockArray<uint32_t>(leafCount, heap));
        tree->m_NodeArray[0].Set(root);
        for (uint32_t i = 0; i < leafCount; ++i)
        {
            BlendTreeNodeConstant* leaf = NewBlock<BlendTreeNodeConstant>(heap);
            leaf->m_ClipID = i;
            leaf->m_Duration = 1;
            tree->m_NodeArray[i + 1].Set(leaf);
            root->m_ChildIndices[i] = i + 1;
        }
        values = CreateValueArrayConstant(kFloatType, parameterCount, heap);
        // Parameter i gets id 500 + i, matching the root's X id 500 and Y id 501. With one
        // parameter only 500 exists, which is enough for the 1D tree.
        for (uint32_t i = 0; i < parameterCount; ++i)
            values->m_ValueArray[i].m_ID = 500 + i;
        parameters = CreateValueArray(values, heap);
        input.m_Values = values;
        input.m_Parameters = parameters;
        leaves = CreateBlendTreeLeafList(leafCount, heap);
        // The workspace is sized by nodes, so it counts the root, while the leaf list above counts
        // leaves only.
        work = CreateBlendTreeWorkspace(leafCount + 1, heap);
        return root;
    }
    // DestroyBlendTree has to release the blend data linked by the test as well, or the last check
    // finds live blocks.
    ~Tree()
    {
        DestroyBlendTree(tree, heap);
        DestroyValueArrayConstant(values, heap);
        FreeBlock(parameters, heap);
        DestroyBlendTreeLeafList(leaves, heap);
        DestroyBlendTreeWorkspace(work, heap);
        EXPECT_TRUE(heap.live.empty());
    }
    // Weight per leaf ordinal (0 for leaves not listed).
    std::vector<float> Weights(const ClipBindingSet* clips = nullptr)
    {
        EvaluateBlendTree(*tree, input, *leaves, *work, clips);
        std::vector<float> w(tree->m_NodeCount - 1, 0.0f);
        // The list ends at the first entry whose clip index is -1, or at its capacity when every
        // leaf has weight. Entries are placed by ordinal, not by list position, so skipped leaves
        // keep 0.
        for (uint32_t i = 0; i < leaves->m_Capacity && leaves->m_Leaves[i].m_ClipIndex != -1; ++i)
            w[leaves->m_Leaves[i].m_LeafOrdinal] = leaves->m_Leaves[i].m_Weight;
        return w;
    }
};
} // namespace

// Weights are linear between neighbouring thresholds and clamp at the ends. For x = 1.25, between
// 1 and 2, leaf 2 gets 0.25 and leaf 1 the other 0.75; x = -3 gives leaf 0 everything.
TEST(BlendTree, OneDimensionalThresholds)
{
    Tree t;
    BlendTreeNodeConstant* root = t.Build(kBlend1D, 3, 1);
    Blend1dDataConstant* d = NewBlock<Blend1dDataConstant>(t.heap);
    d->m_ChildCount = 3;
    d->m_ChildThresholdArray.Set(Array(t.heap, {0.0f, 1.0f, 2.0f}));
    root->m_Blend1dData.Set(d);
    struct Case
    {
        float x, w0, w1, w2;
    };
    for (Case c : {Case{0.5f, 0.5f, 0.5f, 0}, Case{-3, 1, 0, 0}, Case{5, 0, 0, 1}, Case{1.25f, 0, 0.75f, 0.25f}})
    {
        t.parameters->m_FloatValues[0] = c.x;
        std::vector<float> w = t.Weights();
        EXPECT_FLOAT_EQ(w[0], c.w0) << c.x;
        EXPECT_FLOAT_EQ(w[1], c.w1) << c.x;
        EXPECT_FLOAT_EQ(w[2], c.w2) << c.x;
    }

    // Blended duration: clip lengths 2, 4 and 8 seconds; leaf 1 plays at
    // double duration.
    ClipMuscleConstant muscles[3];
    muscles[0].m_StopTime = 2;
    muscles[1].m_StopTime = 4;
    // A start of 1 and a stop of 9 make the length 8, so length is stop minus start. At x = 0.5
    // this leaf has no weight and its length must not enter the blend.
    muscles[2].m_StartTime = 1;
    muscles[2].m_StopTime = 9;
    // Node 2 is leaf 1, since the root takes index 0.
    t.tree->m_NodeArray[2]->m_Duration = 2;
    ClipBindingSet* clips = CreateClipBindingSet(3, 0, 0, t.heap);
    for (int i = 0; i < 3; ++i)
        clips->clips[i].clip = &muscles[i];
    // The accessor is state outside the Tree, so it is set before the evaluation that receives
    // clips and cleared afterwards, before the local muscles go away.
    SetClipMuscleAccessor(MuscleOf);
    t.parameters->m_FloatValues[0] = 0.5f;
    t.Weights(clips);
    // Leaf 1 counts as 4 * 2 = 8 seconds, so the blend is 1 + 4 = 5.
    EXPECT_FLOAT_EQ(t.leaves->m_BlendedDuration, 0.5f * 2 + 0.5f * 8);
    // This is 1 / m_Duration = 1 / 2, independent of the clip's own length.
    EXPECT_FLOAT_EQ(t.leaves->m_Leaves[1].m_ReciprocalDuration, 0.5f);
    SetClipMuscleAccessor(nullptr);
    // The set lives on the Tree's heap and has to be freed before ~Tree checks that nothing is
    // left.
    DestroyClipBindingSet(clips, t.heap);
}

TEST(BlendTree, SimpleDirectional)
{
    Tree t;
    BlendTreeNodeConstant* root = t.Build(kBlendSimpleDirectional2D, 4, 2);
    root->m_Blend2dData.Set(Make2d(t.heap, {{1, 0}, {0, 1}, {-1, 0}, {0, -1}}));
    // Input at the centre without a centre child: 1/n each.
    for (float w : t.Weights())
        EXPECT_FLOAT_EQ(w, 0.25f);
    // Between children 0 and 1 and beyond their radius: m < 0, the two side
    // weights sum to 1 and nothing is spread.
    t.parameters->m_FloatValues[0] = 2;
    // (2, 2) is 2 times child 0 plus 2 times child 1, so m = 1 - 4 = -3, and the sides scale to 2
    // / 4 = 0.5 each.
    t.parameters->m_FloatValues[1] = 2;
    std::vector<float> w = t.Weights();
    EXPECT_FLOAT_EQ(w[0], 0.5f);
    EXPECT_FLOAT_EQ(w[1], 0.5f);
    EXPECT_FLOAT_EQ(w[2], 0);
    EXPECT_FLOAT_EQ(w[3], 0);
    // Inside the radius: the rest (m) is spread over all children.
    t.parameters->m_FloatValues[0] = 0.5f;
    // (0.5, 0) is half of child 0, which leaves m = 0.5, or 0.125 for each of the four children.
    // Child 0 ends at 0.625.
    t.parameters->m_FloatValues[1] = 0;
    w = t.Weights();
    EXPECT_FLOAT_EQ(w[0], 0.5f + 0.125f);
    EXPECT_FLOAT_EQ(w[2], 0.125f);
}

TEST(BlendTree, FreeformDirectionalChildPointingAwayStartsFromZero)
{
    Tree t;
    BlendTreeNodeConstant* root = t.Build(kBlendFreeformDirectional2D, 2, 2);
    Blend2dDataConstant* d = Make2d(t.heap, {{1, 0}, {-1, 0}});
    d->m_ChildMagnitudeCount = 2;
    d->m_ChildMagnitudeArray.Set(Array(t.heap, {1.0f, 1.0f}));
    // Pair data is an n by n table, so two children need 4 entries.
    d->m_ChildPairVectorCount = 4;
    d->m_ChildPairVectorArray.Set(Array<Vector2f>(t.heap, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    d->m_ChildPairAvgMagInvCount = 4;
    d->m_ChildPairAvgMagInvArray.Set(Array(t.heap, {1.0f, 1.0f, 1.0f, 1.0f}));
    d->m_ChildNeighborListCount = 2;
    d->m_ChildNeighborListArray.Set(NewBlockArray<MotionNeighborList>(2, t.heap));
    root->m_Blend2dData.Set(d);
    t.parameters->m_FloatValues[0] = 1;
    std::vector<float> w = t.Weights();
    EXPECT_FLOAT_EQ(w[0], 1);
    EXPECT_FLOAT_EQ(w[1], 0);
    // Half way round: both children at α = ±π/2 share equally.
    t.parameters->m_FloatValues[0] = 0;
    t.parameters->m_FloatValues[1] = 1;
    w = t.Weights();
    EXPECT_NEAR(w[0], 0.5f, 1e-6f);
    EXPECT_NEAR(w[1], 0.5f, 1e-6f);
}

TEST(BlendTree, DirectAndUnreachedLeaves)
{
    Tree t;
    BlendTreeNodeConstant* root = t.Build(kBlendDirect, 2, 2);
    BlendDirectDataConstant* d = NewBlock<BlendDirectDataConstant>(t.heap);
    d->m_ChildCount = 2;
    // Each child reads its weight from its own parameter: leaf 0 from id 500, leaf 1 from id 501.
    d->m_ChildBlendEventIDArray.Set(Array(t.heap, {500u, 501u}));
    d->m_NormalizedBlendValues = true;
    root->m_BlendDirectData.Set(d);
    t.parameters->m_FloatValues[0] = 0.8f;
    t.parameters->m_FloatValues[1] = 0.6f;
    std::vector<float> w = t.Weights();
    // Normalizing divides by the sum 0.8 + 0.6 = 1.4; with the flag off, the raw values come back
    // and may sum to more than 1.
    EXPECT_NEAR(w[0], 0.8f / 1.4f, 1e-6f);
    EXPECT_NEAR(w[1], 0.6f / 1.4f, 1e-6f);
    d->m_NormalizedBlendValues = false;
    w = t.Weights();
    EXPECT_FLOAT_EQ(w[0], 0.8f);
    EXPECT_FLOAT_EQ(w[1], 0.6f);

    // No weight reaches a leaf: empty list, duration 1.
    t.parameters->m_FloatValues[0] = -1;
    t.parameters->m_FloatValues[1] = 0;
    t.Weights();
    EXPECT_EQ(t.leaves->m_Leaves[0].m_ClipIndex, -1);
    EXPECT_FLOAT_EQ(t.leaves->m_BlendedDuration, 1);
}

// The only node is both root and leaf, so it gets weight 1 without any parameter being read; the
// input stays as constructed.
TEST(BlendTree, SingleClipTree)
{
    CountingAllocator heap;
    BlendTreeConstant* tree = CreateSingleClipBlendTree(7, heap);
    ASSERT_EQ(tree->m_NodeCount, 1u);
    EXPECT_EQ(tree->m_NodeArray[0]->m_ClipID, 7u);
    EXPECT_EQ(tree->m_NodeArray[0]->m_BlendEventID, 0xFFFFFFFFu);
    BlendTreeInput input;
    BlendTreeLeafList* list = CreateBlendTreeLeafList(1, heap);
    BlendTreeWorkspace* work = CreateBlendTreeWorkspace(1, heap);
    EvaluateBlendTree(*tree, input, *list, *work, nullptr);
    EXPECT_EQ(list->m_Leaves[0].m_ClipIndex, 7);
    EXPECT_FLOAT_EQ(list->m_Leaves[0].m_Weight, 1);
    // A reached leaf without clip data gives 0, unlike an empty list, which gives 1.
    EXPECT_FLOAT_EQ(list->m_BlendedDuration, 0); // a clip of no length
    DestroyBlendTreeWorkspace(work, heap);
    DestroyBlendTreeLeafList(list, heap);
    DestroyBlendTree(tree, heap);
    // A workspace for zero nodes must also be creatable and leave nothing behind when destroyed.
    DestroyBlendTreeWorkspace(CreateBlendTreeWorkspace(0, heap), heap);
    EXPECT_TRUE(heap.live.empty());
}
