// The canvas's batching chain run on records, as the canvas hands them to
// the jobs: visibility in the gather, the sort's regrouping, the batch cuts
// (material, texture, clipping, 65536 vertices, placeholders), draw colours,
// mesh-data references and property sheets, and equal results with 0, 1 and
// 4 planned workers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Canvas/CanvasBatching.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Threads/JobQueue.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using UI::CanvasBatchData;
using UI::CanvasBatchInputs;
using UI::CanvasDrawRecord;
using UI::CanvasRenderRecord;

// The observer is a plain function pointer with no room for a target, so the records go into a
// global. Each run replaces its contents.
std::vector<CanvasDrawRecord> g_Draws;
void CaptureDraws(const UI::CanvasBatchJobData& job)
{
    g_Draws.assign(job.drawRecords.begin(), job.drawRecords.end());
}

// Each test builds records, runs the whole chain on them and looks at two outcomes: the batches
// left in m_Data and the draw records captured in g_Draws.
class CanvasBatchingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The registry outlives a single test in the same process, so it is created only when it
        // does not exist yet.
        if (!FastPropertyName::IsRegistryCreated())
            FastPropertyName::InitializeRegistry();
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Material::RegisterClass();
        FinishTestObjectWorld();
        // All records share this one mesh, so its count reveals any reference the chain fails to
        // give back. The fixture holds the single one it starts with.
        m_Mesh = NewWithLabel<SharedMeshData>(kMemVertexData, kMemVertexData);
        for (int i = 0; i < 4; ++i)
            m_Materials[i] = NewTestObject<Material>()->GetInstanceID();
        UI::SetCanvasJobDataObserver(&CaptureDraws);
        g_Draws.clear();
    }
    void TearDown() override
    {
        // Comes before the count is checked, because the batch data may still hold references to
        // the mesh from the last run.
        UI::ReleaseBatchData(m_Data);
        UI::SetCanvasJobDataObserver(nullptr);
        // Every reference the chain took came back.
        EXPECT_EQ(m_Mesh->GetRefCount(), 1);
        m_Mesh->Release(kMemVertexData);
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // A flat quad of one submesh; the vertex count tells elements apart.
    CanvasRenderRecord Quad(int material, TextureID texture, float x, float y, uint32_t vertices, float size = 10)
    {
        CanvasRenderRecord r;
        r.meshData = m_Mesh;
        r.drawCount = 1;
        // A negative index stands for an element without a material and gives ID 0.
        r.materialIDs[0] = material < 0 ? 0 : m_Materials[material];
        r.textureID = texture;
        r.submeshes[0].vertexCount = vertices;
        r.submeshes[0].indexCount = 6;
        // Minimum x, y, z, then maximum x, y, z: a quad at (5, 5) of size 10 runs from (5, 5, 0)
        // to (15, 15, 0).
        const float b[6] = {x, y, 0, x + size, y + size, 0};
        std::copy(b, b + 6, r.localBounds);
        // Has to follow the local bounds, from which the canvas bounds and edges are worked out.
        r.UpdateCanvasBounds();
        return r;
    }
    // The inputs are taken by value and the records only pointed to, which is fine because the
    // jobs are completed before this returns. m_Data carries over from one run to the next.
    void Run(const std::vector<CanvasRenderRecord>& records, CanvasBatchInputs in = CanvasBatchInputs())
    {
        in.records = records.data();
        in.recordCount = int32_t(records.size());
        UI::ScheduleCanvasBatchJobs(m_Data, in);
        UI::CompleteCanvasBatchJobs(m_Data);
    }
    // Vertex counts of each batch, group by group.
    std::vector<std::vector<uint32_t>> BatchVertices() const
    {
        std::vector<std::vector<uint32_t>> out;
        for (const UI::CanvasDrawGroup& g : m_Data.groups)
        {
            out.emplace_back();
            // A group's batches lie side by side from firstBatch on. A placeholder has none and
            // gives an empty list.
            for (int32_t b = 0; b < g.batchCount; ++b)
                out.back().push_back(m_Data.batches[size_t(g.firstBatch + b)].range.vertexCount);
        }
        return out;
    }
    std::vector<uint32_t> DrawOrder() const
    {
        std::vector<uint32_t> out;
        for (const CanvasDrawRecord& d : g_Draws)
            out.push_back(d.valid ? d.vertexCount : 0);
        return out;
    }

    SharedMeshData* m_Mesh = nullptr;
    int32_t m_Materials[4] = {};
    CanvasBatchData m_Data;
};

using Groups = std::vector<std::vector<uint32_t>>;

TEST_F(CanvasBatchingTest, OverlappingElementsShareABatchUnlessTheTextureChanges)
{
    // The quads cover 0..10 and 5..15 and differ in nothing that cuts a batch, so their 4 and 5
    // vertices join into 9.
    Run({Quad(0, 1, 0, 0, 4), Quad(0, 1, 5, 5, 5)});
    EXPECT_EQ(BatchVertices(), (Groups{{9}}));
    Run({Quad(0, 1, 0, 0, 4), Quad(0, 2, 5, 5, 5), Quad(0, 1, 2, 2, 6)});
    // The second texture sits above the first; the third overlaps both.
    EXPECT_EQ(BatchVertices(), (Groups{{4, 5, 6}}));
    EXPECT_EQ(DrawOrder(), (std::vector<uint32_t>{4, 5, 6}));
}

TEST_F(CanvasBatchingTest, ApartElementsRegroupButBarriersKeepTheirPlace)
{
    // A (M, T1), B (M, T2), C (M, T1) apart: A and C join.
    Run({Quad(0, 1, 0, 0, 4), Quad(0, 2, 100, 0, 5), Quad(0, 1, 200, 0, 6)});
    // Both batches stay in one group: a change of texture cuts the batch, a change of material the
    // group. The 10 is A's 4 plus C's 6.
    EXPECT_EQ(BatchVertices(), (Groups{{10, 5}}));
    EXPECT_EQ(DrawOrder(), (std::vector<uint32_t>{4, 6, 5}));

    // A rotated element between two flat ones of another material.
    CanvasRenderRecord rotated = Quad(1, 1, 100, 0, 5);
    // An element that is not flat acts as a barrier. The third quad touches neither of the others,
    // yet may not move ahead of it to join the first.
    rotated.flat = false;
    Run({Quad(0, 1, 0, 0, 4), rotated, Quad(0, 1, 200, 0, 6)});
    EXPECT_EQ(DrawOrder(), (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(m_Data.groups.size(), 3u);

    // A nested-canvas placeholder splits a run of one material into two groups.
    CanvasRenderRecord placeholder;
    placeholder.nestedCanvas = true;
    // The box 100..110 by 0..10, with two edges negated: low is (min x, min y, -max x, -max y),
    // high is (max x, max y, -min x, -min y). Two boxes then overlap when one's low is below the
    // other's high in all four places.
    const float low[4] = {100, 0, -110, -10}, high[4] = {110, 10, -100, 0};
    std::copy(low, low + 4, placeholder.lowEdges);
    std::copy(high, high + 4, placeholder.highEdges);
    Run({Quad(0, 1, 0, 0, 4), placeholder, Quad(0, 1, 200, 0, 6)});
    ASSERT_EQ(m_Data.groups.size(), 3u);
    EXPECT_EQ(m_Data.groups[1].nestedCanvas, 1);
    EXPECT_EQ(m_Data.groups[1].batchCount, 0);
    EXPECT_EQ(BatchVertices(), (Groups{{4}, {}, {6}}));
    EXPECT_FALSE(g_Draws[1].valid);
}

TEST_F(CanvasBatchingTest, TheGatherDropsWhatCannotDraw)
{
    // Each record fails for one reason and has its own vertex count, so a wrong survivor is named
    // by the number in the draw order.
    CanvasRenderRecord culled = Quad(0, 1, 0, 0, 5), clear = Quad(0, 1, 0, 0, 6), faded = Quad(0, 1, 0, 0, 7),
                       noMaterial = Quad(-1, 1, 0, 0, 8), noMesh = Quad(0, 1, 0, 0, 9), extentless = Quad(0, 1, 3, 3, 10, 0),
                       infinite = Quad(0, 1, 0, 0, 11);
    culled.cull = true;
    clear.color[3] = 0;
    faded.inheritedAlpha = 0;
    noMesh.meshData = nullptr;
    // The maximum x is kept both in the bounds and in the edges. Both are changed by hand, as
    // UpdateCanvasBounds has already run.
    infinite.canvasBounds[3] = INFINITY;
    infinite.highEdges[0] = INFINITY;
    const std::vector<CanvasRenderRecord> records = {Quad(0, 1, 0, 0, 4), culled, clear, faded, noMaterial,
                                                     noMesh, extentless, infinite};
    Run(records);
    EXPECT_EQ(DrawOrder(), (std::vector<uint32_t>{4}));

    // World space keeps the extentless element.
    CanvasBatchInputs world;
    // Lets the element of size 0 through again. The others are still dropped for their own
    // reasons, so just the 10 comes back.
    world.cullEmpty = false;
    Run(records, world);
    EXPECT_EQ(DrawOrder(), (std::vector<uint32_t>{4, 10}));
}

TEST_F(CanvasBatchingTest, ABatchStopsShortOf65536Vertices)
{
    std::vector<CanvasRenderRecord> records;
    for (int i = 0; i < 70; ++i)
        records.push_back(Quad(0, 1, float(i % 10), float(i / 10), 1000));
    Run(records);
    // 16-bit indices reach 65536 vertices. 65 quads of 1000 fit and a 66th would make 66000, so
    // the last five start a new batch.
    ASSERT_EQ(BatchVertices(), (Groups{{65000, 5000}}));
    EXPECT_EQ(m_Data.batches[1].range.baseVertex, 65000u);
    // Index bytes of the 65 quads before it: 65 * 6 indices * 2 bytes = 780.
    EXPECT_EQ(m_Data.batches[1].range.firstIndexByte, 65u * 6 * 2);
    EXPECT_EQ(g_Draws[65].batchBaseVertex, 65000u);
}

TEST_F(CanvasBatchingTest, ClipRectsWithinAMillionthShareABatch)
{
    // One difference lies below a millionth and one above it. The quads match in everything else,
    // so the clip rectangle alone decides.
    for (const auto& [delta, batches] : {std::pair<float, size_t>{1e-7f, 1}, {1e-5f, 2}})
    {
        CanvasRenderRecord a = Quad(0, 1, 0, 0, 4), b = Quad(0, 1, 100, 0, 5);
        a.clipping = b.clipping = true;
        a.clipRect[2] = b.clipRect[2] = 50;
        b.clipRect[0] = delta;
        Run({a, b});
        EXPECT_EQ(size_t(m_Data.usedBatches), batches) << delta;
    }
}

TEST_F(CanvasBatchingTest, DrawColoursMultiplyTheCanvasAndConvertInLinearSpace)
{
    CanvasRenderRecord grey = Quad(0, 1, 0, 0, 4);
    grey.color[0] = grey.color[1] = grey.color[2] = 0.5f;
    grey.inheritedAlpha = 0.5f;
    CanvasBatchInputs linear;
    linear.linearColorSpace = true;
    Run({grey}, linear);
    ASSERT_EQ(g_Draws.size(), 1u);
    EXPECT_NEAR(g_Draws[0].color[0], 0.214f, 0.001f);
    EXPECT_FLOAT_EQ(g_Draws[0].color[3], 0.5f); // alpha is never converted

    CanvasBatchInputs gamma;
    // 0.5 * 255 is 127.5 and rounds to 128, so the canvas alpha is about 0.502 and the final
    // alpha, after the inherited 0.5, about 0.251.
    gamma.groupAlpha = 0.5f;
    Run({grey}, gamma);
    EXPECT_FLOAT_EQ(g_Draws[0].color[0], 0.5f);
    // The canvas alpha goes through a byte: 128 / 255.
    EXPECT_FLOAT_EQ(g_Draws[0].color[3], 128.0f / 255.0f * 0.5f);
}

TEST_F(CanvasBatchingTest, SheetsAreReusedOnlyWhenNobodyElseHoldsThem)
{
    const std::vector<CanvasRenderRecord> records = {Quad(0, 1, 0, 0, 4), Quad(1, 1, 100, 0, 5)};
    Run(records);
    // Two materials make two batches, and each batch takes a sheet of its own.
    ASSERT_EQ(m_Data.sheetPool.size(), 2u);
    ShaderPropertySheet* held = m_Data.batches[0].sheet;
    held->AddRef(); // a renderer on the render thread still draws with it
    Run(records);
    // One of the two sheets is still held and must not be overwritten, so the second run reuses
    // the free one and adds a third.
    EXPECT_EQ(m_Data.sheetPool.size(), 3u);
    EXPECT_NE(m_Data.batches[0].sheet, held);
    held->Release(kMemShader);
    Run(records);
    // With the extra reference gone all three are free, and two batches need no new one.
    EXPECT_EQ(m_Data.sheetPool.size(), 3u);
}

TEST_F(CanvasBatchingTest, ZeroOneAndFourWorkersAgree)
{
    // Enough records for several gather chunks, in three materials and four
    // textures, some overlapping.
    std::vector<CanvasRenderRecord> records;
    // The steps of 37 and 11 scatter quads of size 12 over an area of 900 by 700, so some overlap
    // and the sort has real order to keep.
    for (int i = 0; i < 3000; ++i)
        records.push_back(Quad(i % 3, TextureID(1 + i % 4), float((i * 37) % 900), float((i * 11) % 700),
                               uint32_t(4 + i % 5), 12));
    std::vector<std::vector<uint32_t>> draws;
    std::vector<Groups> shapes;
    // The queue must exist before workers are planned and stay until the last run is completed.
    CreateJobQueue();
    for (int workers : {0, 1, 4})
    {
        CanvasBatchInputs in;
        in.workers = workers;
        Run(records, in);
        draws.push_back(DrawOrder());
        shapes.push_back(BatchVertices());
    }
    DestroyJobQueue();
    // The run with 0 workers is the yardstick. The order must match exactly, since splitting the
    // gather into chunks may not change what lies on top.
    EXPECT_EQ(draws[0], draws[1]);
    EXPECT_EQ(draws[0], draws[2]);
    EXPECT_EQ(shapes[0], shapes[1]);
    EXPECT_EQ(shapes[0], shapes[2]);
    // Guards against agreement on too little: no record may be lost in any run.
    EXPECT_EQ(draws[0].size(), records.size());
}

TEST(CanvasGatherChunksTest, ChunksFollowWorkersAndRecords)
{
    struct Case
    {
        int32_t records, workers, chunks;
    };
    // 5000 records give 4 chunks for one worker and 5 for four, so both numbers limit the count.
    // No workers, few records or none at all still give one chunk.
    for (const Case& c : {Case{5000, 0, 1}, Case{100, 4, 1}, Case{5000, 1, 4}, Case{5000, 4, 5}, Case{100000, 8, 16},
                          Case{0, 4, 1}})
        EXPECT_EQ(UI::CanvasGatherChunkCount(c.records, c.workers), c.chunks) << c.records << " " << c.workers;
}

TEST(CanvasGammaTest, ChannelsConvertByTheSrgbRule)
{
    // Dark values lie on the straight part of the sRGB curve: 0.04 becomes about 0.0031.
    EXPECT_FLOAT_EQ(UI::CanvasGammaToLinear(0.04f), 0.04f / 12.92f);
    EXPECT_NEAR(UI::CanvasGammaToLinear(0.5f), 0.214f, 0.001f);
    EXPECT_EQ(UI::CanvasGammaToLinear(1.0f), 1.0f);
    // Above 1 the curve is a plain power of 2.2, so 2 becomes about 4.59 and bright colours are
    // not clamped.
    EXPECT_FLOAT_EQ(UI::CanvasGammaToLinear(2.0f), std::pow(2.0f, 2.2f));
}
} // namespace
