/*
 * Turns loaded bundles into ready character pieces: models with their data, slot parts, slot
 * materials and socket props. A load call answers at once when the piece is already held;
 * otherwise Request passes it to AssetManager, and the handler registers what the bundle's main
 * asset provides. Spawn calls try a pool first and copy the registered template only when the pool
 * has nothing, and release calls put instances back into that pool. Templates and pooled instances
 * are parked under inactive holder objects. ClearPools empties the pools, while UnloadAll drops
 * the templates, materials, data and bundles.
 */
#include "game/services/assets/BundleAssetCache.h"

#include <exception>

#include "game/network/encoding/KernelErrors.h"
#include "game/services/assets/AssetManager.h"
#include "game/services/assets/AssetText.h"

namespace zz::game
{
namespace
{

// A function-local static, so it is built on first use and does not depend on the start-up order
// of other globals. An empty slot means there is no cache.
std::unique_ptr<BundleAssetCache>& Slot()
{
    static std::unique_ptr<BundleAssetCache> cache;
    return cache;
}

using asset_text::ReplaceAll;

std::string RemoveAll(const std::string& text, const std::string& what)
{
    return ReplaceAll(text, what, "");
}

// Cuts one occurrence, at the end only: "hat_x_x" with suffix "_x" gives "hat_x". An empty suffix
// leaves the text unchanged.
std::string CutSuffix(const std::string& text, const std::string& suffix)
{
    if (!suffix.empty() && text.ends_with(suffix))
        return text.substr(0, text.size() - suffix.size());
    return text;
}

// Throws instead of returning null. The Register methods catch this, log it and report failure,
// but InstantiateModel and the two part spawners have no catch, so there the exception reaches
// their caller.
NodeRef AsNode(const AssetRef& asset, const std::string& what)
{
    if (!IsAlive(asset))
        throw NullReferenceError("no main asset in the bundle of " + what);
    auto node = std::dynamic_pointer_cast<SceneNode>(asset);
    if (!node)
        throw InvalidCastError("the main asset of " + what + " is a " + asset->TypeName() + ", not a game object");
    return node;
}

// Every transform under the root, depth first, the root first.
void Walk(const SceneNode& node, std::vector<const SceneNode*>& out)
{
    // The root has to go in first, because GetBonePaths treats index 0 as the root and skips it.
    // The stored pointers do not own the nodes and hold only while the tree stands.
    out.push_back(&node);
    for (SceneNode* child : node.Children())
        Walk(*child, out);
}

} // namespace

BundleAssetCache& BundleAssetCache::Instance()
{
    auto& slot = Slot();
    if (!slot)
        slot = std::make_unique<BundleAssetCache>();
    return *slot;
}

// Handlers still waiting for a bundle fall silent through the guard in Request, and the next
// Instance() call builds a new cache with new holders.
void BundleAssetCache::DestroyInstance()
{
    Slot().reset();
}

// The holder index is fixed by use: 0 pooled models, 1 model templates, 2 pooled slot parts, 3
// slot part templates, 4 pooled socket props, 5 socket prop templates. The numbers are written out
// in the methods below, so kHolderNames must keep this order.
BundleAssetCache::BundleAssetCache()
{
    AssetEnvironment& env = Assets();
    for (int i = 0; i < 6; ++i)
    {
        holders[i] = env.CreateGameObject(kHolderNames[i]);
        env.MarkStatic(*holders[i]);
        holders[i]->SetActive(false);
        env.DontDestroyOnLoad(holders[i]);
    }
}

// Keeps one entry per handle, so UnloadAll hands each bundle back once even when several requests
// were answered with the same handle. A null handle is ignored.
void BundleAssetCache::TrackBundle(const BundleHandlePtr& handle)
{
    if (handle && std::find(bundles.begin(), bundles.end(), handle) == bundles.end())
        bundles.push_back(handle);
}

BundleHandlePtr BundleAssetCache::Request(const std::string& bundleName, BundleLoaded handler)
{
    // A cache dropped before the bundle arrives is not called back.
    std::weak_ptr<bool> alive = alive_;
    // The handlers below capture a raw this and touch the maps, which is valid only because this
    // wrapper tests the cache's lifetime first. Bundle requests of this class should therefore go
    // through Request rather than straight to LoadBundle.
    BundleLoaded guarded = [alive, handler = std::move(handler)](const BundleHandlePtr& h, const BundleArgs& args)
    {
        if (!alive.expired())
            handler(h, args);
    };
    BundleHandlePtr handle = AssetManager::GetAssetManager()->LoadBundle(bundleName, std::move(guarded));
    TrackBundle(handle);
    return handle;
}

// ---- models and model data ----

void BundleAssetCache::LoadModel(const std::string& name, NameCallback callback)
{
    // When the model is already held, the callback runs before LoadModel returns, so callers must
    // be ready for it inside the call.
    if (IsModelLoaded(name))
    {
        if (callback)
            callback(name);
        return;
    }
    Request(ModelBundleName(name),
            [this, name, callback](const BundleHandlePtr& handle, const BundleArgs&)
            {
                // Checked again because another request for the same name may have registered the
                // model while this one waited. The bundle is then not needed for a second copy,
                // and its download is released.
                if (IsModelLoaded(name))
                {
                    if (auto* entry = dynamic_cast<BundleEntry*>(handle.get()))
                        entry->ReleaseDownload();
                }
                else
                {
                    BundleRef bundle = handle->GetBundle();
                    // A failed bundle still answers: the caller sees the model missing.
                    if (IsAlive(bundle))
                        RegisterModel(name, bundle);
                }
                // Runs on success and failure alike and carries only the name, so the caller has
                // to check whether the model is really there.
                if (callback)
                    callback(name);
            });
}

// Builds the template in steps and stores it in models only at the end, so a failure on the way
// leaves no half-filled entry. Exceptions are logged and turned into false; a name already
// registered counts as success.
bool BundleAssetCache::RegisterModel(const std::string& name, const BundleRef& bundle)
{
    if (IsModelLoaded(name))
        return true;
    AssetEnvironment& env = Assets();
    try
    {
        NodeRef source = AsNode(bundle->MainAsset(), name);
        NodeRef copy = AsNode(env.Instantiate(source), name);
        copy->SetName(name + kTemplateSuffix);
        // The part names asset is looked up by the model name with both marker texts removed
        // wherever they occur, then the part names suffix added.
        const std::string partsName = RemoveAll(RemoveAll(name, kModelNameStrip), kModelPoolSuffix) + kPartNamesSuffix;
        AssetRef parts = bundle->LoadAsset(partsName, kPartNamesType);
        AssetRef slots = bundle->LoadAsset(kSlotDefinitionName, kSlotDefinitionType);
        if (!IsAlive(parts) || !IsAlive(slots))
        {
            // The copy already exists at this point and is out of reach in the catch block, so it
            // is destroyed before the throw.
            env.Destroy(copy);
            throw NullReferenceError("missing " + std::string(!IsAlive(parts) ? partsName : kSlotDefinitionName) +
                                     " in the bundle of " + name);
        }
        ModelTemplate model;
        // Both assets are copied, so the template owns its own versions, and UnloadAll destroys
        // those copies itself.
        model.partNames = env.Instantiate(parts);
        model.slotDefinition = env.Instantiate(slots);
        // Worked out once per template and passed to the rig of each instance, which saves walking
        // the tree on each spawn.
        model.bonePaths = GetBonePaths(*copy);
        copy->SetActive(false);
        copy->SetParent(holders[1].get());
        env.DontDestroyOnLoad(model.partNames);
        env.DontDestroyOnLoad(model.slotDefinition);
        // Moved last, since the lines above still use copy.
        model.templateObject = std::move(copy);
        models.emplace(name, std::move(model));
        return true;
    }
    catch (const std::exception& e)
    {
        env.LogError(kRegisterError + name + ": " + e.what());
        return false;
    }
}

// Unlike models, the data is the bundle's own main asset and not a copy, so it depends on the
// bundle staying loaded.
void BundleAssetCache::LoadModelData(const std::string& name, NameCallback callback)
{
    if (GetModelData(name))
    {
        if (callback)
            callback(name);
        return;
    }
    Request(ModelBundleName(name),
            [this, name, callback](const BundleHandlePtr& handle, const BundleArgs&)
            {
                if (GetModelData(name))
                {
                    if (auto* entry = dynamic_cast<BundleEntry*>(handle.get()))
                        entry->ReleaseDownload();
                }
                else if (BundleRef bundle = handle->GetBundle(); IsAlive(bundle))
                {
                    AssetRef main = bundle->MainAsset();
                    if (IsAlive(main) && main->TypeName() == kModelDataType)
                    {
                        Assets().DontDestroyOnLoad(main);
                        modelData[name] = main;
                    }
                    else
                    {
                        // A main asset of another type is stored as null. GetModelData returns
                        // null for it, so a later load asks for the bundle again.
                        modelData[name] = nullptr;
                    }
                }
                if (callback)
                    callback(name);
            });
}

// Returns null for an unknown name, a stored null and an asset that has since been destroyed, so
// callers need only one test.
AssetRef BundleAssetCache::GetModelData(const std::string& name) const
{
    auto it = modelData.find(name);
    return it != modelData.end() && IsAlive(it->second) ? it->second : nullptr;
}

// The same key searches the pool and then the templates. Without a pooled instance or a template
// the result is null; nothing is requested from here, so the model must have been loaded before.
NodeRef BundleAssetCache::SpawnModel(const std::string& key, const std::string& dataName,
                                     const std::string& secondDataName)
{
    NodeRef instance = TakePooled(modelPool, key);
    if (instance)
    {
        // GiveBack left the instance inactive under a holder, and both are undone here. A new copy
        // is activated in InstantiateModel instead.
        instance->SetParent(nullptr);
        instance->SetActive(true);
    }
    else
    {
        auto it = models.find(key);
        if (it == models.end())
            return nullptr;
        instance = InstantiateModel(it->second);
    }
    // Done for pooled instances too, because they may still carry the data of their previous use.
    ConfigureModel(*instance, dataName, secondDataName);
    return instance;
}

// Copies the template and fits the rig. Bones, part names and slots come from the stored template,
// so the bundle is not consulted again.
NodeRef BundleAssetCache::InstantiateModel(const ModelTemplate& model)
{
    AssetEnvironment& env = Assets();
    NodeRef copy = AsNode(env.Instantiate(model.templateObject), model.templateObject->Name());
    // The template is kept inactive, so its copy is switched on explicitly.
    copy->SetActive(true);
    copy->SetName(RemoveAll(copy->Name(), kCloneMarker));
    CharacterModelServices& services = CharacterModels();
    if (ModelRig* rig = services.AddModelRig(*copy))
    {
        // Both parts have to be created before the body receives them, since SetModelParts is
        // given what PrimaryPart and SecondaryPart return.
        rig->CreatePrimaryPart(model.bonePaths);
        rig->CreateSecondaryPart(model.bonePaths);
        if (UnitBody* body = services.GetUnitBody(*copy))
            body->SetModelParts(rig->PrimaryPart(), rig->SecondaryPart());
        rig->CollectNamedParts(services.PartNames(model.partNames));
        rig->InitSlots(model.slotDefinition);
    }
    return copy;
}

// Data that is not loaded is passed to the binder as null, and an empty second name means there is
// no second data set. An instance without a binder is left alone.
void BundleAssetCache::ConfigureModel(SceneNode& instance, const std::string& dataName,
                                      const std::string& secondDataName)
{
    AssetRef data = GetModelData(dataName);
    AssetRef second = secondDataName.empty() ? nullptr : GetModelData(secondDataName);
    if (ModelDataBinder* binder = CharacterModels().GetDataBinder(instance))
        binder->Bind(data, second);
}

void BundleAssetCache::ReleaseModel(const NodeRef& instance)
{
    if (!IsAlive(instance))
        return;
    // The pool key comes from the instance's current name plus the pool suffix, so renaming a
    // spawned model changes the pool it returns to.
    GiveBack(modelPool, instance->Name() + kModelPoolSuffix, instance, 0);
}

// ---- slot parts ----

bool BundleAssetCache::RegisterPart(std::map<std::string, NodeRef>& into, SceneNode* holder, bool keep,
                                    const std::string& name, const BundleRef& bundle)
{
    // Shared by slot parts and socket props, which differ in map, holder and keep. An existing
    // entry counts as success and is not replaced; failures are logged and give false.
    if (into.count(name) != 0)
        return true;
    AssetEnvironment& env = Assets();
    try
    {
        NodeRef copy = AsNode(env.Instantiate(AsNode(bundle->MainAsset(), name)), name);
        // The suffix sets the template apart from its instances, which carry the plain name
        // because that name is their pool key.
        copy->SetName(name + kTemplateSuffix);
        copy->SetActive(false);
        copy->SetParent(holder);
        if (keep)
            env.DontDestroyOnLoad(copy);
        into.emplace(name, std::move(copy));
        return true;
    }
    catch (const std::exception& e)
    {
        env.LogError(kRegisterError + name + ": " + e.what());
        return false;
    }
}

// Fills slotParts without spawning anything. The callback also runs when the bundle failed, so it
// signals the end of the attempt and not success.
void BundleAssetCache::PreloadSlotPart(const std::string& owner, const std::string& name, NameCallback callback)
{
    if (IsSlotPartLoaded(name))
    {
        if (callback)
            callback(name);
        return;
    }
    Request(SlotPartBundleName(owner, name),
            [this, name, callback](const BundleHandlePtr& handle, const BundleArgs&)
            {
                if (BundleRef bundle = handle->GetBundle(); IsAlive(bundle))
                    RegisterPart(slotParts, holders[3].get(), false, name, bundle);
                if (callback)
                    callback(name);
            });
}

// Hands the callback a spawned instance together with the slot it was asked for, or null when the
// part could not be had. The slot is only passed through, so a caller can match answers that
// arrive out of order.
void BundleAssetCache::LoadSlotPart(const std::string& owner, const std::string& name, int32_t slot,
                                    SlotPartReady callback)
{
    // The spawn doubles as the test for being loaded. Without a callback nobody would own the new
    // instance, so it goes straight back to the pool.
    if (NodeRef ready = SpawnSlotPart(name))
    {
        if (callback)
            callback(slot, ready);
        else
            ReleaseSlotPart(ready);
        return;
    }
    Request(SlotPartBundleName(owner, name),
            [this, name, slot, callback](const BundleHandlePtr& handle, const BundleArgs&)
            {
                BundleRef bundle = handle->GetBundle();
                // A failed bundle does not rule out an answer: the part may have been registered
                // by another request in the meantime, which the IsSlotPartLoaded test below picks
                // up. With no callback, only the template is registered and nothing is spawned.
                const bool registered =
                    IsAlive(bundle) && RegisterPart(slotParts, holders[3].get(), false, name, bundle);
                if (callback)
                    callback(slot, registered || IsSlotPartLoaded(name) ? SpawnSlotPart(name) : nullptr);
            });
}

// The instance is handed out inactive, so the caller switches it on. SpawnSocketProp differs here
// and returns an active one.
NodeRef BundleAssetCache::SpawnSlotPart(const std::string& name)
{
    NodeRef instance = TakePooled(slotPartPool, name);
    if (!instance)
    {
        auto it = slotParts.find(name);
        if (it == slotParts.end() || !IsAlive(it->second))
            return nullptr;
        instance = AsNode(Assets().Instantiate(it->second), name);
        instance->SetActive(false);
        // Must be the plain name: ReleaseSlotPart files the instance under its name, and the next
        // spawn searches the pool by this same name.
        instance->SetName(name);
    }
    // Applies to pooled and new instances alike, and is skipped while no shader library is
    // present.
    if (CharacterModels().HasShaderLibrary())
        CharacterModels().RefreshShaders(*instance);
    return instance;
}

void BundleAssetCache::ReleaseSlotPart(const NodeRef& instance)
{
    if (IsAlive(instance))
        GiveBack(slotPartPool, instance->Name(), instance, 2);
}

// ---- slot materials ----

MaterialRef BundleAssetCache::RegisterMaterial(const std::string& name, const BundleRef& bundle)
{
    // Repeated registration returns the stored copy, so requests for one name end up with the same
    // material.
    if (auto it = slotMaterials.find(name); it != slotMaterials.end())
        return it->second;
    AssetEnvironment& env = Assets();
    try
    {
        AssetRef main = bundle->MainAsset();
        if (!IsAlive(main))
            throw NullReferenceError("no main asset in the bundle of " + name);
        if (!std::dynamic_pointer_cast<MaterialObject>(main))
            throw InvalidCastError("the main asset of " + name + " is a " + main->TypeName() + ", not a material");
        auto copy = std::dynamic_pointer_cast<MaterialObject>(env.Instantiate(main));
        // No template suffix here, because this copy is itself what callers receive. They all
        // share it, so a change made to it shows wherever the material is used.
        copy->SetName(name);
        slotMaterials[name] = copy;
        return copy;
    }
    catch (const std::exception& e)
    {
        env.LogError(kRegisterError + name + ": " + e.what());
        return nullptr;
    }
}

MaterialRef BundleAssetCache::GetSlotMaterial(const std::string& name)
{
    auto it = slotMaterials.find(name);
    if (it == slotMaterials.end())
        return nullptr;
    if (!IsAlive(it->second))
    {
        // A destroyed material is forgotten, otherwise RegisterMaterial would find the old entry
        // and return it instead of making a new copy.
        slotMaterials.erase(it);
        return nullptr;
    }
    return it->second;
}

void BundleAssetCache::PreloadSlotMaterial(const std::string& owner, const std::string& name, NameCallback callback)
{
    if (IsSlotMaterialLoaded(name))
    {
        if (callback)
            callback(name);
        return;
    }
    Request(SlotMaterialBundleName(owner, name),
            [this, name, callback](const BundleHandlePtr& handle, const BundleArgs&)
            {
                if (BundleRef bundle = handle->GetBundle(); IsAlive(bundle))
                    RegisterMaterial(name, bundle);
                if (callback)
                    callback(name);
            });
}

void BundleAssetCache::LoadSlotMaterial(const std::string& owner, const std::string& name, int32_t slot,
                                        SlotMaterialReady callback)
{
    // Goes through GetSlotMaterial, so a dead entry is removed before the bundle is requested and
    // the handler can register a new copy.
    if (MaterialRef ready = GetSlotMaterial(name))
    {
        if (callback)
            callback(slot, ready);
        return;
    }
    Request(SlotMaterialBundleName(owner, name),
            [this, name, slot, callback](const BundleHandlePtr& handle, const BundleArgs&)
            {
                BundleRef bundle = handle->GetBundle();
                // Without a live bundle, a material registered earlier by another request still
                // serves; failing that, the callback receives null.
                MaterialRef material = IsAlive(bundle) ? RegisterMaterial(name, bundle) : GetSlotMaterial(name);
                if (callback)
                    callback(slot, material);
            });
}

// ---- socket props ----

void BundleAssetCache::PreloadSocketProp(const std::string& ownerName, const std::string& name, NameCallback callback)
{
    if (IsSocketPropLoaded(name))
    {
        if (callback)
            callback(name);
        return;
    }
    Request(SocketPropBundleName(ownerName, name),
            [this, name, callback](const BundleHandlePtr& handle, const BundleArgs&)
            {
                // Socket prop templates are kept across scene loads in their own right, which is
                // what the true stands for; slot part templates pass false.
                if (BundleRef bundle = handle->GetBundle(); IsAlive(bundle))
                    RegisterPart(socketProps, holders[5].get(), true, name, bundle);
                if (callback)
                    callback(name);
            });
}

void BundleAssetCache::LoadSocketProp(const std::string& ownerName, const std::string& name, std::any owner,
                                      SocketPropReady callback)
{
    // The owner value is opaque here: it is held with the request and returned to the callback
    // unchanged, beside the prop or a null.
    if (NodeRef ready = SpawnSocketProp(name))
    {
        if (callback)
            callback(owner, ready);
        else
            ReleaseSocketProp(ready);
        return;
    }
    Request(SocketPropBundleName(ownerName, name),
            [this, name, owner, callback](const BundleHandlePtr& handle, const BundleArgs&)
            {
                BundleRef bundle = handle->GetBundle();
                const bool registered =
                    IsAlive(bundle) && RegisterPart(socketProps, holders[5].get(), true, name, bundle);
                if (callback)
                    callback(owner, registered || IsSocketPropLoaded(name) ? SpawnSocketProp(name) : nullptr);
            });
}

NodeRef BundleAssetCache::SpawnSocketProp(const std::string& name)
{
    NodeRef instance = TakePooled(socketPropPool, name);
    if (instance)
    {
        instance->SetActive(true);
    }
    else
    {
        auto it = socketProps.find(name);
        if (it == socketProps.end() || !IsAlive(it->second))
            return nullptr;
        instance = AsNode(Assets().Instantiate(it->second), name);
        // The template is called name plus suffix, so cutting the suffix restores the plain name,
        // the key under which ReleaseSocketProp pools the instance.
        instance->SetName(CutSuffix(it->second->Name(), kTemplateSuffix));
        instance->SetActive(true);
    }
    if (CharacterModels().HasShaderLibrary())
        CharacterModels().RefreshShaders(*instance);
    return instance;
}

void BundleAssetCache::ReleaseSocketProp(const NodeRef& instance)
{
    if (IsAlive(instance))
        GiveBack(socketPropPool, instance->Name(), instance, 4);
}

// ---- pools ----

NodeRef BundleAssetCache::TakePooled(std::map<std::string, std::vector<NodeRef>>& pool, const std::string& key)
{
    // The three pools share this lookup. A key whose list has run empty stays in the map, so both
    // the missing key and the empty list must answer null.
    auto it = pool.find(key);
    if (it == pool.end())
        return nullptr;
    // Instances destroyed elsewhere while pooled are dropped.
    std::erase_if(it->second, [](const NodeRef& n) { return !IsAlive(n); });
    if (it->second.empty())
        return nullptr;
    // Oldest first, as GiveBack appends at the end: from a list of A (destroyed), B and C, the
    // call returns B and leaves C.
    NodeRef instance = it->second.front();
    it->second.erase(it->second.begin());
    return instance;
}

void BundleAssetCache::GiveBack(std::map<std::string, std::vector<NodeRef>>& pool, const std::string& key,
                                const NodeRef& instance, int holder)
{
    // The list is not searched for duplicates, so an instance must be given back only once and not
    // used afterwards; a second entry would hand the same object to two users.
    pool[key].push_back(instance);
    if (IsAlive(holders[holder]))
    {
        instance->SetActive(false);
        instance->SetParent(holders[holder].get());
    }
}

// Destroys only the instances waiting in the pools. Those in use are not tracked here and stay
// with their owners.
void BundleAssetCache::ClearPools()
{
    AssetEnvironment& env = Assets();
    for (auto* pool : {&modelPool, &slotPartPool, &socketPropPool})
    {
        for (auto& [key, list] : *pool)
            for (auto& instance : list)
                env.Destroy(instance);
        pool->clear();
    }
}

// Drops the templates, data, materials and bundles but leaves the pools alone, so pooled instances
// can still be spawned until ClearPools runs. The copies are destroyed before the bundles they
// were made from are unloaded.
void BundleAssetCache::UnloadAll()
{
    AssetEnvironment& env = Assets();
    for (auto& [name, model] : models)
    {
        // The binder lets go of its data while the template still exists, so this has to come
        // before the Destroy below.
        if (IsAlive(model.templateObject))
            if (ModelDataBinder* binder = CharacterModels().GetDataBinder(*model.templateObject))
                binder->Release();
        env.Destroy(model.templateObject);
        env.Destroy(model.partNames);
        env.Destroy(model.slotDefinition);
    }
    models.clear();
    // Only the references are dropped, because these assets belong to their bundles, which are
    // unloaded at the end.
    modelData.clear();
    for (auto& [name, t] : slotParts)
        env.Destroy(t);
    slotParts.clear();
    for (auto& [name, t] : socketProps)
        env.Destroy(t);
    socketProps.clear();
    for (auto& [name, m] : slotMaterials)
        env.Destroy(m);
    slotMaterials.clear();
    // Moved to a local list first, so the member is already empty while the manager works through
    // the handles.
    std::vector<BundleHandlePtr> handles = std::move(bundles);
    bundles.clear();
    if (AssetManager* manager = AssetManager::Instance())
        for (auto& handle : handles)
            manager->UnloadBundle(handle, true);
}

// ---- names ----

std::string BundleAssetCache::SlotPrefix(const std::string& owner, const std::string& name)
{
    // The order is owner, variant text, slot suffix. The variant test stands apart from the
    // keyword loop, so one name can add both.
    std::string prefix = owner;
    if (name.find(kVariantKeyword) != std::string::npos)
        prefix += kVariantText;
    for (const auto& [keyword, suffix] : kSlotKeywords)
    {
        if (name.find(keyword) != std::string::npos)
        {
            prefix += suffix;
            // The first match wins, so a name containing two keywords gets only the suffix listed
            // earlier in kSlotKeywords. Reordering that table can change bundle names.
            break;
        }
    }
    return prefix;
}

// Normalises the owner before the prefix is built. The replacements run in sequence, each on the
// result of the one before, so their order matters.
std::string BundleAssetCache::SocketPropBundleName(const std::string& owner, const std::string& name)
{
    std::string o = ReplaceAll(owner, kOwnerSlash, "/");
    o = ReplaceAll(o, kOwnerFrom, kOwnerTo);
    o = ReplaceAll(o, kOwnerShared1, kOwnerSharedTo);
    o = ReplaceAll(o, kOwnerShared2, kOwnerSharedTo);
    // Takes the variant text out of the owner, so that it appears only when the prop's own name
    // asks for it in SlotPrefix.
    o = RemoveAll(o, kVariantText);
    return SlotPrefix(o, name) + name;
}

// Returns one path per descendant, parents before their children, relative to the root and without
// its name. A root with no children gives an empty list.
std::vector<std::string> BundleAssetCache::GetBonePaths(const SceneNode& templateObject)
{
    std::vector<const SceneNode*> all;
    Walk(templateObject, all);
    std::vector<std::string> paths;
    // Cannot underflow, since Walk puts at least the root into the list.
    paths.reserve(all.size() - 1);
    const std::string root = templateObject.Name();
    for (size_t i = 1; i < all.size(); ++i)
    {
        std::string path = all[i]->Name();
        // Climbs towards the root and puts each ancestor in front. With root Body, child Hips and
        // grandchild Spine, the path starts as "Spine", becomes "Hips/Spine" and stops at Body.
        // The stop compares names, not nodes.
        for (const SceneNode* p = all[i]->Parent(); p != nullptr && p->Name() != root; p = p->Parent())
            path = p->Name() + "/" + path;
        paths.push_back(std::move(path));
    }
    return paths;
}

} // namespace zz::game
