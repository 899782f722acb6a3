/*
 * Turns a character id into its stat numbers and keeps the values a unit writes back. A base value
 * comes from the current lookup, gains the bonus percent and is clamped; ComputeStat runs that
 * chain for the character alone, while Recompute copies the results of an IStatSource into the
 * stored array. One lookup pointer serves all stats objects, so replacing it changes base values
 * and record keys for every one at once. Stored values do not follow such a change until Recompute
 * or Set writes them.
 */
#include "game/simulation/units/CharacterStats.h"

#include "game/data/TextUtf.h"
#include "game/flow/DataTableManager.h"
#include "game/flow/TableAccess.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/shared/TextWriter.h"
#include "game/simulation/kernel/FixedMath.h"

namespace zz::game
{
namespace
{
// Indexed by stat number, so the order must match StatKind and the entries must stay in step with
// kStatCount.
const char* const kStatNames[kStatCount] = {
    "Reserved", "Attack", "AttackBonus", "HealthAdd", "HealthPercent", "Stat5", "Stat6", "Defence", "DefenceBonus",
    "Critical", "CriticalBonus", "Evasion", "EvasionBonus", "ActionSpeed", "ActionSpeedBonus", "Stat15", "HealBonus",
    "Stat17"};

// The character table's base values and record keys.
class TableBaseLookup final : public ICharacterBaseLookup
{
public:
    int32_t GetBaseStat(int32_t characterId, int32_t stat, int32_t level) override;
    bool GetRecordKey(int32_t characterId, std::string& key) override
    {
        const UnitRecord* record = CharacterTable::get_Instance()->Get(characterId);
        if (record == nullptr) return false;
        key = ToUtf8(record->get_Key());
        return true;
    }
};

int32_t TableBaseLookup::GetBaseStat(int32_t characterId, int32_t stat, int32_t level)
{
    // The level does not change the base.
    (void)level;
    return CharacterTable::get_Instance()->GetBaseStat(characterId, stat);
}

TableBaseLookup s_TableLookup;
// Held without ownership: a replacement lookup must outlive its use here.
ICharacterBaseLookup* s_Lookup = &s_TableLookup;
} // namespace

const char* StatKindName(int32_t stat)
{
    return stat >= 0 && stat < kStatCount ? kStatNames[stat] : "Unknown";
}

int32_t StatBonusProvider::Invoke(int32_t stat) const
{
    if (targets_.empty()) throw NullReferenceError("StatBonusProvider: no bonus provider");
    int32_t result = 0;
    for (const Entry& e : targets_) result = e.target(e.context, stat);
    return result;
}

int32_t StatRules::ApplyStatBonus(const StatBonusProvider* provider, int32_t stat, int32_t value)
{
    // This test comes before the null check, so a null provider raises an error only for the five
    // stats with a base.
    if (!HasBase(stat)) return value;
    if (provider == nullptr) throw NullReferenceError("StatRules.ApplyStatBonus: no bonus provider");
    // The bonus sits one index above its stat: Defence (7) asks the provider for 8.
    int32_t percent = provider->Invoke(stat + 1);
    // 32-bit wrap as the simulation's integers do.
    uint32_t product = static_cast<uint32_t>(value) * static_cast<uint32_t>(percent + 100u);
    // Adding 99 before the truncating division rounds a positive product up: 101 with 10 percent
    // gives 11110, then 11209, then 112.
    int32_t scaled = static_cast<int32_t>(product + 99u);
    return scaled / 100;
}

int32_t StatRules::ClampStat(int32_t stat, int32_t value)
{
    if (stat != 13) return value;
    const DataTableManager* constants = DataTableManager::get_Instance();
    return IntMath::Clamp(value, constants->Kind13Min, constants->Kind13Max);
}

// The provider keeps this object's address as its context, which fits a class that cannot be
// copied.
CharacterStats::CharacterStats(int32_t characterId) : characterId_(characterId), bonus_(&CharacterStats::OwnBonus, this)
{
}

// Zero percent leaves a value as it is: 250 becomes 25000, then 25099, and divides back to 250.
int32_t CharacterStats::OwnBonus(void*, int32_t)
{
    return 0;
}

int32_t CharacterStats::CheckedIndex(int32_t stat)
{
    if (stat < 0 || stat >= kStatCount) throw IndexOutOfRangeError("CharacterStats: stat index outside 0..17");
    return stat;
}

int32_t CharacterStats::Get(int32_t stat) const
{
    return values_[CheckedIndex(stat)];
}

void CharacterStats::Set(int32_t stat, int32_t value)
{
    values_[CheckedIndex(stat)] = value;
}

void CharacterStats::Clear(int32_t stat)
{
    // The marker differs from zero, so a new object, whose values start at zero, does not count as
    // unset.
    values_[CheckedIndex(stat)] = kStatUnset;
}

bool CharacterStats::IsUnset(int32_t stat) const
{
    return values_[CheckedIndex(stat)] == kStatUnset;
}

int64_t CharacterStats::GetIdentity() const
{
    // The second number fills the high half. Going through uint32_t stops a negative id from
    // spreading its sign bits into it: id -1 with second number 2 gives 0x00000002FFFFFFFF.
    return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(secondNumber_)) << 32) |
                                static_cast<uint32_t>(characterId_));
}

void CharacterStats::SetIdentity(int64_t pair)
{
    characterId_ = static_cast<int32_t>(static_cast<uint32_t>(pair));
    secondNumber_ = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(pair) >> 32));
}

int32_t CharacterStats::GetBase(int32_t stat) const
{
    if (!StatRules::HasBase(stat)) return 0;
    return s_Lookup->GetBaseStat(characterId_, stat, level_);
}

int32_t CharacterStats::ComputeStat(int32_t stat) const
{
    return StatRules::ClampStat(stat, StatRules::ApplyStatBonus(&bonus_, stat, GetBase(stat)));
}

void CharacterStats::Recompute(IStatSource& unit)
{
    // A Unit computes from GetBase, not from these stored values, so overwriting them during the
    // loop does not feed back into later stats.
    for (int32_t i = 0; i < kStatCount; ++i) values_[i] = unit.GetStat(i);
}

std::string CharacterStats::GetRecordKey() const
{
    std::string key;
    if (!s_Lookup->GetRecordKey(characterId_, key)) return kFallbackKey;
    return key;
}

void CharacterStats::Dump(int32_t stat, std::string& text, int32_t depth) const
{
    int32_t base = GetBase(stat);
    text += StringUtil::Indent(depth);
    text += StatKindName(stat);
    text += kDumpSeparator;
    text += std::to_string(base);
    int32_t stored = Get(stat);
    // The stored value is added only when it differs: base 100 and stored 120 print as "Attack:
    // 100 (now 120)".
    if (stored != base)
    {
        text += " (now ";
        text += std::to_string(stored);
        text += ")";
    }
    text += "\n";
}

void CharacterStats::SetBaseLookup(ICharacterBaseLookup* lookup)
{
    s_Lookup = lookup != nullptr ? lookup : &s_TableLookup;
}

ICharacterBaseLookup& CharacterStats::GetBaseLookup()
{
    return *s_Lookup;
}

} // namespace zz::game
