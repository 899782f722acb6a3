#pragma once
// After the battle scene started and the units exist: collects the effect,
// sound and table assets of every unit's abilities and warms them up,
// spread over frames within a 50-microsecond budget per frame, so that no
// load happens during the fixed-tick simulation. Reports progress from 0.9
// to 1.0. Both routines are scene routines the flow host runs on the main
// behaviour. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/scenes/PreloadServices.h"
#include "game/scene/SceneSetupServices.h"
#include "game/services/assets/AssetManager.h"

namespace zz::game
{

class BattlePreloader
{
public:
    static constexpr float battleProgressStart = 0.9f;
    static constexpr float battleProgressEnd = 1.0f;
    static constexpr int64_t kBudgetMicroseconds = 50;
    static constexpr const char* kFirstEffect = "fx_common_spawn";
    static constexpr const char* kKindPrefabs = "prefabs";
    static constexpr const char* kKindEffect = "effect";
    static constexpr const char* kKindExtraEffect = "extraEffect";
    static constexpr const char* kKindTableRow = "tableRow";
    static constexpr const char* kKindSound = "sound";
    static constexpr const char* kWarmUpKeys[6] = {"hit_small", "hit_large", "guard", "dash", "knockout", "spawn"};
    static constexpr const char* kNoEffectName = "BattlePreloader: an effect entry without a name in ";
    static constexpr const char* kNoRowName = "BattlePreloader: a table-row entry without a name in ";
    static constexpr const char* kRefused = "BattlePreloader: the effect pool refused ";
    static constexpr const char* kFailed = "BattlePreloader: preloading stopped: ";

    // Process-wide: the routine runs; effects and rows are being warmed.
    static inline bool preloading = false;
    static inline bool warming = false;

    std::map<std::string, bool> effectFlags;
    std::vector<std::string> effectNames;
    std::vector<std::string> extraEffectNames;
    std::vector<std::string> tableRowNames;
    std::vector<ResourceEntryPtr> heldResources;

    std::shared_ptr<SceneRoutine> PreloadRoutine();
    std::shared_ptr<SceneRoutine> WarmUpRoutine();
    void CollectAbilityAssets(const std::vector<const PreloadAbility*>& abilities,
                              const std::vector<const PreloadAbility*>& skip);
    void CollectEffectAssets(const PreloadAbility& ability);
    void ReleaseResources();
};

} // namespace zz::game
