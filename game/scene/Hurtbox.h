#pragma once
// Hurtbox (alias UnitPart): a fighter as the combat exchange sees it. Its
// own part is the hurtbox (armour, hit state, invulnerability, taking a
// hit); the rest reaches the unit behind it, its actor and its team. The
// units' hit receiver implements it; the exchange never holds a unit
// directly, so it stays below the units.
#include <cstdint>

#include "engine-api/Color.h"
#include "game/network/encoding/KernelText.h"
#include "game/simulation/kernel/FixedVector.h"

namespace ZazavEngine
{
class Object;
}

namespace zz::game
{

class HitRecord;
class IUnit;
struct ExchangeRule;

// Stat 1 defence, 9 crit damage, 11 crit chance.
class IHitStats
{
public:
    virtual int32_t Get(int32_t index) const = 0;

protected:
    ~IHitStats() = default;
};

class Hurtbox
{
public:
    // Roles of a hit pause.
    static constexpr int32_t kAttackerRole = 0;
    static constexpr int32_t kTargetRole = 1;

    virtual ~Hurtbox() = default;

    // The hurtbox itself. IsLive is false once its object is destroyed.
    virtual bool IsLive() const = 0;
    virtual bool IsArmoured() const = 0;
    virtual int32_t GetHitState() const = 0;
    virtual bool IsInvulnerable() const = 0;
    // True when the hit was taken (the team's damage path accepted it).
    virtual bool ReceiveHit(const HitRecord& record) = 0;

    // The unit behind it.
    virtual IUnit* GetUnitView() = 0;
    virtual bool IsActiveOfTeam() const = 0;
    virtual int32_t GetActionKind() const = 0;
    // Null when the unit has no stats.
    virtual const IHitStats* GetHitStats() const = 0;
    virtual int32_t GetFacing() const = 0;
    virtual bool GetDataFlag() const = 0;
    virtual bool UsesVariantReaction() const = 0;
    virtual FixedVector3 GetFixedPosition() const = 0;
    virtual bool MayTurn() const = 0;
    virtual bool MayBeKnockedBack() const = 0;
    virtual const Text& GetUnitKey() const = 0;
    virtual ZazavEngine::Object* GetContextObject() { return nullptr; }
    // The unit's status effects by name, for the hit-type adjustment.
    virtual int32_t GetActiveEffectCount() const { return 0; }
    virtual const Text* GetActiveEffectName(int32_t) const { return nullptr; }

    virtual void FireTrigger(int32_t code, const HitRecord& record) = 0;
    virtual void BroadcastState(int32_t code) = 0;
    virtual void Flash(float seconds, ZazavEngine::Color colour) = 0;
    virtual void ApplyKnock(const FixedVector3& push, int32_t pauseTicks) = 0;
    virtual void FaceSide(bool side, bool immediate) = 0;
    virtual void ApplyEffect(const void* effect, Hurtbox* source) = 0;
    virtual void StartHitPause(int32_t ticks, int32_t role) = 0;
    // The actor's two ways of playing a clip.
    virtual void PlayReaction(const Text& clip) = 0;
    virtual void PlayClip(const Text& clip) = 0;

    // Its team. The active unit may be null when the team has none.
    virtual Hurtbox* GetTeamActive() = 0;
    // Switches the team to its primary unit; the new active unit.
    virtual Hurtbox* SwitchTeamToPrimary() = 0;
    virtual void AddTeamGauge(int32_t amount) = 0;
    virtual void CountAttack(int32_t attackKind, const ExchangeRule& rule, uint8_t statFlag) = 0;
    virtual void CountCounter(int32_t attackKind, int32_t actionKind, const ExchangeRule& rule) = 0;
    virtual void CountHeavyReaction() = 0;

    static bool IsLive(const Hurtbox* h) { return h != nullptr && h->IsLive(); }
};
using UnitPart = Hurtbox;

} // namespace zz::game
