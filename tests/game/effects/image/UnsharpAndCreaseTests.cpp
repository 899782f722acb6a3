// Unsharp mask and crease over the recording engine: their temporaries'
// sizes, blur offsets, composites and releases; the crease needs depth;
// unusable strengths pass the frame through.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "game/effects/image/CreaseEffect.h"
#include "game/effects/image/UnsharpMaskEffect.h"
#include "tests/game/effects/image/ImageEffectTestWorld.h"

namespace
{
using namespace zz::game;
using E = game_test::RecordingImageEngine;
using Calls = std::vector<std::string>;

// Renders one frame at a time through a recording engine and compares the text log of its calls,
// so a changed size, offset, order or release shows up as a mismatch. A test adds an effect, gives
// it shaders and settings, then calls Frame, which clears the log, renders source into destination
// and returns what was recorded. The recorder's state is static and shared by the effects of a
// test, including the counter behind the names tmp1, tmp2 and so on, so a test that compares those
// names over several frames has to set it back.
class UnsharpAndCreaseTest : public game_test::ImageEffectTestWorld
{
protected:
    void SetUp() override
    {
        ImageEffectTestWorld::SetUp();
        // 1366 does not divide by 4, so the expected sizes also pin the rounding: 1366 gives 683
        // and then 341, while the height of 768 gives 384 and 192.
        E::textures[source].w = E::textures[destination].w = 1366;
    }
    template <class T> Calls Frame(T* fx)
    {
        E::calls.clear();
        fx->OnRenderImage(source, destination);
        return FrameCalls();
    }
};

TEST_F(UnsharpAndCreaseTest, UnsharpBlursAQuarterSizeCopyAndComposites)
{
    auto* fx = AddEffect<UnsharpMaskEffect>();
    fx->blurShader = E::NewShader("Blur");
    fx->compositeShader = E::NewShader("Composite");
    // One texel of the quarter-size copy is 1/192 down and 1/341 across. The blur goes from tmp2
    // to tmp3 and back, so its result ends in tmp2, which the composite reads; tmp1 is only the
    // half-size step on the way.
    EXPECT_EQ(Frame(fx), (Calls{"temporary tmp1 683x384 depth 0 format 7", "temporary tmp2 341x192 depth 0 format 7",
                                "temporary tmp3 341x192 depth 0 format 7", "blit src tmp1", "blit tmp1 tmp2",
                                "vector offsets 0 " + E::Num(1.0f / 192.0f) + " 0 0", "blit tmp2 tmp3 M(Blur) -1",
                                "vector offsets " + E::Num(1.0f / 341.0f) + " 0 0 0", "blit tmp3 tmp2 M(Blur) -1",
                                "texture _MainTexBlurred tmp2", "float intensity 0.5", "float threshold 0",
                                "blit src dst M(Composite) -1", "release tmp1", "release tmp2", "release tmp3"}));
    EXPECT_EQ(E::liveTemporaries, 0);
    fx->intensity = 0.0f;
    EXPECT_EQ(E::CountCalls("blit"), 5) << "intensity and threshold 0 still run every pass";
    // Frame clears the log, so the next count covers this frame alone: two shrinking copies, two
    // blur passes and the composite.
    Frame(fx);
    EXPECT_EQ(E::CountCalls("blit"), 5);
}

TEST_F(UnsharpAndCreaseTest, CreaseBlursTheDepthImageSoftnessTimes)
{
    auto* fx = AddEffect<CreaseEffect>();
    fx->blurShader = E::NewShader("Blur");
    fx->depthFetchShader = E::NewShader("Fetch");
    fx->applyShader = E::NewShader("Apply");
    // Each step of softness is one pass down and one across, so 2 gives four blur blits and the
    // result is back in tmp2.
    fx->softness = 2;
    // Zeroed first, so the 1 checked after the frame must come from the effect asking for depth.
    E::depthModes[cameraComponent] = 0;
    const std::string down = "vector offsets 0 " + E::Num(1.0f / 512.0f) + " 0 0";
    // Dividing by the aspect ratio makes both steps equally long on screen: 1/512 of 768 rows and
    // 1/910.67 of 1366 columns are both 1.5 pixels.
    const std::string across = "vector offsets " + E::Num(1.0f / 512.0f / (1366.0f / 768.0f)) + " 0 0 0";
    EXPECT_EQ(Frame(fx), (Calls{"temporary tmp1 1366x768 depth 0 format 7", "temporary tmp2 683x384 depth 0 format 7",
                                "temporary tmp3 683x384 depth 0 format 7", "blit src tmp1 M(Fetch) -1",
                                "blit tmp1 tmp2", down, "blit tmp2 tmp3 M(Blur) -1", across,
                                "blit tmp3 tmp2 M(Blur) -1", down, "blit tmp2 tmp3 M(Blur) -1", across,
                                "blit tmp3 tmp2 M(Blur) -1", "texture _HrDepthTex tmp1", "texture _LrDepthTex tmp2",
                                "float intensity 0.5", "blit src dst M(Apply) -1", "release tmp1", "release tmp2",
                                "release tmp3"}));
    EXPECT_EQ(E::depthModes[cameraComponent], 1);
    // Without blur steps the fetch, the shrinking copy and the apply remain: 3 blits, against 7
    // with a softness of 2.
    fx->softness = 0;
    Frame(fx);
    EXPECT_EQ(E::CountCalls("blit"), 3) << "no blur pass";

    // This part has to come last, because the effect is disabled afterwards.
    E::formats = {0, 2, 7};
    EXPECT_EQ(Frame(fx), Calls{"blit src dst"}) << "no depth textures: the crease switches itself off";
    EXPECT_FALSE(Enabled(fx));
    EXPECT_EQ(Logged(2, CameraPostEffect::kAutoDisabledTail), 1);
}

TEST_F(UnsharpAndCreaseTest, UnusableStrengthsPassTheFrameThroughWithOneWarning)
{
    // NaN makes every ordered comparison false, so a check that only rejects values below or above
    // a limit would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    auto* unsharp = AddEffect<UnsharpMaskEffect>();
    unsharp->blurShader = E::NewShader("Blur");
    unsharp->compositeShader = E::NewShader("Composite");
    auto* crease = AddEffect<CreaseEffect>();
    crease->blurShader = unsharp->blurShader;
    crease->depthFetchShader = E::NewShader("Fetch");
    crease->applyShader = E::NewShader("Apply");
    struct Case
    {
        const char* name;
        float intensity, threshold, spread;
        int32_t softness;
    } cases[] = {{"NaN intensity", nan, 0.0f, 1.0f, 1},
                 {"huge spread", 0.5f, 0.0f, 1e30f, 1},
                 {"negative threshold", 0.5f, -1.0f, 1.0f, 1},
                 {"endless softness", 0.5f, 0.0f, 1.0f, 1 << 30}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        unsharp->intensity = crease->intensity = c.intensity;
        unsharp->threshold = c.threshold;
        unsharp->blurSpread = crease->spread = c.spread;
        crease->softness = c.softness;
        game_test::Log().clear();
        // Only the crease has softness and only the unsharp mask has a threshold, so a case that
        // spoils one of them leaves the other effect usable. The first two cases therefore expect
        // two warnings, the last two one each.
        const bool unsharpBad = c.softness == 1;
        const bool creaseBad = c.threshold == 0.0f;
        // The second frame repeats the same bad settings and must add no further warning.
        for (int frame = 0; frame < 2; ++frame)
        {
            if (unsharpBad)
            {
                EXPECT_EQ(Frame(unsharp), Calls{"blit src dst"});
            }
            if (creaseBad)
            {
                EXPECT_EQ(Frame(crease), Calls{"blit src dst"});
            }
        }
        EXPECT_EQ(game_test::CountLog(2), int(unsharpBad) + int(creaseBad));
        EXPECT_EQ(E::liveTemporaries, 0);
        // Good settings again: the next bad ones warn afresh.
        unsharp->intensity = crease->intensity = 0.5f;
        unsharp->threshold = 0.0f;
        unsharp->blurSpread = crease->spread = 1.0f;
        crease->softness = 1;
        EXPECT_EQ(Frame(unsharp).back(), "release tmp3");
        // Restarts the numbering, so the crease's last temporary is again tmp3 and not tmp6.
        E::temporaries = 0;
        EXPECT_EQ(Frame(crease).back(), "release tmp3");
        E::temporaries = 0;
    }
}
} // namespace
