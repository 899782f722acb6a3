/*
 * Turns a tree of blend nodes and the current parameters into a list of weighted clips and one
 * blended duration. EvaluateBlendTree gives the root weight 1 and walks the nodes in array order,
 * multiplying each node's weight by the shares of its children; a node that names a clip becomes a
 * leaf. The shares come from the parameters directly or, through BlendNodeWeights, from the 1D and
 * 2D blend functions. Nodes share one child weight array in the workspace, so its content holds
 * for one node at a time. The create and destroy functions build and free these blocks.
 */
#include "Runtime/AnimationData/BlendTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/AnimationData/MuscleClip.h"

namespace zuzuvoz
{
namespace
{

// An exact test. A child at the origin has no direction, so the directional blends must handle it
// apart before dividing by its length.
bool IsOrigin(const Vector2f& p) { return p.x == 0 && p.y == 0; }
float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// The float parameter of an id; false when the description lacks it.
bool ReadFloatParameter(const BlendTreeInput& input, uint32_t id, float& value)
{
    // On failure the value is left alone, so callers set their default before the call.
    const int32_t entry = FindValueIndex(input.m_Values, id);
    if (entry < 0 || input.m_Parameters == nullptr)
        return false;
    const ValueConstant& v = input.m_Values->m_ValueArray[entry];
    // An entry of another type would index a different array, so the type is tested along with the
    // range.
    if (v.m_Type != kFloatType || v.m_Index >= input.m_Parameters->m_FloatCount)
        return false;
    value = input.m_Parameters->m_FloatValues[v.m_Index];
    return true;
}

void Normalise(float* weights, uint32_t n)
{
    float sum = 0;
    for (uint32_t i = 0; i < n; ++i)
        sum += weights[i];
    // Weights of 0.6 and 0.2 become 0.75 and 0.25. If they sum to zero there is nothing to scale,
    // and every child gets an equal share.
    if (sum > 0)
    {
        const float inv = 1.0f / sum;
        for (uint32_t i = 0; i < n; ++i)
            weights[i] *= inv;
    }
    else
    {
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
    }
}
} // namespace

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator) { return NewBlock<BlendTreeInput>(allocator); }

void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator) { allocator.Deallocate(input); }

BlendTreeLeafList* CreateBlendTreeLeafList(uint32_t capacity, memory::Allocator& allocator)
{
    BlendTreeLeafList* list = NewBlock<BlendTreeLeafList>(allocator);
    if (list == nullptr)
        return nullptr;
    list->m_Leaves = NewBlockArray<BlendTreeLeaf>(capacity, allocator);
    // When the array could not be made the list still exists with capacity 0, and evaluation then
    // writes no leaves.
    list->m_Capacity = list->m_Leaves != nullptr ? capacity : 0;
    return list;
}

void DestroyBlendTreeLeafList(BlendTreeLeafList* list, memory::Allocator& allocator)
{
    if (list == nullptr)
        return;
    allocator.Deallocate(list->m_Leaves);
    allocator.Deallocate(list);
}

BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator)
{
    BlendTreeWorkspace* w = NewBlock<BlendTreeWorkspace>(allocator);
    if (w == nullptr)
        return nullptr;
    w->m_NodeWeights = memory::ZeroedArray<float>(nodeCount, allocator);
    w->m_ChildWeights = memory::ZeroedArray<float>(nodeCount, allocator);
    w->m_ClosestIndices = memory::ZeroedArray<int32_t>(nodeCount, allocator);
    w->m_Coordinates = NewBlockArray<Vector2f>(nodeCount, allocator);
    // All four arrays or none: one failed allocation sets the count to 0, which makes evaluation
    // treat the tree as empty. The block is still returned and must be destroyed to release the
    // arrays that were made.
    const bool complete = w->m_NodeWeights && w->m_ChildWeights && w->m_ClosestIndices && w->m_Coordinates;
    w->m_NodeCount = complete ? nodeCount : 0;
    return w;
}

void DestroyBlendTreeWorkspace(BlendTreeWorkspace* w, memory::Allocator& allocator)
{
    if (w == nullptr)
        return;
    allocator.Deallocate(w->m_NodeWeights);
    allocator.Deallocate(w->m_ChildWeights);
    allocator.Deallocate(w->m_ClosestIndices);
    allocator.Deallocate(w->m_Coordinates);
    allocator.Deallocate(w);
}

// Builds a tree whose root is itself a leaf, so the clip gets weight 1 without any parameter being
// read.
BlendTreeConstant* CreateSingleClipBlendTree(uint32_t clipIndex, memory::Allocator& allocator)
{
    BlendTreeConstant* tree = NewBlock<BlendTreeConstant>(allocator);
    if (tree == nullptr)
        return nullptr;
    OffsetPtr<BlendTreeNodeConstant>* nodes = NewBlockArray<OffsetPtr<BlendTreeNodeConstant>>(1, allocator);
    BlendTreeNodeConstant* node = NewBlock<BlendTreeNodeConstant>(allocator);
    // Both allocations are tried before the test, so one failure path can release whatever was
    // made.
    if (nodes == nullptr || node == nullptr)
    {
        allocator.Deallocate(node);
        allocator.Deallocate(nodes);
        allocator.Deallocate(tree);
        return nullptr;
    }
    // The blend type has no effect here, as evaluation handles a node with a clip before it looks
    // at the type.
    node->m_BlendType = kBlend1D;
    node->m_BlendEventID = 0xFFFFFFFFu;
    node->m_BlendEventYID = 0xFFFFFFFFu;
    // 0xFFFFFFFF marks a node without a clip, so that index would make this a blend node instead
    // of a leaf.
    node->m_ClipID = clipIndex;
    // A factor on the clip's length, not a time in seconds: 1 keeps the clip at its own length.
    node->m_Duration = 1;
    node->m_CycleOffset = 0;
    node->m_Mirror = false;
    nodes[0].Set(node);
    tree->m_NodeCount = 1;
    tree->m_NodeArray.Set(nodes);
    return tree;
}

void DestroyBlendTreeNode(BlendTreeNodeConstant* node, memory::Allocator& allocator)
{
    if (node == nullptr)
        return;
    // Inner arrays go before the blocks that point to them, here and below, since the pointers are
    // lost with their block.
    allocator.Deallocate(node->m_ChildIndices.Get());
    if (Blend1dDataConstant* d = node->m_Blend1dData.Get())
    {
        allocator.Deallocate(d->m_ChildThresholdArray.Get());
        allocator.Deallocate(d);
    }
    if (BlendDirectDataConstant* d = node->m_BlendDirectData.Get())
    {
        allocator.Deallocate(d->m_ChildBlendEventIDArray.Get());
        allocator.Deallocate(d);
    }
    if (Blend2dDataConstant* d = node->m_Blend2dData.Get())
    {
        allocator.Deallocate(d->m_ChildPositionArray.Get());
        allocator.Deallocate(d->m_ChildMagnitudeArray.Get());
        allocator.Deallocate(d->m_ChildPairVectorArray.Get());
        allocator.Deallocate(d->m_ChildPairAvgMagInvArray.Get());
        // Each child owns a neighbour array, which must be freed before the list that holds its
        // pointer.
        for (uint32_t i = 0; i < d->m_ChildNeighborListCount; ++i)
            allocator.Deallocate(d->m_ChildNeighborListArray[i].m_NeighborArray.Get());
        allocator.Deallocate(d->m_ChildNeighborListArray.Get());
        allocator.Deallocate(d);
    }
    allocator.Deallocate(node);
}

void DestroyBlendTree(BlendTreeConstant* tree, memory::Allocator& allocator)
{
    if (tree == nullptr)
        return;
    for (uint32_t i = 0; i < tree->m_NodeCount; ++i)
        DestroyBlendTreeNode(tree->m_NodeArray[i].Get(), allocator);
    // The nodes are separate blocks, so the array of pointers is freed after them.
    allocator.Deallocate(tree->m_NodeArray.Get());
    allocator.Deallocate(tree);
}

// A tent that is 1 at the child's own threshold and falls to 0 at its neighbours. The thresholds
// must be ascending. With 0, 1 and 3 and x = 2, child 0 gets 0, child 1 gets (2 - 3) / (1 - 3) =
// 0.5 and child 2 gets (2 - 1) / (3 - 1) = 0.5.
float Blend1DWeight(const float* thresholds, uint32_t count, uint32_t child, float x)
{
    const float v = thresholds[child];
    float b;
    if (x >= v)
    {
        // Beyond either end there is no neighbour to fade to, so the end child keeps full weight.
        if (child == count - 1)
            return 1;
        b = thresholds[child + 1];
        if (x > b)
            return 0;
    }
    else
    {
        if (child == 0)
            return 1;
        b = thresholds[child - 1];
        if (x < b)
            return 0;
    }
    // Two equal thresholds leave no span to divide by; the child then takes full weight.
    return v - b == 0 ? 1.0f : (x - b) / (v - b);
}

void Blend1DWeights(const Blend1dDataConstant& data, float* weights, float x)
{
    const uint32_t n = data.m_ChildCount;
    const float* th = data.m_ChildThresholdArray.Get();
    if (n == 0 || th == nullptr)
        return;
    // The first and last thresholds are taken as the limits, which again relies on ascending
    // order.
    x = std::min(std::max(x, th[0]), th[n - 1]);
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = Blend1DWeight(th, n, i, x);
}

// Blends the two children whose directions enclose the sample, and gives what remains to the child
// at the origin or, without one, to all children evenly.
void BlendSimpleDirectionalWeights(const Blend2dDataConstant* data, float* weights, uint32_t n, float x, float y)
{
    for (uint32_t i = 0; i < n; ++i)
        weights[i] = 0;
    const Vector2f* p = data != nullptr ? data->m_ChildPositionArray.Get() : nullptr;
    if (n == 0 || p == nullptr)
        return;
    // One child takes everything (the sums below would count it twice).
    if (n == 1)
    {
        weights[0] = 1;
        return;
    }
    // At the origin the sample has no direction: a child placed there takes everything, otherwise
    // all share equally.
    if (x == 0 && y == 0)
    {
        for (uint32_t i = 0; i < n; ++i)
            if (IsOrigin(p[i]))
            {
                weights[i] = 1;
                return;
            }
        for (uint32_t i = 0; i < n; ++i)
            weights[i] = 1.0f / float(n);
        return;
    }
    int32_t centre = -1, e = -1, f = -1;
    float bestE = -100000.0f, bestF = -100000.0f;
    for (uint32_t i = 0; i < n; ++i)
    {
        if (IsOrigin(p[i]))
        {
            // A second child at the origin ends the blend with every weight at zero.
            if (centre != -1)
            {
                for (uint32_t k = 0; k < n; ++k)
                    weights[k] = 0;
                return;
            }
            centre = int32_t(i);
            continue;
        }
        const float len = Length(p[i].x, p[i].y);
        const float ux = p[i].x / len, uy = p[i].y / len;
        // With the child's direction at unit length, a larger dot product means a smaller angle to
        // the sample. The sign of the cross product c tells on which side the child lies, so e and
        // f become the nearest child on each side; an exactly aligned child counts for f.
        const float d = ux * x + uy * y;
        const float c = ux * y - uy * x;
        if (c > 0)
        {
            if (d > bestE)
            {
                bestE = d;
                e = int32_t(i);
            }
        }
        else if (d > bestF)
        {
            bestF = d;
            f = int32_t(i);
        }
    }
    // Stays at 1 when one side has no child, so everything goes to the origin child or is spread
    // evenly.
    float m = 1;
    if (e != -1 && f != -1)
    {
        const Vector2f pe = p[e], pf = p[f];
        // Solves sample = a·pe + b·pf. For pe = (1, 0), pf = (0, 1) and the sample (0.25, 0.5)
        // this gives a = 0.25, b = 0.5 and a remainder m of 0.25.
        const float det = pe.x * pf.y - pe.y * pf.x;
        float a = (pf.y * x - pf.x * y) / det;
        float b = (pe.x * y - pe.y * x) / det;
        m = 1 - a - b;
        // The sample lies beyond the line between the two children. For (1, 1) in the same layout
        // a = b = 1 and m = -1, so the weights are scaled to 0.5 each and nothing remains.
        if (m < 0)
        {
            m = 0;
            const float s = a + b;
            a /= s;
            b /= s;
        }
        else if (m > 1)
        {
            m = 1;
            a = b = 0;
        }
        weights[e] = a;
        weights[f] = b;
    }
    // Without a child at the origin the remainder is added to all children, e and f included: the
    // example's 0.25 over two children makes 0.375 and 0.625.
    if (centre != -1)
        weights[centre] = m;
    else
        for (uint32_t i = 0; i < n; ++i)
            weights[i] += m / float(n);
}

// How far child i holds against child j: 1 minus the projection of the sample's offset on the pair
// vector, where x is the angle part and y the magnitude part. The coordinates of both children
// must be filled in beforehand. With a pair vector of (0, 1), an inverse average of 1 and a
// magnitude offset of 0.25 the result is 0.75.
float PolarGradientBandWeight(const Blend2dDataConstant& data, const Vector2f* coordinates, uint32_t i, uint32_t j,
                              float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    // The pair tables are n by n, with i running fastest.
    const uint32_t k = i + j * n;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    float c = data.m_ChildPairVectorArray[k].x;
    const float d = data.m_ChildPairVectorArray[k].y;
    const float e = coordinates[i].y * data.m_ChildPairAvgMagInvArray[k];
    float a = coordinates[i].x;
    // An angle to or from the origin means nothing, so the pair's angle is replaced by the
    // sample's own; when the pair has no angle between them, or the sample sits at the origin, the
    // sample's angle is replaced by the pair's.
    if (IsOrigin(p[i]))
        c = coordinates[j].x;
    else if (IsOrigin(p[j]))
        c = a;
    else if (c == 0 || (x == 0 && y == 0))
        a = c;
    return 1 - (d * e + c * a) / (d * d + c * c);
}

namespace
{
bool Has2dArrays(const Blend2dDataConstant& data)
{
    const uint32_t n = data.m_ChildPositionCount;
    // The pair tables need n·n entries and the others n. If any is too short the freeform blends
    // return without touching the weights, which then keep what the caller put there.
    return n != 0 && data.m_ChildPositionArray && data.m_ChildMagnitudeCount >= n &&
           data.m_ChildPairVectorCount >= n * n && data.m_ChildPairAvgMagInvCount >= n * n &&
           data.m_ChildNeighborListCount >= n;
}
} // namespace

void BlendFreeformDirectionalWeights(const Blend2dDataConstant& data, float* weights, int32_t*,
                                     Vector2f* coordinates, float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    if (!Has2dArrays(data))
        return;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    const float g = Length(x, y);
    // Fills the coordinates of every child first, because the pair weights below read those of the
    // neighbours too.
    for (uint32_t i = 0; i < n; ++i)
    {
        const float m = data.m_ChildMagnitudeArray[i];
        if ((x != 0 || y != 0) && !IsOrigin(p[i]))
        {
            const float cosine = (p[i].x * x + p[i].y * y) / (g * Length(p[i].x, p[i].y));
            // Rounding can push the cosine slightly past 1, where acos would give no number, so it
            // is clamped.
            float alpha = std::acos(std::min(std::max(cosine, -1.0f), 1.0f));
            // acos gives only the size of the angle; the cross product supplies its sign, positive
            // when the sample lies counter-clockwise of the child.
            if (p[i].x * y - p[i].y * x < 0)
                alpha = -alpha;
            coordinates[i] = {alpha, g - m};
        }
        else
            coordinates[i] = {0, g - m};
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        // Starts from the angle alone: a child a quarter turn away can get at most 0.5, and one
        // directly opposite gets nothing.
        float w = 1 - std::fabs(coordinates[i].x) / float(M_PI);
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t k = 0; k < list.m_Count; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            if (j >= n)
                continue;
            const float h = PolarGradientBandWeight(data, coordinates, i, j, x, y);
            // One neighbour that takes over fully settles the matter, so the rest need not be
            // tested.
            if (h <= 0)
            {
                w = 0;
                break;
            }
            // The strongest competing neighbour decides, not the sum or the product of them.
            w = std::min(w, h);
        }
        weights[i] = w;
    }
    Normalise(weights, n);
}

void BlendFreeformCartesianWeights(const Blend2dDataConstant& data, float* weights, int32_t*, Vector2f* coordinates,
                                   float x, float y)
{
    const uint32_t n = data.m_ChildPositionCount;
    if (!Has2dArrays(data))
        return;
    const Vector2f* p = data.m_ChildPositionArray.Get();
    // Plain offsets from each child to the sample, with no angle involved, so children at the
    // origin need no special care here.
    for (uint32_t i = 0; i < n; ++i)
        coordinates[i] = {x - p[i].x, y - p[i].y};
    for (uint32_t i = 0; i < n; ++i)
    {
        float w = 1;
        const MotionNeighborList& list = data.m_ChildNeighborListArray[i];
        for (uint32_t k = 0; k < list.m_Count; ++k)
        {
            const uint32_t j = list.m_NeighborArray[k];
            // A child has no direction to itself, so it is not compared with itself.
            if (j == i || j >= n)
                continue;
            const uint32_t pair = i + j * n;
            const Vector2f& v = data.m_ChildPairVectorArray[pair];
            // Falls linearly along the line from child i to child j. With a pair vector of (2, 0),
            // a table entry of 0.25 and an offset of (1, 0) the value is 1 - 2 · 0.25 = 0.5.
            const float value =
                1 - (coordinates[i].x * v.x + coordinates[i].y * v.y) * data.m_ChildPairAvgMagInvArray[pair];
            if (value < 0)
            {
                w = 0;
                break;
            }
            w = std::min(w, value);
        }
        weights[i] = w;
    }
    Normalise(weights, n);
}

// The functions called here write as many weights as the blend data has children, which need not
// be the node's own child count, so childWeights must have room for that. A node without its data
// leaves the weights as they were.
void BlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x,
                      float y)
{
    switch (node.m_BlendType)
    {
    case kBlend1D:
        if (const Blend1dDataConstant* d = node.m_Blend1dData.Get())
            Blend1DWeights(*d, childWeights, x);
        break;
    case kBlendSimpleDirectional2D:
        BlendSimpleDirectionalWeights(node.m_Blend2dData.Get(), childWeights,
                                      node.m_Blend2dData ? node.m_Blend2dData->m_ChildPositionCount : 0, x, y);
        break;
    case kBlendFreeformDirectional2D:
        if (const Blend2dDataConstant* d = node.m_Blend2dData.Get())
            BlendFreeformDirectionalWeights(*d, childWeights, workspace.m_ClosestIndices, workspace.m_Coordinates, x,
                                            y);
        break;
    case kBlendFreeformCartesian2D:
        if (const Blend2dDataConstant* d = node.m_Blend2dData.Get())
            BlendFreeformCartesianWeights(*d, childWeights, workspace.m_ClosestIndices, workspace.m_Coordinates, x, y);
        break;
    // Direct nodes end up here too; EvaluateBlendTree handles them itself because it reads one
    // parameter per child.
    default:
        break;
    }
}

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeLeafList& leaves,
                       BlendTreeWorkspace& workspace, const ClipBindingSet* clips)
{
    // A clip index of -1 marks an unused leaf. The whole list is reset, so leaves of an earlier
    // evaluation cannot remain behind the new ones.
    for (uint32_t i = 0; i < leaves.m_Capacity; ++i)
        leaves.m_Leaves[i].m_ClipIndex = -1;
    leaves.m_BlendedDuration = 0;
    // Limits the walk to the nodes the workspace has room for.
    const uint32_t nodeCount = std::min(tree.m_NodeCount, workspace.m_NodeCount);
    if (nodeCount == 0)
    {
        leaves.m_BlendedDuration = 1;
        return;
    }
    float* nodeWeights = workspace.m_NodeWeights;
    float* childWeights = workspace.m_ChildWeights;
    for (uint32_t i = 0; i < nodeCount; ++i)
        nodeWeights[i] = 0;
    // The weights flow down from the root, which must be node 0.
    nodeWeights[0] = 1;

    uint32_t next = 0;
    int32_t leafOrdinal = 0;
    float weightSum = 0;
    // A child's weight is set when its parent is visited, so parents must stand before their
    // children in the array.
    for (uint32_t n = 0; n < nodeCount; ++n)
    {
        const BlendTreeNodeConstant* node = tree.m_NodeArray[n].Get();
        if (node == nullptr)
            continue;
        const float weight = nodeWeights[n];
        if (node->m_ClipID != 0xFFFFFFFFu)
        {
            // Leaves without weight take no slot, and once the list is full further ones are
            // dropped from the duration as well.
            if (weight > 0 && next < leaves.m_Capacity)
            {
                BlendTreeLeaf& leaf = leaves.m_Leaves[next++];
                leaf.m_Weight = weight;
                leaf.m_ClipIndex = int32_t(node->m_ClipID);
                // A duration factor of 2 gives 0.5; zero is taken as 1 to avoid the division.
                leaf.m_ReciprocalDuration = node->m_Duration == 0 ? 1.0f : 1.0f / node->m_Duration;
                leaf.m_CycleOffset = node->m_CycleOffset;
                leaf.m_Mirror = node->m_Mirror ? 1u : 0u;
                leaf.m_LeafOrdinal = leafOrdinal;
                const ClipMuscleConstant* muscle = GetBoundClipMuscle(GetBoundClip(clips, node->m_ClipID));
                const float length = muscle != nullptr ? muscle->m_StopTime - muscle->m_StartTime : 0.0f;
                // The absolute value lets a negative factor still count as length. Clips of 1 and
                // 2 seconds with weights of 0.25 and 0.75 give 1.75. A clip that is not bound adds
                // its weight but no length.
                leaves.m_BlendedDuration += std::fabs(length * node->m_Duration) * weight;
                weightSum += weight;
            }
            // Counts leaves with no weight too, so a leaf keeps its number while the parameters
            // change.
            ++leafOrdinal;
            continue;
        }
        // The child weight array has one entry per node, which bounds the number of children.
        const uint32_t childCount = std::min(node->m_ChildCount, nodeCount);
        if (childCount == 0 || node->m_ChildIndices.IsNull())
            continue;
        if (node->m_BlendType == kBlendDirect)
        {
            const BlendDirectDataConstant* d = node->m_BlendDirectData.Get();
            float total = 0;
            for (uint32_t k = 0; k < childCount; ++k)
            {
                float v = 0;
                // A child without a parameter, or with one that cannot be read, gets weight 0.
                if (d != nullptr && k < d->m_ChildCount && d->m_ChildBlendEventIDArray[k] != 0xFFFFFFFFu)
                    ReadFloatParameter(input, d->m_ChildBlendEventIDArray[k], v);
                total += v;
                childWeights[k] = std::max(v, 0.0f);
            }
            // Scales down only, and only if the data asks for it: 1.5 and 0.5 become 0.75 and
            // 0.25, while 0.3 and 0.2 stay as they are.
            if (total > 1 && d != nullptr && d->m_NormalizedBlendValues)
                for (uint32_t k = 0; k < childCount; ++k)
                    childWeights[k] /= total;
        }
        else
        {
            // A parameter the description lacks reads 0: the weights are
            // still those of this node, never a previous node's.
            float x = 0, y = 0;
            ReadFloatParameter(input, node->m_BlendEventID, x);
            if (node->m_BlendType != kBlend1D)
                ReadFloatParameter(input, node->m_BlendEventYID, y);
            // The blend functions may return without writing, and the array still holds the
            // previous node's shares.
            for (uint32_t k = 0; k < childCount; ++k)
                childWeights[k] = 0;
            BlendNodeWeights(*node, workspace, childWeights, x, y);
        }
        for (uint32_t k = 0; k < childCount; ++k)
        {
            const uint32_t child = node->m_ChildIndices[k];
            // Sets rather than adds, so a node is expected to have a single parent. Child indices
            // outside the tree are skipped.
            if (child < nodeCount)
                nodeWeights[child] = childWeights[k] * weight;
        }
    }
    // With no active leaf the duration falls back to 1. Weights that sum to less than 1 are evened
    // out: one clip of 2 seconds at weight 0.5 adds up to 1, and dividing by 0.5 restores 2. Sums
    // above 1 are left as they are.
    if (weightSum == 0)
        leaves.m_BlendedDuration = 1;
    else if (weightSum < 1)
        leaves.m_BlendedDuration /= weightSum;
}
} // namespace zuzuvoz
