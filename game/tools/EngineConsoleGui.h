#pragma once
// The debug tools' immediate-mode calls over the engine's GUI. Without a GUI
// skin (no game skin shipped) they draw nothing rather than raise.
#include <string>

#include "game/tools/DebugConsole.h"
#include "game/tools/PanelGui.h"

namespace zz::game
{
IConsoleGui& EngineConsoleGui();
// The developer panels' laid-out calls over the engine's GUI (nothing drawn,
// no button pressed, without a skin).
IPanelGui& EnginePanelGui();
// One laid-out label line of the engine's GUI (nothing without a skin).
void DrawLayoutLabel(const std::string& text);
} // namespace zz::game
