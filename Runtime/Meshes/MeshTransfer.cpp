#include "Runtime/Meshes/Mesh.h"

// The serialized form of meshes and their records, through the six transfer
// backends. Layouts read from files are never trusted: offsets and strides
// are recomputed, and every count and index is checked against the data
// before the mesh keeps it.
//
// Sections: records; packed vectors and the compressed mesh; vertex data;
// the mesh; the load checks.

#include <cstring>
#include <type_traits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(Mesh)

// The physics module's physics mesh of baked bytes; null without one.
void* CreateBakedPhysicsMesh(int kind, const uint8_t* bytes, uint32_t length);

namespace
{
// Evaluated at compile time, so under "if constexpr" the rest of a Transfer body is not even
// instantiated for the reference remapping backend.
template <class TF>
constexpr bool IsRemap()
{
    return std::is_same_v<TF, RemapReferencesTransfer>;
}

// Whether the bytes read need the byte swap of the other byte order.
template <class TF>
bool ReadsOtherByteOrder(const TF& transfer)
{
    // The swapped stream reader has its answer fixed by its type, while the converting reader has
    // to be asked at run time. Mesh::Transfer needs the answer because index and vertex data
    // travel as raw byte blocks, whose element size the backend cannot know; it swaps those itself
    // after reading.
    if constexpr (std::is_same_v<TF, SwappedStreamReadTransfer>)
        return true;
    else if constexpr (std::is_same_v<TF, ConvertingReadTransfer>)
        return transfer.ConvertEndianess();
    else
        return false;
}

// A bind pose as stored: "e00", "e01", ... row by row (the matrix itself is
// column-major in memory).
struct StoredMatrix
{
    // Borrowed from StoredBindPose, which builds this wrapper on the stack for a single call.
    Matrix4x4f* m;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // Names run by row while memory runs by column. For r = 1, c = 2 the name is kNames[6],
        // "e12", and the element is m_Data[2 * 4 + 1] = m_Data[9]. Swapping the two index formulas
        // would load transposed poses.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                transfer.Transfer(m->m_Data[c * 4 + r], kNames[r * 4 + c]);
    }
};

// Holds the matrix by value, so that an array of poses can be transferred with the element layout
// of StoredMatrix. Mesh::Transfer copies its bind poses into such an array and back.
struct StoredBindPose
{
    Matrix4x4f value;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        StoredMatrix s{&value};
        s.Transfer(transfer);
    }
};

struct ChannelInfoRecord
{
    // A dimension of 0 means the channel is absent, so a record left at its defaults describes no
    // data.
    uint8_t stream = 0, offset = 0, format = 0, dimension = 0;
    static const char* GetTypeString() { return "ChannelInfo"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(stream, "stream");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(format, "format");
        transfer.Transfer(dimension, "dimension");
    }
};

// One packed 32-bit value per vertex. ReadOlderVertexArrays copies it unchanged into a color
// channel of four 8-bit components, which has the same 4 bytes.
struct StoredColor
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(rgba, "rgba");
    }
};

template <class TF>
void TransferChannelInfoArray(TF& transfer, std::vector<ChannelInfoRecord>& records)
{
    transfer.Transfer(records, "m_Channels");
}

// Byte blocks of the converting backend keep these bytes when the field is
// absent from the stored data.
const uint8_t kAbsentMarker[3] = {0xA5, 0x5A, 0xC3};
void MarkAbsent(dynamic_array<uint8_t>& bytes)
{
    bytes.assign(kAbsentMarker, kAbsentMarker + 3);
}
bool IsAbsent(const dynamic_array<uint8_t>& bytes)
{
    // Size and content must both match. A block that was stored empty has size 0 and therefore
    // counts as present, which VertexData::Transfer treats differently from an absent one.
    return bytes.size() == 3 && std::memcmp(bytes.data(), kAbsentMarker, 3) == 0;
}
} // namespace

// ---- records ----

template <class TF>
void SubMesh::Transfer(TF& transfer)
{
    // Version 1 records carry a strip flag where version 2 has the topology; the test below
    // depends on this number.
    transfer.SetVersion(2);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    // Any nonzero flag becomes a triangle strip and zero becomes a plain triangle list. The old
    // field sits at the same place in the order as topology, so the fields after it line up in
    // both versions.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
    {
        uint32_t isTriStrip = 0;
        transfer.Transfer(isTriStrip, "isTriStrip");
        topology = isTriStrip != 0 ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles;
    }
    else
        transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(localAABB, "localAABB");
}

template <class TF>
void BoneInfluence::Transfer(TF& transfer)
{
    static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
    static const char* const kIndices[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
    // The weights and indices are stored as eight separately named fields, not as two arrays, with
    // all four weights ahead of the first index. Merging the loops would change the stored order.
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(weight[i], kWeights[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(boneIndex[i], kIndices[i]);
}

template <class TF>
void BlendShapeVertex::Transfer(TF& transfer)
{
    transfer.Transfer(vertex, "vertex");
    transfer.Transfer(normal, "normal");
    transfer.Transfer(tangent, "tangent");
    transfer.Transfer(index, "index");
}

template <class TF>
void MeshBlendShape::Transfer(TF& transfer)
{
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    // Pads after the two flags, so that the next shape in the array starts at an aligned position.
    transfer.Align();
}

// frameIndex and frameCount select a run in both the shapes and the fullWeights of BlendShapeData.
// With frameIndex 2 and frameCount 3 the channel uses entries 2, 3 and 4 of each, which
// LoadedDataIsSound checks after a read.
template <class TF>
void MeshBlendShapeChannel::Transfer(TF& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}

template <class TF>
void BlendShapeData::Transfer(TF& transfer)
{
    // The arrays refer to one another by position: channels to shapes, shapes to vertices, and
    // vertices to mesh vertices. Those references can be checked only once everything is loaded,
    // so nothing is validated here.
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(shapes, "shapes");
    transfer.Transfer(channels, "channels");
    transfer.Transfer(fullWeights, "fullWeights");
}

// ---- packed vectors and the compressed mesh ----

template <class TF>
void PackedFloatVector::Transfer(TF& transfer)
{
    // The item count, range and start come ahead of the packed bits. The bit data has a variable
    // length, so it is followed by padding before m_BitSize, and m_BitSize is padded in turn; both
    // Align calls are part of the stored layout.
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Range, "m_Range");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template <class TF>
void PackedIntVector::Transfer(TF& transfer)
{
    // Same layout as the float vector but without range and start, since integers are not
    // rescaled.
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
    transfer.Transfer(m_BitSize, "m_BitSize");
    transfer.Align();
}

template <class TF>
void PackedQuatVector::Transfer(TF& transfer)
{
    // Neither a range nor a bit size is stored for quaternions, so the packing has to be the same
    // for all of them.
    transfer.Transfer(m_NumItems, "m_NumItems");
    transfer.Transfer(m_Data, "m_Data");
    transfer.Align();
}

template <class TF>
void CompressedMesh::Transfer(TF& transfer)
{
    transfer.Transfer(m_Vertices, "m_Vertices");
    transfer.Transfer(m_UV, "m_UV");
    transfer.Transfer(m_Normals, "m_Normals");
    transfer.Transfer(m_Tangents, "m_Tangents");
    transfer.Transfer(m_Weights, "m_Weights");
    transfer.Transfer(m_NormalSigns, "m_NormalSigns");
    transfer.Transfer(m_TangentSigns, "m_TangentSigns");
    transfer.Transfer(m_FloatColors, "m_FloatColors");
    transfer.Transfer(m_BoneIndices, "m_BoneIndices");
    transfer.Transfer(m_Triangles, "m_Triangles");
    // Stored last. Mesh::Transfer presets this field before a read to find out whether the stored
    // data had it.
    transfer.Transfer(m_UVInfo, "m_UVInfo");
}

template <class TF>
void CompressedAnimationCurve::Transfer(TF& transfer)
{
    transfer.Transfer(m_Path, "m_Path");
    transfer.Transfer(m_Times, "m_Times");
    transfer.Transfer(m_Values, "m_Values");
    transfer.Transfer(m_Slopes, "m_Slopes");
    transfer.Transfer(m_PreInfinity, "m_PreInfinity");
    transfer.Transfer(m_PostInfinity, "m_PostInfinity");
}

// ---- vertex data ----

template <class TF>
void VertexData::Transfer(TF& transfer)
{
    // Vertex bytes hold no object references, so remapping has nothing to visit.
    if constexpr (IsRemap<TF>())
        return;
    else
    {
        std::vector<ChannelInfoRecord> records;
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        if (!transfer.IsReading())
        {
            // Writes a record for each shader channel, absent ones included, so that a channel's
            // position in the array identifies it. The reader tells the older layouts apart by the
            // array length alone.
            records.resize(kShaderChannelCount);
            for (int c = 0; c < kShaderChannelCount; ++c)
                records[size_t(c)] = {m_Channels[c].stream, m_Channels[c].offset, m_Channels[c].format,
                                      m_Channels[c].dimension};
            if (m_Data != nullptr)
                bytes.assign(m_Data, m_Data + m_DataSize);
        }
        // Locals keep the stored mask and count away from the members until the byte block has
        // been seen, because the count is accepted only if there are bytes behind it.
        uint32_t mask = m_CurrentChannels, count = m_VertexCount;
        transfer.Transfer(mask, "m_CurrentChannels");
        transfer.Transfer(count, "m_VertexCount");
        TransferChannelInfoArray(transfer, records);
        // Has to come straight before the byte transfer: a backend that finds no such field leaves
        // the marker in place, and one that finds it replaces the marker.
        if (transfer.IsReading())
            MarkAbsent(bytes);
        transfer.TransferTypeless(bytes, "m_DataSize");
        if (!transfer.IsReading())
            return;

        m_ReadCorrupt = false;
        m_CurrentChannels = mask;
        // Without stored bytes (the field absent, or a stream that ended
        // first) there are no vertices: a stored count alone would have the
        // block made, zero-filled, at whatever size it claims.
        m_VertexCount = IsAbsent(bytes) ? 0 : count;
        switch (records.size())
        {
        case 8:
            for (int c = 0; c < 8; ++c)
                m_Channels[c] = {records[size_t(c)].stream, records[size_t(c)].offset, records[size_t(c)].format,
                                 records[size_t(c)].dimension};
            break;
        // Six records are an older channel order, with the tangent at position 5 and no third or
        // fourth texture coordinate. The first five channels keep their places, the two added ones
        // are cleared, and record 5 moves to the tangent channel.
        case 6:
            for (int c = 0; c < 5; ++c)
                m_Channels[c] = {records[size_t(c)].stream, records[size_t(c)].offset, records[size_t(c)].format,
                                 records[size_t(c)].dimension};
            m_Channels[kShaderChannelTexCoord2] = ChannelInfo();
            m_Channels[kShaderChannelTexCoord3] = ChannelInfo();
            m_Channels[kShaderChannelTangent] = {records[5].stream, records[5].offset, records[5].format,
                                                 records[5].dimension};
            // An 8-bit color is taken as four components whatever dimension the record states, so
            // that the recomputed layout gives it 4 bytes per vertex.
            if (m_Channels[kShaderChannelColor].format == kChannelFormatUNorm8)
                m_Channels[kShaderChannelColor].dimension = 4;
            break;
        case 0:
            for (ChannelInfo& c : m_Channels)
                c = ChannelInfo();
            // Without records the mask alone describes the data. Bits 0 to 4 stay and the old
            // tangent bit 5 moves to bit 7: a stored 0x23 becomes 0x03 | 0x80 = 0x83.
            m_CurrentChannels = (m_CurrentChannels & 0x1Fu) | ((m_CurrentChannels & 0x20u) << 2);
            break;
        default:
            LogErrorF("Unknown shader channel count");
            m_CurrentChannels = 0;
            break;
        }
        // The mask is rebuilt from the channels that have a dimension, so a stored mask that
        // disagrees with the records has no effect. The stored mask serves only if no usable
        // channel turns up.
        uint32_t present = 0;
        VertexStreamMasks perStream = {0, 0, 0, 0};
        bool sound = true;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const ChannelInfo& info = m_Channels[c];
            if (info.dimension == 0)
                continue;
            // The stream number indexes perStream below, so it must be tested first. A channel
            // that fails is left out of the masks, and the whole block is refused further down.
            if (info.stream >= kMaxVertexStreams || info.dimension > 4 || info.format >= kChannelFormatCount)
                sound = false;
            else
            {
                present |= 1u << c;
                perStream[info.stream] |= 1u << c;
            }
        }
        if (present != 0)
        {
            VertexChannelFormats formats;
            // The formats are collected from the channel records before UpdateStreams lays the
            // streams out again from them.
            GetChannelFormats(formats);
            UpdateStreams(m_VertexCount, present, 0xFFu & ~present, perStream, formats);
        }
        else
            UpdateStreams(m_VertexCount, m_CurrentChannels, 0xFFu & ~m_CurrentChannels, kSingleStreamMasks,
                          kDefaultChannelFormats);
        if (IsAbsent(bytes))
        {
            // Only the converting backend leaves the marker: no stored data.
            m_DataSize = 0;
            if (!sound)
            {
                m_ReadCorrupt = true;
                Clear();
            }
            return;
        }
        // UpdateStreams has left the size its layout needs in m_DataSize. It is kept here because
        // the member later takes the size of the stored block.
        const uint32_t layoutSize = m_DataSize;
        // Fewer bytes than the layout needs would let vertex access run past the block. An empty
        // block stored with a nonzero vertex count and channels ends up here too, whereas extra
        // bytes at the end are accepted and kept.
        if (!sound || bytes.size() < layoutSize)
        {
            m_ReadCorrupt = true;
            Clear();
            return;
        }
        // The old block is released only after the new bytes have passed the check.
        FreeData();
        // The 16 extra bytes are zeroed and not counted in m_DataSize, so a wide read that runs
        // slightly past the last vertex still stays inside the allocation.
        m_Data = static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(kMemVertexData, bytes.size() + 16, 32));
        std::memset(m_Data, 0, bytes.size() + 16);
        if (!bytes.empty())
            std::memcpy(m_Data, bytes.data(), bytes.size());
        m_DataSize = uint32_t(bytes.size());
    }
}

// ---- the mesh ----

namespace
{
// The arrays of stored meshes of version 5 and below.
template <class TF>
void ReadOlderVertexArrays(TF& transfer, Mesh& mesh)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<StoredColor> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices");
    transfer.Transfer(uv, "m_UV");
    transfer.Transfer(uv1, "m_UV1");
    transfer.Transfer(tangents, "m_Tangents");
    transfer.Transfer(normals, "m_Normals");
    transfer.Transfer(colors, "m_Colors");
    uint32_t mask = 0;
    if (!vertices.empty())
        mask |= 1u << kShaderChannelVertex;
    if (!normals.empty())
        mask |= 1u << kShaderChannelNormal;
    if (!colors.empty())
        mask |= 1u << kShaderChannelColor;
    if (!uv.empty())
        mask |= 1u << kShaderChannelTexCoord0;
    if (!uv1.empty())
        mask |= 1u << kShaderChannelTexCoord1;
    if (!tangents.empty())
        mask |= 1u << kShaderChannelTangent;
    const uint32_t n = uint32_t(vertices.size());
    // Resizes only on a change of count or channels. The current stream layout is passed along, so
    // the rebuilt block keeps the mesh's split into streams.
    if (n != mesh.GetVertexCount() || mask != mesh.GetChannelMask())
    {
        VertexStreamMasks streams;
        mesh.GetStreamLayout(streams);
        mesh.ResizeVertices(n, mask, 0, kDefaultChannelFormats, streams);
    }
    auto copy = [&](int channel, int format, int dimension, const void* source, size_t count, size_t size) {
        uint32_t stride = 0;
        // Null means the mesh has no such channel in this format and dimension, as with an array
        // that was empty; the copy is then skipped.
        uint8_t* p = mesh.GetChannelRange(channel, format, dimension, stride);
        if (p == nullptr)
            return;
        // Attribute arrays need not match the positions in length. With 100 positions and 80
        // normals, 80 are copied; with 120 normals, the last 20 are ignored. Without positions, n
        // is 0 and nothing is copied.
        const size_t k = std::min<size_t>(n, count);
        for (size_t i = 0; i < k; ++i)
            std::memcpy(p + i * stride, static_cast<const uint8_t*>(source) + i * size, size);
    };
    copy(kShaderChannelVertex, kChannelFormatFloat, 3, vertices.data(), vertices.size(), 12);
    copy(kShaderChannelNormal, kChannelFormatFloat, 3, normals.data(), normals.size(), 12);
    copy(kShaderChannelTexCoord0, kChannelFormatFloat, 2, uv.data(), uv.size(), 8);
    copy(kShaderChannelTexCoord1, kChannelFormatFloat, 2, uv1.data(), uv1.size(), 8);
    copy(kShaderChannelTangent, kChannelFormatFloat, 4, tangents.data(), tangents.size(), 16);
    copy(kShaderChannelColor, kChannelFormatUNorm8, 4, colors.data(), colors.size(), 4);
}

// The stored geometry's counts and indices against each other; false means
// the mesh data is refused.
bool LoadedDataIsSound(const SharedMeshData& d, const BlendShapeData& shapes)
{
    const uint32_t vertexCount = d.m_VertexData.GetVertexCount();
    // Indices are 16-bit, so an odd byte count cannot be a whole number of them. Tested before the
    // buffer is viewed as indices.
    if ((d.m_IndexBuffer.size() & 1) != 0)
        return false;
    const uint16_t* indices = d.GetIndices();
    // Covers the whole buffer, not just the ranges used by submeshes. With no vertices, any index
    // at all refuses the mesh.
    for (uint32_t i = 0, n = d.GetIndexCount(); i < n; ++i)
        if (indices[i] >= vertexCount)
            return false;
    for (const SubMesh& sm : d.m_SubMeshes)
        if ((sm.firstByte & 1) != 0 || uint64_t(sm.firstByte) + 2 * uint64_t(sm.indexCount) > d.m_IndexBuffer.size())
            return false;
    // Skinning is optional, but if present it must have one influence record per vertex.
    if (!d.m_Skin.empty() && d.m_Skin.size() != vertexCount)
        return false;
    for (const BlendShapeVertex& v : shapes.vertices)
        if (v.index >= vertexCount)
            return false;
    for (const MeshBlendShape& s : shapes.shapes)
        if (uint64_t(s.firstVertex) + s.vertexCount > shapes.vertices.size())
            return false;
    for (const MeshBlendShapeChannel& c : shapes.channels)
        if (c.frameIndex < 0 || c.frameCount < 0 || uint64_t(c.frameIndex) + uint64_t(c.frameCount) > shapes.shapes.size() ||
            uint64_t(c.frameIndex) + uint64_t(c.frameCount) > shapes.fullWeights.size())
            return false;
    return true;
}
} // namespace

template <class TF>
void Mesh::Transfer(TF& transfer)
{
    transfer.SetVersion(8);
    NamedObject::Transfer(transfer);
    if constexpr (IsRemap<TF>())
        return; // a mesh refers to no other object
    else
    {
        // Must come before the reference d is taken, since the mesh may move to a different data
        // block here. From then on a read changes this mesh's own data.
        UnshareMeshData();
        const bool deviceOrder = (m_ChangeFlags & kMeshColorsInDeviceOrder) != 0;
        RestoreColorOrder(true);
        SharedMeshData& d = *m_SharedData;

        transfer.Transfer(d.m_SubMeshes, "m_SubMeshes");
        transfer.Transfer(m_Shapes, "m_Shapes");
        {
            // The current poses go in first: an absent stored field keeps them.
            dynamic_array<StoredBindPose> poses(kMemTempAlloc);
            poses.resize_uninitialized(d.m_BindPose.size());
            for (size_t i = 0; i < poses.size(); ++i)
                poses[i].value = d.m_BindPose[i];
            transfer.Transfer(poses, "m_BindPose");
            if (transfer.IsReading())
            {
                // Sized by what was read, so the pose count follows the stored array. On writing,
                // the mesh's poses are left alone.
                d.m_BindPose.resize_uninitialized(poses.size());
                for (size_t i = 0; i < poses.size(); ++i)
                    d.m_BindPose[i] = poses[i].value;
            }
        }
        transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes");
        transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash");
        // Has to be transferred before the geometry, because the value just read decides which of
        // the two paths below applies.
        transfer.Transfer(m_MeshCompression, "m_MeshCompression");
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Transfer(m_KeepVertices, "m_KeepVertices");
        transfer.Transfer(m_KeepIndices, "m_KeepIndices");
        transfer.Align();

        // Under this flag the buffers go through in full even for a mesh set to be compressed, so
        // nothing is lost to packing.
        const bool copyBetweenObjects = (transfer.GetFlags() & kPerformUnloadDependencyTracking) != 0;
        const bool plain = m_MeshCompression == 0 || copyBetweenObjects;
        const bool otherOrder = ReadsOtherByteOrder(transfer);
        bool refused = false;
        if (plain)
        {
            transfer.Transfer(d.m_IndexBuffer, "m_IndexBuffer");
            transfer.Align();
            // The index buffer is transferred as single bytes, which no backend would swap, so the
            // 16-bit indices are turned around here, before the check at the end compares them
            // with the vertex count.
            if (transfer.IsReading() && otherOrder)
                SwapIndexBytes();
            transfer.Transfer(d.m_Skin, "m_Skin");
            if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(5))
                ReadOlderVertexArrays(transfer, *this);
            else
            {
                transfer.Transfer(d.m_VertexData, "m_VertexData");
                if (transfer.IsReading())
                {
                    // Picked up now and acted on at the end, so that the remaining fields are
                    // still read in their order.
                    refused = d.m_VertexData.ReadWasCorrupt();
                    if (otherOrder)
                        d.m_VertexData.SwapEndianness();
                }
            }
        }
        else
        {
            // A compressed mesh still has the plain fields in its stored form, but empty. On
            // reading, whatever they hold goes into these locals and is dropped; the geometry
            // comes from Decompress below.
            dynamic_array<uint8_t> indices(kMemTempAlloc);
            dynamic_array<BoneInfluence> skin(kMemTempAlloc);
            VertexData empty;
            transfer.Transfer(indices, "m_IndexBuffer");
            transfer.Align();
            transfer.Transfer(skin, "m_Skin");
            transfer.Transfer(empty, "m_VertexData");
        }
        transfer.Align();

        CompressedMesh compressed;
        // The packed form is made from the live mesh at write time. The masking keeps the index
        // into the table of bit sizes between 0 and 3.
        if (!transfer.IsReading() && !plain)
            compressed.Compress(*this, kMeshCompressionBits[m_MeshCompression & 3]);
        if (transfer.IsReading())
            compressed.m_UVInfo = 0xFFFFFFFFu; // stays when the field is absent
        transfer.Transfer(compressed, "m_CompressedMesh");
        if (transfer.IsReading())
        {
            // Either sign is enough: the preset UV info was overwritten, or packed vertices
            // arrived without that field. In the second case the UV info becomes 0 before
            // decompression, so the marker value is not taken for real flags.
            const bool storedCompressed = compressed.m_UVInfo != 0xFFFFFFFFu || !compressed.m_Vertices.Empty();
            if (compressed.m_UVInfo == 0xFFFFFFFFu)
                compressed.m_UVInfo = 0;
            if (!plain && storedCompressed)
                compressed.Decompress(*this);
        }

        if (deviceOrder)
            m_ChangeFlags |= kMeshColorsInDeviceOrder;
        transfer.Transfer(m_LocalAABB, "m_LocalAABB");
        transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags");
        TransferBakedCollisionMeshes(transfer);

        if (transfer.IsReading())
        {
            if (refused || !LoadedDataIsSound(*m_SharedData, m_Shapes))
            {
                LogErrorObjectF(GetInstanceID(), "Corrupt mesh data");
                SharedMeshData& own = *m_SharedData;
                own.m_VertexData.Clear();
                own.m_IndexBuffer.clear();
                own.m_SubMeshes.clear();
                // A refused mesh keeps one default submesh rather than none. Geometry, skin and
                // blend shapes are dropped together, because their counts and indices depend on
                // each other.
                own.m_SubMeshes.push_back(SubMesh());
                own.m_Skin.clear();
                m_Shapes.Clear();
            }
            // Set after a refused read as well, since buffers and skinning caches made from the
            // previous contents no longer match.
            m_ChangeFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
            ClearSkinCaches();
        }
    }
}

template <class TF>
void Mesh::TransferBakedCollisionMeshes(TF& transfer)
{
    // Both arrays stay empty on writing, so baked collision data is read from storage but not
    // written back; the two fields remain to keep the layout.
    dynamic_array<uint8_t> convex(kMemTempAlloc), triangles(kMemTempAlloc);
    transfer.Transfer(convex, "m_BakedConvexCollisionMesh");
    transfer.Align();
    transfer.Transfer(triangles, "m_BakedTriangleCollisionMesh");
    transfer.Align();
    if (!transfer.IsReading())
        return;
    // Without a physics module the baked bytes are dropped.
    if (!convex.empty())
        if (void* mesh = CreateBakedPhysicsMesh(1, convex.data(), uint32_t(convex.size())))
            m_CollisionCache.convexMesh = mesh;
    if (!triangles.empty())
        if (void* mesh = CreateBakedPhysicsMesh(0, triangles.data(), uint32_t(triangles.size())))
            m_CollisionCache.triangleMesh = mesh;
}

// Instantiated for the records other modules transfer on their own.
template void CompressedAnimationCurve::Transfer(StreamWriteTransfer&);
template void CompressedAnimationCurve::Transfer(StreamReadTransfer&);
template void CompressedAnimationCurve::Transfer(SwappedStreamReadTransfer&);
template void CompressedAnimationCurve::Transfer(TypeTreeBuildTransfer&);
template void CompressedAnimationCurve::Transfer(ConvertingReadTransfer&);
// The template bodies are visible in this source file alone, so a backend used on these types from
// elsewhere needs its own line here or the program will not link.
template void CompressedMesh::Transfer(StreamWriteTransfer&);
template void CompressedMesh::Transfer(StreamReadTransfer&);
template void CompressedMesh::Transfer(SwappedStreamReadTransfer&);
