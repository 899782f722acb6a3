#pragma once
// A passive group of a character (its ability row) with the character level
// that unlocks it.
#include <cstdint>
#include <memory>

namespace zz::game {

class CharacterData;
class PassiveGroupRecord;

struct AbilityUnlock {
    // Null when the ability table has no group of the key.
    std::shared_ptr<const PassiveGroupRecord> group;
    int32_t requiredLevel = 0;

    void Init(std::shared_ptr<const PassiveGroupRecord> ability, int32_t level)
    {
        group = std::move(ability);
        requiredLevel = level;
    }
    const PassiveGroupRecord* get_Ability() const { return group.get(); }
    void set_Ability(std::shared_ptr<const PassiveGroupRecord> ability) { group = std::move(ability); }
    int32_t get_RequiredLevel() const { return requiredLevel; }
    void set_RequiredLevel(int32_t level) { requiredLevel = level; }
    // The names the character screens use.
    const PassiveGroupRecord* get_Group() const { return group.get(); }
    int32_t get_Level() const { return requiredLevel; }
    // The character's count has reached the required level.
    bool IsUnlocked(const CharacterData& data) const;
};

} // namespace zz::game
