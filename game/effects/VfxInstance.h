#pragma once
// VfxInstance: the component on every pooled effect object. It plays the
// object's particle system at the requested speed, remembers the
// simulation tick of the play, and returns the object to its template when
// the effect's duration has passed: once through a routine that waits the
// duration in engine time and tells the spawner's listener, and once
// through a per-frame check against the simulation tick, whichever comes
// first (the second release finds the object free and changes nothing).
// Main thread only.
#include <cstdint>

#include "engine-api/MonoBehaviour.h"

namespace zz::game
{
class VfxTemplate;
class VfxInstance;

class IVfxListener
{
public:
    // ended false: the effect ran out and went back to the pool.
    virtual void OnVfxEnded(bool ended, VfxInstance* instance) = 0;
    // The managed object the listener is, when it is one: a routine keeps it
    // while it waits and tells it only while it lives (a listener destroyed
    // meanwhile is not called). Null for a listener that outlives the pool.
    virtual ZazavEngine::Object* ListenerObject() { return nullptr; }

protected:
    ~IVfxListener() = default;
};

class VfxInstance : public ZazavEngine::MonoBehaviour
{
public:
    // The active state every play gives its object; while false the pool
    // spawns and prewarms nothing.
    static inline bool Enabled = true;

    bool hasParticles = false;
    // Cleared by the template's Unload: an instance never outlives it.
    VfxTemplate* templ = nullptr;
    int32_t spawnTick = 0;
    bool OwnedFlag = false;

    void Awake();
    void Play(VfxTemplate* from, IVfxListener* listener, float speed);
    void Release();
    void Update();
    VfxTemplate* GetTemplate() const { return templ; }
    int32_t GetSpawnTick() const { return spawnTick; }
};

} // namespace zz::game
