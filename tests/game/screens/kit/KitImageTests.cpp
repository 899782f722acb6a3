// The game's stand-ins of the toolkit point at it once the game's image is
// open, and the value targets set a widget's or panel's alpha and colour
// (a destroyed component sets nothing).
#include "engine-api/GameObject.h"
#include "game/data/client/SmallComponents.h"
#include "game/screens/kit/KitImage.h"
#include "game/shared/ComponentLookup.h"
#include "game/shared/GenericTypes.h"
#include "tests/ui-toolkit/ToolkitWorld.h"
#include "ui-toolkit/KiteTools.h"
#include "ui-toolkit/TextureWidgets.h"
#include "ui-toolkit/UIPanel.h"

namespace
{
using namespace zz;

class KitImageTest : public ui_test::ToolkitWorld
{
};

TEST_F(KitImageTest, TheGamesStandInsReachTheToolkit)
{
    EXPECT_NE(game::ToolkitDestroy::destroy, nullptr);
    EXPECT_TRUE(static_cast<bool>(game::LookupHooks::setActiveRecursive));
    EXPECT_NE(game::UiValueTargets::findWidget, nullptr);
    EXPECT_NE(game::UiValueTargets::findPanel, nullptr);
    EXPECT_NE(gameEffectsVolume, nullptr);
    EXPECT_NE(GameClass("UIPanel"), nullptr);
    EXPECT_NE(GameClass("UIDrawCall"), nullptr);
    EXPECT_NE(GameClass("UITexture"), nullptr);
}

TEST_F(KitImageTest, ValueTargetsSetAlphaAndColourWhileTheComponentLives)
{
    ui::UITexture* widget = Live<ui::UITexture>();
    widget->Construct();
    widget->parentResolved = true;
    game::UiValueTarget* target = game::WidgetValueTarget(widget);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(game::WidgetValueTarget(widget), target); // one per component
    target->SetAlpha(0.25f);
    EXPECT_FLOAT_EQ(widget->get_alpha(), 0.25f);
    target->SetColor(ZazavEngine::Color{1, 0, 0, 0.5f});
    EXPECT_FLOAT_EQ(widget->color.g, 0.0f);
    EXPECT_FLOAT_EQ(widget->color.a, 0.5f);

    ui::UIPanel* panel = Live<ui::UIPanel>();
    panel->Construct();
    panel->parentResolved = true;
    game::WidgetValueTarget(panel)->SetAlpha(0.5f);
    EXPECT_FLOAT_EQ(panel->get_alpha(), 0.5f);

    widget->m_NativePtr = nullptr; // destroyed
    target->SetAlpha(1.0f);
    EXPECT_FLOAT_EQ(widget->color.a, 0.5f);
    EXPECT_EQ(game::WidgetValueTarget(widget), nullptr);
}
} // namespace
