/*
 * Moves mesh data between tightly packed caller arrays and the strided vertex channels, 16-bit
 * index buffer, submesh table and skin data that a mesh keeps in m_SharedData. A setter calls
 * UnshareMeshData before it writes, makes room for the channel or index bytes, copies the data in,
 * and then sets change flags or notifies users so that the new data is picked up. Getters either
 * copy straight from the stored form or convert it to the form the caller wants. Submeshes lie
 * back to back in one index buffer, so resizing one moves those after it. Pointers into vertex or
 * index storage are fetched after a resize, since it may move the memory.
 */
#include "Runtime/Meshes/Mesh.h"

// The setters and getters scripts and engine code fill and read meshes
// with. Every refusal logs its message and leaves the mesh unchanged.
//
// Sections: vertex channels; triangles and indices; submeshes; skinning;
// normals, dynamic hint and the transformed copy.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Indexed by channel number, so the order must follow the channel constants; SetUv relies on the
// four uv names being consecutive.
const char* const kChannelNames[kShaderChannelCount] = {"vertices", "normals", "colors", "uv",
                                                        "uv2",      "uv3",     "uv4",    "tangents"};

Vector3f ReadVec3(const uint8_t* p)
{
    // Copied bytewise because a strided channel gives no promise of alignment for a Vector3f.
    Vector3f v;
    std::memcpy(&v, p, 12);
    return v;
}

void LogOutOfBounds(const char* name)
{
    LogErrorF("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
              name);
}

// Copies count elements of elementSize bytes into a strided channel.
void CopyIntoChannel(uint8_t* channel, uint32_t stride, const void* source, size_t elementSize, uint32_t count)
{
    // The source is packed while the channel is strided: with 12-byte elements and a stride of 32,
    // element 2 is read at byte 24 and written at byte 64.
    const uint8_t* src = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(channel + size_t(i) * stride, src + i * elementSize, elementSize);
}
} // namespace

// ---- vertex channels ----

bool Mesh::SetVertices(const Vector3f* vertices, uint32_t count)
{
    // Indices are stored in 16 bits, so 65535 vertices is the largest count let through.
    if (count >= 65536)
    {
        LogErrorObjectF(GetInstanceID(), "Mesh.vertices is too large. A mesh may not have more than 65000 vertices.");
        return false;
    }
    const uint32_t current = GetVertexCount();
    // Shrinking is allowed when no index points past the new end. Going from 100 vertices to 80 is
    // refused if some index is 80 or more. The scan comes before UnshareMeshData, so a refusal has
    // changed nothing.
    if (count < current)
    {
        const uint16_t* indices = m_SharedData->GetIndices();
        for (uint32_t i = 0, n = m_SharedData->GetIndexCount(); i < n; ++i)
            if (indices[i] >= count)
            {
                // clang-format off
                LogErrorObjectF(GetInstanceID(), "Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.");
                // clang-format on
                return false;
            }
    }
    UnshareMeshData();
    if (count != current)
    {
        // The mask is read before the resize, so that it tells which channels existed with the old
        // count.
        const uint32_t mask = GetChannelMask();
        ResizeVerticesDefault(count, mask | (1u << kShaderChannelVertex));
        // Positions are left out of the default fill because the copy below overwrites them.
        // Growing from 50 to 80 vertices fills 30 entries starting at 50 in the other channels; a
        // mesh that was empty is not filled here.
        const uint32_t others = mask & ~(1u << kShaderChannelVertex);
        if (current != 0 && count > current && others != 0)
            m_SharedData->m_VertexData.FillDefaults(current, count - current, others);
    }
    // Needed when the count is unchanged: the resize above was skipped, and the mesh may have had
    // vertices without a position channel.
    if (!m_SharedData->m_VertexData.HasChannel(kShaderChannelVertex))
        AddChannel(kShaderChannelVertex);
    uint32_t stride = 0;
    uint8_t* positions = GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, stride);
    // A null array still sets the vertex count but copies no positions.
    if (positions != nullptr && vertices != nullptr)
        CopyIntoChannel(positions, stride, vertices, 12, count);
    SetChannelsDirty(1u << kShaderChannelVertex, false);
    // Bounds are recalculated when the count changes; an update of the same size leaves them as
    // they were.
    if (count != current)
        RecalculateBounds();
    return true;
}

// Despite its name this resizes nothing. The caller must already have created the channel in this
// format and dimension and checked count against the vertex count; if no range is returned,
// nothing is copied.
void Mesh::ResizeChannelFromArray(int channel, const void* data, int format, int dimension, uint32_t count)
{
    uint32_t stride = 0;
    uint8_t* dst = GetChannelRange(channel, format, dimension, stride);
    if (dst != nullptr)
        CopyIntoChannel(dst, stride, data, size_t(GetChannelFormatSize(format) * dimension), count);
}

bool Mesh::SetNormals(const Vector3f* normals, uint32_t count)
{
    UnshareMeshData();
    // A null or empty array means removal, so the size test applies to real data alone.
    if (normals == nullptr || count == 0)
        RemoveChannel(kShaderChannelNormal);
    else
    {
        if (count != GetVertexCount())
        {
            LogOutOfBounds(kChannelNames[kShaderChannelNormal]);
            return false;
        }
        VertexStreamMasks streams;
        GetStreamLayout(streams);
        VertexData& vd = m_SharedData->m_VertexData;
        // The vertex count stays the same; the call adds the normal channel if it is missing,
        // drops none, and keeps the present stream layout.
        vd.Resize(vd.GetVertexCount(), 1u << kShaderChannelNormal, 0, streams, kDefaultChannelFormats);
        ResizeChannelFromArray(kShaderChannelNormal, normals, kChannelFormatFloat, 3, count);
    }
    m_ChangeFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetTangents(const Vector4f* tangents, uint32_t count)
{
    UnshareMeshData();
    if (tangents == nullptr || count == 0)
        RemoveChannel(kShaderChannelTangent);
    else
    {
        // A channel holds one entry per vertex, so a shorter or longer array is refused before the
        // channel is created.
        if (count != GetVertexCount())
        {
            LogOutOfBounds(kChannelNames[kShaderChannelTangent]);
            return false;
        }
        VertexStreamMasks streams;
        GetStreamLayout(streams);
        VertexData& vd = m_SharedData->m_VertexData;
        vd.Resize(vd.GetVertexCount(), 1u << kShaderChannelTangent, 0, streams, kDefaultChannelFormats);
        // Four floats per vertex: the direction, and a fourth component that CopyTransformed
        // carries over unchanged.
        ResizeChannelFromArray(kShaderChannelTangent, tangents, kChannelFormatFloat, 4, count);
    }
    m_ChangeFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetUv(int uvIndex, const float* uvs, int dimension, uint32_t count)
{
    // A bad set number or dimension is turned down without a message, and before the mesh is
    // touched.
    if (uvIndex < 0 || uvIndex > 3 || dimension < 1 || dimension > 4)
        return false;
    // The four sets occupy consecutive channels, so uvIndex 2 is two past the first and is
    // reported as uv3.
    const int channel = kShaderChannelTexCoord0 + uvIndex;
    UnshareMeshData();
    if (uvs == nullptr || count == 0)
        RemoveChannel(channel);
    else
    {
        if (count != GetVertexCount())
        {
            LogOutOfBounds(kChannelNames[channel]);
            return false;
        }
        // The channel takes the dimension supplied, so three-component coordinates are stored as
        // 12 bytes per vertex instead of being cut to two.
        AddChannelWithFormat(channel, kChannelFormatFloat, dimension);
        ResizeChannelFromArray(channel, uvs, kChannelFormatFloat, dimension, count);
    }
    SetChannelsDirty(1u << channel, false);
    return true;
}

bool Mesh::SetColors32(const uint8_t* rgba, uint32_t count)
{
    UnshareMeshData();
    if (rgba == nullptr || count == 0)
    {
        // SetColors ends up here as well when it is given no data, so removal and the clearing of
        // the order flag happen in one place.
        RemoveChannel(kShaderChannelColor);
        m_ChangeFlags |= kMeshVerticesDirty;
        NotifyObjectUsers(kOnDidModifyMesh);
        m_ChangeFlags &= uint8_t(~kMeshColorsInDeviceOrder);
        return true;
    }
    if (count != GetVertexCount())
    {
        LogOutOfBounds(kChannelNames[kShaderChannelColor]);
        return false;
    }
    VertexStreamMasks streams;
    GetStreamLayout(streams);
    VertexData& vd = m_SharedData->m_VertexData;
    // Asks for the default colour format; the copy further down expects to find four normalised
    // bytes per vertex.
    vd.Resize(vd.GetVertexCount(), 1u << kShaderChannelColor, 0, streams, kDefaultChannelFormats);
    if (GetMeshDeviceCaps().colorsInDeviceOrder)
        m_ChangeFlags |= kMeshColorsInDeviceOrder;
    else
        m_ChangeFlags &= uint8_t(~kMeshColorsInDeviceOrder);
    ResizeChannelFromArray(kShaderChannelColor, rgba, kChannelFormatUNorm8, 4, count);
    m_ChangeFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

bool Mesh::SetColors(const float* rgba, uint32_t count)
{
    UnshareMeshData();
    if (rgba == nullptr || count == 0)
        return SetColors32(nullptr, 0);
    if (count != GetVertexCount())
    {
        LogOutOfBounds(kChannelNames[kShaderChannelColor]);
        return false;
    }
    // The colours stay floats at 16 bytes per vertex, so values outside 0 to 1 survive.
    // GetColors32 then has to take its converting path.
    AddChannelWithFormat(kShaderChannelColor, kChannelFormatFloat, 4);
    // The flag concerns byte colours, so it must not linger from an earlier SetColors32.
    m_ChangeFlags &= uint8_t(~kMeshColorsInDeviceOrder);
    ResizeChannelFromArray(kShaderChannelColor, rgba, kChannelFormatFloat, 4, count);
    m_ChangeFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
    return true;
}

// The caller's array is wrapped as a vertex buffer with one channel of three floats, and the
// converter writes straight into it whatever format the mesh stores. It must have room for
// GetVertexCount() vectors.
void Mesh::GetVertices(Vector3f* out) const
{
    VertexData view;
    view.WrapExternalChannel(out, GetVertexCount(), kShaderChannelVertex, ChannelFormat{kChannelFormatFloat, 3});
    VertexData::ConvertChannelsFrom(GetVertexCount(), 1u << kShaderChannelVertex, m_SharedData->m_VertexData, view);
    // The view has to let go of the caller's memory before it is destroyed, as it does not own it.
    view.ReleaseExternal();
}

void Mesh::GetColors32(uint8_t* out) const
{
    uint32_t stride = 0;
    // A range comes back if the colours are already stored as four bytes; then a plain strided
    // copy will do. Otherwise they are converted below. Either way out needs 4 bytes per vertex,
    // 400 for 100 vertices.
    const uint8_t* colors = GetChannelRange(kShaderChannelColor, kChannelFormatUNorm8, 4, stride);
    const uint32_t n = GetVertexCount();
    if (colors != nullptr)
    {
        for (uint32_t i = 0; i < n; ++i)
            std::memcpy(out + 4 * i, colors + size_t(i) * stride, 4);
        return;
    }
    VertexData view;
    view.WrapExternalChannel(out, n, kShaderChannelColor, ChannelFormat{kChannelFormatUNorm8, 4});
    VertexData::ConvertChannelsFrom(n, 1u << kShaderChannelColor, m_SharedData->m_VertexData, view);
    view.ReleaseExternal();
}

// ---- triangles and indices ----

void ExpandTriangleStrip(const uint16_t* strip, uint32_t count, std::vector<int32_t>& out)
{
    // Written as j + 2 < count because count - 2 would wrap round for an unsigned count below 2;
    // fewer than three entries give no triangle.
    for (uint32_t j = 0; j + 2 < count; ++j)
    {
        const uint16_t a = strip[j], b = strip[j + 1], c = strip[j + 2];
        // Degenerate triangles, which join strips together, are dropped, but j still advances so
        // the winding of the following ones stays right.
        if (a == b || b == c || a == c)
            continue;
        // Odd triangles have their first two corners swapped to keep one facing. The strip 0 1 2 3
        // becomes 0 1 2 and 2 1 3.
        if ((j & 1) == 0)
            out.insert(out.end(), {a, b, c});
        else
            out.insert(out.end(), {b, a, c});
    }
}

// Returns null for a bad submesh number, an empty buffer or a start at or past the buffer's end.
// Callers lean on this: with a non-null result, buffer size minus firstByte cannot wrap below
// zero.
const uint16_t* Mesh::GetSubMeshIndices(int submesh) const
{
    const SharedMeshData& d = *m_SharedData;
    if (submesh < 0 || size_t(submesh) >= d.m_SubMeshes.size() || d.m_IndexBuffer.empty())
        return nullptr;
    const SubMesh& sm = d.m_SubMeshes[size_t(submesh)];
    if (sm.firstByte >= d.m_IndexBuffer.size())
        return nullptr;
    return reinterpret_cast<const uint16_t*>(d.m_IndexBuffer.data() + sm.firstByte);
}

// Result codes: 0 done, 1 out of bounds, 2 lines or points.
bool Mesh::AppendSubMeshTriangles(std::vector<int32_t>& out, int submesh, int& code) const
{
    // Appends to out without clearing it, so GetTriangles can gather the submeshes one after
    // another.
    code = 0;
    if (submesh < 0 || submesh >= GetSubMeshCount())
    {
        code = 1;
        return false;
    }
    const SubMesh& sm = GetSubMesh(submesh);
    const uint16_t* indices = GetSubMeshIndices(submesh);
    // Never past the index buffer, whatever the submesh claims.
    uint32_t n = sm.indexCount;
    // With a 20-byte buffer and a submesh starting at byte 12, at most 4 indices are read even if
    // the submesh claims 6.
    if (indices == nullptr)
        n = 0;
    else
        n = uint32_t(std::min<size_t>(n, (m_SharedData->m_IndexBuffer.size() - sm.firstByte) / 2));
    switch (sm.topology)
    {
    case kMeshTopologyTriangles:
        // With a null pointer n is 0, so this inserts an empty range.
        out.insert(out.end(), indices, indices + n);
        return true;
    case kMeshTopologyQuads:
        // Each quad a b c d is split along a-c into a b c and a c d. An incomplete quad at the end
        // is left out: 6 indices give one quad.
        for (uint32_t q = 0; q + 3 < n; q += 4)
        {
            const uint16_t a = indices[q], b = indices[q + 1], c = indices[q + 2], d = indices[q + 3];
            out.insert(out.end(), {a, b, c, a, c, d});
        }
        return true;
    case kMeshTopologyTriangleStrip:
        if (n != 0)
            ExpandTriangleStrip(indices, n, out);
        return true;
    default:
        code = 2;
        return false;
    }
}

namespace
{
void LogTrianglesCode(int code, int32_t instanceID)
{
    if (code == 1)
        LogErrorObjectF(instanceID, "Failed getting triangles. Submesh index is out of bounds.");
    else if (code == 2)
        LogErrorObjectF(instanceID, "Failed getting triangles. Submesh topology is lines or points.");
}
} // namespace

void Mesh::GetTriangles(std::vector<int32_t>& out) const
{
    out.clear();
    for (int s = 0; s < GetSubMeshCount(); ++s)
    {
        int code = 0;
        // A submesh of lines or points is logged and passed over, and the triangles of the others
        // are still returned.
        if (!AppendSubMeshTriangles(out, s, code))
            LogTrianglesCode(code, GetInstanceID());
    }
}

void Mesh::GetSubMeshTriangles(std::vector<int32_t>& out, int submesh) const
{
    out.clear();
    int code = 0;
    if (!AppendSubMeshTriangles(out, submesh, code))
        LogTrianglesCode(code, GetInstanceID());
}

// Returns the indices as stored, for whatever topology the submesh has; unlike GetSubMeshTriangles
// it does not expand quads or strips. A submesh with no index data gives an empty list without a
// message.
void Mesh::GetIndices(std::vector<int32_t>& out, int submesh) const
{
    out.clear();
    if (submesh < 0 || submesh >= GetSubMeshCount())
    {
        LogErrorObjectF(GetInstanceID(), "Failed getting indices. Submesh index is out of bounds.");
        return;
    }
    const SubMesh& sm = GetSubMesh(submesh);
    const uint16_t* indices = GetSubMeshIndices(submesh);
    if (indices == nullptr)
        return;
    // The subtraction is sound because a non-null pointer means firstByte lies inside the buffer.
    const size_t n = std::min<size_t>(sm.indexCount, (m_SharedData->m_IndexBuffer.size() - sm.firstByte) / 2);
    out.assign(indices, indices + n);
}

// Replaces the indices of one submesh. The arguments are all checked first; then the bytes behind
// the submesh are shifted to make room, the later submeshes get new offsets, the indices are
// written as 16-bit values, and vertex range and bounds are derived from them.
bool Mesh::SetIndices(const void* source, uint32_t count, int submesh, int topology, uint32_t flags)
{
    UnshareMeshData();
    const bool noData = (flags & kMeshIndicesNoData) != 0;
    // A null source is fine for an empty list, or with kMeshIndicesNoData, which sets up the size
    // and topology and leaves the indices to be filled in by someone else.
    if (source == nullptr && count != 0 && !noData)
    {
        LogErrorObjectF(GetInstanceID(), "failed setting triangles. triangles is NULL");
        return false;
    }
    if (submesh < 0 || submesh >= GetSubMeshCount())
    {
        LogErrorObjectF(GetInstanceID(), "Failed setting triangles. Submesh index is out of bounds.");
        return false;
    }
    // Only plain triangle lists have their count tested; other topologies are taken with any
    // count.
    if (topology == kMeshTopologyTriangles && count % 3 != 0)
    {
        LogErrorObjectF(GetInstanceID(),
                        "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.");
        return false;
    }
    const bool is16 = (flags & kMeshIndices16Bit) != 0;
    // Reads either width as unsigned. A -1 in a signed 32-bit array therefore shows up as
    // 4294967295 and fails the vertex test below. With no data the source may be null, so this
    // must not be called then.
    auto indexAt = [&](uint32_t i) -> uint32_t {
        return is16 ? static_cast<const uint16_t*>(source)[i] : static_cast<const uint32_t*>(source)[i];
    };
    const uint32_t vertexCount = GetVertexCount();
    if (!noData)
        for (uint32_t i = 0; i < count; ++i)
            if (indexAt(i) >= vertexCount)
            {
                // clang-format off
                LogErrorObjectF(GetInstanceID(), "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d", int(count), int(vertexCount));
                // clang-format on
                return false;
            }
    // Taken after UnshareMeshData, which may give the mesh a different data block.
    SharedMeshData& d = *m_SharedData;
    SubMesh& sm = d.m_SubMeshes[size_t(submesh)];
    // The submesh's bytes grow or shrink at their end; later submeshes move.
    const size_t first = std::min<size_t>(sm.firstByte, d.m_IndexBuffer.size());
    // Start and length are both limited to the buffer, so that first, oldBytes and tail add up
    // exactly to its size even if the submesh entry claims more.
    const size_t oldBytes = std::min<size_t>(size_t(sm.indexCount) * 2, d.m_IndexBuffer.size() - first);
    const size_t newBytes = size_t(count) * 2;
    const size_t tail = d.m_IndexBuffer.size() - first - oldBytes;
    if (newBytes > oldBytes)
    {
        // Growing from 12 to 18 bytes at the front of a 24-byte buffer: it is extended to 30, the
        // 12 tail bytes move from 12 to 18, and bytes 12 to 17 are zeroed, as they still hold the
        // old start of the tail.
        const size_t oldSize = d.m_IndexBuffer.size();
        d.m_IndexBuffer.resize_initialized(oldSize + newBytes - oldBytes, 0);
        uint8_t* base = d.m_IndexBuffer.data();
        // The old and new places of the tail can overlap, which memcpy does not allow.
        std::memmove(base + first + newBytes, base + first + oldBytes, tail);
        std::memset(base + first + oldBytes, 0, newBytes - oldBytes);
    }
    else if (newBytes < oldBytes)
    {
        uint8_t* base = d.m_IndexBuffer.data();
        // The tail moves down before the buffer is cut; the other way round its last bytes would
        // be lost.
        std::memmove(base + first + newBytes, base + first + oldBytes, tail);
        d.m_IndexBuffer.resize_uninitialized(d.m_IndexBuffer.size() - (oldBytes - newBytes));
    }
    sm.firstByte = uint32_t(first);
    sm.indexCount = count;
    sm.topology = topology;
    // Keeps the submeshes back to back at 2 bytes per index: if submesh 0 starts at 0 with 9
    // indices, submesh 1 starts at byte 18.
    for (size_t i = size_t(submesh) + 1; i < d.m_SubMeshes.size(); ++i)
        d.m_SubMeshes[i].firstByte = d.m_SubMeshes[i - 1].firstByte + 2 * d.m_SubMeshes[i - 1].indexCount;
    if (!noData && count != 0)
    {
        uint16_t* dst = reinterpret_cast<uint16_t*>(d.m_IndexBuffer.data() + first);
        // 16-bit input is already in the stored form; 32-bit input is narrowed one by one, after
        // the test above has put each value below the vertex count.
        if (is16)
            std::memcpy(dst, source, newBytes);
        else
            for (uint32_t i = 0; i < count; ++i)
                dst[i] = uint16_t(indexAt(i));
    }
    if ((flags & kMeshIndicesWholeMesh) != 0)
    {
        SubMesh& s0 = d.m_SubMeshes[0];
        // Takes the vertex range and box from the mesh as a whole, which saves a scan of the
        // indices; they go into submesh 0.
        s0.firstVertex = 0;
        s0.vertexCount = vertexCount;
        s0.localAABB = m_LocalAABB;
    }
    else
    {
        // This scans the index buffer, so it has to come after the new indices and offsets are in
        // place.
        UpdateSubMeshVertexRange(submesh);
        if ((flags & kMeshIndicesNoBounds) == 0)
            RecalculateSubMeshBounds(submesh);
    }
    if ((flags & kMeshIndicesMarkCollisionStale) != 0)
        m_CollisionCache.MarkStale();
    // No vertex channel changed, hence the empty mask; only the indices are marked.
    SetChannelsDirty(0, true);
    return true;
}

bool Mesh::SetIndicesFromInt32(const int32_t* source, uint32_t count, int submesh, int topology, bool calculateBounds)
{
    // 36 is 4 plus 32, so declining the bounds adds 32 to the flags.
    return SetIndices(source, count, submesh, topology, calculateBounds ? 4u : 36u);
}

bool Mesh::SetIndicesFromUInt16(const uint16_t* source, uint32_t count, int submesh, int topology,
                                bool calculateBounds)
{
    // The same pair of values as for 32-bit input, each with 1 added for the 16-bit source.
    return SetIndices(source, count, submesh, topology, calculateBounds ? 5u : 37u);
}

// Stores the smallest index and the span up to the largest, so a draw can name the vertices it
// touches. Indices 4, 9 and 6 give a first vertex of 4 and a count of 6, the unused ones between
// included.
void Mesh::UpdateSubMeshVertexRange(int submesh)
{
    SubMesh& sm = m_SharedData->m_SubMeshes[size_t(submesh)];
    const uint16_t* indices = GetSubMeshIndices(submesh);
    if (sm.indexCount == 0 || indices == nullptr)
    {
        sm.firstVertex = 0;
        sm.vertexCount = 0;
        return;
    }
    const size_t n = std::min<size_t>(sm.indexCount, (m_SharedData->m_IndexBuffer.size() - sm.firstByte) / 2);
    uint16_t lo = 0xFFFF, hi = 0;
    for (size_t i = 0; i < n; ++i)
    {
        lo = std::min(lo, indices[i]);
        hi = std::max(hi, indices[i]);
    }
    // n can still be 0 when less than one whole index remains in the buffer; lo and hi then hold
    // their starting values and must not be used.
    sm.firstVertex = n != 0 ? lo : 0;
    sm.vertexCount = n != 0 ? uint32_t(hi - lo) + 1 : 0;
}

// ---- submeshes ----

void Mesh::SetSubMeshCount(int count, bool recalculateBounds)
{
    // Dropping submeshes also drops their indices, while added ones start out empty. Asking for
    // the present count changes neither.
    UnshareMeshData();
    SharedMeshData& d = *m_SharedData;
    const size_t current = d.m_SubMeshes.size();
    if (count <= 0)
    {
        d.m_IndexBuffer.clear();
        d.m_SubMeshes.clear();
    }
    else if (size_t(count) < current)
    {
        // The start of the first dropped submesh is where the kept indices end, so it must be read
        // before the table is cut. With three submeshes of 12 bytes each, a count of 2 cuts the
        // buffer at byte 24.
        const size_t cut = std::min<size_t>(d.m_SubMeshes[size_t(count)].firstByte, d.m_IndexBuffer.size());
        d.m_IndexBuffer.resize_uninitialized(cut);
        d.m_SubMeshes.resize_uninitialized(size_t(count));
    }
    else if (size_t(count) > current)
    {
        for (size_t i = current; i < size_t(count); ++i)
        {
            SubMesh sm;
            // An empty submesh begins at the end of the buffer, so a later SetIndices appends its
            // data there.
            sm.firstByte = uint32_t(d.m_IndexBuffer.size());
            d.m_SubMeshes.push_back(sm);
        }
        if (recalculateBounds)
            RecalculateBounds();
    }
}

bool Mesh::ScriptSetSubMeshCount(int count)
{
    // Zero is accepted and empties both the index buffer and the submesh table.
    if (count < 0)
    {
        LogErrorF("subMeshCount can't be set to negative value");
        return false;
    }
    SetSubMeshCount(count, true);
    return true;
}

bool Mesh::ScriptSetIndices(const int32_t* source, uint32_t count, int submesh, int topology, bool calculateBounds)
{
    // -1 stands for the whole mesh: it is brought to exactly one submesh, created if there was
    // none, and that one takes the indices.
    if (submesh == -1)
    {
        SetSubMeshCount(1, true);
        submesh = 0;
    }
    return SetIndicesFromInt32(source, count, submesh, topology, calculateBounds);
}

int32_t Mesh::GetPrimitiveCount() const
{
    int32_t total = 0;
    for (const SubMesh& sm : m_SharedData->m_SubMeshes)
    {
        const int32_t n = int32_t(sm.indexCount);
        // Counts what the topology yields: 10 quad indices are 2 whole quads and so 4 triangles.
        // Strips count degenerate triangles too, which ExpandTriangleStrip leaves out, so the two
        // totals can differ.
        switch (sm.topology)
        {
        case kMeshTopologyTriangles: total += n / 3; break;
        case kMeshTopologyTriangleStrip: total += n - 2; break;
        case kMeshTopologyQuads: total += (n / 4) * 2; break;
        case kMeshTopologyLines: total += n / 2; break;
        case kMeshTopologyLineStrip: total += n - 1; break;
        case kMeshTopologyPoints: total += n; break;
        default: break;
        }
    }
    return total;
}

// Gives the filter a mesh of its own. One it already owns is returned as it is, one with vertex
// data is copied, and one without is reset and taken over in place; a null mesh leads to a new
// empty one. Returns null if an object could not be created.
Mesh* GetInstantiatedMesh(Mesh* mesh, Object& filter, const char* filterName)
{
    if (mesh != nullptr && mesh->GetOwningFilter() == filter.GetInstanceID())
        return mesh;
    // In edit mode this is reported, but the mesh is still made.
    if (!GetPlayModeFlag())
    {
        // clang-format off
        LogErrorObjectF(filter.GetInstanceID(), "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please use MeshFilter.sharedMesh instead.");
        // clang-format on
    }
    auto newMesh = [] {
        Mesh* m = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
        // An object without an instance ID is given one here, since messages and ownership refer
        // to objects by ID.
        if (m != nullptr && m->GetInstanceID() == 0)
            Object::AssignInstanceID(m);
        return m;
    };
    if (mesh != nullptr && mesh->GetVertexData().GetDataPtr() != nullptr)
    {
        Mesh* copy = newMesh();
        if (copy == nullptr)
            return nullptr;
        // The copy between live objects keeps the uncompressed geometry.
        CopyObjectData(*mesh, *copy);
        const std::string name = std::string(mesh->GetName()) + " Instance";
        copy->SetName(name.c_str());
        // Recording the owner is what makes the next call with this copy return at the top instead
        // of copying again.
        copy->SetOwningFilter(filter.GetInstanceID());
        return copy;
    }
    Mesh* target = mesh != nullptr ? mesh : newMesh();
    if (target == nullptr)
        return nullptr;
    target->Reset();
    target->SetName(filterName != nullptr ? filterName : "");
    target->SetOwningFilter(filter.GetInstanceID());
    target->AfterLoad(4);
    return target;
}

// ---- skinning ----

void Mesh::SetBindposes(const Matrix4x4f* poses, uint32_t count)
{
    UnshareMeshData();
    // Replaces the whole list; count is not compared with the bone indices in the skin data.
    m_SharedData->m_BindPose.assign(poses, poses + count);
}

bool Mesh::SetBoneWeights(const BoneInfluence* weights, uint32_t count)
{
    UnshareMeshData();
    // The caches were derived from the old weights, so they go before new ones are stored.
    ClearSkinCaches();
    if (count == 0)
    {
        m_SharedData->m_Skin.clear();
        // Clearing alone may keep the allocation, so the memory is released as well.
        m_SharedData->m_Skin.FreeData();
    }
    else
    {
        if (count != GetVertexCount())
        {
            // clang-format off
            LogErrorObjectF(GetInstanceID(), "Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.");
            // clang-format on
            return false;
        }
        m_SharedData->m_Skin.assign(weights, weights + count);
        NotifyObjectUsers(kOnDidModifyMesh);
    }
    ConvertUnsupportedFormats();
    return true;
}

// ---- normals, dynamic hint, transformed copy ----

void Mesh::RecalculateNormals()
{
    UnshareMeshData();
    const uint32_t n = GetVertexCount();
    if (n != 0)
    {
        VertexStreamMasks streams;
        GetStreamLayout(streams);
        const uint32_t both = (1u << kShaderChannelVertex) | (1u << kShaderChannelNormal);
        // Creates the normal channel if it is missing. It must come before the two ranges are
        // fetched.
        m_SharedData->m_VertexData.Resize(n, both, 0, streams, kDefaultChannelFormats);
        std::vector<int32_t> triangles;
        // Quads and strips arrive as separate triangles, so one routine covers them; submeshes of
        // lines or points add nothing.
        GetTriangles(triangles);
        uint32_t ps = 0, ns = 0;
        const uint8_t* positions = GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, ps);
        uint8_t* normals = GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3, ns);
        if (positions != nullptr && normals != nullptr)
            CalculateNormals(positions, ps, reinterpret_cast<const uint32_t*>(triangles.data()), n,
                                   uint32_t(triangles.size() / 3), normals, ns);
    }
    m_ChangeFlags |= kMeshVerticesDirty;
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::MarkDynamic()
{
    if ((m_ChangeFlags & kMeshDynamic) != 0)
        return;
    m_ChangeFlags |= kMeshDynamic;
    // All present channels and the indices are marked, so the whole mesh is treated as changed
    // once the hint is set. The test above keeps repeated calls from doing this again.
    SetChannelsDirty(GetChannelMask(), true);
}

namespace
{
Vector3f NormalizeOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    // Very short vectors become zero instead of being divided by a length near zero. The vector 0,
    // 3, 4 has length 5 and becomes 0, 0.6, 0.8.
    return length > 1e-5f ? v / length : Vector3f(0, 0, 0);
}

// The inverse-transpose of the upper 3 × 3 applied to a direction.
Vector3f MultiplyInverseTranspose(const Matrix4x4f& m, const Vector3f& v)
{
    const float a = m.Get(0, 0), b = m.Get(0, 1), c = m.Get(0, 2);
    const float d = m.Get(1, 0), e = m.Get(1, 1), f = m.Get(1, 2);
    const float g = m.Get(2, 0), h = m.Get(2, 1), i = m.Get(2, 2);
    // Cofactor matrix (the inverse-transpose times the determinant).
    const float c00 = e * i - f * h, c01 = -(d * i - f * g), c02 = d * h - e * g;
    const float c10 = -(b * i - c * h), c11 = a * i - c * g, c12 = -(a * h - b * g);
    const float c20 = b * f - c * e, c21 = -(a * f - c * d), c22 = a * e - b * d;
    const float det = a * c00 + b * c01 + c * c02;
    // A matrix that flattens space has determinant 0 and no inverse; the result is then a zero
    // vector instead of infinities. For a scale of 2 along x, the direction 1, 1, 0 becomes 0.5,
    // 1, 0, which keeps it perpendicular to the stretched surface.
    const float inv = det != 0.0f ? 1.0f / det : 0.0f;
    return Vector3f((c00 * v.x + c01 * v.y + c02 * v.z) * inv, (c10 * v.x + c11 * v.y + c12 * v.z) * inv,
                    (c20 * v.x + c21 * v.y + c22 * v.z) * inv);
}
} // namespace

void Mesh::CopyTransformed(const Mesh& source, const Matrix4x4f& matrix)
{
    UnshareMeshData();
    // Fetched after UnshareMeshData, because source may be this very mesh and its data may just
    // have been replaced.
    const VertexData& svd = source.GetVertexData();
    const uint32_t n = svd.GetVertexCount();
    VertexStreamMasks streams;
    VertexChannelFormats formats;
    svd.GetStreamMasks(streams);
    svd.GetChannelFormats(formats);
    VertexData& vd = m_SharedData->m_VertexData;
    // Adds the channels of the source and removes the rest, so both meshes end up with the same
    // set: mask 0x0B removes 0xF4. In place there is nothing to resize.
    if (&source != this)
        vd.Resize(n, svd.GetChannelMask(), 0xFF & ~svd.GetChannelMask(), streams, formats);
    uint32_t ss = 0, ds = 0;
    const uint8_t* sp = source.GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, ss);
    uint8_t* dp = GetChannelRange(kShaderChannelVertex, kChannelFormatFloat, 3, ds);
    if (sp != nullptr && dp != nullptr)
        for (uint32_t v = 0; v < n; ++v)
        {
            // Positions are points, so translation applies. The result goes through a local before
            // it is written, which lets source and destination be the same memory.
            const Vector3f p = matrix.MultiplyPoint3(ReadVec3(sp + size_t(v) * ss));
            std::memcpy(dp + size_t(v) * ds, &p, 12);
        }
    sp = source.GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3, ss);
    dp = GetChannelRange(kShaderChannelNormal, kChannelFormatFloat, 3, ds);
    if (sp != nullptr && dp != nullptr)
        for (uint32_t v = 0; v < n; ++v)
        {
            const Vector3f p = NormalizeOrZero(MultiplyInverseTranspose(matrix, ReadVec3(sp + size_t(v) * ss)));
            std::memcpy(dp + size_t(v) * ds, &p, 12);
        }
    sp = source.GetChannelRange(kShaderChannelTangent, kChannelFormatFloat, 4, ss);
    dp = GetChannelRange(kShaderChannelTangent, kChannelFormatFloat, 4, ds);
    if (sp != nullptr && dp != nullptr)
        for (uint32_t v = 0; v < n; ++v)
        {
            float t[4];
            std::memcpy(t, sp + size_t(v) * ss, 16);
            // Tangents lie along the surface, so they take the matrix itself rather than its
            // inverse-transpose, and no translation. The fourth component is written back as read.
            const Vector3f x = NormalizeOrZero(matrix.MultiplyVector3(Vector3f(t[0], t[1], t[2])));
            t[0] = x.x;
            t[1] = x.y;
            t[2] = x.z;
            std::memcpy(dp + size_t(v) * ds, t, 16);
        }
    // Skipped when both meshes use the same data block, where assigning would copy arrays onto
    // themselves.
    if (source.m_SharedData != m_SharedData)
    {
        m_SharedData->m_IndexBuffer.assign(source.m_SharedData->m_IndexBuffer.begin(),
                                           source.m_SharedData->m_IndexBuffer.end());
        m_SharedData->m_SubMeshes.assign(source.m_SharedData->m_SubMeshes.begin(),
                                         source.m_SharedData->m_SubMeshes.end());
        m_SharedData->m_Skin.assign(source.m_SharedData->m_Skin.begin(), source.m_SharedData->m_Skin.end());
    }
    // Colour plus bits 3 to 6, the four uv sets: the channels a matrix does not affect. They are
    // copied as they are, and in place they need no copy.
    const uint32_t rest = svd.GetChannelMask() & ((1u << kShaderChannelColor) | 0x78u);
    if (&source != this)
        VertexData::ConvertChannelsFrom(n, rest, svd, vd);
    // The colour bytes came from the source, so their order flag must come along; the other flags
    // remain this mesh's own.
    m_ChangeFlags = uint8_t((m_ChangeFlags & ~kMeshColorsInDeviceOrder) |
                            (source.m_ChangeFlags & kMeshColorsInDeviceOrder));
    m_LocalAABB = source.m_LocalAABB;
    m_CollisionCache.MarkStale();
    SetChannelsDirty(svd.GetChannelMask(), true);
    ClearSkinCaches();
}
