#pragma once
// The debug console's immediate-mode calls over the engine's GUI. Without a
// GUI skin (no game skin shipped) it draws nothing rather than raise.
#include "game/tools/DebugConsole.h"

namespace zz::game
{
IConsoleGui& EngineConsoleGui();
} // namespace zz::game
