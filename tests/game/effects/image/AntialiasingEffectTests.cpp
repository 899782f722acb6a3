// Fullscreen antialiasing over the recording engine: each technique's
// recipe of properties, anisotropy, passes and temporaries; unusable
// settings and shaders pass the frame through.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "game/effects/image/AntialiasingEffect.h"
#include "tests/game/effects/image/ImageEffectTestWorld.h"

namespace
{
using namespace zz::game;
using E = game_test::RecordingImageEngine;
using Calls = std::vector<std::string>;

// The fixture fills all seven shader slots, where the slot number is the technique number, so a
// material name such as M(Edge) in the recorded calls tells which technique drew the frame.
class AntialiasingEffectTest : public game_test::ImageEffectTestWorld
{
protected:
    void SetUp() override
    {
        ImageEffectTestWorld::SetUp();
        aa = AddEffect<AntialiasingEffect>();
        const char* names[7] = {"A", "Edge", "Aniso", "B", "Offset", "C", "Two"};
        // Slot 6 gets three passes because its technique draws pass 0 and then pass 1 or 2, while
        // the other shaders have one.
        for (int32_t t = 0; t < 7; ++t)
            *aa->ShaderSlot(t) = E::NewShader(names[t], true, t == 6 ? 3 : 1);
    }
    // One frame's calls, the materials made on the first frame left out.
    Calls Frame()
    {
        // Calls recorded before this frame are dropped, so the returned list describes this frame
        // alone and can be compared whole.
        E::calls.clear();
        aa->OnRenderImage(source, destination);
        return FrameCalls();
    }
    AntialiasingEffect* aa = nullptr;
};

TEST_F(AntialiasingEffectTest, EachTechniqueRunsItsRecipe)
{
    struct Case
    {
        int32_t technique;
        bool alternate;
        // The expected calls in exact order; the last number of a blit is its pass argument.
        // Technique 2 raises the source's anisotropy to 4 and must put it back to 0 after drawing,
        // while 4 and 6 set it to 0 before drawing.
        Calls calls;
    } cases[] = {
        {1, false,
         {"float _EdgeThresholdMin 0.05", "float _EdgeThreshold 0.2", "float _EdgeSharpness 4",
          "blit src dst M(Edge) -1"}},
        {0, false, {"blit src dst M(A) -1"}},
        {3, false, {"blit src dst M(B) -1"}},
        {5, false, {"blit src dst M(C) -1"}},
        {2, false, {"aniso src 4", "blit src dst M(Aniso) -1", "aniso src 0"}},
        {4, false, {"aniso src 0", "float _OffsetScale 0.2", "float _BlurRadius 18", "blit src dst M(Offset) 0"}},
        {4, true, {"aniso src 0", "float _OffsetScale 0.2", "float _BlurRadius 18", "blit src dst M(Offset) 1"}},
        {6, false,
         {"aniso src 0", "temporary tmp1 1024x768 depth 0 format 7", "blit src tmp1 M(Two) 0",
          "blit tmp1 dst M(Two) 1", "release tmp1"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.technique);
        aa->technique = c.technique;
        aa->alternatePass = c.alternate;
        // Restarting the count lets technique 6 expect the name tmp1 whichever cases ran earlier.
        E::temporaries = 0;
        EXPECT_EQ(Frame(), c.calls);
        EXPECT_EQ(E::liveTemporaries, 0) << "every temporary goes back in its frame";
    }
    aa->technique = 6;
    aa->sharpSecondPass = true;
    E::temporaries = 0;
    // Entry 3 is the second blit, after the anisotropy, temporary and first blit calls. With
    // sharpSecondPass set it uses pass 2 in place of pass 1.
    EXPECT_EQ(Frame()[3], "blit tmp1 dst M(Two) 2");
    EXPECT_EQ(E::madeMaterials.size(), 7u) << "materials are made once and kept";
    EXPECT_TRUE(game_test::Log().empty());
}

TEST_F(AntialiasingEffectTest, TheDefaultsRunTechniqueOne)
{
    EXPECT_EQ(aa->technique, 1);
    // The material comes from the check made while rendering, so CurrentMaterial is null until the
    // first frame has run.
    EXPECT_EQ(aa->CurrentMaterial(), nullptr) << "no material before the first check";
    Frame();
    EXPECT_EQ(E::shaderOf[aa->CurrentMaterial()], aa->shaderEdgeTuned);
}

// Techniques run from 0 to 6, so 7 and -1 fall just outside. The numeric settings are refused when
// not finite or, for the high threshold, negative. A refused frame is still copied to the
// destination.
TEST_F(AntialiasingEffectTest, UnusableTechniquesAndThresholdsPassTheFrameThroughWithOneWarning)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        int32_t technique;
        float low, high, sharpness;
    } cases[] = {
        {"technique 7", 7, 0.05f, 0.2f, 4.0f},
        {"technique -1", -1, 0.05f, 0.2f, 4.0f},
        {"low threshold NaN", 1, nan, 0.2f, 4.0f},
        {"high threshold negative", 1, 0.05f, -1.0f, 4.0f},
        {"sharpness infinite", 1, 0.05f, 0.2f, std::numeric_limits<float>::infinity()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        aa->technique = c.technique;
        aa->thresholdLow = c.low, aa->thresholdHigh = c.high, aa->sharpness = c.sharpness;
        game_test::Log().clear();
        EXPECT_EQ(Frame(), Calls{"blit src dst"});
        EXPECT_EQ(Frame(), Calls{"blit src dst"});
        EXPECT_EQ(game_test::CountLog(2), 1) << "one warning, not one a frame";
        // Usable settings return between cases. The next bad case expects a warning again, so
        // warning once must not silence later, separate faults.
        aa->technique = 1, aa->thresholdLow = 0.05f, aa->thresholdHigh = 0.2f, aa->sharpness = 4.0f;
        EXPECT_EQ(Frame().back(), "blit src dst M(Edge) -1") << "mended settings render again";
    }
}

TEST_F(AntialiasingEffectTest, AnUnsupportedShaderLeavesOnlyItsTechniqueOut)
{
    // An optional shader without support costs only its own technique: the frame is copied,
    // effectSupported stays true, and technique 0 still draws afterwards.
    E::supported[aa->shaderAnisoSampled] = false;
    aa->technique = 2;
    EXPECT_EQ(Frame(), Calls{"blit src dst"});
    EXPECT_TRUE(aa->effectSupported);
    aa->technique = 0;
    EXPECT_EQ(Frame(), Calls{"blit src dst M(A) -1"});

    E::supported[aa->shaderPlainC] = false; // technique 5's shader is required
    // The shader lost support after frames had already been drawn, so this expects support to be
    // checked again on later frames. Though technique 0 is selected, losing the required shader
    // disables the whole effect.
    EXPECT_EQ(Frame(), Calls{"blit src dst"});
    EXPECT_FALSE(aa->effectSupported);
    EXPECT_FALSE(Enabled(aa));
    EXPECT_EQ(Logged(2, zz::game::CameraPostEffect::kAutoDisabledTail), 1);
}
} // namespace
