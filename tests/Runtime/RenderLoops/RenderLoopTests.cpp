/*
 * Exercises the forward render loop's choices: which passes, lights and nodes take part, how work
 * is split into jobs, how entries are ordered and what joins a batch. Most tests run a table of
 * cases or a seeded random scene and compare the result with a plain reference. The chain starts
 * at SortRenderObjects, checked against std::sort; it then serves with ForwardOpaqueOrder as the
 * reference for the scheduled sorts. SortFrames replays frames against one ForwardSortHistory, so
 * there the order of calls matters. The last tests watch callbacks and recording devices through
 * globals, which must be set or reset before the calls that use them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/RenderLoops/DrawBatcher.h"
#include "Runtime/RenderLoops/ForwardRenderLoop.h"
#include "Runtime/RenderLoops/RenderNodeRoutines.h"
#include "Runtime/RenderLoops/RenderObjectSorting.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"

namespace
{
// The seed depends on n alone, so a given shape and size gives the same input on each run and a
// failure can be repeated. A name that matches none of the four falls through to the organ pipe,
// so a misspelt shape is not reported.
std::vector<int> Shape(const char* shape, int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    std::mt19937 random(1234u + unsigned(n));
    for (int i = 0; i < n; ++i)
    {
        // Random values stay below 1000, so the 20000-element input is bound to hold duplicates.
        // Descending runs from n down to 1, and the pipe for n = 6 is 0 1 2 3 2 1.
        if (!std::strcmp(shape, "random"))
            v[size_t(i)] = int(random() % 1000u);
        else if (!std::strcmp(shape, "ascending"))
            v[size_t(i)] = i;
        else if (!std::strcmp(shape, "descending"))
            v[size_t(i)] = n - i;
        else if (!std::strcmp(shape, "equal"))
            v[size_t(i)] = 7;
        else // organ pipe: defeats a median-of-three pivot
            v[size_t(i)] = i < n / 2 ? i : n - i;
    }
    return v;
}

TEST(RenderObjectSort, OrdersEveryShapeAndSizeLikeAReferenceSort)
{
    const char* shapes[] = {"random", "ascending", "descending", "equal", "pipe"};
    // 0 hands the sort two equal pointers. 31 and 32 lie on either side of the length at which
    // partitioning begins, which the next test pins down.
    const int sizes[] = {0, 1, 2, 3, 31, 32, 33, 65, 66, 1000, 20000};
    for (const char* shape : shapes)
        for (int n : sizes)
        {
            // The copy for `expected` is taken before sorting, so both sorts start from the same
            // input. The elements are plain ints, so equal values cannot be told apart and an
            // unstable sort still matches std::sort exactly.
            std::vector<int> v = Shape(shape, n), expected = v;
            std::sort(expected.begin(), expected.end());
            SortRenderObjects(v.data(), v.data() + v.size(), [](int a, int b) { return a < b; });
            EXPECT_EQ(v, expected) << shape << " " << n;
        }
}

TEST(RenderObjectSort, ShortRangesAreInsertionSortedAndLongOnesPartitioned)
{
    for (int n : {31, 32})
    {
        std::vector<int> v = Shape("random", n);
        // The optional last argument of SortRenderObjects counts partition steps. It has to stay 0
        // for 31 elements and rise above 0 for 32, so moving the cutoff means changing this test
        // as well.
        int partitions = 0;
        SortRenderObjects(
            v.data(), v.data() + v.size(), [](int a, int b) { return a < b; }, &partitions);
        EXPECT_EQ(partitions > 0, n > 31) << n;
    }
}

TEST(ForwardJobs, EntriesSplitOverTheWorkersWithAFloorPerJob)
{
    // The expected ranges fit a job size of entries / workers + 1 with a floor of 128. 1000
    // entries on 4 workers give 251 a job and 247 for the last; 200 on 4 would give 51, so the
    // floor applies and two jobs are enough. No entries still give one empty range.
    struct Case
    {
        int entries;
        bool grab, graphicsJobs;
        int workers;
        std::vector<std::pair<int, int>> ranges;
    } cases[] = {
        {200, false, true, 4, {{0, 128}, {128, 200}}},
        {1000, false, true, 4, {{0, 251}, {251, 502}, {502, 753}, {753, 1000}}},
        // A grab pass reads what earlier entries drew: one job in order.
        {200, true, true, 4, {{0, 200}}},
        {200, false, false, 4, {{0, 200}}},
        {0, false, true, 4, {{0, 0}}},
        // More workers than the loop keeps on its stack: one range each.
        {4000, false, true, 20, {}},
    };
    for (Case& c : cases)
    {
        // An empty list stands for ranges worked out here: 4000 / 20 + 1 = 201 entries a job, the
        // last one cut to 3819..4000. The case with no entries lists {0, 0} explicitly, so it does
        // not land here.
        if (c.ranges.empty())
            for (int k = 0; k < 20; ++k)
                c.ranges.push_back({k * 201, std::min(4000, (k + 1) * 201)});
        ForwardJobRange out[32];
        const int n = ComputeForwardJobRanges(c.entries, c.grab, c.graphicsJobs, c.workers, out, 32);
        // Must be an ASSERT: the loop below indexes c.ranges up to n, which would run past its end
        // if more ranges came back than expected.
        ASSERT_EQ(n, int(c.ranges.size())) << c.entries << " " << c.grab;
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ(out[i].first, c.ranges[size_t(i)].first) << c.entries;
            EXPECT_EQ(out[i].end, c.ranges[size_t(i)].second) << c.entries;
        }
    }
}

// A spot or point light gets a shadow entry only when its reach along the
// view (its view distance less its range) is inside the shadow distance;
// a directional light always reaches.
TEST(ForwardShadowLights, ALightBeyondTheShadowDistanceGetsNoEntry)
{
    // The camera at the origin looking down +z: view distance is z.
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    // Camera space looks down -z, so flipping the z row maps a light at world z = 60 to camera z =
    // -60, a view distance of 60.
    worldToCamera.Get(2, 2) = -1.0f;
    struct Case
    {
        // 0 is a spot light, 1 a directional and 2 a point light, as the rows show. For the light
        // at z = -20 the reach is -20 - 5 = -25, which is below 50, so being behind the camera
        // does not rule a light out here.
        int type;
        float z, range, shadowDistance;
        bool reaches;
    } cases[] = {
        {0, 60, 15, 50, true},   // 45 is inside 50
        {0, 65, 15, 50, true},   // exactly at the distance
        {0, 66, 15, 50, false},  // 51 is beyond
        {2, 80, 10, 50, false},  // a point light alike
        {2, -20, 5, 50, true},   // behind the camera
        {1, 500, 0, 50, true},   // directional
    };
    for (const Case& c : cases)
    {
        ForwardShadowLightInfo info;
        info.castsShadows = true;
        info.lightType = c.type;
        info.position[2] = c.z;
        info.range = c.range;
        EXPECT_EQ(ForwardLightReachesShadowDistance(info, worldToCamera, c.shadowDistance), c.reaches)
            << c.type << " at " << c.z;
    }
}

TEST(ForwardPasses, LightModesMatchTheObjectsLighting)
{
    using namespace ShaderLab;
    // Always passes are usable with either kind of lighting. ForwardBase is for objects that are
    // not vertex lit, and ForwardAdd also needs at least one additive light. The three vertex
    // modes exclude one another: plain without a lightmap, LM with a lightmap that is not RGBM,
    // LMRGBM with one that is.
    struct Case
    {
        int mode;
        uint32_t objectFlags;
        int additiveLights;
        bool rgbm;
        bool usable;
    } cases[] = {
        {kLightModeAlways, 0, 0, false, true},
        {kLightModeForwardBase, 0, 0, false, true},
        {kLightModeForwardAdd, 0, 0, false, false},
        {kLightModeForwardAdd, 0, 2, false, true},
        {kLightModeVertex, 0, 0, false, false},
        {kLightModeAlways, kObjectVertexLit, 0, false, true},
        {kLightModeVertex, kObjectVertexLit, 0, false, true},
        {kLightModeVertex, kObjectVertexLit | kObjectLightmapped, 0, false, false},
        {kLightModeVertexLM, kObjectVertexLit | kObjectLightmapped, 0, false, true},
        {kLightModeVertexLM, kObjectVertexLit | kObjectLightmapped, 0, true, false},
        {kLightModeVertexLMRGBM, kObjectVertexLit | kObjectLightmapped, 0, true, true},
        {kLightModeForwardBase, kObjectVertexLit, 0, false, false},
        {kLightModeShadowCaster, 0, 0, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsForwardPassUsable(c.mode, c.objectFlags, c.additiveLights, c.rgbm), c.usable)
            << c.mode << " " << c.objectFlags << " " << c.additiveLights << " " << c.rgbm;
}

// Four objects with one entry each, where object i uses record i and node i, so the indices in a
// sorted result name the objects directly. The context points into the fixture's own arrays; a
// copied fixture would still sort by the original's records and nodes.
struct SortFixture
{
    RenderNode nodes[4];
    RenderObjectRecord records[4];
    ForwardPassEntry entries[4];
    RenderSortContext context;

    SortFixture()
    {
        // With everything zeroed, two objects differ just in the fields a test sets, so an earlier
        // sort step cannot decide the order by leftover memory.
        std::memset(static_cast<void*>(nodes), 0, sizeof nodes);
        std::memset(static_cast<void*>(records), 0, sizeof records);
        for (uint32_t i = 0; i < 4; ++i)
        {
            records[i].nodeIndex = i;
            entries[i] = ForwardPassEntry{nullptr, i, kPassEntryFirstPass};
        }
        context.records = records;
        context.nodes = nodes;
    }
    // Sorts the fixture's entries in place, so a second call starts from the order the first one
    // left.
    std::vector<uint32_t> Sorted(bool opaque)
    {
        if (opaque)
            SortRenderObjects(entries, entries + 4, ForwardOpaqueOrder{&context});
        else
            SortRenderObjects(entries, entries + 4, ForwardTransparentOrder{&context});
        std::vector<uint32_t> order;
        for (const ForwardPassEntry& e : entries)
            order.push_back(e.objectIndex);
        return order;
    }
};

TEST(ForwardOrders, OpaqueGoesByQueueThenNearestFirst)
{
    // Sort distances are negative squared distances.
    SortFixture f;
    // Object 2 wins by its queue 1000 although it lies farther away than 0 and 1. Within queue
    // 2000 the distances -1, -400 and -1e6 then give 1, 0, 3.
    const int queues[4] = {2000, 2000, 1000, 2000};
    const float distances[4] = {-400.0f, -1.0f, -9000.0f, -1e6f};
    for (int i = 0; i < 4; ++i)
    {
        f.records[i].renderQueue = int16_t(queues[i]);
        f.records[i].sortDistance = distances[i];
    }
    f.context.frontToBack = true;
    EXPECT_EQ(f.Sorted(true), (std::vector<uint32_t>{2, 1, 0, 3}));
    // Layering comes before the queue.
    for (int i = 0; i < 3; ++i)
        f.nodes[i].layeringKey = 1;
    // Objects 0 to 2 now have key 1 and object 3 still has 0. The lower key comes first, even
    // though object 3 is the farthest and object 2 has a lower queue.
    EXPECT_EQ(f.Sorted(true).front(), 3u);
}

// The scheduled opaque sort (keys copied out of records and nodes first)
// gives exactly the order of ForwardOpaqueOrder over many ties: layers,
// queues, passes, static batches, lightmaps, materials, distances.
TEST(ForwardOrders, ScheduledOpaqueSortMatchesTheOrder)
{
    const int n = 600;
    std::mt19937 rng(80);
    // Yields 0 to m - 1. The small ranges used below make many objects agree on several steps, so
    // the later steps of the order decide often.
    auto pick = [&](int m) { return int(rng() % uint32_t(m)); };
    std::vector<RenderNode> nodes(n);
    std::vector<RenderObjectRecord> records(n);
    std::memset(static_cast<void*>(nodes.data()), 0, sizeof(RenderNode) * n);
    std::memset(static_cast<void*>(records.data()), 0, sizeof(RenderObjectRecord) * n);
    std::vector<ForwardPassEntry> entries;
    for (int i = 0; i < n; ++i)
    {
        RenderNode& node = nodes[size_t(i)];
        node.layeringKey = uint32_t(pick(2));
        node.lightmapIndex = uint16_t(pick(3));
        node.lightmapIndexDynamic = uint16_t(pick(2));
        // About one node in four belongs to a static batch, with a count of 1 or 2. A count of 0
        // means no batch, whatever firstSubMesh says.
        node.staticBatchInfo.subMeshCount = uint16_t(pick(4) == 0 ? 1 + pick(2) : 0);
        node.staticBatchInfo.firstSubMesh = uint16_t(pick(3));
        node.reserved2 = uint32_t(pick(3));
        RenderObjectRecord& r = records[size_t(i)];
        r.nodeIndex = uint32_t(i);
        r.renderQueue = int16_t(pick(2) == 0 ? 2000 : 2450);
        // One key in five has its top bit set, where a signed comparison would order it
        // differently from an unsigned one. Such keys do occur: the record list test below expects
        // a material ID of -42 to become uint32_t(-42).
        r.materialSortKey = pick(5) == 0 ? 0x80000000u + uint32_t(pick(3)) : uint32_t(pick(4));
        // The fixed -1 adds ties across materials, and a pick of 0 gives -0.0f, which compares
        // equal to 0.0f but has different bits.
        r.sortDistance = pick(6) == 0 ? -1.0f : -float(pick(50)) * 3.5f;
        r.batchKey = uint32_t(pick(3));
        const int passes = 1 + pick(2);
        for (int p = 0; p < passes; ++p)
            entries.push_back(ForwardPassEntry{nullptr, uint32_t(i), uint32_t(p) | (p == 0 ? kPassEntryFirstPass : 0u)});
    }
    // The entries were made in object order, so without the shuffle the input would already agree
    // with an order that falls back on the object index.
    std::shuffle(entries.begin(), entries.end(), rng);
    for (bool frontToBack : {false, true})
    {
        RenderSortContext context;
        context.records = records.data();
        context.nodes = nodes.data();
        context.frontToBack = frontToBack;
        std::vector<ForwardPassEntry> expected = entries, scheduled = entries;
        SortRenderObjects(expected.data(), expected.data() + expected.size(), ForwardOpaqueOrder{&context});
        // The sort may still be running until SyncJobFence returns, so `scheduled`, the records
        // and the nodes must stay alive and untouched up to that call. `none` is an empty fence:
        // the sort has nothing to wait for.
        JobFence fence, none;
        ScheduleForwardSort(fence, none, scheduled.data(), int(scheduled.size()), context, true);
        SyncJobFence(fence);
        // Comparing position by position is valid only if ForwardOpaqueOrder leaves no two
        // different entries tied, since an unstable sort could place tied ones either way. Object
        // index and flags together identify an entry here, because the flags carry the pass
        // number.
        for (size_t i = 0; i < entries.size(); ++i)
            ASSERT_TRUE(expected[i].objectIndex == scheduled[i].objectIndex && expected[i].flags == scheduled[i].flags)
                << "frontToBack " << frontToBack << " at " << i;
    }
}

// Without static batches the opaque sort packs each step into one key; the
// order must stay ForwardOpaqueOrder's for every spread of values: a few
// values per step (the key holds them), signed zeros and negative distances,
// steps too wide for one key, and NaN distances (both of the last go back to
// the comparison sort).
TEST(ForwardOrders, PackedOpaqueSortMatchesTheOrder)
{
    struct Case
    {
        const char* name;
        std::vector<float> distances;
        bool wide;
    };
    // Ordinary float comparisons with a NaN are all false, so the result can depend on the input
    // order and on the steps the sort takes. The scheduled sort still has to match the comparison
    // sort entry for entry from the same input.
    const float nan = std::nanf("");
    const Case cases[] = {{"narrow", {0.0f, 20.0f, 20.5f, 26.0f}, false},
                          {"signed", {0.0f, -0.0f, -3.0f, -20.5f, 5.0f}, false},
                          {"wide", {0.0f, -0.0f, 1e-30f, -1e30f, 26.0f}, true},
                          {"nan", {1.0f, nan, 2.0f}, false}};
    for (const Case& c : cases)
        for (int n : {2, 40, 923})
        {
            std::mt19937 rng(uint32_t(n) * 7u + uint32_t(c.distances.size()));
            auto pick = [&](int m) { return int(rng() % uint32_t(m)); };
            std::vector<RenderNode> nodes(static_cast<size_t>(n));
            std::vector<RenderObjectRecord> records(static_cast<size_t>(n));
            std::memset(static_cast<void*>(nodes.data()), 0, sizeof(RenderNode) * size_t(n));
            std::memset(static_cast<void*>(records.data()), 0, sizeof(RenderObjectRecord) * size_t(n));
            std::vector<ForwardPassEntry> entries;
            for (int i = 0; i < n; ++i)
            {
                RenderNode& node = nodes[size_t(i)];
                // In the wide case the layering and material keys are full 32-bit random values,
                // lightmap indices reach 0xFFFF and some queues are negative. Otherwise a step
                // takes at most ten different values here.
                node.layeringKey = c.wide ? rng() : uint32_t(pick(2));
                node.lightmapIndex = uint16_t(c.wide && pick(2) == 0 ? 0xFFFF : 0);
                node.lightmapIndexDynamic = uint16_t(pick(2));
                node.reserved2 = uint32_t(pick(3));
                RenderObjectRecord& r = records[size_t(i)];
                r.nodeIndex = uint32_t(i);
                r.renderQueue = int16_t(c.wide && pick(3) == 0 ? -5 : 2000 + pick(2));
                r.materialSortKey = c.wide ? rng() : uint32_t(pick(10));
                r.sortDistance = c.distances[size_t(pick(int(c.distances.size())))];
                r.batchKey = uint32_t(pick(3));
                const int passes = 1 + pick(2);
                for (int p = 0; p < passes; ++p)
                    entries.push_back(
                        ForwardPassEntry{nullptr, uint32_t(i), uint32_t(p) | (p == 0 ? kPassEntryFirstPass : 0u)});
            }
            // Shuffled, and in object order as the forward loop lists them
            // (the packed sort then leaves the object step out).
            std::vector<ForwardPassEntry> shuffled = entries;
            std::shuffle(shuffled.begin(), shuffled.end(), rng);
            // Tests 0 and 1 use the shuffled input, 2 and 3 the object order; the odd ones sort
            // front to back.
            for (int test = 0; test < 4; ++test)
            {
                const std::vector<ForwardPassEntry>* input = test < 2 ? &shuffled : &entries;
                const bool frontToBack = test % 2 == 1;
                RenderSortContext context;
                context.records = records.data();
                context.nodes = nodes.data();
                context.frontToBack = frontToBack;
                std::vector<ForwardPassEntry> expected = *input, scheduled = *input;
                SortRenderObjects(expected.data(), expected.data() + expected.size(), ForwardOpaqueOrder{&context});
                JobFence fence, none;
                ScheduleForwardSort(fence, none, scheduled.data(), int(scheduled.size()), context, true);
                SyncJobFence(fence);
                for (size_t i = 0; i < entries.size(); ++i)
                    ASSERT_TRUE(expected[i].objectIndex == scheduled[i].objectIndex &&
                                expected[i].flags == scheduled[i].flags)
                        << c.name << " n " << n << " frontToBack " << frontToBack << " shuffled "
                        << (input == &shuffled) << " at " << i;
            }
        }
}

// A camera's opaque sort keeps its last order and tries it on the next
// frame. Whatever changes between two frames, each frame's order must be
// the one ForwardOpaqueOrder gives: unchanged frames, objects moving with
// and without passing others, the camera moving, materials, lightmaps and
// layers changing, objects and passes coming and going, the input arriving
// in another order, ties, signed zeros, static batches, NaN distances and
// the sort direction.
struct SortFrames
{
    std::vector<RenderNode> nodes;
    // An object's index is its place in `records` and `nodes` alike. Entries and nodeIndex hold
    // that index, so both vectors grow together in Add.
    std::vector<RenderObjectRecord> records;
    std::vector<ForwardPassEntry> entries;
    bool frontToBack = true;
    // Each frame's nodes come from a fill of their own; `kept`: every node
    // is unchanged from the last frame's fill.
    uint64_t serial = 0;
    bool kept = false;

    explicit SortFrames(int n)
    {
        // The seed is fixed, so two SortFrames of the same size hold the same scene. The kept
        // output test needs that: it takes an output from one scene and plants it in another.
        std::mt19937 rng(153);
        // Distances are multiples of 4 from 0 to -156 and there are four materials, so a scene of
        // 60 objects has many ties. About a third of the objects get a second pass.
        for (int i = 0; i < n; ++i)
            Add(float(-int(rng() % 40u) * 4), rng() % 3u == 0 ? 2 : 1, uint32_t(rng() % 4u));
    }
    void Add(float distance, int passes, uint32_t material)
    {
        const uint32_t i = uint32_t(records.size());
        RenderNode node;
        std::memset(static_cast<void*>(&node), 0, sizeof node);
        node.reserved2 = i % 3u;
        nodes.push_back(node);
        RenderObjectRecord r;
        std::memset(static_cast<void*>(&r), 0, sizeof r);
        r.nodeIndex = i;
        r.renderQueue = 2000;
        r.materialSortKey = material;
        r.sortDistance = distance;
        records.push_back(r);
        for (int p = 0; p < passes; ++p)
            entries.push_back(ForwardPassEntry{nullptr, i, uint32_t(p) | (p == 0 ? kPassEntryFirstPass : 0u)});
    }
    // Object k of the first ones (small scenes have fewer).
    size_t Pick(size_t k) const { return k % records.size(); }
    // Drops an object's records' entries (its record stays, unused).
    void Remove(uint32_t object)
    {
        // Taking the record out as well would shift the index of each later object, and the
        // entries and nodeIndex values that refer to them would point at the wrong ones.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const ForwardPassEntry& e) { return e.objectIndex == object; }),
                      entries.end());
    }
    // One frame through the scheduled sort with `history`; false when it
    // differs from the comparison sort anywhere.
    bool Frame(ForwardSortHistory& history, std::vector<ForwardPassEntry>* out = nullptr)
    {
        RenderSortContext context;
        context.records = records.data();
        context.nodes = nodes.data();
        context.frontToBack = frontToBack;
        // The caller owns the history, so successive calls with the same one act as successive
        // frames, and a new one starts without a kept order.
        context.history = &history;
        context.recordCount = int(records.size());
        // Must be read before the next line raises `serial`: it names the last frame's fill, while
        // `fill` gets a new number. On the first frame `serial` is 0, so even with `kept` set the
        // value is 0, the same as for nodes that were not kept. On the second it is 1 and `fill`
        // becomes 2.
        context.keptFromFill = kept ? serial : 0;
        context.fill = ++serial;
        std::vector<ForwardPassEntry> expected = entries, scheduled = entries;
        SortRenderObjects(expected.data(), expected.data() + expected.size(), ForwardOpaqueOrder{&context});
        JobFence fence, none;
        ScheduleForwardSort(fence, none, scheduled.data(), int(scheduled.size()), context, true);
        SyncJobFence(fence);
        // Handed out before the comparison, so a caller gets the order even when Frame returns
        // false. The kept output test relies on this.
        if (out != nullptr)
            *out = scheduled;
        for (size_t i = 0; i < expected.size(); ++i)
            if (expected[i].objectIndex != scheduled[i].objectIndex || expected[i].flags != scheduled[i].flags)
                return false;
        return true;
    }
};

TEST(ForwardOrders, AKeptOrderFollowsEveryChangeBetweenFrames)
{
    struct Case
    {
        const char* name;
        void (*change)(SortFrames&);
        // The change is to nodes: their queue keeps none of them.
        bool nodes = false;
    };
    const Case cases[] = {
        {"unchanged", [](SortFrames&) {}},
        {"moved past others", [](SortFrames& f) { f.records[f.Pick(7)].sortDistance = -1.0f; }},
        {"moved in its place", [](SortFrames& f) { f.records[f.Pick(7)].sortDistance -= 0.01f; }},
        {"camera moved",
         [](SortFrames& f)
         {
             // 37 and 41 have no common factor, so the first 41 objects get 41 different distances
             // (0, -37, -33 and so on) and the order is thoroughly changed. From object 41 on the
             // values repeat and give ties.
             for (size_t i = 0; i < f.records.size(); ++i)
                 f.records[i].sortDistance = -float((i * 37) % 41);
         }},
        {"material changed", [](SortFrames& f) { f.records[f.Pick(3)].materialSortKey = 0x80000001u; }},
        {"lightmap changed", [](SortFrames& f) { f.nodes[f.Pick(5)].lightmapIndex = 2; }, true},
        {"layer changed", [](SortFrames& f) { f.nodes[f.Pick(9)].layeringKey = 1; }, true},
        {"object added", [](SortFrames& f) { f.Add(-2.0f, 1, 1); }, true},
        {"object removed", [](SortFrames& f) { f.Remove(uint32_t(f.Pick(4))); }},
        {"one removed one added",
         [](SortFrames& f)
         {
             // The number of objects with entries stays the same, so a comparison of object counts
             // would not notice this change.
             f.Remove(uint32_t(f.Pick(4)));
             f.Add(-6.0f, 1, 2);
         },
         true},
        {"pass added",
         [](SortFrames& f)
         {
             // Gives the first entry's object a further entry with pass number 1. If it already
             // had a second pass, two entries now share index and flags, and Frame accepts them in
             // either order.
             f.entries.insert(f.entries.begin() + 1, ForwardPassEntry{nullptr, f.entries[0].objectIndex, 1u});
             f.Remove(uint32_t(f.Pick(8)));
         }},
        {"input reordered", [](SortFrames& f) { std::reverse(f.entries.begin(), f.entries.end()); }},
        {"equal keys",
         [](SortFrames& f)
         {
             // With one common distance and one common queue, the order rests entirely on the
             // remaining steps.
             for (RenderObjectRecord& r : f.records)
                 r.sortDistance = -8.0f;
         }},
        {"distances meet",
         [](SortFrames& f)
         {
             // Each distance to its class's least: ties that the later steps decide.
             for (RenderObjectRecord& r : f.records)
             {
                 // The mask keeps the sign and the top seven exponent bits, which lowers the
                 // magnitude to the least one sharing them: -8, -12 and -28 all become -8, and -4
                 // becomes -2. memcpy is the defined way to reach a float's bits.
                 uint32_t bits;
                 std::memcpy(&bits, &r.sortDistance, 4);
                 bits &= 0xff000000u;
                 std::memcpy(&r.sortDistance, &bits, 4);
             }
         }},
        {"signed zeros",
         [](SortFrames& f)
         {
             // Both zeros compare equal as floats although their bits differ, so a sort that
             // builds keys from the bits has to treat them as one value or it would split these
             // ties wrongly.
             for (size_t i = 0; i < f.records.size(); ++i)
                 f.records[i].sortDistance = i % 2 == 0 ? 0.0f : -0.0f;
         }},
        {"static batch", [](SortFrames& f) { f.nodes[f.Pick(2)].staticBatchInfo.subMeshCount = 1; }, true},
        {"nan", [](SortFrames& f) { f.records[f.Pick(2)].sortDistance = std::nanf(""); }},
        {"direction switched", [](SortFrames& f) { f.frontToBack = false; }},
    };
    // Each case also with nodes kept from fill to fill (but where the
    // change is to them): the sort may give its last output again.
    for (const Case& c : cases)
        for (bool kept : {false, true})
            for (int n : {2, 60})
            {
                SCOPED_TRACE(testing::Message() << c.name << " n " << n << " kept " << kept);
                SortFrames frames(n);
                frames.kept = kept;
                ForwardSortHistory history;
                // With `kept` set, these frames pass keptFromFill 0, 1 and 2 in turn. The first
                // can reuse nothing, and the later ones find a history and the same input. The
                // change is therefore made against a history already in use, not a fresh one.
                ASSERT_TRUE(frames.Frame(history)) << "first frame";
                ASSERT_TRUE(frames.Frame(history)) << "kept frame";
                ASSERT_TRUE(frames.Frame(history)) << "kept again";
                c.change(frames);
                // Where the change is to the nodes, claiming they were kept would be untrue and
                // would allow the sort to return its old output. The frame after the change may
                // claim it again, since the nodes then stay as they are.
                frames.kept = kept && !c.nodes;
                EXPECT_TRUE(frames.Frame(history)) << "changed frame";
                frames.kept = kept;
                // Two more frames without changes show that the history left by the changed frame
                // is itself usable: a wrong order stored there would appear here, not in the frame
                // before.
                EXPECT_TRUE(frames.Frame(history)) << "frame after";
                EXPECT_TRUE(frames.Frame(history)) << "and the next";
            }
}

// A sort of nodes kept from the fill the last sort sorted, with that sort's
// input and records, gives the last output again (here a kept output made
// unlike the order, to tell it apart); any other sort sorts.
TEST(ForwardOrders, KeptNodesWithTheLastInputTakeTheLastOutput)
{
    SortFrames frames(60);
    frames.kept = true;
    ForwardSortHistory history;
    ASSERT_TRUE(frames.Frame(history));
    ASSERT_TRUE(frames.Frame(history));
    // The copies below read and write the first entries.size() entries of this buffer, which hold
    // the last output, so its size is settled before they touch it.
    ASSERT_EQ(history.output.size(), 2 * frames.entries.size());
    std::vector<ForwardPassEntry> sorted(frames.entries.size());
    std::memcpy(sorted.data(), history.output.data(), sizeof(ForwardPassEntry) * sorted.size());
    // The reversed order is one the sort itself would not give, so if it comes back it can only
    // have been taken from the history.
    std::vector<ForwardPassEntry> marked(sorted.rbegin(), sorted.rend());
    std::memcpy(history.output.data(), marked.data(), sizeof(ForwardPassEntry) * marked.size());
    std::vector<ForwardPassEntry> out;
    // False is the expected result: the marked order differs from the comparison sort's. The
    // comparison through `out` then proves that the planted order was returned, not merely some
    // wrong one.
    EXPECT_FALSE(frames.Frame(history, &out));
    auto same = [](const std::vector<ForwardPassEntry>& a, const std::vector<ForwardPassEntry>& b)
    { return a.size() == b.size() && std::memcmp(a.data(), b.data(), sizeof(ForwardPassEntry) * a.size()) == 0; };
    EXPECT_TRUE(same(out, marked));
    struct Case
    {
        const char* name;
        void (*change)(SortFrames&, ForwardSortHistory&);
    };
    // Each change breaks one condition for reuse. After two frames `serial` is 2, so raising it to
    // 3 makes the next frame claim nodes kept from fill 3, while the last one sorted was 2. The
    // extra record has no entry and changes just the count.
    const Case cases[] = {
        {"nodes not kept", [](SortFrames& f, ForwardSortHistory&) { f.kept = false; }},
        {"kept from another fill", [](SortFrames& f, ForwardSortHistory&) { ++f.serial; }},
        {"one record field", [](SortFrames& f, ForwardSortHistory&) { f.records[3].batchKey ^= 1u; }},
        {"one entry", [](SortFrames& f, ForwardSortHistory&) { f.entries[5].flags ^= 0x10u; }},
        {"another direction", [](SortFrames& f, ForwardSortHistory&) { f.frontToBack = !f.frontToBack; }},
        {"another record count", [](SortFrames& f, ForwardSortHistory&) { f.records.push_back(f.records.back()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SortFrames kept(60);
        kept.kept = true;
        ForwardSortHistory h;
        ASSERT_TRUE(kept.Frame(h));
        ASSERT_TRUE(kept.Frame(h));
        // The new scene equals the first one, so `marked` is a wrong order of these very entries.
        // If the changed frame reused it, Frame would return false; true shows that the sort
        // really ran.
        std::memcpy(h.output.data(), marked.data(), sizeof(ForwardPassEntry) * marked.size());
        c.change(kept, h);
        EXPECT_TRUE(kept.Frame(h, &out));
    }
}

// The lists take one record per drawable (node, material) pair: nodes that
// only cast shadows or have no materials, empty slots and shaders without a
// runtime give none; custom queues split opaque from transparent; static
// batches shift the subset. Three materials a node overflow the room the
// lists start with (one record a node).
TEST(RenderObjectLists, OneRecordPerDrawablePairInNodeAndSlotOrder)
{
    ShaderLab::RuntimeShader runtime;
    // The queue for slots whose custom queue is negative, as in the first slot of each node.
    runtime.queue = 2450;
    Shader shader(kMemShader, kCreateObjectFromLoadingThread), bare(kMemShader, kCreateObjectFromLoadingThread);
    shader.SetRuntimeShader(&runtime);
    bare.SetRuntimeShader(nullptr);
    SharedMaterialData plain, noRuntime;
    plain.shader = &shader;
    plain.materialInstanceID = -42;
    noRuntime.shader = &bare;
    const int n = 40;
    // Filled completely before any node takes a pointer into it: a later push_back could move the
    // elements and leave those pointers dangling.
    std::vector<RenderNodeMaterial> slots;
    for (int i = 0; i < n; ++i)
    {
        slots.push_back(RenderNodeMaterial{&plain, -1, 0});
        // The middle slot is empty on nodes 1, 6, 11 and so on, and the last one has a shader
        // without a runtime on nodes 2, 9, 16 and so on. Gaps thus fall inside a node's slots, and
        // the slot numbers in the records must still count them.
        slots.push_back(RenderNodeMaterial{i % 5 == 1 ? nullptr : &plain, i % 4 == 0 ? 3000 : 2000, 0});
        slots.push_back(RenderNodeMaterial{i % 7 == 2 ? &noRuntime : &plain, i % 3 == 0 ? 2500 : 2501, 0});
    }
    RenderNodeQueue queue(kMemTempAlloc);
    queue.GetNodeArray().resize_uninitialized(n);
    // The resize leaves the memory unset. Clearing it makes the fields not set below zero, among
    // them the static batch count, where 0 means no batch.
    std::memset(static_cast<void*>(queue.GetNodes()), 0, sizeof(RenderNode) * n);
    queue.SetRendererNodeCount(n);
    for (int i = 0; i < n; ++i)
    {
        RenderNode& node = queue.GetNode(i);
        node.worldAABB.center = Vector3f(float(i), 1.0f, float(2 * i));
        node.sortBias = 0.5f;
        // Node 11 has no material array but still gets a count of 3 below, so the count alone does
        // not say whether there are slots to read.
        node.materials = i == 11 ? nullptr : &slots[size_t(3 * i)];
        node.materialCount = 3;
        if (i == 13)
            node.flags = 3u << kCastShadowsShift;
        if (i % 6 == 5)
            node.staticBatchInfo = StaticBatchInfo{uint16_t(10 + i), 2};
    }
    for (const bool orthographic : {false, true})
    {
        RenderLoopContext context;
        context.nodeQueue = &queue;
        context.cameraPosition = Vector3f(1, 2, 3);
        // The matrix moves z by -4 while the camera position is (1, 2, 3). The two do not describe
        // the same camera, so a distance taken from the wrong one would show up in the comparison.
        context.worldToCamera.SetTranslate(Vector3f(0, 0, -4));
        context.orthographicSort = orthographic;
        BuildRenderObjectLists(context, nullptr, -1);
        // The reference lists come from a plain loop over nodes and then slots, so they also fix
        // the order in which records must appear before any sorting.
        std::vector<RenderObjectRecord> opaque, transparent;
        for (int i = 0; i < n; ++i)
        {
            const RenderNode& node = queue.GetNode(i);
            if (i == 11 || i == 13)
                continue;
            for (int j = 0; j < 3; ++j)
            {
                const RenderNodeMaterial& slot = slots[size_t(3 * i + j)];
                if (slot.sharedData == nullptr || slot.sharedData == &noRuntime)
                    continue;
                RenderObjectRecord r;
                std::memset(static_cast<void*>(&r), 0, sizeof r);
                r.shader = &shader;
                r.materialSortKey = uint32_t(-42);
                r.nodeIndex = uint32_t(i);
                r.renderQueue = int16_t(slot.customRenderQueue < 0 ? 2450 : slot.customRenderQueue);
                const int batched = node.staticBatchInfo.subMeshCount;
                // Slots beyond the batch's count share its last submesh. With firstSubMesh 15 and
                // subMeshCount 2, slots 0, 1 and 2 give 15, 16 and 16.
                r.subsetIndex = uint16_t(batched > 0 ? node.staticBatchInfo.firstSubMesh + std::min(j, batched - 1) : j);
                r.subShaderIndex = -1;
                r.materialSlot = uint16_t(j);
                const Vector3f c = node.worldAABB.center, d = c - context.cameraPosition;
                const float z = c.z - 4.0f;
                // For node 0 the centre is (0, 1, 0), so d = (-1, -1, -3) and the perspective
                // value is -11 - 0.5 = -11.5. The orthographic one is z - 0.5 = -4.5. The inputs
                // are small whole numbers and halves, exact in a float, so == is enough to compare
                // them.
                r.sortDistance = (orthographic ? z : -Dot(d, d)) - 0.5f;
                r.distanceAlongView = -z;
                r.batchKey = r.subsetIndex;
                (r.renderQueue <= kOpaqueQueueLast ? opaque : transparent).push_back(r);
            }
        }
        // More opaque records than nodes means that this list must have grown past its starting
        // room; without that the test would miss the growth.
        ASSERT_GT(opaque.size(), size_t(n));
        ASSERT_EQ(context.opaque.size(), opaque.size()) << orthographic;
        ASSERT_EQ(context.transparent.size(), transparent.size()) << orthographic;
        // Compares named fields instead of raw bytes, so padding inside a record cannot cause a
        // difference.
        auto same = [](const RenderObjectRecord& a, const RenderObjectRecord& b)
        {
            return a.shader == b.shader && a.materialSortKey == b.materialSortKey && a.nodeIndex == b.nodeIndex &&
                   a.renderQueue == b.renderQueue && a.subsetIndex == b.subsetIndex &&
                   a.subShaderIndex == b.subShaderIndex && a.materialSlot == b.materialSlot &&
                   a.sortDistance == b.sortDistance && a.distanceAlongView == b.distanceAlongView &&
                   a.batchKey == b.batchKey;
        };
        for (size_t k = 0; k < opaque.size(); ++k)
            EXPECT_TRUE(same(context.opaque[k], opaque[k])) << orthographic << " opaque " << k;
        for (size_t k = 0; k < transparent.size(); ++k)
            EXPECT_TRUE(same(context.transparent[k], transparent[k])) << orthographic << " transparent " << k;
    }
    // The nodes hold no references here.
    queue.GetNodeArray().clear();
}

TEST(ForwardOrders, TransparentGoesByQueueThenFarthestFirst)
{
    SortFixture f;
    // Object 3 comes first by its lower queue although it is as near as object 0. The rest run
    // from -100 through -10 to -1, which gives 3, 1, 2, 0.
    const int queues[4] = {3000, 3000, 3000, 2600};
    const float distances[4] = {-1.0f, -100.0f, -10.0f, -1.0f};
    for (int i = 0; i < 4; ++i)
    {
        f.records[i].renderQueue = int16_t(queues[i]);
        f.records[i].sortDistance = distances[i];
    }
    EXPECT_EQ(f.Sorted(false), (std::vector<uint32_t>{3, 1, 2, 0}));
}

class LightmapBinding : public testing::Test
{
protected:
    void SetUp() override
    {
        InitBuiltinShaderParamNames();
        ShaderKeywordRegistry::Initialize();
    }
    bool On(const char* keyword) const { return keywords.IsEnabled(ShaderKeywordRegistry::GetOrCreate(keyword)); }

    RecordingGfxDevice device;
    // Declared after `device` because it refers to it: members are destroyed in reverse order, so
    // the scope ends while the device still exists.
    ScopedTestGfxDevice scope{device};
    // One mask is carried through all the binding calls of a test, so a call must also switch off
    // the keywords that an earlier one left on.
    ShaderKeywordMask keywords;
};

TEST_F(LightmapBinding, KeywordsAndTexturesFollowTheNodesLightmapIndices)
{
    // The tens digit gives the kind and index of the entry and the units digit the texture in it,
    // so a wrong pick is readable from the value: static index 1 must give 21 and 22, dynamic
    // index 0 must give 31 and 32.
    const LightmapTexturePair pairs[2] = {{11, 12}, {21, 22}};
    const DynamicLightmapTriple triples[1] = {{31, 32, 33}};
    LightmapBindingData data;
    data.staticPairs = pairs;
    data.staticCount = 2;
    data.dynamicTriples = triples;
    data.dynamicCount = 1;
    data.secondModeValue = 1;

    LightmapTextureBindings bound;
    BindNodeLightmaps(data, 1, 0, keywords, &bound);
    EXPECT_TRUE(On("LIGHTMAP_ON"));
    EXPECT_TRUE(On("DYNAMICLIGHTMAP_ON"));
    EXPECT_TRUE(On("DIRLIGHTMAP_COMBINED"));
    EXPECT_FALSE(On("DIRLIGHTMAP_SEPARATE"));
    EXPECT_EQ(bound.lightmap, 21);
    EXPECT_EQ(bound.lightmapInd, 22);
    EXPECT_EQ(bound.dynamicLightmap, 31);
    EXPECT_EQ(bound.dynamicDirectionality, 32);

    // 0xFFFE and above mean "no static lightmap", 0xFFFF "no dynamic one".
    for (uint16_t none : {uint16_t(0xFFFE), uint16_t(0xFFFF)})
    {
        // On the first round the mask still holds the three keywords set above, so the checks
        // prove that they are cleared, not just left unset. The bindings argument is left out, as
        // keywords alone are looked at here.
        BindNodeLightmaps(data, none, 0xFFFF, keywords);
        EXPECT_FALSE(On("LIGHTMAP_ON")) << none;
        EXPECT_FALSE(On("DYNAMICLIGHTMAP_ON")) << none;
        EXPECT_FALSE(On("DIRLIGHTMAP_COMBINED")) << none;
    }
    // A dynamic lightmap alone.
    BindNodeLightmaps(data, 0xFFFE, 3, keywords);
    // Dynamic index 3 lies past the single triple, yet its keyword is expected: the keyword
    // follows from the index not being 0xFFFF.
    EXPECT_FALSE(On("LIGHTMAP_ON"));
    EXPECT_TRUE(On("DYNAMICLIGHTMAP_ON"));

    // Non-directional lightmaps never set a directional keyword.
    data.lightmapMode = 2;
    BindNodeLightmaps(data, 0, 0xFFFF, keywords);
    EXPECT_TRUE(On("LIGHTMAP_ON"));
    EXPECT_FALSE(On("DIRLIGHTMAP_COMBINED"));
}
// Cross-fades are compared in sixteenths, dithered fades exactly: a change
// the shader would not show costs no batch break.
TEST(LODFade, OnlyVisibleFadeChangesWriteTheFadeValue)
{
    InitBuiltinShaderParamNames();
    RecordingGfxDevice device;
    ScopedTestGfxDevice scope(device);
    struct Case
    {
        // 0.30 and 0.31 are 4.8 and 4.96 sixteenths and count as the same step, so the second Set
        // writes nothing; 0.40 is 6.4 and does write. Negative values are the dithered fades,
        // where -0.30 and -0.31 already differ, and a change of sign counts as well.
        float first, second;
        int writes;
    } cases[] = {
        {0.30f, 0.31f, 1},
        {-0.30f, -0.31f, 2},
        {0.30f, 0.40f, 2},
        {0.30f, -0.30f, 2},
    };
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempAlloc);
        DrawBatcher batcher(nullptr, queue, false, false);
        LODFadeState fade;
        fade.Init(batcher);
        // Taken after Init, so values already pending in the sheet are not counted as writes made
        // by Set.
        const int before = batcher.GetSheet().GetPendingCount();
        fade.Set(c.first);
        fade.Set(c.second);
        EXPECT_EQ(batcher.GetSheet().GetPendingCount() - before, c.writes) << c.first << " " << c.second;
    }
}
} // namespace

namespace
{
// A global because the compatibility test is passed as a plain function pointer, which cannot
// carry a counter of its own.
int g_CompatCalls = 0;
// Blocks whose (fake) value is even fit the instancing set.
bool EvenBlocksFit(const void*, const void* block)
{
    g_CompatCalls++;
    return *static_cast<const int*>(block) % 2 == 0;
}
} // namespace

TEST(BatchJoin, TheJoinRulesOfABatch)
{
    // Only its address matters: it makes the instancing set non-null, and EvenBlocksFit ignores
    // that argument.
    const int set = 0;
    struct Step
    {
        // `word` carries the instancing mode and counts when matchMode is on: with mode true, 2
        // matches and 0 does not. `value` is what EvenBlocksFit sees as the block, and
        // `compatCalls` tells an answer found by testing from one already known.
        int key, blockID;
        uint32_t word;
        int value;
        bool joins;
        int compatCalls;
    };
    struct Case
    {
        const char* what;
        bool instancing, matchMode, mode;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a differing instancing mode refuses even the batch's own key", true, true, true,
         {{7, 7, 0u, 0, false, 0}, {7, 7, 2u, 0, true, 0}}},
        {"without an instancing set only the same key joins", false, false, false,
         {{7, 7, 0u, 0, true, 0}, {8, 8, 0u, 2, false, 0}}},
        {"two compatible blocks join, an incompatible one does not", true, false, false,
         {{8, 8, 0u, 2, true, 1}, {9, 9, 0u, 3, false, 1}, {10, 10, 0u, 4, false, 1}}},
        {"the last block checked answers again without a test", true, false, false,
         {{8, 8, 0u, 2, true, 1}, {8 + 100, 8, 0u, 2, true, 0}}},
        {"block id 0 is compatible without a test", true, false, false, {{5, 0, 0u, 1, true, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        BatchJoinState join;
        join.Start(7, true, c.matchMode, c.mode);
        join.instancingProperties = c.instancing ? &set : nullptr;
        join.instancingPropertyCount = c.instancing ? 1 : 0;
        // The steps share one join state and depend on their order. In the third case block 10 has
        // the even value 4 and is tested, yet it is refused, since it follows the refused block 9.
        // In the fourth, block 8 comes again under key 108 and needs no second test.
        for (const Step& s : c.steps)
        {
            g_CompatCalls = 0;
            EXPECT_EQ(join.CanJoin(s.key, s.blockID, s.word, &EvenBlocksFit, &s.value), s.joins) << s.key;
            EXPECT_EQ(g_CompatCalls, s.compatCalls) << s.key;
        }
    }
    // A block without a known key equals nothing, not even a batch of key 0.
    BatchJoinState unknown;
    unknown.Start(0, false, false, false);
    // The callback is null, so these calls would crash if they got as far as testing
    // compatibility.
    EXPECT_FALSE(unknown.CanJoin(0, 0, 0u, nullptr, nullptr));
    EXPECT_FALSE(unknown.CanJoinUnkeyed(0u, nullptr, nullptr));
}

namespace
{
// What reaches the bound programs, in order: "pass" (the pass's own values),
// "values N" (node N's sheet) and "draw N".
class ValuesDevice : public ShaderRecordingDevice
{
public:
    std::vector<std::string> events;
    // The base class still records the call, and the event is added after it. These "pass" events
    // show when the pass's values were applied in relation to the nodes' draws.
    void SetShadersMainThread(GpuProgram* const programs[kShaderTypeCount], GpuProgramParamSet* const* params,
                              const ShaderPropertySheet* material) override
    {
        ShaderRecordingDevice::SetShadersMainThread(programs, params, material);
        events.push_back("pass");
    }
};
// The draw function is a plain function pointer, so it finds the device through this global. It
// must be set before the first draw and cleared at the end, because the device lives on the test's
// stack.
ValuesDevice* g_ValuesDevice = nullptr;

// A renderer's draw: its node's values to the programs, then the draw.
void DrawWithOwnValues(const RenderNode& node, const ChannelAssigns&, int)
{
    // The draw itself logs the node's values, so the order of events shows whether the batcher
    // restored the pass's values before the draw or between two of them.
    if (node.customProperties != nullptr)
        g_ValuesDevice->events.push_back("values " + std::to_string(node.instanceID));
    g_ValuesDevice->events.push_back("draw " + std::to_string(node.instanceID));
}
} // namespace

// Node values last for their node's draw: the next node with none or with
// other values draws after the pass's own values were applied again; one with
// the same sheet as the node before needs nothing.
TEST(DrawBatcherValues, EachNodeDrawsWithItsOwnValuesOnly)
{
    InitBuiltinShaderParamNames();
    ShaderKeywordRegistry::Initialize();
    ValuesDevice device;
    ScopedTestDevice scope(&device);
    g_ValuesDevice = &device;
    ShaderLab::Pass* pass = ShaderLab::CreatePass();
    for (int stage : {1, 2})
    {
        ShaderLab::Program* program = ShaderLab::CreateProgram(stage);
        // The byte is 'b' for stage 1 and 'c' for stage 2, so the two programs have different
        // code. Nothing here needs real shader code.
        const uint8_t code[] = {uint8_t('a' + stage)};
        program->AddSubProgram(new ShaderLab::SubProgram("Test", 0, code, 1, nullptr, ShaderKeywordMask()));
        pass->state.SetProgram(stage, program);
        program->ReleaseReference();
    }
    pass->state.AddStateKey(0, nullptr, nullptr);
    SharedMaterialData material;
    ShaderPassContext context;
    // Both sheets set the same property to different values, so drawing with b after a without
    // going back to the pass's values in between is the mix-up to catch.
    ShaderPropertySheet a(kMemTempAlloc), b(kMemTempAlloc);
    const float one[4] = {1, 0, 0, 1}, two[4] = {0, 1, 0, 1};
    a.SetVector(7001, one);
    b.SetVector(7001, two);

    // A "pass" event is expected just where the node before had a sheet and the next one has
    // another or none. In the last case there is nothing to undo, so the sheet follows the first
    // draw directly.
    struct Case
    {
        const char* what;
        std::vector<const ShaderPropertySheet*> sheets;
        std::vector<std::string> events;
    } cases[] = {
        {"none after a sheet", {&a, nullptr}, {"values 0", "draw 0", "pass", "draw 1"}},
        {"the same sheet again", {&a, &a, nullptr}, {"values 0", "draw 0", "values 1", "draw 1", "pass", "draw 2"}},
        {"another sheet", {&a, &b}, {"values 0", "draw 0", "pass", "values 1", "draw 1"}},
        {"none before a sheet", {nullptr, &a}, {"draw 0", "values 1", "draw 1"}},
    };
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempAlloc);
        for (size_t i = 0; i < c.sheets.size(); ++i)
        {
            RenderNode node;
            std::memset(static_cast<void*>(&node), 0, sizeof node);
            node.worldMatrix = Matrix4x4f::identity;
            // The index serves as the ID, so "draw 1" in the events is the second node in the
            // queue.
            node.instanceID = int32_t(i);
            node.batchFlag = 1;
            node.drawFunction = &DrawWithOwnValues;
            node.customProperties = const_cast<ShaderPropertySheet*>(c.sheets[i]);
            queue.GetNodeArray().push_back(node);
        }
        {
            // The inner scope ends the batcher before the events are compared and the nodes are
            // cleared, so it never outlives the nodes it draws from.
            DrawBatcher batcher(nullptr, queue, false, false);
            batcher.ApplyPass(context, material, nullptr, pass, 0, 1, false);
            ASSERT_TRUE(batcher.HasPassState()) << c.what;
            // Applying the pass can log events of its own. Dropping them makes the expected lists
            // start with the first node.
            device.events.clear();
            for (size_t i = 0; i < c.sheets.size(); ++i)
                batcher.Add(DrawBatchEntry{uint32_t(i), 0});
            // Nodes may still be waiting in the open batch after the last Add, so the events are
            // complete only after this call.
            batcher.Flush();
        }
        EXPECT_EQ(device.events, c.events) << c.what;
        // The nodes were filled by hand and point at sheets on the test's stack, so they are
        // removed before the queue is destroyed.
        queue.GetNodeArray().clear();
    }
    g_ValuesDevice = nullptr;
    pass->Release();
}
