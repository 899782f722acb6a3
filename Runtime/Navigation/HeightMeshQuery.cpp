/*
 * Snaps a position to the height of the walkable surface around it. An array sorted by surface id
 * holds pointers to the caller's height mesh and heightmap lists. adjustHeight raises the point by
 * the vertical range, asks meshHeight and terrainHeight for the highest surface strictly below the
 * raised point, and keeps the nearer answer. Meshes are sampled over a square around the point by
 * clipping triangles against it, terrains through the terrain manager. Range and radius start at
 * zero, so setHeightParameters has to run before the first query.
 */
#include "Runtime/Navigation/HeightMeshQuery.h"

#include <cmath>

#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/TerrainHeight.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/Object.h"

ITerrainManager::~ITerrainManager() = default;

namespace
{
// Keeps the part of a polygon with signed distance ≥ 0; at most 7 corners
// come out of four clips of a triangle.
int ClipPolygon(const float* in, int n, float* out, float nx, float nz, float offset)
{
    // One distance per input corner, so n must not exceed 8; in and out must be separate buffers
    // because corners are written while later ones are still read.
    float d[8];
    for (int i = 0; i < n; ++i)
        d[i] = nx * in[i * 3] + nz * in[i * 3 + 2] + offset;
    int m = 0;
    for (int i = 0, j = n - 1; i < n; j = i++)
    {
        bool inJ = d[j] >= 0.0f, inI = d[i] >= 0.0f;
        if (inJ != inI)
        {
            // The two distances lie on different sides of zero, so the divisor cannot be zero.
            // With d[j] = 3 and d[i] = -1, s is 0.75 and the new corner sits three quarters of the
            // way from j to i.
            float s = d[j] / (d[j] - d[i]);
            for (int a = 0; a < 3; ++a)
                out[m * 3 + a] = in[j * 3 + a] + (in[i * 3 + a] - in[j * 3 + a]) * s;
            ++m;
        }
        if (inI)
        {
            for (int a = 0; a < 3; ++a)
                out[m * 3 + a] = in[i * 3 + a];
            ++m;
        }
    }
    return m;
}

// Cuts the triangle down to the square of half width r around q in x and z, then takes the highest
// remaining corner. A flat piece has its maximum at a corner, so no inner point needs testing. On
// a slope this gives the height at the uphill side of the square, not the one at its centre.
bool TriangleHeightInSquare(const float* a, const float* b, const float* c, const float* q, float r, float& h)
{
    float bufA[8 * 3], bufB[8 * 3];
    for (int k = 0; k < 3; ++k)
    {
        bufA[k] = a[k];
        bufA[3 + k] = b[k];
        bufA[6 + k] = c[k];
    }
    int n = ClipPolygon(bufA, 3, bufB, 1.0f, 0.0f, -(q[0] - r)); // x ≥ q.x - r
    if (n < 3)
        return false;
    n = ClipPolygon(bufB, n, bufA, -1.0f, 0.0f, q[0] + r); // x ≤ q.x + r
    if (n < 3)
        return false;
    n = ClipPolygon(bufA, n, bufB, 0.0f, 1.0f, -(q[2] - r)); // z ≥ q.z - r
    if (n < 3)
        return false;
    n = ClipPolygon(bufB, n, bufA, 0.0f, -1.0f, q[2] + r); // z ≤ q.z + r
    if (n < 3)
        return false;
    // Four clips swap the buffers four times, so the final polygon is back in bufA.
    h = bufA[1];
    for (int i = 1; i < n; ++i)
        h = bufA[i * 3 + 1] > h ? bufA[i * 3 + 1] : h;
    return true;
}
} // namespace

HeightMeshQuery::HeightMeshQuery() = default;

HeightMeshQuery::~HeightMeshQuery()
{
    // Frees the entry array alone; the lists it points to belong to the caller.
    navRelease(m_Entries);
}

void HeightMeshQuery::setHeightParameters(float verticalRange, float cellSize)
{
    m_VerticalRange = verticalRange;
    // The floor keeps the square from shrinking to a point, where every clipped triangle would
    // lose its area. A NaN cell size fails the comparison and also ends up at 0.001.
    m_Radius = cellSize > 0.001f ? cellSize : 0.001f;
}

bool HeightMeshQuery::addSurface(int32_t surfaceId, const HeightMeshList* meshes, const HeightmapList* heightmaps)
{
    bool hasMeshes = meshes != nullptr && !meshes->empty();
    bool hasHeightmaps = heightmaps != nullptr && !heightmaps->empty();
    // Having nothing to store counts as success, because false is kept for running out of memory.
    if (!hasMeshes && !hasHeightmaps)
        return true;
    int at = 0;
    while (at < m_Count && m_Entries[at].id < surfaceId)
        ++at;
    // Ids are unique: adding a known one swaps its list pointers in place and needs no memory.
    if (at < m_Count && m_Entries[at].id == surfaceId)
    {
        m_Entries[at].meshes = meshes;
        m_Entries[at].heightmaps = heightmaps;
        return true;
    }
    if (m_Count == m_Capacity)
    {
        // Capacity goes 4, 8, 16 and so on. Members change only after the reallocation succeeds,
        // so a failure leaves the old entries usable.
        int grown = m_Capacity == 0 ? 4 : m_Capacity * 2;
        void* moved = navReallocate(m_Entries, sizeof(Entry) * size_t(grown));
        if (moved == nullptr)
            return false;
        m_Entries = static_cast<Entry*>(moved);
        m_Capacity = grown;
    }
    // Shift from the end so that no entry is overwritten before it is copied: with three entries
    // and at = 1, entry 2 moves to 3, then 1 to 2, and slot 1 is free.
    for (int i = m_Count; i > at; --i)
        m_Entries[i] = m_Entries[i - 1];
    m_Entries[at] = Entry{surfaceId, meshes, heightmaps};
    ++m_Count;
    return true;
}

void HeightMeshQuery::removeSurface(int32_t surfaceId)
{
    for (int i = 0; i < m_Count; ++i)
        if (m_Entries[i].id == surfaceId)
        {
            // Closing the gap in order keeps the array sorted, which addSurface needs to find its
            // slot.
            for (int j = i + 1; j < m_Count; ++j)
                m_Entries[j - 1] = m_Entries[j];
            --m_Count;
            return;
        }
}

bool HeightMeshQuery::meshHeight(const float* q, float& out) const
{
    const float r = m_Radius;
    float best = -INFINITY;
    for (int e = 0; e < m_Count; ++e)
    {
        if (m_Entries[e].meshes == nullptr)
            continue;
        for (const HeightMeshData& mesh : *m_Entries[e].meshes)
        {
            const Vector3f& c = mesh.m_Bounds.center;
            const Vector3f& x = mesh.m_Bounds.extent;
            float mn[3] = {c.x - x.x, c.y - x.y, c.z - x.z}, mx[3] = {c.x + x.x, c.y + x.y, c.z + x.z};
            // Besides a miss in x or z, skip a mesh whose top is below the best height so far,
            // since it cannot improve it, and one that lies wholly above the query point.
            if (q[2] - r > mx[2] || q[2] + r < mn[2] || q[0] - r > mx[0] || q[0] + r < mn[0] || best > mx[1] ||
                q[1] < mn[1])
                continue;
            const size_t vertexCount = mesh.m_Vertices.size();
            const size_t triangleCount = mesh.m_Indices.size() / 3;
            auto testTriangle = [&](size_t t)
            {
                if (t >= triangleCount)
                    return;
                // The unsigned cast turns a negative index into a huge one, so a single comparison
                // with the vertex count rejects both kinds of bad index.
                uint32_t i0 = uint32_t(mesh.m_Indices[t * 3]), i1 = uint32_t(mesh.m_Indices[t * 3 + 1]),
                         i2 = uint32_t(mesh.m_Indices[t * 3 + 2]);
                // Indices outside the vertices are skipped, never read.
                if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
                    return;
                float h;
                if (TriangleHeightInSquare(mesh.m_Vertices[i0].GetPtr(), mesh.m_Vertices[i1].GetPtr(),
                                           mesh.m_Vertices[i2].GetPtr(), q, r, h) &&
                    h < q[1] && h > best)
                    best = h;
            };
            const size_t nodeCount = mesh.m_Nodes.size();
            if (nodeCount > 0)
            {
                // Nodes are stored parent first, so the tree is walked by index without a stack.
                // The test uses the current best, so more nodes drop out as higher hits are found.
                size_t i = 0;
                while (i < nodeCount)
                {
                    const HeightMeshBVNode& node = mesh.m_Nodes[i];
                    bool overlap = q[0] - r <= node.max.x && q[0] + r >= node.min.x && best <= node.max.y &&
                                   q[1] >= node.min.y && q[2] - r <= node.max.z && q[2] + r >= node.min.z;
                    // In a leaf, i is the first triangle and n the count; in an inner node, a
                    // negative i holds the distance to the node after its subtree.
                    bool leaf = node.i >= 0;
                    if (leaf && overlap)
                    {
                        int64_t n = node.n;
                        for (int64_t t = 0; t < n && size_t(node.i) + size_t(t) < triangleCount; ++t)
                            testTriangle(size_t(node.i) + size_t(t));
                    }
                    // Stepping by one enters the children of an overlapped inner node or passes a
                    // leaf. A missed inner node is jumped: i = -5 at index 2 continues at 7. The
                    // jump is at least one, so the loop always advances.
                    if (overlap || leaf)
                        ++i;
                    else
                        i += size_t(-int64_t(node.i));
                }
            }
            else
                for (size_t t = 0; t < triangleCount; ++t)
                    testTriangle(t);
        }
    }
    if (best > -INFINITY)
    {
        out = best;
        return true;
    }
    return false;
}

bool HeightMeshQuery::terrainHeight(const float* q, float& out) const
{
    ITerrainManager* terrain = GetITerrainManager();
    if (terrain == nullptr)
        return false;
    float best = -INFINITY;
    Vector3f point(q[0], q[1], q[2]);
    for (int e = 0; e < m_Count; ++e)
    {
        if (m_Entries[e].heightmaps == nullptr)
            continue;
        for (const HeightmapData& map : *m_Entries[e].heightmaps)
        {
            Object* data = DereferenceInstanceID(map.terrainData.instanceID);
            float h;
            // The order matters: h is read only after HeightAt has reported success.
            if (terrain->HeightAt(data, map.position, point, h) && h < q[1] && h > best)
                best = h;
        }
    }
    if (best > -INFINITY)
    {
        out = best;
        return true;
    }
    return false;
}

bool HeightMeshQuery::adjustHeight(float* position) const
{
    if (m_Count == 0)
        return false;
    // Raising the start lets surfaces above the position be found too: at height 10 with a range
    // of 2, anything below 12 qualifies.
    const float q[3] = {position[0], position[1] + m_VerticalRange, position[2]};
    float hm = 0.0f, ht = 0.0f;
    bool hasMesh = meshHeight(q, hm);
    bool hasTerrain = terrainHeight(q, ht);
    // Both heights are below q[1], so the nearer one is also the higher: from 12, a mesh at 11.5
    // beats a terrain at 9. An exact tie goes to the terrain, which has the same height.
    if (hasMesh && hasTerrain)
        position[1] = std::fabs(q[1] - hm) < std::fabs(q[1] - ht) ? hm : ht;
    else if (hasMesh)
        position[1] = hm;
    else if (hasTerrain)
        position[1] = ht;
    else
        return false;
    return true;
}
