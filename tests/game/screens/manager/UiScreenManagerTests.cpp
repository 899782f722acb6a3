// The screen manager on the fake scene: the depth bands of stacked screens,
// the system dialog, loose screens and popups with the backdrop behind the
// top stacked screen; one load per key (a failed key kept until the screens
// are destroyed); a reopened top screen left alone; an instance lower in
// the stack moved to the top; closing off the top refused.
#include <algorithm>

#include "engine-api/Transform.h"
#include "game/screens/widgets/SmallComponents.h"
#include "tests/game/screens/manager/ScreenWorld.h"
#include "ui-toolkit/Buttons.h"
#include "ui-toolkit/EventDelegate.h"
#include "ui-toolkit/UIPanel.h"
#include "ui-toolkit/UISprite.h"

namespace screen_test
{
using namespace zz::game;
using Scene = game_test::FakeUnitScene;

class UiScreenManagerTest : public ScreenWorld
{
protected:
    int32_t BackdropDepth()
    {
        return static_cast<zz::ui::UIPanel*>(
                   Scene::FindIn(backdrop, script::ClassGetSystemType(script::ClassOf<zz::ui::UIPanel>())))
            ->depth;
    }
    float BackdropZ() { return Scene::positions[Scene::transformOf[backdrop]].z; }
    bool BackdropShown() { return Scene::active[backdropSprite->get_gameObject()]; }
    AlphaFader* Fader() { return backdropSprite->get_gameObject()->GetComponent<AlphaFader>(); }
    int ClickEntries() { return backdropButton->onClick->get_Count(); }
};

TEST_F(UiScreenManagerTest, StackedScreensTakeTheirBandsAndTheBackdropFollowsTheTop)
{
    AddPrefab("A");
    AddPrefab("B");
    zz::ui::UIPanel* nested = NestedPanel("A", 2);

    UiScreen* a = manager->OpenScreen(Descriptor("A"));
    ASSERT_EQ(a, ScreenOf("A"));
    // The first stacked screen fades the backdrop in over 0.25 s to its alpha.
    EXPECT_TRUE(BackdropShown());
    EXPECT_TRUE(Fader()->running);
    EXPECT_TRUE(Fader()->fadeIn);
    EXPECT_FLOAT_EQ(Fader()->duration, 0.251f);
    EXPECT_FLOAT_EQ(Fader()->maximumAlpha, 0.75f);
    manager->OpenScreen(Descriptor("B"));

    EXPECT_EQ(DepthOf("A"), 250);
    EXPECT_FLOAT_EQ(ZOf("A"), -250.0f);
    EXPECT_EQ(nested->depth, 252); // two levels below, whatever lies between
    EXPECT_EQ(DepthOf("B"), 300);
    EXPECT_FLOAT_EQ(ZOf("B"), -300.0f);
    EXPECT_EQ(BackdropDepth(), 280);
    EXPECT_FLOAT_EQ(BackdropZ(), -280.0f);
    EXPECT_EQ(manager->GetTopScreenName(), "B");
    EXPECT_EQ(Scene::parents[Scene::transformOf[a]], Scene::transformOf[container]);

    // Only the top closes.
    EXPECT_FALSE(manager->CloseScreen(a));
    EXPECT_EQ(manager->get_ScreenCount(), 2);
    EXPECT_TRUE(Active("A"));
    EXPECT_TRUE(manager->CloseScreenByName("B"));
    EXPECT_FALSE(Active("B"));
    EXPECT_EQ(Scene::parents[Scene::transformOf[ScreenOf("B")]], Scene::transformOf[manager->HiddenRoot()]);
    EXPECT_EQ(BackdropDepth(), 230);

    // The last one hides the backdrop at once.
    manager->Back();
    EXPECT_EQ(manager->get_ScreenCount(), 0);
    EXPECT_FALSE(BackdropShown());
    EXPECT_FALSE(Fader()->running);
    EXPECT_FLOAT_EQ(backdropSprite->get_alpha(), 0.0f);
    EXPECT_EQ(manager->GetTopScreenName(), "");
    EXPECT_FALSE(manager->CloseScreenByName("never loaded"));
}

TEST_F(UiScreenManagerTest, TheSystemDialogStaysOnTopOfTheStack)
{
    AddPrefab(UiScreenManager::kSystemDialogKey);
    AddPrefab("C");
    AddPrefab("D");
    int shown = 0;
    manager->ShowScreenByName(UiScreenManager::kSystemDialogKey, [&](UiScreen* s) { shown += s != nullptr; },
                              nullptr);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ClickEntries(), 0); // the dialogs are modal
    manager->OpenScreen(Descriptor("C"));
    EXPECT_EQ(manager->GetTopScreenName(), UiScreenManager::kSystemDialogKey);
    EXPECT_EQ(DepthOf("C"), 250);
    EXPECT_EQ(DepthOf(UiScreenManager::kSystemDialogKey), 350);
    EXPECT_EQ(BackdropDepth(), 330);

    // Popups under a system dialog sit just below the top screen's base.
    AddPrefab("P");
    manager->OpenPopup(Descriptor("P"));
    EXPECT_EQ(DepthOf("P"), -1 + 100);

    // Closing the dialog lays the rest out again at 250 + 50·i.
    manager->OpenScreen(Descriptor("D"));
    EXPECT_EQ(DepthOf(UiScreenManager::kSystemDialogKey), 400);
    EXPECT_TRUE(manager->CloseScreenByName(UiScreenManager::kSystemDialogKey));
    EXPECT_EQ(DepthOf("C"), 250);
    EXPECT_EQ(DepthOf("D"), 300);
    EXPECT_EQ(BackdropDepth(), 280);
    EXPECT_EQ(ClickEntries(), 1); // D is not modal: a tap closes it
}

TEST_F(UiScreenManagerTest, ReopeningTheTopChangesNothingAndALowerOneMovesUp)
{
    AddPrefab("A");
    AddPrefab("B");
    TestDescriptor* first = Descriptor("A");
    manager->OpenScreen(first);
    EndOfFrame();
    const size_t warningsBefore = Warnings().size();
    TestDescriptor* again = Descriptor("A");
    EXPECT_EQ(manager->OpenScreen(again), ScreenOf("A"));
    EXPECT_EQ(Warnings().size(), warningsBefore + 1);
    EXPECT_EQ(again->binds + again->refreshes, 0);
    EXPECT_EQ(again->get_Screen(), nullptr);
    EXPECT_EQ(first->binds, 1);
    EXPECT_EQ(first->refreshes, 1);
    EXPECT_EQ(manager->get_ScreenCount(), 1);

    manager->OpenScreen(Descriptor("B"));
    manager->OpenScreen(Descriptor("A"));
    EXPECT_EQ(manager->get_ScreenCount(), 2); // moved, not twice
    EXPECT_EQ(DepthOf("B"), 250);
    EXPECT_EQ(DepthOf("A"), 300);
    manager->Back();
    EXPECT_EQ(manager->GetTopScreenName(), "B");
    EXPECT_TRUE(Active("B"));
    EXPECT_EQ(loads, 2); // one load per key
    EXPECT_EQ(manager->DumpState("", 1), "  Screens:\n    B\n");
}

TEST_F(UiScreenManagerTest, LooseScreensAndPopupsKeepTheirOwnBands)
{
    AddPrefab("Loose", {40});
    AddPrefab("P1");
    AddPrefab("P2");
    AddPrefab("Base", {10});

    // The first popup with no stacked screen: 200 + 100.
    manager->OpenPopup(Descriptor("P1"));
    EXPECT_EQ(DepthOf("P1"), 300);
    EXPECT_FLOAT_EQ(ZOf("P1"), -300.0f);
    EXPECT_FALSE(BackdropShown()); // popups bring no backdrop

    UiScreen* loose = manager->OpenLooseScreen(Descriptor("Loose"));
    EXPECT_EQ(DepthOf("Loose"), 140);
    EXPECT_FALSE(loose->keepDepth);
    EXPECT_TRUE(UiScreenManager::IsLooseScreenOpen("Loose"));
    EXPECT_EQ(manager->FindOpenScreen("Loose"), loose);

    manager->OpenScreen(Descriptor("Base"));
    manager->OpenPopup(Descriptor("P2"));
    EXPECT_EQ(DepthOf("P1"), 410);
    EXPECT_EQ(DepthOf("P2"), 460);
    EXPECT_EQ(manager->DumpState("", 0), "Screens:\n  Base\n  loose Loose\n  popup P1\n  popup P2\n");

    // The back action leaves loose screens and popups; a reset hides loose ones.
    manager->Back();
    EXPECT_TRUE(Active("Loose"));
    EXPECT_TRUE(manager->CloseScreen(ScreenOf("P2"))); // a popup closes through CloseScreen
    EXPECT_FALSE(manager->CloseScreen(ScreenOf("P2")));
    manager->ResetScreens();
    EXPECT_FALSE(Active("Loose"));
    EXPECT_FALSE(UiScreenManager::IsLooseScreenOpen("Loose"));
    EXPECT_TRUE(Active("P1"));
}

TEST_F(UiScreenManagerTest, AFailedKeyWarnsTwiceAndWaitsForTheScreensToBeDestroyed)
{
    EXPECT_EQ(manager->OpenScreen(Descriptor("Missing")), nullptr);
    EXPECT_EQ(loads, 2); // the prefixed path, then the bare key
    const std::vector<std::string> warnings = Warnings();
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], std::string(UiScreenManager::kLoadFailedA) + "Missing");
    UiScreen* nothing = manager->ShowScreenByName("Missing", [&](UiScreen* s) { EXPECT_EQ(s, nullptr); }, nullptr);
    EXPECT_EQ(nothing, nullptr);
    EXPECT_EQ(loads, 2); // asked again: nothing is loaded

    AddPrefab("Missing");
    AddPrefab("A");
    manager->OpenScreen(Descriptor("A"));
    manager->DestroyAllScreens();
    EXPECT_EQ(destroyed, (std::vector<std::string>{"A"}));
    EXPECT_EQ(UiScreenManager::GetLoadedScreen("A"), nullptr);
    EXPECT_EQ(manager->get_ScreenCount(), 0);
    EXPECT_NE(manager->OpenScreen(Descriptor("Missing")), nullptr); // tried again after the reload
}

TEST_F(UiScreenManagerTest, ATapOnTheBackdropClosesTheTopUnlessItIsModal)
{
    AddPrefab("A");
    AddPrefab("M");
    manager->OpenScreen(Descriptor("A"));
    zz::ui::EventDelegate::Execute(backdropButton->onClick);
    EXPECT_EQ(manager->get_ScreenCount(), 0);

    TestDescriptor* modal = Descriptor("M");
    modal->MakeModal();
    modal->set_BackdropAlpha(0.5f);
    manager->OpenScreen(modal);
    EXPECT_EQ(ClickEntries(), 0);
    EXPECT_TRUE(ScreenOf("M")->backdrop.modal);
    EXPECT_FLOAT_EQ(Fader()->maximumAlpha, 0.5f);
    zz::ui::EventDelegate::Execute(backdropButton->onClick);
    EXPECT_EQ(manager->get_ScreenCount(), 1);
}

TEST_F(UiScreenManagerTest, WithoutAUiRootAScreenIsLoadedButNotShown)
{
    AddPrefab("A");
    manager->set_UiRoot(nullptr);
    TestDescriptor* d = Descriptor("A");
    EXPECT_EQ(manager->OpenScreen(d), ScreenOf("A"));
    EXPECT_EQ(d->binds, 1);
    EXPECT_FALSE(Active("A"));
    EXPECT_EQ(manager->get_ScreenCount(), 0);
    EXPECT_EQ(Warnings().back(), std::string(UiScreenManager::kNoRootWarning) + "A");
}
} // namespace screen_test
