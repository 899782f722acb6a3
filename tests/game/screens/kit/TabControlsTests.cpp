// Tabs on the fake scene: a bar's clicks (the selected tab does nothing,
// another hides its badge, reports its index, swaps the looks and shows its
// page), badge counts, a selected tab selected again, a bar without tabs
// that ends its selection after one retry, and the tab group's buttons
// that ignore a selection while their collider is off.
#include <string>
#include <vector>

#include "engine-api/Physics.h"
#include "game/screens/kit/TabControls.h"
#include "tests/ui-toolkit/EventWorld.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UILabel.h"

namespace tab_test
{
using namespace zz::game;
using ui_test::EventFakes;
using ZazavEngine::GameObject;
using Scene = game_test::FakeUnitScene;

std::vector<int32_t> g_Selected;
void Heard(int32_t index)
{
    g_Selected.push_back(index);
}

class TabTest : public ui_test::EventWorld
{
protected:
    static bool Active(GameObject* go)
    {
        auto it = Scene::active.find(go);
        return it == Scene::active.end() || it->second;
    }
    // A bar of n tabs (each with its looks, a badge and its label) and n pages.
    TabBar* Bar(int32_t n)
    {
        GameObject* go = NewObject("Bar");
        auto* bar = Add<TabBar>(go);
        GameObject* tabRoot = Scene::Child(go, "Tabs");
        GameObject* pageRoot = Scene::Child(go, "Pages");
        bar->tabs = script::List<TabBarTab*>::New();
        bar->pages = script::List<TabPage*>::New();
        for (int32_t i = 0; i < n; ++i)
        {
            GameObject* t = Scene::Child(tabRoot, "Tab" + std::to_string(i));
            Add<ZazavEngine::BoxCollider>(t);
            Add<zz::ui::UIButton>(t)->Construct();
            Add<zz::ui::UITexture>(Scene::Child(t, "Selected"))->Construct();
            Add<zz::ui::UITexture>(Scene::Child(t, "Normal"))->Construct();
            GameObject* badge = Scene::Child(t, "Badge");
            Add<zz::ui::UITexture>(badge)->Construct();
            Add<zz::ui::UILabel>(Scene::Child(badge, "Label"))->Construct();
            bar->tabs->Add(Add<TabBarTab>(t));
            bar->pages->Add(Add<TabPage>(Scene::Child(pageRoot, "Page" + std::to_string(i))));
        }
        return bar;
    }
};

TEST_F(TabTest, ClickingATabSelectsItAndShowsItsPage)
{
    TabBar* bar = Bar(3);
    g_Selected.clear();
    bar->set_onSelect(script::DelegateFromFunctionPointer(TabBar::s_SelectDelegate, reinterpret_cast<const void*>(&Heard)));
    bar->Start();
    TabBarTab* first = bar->tabs->get_Item(0);
    TabBarTab* second = bar->tabs->get_Item(1);
    EXPECT_EQ(bar->get_selectedIndex(), 0);
    EXPECT_EQ(g_Selected, (std::vector<int32_t>{0}));
    EXPECT_TRUE(Active(first->selectedLook->get_gameObject()));
    EXPECT_FALSE(Active(first->normalLook->get_gameObject()));
    EXPECT_FALSE(Active(second->selectedLook->get_gameObject()));
    EXPECT_FALSE(Active(bar->pages->get_Item(1)->get_gameObject()));
    EXPECT_TRUE(Active(bar->pages->get_Item(0)->get_gameObject()));
    EXPECT_EQ(bar->pages->get_Item(2)->tab, bar->tabs->get_Item(2));
    // Init replaced each tab's click list with its own entry.
    ASSERT_EQ(second->button->onClick->get_Count(), 1);

    first->OnClick(); // already selected
    EXPECT_EQ(g_Selected.size(), 1u);

    second->SetBadgeCount(5);
    EXPECT_TRUE(Active(second->badge->get_gameObject()));
    second->button->OnClick(); // through the button's click list
    EXPECT_FALSE(Active(second->badge->get_gameObject()));
    EXPECT_EQ(g_Selected, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(bar->get_selectedIndex(), 1);
    EXPECT_FALSE(Active(first->selectedLook->get_gameObject()));
    EXPECT_TRUE(Active(first->normalLook->get_gameObject()));
    EXPECT_TRUE(Active(second->selectedLook->get_gameObject()));
    EXPECT_TRUE(Active(bar->pages->get_Item(1)->get_gameObject()));
    EXPECT_FALSE(Active(bar->pages->get_Item(0)->get_gameObject()));

    // Selecting a selected tab again answers false and changes nothing.
    EXPECT_FALSE(second->SetSelected(true));
    EXPECT_TRUE(second->isSelected);
}

TEST_F(TabTest, BadgeCountsShowAsText)
{
    TabBar* bar = Bar(1);
    bar->Start();
    TabBarTab* tab = bar->tabs->get_Item(0);
    struct Case
    {
        int32_t n;
        const char* text; // null: hidden
    } cases[] = {{5, "5"}, {0, nullptr}, {99, "99"}, {100, TabBarTab::kBadgeOverflow},
                 {-99, "-99"}, {-100, TabBarTab::kBadgeUnderflow}};
    for (const Case& c : cases)
    {
        tab->SetBadgeCount(c.n);
        EXPECT_EQ(Active(tab->badge->get_gameObject()), c.text != nullptr) << c.n;
        if (c.text != nullptr)
        {
            EXPECT_EQ(game_test::Utf8(tab->badgeLabel->get_text()), c.text) << c.n;
        }
    }
}

TEST_F(TabTest, ABarWithoutTabsEndsItsSelectionAfterOneWarning)
{
    TabBar* bar = Bar(0);
    const int warnings = game_test::CountLog(2);
    bar->Start();
    EXPECT_EQ(bar->get_selectedIndex(), -1);
    EXPECT_EQ(game_test::CountLog(2), warnings + 1);
    // An index without a tab falls back to the first.
    TabBar* three = Bar(3);
    three->Start();
    three->Select(1);
    three->Select(7);
    EXPECT_EQ(three->get_selectedIndex(), 0);
    EXPECT_TRUE(Active(three->pages->get_Item(0)->get_gameObject()));
}

TEST_F(TabTest, AGroupSelectsOneButtonAndADisabledColliderIgnoresIt)
{
    GameObject* go = NewObject("Group");
    auto* group = Add<TabButtonGroup>(go);
    group->tabs = script::List<TabButton*>::New();
    std::vector<GameObject*> shown;
    std::vector<ZazavEngine::BoxCollider*> colliders;
    for (int i = 0; i < 2; ++i)
    {
        GameObject* t = Scene::Child(go, "Tab" + std::to_string(i));
        colliders.push_back(Add<ZazavEngine::BoxCollider>(t));
        auto* button = Add<TabButton>(t);
        button->Construct();
        button->showWhenSelected = script::List<GameObject*>::New();
        shown.push_back(Scene::Child(t, "Shown"));
        button->showWhenSelected->Add(shown.back());
        group->tabs->Add(button);
    }
    group->Awake();
    group->Start();
    EXPECT_TRUE(Active(shown[0]));
    EXPECT_FALSE(Active(shown[1]));
    group->tabs->get_Item(1)->OnClick();
    EXPECT_FALSE(Active(shown[0]));
    EXPECT_TRUE(Active(shown[1]));

    EventFakes::colliders[colliders[0]] = false;
    group->Select(group->tabs->get_Item(0));
    EXPECT_FALSE(Active(shown[0])); // its collider is off
    EXPECT_FALSE(Active(shown[1]));
}
} // namespace tab_test
