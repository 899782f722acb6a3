// The language component's popup on a real toolkit popup list: the files
// listed as items, the current language shown, a pick switching the
// language through the popup's change callbacks; a destroyed list is inert.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "game/screens/kit/LanguageBindings.h"
#include "game/screens/kit/UILocalize.h"
#include "game/services/LanguageFileLocalizer.h"
#include "tests/ui-toolkit/LayoutWorld.h"
#include "ui-toolkit/UILabel.h"
#include "ui-toolkit/UIPopupList.h"

namespace
{
using namespace zz::game;
using zz::ui::UIPopupList;

class LanguageBindingsTest : public ui_test::LayoutWorld
{
protected:
    // Preferences in memory: the default host would reach the engine's.
    class MemoryHost final : public ToolkitLanguageHost
    {
    public:
        std::optional<std::string> GetStoredLanguage(const char*) override { return stored; }
        void StoreLanguage(const char*, const std::string& name) override { stored = name; }
        void DeleteStoredLanguage(const char*) override { stored.reset(); }
        std::optional<std::string> stored;
    };
    void SetUp() override
    {
        LayoutWorld::SetUp();
        LanguageHost::Install(&host);
        LanguageFileLocalizer::ResetInstance();
    }
    void TearDown() override
    {
        LanguageFileLocalizer::ResetInstance();
        LanguageHost::Install(nullptr);
        LayoutWorld::TearDown();
    }
    static LanguageFileRef File(const std::string& name, const std::string& bytes)
    {
        return std::make_shared<LanguageFile>(LanguageFile{name, bytes});
    }
    MemoryHost host;
};

TEST_F(LanguageBindingsTest, ThePopupListsTheFilesAndAPickSwitchesTheLanguage)
{
    auto* localizer = new LanguageFileLocalizer();
    localizer->languages = {File("English", "Hi = Hello"), nullptr, File("French", "Hi = Salut")};
    localizer->Awake();
    UIPopupList* list = Widget<UIPopupList>("Languages");
    list->AddItem("stale");
    ToolkitLanguagePopupList popup(list);
    LanguageSelectionPopup selection;
    selection.Start(&popup);
    ASSERT_EQ(list->items->get_Count(), 2); // the null file is skipped, the old item gone
    EXPECT_EQ(popup.GetValue(), "English");

    // A pick: the popup's value, then its change handler.
    popup.SetValue("French");
    EXPECT_EQ(popup.GetValue(), "French");
    ToolkitLanguagePopupList current(list);
    selection.OnChange(&current);
    EXPECT_EQ(localizer->get_CurrentLanguage(), "French");
    EXPECT_EQ(localizer->Get("Hi"), "Salut");
    EXPECT_EQ(host.stored, "French");
}

TEST_F(LanguageBindingsTest, AnEmptyOrDestroyedListIsInert)
{
    UIPopupList* list = Widget<UIPopupList>("Gone");
    ToolkitLanguagePopupList popup(list);
    EXPECT_EQ(popup.GetValue(), ""); // nothing selected
    Scene::Destroy(list);
    popup.AddItem("x");
    popup.SetValue("x");
    popup.ClearItems();
    EXPECT_EQ(popup.GetValue(), "");
    ToolkitLanguagePopupList none(nullptr);
    none.AddItem("x");
    EXPECT_EQ(none.GetValue(), "");
}
TEST_F(LanguageBindingsTest, ALocalizeWithoutKeyKeysItselfByItsLabelsText)
{
    auto* localizer = new LanguageFileLocalizer();
    localizer->languages = {File("English", "Title = Main Menu\nTitle Mobile = Menu"), File("French", "Title = Accueil")};
    localizer->Awake();
    zz::ui::UILabel* label = Widget<zz::ui::UILabel>("Heading");
    label->set_text("Title");
    auto* localize = Scene::Add<UILocalize>(label->get_gameObject());
    localize->OnEnable(); // not started: nothing
    EXPECT_EQ(label->textView(), u"Title");
    localize->Start();
    EXPECT_EQ(label->textView(), u"Menu"); // the device's variant wins
    EXPECT_EQ(game_test::Utf8(localize->key), "Title");
    // The broadcast after a switch fills it again; the same language does not.
    localizer->set_CurrentLanguage("French");
    localize->OnLocalize();
    EXPECT_EQ(label->textView(), u"Accueil");
    label->set_text("changed");
    localize->OnLocalize();
    EXPECT_EQ(label->textView(), u"changed");
}
} // namespace
