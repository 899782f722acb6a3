// The announcement ticker: keyed text read with its defaults (a text that
// is not keyed, a duplicate key, a speed of 0), each pass from x = 900 to
// -900 - w over (w + 1700) / speed seconds, three passes of a plain text
// before the next announcement, and the idle ticker's empty label.
#include <string>

#include "game/screens/hud/Announcement.h"
#include "game/screens/hud/AnnouncementTicker.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/Tweens.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UISprite.h"

namespace announcement_ticker_test
{
using namespace zz::game;
using zz::ui::TweenPosition;
using zz::ui::UILabel;
using zz::ui::UISprite;
using ZazavEngine::GameObject;
using Scene = game_test::FakeUnitScene;

float g_Width = 300.0f;
float FixedWidth(UILabel*)
{
    return g_Width;
}

ZazavEngine::Component* GetComponentOf(GameObject* go, script::Object* type)
{
    return static_cast<ZazavEngine::Component*>(Scene::FindIn(go, type));
}
TEST(AnnouncementRead, KeyedTextOrThePlainTextAtTheDefaults)
{
    struct Case
    {
        const char16_t* text;
        const char16_t* shown;
        int32_t speed, repeats;
    };
    const Case cases[] = {
        {u"Server restarts soon", u"Server restarts soon", 200, 3},
        {u"Text:Double gold,Speed:150,Repeats:1", u"Double gold", 150, 1},
        {u"Text:Only text", u"Only text", 200, 3},
        {u"Text:Stopped,Speed:0", u"Stopped", 200, 3},      // 0 would never end a pass
        {u"Text:Back,Speed:-5,Repeats:0", u"Back", 200, 0}, // still scrolls once
        {u"Note: tonight", u"Note: tonight", 200, 3},       // a colon is not an announcement
        {u"Text:a,Text:b", u"Text:a,Text:b", 200, 3},       // a repeated key does not parse
        {u"Text:x,Speed:-4Text:x,Repeats:0", u"Text:x,Speed:-4Text:x,Repeats:0", 200, 3}, // nor a bad number
        {u"", u"", 200, 3},
    };
    for (const Case& c : cases)
    {
        Announcement a = Announcement::Read(c.text);
        EXPECT_EQ(a.text, c.shown) << std::string(a.text.begin(), a.text.end());
        EXPECT_EQ(a.speed, c.speed);
        EXPECT_EQ(a.repeatsLeft, c.repeats);
    }
}

class AnnouncementTickerTest : public ui_test::LayoutWorld
{
protected:
    void SetUp() override
    {
        LayoutWorld::SetUp();
        AnnouncementTicker::Queue().clear();
        script::AddInternalCall("ZazavEngine.GameObject::GetComponent(System.Type)", &GetComponentOf);
        AnnouncementTicker::measure = &FixedWidth;
        g_Width = 300.0f;
        GameObject* go = Scene::NewObject("Ticker");
        label = Widget<UILabel>(AnnouncementTicker::kLabelPath, go);
        background = Widget<UISprite>(AnnouncementTicker::kBackgroundPath, go);
        ticker = Scene::Add<AnnouncementTicker>(go);
        ticker->Awake();
    }
    void TearDown() override
    {
        AnnouncementTicker::Queue().clear();
        AnnouncementTicker::measure = nullptr;
        LayoutWorld::TearDown();
    }
    TweenPosition* Tween() { return label->get_gameObject()->GetComponent<TweenPosition>(); }
    std::string Shown() { return game_test::Utf8(label->get_text()); }
    void Finish() { zz::ui::EventDelegate::Execute(Tween()->onFinished); }

    UILabel* label = nullptr;
    UISprite* background = nullptr;
    AnnouncementTicker* ticker = nullptr;
};

TEST_F(AnnouncementTickerTest, PlainTextScrollsThreeTimesThenTheNextOne)
{
    AnnouncementTicker::Enqueue(u"Maintenance at noon");
    AnnouncementTicker::Queue().push_back(Announcement::Read(u"Text:Sale,Speed:400,Repeats:1"));

    for (int pass = 0; pass < 3; ++pass)
    {
        ticker->Tick();
        EXPECT_EQ(Shown(), "Maintenance at noon") << pass;
        EXPECT_TRUE(ticker->busy);
        EXPECT_TRUE(ui_test::EventFakes::enabled[background]);
        TweenPosition* tween = Tween();
        ASSERT_NE(tween, nullptr);
        EXPECT_FLOAT_EQ(tween->from.x, 900.0f); // the label starts at 900
        EXPECT_FLOAT_EQ(tween->to.x, -1200.0f);
        EXPECT_FLOAT_EQ(tween->duration, 10.0f); // (300 + 1700) / 200
        ticker->Tick();                          // busy: nothing new starts
        EXPECT_EQ(AnnouncementTicker::Queue().size(), pass < 2 ? 2u : 1u);
        Finish();
        EXPECT_FALSE(ticker->busy);
    }
    g_Width = 100.0f;
    ticker->Tick();
    EXPECT_EQ(Shown(), "Sale");
    EXPECT_FLOAT_EQ(Tween()->duration, 4.5f); // (100 + 1700) / 400
    EXPECT_FLOAT_EQ(Tween()->to.x, -1000.0f);
    EXPECT_TRUE(AnnouncementTicker::Queue().empty());
    Finish();

    // Idle: the label empties and the background goes off.
    ticker->Tick();
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(ui_test::EventFakes::enabled[background]);
    EXPECT_FALSE(ticker->busy);
}
} // namespace announcement_ticker_test
