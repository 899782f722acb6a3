#pragma once
// The visual effect pool: particle-effect prefabs by key, each held by a
// VfxTemplate with a list of parked (free) objects and a list of objects in
// use, so battle spawns reuse objects instead of cloning prefabs. Spawned
// objects carry a VfxInstance that plays them and returns them to their
// template when the effect's duration has passed. Effects that live in
// asset bundles are found through the bundles the pool loaded (VfxBundle),
// whose main asset is a EffectBundleIndex from effect names to asset paths.
//
// The pool is created on first use and lives for the process; its root
// object survives scene loads, and with it the parked objects. An object in
// use that hangs under a scene object is destroyed with its scene and stays
// in its template's in-use list, as a destroyed object, until the
// template's Unload. Main thread only.
//
// Aliases: SpawnAt = Spawn, SpawnAttached = SpawnUnder.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Quaternion.h"
#include "engine-api/ScriptableObject.h"
#include "engine-api/Vector3.h"
#include "game/effects/VfxServices.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{
class IVfxListener;
class VfxInstance;

class VfxTemplate
{
public:
    static constexpr int32_t kNamedChildLayer = 16;
    static constexpr const char* kNamedChild = "LayerFx";
    static constexpr const char* kFreeLabel = " free ";
    static constexpr const char* kInUseLabel = " in use ";
    static constexpr const char* kTotalLabel = " total ";

    // Set by the game flow while it prewarms one data row's effects.
    static inline bool Preloading = false;

    explicit VfxTemplate(VfxResourceEntryPtr entry);

    VfxInstance* Spawn(ZazavEngine::GameObject* parent, IVfxListener* listener, ZazavEngine::Vector3 offset,
                       ZazavEngine::Quaternion rotation, float speed);
    ZazavEngine::GameObject* Acquire();
    void Release(ZazavEngine::GameObject* object);
    void Prewarm(int32_t count);
    float GetDuration() const { return Preloading ? 0.0f : duration; }
    static float ComputeDuration(ZazavEngine::GameObject* object);
    void Unload();
    void Describe(std::string& text, int32_t depth) const;

    ZazavEngine::GameObject* GetPrefab() const { return prefab; }
    const VfxResourceEntryPtr& GetEntry() const { return entry; }
    const std::vector<ZazavEngine::GameObject*>& GetFree() const { return free; }
    const std::vector<ZazavEngine::GameObject*>& GetInUse() const { return inUse; }

private:
    ZazavEngine::GameObject* Clone();

    VfxResourceEntryPtr entry;
    ZazavEngine::GameObject* prefab = nullptr;
    float duration = 0.0f;
    std::vector<ZazavEngine::GameObject*> free;
    std::vector<ZazavEngine::GameObject*> inUse;
};
using VfxTemplatePtr = std::shared_ptr<VfxTemplate>;

// A bundle's index: asset paths and the effect names they hold, in order.
// Its managed class is "BundleAssetIndex" (the asset bundles' data type);
// the asset helpers' key-to-asset index is another, plain class.
class EffectBundleIndex : public ZazavEngine::ScriptableObject
{
public:
    script::ArrayOf<script::String*> m_Paths;
    script::ArrayOf<script::String*> m_Names;
    // The path of the first record with the name (ordinal); empty when none.
    std::string FindPath(const std::string& name) const;
};

class VfxBundle
{
public:
    static constexpr const char* kSpecialShader = "Game/Particles/Distortion";

    std::string name;
    VfxBundleRecordPtr bundleRecord;
    ZazavEngine::AssetBundle* bundle = nullptr;
    EffectBundleIndex* index = nullptr;

    VfxTemplatePtr LoadTemplate(const std::string& effectName);
    void Unload();
};

// Hosts the auto-release routines.
class VfxRunner : public ZazavEngine::MonoBehaviour
{
};

class VfxPool
{
public:
    static constexpr const char* kRootName = "VfxPool";
    static constexpr const char* kKeyPrefix = "Vfx/";
    static constexpr const char* kNotLoadedWarning = "VfxPool: effect loaded on first use: ";
    static constexpr const char* kPreloadSuffix = "_preload";
    static constexpr const char* kDescribeLabel = "VfxPool templates: ";
    static constexpr const char* kDescribeEnd = "\n";
    using BundleDone = std::function<void(const std::string& name)>;
    // The data tables' integer constants (preload counts), until the pool
    // reaches the table manager; null answers the default.
    static inline int32_t (*intConstant)(const std::string& key, int32_t fallback) = nullptr;

    static VfxPool* get_Instance();
    // The pool when one was made, without making one.
    static VfxPool* InstanceIfExists();
    // Clears the pool and drops the instance with its root (a script
    // runtime going away); the next access makes a new one.
    static void DestroyInstance();
    // The templates by key and their keys in the order added.
    static std::unordered_map<std::string, VfxTemplatePtr>& Templates();
    static std::vector<std::string>& Keys();

    VfxTemplate* GetTemplate(const std::string& name, bool quiet);
    VfxInstance* Spawn(const std::string& name, IVfxListener* listener, ZazavEngine::Vector3 offset,
                       ZazavEngine::Quaternion rotation, float speed);
    VfxInstance* SpawnAt(const std::string& name, IVfxListener* listener, ZazavEngine::Vector3 offset,
                         ZazavEngine::Quaternion rotation, float speed)
    {
        return Spawn(name, listener, offset, rotation, speed);
    }
    VfxInstance* SpawnUnder(const std::string& name, ZazavEngine::GameObject* parent, IVfxListener* listener,
                            ZazavEngine::Vector3 offset, float speed);
    VfxInstance* SpawnAttached(const std::string& name, ZazavEngine::GameObject* parent, IVfxListener* listener,
                               ZazavEngine::Vector3 offset, float speed)
    {
        return SpawnUnder(name, parent, listener, offset, speed);
    }
    void Prewarm(const std::string& name, int32_t count);
    bool PrewarmPath(const std::string& path);
    static int32_t GetPreloadCount(const std::string& name);
    void Park(ZazavEngine::GameObject* object);
    void ClearAll();
    void Describe(std::string& text, int32_t depth) const;

    // Bundles.
    void LoadBundle(const std::string& name, BundleDone done);
    void OnBundleLoaded(const VfxBundleRecordPtr& record, const std::string& name, const BundleDone& done);
    VfxBundle* FindBundle(const std::string& name);
    const std::vector<std::unique_ptr<VfxBundle>>& GetBundles() const { return bundles; }

    void StartAutoRelease(VfxInstance* instance, VfxTemplate* templ, IVfxListener* listener);
    VfxRunner* GetRunner() const { return runner; }
    ZazavEngine::GameObject* GetRoot() const { return root; }

private:
    VfxPool();
    static void Register(const std::string& key, const VfxTemplatePtr& templ);
    friend class VfxBundle;

    ZazavEngine::GameObject* root = nullptr;
    script::GCHandle rootHandle = script::kNoGCHandle;
    VfxRunner* runner = nullptr;
    std::vector<std::unique_ptr<VfxBundle>> bundles;
};

void RegisterVfxClasses(script::ImageBuilder& image);
} // namespace zz::game
