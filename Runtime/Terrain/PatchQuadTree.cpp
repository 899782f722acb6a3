/*
 * Chooses which patches of a terrain quadtree to draw for a camera and turns them into renderers
 * whose meshes are filled only when they are flattened. SelectLOD marks nodes drawn, split or
 * hidden, EnforceNeighbourLevels then splits coarse patches that touch much finer ones, and
 * UpdateRenderers compares each visited node's state with its previous one to create renderers and
 * recycle meshes. The renderers point back to their tree and node, and FlattenToRenderNode has
 * EnsurePatchBuffers bring the node's mesh up to date. Meshes circulate between the nodes and a
 * free list in the tree, both of which hold them by instance ID.
 */
#include "Runtime/Terrain/PatchQuadTree.h"

#include <cmath>
#include <limits>
#include <new>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainStartup.h"
#include "Runtime/Utilities/FixedBlockPool.h"

namespace
{
Mesh* NewHiddenPatchMesh()
{
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mesh == nullptr)
        return nullptr;
    // PatchMeshRef stores the instance ID and reads 0 as no mesh, so a mesh without an ID could
    // not be found again through its ref.
    if (mesh->GetInstanceID() == 0)
        Object::AssignInstanceID(mesh);
    mesh->Reset();
    mesh->AfterLoad(4);
    mesh->SetHideFlags(61);
    return mesh;
}

void DestroyPatchMesh(Mesh* mesh)
{
    if (mesh != nullptr)
        DestroySingleObject(mesh);
}

// The heightmap's tables cover the levels it claims.
bool TablesHold(const Heightmap& map, int levels)
{
    // Checked before anything else because SideForLevels shifts by this number.
    if (levels < 0 || levels > Heightmap::kMaxLevels)
        return false;
    // One error and two height-range floats per patch. With levels = 1 that is 4 + 1 = 5 patches,
    // so at least 5 errors and 10 range values, and exactly 33 * 33 = 1089 samples.
    const size_t patches = size_t(Heightmap::PatchCount(levels));
    return map.m_Levels == levels && map.m_PrecomputedError.size() >= patches &&
           map.m_MinMaxPatchHeights.size() >= 2 * patches && map.m_Width == Heightmap::SideForLevels(levels) &&
           map.m_Height == map.m_Width && map.m_Heights.size() == size_t(map.m_Width) * size_t(map.m_Height);
}

// The patch must exist and the map must have passed TablesHold, since nothing is checked here.
// Positions come out relative to the terrain, not the world.
void FillPatchMesh(Mesh& mesh, int x, int y, int level, const Heightmap& map, const HeightmapNeighbors* neighbors)
{
    Vector3f positions[kPatchVertexCount];
    Vector3f normals[kPatchVertexCount];
    Vector2f uvs[kPatchVertexCount];
    map.FillPatchVertices(x, y, level, positions, sizeof(Vector3f), uvs, sizeof(Vector2f), normals, sizeof(Vector3f),
                          neighbors);
    mesh.SetVertices(positions, kPatchVertexCount);
    mesh.SetNormals(normals, kPatchVertexCount);
    mesh.SetUv(0, &uvs[0].x, 2, kPatchVertexCount);
    // Both uv channels get the same coordinates, 0..1 over the whole terrain.
    mesh.SetUv(1, &uvs[0].x, 2, kPatchVertexCount);
}

// Replaces only the triangles and bounds, so a change of edge mask leaves the vertices alone. The
// bounds must be in the terrain's local space, like the positions.
void SetPatchTriangles(Mesh& mesh, uint32_t mask, const AABB& bounds)
{
    const PatchIndexPattern& pattern = GetPatchIndexPattern(mask);
    if (mesh.GetSubMeshCount() != 1)
        mesh.SetSubMeshCount(1, false);
    mesh.SetIndicesFromUInt16(pattern.indices, pattern.count, 0, kPrimitiveTriangles, false);
    mesh.SetBounds(bounds);
}
} // namespace

PatchMeshRef::PatchMeshRef(Mesh* mesh) : m_ID(mesh != nullptr ? mesh->GetInstanceID() : 0) {}

// Looks the mesh up on each call instead of keeping a pointer, so a mesh destroyed elsewhere reads
// as null. Callers have to handle that even for a ref that was once set.
Mesh* PatchMeshRef::Get() const
{
    if (m_ID == 0)
        return nullptr;
    Object* o = instance_id_map_detail::FindLive(m_ID);
    return o != nullptr && o->Is<Mesh>() ? static_cast<Mesh*>(o) : nullptr;
}

PatchLODCamera MakePatchLODCamera(Camera& camera)
{
    PatchLODCamera c;
    c.position = camera.GetPosition();
    c.nearClip = camera.GetNear();
    c.fieldOfView = camera.GetFov();
    float rect[4];
    camera.GetCameraTargetRect(rect);
    c.pixelHeight = rect[3];
    return c;
}

// ---- the tree ----

PatchQuadTree::PatchQuadTree(TerrainData* data, const Vector3f& terrainPosition)
    : m_TerrainPosition(terrainPosition), m_TerrainData(data),
      m_Heightmap(data != nullptr ? &data->GetHeightmap() : nullptr)
{
    // Must be set before RebuildNodes, which sizes the node array from it and lowers it to 0 if
    // the map's tables do not fit.
    m_LevelCount = m_Heightmap != nullptr ? m_Heightmap->m_Levels : 0;
    RebuildNodes();
}

PatchQuadTree::PatchQuadTree(const Heightmap* heightmap, const Vector3f& terrainPosition)
    : m_TerrainPosition(terrainPosition), m_Heightmap(heightmap)
{
    m_LevelCount = heightmap != nullptr ? heightmap->m_Levels : 0;
    RebuildNodes();
}

// Node meshes are first moved to the free list, so the one loop over that list destroys those in
// use and those waiting for reuse.
PatchQuadTree::~PatchQuadTree()
{
    for (PatchNode& node : m_Nodes)
        ReleaseNodeBuffers(node);
    for (const PatchMeshRef& mesh : m_FreeVertexBuffers)
        DestroyPatchMesh(mesh);
    m_FreeVertexBuffers.clear();
}

// Starts from the root and adds 4^(levels - k) nodes for each finer level: levels = 2 gives 1 + 16
// + 4 = 21.
size_t PatchQuadTree::NodeCountForLevels(int levels)
{
    size_t count = 1;
    for (int k = 0; k < levels; ++k)
        count += size_t(1) << (2 * (levels - k));
    return count;
}

// Levels are stored finest first, row by row, the same order as the heightmap's tables. With two
// levels, node (1, 1) of level 1 is 16 + 1 + 1 * 2 = 19. Coordinates are not checked;
// FindNodeAndOwner does that for positions that may lie outside.
size_t PatchQuadTree::NodeIndex(int x, int y, int level) const
{
    size_t offset = 0;
    for (int k = 0; k < level; ++k)
        offset += size_t(1) << (2 * (m_LevelCount - k));
    return offset + size_t(x) + size_t(y) * (size_t(1) << (m_LevelCount - level));
}

void PatchQuadTree::RebuildNodes()
{
    const Heightmap* map = m_Heightmap;
    // Heights that do not fill their tables draw as one flat, never-refined root.
    if (map == nullptr || !TablesHold(*map, m_LevelCount))
        m_LevelCount = 0;
    // Tested again because the level count may just have become 0. A real zero-level map passes
    // and gets its true error and bounds, while a map that failed above gets infinite error and
    // empty bounds.
    const bool readable = map != nullptr && TablesHold(*map, m_LevelCount);
    m_Nodes.resize_initialized(NodeCountForLevels(m_LevelCount));
    for (int l = 0; l <= m_LevelCount; ++l)
    {
        const int n = 1 << (m_LevelCount - l);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                PatchNode& node = m_Nodes[NodeIndex(x, y, l)];
                node.x = x, node.y = y, node.level = l;
                node.maxError = readable ? map->GetPatchError(x, y, l) : std::numeric_limits<float>::infinity();
                node.bounds = readable ? map->GetPatchBounds(x, y, l) : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
                // Node bounds are kept in world space for the distance tests, so code that hands
                // them to a mesh or renderer has to subtract the terrain position again.
                node.bounds.center += m_TerrainPosition;
            }
    }
}

// Gives the distance at which one unit of height error covers pixelError pixels. The first step
// turns half the field of view into radians, and a nonzero near plane cancels out. For 90 degrees,
// 1000 pixels and an error of 5 the result is 1 / (10 / 1000) = 100, so a patch with error 2 is
// refined within 200 units.
float PatchQuadTree::ComputeLODFactor(const PatchLODCamera& camera, float pixelError)
{
    const float phi = camera.fieldOfView * 0.5f / 360.0f * 2.0f * 3.1415927f;
    const float n = camera.nearClip;
    return (n / std::fabs(n * std::tan(phi))) / (2.0f * pixelError / camera.pixelHeight);
}

void PatchQuadTree::SelectLOD(const PatchLODCamera& camera, int maximumLOD, float pixelError, float splatDistance)
{
    // Level 0 is the finest, so a larger maximumLOD stops refinement earlier. A negative value
    // counts as 0, and the tree's own depth is the upper limit.
    m_MaximumLevel = maximumLOD >= 0 ? std::min(m_LevelCount, maximumLOD) : 0;
    m_LODFactor = ComputeLODFactor(camera, pixelError);
    // Camera position and splat distance are stored because DrawNode needs them again when
    // ForceSplit draws further nodes after the selection.
    m_CameraPosition = camera.position;
    m_SqrSplatDistance = splatDistance * splatDistance;
    if (!m_Nodes.empty())
        SelectNode(GetRoot());
}

// Keeps the rule that nothing below a drawn node is shown. The near flag is worked out anew here,
// while the other flags survive because they may still ask for a buffer rebuild.
void PatchQuadTree::DrawNode(PatchNode& node)
{
    node.state = kPatchDrawn;
    const float d2 = SqrDistancePointAABB(m_CameraPosition, node.bounds);
    node.flags = uint8_t(d2 < m_SqrSplatDistance ? (node.flags | kPatchNear) : (node.flags & ~kPatchNear));
    HideDescendants(node);
}

void PatchQuadTree::SelectNode(PatchNode& node)
{
    const float d2 = SqrDistancePointAABB(m_CameraPosition, node.bounds);
    const float limit = m_LODFactor * node.maxError;
    // Comparing squares avoids a root. An infinite error makes the limit infinite, so such a node
    // splits until the level test stops it; that test also ends the recursion, as m_MaximumLevel
    // is at least 0.
    if (d2 > limit * limit || node.level <= m_MaximumLevel)
    {
        DrawNode(node);
        return;
    }
    node.state = kPatchSplit;
    for (int c = 0; c < 4; ++c)
        if (PatchNode* child = GetChild(node, c))
            SelectNode(*child);
}

// Stops at a child that is already hidden, relying on nothing beneath a hidden node being shown.
// Code that sets states directly has to keep that true.
void PatchQuadTree::HideDescendants(PatchNode& node)
{
    for (int c = 0; c < 4; ++c)
    {
        PatchNode* child = GetChild(node, c);
        if (child == nullptr || child->state == kPatchHidden)
            continue;
        child->state = kPatchHidden;
        HideDescendants(*child);
    }
}

// Bit 0 of the child number steps in x and bit 1 in y: child 2 of node (3, 1) is (6, 3) one level
// finer. Level 0 has no children, so the result is null there.
PatchNode* PatchQuadTree::GetChild(const PatchNode& node, int child)
{
    if (node.level <= 0 || child < 0 || child > 3)
        return nullptr;
    return &m_Nodes[NodeIndex(2 * node.x + (child & 1), 2 * node.y + (child >> 1), node.level - 1)];
}

PatchNode* PatchQuadTree::GetParent(const PatchNode& node)
{
    if (node.level >= m_LevelCount)
        return nullptr;
    return &m_Nodes[NodeIndex(node.x / 2, node.y / 2, node.level + 1)];
}

// Resolves a position up to one step outside the grid by walking into the linked trees. With n =
// 4, (4, -1) becomes (0, -1) in the right tree and then (0, 3) in the tree below that. A missing
// link, a tree without this level or a position further out gives null for both node and owner.
// Parent and child lookups on the result must go through the owner, whose array holds the node.
PatchNode* PatchQuadTree::FindNodeAndOwner(int x, int y, int level, PatchQuadTree*& owner)
{
    PatchQuadTree* t = this;
    // Each step crosses one border; two steps reach a diagonal neighbour.
    for (int steps = 0; steps < 3 && t != nullptr; ++steps)
    {
        if (level < 0 || t->m_LevelCount < level || t->m_Nodes.empty())
            break;
        const int n = 1 << (t->m_LevelCount - level);
        if (x >= 0 && x < n && y >= 0 && y < n)
        {
            owner = t;
            return &t->m_Nodes[t->NodeIndex(x, y, level)];
        }
        if (x == -1)
            t = t->m_Left, x = n - 1;
        else if (x == n)
            t = t->m_Right, x = 0;
        else if (y == n)
            t = t->m_Top, y = 0;
        else if (y == -1)
            t = t->m_Bottom, y = n - 1;
        else
            break;
    }
    owner = nullptr;
    return nullptr;
}

PatchNode* PatchQuadTree::FindNode(int x, int y, int level)
{
    PatchQuadTree* owner = nullptr;
    return FindNodeAndOwner(x, y, level, owner);
}

// Directions 0 to 3 are left, right, top (y + 1) and bottom (y - 1), and the bits of the edge mask
// follow the same order.
PatchNode* PatchQuadTree::GetNeighbour(const PatchNode& node, int direction)
{
    static const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, 1, -1};
    if (direction < 0 || direction > 3)
        return nullptr;
    return FindNode(node.x + dx[direction], node.y + dy[direction], node.level);
}

// A bit is cleared where the neighbour of equal level is hidden, which is how an area covered by a
// coarser patch looks. A split neighbour or none at all keeps its bit. If only the right one is
// hidden, the mask is 1 + 4 + 8 = 13.
uint32_t PatchQuadTree::ComputeEdgeMask(const PatchNode& node)
{
    uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
    {
        const PatchNode* m = GetNeighbour(node, i);
        if (m == nullptr || m->state != kPatchHidden)
            mask |= 1u << i;
    }
    return mask;
}

// Keeps touching drawn patches within one level of each other, which the edge masks depend on, as
// they have one bit per side. It can change linked trees, so they need to have run SelectLOD
// first; a later selection there would overwrite the forced splits.
void PatchQuadTree::EnforceNeighbourLevels(PatchNode& node)
{
    if (node.state == kPatchSplit)
    {
        for (int c = 0; c < 4; ++c)
            if (PatchNode* child = GetChild(node, c))
                EnforceNeighbourLevels(*child);
        return;
    }
    if (node.state != kPatchDrawn)
        return;
    static const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, 1, -1};
    for (int i = 0; i < 4; ++i)
    {
        PatchQuadTree* owner = nullptr;
        PatchNode* m = FindNodeAndOwner(node.x + dx[i], node.y + dy[i], node.level, owner);
        // A hidden root has no parent to split; its tree is not showing anything.
        if (m == nullptr || m->state != kPatchHidden || m == &owner->GetRoot())
            continue;
        PatchNode* p = owner->GetParent(*m);
        // A hidden neighbour alone means a patch one level coarser, which is allowed. A hidden
        // parent as well means the cover is at least two levels coarser.
        if (p != nullptr && p->state == kPatchHidden)
            owner->ForceSplit(*p);
    }
}

// Makes the given node drawn by splitting its parent, not the node itself. If the parent is hidden
// too, the call first repeats one level up, so splitting works down from the patch that is
// actually drawn.
void PatchQuadTree::ForceSplit(PatchNode& node)
{
    PatchNode* g = GetParent(node);
    if (g == nullptr)
        return;
    if (g->state == kPatchHidden)
        ForceSplit(*g);
    if (g->state != kPatchDrawn)
        return;
    for (int c = 0; c < 4; ++c)
        if (PatchNode* k = GetChild(*g, c))
            DrawNode(*k);
    // The four new patches are finer than the one they replace and may now be too fine for their
    // own neighbours, so the check runs on each and can spread further, even into other trees.
    for (int c = 0; c < 4; ++c)
        if (PatchNode* k = GetChild(*g, c))
            EnforceNeighbourLevels(*k);
    g->state = kPatchSplit;
}

// Run once the states are final, because edge masks read the neighbours' states. Each call creates
// new renderers for all drawn nodes it reaches, but meshes are marked for refilling only where
// something changed.
void PatchQuadTree::UpdateRenderers(PatchNode& node, const Heightmap& heightmap, const PatchRenderParameters& params)
{
    const int s = node.state, p = node.previousState;
    if (s == kPatchDrawn)
    {
        const uint32_t mask = ComputeEdgeMask(node);
        // Nodes with infinite error are refilled on every update, even if they were already drawn.
        if (p != kPatchDrawn || std::isinf(node.maxError))
            node.flags |= kPatchRebuildVertices;
        if (int32_t(mask) != node.edgeMask)
        {
            node.edgeMask = int32_t(mask);
            node.flags |= kPatchRefreshIndices;
        }
        // A near patch gets one renderer per pass material, a far one a single renderer with the
        // far material. They all share the node's one mesh.
        if (node.flags & kPatchNear)
        {
            for (int i = 0; i < params.passMaterialCount; ++i)
                QuadTreeNodeRenderer::Create(this, &node, m_TerrainPosition, params.passMaterials[i], params);
        }
        else
            QuadTreeNodeRenderer::Create(this, &node, m_TerrainPosition, params.farMaterial, params);
        // This patch now covers what its descendants drew, so their meshes return to the free
        // list.
        if (p == kPatchSplit)
            for (int c = 0; c < 4; ++c)
                if (PatchNode* child = GetChild(node, c))
                    ReleaseSubtree(*child);
    }
    else if (s == kPatchSplit)
    {
        if (p == kPatchDrawn)
            ReleaseNodeBuffers(node);
        for (int c = 0; c < 4; ++c)
            if (PatchNode* child = GetChild(node, c))
                UpdateRenderers(*child, heightmap, params);
    }
    else
    {
        if (p == kPatchDrawn)
            ReleaseNodeBuffers(node);
        else if (p == kPatchSplit)
            for (int c = 0; c < 4; ++c)
                if (PatchNode* child = GetChild(node, c))
                    ReleaseSubtree(*child);
    }
    // Stored last, since the branches above need the state of the preceding update.
    node.previousState = s;
}

// Follows previousState because the selection has already set state to hidden here, and only the
// earlier state tells which nodes still hold meshes.
void PatchQuadTree::ReleaseSubtree(PatchNode& node)
{
    if (node.previousState == kPatchSplit)
    {
        for (int c = 0; c < 4; ++c)
            if (PatchNode* child = GetChild(node, c))
                ReleaseSubtree(*child);
    }
    else if (node.previousState == kPatchDrawn)
        ReleaseNodeBuffers(node);
    node.previousState = kPatchHidden;
}

void PatchQuadTree::ReleaseNodeBuffers(PatchNode& node)
{
    if (node.vertexBuffer != nullptr)
        m_FreeVertexBuffers.push_back(node.vertexBuffer);
    node.vertexBuffer = nullptr;
    // No four-bit edge mask equals this value, so the next mesh the node gets has its triangles
    // written whatever its mask is.
    node.indexMask = 0xFFFFFFFFu;
    node.flags &= uint8_t(~(kPatchRebuildVertices | kPatchRefreshIndices));
}

// Reloads the errors after the heightmap's tables have changed and marks every node, so that
// meshes are refilled the next time their patch is flattened.
void PatchQuadTree::RefreshErrors()
{
    const Heightmap* map = m_Heightmap;
    const bool readable = map != nullptr && TablesHold(*map, m_LevelCount);
    for (PatchNode& node : m_Nodes)
    {
        node.maxError = readable ? map->GetPatchError(node.x, node.y, node.level)
                                 : std::numeric_limits<float>::infinity();
        node.flags |= kPatchRebuildVertices;
    }
}

// Meshes of drawn nodes go to the free list and are not destroyed. With both states hidden, the
// next update treats each drawn patch as new.
void PatchQuadTree::ReleaseAllPatches()
{
    for (PatchNode& node : m_Nodes)
    {
        if (node.state == kPatchDrawn)
            ReleaseNodeBuffers(node);
        node.state = node.previousState = kPatchHidden;
    }
}

// Destroys the meshes but leaves the selection as it is. The flags and the reset index mask make a
// drawn node build a new mesh at its next flatten.
void PatchQuadTree::ReleaseGraphicsResources()
{
    for (PatchNode& node : m_Nodes)
    {
        if (node.vertexBuffer != nullptr)
            DestroyPatchMesh(node.vertexBuffer);
        node.vertexBuffer = nullptr;
        node.indexMask = 0xFFFFFFFFu;
        node.flags |= kPatchRebuildVertices | kPatchRefreshIndices;
    }
    for (const PatchMeshRef& mesh : m_FreeVertexBuffers)
        DestroyPatchMesh(mesh);
    m_FreeVertexBuffers.clear();
}

Mesh* PatchQuadTree::AcquireVertexBuffer(int x, int y, int level)
{
    Mesh* mesh = nullptr;
    // A listed mesh may have been destroyed in the meantime; its ref then reads as null and is
    // dropped, and the loop tries the next one.
    while (mesh == nullptr && !m_FreeVertexBuffers.empty())
    {
        mesh = m_FreeVertexBuffers[0];
        m_FreeVertexBuffers.erase(m_FreeVertexBuffers.begin());
    }
    if (mesh == nullptr)
        mesh = NewHiddenPatchMesh();
    if (mesh == nullptr || m_Heightmap == nullptr)
        return mesh;
    const Heightmap& map = *m_Heightmap;
    // The map can have changed since the nodes were built, so its arrays are checked again before
    // they are read; if they do not fit, the mesh is returned without being filled.
    if (TablesHold(map, m_LevelCount))
        FillPatchMesh(*mesh, x, y, level, map, m_HeightmapNeighbors);
    return mesh;
}

// Runs for every renderer of a node, but the first call clears the flags and records the mask, so
// the near patch's other passes find the mesh ready.
void PatchQuadTree::EnsurePatchBuffers(PatchNode& node)
{
    const bool rebuild = (node.flags & kPatchRebuildVertices) != 0;
    if (rebuild && node.vertexBuffer != nullptr)
    {
        // The old mesh joins the end of the free list and the next is taken from the front, so the
        // node gets its own mesh back only if no other usable one is waiting.
        m_FreeVertexBuffers.push_back(node.vertexBuffer);
        node.vertexBuffer = nullptr;
    }
    if (node.vertexBuffer == nullptr)
    {
        node.vertexBuffer = AcquireVertexBuffer(node.x, node.y, node.level);
        // A recycled mesh may still carry triangles made for another node's mask.
        node.indexMask = 0xFFFFFFFFu;
    }
    node.flags &= uint8_t(~kPatchRebuildVertices);
    const uint32_t mask = uint32_t(node.edgeMask) & 15u;
    if (node.vertexBuffer != nullptr && ((node.flags & kPatchRefreshIndices) != 0 || node.indexMask != mask))
    {
        AABB local = node.bounds;
        // Back from world to terrain space: with the terrain at x = 100, a centre at 116 becomes
        // 16.
        local.center -= m_TerrainPosition;
        SetPatchTriangles(*node.vertexBuffer.Get(), mask, local);
        node.indexMask = mask;
    }
    node.flags &= uint8_t(~kPatchRefreshIndices);
}

// ---- the patch renderer ----

QuadTreeNodeRenderer* QuadTreeNodeRenderer::Create(PatchQuadTree* tree, PatchNode* node, const Vector3f& translation,
                                                   int32_t material, const PatchRenderParameters& params)
{
    CreateQuadTreeNodeRendererPool();
    void* block = GetQuadTreeNodeRendererPool()->AllocateBlock();
    if (block == nullptr)
        return nullptr;
    QuadTreeNodeRenderer* r = new (block) QuadTreeNodeRenderer();
    Matrix4x4f world;
    world.SetTranslate(translation);
    AABB local = node->bounds;
    local.center -= translation;
    r->Initialize(world, local, material, params.layer, params.castShadows ? 2 : 0, true);
    r->m_Tree = tree;
    r->m_Node = node;
    r->SetReflectionProbeUsage(params.reflectionProbeUsage & 3);
    r->m_ProbeAnchor = params.probeAnchor;
    // Two indices share one word, the baked one in the low half and the dynamic one in the high
    // half: 0x00020001 gives 1 and 2.
    r->m_LightmapIndex = uint16_t(tree->m_LightmapIndices & 0xFFFFu);
    r->m_LightmapIndexDynamic = uint16_t(tree->m_LightmapIndices >> 16);
    r->m_LightmapST = tree->m_LightmapScaleOffset[0];
    r->m_LightmapSTDynamic = tree->m_LightmapScaleOffset[1];
    if (tree->m_PropertySheet != nullptr)
        r->SetCustomProperties(tree->m_PropertySheet);
    // Exactly one list receives the renderer: the sink if given, otherwise the camera's, otherwise
    // the scene's.
    if (params.sink != nullptr)
        params.sink->push_back(r);
    else if (params.camera != nullptr)
        params.camera->AddIntermediateRenderer(r);
    else
        AddIntermediateRenderer(GetRendererSceneChecked().GetIntermediateRenderers(), r);
    return r;
}

QuadTreeNodeRenderer::~QuadTreeNodeRenderer() = default;

FixedBlockPool* QuadTreeNodeRenderer::GetOwningPool() const
{
    return GetQuadTreeNodeRendererPool();
}

// Building the mesh here means a renderer that is never flattened costs no vertex work. A result
// of -1 tells the caller that no node was written.
int QuadTreeNodeRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    if (m_Tree == nullptr || m_Node == nullptr)
        return int(0xFFFFFFFFu);
    m_Tree->EnsurePatchBuffers(*m_Node);
    Mesh* mesh = m_Node->vertexBuffer;
    if (mesh == nullptr)
        return int(0xFFFFFFFFu);
    // Has to come after EnsurePatchBuffers, which may have just written new vertices or indices.
    if (mesh->GetChangeFlags() & (kMeshVerticesDirty | kMeshIndicesDirty))
        mesh->UploadToGfxDevice();
    const int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    RenderNode& node = nodes[index];
    node.rendererData = mesh->GetRenderID();
    node.staticBatchInfo.firstSubMesh = 0;
    // The base class has already filled in materials with references held on them. They are
    // released before the array is replaced, or those references would never be given back.
    if (node.materials != nullptr)
        for (int i = 0; i < node.materialCount; ++i)
            if (node.materials[i].sharedData != nullptr)
                node.materials[i].sharedData->ReleaseReference();
    node.materials = ReserveRenderNodeMaterials(*request.materialBuffer, 1);
    node.materialCount = node.materials != nullptr ? 1 : 0;
    if (node.materials != nullptr)
    {
        Object* o = DereferenceInstanceID(m_Material);
        Material* material = o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
        SharedMaterialData* data = material != nullptr ? material->AcquireSharedMaterialData() : nullptr;
        // The queue is read only from the patch's own material; when the default material stands
        // in, it stays at -1.
        node.materials[0].customRenderQueue = data != nullptr ? material->GetCustomRenderQueue() : -1;
        if (data == nullptr)
            if (Material* fallback = Material::GetDefaultMaterial())
                data = fallback->AcquireSharedMaterialData();
        node.materials[0].sharedData = data;
        node.materials[0].reserved = 0;
    }
    MeshNodeRenderData* record = TakeMeshNodeRecord(*request.materialBuffer);
    if (record != nullptr)
        record->Fill(*mesh, nullptr, 0);
    node.typeRecord = record;
    SetMeshRendererNodeFunctions(node);
    node.batchFlag = 3;
    return index;
}

// Builds a single patch outside any tree, with all four edges at full detail and bounds in terrain
// space. A patch outside the map, or a map whose tables do not fit, yields an empty mesh; null
// means that no mesh could be created.
Mesh* BuildPatchMesh(int x, int y, int level, const Heightmap& heightmap, const HeightmapNeighbors* neighbors)
{
    Mesh* mesh = NewHiddenPatchMesh();
    if (mesh == nullptr)
        return nullptr;
    // The level is tested before the shifts, which would be negative for a level above the map's.
    if (TablesHold(heightmap, heightmap.m_Levels) && level >= 0 && level <= heightmap.m_Levels &&
        x >= 0 && y >= 0 && x < (1 << (heightmap.m_Levels - level)) && y < (1 << (heightmap.m_Levels - level)))
    {
        FillPatchMesh(*mesh, x, y, level, heightmap, neighbors);
        SetPatchTriangles(*mesh, kPatchFullEdgeMask, heightmap.GetPatchBounds(x, y, level));
    }
    return mesh;
}
