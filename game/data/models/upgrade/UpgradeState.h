#pragma once
#include <cstdint>

namespace zz::game {

// A plain value: what a screen shows for one track of a character.
struct UpgradeState {
    bool unlocked = false;
    bool owned = false;
    bool maxed = false;
    bool capped = false;
    bool affordable = false;
    // Material for the next level; 0 unless it was computed.
    int32_t cost = 0;

    bool CanUpgrade() const { return unlocked && owned && !maxed && !capped && affordable; }
};

} // namespace zz::game
