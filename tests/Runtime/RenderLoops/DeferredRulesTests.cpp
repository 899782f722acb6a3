// The rules of the deferred paths: light layer stencil bits, G-buffer
// references, light classes and their per-pass stencil, depth and fade
// values, the probe order and probe values, and the blend modes.

#include <gtest/gtest.h>

#include "Runtime/RenderLoops/DeferredShading.h"

namespace
{
// A shadow strength of 0.75 is chosen because plans store its complement: the first shadowData
// value is expected to be 1 - 0.75 = 0.25.
DeferredLightRecord LightOfType(int type)
{
    DeferredLightRecord l;
    l.type = type;
    l.range = 4;
    l.shadowStrength = 0.75f;
    return l;
}

// Zero lights with a null pointer is a valid input and gives a table without layer bits, so the
// stencil values in the plans below come from the light class alone.
LightLayerStencilTable EmptyTable()
{
    LightLayerStencilTable t;
    BuildLightLayerStencilTable(nullptr, 0, t);
    return t;
}

// All four values differ, so a component that is swapped or dropped shows up in the comparisons.
const float kFade[4] = {0.1f, 0.2f, 0.3f, 0.4f};
} // namespace

// Bits are handed out in ascending layer order, whichever light excludes the layer: 2 gets bit 3,
// 5 gets 2, 8 gets 1 and 9 gets 0. Layers 20 and 31 come too late and get -1, but they still count
// in excludedMask and excludedCount.
TEST(DeferredLightLayers, TheFirstFourExcludedLayersGetBitsThreeToZero)
{
    DeferredLightRecord lights[3];
    // Excluded by one light or another: layers 2, 5, 8, 9, 20, 31.
    lights[0].cullingMask = int32_t(~((1u << 2) | (1u << 8) | (1u << 31)));
    lights[1].cullingMask = int32_t(~((1u << 5) | (1u << 9) | (1u << 20)));
    // If this mask were taken into account, all 32 layers would be excluded and the four bits
    // would go to layers 0 to 3.
    lights[2].cullingMask = 0; // ignored: lights nothing
    LightLayerStencilTable t;
    BuildLightLayerStencilTable(lights, 3, t);
    EXPECT_EQ(t.excludedMask, (1u << 2) | (1u << 5) | (1u << 8) | (1u << 9) | (1u << 20) | (1u << 31));
    EXPECT_EQ(t.excludedCount, 6);
    const struct
    {
        int layer, bit;
    } cases[] = {{2, 3}, {5, 2}, {8, 1}, {9, 0}, {20, -1}, {31, -1}, {0, -1}, {7, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(t.layerBit[c.layer], c.bit) << c.layer;

    // A light lighting everything adds no bits; one excluding a layer
    // without a bit lights that layer anyway.
    EXPECT_EQ(GetLightLayerStencilBits(-1, t), 0u);
    EXPECT_EQ(GetLightLayerStencilBits(int32_t(~(1u << 20)), t), 0u);
    // This light excludes layers 2, 8 and 31. The first two own bits 3 and 1, giving 8 + 2 = 10,
    // and 31 has no bit to add.
    EXPECT_EQ(GetLightLayerStencilBits(lights[0].cullingMask, t), (1u << 3) | (1u << 1));
}

TEST(DeferredLightLayers, NoLightsExcludeNothing)
{
    const LightLayerStencilTable t = EmptyTable();
    EXPECT_EQ(t.excludedMask, 0u);
    EXPECT_EQ(t.excludedCount, 0);
}

// The reference is a sum of independent bits: 128 in every case, 64 when the surface is not
// lightmapped, 32 when it is not inside, and the bit of an excluded layer. Layer 4 is the only
// excluded layer and so gets bit 3, which makes the last case 128 + 64 + 32 + 8 = 232.
TEST(DeferredGBufferStencil, ReferencesCombineCoverageLightmapShadowAndLayerBits)
{
    DeferredLightRecord light;
    light.cullingMask = int32_t(~(1u << 4));
    LightLayerStencilTable t;
    BuildLightLayerStencilTable(&light, 1, t);
    const struct
    {
        int layer;
        bool lightmapped, inside;
        int ref;
    } cases[] = {{0, true, true, 128},       {0, false, true, 192},      {0, true, false, 160},
                 {0, false, false, 224},     {4, true, true, 128 | 8},   {4, false, false, 224 | 8}};
    for (const auto& c : cases)
        EXPECT_EQ(GetGBufferStencilRef(c.layer, c.lightmapped, c.inside, t), c.ref)
            << c.layer << c.lightmapped << c.inside;
}

// The two rows with baked index 3 differ only in mode, and that alone changes the class and the
// number of passes. An area light gets the two-pass class even without a baked index. In class 1
// the mask 0xC0 adds the 64 bit, which the G-buffer sets on surfaces without a lightmap.
TEST(DeferredLightPlans, ClassesChoosePassesReferencesAndMasks)
{
    const LightLayerStencilTable t = EmptyTable();
    struct Case
    {
        int type, bakedIndex, mode;
        int lightClass, passes, ref0, ref1;
        uint8_t mask;
    } cases[] = {
        {kDeferredLightDirectional, -1, 4, 0, 1, 128, 0, 0x80},
        {kDeferredLightDirectional, 3, 1, 1, 1, 192, 0, 0xC0},
        {kDeferredLightDirectional, 3, 2, 2, 2, 192, 128, 0x80},
        {kDeferredLightArea, -1, 4, 2, 2, 192, 128, 0x80},
    };
    for (const Case& c : cases)
    {
        DeferredLightRecord l = LightOfType(c.type);
        l.bakedIndex = c.bakedIndex;
        l.lightmappingMode = c.mode;
        DeferredLightPlan plan;
        PlanDeferredLight(l, t, kFade, 0.3f, plan);
        EXPECT_EQ(plan.lightClass, c.lightClass) << c.type << " " << c.bakedIndex;
        ASSERT_EQ(plan.passCount, c.passes);
        EXPECT_EQ(plan.passes[0].stencilRef, c.ref0);
        EXPECT_EQ(plan.passes[0].readMask, c.mask);
        EXPECT_EQ(plan.passes[0].writeMask, 0xFF);
        // One-pass rows carry 0 for the second reference as a filler, so it is compared only when
        // a second pass was planned.
        if (c.passes == 2)
        {
            EXPECT_EQ(plan.passes[1].stencilRef, c.ref1);
        }
    }
}

// The quad lies a thousandth beyond the near plane, at 0.3 * 1.001 = 0.3003, since geometry
// exactly on the plane could be clipped by rounding. It covers the screen, so there is no volume
// to mark in the stencil.
TEST(DeferredLightPlans, ADirectionalLightIsAQuadJustBeyondTheNearPlane)
{
    DeferredLightPlan plan;
    PlanDeferredLight(LightOfType(kDeferredLightDirectional), EmptyTable(), kFade, 0.3f, plan);
    EXPECT_TRUE(plan.asQuad);
    EXPECT_EQ(plan.shape, kLightShapeQuad);
    EXPECT_FLOAT_EQ(plan.quadDepth, 0.3f * 1.001f);
    EXPECT_FALSE(plan.stencilMark);
    EXPECT_EQ(plan.passes[0].cull, 2);
    EXPECT_EQ(plan.passes[0].depthCompare, 4);
}

// The mark is planned only when neither clip plane cuts the sphere, because a cut volume has
// missing faces and could not mark its inside correctly. Cut by one plane, the volume is drawn
// without a mark; cut by both, it gives way to a quad.
TEST(DeferredLightPlans, PointLightsByTheirCrossingOfTheClipPlanes)
{
    const LightLayerStencilTable t = EmptyTable();
    struct Case
    {
        bool nearCross, farCross;
        bool quad, mark;
        int cull, compare;
    } cases[] = {
        {false, false, false, true, 2, 4}, // inside: marked volume, back faces
        {true, false, false, false, 1, 5}, // near only: front faces, Greater
        {false, true, false, false, 2, 4}, // far only
        {true, true, true, false, 2, 4},   // both: a quad
    };
    for (const Case& c : cases)
    {
        DeferredLightRecord l = LightOfType(kDeferredLightPoint);
        l.intersectsNear = c.nearCross;
        l.intersectsFar = c.farCross;
        DeferredLightPlan plan;
        PlanDeferredLight(l, t, kFade, 0.3f, plan);
        EXPECT_EQ(plan.asQuad, c.quad) << c.nearCross << c.farCross;
        EXPECT_EQ(plan.stencilMark, c.mark) << c.nearCross << c.farCross;
        EXPECT_EQ(plan.passes[0].cull, c.cull) << c.nearCross << c.farCross;
        EXPECT_EQ(plan.passes[0].depthCompare, c.compare) << c.nearCross << c.farCross;
    }
}

TEST(DeferredLightPlans, MarkedVolumesTestAndClearTheMarkBit)
{
    DeferredLightRecord l = LightOfType(kDeferredLightSpot);
    // Excludes layer 0 only, so that layer takes the first bit, 3, with the value 8.
    l.cullingMask = int32_t(~1u);
    LightLayerStencilTable t;
    BuildLightLayerStencilTable(&l, 1, t);
    DeferredLightPlan plan;
    PlanDeferredLight(l, t, kFade, 0.3f, plan);
    ASSERT_TRUE(plan.stencilMark);
    EXPECT_EQ(plan.shape, kLightShapePyramid);
    EXPECT_EQ(plan.layerBits, 8u);
    // The layer bit is in the read mask but not in the reference, so a surface on the excluded
    // layer does not match: under the mask 0x98 it reads 0x98 while the reference is 0x90.
    EXPECT_EQ(plan.passes[0].readMask, 0x80 | 0x10 | 8);
    EXPECT_EQ(plan.passes[0].stencilRef, 128 | 0x10);
    // Only the mark bit may be written. A wider mask would let the clearing touch the coverage and
    // layer bits that later lights still test.
    EXPECT_EQ(plan.passes[0].writeMask, 0x10);
    EXPECT_EQ(plan.passes[0].stencilOp, 1);
}

TEST(DeferredLightPlans, BigPointLightsUseTheFinerSphere)
{
    DeferredLightRecord l = LightOfType(kDeferredLightPoint);
    DeferredLightPlan plan;
    // The limit itself still gets the coarser shape; the finer one starts above 0.25, as 0.26
    // shows.
    l.screenRect[0][3] = 0.25f;
    PlanDeferredLight(l, EmptyTable(), kFade, 0.3f, plan);
    EXPECT_EQ(plan.shape, kLightShapeIcosahedron);
    l.screenRect[0][3] = 0.26f;
    PlanDeferredLight(l, EmptyTable(), kFade, 0.3f, plan);
    EXPECT_EQ(plan.shape, kLightShapeIcosphere);
}

// The last two fade values appear in exactly one of the two arrays in each pass: in shadowData for
// the first and in lightmapFade for the second, with zeros in the other. The first two lightmap
// fades and the shadow strength term are the same in both passes.
TEST(DeferredLightPlans, ABakedLightIsDrawnTwiceAndItsFadesMoveToTheLightmapFade)
{
    DeferredLightRecord l = LightOfType(kDeferredLightDirectional);
    l.bakedIndex = 0;
    l.lightmappingMode = 2;
    DeferredLightPlan plan;
    PlanDeferredLight(l, EmptyTable(), kFade, 0.3f, plan);
    ASSERT_EQ(plan.passCount, 2);
    const float lightmap0[4] = {0.1f, 0.2f, 0, 0}, shadow0[4] = {0.25f, 0.2f, 0.3f, 0.4f};
    const float lightmap1[4] = {0.1f, 0.2f, 0.3f, 0.4f}, shadow1[4] = {0.25f, 0.2f, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(plan.passes[0].lightmapFade[i], lightmap0[i]) << i;
        EXPECT_FLOAT_EQ(plan.passes[0].shadowData[i], shadow0[i]) << i;
        EXPECT_FLOAT_EQ(plan.passes[1].lightmapFade[i], lightmap1[i]) << i;
        EXPECT_FLOAT_EQ(plan.passes[1].shadowData[i], shadow1[i]) << i;
    }
}

// A true result means that the first argument is drawn first. Importance is compared before size,
// so the largest box here still comes after the smaller ones because its importance is 2. Pairs
// are tested in both directions because a sort needs an ordering that never holds both ways.
TEST(DeferredReflectionProbes, LessImportantAndLargerProbesDrawFirst)
{
    DeferredProbeRecord small, large, important;
    small.boxSize = Vector3f(1, 1, 1);
    large.boxSize = Vector3f(-4, 4, 4); // the extents' length counts, not the sign
    important.boxSize = Vector3f(8, 8, 8);
    important.importance = 2;
    EXPECT_TRUE(CompareReflectionProbes(&large, &small));
    EXPECT_FALSE(CompareReflectionProbes(&small, &large));
    EXPECT_TRUE(CompareReflectionProbes(&small, &important));
    EXPECT_FALSE(CompareReflectionProbes(&important, &large));
    // A missing probe has importance 1 and no extent: after every box of
    // its importance.
    EXPECT_TRUE(CompareReflectionProbes(&small, nullptr));
    EXPECT_FALSE(CompareReflectionProbes(nullptr, &small));
}

TEST(DeferredReflectionProbes, ValuesVolumeAndPlaneCrossings)
{
    DeferredProbeRecord p;
    p.boxSize = Vector3f(2, 4, 6);
    p.boxCenter = Vector3f(1, 2, 3);
    p.position = Vector3f(5, 6, 7);
    p.boxProjection = true;
    DeferredProbeDraw draw;
    PlanReflectionProbe(p, 20.0f, 0.3f, 100.0f, draw);
    // The blend distance was not set, and the plan stores 0.001 in its place instead of zero. The
    // value set further down, 0.5, is passed through unchanged.
    EXPECT_FLOAT_EQ(draw.probe1Position[3], 0.001f);
    EXPECT_FLOAT_EQ(draw.probePosition[3], 1.0f);
    // The bounds come from the box centre and half its size, 1 - 2 / 2 = 0 on x and 3 + 6 / 2 = 6
    // on z. The probe's own position plays no part in them.
    EXPECT_FLOAT_EQ(draw.boxMin[0], 0.0f);
    EXPECT_FLOAT_EQ(draw.boxMax[2], 6.0f);
    EXPECT_FLOAT_EQ(draw.volume.Get(1, 1), 4.0f);
    EXPECT_FLOAT_EQ(draw.volume.Get(0, 3), 1.0f);
    // The corners of a 2 by 4 by 6 box are about 3.74 from its centre, so around a depth of 20 it
    // stays well between the planes at 0.3 and 100.
    EXPECT_FALSE(draw.crossesNear);
    EXPECT_FALSE(draw.crossesFar);

    p.blendDistance = 0.5f;
    PlanReflectionProbe(p, 20.0f, 0.3f, 100.0f, draw);
    EXPECT_FLOAT_EQ(draw.probe1Position[3], 0.5f);
    // The volume grows by the blend distance on both sides, 2 + 2 * 0.5 = 3, so that it also
    // covers the area where the probe fades out.
    EXPECT_FLOAT_EQ(draw.volume.Get(0, 0), 3.0f);

    // Around the camera and past the far plane: a full-screen quad.
    p.boxSize = Vector3f(500, 500, 500);
    PlanReflectionProbe(p, 0.0f, 0.3f, 100.0f, draw);
    EXPECT_TRUE(draw.crossesNear);
    EXPECT_TRUE(draw.crossesFar);
}

TEST(DeferredBlend, LightsMultiplyInLDRAndAddInHDR)
{
    // Starting at -1, a value in neither expected pair, makes the test fail if an output is left
    // unset.
    int src = -1, dst = -1;
    GetDeferredBlend(false, src, dst);
    EXPECT_EQ(src, 2);
    EXPECT_EQ(dst, 0);
    // The first argument selects HDR. There both factors are 1, so each light is added to what is
    // already in the target.
    GetDeferredBlend(true, src, dst);
    EXPECT_EQ(src, 1);
    EXPECT_EQ(dst, 1);
}
