// The mesh shapes: the cache of the source mesh (triangles sorted by area,
// one colour per sub-mesh) kept on the main thread, the vertex data held for
// one step, and the emission from it in the update job.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Geometry/TriangleStrip.h"
#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/ParticleSystem/Modules/ShapeModule.h"
#include "Runtime/ParticleSystem/ParticleArrays.h"
#include "Runtime/ParticleSystem/ParticleMeshSampling.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// Emits particles from a mesh, taken directly or through a renderer. ResolveMesh finds the mesh
// and BuildTriangleTable turns it into triangles with areas and colour slots, a cache kept between
// steps. PrepareStep checks that cache and takes hold of the vertex data and, for a skinned
// renderer, its pose; ReleaseStep gives them back. In between, EmitFromMesh works from the held
// data and the cache, not from the mesh object, and passes its samples to FinishEmission. Without
// held data it returns early and leaves the particles as they were.
const uint32_t kWhite = 0xFFFFFFFFu;

// Looks the object up by ID on each call and yields null when the ID has no object or one of
// another type, so callers test the result instead of keeping pointers.
template <class T> T* Resolve(const PPtr<T>& p)
{
    Object* o = DereferenceInstanceID(p.GetInstanceID());
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

float TriangleArea(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    // Half the length of the cross product: corners (0, 0, 0), (3, 0, 0) and (0, 4, 0) give (0, 0,
    // 12) and an area of 6. Corners on one line give 0.
    const Vector3f u = b - a, v = c - a;
    const Vector3f n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    return 0.5f * std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
}

// Scratch below 2000 bytes on the stack.
struct CountScratch
{
    // 2000 / 4 - 1 = 499 counters, or 1996 bytes; a request for 500 goes to the heap array.
    static const size_t kOnStack = 2000 / sizeof(uint32_t) - 1;
    uint32_t stack[kOnStack];
    dynamic_array<uint32_t> heap{kMemTempAlloc};
    // The contents are uninitialised, and the pointer is valid only while this object lives.
    uint32_t* Get(size_t n)
    {
        if (n <= kOnStack)
            return stack;
        heap.resize_uninitialized(n);
        return heap.data();
    }
};

int PropertyColor()
{
    static const int id = PropertyNameToID("_Color");
    return id;
}
int PropertyTintColor()
{
    static const int id = PropertyNameToID("_TintColor");
    return id;
}
} // namespace

// The skinned renderer's pose for one step: bone matrices relative to the
// emitter and the blend-shape weights in use; null without a mesh.
static SkinMeshInfo* TakeVertexSnapshot(SkinnedMeshRenderer* renderer, const Matrix4x4f& emitterInverse)
{
    if (renderer == nullptr || renderer->GetMesh() == nullptr)
        return nullptr;
    return renderer->PrepareSkinForReadback(emitterInverse);
}

static void FreeVertexSnapshot(SkinMeshInfo* snapshot)
{
    if (snapshot != nullptr)
        SkinMeshInfo::Free(snapshot);
}

// Because the pointer is cleared first, BuildTriangleTable takes its empty path and wipes the
// table without reading the mesh that is going away.
void ShapeModule::OnMeshDestroyed()
{
    // The mesh unlinks every user after telling them.
    cachedMesh = nullptr;
    cachedSubMeshCount = 0;
    cachedBoundsCenter = cachedBoundsExtents = Vector3f(0.0f, 0.0f, 0.0f);
    BuildTriangleTable();
}

// The renderer kinds use the renderer's local bounds, not the mesh's. If the reference does not
// resolve, or the renderer has no mesh, the mesh stays null and the cached bounds and count become
// zero.
void ShapeModule::ResolveMesh()
{
    Mesh* mesh = nullptr;
    AABB bounds(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (type == FromMeshRenderer)
    {
        if (MeshRenderer* r = Resolve(m_MeshRenderer))
            if ((mesh = r->GetCachedMesh()) != nullptr)
                static_cast<BaseRenderer&>(*r).GetLocalAABB(bounds);
    }
    else if (type == FromSkinnedMeshRenderer)
    {
        if (SkinnedMeshRenderer* r = Resolve(m_SkinnedMeshRenderer))
            if ((mesh = r->GetMesh()) != nullptr)
                static_cast<BaseRenderer&>(*r).GetLocalAABB(bounds);
    }
    else if ((mesh = Resolve(m_Mesh)) != nullptr)
        bounds = mesh->GetBounds();
    cachedMesh = mesh;
    cachedBoundsCenter = mesh != nullptr ? bounds.center : Vector3f(0, 0, 0);
    cachedBoundsExtents = mesh != nullptr ? bounds.extent : Vector3f(0, 0, 0);
    cachedSubMeshCount = mesh != nullptr ? mesh->GetSubMeshCount() : 0;
    if (mesh != nullptr)
    {
        // The single link node must leave its former list before it joins this mesh's users.
        meshUser.Unlink();
        meshUser.owner = owner;
        if (owner != nullptr)
            mesh->AddObjectUser(meshUser);
        // Changes the setting itself: index 5 on a mesh with 3 sub-meshes becomes 2. With no
        // sub-meshes the upper bound would be -1, below the lower one, which std::clamp does not
        // allow.
        if (cachedSubMeshCount > 0)
            m_MeshMaterialIndex = std::clamp(m_MeshMaterialIndex, 0, cachedSubMeshCount - 1);
    }
    // Comes after the clamp, because the table is filtered by that index.
    BuildTriangleTable();
}

// Counts triangles in a first pass and fills the table in a second, both over the same included
// sub-meshes. Clearing up front means that no early return leaves stale triangles behind.
void ShapeModule::BuildTriangleTable()
{
    totalArea = 0.0f;
    tableVertexCount = 0;
    triangles.clear();
    subMeshColors.clear();
    Mesh* mesh = cachedMesh;
    if (mesh == nullptr)
    {
        cachedSubMeshCount = 0;
        return;
    }
    const int subMeshes = mesh->GetSubMeshCount();
    cachedSubMeshCount = subMeshes;
    auto included = [&](int s) { return !m_UseMeshMaterialIndex || s == m_MeshMaterialIndex; };
    // Gives up the whole mesh instead of keeping part of it. As cachedMesh is then null, the next
    // PrepareStep that gets past its first check resolves the mesh again.
    auto drop = [&]
    {
        cachedMesh = nullptr;
        cachedSubMeshCount = 0;
        totalArea = 0.0f;
        triangles.clear();
        subMeshColors.clear();
    };
    const SharedMeshData& data = *mesh->GetSharedMeshData();
    const uint32_t vertexCount = mesh->GetVertexCount();
    tableVertexCount = vertexCount;
    CountScratch scratch;
    // Indexed by sub-mesh number; entries of excluded sub-meshes are neither written nor read.
    uint32_t* counts = scratch.Get(size_t(std::max(subMeshes, 1)));
    // Indices past the buffer's end are not read.
    auto indexCount = [&](int s)
    {
        const SubMesh& sm = mesh->GetSubMesh(s);
        // Indices take two bytes. A 100-byte buffer with firstByte 40 has (100 - 40) / 2 = 30 of
        // them, so a sub-mesh claiming 36 gets 30, or 10 triangles. Comparing first keeps the
        // unsigned subtraction from wrapping.
        const size_t available = sm.firstByte < data.m_IndexBuffer.size() ? (data.m_IndexBuffer.size() - sm.firstByte) / 2 : 0;
        return uint32_t(std::min<size_t>(sm.indexCount, available));
    };
    size_t total = 0;
    int includedCount = 0;
    for (int s = 0; s < subMeshes; ++s)
    {
        if (!included(s))
            continue;
        ++includedCount;
        const SubMesh& sm = mesh->GetSubMesh(s);
        const uint16_t* indices = mesh->GetSubMeshIndices(s);
        if (indices == nullptr)
            return drop();
        // Only triangle lists and strips are handled; a single included sub-mesh of another
        // topology empties the whole table.
        if (sm.topology == kMeshTopologyTriangles)
            counts[s] = indexCount(s) / 3;
        else if (sm.topology == kMeshTopologyTriangleStrip)
            counts[s] = uint32_t(CountStripTriangles(indices, int(indexCount(s))));
        else
            return drop();
        total += counts[s];
    }
    uint32_t stride = 0;
    const uint8_t* positions = mesh->GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, stride);
    // Missing positions matter only when there are triangles to measure.
    if (positions == nullptr && total > 0)
        return drop();
    triangles.reserve(total);
    dynamic_array<uint16_t> list(kMemTempAlloc);
    uint16_t ordinal = 0;
    for (int s = 0; s < subMeshes; ++s)
    {
        if (!included(s))
            continue;
        const uint16_t* indices = mesh->GetSubMeshIndices(s);
        const uint32_t n = indexCount(s);
        uint32_t written = counts[s];
        if (mesh->GetSubMesh(s).topology == kMeshTopologyTriangleStrip)
        {
            // Strips are expanded to a plain list so that one loop serves both topologies. Taking
            // the smaller of the two counts keeps that loop inside the list.
            list.clear();
            DestripifyTo16(indices, int(n), list);
            indices = list.data();
            written = std::min<uint32_t>(written, uint32_t(list.size() / 3));
        }
        for (uint32_t t = 0; t < written; ++t)
        {
            ShapeMeshTriangle tri;
            tri.indices[0] = indices[3 * t];
            tri.indices[1] = indices[3 * t + 1];
            tri.indices[2] = indices[3 * t + 2];
            // Numbers the included sub-meshes only, to match subMeshColors. If just sub-mesh 2 is
            // selected, its triangles carry 0 and the colour table has one entry.
            tri.subMesh = ordinal;
            // A corner past the vertices would be read in the job: leave it out.
            if (tri.indices[0] >= vertexCount || tri.indices[1] >= vertexCount || tri.indices[2] >= vertexCount)
                continue;
            Vector3f p[3];
            for (int c = 0; c < 3; ++c)
                std::memcpy(&p[c], positions + size_t(tri.indices[c]) * stride, sizeof(Vector3f));
            tri.area = TriangleArea(p[0], p[1], p[2]);
            totalArea += tri.area;
            triangles.push_back(tri);
        }
        // Advances even when the sub-mesh added no triangle, so that later ordinals still meet
        // their own colours.
        ++ordinal;
    }
    // White until material colours are filled in: an entry a material
    // leaves alone stays white rather than undefined.
    subMeshColors.resize_uninitialized(size_t(includedCount));
    for (ColorRGBA32& c : subMeshColors)
        c.SetUInt32(kWhite);
    // Largest area first. The stable sort keeps mesh order among equal areas, so the same mesh
    // data gives the same table.
    std::stable_sort(triangles.begin(), triangles.end(),
                     [](const ShapeMeshTriangle& a, const ShapeMeshTriangle& b) { return a.area > b.area; });
}

// Visits sub-meshes in the same order and with the same filter as BuildTriangleTable, so each slot
// matches the ordinal stored in the triangles.
void ShapeModule::FillSubmeshColors()
{
    if (!m_UseMeshColors || cachedMesh == nullptr)
        return;
    BaseRenderer* renderer = nullptr;
    if (type == FromMeshRenderer)
        renderer = Resolve(m_MeshRenderer);
    else if (type == FromSkinnedMeshRenderer)
        renderer = Resolve(m_SkinnedMeshRenderer);
    const int subMeshes = cachedMesh->GetSubMeshCount();
    size_t next = 0;
    for (int j = 0; j < subMeshes && next < subMeshColors.size(); ++j)
    {
        if (m_UseMeshMaterialIndex && j != m_MeshMaterialIndex)
            continue;
        ColorRGBA32& entry = subMeshColors[next++];
        if (type == FromMesh)
        {
            entry.SetUInt32(kWhite);
            continue;
        }
        Material* material = nullptr;
        // Materials go by sub-mesh number, not by slot: with only sub-mesh 2 included, material 2
        // fills slot 0. Sub-meshes beyond the material count become white.
        if (renderer != nullptr && j < renderer->GetMaterialCount())
        {
            Object* o = DereferenceInstanceID(renderer->GetMaterial(j));
            material = o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
        }
        if (material == nullptr)
        {
            entry.SetUInt32(kWhite);
            continue;
        }
        float c[4];
        // _Color takes precedence over _TintColor; a material with neither leaves the entry as it
        // was.
        if (material->HasProperty(PropertyColor()))
            material->GetColor(PropertyColor(), c);
        else if (material->HasProperty(PropertyTintColor()))
            material->GetColor(PropertyTintColor(), c);
        else
            continue;
        entry = ColorToRGBA32(ColorRGBAf(c[0], c[1], c[2], c[3]));
    }
}

void ShapeModule::PrepareStep(const Matrix4x4f& emitterInverse)
{
    // Held data means this step is already prepared. Acquiring twice would need two releases, and
    // ReleaseStep makes one.
    if (!IsMeshKind() || heldVertexData != nullptr)
        return;
    bool valid = cachedMesh != nullptr;
    // The renderer may have gone, or been given another mesh, since the cache was built, so it is
    // asked again at each step.
    if (type == FromMeshRenderer)
    {
        MeshRenderer* r = Resolve(m_MeshRenderer);
        valid = r != nullptr && r->GetCachedMesh() == cachedMesh && cachedMesh != nullptr;
    }
    else if (type == FromSkinnedMeshRenderer)
    {
        SkinnedMeshRenderer* r = Resolve(m_SkinnedMeshRenderer);
        valid = r != nullptr && r->GetMesh() == cachedMesh && cachedMesh != nullptr;
    }
    // Not yet in the mesh's user list (created without a wake-up): resolve
    // again so that its changes reach this module.
    if (!valid || (owner != nullptr && !meshUser.IsLinked()))
    {
        DropMeshCache();
        ResolveMesh();
    }
    if (cachedMesh == nullptr)
        return;
    heldVertexData = cachedMesh->AcquireSharedMeshData();
    // Any format but float counts as bytes here; EmitFromMesh still tests for the exact byte
    // format before it reads colours.
    heldByteColors = heldVertexData->m_VertexData.GetChannel(kShaderChannelColor).format != kChannelFormatFloat;
    // Runs at each prepared step, so a changed material colour takes effect without rebuilding the
    // table.
    FillSubmeshColors();
    if (type == FromSkinnedMeshRenderer)
        skinSnapshot = TakeVertexSnapshot(Resolve(m_SkinnedMeshRenderer), emitterInverse);
}

// May be called with nothing held. Clearing the pointer is what lets the next PrepareStep acquire
// data again.
void ShapeModule::ReleaseStep()
{
    if (heldVertexData != nullptr)
    {
        heldVertexData->Release(kMemVertexData);
        heldVertexData = nullptr;
    }
    FreeVertexSnapshot(skinSnapshot);
    skinSnapshot = nullptr;
}

void ShapeModule::EmitFromMesh(const Vector3f& scale, ParticleArrays& p, const Matrix4x4f& frame, size_t first,
                               bool setAxis)
{
    if (heldVertexData == nullptr || triangles.empty() || placementMode < 0 || placementMode > 2)
        return;
    const VertexData& vd = heldVertexData->m_VertexData;
    // Triangle indices were checked against tableVertexCount. With fewer vertices in the held data
    // they could reach past its end, so nothing is emitted.
    if (vd.GetVertexCount() < tableVertexCount)
        return;
    MeshSampleSource s;
    s.triangles = triangles.data();
    s.triangleCount = uint32_t(triangles.size());
    s.totalArea = totalArea;
    s.subMeshColors = subMeshColors.data();
    s.normalOffset = m_MeshNormalOffset;
    s.positionScale = m_MeshScale;
    s.skin = skinSnapshot;
    // Constants for absent channels. Paired with a stride of 0, any vertex index reads the same
    // value, so the samplers can treat them as ordinary channels.
    static const float kZero[3] = {0.0f, 0.0f, 0.0f};
    static const float kWhiteFloats[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    static const uint32_t kWhiteBytes = kWhite;
    MeshSampleChannels& ch = s.channels;
    ch.position = vd.GetChannelPointer(kShaderChannelVertex);
    ch.positionStride = vd.GetChannelStride(kShaderChannelVertex);
    if (ch.position == nullptr || vd.GetChannel(kShaderChannelVertex).format != kChannelFormatFloat)
        return;
    const bool normals = vd.HasChannel(kShaderChannelNormal) &&
                         vd.GetChannel(kShaderChannelNormal).format == kChannelFormatFloat &&
                         vd.GetChannelPointer(kShaderChannelNormal) != nullptr;
    ch.normal = normals ? vd.GetChannelPointer(kShaderChannelNormal) : reinterpret_cast<const uint8_t*>(kZero);
    ch.normalStride = normals ? vd.GetChannelStride(kShaderChannelNormal) : 0;
    const ChannelInfo& colorChannel = vd.GetChannel(kShaderChannelColor);
    // Only the two layouts the samplers read; any other is left white.
    const bool colors = m_UseMeshColors && vd.HasChannel(kShaderChannelColor) &&
                        vd.GetChannelPointer(kShaderChannelColor) != nullptr &&
                        (heldByteColors ? colorChannel.format == kChannelFormatUNorm8 : true) &&
                        colorChannel.dimension >= 4;
    const bool byteColors = heldByteColors;
    if (colors)
    {
        ch.color = vd.GetChannelPointer(kShaderChannelColor);
        ch.colorStride = vd.GetChannelStride(kShaderChannelColor);
    }
    else
    {
        // White must come in the layout the chosen sampler reads: four bytes or four floats.
        ch.color = byteColors ? reinterpret_cast<const uint8_t*>(&kWhiteBytes)
                              : reinterpret_cast<const uint8_t*>(kWhiteFloats);
        ch.colorStride = 0;
    }
    const size_t count = p.count();
    for (size_t group = first; group < count; group += 4)
    {
        MeshSamples4 out;
        // Mode 0 samples vertices, 1 edges and 2 triangles. The samplers share the module's
        // generator lanes with FinishEmission, so this order of calls fixes the random sequence.
        if (placementMode == 0)
            byteColors ? SampleMeshVertex<true>(out, s, random) : SampleMeshVertex<false>(out, s, random);
        else if (placementMode == 1)
            byteColors ? SampleMeshEdge<true>(out, s, random) : SampleMeshEdge<false>(out, s, random);
        else
            byteColors ? SampleMeshTriangle<true>(out, s, random) : SampleMeshTriangle<false>(out, s, random);
        FinishEmission(frame, scale, p, group, out.position, out.normal, randomDirectionAmount, setAxis);
        // FinishEmission skips spare lanes by itself, but the colours need their own limit: 6 new
        // particles fill one group and two lanes of the next. The sampled colour tints the one
        // already stored.
        for (size_t k = 0; k < 4 && group + k < count; ++k)
            p.color[group + k] = TintColor32(p.color[group + k], out.color[k]);
    }
}
