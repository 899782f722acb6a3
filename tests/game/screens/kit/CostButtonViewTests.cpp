// The price button over a fake scene: its parts found by name below the
// button, the currency kinds' sprites and colours against the wallet, a
// price paid outside the game on the alternate label, the plain-text
// layout; the prefab spawner's records by index.
#include <memory>
#include <string>

#include "game/flow/shop/ClientSessionState.h"
#include "game/screens/kit/CostButtonView.h"
#include "game/screens/kit/PrefabEventSpawner.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UISprite.h"

namespace cost_button_test
{
using namespace zz::ui;
using zz::game::ClientSessionState;
using zz::game::CostButtonView;
using zz::game::PrefabEventSpawner;
using zz::game::UiConstants;
using ZazavEngine::Color;
using ZazavEngine::GameObject;

struct Wallet : zz::game::ShopServices
{
    int64_t FirstBalance() override { return 100; }
    int64_t SecondBalance() override { return 10; }
};

class CostButtonTest : public ui_test::LayoutWorld
{
protected:
    void SetUp() override
    {
        LayoutWorld::SetUp();
        ClientSessionState::SetServices(&wallet);
    }
    void TearDown() override
    {
        // The services pointer refers to a member of this fixture, so it is cleared before the
        // fixture goes away.
        ClientSessionState::SetServices(nullptr);
        LayoutWorld::TearDown();
    }
    // Builds the children first, since Bind looks them up by name below the button. Each call
    // repoints label, icon, alt and extra at the newest button, so a test that builds a second
    // view reads only that one through them.
    CostButtonView* View(bool withOptionalLabels)
    {
        UIButton* button = Widget<UIButton>("Buy");
        GameObject* go = button->get_gameObject();
        label = Widget<UILabel>(CostButtonView::kLabelName, go);
        icon = Widget<UISprite>(CostButtonView::kIconName, go);
        alt = withOptionalLabels ? Widget<UILabel>(CostButtonView::kAltLabelName, go) : nullptr;
        extra = withOptionalLabels ? Widget<UILabel>(CostButtonView::kExtraLabelName, go) : nullptr;
        CostButtonView* v = CostButtonView::New();
        keep.emplace_back(v);
        v->Bind(button);
        return v;
    }
    // Reads the flag of the component's own object only; a hidden parent would not show here.
    static bool Shown(ZazavEngine::Component* c) { return Scene::active[c->get_gameObject()]; }
    static std::string Text(UILabel* l) { return game_test::Utf8(l->get_text()); }
    Wallet wallet;
    UILabel* label = nullptr;
    UILabel* alt = nullptr;
    UILabel* extra = nullptr;
    UISprite* icon = nullptr;
};

TEST_F(CostButtonTest, CurrencySpritesForWalletKindsOnly)
{
    for (int32_t kind : {0, 1, 2, 4})
        EXPECT_NE(std::string(UiConstants::CurrencySpriteNameText(kind)), "") << kind;
    // One side is made a std::string so that the texts are compared, not two pointers.
    EXPECT_NE(std::string(UiConstants::CurrencySpriteNameText(0)), UiConstants::CurrencySpriteNameText(1));
    // Kind 3 is the price paid outside the game and has no sprite; 7 and -1 show that unknown
    // kinds give an empty name as well.
    for (int32_t kind : {3, 7, -1})
        EXPECT_EQ(game_test::Utf8(zz::game::GetCurrencySpriteName(kind)), "") << kind;
}

TEST_F(CostButtonTest, BindFindsThePartsAndTheOptionalOnesQuietly)
{
    CostButtonView* v = View(false);
    EXPECT_EQ(v->label, label);
    EXPECT_EQ(v->icon, icon);
    EXPECT_EQ(v->altLabel, nullptr);
    EXPECT_EQ(v->extraLabel, nullptr);
    EXPECT_EQ(game_test::CountLog(2), 0); // no missing-child warning
    // The amount label moves between two places: x 32 beside the icon, and the plain position once
    // there is only text.
    EXPECT_EQ(v->iconLabelPosition.x, 32);
    EXPECT_EQ(v->plainLabelPosition.y, -2);
}

TEST_F(CostButtonTest, WalletPricesTurnRedWhenTheBalanceFallsShort)
{
    CostButtonView* v = View(true);
    // A price equal to the balance is still affordable: 100 against 100 stays white and 101 turns
    // red, likewise 10 and 11 for the second balance. This wallet sets no balance for kind 2,
    // where a price of 1 already falls short.
    const struct
    {
        int32_t kind, amount;
        bool red;
    } cases[] = {{0, 100, false}, {0, 101, true}, {1, 10, false}, {1, 11, true}, {2, 1, true}};
    // One view serves all rows, so each Setup must undo the last: the third row has to turn the
    // label white again after the red second one.
    for (const auto& c : cases)
    {
        v->Setup(true, c.kind, c.amount, nullptr, script::StringNew("x2"));
        EXPECT_EQ(Text(label), std::to_string(c.amount));
        EXPECT_EQ(Color::op_Equality(label->get_color(), c.red ? Color::get_red() : Color::get_white()), true)
            << c.kind << " " << c.amount;
        EXPECT_EQ(game_test::Utf8(icon->get_spriteName()), UiConstants::CurrencySpriteNameText(c.kind));
        EXPECT_TRUE(Shown(label));
        EXPECT_TRUE(Shown(icon));
        EXPECT_FALSE(Shown(alt));
        EXPECT_EQ(Text(extra), "x2");
        EXPECT_EQ(Position(label).x, 32);
    }
}

TEST_F(CostButtonTest, AMoneyPriceShowsItsTextOrTheAmountInHundredths)
{
    CostButtonView* v = View(true);
    v->Setup(true, 3, 499, nullptr, nullptr);
    EXPECT_TRUE(Shown(alt));
    EXPECT_FALSE(Shown(label));
    EXPECT_FALSE(Shown(icon));
    EXPECT_EQ(Text(alt), std::string(CostButtonView::kMoneyPrefix) + "4.99");
    // A ready price text wins over the amount, which is formatted only when the text is null, as
    // 499 to 4.99 above.
    v->Setup(true, 3, 499, script::StringNew("4,99 EUR"), nullptr);
    EXPECT_EQ(Text(alt), "4,99 EUR");

    // Without an alternate label the amount label takes it, beside the (empty) icon.
    CostButtonView* plain = View(false);
    plain->Setup(false, 3, 500, nullptr, nullptr);
    // Whole amounts carry no decimals: 500 hundredths read 5, not 5.00.
    EXPECT_EQ(Text(label), std::string(CostButtonView::kMoneyPrefix) + "5");
    EXPECT_TRUE(Shown(label));
    EXPECT_EQ(script::StringLength(icon->get_spriteName()), 0);
}

TEST_F(CostButtonTest, PlainTextHidesTheIconAndOneClickCallbackStays)
{
    CostButtonView* v = View(true);
    v->SetText(script::StringNew("Free"), script::StringNew("1 day"));
    EXPECT_FALSE(Shown(icon));
    EXPECT_EQ(Text(label), "Free");
    EXPECT_EQ(Position(label).x, 0);
    EXPECT_EQ(Text(extra), "1 day");
    static int clicks = 0;
    // The callbacks capture nothing, so the counter has to be static, and it is reset here because
    // it outlives a single run of the test.
    clicks = 0;
    v->SetClickCallback(EventDelegate::NewCallback(+[] { ++clicks; }));
    // The second callback replaces the first: the list holds one entry and a click adds 10, where
    // two kept callbacks would give 11.
    v->SetClickCallback(EventDelegate::NewCallback(+[] { clicks += 10; }));
    ASSERT_EQ(v->button->onClick->get_Count(), 1);
    EventDelegate::Execute(v->button->onClick);
    EXPECT_EQ(clicks, 10);
    v->Hide();
    EXPECT_FALSE(Shown(v->button));
    v->Show();
    EXPECT_TRUE(Shown(v->button));
}

TEST_F(CostButtonTest, TheSpawnerClonesByIndexUnderTheRecordsParent)
{
    GameObject* host = Scene::NewObject("Spawner");
    // A layer other than the default lets the test see that the clone takes over the spawner's own
    // layer.
    Scene::layers[host] = 5;
    auto* spawner = Scene::Add<PrefabEventSpawner>(host);
    GameObject* prefab = Scene::NewObject("Prefab");
    GameObject* parent = Scene::NewObject("Parent");
    spawner->events = script::ArrayOf<PrefabEventSpawner::Event>::New(2);
    spawner->events[0] = {prefab, nullptr};
    spawner->events[1] = {prefab, parent->get_transform()};
    static int clones = 0;
    clones = 0;
    PrefabEventSpawner::instantiate = [](GameObject*)
    {
        ++clones;
        return Scene::NewObject("Clone");
    };
    GameObject* loose = spawner->Spawn(0);
    EXPECT_EQ(Scene::parents[loose->get_transform()], nullptr);
    GameObject* placed = spawner->Spawn(1);
    EXPECT_EQ(Scene::parents[placed->get_transform()], parent->get_transform());
    EXPECT_EQ(Scene::layers[placed], 5);
    // Index 2 is one past the last record. The clone count stays at 2 afterwards, so the fault
    // must come before anything is cloned.
    EXPECT_EQ(game_test::ClassNameOf(game_test::Raised([&] { spawner->Spawn(2); })), "System.IndexOutOfRangeException");
    EXPECT_EQ(clones, 2);
    // The hook is static and would otherwise stay in place for later tests.
    PrefabEventSpawner::instantiate = nullptr;
}
} // namespace cost_button_test
