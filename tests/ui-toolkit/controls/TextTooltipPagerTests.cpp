// The text list, the symbol set, the keyboard text field, the tooltip and
// the scroll pager on the fake scene.
#include <string>

#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/ui-toolkit/controls/ControlsWorld.h"
#include "ui-toolkit/KiteText.h"
#include "ui-toolkit/UIAtlas.h"
#include "ui-toolkit/UISpriteRecord.h"
#include "ui-toolkit/UITextList.h"
#include "ui-toolkit/UITooltip.h"
#include "ui-toolkit/UIWidget.h"

namespace
{
using namespace zz::ui;
using ui_test::ControlFakes;
using ZazavEngine::GameObject;

// Built piece by piece: GCC 12 warns falsely on a literal + string.
script::String* Line(int i)
{
    std::string text("L");
    text.append(std::to_string(i));
    return script::StringNew(text.c_str());
}

// The fixture keeps one label. List and the keyboard test both store theirs in it, so after a
// second call the tests read the newer text only.
class TextListTest : public ui_test::ControlsWorld
{
protected:
    // Start runs last because the style and the label must already be in place by then: the chat
    // test reads the pivot, the overflow and the scroll value straight after this call. The
    // default height of 160 gives room for 10 lines.
    UITextList* List(TextListStyle style, int32_t height = 160)
    {
        GameObject* go = Make("List");
        auto* list = Scene::Add<UITextList>(go);
        list->Construct();
        list->style = style;
        label = WidgetUnder<UILabel>("Lines", go);
        label->set_bitmapFont(FixedFont());
        label->widthValue = 200;
        label->heightValue = height; // 16-pixel lines: room for height / 16
        list->textLabel = label;
        list->Start();
        return list;
    }
    UILabel* label = nullptr;
};

TEST_F(TextListTest, TheHistoryDropsTheOldestAndTheScrollSkipsLines)
{
    UITextList* list = List(TextListStyle::Text);
    EXPECT_EQ(list->get_scrollValue(), 0);
    for (int i = 0; i < 30; ++i)
        list->Add(Line(i));
    EXPECT_EQ(list->totalLines, 30);
    // The scroll range counts hidden lines only: 30 lines less the 10 that fit leave 20.
    EXPECT_EQ(list->scrollHeight(), 20);
    EXPECT_EQ(Text(label->get_text()).substr(0, 3), "L0\n");
    list->set_scrollValue(0.5f); // 30 lines, room for 10: skips 10
    EXPECT_EQ(Text(label->get_text()).substr(0, 4), "L10\n");
    // A value above 1 is clamped to 1, which skips all 20 hidden lines, so the label shows L20 to
    // L29. The check on the last three characters also proves that no line break follows the last
    // line.
    list->set_scrollValue(1.7f);
    EXPECT_EQ(list->get_scrollValue(), 1);
    const std::string shown = Text(label->get_text());
    EXPECT_EQ(shown.substr(0, 4), "L20\n");
    EXPECT_EQ(shown.substr(shown.size() - 3), "L29");

    // These 21 lines make 51 in all, one more than the 50 paragraphs the list keeps. L0 is dropped
    // and L1 moves to index 0.
    for (int i = 30; i < 51; ++i)
        list->Add(Line(i));
    EXPECT_EQ(list->paragraphs->size, 50);
    EXPECT_EQ(Text(list->paragraphs->buffer[0]->text), "L1"); // the 51st replaced the oldest
    // A paragraph with a line break counts two lines.
    list->Clear();
    // The count of 2 also shows that Clear resets the total, since the earlier lines would
    // otherwise still be in it.
    list->Add(script::StringNew("one\ntwo"));
    EXPECT_EQ(list->totalLines, 2);
}

TEST_F(TextListTest, ChatStartsAtTheBottom)
{
    // The list is still empty here, so the scroll value of 1 comes from the chat style and not
    // from added lines.
    UITextList* chat = List(TextListStyle::Chat);
    EXPECT_EQ(chat->get_scrollValue(), 1);
    EXPECT_EQ(label->get_pivot(), PivotPoint::BottomLeft);
    EXPECT_EQ(label->get_overflowMethod(), LabelOverflow::TruncateContent);
}

TEST_F(TextListTest, TheEarlierOfTwoMatchingSymbolsWins)
{
    auto* set = Scene::Add<SymbolSet>(Make("Symbols"));
    set->atlasValue = Live<UIAtlas>();
    set->AddSymbol(u":a", u"first");
    set->AddSymbol(u":ab", u"second");
    for (auto& s : set->symbols)
    {
        // Matching is tested without an atlas lookup, so each symbol gets its valid flag and a
        // sprite record by hand.
        s->isValid = true; // found in the atlas
        s->sprite = script::New<UISpriteRecord>();
        keep.emplace_back(s->sprite);
    }
    // From index 1 both ":a" and ":ab" fit the text. The order of adding decides, not the length,
    // so the shorter one wins here.
    GlyphSymbol* m = set->MatchSymbol(u"x:ab", 1, 4);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->spriteName, u"first");
    // The last argument is the length of the whole text, not of the rest. Offset 2 of 3 leaves one
    // character, fewer than either sequence needs.
    EXPECT_EQ(set->MatchSymbol(u"x:a", 2, 3), nullptr); // longer than the rest of the text
    // GetSymbol compares the whole sequence, so ":ab" is found although ":a" stands before it and
    // would win in MatchSymbol.
    EXPECT_EQ(set->GetSymbol(u":ab", false)->spriteName, u"second");
    EXPECT_EQ(set->GetSymbol(u":zz", false), nullptr);
}

TEST_F(TextListTest, AnAtlasNamesTheSetsSymbolsAndTheSetServesTextWithoutBitmapFont)
{
    // The set takes every named sprite of its atlas as ":name:".
    auto* atlas = Live<UIAtlas>();
    GrowableList<UISpriteRecord*>* sprites = GrowableList<UISpriteRecord*>::New();
    keep.emplace_back(sprites);
    // The empty name stands in the middle, so "wink" lands at index 1 only if the unnamed sprite
    // is skipped and leaves no gap.
    for (const char* name : {"smile", "", "wink"})
    {
        auto* record = script::New<UISpriteRecord>();
        record->name = script::StringNew(name);
        sprites->Add(record);
    }
    // The sprites must be in the atlas before set_atlas, which builds the symbols from them during
    // the call.
    atlas->set_spriteList(sprites);
    auto* set = Scene::Add<SymbolSet>(Make("Symbols"));
    set->set_atlas(atlas);
    ASSERT_EQ(set->symbols.size(), 2u); // the unnamed sprite gives none
    EXPECT_EQ(set->symbols[0]->sequence, u":smile:");
    EXPECT_EQ(set->symbols[1]->spriteName, u"wink");
    for (auto& symbol : set->symbols)
    {
        symbol->isValid = true; // found in the atlas
        symbol->sprite = script::New<UISpriteRecord>();
        keep.emplace_back(symbol->sprite);
    }

    // A label without bitmap font prints through the game's fallback set,
    // asked for until it has one, then kept.
    static SymbolSet* offered = nullptr;
    static int asked = 0;
    // Statics let the lambda below work without a capture, but they outlive the test. Resetting
    // them gives a repeated run in the same process the same counts.
    offered = nullptr;
    asked = 0;
    KiteText::bitmapFont = nullptr;
    KiteText::symbolSource = nullptr;
    KiteText::fallbackSymbols = []() -> SymbolSet* { ++asked; return offered; };
    KiteText::PrepareText(u"hi");
    EXPECT_EQ(KiteText::symbolSource, nullptr);
    offered = set;
    KiteText::PrepareText(u"hi");
    KiteText::PrepareText(u"hi");
    // The first call asks and gets null, the second asks and gets the set, and the third finds the
    // set already kept and does not ask.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(KiteText::symbolAtlas(), atlas);
    KiteText::parseMarkup = true;
    KiteText::symbolMode = SymbolMode::Tinted;
    // ApplySettings runs after the markup flag and the symbol mode are set, and symbolsActive is
    // read only after it.
    KiteText::ApplySettings(false);
    EXPECT_TRUE(KiteText::symbolsActive);
    GlyphSymbol* found = KiteText::FindSymbol(u"a:wink:", 1, 7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->spriteName, u"wink");
    // Without the closing colon only five characters are left from index 1, and ":wink:" needs
    // six.
    EXPECT_EQ(KiteText::FindSymbol(u"a:wink", 1, 6), nullptr);
    KiteText::fallbackSymbols = nullptr;

    // The engine keeps the set it found: a collection does not free it,
    // whoever else lets go of it.
    auto* held = script::New<SymbolSet>();
    held->AddSymbol(u":held:", u"held");
    KiteText::symbolSource = held;
    script::Collect();
    ASSERT_NE(KiteText::symbolSource->GetSymbol(u":held:", false), nullptr);
    EXPECT_EQ(KiteText::symbolSource->GetSymbol(u":held:", false)->spriteName, u"held");
    // These fields are static and would carry over into later tests, so the set, the markup flag
    // and the mode are put back at the end.
    KiteText::symbolSource = nullptr;
    KiteText::parseMarkup = false;
    KiteText::symbolMode = SymbolMode::Off;
}

TEST_F(TextListTest, TheKeyboardFieldTypesShiftedKeysAndStopsAtItsLimit)
{
    GameObject* go = Make("Field");
    auto* field = Scene::Add<KeyboardTextField>(go);
    field->Construct();
    label = WidgetUnder<UILabel>("Text", go);
    // The label has its text before Start, which lets the field treat it as the default that
    // selecting clears.
    label->set_text("Type here");
    field->label = label;
    field->maxChars = 3;
    field->Start();
    field->OnSelect(true);
    EXPECT_TRUE(field->selected);
    EXPECT_EQ(Text(label->get_text()), ""); // the default text is cleared
    ControlFakes::down = {'a'};
    field->Update();
    // The key 'a' is still in the down list from the frame before, so this update types it again,
    // now shifted: "a" becomes "aA".
    ControlFakes::held = {KeyboardTextField::kLeftShift};
    field->Update();
    ControlFakes::held.clear();
    ControlFakes::down = {'1', 'b'}; // several keys in one frame all land, past the limit
    // The limit is tested once per frame, before the keys are read. Two characters are below 3, so
    // both keys land and the text grows to four.
    field->Update();
    EXPECT_EQ(Text(label->get_text()), "aA1b");
    field->Update(); // at the limit: nothing more
    EXPECT_EQ(Text(label->get_text()), "aA1b");
    // The down list still holds '1' and 'b', but four characters block typing, so the frame only
    // removes the last one.
    ControlFakes::held = {KeyboardTextField::kBackspace};
    field->Update();
    EXPECT_EQ(Text(label->get_text()), "aA1");
}

class TooltipTest : public ui_test::ControlsWorld
{
protected:
    // Awake makes this tip the one that the static calls ShowText and isVisible work on, so a
    // second call to Tip takes over from the first.
    UITooltip* Tip()
    {
        GameObject* go = Make("Tip");
        auto* tip = Scene::Add<UITooltip>(go);
        tip->Awake();
        tipLabel = WidgetUnder<UILabel>("Text", go);
        tip->tipLabel = tipLabel;
        tip->tipCamera = nullptr;
        return tip;
    }
    UILabel* tipLabel = nullptr;
};

TEST_F(TooltipTest, APointerNearTheRightEdgeKeepsTheTipOnScreen)
{
    UITooltip* tip = Tip();
    ui_test::EngineFakes::screenWidth = 1024;
    ui_test::EngineFakes::screenHeight = 768;
    // At x = 1000 only 24 pixels are left for a tip 200 wide, so its left edge moves back to 1024
    // - 200 = 824. The anchor counts from the screen's centre, hence the 512 and 384 taken off.
    // The height fits and is not moved.
    tip->size = {200, 50, 0};
    ControlFakes::mouse = {1000, 400, 0};
    tip->SetText(script::StringNew("Hello"));
    EXPECT_EQ(tip->anchorPosition.x, 312); // 824 - 512
    EXPECT_EQ(tip->anchorPosition.y, 16);  // 400 - 384
    EXPECT_TRUE(UITooltip::isVisible());
    UITooltip::ShowText(script::StringNew(""));
    EXPECT_FALSE(UITooltip::isVisible()); // at once, while it fades
}

TEST_F(TooltipTest, TheFadeIsQuadraticAndATipWithoutLabelNeverShows)
{
    UITooltip* tip = Tip();
    tip->scaleTransition = false;
    tip->Start();
    EXPECT_FLOAT_EQ(tipLabel->get_color().a, 0);
    tip->SetText(script::StringNew("Hi"));
    // Starting from 0, a step of 0.016 seconds brings the fade to ten times that, 0.16. The alpha
    // is its square, 0.16 × 0.16 = 0.0256.
    tip->Step(0.016f);
    EXPECT_NEAR(tip->currentFade, 0.16f, 1e-6f);
    EXPECT_NEAR(tipLabel->get_color().a, 0.0256f, 1e-6f);

    UITooltip* bare = Tip();
    bare->tipLabel = nullptr;
    UITooltip::ShowText(script::StringNew("Hi")); // the latest awakened
    EXPECT_FALSE(UITooltip::isVisible());
}

class PagerTest : public ui_test::ControlsWorld
{
protected:
    // The pages lie at x = 0, 300, 600 and so on. They must exist before Awake and OnEnable, since
    // the pager takes its page spacing from them.
    UIScrollPager* Pager(int pages)
    {
        GameObject* go = Make("Pager");
        auto* pager = Scene::Add<UIScrollPager>(go);
        pager->Construct();
        for (int i = 0; i < pages; ++i)
        {
            GameObject* page = Make(("Page" + std::to_string(i)).c_str(), go);
            Scene::positions[Scene::transformOf[page]] = {300.0f * float(i), 0, 0};
            items.push_back(Scene::Add<PageItem>(page));
        }
        pager->Awake();
        pager->OnEnable();
        return pager;
    }
    // Sets the fake clock to an absolute time, not a step, so the tests name the moment of each
    // update.
    void At(float t)
    {
        ControlFakes::scaledTime = t;
    }
    std::vector<PageItem*> items;
};

TEST_F(PagerTest, TheNearestPageRoundsPastHalfASpacing)
{
    // With a spacing of 300, 460 is one page and 160 over, more than half, so it gives page 2,
    // while 440 is 140 over and stays at 1. Exactly half, 150, rounds down. Results outside the
    // three pages are clamped to 0 or 2.
    struct Case
    {
        float dx;
        int32_t page;
    } cases[] = {{460, 2}, {440, 1}, {150, 0}, {151, 1}, {-200, 0}, {5000, 2}, {0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(UIScrollPager::PageAt(c.dx, 300, 3), c.page) << c.dx;
    EXPECT_EQ(UIScrollPager::PageAt(460, 0, 3), 0); // no spacing: the first page
}

TEST_F(PagerTest, PagesAdvanceEveryIntervalAndWaitWhileOneIsTouched)
{
    UIScrollPager* pager = Pager(3);
    EXPECT_EQ(pager->pageSpacing, 300);
    std::vector<int32_t> shown{pager->currentPage};
    // Only changes are recorded, so 4.9 adds nothing. Each full 5 seconds moves one page on, and
    // after the last page the pager returns to the first.
    for (float t : {4.9f, 5.0f, 10.0f, 15.0f})
    {
        At(t);
        pager->Update();
        if (shown.back() != pager->currentPage)
            shown.push_back(pager->currentPage);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 0}));
    // While page 0 is held, 10 seconds pass without a page change. The snap ends in the update at
    // 26, so 30 is only 4 seconds later and 31 is the first time a full interval has passed.
    items[0]->OnPress(true);
    At(25.0f);
    pager->Update();
    EXPECT_EQ(pager->currentPage, 0);
    EXPECT_TRUE(pager->snapping);
    items[0]->OnPress(false);
    At(26.0f);
    pager->Update(); // a tap that moved nothing ends the snap at once
    EXPECT_FALSE(pager->snapping);
    At(30.0f);
    pager->Update();
    EXPECT_EQ(pager->currentPage, 0); // the interval counts from the end of the snap
    At(31.0f);
    pager->Update();
    EXPECT_EQ(pager->currentPage, 1);
}
} // namespace
