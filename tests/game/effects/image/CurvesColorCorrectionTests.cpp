// Curves colour correction over the recording engine: the bake of the first
// frame and not of later ones, its 256 columns, clamping, missing and
// unusable curves, and the simple, depth and selective paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "game/effects/image/CurvesColorCorrectionEffect.h"
#include "tests/game/effects/image/ImageEffectTestWorld.h"

namespace
{
using namespace zz::game;
using E = game_test::RecordingImageEngine;
using Calls = std::vector<std::string>;

// Fixture for the curves tests: one started effect on the camera, with a shader for each path and
// an identity function behind each curve. Tests swap a curve or a flag and then look at the
// recorded calls and pixels.
class CurvesTest : public game_test::ImageEffectTestWorld
{
protected:
    // The base runs first because it clears the recorder and makes the camera. Shaders and curves
    // are set before Start, whose check already makes the curve textures.
    void SetUp() override
    {
        ImageEffectTestWorld::SetUp();
        fx = AddEffect<CurvesColorCorrectionEffect>();
        fx->simpleCurvesShader = E::NewShader("Simple");
        fx->depthCurvesShader = E::NewShader("Depth");
        fx->selectiveShader = E::NewShader("Selective");
        // With an identity curve the baked value equals the time it was sampled at, so a test can
        // expect t itself.
        auto identity = [](float t) { return t; };
        fx->redCurve = E::NewCurve(identity);
        fx->greenCurve = E::NewCurve(identity);
        fx->blueCurve = E::NewCurve(identity);
        fx->depthCurve = E::NewCurve(identity);
        fx->depthRedCurve = E::NewCurve(identity);
        fx->depthGreenCurve = E::NewCurve(identity);
        fx->depthBlueCurve = E::NewCurve(identity);
        fx->Start();
    }
    // Empties the call list first, so the result holds this frame alone. FrameCalls then drops the
    // lines for materials, which need not be made on every frame.
    Calls Frame()
    {
        E::calls.clear();
        fx->OnRenderImage(source, destination);
        return FrameCalls();
    }
    // Pixels lie row by row, so (200, 2) in a 256-wide texture is index 200 + 2 * 256 = 712. An
    // index past the end throws and fails the test.
    ZazavEngine::Color Pixel(ZazavEngine::Texture2D* t, int x, int y)
    {
        const E::Tex& tex = E::textures[t];
        return tex.pixels.at(size_t(x + y * tex.w));
    }
    CurvesColorCorrectionEffect* fx = nullptr;
};

TEST_F(CurvesTest, TheFirstFrameBakesAndLaterOnesDoNot)
{
    ASSERT_NE(fx->rgbCurveTexture, nullptr) << "the start's check makes the textures";
    EXPECT_EQ(E::textures[fx->rgbCurveTexture].w, 256);
    EXPECT_EQ(E::textures[fx->rgbCurveTexture].h, 4);
    EXPECT_EQ(E::textures[fx->depthCurveTexture].h, 1);
    EXPECT_EQ(E::textures[fx->rgbCurveTexture].format, 5);
    EXPECT_EQ(E::wraps[fx->depthCurveTexture], 1);
    EXPECT_EQ(E::hideFlags[fx->rgbDepthCurveTexture], 52);
    // Labels follow the order of creation: tex1 is bound as _RgbTex, while tex2 and tex3 are baked
    // here too although the simple path does not bind them.
    EXPECT_EQ(Frame(), (Calls{"apply tex1", "apply tex2", "apply tex3", "texture _RgbTex tex1", "float _Saturation 1",
                              "blit src dst M(Simple) -1"}));
    EXPECT_EQ(Frame(), (Calls{"texture _RgbTex tex1", "float _Saturation 1", "blit src dst M(Simple) -1"}));
    // An explicit refresh bakes at once, without waiting for a frame: the count goes from 1 to 2.
    fx->RefreshCurves();
    EXPECT_EQ(E::textures[fx->rgbCurveTexture].applies, 2);
}

TEST_F(CurvesTest, StepsOfOne255thWriteEachColumnOnceWithClampedValues)
{
    // Each sampling of the red curve is noted, so 256 entries mean one evaluation per column and
    // none spent on a separate check.
    std::vector<float> times;
    fx->redCurve = E::NewCurve([&](float t) {
        times.push_back(t);
        return t * t;
    });
    fx->greenCurve = E::NewCurve([](float t) { return 2.0f * t - 0.5f; }); // leaves 0..1 at both ends
    Frame();
    ASSERT_EQ(times.size(), 256u);
    std::set<int> columns;
    // Turns each time back into its column. 256 distinct columns with 255 as the highest show that
    // no rounding in the steps skipped a column or wrote one twice.
    for (float t : times)
        columns.insert(int(std::floor(t * 255.0f)));
    EXPECT_EQ(columns.size(), 256u);
    EXPECT_EQ(*columns.rbegin(), 255);
    for (int c : {0, 1, 128, 254, 255})
    {
        SCOPED_TRACE(c);
        // The recorded time is used instead of c / 255, so the expected values carry the same
        // rounding as the baked ones.
        const float t = times[size_t(c)];
        const ZazavEngine::Color red = Pixel(fx->rgbCurveTexture, c, 0);
        EXPECT_FLOAT_EQ(red.r, t * t);
        EXPECT_EQ(red.g, red.r);
        EXPECT_EQ(red.a, 1.0f);
        // The same clamp worked out by hand: t = 0 gives -0.5 and must be stored as 0, t = 1 gives
        // 1.5 and must be stored as 1.
        const float g = std::fmin(1.0f, std::fmax(0.0f, 2.0f * t - 0.5f));
        EXPECT_FLOAT_EQ(Pixel(fx->rgbCurveTexture, c, 1).r, g);
        EXPECT_FLOAT_EQ(Pixel(fx->rgbCurveTexture, c, 2).b, t);
        EXPECT_FLOAT_EQ(Pixel(fx->depthCurveTexture, c, 0).r, t);
    }
}

TEST_F(CurvesTest, AMissingColourCurveBakesNothing)
{
    fx->greenCurve = nullptr;
    Frame();
    EXPECT_EQ(E::textures[fx->rgbCurveTexture].applies, 0);
    // A new texture starts as all zeros in the recorder, so 0 here means that nothing was written;
    // an identity bake would give about 0.78.
    EXPECT_EQ(Pixel(fx->rgbCurveTexture, 200, 0).r, 0.0f) << "the texture keeps what it held";
    EXPECT_EQ(E::CountCalls("blit src dst M(Simple)"), 1);
}

TEST_F(CurvesTest, CurvesWithoutKeysOrWithNaNPassTheFrameThroughWithOneWarning)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (bool keyless : {true, false})
    {
        SCOPED_TRACE(keyless ? "no keys" : "NaN");
        // The keyless curve still evaluates properly, so only its key count can have it refused.
        // The other is NaN only above 0.5, so looking at its first samples would not find it.
        fx->blueCurve = keyless ? E::NewCurve([](float t) { return t; }, 0)
                                : E::NewCurve([nan](float t) { return t > 0.5f ? nan : t; });
        // Asks for a new bake, since the second round starts after a refresh has already baked the
        // mended curves.
        fx->rebuildPending = true;
        game_test::Log().clear();
        EXPECT_EQ(Frame(), Calls{"blit src dst"});
        EXPECT_EQ(Frame(), Calls{"blit src dst"});
        // Two frames, one warning: the refusal is not logged again on each frame.
        EXPECT_EQ(game_test::CountLog(2), 1);
        EXPECT_EQ(E::textures[fx->rgbCurveTexture].applies, 0);
        fx->blueCurve = fx->redCurve;
        fx->RefreshCurves();
        EXPECT_EQ(Frame().back(), "blit src dst M(Simple) -1") << "mended curves render again";
        // The refresh above counted an upload; the next round expects to start from 0.
        E::textures[fx->rgbCurveTexture].applies = 0;
    }
    fx->saturation = nan;
    EXPECT_EQ(Frame(), Calls{"blit src dst"}) << "a NaN saturation too";
}

TEST_F(CurvesTest, TheDepthAndSelectivePathsSetTheirTexturesAndColours)
{
    // Gets the bake out of the way, so the exact lists below hold no apply lines.
    Frame();
    fx->depthCorrection = true;
    fx->saturation = 0.5f;
    E::depthModes[cameraComponent] = 2;
    EXPECT_EQ(Frame(), (Calls{"texture _RgbTex tex1", "texture _ZCurve tex3", "texture _RgbDepthTex tex2",
                              "float _Saturation 0.5", "blit src dst M(Depth) -1"}));
    // 2 was set before the frame and 3 = 2 | 1 comes out: the effect adds its bit and keeps what
    // others asked of the camera.
    EXPECT_EQ(E::depthModes[cameraComponent], 3);

    fx->depthCorrection = false;
    fx->selectiveEnabled = true;
    fx->selectiveFrom = {1, 0, 0, 1};
    fx->selectiveTo = {0, 0, 1, 1};
    // The curves go into a temporary of the source's size, which the selective pass then reads. It
    // is released only after that last blit.
    EXPECT_EQ(Frame(), (Calls{"temporary tmp1 1024x768 depth 0 format 7", "texture _RgbTex tex1", "float _Saturation 0.5",
                              "blit src tmp1 M(Simple) -1", "vector selColor 1 0 0 1", "vector targetColor 0 0 1 1",
                              "blit tmp1 dst M(Selective) -1", "release tmp1"}));
}

TEST_F(CurvesTest, TheDepthCheckIsAskedOnlyInModeOne)
{
    E::formats = {0, 2, 7}; // no depth textures
    Frame();
    EXPECT_TRUE(fx->effectSupported);
    // Format 1 is absent from the set above. Mode 0 rendered regardless; the same device fails the
    // check once the mode is 1.
    fx->correctionMode = 1;
    EXPECT_EQ(Frame(), Calls{"blit src dst"});
    EXPECT_FALSE(fx->effectSupported);
}
} // namespace
