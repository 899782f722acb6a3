#pragma once
// Warnings of the kernels go to one sink, which the game's log wrapper
// installs; until then they go to standard error.
#include "game/network/encoding/KernelText.h"

namespace zz::game {

using WarningSink = void (*)(TextView message);

// Returns the previous sink; nullptr restores the standard-error default.
WarningSink SetWarningSink(WarningSink sink);
void LogKernelWarning(TextView message);

} // namespace zz::game
