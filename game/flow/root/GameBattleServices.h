#pragma once
// The battle services of the running game: the match's kind from the match
// context, the battle's kind from the battle session, the automatic-input
// level from the game settings; the meter and tuning answers from the data
// tables. The game's image installs them. Main thread only.
#include <cstdint>

#include "game/scene/BattleServices.h"

namespace zz::game
{

class GameBattleServices final : public TableBattleServices
{
public:
    // MatchContext.GetKind: 99 without a match set-up.
    int32_t GetBattleKind() override;
    // The kind of the battle's start record while a battle is set up or
    // played; 99 otherwise.
    int32_t GetSessionBattleKind() override;
    // The game setting of the automatic-input level, 0 to 3 (others are off).
    int32_t GetAutoInputLevel() override;

    // Makes these the installed battle services unless others are (a
    // test's, installed before the game's image registers).
    static void Install();
};

} // namespace zz::game
