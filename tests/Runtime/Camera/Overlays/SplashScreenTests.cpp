// The start-up splash: its phases and their timing, the background it picks,
// the quads it draws, and the development watermark of the overlay step.

#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/GfxDevice/ImmediateMode.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/SplashScreen.h"
#include "Runtime/Textures/Sprite.h"
#include "tests/Runtime/Camera/Overlays/OverlayTestSupport.h"

namespace
{
// Globals, because the clock and the resource hook are plain function pointers and cannot carry a
// fixture with them. SetUp resets them for each test.
double g_Now = 0;
int32_t g_EngineLogoID = 0;
int32_t g_WatermarkID = 0;

double TestNow()
{
    return g_Now;
}

// Goes by the file ID alone and ignores the name. Any other ID, or a resource whose global is
// still unset, yields 0.
int32_t BuiltinID(const char*, int64_t localFileID)
{
    if (localFileID == 10404)
        return g_EngineLogoID;
    if (localFileID == 20001)
        return g_WatermarkID;
    return 0;
}

// Views the recorded bytes in place, without a copy or a bounds check: i has to be below the
// draw's vertex count, and the reference dies when the recorder's draws are cleared.
const ImmediateVertexData& VertexOf(const RecordingDynamicVBO::Draw& draw, int i)
{
    return *reinterpret_cast<const ImmediateVertexData*>(draw.vertices.data() + size_t(i) * sizeof(ImmediateVertexData));
}

class SplashTest : public OverlayTest
{
protected:
    // Runs inside OverlayTest::SetUp, so the settings and sprite classes are known by the time
    // SetUp below creates such objects.
    void RegisterMoreClasses() override
    {
        RegisterSpriteClasses();
        PlayerSettings::RegisterClass();
        BuildSettings::RegisterClass();
    }

    void SetUp() override
    {
        OverlayTest::SetUp();
        g_Now = 0;
        // From here time moves when a test writes g_Now and not otherwise, so the limits between
        // phases can be checked to the exact value.
        SetSplashScreenClock(&TestNow);
        ResetSplashScreen();
        settings = NewTestObject<PlayerSettings>();
        SetManagerInSlot(kManagerPlayerSettings, settings);
        splash = &settings->GetSplashScreenSettings();
        splash->m_ShowZazavSplashScreen = true;
        splash->m_ShowZazavSplashLogo = true;
        splash->m_SplashScreenLogoStyle = 0;
        splash->m_SplashScreenAnimation = 0;
        splash->m_SplashScreenLogos.clear();
        InitBuiltinTextures();
        // Twice as wide as high, which gives the aspect of 2 that the tests expect. The splash can
        // find it once InstallBuiltins has run.
        engineLogo = MakeSprite(200, 100);
        g_EngineLogoID = engineLogo->GetInstanceID();
        g_WatermarkID = 0;
    }

    void TearDown() override
    {
        // The splash state holds a bare texture pointer, so it is reset while the textures still
        // exist. The built-in table goes before the hooks it was created with.
        ResetSplashScreen();
        SetSplashScreenClock(nullptr);
        DestroyBuiltinResourceManager();
        ForgetBuiltinTexturesForTests();
        SetResourceManagerHooks(nullptr);
        SetManagerInSlot(kManagerPlayerSettings, nullptr);
        SetManagerInSlot(kManagerBuildSettings, nullptr);
        OverlayTest::TearDown();
    }

    // The built-in table, holding the engine logo (and the watermark when
    // `watermark` is given).
    void InstallBuiltins(Texture2D* watermark = nullptr)
    {
        // Static, since the resource manager is handed a pointer to it that has to outlive this
        // function.
        static const ResourceManagerHooks hooks{&BuiltinID, nullptr};
        SetResourceManagerHooks(&hooks);
        CreateBuiltinResourceManager();
        if (watermark != nullptr)
        {
            g_WatermarkID = watermark->GetInstanceID();
            // The ID and the entry are both in place before InitializeResources runs, so the
            // watermark is part of the table from the start.
            GetBuiltinResourceManager().RegisterResource(20001, "ZazavWaterMark-dev.png", TypeOf<Texture2D>());
        }
        GetBuiltinResourceManager().InitializeResources();
    }

    // A sprite covering a w x h rectangle at (10, 20) of a 256 x 128 texture.
    Sprite* MakeSprite(float w, float h)
    {
        Sprite* sprite = NewTestObject<Sprite>();
        sprite->m_Rect.x = 10;
        sprite->m_Rect.y = 20;
        sprite->m_Rect.width = w;
        sprite->m_Rect.height = h;
        sprite->GetRenderData().texture = PPtr<Texture2D>(MakeTexture(256, 128));
        return sprite;
    }

    void AddLogo(Sprite* sprite, float duration)
    {
        SplashScreenLogo logo;
        logo.logo = PPtr<Sprite>(sprite);
        logo.duration = duration;
        splash->m_SplashScreenLogos.push_back(logo);
    }

    // Advances the clock to `t` and updates.
    int PhaseAt(double t)
    {
        // Time may jump by any amount, but the splash is updated once, so this shows what a single
        // late frame does.
        g_Now = t;
        UpdateSplashScreen();
        return GetSplashScreenState().phase;
    }

    PlayerSettings* settings = nullptr;
    SplashScreenSettings* splash = nullptr;
    Sprite* engineLogo = nullptr;
};

TEST_F(SplashTest, LogosShowAtLeastTwoSecondsEachThenTheSplashFadesOut)
{
    InstallBuiltins();
    Sprite* first = MakeSprite(64, 64);
    Sprite* second = MakeSprite(64, 32);
    AddLogo(first, 0.5f);
    AddLogo(second, 3.0f);
    EXPECT_FALSE(IsSplashScreenFinished()) << "an enabled splash that has not started is not finished";
    BeginSplashScreen();
    // A reference to the live state: the checks below see each update without fetching it again.
    const SplashScreenState& s = GetSplashScreenState();
    EXPECT_EQ(s.phase, kSplashShowingLogos);
    // The first logo asks for 0.5 s and is raised to the minimum of 2; with the 3 s of the second
    // that makes 5.
    EXPECT_FLOAT_EQ(s.totalDuration, 5.0f);
    EXPECT_TRUE(s.engineLogoBelow);
    EXPECT_FLOAT_EQ(s.phaseDuration, 2.0f);
    EXPECT_EQ(s.logoTexture, static_cast<Texture*>(first->GetRenderData().GetTexture()));
    EXPECT_FLOAT_EQ(s.logoRect.x, 10.0f / 256);
    EXPECT_FLOAT_EQ(s.logoRect.height, 64.0f / 128);

    EXPECT_EQ(PhaseAt(1.99), kSplashShowingLogos);
    EXPECT_EQ(s.logoIndex, 0);
    // A phase ends at its exact limit: 1.99 still shows the first logo and 2.0 the second, which
    // runs to 2 + 3 = 5.
    EXPECT_EQ(PhaseAt(2.0), kSplashShowingLogos);
    EXPECT_EQ(s.logoIndex, 1);
    EXPECT_FLOAT_EQ(s.logoAspect, 2.0f);
    EXPECT_FALSE(AreSplashLogosDone());
    EXPECT_EQ(PhaseAt(5.0), kSplashFadingOut);
    EXPECT_TRUE(AreSplashLogosDone());
    EXPECT_EQ(PhaseAt(5.49), kSplashFadingOut);
    // The fade takes half a second, from 5.0 to 5.5. The clock is set without an update, so the
    // question has to be answered correctly on its own.
    g_Now = 5.5;
    EXPECT_TRUE(IsSplashScreenFinished());
}

TEST_F(SplashTest, WithoutLogosTheEngineLogoShowsAloneOrNothingDoes)
{
    InstallBuiltins();
    BeginSplashScreen();
    const SplashScreenState& s = GetSplashScreenState();
    // With no logos listed, the engine logo takes the main place itself, so it is not shown below
    // as well.
    EXPECT_FALSE(s.engineLogoBelow);
    EXPECT_EQ(s.logoTexture, static_cast<Texture*>(engineLogo->GetRenderData().GetTexture()));
    EXPECT_FLOAT_EQ(s.logoAspect, 2.0f);
    EXPECT_EQ(s.logoColor, ColorRGBAf(0.13333f, 0.17255f, 0.21176f, 1)) << "dark logo on a light background";
    EXPECT_EQ(PhaseAt(1.9), kSplashShowingLogos);
    EXPECT_EQ(PhaseAt(2.0), kSplashFadingOut);

    // Starts over from a clock of 10, which also shows that phases count from the start of the
    // splash and not from zero.
    ResetSplashScreen();
    splash->m_ShowZazavSplashLogo = false;
    g_Now = 10;
    BeginSplashScreen();
    EXPECT_EQ(GetSplashScreenState().logoTexture, nullptr);
    EXPECT_EQ(PhaseAt(10), kSplashFadingOut) << "nothing to show: the fade starts at the first update";
}

TEST_F(SplashTest, AListedEngineLogoGetsNoBandAndTheLightStyle)
{
    InstallBuiltins();
    splash->m_SplashScreenLogoStyle = 1;
    AddLogo(MakeSprite(64, 64), 2.0f);
    AddLogo(engineLogo, 4.0f);
    BeginSplashScreen();
    // The engine logo has a turn of its own in the list, so it is not repeated below the first
    // logo.
    EXPECT_FALSE(GetSplashScreenState().engineLogoBelow);
    EXPECT_EQ(PhaseAt(2.0), kSplashShowingLogos);
    EXPECT_FLOAT_EQ(GetSplashScreenState().phaseDuration, 4.0f);
    EXPECT_EQ(GetSplashScreenState().logoColor, ColorRGBAf(1, 1, 1, 1));
}

TEST_F(SplashTest, APauseLengthensTheCurrentLogoAndAFadeOutEndsTheLogos)
{
    InstallBuiltins();
    AddLogo(MakeSprite(64, 64), 2.0f);
    AddLogo(MakeSprite(64, 64), 2.0f);
    BeginSplashScreen();
    g_Now = 1;
    PauseSplashScreen(true);
    EXPECT_EQ(PhaseAt(4.5), kSplashShowingLogos);
    EXPECT_EQ(GetSplashScreenState().logoIndex, 0) << "paused timers stand still";
    // The clock goes back from 4.5 to 4, so the pause lasts from 1 to 4. Its three seconds move
    // the end of the first logo from 2 to 5.
    g_Now = 4;
    PauseSplashScreen(false);
    EXPECT_EQ(PhaseAt(4.99), kSplashShowingLogos);
    EXPECT_EQ(GetSplashScreenState().logoIndex, 0);
    EXPECT_EQ(PhaseAt(5.0), kSplashShowingLogos);
    EXPECT_EQ(GetSplashScreenState().logoIndex, 1) << "three paused seconds added to the first logo";
    // The pause is added to the length of the phase; the start of the sequence stays where it was.
    EXPECT_DOUBLE_EQ(GetSplashScreenState().sequenceStart, 0.0);

    g_Now = 5.5;
    // Called in the middle of the second logo, it skips the rest of it: the fade runs from 5.5 and
    // is over at 6.0.
    FadeOutSplashScreen();
    EXPECT_TRUE(AreSplashLogosDone());
    EXPECT_EQ(PhaseAt(6.0), kSplashFinished);
}

TEST_F(SplashTest, TheBackgroundColourAndImageFollowTheSettings)
{
    struct Case
    {
        int style;
        float opacity;
        ColorRGBAf in, out;
    };
    // The overlay acts on the extreme channel and is blended into alpha too. In the second case
    // 0.8 * (1 - 0.375) = 0.5 and alpha is 0.5 * 0.625 + 0.375 = 0.6875; the third has no channel
    // above 0.5 and stays as it is. In the last, o = 0.2222 and red goes from 0.1 to 0.1 + 0.9 *
    // 0.2222 = 0.3.
    const Case cases[] = {
        {0, 0.0f, ColorRGBAf(0.2f, 0.4f, 0.6f, 1), ColorRGBAf(0.2f, 0.4f, 0.6f, 1)},
        // Light logos: a bright colour darkens by o = (1 - 0.5 / 0.8) * 1 = 0.375.
        {1, 1.0f, ColorRGBAf(0.8f, 0.4f, 0.2f, 0.5f), ColorRGBAf(0.5f, 0.25f, 0.125f, 0.6875f)},
        {1, 1.0f, ColorRGBAf(0.4f, 0.4f, 0.4f, 1), ColorRGBAf(0.4f, 0.4f, 0.4f, 1)},
        // Dark logos: a dark colour lightens by o = (1 - 0.5 / 0.9) * 0.5.
        {0, 0.5f, ColorRGBAf(0.1f, 0.6f, 0.6f, 0), ColorRGBAf(0.3f, 0.68889f, 0.68889f, 0.22222f)},
    };
    for (const Case& c : cases)
    {
        splash->m_SplashScreenLogoStyle = c.style;
        splash->m_SplashScreenOverlayOpacity = c.opacity;
        splash->m_SplashScreenBackgroundColor = c.in;
        const ColorRGBAf got = GetSplashBackgroundColor(*splash, false);
        EXPECT_NEAR(got.r, c.out.r, 1e-4f);
        EXPECT_NEAR(got.g, c.out.g, 1e-4f);
        EXPECT_NEAR(got.b, c.out.b, 1e-4f);
        EXPECT_NEAR(got.a, c.out.a, 1e-4f);
        // With the second argument true the result is white, whatever style, opacity and colour
        // are set.
        EXPECT_EQ(GetSplashBackgroundColor(*splash, true), ColorRGBAf(1, 1, 1, 1));
    }

    // Only a portrait image: no background image at all.
    Texture2D* portrait = MakeTexture(64, 128);
    Texture2D* landscape = MakeTexture(128, 64);
    splash->m_SplashScreenBackgroundPortrait = PPtr<Texture2D>(portrait);
    SplashRect uvs;
    EXPECT_EQ(GetSplashBackgroundImage(*splash, 600, 800, uvs), nullptr);
    // Both: the portrait one on a tall screen, cropped across its width.
    splash->m_SplashScreenBackgroundLandscape = PPtr<Texture2D>(landscape);
    splash->m_SplashScreenBackgroundPortraitAspect = 1.0f;
    splash->m_SplashScreenBackgroundPortraitUvs = SettingsRect{0, 0, 1, 1};
    EXPECT_EQ(GetSplashBackgroundImage(*splash, 600, 800, uvs), portrait);
    // The screen's aspect is 600 / 800 = 0.75 against an image aspect of 1, so three quarters of
    // the width fit, and half of the remaining 0.25 is cut from either side.
    EXPECT_FLOAT_EQ(uvs.width, 0.75f);
    EXPECT_FLOAT_EQ(uvs.x, 0.125f);
    EXPECT_FLOAT_EQ(uvs.height, 1.0f);
    // The landscape one on a wide screen, cropped across its height.
    splash->m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    splash->m_SplashScreenBackgroundLandscapeUvs = SettingsRect{0, 0, 1, 1};
    EXPECT_EQ(GetSplashBackgroundImage(*splash, 800, 600, uvs), landscape);
    // The same sum turned round: the image aspect 1 over 800 / 600 leaves 0.75 of the height,
    // centred by an offset of 0.125.
    EXPECT_FLOAT_EQ(uvs.height, 0.75f);
    EXPECT_FLOAT_EQ(uvs.y, 0.125f);
}

TEST_F(SplashTest, TheEngineLogoAloneDrawsCentredAtEightTenthsOverTheBackground)
{
    InstallBuiltins();
    splash->m_SplashScreenBackgroundColor = ColorRGBAf(1, 1, 1, 1);
    BeginSplashScreen();
    g_Now = 1.0;
    device.Recorder().draws.clear();
    DrawSplashScreen(true);
    const auto& draws = device.Recorder().draws;
    ASSERT_EQ(draws.size(), 2u) << "the background, then the logo";
    for (const auto& d : draws)
    {
        EXPECT_EQ(d.topology, kPrimitiveQuads);
        EXPECT_EQ(d.vertexCount, 4u);
    }
    // Vertex 2 is the corner opposite vertex 0, so its position shows that the background reaches
    // the full 800 x 600.
    EXPECT_FLOAT_EQ(VertexOf(draws[0], 2).position[0], 800.0f);
    EXPECT_FLOAT_EQ(VertexOf(draws[0], 2).position[1], 600.0f);
    // 800 x 600: the area is (50, 0, 700, 600); 0.8 of it is 560 x 480, and
    // a 2:1 logo fills its width.
    const float expected[4][4] = {
        {120, 160, 10.0f / 256, 20.0f / 128},
        {120, 440, 10.0f / 256, 120.0f / 128},
        {680, 440, 210.0f / 256, 120.0f / 128},
        {680, 160, 210.0f / 256, 20.0f / 128},
    };
    // The logo is 560 wide and 560 / 2 = 280 high, centred on (400, 300): x from 120 to 680, y
    // from 160 to 440. Its texture rectangle starts at (10, 20) and spans 200 x 100 of the 256 x
    // 128 texture.
    for (int i = 0; i < 4; ++i)
    {
        const ImmediateVertexData& v = VertexOf(draws[1], i);
        EXPECT_NEAR(v.position[0], expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(v.position[1], expected[i][1], 1e-3f) << i;
        EXPECT_NEAR(v.texCoords[0][0], expected[i][2], 1e-5f) << i;
        EXPECT_NEAR(v.texCoords[0][1], expected[i][3], 1e-5f) << i;
        // One second into the two, the logo is at half opacity, and its colour arrives already
        // multiplied by that alpha.
        EXPECT_NEAR(v.color[0], 0.13333f * 0.5f, 1e-4f);
        EXPECT_NEAR(v.color[3], 0.5f, 1e-4f);
    }

    // Fading out, the background is gone after half a second even while
    // the screen keeps drawing.
    FadeOutSplashScreen();
    g_Now = 1.25;
    device.Recorder().draws.clear();
    DrawSplashScreen(false);
    ASSERT_EQ(device.Recorder().draws.size(), 1u);
    // The 0.5 reached when the fade began, times the 0.5 still left after a quarter of a second of
    // the half-second fade.
    EXPECT_NEAR(VertexOf(device.Recorder().draws[0], 0).color[3], 0.5f * 0.5f, 1e-4f);
    EXPECT_EQ(PhaseAt(1.5), kSplashFinished);
}

TEST_F(SplashTest, TheOverlayStepDrawsTheWatermarkInDevelopmentBuildsAndThenTheSplash)
{
    InstallBuiltins(MakeTexture(64, 32));
    BuildSettings* build = NewTestObject<BuildSettings>();
    SetManagerInSlot(kManagerBuildSettings, build);
    // A precondition: the watermark belongs to development builds, and a new BuildSettings has to
    // count as one for the draws below to appear.
    ASSERT_TRUE(build->IsDebugBuild());
    splash->m_ShowZazavSplashScreen = false;
    device.Recorder().draws.clear();
    DrawOverlays();
    const auto& draws = device.Recorder().draws;
    // The watermark alone (the splash is off), once per pass of the GUI shader.
    ASSERT_EQ(draws.size(), 2u);
    // Takes the bounds over both passes, so either one being out of place would show. The 64 x 32
    // texture keeps its size in pixels, from 735 to 799 and from 3 to 35, one pixel short of the
    // 800 wide screen's right edge.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& d : draws)
        for (uint32_t i = 0; i < d.vertexCount; ++i)
        {
            Vertex v;
            std::memcpy(&v, d.vertices.data() + size_t(i) * sizeof(Vertex), sizeof v);
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
    EXPECT_FLOAT_EQ(minX, 735.0f);
    EXPECT_FLOAT_EQ(maxX, 799.0f);
    EXPECT_FLOAT_EQ(minY, 3.0f);
    EXPECT_FLOAT_EQ(maxY, 35.0f);

    // With the splash on, the overlay step starts it and draws it too: the
    // background (the logo is still fully faded at its first instant).
    splash->m_ShowZazavSplashScreen = true;
    device.Recorder().draws.clear();
    DrawOverlays();
    EXPECT_EQ(GetSplashScreenState().phase, kSplashShowingLogos);
    // Two draws for the watermark's two passes and one for the splash background. No test code
    // begins the splash here; DrawOverlays does.
    EXPECT_EQ(device.Recorder().draws.size(), 3u);
}
} // namespace
