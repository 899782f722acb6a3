// Input fields and key bindings on the fake scene: each validation mode as
// typed character by character, the limit, the preference entry (never for
// passwords), the masked label, the on-screen keyboard on the iOS platform
// and its text through the validator, and a Select binding that does not
// reselect on the key-up that submitted.
#include <string>

#include "tests/ui-toolkit/controls/ControlsWorld.h"
#include "ui-toolkit/UICamera.h"
#include "ui-toolkit/UIInput.h"
#include "ui-toolkit/UILabel.h"

namespace
{
using namespace zz::ui;
using ui_test::ControlFakes;

std::string Narrow(std::u16string_view s)
{
    return std::string(s.begin(), s.end());
}

class InputFieldTest : public ui_test::ControlsWorld
{
protected:
    UIInput* Field(InputValidation validation = InputValidation::None)
    {
        ZazavEngine::GameObject* go = Make("Field");
        input = Scene::Add<UIInput>(go);
        input->Construct();
        label = WidgetUnder<UILabel>("Label", go);
        label->set_text("Your name");
        input->label = label;
        input->validation = validation;
        EventDelegate::Add(input->onChange, EventDelegate::NewCallback(&ControlFakes::Heard));
        return input;
    }
    // What the field keeps after these characters were typed one by one.
    std::string Typed(const std::u16string& keys)
    {
        std::u16string text;
        for (char16_t k : keys)
        {
            input->SetValue(text + k);
            text = input->value();
        }
        return Narrow(text);
    }
    std::string Shown() { return Text(label->get_text()); }
    UIInput* input = nullptr;
    UILabel* label = nullptr;
};

TEST_F(InputFieldTest, EachModeFiltersTypedCharacters)
{
    struct Case
    {
        InputValidation mode;
        std::u16string keys;
        const char* kept;
    } cases[] = {
        {InputValidation::Integer, u"-7", "-7"},
        {InputValidation::Integer, u"7-", "7"},
        {InputValidation::Integer, u"4x2", "42"},
        {InputValidation::Float, u"1.2.3", "1.23"},
        {InputValidation::Float, u"-.5-", "-.5"},
        {InputValidation::Alphanumeric, u"a-B_9", "aB9"},
        {InputValidation::Username, u"AbC!d7", "abcd7"},
        {InputValidation::Name, u"ab cd", "Ab Cd"},
        {InputValidation::Name, u"ab  cd", "Ab Cd"},
        {InputValidation::Name, u" ab", "Ab"},
        {InputValidation::Name, u"o'ne's", "O'nes"},
        {InputValidation::Name, u"JOHN", "John"},
        {InputValidation::Name, u"a2b", "Ab"},
        {InputValidation::None, u"any 1!", "any 1!"},
    };
    for (const Case& c : cases)
    {
        Field(c.mode);
        EXPECT_EQ(Typed(c.keys), c.kept) << Narrow(c.keys) << " mode " << int(c.mode);
    }
}

TEST_F(InputFieldTest, TheLimitCutsAPasteAndACustomFilterReplacesTheModes)
{
    Field(InputValidation::Integer);
    input->characterLimit = 3;
    input->SetValue(u"123456");
    EXPECT_EQ(Narrow(input->value()), "123");
    input->characterLimit = 0;
    input->onValidate = script::DelegateFromFunctionPointer(
        UIInput::s_OnValidateClass,
        reinterpret_cast<const void*>(+[](script::String*, int32_t, char16_t c) -> char16_t
                                      { return c == u'x' ? 0 : char16_t(c + 1); }));
    input->SetValue(u"axb");
    EXPECT_EQ(Narrow(input->value()), "bc"); // letters too: the modes no longer apply
}

TEST_F(InputFieldTest, AChangeRunsTheCallbacksOnceAndTheLabelShowsTheValue)
{
    Field();
    input->Start();
    EXPECT_EQ(Text(input->get_defaultText()), "Your name");
    input->SetValue(u"Ann\u2006Lee");
    input->SetValue(u"Ann\u2006Lee");
    EXPECT_EQ(ControlFakes::calls, 1);
    EXPECT_EQ(Shown(), "Ann Lee"); // six-per-em spaces shown as spaces
    input->SetValue(u"");
    EXPECT_EQ(Shown(), "Your name"); // the default text while empty and unselected
}

TEST_F(InputFieldTest, ThePreferenceFollowsTheValueButNeverKeepsAPassword)
{
    Field();
    input->savedAs = script::StringNew("PlayerName");
    input->SetValue(u"Kim"); // not selected: stored at once
    EXPECT_EQ(ControlFakes::strings["PlayerName"], u"Kim");
    input->SetValue(u"");
    EXPECT_EQ(ControlFakes::strings.count("PlayerName"), 0u); // cleared: the key goes
    input->selection = input; // while selected the value waits for the submit
    input->SetValue(u"Lee");
    EXPECT_EQ(ControlFakes::strings.count("PlayerName"), 0u);
    input->Submit();
    EXPECT_EQ(ControlFakes::strings["PlayerName"], u"Lee");
    UIInput::selection = nullptr;

    Field();
    input->inputType = InputKind::Password;
    input->savedAs = script::StringNew("Secret");
    input->SetValue(u"hunter2");
    input->Submit();
    input->SaveToPlayerPrefs(script::StringNew("hunter2"));
    EXPECT_EQ(ControlFakes::strings.count("Secret"), 0u);
    EXPECT_EQ(Shown(), "*******"); // one mask per character
    input->SetValue(u"abc");
    EXPECT_EQ(Shown(), "***");
}

TEST_F(InputFieldTest, AStoredPreferencePassesTheValidatorAndTheLimit)
{
    ControlFakes::strings["Age"] = u"12x345";
    Field(InputValidation::Integer);
    input->characterLimit = 4;
    input->savedAs = script::StringNew("Age");
    input->Start();
    EXPECT_EQ(Narrow(input->value()), "1234");
}

TEST_F(InputFieldTest, OnIosSelectingOpensTheKeyboardWhoseDoneReportSubmits)
{
    ControlFakes::platform = 8;
    Field(InputValidation::Integer);
    input->characterLimit = 3;
    static int submits = 0;
    submits = 0;
    EventDelegate::Add(input->onSubmit, EventDelegate::NewCallback(+[] { ++submits; }));
    static bool typing = false;
    UIInput::textEntryChanged = [](bool on) { typing = on; };
    input->OnSelect(true);
    EXPECT_TRUE(typing); // the game knows the player types
    EXPECT_EQ(ControlFakes::keyboardsOpened, 1);
    EXPECT_FALSE(ControlFakes::lastKeyboardSecure);
    ControlFakes::keyboardText = u"98a765"; // outside text: validated and cut
    input->Update();
    EXPECT_EQ(Narrow(input->value()), "987");
    EXPECT_EQ(Narrow(ControlFakes::keyboardText), "987"); // the keyboard shows what was kept
    ControlFakes::keyboardDone = true;
    input->Update();
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(UIInput::keyboard, nullptr);
    UIInput::textEntryChanged = nullptr;

    // A cancelled keyboard does not submit; a password keyboard is secure.
    Field();
    input->inputType = InputKind::Password;
    input->OnSelect(true);
    EXPECT_TRUE(ControlFakes::lastKeyboardSecure);
    ControlFakes::keyboardDone = ControlFakes::keyboardCanceled = true;
    input->Update();
    EXPECT_EQ(submits, 1);
}

TEST_F(InputFieldTest, ASelectBindingDoesNotReselectOnTheKeyUpThatSubmitted)
{
    Field();
    auto* binding = Scene::Add<UIKeyBinding>(input->get_gameObject());
    binding->keyCode = 13;
    binding->action = KeyAction::Select;
    binding->Start();
    EXPECT_TRUE(binding->isInput);
    UICamera::EnsureState();
    UICamera::activeKey = 13;
    input->Submit(); // Return submitted the field
    EXPECT_TRUE(binding->ignoreUp);
    ControlFakes::up = {13};
    binding->Update();
    EXPECT_EQ(UICamera::nextSelection, nullptr);
    EXPECT_FALSE(binding->ignoreUp);
    binding->Update(); // the next key-up selects
    EXPECT_EQ(UICamera::nextSelection, input->get_gameObject());
    UICamera::nextSelection = nullptr;
    // A modifier must be held.
    binding->modifier = KeyModifier::Shift;
    EXPECT_FALSE(binding->IsModifierActive());
    ControlFakes::held = {303};
    EXPECT_TRUE(binding->IsModifierActive());
}
} // namespace
