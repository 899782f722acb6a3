/*
 * Maps a pair of fighter base name and hit key to an effect, an attach point and a cue, and plays
 * them for a unit's current hit. The table fills itself from its text resource on the first lookup
 * or name listing. Play builds the key, finds the row and hands it to the unit's spawners, then to
 * the cue player; a hit without a row shows nothing. The installed cue player is one process-wide
 * pointer, and a silent default stands in so that it is never null.
 */
#include "game/simulation/presentation/HitVisuals.h"

#include <algorithm>
#include <vector>

#include "game/flow/GameDebug.h"
#include "game/scene/HitRecord.h"
#include "game/shared/TabRows.h"
#include "game/simulation/presentation/EffectSpawners.h"
#include "game/simulation/presentation/UnitVfx.h"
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
    // Set before the load, so a missing loader or resource is not tried again on each hit; Clear
    // resets it. A resource row replaces one added earlier for the same pair.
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
    // Points into the map: adding other rows leaves it valid, Clear does not.
    return it != rows.end() ? &it->second : nullptr;
}

int32_t HitVisualsTable::Load(std::string_view text)
{
    int32_t read = 0;
    ForEachTabRow(text, [&](int32_t lineNumber, const std::vector<std::string_view>& fields) {
        if (fields.size() != 5 || fields[0].empty())
        {
            GameDebug::LogWarning((kBadLineWarning + std::to_string(lineNumber)).c_str());
            return;
        }
        Add(std::string(fields[0]), std::string(fields[1]),
            HitVisualsRecord{std::string(fields[2]), std::string(fields[3]), std::string(fields[4])});
        ++read;
    });
    return read;
}

namespace
{
ICuePlayer g_SilentCues;
ICuePlayer* g_CuePlayer = &g_SilentCues;
} // namespace

ICuePlayer& ICuePlayer::Get()
{
    return *g_CuePlayer;
}

void ICuePlayer::Install(ICuePlayer* player)
{
    // The one refused last: warned about once until the next change.
    static ICuePlayer* refused = nullptr;
    // Null and the first player go through. Installing the present player again is silent; a
    // different one is refused.
    if (player == nullptr || g_CuePlayer == &g_SilentCues)
    {
        g_CuePlayer = player != nullptr ? player : &g_SilentCues;
        refused = nullptr;
    }
    else if (g_CuePlayer != player && refused != player)
    {
        refused = player;
        GameDebug::LogWarning(kSecondInstallWarning);
    }
}

std::vector<std::string> HitVisualsTable::EffectNames()
{
    ReadResourceOnce();
    std::vector<std::string> names;
    for (const auto& [pair, record] : rows)
        if (!record.effectName.empty())
            names.push_back(record.effectName);
    // unique drops only equal neighbours, so the sort has to come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

void HitVisualsTable::InstallResourceRead()
{
    loadText = &ReadTextResource;
}

std::string HitVisuals::KeyOf(const HitRecord& hit)
{
    std::string key;
    key.reserve(hit.GetFirstName().size());
    // A unit outside ASCII becomes one '?', so names that differ only in such characters share a
    // key and a row.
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
    if (keyedHitShown != nullptr && !hit->GetFirstName().empty())
        keyedHitShown(KeyOf(*hit), entry->effectName);
    // The two spawners are tried independently: a unit with both gets the row's effect name sent
    // to each, at the same attach point.
    if (auto* a = dynamic_cast<EffectSpawnerA*>(unit.GetEffectSpawnerA()))
        a->Spawn(entry->effectName, entry->attachName, false, false, false, 0, 0, 0);
    else if (!entry->effectName.empty())
        // A fighter made without the model's spawners (the battle's own
        // object carries the plain one): the effect at the fighter itself,
        // or the row's effect would never show.
        IUnitVfx::Get().SpawnAttached(entry->effectName, unit.get_gameObject(), nullptr, ZazavEngine::Vector3{0, 0, 0},
                                      1.0f);
    if (auto* b = dynamic_cast<EffectSpawnerB*>(unit.GetEffectSpawnerB()))
        b->Spawn(entry->effectName, entry->attachName, kSpawnerBValue, 0, 0, 0);
    ICuePlayer::Get().PlayAt(entry->cueName, unit.get_transform());
}

} // namespace zz::game
