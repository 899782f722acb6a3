#pragma once
// MatchScene: the battle flow's scene. SetUpBattle hands it the start
// record; the battle comes up through the scene set-up controller
// (SceneQuery) in its own scene or, with loadScene false, in the one
// already loaded. When the set-up is ready the session takes the teams'
// primary fighters (Init, the local participant's slot) and a match
// session starts its round (Start, then Begin with its seed); any other
// session begins with a seed of the engine's generator. The loop's ticks
// reach the controller's round hook, the session's phases its state.
// Main thread only.
#include <cstdint>
#include <functional>

#include "game/flow/battle/BattleFlowHooks.h"
#include "game/scene/SceneSetupServices.h"

namespace zz::game
{
class MatchScene final : public IBattleScene
{
public:
    static constexpr const char* kGoneSessionWarning = "MatchScene: the scene is ready but its session is gone";

    void OnTick() override;
    void SetPhase(int32_t value) override;
    void LoadBattle(const BattleStartRecord& record, BattleSession& session) override;

    // Side i fights with participant i's first three characters.
    static BattleSceneRecord MakeSceneRecord(const BattleStartRecord& record);
    // Init and start of the session the set-up was for.
    static void OnSceneReady(BattleSession& session);

    // Told once the session has begun (Init, Start, Begin), before its
    // first tick: the run's teams are set up here. Null for none.
    static inline std::function<void(BattleSession&)> onStarted;

    static MatchScene& Instance();
    // The battle flow's scene and the match road from here on.
    static void Install();
};
} // namespace zz::game
