/*
 * Declares the constants manager together with the lists that generate most of its fields. Each
 * list macro is expanded twice, once here to declare the members and once in ApplyConstants to
 * fill them, so a name, its key and its defaults are written in one place. Data goes from a reader
 * into the three maps and from there into the fields; the fields are plain copies and change only
 * when ApplyConstants runs. Callers reach the single manager through get_Instance, which loads it
 * on first use.
 */
#pragma once
// The game's tunable constants: the raw key/value dictionaries of the
// constants file and the typed fields copied from 88 known keys. Creating
// the manager reads the built-in copy at once, so constants exist before any
// download pass. A read builds fresh dictionaries and swaps them in only when
// the whole file was read, so a bad file keeps the previous constants.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "game/data/RowTableBase.h"
#include "game/simulation/kernel/Fixed.h"

namespace zz::game {

// A forward declaration is enough, as the reader is only passed by reference here.
class GameBinaryReader;

// name, type, key text, default when missing, value before the first apply
#define ZZ_INT_CONSTANTS_A(X)                                                                                          \
    X(FirstBalanceCap, "FirstBalanceCap", 0, 0)                                                                        \
    X(SecondBalanceCap, "SecondBalanceCap", 0, 0)
// The groups are separate so that hand-written fields such as StepDurationTicks can stand between
// them, in the same order in the class and in ApplyConstants. To add a plain integer constant, one
// more line in a group is enough: it creates the member and its lookup.
#define ZZ_INT_CONSTANTS_B(X)                                                                                          \
    X(UiCurveDivisor, "UiCurveDivisor", 0, 0)                                                                          \
    X(UiCurveFactor, "UiCurveFactor", 0, 0)                                                                            \
    X(AreaRadius, "AreaRadius", 0, 0)                                                                                  \
    X(AreaCellSize, "AreaCellSize", 0, 0)
// The last two columns differ for some entries here: PageSize is 16 until the first apply, and 0
// after an apply that finds no such key. SlotCount must stay in a group expanded before the check
// in ApplyConstants.
#define ZZ_INT_CONSTANTS_C(X)                                                                                          \
    X(Kind13Min, "Kind13Min", 0, 0)                                                                                    \
    X(Kind13Max, "Kind13Max", 0, 0)                                                                                    \
    X(ScreenValueA, "ScreenValueA", 0, 1)                                                                              \
    X(RegenInterval, "RegenInterval", 0, 10)                                                                           \
    X(RegenMax, "RegenMax", 0, 2)                                                                                      \
    X(PageSize, "PageSize", 0, 16)                                                                                     \
    X(TeamDivisorA, "TeamDivisorA", 0, 0)                                                                              \
    X(TeamDivisorB, "TeamDivisorB", 0, 0)                                                                              \
    X(UnitValueA, "UnitValueA", 0, 0)                                                                                  \
    X(ModeTimeLimit, "ModeTimeLimit", 0, 0)                                                                            \
    X(SpareIntA, "SpareIntA", 0, 0)                                                                                    \
    X(SpareIntB, "SpareIntB", 0, 0)                                                                                    \
    X(SpareIntC, "SpareIntC", 0, 0)                                                                                    \
    X(SpareIntD, "SpareIntD", 0, 0)                                                                                    \
    X(Preset1ValueA, "Preset1ValueA", 0, 0)                                                                            \
    X(Preset1ValueB, "Preset1ValueB", 0, 0)                                                                            \
    X(Preset1ValueC, "Preset1ValueC", 0, 0)                                                                            \
    X(Preset1ValueD, "Preset1ValueD", 0, 0)                                                                            \
    X(Preset2ValueA, "Preset2ValueA", 0, 0)                                                                            \
    X(Preset2ValueB, "Preset2ValueB", 0, 0)                                                                            \
    X(Preset2ValueC, "Preset2ValueC", 0, 0)                                                                            \
    X(Preset2ValueD, "Preset2ValueD", 0, 0)                                                                            \
    X(Preset3ValueA, "Preset3ValueA", 0, 0)                                                                            \
    X(Preset3ValueB, "Preset3ValueB", 0, 0)                                                                            \
    X(Preset3ValueC, "Preset3ValueC", 0, 0)                                                                            \
    X(Preset3ValueD, "Preset3ValueD", 0, 0)                                                                            \
    X(SpareIntE, "SpareIntE", 0, 0)                                                                                    \
    X(SpareIntF, "SpareIntF", 0, 0)                                                                                    \
    X(SpareIntG, "SpareIntG", 0, 0)                                                                                    \
    X(UnitValueB, "UnitValueB", 0, 0)                                                                                  \
    X(UnitFixedValue, "UnitFixedValue", 0, 0)                                                                          \
    X(SlotCount, "SlotCount", 0, 0)
// PlayCountdownSeconds shows the opposite case: 0 before the first apply, then 300 when the key is
// missing. PriceEKind and PriceEAmount likewise fall back to 6.
#define ZZ_INT_CONSTANTS_D(X)                                                                                          \
    X(ListLimitA, "ListLimitA", 0, 0)                                                                                  \
    X(PriceA, "PriceA", 0, 0)                                                                                          \
    X(PriceB, "PriceB", 0, 0)                                                                                          \
    X(PriceC, "PriceC", 0, 0)                                                                                          \
    X(PriceDKind, "PriceDKind", 0, 0)                                                                                  \
    X(PriceDAmount, "PriceDAmount", 0, 0)                                                                              \
    X(LimitD, "LimitD", 0, 0)                                                                                          \
    X(SpareIntH, "SpareIntH", 0, 0)                                                                                    \
    X(CooldownSeconds, "CooldownSeconds", 0, 0)                                                                        \
    X(CapE, "CapE", 0, 0)                                                                                              \
    X(MatchTimeThreshold, "MatchTimeThreshold", 0, 0)                                                                  \
    X(ValueF, "ValueF", 0, 0)                                                                                          \
    X(ValueG, "ValueG", 0, 0)                                                                                          \
    X(TimedActionValue, "TimedActionValue", 0, 0)                                                                      \
    X(PlayCountdownSeconds, "PlayCountdownSeconds", 300, 0)                                                            \
    X(PriceEKind, "PriceEKind", 6, 0)                                                                                  \
    X(PriceEAmount, "PriceEAmount", 6, 0)
// A group of its own because the pool sizes are applied before it and the arena bounds after it.
#define ZZ_INT_CONSTANTS_E(X)                                                                                          \
    X(SpawnOffset, "SpawnOffset", 16, 0)
// Applied last among the integers, after the arena bounds; each entry has a fallback other than 0
// for files that lack the key.
#define ZZ_INT_CONSTANTS_F(X)                                                                                          \
    X(GrowthPercentA, "GrowthPercentA", 25, 0)                                                                         \
    X(GrowthPercentB, "GrowthPercentB", 5, 0)                                                                          \
    X(GrowthPercentC, "GrowthPercentC", 5, 0)                                                                          \
    X(ValueJ, "ValueJ", 200, 0)                                                                                        \
    X(ValueK, "ValueK", 10, 0)                                                                                         \
    X(ValueL, "ValueL", 20, 0)                                                                                         \
    X(LabelValue1, "LabelValue1", 1, 0)                                                                                \
    X(LabelValue2, "LabelValue2", 1, 0)                                                                                \
    X(LabelValue3, "LabelValue3", 1, 0)                                                                                \
    X(LabelValue4, "LabelValue4", 1, 0)                                                                                \
    X(LabelValue5, "LabelValue5", 1, 0)
// Three columns instead of four: name, key and first value. There is no separate missing default,
// since ApplyConstants passes the current field as the default. If one file sets PoolSize1 to 30
// and the next lacks the key, it stays 30 and does not return to 20.
#define ZZ_POOL_CONSTANTS(X)                                                                                           \
    X(PoolSize1, "PoolSize1", 20)                                                                                      \
    X(PoolSize2, "PoolSize2", 4)                                                                                       \
    X(PoolSize3, "PoolSize3", 4)                                                                                       \
    X(PoolSize4, "PoolSize4", 12)                                                                                      \
    X(PoolSize5, "PoolSize5", 12)                                                                                      \
    X(PoolSize6, "PoolSize6", 8)

// Every data table's warnings: the sink SetWarningSink installs, else
// GameDebug's warning log.
void TableWarning(const std::string& message);
// A table text for a message.
std::string TableTextUtf8(TextView text);

// Holds the raw maps and the typed copies side by side. The overrides of the base class connect it
// to the common table loading, while the static part gives access to the one instance.
class DataTableManager : public DataTableBase
{
public:
    using IntMap = std::unordered_map<std::string, int32_t>;
    using TextMap = std::unordered_map<std::string, std::string>;

    static constexpr int32_t kSecondsPerDay = 86400;
    // The key is appended directly to this text and the next, so both end in a space.
    static constexpr const char* kDuplicateKey = "DataTableManager: duplicate constant key ";
    static constexpr const char* kMissingText = "DataTableManager: missing text constant ";
    static constexpr const char* kSlotCountWarning = "DataTableManager: SlotCount is not 10";
    // Fallback text for PriceEText; using it also logs the missing-text warning.
    static constexpr const char* kPriceETextDefault = "PriceE";
    static constexpr const char* kAdPlacementDefault = "DefaultPlacement";

    // Reads nothing by itself: the maps stay unset and the fields hold their initial values until
    // Load runs, which get_Instance sees to.
    DataTableManager();

    // Created on first use; the slot is set before the built-in copy is read.
    static DataTableManager* get_Instance();
    // The next use builds a fresh manager (the old one leaves the registry).
    static void ResetInstance()
    {
        // Deleting null does nothing, so a reset before the first use is harmless. Pointers
        // obtained earlier from get_Instance must not be used after this.
        delete s_Instance;
        // Without this, get_Instance would hand out the deleted object instead of building a new
        // one.
        s_Instance = nullptr;
    }
    // Values that survive a missing key, such as the pool sizes, also start afresh with the next
    // manager. The warning sink and the panel layout hook are static and remain installed.
    static void Unload() { ResetInstance(); }
    // The singleton (reading the built-in copy when new), then Init.
    static void LoadStatic();
    // The one-time load of a new manager: the built-in copy.
    void Load();

    // Hands ReadConstants to LoadTable under the constants file's name. It does not apply the
    // values itself; OnTableLoaded does that.
    void Init();
    // Reads and applies in one go, so the fields are current when it returns after a successful
    // read.
    void LoadBuiltIn();
    // Clearing means going back to the built-in constants, not emptying the maps, so lookups keep
    // finding values. It does not count as a load in the loads counter.
    void ClearRows() override { LoadBuiltIn(); }
    // The second half of the path begun by Init: the maps are already swapped in, and this copies
    // them into the fields.
    void OnTableLoaded() override { ApplyConstants(); }
    // False means the read failed and neither the maps nor the fields were changed. An exception
    // from a duplicate key passes through to the caller, also before any change.
    bool ReadAndApply(GameBinaryReader& reader);
    // All four lists or nothing: a failed read (false, a duplicate key of
    // lists 2 to 4 raising std::invalid_argument) keeps the previous maps.
    bool ReadConstants(GameBinaryReader& reader);
    // Must run after each successful ReadConstants, or the fields keep showing the earlier file.
    // It can be repeated: it reads the maps without altering them.
    void ApplyConstants();

    // The override's value when it has the key; else the default without a
    // base dictionary; else the base's value or the default.
    int32_t GetIntConstant(std::string_view key, int32_t defaultValue) const;
    // Looks only in the texts of the fourth list, never in the integer maps. A missing key gives a
    // copy of the default and a warning.
    std::string GetStringConstant(std::string_view key, std::string_view defaultValue) const;

    // Warnings go here; null restores GameDebug's warning log.
    static void SetWarningSink(std::function<void(const std::string&)> sink);

// Uses only the name and the initial value; the key and the missing default matter to the
// expansion in ApplyConstants.
#define ZZ_DECLARE_INT(name, key, missing, initial) int32_t name = initial;
    ZZ_INT_CONSTANTS_A(ZZ_DECLARE_INT)
    int32_t StepDurationTicks = 0;
    ZZ_INT_CONSTANTS_B(ZZ_DECLARE_INT)
    int32_t SettingDefaultARaw = 65;
    // Kept in hundredths as read from the file; the getter below does the division.
    int32_t SettingDefaultBRaw = 100;
    ZZ_INT_CONSTANTS_C(ZZ_DECLARE_INT)
    float OffsetScale = 0;
    // The file holds hundredths: 250 becomes 2.5.
    float PeriodSeconds = 0;
    // Both thresholds come from whole numbers in the file, converted with Fixed::FromInt; a
    // missing key gives the conversion of 0.
    Fixed BandThresholdLow;
    Fixed BandThresholdHigh;
    ZZ_INT_CONSTANTS_D(ZZ_DECLARE_INT)
    std::optional<std::string> PriceEText;
    // Both patterns are filled from the same NamePattern key, and each falls back to an empty
    // text. Like the other optional texts they have no value until the first apply and hold one
    // after it.
    std::optional<std::string> NamePatternA;
    std::optional<std::string> NamePatternB;
    // Taken over without scaling; a missing key gives 9999.
    int32_t ThresholdH = 0;
    // The file holds thousandths: the fallback of 5000 becomes 5.0 here, and the 9999 of the next
    // field becomes 9.999.
    float DelaySecondsH = 0;
    float TimeThresholdH = 0;
// The initial value doubles as the fallback on the first apply, because the field is passed as its
// own default.
#define ZZ_DECLARE_POOL(name, key, initial) int32_t name = initial;
    ZZ_POOL_CONSTANTS(ZZ_DECLARE_POOL)
#undef ZZ_DECLARE_POOL
    ZZ_INT_CONSTANTS_E(ZZ_DECLARE_INT)
    Fixed ArenaMinX;
    // One unit less than the file's number, as ArenaMinX is one more: 800 is stored as 799.
    Fixed ArenaMaxX;
    ZZ_INT_CONSTANTS_F(ZZ_DECLARE_INT)
#undef ZZ_DECLARE_INT
    std::optional<std::string> AdPlacementName;

    // Gives 0.65 before the first apply, from the raw 65; a file without the key makes it 0.
    float get_SettingDefaultA() const { return static_cast<float>(SettingDefaultARaw) / 100.0f; }
    // Gives 1.0 before the first apply, and 0 once a file without the key has been applied.
    float get_SettingDefaultB() const { return static_cast<float>(SettingDefaultBRaw) / 100.0f; }
    static int32_t get_SecondsPerDay() { return kSecondsPerDay; }

    // The base (first list), the overrides (second and third) and the texts.
    std::optional<IntMap> overrides;
    // Consulted after the overrides, so a key in both maps gives the override's value.
    // ReadConstants sets the three maps together; without a successful read they have no value,
    // which the getters treat as finding nothing.
    std::optional<IntMap> constants;
    // Keys and values are UTF-8, converted from the table's own text while reading.
    std::optional<TextMap> texts;
    // Counts calls of Load only; reads through Init, LoadBuiltIn or ClearRows leave it alone.
    int32_t loads = 0;
    // Goes up at the start of each ApplyConstants, so a change tells that the fields were filled
    // again.
    int32_t applies = 0;
    // The panel layout's refresh between the price text and the patterns.
    static inline std::function<void()> s_PanelLayoutRefresh;
    // Owns the manager: get_Instance creates it with new and ResetInstance deletes it.
    static inline DataTableManager* s_Instance = nullptr;
    // The reads themselves use kFileText, the same name as UTF-16 text, so the two spellings have
    // to be changed together.
    static constexpr const char* kFileName = "ConstantData";
};

} // namespace zz::game
