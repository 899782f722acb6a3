// Light probes: the walk and its weights (against a double-precision Eigen
// reference), the hull cells, refused data, the probe-set lookups and the
// real-time coefficients; probe groups; proxy volumes.

#include <Eigen/Dense>

#include <cmath>

#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Threads/JobQueue.h"
#include "tests/Runtime/Lighting/LightingTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The inverse of [v0 - v3, v1 - v3, v2 - v3] as the cell's matrix.
Tetrahedron InnerCell(const dynamic_array<Vector3f>& p, int a, int b, int c, int d)
{
    // Only the left 3x3 block of the matrix is written here. Neighbours stay as the constructor
    // left them, so MakeProbes links the cells afterwards.
    Tetrahedron t;
    t.indices[0] = a;
    t.indices[1] = b;
    t.indices[2] = c;
    t.indices[3] = d;
    Eigen::Matrix3d m;
    for (int k = 0; k < 3; ++k)
    {
        const Vector3f& v = p[size_t(t.indices[k])];
        const Vector3f& o = p[size_t(d)];
        // Each column is an edge from the last vertex d, so the inverse maps P - d to the weights
        // of a, b and c, and the weight of d is 1 minus their sum. Cell 0 at (0.5, 0.5, 0.5) has P
        // - d = (0.5, 0.5, -3.5), giving 0.625, 0.125, 0.125 and, for d, 0.125.
        m.col(k) << double(v.x - o.x), double(v.y - o.y), double(v.z - o.z);
    }
    // Needs a tetrahedron with volume: four coplanar probes make the edge matrix singular and the
    // inverse meaningless.
    Eigen::Matrix3d inv = m.inverse();
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            t.matrix.Get(r, col) = float(inv(r, col));
    return t;
}

// Barycentric weights of P in the tetrahedron, in double precision.
Eigen::Vector4d Reference(const Vector3f v[4], const Vector3f& P)
{
    // Solves for all four weights at once. The row of ones forces them to sum to 1, so this path
    // shares neither the edge form nor the float rounding of the matrix built by InnerCell.
    Eigen::Matrix4d m;
    for (int k = 0; k < 4; ++k)
        m.col(k) << double(v[k].x), double(v[k].y), double(v[k].z), 1.0;
    Eigen::Vector4d rhs(P.x, P.y, P.z, 1.0);
    return m.colPivHouseholderQr().solve(rhs);
}

// Supplies a small, hand-checkable probe set. ProxyVolumeTest derives from it to reuse the same
// probes for volumes.
class LightProbesTest : public LightingTest
{
protected:
    // Builds five probes and two cells that meet on the plane x + y + z = 4. Cell 0 is the corner
    // at the origin, cell 1 lies beyond the plane and reaches to (4, 4, 4). Each call gives a new
    // object, so a test may damage its data freely.
    LightProbes* MakeProbes()
    {
        LightProbes* probes = NewTestObject<LightProbes>();
        LightProbeData& d = probes->GetData();
        const Vector3f positions[5] = {Vector3f(0, 0, 0), Vector3f(4, 0, 0), Vector3f(0, 4, 0), Vector3f(0, 0, 4),
                                       Vector3f(4, 4, 4)};
        for (const Vector3f& p : positions)
            d.m_Positions.push_back(p);
        d.m_Tetrahedralization.m_Tetrahedra.push_back(InnerCell(d.m_Positions, 0, 1, 2, 3));
        // The index order matters: probe 4 lands in slot 3, and the neighbour link below depends
        // on that slot.
        d.m_Tetrahedralization.m_Tetrahedra.push_back(InnerCell(d.m_Positions, 1, 2, 3, 4));
        // They share the face (1, 2, 3): opposite vertex 0 of cell 0 and
        // vertex 3 of cell 1.
        d.m_Tetrahedralization.m_Tetrahedra[0].neighbors[0] = 1;
        d.m_Tetrahedralization.m_Tetrahedra[1].neighbors[3] = 0;
        for (int i = 0; i < 5; ++i)
        {
            SphericalHarmonicsL2 sh;
            sh.SetZero();
            // Probe i carries the value i in its first coefficient and zero elsewhere, so a
            // blended result shows which probes took part and by how much.
            sh.sh[0] = float(i);
            probes->GetBakedCoefficients().push_back(sh);
        }
        return probes;
    }
};

TEST_F(LightProbesTest, WalkFindsTheCellAndMatchesTheReference)
{
    LightProbes* probes = MakeProbes();
    const LightProbeData& d = probes->GetData();
    // The coordinate sums are 1.5, 5, 7 and 3.5. Compared with the shared plane at 4, the first
    // and last points lie in cell 0 and the middle two in cell 1, so starts in either cell have to
    // cross the face for some points.
    const Vector3f points[] = {Vector3f(0.5f, 0.5f, 0.5f), Vector3f(3, 1, 1), Vector3f(2.5f, 2.5f, 2.0f),
                               Vector3f(1, 1, 1.5f)};
    for (const Vector3f& P : points)
        for (int start : {-5, 0, 1, 9})
        {
            // The cell is both the starting hint and the result. The starts -5 and 9 are outside
            // the two existing cells and must still lead to a valid one.
            int cell = start;
            float w[4] = {}, hull = 0;
            FindEnclosingTetrahedron(d, P, cell, w, hull);
            // Fatal rather than EXPECT, because the result indexes the cell array on the next
            // line.
            ASSERT_GE(cell, 0);
            const Tetrahedron& t = d.m_Tetrahedralization.m_Tetrahedra[size_t(cell)];
            Vector3f v[4];
            for (int k = 0; k < 4; ++k)
                v[k] = d.m_Positions[size_t(t.indices[k])];
            Eigen::Vector4d ref = Reference(v, P);
            float sum = 0;
            for (int k = 0; k < 4; ++k)
            {
                // A small negative weight is tolerated, since rounding can push a point near a
                // face slightly outside its cell.
                EXPECT_GE(w[k], -1e-6f);
                EXPECT_NEAR(double(w[k]), ref[k], 1e-5);
                sum += w[k];
            }
            EXPECT_NEAR(sum, 1.0f, 1e-6f);
        }
    // The blend: probe i has constant term i.
    LightProbeContext context;
    context.probes = probes;
    LightProbeSamplingCoordinates c;
    context.GetCoordinates(Vector3f(0.5f, 0.5f, 0.5f), 0, c);
    SphericalHarmonicsL2 sh;
    context.InterpolateSH(c, sh);
    // Cell 0 lists probes 0 to 3 in order, so weight k belongs to probe k. With weights 0.625,
    // 0.125, 0.125 and 0.125 the sum is 0.125 * (1 + 2 + 3) = 0.75.
    EXPECT_NEAR(sh.sh[0], c.weights[0] * 0 + c.weights[1] * 1 + c.weights[2] * 2 + c.weights[3] * 3, 1e-5f);
}

TEST_F(LightProbesTest, AlternatingWalkStopsOnTheThirdStep)
{
    // Deliberately inconsistent data: the cells point at each other, so no step can reach an
    // enclosing cell and the walk has to end by its own limit.
    LightProbeData d;
    for (int i = 0; i < 4; ++i)
        d.m_Positions.push_back(Vector3f(float(i), 0, 0));
    // Both cells say w0 < 0 and send the walk to the other one.
    for (int c = 0; c < 3; ++c)
    {
        Tetrahedron t;
        t.indices[0] = 0;
        t.indices[1] = 1;
        t.indices[2] = 2;
        t.indices[3] = 3;
        // Probe 3 is at x = 3 and the query at x = 10, so this entry contributes -1 * 7 = -7 to
        // w0, and the negative weight sends the walk over neighbour 0.
        t.matrix.Get(0, 0) = -1;
        // From cell 0 the visited cells run 0, 1, 0, so stopping on the third leaves cell 0 as the
        // answer. Cell 2 is never entered; it only raises the cell count to three.
        t.neighbors[0] = c == 0 ? 1 : 0;
        d.m_Tetrahedralization.m_Tetrahedra.push_back(t);
    }
    int cell = 0;
    float w[4] = {}, hull = 0;
    FindEnclosingTetrahedron(d, Vector3f(10, 0, 0), cell, w, hull);
    EXPECT_EQ(cell, 0);
    // The weights of the last visited cell come back unclamped, so a caller can still see that the
    // point was not enclosed.
    EXPECT_LT(w[0], 0.0f);
}

TEST_F(LightProbesTest, OuterCellsPushTheHullOut)
{
    // A hull triangle in the z = 0 plane, its rays straight down -z.
    LightProbeData d;
    d.m_Positions.push_back(Vector3f(0, 0, 0));
    d.m_Positions.push_back(Vector3f(4, 0, 0));
    d.m_Positions.push_back(Vector3f(0, 4, 0));
    for (int i = 0; i < 3; ++i)
        d.m_Tetrahedralization.m_HullRays.push_back(Vector3f(0, 0, -1));
    Tetrahedron quadratic;
    quadratic.indices[0] = 0;
    quadratic.indices[1] = 1;
    quadratic.indices[2] = 2;
    // A negative fourth index marks an outer cell and picks the equation for the hull offset: -2
    // for the quadratic, -1 for the cubic used further down.
    quadratic.indices[3] = -2; // a, b, c all 0: hull offset 0
    // The offset starts at -1 so that the expected 0 proves it was written.
    float w[4] = {}, hull = -1;
    const Vector3f& A = d.m_Positions[0];
    const Vector3f& B = d.m_Positions[1];
    const Vector3f& C = d.m_Positions[2];
    CalculateOuterCellWeights(A, B, C, d.m_Tetrahedralization.m_HullRays, Vector3f(1, 1, -3), quadratic, w, hull);
    EXPECT_EQ(hull, 0.0f);
    // The rays are parallel to z, so the offset does not change the weights and (1, 1, -3) is
    // weighed as (1, 1). With legs of length 4 that gives 1/4 for B, 1/4 for C and the remaining
    // 1/2 for A.
    EXPECT_NEAR(w[0], 0.5f, 1e-6f);
    EXPECT_NEAR(w[1], 0.25f, 1e-6f);
    EXPECT_NEAR(w[2], 0.25f, 1e-6f);
    EXPECT_EQ(w[3], 0.0f);
    // On the inner side of the face.
    CalculateOuterCellWeights(A, B, C, d.m_Tetrahedralization.m_HullRays, Vector3f(1, 1, 3), quadratic, w, hull);
    // A fourth weight of -1 tells the walk that the point belongs on the inner side of the hull
    // face, whereas 0 above meant it was inside the outer cell.
    EXPECT_EQ(w[3], -1.0f);

    // Cubic with a triple root at 1: (t - 1)^3 = t^3 - 3t^2 + 3t - 1.
    Tetrahedron cubic = quadratic;
    cubic.indices[3] = -1;
    // Column 3, rows 0 to 2, holds a, b and c of t^3 + a t^2 + b t + c. The offset is a root of
    // this polynomial, so these tests set it directly and independently of the triangle.
    cubic.matrix.Get(0, 3) = -3;
    cubic.matrix.Get(1, 3) = 3;
    cubic.matrix.Get(2, 3) = -1;
    CalculateOuterCellWeights(A, B, C, d.m_Tetrahedralization.m_HullRays, Vector3f(1, 1, -3), cubic, w, hull);
    EXPECT_NEAR(hull, 1.0f, 1e-5f);
    // At a repeated root, rounding can push the argument of a square root or arc cosine just out
    // of range, which would show up here as NaN.
    for (float v : w)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(w[0] + w[1] + w[2], 1.0f, 1e-5f);

    // Three real roots, none >= 0: the largest. (t+1)(t+2)(t+3).
    cubic.matrix.Get(0, 3) = 6;
    cubic.matrix.Get(1, 3) = 11;
    cubic.matrix.Get(2, 3) = 6;
    CalculateOuterCellWeights(A, B, C, d.m_Tetrahedralization.m_HullRays, Vector3f(1, 1, -3), cubic, w, hull);
    EXPECT_NEAR(hull, -1.0f, 1e-4f);
}

TEST_F(LightProbesTest, DataWithBadIndicesIsRefused)
{
    // Each case breaks one index rule in otherwise valid data: neighbour 7 with two cells, probe
    // 99 with five probes, a negative index outside the last slot, and a last index of -1, which
    // makes an outer cell although the data has no hull rays.
    struct Case
    {
        const char* what;
        void (*spoil)(LightProbeData&);
    } cases[] = {
        {"neighbour", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[0].neighbors[2] = 7; }},
        {"probe", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[1].indices[1] = 99; }},
        {"negative probe", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[1].indices[0] = -4; }},
        {"hull ray", [](LightProbeData& d) { d.m_Tetrahedralization.m_Tetrahedra[1].indices[3] = -1; }},
    };
    for (const Case& c : cases)
    {
        LightProbes* probes = MakeProbes();
        // Checks the data before it is spoiled, so the later refusal can be put down to this one
        // change.
        EXPECT_TRUE(probes->ValidateData());
        c.spoil(probes->GetData());
        LogCapture log;
        EXPECT_FALSE(probes->ValidateData()) << c.what;
        EXPECT_TRUE(log.Contains("are corrupt")) << c.what;
        // Refusal also drops the cells, so later lookups cannot follow the bad indices.
        EXPECT_EQ(probes->GetData().GetCellCount(), 0);
        // With no cells the start value comes back unchanged instead of being brought into range,
        // as it was for bad starts in the walk test.
        int cell = 3;
        float w[4] = {}, hull = 0;
        FindEnclosingTetrahedron(probes->GetData(), Vector3f(1, 1, 1), cell, w, hull);
        EXPECT_EQ(cell, 3); // no cells: nothing is walked
    }
}

TEST_F(LightProbesTest, StreamRoundTripValidatesAndNotifies)
{
    LightProbes* source = MakeProbes();
    LightProbeOcclusion o;
    o.m_BakedLightIndex = 4;
    o.m_Occlusion = 0.25f;
    // One occlusion record per probe, all equal, so later blends give 0.25 whatever the weights
    // are.
    for (int i = 0; i < 5; ++i)
        source->GetBakedLightOcclusion().push_back(o);
    ProbeSetIndex set;
    set.m_Hash.bytes[0] = 9;
    set.m_Offset = 1;
    set.m_Size = 3;
    source->GetData().m_ProbeSets.push_back(set);
    // The map leads from the hash to entry 0 of the probe sets, and that entry holds offset 1 and
    // size 3. Both have to survive the stream for the lookup below to work.
    source->GetData().m_NonTetrahedralizedProbeSetIndexMap.entries.push_back({set.m_Hash, 0});
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);

    // Static so that the lambda can reach it without a capture and still be registered as a plain
    // function. It is reset on the next line because a static keeps its value if the test is
    // repeated in one process.
    static int notified = 0;
    notified = 0;
    auto onUpdate = []() { ++notified; };
    // Registered after the write and removed right after the read, so the count of 1 covers only
    // creating and reading the copy.
    GetLightProbesUpdatedCallbacks().Register(onUpdate);
    LightProbes* copy = NewTestObject<LightProbes>();
    ReadObjectFromBuffer(*copy, bytes, 0);
    GetLightProbesUpdatedCallbacks().Unregister(onUpdate);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(copy->GetData().GetCellCount(), 2);
    EXPECT_EQ(copy->GetData().GetProbeCount(), 5u);
    EXPECT_EQ(copy->GetBakedLightOcclusion()[2].m_BakedLightIndex, 4);
    EXPECT_EQ(copy->GetBakedLightOcclusion()[2].m_Occlusion, 0.25f);
    EXPECT_EQ(copy->GetBakedCoefficients()[3].sh[0], 3.0f);

    int32_t offset = 0, size = 0;
    copy->FindNonTetrahedralizedProbeSet(set.m_Hash, offset, size);
    EXPECT_EQ(offset, 1);
    EXPECT_EQ(size, 3);
    Hash128 absent;
    absent.bytes[3] = 1;
    // The outputs still hold 1 and 3 from the successful lookup. A miss has to overwrite them with
    // -1 and 0 rather than leave them alone.
    copy->FindNonTetrahedralizedProbeSet(absent, offset, size);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(size, 0);
    // FindProbeSetOffset is asked only after this rebuild, while the search above uses the
    // transferred map.
    copy->RebuildProbeSetLookup();
    EXPECT_EQ(copy->FindProbeSetOffset(set.m_Hash), 1);
    EXPECT_EQ(copy->FindProbeSetOffset(absent), -1);

    // Occlusion of the light with baked index 4 blends to 0.25.
    LightProbeContext context;
    context.probes = copy;
    SharedLightData* light = SharedLightData::Create(kMemDefault);
    light->m_BakedIndex = 4;
    LightProbeSamplingCoordinates c;
    context.GetCoordinates(Vector3f(0.5f, 0.5f, 0.5f), 0, c);
    EXPECT_NEAR(context.InterpolateOcclusion(c, light), 0.25f, 1e-6f);
    light->m_BakedIndex = 5;
    // No probe has a record for baked index 5, and a missing record counts as unoccluded, hence 1.
    EXPECT_NEAR(context.InterpolateOcclusion(c, light), 1.0f, 1e-6f);
    // The test holds the reference from Create and must give it back itself.
    light->ReleaseReference();
}

TEST_F(LightProbesTest, RealtimeCoefficientsNeedTheProbeCount)
{
    LightProbes* probes = MakeProbes();
    probes->SetRealtimeCoefficients(nullptr);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    dynamic_array<SphericalHarmonicsL2> wrong(kMemTempAlloc);
    // Three entries for five probes: the length alone gets the array refused, so its contents can
    // stay uninitialized.
    wrong.resize_uninitialized(3);
    probes->SetRealtimeCoefficients(&wrong);
    EXPECT_EQ(probes->GetRealtimeCoefficients(), nullptr);
    dynamic_array<SphericalHarmonicsL2> right(kMemTempAlloc);
    right.resize_uninitialized(5);
    for (SphericalHarmonicsL2& sh : right)
    {
        sh.SetZero();
        sh.sh[0] = 10;
    }
    probes->SetRealtimeCoefficients(&right);
    // The same address comes back, so the array is referenced and not copied. It has to stay alive
    // for as long as coefficients are read through the probes.
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &right);
    LightProbeContext context;
    context.probes = probes;
    context.indirectOutputScale = 0.5f;
    SphericalHarmonicsL2 sh;
    context.GetProbeSH(2, sh);
    // Baked and real-time light are added, and the scale applies to the real-time part alone: 2 +
    // 10 * 0.5 = 7.
    EXPECT_EQ(sh.sh[0], 2.0f + 5.0f);
    probes->SetRealtimeCoefficients(nullptr); // ignored: there are probes
    EXPECT_EQ(probes->GetRealtimeCoefficients(), &right);
}

// ---- groups ----

TEST_F(LightingTest, ProbeGroupsListTheLastEnabledFirstAndOnce)
{
    LightProbeGroup* a = NewTestObject<LightProbeGroup>();
    LightProbeGroup* b = NewTestObject<LightProbeGroup>();
    MakeTestGameObject("A", nullptr, a);
    MakeTestGameObject("B", nullptr, b);
    // Walks the list afresh on each call, so every check below sees the current order.
    auto order = []() {
        std::vector<LightProbeGroup*> out;
        ForEachLightProbeGroup([&](LightProbeGroup& g) { out.push_back(&g); });
        return out;
    };
    // Attaching a group to its object registers it at the front, so B, attached last, comes first.
    EXPECT_EQ(order(), (std::vector<LightProbeGroup*>{b, a}));
    a->AddToManager(); // enabled again: once, at the front
    EXPECT_EQ(order(), (std::vector<LightProbeGroup*>{a, b}));
    a->SetEnabled(false);
    a->RemoveFromManager(); // not linked: nothing happens
    EXPECT_EQ(order(), (std::vector<LightProbeGroup*>{b}));
}

// ---- proxy volumes ----

TEST(ProxyVolumeResolution, AutomaticAxes)
{
    // The results fit size * density taken to a whole number and then to the nearest power of two,
    // ties going up: 2.5 becomes 3 and then 4, 5 gives 4, 6 gives 8. Density 5 acts as 1, so size
    // 4 stays 4. Size 0 still gets one cell, and 1024 shows that the limit of 32 on custom
    // resolutions does not apply here.
    struct Case
    {
        float size, density;
        uint32_t expected;
    } cases[] = {{10, 0.25f, 4}, {20, 0.25f, 4}, {24, 0.25f, 8}, {0, 0.25f, 1}, {4, 5.0f, 4},
                 {100, 0.001f, 1}, {1000, 1.0f, 1024}, {12, 0.25f, 4}};
    for (const Case& c : cases)
        EXPECT_EQ(LightProbeProxyVolume::CalculateAutomaticResolution(c.size, c.density), c.expected)
            << c.size << " " << c.density;
}

class ProxyVolumeTest : public LightProbesTest
{
protected:
    LightProbeProxyVolume* MakeVolume(const char* name = "Volume")
    {
        LightProbeProxyVolume* v = NewTestObject<LightProbeProxyVolume>();
        // Defaults are set before the volume is attached, because attaching registers it with the
        // manager.
        v->Reset();
        MakeTestGameObject(name, nullptr, v);
        return v;
    }
};

TEST_F(ProxyVolumeTest, ConsistencyAndRegistration)
{
    LightProbeProxyVolume* a = MakeVolume("A");
    a->SetCustomResolution(0, 100, 7);
    a->SetProbesPerUnit(5);
    a->CheckConsistency();
    // The check limits each axis to 1 to 32 and the density to at most 1. The 7 survives, so
    // custom values are not rounded to a power of two here.
    EXPECT_EQ(a->GetCustomResolution()[0], 1u);
    EXPECT_EQ(a->GetCustomResolution()[1], 32u);
    EXPECT_EQ(a->GetCustomResolution()[2], 7u);
    EXPECT_EQ(a->GetProbesPerUnit(), 1.0f);

    LightProbeProxyVolume* b = MakeVolume("B");
    LightProbeProxyVolume* c = MakeVolume("C");
    LightProbeProxyVolumeManager& m = *LightProbeProxyVolumeManager::Get();
    ASSERT_EQ(m.GetVolumes().size(), 3u);
    // Removal moves the last volume into the freed slot: A, B, C becomes C, B. Manager indices are
    // therefore not stable across a removal and must not be kept.
    a->SetEnabled(false);
    EXPECT_EQ(a->GetManagerIndex(), -1);
    EXPECT_EQ(m.GetVolumes()[0], c);
    EXPECT_EQ(m.GetVolumes()[1], b);
    m.Update();
    EXPECT_EQ(c->GetManagerIndex(), 0);
    EXPECT_EQ(m.GetRenderData().size(), 2u);
    // Not computed (no probes): the default record.
    EXPECT_TRUE(std::isinf(m.GetRenderData()[0].boxExtents.x));
    // An update that could compute nothing leaves the volume dirty, so it can be tried again
    // later.
    EXPECT_TRUE(c->IsDirty());
}

TEST_F(ProxyVolumeTest, CustomBoxWithoutRenderersIsTheUnitCube)
{
    LightProbeProxyVolume* v = MakeVolume();
    v->SetBoundingBoxMode(2);
    v->InitializeCustomBounds();
    EXPECT_EQ(v->GetBoundingBoxSize().x, 1.0f);
    EXPECT_EQ(v->GetBoundingBoxOrigin().y, 0.0f);
    // Bounds come first, because the resolution is derived from the size of the box.
    v->UpdateBounds();
    v->UpdateResolution();
    EXPECT_EQ(v->GetActualResolution()[0], 1u);
    // Unchanged box: clean after a computation would stay clean.
    v->ClearDirty();
    v->UpdateBounds();
    v->UpdateResolution();
    EXPECT_FALSE(v->IsDirty());
}

TEST_F(ProxyVolumeTest, CellsHoldTheBlendedProbeSH)
{
    GetGraphicsCaps().textureFormatSupport[6] = true;
    // Created before the coefficients are computed and destroyed at the end of the test.
    CreateJobQueue();
    LightProbes* probes = MakeProbes();
    for (SphericalHarmonicsL2& sh : probes->GetBakedCoefficients())
        for (int i = 0; i < 27; ++i)
            sh.sh[i] = float(i + 1);
    LightProbeProxyVolume* v = MakeVolume();
    v->SetBoundingBoxMode(2);
    v->SetBoundingBox(Vector3f(2, 2, 2), Vector3f(1, 1, 1));
    v->SetResolutionMode(1);
    v->SetCustomResolution(2, 2, 4);
    v->UpdateBounds();
    v->UpdateResolution();
    v->EnsureTextures();
    LightProbeContext context;
    context.probes = probes;
    ASSERT_TRUE(v->ComputeCoefficients(context));
    const float* texels = v->GetCurrentPixels();
    ASSERT_NE(texels, nullptr);
    // Every probe holds the same SH: each cell's red texel is (s3, s1, s2, s0 - s6).
    for (int cell : {0, 1, 5})
    {
        // A layer has 2 * 2 = 4 cells, so cell 5 is x = 1, y = 0, z = 1.
        int z = cell / 4, y = (cell / 2) % 2, x = cell % 2;
        // Four blocks, each 2 texels wide, lie side by side along x, so a row is 8 texels and a
        // slice 16. Cell 5 in the first block is texel 16 + 1 = 17, which starts at float 68.
        const float* red = texels + size_t(z * 4 * 2 * 2 + y * 4 * 2 + x) * 4;
        EXPECT_NEAR(red[0], 4.0f, 1e-4f);
        EXPECT_NEAR(red[1], 2.0f, 1e-4f);
        EXPECT_NEAR(red[2], 3.0f, 1e-4f);
        EXPECT_NEAR(red[3], 1.0f - 7.0f, 1e-4f);
        // Blue is two blocks further along the row: 2 blocks * 2 texels * 4 floats. Its first
        // value is coefficient 18 + 3, which holds 22.
        const float* blue = red + 2 * 2 * 4;
        EXPECT_NEAR(blue[0], 22.0f, 1e-3f);
    }
    LightProbeProxyVolumeRenderData record;
    v->FillRenderData(record);
    // One over the full row of 8 texels, not over the 2 cells of the volume.
    EXPECT_EQ(record.inverseWidth, 0.125f);
    EXPECT_EQ(record.local, 1);
    DestroyJobQueue();
}

TEST_F(ProxyVolumeTest, BindingPublishesTheBoxOrOnesWhenDisabled)
{
    LightProbeProxyVolumeRenderData record;
    record.textureID = 77;
    record.boxCenter = Vector3f(1, 2, 3);
    record.boxExtents = Vector3f(0.5f, 1, 2);
    record.inverseWidth = 0.25f;
    record.local = 0;
    record.worldToVolume.SetTranslate(Vector3f(-1, -2, -3));
    // The indices are looked up by name and then used to read the value arrays, so a name that is
    // not found has to end the test here.
    int sh = -1, lo = -1, size = -1, params = -1, matrix = -1;
    ASSERT_TRUE(FindBuiltinTextureParam("zazav_ProbeVolumeSH", sh));
    ASSERT_TRUE(FindBuiltinVectorParam("zazav_ProbeVolumeMin", lo));
    ASSERT_TRUE(FindBuiltinVectorParam("zazav_ProbeVolumeSizeInv", size));
    ASSERT_TRUE(FindBuiltinVectorParam("zazav_ProbeVolumeParams", params));
    ASSERT_TRUE(FindBuiltinMatrixParam("zazav_ProbeVolumeWorldToObject", matrix));
    struct Case
    {
        bool enabled;
        Vector3f extents;
        Vector4f sizeInv;
    } cases[] = {
        {true, Vector3f(0.5f, 1, 2), Vector4f(1, 0.5f, 0.25f, 0)},
        {false, Vector3f(0.5f, 1, 2), Vector4f(1, 1, 1, 0)},
        {true, Vector3f(0, 0, 0), Vector4f(1, 1, 1, 0)},
    };
    for (const Case& c : cases)
    {
        record.boxExtents = c.extents;
        LogCapture log;
        BuiltinShaderValues values{};
        SetLightProbeProxyVolumeShaderProperties(record, c.enabled, values);
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(values.textures[sh].values[0], 77u);
        EXPECT_EQ(values.textures[sh].values[1], uint32_t(kTexDim3D));
        // The minimum corner is centre minus extents, (0.5, 1, 1) for the first case, and it is
        // published even when the volume is disabled.
        EXPECT_EQ(values.vectors[lo], Vector4f(1 - c.extents.x, 2 - c.extents.y, 3 - c.extents.z, 0));
        EXPECT_EQ(values.vectors[size], c.sizeInv) << c.enabled;
        EXPECT_EQ(values.vectors[params], Vector4f(c.enabled ? 1.0f : 0.0f, 0, 0.25f, 0));
        EXPECT_EQ(values.matrices[matrix].GetPosition(), Vector3f(-1, -2, -3));
    }
}

TEST_F(ProxyVolumeTest, ResolutionsThatCannotBeStoredAreSkippedOnce)
{
    LightProbes* probes = MakeProbes();
    LightProbeProxyVolume* v = MakeVolume();
    v->SetResolutionMode(1);
    v->SetCustomResolution(3, 2, 2);
    v->UpdateBounds();
    v->UpdateResolution();
    v->EnsureTextures();
    LightProbeContext context;
    context.probes = probes;
    // Created after EnsureTextures, so only messages from the two computations are counted.
    LogCapture log;
    EXPECT_FALSE(v->ComputeCoefficients(context));
    EXPECT_FALSE(v->ComputeCoefficients(context));
    // Two failed calls leave one message, so the volume remembers that it has reported this and
    // does not repeat it on every update.
    EXPECT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(v->GetCurrentTexture(), nullptr);
}
} // namespace
