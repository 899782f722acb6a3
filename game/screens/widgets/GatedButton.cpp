/*
 * Publishes the button to the script runtime, where its isActive flag appears as the private field
 * mIsActive.
 */
#include "game/screens/widgets/GatedButton.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
void GatedButton::Register(script::ImageBuilder& image)
{
    image.Class<GatedButton>("", "GatedButton")
        .Parent<ui::UIButtonColor>()
        .Field("mIsActive", &GatedButton::isActive, script::kFieldPrivate);
}
} // namespace zz::game
