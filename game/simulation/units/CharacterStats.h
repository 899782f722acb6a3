#pragma once
// The numbers of one owned character: 18 stat values, the level, the
// identity pair and the stats' own bonus provider. A unit fighting as the
// character shares this object and writes its effective stats into it, so
// readers take stored values instead of re-evaluating effects. Base values
// come from the character table through a replaceable lookup (tests and the
// preview use their own).
#include <cstdint>
#include <string>
#include <vector>

namespace zz::game
{

enum class StatKind : int32_t
{
    Reserved = 0,
    Attack = 1,
    AttackBonus = 2,
    HealthAdd = 3,
    HealthPercent = 4,
    Stat5 = 5,
    Stat6 = 6,
    Defence = 7,
    DefenceBonus = 8,
    Critical = 9,
    CriticalBonus = 10,
    Evasion = 11,
    EvasionBonus = 12,
    ActionSpeed = 13,
    ActionSpeedBonus = 14,
    Stat15 = 15,
    HealBonus = 16,
    Stat17 = 17,
};
constexpr int32_t kStatCount = 18;
constexpr int32_t kStatUnset = INT32_MIN;
const char* StatKindName(int32_t stat);

// A combinable delegate (stat index) -> percent: every target is called in
// order, the last result counts.
class StatBonusProvider
{
public:
    using Target = int32_t (*)(void* context, int32_t stat);
    StatBonusProvider() = default;
    StatBonusProvider(Target target, void* context) { Add(target, context); }
    void Add(Target target, void* context) { targets_.push_back({target, context}); }
    bool IsEmpty() const { return targets_.empty(); }
    // An empty provider raises the null-reference error.
    int32_t Invoke(int32_t stat) const;

private:
    struct Entry
    {
        Target target;
        void* context;
    };
    std::vector<Entry> targets_;
};

// The stat rules the unit and the stats share.
struct StatRules
{
    // The five stats with a table base and a bonus.
    static bool HasBase(int32_t stat) { return stat == 1 || stat == 7 || stat == 9 || stat == 11 || stat == 13; }
    // Stats 1, 7, 9, 11, 13: ceil(v * (p + 100) / 100) with p the bonus of
    // the next index; other stats give v without calling the provider.
    static int32_t ApplyStatBonus(const StatBonusProvider* provider, int32_t stat, int32_t value);
    // Stat 13 between the data-table constants (the high bound first).
    static int32_t ClampStat(int32_t stat, int32_t value);
};

// What Recompute reads: the unit's effective stats.
class IStatSource
{
public:
    virtual ~IStatSource() = default;
    virtual int32_t GetStat(int32_t stat) = 0;
};

// The character table as the stats see it.
class ICharacterBaseLookup
{
public:
    virtual ~ICharacterBaseLookup() = default;
    virtual int32_t GetBaseStat(int32_t characterId, int32_t stat, int32_t level) = 0;
    // False when the table has no record of the id.
    virtual bool GetRecordKey(int32_t characterId, std::string& key) = 0;
};

class CharacterStats
{
public:
    static constexpr const char* kFallbackKey = "UnknownCharacter";
    static constexpr const char* kDumpSeparator = ": ";

    explicit CharacterStats(int32_t characterId = 0);
    CharacterStats(const CharacterStats&) = delete;
    CharacterStats& operator=(const CharacterStats&) = delete;

    int32_t Get(int32_t stat) const;
    void Set(int32_t stat, int32_t value);
    void Clear(int32_t stat);
    bool IsUnset(int32_t stat) const;
    int32_t GetLevel() const { return level_; }
    void SetLevel(int32_t value) { level_ = value; }
    int32_t GetCharacterId() const { return characterId_; }
    int64_t GetIdentity() const;
    void SetIdentity(int64_t pair);
    void SetSecondNumber(int32_t value) { secondNumber_ = value; }
    int32_t GetSecondNumber() const { return secondNumber_; }
    int32_t GetThirdNumber() const { return thirdNumber_; }

    int32_t GetBase(int32_t stat) const;
    int32_t ComputeStat(int32_t stat) const;
    void Recompute(IStatSource& unit);
    std::string GetRecordKey() const;
    std::string GetDisplayKey() const { return GetRecordKey(); }
    void Dump(int32_t stat, std::string& text, int32_t depth) const;

    const StatBonusProvider& GetBonus() const { return bonus_; }
    StatBonusProvider& GetBonus() { return bonus_; }

    // The lookup every stats object reads; null restores the character table.
    static void SetBaseLookup(ICharacterBaseLookup* lookup);
    static ICharacterBaseLookup& GetBaseLookup();

private:
    static int32_t OwnBonus(void* self, int32_t stat);
    static int32_t CheckedIndex(int32_t stat);

    int32_t values_[kStatCount] = {};
    int32_t level_ = 0;
    int32_t characterId_ = 0;
    int32_t secondNumber_ = 0;
    int32_t thirdNumber_ = 0;
    StatBonusProvider bonus_;
};

} // namespace zz::game
