/*
 * Declares the evaluation of a constant blend tree for one set of parameter values, with the
 * records it works on. The tree and the input are read only, the leaf list receives the result,
 * and the workspace lends scratch arrays. These records are plain pointers and sizes that keep no
 * allocator, so the Destroy functions take it again.
 */
#pragma once

// Blend tree evaluation: the weight rules of each blend type, the walk that
// turns a tree and the parameter values into weighted clips and a blended
// duration, its work blocks, and the one-leaf tree wrapping a single clip.

#include <cstdint>

#include "Runtime/AnimationData/ClipBindingSet.h"
#include "Runtime/AnimationData/Controller.h"

namespace zuzuvoz
{
enum BlendTreeType : uint32_t
{
    kBlend1D = 0,
    kBlendSimpleDirectional2D = 1,
    kBlendFreeformDirectional2D = 2,
    kBlendFreeformCartesian2D = 3,
    kBlendDirect = 4,
};

struct BlendTreeInput
{
    const ValueArrayConstant* m_Values = nullptr;
    const ValueArray* m_Parameters = nullptr;
};

struct BlendTreeLeaf
{
    float m_Weight = 0;
    int32_t m_ClipIndex = 0;
    // Defaults to 1, the reciprocal of a one-unit duration, so dividing by it is defined before a
    // value is set.
    float m_ReciprocalDuration = 1;
    uint32_t m_Mirror = 0;
    float m_CycleOffset = 0;
    int32_t m_LeafOrdinal = 0;
};

// Holds the size of the array but no count of leaves in use, so code reading the list has to get
// that number elsewhere.
struct BlendTreeLeafList
{
    BlendTreeLeaf* m_Leaves = nullptr;
    uint32_t m_Capacity = 0;
    float m_BlendedDuration = 0;
};

// Only the node count is recorded. CreateBlendTreeWorkspace takes no other size, so the array
// lengths can depend on nothing but that number.
struct BlendTreeWorkspace
{
    uint32_t m_NodeCount = 0;
    float* m_NodeWeights = nullptr;
    float* m_ChildWeights = nullptr;
    int32_t* m_ClosestIndices = nullptr;
    Vector2f* m_Coordinates = nullptr;
};

BlendTreeInput* CreateBlendTreeInput(memory::Allocator& allocator);
void DestroyBlendTreeInput(BlendTreeInput* input, memory::Allocator& allocator);
BlendTreeLeafList* CreateBlendTreeLeafList(uint32_t capacity, memory::Allocator& allocator);
void DestroyBlendTreeLeafList(BlendTreeLeafList* list, memory::Allocator& allocator);
BlendTreeWorkspace* CreateBlendTreeWorkspace(uint32_t nodeCount, memory::Allocator& allocator);
void DestroyBlendTreeWorkspace(BlendTreeWorkspace* workspace, memory::Allocator& allocator);

BlendTreeConstant* CreateSingleClipBlendTree(uint32_t clipIndex, memory::Allocator& allocator);
void DestroyBlendTreeNode(BlendTreeNodeConstant* node, memory::Allocator& allocator);
void DestroyBlendTree(BlendTreeConstant* tree, memory::Allocator& allocator);

float Blend1DWeight(const float* thresholds, uint32_t count, uint32_t child, float x);
void Blend1DWeights(const Blend1dDataConstant& data, float* weights, float x);
void BlendSimpleDirectionalWeights(const Blend2dDataConstant* data, float* weights, uint32_t count, float x, float y);
float PolarGradientBandWeight(const Blend2dDataConstant& data, const Vector2f* coordinates, uint32_t i, uint32_t j,
                              float x, float y);
// No argument gives the length of the work arrays, so the caller must make them large enough.
// Their element types match m_ClosestIndices and m_Coordinates of the workspace.
void BlendFreeformDirectionalWeights(const Blend2dDataConstant& data, float* weights, int32_t* workIndices,
                                     Vector2f* workCoordinates, float x, float y);
void BlendFreeformCartesianWeights(const Blend2dDataConstant& data, float* weights, int32_t* workIndices,
                                   Vector2f* workCoordinates, float x, float y);
void BlendNodeWeights(const BlendTreeNodeConstant& node, BlendTreeWorkspace& workspace, float* childWeights, float x,
                      float y);

void EvaluateBlendTree(const BlendTreeConstant& tree, const BlendTreeInput& input, BlendTreeLeafList& leaves,
                       BlendTreeWorkspace& workspace, const ClipBindingSet* clips);
} // namespace zuzuvoz
