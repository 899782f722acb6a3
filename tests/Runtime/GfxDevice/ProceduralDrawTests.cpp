// Procedural draws: the capability checks in front of the device and the
// statistics each draw adds.

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ProceduralDraw.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"

namespace
{
// Logs each procedural draw that gets past the capability checks, so an empty calls vector proves
// a draw was stopped before the device. Neither override forwards to its base, so the statistics
// the tests read are added outside them.
class ProceduralDevice : public RecordingGfxDevice
{
public:
    struct Call
    {
        // For a direct draw a and b hold the vertex and instance counts, for an indirect one the
        // buffer id and byte offset; the indirect flag tells which.
        int topology, a, b;
        bool indirect;
    };
    std::vector<Call> calls;
    void DrawNullGeometry(int topology, int vertexCount, int instanceCount) override
    {
        calls.push_back({topology, vertexCount, instanceCount, false});
    }
    void DrawNullGeometryIndirect(int topology, ComputeBufferID arguments, uint32_t byteOffset) override
    {
        calls.push_back({topology, int(arguments), int(byteOffset), true});
    }
};

class ProceduralDrawTest : public ::testing::Test
{
protected:
    // SetCaps overwrites state that outlives the test, so the whole struct is saved here and put
    // back in TearDown; otherwise later tests would run with changed capabilities.
    void SetUp() override { saved = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = saved; }
    void SetCaps(bool instancing, bool indirect)
    {
        GetGraphicsCaps().hasInstancing = instancing;
        GetGraphicsCaps().hasIndirectDraw = indirect;
    }
    GraphicsCaps saved;
};
} // namespace

TEST_F(ProceduralDrawTest, InstancedDrawsNeedInstancingButSingleOnesDoNot)
{
    SetCaps(false, false);
    ProceduralDevice device;
    LogCapture log;
    DrawProcedural(device, kPrimitiveTriangles, 6, 1);
    // Three instances without instancing are refused: one log line and no device call. Had the
    // draw been counted, the totals below would be 18 higher.
    DrawProcedural(device, kPrimitiveTriangles, 6, 3);
    EXPECT_EQ(log.Count("Can't do instanced Graphics.DrawProcedural"), 1u);
    ASSERT_EQ(device.calls.size(), 1u);
    EXPECT_EQ(device.calls[0].a, 6);
    EXPECT_EQ(device.calls[0].b, 1);

    SetCaps(true, false);
    DrawProcedural(device, kPrimitiveLines, 4, 5);
    ASSERT_EQ(device.calls.size(), 2u);
    EXPECT_EQ(device.calls[1].topology, kPrimitiveLines);
    const GfxDrawStats& s = device.GetFrameStats().draw;
    EXPECT_EQ(s.batches, 2);
    EXPECT_EQ(s.calls, 2);
    // Each accepted draw adds vertices times instances, 6 * 1 and then 4 * 5, to all three
    // counters, also for the line topology.
    EXPECT_EQ(s.triangles, 6 + 20);
    EXPECT_EQ(s.trianglesSent, 6 + 20);
    EXPECT_EQ(s.vertices, 6 + 20);
}

TEST_F(ProceduralDrawTest, IndirectDrawsNeedBothCapabilitiesAndABuffer)
{
    struct Case
    {
        bool instancing, indirect;
        ComputeBufferID buffer;
        const char* message; // null: drawn
    } cases[] = {{false, true, 7, "Can't do indirect Graphics.DrawProcedural"},
                 {true, false, 7, "Can't do indirect Graphics.DrawProcedural"},
                 {true, true, 0, "Graphics.DrawProcedural with invalid buffer"},
                 {true, true, 7, nullptr}};
    for (const Case& c : cases)
    {
        SetCaps(c.instancing, c.indirect);
        // A new device and log for each case keep one case's calls, statistics and messages out of
        // the next.
        ProceduralDevice device;
        LogCapture log;
        DrawProceduralIndirect(device, kPrimitiveTriangles, c.buffer, 16);
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u) << c.message;
            EXPECT_TRUE(device.calls.empty());
            EXPECT_EQ(device.GetFrameStats().draw.calls, 0);
            continue;
        }
        EXPECT_TRUE(log.Entries().empty());
        ASSERT_EQ(device.calls.size(), 1u);
        EXPECT_TRUE(device.calls[0].indirect);
        EXPECT_EQ(device.calls[0].a, 7);
        EXPECT_EQ(device.calls[0].b, 16);
        const GfxDrawStats& s = device.GetFrameStats().draw;
        // An indirect draw adds 1 to each counter, as the call carries only a buffer id and an
        // offset, no vertex or instance count.
        for (int32_t v : {s.batches, s.calls, s.triangles, s.trianglesSent, s.vertices})
            EXPECT_EQ(v, 1);
    }
}
