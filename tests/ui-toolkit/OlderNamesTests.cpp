// The older members kept for stored data and older callers: each carries the
// notice naming its replacement and forwards to it; plus the names the
// toolkit's callers use for the draw order and the root's pixel scales.
#include <cmath>
#include <string>

#include "engine-api/ComponentAttributes.h"
#include "platform/scriptruntime/ScriptCorlib.h"
#include "platform/scriptruntime/ScriptServices.h"
#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UIDrawCall.h"
#include "ui-toolkit/UIRoot.h"
#include "ui-toolkit/UIWidget.h"

namespace older_names_test
{
using namespace zz::ui;
using game_test::Utf8;
using ui_test::EngineFakes;

// Works on reflection data: classes and members are looked up by name and their attribute objects
// read, so a renamed member or a lost attribute fails here even though the C++ callers still
// compile.
class OlderNamesTest : public ui_test::ToolkitWorld
{
protected:
    // The obsolete notice of an attribute array; empty when there is none.
    static std::string Notice(script::Array* attributes)
    {
        script::Class* obsolete = script::detail::ClassOfImpl<script::ObsoleteAttribute>();
        for (int32_t i = 0; i < script::ArrayLength(attributes); ++i)
        {
            script::Object* a = script::ArrayGetReference(attributes, i);
            // Compares the exact class, so an attribute derived from the obsolete one would not
            // match. Null entries are passed over and the first match wins.
            if (a && script::ObjectGetClass(a) == obsolete)
                return Utf8(static_cast<script::ObsoleteAttribute*>(a)->get_Message());
        }
        // Returned for a member without the attribute, which lets the table below use an empty
        // string to mean that no notice is expected.
        return {};
    }
};

TEST_F(OlderNamesTest, OlderMembersCarryTheNoticeOfTheirReplacement)
{
    // Rows with an empty notice guard the current names: they must exist and must not be marked
    // obsolete along with the members they replace.
    struct Case
    {
        const char* className;
        const char* member;
        // The count also picks the overload: UITweener.Play without arguments is obsolete, while
        // Play with one argument is not.
        int arguments; // -1: a property
        const char* notice;
    } cases[] = {
        {"UIDrawCall", "list", -1, "Use UIDrawCall.activeList"},
        {"UIDrawCall", "activeList", -1, ""},
        {"UIDrawCall", "inactiveList", -1, ""},
        {"UIWidget", "unitScale", -1,
         "There is no relative scale anymore. Widgets now have width and height instead"},
        {"UIToggle", "isChecked", -1, "Use 'value' instead"},
        {"UIToggle", "value", -1, ""},
        {"TweenAlpha", "alpha", -1, "Use 'value' instead"},
        {"TweenRotation", "rotation", -1, "Use 'value' instead"},
        {"TweenScale", "scale", -1, "Use 'value' instead"},
        {"TweenScale", "value", -1, ""},
        {"UITweener", "Play", 0, "Use PlayForward() instead"},
        {"UITweener", "Play", 1, ""},
        {"KiteTools", "EncodeColor", 1, "Use KiteText.EncodeColor instead"},
        {"KiteTools", "ParseColor", 2, "Use KiteText.ParseColor instead"},
        {"KiteTools", "StripSymbols", 1, "Use KiteText.StripSymbols instead"},
        {"KiteTools", "IsActive", 1, "Use KiteTools.GetActive instead"},
        {"UISprite", "drawCenter", -1, "Use 'centerType' instead"},
        {"UIPopupList", "selectionChanged", -1,
         "Use EventDelegate.Add(popup.onChange, YourCallback) instead, and UIPopupList.current.value to determine "
         "the state"},
    };
    for (const Case& c : cases)
    {
        // Names the row in any failure, since all rows share the same assertions.
        SCOPED_TRACE(std::string(c.className) + "." + c.member);
        script::Class* klass = GameClass(c.className);
        ASSERT_NE(klass, nullptr);
        if (c.arguments < 0)
        {
            script::Property* property = script::ClassGetPropertyFromName(klass, c.member);
            ASSERT_NE(property, nullptr);
            EXPECT_EQ(Notice(script::PropertyGetAttributeObjects(property)), c.notice);
        }
        else
        {
            script::Method* method = script::ClassGetMethodFromName(klass, c.member, c.arguments);
            ASSERT_NE(method, nullptr);
            EXPECT_EQ(Notice(script::MethodGetAttributeObjects(method)), c.notice);
        }
    }
}

TEST_F(OlderNamesTest, TweenEditorCommandsCarryTheirMenuEntries)
{
    script::Class* item = script::detail::ClassOfImpl<ZazavEngine::MethodMenuItemAttribute>();
    ASSERT_NE(item, nullptr);
    auto entry = [&](const char* className, const char* method) -> std::string
    {
        script::Method* m = script::ClassGetMethodFromName(GameClass(className), method, 0);
        if (m == nullptr)
            return "<none>";
        script::Array* objects = script::MethodGetAttributeObjects(m);
        for (int32_t i = 0; i < script::ArrayLength(objects); ++i)
            if (script::Object* a = script::ArrayGetReference(objects, i); a && script::ObjectGetClass(a) == item)
                return Utf8(static_cast<ZazavEngine::MethodMenuItemAttribute*>(a)->itemName);
        return "";
    };
    for (const char* tween : {"TweenColor", "TweenFieldOfView", "TweenHeight", "TweenPosition", "TweenRotation",
                              "TweenSatValMod", "TweenScale", "TweenWidth"})
    {
        SCOPED_TRACE(tween);
        EXPECT_EQ(entry(tween, "SetStartToCurrentValue"), "Set 'From' to current value");
        EXPECT_EQ(entry(tween, "SetEndToCurrentValue"), "Set 'To' to current value");
        EXPECT_EQ(entry(tween, "ApplyFrom"), "Assume value of 'From'");
        EXPECT_EQ(entry(tween, "ApplyTo"), "Assume value of 'To'");
    }
    // These capture only, without editor commands.
    for (const char* tween : {"TweenAlpha", "TweenOrthoSize", "TweenVolume"})
    {
        SCOPED_TRACE(tween);
        EXPECT_EQ(entry(tween, "SetStartToCurrentValue"), "");
        EXPECT_EQ(entry(tween, "ApplyFrom"), "<none>");
    }
}

// Compares each forwarder with the text engine's own answer or with a known colour, so that the
// older entry points cannot drift from the code they forward to.
TEST_F(OlderNamesTest, TheManagedTextForwardersAnswerAsTheTextEngine)
{
    const ZazavEngine::Color red{1, 0, 0, 1};
    EXPECT_EQ(Utf8(KiteTools::EncodeColorObsolete(red)), KiteText::EncodeColor(red));
    script::String* coded = script::StringNew("[ff0000]red[-]");
    // Offset 1 steps over the opening bracket, so reading starts at "ff0000": ff is 255, or 1.0
    // for red, and 00 gives 0.0 for green.
    const ZazavEngine::Color parsed = KiteTools::ParseColorObsolete(coded, 1);
    EXPECT_EQ(parsed.r, 1.0f);
    EXPECT_EQ(parsed.g, 0.0f);
    // The engine works on UTF-16 text and the forwarder on script strings, so the expected text is
    // turned into a script string first and both sides then pass through the same Utf8 conversion.
    const std::u16string stripped = KiteText::StripSymbols(u"[ff0000]red[-]");
    EXPECT_EQ(Utf8(KiteTools::StripSymbolsObsolete(coded)),
              Utf8(script::StringNewUTF16(stripped.data(), int32_t(stripped.size()))));
    // Null comes back as null, not as an empty string, so older callers can pass an unset text.
    EXPECT_EQ(KiteTools::StripSymbolsObsolete(nullptr), nullptr);
}

// A negative result puts the first argument earlier, so a missing widget sorts behind a present
// one from either side. Two missing ones must compare equal, or the ordering would contradict
// itself when the arguments are swapped.
TEST_F(OlderNamesTest, DrawingOrderPutsAMissingWidgetLast)
{
    auto* a = Live<UITexture>();
    EXPECT_EQ(UIWidget::CompareForDrawing(a, nullptr), -1);
    EXPECT_EQ(UIWidget::CompareForDrawing(nullptr, a), 1);
    EXPECT_EQ(UIWidget::CompareForDrawing(nullptr, nullptr), 0);
}

TEST_F(OlderNamesTest, TheWidePixelScaleUsesTheHeightOfTheWideDesign)
{
    auto* root = Live<UIRoot>();
    root->scalingStyle() = ScalingStyle::ManualHeightWide;
    root->manualHeight() = 720.0f;
    // The screen size is static state in the engine fakes and has to be in place before either
    // scale is asked for.
    EngineFakes::screenWidth = 750;
    EngineFakes::screenHeight = 1334;
    // 16:9 over 750:1334 is 3.162; 1334 / 3.162 rounds to 422.
    EXPECT_FLOAT_EQ(root->pixelScaleWide(), 720.0f / 422.0f);
    // The plain scale of the same root divides by the real screen height of 1334 and gives about
    // 0.54, against about 1.71 for the wide one. The wide divisor is also 750 * 9 / 16 = 421.875
    // before rounding, the height of a 16:9 picture as wide as the screen.
    EXPECT_FLOAT_EQ(root->pixelScale(), 720.0f / 1334.0f);
    // Both names must give the same list, so a root added through one is seen through the other.
    EXPECT_EQ(UIRoot::activeRoots(), UIRoot::get_activeRoots());
}
} // namespace older_names_test
