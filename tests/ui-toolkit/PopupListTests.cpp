// The popup list over the event world's fake scene: the value and its
// callbacks, the font sizes, opening a list (label rows, background and
// highlight sizes, localised texts against the keys), the arrow keys and
// closing; and the saved option on a toggle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine-api/GameObject.h"
#include "engine-api/Physics.h"
#include "engine-api/TextGenerator.h"
#include "engine-api/Transform.h"
#include "tests/support/game/FakePlayerPrefs.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/GrowableList.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UIEventListener.h"
#include "ui-toolkit/UIFont.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UIPopupList.h"
#include "ui-toolkit/UISprite.h"
#include "ui-toolkit/UISpriteRecord.h"
#include "ui-toolkit/UIToggle.h"

namespace
{
using game_test::Utf8;
using namespace zz::ui;
using ZazavEngine::Vector3;

class PopupTest : public ui_test::LayoutWorld
{
protected:
    static inline std::vector<std::string> seen;
    static void Record() { seen.push_back(Utf8(UIPopupList::current->get_value())); }

    UIPopupList* popup = nullptr;
    UIPanel* panel = nullptr;

    void SetUp() override
    {
        LayoutWorld::SetUp();
        game_test::FakePlayerPrefs::Install();
        seen.clear();
        panel = Widget<UIPanel>("Panel");
        ZazavEngine::GameObject* go = Scene::Child(panel->get_gameObject(), "Popup");
        popup = Scene::Add<UIPopupList>(go);
        popup->Construct();
        EventDelegate::Add(popup->onChange, EventDelegate::NewCallback(&Record));
        popup->isAnimated = false;
        popup->AddItem("first");
        popup->AddItem("second");
    }
    void TearDown() override
    {
        UIPopupList::localize = nullptr;
        LayoutWorld::TearDown();
    }
    UIAtlas* Atlas()
    {
        UIAtlas* a = Live<UIAtlas>();
        for (const char* name : {"bg", "hl"})
        {
            UISpriteRecord* r = UISpriteRecord::New();
            keep.emplace_back(r);
            r->name = script::StringNew(name);
            r->SetRect(0, 0, 8, 8);
            a->get_spriteList()->Add(r);
        }
        return a;
    }
};

TEST_F(PopupTest, ValueRunsTheCallbacksEvenWhenUnchanged)
{
    popup->set_value("second");
    popup->set_value("second");
    popup->set_value(static_cast<script::String*>(nullptr)); // stored, nobody told
    EXPECT_EQ(seen, (std::vector<std::string>{"second", "second"}));
    EXPECT_EQ(popup->get_value(), nullptr);
    EXPECT_EQ(UIPopupList::current, nullptr);
    // The highlight colour of a new component.
    EXPECT_FLOAT_EQ(popup->highlightColor.r, 225.0f / 255);
    EXPECT_FLOAT_EQ(popup->highlightColor.g, 200.0f / 255);
    EXPECT_FLOAT_EQ(popup->highlightColor.b, 150.0f / 255);
}

TEST_F(PopupTest, FontSizeAndScaleFollowTheFont)
{
    EXPECT_EQ(popup->activeFontSize(), 16);
    EXPECT_FLOAT_EQ(popup->activeFontScale(), 1.0f);
    UIFont* font = Live<UIFont>();
    font->charSize = 8;
    popup->bitmapFont = font;
    popup->fontSize = 24;
    EXPECT_EQ(popup->activeFontSize(), 8);
    EXPECT_FLOAT_EQ(popup->activeFontScale(), 3.0f);
    popup->engineFont = Live<ZazavEngine::Font>();
    EXPECT_EQ(popup->activeFontSize(), 24);
    EXPECT_FLOAT_EQ(popup->activeFontScale(), 1.0f);
}

TEST(PopupRows, ItemsStackBelowTheTopWithTheirPaddings)
{
    using ZazavEngine::Vector2;
    struct Case
    {
        int32_t count;
        Vector2 border, padding;
        float fontHeight, scale, widest, bounds;
        std::vector<float> rows;
        int32_t bgW, bgH, hlW, hlH;
    };
    const Case cases[] = {
        // Two 16-pixel items, padding (4, 4), no border: rows at -4 and -24 on a 44-high background.
        {2, {0, 0}, {4, 4}, 16, 1, 50, 20, {-4, -24}, 58, 44, 50, 16},
        // A bordered background: the rows start below the padding only, the height grows by both borders.
        {2, {3, 2}, {4, 4}, 16, 1, 50, 20, {-4, -24}, 64, 48, 50, 16},
        // A scaled font: lines of scale × font height; the popup's own width when wider than the labels.
        {3, {0, 0}, {2, 2}, 8, 2, 10, 40, {-2, -20, -38}, 80, 56, 76, 16},
        {0, {0, 0}, {4, 4}, 16, 1, 0, 0, {}, 8, 4, 0, 16},
    };
    for (const Case& c : cases)
    {
        const PopupRows r = UIPopupList::PlanRows(c.count, c.border, c.padding, c.fontHeight, c.scale, c.widest, c.bounds,
                                                  Vector2{0, 0}, 1);
        EXPECT_EQ(r.rowY, c.rows) << c.count;
        EXPECT_EQ(r.backgroundWidth, c.bgW) << c.count;
        EXPECT_EQ(r.backgroundHeight, c.bgH) << c.count;
        EXPECT_EQ(r.highlightWidth, c.hlW) << c.count;
        EXPECT_EQ(r.highlightHeight, c.hlH) << c.count;
    }
    // The highlight grows by its sprite's borders at twice the atlas's pixel size.
    const PopupRows h = UIPopupList::PlanRows(1, {0, 0}, {4, 4}, 16, 1, 30, 0, Vector2{2, 3}, 1);
    EXPECT_EQ(h.highlightWidth, 34);
    EXPECT_EQ(h.highlightHeight, 22);
    // Auto opens above in the lower half only.
    EXPECT_TRUE(UIPopupList::OpensAbove(PopupPosition::Auto, true));
    EXPECT_FALSE(UIPopupList::OpensAbove(PopupPosition::Auto, false));
    EXPECT_TRUE(UIPopupList::OpensAbove(PopupPosition::Above, false));
    EXPECT_FALSE(UIPopupList::OpensAbove(PopupPosition::Below, true));
}

TEST_F(PopupTest, KeysAndPressesSelectTheItemsLabels)
{
    // The labels of an open list as OnClick leaves them: each with its item as the listener's parameter.
    std::vector<UILabel*> labels;
    for (const char* item : {"first", "second"})
    {
        UILabel* l = Widget<UILabel>(item);
        UIEventListener::Get(l->get_gameObject())->parameter = script::StringNew(item);
        popup->itemLabels->Add(l);
        labels.push_back(l);
    }
    popup->OnItemPress(labels[1]->get_gameObject(), true);
    EXPECT_EQ(seen, (std::vector<std::string>{"second"}));
    popup->highlightedLabel = labels[1];
    popup->OnKey(274); // down on the last: nothing
    EXPECT_EQ(seen.size(), 1u);
    popup->highlightedLabel = labels[0];
    popup->OnKey(273); // up on the first: nothing
    EXPECT_EQ(seen.size(), 1u);
    popup->OnKey(274);
    EXPECT_EQ(seen.back(), "second");
    // A parameter that is not a string clears the selection without callbacks.
    UIEventListener::Get(labels[0]->get_gameObject())->parameter = labels[0];
    popup->OnItemPress(labels[0]->get_gameObject(), true);
    EXPECT_EQ(popup->get_value(), nullptr);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(PopupTest, AnOlderTextLabelShowsTheSelectionItsTextWhenLocalised)
{
    UILabel* label = Widget<UILabel>("Shown");
    popup->textLabel = label;
    popup->Start(); // playing: the first item is chosen
    EXPECT_EQ(label->textView(), u"first");
    EXPECT_EQ(popup->textLabel, nullptr);
    popup->isLocalized = true;
    UIPopupList::localize = [](script::String* key) { return script::StringNew(("text of " + Utf8(key)).c_str()); };
    popup->set_value("second");
    EXPECT_EQ(label->textView(), u"text of second");
    EXPECT_EQ(seen.back(), "second"); // the callbacks get the key
}

TEST_F(PopupTest, AClickWithoutAtlasFontOrItemsOpensNothing)
{
    popup->OnClick(); // no atlas, no font
    EXPECT_FALSE(popup->isOpen());
    popup->atlas = Atlas();
    popup->engineFont = Live<ZazavEngine::Font>();
    popup->items->Clear();
    popup->OnClick();
    EXPECT_FALSE(popup->isOpen());
}

TEST_F(PopupTest, SavedOptionTurnsAToggleOnWhenNothingIsStored)
{
    ZazavEngine::GameObject* go = Scene::NewObject("Option");
    auto* toggle = Scene::Add<UIToggle>(go);
    toggle->Construct();
    toggle->set_value(false);
    auto* saved = Scene::Add<UISavedOption>(go);
    saved->Awake();
    saved->OnEnable();
    EXPECT_TRUE(toggle->get_value());
    EXPECT_EQ(Utf8(saved->key()), "Saved Option: Option");
}
TEST_F(PopupTest, SavedOptionRestoresAndStoresAToggleAndAPopup)
{
    using Prefs = game_test::FakePlayerPrefs;
    ZazavEngine::GameObject* go = Scene::NewObject("Sound");
    auto* toggle = Scene::Add<UIToggle>(go);
    toggle->Construct();
    toggle->set_value(true);
    auto* saved = Scene::Add<UISavedOption>(go);
    Prefs::ints["Saved Option: Sound"] = 0;
    saved->Awake();
    saved->OnEnable();
    EXPECT_FALSE(toggle->get_value());
    toggle->Start();
    toggle->set_value(true); // its change callback stores the state
    EXPECT_EQ(Prefs::ints["Saved Option: Sound"], 1);
    saved->OnDisable();
    toggle->set_value(false); // no longer listening
    EXPECT_EQ(Prefs::ints["Saved Option: Sound"], 1);

    // A popup: a stored item becomes its value, a pick is stored; an empty
    // stored text leaves the value alone.
    auto* option = Scene::Add<UISavedOption>(popup->get_gameObject());
    option->keyName = script::StringNew("Quality");
    Prefs::strings["Quality"] = "second";
    option->Awake();
    option->OnEnable();
    EXPECT_EQ(Utf8(popup->get_value()), "second");
    popup->set_value("first");
    EXPECT_EQ(Prefs::strings["Quality"], "first");
    option->OnDisable();
    Prefs::strings["Quality"] = "";
    option->OnEnable();
    EXPECT_EQ(Utf8(popup->get_value()), "first");
}

TEST_F(PopupTest, SavedOptionOnAGroupKeepsWhichChildToggleIsOn)
{
    using Prefs = game_test::FakePlayerPrefs;
    ZazavEngine::GameObject* group = Scene::NewObject("Speed");
    std::vector<UIToggle*> toggles;
    for (const char* name : {"Slow", "Fast"})
    {
        auto* t = Scene::Add<UIToggle>(Scene::Child(group, name));
        t->Construct();
        toggles.push_back(t);
    }
    auto* saved = Scene::Add<UISavedOption>(group);
    Prefs::strings["Saved Option: Speed"] = "Fast";
    saved->Awake();
    saved->OnEnable();
    EXPECT_FALSE(toggles[0]->get_value());
    EXPECT_TRUE(toggles[1]->get_value());
    // Disabled, the first child toggle that is on is stored by its name.
    toggles[1]->set_value(false);
    toggles[0]->set_value(true);
    saved->OnDisable();
    EXPECT_EQ(Prefs::strings["Saved Option: Speed"], "Slow");
    // Nothing stored: every child toggle off.
    Prefs::Reset();
    saved->OnEnable();
    EXPECT_FALSE(toggles[0]->get_value());
    EXPECT_FALSE(toggles[1]->get_value());
}
TEST_F(PopupTest, AClickOpensARowPerItemOnABackgroundThatFitsThem)
{
    popup->atlas = Atlas();
    popup->backgroundSprite = script::StringNew("bg");
    popup->highlightSprite = script::StringNew("hl");
    UIFont* font = Live<UIFont>();
    font->charSize = 16;
    font->texWidth = font->texHeight = 256;
    font->glyphRecords = GrowableList<FontGlyphRecord*>::New();
    for (int32_t c = 32; c <= 126; ++c)
    {
        auto* g = script::New<FontGlyphRecord>();
        g->index = c;
        g->width = g->advance = 8;
        g->height = 16;
        font->glyphRecords->Add(g);
    }
    popup->bitmapFont = font;
    popup->isLocalized = true;
    UIPopupList::localize = [](script::String* key) { return script::StringNew(("text of " + Utf8(key)).c_str()); };
    Scene::active[popup->get_gameObject()] = true;
    popup->OnClick();
    ASSERT_TRUE(popup->isOpen());
    ASSERT_EQ(popup->itemLabels->size, 2);
    // Padding (4, 4), border 0, 16-pixel rows: labels at y -4 and -24 on a 44-high background.
    EXPECT_FLOAT_EQ(Position(popup->itemLabels->buffer[0]).y, -4.0f);
    EXPECT_FLOAT_EQ(Position(popup->itemLabels->buffer[1]).y, -24.0f);
    EXPECT_EQ(popup->background->get_height(), 44);
    // Localised: the rows show the texts, a pick hands the key to the callbacks.
    EXPECT_EQ(popup->itemLabels->buffer[1]->textView(), u"text of second");
    popup->OnItemPress(popup->itemLabels->buffer[1]->get_gameObject(), true);
    EXPECT_EQ(seen.back(), "second");
    EXPECT_EQ(Scene::names[popup->child], UIPopupList::kListName);
    // Each row is touchable: a trigger box over its line.
    EXPECT_TRUE(Scene::triggers[popup->itemLabels->buffer[0]->GetComponent<ZazavEngine::BoxCollider>()]);
}
} // namespace
