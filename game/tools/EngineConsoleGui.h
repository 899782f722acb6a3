#pragma once
// The debug console's immediate-mode calls over the engine's GUI. Without a
// GUI skin (no game skin shipped) it draws nothing rather than raise.
#include <string>

#include "game/tools/DebugConsole.h"

namespace zz::game
{
IConsoleGui& EngineConsoleGui();
// One laid-out label line of the engine's GUI (nothing without a skin).
void DrawLayoutLabel(const std::string& text);
} // namespace zz::game
