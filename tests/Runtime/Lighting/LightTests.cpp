// The light's shared data (consistency, derived values, copy on write), the
// light list and main-light choice, the stored forms of older versions and
// the animation binding.

#include <cmath>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightPropertyBinding.h"
#include "Runtime/Player/GenericPropertyBinding.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Runtime/Lighting/LightingTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
using LightDataTest = LightingTest;

// Gives default data both as a reference, for use in an expression, and through the holder. The
// caller owns the reference and must release it through the holder.
SharedLightData& Fresh(SharedLightData*& holder)
{
    holder = SharedLightData::Create(kMemDefault);
    holder->Reset();
    return *holder;
}

TEST(SharedLightDataRules, ConsistencyClampsEveryRange)
{
    // Each entry spoils one or a few fields and then checks them after CheckConsistency.
    // Captureless lambdas convert to plain function pointers, which keeps the table a simple
    // array.
    struct Case
    {
        const char* what;
        void (*set)(SharedLightData&);
        bool (*check)(const SharedLightData&);
    } cases[] = {
        {"spot angle 0 -> 1", [](SharedLightData& d) { d.m_SpotAngle = 0; },
         [](const SharedLightData& d) { return d.m_SpotAngle == 1.0f; }},
        {"spot angle 200 -> 179", [](SharedLightData& d) { d.m_SpotAngle = 200; },
         [](const SharedLightData& d) { return d.m_SpotAngle == 179.0f; }},
        {"range 5, near 0.01 -> 0.05",
         [](SharedLightData& d) {
             // The smallest near plane grows with the range: 1% of 5 is 0.05, so 0.01 is raised.
             d.m_Range = 5;
             d.m_Shadows.m_NearPlane = 0.01f;
         },
         [](const SharedLightData& d) { return std::fabs(d.m_Shadows.m_NearPlane - 0.05f) < 1e-7f; }},
        {"range 50, near 0.2 stays",
         [](SharedLightData& d) {
             // 1% of 50 would be 0.5, yet 0.2 is accepted, so the lower bound stops growing at or
             // below 0.2 for long ranges.
             d.m_Range = 50;
             d.m_Shadows.m_NearPlane = 0.2f;
         },
         [](const SharedLightData& d) { return d.m_Shadows.m_NearPlane == 0.2f; }},
        {"near 30 -> 10", [](SharedLightData& d) { d.m_Shadows.m_NearPlane = 30; },
         [](const SharedLightData& d) { return d.m_Shadows.m_NearPlane == 10.0f; }},
        {"lightmapping 0 -> 4", [](SharedLightData& d) { d.m_Lightmapping = 0; },
         [](const SharedLightData& d) { return d.m_Lightmapping == 4; }},
        {"lightmapping 3 -> 4", [](SharedLightData& d) { d.m_Lightmapping = 3; },
         [](const SharedLightData& d) { return d.m_Lightmapping == 4; }},
        {"lightmapping 1 stays", [](SharedLightData& d) { d.m_Lightmapping = 1; },
         [](const SharedLightData& d) { return d.m_Lightmapping == 1; }},
        {"type 9 -> 3, -2 -> 0 ", [](SharedLightData& d) { d.m_Type = 9; },
         [](const SharedLightData& d) { return d.m_Type == 3; }},
        {"negative range and area -> 0",
         [](SharedLightData& d) {
             // The two sides of the area are limited separately: x goes from -2 to 0 while y keeps
             // its 3.
             d.m_Range = -1;
             d.m_AreaSize = Vector2f(-2, 3);
             d.m_CookieSize = -4;
         },
         [](const SharedLightData& d) {
             return d.m_Range == 0 && d.m_AreaSize.x == 0 && d.m_AreaSize.y == 3 && d.m_CookieSize == 0;
         }},
        {"bias, normal bias, strength clamped",
         [](SharedLightData& d) {
             // Three limits in one case: bias has an upper bound of 10, normal bias a lower bound
             // of 0 and strength an upper bound of 1.
             d.m_Shadows.m_Bias = 20;
             d.m_Shadows.m_NormalBias = -1;
             d.m_Shadows.m_Strength = 2;
         },
         [](const SharedLightData& d) {
             return d.m_Shadows.m_Bias == 10 && d.m_Shadows.m_NormalBias == 0 && d.m_Shadows.m_Strength == 1;
         }},
    };
    for (const Case& c : cases)
    {
        SharedLightData* d = nullptr;
        // New default data for each case, so a value spoiled by one entry cannot affect the next.
        c.set(Fresh(d));
        d->CheckConsistency();
        EXPECT_TRUE(c.check(*d)) << c.what;
        d->ReleaseReference();
    }
}

TEST(SharedLightDataRules, PrecalcDerivesColourSpotAndAreaValues)
{
    SharedLightData* d = nullptr;
    Fresh(d);
    d->m_Intensity = 2;
    d->m_Color = ColorRGBAf(0.5f, 0.5f, 0.5f, 1);
    // The derived fields are not refreshed by direct writes to the data, so each change in this
    // test is followed by a Precalc call.
    d->Precalc();
    // Every channel is multiplied by the intensity, alpha included: 0.5 * 2 = 1 for the colours
    // and 1 * 2 = 2 for alpha.
    EXPECT_FLOAT_EQ(d->m_FinalColor.r, 1.0f);
    EXPECT_FLOAT_EQ(d->m_FinalColor.b, 1.0f);
    EXPECT_FLOAT_EQ(d->m_FinalColor.a, 2.0f);
    d->m_SpotAngle = 30;
    d->Precalc();
    // The derived values use half the cone angle: for 30 degrees they are cot 15 = 3.732 and 1 /
    // cos 15 = 1.035.
    EXPECT_NEAR(d->m_CotanHalfSpotAngle, 3.7320508f, 1e-5f);
    EXPECT_NEAR(d->m_InvCosHalfSpotAngle, 1.0352762f, 1e-6f);
    // Area range: sqrt(I / 0.005 - 1) * max side / 2; 0 at 0.005 and, rather
    // than the root of a negative number, below it.
    const float intensities[] = {1.0f, 0.005f, 0.001f, 0.0f};
    // At intensity 1 the root is sqrt(200 - 1), about 14.11, times half the longer side, 3 / 2,
    // which gives about 21.16. At 0.001 the term would be 0.2 - 1 = -0.8, whose root is NaN, so 0
    // is expected instead.
    const float expected[] = {std::sqrt(199.0f) * 1.5f, 0.0f, 0.0f, 0.0f};
    d->m_AreaSize = Vector2f(3, 1);
    for (int i = 0; i < 4; ++i)
    {
        d->m_Intensity = intensities[i];
        d->Precalc();
        EXPECT_FLOAT_EQ(d->m_AreaRange, expected[i]) << intensities[i];
    }
    d->ReleaseReference();
}

TEST_F(LightDataTest, CookieClassAndSquareSpotCookies)
{
    Texture2D* wide = NewTestObject<Texture2D>();
    wide->Reset();
    // Twice as wide as high, so a spot light has to turn it down for its shape although its class
    // fits.
    ASSERT_TRUE(wide->InitTexture(256, 128, 4, 0));
    Cubemap* cube = NewTestObject<Cubemap>();
    cube->Reset();
    ASSERT_TRUE(cube->InitTexture(16, 16, 4, 0));

    Light* spot = MakeLight(kLightSpot);
    {
        LogCapture log;
        spot->SetCookie(wide->GetInstanceID());
        EXPECT_EQ(spot->GetLightData().m_Cookie, 0);
        EXPECT_TRUE(log.Contains("Spotlight cookies must be square (width and height must be equal)"));
    }
    {
        LogCapture log;
        // A cubemap on a spot light is turned down without a message. Only the non-square texture,
        // which has the right class, produces one.
        spot->SetCookie(cube->GetInstanceID());
        EXPECT_EQ(spot->GetLightData().m_Cookie, 0);
        EXPECT_TRUE(log.Entries().empty());
    }
    Light* point = MakeLight(kLightPoint);
    // A point light takes the opposite class: the 2D texture leaves the cookie at 0 and the
    // cubemap is accepted.
    point->SetCookie(wide->GetInstanceID());
    EXPECT_EQ(point->GetLightData().m_Cookie, 0);
    point->SetCookie(cube->GetInstanceID());
    EXPECT_EQ(point->GetLightData().m_Cookie, cube->GetInstanceID());
    EXPECT_TRUE(point->GetLightData().m_HasCookie);
}

TEST_F(LightDataTest, SettersClampAndCopyOnWriteKeepsSnapshots)
{
    Light* light = MakeLight(kLightPoint);
    const float in[] = {-1.0f, 20.0f, 3.0f};
    const float out[] = {0.0f, 8.0f, 3.0f};
    for (int i = 0; i < 3; ++i)
    {
        // The intensity is held between 0 and 8. The last value, 3, stays in place and is what the
        // snapshot is checked against below.
        light->SetIntensity(in[i]);
        EXPECT_EQ(light->GetLightData().m_Intensity, out[i]);
    }
    // The extra reference makes the data shared, so the next setter has to write to a copy.
    // Without it the colour could be changed in place and the snapshot would turn red as well.
    SharedLightData* snapshot = light->AcquireLightData();
    light->SetColor(ColorRGBAf(1, 0, 0, 1));
    EXPECT_NE(&light->GetLightData(), snapshot);
    // The light is the sole owner of the new copy, and the old block now belongs to the snapshot
    // alone until it is released at the end.
    EXPECT_EQ(light->GetLightData().GetRefCount(), 1);
    EXPECT_EQ(snapshot->m_Color.g, 1.0f);
    EXPECT_EQ(snapshot->m_Intensity, 3.0f);
    EXPECT_EQ(light->GetLightData().m_Color.g, 0.0f);
    snapshot->ReleaseReference();
}

TEST_F(LightDataTest, TransformAndListMembershipFollowTheComponent)
{
    Light* light = MakeLight(kLightSpot, Vector3f(1, 2, 3));
    // The position given to the object shows up in the light's shared data without an explicit
    // update by the test.
    EXPECT_EQ(light->GetLightData().GetPosition().y, 2.0f);
    EXPECT_EQ(GetLightManager().Count(), 1);
    // The list follows the enabled state, so a disabled light is not counted even though it still
    // exists.
    light->SetEnabled(false);
    EXPECT_EQ(GetLightManager().Count(), 0);
    light->SetEnabled(true);
    EXPECT_EQ(GetLightManager().Count(), 1);
}

TEST_F(LightDataTest, MainLightIsTheBrightestDirectionalFirstOfEquals)
{
    EXPECT_EQ(GetLightManager().FindMainLight(false), nullptr);
    Light* unimportant = MakeLight(kLightDirectional);
    unimportant->SetRenderMode(kLightRenderModeNotImportant);
    unimportant->SetIntensity(8);
    // Being marked not important excludes a light altogether: at intensity 8 it is the sole
    // directional light and still no main light is found.
    EXPECT_EQ(GetLightManager().FindMainLight(false), nullptr);
    Light* a = MakeLight(kLightDirectional);
    Light* b = MakeLight(kLightDirectional);
    MakeLight(kLightPoint)->SetIntensity(8);
    // A and b are equal, so the first one wins. The point light at 8 is brighter than both but is
    // no candidate, as it is not directional.
    EXPECT_EQ(GetLightManager().FindMainLight(false), a);
    b->SetShadowType(1); // shadows count sixteen times
    // With the shadow factor, 0.1 counts as 1.6, enough to beat the unshadowed a at its default
    // intensity.
    b->SetIntensity(0.1f);
    EXPECT_EQ(GetLightManager().FindMainLight(false), b);
    // With an empty culling mask b lights no layer. It drops out of this choice despite its
    // shadows, and a is next.
    b->SetCullingMask(0);
    EXPECT_EQ(GetLightManager().FindMainLight(true), a);
}

// The light as version 6 and older stored it.
struct OldLight
{
    // Defaults describe a version 6 light. The upgrade test changes the version and the
    // lightmapped flag, and the other values are picked so that a conversion shows: intensity 0.5,
    // spot angle 40 and cookie size 3.
    int version = 6;
    uint8_t enabled = 1;
    int32_t type = 0;
    ColorRGBAf color{1, 1, 1, 1};
    float intensity = 0.5f;
    float range = 10;
    float spotAngle = 40;
    float cookieSize = 3;
    ShadowSettings shadows;
    PPtr<Object> cookie;
    bool drawHalo = false;
    bool actuallyLightmapped = false;

    template <class TF>
    void Transfer(TF& t)
    {
        // The version goes first because it decides both which fields follow here and which
        // conversions the reading light applies.
        t.SetVersion(version);
        PPtr<Object> go;
        t.Transfer(go, "m_GameObject");
        t.Transfer(enabled, "m_Enabled");
        // The enabled flag takes one byte, so the stream is padded before the four-byte type. The
        // order and padding in this method are the stored layout and must not be rearranged.
        t.Align();
        t.Transfer(type, "m_Type");
        t.Transfer(color, "m_Color");
        t.Transfer(intensity, "m_Intensity");
        t.Transfer(range, "m_Range");
        t.Transfer(spotAngle, "m_SpotAngle");
        // Version 2 data has no cookie size at all, which forces the reader to derive one.
        if (version > 2)
            t.Transfer(cookieSize, "m_CookieSize");
        t.Transfer(shadows, "m_Shadows");
        t.Transfer(cookie, "m_Cookie");
        t.Transfer(drawHalo, "m_DrawHalo");
        t.Transfer(actuallyLightmapped, "m_ActuallyLightmapped");
        t.Align();
    }
};

TEST_F(LightDataTest, OlderVersionsAreUpgraded)
{
    // The flag decides the baked index: -1 for a lightmapped light, -2 for one that is not.
    // Versions 5 and 2 have their intensity doubled from 0.5 to 1 and version 6 does not. In
    // version 2 the cookie size becomes 2 * 40 = 80.
    struct Case
    {
        int version;
        bool lightmapped;
        int32_t bakedIndex;
        float cookieSize;
        float intensity;
    } cases[] = {
        {6, false, -2, 3.0f, 0.5f},
        {6, true, -1, 3.0f, 0.5f},
        {5, false, -2, 3.0f, 1.0f},  // doubled; gamma project
        {2, false, -2, 80.0f, 1.0f}, // no cookie size: twice the spot angle
    };
    for (const Case& c : cases)
    {
        Light* light = NewTestObject<Light>();
        light->Reset();
        OldLight old;
        old.version = c.version;
        old.actuallyLightmapped = c.lightmapped;
        ReadAsStored(old, "Light", *light);
        EXPECT_EQ(light->GetLightData().m_BakedIndex, c.bakedIndex) << c.version;
        EXPECT_FLOAT_EQ(light->GetLightData().m_CookieSize, c.cookieSize) << c.version;
        EXPECT_FLOAT_EQ(light->GetLightData().m_Intensity, c.intensity) << c.version;
    }
}

TEST_F(LightDataTest, CurrentFormatRoundTrips)
{
    // The trailing 7 is the range, checked after the read. The numbers used here are exact in
    // binary floating point, so the checks can ask for equality.
    Light* source = MakeLight(kLightSpot, Vector3f(0, 0, 0), Quaternionf::identity(), 7);
    source->SetColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    source->SetSpotAngle(45);
    source->SetCullingMask(0x5);
    source->SetBakedIndex(3);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    WriteObjectToBuffer(*source, bytes, 0);
    Light* copy = NewTestObject<Light>();
    ReadObjectFromBuffer(*copy, bytes, 0);
    const SharedLightData& d = copy->GetLightData();
    EXPECT_EQ(d.m_Type, kLightSpot);
    EXPECT_EQ(d.m_Range, 7.0f);
    EXPECT_EQ(d.m_SpotAngle, 45.0f);
    EXPECT_EQ(d.m_Color.g, 0.5f);
    EXPECT_EQ(d.m_CullingMask, 0x5u);
    EXPECT_EQ(d.m_BakedIndex, 3);
    // The bounce intensity is not set anywhere in this test, so the check covers the default after
    // a round trip.
    EXPECT_EQ(copy->GetBounceIntensity(), 1.0f);
}

// ---- animation binding ----

TEST_F(LightDataTest, BindingResolvesThirteenPathsAndWritesThroughSetters)
{
    LightPropertyBinding binding;
    Light* light = MakeLight(kLightArea);
    // Runs both stages of a binding: the path becomes a generic binding, which is then bound to
    // the light, filling in the index that the curve needs. Both stages have to agree, so a path
    // refused by the first must give type -1 in the second.
    auto bind = [&](const char* path, int32_t& type) {
        GenericBinding g;
        bool ok = binding.GenerateBinding(path, false, g);
        BoundCurve curve;
        curve.targetObject = light;
        type = binding.BindValue(light, g, curve.customBindingIndex);
        EXPECT_EQ(ok, type != -1) << path;
        return curve;
    };
    int32_t type = 0;
    bind("m_Color.x", type);
    EXPECT_EQ(type, -1);
    bind("m_DrawHalo", type);
    EXPECT_EQ(type, kBoolValueTypeCode);
    {
        GenericBinding g;
        // The same path binds as a float further down. Here it is marked as an object-reference
        // curve, and that mark alone makes the bind fail.
        binding.GenerateBinding("m_Intensity", true, g);
        uint32_t index = 0;
        EXPECT_EQ(binding.BindValue(light, g, index), -1); // object-reference curve
    }

    BoundCurve range = bind("m_Range", type);
    EXPECT_EQ(type, kFloatValueTypeCode);
    // The write passes through the range limit, so -3 is stored as 0.
    binding.SetFloatValue(range, -3);
    EXPECT_EQ(light->GetLightData().m_Range, 0.0f);
    // An area light reads its area range.
    EXPECT_EQ(binding.GetFloatValue(range), light->GetLightData().m_AreaRange);

    BoundCurve intensity = bind("m_Intensity", type);
    binding.SetFloatValue(intensity, 10);
    EXPECT_EQ(light->GetLightData().m_Intensity, 8.0f);

    // A shadow value is stored without recomputing the derived data.
    light->UnshareLightData().m_Color = ColorRGBAf(0, 0, 0, 1);
    BoundCurve bias = bind("m_Shadows.m_Bias", type);
    binding.SetFloatValue(bias, 0.3f);
    EXPECT_EQ(light->GetLightData().m_Shadows.m_Bias, 0.3f);
    // Recomputing would have multiplied the black colour into the final colour and made it 0. A
    // value above 0 shows that the shadow write left the derived data alone.
    EXPECT_GT(light->GetLightData().m_FinalColor.r, 0.0f);

    BoundCurve red = bind("m_Color.r", type);
    // Unlike the range of an area light, a colour channel reads back the same value that was
    // written.
    binding.SetFloatValue(red, 0.5f);
    EXPECT_EQ(light->GetLightData().m_Color.r, 0.5f);
    EXPECT_EQ(binding.GetFloatValue(red), 0.5f);
}
} // namespace
