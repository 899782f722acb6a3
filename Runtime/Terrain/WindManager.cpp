/*
 * Gives renderers their wind: one shared per asset, or a local one for a renderer that spherical
 * zones reach. UpdateRendererWind picks the wind and moves the instance's phases, and
 * ApplyWindProperties writes a wind and phases into a property sheet. Picking a wind marks it as
 * used, and the next Update steers and advances just the marked ones before it stores the new
 * time. That stored time also tells the global wind's cache and the phases that a new step has
 * begun. InitializeWindManager must run first, as it creates the manager, the local winds' pool
 * and the hook that calls Update.
 */
#include "Runtime/Terrain/WindManager.h"

// Sections: the global wind and hook 49; registered and local winds; the
// renderers' property sheets; start-up and shutdown.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Terrain/SpeedTreeWindAsset.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Utilities/FixedBlockPool.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
WindManager* g_WindManager = nullptr;
FixedBlockPool* g_LocalWindPool = nullptr;
// Zero means not computed, as before start-up and after shutdown; ApplyWindProperties then
// rewrites the sheet instead of trusting the match.
uint32_t g_EmptyHash[2] = {0, 0}; // full, simple
const int kWindHookSlot = 49;

// The order must follow SpeedTreeWind::Vector, because the enum's values index the ids made from
// these names.
const char* const kVectorNames[SpeedTreeWind::kVectorCount] = {
    "_ST_WindVector",       "_ST_WindGlobal",       "_ST_WindBranch",          "_ST_WindBranchTwitch",
    "_ST_WindBranchWhip",   "_ST_WindBranchAnchor", "_ST_WindBranchAdherences", "_ST_WindTurbulences",
    "_ST_WindLeaf1Ripple",  "_ST_WindLeaf1Tumble",  "_ST_WindLeaf1Twitch",     "_ST_WindLeaf2Ripple",
    "_ST_WindLeaf2Tumble",  "_ST_WindLeaf2Twitch",  "_ST_WindFrondRipple",
};
// The simple layout. ApplyWindProperties writes the same three by name and SetupWindProperties
// reserves room for them plus the enabled flag, so a change here concerns those places too.
const SpeedTreeWind::Vector kSimpleVectors[3] = {SpeedTreeWind::kWindVector, SpeedTreeWind::kWindGlobal,
                                                 SpeedTreeWind::kWindBranchAdherences};

struct WindPropertyIds
{
    void Fill()
    {
        enabled = FastPropertyName("_WindEnabled").index;
        for (int v = 0; v < SpeedTreeWind::kVectorCount; ++v)
            vectors[v] = FastPropertyName(kVectorNames[v]).index;
    }
    // -1 marks the ids as not filled yet, which is what Ids() tests.
    int enabled = -1;
    int vectors[SpeedTreeWind::kVectorCount] = {};
};
WindPropertyIds g_Ids;

// Filled at the manager's start-up; names are interned only once the
// registry exists (a name asked for before would be queued on a temporary).
const WindPropertyIds& Ids()
{
    // A call made too early returns the unfilled ids, and a later call tries again.
    if (g_Ids.enabled == -1 && FastPropertyName::IsRegistryCreated())
        g_Ids.Fill();
    return g_Ids;
}

// The instance's phase in each vector component that carries one.
struct PhaseSlot
{
    SpeedTreeWind::Vector vector;
    int component;
};
// Entry k belongs to channel k: UpdateRendererWind adds increment k to phase k, and
// ApplyWindProperties stores that phase here. Channel 2, for example, lands in component 2 of the
// branch vector.
const PhaseSlot kPhaseSlots[SpeedTreeWind::kChannelCount] = {
    {SpeedTreeWind::kWindGlobal, 0},      {SpeedTreeWind::kWindBranch, 0},      {SpeedTreeWind::kWindBranch, 2},
    {SpeedTreeWind::kWindLeaf1Ripple, 0}, {SpeedTreeWind::kWindLeaf1Tumble, 0}, {SpeedTreeWind::kWindLeaf1Twitch, 2},
    {SpeedTreeWind::kWindLeaf2Ripple, 0}, {SpeedTreeWind::kWindLeaf2Tumble, 0}, {SpeedTreeWind::kWindLeaf2Twitch, 2},
    {SpeedTreeWind::kWindFrondRipple, 0},
};

bool Equal(const Vector3f& a, const Vector3f& b)
{
    // Exact, with no tolerance; a NaN component makes the vectors unequal.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

void ClearInstanceWindTimes(InstanceWindTimes& times)
{
    times.time = 0.0f;
    std::fill(std::begin(times.phases), std::end(times.phases), 0.0f);
}

// ---- the global wind and hook 49 ----

Vector3f WindManager::GetGlobalWind()
{
    // Sums the zones once per wind time, however many renderers ask. The valid flag covers the
    // first call, when the two times could already match.
    if (!m_GlobalWindValid || m_GlobalWindTime != m_WindTime)
    {
        // Directional zones do not depend on the box.
        m_GlobalWind = SumWindZoneDirections(AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0)), kWindZoneDirectional);
        m_GlobalWindTime = m_WindTime;
        m_GlobalWindValid = true;
        ++m_Computations;
    }
    return m_GlobalWind;
}

// Below the threshold only the strength goes to zero and the old direction is kept, which avoids
// dividing by a length near zero. The negated test sends a NaN length the same way. A vector (3,
// 0, 4) gives direction (0.6, 0, 0.8) and strength 5.
void WindManager::Steer(SpeedTreeWind& wind, const Vector3f& v)
{
    const float length = Magnitude(v);
    if (!(length > 1e-6f))
        wind.SetTarget(wind.m_TargetDirection, 0.0f);
    else
        wind.SetTarget(v / length, length);
}

// Advances what was asked for since the previous call and clears the marks, so a wind nobody draws
// costs almost nothing.
void WindManager::Update(float time)
{
    const Vector3f global = GetGlobalWind();
    for (Entry& e : m_Winds)
    {
        if (!e.used)
        {
            // Its next step is measured from now.
            e.wind->m_LastAdvanceTime = time;
            continue;
        }
        Steer(*e.wind, global);
        e.wind->Advance(true, time);
        e.used = 0;
    }
    for (SpeedTreeLocalWind* local : m_LocalWinds)
    {
        if (!local->used)
        {
            local->wind.m_LastAdvanceTime = time;
            continue;
        }
        // Each local wind adds the spherical zones at the box its renderer last reported.
        Steer(local->wind, global + SumWindZoneDirections(local->box, kWindZoneSpherical));
        local->wind.Advance(true, time);
        local->used = 0;
    }
    // Stored last: the global wind above may then come from the cache of the step just ended, and
    // the next request after this line computes it anew unless the time stood still.
    m_WindTime = time;
}

// ---- registered and local winds ----

WindManager::Entry* WindManager::Find(const SpeedTreeWind* wind)
{
    for (Entry& e : m_Winds)
        if (e.wind == wind)
            return &e;
    return nullptr;
}

bool WindManager::IsRegistered(const SpeedTreeWind& wind) const
{
    return std::any_of(m_Winds.begin(), m_Winds.end(), [&](const Entry& e) { return e.wind == &wind; });
}

void WindManager::RegisterWind(SpeedTreeWind& wind)
{
    if (Find(&wind) != nullptr)
        return;
    // Uses the manager's time rather than reading a clock, so both count from the same moment.
    wind.Advance(false, double(m_WindTime));
    m_Winds.push_back(Entry{&wind, 0});
}

// The entry is a raw pointer, so the wind must be unregistered before it is destroyed. Stopping at
// the first match is enough, as RegisterWind refuses duplicates.
void WindManager::UnregisterWind(SpeedTreeWind& wind)
{
    for (size_t i = 0; i < m_Winds.size(); ++i)
        if (m_Winds[i].wind == &wind)
        {
            m_Winds.erase(m_Winds.begin() + i);
            return;
        }
}

// Returns the local wind if the renderer has or needs one, otherwise the asset's shared wind, or
// null when that is unregistered or calm. The slot belongs to the caller, which must keep it
// between calls; this method fills it and sets it back to null.
SpeedTreeWind* WindManager::GetWindForRenderer(const AABB& box, SpeedTreeLocalWind*& slot,
                                               const SpeedTreeWindAsset* asset)
{
    const Vector3f global = GetGlobalWind();
    SpeedTreeWind* shared = nullptr;
    if (Entry* e = asset != nullptr ? Find(&asset->GetWind()) : nullptr)
    {
        const SpeedTreeWind& w = *e->wind;
        // A wind at rest still counts as active when the global wind is not zero: its target
        // changes only in Update, which passes over winds not marked as used.
        const bool active = w.m_TargetStrength != 0.0f || !Equal(w.m_CurrentDirection, w.m_TargetDirection) ||
                            w.m_CurrentStrength != w.m_TargetStrength || !Equal(global, Vector3f(0, 0, 0));
        if (active)
        {
            e->used = 1;
            shared = e->wind;
        }
    }
    const Vector3f spherical = SumWindZoneDirections(box, kWindZoneSpherical);
    if (slot == nullptr)
    {
        // The shared wind also serves as the fallback when no block can be had.
        if (Equal(spherical, Vector3f(0, 0, 0)) || asset == nullptr || g_LocalWindPool == nullptr)
            return shared;
        void* block = g_LocalWindPool->AllocateBlock();
        if (block == nullptr)
            return shared;
        std::memset(block, 0, sizeof(SpeedTreeLocalWind));
        SpeedTreeLocalWind* local = new (block) SpeedTreeLocalWind();
        // Copying the shared state lets the local wind carry on from the motion the renderer
        // showed so far.
        if (shared != nullptr)
            local->wind = *shared;
        else
        {
            // The record alone, started here (a first advance: no step).
            local->wind = SpeedTreeWind();
            // Reached when the asset's wind is unregistered or calm, so only its configuration is
            // taken and none of its motion.
            local->wind.m_sParams = asset->GetWind().m_sParams;
            std::copy(std::begin(asset->GetWind().BranchWindAnchor), std::end(asset->GetWind().BranchWindAnchor),
                      std::begin(local->wind.BranchWindAnchor));
            local->wind.m_fMaxBranchLevel1Length = asset->GetWind().m_fMaxBranchLevel1Length;
            std::copy(std::begin(asset->GetWind().m_abOptions), std::end(asset->GetWind().m_abOptions),
                      std::begin(local->wind.m_abOptions));
            local->wind.Advance(true, double(m_WindTime));
        }
        // Steered now rather than in the next Update. A settled copy would still aim at the global
        // wind alone, and the release test below would free it at once.
        Steer(local->wind, global + spherical);
        // Kept sorted by address, which the binary search in ReleaseLocalWind depends on.
        auto at = std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), local);
        if (at == m_LocalWinds.end() || *at != local)
            m_LocalWinds.insert(at, local);
        slot = local;
    }
    SpeedTreeLocalWind* local = slot;
    local->box = box;
    const SpeedTreeWind& w = local->wind;
    // What the global wind has beyond the local target. With global (1, 0, 0) and spherical (0, 0,
    // 2) the target is (1, 0, 2), the rest (0, 0, -2), and the wind stays. Once the zone is gone
    // and the wind has settled on the global one, the rest is about zero and the block goes back.
    const Vector3f rest = global - w.m_TargetDirection * w.m_TargetStrength;
    if (Equal(w.m_CurrentDirection, w.m_TargetDirection) && w.m_CurrentStrength == w.m_TargetStrength &&
        SqrMagnitude(rest) <= 1e-5f * 1e-5f)
    {
        ReleaseLocalWind(local);
        slot = nullptr;
        return shared;
    }
    local->used = 1;
    return &local->wind;
}

SpeedTreeWind* WindManager::UpdateRendererWind(InstanceWindTimes& times, SpeedTreeLocalWind*& slot, const AABB& box,
                                               const SpeedTreeWindAsset* asset)
{
    SpeedTreeWind* wind = GetWindForRenderer(box, slot, asset);
    if (wind == nullptr)
    {
        // Without wind the phases return to zero, so a later wind starts from there.
        ClearInstanceWindTimes(times);
        return nullptr;
    }
    // Phases move once per wind time, so an instance drawn by several cameras in one step does not
    // run ahead.
    if (times.time != m_WindTime)
    {
        times.time = m_WindTime;
        for (int k = 0; k < SpeedTreeWind::kChannelCount; ++k)
            times.phases[k] += wind->m_PhaseIncrements[k];
    }
    return wind;
}

void WindManager::ReleaseLocalWind(SpeedTreeLocalWind* wind)
{
    if (wind == nullptr)
        return;
    // Only a block this manager handed out goes back: a second release of
    // the same slot would put it on the free list twice.
    auto at = std::lower_bound(m_LocalWinds.begin(), m_LocalWinds.end(), wind);
    if (at == m_LocalWinds.end() || *at != wind)
        return;
    m_LocalWinds.erase(at);
    // The object was made by placement new in a pool block, so its destructor is called by hand
    // before the block is returned.
    wind->~SpeedTreeLocalWind();
    if (g_LocalWindPool != nullptr)
        g_LocalWindPool->Deallocate(wind);
}

// ---- the renderers' property sheets ----

void WindManager::SetupWindProperties(ShaderPropertySheet& sheet, bool simple)
{
    const WindPropertyIds& ids = Ids();
    const float zero[4] = {0, 0, 0, 0};
    // Starts from an empty sheet and adds the properties in a fixed order, so that sheets of one
    // layout can be told by their hash.
    sheet.Clear(true);
    sheet.ReserveProperties(simple ? 4 : 16);
    sheet.SetFloat(ids.enabled, 0.0f);
    if (simple)
        for (SpeedTreeWind::Vector v : kSimpleVectors)
            sheet.SetVector(ids.vectors[v], zero);
    else
        for (int v = 0; v < SpeedTreeWind::kVectorCount; ++v)
            sheet.SetVector(ids.vectors[v], zero);
}

void WindManager::ApplyWindProperties(ShaderPropertySheet& sheet, bool simple, const SpeedTreeWind* wind,
                                      const InstanceWindTimes* times)
{
    const WindPropertyIds& ids = Ids();
    if (wind == nullptr)
    {
        // The sheet already holds the empty layout, so rewriting it would change nothing.
        if (sheet.GetFullHash() == g_EmptyHash[simple ? 1 : 0] && g_EmptyHash[simple ? 1 : 0] != 0)
            return;
        SetupWindProperties(sheet, simple);
        sheet.ComputeHash();
        return;
    }
    sheet.SetFloat(ids.enabled, 1.0f);
    if (simple)
    {
        sheet.SetVector(ids.vectors[SpeedTreeWind::kWindVector], wind->GetVector(SpeedTreeWind::kWindVector));
        float global[4];
        std::memcpy(global, wind->GetVector(SpeedTreeWind::kWindGlobal), sizeof(global));
        // This component is the first phase slot; zeroing it keeps the simple form free of a
        // phase.
        global[0] = 0.0f;
        sheet.SetVector(ids.vectors[SpeedTreeWind::kWindGlobal], global);
        sheet.SetVector(ids.vectors[SpeedTreeWind::kWindBranchAdherences],
                        wind->GetVector(SpeedTreeWind::kWindBranchAdherences));
    }
    else
    {
        // The phases go into a copy, because the wind may be shared and other instances have
        // phases of their own.
        float values[SpeedTreeWind::kVectorCount][4];
        std::memcpy(values, wind->m_Vectors, sizeof(values));
        if (times != nullptr)
            for (int k = 0; k < SpeedTreeWind::kChannelCount; ++k)
                values[kPhaseSlots[k].vector][kPhaseSlots[k].component] = times->phases[k];
        for (int v = 0; v < SpeedTreeWind::kVectorCount; ++v)
            sheet.SetVector(ids.vectors[v], values[v]);
    }
    sheet.ComputeHash();
}

// Rebuilds the destination as a simple sheet and takes the values from the source, where a missing
// property reads as zero. It does not compute the hash.
void WindManager::CopySimpleWindProperties(ShaderPropertySheet& destination, const ShaderPropertySheet& source)
{
    const WindPropertyIds& ids = Ids();
    SetupWindProperties(destination, true);
    const int enabled = source.FindProperty(ids.enabled, kShaderPropFloat);
    destination.SetFloat(ids.enabled, enabled >= 0 ? source.GetFloat(enabled) : 0.0f);
    for (SpeedTreeWind::Vector v : kSimpleVectors)
    {
        float value[4] = {0, 0, 0, 0};
        const int at = source.FindProperty(ids.vectors[v], kShaderPropVector);
        if (at >= 0)
            source.GetVector(at, value);
        if (v == SpeedTreeWind::kWindGlobal)
            value[0] = 0.0f;
        destination.SetVector(ids.vectors[v], value);
    }
}

uint32_t WindManager::GetEmptyLayoutHash(bool simple)
{
    return g_EmptyHash[simple ? 1 : 0];
}

// ---- start-up and shutdown ----

WindManager* GetWindManager()
{
    return g_WindManager;
}

FixedBlockPool* GetLocalWindPool()
{
    return g_LocalWindPool;
}

void WindUpdateHook()
{
    if (g_WindManager == nullptr)
        return;
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the wind time is held at 0.
    g_WindManager->Update(time != nullptr ? float(time->GetCurTimeDouble()) : 0.0f);
}

// A second call does nothing while a manager exists.
void InitializeWindManager(void*)
{
    if (g_WindManager != nullptr)
        return;
    g_LocalWindPool = NewWithLabel<FixedBlockPool>(kMemPoolAlloc, "SpeedTreeLocalWind",
                                                   uint32_t(sizeof(SpeedTreeLocalWind)),
                                                   uint32_t(20 * sizeof(SpeedTreeLocalWind)), kMemTerrain, 16u);
    g_WindManager = NewWithLabel<WindManager>(kMemTerrain);
    PlayerLoopHooks[kWindHookSlot] = &WindUpdateHook;
    // Forgets the ids of an earlier run, so that they are looked up again in the present registry.
    g_Ids = WindPropertyIds();
    // The empty layouts' hashes: a renderer without wind whose sheet holds
    // one is left alone.
    ShaderPropertySheet sheet(kMemTempAlloc);
    // Both layouts are built by the same function the renderers' sheets go through, which is what
    // makes the hashes comparable.
    WindManager::SetupWindProperties(sheet, false);
    sheet.ComputeHash();
    g_EmptyHash[0] = sheet.GetFullHash();
    WindManager::SetupWindProperties(sheet, true);
    sheet.ComputeHash();
    g_EmptyHash[1] = sheet.GetFullHash();
}

void CleanupWindManager(void*)
{
    // Taken out only if the slot still holds this hook, so another one installed there survives.
    if (PlayerLoopHooks[kWindHookSlot] == &WindUpdateHook)
        PlayerLoopHooks[kWindHookSlot] = nullptr;
    // Local winds still held by renderers go with the pool's pages.
    DeleteObjectWithLabel(g_WindManager, kMemTerrain);
    // From here GetWindManager returns null, so callers have to check it during shutdown.
    g_WindManager = nullptr;
    DeleteObjectWithLabel(g_LocalWindPool, kMemPoolAlloc);
    g_LocalWindPool = nullptr;
    g_EmptyHash[0] = g_EmptyHash[1] = 0;
}

void RegisterWindModuleClasses()
{
    WindZone::RegisterClass();
    SpeedTreeWindAsset::RegisterClass();
}

void RegisterWindModule()
{
    // The flag keeps a second call from adding the start-up record twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    AddInitializeCleanupRecord(&InitializeWindManager, &CleanupWindManager, 1, nullptr);
}
