#pragma once
// What the fighters' presentation asks of visual effects and the scene:
// first-kind effects from the effect pool (VfxPool), second-kind effects
// (SecondaryVfxPool: pooled effects of the same pool, each carrying its
// SecondaryVfxEffect with spawner B's flag and parameter), and the two engine
// queries the spawners make (a ray and a sphere cast). The default is the
// engine's, which the game's image installs; tests install a recording
// stand-in. Main thread only.
#include <cstdint>
#include <string>

#include "engine-api/MonoBehaviour.h"
#include "engine-api/Quaternion.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{
class VfxInstance;
class IVfxListener;

// A second-kind effect: the flag and the integer parameter its spawner sets.
class SecondaryVfxEffect : public ZazavEngine::MonoBehaviour
{
public:
    bool spawnerFlag = false;
    int32_t parameter = 0;
    // The pooled effect under it and the tick it was spawned on: a release
    // of an effect that ran out and was spawned again for another owner
    // leaves that owner's alone.
    VfxInstance* instance = nullptr;
    int32_t spawnTick = -1;
};

class IUnitVfx
{
public:
    static constexpr int32_t kDefaultRayLayers = -5;

    virtual ~IUnitVfx() = default;

    virtual VfxInstance* SpawnAt(const std::string& name, IVfxListener* listener, ZazavEngine::Vector3 position,
                                 ZazavEngine::Quaternion rotation, float speed);
    virtual VfxInstance* SpawnAttached(const std::string& name, ZazavEngine::GameObject* parent, IVfxListener* listener,
                                       ZazavEngine::Vector3 offset, float speed);
    virtual void Release(VfxInstance* effect);

    virtual SecondaryVfxEffect* SpawnSecondary(const std::string& name, ZazavEngine::GameObject* parent,
                                               ZazavEngine::Vector3 offset);
    virtual void PlaySecondary(const std::string& name, ZazavEngine::GameObject* parent);
    virtual void ReleaseSecondary(SecondaryVfxEffect* effect);

    // The hit point of a ray; false when it hits nothing.
    virtual bool Raycast(ZazavEngine::Vector3 origin, ZazavEngine::Vector3 direction, float maxDistance,
                         int32_t layerMask, ZazavEngine::Vector3& hitPoint);
    // The hit distance of a sphere cast; false when it hits nothing.
    virtual bool SphereCast(ZazavEngine::Vector3 origin, float radius, ZazavEngine::Vector3 direction,
                            float maxDistance, int32_t layerMask, float& hitDistance);

    static constexpr const char* kSecondInstallWarning = "IUnitVfx: an effect service is installed already; it stays";
    static IUnitVfx& Get();
    // Null restores the default. While one is installed another is refused
    // (the first stays), with one warning in the process.
    static void Install(IUnitVfx* vfx);
};

} // namespace zz::game
