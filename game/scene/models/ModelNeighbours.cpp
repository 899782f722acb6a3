/*
 * Connects the character model code to live engine objects and to the process's bundle cache.
 * EngineModelServices finds the engine components behind a scene node and wraps them in small
 * adapters, cached under the node's id, while BundleModelAssets turns the cache's nodes and
 * materials into engine objects for callers and back again for release. The maps handed to a unit
 * sit in one table shared by the unit adapter, ModelPartsOf and Prune. AddModelRig comes before
 * GetDataBinder for a model without a CharacterModel, because only the former adds the component.
 */
#include "game/scene/models/ModelNeighbours.h"

#include <unordered_map>

#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/TypedObjects.h"
#include "game/services/assets/BundleAssetCache.h"
#include "game/services/assets/EngineAssetEnvironment.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;

namespace
{
// The adapters hold raw engine pointers, which do not become null when the object is destroyed, so
// a plain null check is not enough before using one.
bool Live(Object* o)
{
    return Object::op_Implicit(o);
}

// Goes from the asset side to the engine side; a node whose engine object is gone gives null, so
// callers need only a null check.
GameObject* GameObjectOf(const AssetObject* node)
{
    Object* o = EngineObjectOf(node);
    return Live(o) ? engine_api::CastTo<GameObject>(o) : nullptr;
}

// The reverse of GameObjectOf: null when the object is not live or when its asset is not a
// SceneNode. The release methods rely on this to ignore such objects.
NodeRef NodeOf(GameObject* o)
{
    return Live(o) ? std::dynamic_pointer_cast<SceneNode>(EngineAsset(o)) : nullptr;
}

// A bone path map as the asset code holds it: alive while its model is.
class BoneMapAsset final : public AssetObject
{
public:
    // Holds only the model and a label; the bone paths themselves are in the model's own map.
    BoneMapAsset(CharacterModel* model, const char* name) : model_(model), name_(name) {}
    bool Alive() const override { return Live(model_); }
    std::string Name() const override { return name_; }
    void SetName(const std::string& name) override { name_ = name; }
    // Both maps of one model report the model's instance id, so the name is what tells them apart.
    // The id becomes 0 once the model is destroyed.
    int32_t Id() const override { return Live(model_) ? model_->GetInstanceID() : 0; }
    std::string TypeName() const override { return "BonePathMap"; }

private:
    CharacterModel* model_;
    std::string name_;
};

class CharacterModelRig final : public ModelRig
{
public:
    explicit CharacterModelRig(CharacterModel* model) : model_(model) {}
    void CreatePrimaryPart(const std::vector<std::string>& bonePaths) override
    {
        if (Live(model_))
            model_->boneMapA.AddPaths(bonePaths);
        // The handle is made even when the model is gone; it then reports itself as not alive, so
        // PrimaryPart is non-null after this call either way.
        primary_ = std::make_shared<BoneMapAsset>(model_, "BoneMapA");
    }
    void CreateSecondaryPart(const std::vector<std::string>& bonePaths) override
    {
        if (Live(model_))
            model_->boneMapB.AddPaths(bonePaths);
        secondary_ = std::make_shared<BoneMapAsset>(model_, "BoneMapB");
    }
    AssetRef PrimaryPart() const override { return primary_; }
    AssetRef SecondaryPart() const override { return secondary_; }
    void CollectNamedParts(const std::vector<std::string>& names) override
    {
        if (Live(model_))
            model_->FindBones(names);
    }
    void InitSlots(const AssetRef& slotDefinition) override
    {
        if (!Live(model_))
            return;
        // The definition carries only slot names here, one for each non-empty line of the text
        // asset; an unreadable asset leads to a Setup with no slots.
        CharacterModelDefinition definition;
        definition.slotNames = EngineModelServices::Lines(slotDefinition);
        model_->Setup(definition);
    }

private:
    CharacterModel* model_;
    AssetRef primary_, secondary_;
};

// Keyed by the unit's address. A function-local static is built on first use, so it does not
// depend on the initialisation order of other globals.
std::unordered_map<const Unit*, UnitModelParts>& PartsByUnit()
{
    static std::unordered_map<const Unit*, UnitModelParts> parts;
    return parts;
}

class UnitModelBody final : public UnitBody
{
public:
    explicit UnitModelBody(Unit* unit) : unit_(unit) {}
    void SetModelParts(const AssetRef& primary, const AssetRef& secondary) override
    {
        // A second call for the same unit replaces its earlier pair, and the table's references
        // keep both assets held until the entry is replaced or pruned.
        PartsByUnit()[unit_] = UnitModelParts{primary, secondary};
    }

private:
    Unit* unit_;
};

// Readies the model's animation player; the model data is kept while bound.
class ModelAnimationBinder final : public ModelDataBinder
{
public:
    explicit ModelAnimationBinder(CharacterModel* model) : model_(model) {}
    void Bind(const AssetRef& data, const AssetRef& secondData) override
    {
        // The references are stored before the animation starts, so the data is already held when
        // InitAnimation runs.
        data_ = data;
        secondData_ = secondData;
        if (Live(model_))
            model_->InitAnimation();
    }
    void Release() override
    {
        if (Live(model_))
            model_->ResetAnimation();
        // Dropped only after the animation is reset, so the player is not left running on data
        // that this binder has let go.
        data_ = secondData_ = nullptr;
    }

private:
    CharacterModel* model_;
    AssetRef data_, secondData_;
};
} // namespace

// What was built for one model. Each adapter is created on first request and owned here, so the
// raw pointers given to callers last until Prune removes the entry; callers must not delete them.
struct EngineModelServices::Adapters
{
    GameObject* object = nullptr;
    std::unique_ptr<CharacterModelRig> rig;
    std::unique_ptr<UnitModelBody> body;
    std::unique_ptr<ModelAnimationBinder> binder;
};

EngineModelServices::EngineModelServices() = default;
EngineModelServices::~EngineModelServices() = default;

// Finds or creates the entry for the model's id. The object is recorded once, at creation, because
// Prune later judges the entry by it.
EngineModelServices::Adapters& EngineModelServices::For(SceneNode& model)
{
    std::unique_ptr<Adapters>& slot = adapters_[model.Id()];
    if (!slot)
    {
        slot = std::make_unique<Adapters>();
        slot->object = GameObjectOf(&model);
    }
    return *slot;
}

// Run at the start of each AddModelRig, which keeps both tables from growing as models come and
// go. It also stops a new unit placed at a freed address from inheriting the old unit's parts.
void EngineModelServices::Prune()
{
    // Erasing an entry destroys its adapters, so any rig, body or binder pointer obtained for that
    // model ends here.
    std::erase_if(adapters_, [](const auto& entry) { return !Live(entry.second->object); });
    std::erase_if(PartsByUnit(), [](const auto& entry) { return !Live(const_cast<Unit*>(entry.first)); });
}

// Returns the cached rig or builds one, reusing a CharacterModel already on the object before
// adding a new one. Null means no live object or no component; in the latter case the entry stays
// without a rig, so a later call tries again.
ModelRig* EngineModelServices::AddModelRig(SceneNode& model)
{
    Prune();
    GameObject* go = GameObjectOf(&model);
    if (go == nullptr)
        return nullptr;
    Adapters& a = For(model);
    if (!a.rig)
    {
        auto* component = go->GetComponent<CharacterModel>();
        if (!Live(component))
            component = go->AddComponent<CharacterModel>();
        if (!Live(component))
            return nullptr;
        a.rig = std::make_unique<CharacterModelRig>(component);
    }
    return a.rig.get();
}

// Unlike AddModelRig this adds nothing: an object without a Unit gives null, and no entry is
// created for it.
UnitBody* EngineModelServices::GetUnitBody(SceneNode& model)
{
    GameObject* go = GameObjectOf(&model);
    auto* unit = go != nullptr ? go->GetComponent<Unit>() : nullptr;
    if (!Live(unit))
        return nullptr;
    Adapters& a = For(model);
    if (!a.body)
        a.body = std::make_unique<UnitModelBody>(unit);
    return a.body.get();
}

ModelDataBinder* EngineModelServices::GetDataBinder(SceneNode& model)
{
    GameObject* go = GameObjectOf(&model);
    auto* component = go != nullptr ? go->GetComponent<CharacterModel>() : nullptr;
    if (!Live(component))
        return nullptr;
    // Reached only with a live component, so a failed lookup leaves no empty entry behind.
    Adapters& a = For(model);
    if (!a.binder)
        a.binder = std::make_unique<ModelAnimationBinder>(component);
    return a.binder.get();
}

std::vector<std::string> EngineModelServices::PartNames(const AssetRef& partNameAsset)
{
    return Lines(partNameAsset);
}

// Splits on line feeds and drops a trailing carriage return, so both line ending styles give the
// same names. For "a\r\n\nb" the cuts are "a\r", "" and "b", and the result is "a" and "b".
std::vector<std::string> EngineModelServices::Lines(const AssetRef& text)
{
    std::string all;
    std::vector<std::string> lines;
    if (!IsAlive(text) || !text->ReadText(all))
        return lines;
    size_t start = 0;
    // The test includes start == size so that text ending in a line feed finishes with one empty
    // cut, which is skipped. The last cut sets start to size + 1, which ends the loop.
    while (start <= all.size())
    {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        std::string line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// The pointer leads into the shared table: it survives other units being added, but not the
// pruning of this unit, so read it and let it go.
const UnitModelParts* ModelPartsOf(const Unit* unit)
{
    auto it = PartsByUnit().find(unit);
    return it != PartsByUnit().end() ? &it->second : nullptr;
}

// ---- The character model's loads through the bundle cache.

void BundleModelAssets::LoadPart(const std::string& category, const std::string& name, int32_t slot, SlotLoaded done)
{
    BundleAssetCache::Instance().LoadSlotPart(category, name, slot,
                                              [done](int32_t s, const NodeRef& instance)
                                              {
                                                  // done runs only for a live instance. A load that
                                                  // yields none is dropped without a call, so a caller
                                                  // cannot count on an answer to every request.
                                                  if (GameObject* go = GameObjectOf(instance.get()); go && done)
                                                      done(s, go);
                                              });
}

void BundleModelAssets::LoadSecondary(const std::string& category, const std::string& name, int32_t slot,
                                      SlotLoaded done)
{
    BundleAssetCache::Instance().LoadSlotMaterial(category, name, slot,
                                                  [done](int32_t s, const MaterialRef& material)
                                                  {
                                                      Object* o = EngineObjectOf(material.get());
                                                      if (Live(o) && done)
                                                          done(s, o);
                                                  });
}

void BundleModelAssets::LoadAttachment(const std::string& category, const std::string& name,
                                       const std::string& point, PointLoaded done)
{
    // The attachment point travels through the cache as the owner value and comes back in the
    // callback. It must go in as a std::string, since the any_cast below names that exact type and
    // throws on another.
    BundleAssetCache::Instance().LoadSocketProp(category, name, std::any(point),
                                                [done](const std::any& owner, const NodeRef& instance)
                                                {
                                                    GameObject* go = GameObjectOf(instance.get());
                                                    if (go != nullptr && done)
                                                        done(std::any_cast<std::string>(owner), go);
                                                });
}

GameObject* BundleModelAssets::TakePart(const std::string& name)
{
    return GameObjectOf(BundleAssetCache::Instance().SpawnSlotPart(name).get());
}

Object* BundleModelAssets::TakeSecondary(const std::string& name)
{
    Object* o = EngineObjectOf(BundleAssetCache::Instance().GetSlotMaterial(name).get());
    return Live(o) ? o : nullptr;
}

// Takes the engine object that LoadPart or TakePart gave out and finds its node again, because the
// cache releases by node.
void BundleModelAssets::ReleasePart(GameObject* object)
{
    if (NodeRef node = NodeOf(object))
        BundleAssetCache::Instance().ReleaseSlotPart(node);
}

void BundleModelAssets::ReleaseAttachment(GameObject* object)
{
    if (NodeRef node = NodeOf(object))
        BundleAssetCache::Instance().ReleaseSocketProp(node);
}

void BundleModelAssets::ReleaseModel(GameObject* object)
{
    if (NodeRef node = NodeOf(object))
        BundleAssetCache::Instance().ReleaseModel(node);
}

// The two statics are installed by pointer and so must last as long as the program; calling this
// again installs the same objects.
void InstallModelNeighbours()
{
    static EngineModelServices services;
    static BundleModelAssets assets;
    SetCharacterModelServices(&services);
    ModelAssetCache::Install(&assets);
}
} // namespace zz::game
