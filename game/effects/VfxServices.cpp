/*
 * Supplies the effect pool with assets and particle control through two replaceable services. Each
 * accessor returns the installed service or, when there is none, a built-in default that works
 * directly on the engine. The two kinds are installed and replaced independently of each other.
 * Installed services are held as plain pointers and not deleted here, so whoever installs one must
 * keep it alive until it is taken out with null.
 */
#include "game/effects/VfxServices.h"

#include <unordered_map>
#include <utility>

#include "engine-api/GameObject.h"
#include "engine-api/ParticleSystem.h"
#include "engine-api/Resources.h"
#include "game/flow/GameDebug.h"

namespace zz::game
{
namespace
{
using ZazavEngine::Object;
using ZazavEngine::ParticleSystem;

// Effect prefabs shipped with the application, by their resource key
// (Resources); one entry per key until it is forgotten. Bundles need the
// asset cache: none load here.
class ShippedAssets final : public VfxAssetCache
{
public:
    VfxResourceEntryPtr LoadResource(const std::string& key) override
    {
        if (auto it = entries.find(key); it != entries.end())
            return it->second;
        // An empty key never reaches Resources. A failed load is not stored, so the next request
        // for that key tries again.
        Object* asset = key.empty() ? nullptr : ZazavEngine::Resources::Load(script::StringNew(key.c_str()));
        if (!Object::op_Implicit(asset))
            return nullptr;
        auto entry = std::make_shared<VfxResourceEntry>();
        entry->asset = asset;
        entry->key = key;
        entries[key] = entry;
        return entry;
    }
    void ForgetResource(const VfxResourceEntryPtr& entry) override
    {
        if (entry == nullptr)
            return;
        // The entry must be the stored one, not just share its key: VfxBundle makes entries of its
        // own, and forgetting one of those must not drop the cached resource.
        if (auto it = entries.find(entry->key); it != entries.end() && it->second == entry)
            entries.erase(it);
    }
    void LoadBundle(const std::string&, BundleLoaded done) override
    {
        // Answers at once, so done runs before LoadBundle returns.
        if (done)
            done(nullptr);
    }
    void UnloadBundle(const VfxBundleRecordPtr&, bool) override {}

private:
    std::unordered_map<std::string, VfxResourceEntryPtr> entries;
};

class EngineParticles final : public VfxParticleSystems
{
public:
    bool HasOwn(ZazavEngine::GameObject* go) override
    {
        return Object::op_Implicit(go) && Object::op_Implicit(go->GetComponent<ParticleSystem>());
    }
    float MaxDuration(ZazavEngine::GameObject* go) override
    {
        float longest = 0.0f;
        if (!Object::op_Implicit(go))
            return longest;
        script::ArrayOf<ParticleSystem*> systems = go->GetComponentsInChildren<ParticleSystem>();
        // Takes the longest, not the sum: durations 0.5, 2 and 1.5 give 2. A result of 0 makes
        // VfxInstance::Play start nothing.
        for (int32_t i = 0; i < systems.Length(); ++i)
            if (Object::op_Implicit(systems[i]) && systems[i]->get_duration() > longest)
                longest = systems[i]->get_duration();
        return longest;
    }
    void Play(ZazavEngine::GameObject* go, float speed) override
    {
        ParticleSystem* ps = go->GetComponent<ParticleSystem>();
        if (!Object::op_Implicit(ps))
            return;
        ps->Play();
        ps->set_playbackSpeed(speed);
    }
    void Stop(ZazavEngine::GameObject* go) override
    {
        ParticleSystem* ps = Object::op_Implicit(go) ? go->GetComponent<ParticleSystem>() : nullptr;
        if (Object::op_Implicit(ps))
            ps->Stop();
    }
};

VfxAssetCache* g_Assets = nullptr;
VfxParticleSystems* g_Particles = nullptr;
} // namespace

void VfxServices::Install(VfxAssetCache* cache, VfxParticleSystems* particles)
{
    // Null puts a default back; a second service beside an installed one
    // is refused, the pair refused last warned about once until the next change.
    static std::pair<VfxAssetCache*, VfxParticleSystems*> refused{};
    // Installing the service already in place is not a second install and gives no warning.
    const bool second = (cache != nullptr && g_Assets != nullptr && g_Assets != cache) ||
                        (particles != nullptr && g_Particles != nullptr && g_Particles != particles);
    if (second && refused != std::make_pair(cache, particles))
    {
        refused = {cache, particles};
        GameDebug::LogWarning(kSecondInstallWarning);
    }
    if (!second)
        refused = {};
    // Each kind is decided by itself. With cache A installed and no particles, Install(B, P) warns
    // and keeps A but still installs P; the same call repeated changes nothing and stays silent.
    if (cache == nullptr || g_Assets == nullptr)
        g_Assets = cache;
    if (particles == nullptr || g_Particles == nullptr)
        g_Particles = particles;
}

VfxAssetCache& VfxServices::Assets()
{
    // Built on the first call and kept for the process, so entries it cached are still there when
    // an installed cache is taken out again.
    static ShippedAssets none;
    return g_Assets != nullptr ? *g_Assets : none;
}

VfxParticleSystems& VfxServices::Particles()
{
    static EngineParticles engine;
    return g_Particles != nullptr ? *g_Particles : engine;
}

} // namespace zz::game
