#pragma once
// The battle preload's services over the landed neighbours: the character
// records' bundle names loaded through the bundle cache (the model, its
// clip bundles and the effect-set parts), the effects through the effect
// pool, loaded and warmed, and the sounds as the audio manager's banks (a
// bank whose bundle fails still answers). The effect definitions (key to
// prefab, the warm-up's keys) are the rows of the "Data/EffectDefinitions"
// text resource: each prefab named there gets its pool warmed before the
// battle. What has not landed keeps the default answer: the art rows (no
// art-row table: no aux name, no effect-set key), a second effect pool (the
// one pool serves both) and the units' ability effect entries.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/flow/scenes/PreloadServices.h"

namespace zz::game
{

class EnginePreloadServices final : public IPreloadServices
{
public:
    void LoadEffect(const std::string& name, int32_t flag, NameDone done) override;
    void LoadSecondEffect(const std::string& name, NameDone done) override;
    // The audio manager's sound bank of that name.
    void LoadSound(const std::string& name, bool permanent, NameDone done) override;
    void LoadCharacterBundle(const std::string& name, NameDone done) override;
    void LoadEffectSetA(const std::string& name, const std::string& ownerKey, NameDone done) override;
    void LoadEffectSetB(const std::string& name, const std::string& ownerKey, NameDone done) override;
    void LoadEffectSetC(const std::string& name, const std::string& ownerKey, NameDone done) override;
    const void* FindCachedModel(const std::string& model, const std::string& second,
                                const std::string& optional) override;

    // The record's names: the model (or its alternative), the clip set and
    // its override as the second and optional bundles, the three extra
    // assets as sound, effect and extra effect. Nullopt without a record.
    std::optional<CharacterAssetNames> GetCharacterNames(int32_t characterId, bool useFirstModel) override;

    // False when the pool has no such effect.
    bool PreloadEffect(const std::string& name) override;
    bool PreloadSecondEffect(const std::string& name) override { return PreloadEffect(name); }

    static constexpr const char* kEffectDefinitionsPath = "Data/EffectDefinitions";
    static constexpr const char* kBadDefinitionWarning = "EffectDefinitions: skipped line ";
    // The definitions' resource, read once (on the first ask).
    void EnsureTables() override;
    std::optional<std::string> GetEffectPrefab(const std::string& key) override;
    // Every effect the hit visuals' rows name.
    std::vector<std::string> GetHitEffects() override;
    std::vector<std::string> GetMoverSoundSets() override;
    void PreloadSoundSet(const std::string& name) override;
    // Rows "key<TAB>prefab"; a line of another shape is skipped with a
    // warning, a later row of a key replaces the earlier one. The rows read.
    int32_t LoadEffectDefinitions(std::string_view text);
    // The resource read; tests put their own text.
    std::optional<std::string> (*loadText)(const std::string& path) = nullptr;

private:
    std::map<std::string, std::string> effectPrefabs_;
    bool definitionsRead_ = false;
};

// Installs the services above for the running program.
void InstallPreloadServices();

} // namespace zz::game
