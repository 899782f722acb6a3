#pragma once
// The loaded scenes as the battle set-up reads them through the engine:
// active spawn points (fixed anchors) with their objects' names, the
// scene's set-up behaviours, the objects carrying a fixed-point box on the
// surface layer, and the scene markers the battle hides when it leaves.
// The running program's default scene reader. Main thread only.
#include "engine-api/MonoBehaviour.h"
#include "game/scene/SceneSetupServices.h"

namespace zz::game
{

// A scene object told once per battle set-up that the battle is ready.
class BattleSceneBehaviour : public ZazavEngine::MonoBehaviour
{
public:
    virtual void OnBattleSetUp() { ++setUpCount; }
    int32_t setUpCount = 0;
};

// An editor-time marker object, hidden when the battle leaves.
class SceneMarker : public ZazavEngine::MonoBehaviour
{
};

class EngineBattleScene final : public IBattleSceneContent
{
public:
    std::vector<SceneSpawnPoint> FindSpawnPoints() override;
    void WakeBattleBehaviours() override;
    int32_t NameToLayer(const std::string& name) override;
    // Objects with a fixed-point box; the engine layer has no collider
    // bounds to read yet, so colliders alone give no surface.
    std::vector<SceneSurfaceObject> FindSurfaceObjects() override;
    void HideSceneMarkers() override;

    static EngineBattleScene& Instance();
};

} // namespace zz::game
