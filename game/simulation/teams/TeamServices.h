#pragma once
// What a team reads of the data tables, the game settings and the match
// context, behind one interface so that a battle (or a test) can answer for
// them. The default (ConstantTeamServices) reads the constants of the
// data-table manager (with the defaults below when a key is missing), lets
// both settings guards pass and gives the constant team health, no health
// contribution and no ability row; the game's image installs the one over
// the team health, character and ability tables.
#include <cstdint>

namespace zz::game
{
class Unit;

class ITeamServices
{
public:
    virtual ~ITeamServices() = default;
    // Ticks a hit streak stays open.
    virtual int32_t GetStreakWindow() = 0;
    // The team health table's value of a configuration index.
    virtual int32_t GetTeamHealth(int32_t configurationIndex) = 0;
    // The character table's health contribution of a unit's character
    // (from its id, level and extra ability slot).
    virtual int32_t GetHealthContribution(Unit& unit) = 0;
    // The ability table's row for the primary unit's character; null when
    // the character has no record.
    virtual const void* GetAbilityRow(Unit& primary) = 0;
    virtual int32_t GetSpecialMax() = 0;
    // The timer's length as raw Fixed seconds.
    virtual int32_t GetTimerSecondsRaw() = 0;
    // Special points: the damaged team gains dealt / C1, the attacker dealt / C2.
    virtual int32_t GetSpecialDivisorDamaged() = 0;
    virtual int32_t GetSpecialDivisorAttacker() = 0;
    // The two settings guards and the match context's side values they guard.
    virtual bool GetGuardA() = 0;
    virtual bool GetGuardB() = 0;
    virtual int32_t GetMatchSideA() = 0;
    virtual int32_t GetMatchSideB() = 0;
    // The simulation tick a hit lands on.
    virtual int32_t GetCurrentTick() = 0;
    // The ground height at a point (the scene query service); raw Fixed.
    virtual int32_t GetGroundHeightRaw(int32_t xRaw, int32_t zRaw)
    {
        (void)xRaw, (void)zRaw;
        return 0;
    }
};

// The constants' answers; the game's image derives the tables' answers.
class ConstantTeamServices : public ITeamServices
{
public:
    int32_t GetStreakWindow() override;
    int32_t GetTeamHealth(int32_t configurationIndex) override;
    int32_t GetHealthContribution(Unit&) override { return 0; }
    const void* GetAbilityRow(Unit&) override { return nullptr; }
    int32_t GetSpecialMax() override;
    int32_t GetTimerSecondsRaw() override;
    int32_t GetSpecialDivisorDamaged() override;
    int32_t GetSpecialDivisorAttacker() override;
    bool GetGuardA() override { return true; }
    bool GetGuardB() override { return true; }
    int32_t GetMatchSideA() override { return -1; }
    int32_t GetMatchSideB() override { return -1; }
    int32_t GetCurrentTick() override;
};

struct TeamServices
{
    static constexpr const char* kSlotName = "TeamServices";
    static constexpr const char* kStreakWindowKey = "ComboWindowTicks";
    static constexpr const char* kTeamHealthKey = "TeamBaseHealth";
    static constexpr const char* kSpecialMaxKey = "SpecialGaugeMax";
    static constexpr const char* kTimerSecondsKey = "TeamTimerSeconds";
    static constexpr const char* kDivisorDamagedKey = "SpecialPerDamageTaken";
    static constexpr const char* kDivisorAttackerKey = "SpecialPerDamageDealt";
    static constexpr int32_t kDefaultStreakWindow = 45;
    static constexpr int32_t kDefaultTeamHealth = 1000;
    static constexpr int32_t kDefaultSpecialMax = 1000;
    static constexpr int32_t kDefaultTimerSecondsRaw = 3000; // 30 s
    static constexpr int32_t kDefaultDivisorDamaged = 3;
    static constexpr int32_t kDefaultDivisorAttacker = 2;

    // The installed services, or the default ones.
    static ITeamServices& Get();
    // The first installed stays (a second one is refused with one warning);
    // null restores the default; the caller keeps ownership.
    static void Install(ITeamServices* services);
};

} // namespace zz::game
