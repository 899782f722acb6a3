#pragma once
// The fighters' hit zones in a battle. The data's fighter set names them as
// parameters "HitZone.NAME" whose text is the box local to the fighter in
// hundredths, "x,y,z,width,height,depth" (z ahead of it); every fighter made
// gets one child per zone, with the zone and its collision body, and the
// unit its set of zones. A zone's attack is the fighter's hit row of the
// step's key, filled as the movers' hits are; what it lands counts as the
// movers' hits do, and nothing lands once the fight is decided.
// Main thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/scene/HitZone.h"
#include "game/network/encoding/KernelText.h"
#include "game/simulation/kernel/FixedVector.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{
class ActionSet;
class Unit;

struct HitZoneBox
{
    std::string name;
    FixedVector3 centre;
    FixedVector3 size;
};

// The fighter as its zones read it.
class FighterZoneUnit final : public IHitZoneUnit
{
public:
    explicit FighterZoneUnit(Unit& unit) : unit_(unit) {}
    Hurtbox* GetHurtbox() override;
    int32_t GetSide() const override;
    int32_t GetKind() const override;
    int32_t GetTeamAttackValue() const override { return 0; }
    // The hit row of the unit's skills under the key; null when it has none.
    HitZoneAttack* FindAttackData(const std::string& key) override;

private:
    Unit& unit_;
    // One record a key, kept for the battle (a zone holds it while on), with
    // the key as the skills' text: a switch makes no text.
    struct Entry
    {
        Text key;
        HitZoneAttack attack;
    };
    std::map<std::string, Entry> attacks_;
};

// The zones' scene in a battle: the body on the zone's object, the fighter
// behind a contact, the hit counts.
class BattleHitZoneScene final : public IHitZoneScene
{
public:
    IHitZoneBody* FindBody(HitZone& zone) override;
    Hurtbox* FindUnitPart(void* other) override;
    void OnApplied(HitZone& zone, Hurtbox* part) override;
};

struct BattleHitZones
{
    static constexpr const char16_t* kParameterPrefix = u"HitZone.";
    static constexpr const char* kBadZoneWarning = "BattleHitZones: a hit zone needs six whole numbers: ";

    // The set's zones, in its parameter order; a parameter whose text is
    // not six integers (sizes above 0) is left out with a warning.
    static std::vector<HitZoneBox> FromActionSet(const ActionSet& set);
    // Makes the zones as children of the fighter's object and gives the
    // unit its set; the number made.
    static int32_t AddZones(ZazavEngine::GameObject& fighter, Unit& unit, const std::vector<HitZoneBox>& zones);
    // The battle's scene of the zones (the units' installer does it; the
    // factory too, before its first zone, when none is installed).
    static void Install();
};

} // namespace zz::game
