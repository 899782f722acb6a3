#include "game/scene/PassiveEffect.h"

#include <limits>

#include "game/data/records/TableRecords.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/SimRandom.h"

namespace zz::game
{

PassiveEffect::PassiveEffect(const PassiveRecord* record) : data(record)
{
    if (record == nullptr)
        throw ArgumentNullError("PassiveEffect: no passive record");
    int32_t duration = record->get_Duration();
    if (duration < 0)
    {
        endless = true;
        cooldownLength = 0;
    }
    else
        cooldownLength = GameTime::FixedSecondsToTicks(Fixed::FromRaw(duration));
}

int32_t PassiveEffect::GetKind() const
{
    return data->get_TriggerKind();
}

int32_t PassiveEffect::GetEventSubtype() const
{
    return data->get_TriggerValue();
}

int32_t PassiveEffect::GetParameter() const
{
    return data->get_Threshold();
}

const Text& PassiveEffect::GetKeyText() const
{
    return data->get_Key();
}

int32_t PassiveEffect::GetChance() const
{
    return data->get_Chance();
}

bool PassiveEffect::IsPersistent() const
{
    int32_t kind = GetKind();
    return data->get_FlagA() || kind == 0 || kind == 1 || kind == 2;
}

void PassiveEffect::Evaluate(int32_t met, IPassiveParty* owner, IPassiveParty* other)
{
    bool holds = (met & 1) != 0;
    if (IsPersistent())
    {
        if (applied)
        {
            if (!holds)
                RemoveSustained();
        }
        else if (holds)
            Fire(owner, other);
        return;
    }
    if (cooldown > 0 || !holds)
        return;
    Fire(owner, other);
}

void PassiveEffect::Fire(IPassiveParty* owner, IPassiveParty* other)
{
    if (IsPersistent())
    {
        ApplySustained(owner, other);
        return;
    }
    applied = false;
    targets.clear();
    source = nullptr;
    cooldown = endless ? std::numeric_limits<int32_t>::max() : cooldownLength;
    int64_t roll = SimRandomSource::Range(0, 100);
    if (roll < GetChance())
        ApplyOnce(owner, other);
}

void PassiveEffect::ApplySustained(IPassiveParty* owner, IPassiveParty*)
{
    applied = true;
    source = owner;
}

void PassiveEffect::RemoveSustained()
{
    applied = false;
    targets.clear();
    source = nullptr;
}

void PassiveEffect::ApplyOnce(IPassiveParty*, IPassiveParty*) {}

} // namespace zz::game
