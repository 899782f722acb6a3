#pragma once
// What a fighter shows when a hit lands on it: the effect and the sound cue
// the game's data give for the pair (the fighter's base name, the hit's
// key), played at one of the fighter's attach points. Presentation only:
// nothing here is read by the simulation. Main thread only.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZazavEngine
{
class Transform;
} // namespace ZazavEngine

namespace zz::game
{
class HitRecord;
class Unit;

struct HitVisualsRecord
{
    std::string effectName;
    std::string attachName;
    std::string cueName;
};

class HitVisualsTable
{
public:
    static constexpr const char* kBadLineWarning = "HitVisualsTable: skipped line ";

    // The table's text resource, read once on the first lookup.
    static constexpr const char* kResourcePath = "Data/HitVisuals";
    // The image installs the engine's resource read; none when absent.
    static inline std::optional<std::string> (*loadText)(const std::string& path) = nullptr;

    static HitVisualsTable& Instance();
    // The engine's resources as the table's source.
    static void InstallResourceRead();

    // A later row for the same pair replaces the earlier one.
    void Add(const std::string& baseName, const std::string& hitKey, HitVisualsRecord record);
    const HitVisualsRecord* Lookup(const std::string& baseName, const std::string& hitKey);
    // Rows of five tab-separated fields: base name, hit key, effect,
    // attach point, cue (the key may be empty: hits without a source
    // text); empty lines and lines starting with '#' are skipped, a line
    // of another shape too, with a warning. The rows read.
    int32_t Load(std::string_view text);
    // Empties the table; the resource is read again on the next lookup.
    void Clear()
    {
        rows.clear();
        resourceRead = false;
    }
    size_t Count() const { return rows.size(); }
    // The distinct effects the rows name (the resource read first), sorted.
    std::vector<std::string> EffectNames();

private:
    void ReadResourceOnce();

    std::map<std::pair<std::string, std::string>, HitVisualsRecord> rows;
    bool resourceRead = false;
};

// Plays a named sound cue at a transform; the game's image installs the
// audio manager's, cues are silent without one.
class ICuePlayer
{
public:
    static constexpr const char* kSecondInstallWarning = "ICuePlayer: a cue player is installed already; it stays";
    virtual ~ICuePlayer() = default;
    virtual void PlayAt(const std::string& cueName, ZazavEngine::Transform* at) { (void)cueName, (void)at; }

    static ICuePlayer& Get();
    // Null puts the silent default back. While one is installed another is
    // refused (the first stays), with one warning in the process.
    static void Install(ICuePlayer* player);
};

struct HitVisuals
{
    // The value spawner B marks its hit effects with.
    static constexpr int32_t kSpawnerBValue = 25;
    // The key of a hit in the table: its first name.
    static std::string KeyOf(const HitRecord& hit);
    static void Play(Unit& unit);
    // Told of each shown hit that has a key (a status effect's damage hit
    // in the sample: rare); the game's image logs it with the engine's
    // clock, so a check of the frames can find it.
    static inline void (*keyedHitShown)(const std::string& key, const std::string& effectName) = nullptr;
};

} // namespace zz::game
