/*
 * Turns an effect name into a playing object. The name is prefixed to form a key, the key is
 * resolved to a template (registered ones first, then the asset cache, then the loaded bundles),
 * and the template supplies a parked object or a new clone. Playing that object comes back to the
 * pool to start a timed routine on the runner; its release parks the object under the root and
 * puts it on the template's free list. Templates and keys are static and not part of the pool
 * object, so they have to be cleared before the pool is deleted. Clearing unloads templates before
 * the bundles their prefabs may come from.
 */
#include "game/effects/VfxPool.h"

#include <algorithm>

#include "engine-api/AssetBundle.h"
#include "engine-api/GameObject.h"
#include "engine-api/Material.h"
#include "engine-api/Renderer.h"
#include "engine-api/Transform.h"
#include "engine-api/TypedObjects.h"
#include "game/effects/VfxInstance.h"
#include "game/flow/GameDebug.h"
#include "game/shared/ComponentLookup.h"
#include "game/shared/TextWriter.h"
#include "platform/scriptruntime/ScriptCoroutine.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
using ZazavEngine::GameObject;
using ZazavEngine::Object;
using ZazavEngine::Quaternion;
using ZazavEngine::Transform;
using ZazavEngine::Vector3;

namespace
{
VfxPool* g_Instance = nullptr;

// Tests through the engine's own conversion, because a pointer to a destroyed object is still
// non-null and a plain null check would let it through.
bool Live(Object* o)
{
    return Object::op_Implicit(o);
}

// Waits the effect's duration in engine time, then returns the instance
// and tells the listener; an instance destroyed meanwhile ends it quietly.
// The listener's object is a parameter so the frame keeps it: a spawner
// destroyed while the routine waits is neither swept under it nor called.
script::IEnumerator AutoReleaseRoutine(VfxInstance* instance, float seconds, IVfxListener* listener,
                                       Object* listenerObject)
{
    co_yield ZazavEngine::WaitForSeconds::New(seconds);
    if (!Live(instance))
        co_return;
    // Released before the listener is told, so a listener that spawns the same effect from its
    // callback may be handed this very object again.
    instance->Release();
    if (listener != nullptr && (listenerObject == nullptr || Live(listenerObject)))
        listener->OnVfxEnded(false, instance);
}
} // namespace

// --- VfxTemplate -------------------------------------------------------------

VfxTemplate::VfxTemplate(VfxResourceEntryPtr e) : entry(std::move(e))
{
    if (entry == nullptr)
        script::RaiseNullReference("VfxTemplate: no entry");
    // The class must be exactly GameObject; for another asset, or none, prefab stays null.
    Object* asset = entry->asset;
    if (asset != nullptr && script::ObjectGetClass(asset) == script::ClassOf<GameObject>())
        prefab = static_cast<GameObject*>(asset);
}

// The duration is measured on the first clone and kept for the template. An effect that measures 0
// is measured again on each later clone, since 0 also means not yet known.
GameObject* VfxTemplate::Clone()
{
    auto* clone = engine_api::CastTo<GameObject>(Object::Instantiate(prefab));
    if (!Live(clone))
        return nullptr;
    clone->AddComponent<VfxInstance>();
    if (duration == 0.0f)
        duration = ComputeDuration(clone);
    return clone;
}

// Takes the object that has been parked longest. While Preloading it clones even when parked
// objects exist. A reused object is in neither list on return; Spawn puts it in inUse.
GameObject* VfxTemplate::Acquire()
{
    if (!Preloading && !free.empty())
    {
        GameObject* reused = free.front();
        free.erase(free.begin());
        return reused;
    }
    return Clone();
}

VfxInstance* VfxTemplate::Spawn(GameObject* parent, IVfxListener* listener, Vector3 offset, Quaternion rotation,
                                float speed)
{
    GameObject* obj = Acquire();
    if (!Live(obj))
        return nullptr;
    Transform* t = obj->get_transform();
    // The parent is set before the position, rotation and scale, which are local to it. Without a
    // live parent the object leaves the pool's root and stands at the top of the scene.
    t->set_parent(Live(parent) ? parent->get_transform() : nullptr);
    Transform* from = prefab->get_transform();
    // All three local values are written again from the prefab, so nothing is left over from an
    // earlier play. A prefab at (0, 1, 0) spawned with offset (2, 0, 0) ends up at (2, 1, 0).
    t->set_localPosition(from->get_localPosition() + offset);
    t->set_localRotation(from->get_localRotation() * rotation);
    t->set_localScale(from->get_localScale());
    if (Transform* child = t->Find(script::StringNew(kNamedChild)); Live(child))
        child->get_gameObject()->set_layer(kNamedChildLayer);
    // Listed before the component is checked, so Unload still finds and destroys the object when
    // Spawn returns null below.
    inUse.push_back(obj);
    VfxInstance* instance = obj->GetComponent<VfxInstance>();
    if (!Live(instance))
        return nullptr;
    instance->Play(this, listener, speed);
    return instance;
}

float VfxTemplate::ComputeDuration(GameObject* object)
{
    return VfxServices::Particles().MaxDuration(object);
}

// May be called twice for one play, by the routine and by the per-frame check: erasing an absent
// object does nothing, and parking a parked one leaves it as it was.
void VfxTemplate::Release(GameObject* object)
{
    if (!Live(object))
        return;
    Transform* t = object->get_transform();
    if (Live(t->get_parent()))
        t->set_parent(nullptr);
    inUse.erase(std::remove(inUse.begin(), inUse.end(), object), inUse.end());
    VfxPool::get_Instance()->Park(object);
    // A second entry for the same object would let Acquire hand it to two spawns at once.
    if (std::find(free.begin(), free.end(), object) == free.end())
        free.push_back(object);
}

void VfxTemplate::Prewarm(int32_t count)
{
    if (!Preloading)
        return;
    // Objects in use count towards the target: with count 5, 2 free and 1 in use, 2 clones are
    // made. A failed clone ends the loop, which otherwise would never reach the count.
    while (static_cast<int32_t>(free.size() + inUse.size()) < count)
    {
        GameObject* clone = Clone();
        if (clone == nullptr)
            return;
        VfxPool::get_Instance()->Park(clone);
        free.push_back(clone);
    }
}

void VfxTemplate::Unload()
{
    VfxAssetCache& assets = VfxServices::Assets();
    for (std::vector<GameObject*>* list : {&inUse, &free})
    {
        for (GameObject* obj : *list)
        {
            if (!Live(obj))
                continue; // gone with its scene
            // The instance may still be updated or reached by its waiting routine after this. With
            // templ null its Release skips the template, which may be deleted by then.
            if (VfxInstance* instance = obj->GetComponent<VfxInstance>(); Live(instance))
                instance->templ = nullptr;
            assets.ReleaseUiAssets(obj);
            Object::Destroy(obj);
        }
        list->clear();
    }
    assets.ForgetResource(entry);
    prefab = nullptr;
}

// Writes one line, for example " free 3 in use 2 total 5" after the indent and the prefab's name;
// the name is left out once the prefab is gone.
void VfxTemplate::Describe(std::string& text, int32_t depth) const
{
    text += StringUtil::Indent(depth);
    text += Live(prefab) ? lookup_detail::Utf8(prefab->get_name()) : std::string();
    text += kFreeLabel;
    text += std::to_string(free.size());
    text += kInUseLabel;
    text += std::to_string(inUse.size());
    text += kTotalLabel;
    text += std::to_string(free.size() + inUse.size());
    text += "\n";
}

// --- bundles -------------------------------------------------------------------

std::string EffectBundleIndex::FindPath(const std::string& name) const
{
    // The arrays are parallel, so the search stops at the shorter one: 3 paths and 2 names give 2
    // records. A missing array counts as length 0.
    int32_t n = std::min(m_Paths ? m_Paths.Length() : 0, m_Names ? m_Names.Length() : 0);
    for (int32_t i = 0; i < n; ++i)
        if (lookup_detail::Utf8(m_Names[i]) == name)
            return lookup_detail::Utf8(m_Paths[i]);
    return {};
}

VfxTemplatePtr VfxBundle::LoadTemplate(const std::string& effectName)
{
    std::string path = Live(index) ? index->FindPath(effectName) : std::string();
    if (path.empty() || !Live(bundle))
        return nullptr;
    auto entry = std::make_shared<VfxResourceEntry>();
    entry->asset = bundle->LoadAsset(script::StringNew(path.c_str()), engine_api::TypeOfArgument<GameObject>());
    // The same key GetTemplate builds, so the next request for this effect finds the registered
    // template and does not search the bundles again.
    entry->key = std::string(VfxPool::kKeyPrefix) + effectName;
    if (Live(entry->asset) && script::ObjectGetClass(entry->asset) == script::ClassOf<GameObject>())
    {
        // The switch is made on the loaded prefab, so every clone inherits it.
        bool on = VfxServices::ShaderEffects();
        auto* prefab = static_cast<GameObject*>(entry->asset);
        script::ArrayOf<ZazavEngine::Renderer*> renderers = prefab->GetComponentsInChildren<ZazavEngine::Renderer>();
        for (int32_t i = 0; i < renderers.Length(); ++i)
        {
            ZazavEngine::Renderer* r = renderers[i];
            if (!Live(r))
                continue;
            ZazavEngine::Material* m = r->get_sharedMaterial();
            ZazavEngine::Shader* shader = Live(m) ? m->get_shader() : nullptr;
            std::string shaderName = Live(shader) ? lookup_detail::Utf8(shader->get_name()) : std::string();
            // Sets the renderer's object both on and off, whatever state the prefab was saved in.
            // The switch is read once per template load; changing it later does not reach prefabs
            // loaded before.
            if (shaderName == kSpecialShader)
                r->get_gameObject()->SetActive(on);
        }
    }
    auto templ = std::make_shared<VfxTemplate>(entry);
    VfxPool::Register(entry->key, templ);
    return templ;
}

void VfxBundle::Unload()
{
    // The true asks for the objects loaded from the bundle to go too, prefabs included, which is
    // why ClearAll unloads the templates first.
    VfxServices::Assets().UnloadBundle(bundleRecord, true);
    bundleRecord = nullptr;
    bundle = nullptr;
}

// --- VfxPool -------------------------------------------------------------------

VfxPool::VfxPool()
{
    root = GameObject::New(script::StringNew(kRootName));
    rootHandle = script::GCHandleNew(root, true); // the pool's root lives with the pool
    root->set_isStatic(true);
    Object::DontDestroyOnLoad(root);
}

VfxPool* VfxPool::get_Instance()
{
    if (g_Instance == nullptr)
        g_Instance = new VfxPool();
    return g_Instance;
}

VfxPool* VfxPool::InstanceIfExists()
{
    return g_Instance;
}

// ClearAll has to come first: the templates are static and would otherwise outlive the pool with
// their objects. The handle is freed before the delete because it is stored in the instance.
void VfxPool::DestroyInstance()
{
    if (g_Instance == nullptr)
        return;
    g_Instance->ClearAll();
    if (Live(g_Instance->root))
        Object::Destroy(g_Instance->root);
    script::GCHandleFree(g_Instance->rootHandle);
    delete g_Instance;
    g_Instance = nullptr;
}

std::unordered_map<std::string, VfxTemplatePtr>& VfxPool::Templates()
{
    static std::unordered_map<std::string, VfxTemplatePtr> templates;
    return templates;
}

std::vector<std::string>& VfxPool::Keys()
{
    static std::vector<std::string> keys;
    return keys;
}

void VfxPool::Register(const std::string& key, const VfxTemplatePtr& templ)
{
    Templates()[key] = templ;
    // The map has no order of its own; this list gives ClearAll the order in which to unload.
    Keys().push_back(key);
}

// The name "Spark" is looked up as "Vfx/Spark". The returned pointer is owned by the template map
// and is valid until ClearAll. A name found nowhere is not remembered, so the next request
// searches again, with a warning again unless quiet.
VfxTemplate* VfxPool::GetTemplate(const std::string& name, bool quiet)
{
    std::string key = std::string(kKeyPrefix) + name;
    auto& templates = Templates();
    if (auto it = templates.find(key); it != templates.end())
        return it->second.get();
    if (!quiet)
        GameDebug::LogWarning((std::string(kNotLoadedWarning) + key).c_str());
    if (VfxResourceEntryPtr entry = VfxServices::Assets().LoadResource(key))
    {
        auto templ = std::make_shared<VfxTemplate>(entry);
        Register(key, templ);
        return templ.get();
    }
    for (const auto& bundle : bundles)
        if (VfxTemplatePtr templ = bundle->LoadTemplate(name))
            return templ.get();
    return nullptr;
}

VfxInstance* VfxPool::Spawn(const std::string& name, IVfxListener* listener, Vector3 offset, Quaternion rotation,
                            float speed)
{
    if (!VfxInstance::Enabled || name.empty())
        return nullptr;
    VfxTemplate* templ = GetTemplate(name, false);
    return templ != nullptr ? templ->Spawn(nullptr, listener, offset, rotation, speed) : nullptr;
}

// The identity rotation leaves the prefab's own local rotation unchanged under the parent.
VfxInstance* VfxPool::SpawnUnder(const std::string& name, GameObject* parent, IVfxListener* listener, Vector3 offset,
                                 float speed)
{
    if (!VfxInstance::Enabled || name.empty())
        return nullptr;
    VfxTemplate* templ = GetTemplate(name, false);
    return templ != nullptr ? templ->Spawn(parent, listener, offset, Quaternion::get_identity(), speed) : nullptr;
}

void VfxPool::Prewarm(const std::string& name, int32_t count)
{
    if (!VfxInstance::Enabled || name.empty())
        return;
    // Quiet, because loading ahead of use is the purpose here. The template is loaded even when
    // Preloading is off; just the cloning is then skipped.
    if (VfxTemplate* templ = GetTemplate(name, true))
        templ->Prewarm(count);
}

bool VfxPool::PrewarmPath(const std::string& path)
{
    // The count is looked up by the last segment while the effect is loaded by the whole path:
    // "fire/Spark" loads "Vfx/fire/Spark" and reads the constant "Spark_preload". A path without a
    // slash serves as both.
    size_t slash = path.rfind('/');
    std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    Prewarm(path, GetPreloadCount(last));
    return true;
}

int32_t VfxPool::GetPreloadCount(const std::string& name)
{
    std::string key = name + kPreloadSuffix;
    return intConstant != nullptr ? intConstant(key, 1) : 1;
}

void VfxPool::Park(GameObject* object)
{
    // An inactive object gets no Update, so a parked instance does not keep releasing itself. The
    // root survives scene loads, and the object with it.
    object->SetActive(false);
    object->get_transform()->set_parent(root->get_transform());
}

void VfxPool::ClearAll()
{
    // Every parked object is in its template's free list: Unload destroys it.
    for (const std::string& key : Keys())
        if (auto it = Templates().find(key); it != Templates().end())
            it->second->Unload();
    Templates().clear();
    Keys().clear();
    for (const auto& bundle : bundles)
        bundle->Unload();
    bundles.clear();
    // Routines still waiting end with the runner that hosts them, so their listeners are not
    // called. The root stays, and StartAutoRelease adds a new runner to it when needed.
    if (Live(runner))
        Object::Destroy(runner);
    runner = nullptr;
}

void VfxPool::Describe(std::string& text, int32_t depth) const
{
    text += StringUtil::Indent(depth);
    text += kDescribeLabel;
    text += std::to_string(Keys().size());
    text += kDescribeEnd;
}

void VfxPool::StartAutoRelease(VfxInstance* instance, VfxTemplate* templ, IVfxListener* listener)
{
    // The runner hosts the routine because one hosted by the instance would stop when its object
    // is parked and made inactive.
    if (!Live(runner))
        runner = root->AddComponent<VfxRunner>();
    if (!Live(runner) || templ == nullptr)
        return;
    Object* listenerObject = listener != nullptr ? listener->ListenerObject() : nullptr;
    runner->StartCoroutine(AutoReleaseRoutine(instance, templ->GetDuration(), listener, listenerObject));
}

void VfxPool::LoadBundle(const std::string& name, BundleDone done)
{
    // A bundle already held calls done before this method returns; otherwise done runs when the
    // cache answers. The lambda copies name and done because that answer may come after the
    // caller's own are gone.
    if (FindBundle(name) != nullptr)
    {
        if (done)
            done(name);
        return;
    }
    VfxServices::Assets().LoadBundle(std::string(kKeyPrefix) + name,
                                     [this, name, done](const VfxBundleRecordPtr& record)
                                     { OnBundleLoaded(record, name, done); });
}

void VfxPool::OnBundleLoaded(const VfxBundleRecordPtr& record, const std::string& name, const BundleDone& done)
{
    if (record == nullptr)
        return;
    // Checked again because two requests made before the first answer both reach the cache; the
    // later answer adds no second bundle, yet its done is still called.
    if (FindBundle(name) == nullptr && Live(record->bundle))
    {
        Object* main = record->bundle->get_mainAsset();
        auto* index = Live(main) ? engine_api::CastTo<EffectBundleIndex>(main) : nullptr;
        if (Live(index))
        {
            auto b = std::make_unique<VfxBundle>();
            b->name = name;
            b->bundleRecord = record;
            b->bundle = record->bundle;
            b->index = index;
            bundles.push_back(std::move(b));
        }
    }
    // Also reached when the main asset is not an index and nothing was added, so a caller that
    // needs the bundle should ask FindBundle.
    if (done)
        done(name);
}

VfxBundle* VfxPool::FindBundle(const std::string& name)
{
    for (const auto& b : bundles)
        if (b->name == name)
            return b.get();
    return nullptr;
}

// Makes the component classes known to the script runtime. The index's two arrays are registered
// as fields because no code here fills them; FindPath reads what the loaded asset brings.
void RegisterVfxClasses(script::ImageBuilder& image)
{
    using I = VfxInstance;
    image.Class<I>("", "VfxInstance")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(I, OwnedFlag))
        .Method(ZZ_MEMBER(I, Awake))
        .Method(ZZ_MEMBER(I, Update))
        .Method(ZZ_MEMBER(I, Release));
    image.Class<VfxRunner>("", "VfxRunner").Parent<ZazavEngine::MonoBehaviour>();
    using B = EffectBundleIndex;
    image.Class<B>("", "BundleAssetIndex")
        .Parent<ZazavEngine::ScriptableObject>()
        .Field(ZZ_MEMBER(B, m_Paths))
        .Field(ZZ_MEMBER(B, m_Names));
}
} // namespace zz::game
