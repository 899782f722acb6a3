#pragma once
// A passive group of a character with the character level that unlocks it.
#include <cstdint>
#include <memory>

namespace zz::game {

class PassiveGroupRecord;

struct AbilityUnlock {
    // Null when the ability table has no group of the key.
    std::shared_ptr<const PassiveGroupRecord> group;
    int32_t level = 0;

    const PassiveGroupRecord* get_Group() const { return group.get(); }
    int32_t get_Level() const { return level; }
};

} // namespace zz::game
