#pragma once
// The running program's character model neighbours. The rig is the
// model's CharacterModel (added to a freshly spawned model): its two bone
// path maps from the template's bone paths, its bone array from the part
// names, its slots from the slot definition (one slot name a line of a
// text asset). The unit body is the spawned object's Unit, which keeps the
// two bone maps; the data binder readies the model's animation player with
// the model data. BundleModelAssets is what the character model loads its
// parts, materials and attachments through: the process's bundle cache.
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/services/assets/CharacterModelServices.h"
#include "game/simulation/units/CharacterModel.h"

namespace zz::game
{
class Unit;

class EngineModelServices final : public CharacterModelServices
{
public:
    EngineModelServices();
    ~EngineModelServices() override;
    ModelRig* AddModelRig(SceneNode& model) override;
    UnitBody* GetUnitBody(SceneNode& model) override;
    ModelDataBinder* GetDataBinder(SceneNode& model) override;
    std::vector<std::string> PartNames(const AssetRef& partNameAsset) override;
    bool HasShaderLibrary() const override { return false; }
    void RefreshShaders(SceneNode&) override {}

    // The lines of a text asset, without empty ones; nothing for another asset.
    static std::vector<std::string> Lines(const AssetRef& text);
    // Forgets the adapters of destroyed objects.
    void Prune();

private:
    struct Adapters;
    Adapters& For(SceneNode& model);
    std::map<int32_t, std::unique_ptr<Adapters>> adapters_;
};

// The bone maps the unit of a spawned model holds (a unit body's parts).
struct UnitModelParts
{
    AssetRef primary;
    AssetRef secondary;
};
// The parts a spawned model handed its unit, or null.
const UnitModelParts* ModelPartsOf(const Unit* unit);

class BundleModelAssets final : public ModelAssetCache
{
public:
    void LoadPart(const std::string& category, const std::string& name, int32_t slot, SlotLoaded done) override;
    void LoadSecondary(const std::string& category, const std::string& name, int32_t slot, SlotLoaded done) override;
    void LoadAttachment(const std::string& category, const std::string& name, const std::string& point,
                        PointLoaded done) override;
    ZazavEngine::GameObject* TakePart(const std::string& name) override;
    ZazavEngine::Object* TakeSecondary(const std::string& name) override;
    void ReleasePart(ZazavEngine::GameObject* object) override;
    void ReleaseAttachment(ZazavEngine::GameObject* object) override;
    void ReleaseModel(ZazavEngine::GameObject* object) override;
};

// The running program's set: the services above installed, once.
void InstallModelNeighbours();
} // namespace zz::game
