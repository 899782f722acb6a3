#pragma once
// PassiveEffect (alias AreaEffect): one passive rule of a unit, built from
// its passive record. A sustained rule stays on while its condition holds;
// a one-shot rule fires when its condition holds and its cooldown is over,
// then waits its cooldown (forever when the duration is negative). Its
// effect's target selection, applying and removing come with the status
// effects: here they are hooks that keep the rule's own fields right.
#include <cstdint>
#include <string>
#include <vector>

#include "game/network/encoding/KernelText.h"

namespace zz::game
{

class PassiveRecord;
// The rule's record; its trigger values are TriggerValue and Threshold.
using AreaEffectRecord = PassiveRecord;

// A unit as the passive rules see it. The units answer it; suites fake it.
class IPassiveParty
{
public:
    // Whether the unit has a character record, and its category value.
    virtual bool HasCharacterRecord() const { return false; }
    virtual int32_t GetCategoryValue() const { return 0; }
    // The linked key of the unit's record, or null without one.
    virtual const Text* GetLinkedKey() const { return nullptr; }
    virtual bool IsLive() const { return true; }
    // The party's id in the simulation's object table, -1 when it is none
    // (the rules' snapshot writes their parties by id on every tick).
    virtual int16_t GetPartyObjectId() const { return -1; }

protected:
    ~IPassiveParty() = default;
};

// The unit side of a rule's effect: target selection and putting the
// status effect on a unit or taking it off. The fighters install these;
// without them a rule selects nobody.
struct AreaEffectHooks
{
    static inline std::vector<IPassiveParty*> (*selectTargets)(IPassiveParty* owner, IPassiveParty* other,
                                                                int32_t sideSelector, int32_t scopeSelector,
                                                                int32_t selectorExtra) = nullptr;
    static inline void (*applyEffect)(IPassiveParty* target, const Text& effectKey, IPassiveParty* source,
                                      const Text& label) = nullptr;
    static inline void (*removeEffect)(IPassiveParty* target, const Text& effectKey) = nullptr;
};

class PassiveEffect
{
public:
    static constexpr int32_t kKindCount = 17;

    explicit PassiveEffect(const PassiveRecord* data);
    virtual ~PassiveEffect() = default;

    const PassiveRecord* GetData() const { return data; }
    void SetData(const PassiveRecord* record) { data = record; }
    bool IsActive() const { return applied; }
    bool IsPersistent() const;
    bool IsSustained() const { return IsPersistent(); }
    bool IsReady() const { return cooldown <= 0; }
    void TickCooldown()
    {
        if (cooldown > 0)
            --cooldown;
    }
    int32_t GetKind() const;
    int32_t GetEventSubtype() const;
    int32_t GetParameter() const;
    int32_t triggerParamA() const { return GetEventSubtype(); }
    int32_t triggerParamB() const { return GetParameter(); }
    const Text& GetKeyText() const;
    int32_t GetChance() const;

    // The rule step: only the lowest bit of met counts.
    void Evaluate(int32_t met, IPassiveParty* owner, IPassiveParty* other);
    // A sustained rule switches on; a one-shot rule enters its cooldown and
    // rolls 0..99 against its chance.
    void Fire(IPassiveParty* owner, IPassiveParty* other);

    // Hooks of the status effects: the effect on the selected targets, and
    // off again. Sustained: ApplySustained, then RemoveSustained.
    virtual void ApplySustained(IPassiveParty* owner, IPassiveParty* other);
    virtual void RemoveSustained();
    virtual void ApplyOnce(IPassiveParty* owner, IPassiveParty* other);

    // Persistent rules: a unit joining or leaving the held effect.
    void AddTarget(IPassiveParty* unit);
    void RemoveTarget(IPassiveParty* unit);
    // Takes a persistent rule's effect off every affected unit.
    void End();
    void EndAndReset()
    {
        End();
        cooldown = 0;
    }
    const std::vector<IPassiveParty*>& GetAffected() const { return targets; }
    // The record's selection arguments and status effect.
    int32_t sideSelector() const;
    int32_t scopeSelector() const;
    int32_t selectorExtra() const;
    const Text& effectKey() const;

    const PassiveRecord* data;
    int32_t cooldown = 0;
    int32_t cooldownLength = 0;
    bool endless = false;
    bool applied = false;
    // The units holding a persistent rule's effect (affected).
    std::vector<IPassiveParty*> targets;
    IPassiveParty* source = nullptr;
};
using AreaEffect = PassiveEffect;

} // namespace zz::game
