// The canvas geometry: records written into mapped memory in canvas space
// with rebased 16-bit indices, normals kept unit under uniform scale, colours
// multiplied by the record colour, nothing written when mapping failed or a
// record passes the totals; the shared buffers swapped when someone else
// still holds them; and the whole chain through a device that maps memory.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Canvas/CanvasBatching.h"
#include "Runtime/Canvas/CanvasGeometry.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/Material.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using UI::CanvasDrawRecord;
using UI::CanvasGeometryArgs;

// Interleaved layout of one output vertex: 12 + 12 + 4 + 8 + 8 + 16 bytes make 60 with no padding.
// The chain tests step through raw buffer bytes by 60 and read x from the start of each vertex, so
// position must stay first and the size must not drift.
struct Vertex
{
    float position[3];
    float normal[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float tangent[4];
};
static_assert(sizeof(Vertex) == 60, "");

// A mesh of `count` vertices (position i, 0, 0) with the channels of `mask`
// and colours in `colorFormat`, and indices 0..count-1.
SharedMeshData* MakeMesh(uint32_t count, uint32_t mask, uint8_t colorFormat = 2)
{
    // The caller owns the one reference the new mesh starts with and must give it back with
    // Release under the same label. The chain tests count on this when they expect exactly 1 at
    // the end.
    SharedMeshData* mesh = NewWithLabel<SharedMeshData>(kMemVertexData, kMemVertexData);
    VertexChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof formats);
    formats[kShaderChannelColor] = colorFormat == 2 ? ChannelFormat{2, 4} : ChannelFormat{colorFormat, 4};
    // Bit n of the mask turns on channel n: 1 is positions, 2 normals, 4 colours, 128 tangents.
    // Only positions are filled below, so a test that asks for another channel writes it through
    // Channel().
    mesh->m_VertexData.Resize(count, mask, 0, kSingleStreamMasks, formats);
    for (uint32_t i = 0; i < count; ++i)
    {
        float* p = reinterpret_cast<float*>(mesh->m_VertexData.GetChannelPointer(0) +
                                            i * mesh->m_VertexData.GetChannelStride(0));
        p[0] = float(i), p[1] = 0, p[2] = 0;
    }
    // The buffer is sized in bytes, two for each 16-bit index. Index i holds the value i, so a
    // count above 65536 would wrap.
    mesh->m_IndexBuffer.resize_initialized(count * 2);
    uint16_t* indices = reinterpret_cast<uint16_t*>(mesh->m_IndexBuffer.data());
    for (uint32_t i = 0; i < count; ++i)
        indices[i] = uint16_t(i);
    return mesh;
}

// Steps by the channel's own stride, so it works wherever the channel lies in the stream. The
// channel must be in the mesh's mask and T must match its format.
template <class T> T* Channel(SharedMeshData& mesh, int channel, uint32_t vertex)
{
    return reinterpret_cast<T*>(mesh.m_VertexData.GetChannelPointer(channel) +
                                vertex * mesh.m_VertexData.GetChannelStride(channel));
}

CanvasDrawRecord Record(SharedMeshData* mesh, uint32_t firstVertex, uint32_t count, uint32_t base = 0)
{
    CanvasDrawRecord d;
    d.meshData = mesh;
    d.firstVertex = firstVertex;
    d.vertexCount = count;
    // Index i has value i and takes two bytes, so a range of vertices and its indices start at the
    // same position: first vertex 100 means byte 200, where the values 100, 101, 102 follow.
    d.firstIndexByte = firstVertex * 2;
    d.indexCount = count;
    d.matrix.SetIdentity();
    for (float& c : d.color)
        c = 1;
    d.batchBaseVertex = base;
    d.valid = true;
    return d;
}

// Holds the output arrays, the job and the arguments that point at them. Because args keeps
// addresses of its sibling members, an Output must stay where it was built; a copy would still
// write into the original.
struct Output
{
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
    UI::CanvasBatchJobData job;
    CanvasGeometryArgs args;

    explicit Output(uint32_t n)
        : vertices(n), indices(n, 0xBEEF)
    {
        // Fills the vertices with a marker, as 0xBEEF does for the indices, so a test can tell a
        // slot that was never written from one that was written with zeros.
        std::memset(vertices.data(), 0xCD, n * sizeof(Vertex));
        args.vertices = vertices.data();
        args.indices = indices.data();
        args.vertexCapacity = args.indexCapacity = n;
        args.job = &job;
    }
    void Write() { UI::WriteCanvasGeometry(args); }
};

float Length(const float v[3])
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

TEST(CanvasGeometryTest, IndicesAreRebasedOntoTheBatchAndPositionsTakeTheMatrix)
{
    SharedMeshData* mesh = MakeMesh(110, 1);
    Output out(20);
    // Ten vertices first, so the second record lands at output vertex 10 of
    // a batch based at 4: index - 100 + (10 - 4).
    out.job.drawRecords.push_back(Record(mesh, 0, 10));
    CanvasDrawRecord second = Record(mesh, 100, 3, 4);
    second.matrix.Get(0, 3) = 7; // translate x
    second.matrix.Get(1, 1) = 2;
    out.job.drawRecords.push_back(second);
    out.Write();
    EXPECT_EQ(out.indices[10], 6);
    EXPECT_EQ(out.indices[12], 8);
    // The two records use 10 + 3 = 13 slots, so slot 13 is the first one past them and must keep
    // its marker.
    EXPECT_EQ(out.indices[13], 0xBEEF);
    // Mesh vertex 100 sits at x = 100 and the matrix adds 7; mesh vertex 102 gives 109 in the same
    // way.
    EXPECT_FLOAT_EQ(out.vertices[10].position[0], 107);
    EXPECT_FLOAT_EQ(out.vertices[12].position[0], 109);
    // Absent channels take their defaults.
    EXPECT_EQ(out.vertices[10].normal[2], -1);
    // The translation of 7 must not reach directions: the default tangent keeps x = 1.
    EXPECT_EQ(out.vertices[10].tangent[0], 1);
    EXPECT_EQ(out.vertices[10].tangent[3], -1);
    EXPECT_EQ(out.vertices[10].uv0[0], 0);
    mesh->Release(kMemVertexData);
}

TEST(CanvasGeometryTest, NormalsAreDividedByTheFirstColumnsLengthOnly)
{
    struct Case
    {
        float sx, sy, sz;
        float normalLength; // of mesh normal (0, 1, 0) and tangent (0, 1, 0)
    };
    // The y axis vector is scaled by sy and then divided by the length of the first column, which
    // is sx here. Scale (3, 3, 3) gives 3 / 3 = 1, while (2, 4, 1) gives 4 / 2 = 2, so unit length
    // is kept only when sx and sy agree.
    for (const Case& c : {Case{3, 3, 3, 1}, Case{2, 4, 1, 2}, Case{1, 1, 1, 1}})
    {
        SCOPED_TRACE(c.sx);
        SharedMeshData* mesh = MakeMesh(2, 1 | 2 | 128);
        for (uint32_t i = 0; i < 2; ++i)
        {
            float* n = Channel<float>(*mesh, 1, i);
            n[0] = 0, n[1] = 1, n[2] = 0;
            float* t = Channel<float>(*mesh, 7, i);
            t[0] = 0, t[1] = 1, t[2] = 0, t[3] = 1;
        }
        Output out(2);
        CanvasDrawRecord d = Record(mesh, 0, 2);
        d.matrix.Get(0, 0) = c.sx, d.matrix.Get(1, 1) = c.sy, d.matrix.Get(2, 2) = c.sz;
        out.job.drawRecords.push_back(d);
        out.Write();
        EXPECT_FLOAT_EQ(Length(out.vertices[1].normal), c.normalLength);
        EXPECT_FLOAT_EQ(Length(out.vertices[1].tangent), c.normalLength);
        // The tangent's w is passed through from the mesh, untouched by scale or division.
        EXPECT_EQ(out.vertices[1].tangent[3], 1);
        mesh->Release(kMemVertexData);
    }
}

TEST(CanvasGeometryTest, ColoursAreTheMeshsTimesTheRecordsInAnyFormat)
{
    // Each expected byte is the product scaled to 255 and rounded: 0.5 gives 127.5, hence 128, and
    // 128 / 255 * 0.5 gives 64. In the linear case only the mesh's colour channels are converted
    // first: 128 / 255 becomes about 0.216, and half of that is 27.5, hence 28. Alpha and the
    // record colour are not converted.
    struct Case
    {
        const char* name;
        uint32_t mask;
        uint8_t format;
        bool linear;
        uint8_t expected[4];
    };
    // Mesh colour (255, 128, 0, 255) where present; record colour
    // (1, 0.5, 1, 0.5).
    const Case cases[] = {
        {"no colours", 1, 2, false, {255, 128, 255, 128}},
        {"bytes", 1 | 4, 2, false, {255, 64, 0, 128}},
        {"floats", 1 | 4, 0, false, {255, 64, 0, 128}},
        {"half floats draw white", 1 | 4, 1, false, {255, 128, 255, 128}},
        {"linear bytes", 1 | 4, 2, true, {255, 28, 0, 128}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SharedMeshData* mesh = MakeMesh(1, c.mask, c.format);
        // The half-float case has the channel but leaves it unfilled, since its contents do not
        // affect the expected white.
        if (c.mask & 4)
        {
            if (c.format == 2)
            {
                uint8_t* b = Channel<uint8_t>(*mesh, 2, 0);
                b[0] = 255, b[1] = 128, b[2] = 0, b[3] = 255;
            }
            else if (c.format == 0)
            {
                float* f = Channel<float>(*mesh, 2, 0);
                // 1.5 and -1 lie outside the byte range on purpose: they must come out clamped as
                // 255 and 0, not wrapped.
                f[0] = 1.5f, f[1] = 128 / 255.0f, f[2] = -1, f[3] = 1;
            }
        }
        Output out(1);
        CanvasDrawRecord d = Record(mesh, 0, 1);
        d.color[1] = 0.5f, d.color[3] = 0.5f;
        out.job.drawRecords.push_back(d);
        out.args.linearColorSpace = c.linear;
        out.Write();
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(out.vertices[0].color[k], c.expected[k]) << k;
        mesh->Release(kMemVertexData);
    }
}

TEST(CanvasGeometryTest, NothingIsWrittenWithoutMappedMemory)
{
    SharedMeshData* mesh = MakeMesh(3, 1);
    Output out(3);
    out.job.drawRecords.push_back(Record(mesh, 0, 3));
    // One missing pointer must stop both outputs. With no vertices the indices are checked for
    // their marker, and further down, with no indices, the vertices are.
    out.args.vertices = nullptr;
    out.Write();
    EXPECT_EQ(out.indices[0], 0xBEEF);
    out.args.vertices = out.vertices.data();
    out.args.indices = nullptr;
    out.Write();
    EXPECT_EQ(out.vertices[0].color[0], 0xCD);
    mesh->Release(kMemVertexData);
}

#ifdef NDEBUG
// A debug build asserts instead: the totals are meant to cover every record.
TEST(CanvasGeometryTest, ARecordPastTheTotalsIsSkippedAndCounted)
{
    SharedMeshData* mesh = MakeMesh(8, 1);
    Output out(6);
    out.job.drawRecords.push_back(Record(mesh, 0, 4));
    out.job.drawRecords.push_back(Record(mesh, 0, 4)); // 8 > 6
    // The skipped record must not advance the output position: this one starts at 4 and ends at 4
    // + 2 = 6, exactly filling the capacity.
    CanvasDrawRecord small = Record(mesh, 4, 2);
    out.job.drawRecords.push_back(small);
    out.Write();
    EXPECT_EQ(out.args.skippedRecords, 1);
    // The third still lands right after the first.
    EXPECT_FLOAT_EQ(out.vertices[4].position[0], 4);
    // Mesh index 4, less the record's first vertex 4, plus output vertex 4, with a batch base of
    // 0.
    EXPECT_EQ(out.indices[4], 4 - 4 + 4);
    mesh->Release(kMemVertexData);
}
#endif

// A device whose buffers are plain memory, mapped on request; mapping can be
// made to fail.
class MemoryBufferDevice : public NullGfxDevice
{
public:
    VertexBuffer* CreateVertexBuffer() override { return New(GfxBuffer::kVertexBuffer); }
    IndexBuffer* CreateIndexBuffer() override { return New(GfxBuffer::kIndexBuffer); }
    void UpdateBuffer(GfxBuffer* buffer, int, int, uint32_t size, const void*, uint32_t) override
    {
        // Only the size is used; the data passed in is ignored. Bytes added by resize are zero,
        // which the failed-mapping test relies on to show that nothing was written.
        m_Storage[buffer].resize(size);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size) override
    {
        std::vector<uint8_t>& bytes = m_Storage[buffer];
        // A range that runs past the buffer's current size fails just like a forced failure, so
        // UpdateBuffer has to size the buffer before it can be mapped.
        if (failMapping || offset + size > bytes.size())
            return nullptr;
        // The pointer leads straight into the stored vector, so it holds only until this buffer is
        // resized or deleted. Adding other buffers does not move it, since map nodes stay in
        // place.
        return bytes.data() + offset;
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        m_Storage.erase(buffer);
        delete buffer;
        ++deleted;
    }
    const std::vector<uint8_t>& Bytes(GfxBuffer* buffer) { return m_Storage[buffer]; }

    bool failMapping = false;
    int deleted = 0;

private:
    GfxBuffer* New(GfxBuffer::Kind kind)
    {
        GfxBuffer* b = new GfxBuffer(kind);
        m_Storage[b];
        return b;
    }
    std::map<GfxBuffer*, std::vector<uint8_t>> m_Storage;
};

// Runs the scheduled chain on two records that share one mesh and one material and differ in their
// x offset, 0 and 100, so each output vertex shows which record it came from.
class CanvasGeometryChainTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Material::RegisterClass();
        FinishTestObjectWorld();
        SetGfxDevice(&m_Device);
        m_Material = NewTestObject<Material>();
        m_Mesh = MakeMesh(4, 1);
        for (int i = 0; i < 2; ++i)
        {
            UI::CanvasRenderRecord& r = m_Records[i];
            r.drawCount = 1;
            r.materialIDs[0] = m_Material->GetInstanceID();
            r.submeshes[0].firstVertex = 0;
            r.submeshes[0].vertexCount = 4;
            r.submeshes[0].firstByte = 0;
            r.submeshes[0].indexCount = 4;
            r.meshData = m_Mesh;
            r.matrix.SetIdentity();
            r.matrix.Get(0, 3) = float(100 * i);
            const float local[6] = {0, 0, 0, 3, 1, 0};
            std::memcpy(r.localBounds, local, sizeof local);
            // Comes after the matrix and the local bounds are set, because the canvas bounds
            // depend on both.
            r.UpdateCanvasBounds();
        }
        m_In.records = m_Records;
        m_In.recordCount = 2;
        // The totals must cover both records: 2 * 4 vertices and as many indices.
        m_In.vertexTotal = 8;
        m_In.indexTotal = 8;
        m_In.workers = 0;
    }
    void TearDown() override
    {
        // Order matters: the batch data goes while the device is still installed to delete its
        // buffers, and the records drop their mesh pointers before the fixture gives up its own
        // reference. The device is uninstalled last of these, as it is a member that dies with the
        // fixture.
        UI::ReleaseBatchData(m_Data);
        for (UI::CanvasRenderRecord& r : m_Records)
            r.meshData = nullptr;
        m_Mesh->Release(kMemVertexData);
        SetGfxDevice(nullptr);
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    int MeshReferences() const { return m_Mesh->GetRefCount(); }

    MemoryBufferDevice m_Device;
    Material* m_Material = nullptr;
    SharedMeshData* m_Mesh = nullptr;
    UI::CanvasRenderRecord m_Records[2];
    UI::CanvasBatchInputs m_In;
    UI::CanvasBatchData m_Data;
};

TEST_F(CanvasGeometryChainTest, TheChainWritesBothRecordsIntoTheMappedBuffers)
{
    // The counter is shared across tests, so only its increase is compared: both records together
    // take one job.
    const int jobs = UI::GetCanvasGeometryCounters().jobsScheduled;
    UI::ScheduleCanvasBatchJobs(m_Data, m_In);
    UI::CompleteCanvasBatchJobs(m_Data);
    EXPECT_EQ(UI::GetCanvasGeometryCounters().jobsScheduled, jobs + 1);
    ASSERT_NE(m_Data.vertexBuffer, nullptr);
    const std::vector<uint8_t>& bytes = m_Device.Bytes(m_Data.vertexBuffer->buffer);
    ASSERT_EQ(bytes.size(), 8u * 60);
    std::vector<float> xs;
    for (int v = 0; v < 8; ++v)
    {
        float x;
        std::memcpy(&x, bytes.data() + v * 60, 4);
        xs.push_back(x);
    }
    EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3, 100, 101, 102, 103}));
    // Every reference the chain took is back.
    EXPECT_EQ(MeshReferences(), 1);
}

TEST_F(CanvasGeometryChainTest, AFailedMappingWritesNothingAndReleasesEveryReference)
{
    m_Device.failMapping = true;
    UI::ScheduleCanvasBatchJobs(m_Data, m_In);
    UI::CompleteCanvasBatchJobs(m_Data);
    const std::vector<uint8_t>& bytes = m_Device.Bytes(m_Data.vertexBuffer->buffer);
    // The buffer exists at its full size even though mapping failed, and still holds the zeros
    // from its resize. A written vertex would show, for example through its default normal z of
    // -1.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), uint8_t(0)), ptrdiff_t(bytes.size()));
    EXPECT_EQ(MeshReferences(), 1);
}

TEST_F(CanvasGeometryChainTest, ABufferStillHeldElsewhereIsReplacedAndOnlyGrows)
{
    UI::ScheduleCanvasBatchJobs(m_Data, m_In);
    UI::CompleteCanvasBatchJobs(m_Data);
    CanvasSharedBuffer* first = m_Data.vertexBuffer;
    // Sole holder: the same buffer, kept at its size for fewer vertices.
    m_In.recordCount = 1;
    // Four vertices need only 240 bytes, but the buffer already held is kept at 480 instead of
    // shrinking.
    m_In.vertexTotal = 4;
    m_In.indexTotal = 4;
    UI::ScheduleCanvasBatchJobs(m_Data, m_In);
    UI::CompleteCanvasBatchJobs(m_Data);
    EXPECT_EQ(m_Data.vertexBuffer, first);
    EXPECT_EQ(first->buffer->GetSize(), 8u * 60);
    // A camera's renderer of last frame still draws from it.
    first->AddRef();
    UI::ScheduleCanvasBatchJobs(m_Data, m_In);
    UI::CompleteCanvasBatchJobs(m_Data);
    EXPECT_NE(m_Data.vertexBuffer, first);
    EXPECT_EQ(m_Data.vertexBuffer->buffer->GetSize(), 4u * 60);
    // The batch data let go of the old buffer when it was replaced, so the test's reference is the
    // last one and releasing it deletes exactly one device buffer.
    const int deleted = m_Device.deleted;
    first->ReleaseReference();
    EXPECT_EQ(m_Device.deleted, deleted + 1);
}
} // namespace
