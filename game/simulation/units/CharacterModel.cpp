/*
 * Assembles a fighter's model from separately loaded parts, materials and attachments, keeps its
 * animation running, and picks its look from weighted variants. A request first writes the wanted
 * name and a pending flag into vectors indexed by slot, then asks the current cache; the answer
 * comes back through a completion, which compares the arrived object's name with the wanted one
 * before using it. The default cache answers inside the request itself, while an installed one may
 * answer later, so both timings must work. Setup has to run before parts are requested because it
 * sizes those vectors, and FindBones before parts are bound because each part receives the bone
 * array as it is at that moment.
 */
#include "game/simulation/units/CharacterModel.h"

#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Random.h"
#include "engine-api/Renderer.h"
#include "engine-api/Resources.h"
#include "engine-api/TimeScreen.h"
#include "engine-api/Transform.h"
#include "engine-api/TypedObjects.h"
#include "game/flow/GameDebug.h"
#include "game/flow/kernel/StableHash.h"
#include "game/shared/ComponentLookup.h"
#include "game/simulation/units/UnitCompanions.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;
using ZazavEngine::Transform;

namespace
{
// Liveness goes through the engine's own conversion instead of a pointer comparison, and the cache
// and the model both use this one test before they touch a held object.
bool Live(Object* o)
{
    return Object::op_Implicit(o);
}

// An object that is not live yields an empty name, so it never matches a non-empty wanted name and
// callers can compare without a separate check.
std::string NameOf(Object* o)
{
    return Live(o) ? lookup_detail::Utf8(o->get_name()) : std::string();
}

void Park(GameObject* o)
{
    if (CharacterModel::returnToPool != nullptr)
        CharacterModel::returnToPool(o);
}

// Parts, materials and attachments shipped with the application, under
// "<category>/<name>"; a part or attachment is a named copy of its prefab.
// Released parts are parked inactive by name (weakly held) and handed out
// again first. What is not shipped never arrives.
class ResourceModelAssets final : public ModelAssetCache
{
public:
    // Calls done before returning, so the caller's slot state must already be written. A parked
    // part is preferred to a new copy; when neither can be had, done is not called at all and the
    // slot stays pending.
    void LoadPart(const std::string& category, const std::string& name, int32_t slot, SlotLoaded done) override
    {
        GameObject* copy = TakePart(name);
        if (copy == nullptr)
            copy = Copy(category, name);
        if (copy != nullptr && done)
            done(slot, copy);
    }
    // Hands over the loaded asset itself, not a copy, so models that ask for the same name can
    // share one material.
    void LoadSecondary(const std::string& category, const std::string& name, int32_t slot, SlotLoaded done) override
    {
        Object* asset = Load(category, name);
        if (asset == nullptr)
            return;
        // One handle is held per name: try_emplace returns the existing entry or adds an empty
        // one, and the previous handle is freed before the new one takes its place, so repeated
        // loads do not pile up handles.
        script::GCHandle& kept = secondaries.try_emplace(name, script::kNoGCHandle).first->second;
        script::GCHandleFree(kept);
        kept = script::GCHandleNewWeak(asset); // what the part takes when it arrives after it
        if (done)
            done(slot, asset);
    }
    // Makes a fresh copy on each call; the parked list serves parts only.
    void LoadAttachment(const std::string& category, const std::string& name, const std::string& point,
                        PointLoaded done) override
    {
        if (GameObject* copy = Copy(category, name); copy != nullptr && done)
            done(point, copy);
    }
    // Takes the most recently parked part first. The handles are weak, so a parked object may be
    // gone by now: each handle is popped and freed whether or not its target is alive, and the
    // loop goes on until it meets a live one or the list is empty.
    GameObject* TakePart(const std::string& name) override
    {
        auto it = parked.find(name);
        while (it != parked.end() && !it->second.empty())
        {
            script::GCHandle handle = it->second.back();
            it->second.pop_back();
            auto* o = static_cast<GameObject*>(script::GCHandleGetTarget(handle));
            script::GCHandleFree(handle);
            if (Live(o))
                return o;
        }
        return nullptr;
    }
    Object* TakeSecondary(const std::string& name) override
    {
        auto it = secondaries.find(name);
        auto* o = it != secondaries.end() ? static_cast<Object*>(script::GCHandleGetTarget(it->second)) : nullptr;
        return Live(o) ? o : nullptr;
    }
    void ReleasePart(GameObject* o) override
    {
        // The pool callback runs first and may leave the object dead, which is why liveness is
        // tested after it and before the object is deactivated and listed.
        Park(o);
        if (!Live(o))
            return;
        o->SetActive(false);
        parked[NameOf(o)].push_back(script::GCHandleNewWeak(o));
    }
    void ReleaseAttachment(GameObject* o) override { Park(o); }
    void ReleaseModel(GameObject* o) override { Park(o); }

private:
    std::unordered_map<std::string, std::vector<script::GCHandle>> parked;
    std::unordered_map<std::string, script::GCHandle> secondaries;

    // Category "a" and name "b" load "a/b"; with an empty category the path is just "b". An empty
    // name gives null without asking Resources.
    static Object* Load(const std::string& category, const std::string& name)
    {
        if (name.empty())
            return nullptr;
        std::string path = category.empty() ? name : category + "/" + name;
        Object* asset = ZazavEngine::Resources::Load(script::StringNew(path.c_str()));
        return Live(asset) ? asset : nullptr;
    }
    static GameObject* Copy(const std::string& category, const std::string& name)
    {
        auto* prefab = engine_api::CastTo<GameObject>(Load(category, name));
        if (prefab == nullptr)
            return nullptr;
        auto* copy = engine_api::CastTo<GameObject>(Object::Instantiate(prefab));
        if (!Live(copy))
            return nullptr;
        copy->set_name(script::StringNew(name.c_str())); // the model matches arrivals by asset name
        return copy;
    }
};

ModelAssetCache* g_Cache = nullptr;

// Sets local values, which are relative to the parent, so callers parent the transform first and
// call this afterwards.
void PlaceAtOrigin(Transform* t)
{
    t->set_localPosition(ZazavEngine::Vector3{0.0f, 0.0f, 0.0f});
    t->set_localRotation(ZazavEngine::Quaternion::get_identity());
    t->set_localScale(ZazavEngine::Vector3{1.0f, 1.0f, 1.0f});
}
} // namespace

ModelAssetCache& ModelAssetCache::Get()
{
    static ResourceModelAssets none;
    return g_Cache != nullptr ? *g_Cache : none;
}

// The pointer is stored without taking ownership, so the installed cache must outlive its use or
// be replaced by null first. Objects parked in the default cache stay there and are not moved
// over.
void ModelAssetCache::Install(ModelAssetCache* cache)
{
    g_Cache = cache;
}

// --- BonePathMap ---------------------------------------------------------------

void BonePathMap::AddPaths(const std::vector<std::string>& paths)
{
    if (owner == nullptr)
        return;
    Transform* root = owner->get_transform();
    for (const std::string& path : paths)
    {
        size_t slash = path.rfind('/');
        std::string key = slash == std::string::npos ? path : path.substr(slash + 1);
        // The key is the last path segment: "Root/Hips/Spine" is stored as "Spine", and a path
        // without a slash is its own key. The first path found for a key wins. A path that fails
        // is only logged and leaves the key free, so a later path ending in the same name can
        // still fill it.
        if (bonesByName.count(key) != 0)
            continue;
        Transform* found = root->Find(script::StringNew(path.c_str()));
        if (!Live(found))
        {
            GameDebug::LogWarning((std::string(kMissingWarning) + path).c_str());
            continue;
        }
        bonesByName[key] = found->get_gameObject();
    }
}

bool BonePathMap::RaiseEvent(const std::string& eventName, script::Object* arguments)
{
    if (eventHandler == nullptr)
        return false;
    // The hash works on 16-bit units, so each char is widened to one unit. That is exact for ASCII
    // names, which both model event names are.
    std::u16string units(eventName.begin(), eventName.end());
    return eventHandler(*this, HashUnits(TextView(units)), arguments);
}

// --- CharacterModel ------------------------------------------------------------

void CharacterModel::FindBones(const std::vector<std::string>& names)
{
    script::ArrayOf<Transform*> all = get_gameObject()->GetComponentsInChildren<Transform>();
    std::vector<Transform*> found;
    for (const std::string& name : names)
        for (int32_t i = 0; i < all.Length(); ++i)
            if (Live(all[i]) && NameOf(all[i]) == name)
            {
                found.push_back(all[i]);
                break;
            }
    bones = script::ArrayOf<Transform*>::New(static_cast<int32_t>(found.size()));
    for (size_t i = 0; i < found.size(); ++i)
        bones[static_cast<int32_t>(i)] = found[i];
}

void CharacterModel::Setup(const CharacterModelDefinition& definition)
{
    category = definition.category;
    slotDefinitions = definition.slotNames;
    // Every per-slot vector gets the same length as slotNames, because ValidSlot checks the index
    // against slotNames alone and the others are then indexed with it.
    size_t n = definition.slotNames.size();
    slotNames = definition.slotNames;
    partNames.assign(n, std::string());
    secondaryNames.assign(n, std::string());
    parts.assign(n, nullptr);
    partPending.assign(n, false);
    secondaryPending.assign(n, false);
    for (const std::string& name : definition.attachPointNames)
        AddAttachPoint(name);
    // Spawners are made after the attach points exist, and only while spawnerA is unset, so a
    // repeated set-up does not make a second pair.
    if (makeSpawners != nullptr && spawnerA == nullptr)
        makeSpawners(*this, definition.attachPointNames);
}

void CharacterModel::AddAttachPoint(const std::string& name)
{
    script::ArrayOf<Transform*> all = get_gameObject()->GetComponentsInChildren<Transform>(true);
    for (int32_t i = 0; i < all.Length(); ++i)
        if (Live(all[i]) && NameOf(all[i]) == name)
        {
            attachPoints.push_back(AttachPoint{all[i], nullptr});
            return;
        }
    GameDebug::LogWarning((NameOf(get_gameObject()) + kNoPointWarning + name).c_str());
}

int32_t CharacterModel::IndexOfSlot(const std::string& slotName) const
{
    for (size_t i = 0; i < slotNames.size(); ++i)
        if (slotNames[i] == slotName)
            return static_cast<int32_t>(i);
    return -1;
}

// Returns the slot index when a load was requested, and -1 both for an unknown slot and for an
// empty asset name, which clears the slot.
int32_t CharacterModel::SetPart(const std::string& slotName, const std::string& assetName,
                                const std::string& secondaryName)
{
    int32_t i = IndexOfSlot(slotName);
    if (i < 0)
    {
        GameDebug::LogWarning((NameOf(get_gameObject()) + kNoSlotWarning + slotName).c_str());
        return -1;
    }
    if (assetName.empty())
    {
        ClearSlot(i);
        return -1;
    }
    // Names and flags are written before either load because a completion can run inside the call.
    // With the default cache and a material, the part arrives first, finds secondaryPending set
    // and is parked; the material then arrives, clears the flag and takes the parked part back
    // out. Were the flag set after LoadPart, the part would go on without waiting for its
    // material.
    secondaryPending[i] = !secondaryName.empty();
    secondaryNames[i] = secondaryName;
    partPending[i] = true;
    partNames[i] = assetName;
    ModelAssetCache& cache = ModelAssetCache::Get();
    cache.LoadPart(category, assetName, i, [this](int32_t slot, Object* o) { OnPartLoaded(slot, o); });
    if (!secondaryName.empty())
        cache.LoadSecondary(category, secondaryName, i,
                            [this](int32_t slot, Object* o) { OnSecondaryLoaded(slot, o); });
    return i;
}

// Does nothing unless the slot holds a live part. The pointer is dropped after the release because
// the cache may hand the same object to another model.
void CharacterModel::ClearSlot(int32_t slot)
{
    if (!ValidSlot(slot) || !Live(parts[slot]))
        return;
    ModelAssetCache::Get().ReleasePart(parts[slot]);
    parts[slot] = nullptr;
    partNames[slot].clear();
}

void CharacterModel::OnPartLoaded(int32_t slot, Object* loaded)
{
    if (!ValidSlot(slot))
        return;
    auto* instance = Live(loaded) ? engine_api::CastTo<GameObject>(loaded) : nullptr;
    // The name tells a current arrival from a stale one. If "A" is requested and then "B", a late
    // "A" no longer equals partNames and goes back to the cache, while partPending stays set until
    // "B" comes.
    if (instance != nullptr && NameOf(instance) == partNames[slot])
    {
        partPending[slot] = false;
        if (!secondaryPending[slot])
        {
            AttachPart(slot, instance);
            return;
        }
    }
    // Stale, or its material is still on the way: back to the cache.
    if (instance != nullptr)
        ModelAssetCache::Get().ReleasePart(instance);
}

void CharacterModel::AttachPart(int32_t slot, GameObject* instance)
{
    // Clearing the old part also wipes partNames for the slot, so the name is written again below
    // from the new instance. A null instance therefore leaves the slot empty.
    ClearSlot(slot);
    parts[slot] = instance;
    if (!Live(instance))
        return;
    partNames[slot] = NameOf(instance);
    BindPart(instance);
    if (!secondaryNames[slot].empty())
        ApplySecondary(slot, ModelAssetCache::Get().TakeSecondary(secondaryNames[slot]));
}

void CharacterModel::BindPart(GameObject* instance)
{
    Transform* t = instance->get_transform();
    t->set_parent(get_transform());
    PlaceAtOrigin(t);
    // Parts come out of the parked list inactive, so they are switched on here.
    instance->SetActive(true);
    instance->set_layer(get_gameObject()->get_layer());
    auto* skinned = instance->GetComponent<ZazavEngine::SkinnedMeshRenderer>();
    if (!Live(skinned))
        return; // a content error: the part cannot follow the skeleton
    skinned->set_bones(bones);
    skinned->set_enabled(true);
}

void CharacterModel::ApplySecondary(int32_t slot, Object* material)
{
    // While a replacement is on its way, the slot still holds the old part but partNames already
    // has the new name. The mismatch keeps the new part's material off the old one. A material
    // that is not live leaves the renderer as it was.
    if (!Live(parts[slot]) || NameOf(parts[slot]) != partNames[slot])
        return;
    auto* renderer = parts[slot]->GetComponent<ZazavEngine::Renderer>();
    auto* m = Live(material) ? engine_api::CastTo<ZazavEngine::Material>(material) : nullptr;
    if (Live(renderer) && m != nullptr)
        renderer->set_material(m);
}

// Changes only the material. secondaryPending is not raised, so IsLoaded does not turn false and
// an arriving part is not held back for it. The name is stored before the load so that an earlier
// request's result is ignored when it arrives. An empty name keeps the current material.
void CharacterModel::SetSecondary(const std::string& slotName, const std::string& secondaryName)
{
    int32_t i = IndexOfSlot(slotName);
    if (i < 0 || secondaryName.empty())
        return;
    secondaryNames[i] = secondaryName;
    ModelAssetCache::Get().LoadSecondary(category, secondaryName, i,
                                         [this](int32_t slot, Object* o) { OnSecondaryLoaded(slot, o); });
}

void CharacterModel::OnSecondaryLoaded(int32_t slot, Object* asset)
{
    if (!ValidSlot(slot) || !Live(asset) || NameOf(asset) != secondaryNames[slot])
        return;
    secondaryPending[slot] = false;
    // Three cases. If the part is still pending, the material can only go on an installed part of
    // the same name; otherwise AttachPart picks it up by name later. If the wanted part is already
    // installed, it just gets the material. Otherwise the part came first and was parked, so it is
    // taken back and installed now.
    if (partPending[slot])
        ApplySecondary(slot, asset);
    else if (Live(parts[slot]) && NameOf(parts[slot]) == partNames[slot])
        ApplySecondary(slot, asset);
    else
        AttachPart(slot, ModelAssetCache::Get().TakePart(partNames[slot]));
}

// An empty asset name removes what hangs on the point. Asking for the asset the point already
// holds does nothing, which avoids another load and copy.
void CharacterModel::SetAttachment(const std::string& pointName, const std::string& assetName)
{
    if (assetName.empty())
    {
        for (AttachPoint& p : attachPoints)
            if (NameOf(p.point) == pointName && Live(p.instance))
            {
                ModelAssetCache::Get().ReleaseAttachment(p.instance);
                p.instance = nullptr;
                LookUpCompanion();
                return;
            }
        return;
    }
    for (const AttachPoint& p : attachPoints)
        if (NameOf(p.point) == pointName && Live(p.instance) && NameOf(p.instance) == assetName)
            return;
    ModelAssetCache::Get().LoadAttachment(category, assetName, pointName,
                                          [this](const std::string& point, GameObject* o)
                                          { OnAttachmentLoaded(point, o); });
}

void CharacterModel::OnAttachmentLoaded(const std::string& pointName, GameObject* instance)
{
    if (!Live(instance))
        return;
    AttachPoint* point = nullptr;
    for (AttachPoint& p : attachPoints)
        if (Live(p.point) && NameOf(p.point) == pointName)
        {
            point = &p;
            break;
        }
    // A point holds one attachment: the one it held goes back first.
    if (point != nullptr && Live(point->instance) && point->instance != instance)
    {
        ModelAssetCache::Get().ReleaseAttachment(point->instance);
        point->instance = nullptr;
    }
    instance->SetActive(true);
    Transform* t = instance->get_transform();
    t->set_parent(point != nullptr ? point->point : nullptr);
    int32_t layer = get_gameObject()->get_layer();
    // An attachment can be a whole hierarchy, so the model's layer is given to each transform's
    // object below it and not just to the root, as BindPart does for a part.
    script::ArrayOf<Transform*> all = instance->GetComponentsInChildren<Transform>(true);
    instance->set_layer(layer);
    for (int32_t i = 0; i < all.Length(); ++i)
        if (Live(all[i]))
            all[i]->get_gameObject()->set_layer(layer);
    PlaceAtOrigin(t);
    if (point != nullptr)
        point->instance = instance;
    LookUpCompanion();
}

// Looks the component up again only when the held one is not live, so a valid companion is kept
// across attachment changes.
void CharacterModel::LookUpCompanion()
{
    if (!Live(companion))
        companion = GetComponent<UnitEffectSpawner>();
}

// False while a requested part or material is outstanding. A flag is lowered by the matching
// arrival, so an asset that never arrives keeps this false until the slot is requested anew or set
// up again.
bool CharacterModel::IsLoaded() const
{
    for (bool p : partPending)
        if (p)
            return false;
    for (bool p : secondaryPending)
        if (p)
            return false;
    return true;
}

// Entries are walked by reference and set to null once released, so a second call does not give
// the same object back twice. The model object itself goes last.
void CharacterModel::ReleaseAll()
{
    ModelAssetCache& cache = ModelAssetCache::Get();
    for (GameObject*& part : parts)
        if (Live(part))
        {
            cache.ReleasePart(part);
            part = nullptr;
        }
    for (AttachPoint& p : attachPoints)
        if (Live(p.instance))
        {
            cache.ReleaseAttachment(p.instance);
            p.instance = nullptr;
        }
    for (GameObject*& o : objectsB)
        if (Live(o))
        {
            cache.ReleasePart(o);
            o = nullptr;
        }
    cache.ReleaseModel(get_gameObject());
}

// Looks the player up on each call and adds one if there is none. Only a newly added player is
// marked ready here; one that was already on the object does not advance in Update until
// InitAnimation has run.
void CharacterModel::EnsureAnimation()
{
    animation = GetComponent<AnimationPlayer>();
    if (Live(animation))
        return;
    animation = get_gameObject()->AddComponent<AnimationPlayer>();
    animationReady = true;
}

void CharacterModel::PlayAnimation(const std::string& clip, int32_t mode)
{
    EnsureAnimation();
    if (Live(animation))
        animation->PlayWithDefaultMask(clip, nullptr, mode);
}

void CharacterModel::ResetAnimation()
{
    EnsureAnimation();
    if (Live(animation))
        animation->StopAll();
}

void CharacterModel::ReapplyEnvironment()
{
    if (applyEnvironment == nullptr)
        return;
    for (GameObject* part : parts)
        if (Live(part))
            applyEnvironment(part);
}

void CharacterModel::InitAnimation()
{
    EnsureAnimation();
    // Must be set before UpdateAnimation, which does nothing while the flag is down.
    animationReady = true;
    UpdateAnimation();
    if (Live(animation))
        animation->Advance(0.0f);
}

void CharacterModel::UpdateAnimation()
{
    // Engine frame time: the model moves on while the game clock is paused.
    if (animationReady && Live(animation))
        animation->Advance(ZazavEngine::Time::get_deltaTime());
}

// --- AppearanceSet -------------------------------------------------------------

void AppearanceSet::RemoveAt(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(variants.size()))
        script::RaiseArgumentOutOfRange("index");
    variants.erase(variants.begin() + index);
}

// Lays the weights end to end and returns the variant whose half-open span contains the draw. With
// weights 1 and 3 the spans are [0, 1) and [1, 4): 0.5 gives 0, while 1.0 and 2.5 give 1. A draw
// of 4 lies outside both and falls to the last index. A single variant is returned whatever the
// draw.
int32_t AppearanceSet::PickIndex(float draw) const
{
    if (variants.empty())
        return -1;
    if (variants.size() < 2)
        return 0;
    float start = 0.0f;
    for (size_t i = 0; i < variants.size(); ++i)
    {
        if (start <= draw && draw < start + variants[i].weight)
            return static_cast<int32_t>(i);
        start += variants[i].weight;
    }
    return static_cast<int32_t>(variants.size()) - 1; // a draw at the very top
}

void AppearanceSet::ApplyRandom(CharacterModel& model)
{
    // Set before the variant is applied, because SetPart and SetAttachment load from the model's
    // category at the time of the call. It is set even when there are no variants.
    model.category = category;
    if (variants.empty())
        return;
    float draw = 0.0f;
    // With a single variant no random number is drawn, so the shared sequence does not move on.
    // The upper bound is the same sum of weights that PickIndex walks through.
    if (variants.size() >= 2)
    {
        float total = 0.0f;
        for (const AppearanceVariant& v : variants)
            total += v.weight;
        draw = sharedRange != nullptr ? sharedRange(0.0f, total) : ZazavEngine::Random::Range(0.0f, total);
    }
    Apply(model, variants[static_cast<size_t>(PickIndex(draw))]);
}

// Targets the variant does not mention keep what they hold, while an entry with an empty asset
// name clears its target. Entries run in order, so for a slot listed twice the later request is
// the one that counts. The category is left as the model has it.
void AppearanceSet::Apply(CharacterModel& model, const AppearanceVariant& variant)
{
    model.appearanceName = NameOf(get_gameObject());
    for (const AppearanceEntry& e : variant.entries)
    {
        if (e.isAttachment)
            model.SetAttachment(e.targetName, e.assetName);
        else
            model.SetPart(e.targetName, e.assetName, e.secondaryName);
    }
}

// The names given here are the ones the script side knows these members by. The bone array is the
// only field registered, and it is marked private there although it is public in C++.
void RegisterCharacterModelClasses(script::ImageBuilder& image)
{
    using M = CharacterModel;
    image.Class<M>("", "CharacterModel")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("bones", &M::bones, script::kFieldPrivate)
        .Method("Reset", &M::Reset)
        .Method(ZZ_MEMBER(M, ReleaseAll))
        .Method(ZZ_MEMBER(M, Start))
        .Method(ZZ_MEMBER(M, Update))
        .Method(ZZ_MEMBER(M, IsLoaded))
        .Method(ZZ_MEMBER(M, InitAnimation))
        .Method(ZZ_MEMBER(M, ResetAnimation))
        .Method(ZZ_MEMBER(M, ReapplyEnvironment))
        .Method(ZZ_MEMBER(M, RaiseEventA))
        .Method(ZZ_MEMBER(M, RaiseEventB));
    image.Class<AppearanceSet>("", "AppearanceSet").Parent<ZazavEngine::MonoBehaviour>();
}
} // namespace zz::game
