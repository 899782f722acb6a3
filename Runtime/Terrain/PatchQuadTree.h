#pragma once

// A terrain's heightmap as one camera draws it: a complete quad tree of
// 17 x 17-vertex patches (16 x 16 cells at sample spacing 2^level), its
// per-cull choice of drawn patches by projected error, the stitching of
// coarser neighbours (also across linked terrains), and the one-frame
// renderers of the drawn patches. Each drawn patch keeps a hidden mesh of
// its vertices (a free list recycles them) whose triangles follow its edge
// mask. Main thread only.

#include <cstddef>
#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

class Camera;
class Heightmap;
class Mesh;
class ShaderPropertySheet;
class TerrainData;
struct HeightmapNeighbors;

enum PatchNodeState : int32_t
{
    kPatchHidden = 0,
    kPatchSplit = 1,
    kPatchDrawn = 2,
};

enum PatchNodeFlags : uint8_t
{
    kPatchNear = 1,
    kPatchRebuildVertices = 2,
    kPatchRefreshIndices = 4,
};

// A patch mesh by instance id: one destroyed elsewhere (a shutdown sweep
// of every object) reads as none instead of dangling.
class PatchMeshRef
{
public:
    PatchMeshRef() = default;
    PatchMeshRef(std::nullptr_t) {}
    PatchMeshRef(Mesh* mesh);
    Mesh* Get() const;
    operator Mesh*() const { return Get(); }
    Mesh* operator->() const { return Get(); }

private:
    int32_t m_ID = 0;
};

struct PatchNode
{
    uint32_t indexMask = 0xFFFFFFFFu; // the mask the mesh's triangles follow (none yet)
    PatchMeshRef vertexBuffer;        // owned: the patch's filled mesh
    int32_t edgeMask = -1;
    float maxError = 1.0f;
    int32_t state = kPatchHidden;
    int32_t previousState = kPatchHidden;
    int32_t x = 0, y = 0, level = 0;
    AABB bounds;
    uint8_t flags = 0;
};

// What SelectLOD reads of a camera.
struct PatchLODCamera
{
    Vector3f position{0, 0, 0};
    float nearClip = 0.3f;
    float fieldOfView = 60.0f; // vertical, degrees
    float pixelHeight = 0.0f;  // of the camera's target rectangle
};
PatchLODCamera MakePatchLODCamera(Camera& camera);

struct PatchRenderParameters
{
    Camera* camera = nullptr; // null: the renderer scene's one-frame list
    int layer = 0;
    bool castShadows = true;
    int reflectionProbeUsage = 1;
    int32_t probeAnchor = 0;
    const int32_t* passMaterials = nullptr;
    int passMaterialCount = 0;
    int32_t farMaterial = 0;
    // Tests see the renderers here instead of a camera's list when set.
    dynamic_array<IntermediateRenderer*>* sink = nullptr;
};

class PatchQuadTree
{
public:
    PatchQuadTree(TerrainData* data, const Vector3f& terrainPosition);
    // Over a heightmap alone (no terrain data object).
    PatchQuadTree(const Heightmap* heightmap, const Vector3f& terrainPosition);
    ~PatchQuadTree();
    PatchQuadTree(const PatchQuadTree&) = delete;
    PatchQuadTree& operator=(const PatchQuadTree&) = delete;

    static float ComputeLODFactor(const PatchLODCamera& camera, float pixelError);
    static size_t NodeCountForLevels(int levels);

    void RebuildNodes();
    void SelectLOD(const PatchLODCamera& camera, int maximumLOD, float pixelError, float splatDistance);
    void EnforceNeighbourLevels(PatchNode& node);
    void UpdateRenderers(PatchNode& node, const Heightmap& heightmap, const PatchRenderParameters& params);
    void RefreshErrors();
    void ReleaseAllPatches();
    void ReleaseGraphicsResources();

    PatchNode* FindNode(int x, int y, int level);
    PatchNode* FindNodeAndOwner(int x, int y, int level, PatchQuadTree*& owner);
    PatchNode* GetNeighbour(const PatchNode& node, int direction);
    PatchNode* GetChild(const PatchNode& node, int child);
    PatchNode* GetParent(const PatchNode& node);
    uint32_t ComputeEdgeMask(const PatchNode& node);
    PatchNode& GetRoot() { return m_Nodes.back(); }

    // Fills the node's mesh when it needs new vertices or has none, and its
    // triangles when its mask changed.
    void EnsurePatchBuffers(PatchNode& node);
    Mesh* AcquireVertexBuffer(int x, int y, int level);

    dynamic_array<PatchNode>& GetNodes() { return m_Nodes; }
    int GetLevelCount() const { return m_LevelCount; }
    void SetLevelCount(int levels) { m_LevelCount = levels; }
    float GetLODFactor() const { return m_LODFactor; }
    int GetMaximumLevel() const { return m_MaximumLevel; }
    size_t GetFreeBufferCount() const { return m_FreeVertexBuffers.size(); }
    TerrainData* GetTerrainData() const { return m_TerrainData; }
    const Vector3f& GetTerrainPosition() const { return m_TerrainPosition; }

    void SetNeighbours(PatchQuadTree* left, PatchQuadTree* right, PatchQuadTree* top, PatchQuadTree* bottom)
    {
        m_Left = left, m_Right = right, m_Top = top, m_Bottom = bottom;
    }
    PatchQuadTree* m_Top = nullptr;
    PatchQuadTree* m_Right = nullptr;
    PatchQuadTree* m_Bottom = nullptr;
    PatchQuadTree* m_Left = nullptr;

    Vector4f m_LightmapScaleOffset[2] = {Vector4f(1, 1, 0, 0), Vector4f(1, 1, 0, 0)};
    uint32_t m_LightmapIndices = 0xFFFFFFFFu;
    ShaderPropertySheet* m_PropertySheet = nullptr;
    // The neighbours' heightmaps, for normals across the borders.
    HeightmapNeighbors* m_HeightmapNeighbors = nullptr;

private:
    size_t NodeIndex(int x, int y, int level) const;
    void SelectNode(PatchNode& node);
    void HideDescendants(PatchNode& node);
    void ForceSplit(PatchNode& node);
    void ReleaseSubtree(PatchNode& node);
    void ReleaseNodeBuffers(PatchNode& node);
    void DrawNode(PatchNode& node);

    dynamic_array<PatchNode> m_Nodes{kMemTerrain};
    int m_LevelCount = 0;
    Vector3f m_TerrainPosition{0, 0, 0};
    Vector3f m_CameraPosition{0, 0, 0};
    int m_MaximumLevel = 0;
    float m_LODFactor = 0.0f;
    float m_SqrSplatDistance = 0.0f;
    TerrainData* m_TerrainData = nullptr;
    const Heightmap* m_Heightmap = nullptr;
    dynamic_array<PatchMeshRef> m_FreeVertexBuffers{kMemTerrain};
};

// A drawn patch for one material and one camera's frame; its storage comes
// from the "QuadTreeNodeRenderer" pool.
class QuadTreeNodeRenderer final : public IntermediateRenderer
{
public:
    static QuadTreeNodeRenderer* Create(PatchQuadTree* tree, PatchNode* node, const Vector3f& translation,
                                        int32_t material, const PatchRenderParameters& params);
    ~QuadTreeNodeRenderer() override;
    int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request) override;
    FixedBlockPool* GetOwningPool() const override;

    PatchQuadTree* GetPatchTree() const { return m_Tree; }
    PatchNode* GetNode() const { return m_Node; }

private:
    QuadTreeNodeRenderer() = default;
    PatchQuadTree* m_Tree = nullptr;
    PatchNode* m_Node = nullptr;
};

// A standalone mesh of patch (x, y, level) over the full-resolution
// triangles; the caller owns it.
Mesh* BuildPatchMesh(int x, int y, int level, const Heightmap& heightmap, const HeightmapNeighbors* neighbors);
