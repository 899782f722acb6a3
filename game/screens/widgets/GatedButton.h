#pragma once
// The game's own button: the toolkit's button colour (a tween target whose
// colour follows hover and press) with its own active flag. Only what the
// controls built so far need; the house colours and the rest come with the
// screens' widgets.
#include "ui-toolkit/Buttons.h"

namespace script
{
class ImageBuilder;
}

namespace zz::game
{
class GatedButton : public ui::UIButtonColor
{
public:
    bool isActive = true;

    static void Register(script::ImageBuilder& image);
};
using ColoredButton = GatedButton;
} // namespace zz::game
