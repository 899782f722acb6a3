#pragma once

// Draws the mesh trees of one terrain for one camera. Their instances are
// grouped into a tree of billboard nodes, each inner node cut in two by a
// vertical plane across the longer side of its trees' positions; per pass a
// horizontal, squared-distance walk of that tree picks the trees near enough
// to draw as meshes (with per-tree bend, sway, squash and colour) and lists
// the farther ones within the tree distance as billboards.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"

class Camera;
class IntermediateRenderer;
class Mesh;
class ShaderPropertySheet;
class SharedLightData;
class TreeStore;
struct Plane;

struct TreeBillboardNode
{
    explicit TreeBillboardNode(TreeStore& owner) : store(&owner) {}
    ~TreeBillboardNode();
    TreeBillboardNode(const TreeBillboardNode&) = delete;
    TreeBillboardNode& operator=(const TreeBillboardNode&) = delete;

    // Sets the bounds and, past the leaf limit, cuts the node in two.
    static void Split(TreeBillboardNode& node, const Vector3f& terrainPosition, const Vector3f& terrainSize,
                      size_t leafLimit);
    bool IsLeaf() const { return left == nullptr; }

    TreeStore* store;
    dynamic_array<uint64_t> instances{kMemTerrain}; // empty for inner nodes
    Vector3f min{0, 0, 0}, max{0, 0, 0};
    Mesh* mesh = nullptr;
    int sortedRegion = 0;
    int currentRegion = 0;
    int usedState = 0; // 0 no mesh, 1 used this pass, -1 used in the previous one
    Vector3f normal{0, 0, 0};
    float distance = 0;
    TreeBillboardNode* left = nullptr;  // the plane's positive side
    TreeBillboardNode* right = nullptr;
};

// Null when no instance is of a mesh-tree prototype.
TreeBillboardNode* BuildTreeBillboardTree(TreeStore& store, const Vector3f& terrainPosition,
                                          const Vector3f& terrainSize, size_t leafLimit);
// 0..8: column by x (0 at or left of min, 2 right of max), row by z (0 past
// max, 6 at or before min).
int TreeBillboardViewRegion(const TreeBillboardNode& node, const Vector3f& cameraPosition);

// What the pass needs of a camera (tests give it directly).
struct TreeCamera
{
    Vector3f position{0, 0, 0};
    Vector3f forward{0, 0, 1};
    const Plane* planes = nullptr; // six
    // The first four directional lights reaching the pass's layer, in the
    // light list's order.
    const SharedLightData* lights[4] = {};
    int lightCount = 0;
};

class TerrainTreeRenderer
{
public:
    static const size_t kLeafLimit = 500;

    TerrainTreeRenderer(TreeStore& store, const Vector3f& terrainPosition, const Vector3f& terrainSize);
    ~TerrainTreeRenderer();
    TerrainTreeRenderer(const TerrainTreeRenderer&) = delete;
    TerrainTreeRenderer& operator=(const TerrainTreeRenderer&) = delete;

    // Near mesh trees go to the camera as this frame's renderers.
    void PrepareForCamera(Camera& camera, int layer, float treeDistance, float billboardDistance,
                          float crossFadeLength);
    // The same with the camera's numbers given; renderers go to the camera
    // when there is one, else to `sink` (the caller destroys them), else
    // nowhere.
    void PrepareForCamera(Camera* camera, const TreeCamera& view, int layer, float treeDistance,
                          float billboardDistance, float crossFadeLength,
                          dynamic_array<IntermediateRenderer*>* sink);
    // After the instances changed.
    void RebuildBillboardTree();

    bool IsEmpty() const { return m_Store == nullptr; }
    int GetLayer() const { return m_Layer; }
    const TreeBillboardNode* GetBillboardRoot() const { return m_Root; }
    // Mesh trees drawn as meshes in the last pass, in walk order.
    const dynamic_array<uint64_t>& GetNearInstances() const { return m_NearInstances; }
    // Trees between the mesh range and the tree distance in the frustum, farthest first.
    const dynamic_array<uint64_t>& GetIndividualBillboards() const { return m_Individual; }
    const dynamic_array<TreeBillboardNode*>& GetUsedNodes() const { return m_UsedNodes; }
    // The last pass's per-tree properties of an instance (null before).
    const ShaderPropertySheet* GetInstanceSheet(size_t instance) const;
    // "_TerrainTreeLightDirections" and "_TerrainTreeLightColors" on the
    // global properties: four slots, those without a light zero.
    static void SetTreeLights(const SharedLightData* const* lights, int count);
    // The fade of a near tree at squared distance d for mesh range M and fade length f.
    static float ComputeFade(float meshRange, float fadeLength, float squaredDistance);

private:
    void Traverse(TreeBillboardNode* node, const Plane* planes, const Vector3f& c, float meshRangeSq,
                  float treeDistanceSq);
    void MarkNodeUsed(TreeBillboardNode& node);
    void DrawNearTree(Camera* camera, const TreeCamera& view, uint64_t instance, int layer, float meshRange,
                      float fadeLength, dynamic_array<IntermediateRenderer*>* sink);

    TreeStore* m_Store = nullptr;
    Vector3f m_TerrainSize{0, 0, 0};
    Vector3f m_TerrainPosition{0, 0, 0};
    int m_Layer = -1;
    TreeBillboardNode* m_Root = nullptr;
    dynamic_array<uint64_t> m_NearInstances{kMemTerrain};
    dynamic_array<uint64_t> m_Individual{kMemTerrain};
    dynamic_array<TreeBillboardNode*> m_UsedNodes{kMemTerrain};
    dynamic_array<TreeBillboardNode*> m_PreviousUsed{kMemTerrain};
    dynamic_array<ShaderPropertySheet*> m_Sheets{kMemTerrain}; // per instance, made on first draw
};
// The terrain's name for it.
typedef TerrainTreeRenderer TreeRenderer;
