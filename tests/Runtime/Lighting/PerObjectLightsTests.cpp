// Per-object light lists (jobs, importance, node selection, off-screen bit)
// and the per-renderer light choice and shader constants.

#include <cmath>
#include <cstring>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/PerObjectLightLists.h"
#include "Runtime/Lighting/PerObjectLights.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Threads/JobQueue.h"
#include "tests/Runtime/Lighting/LightingTestSupport.h"

namespace
{
// Builds an unrotated, unscaled node: the world box is the local box moved to the centre, so the
// two boxes and the matrix agree.
RenderNode MakeNode(const Vector3f& centre, float halfSize = 0.5f)
{
    RenderNode n;
    // Zeroing leaves the node with no materials and a material count of 0, which the deferred test
    // relies on for its third node.
    std::memset(static_cast<void*>(&n), 0, sizeof(n));
    n.worldMatrix.SetTranslate(centre);
    n.worldAABB = AABB(centre, Vector3f(halfSize, halfSize, halfSize));
    n.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(halfSize, halfSize, halfSize));
    n.lightmapIndex = 0xFFFF;
    n.lightmapIndexDynamic = 0xFFFF;
    n.layer = 0;
    return n;
}

// Active lights made by hand: a block per light, with the record's fields
// as culling would set them.
class ActiveLightSet
{
public:
    ~ActiveLightSet() { lights.Clear(); }
    ActiveLight& Add(int type, const Vector3f& position, float range = 10, int renderMode = 0, float luminance = 1)
    {
        SharedLightData* d = SharedLightData::Create(kMemDefault);
        d->Reset();
        d->m_Type = type;
        d->m_Range = range;
        d->m_RenderMode = renderMode;
        Matrix4x4f toWorld, toLocal;
        toWorld.SetTranslate(position);
        // The inverse of a pure translation is the translation by the negated vector, so no
        // general matrix inverse is needed.
        toLocal.SetTranslate(position * -1.0f);
        d->UpdateTransform(toWorld, toLocal);
        d->Precalc();
        ActiveLight a;
        a.lightData = d; // the set's reference
        a.lightType = type;
        a.lightRenderMode = renderMode;
        // With all the mask bits set, no node is left out because of its layer.
        a.cullingMask = 0xFFFFFFFFu;
        a.luminance = luminance;
        a.position = position;
        a.range = range;
        // The sphere and the box below both come from position and range, whatever the type. The
        // light counts in ActiveLights are not touched here, so a test that builds lists sets them
        // itself.
        a.boundingSphere = Vector4f(position.x, position.y, position.z, range);
        a.boundsCenter = position;
        a.boundsExtents = Vector3f(range, range, range);
        lights.lights.push_back(a);
        return lights.lights.back();
    }
    ActiveLights lights;
};

// Adds a job queue for building the lists. It is created after the base setup and destroyed before
// the base teardown, so it is gone before the objects and the device are.
class PerObjectLightsTest : public LightingTest
{
protected:
    void SetUp() override
    {
        LightingTest::SetUp();
        CreateJobQueue();
    }
    void TearDown() override
    {
        DestroyJobQueue();
        LightingTest::TearDown();
    }
};

// All three lights reach the node, at distances 5, 9 and 1. The render mode outweighs distance:
// the farthest light comes first because it is important, and the nearest comes last because it is
// not.
TEST_F(PerObjectLightsTest, ImportanceRanksByDistanceAndRenderMode)
{
    ActiveLightSet set;
    set.Add(kLightPoint, Vector3f(5, 0, 0));                       // 0: range 10 at distance 5
    set.Add(kLightPoint, Vector3f(-9, 0, 0), 10, kLightRenderModeImportant); // 1: far, but important
    set.Add(kLightPoint, Vector3f(0, 1, 0), 10, kLightRenderModeNotImportant); // 2
    set.lights.numPointLights = 3;
    RenderNode node = MakeNode(Vector3f(0, 0, 0));
    PerObjectLightListParameters p;
    p.nodes = &node;
    p.nodeCount = 1;
    p.lights = &set.lights;
    PerObjectLightLists out;
    BuildPerObjectLightLists(p, out);
    // One node needs two offsets, the start of its entries and the closing end.
    ASSERT_EQ(out.offsets.size(), 2u);
    ASSERT_EQ(out.End(0) - out.Begin(0), 3);
    EXPECT_EQ(out.entries[0].lightIndex, 1);
    EXPECT_EQ(out.entries[1].lightIndex, 0);
    // Squared distance 25 over squared range 100, times the falloff factor 25, gives 1 / 7.25 =
    // 0.137931. The distance is taken to the centre of the node; the nearest point of its box
    // would give 20.25 in place of 25.
    EXPECT_NEAR(out.entries[1].importance, 1.0f / (1.0f + 25.0f * 25.0f / 100.0f), 1e-6f);
    EXPECT_NEAR(out.entries[1].importance, 0.137931f, 1e-6f);
    EXPECT_EQ(out.entries[2].lightIndex, 2);
    // At distance 1 the attenuation is 1 / (1 + 25 / 100) = 0.8, and the bias of -1000 brings it
    // to -999.2.
    EXPECT_LT(out.entries[2].importance, -999.0f);
    EXPECT_FALSE(out.HasOffscreenLights(0));
}

// Compares the built lists with a brute-force count over 2000 nodes. The visible lights stand at x
// = 0 to 35 and reach 41 at most, while the nodes run to x = 107.1, so some nodes near 100 see
// nothing but the off-screen light.
TEST_F(PerObjectLightsTest, ManyNodesMatchAPlainDoubleLoopAndMarkOffscreenLights)
{
    ActiveLightSet set;
    for (int i = 0; i < 6; ++i)
        set.Add(kLightPoint, Vector3f(float(i) * 7.0f, 0, 0), 6);
    set.Add(kLightPoint, Vector3f(100, 0, 0), 6); // off-screen
    set.lights.numPointLights = 6;
    // The off-screen light has its own count and stands after the six visible ones in the array,
    // which makes its index 6.
    set.lights.numOffScreenPointLights = 1;
    std::vector<RenderNode> nodes;
    for (int i = 0; i < 2000; ++i)
        nodes.push_back(MakeNode(Vector3f(float(i % 120) * 0.9f, float(i % 3), 0)));
    PerObjectLightListParameters p;
    p.nodes = nodes.data();
    p.nodeCount = int(nodes.size());
    p.lights = &set.lights;
    PerObjectLightLists out;
    BuildPerObjectLightLists(p, out);
    ASSERT_EQ(out.offsets.size(), nodes.size() + 1);
    EXPECT_EQ(out.offsets.back(), out.entries.size());
    bool sawOffscreenOnly = false;
    for (size_t n = 0; n < nodes.size(); ++n)
    {
        // The plain loop: sphere against the box, in light order.
        std::vector<int> expected;
        // Seven covers the six visible lights and the off-screen one, since both kinds belong in
        // the lists.
        for (int l = 0; l < 7; ++l)
        {
            const ActiveLight& a = set.lights.lights[size_t(l)];
            Vector3f c(a.boundingSphere.x, a.boundingSphere.y, a.boundingSphere.z);
            // The comparison is strict: a sphere that just touches the box does not count as
            // reaching it.
            if (SqrDistancePointAABB(c, nodes[n].worldAABB) < a.boundingSphere.w * a.boundingSphere.w)
                expected.push_back(l);
        }
        int begin = out.Begin(int(n)), end = out.End(int(n));
        // The lengths are compared and not the order, because the built list is sorted by
        // importance while the expected one is in light order.
        ASSERT_EQ(end - begin, int(expected.size())) << n;
        bool offscreen = false;
        for (int e = begin; e < end; ++e)
        {
            if (out.entries[size_t(e)].lightIndex == 6)
                offscreen = true;
            if (e > begin)
            {
                // Equal importance is allowed, as a node halfway between two lights gets the same
                // value from both.
                EXPECT_GE(out.entries[size_t(e) - 1].importance, out.entries[size_t(e)].importance);
            }
        }
        EXPECT_EQ(out.HasOffscreenLights(int(n)), offscreen) << n;
        // Remembers that the special case really came up. Without this the test could pass on a
        // layout in which no node has the off-screen light alone.
        if (offscreen && end - begin == 1)
            sawOffscreenOnly = true;
    }
    EXPECT_TRUE(sawOffscreenOnly);
}

// The two materials differ in one value, 2000 against 3000. On rendering path 3 the node with 2000
// gets no list and the node with 3000 does.
TEST_F(PerObjectLightsTest, DeferredPathsListOnlyForwardNodes)
{
    ActiveLightSet set;
    set.Add(kLightDirectional, Vector3f(0, 0, 0));
    set.lights.numDirLights = 1;
    RenderNodeMaterial opaque{nullptr, 2000, 0}, transparent{nullptr, 3000, 0};
    RenderNode nodes[3] = {MakeNode(Vector3f(0, 0, 0)), MakeNode(Vector3f(1, 0, 0)), MakeNode(Vector3f(2, 0, 0))};
    nodes[0].materials = &opaque;
    nodes[0].materialCount = 1;
    nodes[1].materials = &transparent;
    nodes[1].materialCount = 1;
    PerObjectLightListParameters p;
    p.nodes = nodes;
    p.nodeCount = 3;
    p.lights = &set.lights;
    p.renderingPath = 3;
    PerObjectLightLists out;
    BuildPerObjectLightLists(p, out);
    EXPECT_FALSE(out.NodeHasList(0));
    EXPECT_TRUE(out.NodeHasList(1));
    EXPECT_FALSE(out.NodeHasList(2)); // no materials
    // A node without a list still has a valid empty range, so a loop from Begin to End simply does
    // nothing.
    EXPECT_EQ(out.End(0) - out.Begin(0), 0);
    EXPECT_EQ(out.End(1) - out.Begin(1), 1);

    // Nothing to do: the output is left alone.
    PerObjectLightLists untouched;
    p.nodeCount = 0;
    BuildPerObjectLightLists(p, untouched);
    // Not even the closing offset is written for zero nodes, so a caller can't count on offsets
    // having nodeCount + 1 elements in this case.
    EXPECT_TRUE(untouched.offsets.empty());
}

// ---- the per-renderer choice ----

class CollectTest : public LightingTest
{
protected:
    // Runs the choice for the fixture's one node and turns the returned position into a reference
    // into the shared buffer. The tests finish reading one result before they call this again.
    const PerObjectLights& Collect(const std::vector<LightListEntry>& list, uint8_t flags, int maxPixel)
    {
        PerObjectLightParameters params;
        params.flags = flags;
        params.maxPixelLights = maxPixel;
        params.probeContext = &context;
        size_t at = CollectPerObjectLights(buffer, list.data(), int(list.size()), set.lights, node, false, params);
        return buffer.At(at);
    }
    ActiveLightSet set;
    RenderNode node = MakeNode(Vector3f(0, 0, 0));
    PerObjectLightBuffer buffer;
    LightProbeContext context;
};

TEST_F(CollectTest, PixelFadeAroundTheLastAutomaticPixelLight)
{
    for (int i = 0; i < 3; ++i)
        set.Add(kLightPoint, Vector3f(float(i), 0, 0));
    std::vector<LightListEntry> list = {{0, 10}, {1, 5}, {2, 0}};
    const PerObjectLights& b = Collect(list, 0, 2);
    EXPECT_EQ(b.mainLight, nullptr);
    EXPECT_EQ(b.pixelLightCount, 2);
    // The last pixel light has importance 5 between neighbours of 10 and 0, so the fade is 5 / (10
    // + 0.001), about 0.49995. The small addend keeps the divisor above zero when the importances
    // are equal.
    EXPECT_NEAR(b.pixelLightFade, 5.0f / 10.001f, 1e-6f);
    // The faded light is also the first vertex light.
    ASSERT_EQ(b.vertexLightCount, 2);
    // Three lights fill two pixel and two vertex places because light 1 is in both groups: as a
    // pixel light it is faded, and the vertex list carries it too.
    EXPECT_EQ(b.GetVertexLights()[0], &set.lights.lights[1]);
    EXPECT_EQ(b.GetVertexLights()[1], &set.lights.lights[2]);

    // A gap of 1000 or more switches the fade off.
    std::vector<LightListEntry> gap = {{0, 1010}, {1, 5}, {2, 0}};
    // 1000 is also the bias of an important light. Attenuation alone stays within 0 to 1, so a gap
    // this wide comes from a difference in render mode and not from distance.
    EXPECT_EQ(Collect(gap, 0, 2).pixelLightFade, 1.0f);
}

// Twelve point lights with importances 12 down to 1 go through three settings, to show how many
// each loop takes and where the rest end up.
TEST_F(CollectTest, BudgetsOfTheLoops)
{
    for (int i = 0; i < 12; ++i)
        set.Add(kLightPoint, Vector3f(float(i), 0, 0));
    std::vector<LightListEntry> list;
    for (int i = 0; i < 12; ++i)
        list.push_back({i, float(12 - i)});
    const PerObjectLights& vertexLit = Collect(list, kPerObjectVertexLitPass, 4);
    // The vertex-lit pass takes eight lights and ignores the pixel limit of 4. The remaining four
    // are dropped, as the zero SH below shows.
    EXPECT_EQ(vertexLit.vertexLightCount, 8);
    EXPECT_EQ(vertexLit.pixelLightCount, 0);
    for (float v : vertexLit.sh.sh)
        EXPECT_EQ(v, 0.0f);

    // No pixel lights: four vertex lights, the rest in the SH.
    const PerObjectLights& none = Collect(list, 0, 0);
    EXPECT_EQ(none.pixelLightCount, 0);
    // Of the twelve lights, four become vertex lights and the other eight are summed into the SH.
    EXPECT_EQ(none.vertexLightCount, 4);
    EXPECT_GT(std::fabs(none.sh.sh[0]), 0.0f);

    // Lightmapped: what misses a pixel slot is dropped.
    const PerObjectLights& lightmapped = Collect(list, kPerObjectLightmapped, 2);
    EXPECT_EQ(lightmapped.pixelLightCount, 2);
    // The other ten lights are in neither the vertex list nor the SH. The last pixel light isn't
    // repeated as a vertex light here, unlike in the fade test.
    EXPECT_EQ(lightmapped.vertexLightCount, 0);
    for (float v : lightmapped.sh.sh)
        EXPECT_EQ(v, 0.0f);
}

TEST_F(CollectTest, FirstDirectionalBecomesMainTheOtherGoesToSH)
{
    set.Add(kLightDirectional, Vector3f(0, 0, 0));
    set.Add(kLightDirectional, Vector3f(0, 0, 0));
    std::vector<LightListEntry> list = {{0, 2}, {1, 1}};
    const PerObjectLights& b = Collect(list, 0, 0);
    // The main light is chosen even with a pixel limit of 0, so it doesn't use up a pixel slot.
    EXPECT_EQ(b.mainLight, &set.lights.lights[0]);
    // The second directional light skips the vertex list, although that still has room, and goes
    // straight to the SH.
    EXPECT_EQ(b.vertexLightCount, 0);
    EXPECT_NE(b.sh.sh[0], 0.0f);
}

TEST_F(CollectTest, LargeRenderersScaleDownTheirSHLight)
{
    ActiveLight& a = set.Add(kLightPoint, Vector3f(3, 0, 0), 2);
    SphericalHarmonicsL2 small, large;
    // Both start from zero because AddLightToSH adds to what is already there.
    small.SetZero();
    large.SetZero();
    AddLightToSH(Vector3f(0, 0, 0), Vector3f(0.1f, 0.1f, 0.1f), *a.lightData, small, 1);
    AddLightToSH(Vector3f(0, 0, 0), Vector3f(4, 4, 4), *a.lightData, large, 1);
    // |e|^2 = 48 > r^2 = 4: 1 / (1 + 25/4 * 48) * 4 / 48.
    float expectedLarge = 1.0f / (1.0f + 25.0f / 4.0f * 48.0f) * 4.0f / 48.0f;
    // The small box keeps the real squared distance, 9, which gives 1 / 57.25. For the large box
    // 48 takes its place and the result is scaled by 4 / 48, giving 1 / 3612.
    float expectedSmall = 1.0f / (1.0f + 25.0f / 4.0f * 9.0f);
    // Comparing the ratio, about 0.0158, cancels the colour and direction factors that both calls
    // share.
    EXPECT_NEAR(large.sh[0] / small.sh[0], expectedLarge / expectedSmall, 1e-4f);
}

TEST_F(CollectTest, ShaderConstantsAndKeywords)
{
    // This local context hides the fixture's probe context of the same name.
    ShaderPassContext context;
    BuiltinShaderValues values;
    std::memset(static_cast<void*>(&values), 0, sizeof(values));
    ActiveLight& area = set.Add(kLightArea, Vector3f(0, 0, 0));
    // Two keywords are switched on beforehand, so the area light has to clear them; merely setting
    // none would fail the loop below.
    context.keywords.Enable(0);
    context.keywords.Enable(4);
    SetLightTypeKeywords(*area.lightData, context);
    for (ShaderKeyword k = 0; k < 5; ++k)
        EXPECT_FALSE(context.keywords.IsEnabled(k));
    ActiveLight& spot = set.Add(kLightSpot, Vector3f(0, 0, 0));
    SetLightTypeKeywords(*spot.lightData, context);
    EXPECT_TRUE(context.keywords.IsEnabled(0));

    ActiveLight& point = set.Add(kLightPoint, Vector3f(1, 2, 3), 4);
    Matrix4x4f m;
    ASSERT_TRUE(CalculateWorldToLightMatrix(*point.lightData, m));
    // The point lies 4 units from the light along x, and the range is 4, so it maps to 1: the
    // matrix moves the light to the origin and divides by the range.
    Vector3f local = m.MultiplyPoint3(Vector3f(5, 2, 3));
    EXPECT_NEAR(local.x, 1.0f, 1e-6f);
    ActiveLight& sun = set.Add(kLightDirectional, Vector3f(0, 0, 0));
    // A directional light has no such matrix, and the return value is the sign of that.
    EXPECT_FALSE(CalculateWorldToLightMatrix(*sun.lightData, m));

    // Vertex-light constants of the point light.
    SetupVertexLights(1, std::vector<const ActiveLight*>{&point}.data(), values, context);
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("zazav_LightAtten0", index));
    // z holds 25 / range², the falloff factor ready to multiply a squared distance, and w holds
    // range². With range 4 these are 25 / 16 and 16.
    EXPECT_FLOAT_EQ(values.vectors[index].z, 25.0f / 16.0f);
    EXPECT_FLOAT_EQ(values.vectors[index].w, 16.0f);
    ASSERT_TRUE(FindBuiltinVectorParam("zazav_VertexLightParams", index));
    EXPECT_EQ(values.vectors[index].x, 1.0f);
    ASSERT_TRUE(FindBuiltinVectorParam("zazav_LightPosition1", index));
    // One light was passed, so slot 1 is unused. The values were zeroed beforehand, so this 1 must
    // have been written as the filler for an empty slot.
    EXPECT_EQ(values.vectors[index].z, 1.0f);
    EXPECT_TRUE(context.keywords.IsEnabled(3)); // POINT
}

TEST(LightAttenuation, FadedCurve)
{
    struct Case
    {
        // x is squared distance over squared range. The curve is 1 / (1 + 25x), and from x = 0.64
        // it is also faded linearly to reach 0 at x = 1. For 0.82 that is 1 / 21.5 times 1 - 0.18
        // / 0.36, which is one half.
        float x, expected;
    } cases[] = {{0, 1}, {0.5f, 1.0f / 13.5f}, {1.5f, 0}, {0.82f, 1.0f / 21.5f * (1 - 0.18f / 0.36f)}};
    for (const Case& c : cases)
        EXPECT_NEAR(LightAttenuationFaded(c.x), c.expected, 1e-5f) << c.x;
    // Squared distances and squared ranges, four lights at a time. The last three ratios are all
    // 1, and the result there is 1 / 26 and not 0, because this form has no fade at the edge.
    const float d[4] = {0, 1, 4, 9}, r[4] = {1, 1, 4, 9};
    float out[4];
    LightAttenuation4(d, r, out);
    EXPECT_FLOAT_EQ(out[1], 1.0f / 26.0f);
    EXPECT_FLOAT_EQ(out[3], 1.0f / 26.0f);
    // Attenuation is at most 1, so a bias of 1000 either way puts the render mode ahead of
    // distance in the sort.
    EXPECT_EQ(LightRenderModeImportanceBias(1), 1000.0f);
    EXPECT_EQ(LightRenderModeImportanceBias(2), -1000.0f);
    EXPECT_EQ(LightRenderModeImportanceBias(0), 0.0f);
}
} // namespace
