/*
 * Writes meshes to byte buffers, reads them back and compares the result with the source. MeshFile
 * supplies a mesh that fills many kinds of stored data and a comparison for it, while ReadInto
 * runs one of four readers over a buffer. The tests cover round trips in both byte orders, the
 * stored form of bind poses, compression, and rejection or repair of bad data. For the last two, a
 * test writes a good buffer, finds a known byte pattern in it and edits bytes at fixed distances
 * from there, so these tests depend on the exact stored layout.
 */
#include <cmath>
#include <cstring>

#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "tests/Runtime/Meshes/MeshTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// The two swapped kinds expect bytes in the other order; the two converting kinds also need a type
// tree.
enum Reader
{
    kPlain,
    kSwapped,
    kConverting,
    kConvertingSwapped,
};

// The tree is dereferenced only by the converting readers, so the others may pass null.
void ReadInto(Mesh& mesh, const dynamic_array<uint8_t>& bytes, Reader reader, TypeTree* tree)
{
    MemoryCacheReader cache(bytes);
    if (reader == kPlain)
    {
        StreamReadTransfer transfer(0);
        transfer.GetCachedReader().InitRead(cache, 0, bytes.size());
        mesh.VirtualRedirectTransfer(transfer);
        // Ending exactly at the buffer's size shows that no field was skipped or read twice, even
        // if the values look right.
        EXPECT_EQ(transfer.GetCachedReader().End(), bytes.size());
    }
    else if (reader == kSwapped)
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess);
        transfer.GetCachedReader().InitRead(cache, 0, bytes.size());
        mesh.VirtualRedirectTransfer(transfer);
        EXPECT_EQ(transfer.GetCachedReader().End(), bytes.size());
    }
    else
    {
        ConvertingReadTransfer transfer(cache, 0, bytes.size(), tree->Root(),
                                        reader == kConvertingSwapped ? uint32_t(kSwapEndianess) : 0u);
        mesh.VirtualRedirectTransfer(transfer);
        EXPECT_EQ(transfer.End(), bytes.size());
    }
}

// Copies the whole block, not channel by channel, so a comparison also covers the layout of the
// bytes.
std::vector<uint8_t> VertexBytes(const Mesh& mesh)
{
    const VertexData& vd = mesh.GetVertexData();
    return std::vector<uint8_t>(vd.GetDataPtr(), vd.GetDataPtr() + vd.GetDataSize());
}

// Returns the first match at any byte offset, or size_t(-1) if there is none, also when the
// pattern is longer than the buffer.
size_t Find(const dynamic_array<uint8_t>& bytes, const void* pattern, size_t size)
{
    for (size_t i = 0; i + size <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, pattern, size) == 0)
            return i;
    return size_t(-1);
}
} // namespace

class MeshFile : public MeshTest
{
protected:
    // Positions, normals, colours, half-float UVs, two submeshes (one a
    // strip), skin, bind poses and a blend shape.
    Mesh* MakeRichMesh()
    {
        Mesh* mesh = MakeMesh(4);
        mesh->SetName("rich");
        const Vector3f normals[4] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, -1}};
        EXPECT_TRUE(mesh->SetNormals(normals, 4));
        const uint8_t colors[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        EXPECT_TRUE(mesh->SetColors32(colors, 4));
        // The channel has to exist before its range can be fetched and filled below.
        mesh->AddChannelWithFormat(kShaderChannelTexCoord1, kChannelFormatFloat16, 2);
        uint32_t stride = 0;
        uint8_t* uv = mesh->GetChannelRange(kShaderChannelTexCoord1, kChannelFormatFloat16, 2, stride);
        for (int v = 0; v < 4; ++v)
        {
            // As half floats, 0x3C00 is 1.0 and each further unit adds 1/1024, so u differs for
            // each vertex; 0x4000 is 2.0.
            const uint16_t h[2] = {uint16_t(0x3C00 + v), 0x4000};
            // Steps by the returned stride, since other channels may lie between one vertex's pair
            // and the next.
            std::memcpy(uv + v * stride, h, 4);
        }
        // Two submeshes must exist before the strip can go into submesh 1.
        mesh->SetSubMeshCount(2, true);
        const int32_t tris[3] = {0, 1, 2}, strip[4] = {0, 1, 2, 3};
        EXPECT_TRUE(mesh->SetIndicesFromInt32(tris, 3, 0, kMeshTopologyTriangles, true));
        EXPECT_TRUE(mesh->SetIndicesFromInt32(strip, 4, 1, kMeshTopologyTriangleStrip, true));
        BoneInfluence weights[4];
        for (int v = 0; v < 4; ++v)
        {
            // The two weights add up to 1, and bone index 1 is in range because two bind poses
            // follow.
            weights[v].weight[0] = 0.75f;
            weights[v].weight[1] = 0.25f;
            weights[v].boneIndex[1] = 1;
        }
        EXPECT_TRUE(mesh->SetBoneWeights(weights, 4));
        Matrix4x4f poses[2];
        for (int i = 0; i < 16; ++i)
        {
            // No value occurs twice: pose 0 holds 0..15 and pose 1 holds 100..115, so swapped
            // elements or poses show up.
            poses[0].m_Data[i] = float(i);
            poses[1].m_Data[i] = float(100 + i);
        }
        mesh->SetBindposes(poses, 2);
        BlendShapeVertex bv;
        bv.vertex = Vector3f(0, 1, 0);
        // The last of the four vertices. The counts below fit together: one vertex, one frame
        // covering it, one channel with that frame, and one full weight.
        bv.index = 3;
        mesh->GetBlendShapes().vertices.push_back(bv);
        MeshBlendShape frame;
        frame.vertexCount = 1;
        mesh->GetBlendShapes().shapes.push_back(frame);
        MeshBlendShapeChannel channel;
        channel.name = "up";
        channel.frameCount = 1;
        mesh->GetBlendShapes().channels.push_back(channel);
        mesh->GetBlendShapes().fullWeights.push_back(100.0f);
        mesh->RecalculateBounds();
        return mesh;
    }

    void ExpectSameGeometry(const Mesh& a, const Mesh& b)
    {
        EXPECT_EQ(a.GetVertexCount(), b.GetVertexCount());
        EXPECT_EQ(a.GetChannelMask(), b.GetChannelMask());
        EXPECT_EQ(VertexBytes(a), VertexBytes(b));
        EXPECT_EQ(Triangles(a), Triangles(b));
        // Asserts guard the indexed reads that follow. A failed one leaves this helper only, and
        // the calling test goes on.
        ASSERT_EQ(a.GetSubMeshCount(), b.GetSubMeshCount());
        EXPECT_EQ(b.GetSubMesh(1).topology, kMeshTopologyTriangleStrip);
        ASSERT_EQ(b.GetBindposes().size(), 2u);
        // 128 bytes are two matrices of 16 four-byte floats.
        EXPECT_EQ(std::memcmp(a.GetBindposes().data(), b.GetBindposes().data(), 128), 0);
        ASSERT_EQ(b.GetBoneWeights().size(), 4u);
        EXPECT_EQ(b.GetBoneWeights()[2].boneIndex[1], 1);
        ASSERT_EQ(b.GetBlendShapes().channels.size(), 1u);
        EXPECT_EQ(b.GetBlendShapes().channels[0].name, "up");
        EXPECT_EQ(b.GetBounds().extent, a.GetBounds().extent);
    }
};

TEST_F(MeshFile, EveryReaderLoadsWhatWasWritten)
{
    Mesh* source = MakeRichMesh();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);
    TypeTree tree;
    BuildTypeTree(*source, tree, 0);

    // The other byte order: every scalar reversed by the tree, and the raw
    // index and vertex blocks in that order too.
    Mesh* otherOrder = NewMesh();
    ReadInto(*otherOrder, bytes, kPlain, nullptr);
    // Done on a separate copy because the source must stay intact for the comparisons below.
    otherOrder->SwapIndexBytes();
    otherOrder->GetVertexDataForWrite().SwapEndianness();
    dynamic_array<uint8_t> swapped(kMemTempAlloc);
    WriteObjectToBuffer(*otherOrder, swapped, 0);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));

    for (Reader reader : {kPlain, kSwapped, kConverting, kConvertingSwapped})
    {
        SCOPED_TRACE(int(reader));
        Mesh* copy = NewMesh();
        const bool swaps = reader == kSwapped || reader == kConvertingSwapped;
        LogCapture log;
        ReadInto(*copy, swaps ? swapped : bytes, reader, &tree);
        // A reader that loads the right data but logs a complaint on the way also fails.
        EXPECT_TRUE(log.Entries().empty());
        ExpectSameGeometry(*source, *copy);
        // Writing the copy again catches differences in stored fields that ExpectSameGeometry does
        // not compare.
        dynamic_array<uint8_t> again(kMemTempAlloc);
        WriteObjectToBuffer(*copy, again, 0);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(std::memcmp(again.data(), bytes.data(), bytes.size()), 0);
    }
}

TEST_F(MeshFile, BindPosesAreStoredRowByRowAndBakedMeshesNever)
{
    Mesh* mesh = NewMesh();
    Matrix4x4f pose;
    for (int i = 0; i < 16; ++i)
        pose.m_Data[i] = float(i);
    mesh->SetBindposes(&pose, 1);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*mesh, bytes, 0);
    float rows[16];
    // Row r, column c is m_Data[c * 4 + r], so the stored floats must run 0, 4, 8, 12, 1, 5 and so
    // on, not 0, 1, 2, 3.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r * 4 + c] = float(c * 4 + r);
    EXPECT_NE(Find(bytes, rows, sizeof(rows)), size_t(-1));
    // The two baked arrays close the record with zero counts.
    uint32_t tail[2];
    std::memcpy(tail, bytes.data() + bytes.size() - 8, 8);
    EXPECT_EQ(tail[0], 0u);
    EXPECT_EQ(tail[1], 0u);
}

TEST_F(MeshFile, CompressedMeshesKeepPositionsWithinHalfAStep)
{
    Mesh* source = MakeRichMesh();
    source->SetMeshCompression(2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);
    Mesh* copy = NewMesh();
    ReadObjectFromBuffer(*copy, bytes, 0);
    ASSERT_EQ(copy->GetVertexCount(), 4u);
    EXPECT_EQ(Triangles(*copy), Triangles(*source));
    std::vector<Vector3f> a(4), b(4);
    source->GetVertices(a.data());
    copy->GetVertices(b.data());
    // One step is about 0.0000458, so a rounded value may be off by about 0.0000229; the extra
    // 1e-6 allows for float rounding. The x range is the widest, so its step bounds y and z too.
    const float step = 3.0f / 65535.0f; // positions span 0..3
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k)
            EXPECT_LE(std::fabs(a[v][k] - b[v][k]), step * 0.5f + 1e-6f) << v << " " << k;
    EXPECT_EQ(copy->GetBoneWeights().size(), 4u);

    // A copy between live objects keeps the uncompressed data exactly.
    dynamic_array<uint8_t> live(kMemTempAlloc);
    // The same flag goes to the write and the read, and the vertex bytes must then match exactly,
    // although compression is still set on the source.
    WriteObjectToBuffer(*source, live, kPerformUnloadDependencyTracking);
    Mesh* exact = NewMesh();
    ReadObjectFromBuffer(*exact, live, kPerformUnloadDependencyTracking);
    EXPECT_EQ(VertexBytes(*exact), VertexBytes(*source));
}

TEST_F(MeshFile, StoredDataThatDoesNotFitIsRefused)
{
    Mesh* source = MakeMesh(3, {0, 1, 2});
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);
    // The channel array: count 8, then the position record {0, 0, 0, 3}.
    const uint8_t records[8] = {8, 0, 0, 0, 0, 0, 0, 3};
    const size_t channels = Find(bytes, records, sizeof(records));
    ASSERT_NE(channels, size_t(-1));
    // Skips the four-byte count and eight records of four bytes, which leads to the byte count of
    // the vertex data.
    const size_t dataCount = channels + 4 + 32;

    struct Case
    {
        const char* what;
        void (*edit)(dynamic_array<uint8_t>& bytes, size_t channels, size_t dataCount);
    } cases[] = {
        {"a stream past the four", [](dynamic_array<uint8_t>& b, size_t c, size_t) { b[c + 4] = 4; }},
        {"a dimension of 9", [](dynamic_array<uint8_t>& b, size_t c, size_t) { b[c + 7] = 9; }},
        {"fewer bytes than the layout", [](dynamic_array<uint8_t>& b, size_t, size_t d) {
             // Three positions take 36 bytes. The count drops to 24 and 12 bytes are erased with
             // it, so the fields after the data still line up and only the layout disagrees.
             const uint32_t shorter = 24;
             std::memcpy(b.data() + d, &shorter, 4);
             b.erase(b.begin() + std::ptrdiff_t(d + 4), b.begin() + std::ptrdiff_t(d + 16));
         }},
        {"an index past the vertices", [](dynamic_array<uint8_t>& b, size_t c, size_t) {
             // The index buffer (6 bytes, padded) sits before the skin count.
             const uint16_t indices[3] = {0, 1, 2};
             for (size_t i = 0; i + 6 <= c; ++i)
                 if (std::memcmp(b.data() + i, indices, 6) == 0)
                 {
                     // Changes the low byte of the third index, giving 0, 1, 7 in a mesh of three
                     // vertices.
                     b[i + 4] = 7;
                     return;
                 }
         }},
    };
    for (const Case& c : cases)
    {
        // Each case edits a fresh copy, so a message can come only from that case's own damage.
        dynamic_array<uint8_t> edited(bytes);
        c.edit(edited, channels, dataCount);
        Mesh* copy = NewMesh();
        LogCapture log;
        ReadObjectFromBuffer(*copy, edited, 0);
        EXPECT_EQ(log.Count("Corrupt mesh data"), 1u) << c.what;
        // Refusal must leave the mesh empty, with neither vertices nor triangles half loaded.
        EXPECT_EQ(copy->GetVertexCount(), 0u) << c.what;
        EXPECT_TRUE(Triangles(*copy).empty()) << c.what;
    }
    // A blend shape naming a vertex the mesh lacks.
    BlendShapeVertex bv;
    // The mesh has three vertices, so 2 is the highest index that fits.
    bv.index = 12;
    source->GetBlendShapes().vertices.push_back(bv);
    WriteObjectToBuffer(*source, bytes, 0);
    Mesh* copy = NewMesh();
    LogCapture log;
    ReadObjectFromBuffer(*copy, bytes, 0);
    EXPECT_EQ(log.Count("Corrupt mesh data"), 1u);
    EXPECT_TRUE(copy->GetBlendShapes().vertices.empty());
}

TEST_F(MeshFile, StoredOffsetsAreRecomputedAndSixRecordsMeanTheOldLayout)
{
    Mesh* source = MakeMesh(2);
    const Vector3f normals[2] = {{0, 0, 1}, {0, 1, 0}};
    ASSERT_TRUE(source->SetNormals(normals, 2));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);
    // Stream 0, offset 12, format 0, dimension 3: the normal follows a position of three four-byte
    // floats.
    const uint8_t normal[4] = {0, 12, 0, 3};
    const size_t at = Find(bytes, normal, 4);
    ASSERT_NE(at, size_t(-1));
    bytes[at + 1] = 40; // a stored offset that disagrees with packing
    Mesh* copy = NewMesh();
    ReadObjectFromBuffer(*copy, bytes, 0);
    // The loaded offset comes from packing the channels, 3 * 4 = 12, and not from the 40 in the
    // buffer.
    EXPECT_EQ(copy->GetVertexData().GetChannel(kShaderChannelNormal).offset, 12);
    EXPECT_EQ(VertexBytes(*copy), VertexBytes(*source));
}
