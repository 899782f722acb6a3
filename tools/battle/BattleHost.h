#pragma once
// The headless battle's host: boots the player on a data folder's level0
// (no graphics device, the headless clock: one vsync is 1/60 s, a frame
// comes every FrameInterval vsyncs as on the run's host), keeps the
// preferences in the process only, and steps the frames around the game's
// half of the replay (game/tools/battle) until the battle has ended.
// Main thread only; one replay per process.
#include "game/tools/battle/BattleReplay.h"

namespace zz::game
{
// The vsyncs (1/60 s each) between two frames of the run's display link for
// the player's target frame rate, as the application shell sets its link.
int32_t FrameInterval(int32_t targetFrameRate);

// The whole replay: reads nothing but the options' files.
BattleReplayResult RunBattleReplay(const BattleReplayOptions& options, const StartFile& file);
} // namespace zz::game
