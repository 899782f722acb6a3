// Which of a style's eight states draws a control: a state counts only with
// a background, focus falls back to hover, active needs hover, and a
// disabled control always draws its normal (or on-normal) state.
#include <gtest/gtest.h>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/Textures/Texture2D.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
struct StyleStateFixture : ::testing::Test
{
    GUIKeyboardState keyboard;
    GUIState state{0, keyboard};
    GUIStyle style;
    int32_t background = 0;

    void SetUp() override
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        FinishTestObjectWorld();
        background = NewTestObject<Texture2D>()->GetInstanceID();
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    // The index of the state SelectState returns.
    int Selected(bool hover, bool active, bool on, bool focused)
    {
        const GUIStyleState& s = style.SelectState(state, hover, active, on, focused);
        return int(&s - &style.states[0]);
    }
};

TEST_F(StyleStateFixture, OnlyStatesWithABackgroundDraw)
{
    // No backgrounds anywhere: a hover text colour never shows.
    style.states[kStyleHover].textColor = ColorRGBAf(1, 0, 0, 1);
    EXPECT_EQ(Selected(true, false, false, false), kStyleNormal);
    EXPECT_EQ(Selected(true, true, false, true), kStyleNormal);

    style.states[kStyleHover].background = background;
    style.states[kStyleActive].background = background;
    EXPECT_EQ(Selected(true, false, false, false), kStyleHover);
    EXPECT_EQ(Selected(false, false, false, true), kStyleHover) << "focus without its own background shows hover";
    EXPECT_EQ(Selected(true, true, false, false), kStyleActive);
    EXPECT_EQ(Selected(false, true, false, false), kStyleNormal) << "active only under the pointer";
    style.states[kStyleFocused].background = background;
    EXPECT_EQ(Selected(true, false, false, true), kStyleFocused) << "focus over hover";
    EXPECT_EQ(Selected(true, true, false, true), kStyleActive) << "active over focus";

    // The on states, and on-normal as the fallback of an on control.
    EXPECT_EQ(Selected(true, false, true, false), kStyleNormal) << "no on backgrounds: the normal state";
    style.states[kStyleOnNormal].background = background;
    style.states[kStyleOnNormal + kStyleHover].background = background;
    EXPECT_EQ(Selected(true, false, true, false), kStyleOnNormal + kStyleHover);
    EXPECT_EQ(Selected(false, false, true, false), kStyleOnNormal);
}

TEST_F(StyleStateFixture, ADisabledControlDrawsItsNormalState)
{
    for (int s = 0; s < GUIStyle::kStateCount; ++s)
        style.states[s].background = background;
    state.enabled = 0;
    EXPECT_EQ(Selected(true, true, false, true), kStyleNormal);
    EXPECT_EQ(Selected(true, true, true, true), kStyleOnNormal);
    // A destroyed background texture counts as none.
    style.states[kStyleOnNormal].background = background + 2;
    EXPECT_EQ(Selected(true, true, true, true), kStyleNormal);
}
} // namespace
