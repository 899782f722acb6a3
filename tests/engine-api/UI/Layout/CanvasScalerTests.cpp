// The canvas scaler: the factors of each mode, the setters' bounds, stored
// values bounded on enable, what it pushes and when; the layout components'
// menu paths.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine-api/CommonClasses.h"
#include "engine-api/UI/CanvasScaler.h"
#include "engine-api/UI/GridLayoutGroup.h"
#include "engine-api/UI/HorizontalOrVerticalLayoutGroup.h"
#include "engine-api/UI/LayoutElement.h"
#include "engine-api/UI/SizeFitters.h"
#include "tests/engine-api/UI/Layout/LayoutFixture.h"

namespace layout_test
{
namespace
{
using S = CanvasScaler;

// Adds a fresh canvas with its scaler for each call to Make, and reads back what the scaler pushed
// through the scene's log rather than from the canvas.
class Scaler : public LayoutTest
{
protected:
    S* Make()
    {
        RectTransform* rect = NewRect(nullptr);
        // The canvas sits on the scaler's own object. A scaler without one pushes nothing, as the
        // nested-canvas test shows.
        Add<Canvas>(rect);
        return Add<S>(rect);
    }
    static std::string Pushed()
    {
        std::string out;
        for (const std::string& p : TheScene().pushed)
            out += (out.empty() ? "" : ", ") + p;
        // Clearing the log makes each check see only the pushes since the last one, so an empty
        // string means nothing new was pushed.
        TheScene().pushed.clear();
        return out;
    }
};

// The two axis ratios here are 2 and 1. A match of 0 gives 2, a match of 1 gives 1, and 0.5 gives
// their geometric mean, sqrt(2 * 1) = 1.41421, not the plain average 1.5. Expanding takes the
// smaller ratio, shrinking the larger, and a mode outside the enum yields 0.
TEST_F(Scaler, AReferenceResolutionOnAWideScreen)
{
    struct Case
    {
        S::ScreenMatchMode mode;
        float match;
        float want;
    };
    const Case cases[] = {
        {S::ScreenMatchMode::MatchWidthOrHeight, 0.5f, 1.41421f},
        {S::ScreenMatchMode::MatchWidthOrHeight, 0, 2},
        {S::ScreenMatchMode::MatchWidthOrHeight, 1, 1},
        {S::ScreenMatchMode::MatchWidthOrHeight, 7, 1}, // clamped to 1
        {S::ScreenMatchMode::ExpandCanvasArea, 0, 1},
        {S::ScreenMatchMode::ShrinkCanvasArea, 0, 2},
        {S::ScreenMatchMode(5), 0, 0},
    };
    for (const Case& c : cases)
    {
        // A new scaler for each case, because the last pushed factor is remembered in the instance
        // and would decide whether the next case pushes at all.
        S* scaler = Make();
        scaler->m_ScaleMode = S::ScaleMode::ScaleToReferenceResolution;
        scaler->m_ScreenMatchMode = c.mode;
        // Written to the field and not through a setter, so the 7 reaches the calculation
        // unbounded and the clamp is tested there.
        scaler->m_MatchWidthOrHeight = c.match;
        scaler->OnEnable();
        EXPECT_NEAR(scaler->m_PrevScaleFactor, c.want, 0.00001f) << int(c.mode) << " " << c.match;
        // Only a factor other than the starting 1 is pushed; the pixels per unit stay 100.
        EXPECT_EQ(Pushed(), c.want == 1 ? "" : "scale " + std::to_string(scaler->m_PrevScaleFactor));
    }
}

TEST_F(Scaler, SettersStoreTheirBoundsAndOnEnableBoundsStoredValues)
{
    S* scaler = Make();
    scaler->set_scaleFactor(0);
    EXPECT_FLOAT_EQ(scaler->get_scaleFactor(), 0.01f);
    scaler->set_defaultSpriteDPI(0);
    EXPECT_FLOAT_EQ(scaler->get_defaultSpriteDPI(), 1);
    // The bound works on the magnitude and keeps the sign: 0 becomes 0.00001, while -0.000001
    // becomes -0.00001.
    scaler->set_referenceResolution(Vector2{0, -0.000001f});
    EXPECT_FLOAT_EQ(scaler->get_referenceResolution().x, 0.00001f);
    EXPECT_FLOAT_EQ(scaler->get_referenceResolution().y, -0.00001f);

    // As stored, bypassing the setters.
    S* stored = Make();
    // NaN fails ordinary comparisons, so a bound written as a plain "less than" test would let it
    // through. The checks below expect it to end at the same lower bound as 0.
    stored->m_ScaleFactor = NAN;
    stored->m_DefaultSpriteDPI = 0;
    stored->m_ReferenceResolution = Vector2{0, NAN};
    stored->m_ScaleMode = S::ScaleMode::PhysicalUnits;
    stored->OnEnable();
    EXPECT_FLOAT_EQ(stored->m_ScaleFactor, 0.01f);
    EXPECT_FLOAT_EQ(stored->m_DefaultSpriteDPI, 1);
    EXPECT_FLOAT_EQ(stored->m_ReferenceResolution.x, 0.00001f);
    EXPECT_FLOAT_EQ(stored->m_ReferenceResolution.y, 0.00001f);
    EXPECT_TRUE(std::isfinite(stored->m_PrevReferencePixelsPerUnit));
    stored->m_ScaleMode = S::ScaleMode::ScaleToReferenceResolution;
    // The mode changed after enabling, so Update has to work out the factor again, this time from
    // the resolution that OnEnable bounded. A zero or NaN left there would show up as a factor
    // that is not finite.
    stored->Update();
    EXPECT_TRUE(std::isfinite(stored->m_PrevScaleFactor));
}

TEST_F(Scaler, PhysicalUnitsFallBackToTheFallbackDpi)
{
    S* scaler = Make();
    scaler->m_ScaleMode = S::ScaleMode::PhysicalUnits;
    scaler->OnEnable();
    EXPECT_NEAR(scaler->m_PrevScaleFactor, 1.33333f, 0.00001f);
    // The two results offset each other: 100 / 1.33333 = 75.
    EXPECT_FLOAT_EQ(scaler->m_PrevReferencePixelsPerUnit, 75);
    // The scale is expected before the pixels per unit. The six decimals come from std::to_string
    // in the fakes.
    EXPECT_EQ(Pushed(), "scale 1.333333, ppu 75.000000");
    scaler->Update(); // unchanged: nothing pushed
    EXPECT_EQ(Pushed(), "");
}

TEST_F(Scaler, NestedCanvasesAreLeftAloneAndWorldSpaceTakesTheDynamicPixels)
{
    S* scaler = Make();
    // A factor other than 1, so that a root canvas would have pushed it; otherwise the empty log
    // below would prove nothing.
    scaler->m_ScaleFactor = 3;
    TheScene().rootCanvas = false;
    scaler->OnEnable();
    EXPECT_EQ(Pushed(), "");

    TheScene().rootCanvas = true;
    TheScene().renderMode = 2;
    scaler->m_DynamicPixelsPerUnit = 4;
    scaler->m_ReferencePixelsPerUnit = 50;
    // Two updates in different modes but a single pair of pushes: in world space both modes arrive
    // at 4 and 50, so the second update finds nothing changed.
    for (S::ScaleMode mode : {S::ScaleMode::ConstantScaleFactor, S::ScaleMode::PhysicalUnits})
    {
        scaler->m_ScaleMode = mode;
        scaler->Update();
    }
    EXPECT_EQ(Pushed(), "scale 4.000000, ppu 50.000000");

    // Without a canvas nothing is touched.
    S* alone = Add<S>(NewRect(nullptr));
    alone->OnEnable();
    alone->OnDisable();
    EXPECT_EQ(Pushed(), "");
}

TEST_F(Scaler, DisablingRestoresOneAndAHundredUnlessThoseWereLastPushed)
{
    S* scaler = Make();
    scaler->m_ScaleFactor = 2;
    scaler->OnEnable();
    EXPECT_EQ(Pushed(), "scale 2.000000");
    scaler->OnDisable();
    // Only the scale is restored. The pixels per unit never left 100, so there is nothing to push
    // for them, and a second disable finds 1 already pushed and stays silent.
    EXPECT_EQ(Pushed(), "scale 1.000000");
    scaler->OnDisable();
    EXPECT_EQ(Pushed(), "");
}

TEST_F(LayoutTest, TheLayoutComponentsCarryTheirMenuPaths)
{
    struct Case
    {
        script::Class* klass;
        const char* path;
        int32_t order;
    };
    const Case cases[] = {
        {script::ClassOf<CanvasScaler>(), "Layout/Canvas Scaler", 101},
        {script::ClassOf<GridLayoutGroup>(), "Layout/Grid Layout Group", 152},
        {script::ClassOf<LayoutElement>(), "Layout/Layout Element", 140},
        {script::ClassOf<HorizontalLayoutGroup>(), "Layout/Horizontal Layout Group", 150},
        {script::ClassOf<VerticalLayoutGroup>(), "Layout/Vertical Layout Group", 151},
        {script::ClassOf<ContentSizeFitter>(), "Layout/Content Size Fitter", 141},
        {script::ClassOf<AspectRatioFitter>(), "Layout/Aspect Ratio Fitter", 142},
    };
    for (const Case& c : cases)
    {
        script::Array* attributes = script::ClassGetCustomAttributes(c.klass, script::ClassOf<ComponentMenuAttribute>(), false);
        // An assertion and not an expectation, because the next statement reads element 0.
        ASSERT_EQ(script::ArrayLength(attributes), 1) << c.path;
        // The array holds references, so the element's address points at a pointer that has to be
        // read once more to reach the attribute.
        auto* menu = *static_cast<ComponentMenuAttribute**>(script::ArrayElementAddress(attributes, 0, int32_t(sizeof(void*))));
        EXPECT_EQ(engine_api_test::Utf8(menu->menuPath), c.path);
        EXPECT_EQ(menu->order, c.order) << c.path;
    }
}
} // namespace
} // namespace layout_test
