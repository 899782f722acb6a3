#pragma once
// HitTemplate: the runtime form of one hit row. The skill set makes one per
// hit row of each skill (scaled by level and grade); a projectile or strike
// writes the per-hit source fields and hands it to hit resolution.
#include <cstdint>
#include <memory>
#include <vector>

#include "game/network/encoding/KernelText.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedVector.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{

class SkillRecord;
class Unit;

struct HitFloatTriple
{
    float x = 0, y = 0, z = 0;
};

struct HitOffsetHolder
{
    HitFloatTriple offset;
    int32_t value0 = 0;
    int32_t value1 = 0;
};

class HitTemplate
{
public:
    // Origins kept in `copied`.
    static constexpr uint8_t kNew = 0;
    static constexpr uint8_t kFromRow = 1;
    static constexpr uint8_t kFromEffect = 3;

    HitTemplate();

    // Copies the row's values; the holders and lists are the template's own.
    void CopyFrom(const SkillRecord* row);
    // Member-wise copy: the holders and lists are shared with the original.
    std::unique_ptr<HitTemplate> Clone() const;

    // base x ((level + 2 grade - 3) k + 100) / 10000, 32-bit, truncating.
    static int32_t ScaleBase(const SkillRecord* row, int32_t level, int32_t grade);
    static int32_t ScaleBase(int32_t base, int32_t level, int32_t grade, int32_t k);
    // Whether the on-hit effects apply for a roll in [1, 101).
    static bool StatusRollPasses(int32_t statusChance, int32_t roll)
    {
        return statusChance >= 1 && roll <= statusChance;
    }
    // Draws from the simulation's random source.
    bool RollStatusEffects() const;
    // targetMode 0 any unit, 1 only the source, 2 any but the source.
    bool MatchesTarget(const Unit* target) const;

    int32_t rowValue0 = 0;
    int32_t damage = 0;
    int32_t rowValue1 = 0;
    int32_t rowValue2 = 0;
    int32_t contactTag = 0;
    int32_t targetMode = 0;
    bool rowFlag0 = false;
    bool rowFlag1 = false;
    int32_t rowValue3 = 2;
    int32_t ownerStat = 0;
    int32_t rowValue4 = 0;
    int64_t rowValue5 = 0;
    std::shared_ptr<HitOffsetHolder> offsetHolder;
    int64_t rowValue6 = 0;
    std::shared_ptr<HitFloatTriple> vectorA;
    std::shared_ptr<HitFloatTriple> vectorB;
    Fixed multiplier{};
    Text text0;
    uint8_t ownerTeamFlag = 0;
    int32_t rowValue7 = 1;
    uint8_t copied = kNew;
    Text name;
    int32_t statusChance = 0;
    std::shared_ptr<std::vector<int32_t>> statusTargets;
    std::shared_ptr<std::vector<Text>> statusKeys;
    const SkillRecord* row = nullptr;
    ZazavEngine::GameObject* sourceObject = nullptr;
    Unit* sourceUnit = nullptr;
    FixedVector3 hitPosition;
};

} // namespace zz::game
