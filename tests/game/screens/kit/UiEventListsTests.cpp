// The game's click-list operations on toolkit buttons and toggles: one
// entry after each set, whatever was there; nulls fault and change nothing.
#include "game/screens/kit/UiEventLists.h"
#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UIPopupList.h"
#include "ui-toolkit/UIToggle.h"

namespace ui_event_lists_test
{
using namespace zz::ui;
using zz::game::UiEventLists;

// The callbacks are plain functions with no object to write to, so they count in globals. These
// outlive a test, which is why the counts are set to zero before they are read.
int g_A = 0, g_B = 0;
void CallA()
{
    ++g_A;
}
void CallB()
{
    ++g_B;
}

class UiEventListsTest : public ui_test::ToolkitWorld
{
};

TEST_F(UiEventListsTest, EachSetLeavesExactlyOneEntry)
{
    g_A = g_B = 0;
    auto* button = Live<UIButton>();
    button->Construct();
    // Starts from three entries, so a set that merely appended would leave four and then five
    // instead of one.
    for (int i = 0; i < 3; ++i)
        button->onClick->Add(EventDelegate::New(EventDelegate::NewCallback(&CallA)));
    UiEventLists::SetClickHandler(button, EventDelegate::NewCallback(&CallA));
    UiEventLists::SetClickHandler(button, EventDelegate::NewCallback(&CallB));
    ASSERT_EQ(button->onClick->get_Count(), 1);
    // The count alone does not tell which entry survived. Running the list does: only the last set
    // counts, so g_A stays 0 and g_B becomes 1.
    EventDelegate::Execute(button->onClick);
    EXPECT_EQ(g_A, 0);
    EXPECT_EQ(g_B, 1);
    // A null callback is accepted and still replaces CallB, leaving one entry that is not valid.
    // Clearing, by contrast, leaves no entry at all.
    UiEventLists::SetClickHandler(button, nullptr);
    ASSERT_EQ(button->onClick->get_Count(), 1);
    EXPECT_FALSE(button->onClick->get_Item(0)->get_isValid());
    UiEventLists::ClearClickHandlers(button);
    EXPECT_EQ(button->onClick->get_Count(), 0);

    auto* toggle = Live<UIToggle>();
    toggle->Construct();
    UiEventLists::SetToggleChangeHandler(toggle, EventDelegate::NewCallback(&CallA));
    UiEventLists::SetToggleChangeHandler(toggle, EventDelegate::NewCallback(&CallA));
    EXPECT_EQ(toggle->onChange->get_Count(), 1);

    // A popup's change list keeps what was there.
    g_A = 0;
    auto* popup = Live<UIPopupList>();
    popup->Construct();
    UiEventLists::AddPopupChangeHandler(popup, EventDelegate::NewCallback(&CallA));
    UiEventLists::AddPopupChangeHandler(popup, EventDelegate::NewCallback(&CallA));
    // Here the same callback added twice stays twice, so one Execute takes g_A from 0 to 2.
    ASSERT_EQ(popup->onChange->get_Count(), 2);
    EventDelegate::Execute(popup->onChange);
    EXPECT_EQ(g_A, 2);
}

TEST_F(UiEventListsTest, NullsFault)
{
    EXPECT_NE(game_test::Raised([] { UiEventLists::SetClickHandler(nullptr, nullptr); }), nullptr);
    EXPECT_NE(game_test::Raised([] { UiEventLists::ClearClickHandlers(nullptr); }), nullptr);
    EXPECT_NE(game_test::Raised([] { UiEventLists::SetToggleChangeHandler(nullptr, nullptr); }), nullptr);
    EXPECT_NE(game_test::Raised([] { UiEventLists::AddPopupChangeHandler(nullptr, nullptr); }), nullptr);
    auto* button = Live<UIButton>(); // no list: not constructed
    // A null callback alone is accepted, as the test above shows, so the fault here comes from the
    // button's missing list.
    EXPECT_NE(game_test::Raised([&] { UiEventLists::SetClickHandler(button, nullptr); }), nullptr);
}
} // namespace ui_event_lists_test
