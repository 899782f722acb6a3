// The game's validated input field over a toolkit input on the fake scene:
// line feeds never reach the input, the trimmed text passes the rules in
// order, the state widget takes the colour of the outcome, the limit reaches
// the input, and a reset leaves it empty and not valid.
#include <string>

#include "game/screens/kit/ValidatedInputField.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIInput.h"
#include "ui-toolkit/UILabel.h"

namespace validated_field_test
{
using namespace zz::ui;
using zz::game::IInputValidator;
using zz::game::ValidatedInputField;
using ZazavEngine::Color;

// Three characters or more.
class LongEnough final : public IInputValidator
{
public:
    bool Validate(script::String* text) override
    {
        ++asked;
        return script::StringLength(text) >= 3;
    }
    static inline int asked = 0;
};

bool Same(Color a, Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

void RegisterRule(script::ImageBuilder& image)
{
    image.Class<LongEnough>("", "LongEnoughRule").Parent<IInputValidator>();
}

class ValidatedFieldTest : public ui_test::LayoutWorld
{
protected:
    static void SetUpTestSuite() { UseTestImage(&RegisterRule); }
    void SetUp() override
    {
        LayoutWorld::SetUp();
        ZazavEngine::GameObject* go = Scene::NewObject("Field");
        input = Scene::Add<UIInput>(go);
        input->Construct();
        label = Widget<UILabel>("Label", go);
        input->label = label;
        field = Scene::Add<ValidatedInputField>(go);
        field->Construct();
        field->textLabel = label;
        state = Widget<UITexture>("State", go);
        field->stateWidget = state;
        field->validColor = Color{0, 1, 0, 1};
        field->characterLimit = 8;
        ui_test::EngineFakes::playing = false; // no colour table to load
        field->Start();
        ui_test::EngineFakes::playing = true;
        field->invalidColor = Color{1, 0, 0, 1};
        LongEnough::asked = 0;
    }
    UIInput* input = nullptr;
    UILabel* label = nullptr;
    UITexture* state = nullptr;
    ValidatedInputField* field = nullptr;
};

TEST_F(ValidatedFieldTest, StartWiresTheInputAndResets)
{
    EXPECT_EQ(input->characterLimit, 8);
    EXPECT_FALSE(field->get_isValid());
    EXPECT_TRUE(field->evaluated);
    input->SetValue(u"a\nb");
    EXPECT_EQ(input->value(), u"ab"); // no line feeds
    input->SetValue(u"abcdefghijk");
    EXPECT_EQ(input->value(), u"abcdefgh");
}

TEST_F(ValidatedFieldTest, TheTrimmedTextPassesTheRulesOrColoursTheWidgetInvalid)
{
    auto* rule = script::New<LongEnough>();
    keep.emplace_back(rule);
    field->AddRule(rule);
    static int changes = 0;
    changes = 0;
    field->add_changed(script::DelegateFromFunctionPointer(EventDelegate::s_CallbackClass,
                                                           reinterpret_cast<const void*>(+[] { ++changes; })));
    field->SetText(script::StringNew("  ab  "));
    EXPECT_FALSE(field->get_isValid());
    EXPECT_TRUE(Same(state->get_color(), Color{1, 0, 0, 1}));
    field->SetText(script::StringNew(" abc\t"));
    EXPECT_TRUE(field->get_isValid());
    EXPECT_EQ(game_test::Utf8(field->get_text()), "abc");
    EXPECT_TRUE(Same(state->get_color(), Color{0, 1, 0, 1}));
    EXPECT_GE(changes, 2);

    // Without rule checks everything passes; ForceCheck asks the rules anyway.
    field->checkRules = false;
    field->SetText(script::StringNew("x"));
    EXPECT_TRUE(field->get_isValid());
    field->ForceCheck();
    EXPECT_FALSE(field->get_isValid());
    EXPECT_FALSE(field->checkRules); // restored

    field->Reset();
    EXPECT_TRUE(input->value().empty());
    EXPECT_FALSE(field->get_isValid());
    EXPECT_TRUE(Same(state->get_color(), Color{1, 1, 1, 1}));
}
} // namespace validated_field_test
