#pragma once
// A fighter drawn as its character model. AttachFighterModel asks the
// bundle cache for the model named after the fighter's character row and,
// once it is there, spawns it and puts a FighterModel on it: every frame,
// after the fighter's own update, the model takes the fighter's world
// position (its feet on the ground: FeetOf) and rotation, shows while the fighter's object and its view
// child are active (a fighter off stage hides its view child), wears
// its team's material (the bundle "teams/body/BodyRed" for side 0,
// "teams/body/BodyBlue" for side 1) and shows the pose of the fighter's
// animation player: each of the player's clip states sets the time, weight
// and enabled flag of the model's clip of the same name, then the model's
// Animation is sampled. The model's bones join the attach points of the
// fighter's effect spawner (the hits' effects are placed at them, or at a
// bone's mark "<bone>Mark" on the body's surface where it has one). It
// only reads the fighter's simulation. A fighter whose object
// is gone gives its model back to the cache. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Vector3.h"
#include "game/services/assets/AssetEnvironment.h"

namespace ZazavEngine
{
class GameObject;
class Material;
class Renderer;
class Transform;
} // namespace ZazavEngine

namespace zz::game
{
class AnimationPlayer;
class CharacterModel;
class AnimationStateView;
class EngineAnimationView;
class Unit;
class UnitEffectSpawner;

class FighterModel : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kTeamMaterialOwner = "teams/";
    static constexpr const char* kTeamMaterials[2] = {"BodyRed", "BodyBlue"};
    static constexpr const char* kNoModelWarning = "FighterModel: no model for ";
    // A bone's effect mark is named after it with this suffix.
    static constexpr const char* kEffectMarkSuffix = "Mark";
    // The renderer that keeps its own material under the team's.
    static constexpr const char* kOwnMaterialPart = "HeadMesh";

    // Where the model's pivot (its soles) goes for a fighter at `fighter`:
    // on the drawn ground when the fighter stands on the motor's floor.
    static ZazavEngine::Vector3 FeetOf(const ZazavEngine::Vector3& fighter);

    // Every model hidden and left unposed (the battle without its
    // presentation, for measuring).
    static inline bool presentationOff = false;

    ~FighterModel() override;
    void Follow(Unit* unit, NodeRef self);
    void LateUpdate();
    Unit* GetUnit() const { return unit_; }
    int32_t GetShownSide() const { return shownSide_; }
    // Frames the model was posed from its fighter.
    int32_t GetPosedFrames() const { return posedFrames_; }

    // The posed frame at which the model logs where its soles are drawn.
    static constexpr int32_t kStanceLogFrame = 30;

private:
    void OfferBones();
    void Offer(CharacterModel& model, UnitEffectSpawner& spawner);
    void LogStance();
    void Bind();
    void ApplyMaterial(ZazavEngine::Material* material);
    void RequestTeamMaterial(int32_t side);
    void GiveBack();

    Unit* unit_ = nullptr;
    ZazavEngine::GameObject* fighter_ = nullptr;
    // The fighter's plain spawner given the bones (no model spawners).
    UnitEffectSpawner* spawner_ = nullptr;
    // The fighter's own spawner, and the model's two handed to the fighter.
    UnitEffectSpawner* fighterSpawner_ = nullptr;
    UnitEffectSpawner* handedA_ = nullptr;
    UnitEffectSpawner* handedB_ = nullptr;
    NodeRef self_;
    std::vector<ZazavEngine::Renderer*> renderers_;
    std::unique_ptr<EngineAnimationView> view_;
    // The fighter's clip states with the model's of the same name.
    std::vector<std::pair<AnimationStateView*, AnimationStateView*>> states_;
    int32_t boundStateCount_ = -1;
    int32_t shownSide_ = -1;
    int32_t requestedSide_ = -1;
    bool shown_ = true;
    int32_t posedFrames_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Asks for the fighter's model (the bundle "models/<name of the fighter's
// object>"); false when the unit has no object or there is no asset manager.
bool AttachFighterModel(Unit& unit);

// Shows the arena model (the bundle "models/ArenaSample": its ground and a
// post at each of the current game root's edges), once per scene; false
// without an asset manager.
bool ShowArenaModel();

void RegisterFighterModelClasses(script::ImageBuilder& image);
} // namespace zz::game
