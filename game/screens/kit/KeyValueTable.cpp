/*
 * Reads name and value pairs once and answers lookups from memory. GetKeyValueTable makes the
 * instance, whose constructor calls Load; Load goes on to LoadFile only while entries is unset and
 * the application plays, and LoadFile hands the reader to ReadEntries. A complete read ends in
 * CacheColors, which parses six named values for GetColor. A lookup that finds entries unset tries
 * the load again, and an unknown name gives the default value.
 */
#include "game/screens/kit/KeyValueTable.h"

#include <exception>

#include "engine-api/Application.h"
#include "engine-api/Debug.h"
#include "game/data/tables/TableFileLoader.h"
#include "game/network/encoding/GameBinary.h"
#include "ui-toolkit/KiteText.h"

namespace zz::game
{
using ZazavEngine::Color;

namespace
{
bool Playing() { return KeyValueTable::isPlaying ? KeyValueTable::isPlaying() : ZazavEngine::Application::get_isPlaying(); }
} // namespace

KeyValueTable::KeyValueTable()
{
    s_Instance = this;
    Load();
}

KeyValueTable* KeyValueTable::GetKeyValueTable()
{
    if (s_Instance == nullptr)
        CreateInstance();
    return s_Instance;
}

void KeyValueTable::CreateInstance()
{
    if (s_Instance != nullptr)
        return;
    auto* table = new KeyValueTable();
    s_Instance = table;
    // Does nothing when the constructor's load has set entries; otherwise it is a second try.
    table->Load();
}

// Clears both hooks too, so a test sets isPlaying and warn after this call, not before.
void KeyValueTable::ResetForTests()
{
    delete s_Instance;
    s_Instance = nullptr;
    isPlaying = nullptr;
    warn = nullptr;
}

bool KeyValueTable::Load()
{
    if (!entries && Playing())
        LoadFile();
    return true;
}

bool KeyValueTable::LoadFile()
{
    return TableFileLoader::LoadFromResources(Text(kResourceName),
                                              [this](GameBinaryReader& reader) { return ReadEntries(reader); });
}

bool KeyValueTable::ReadEntries(GameBinaryReader& reader)
{
    // Set before reading: a failure keeps the whole pairs read so far, and Load, seeing entries
    // set, does not read the file again.
    entries.emplace();
    try
    {
        const uint16_t count = reader.ReadUInt16();
        for (uint16_t i = 0; i < count; ++i)
        {
            Entry e;
            reader.ReadString(e.first);
            reader.ReadString(e.second);
            entries->push_back(std::move(e));
        }
    }
    catch (const std::exception&)
    {
        // A count beyond the data, a cut string or no bytes at all.
        if (warn)
            warn(kReadWarning);
        else
            ZazavEngine::Debug::LogWarning(script::StringNew(kReadWarning));
        return false;
    }
    // Runs only with entries set; otherwise GetValue would call Load from inside the load.
    CacheColors();
    return true;
}

const std::optional<std::vector<KeyValueTable::Entry>>& KeyValueTable::GetEntries()
{
    if (!entries)
        Load();
    return entries;
}

Text KeyValueTable::GetValue(const Text& name)
{
    if (!entries)
        Load();
    if (!entries)
        return kDefaultValue;
    // A linear search in file order, so the first of two equal names wins.
    for (const Entry& e : *entries)
        if (e.first == name)
            return e.second;
    return kDefaultValue;
}

Color KeyValueTable::ParseValue(const Text& value) { return zz::ui::KiteText::ParseColor(value, 0); }

Color KeyValueTable::GetParsed(const Text& name) { return ParseValue(GetValue(name)); }

void KeyValueTable::CacheColors()
{
    colors.emplace(6);
    for (int32_t i = 0; i < 3; ++i)
    {
        // Bright colours take slots 0 to 2 and dim ones 3 to 5: TeamColorDim1 lands in slot 4.
        const Text digit(1, char16_t(u'0' + i));
        (*colors)[size_t(i)] = GetParsed(Text(kBrightPrefix) + digit);
        (*colors)[size_t(i) + 3] = GetParsed(Text(kDimPrefix) + digit);
    }
}

Color KeyValueTable::GetColor(int32_t index, bool bright)
{
    // Index 3 is white without a lookup; GetColorIndexForKind gives it for kinds it does not list.
    if (index == 3)
        return Color{1, 1, 1, 1};
    const int32_t slot = bright ? index : index + 3;
    // No cache (a file cut short) or a slot outside the six: the default colour.
    if (!colors || slot < 0 || slot >= int32_t(colors->size()))
        return ParseValue(kDefaultValue);
    return (*colors)[size_t(slot)];
}

int32_t KeyValueTable::GetColorIndexForKind(int32_t kind)
{
    switch (kind)
    {
    case 1: return 2;
    case 2: return 1;
    case 3:
    case 4:
    case 5:
    case 6: return 0;
    default: return 3;
    }
}
} // namespace zz::game
