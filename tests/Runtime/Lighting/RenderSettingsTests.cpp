// Render settings: the upgrades of older stored data, the fog values and
// keywords, the ambient probe, the consistency rules and the halo fallback.

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/Runtime/Lighting/LightingTestSupport.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
class RenderSettingsTest : public LightingTest
{
protected:
    RenderSettings* Make()
    {
        RenderSettings* s = NewTestObject<RenderSettings>();
        s->Reset();
        return s;
    }
    // Looks in the global pass context, so a test sees the keywords as shaders would and not a
    // copy held by the settings.
    static bool Keyword(const char* name)
    {
        return GetGlobalShaderPassContextPtr()->keywords.IsEnabled(ShaderKeywordRegistry::GetOrCreate(name));
    }
    // Reads the value back from the device, which shows that the settings really pushed it there.
    static Vector4f Builtin(const char* name)
    {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, index));
        return GetGfxDevice().GetBuiltinValues().vectors[index];
    }
};

// The settings as stored by version 1 and 6.
struct OldRenderSettings
{
    // The version decides both the number that is stored and the layout below, so changing it on
    // one object is enough to imitate another stored form.
    int version = 1;
    ColorRGBAf ambientLight{0.2f, 0.3f, 0.4f, 1};
    ColorRGBAf sky{0.5f, 0.5f, 0.5f, 1}, equator{0.25f, 0.25f, 0.25f, 1}, ground{0.1f, 0.1f, 0.1f, 1};
    float ambientIntensity = 1;
    int32_t mode = 1;

    // ReadAsStored runs this once to write the bytes and once to build the type tree. Both passes
    // must visit the same fields in the same order, or the tree would not describe the bytes.
    template <class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(version);
        if (version <= 1)
            t.Transfer(ambientLight, "m_AmbientLight");
        t.Transfer(sky, "m_AmbientSkyColor");
        t.Transfer(equator, "m_AmbientEquatorColor");
        t.Transfer(ground, "m_AmbientGroundColor");
        t.Transfer(ambientIntensity, "m_AmbientIntensity");
        t.Transfer(mode, "m_AmbientMode");
    }
};

// Each load starts from freshly reset settings, so a value can't carry over from the version
// tested before.
TEST_F(RenderSettingsTest, OlderVersionsAreUpgradedInOrder)
{
    RenderSettings* v1 = Make();
    OldRenderSettings old;
    ReadAsStored(old, "RenderSettings", *v1);
    const ColorRGBAf expected(0.2f, 0.3f, 0.4f, 1);
    for (const ColorRGBAf* c : {&v1->GetAmbientSkyColor(), &v1->GetAmbientEquatorColor(), &v1->GetAmbientGroundColor()})
    {
        EXPECT_FLOAT_EQ(c->r, expected.r);
        EXPECT_FLOAT_EQ(c->g, expected.g);
        EXPECT_FLOAT_EQ(c->b, expected.b);
        EXPECT_FLOAT_EQ(c->a, expected.a);
    }
    // The stored mode is 1, which the version 6 case below reads as trilight. The version 1
    // upgrade therefore replaces the mode as well as copying the single ambient colour over all
    // three.
    EXPECT_EQ(v1->GetAmbientMode(), kAmbientFlat);

    // Version 6: only the scaling by the intensity, alpha included.
    RenderSettings* v6 = Make();
    old.version = 6;
    old.ambientIntensity = 0.5f;
    ReadAsStored(old, "RenderSettings", *v6);
    // Each stored channel is multiplied by 0.5: the sky's red 0.5 becomes 0.25, its alpha 1
    // becomes 0.5, and the ground's green 0.1 becomes 0.05.
    EXPECT_FLOAT_EQ(v6->GetAmbientSkyColor().r, 0.25f);
    EXPECT_FLOAT_EQ(v6->GetAmbientSkyColor().a, 0.5f);
    EXPECT_FLOAT_EQ(v6->GetAmbientGroundColor().g, 0.05f);
    EXPECT_EQ(v6->GetAmbientMode(), kAmbientTrilight);

    // Version 7 reads as stored.
    RenderSettings* v7 = Make();
    old.version = 7;
    ReadAsStored(old, "RenderSettings", *v7);
    // The intensity is still 0.5, yet the sky keeps its 0.5. Scaling version 7 data again would
    // darken it to 0.25.
    EXPECT_FLOAT_EQ(v7->GetAmbientSkyColor().r, 0.5f);
    EXPECT_FLOAT_EQ(v7->GetAmbientIntensity(), 0.5f);
}

TEST_F(RenderSettingsTest, FogValuesAndKeywords)
{
    RenderSettings* s = Make();
    s->SetFogEnabled(true);
    s->SetFogMode(kFogExp2);
    s->SetFogDensity(0.01f);
    EXPECT_TRUE(Keyword("FOG_EXP2"));
    // The density is divided in advance so that shaders can use powers of two: 0.01 / sqrt(ln 2)
    // for the squared form and 0.01 / ln 2 for the plain one. Both factors are kept up to date
    // whatever the mode.
    EXPECT_FLOAT_EQ(s->GetFogState().exp2Factor, 0.012011224f);
    EXPECT_FLOAT_EQ(s->GetFogState().expFactor, 0.01442695f);
    EXPECT_FLOAT_EQ(Builtin("zazav_FogParams").x, 0.012011224f);

    s->SetFogMode(kFogLinear);
    // Equal start and end would divide by zero in the linear formula, so both of its terms become
    // 0.
    s->SetFogStart(5);
    s->SetFogEnd(5);
    EXPECT_TRUE(Keyword("FOG_LINEAR"));
    EXPECT_FALSE(Keyword("FOG_EXP2"));
    EXPECT_EQ(s->GetFogState().linearScale, 0.0f);
    EXPECT_EQ(s->GetFogState().linearOffset, 0.0f);
    s->SetFogEnd(25);
    // The scale is -1 / (end - start) = -1 / 20 and the offset is end / (end - start) = 25 / 20.
    // Distance × scale + offset then gives 1 at distance 5 and 0 at distance 25.
    EXPECT_FLOAT_EQ(s->GetFogState().linearScale, -0.05f);
    EXPECT_FLOAT_EQ(s->GetFogState().linearOffset, 1.25f);

    s->SetFogEnabled(false);
    // Switching fog off also replaces the values with harmless ones. A shader that still computes
    // fog finds zero density and a start far away.
    EXPECT_EQ(s->GetFogState().start, 10000.0f);
    EXPECT_EQ(s->GetFogState().end, 20000.0f);
    EXPECT_EQ(s->GetFogState().density, 0.0f);
    // Checking w shows that the start value fills the vector beyond its first component.
    EXPECT_EQ(Builtin("zazav_FogStart").w, 10000.0f);
    EXPECT_FALSE(Keyword("FOG_LINEAR"));
    EXPECT_FALSE(Keyword("FOG_EXP"));
    EXPECT_FALSE(Keyword("FOG_EXP2"));
}

TEST_F(RenderSettingsTest, AmbientProbeFromColours)
{
    RenderSettings* s = Make();
    s->SetAmbientMode(kAmbientFlat);
    s->SetAmbientSkyColor(ColorRGBAf(1, 0, 0, 1));
    const SphericalHarmonicsL2& sh = s->GetAmbientProbeFinal();
    // Light that is equal from all directions has just a constant term. Coefficient 0 is the red
    // one, and green and blue stay at zero because the colour has none.
    EXPECT_GT(sh.sh[0], 0.0f);
    for (int i = 1; i < SphericalHarmonicsL2::kFloatCount; ++i)
        EXPECT_EQ(sh.sh[i], 0.0f) << i;

    // Trilight: the sky above the equator adds a +y term.
    s->SetAmbientMode(kAmbientTrilight);
    s->SetAmbientEquatorColor(ColorRGBAf(0, 0, 0, 1));
    s->SetAmbientGroundColor(ColorRGBAf(0, 0, 0, 1));
    // The sky is still red from the flat case, over a black equator and ground, so the red part
    // now depends on height.
    EXPECT_NE(s->GetAmbientProbeFinal().sh[1], 0.0f);

    // Custom: the stored probe as it is.
    SphericalHarmonicsL2 custom;
    custom.SetZero();
    // A single marked coefficient is enough: had the probe been rebuilt from the colours, the 3
    // would be gone.
    custom.sh[5] = 3;
    s->SetAmbientProbe(custom);
    s->SetAmbientMode(kAmbientCustom);
    EXPECT_EQ(s->GetAmbientProbeFinal().sh[5], 3.0f);
}

// The fields the consistency rules touch, as a stored version 7.
struct StoredConsistencyFields
{
    int32_t bounces = 0, resolution = 1;
    // The end lies before the start and the density is above 1, so each load breaks both fog rules
    // at once.
    float start = 10, end = 5, density = 3;
    template <class TF>
    void Transfer(TF& t)
    {
        // The version is stored as 7 so that none of the upgrades for older data alter the values.
        t.SetVersion(7);
        t.Transfer(density, "m_FogDensity");
        t.Transfer(start, "m_LinearFogStart");
        t.Transfer(end, "m_LinearFogEnd");
        t.Transfer(resolution, "m_DefaultReflectionResolution");
        t.Transfer(bounces, "m_ReflectionBounces");
    }
};

TEST_F(RenderSettingsTest, ConsistencyClamps)
{
    struct Case
    {
        int bounces, resolution;
        // Bounces are held within 1 to 5, so 0 becomes 1 and 9 becomes 5. The resolution is raised
        // to at least 2, while 256 and 2 pass unchanged.
        int expectedBounces, expectedResolution;
    } cases[] = {{0, 1, 1, 2}, {9, 256, 5, 256}, {3, 2, 3, 2}};
    // Through a stored form that carries the values, as loading sets them.
    for (const Case& c : cases)
    {
        StoredConsistencyFields stored;
        stored.bounces = c.bounces;
        stored.resolution = c.resolution;
        RenderSettings* s = Make();
        ReadAsStored(stored, "RenderSettings", *s);
        // Reading runs just the transfer, so the rules have to be applied by a separate call.
        s->CheckConsistency();
        EXPECT_EQ(s->GetReflectionBounces(), c.expectedBounces);
        EXPECT_EQ(s->GetDefaultReflectionResolution(), c.expectedResolution);
        EXPECT_EQ(s->GetFogDensity(), 1.0f);
        // The stored end of 5 lies before the start of 10, so it is moved to the start plus 0.01.
        // This keeps the range above zero width.
        EXPECT_FLOAT_EQ(s->GetFogEnd(), 10.01f);
    }
}

TEST_F(RenderSettingsTest, ApplyFallsBackToTheBuiltinHalo)
{
    // The shared setup doesn't create the built-in textures, so a test that needs them does it
    // here. The shared teardown forgets them again.
    InitBuiltinTextures();
    RenderSettings* s = Make();
    SetRenderSettings(s);
    s->SetHaloTexture(0);
    ASSERT_NE(GetBuiltinHaloTexture(), nullptr);
    EXPECT_EQ(s->GetAppliedHaloTexture(), GetBuiltinHaloTexture()->GetInstanceID());
    EXPECT_STREQ(GetBuiltinHaloTexture()->GetName(), "ZazavHalo");
    // The active scene changing applies the active settings.
    s->SetFogEnabled(true);
    s->SetFogMode(kFogExp);
    GetGlobalCallbacks().activeSceneChanged.Invoke(0, 1);
    EXPECT_TRUE(Keyword("FOG_EXP"));
    EXPECT_EQ(GetReflectionProbeManagerPtr()->GetRebuildCount() > 0, true);
    // Without a skybox the indirect specular colour is black.
    EXPECT_EQ(s->GetIndirectSpecularColor().r, 0.0f);
    EXPECT_EQ(s->GetIndirectSpecularColor().a, 1.0f);
    // Stops these settings from being the active ones before teardown destroys them, so the active
    // pointer isn't left on a dead object.
    SetRenderSettings(nullptr);
}

TEST(RenderSettingsMath, FogAmountExp2)
{
    // Density times distance is 1, and its square is 1 too, so the amount is 1 - e^-1, about
    // 0.632. At distance 0 there is no fog, however dense it is.
    EXPECT_FLOAT_EQ(CalculateFogAmountExp2(100, 0.01f), 1.0f - std::exp(-1.0f));
    EXPECT_EQ(CalculateFogAmountExp2(0, 0.5f), 0.0f);
}
} // namespace
