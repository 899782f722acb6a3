/*
 * Checks the processor side of the depth and motion-vector passes without a graphics device: how
 * entries are cut into jobs, which objects get a motion-vector draw, and which values that draw's
 * property sheet carries. The job tests compare returned ranges with literal numbers. The
 * selection test links hand-made nodes and records by index, so an entry can be traced back to its
 * table row. The last test feeds a node and an entry straight into the property setter, skipping
 * the selection.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/RenderLoops/DepthPass.h"
#include "Runtime/RenderLoops/MotionVectorPass.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
TEST(DepthPassJobs, EntriesSplitIntoEqualJobsWithTheRemainderLast)
{
    // Job count depends on entries as well as workers: with four workers 600 entries give three
    // jobs and 5000 give four. 601 becomes 200, 200 and 201, and an empty list still yields one
    // job of zero entries.
    struct Case
    {
        int entries;
        bool graphicsJobs;
        int workers;
        std::vector<std::pair<int, int>> ranges; // first, count
    } cases[] = {
        {600, true, 4, {{0, 200}, {200, 200}, {400, 200}}},
        {600, false, 4, {{0, 600}}},
        {601, true, 4, {{0, 200}, {200, 200}, {400, 201}}},
        {5000, true, 4, {{0, 1250}, {1250, 1250}, {2500, 1250}, {3750, 1250}}},
        {255, true, 4, {{0, 255}}},
        {0, true, 4, {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        DepthJobRange out[16];
        const int n = ComputeDepthPassJobRanges(c.entries, c.graphicsJobs, c.workers, out, 16);
        // Fatal, because the loop below indexes the expected ranges by n.
        ASSERT_EQ(n, int(c.ranges.size())) << c.entries;
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(out[i].first, c.ranges[size_t(i)].first) << c.entries << " job " << i;
            EXPECT_EQ(out[i].count, c.ranges[size_t(i)].second) << c.entries << " job " << i;
        }
    }
}

TEST(MotionVectorJobs, EntriesPerJobHaveAFloorOf128)
{
    int firsts[8], ends[8];
    EXPECT_EQ(ComputeMotionVectorJobRanges(100, 4, firsts, ends, 8), 1);
    // Ends are exclusive: the single job of 100 entries ends at 100, and the fourth job of 1000
    // ends at 1000.
    EXPECT_EQ(ends[0], 100);
    const int n = ComputeMotionVectorJobRanges(1000, 4, firsts, ends, 8);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(ends[0], 251);
    EXPECT_EQ(ends[3], 1000);
}

// Nodes of the motion-vector selection: mode, last-position data, moved.
TEST(MotionVectorEntries, OnlyMovingOrForcedObjectsGetAnEntry)
{
    struct Case
    {
        // Also selects the input: the set-up below compares this text to pick the offset within
        // the tolerance, so rewording that row changes what it tests.
        const char* what;
        int mode;
        bool lastPosition;
        bool moved;
        bool drawn;
    } cases[] = {
        {"camera motion only", 0, false, true, false},
        {"static, per-object motion", 1, false, false, false},
        {"moved, per-object motion", 1, false, true, true},
        {"moved within the tolerance", 1, false, false, false},
        {"static, forced", 2, false, false, true},
        {"skinned with last positions", 1, true, false, true},
    };
    RenderNodeQueue queue(kMemTempAlloc);
    dynamic_array<RenderObjectRecord> records(kMemTempAlloc);
    for (const Case& c : cases)
    {
        RenderNode node;
        std::memset(static_cast<void*>(&node), 0, sizeof node);
        // Both start equal, so the x offset below is the whole movement.
        node.worldMatrix = node.prevWorldMatrix = Matrix4x4f::identity;
        if (c.moved)
            node.worldMatrix.Get(0, 3) = 1.0f;
        else if (!std::strcmp(c.what, "moved within the tolerance"))
            node.worldMatrix.Get(0, 3) = 5e-6f;
        node.flags = uint32_t(c.mode) << kMotionVectorsShift | (c.lastPosition ? kSkinnedMotionVectorsBit : 0u);
        RenderObjectRecord r;
        std::memset(&r, 0, sizeof r);
        // Taken before the push, so it is the index the node is about to get and equals the case's
        // row.
        r.nodeIndex = uint32_t(queue.GetNodeCount());
        queue.GetNodeArray().push_back(node);
        records.push_back(r);
    }
    // Stand-ins for the built-in material and pass: never dereferenced here.
    auto* material = reinterpret_cast<SharedMaterialData*>(uintptr_t(0x1000));
    auto* pass = reinterpret_cast<ShaderLab::Pass*>(uintptr_t(0x2000));
    MotionVectorCameraData camera;
    camera.previousViewProjection.Get(0, 0) = 2.0f;
    dynamic_array<MotionVectorEntry> entries(kMemTempAlloc);
    BuildMotionVectorEntries(records, queue, material, nullptr, pass, 3, camera, entries);
    std::vector<int> drawn;
    for (const MotionVectorEntry& e : entries)
    {
        drawn.push_back(e.recordIndex);
        EXPECT_EQ(e.material, material);
        EXPECT_EQ(e.passIndex, 3);
        EXPECT_EQ(e.previousViewProjection.Get(0, 0), 2.0f);
    }
    std::vector<int> expected;
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        if (cases[i].drawn)
            expected.push_back(int(i));
    // Order counts too: rows 2, 4 and 5 must come out in that sequence.
    EXPECT_EQ(drawn, expected);
    queue.GetNodeArray().clear();
}

// A forced object (mode 2) reaches its draw with "_ForceNoMotion" 1, so its
// pass writes no motion although it is drawn; a moving one gets 0.
TEST(MotionVectorDraws, TheSheetTellsAForcedObjectFromAMovingOne)
{
    FastPropertyName::InitializeRegistry();
    struct Case
    {
        int mode;
        bool lastPosition;
        float forceNoMotion, hasLastPosition;
    } cases[] = {{1, false, 0, 0}, {2, false, 1, 0}, {1, true, 0, 1}};
    for (const Case& c : cases)
    {
        RenderNode node;
        std::memset(static_cast<void*>(&node), 0, sizeof node);
        node.flags = uint32_t(c.mode) << kMotionVectorsShift | (c.lastPosition ? kSkinnedMotionVectorsBit : 0u);
        MotionVectorEntry entry;
        std::memset(static_cast<void*>(&entry), 0, sizeof entry);
        // Row 0, column 3 of a column-major matrix is float 3 x 4 + 0 = 12, the element read back
        // at the end.
        entry.previousModel.Get(0, 3) = 7.0f;
        ShaderPropertySheet sheet(kMemTempAlloc);
        SetMotionVectorDrawProperties(sheet, node, entry);
        auto value = [&](const char* name) {
            const int index = sheet.FindProperty(PropertyNameToID(name), kShaderPropFloat);
            EXPECT_GE(index, 0) << name;
            // ASSERT cannot be used in a lambda that returns a value, so a missing property yields
            // a number no case expects.
            return index < 0 ? -100.0f : sheet.GetFloat(index);
        };
        EXPECT_EQ(value("_ForceNoMotion"), c.forceNoMotion) << c.mode;
        EXPECT_EQ(value("_HasLastPositionData"), c.hasLastPosition) << c.mode;
        EXPECT_EQ(value("_MotionVectorDepthBias"), -0.001f);
        const int m = sheet.FindMatrix(PropertyNameToID("_PreviousM"));
        ASSERT_GE(m, 0);
        EXPECT_EQ(static_cast<const float*>(sheet.GetValuePtr(m))[12], 7.0f);
    }
}
} // namespace
