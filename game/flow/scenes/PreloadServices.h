#pragma once
// What battle asset preloading reaches beyond itself: the effect pools, the
// audio manager, the character bundle cache, the character and ability
// tables, the unit registry, the loading view, the clock and the
// session-error flow. The running program's default completes every load at
// once and finds no rows and no units, until those neighbours are wired in.
// Main thread only; completions may arrive synchronously.
#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zz::game
{

// The eight asset names of one character, in record order.
struct CharacterAssetNames
{
    std::string modelName;
    std::string auxName;
    std::string effectSetKey;
    std::string secondBundleName;
    std::string optionalBundleName;
    std::string soundName;
    std::string effectName;
    std::string extraEffectName;
};

// One effect row of a character's effect set.
struct CharacterEffectRow
{
    std::string name;
    std::string secondName;
    std::string ownerKey;
    bool firstKind = false;
};

// An effect-set object (the showcase's path instead of the table).
struct CharacterEffectSet
{
    std::string ownerKey;
    std::vector<CharacterEffectRow> rows;
};

// Data of an effect entry of the first kind.
struct EffectNameList
{
    std::vector<std::string> names;
    bool flag = false;
};

// One effect entry of an ability: its kind string and its data, whose class
// depends on the kind (EffectNameList for the first, std::string otherwise).
struct AbilityEffectEntry
{
    std::string kind;
    std::any data;
};

struct PreloadAbility
{
    std::string name;
    std::vector<AbilityEffectEntry> effects;
};

// A unit of the registry as preloading reads it.
struct PreloadUnit
{
    std::vector<const PreloadAbility*> firstAbilities;
    std::vector<const PreloadAbility*> secondAbilities;
    bool hasSecondAbilities = false;
    std::vector<const PreloadAbility*> skipped;
    bool dataFlag = false;
    std::vector<std::string> abilityKeys;
    std::string recordName;
};

class IPreloadServices
{
public:
    using NameDone = std::function<void(const std::string& name)>;
    virtual ~IPreloadServices() = default;

    // Loads; each completion names what arrived.
    virtual void LoadEffect(const std::string& name, int32_t flag, NameDone done);
    virtual void LoadSecondEffect(const std::string& name, NameDone done);
    virtual void LoadSound(const std::string& name, bool flag, NameDone done);
    virtual void LoadCharacterBundle(const std::string& name, NameDone done);
    virtual void LoadEffectSetA(const std::string& name, const std::string& ownerKey, NameDone done);
    virtual void LoadEffectSetB(const std::string& name, const std::string& ownerKey, NameDone done);
    virtual void LoadEffectSetC(const std::string& name, const std::string& ownerKey, NameDone done);
    virtual void ReleaseCachedCharacters() {}
    // The cached character object for the three bundle names, or null.
    virtual const void* FindCachedModel(const std::string&, const std::string&, const std::string&) { return nullptr; }

    // Tables. A missing record or art row is nullopt.
    virtual std::optional<CharacterAssetNames> GetCharacterNames(int32_t characterId, bool useFirstModel);
    virtual std::vector<CharacterEffectRow> GetEffectRows(const std::string&) { return {}; }
    // Effect names of the ability-table rows whose owner field is owner.
    virtual std::vector<std::string> GetAbilityEffects(const std::string&) { return {}; }
    virtual void EnsureTables() {}
    // The prefab name of an effect definition; nullopt for an unknown key.
    virtual std::optional<std::string> GetEffectPrefab(const std::string&) { return std::nullopt; }
    // The effects the battle's hits show (the hit visuals' rows): warmed
    // with the fixed keys' prefabs, so none loads on its first hit.
    virtual std::vector<std::string> GetHitEffects() { return {}; }
    // The sound sets the battle's movers play as they fly and end: loaded
    // with the effects, so a mover's first spawn reads no file mid-battle.
    virtual std::vector<std::string> GetMoverSoundSets() { return {}; }
    virtual void PreloadSoundSet(const std::string&) {}

    // The battle.
    virtual int32_t GetParticipantCount() { return 0; }
    virtual std::vector<PreloadUnit> GetUnits() { return {}; }

    // Warm-up: false when the pool refused.
    virtual bool PreloadEffect(const std::string&) { return true; }
    virtual bool PreloadSecondEffect(const std::string&) { return true; }
    virtual void PreloadSound(const std::string&) {}
    virtual void EnsureSceneService() {}
    virtual void WarmTableRow(const std::string&) {}

    virtual void SetLoadingProgress(float progress);
    virtual int64_t NowMicroseconds();
    virtual void LogWarning(const std::string& message);
    virtual void LogError(const std::string& message);
    virtual void HandleSessionError(const std::string& message);
    // Calls step once a frame until it answers false.
    virtual void AddFrameWatch(std::function<bool()> step);
};

// The first installed stays (a second is refused with one warning); null
// puts the default back. The caller keeps ownership.
void SetPreloadServices(IPreloadServices* services);
IPreloadServices& PreloadServices();

} // namespace zz::game
