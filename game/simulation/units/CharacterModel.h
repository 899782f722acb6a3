#pragma once
// CharacterModel: a fighter on screen assembled from parts. The component
// on the model object asks the asset cache for each slot's part (and its
// optional second asset, a material), receives them later, parents them
// under the model, gives them the model's layer and binds each part's
// skinned mesh to the model's own bone array, so every part deforms with
// one skeleton; rigid attachments hang on named attach points. It also
// holds the model's animation player and its two bone path maps.
// Whichever of a part and its material arrives last installs the pair;
// stale results go back to the cache, never shown. AppearanceSet lists
// weighted appearance variants and applies one to a model.
//
// ModelAssetCache is what the model needs of the asset cache; its default
// loads what the application ships (Resources, "<category>/<name>") and
// gives released objects to CharacterModel::returnToPool. Reset =
// ReleaseAll. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine-api/MonoBehaviour.h"

namespace ZazavEngine
{
class Component;
class GameObject;
class Object;
class Transform;
} // namespace ZazavEngine

namespace zz::game
{
class AnimationPlayer;
class CharacterModel;
class UnitEffectSpawner;

class ModelAssetCache
{
public:
    using SlotLoaded = std::function<void(int32_t slot, ZazavEngine::Object* object)>;
    using PointLoaded = std::function<void(const std::string& point, ZazavEngine::GameObject* object)>;
    virtual ~ModelAssetCache() = default;
    // At once when an object is at hand, else later.
    virtual void LoadPart(const std::string& category, const std::string& name, int32_t slot, SlotLoaded done) = 0;
    virtual void LoadSecondary(const std::string& category, const std::string& name, int32_t slot, SlotLoaded done) = 0;
    virtual void LoadAttachment(const std::string& category, const std::string& name, const std::string& point,
                                PointLoaded done) = 0;
    // An already loaded object, or null.
    virtual ZazavEngine::GameObject* TakePart(const std::string& name) = 0;
    virtual ZazavEngine::Object* TakeSecondary(const std::string& name) = 0;
    // Deactivate and park for reuse.
    virtual void ReleasePart(ZazavEngine::GameObject* object) = 0;
    virtual void ReleaseAttachment(ZazavEngine::GameObject* object) = 0;
    virtual void ReleaseModel(ZazavEngine::GameObject* object) = 0;

    static ModelAssetCache& Get();
    // Null restores the default.
    static void Install(ModelAssetCache* cache);
};

struct AttachPoint
{
    ZazavEngine::Transform* point = nullptr;
    ZazavEngine::GameObject* instance = nullptr;
};

// Bones by name under the model, from bone paths.
class BonePathMap
{
public:
    static constexpr const char* kMissingWarning = "CharacterModel: no bone at path ";
    explicit BonePathMap(CharacterModel* model = nullptr) : owner(model) {}
    void AddPaths(const std::vector<std::string>& paths);
    // The combat code's event handling; false until it is installed.
    bool RaiseEvent(const std::string& eventName, script::Object* arguments);
    static inline bool (*eventHandler)(BonePathMap& map, uint32_t key, script::Object* arguments) = nullptr;

    CharacterModel* owner;
    std::unordered_map<std::string, ZazavEngine::GameObject*> bonesByName;
};

// What the model's set-up reads of its definition.
struct CharacterModelDefinition
{
    std::string category;
    std::vector<std::string> slotNames;
    std::vector<std::string> attachPointNames;
};

class CharacterModel : public ZazavEngine::MonoBehaviour
{
public:
    static constexpr const char* kNoSlotWarning = " has no slot ";
    static constexpr const char* kNoPointWarning = " has no attach point ";
    static constexpr const char* kEventA = "OnModelEventA";
    static constexpr const char* kEventB = "OnModelEventB";

    script::ArrayOf<ZazavEngine::Transform*> bones;
    std::vector<std::string> slotDefinitions;
    std::string category;
    std::vector<std::string> slotNames;
    std::vector<std::string> partNames;
    std::vector<std::string> secondaryNames;
    std::vector<ZazavEngine::GameObject*> parts;
    std::vector<bool> partPending;
    std::vector<bool> secondaryPending;
    std::vector<AttachPoint> attachPoints;
    AnimationPlayer* animation = nullptr;
    bool animationReady = false;
    BonePathMap boneMapA{this};
    BonePathMap boneMapB{this};
    std::string appearanceName;
    ZazavEngine::Component* companion = nullptr;
    // Objects the loader handed the model outside its slots and points;
    // they go back with it. objectsA is the slots' parts.
    std::vector<ZazavEngine::GameObject*>& objectsA = parts;
    std::vector<ZazavEngine::GameObject*> objectsB;

    // The model's two effect spawners, made by the presentation at set-up
    // (makeSpawners) from the attach-point paths; null without it.
    UnitEffectSpawner* spawnerA = nullptr;
    UnitEffectSpawner* spawnerB = nullptr;
    static inline void (*makeSpawners)(CharacterModel& model, const std::vector<std::string>& paths) = nullptr;

    // The asset loader's return to its pool (the default cache's releases).
    static inline void (*returnToPool)(ZazavEngine::GameObject* object) = nullptr;

    void FindBones(const std::vector<std::string>& names);
    void Setup(const CharacterModelDefinition& definition);
    void AddAttachPoint(const std::string& name);
    int32_t IndexOfSlot(const std::string& slotName) const;
    int32_t SetPart(const std::string& slotName, const std::string& assetName, const std::string& secondaryName);
    void SetSecondary(const std::string& slotName, const std::string& secondaryName);
    void ClearSlot(int32_t slot);
    void SetAttachment(const std::string& pointName, const std::string& assetName);
    bool IsLoaded() const;
    void ReleaseAll();
    void Reset() { ReleaseAll(); }
    // The scene's shader library's settings on every live part; nothing
    // while the scene has no library (applyEnvironment unset).
    void ReapplyEnvironment();
    static inline void (*applyEnvironment)(ZazavEngine::GameObject* part) = nullptr;
    void EnsureAnimation();
    // The clip by name; mode is the player's loop limit.
    void PlayAnimation(const std::string& clip, int32_t mode);
    void ResetAnimation();
    void InitAnimation();
    void UpdateAnimation();
    bool IsAnimationReady() const { return animationReady; }
    bool RaiseEventA(script::Object* arguments) { return boneMapA.RaiseEvent(kEventA, arguments); }
    bool RaiseEventB(script::Object* arguments) { return boneMapB.RaiseEvent(kEventB, arguments); }

    // The load completions.
    void OnPartLoaded(int32_t slot, ZazavEngine::Object* instance);
    void OnSecondaryLoaded(int32_t slot, ZazavEngine::Object* asset);
    void OnAttachmentLoaded(const std::string& pointName, ZazavEngine::GameObject* instance);

    // The engine's messages.
    void Start() { EnsureAnimation(); }
    void Update() { UpdateAnimation(); }

private:
    void AttachPart(int32_t slot, ZazavEngine::GameObject* instance);
    void BindPart(ZazavEngine::GameObject* instance);
    void ApplySecondary(int32_t slot, ZazavEngine::Object* material);
    void LookUpCompanion();
    bool ValidSlot(int32_t slot) const { return slot >= 0 && slot < static_cast<int32_t>(slotNames.size()); }
};

struct AppearanceEntry
{
    std::string targetName;
    std::string assetName;
    std::string secondaryName;
    bool isAttachment = false;
};

struct AppearanceVariant
{
    float weight = 0.0f;
    std::vector<AppearanceEntry> entries;
};

class AppearanceSet : public ZazavEngine::MonoBehaviour
{
public:
    // The shared random draw in [min, max) (the engine's until the shared
    // random lands).
    static inline float (*sharedRange)(float min, float max) = nullptr;

    std::vector<AppearanceVariant> variants;
    std::string category;

    void Add(const AppearanceVariant& variant) { variants.push_back(variant); }
    void RemoveAt(int32_t index);
    // The index ApplyRandom picks for a draw, -1 without variants.
    int32_t PickIndex(float draw) const;
    void ApplyRandom(CharacterModel& model);
    void Apply(CharacterModel& model, const AppearanceVariant& variant);
};

void RegisterCharacterModelClasses(script::ImageBuilder& image);
} // namespace zz::game
