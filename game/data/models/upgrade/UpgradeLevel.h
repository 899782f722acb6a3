#pragma once
// The base of a character's upgradable tracks (its ability slots and its
// main track): a level and the index of the player's material counter spent
// on it. Limits and costs come from the upgrade table's level-cost rows;
// the session's progress value caps the level.
#include <cstdint>

namespace zz::game {

class ISessionAccess;

// A next cost that can never be paid.
constexpr int32_t kUnpayableCost = 2147483647;

class UpgradeLevel {
public:
    virtual ~UpgradeLevel() = default;

    int32_t get_Level() const { return level; }
    // The name other features read the level under.
    int32_t get_Value() const { return level; }
    void set_Level(int32_t value) { level = value; }
    int32_t get_MaterialIndex() const { return materialIndex; }
    void set_MaterialIndex(int32_t value) { materialIndex = value; }

    virtual bool IsUnlocked() const = 0;
    // level >= the largest level of the level-cost rows.
    bool IsMaxLevel() const;
    // level >= the player's progress value.
    bool ReachesLevelCap(ISessionAccess& session) const;
    // kUnpayableCost for level <= 0, a maxed track or a missing cost row;
    // else the cost of the row for level + 1.
    int32_t GetNextCost() const;

protected:
    UpgradeLevel() = default;
    UpgradeLevel(const UpgradeLevel&) = default;
    UpgradeLevel& operator=(const UpgradeLevel&) = default;

    int32_t level = 0;
    // -1: no type-matrix cell, so no material.
    int32_t materialIndex = -1;
};

// The name other features use for a track.
using OwnedUnitList = UpgradeLevel;

} // namespace zz::game
