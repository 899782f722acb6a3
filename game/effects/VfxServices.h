#pragma once
// What the effect pool needs of its neighbours, as game-owned seams: the
// asset cache (resources by key, bundles by name) and the particle systems
// of an effect object. The running program's particle systems sit on the
// engine's; the default asset cache loads the effect prefabs the
// application ships (Resources, by key) and no bundles; the game's image
// installs one that loads bundles through the asset manager. Tests install
// recording fakes. Main thread only.
#include <functional>
#include <memory>
#include <string>

namespace ZazavEngine
{
class AssetBundle;
class GameObject;
class Object;
} // namespace ZazavEngine

namespace zz::game
{

// A cache entry: the loaded asset and its key.
struct VfxResourceEntry
{
    ZazavEngine::Object* asset = nullptr;
    std::string key;
};
using VfxResourceEntryPtr = std::shared_ptr<VfxResourceEntry>;

// The asset cache's record of one loaded bundle.
struct VfxBundleRecord
{
    ZazavEngine::AssetBundle* bundle = nullptr;
};
using VfxBundleRecordPtr = std::shared_ptr<VfxBundleRecord>;

class VfxAssetCache
{
public:
    using BundleLoaded = std::function<void(const VfxBundleRecordPtr& record)>;
    virtual ~VfxAssetCache() = default;
    // The cached entry of a resource key, loading it on first request; null when missing.
    virtual VfxResourceEntryPtr LoadResource(const std::string& key) = 0;
    virtual void ForgetResource(const VfxResourceEntryPtr& entry) = 0;
    // Loads a bundle by its full name; the completion gets its record (null on failure).
    virtual void LoadBundle(const std::string& fullName, BundleLoaded done) = 0;
    virtual void UnloadBundle(const VfxBundleRecordPtr& record, bool unloadAllLoadedObjects) = 0;
    // The UI prefab cache's assets of an object going away.
    virtual void ReleaseUiAssets(ZazavEngine::GameObject*) {}
};

class VfxParticleSystems
{
public:
    virtual ~VfxParticleSystems() = default;
    // Whether the object itself carries a particle system.
    virtual bool HasOwn(ZazavEngine::GameObject* go) = 0;
    // The largest duration among the particle systems of the object and
    // its active children; 0 when there are none.
    virtual float MaxDuration(ZazavEngine::GameObject* go) = 0;
    // The own particle system with its children, at a playback speed.
    virtual void Play(ZazavEngine::GameObject* go, float speed) = 0;
    virtual void Stop(ZazavEngine::GameObject* go) = 0;
};

struct VfxServices
{
    static constexpr const char* kSecondInstallWarning = "VfxServices: an effect service is installed already; it stays";
    // Null restores that default. While one of a kind is installed another
    // is refused (the first stays), with one warning in the process.
    static void Install(VfxAssetCache* cache, VfxParticleSystems* particles);
    static VfxAssetCache& Assets();
    static VfxParticleSystems& Particles();
    // GameSettings' shader effects switch (on until the settings provide it).
    static inline bool (*shaderEffects)() = nullptr;
    static bool ShaderEffects() { return shaderEffects == nullptr || shaderEffects(); }
};

} // namespace zz::game
