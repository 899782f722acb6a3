#pragma once
// The process-wide cache of character content in asset bundles: models,
// model data, slot parts, slot materials and socket props. Each is loaded
// once per name through the asset manager, kept as an inactive template
// under a holder that survives scene loads, and handed out as instances;
// given-back instances wait in pools. Callbacks run when the content is
// ready, at once when it already is, and with none when its bundle failed
// or held the wrong kind of asset. Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/services/assets/BundleEntry.h"
#include "game/services/assets/CharacterModelServices.h"

namespace zz::game
{

struct ModelTemplate
{
    NodeRef templateObject;
    AssetRef partNames;
    std::vector<std::string> bonePaths;
    AssetRef slotDefinition;
};

class BundleAssetCache
{
public:
    using NameCallback = std::function<void(const std::string& name)>;
    using SlotPartReady = std::function<void(int32_t slot, const NodeRef& instance)>;
    using SlotMaterialReady = std::function<void(int32_t slot, const MaterialRef& material)>;
    using SocketPropReady = std::function<void(const std::any& owner, const NodeRef& instance)>;

    static constexpr const char* kHolderNames[6] = {"BundleCache.ModelPool",      "BundleCache.Models",
                                                    "BundleCache.SlotPartPool",   "BundleCache.SlotParts",
                                                    "BundleCache.SocketPropPool", "BundleCache.SocketProps"};
    static constexpr const char* kModelBundlePrefix = "models/";
    // Templates keep their content's name, and a model's instances are given
    // back under it, so pooled models are found again under their key.
    static constexpr const char* kTemplateSuffix = "";
    static constexpr const char* kModelPoolSuffix = "";
    static constexpr const char* kCloneMarker = "(Clone)";
    static constexpr const char* kModelNameStrip = "_high";
    static constexpr const char* kPartNamesSuffix = "_parts";
    static constexpr const char* kSlotDefinitionName = "slots";
    static constexpr const char* kPartNamesType = "ModelPartNames";
    static constexpr const char* kSlotDefinitionType = "ModelSlotDefinition";
    static constexpr const char* kModelDataType = "ModelDataAsset";
    static constexpr const char* kVariantKeyword = "_alt";
    static constexpr const char* kVariantText = "alt/";
    // Tested in this order; the first the name contains wins.
    static constexpr std::pair<const char*, const char*> kSlotKeywords[10] = {
        {"Helmet", "head/"}, {"Hair", "head/"}, {"Face", "face/"},     {"Body", "body/"},     {"Arm", "arm/"},
        {"Leg", "leg/"},     {"Cape", "back/"}, {"Weapon", "weapon/"}, {"Shield", "shield/"}, {"Acc", "acc/"}};
    // Socket props are shared by an owner's variants.
    static constexpr const char* kOwnerSlash = ".";
    static constexpr const char* kOwnerFrom = "_f/";
    static constexpr const char* kOwnerTo = "_m/";
    static constexpr const char* kOwnerShared1 = "_red";
    static constexpr const char* kOwnerShared2 = "_blue";
    static constexpr const char* kOwnerSharedTo = "_base";
    static constexpr const char* kRegisterError = "[BundleAssetCache] cannot register ";

    static BundleAssetCache& Instance();
    // Drops the process's cache (the next Instance makes a fresh one).
    static void DestroyInstance();

    void LoadModel(const std::string& name, NameCallback callback);
    bool IsModelLoaded(const std::string& name) const { return models.count(name) != 0; }
    NodeRef SpawnModel(const std::string& key, const std::string& dataName, const std::string& secondDataName);
    void ReleaseModel(const NodeRef& instance);
    void LoadModelData(const std::string& name, NameCallback callback);
    AssetRef GetModelData(const std::string& name) const;

    void LoadSlotPart(const std::string& owner, const std::string& name, int32_t slot, SlotPartReady callback);
    void PreloadSlotPart(const std::string& owner, const std::string& name, NameCallback callback);
    bool IsSlotPartLoaded(const std::string& name) const { return slotParts.count(name) != 0; }
    NodeRef SpawnSlotPart(const std::string& name);
    void ReleaseSlotPart(const NodeRef& instance);

    void LoadSlotMaterial(const std::string& owner, const std::string& name, int32_t slot, SlotMaterialReady callback);
    void PreloadSlotMaterial(const std::string& owner, const std::string& name, NameCallback callback);
    bool IsSlotMaterialLoaded(const std::string& name) const { return slotMaterials.count(name) != 0; }
    MaterialRef GetSlotMaterial(const std::string& name);

    void LoadSocketProp(const std::string& ownerName, const std::string& name, std::any owner,
                        SocketPropReady callback);
    void PreloadSocketProp(const std::string& ownerName, const std::string& name, NameCallback callback);
    bool IsSocketPropLoaded(const std::string& name) const { return socketProps.count(name) != 0; }
    NodeRef SpawnSocketProp(const std::string& name);
    void ReleaseSocketProp(const NodeRef& instance);

    void ClearPools();
    void UnloadAll();
    void Reset()
    {
        ClearPools();
        UnloadAll();
    }

    static std::string ModelBundleName(const std::string& name) { return kModelBundlePrefix + name; }
    static std::string SlotPrefix(const std::string& owner, const std::string& name);
    static std::string SlotPartBundleName(const std::string& owner, const std::string& name)
    {
        return SlotPrefix(owner, name) + name;
    }
    static std::string SlotMaterialBundleName(const std::string& owner, const std::string& name)
    {
        return SlotPrefix(owner, name) + name;
    }
    static std::string SocketPropBundleName(const std::string& owner, const std::string& name);
    static std::vector<std::string> GetBonePaths(const SceneNode& templateObject);

    NodeRef holders[6];
    std::map<std::string, ModelTemplate> models;
    std::map<std::string, NodeRef> slotParts;
    std::map<std::string, NodeRef> socketProps;
    std::map<std::string, MaterialRef> slotMaterials;
    std::map<std::string, std::vector<NodeRef>> modelPool;
    std::map<std::string, std::vector<NodeRef>> slotPartPool;
    std::map<std::string, std::vector<NodeRef>> socketPropPool;
    std::vector<BundleHandlePtr> bundles;
    std::map<std::string, AssetRef> modelData;

    BundleAssetCache();

private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    void TrackBundle(const BundleHandlePtr& handle);
    BundleHandlePtr Request(const std::string& bundleName, BundleLoaded handler);
    bool RegisterModel(const std::string& name, const BundleRef& bundle);
    bool RegisterPart(std::map<std::string, NodeRef>& into, SceneNode* holder, bool keep, const std::string& name,
                      const BundleRef& bundle);
    MaterialRef RegisterMaterial(const std::string& name, const BundleRef& bundle);
    NodeRef InstantiateModel(const ModelTemplate& model);
    void ConfigureModel(SceneNode& instance, const std::string& dataName, const std::string& secondDataName);
    void GiveBack(std::map<std::string, std::vector<NodeRef>>& pool, const std::string& key, const NodeRef& instance,
                  int holder);
    NodeRef TakePooled(std::map<std::string, std::vector<NodeRef>>& pool, const std::string& key);
};

} // namespace zz::game
