#include "game/simulation/presentation/HitVisuals.h"

#include <cstdlib>
#include <vector>

#include "engine-api/CommonClasses.h"
#include "engine-api/Resources.h"
#include "engine-api/TypedObjects.h"

#include "game/flow/GameDebug.h"
#include "game/scene/HitRecord.h"
#include "game/simulation/presentation/EffectSpawners.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{

HitVisualsTable& HitVisualsTable::Instance()
{
    static HitVisualsTable table;
    return table;
}

void HitVisualsTable::Add(const std::string& baseName, const std::string& hitKey, HitVisualsRecord record)
{
    rows[{baseName, hitKey}] = std::move(record);
}

void HitVisualsTable::ReadResourceOnce()
{
    if (resourceRead)
        return;
    resourceRead = true;
    if (loadText == nullptr)
        return;
    if (std::optional<std::string> text = loadText(kResourcePath))
        Load(*text);
}

const HitVisualsRecord* HitVisualsTable::Lookup(const std::string& baseName, const std::string& hitKey)
{
    ReadResourceOnce();
    auto it = rows.find({baseName, hitKey});
    return it != rows.end() ? &it->second : nullptr;
}

int32_t HitVisualsTable::Load(std::string_view text)
{
    int32_t read = 0;
    int32_t lineNumber = 0;
    while (!text.empty())
    {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        std::vector<std::string> fields;
        for (size_t start = 0;;)
        {
            size_t tab = line.find('\t', start);
            fields.emplace_back(
                line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (tab == std::string_view::npos)
                break;
            start = tab + 1;
        }
        if (fields.size() != 5 || fields[0].empty())
        {
            GameDebug::LogWarning((kBadLineWarning + std::to_string(lineNumber)).c_str());
            continue;
        }
        Add(fields[0], fields[1], HitVisualsRecord{fields[2], fields[3], fields[4]});
        ++read;
    }
    return read;
}

namespace
{
std::optional<std::string> ReadTextResource(const std::string& path)
{
    ZazavEngine::Object* asset = ZazavEngine::Resources::Load(script::StringNew(path.c_str()),
                                                              engine_api::TypeOfArgument<ZazavEngine::TextAsset>());
    auto* text = engine_api::CastTo<ZazavEngine::TextAsset>(asset);
    if (text == nullptr)
        return std::nullopt;
    char* c = script::StringToCString(text->get_text());
    std::string out = c != nullptr ? c : "";
    std::free(c);
    return out;
}

ICuePlayer g_SilentCues;
ICuePlayer* g_CuePlayer = &g_SilentCues;
} // namespace

ICuePlayer& ICuePlayer::Get()
{
    return *g_CuePlayer;
}

void ICuePlayer::Install(ICuePlayer* player)
{
    g_CuePlayer = player != nullptr ? player : &g_SilentCues;
}

void HitVisualsTable::InstallResourceRead()
{
    loadText = &ReadTextResource;
}

std::string HitVisuals::KeyOf(const HitRecord& hit)
{
    std::string key;
    key.reserve(hit.GetFirstName().size());
    for (char16_t c : hit.GetFirstName())
        key.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return key;
}

void HitVisuals::Play(Unit& unit)
{
    UnitHitReceiver* receiver = unit.GetHitReceiver();
    const HitRecord* hit = receiver != nullptr ? receiver->GetCurrentHit() : nullptr;
    if (hit == nullptr)
        return;
    const HitVisualsRecord* entry = HitVisualsTable::Instance().Lookup(unit.GetBaseName(), KeyOf(*hit));
    if (entry == nullptr)
        return;
    if (auto* a = dynamic_cast<EffectSpawnerA*>(unit.GetEffectSpawnerA()))
        a->Spawn(entry->effectName, entry->attachName, false, false, false, 0, 0, 0);
    if (auto* b = dynamic_cast<EffectSpawnerB*>(unit.GetEffectSpawnerB()))
        b->Spawn(entry->effectName, entry->attachName, kSpawnerBValue, 0, 0, 0);
    ICuePlayer::Get().PlayAt(entry->cueName, unit.get_transform());
}

} // namespace zz::game
