#pragma once

// The one engine-wide wind object: the directional wind cached once per
// wind time, the registered tree winds and the renderers' local winds, and
// the wind time that player-loop hook 49 moves each frame. Main thread only.
//
// A renderer's frame: UpdateRendererWind, then SetupWindProperties and
// ApplyWindProperties on its sheet with the wind it got.

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Terrain/SpeedTreeWind.h"

class FixedBlockPool;
class ShaderPropertySheet;
class SpeedTreeWindAsset;

// A renderer's own copy of its asset's wind while spherical zones reach it
// (one block of the "SpeedTreeLocalWind" pool).
struct SpeedTreeLocalWind
{
    AABB box;
    SpeedTreeWind wind;
    uint8_t used = 0;
};

// Owned by each renderer: the wind time its phases last moved at, and its
// own ten oscillation phases.
struct InstanceWindTimes
{
    float time = 0.0f;
    float phases[SpeedTreeWind::kChannelCount] = {};
};
void ClearInstanceWindTimes(InstanceWindTimes& times);

class WindManager
{
public:
    // The sum of the directional zones, recomputed when the wind time moved.
    Vector3f GetGlobalWind();
    // Hook 49: steers and advances the winds used since the last update.
    void Update(float time);
    float GetWindTime() const { return m_WindTime; }
    // Times the cache was recomputed (for tests).
    int GetGlobalWindComputations() const { return m_Computations; }

    // Registering twice adds nothing; the wind gets the quiet vectors.
    void RegisterWind(SpeedTreeWind& wind);
    void UnregisterWind(SpeedTreeWind& wind);
    // The wind that drives a renderer with this box and asset, or null: the
    // asset's wind while it blows, else none; a local wind in `slot` while
    // spherical zones reach the box, released once settled.
    SpeedTreeWind* GetWindForRenderer(const AABB& box, SpeedTreeLocalWind*& slot, const SpeedTreeWindAsset* asset);
    // The same; the instance phases move at most once per wind time.
    SpeedTreeWind* UpdateRendererWind(InstanceWindTimes& times, SpeedTreeLocalWind*& slot, const AABB& box,
                                      const SpeedTreeWindAsset* asset);
    // Null, or a block already given back, does nothing; the caller clears
    // its slot.
    void ReleaseLocalWind(SpeedTreeLocalWind* wind);

    // The layouts: `_WindEnabled`, then the fifteen vectors (full, 244 bytes
    // of values) or `_ST_WindVector`, `_ST_WindGlobal`,
    // `_ST_WindBranchAdherences` (simple, 52 bytes).
    static void SetupWindProperties(ShaderPropertySheet& sheet, bool simple);
    // On a laid-out sheet. Without a wind, a sheet already empty is left
    // alone (its hash is the empty layout's).
    static void ApplyWindProperties(ShaderPropertySheet& sheet, bool simple, const SpeedTreeWind* wind,
                                    const InstanceWindTimes* times);
    // The simple layout from a full sheet; the caller recomputes the hash.
    static void CopySimpleWindProperties(ShaderPropertySheet& destination, const ShaderPropertySheet& source);
    static uint32_t GetEmptyLayoutHash(bool simple);

    int GetRegisteredWindCount() const { return int(m_Winds.size()); }
    int GetLocalWindCount() const { return int(m_LocalWinds.size()); }
    bool IsRegistered(const SpeedTreeWind& wind) const;

private:
    struct Entry
    {
        SpeedTreeWind* wind;
        uint8_t used;
    };
    Entry* Find(const SpeedTreeWind* wind);
    // (v / |v|, |v|), or the wind's target direction with 0 when v is none.
    static void Steer(SpeedTreeWind& wind, const Vector3f& v);

    dynamic_array<Entry> m_Winds{kMemTerrain};
    dynamic_array<SpeedTreeLocalWind*> m_LocalWinds{kMemTerrain}; // sorted by address
    Vector3f m_GlobalWind{0, 0, 0};
    float m_GlobalWindTime = -1.0f;
    bool m_GlobalWindValid = false;
    float m_WindTime = 0.0f;
    int m_Computations = 0;
};

WindManager* GetWindManager();
FixedBlockPool* GetLocalWindPool();
void InitializeWindManager(void* userData = nullptr);
void CleanupWindManager(void* userData = nullptr);
// Player-loop slot 49.
void WindUpdateHook();
// Registers the WindZone class and the manager's initialise/cleanup pair
// (order 1); repeated calls add nothing.
void RegisterWindModule();
void RegisterWindModuleClasses();
