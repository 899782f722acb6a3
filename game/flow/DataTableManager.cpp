/*
 * Reads the constants file into three maps and copies known keys from them into typed fields. The
 * built-in copy goes through ReadAndApply, which does both steps at once; Init only reads, and the
 * copying then belongs to OnTableLoaded. ReadConstants works on fresh maps, and ApplyConstants
 * reaches the stored ones through the two getters, so the precedence between lists lives in
 * GetIntConstant alone. Warnings from here leave through TableWarning.
 */
#include "game/flow/DataTableManager.h"

#include <stdexcept>

#include "game/data/TextUtf.h"
#include "game/data/records/TableRecords.h"
#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/GameBinary.h"

namespace zz::game {
namespace {

// A static inside a function is built on first use, so a warning raised during another file's
// static initialisation still finds a valid, empty sink.
std::function<void(const std::string&)>& WarningSink() {
    static std::function<void(const std::string&)> sink;
    return sink;
}

void Warn(const std::string& message) { TableWarning(message); }

} // namespace

void TableWarning(const std::string& message) {
    if (WarningSink()) {
        WarningSink()(message);
    } else {
        GameDebug::LogWarning(message.c_str());
    }
}

std::string TableTextUtf8(TextView text) { return ToUtf8(text); }

namespace {
// Emplace leaves an existing entry alone and reports it, so a repeated key is detected before
// anything is overwritten.
template <class Map, class V> void AddOrThrow(Map& map, const std::string& key, V value, const char* list) {
    if (!map.emplace(key, std::move(value)).second)
        throw std::invalid_argument(std::string("DataTableManager: key ") + key + " is repeated in " + list);
}

const Text kFileText(u"ConstantData");

} // namespace

void DataTableManager::SetWarningSink(std::function<void(const std::string&)> sink) { WarningSink() = std::move(sink); }

DataTableManager::DataTableManager() = default;

DataTableManager* DataTableManager::get_Instance()
{
    if (s_Instance == nullptr)
    {
        // Stored before Load, because loading applies the constants and runs the panel layout
        // hook; a call to get_Instance from there gets this object instead of building another.
        s_Instance = new DataTableManager();
        s_Instance->Load();
    }
    return s_Instance;
}

void DataTableManager::LoadStatic()
{
    get_Instance()->Init();
}

void DataTableManager::Load()
{
    ++loads;
    LoadBuiltIn();
}

void DataTableManager::Init()
{
    LoadTable(kFileText, [this](GameBinaryReader& r) { return ReadConstants(r); });
}

void DataTableManager::LoadBuiltIn()
{
    TableFiles::ReadBuiltIn(kFileText, [this](GameBinaryReader& r) { return ReadAndApply(r); });
}

bool DataTableManager::ReadAndApply(GameBinaryReader& reader)
{
    // On a failed read the typed fields are left alone too, so they stay in step with the maps.
    if (!ReadConstants(reader))
        return false;
    ApplyConstants();
    return true;
}

bool DataTableManager::ReadConstants(GameBinaryReader& reader)
{
    // The four lists are read one after another from the same reader, so their order here must
    // match the order in the file.
    ConstantRecordList base;
    if (!base.Read(reader))
        return false;
    IntMap freshBase;
    for (const ConstantRecord& row : base.get_Rows())
    {
        // Rows without a key are dropped silently, and only in this first list.
        if (row.get_Key().empty())
            continue;
        std::string key = ToUtf8(row.get_Key());
        // The first row of a key wins.
        if (!freshBase.emplace(key, row.get_Value()).second)
            Warn(kDuplicateKey + key);
    }
    ConstantOverrideRecordList second;
    if (!second.Read(reader))
        return false;
    IntMap freshOverrides;
    for (const ConstantOverrideRecord& row : second.get_Rows())
        AddOrThrow(freshOverrides, ToUtf8(row.get_Key()), row.get_Value(), "ConstantOverrideRecordList");
    ExtraConstantRecordList third;
    if (!third.Read(reader))
        return false;
    // Goes into the same map as the second list, so a key present in both lists also raises the
    // exception, with this list's name in the message.
    for (const ExtraConstantRecord& row : third.get_Rows())
        AddOrThrow(freshOverrides, ToUtf8(row.get_Key()), row.get_Value(), "ExtraConstantRecordList");
    StringConstantRecordList fourth;
    if (!fourth.Read(reader))
        return false;
    TextMap freshTexts;
    for (const StringConstantRecord& row : fourth.get_Rows())
        AddOrThrow(freshTexts, ToUtf8(row.get_Key()), ToUtf8(row.get_Value()), "StringConstantRecordList");
    // Reached only when all four lists were read without a failure or exception; an earlier
    // assignment would mix new and old maps after a bad file.
    constants = std::move(freshBase);
    overrides = std::move(freshOverrides);
    texts = std::move(freshTexts);
    return true;
}

int32_t DataTableManager::GetIntConstant(std::string_view key, int32_t defaultValue) const
{
    std::string k(key);
    if (overrides)
    {
        auto it = overrides->find(k);
        if (it != overrides->end())
            return it->second;
    }
    if (!constants)
        return defaultValue;
    // A stored 0 is a value like any other and is returned as such; the default is only for a key
    // that is absent.
    auto it = constants->find(k);
    return it != constants->end() ? it->second : defaultValue;
}

std::string DataTableManager::GetStringConstant(std::string_view key, std::string_view defaultValue) const
{
    if (texts)
    {
        auto it = texts->find(std::string(key));
        if (it != texts->end())
            return it->second;
    }
    // Reached both when no texts were ever read and when the key is absent. Integer lookups fall
    // back without a warning.
    Warn(kMissingText + std::string(key));
    return std::string(defaultValue);
}

// Refreshes the typed fields from the current maps. StepDuration is multiplied before it is
// divided by 100, so 50 gives half of TicksPerSecond instead of being cut to 0.
void DataTableManager::ApplyConstants()
{
    ++applies;
#define ZZ_APPLY_INT(name, key, missing, initial) name = GetIntConstant(key, missing);
    ZZ_INT_CONSTANTS_A(ZZ_APPLY_INT)
    // Hundredths of a second to ticks, in 32-bit arithmetic.
    StepDurationTicks = static_cast<int32_t>(static_cast<uint32_t>(GetIntConstant("StepDuration", 0)) *
                                             static_cast<uint32_t>(GameTime::TicksPerSecond)) /
                        100;
    ZZ_INT_CONSTANTS_B(ZZ_APPLY_INT)
    SettingDefaultARaw = GetIntConstant("SettingDefaultA", 0);
    SettingDefaultBRaw = GetIntConstant("SettingDefaultB", 0);
    // SlotCount is assigned in this group, so the check after it sees the new value. Another count
    // than 10 is reported but kept.
    ZZ_INT_CONSTANTS_C(ZZ_APPLY_INT)
    if (SlotCount != 10)
        Warn(kSlotCountWarning);
    OffsetScale = static_cast<float>(GetIntConstant("OffsetScale", 0)) / 100.0f;
    PeriodSeconds = static_cast<float>(GetIntConstant("PeriodSeconds", 0)) / 100.0f;
    BandThresholdLow = Fixed::FromInt(GetIntConstant("BandThresholdLow", 0));
    BandThresholdHigh = Fixed::FromInt(GetIntConstant("BandThresholdHigh", 0));
    ZZ_INT_CONSTANTS_D(ZZ_APPLY_INT)
    PriceEText = GetStringConstant("PriceEText", kPriceETextDefault);
    // The hook sees the constants above already updated, while those below, such as the pool sizes
    // and arena bounds, still hold their earlier values.
    if (s_PanelLayoutRefresh)
        s_PanelLayoutRefresh();
    NamePatternA = GetStringConstant("NamePattern", "");
    NamePatternB = GetStringConstant("NamePattern", "");
    ThresholdH = GetIntConstant("ThresholdH", 9999);
    DelaySecondsH = static_cast<float>(GetIntConstant("DelaySecondsH", 5000)) / 1000.0f;
    TimeThresholdH = static_cast<float>(GetIntConstant("TimeThresholdH", 9999)) / 1000.0f;
// The field itself is the default, so a missing key keeps the current size instead of resetting
// it.
#define ZZ_APPLY_POOL(name, key, initial) name = GetIntConstant(key, name);
    ZZ_POOL_CONSTANTS(ZZ_APPLY_POOL)
#undef ZZ_APPLY_POOL
    ZZ_INT_CONSTANTS_E(ZZ_APPLY_INT)
    ArenaMinX = Fixed::Add(Fixed::FromInt(GetIntConstant("ArenaMinX", -600)), Fixed::FromInt(1));
    // Both bounds are moved inwards by one unit: without keys the arena runs from -599 to 799.
    ArenaMaxX = Fixed::Subtract(Fixed::FromInt(GetIntConstant("ArenaMaxX", 800)), Fixed::FromInt(1));
    ZZ_INT_CONSTANTS_F(ZZ_APPLY_INT)
#undef ZZ_APPLY_INT
    AdPlacementName = GetStringConstant("AdPlacementName", kAdPlacementDefault);
}

} // namespace zz::game
