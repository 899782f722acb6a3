/*
 * Chooses, for each camera, which detail levels of the registered groups are active and how far a
 * fade has run. UpdateGroup turns a description into distance thresholds in advance;
 * ComputeCameraLOD then scales the camera's distance to each group, and SelectRecord compares the
 * two. Records share their index with the mask and fade arrays of each camera, so adding, removing
 * and resizing must change all of them together. Slot 0 is a placeholder, which lets index 0 mean
 * no group. CalculateLODFade turns a mask and fade into the value for one renderer.
 */
#include "Runtime/Renderers/LODGroupManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "platform/clock/Clock.h"

namespace
{
LODGroupManager* g_Manager = nullptr;
dynamic_array<LODGroupManager*> g_Managers(kMemRenderer);
TerrainLODManagerCollector g_TerrainCollector = nullptr;

// Seconds since start-up on the platform clock, which the host drives:
// a slow frame under load is still one vsync, so a camera rendered every
// frame is never taken for idle and its state is not dropped and remade.
double PlatformNow()
{
    return GetTimeSinceStartup();
}
double (*g_Now)() = &PlatformNow;

inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline float BitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Tags are compared as bit patterns, so the test does not depend on what number those bits form as
// a float.
inline bool IsAnimatedTag(float p)
{
    uint32_t u = FloatBits(p);
    return u == kLODFadeAnimatedFirstTag || u == kLODFadeAnimatedTag;
}
} // namespace

// One camera's selection results, indexed like m_Records. The far-past lastSelection makes the
// first ComputeCameraLOD call run a selection.
struct LODGroupManager::CameraState
{
    const void* camera = nullptr;
    double lastSelection = -1e30;
    dynamic_array<uint8_t> masks;
    dynamic_array<float> fades;

    explicit CameraState(MemLabelIdentifier label) : masks(label), fades(label) {}
};

LODGroupManager::LODGroupManager(MemLabelIdentifier label) : m_Records(label), m_CameraStates(label)
{
    m_Records.resize_initialized(1, LODGroupRecord());
    m_RegistryIndex = int(g_Managers.size());
    g_Managers.push_back(this);
}

LODGroupManager::~LODGroupManager()
{
    for (CameraState* s : m_CameraStates)
        DeleteObjectWithLabel(s, kMemRenderer);
    m_CameraStates.clear();
    for (size_t i = 0; i < g_Managers.size(); ++i)
        if (g_Managers[i] == this)
        {
            g_Managers.erase(g_Managers.begin() + i);
            break;
        }
    // The registry's storage goes with the last manager, before the engine's
    // heap ends at shut-down.
    if (g_Managers.empty())
    {
        dynamic_array<LODGroupManager*> none(kMemRenderer);
        g_Managers.swap(none);
    }
}

int LODGroupManager::AddGroup(LODGroup* group, const LODGroupDescription& description,
                              const Vector3f& worldReferencePoint, float worldSize)
{
    int index = int(m_Records.size());
    m_Records.push_back(LODGroupRecord());
    UpdateGroup(index, group, description, worldReferencePoint, worldSize);
    // Existing cameras get a matching entry at once, so the new index is valid in them; its mask
    // stays 0 until their next selection.
    for (CameraState* s : m_CameraStates)
    {
        s->masks.push_back(0);
        s->fades.push_back(0.0f);
    }
    m_Records[size_t(index)].forcedMask = 0;
    return index;
}

void LODGroupManager::UpdateGroup(int index, LODGroup* group, const LODGroupDescription& d,
                                  const Vector3f& worldReferencePoint, float worldSize)
{
    LODGroupRecord& r = m_Records[size_t(index)];
    const int n = d.levelCount < kMaximumLODLevels ? d.levelCount : kMaximumLODLevels;
    r.worldReferencePoint = worldReferencePoint;
    r.worldSize = worldSize;
    r.group = group;
    r.levelCount = n;
    r.largestThreshold = 0;
    const int m = d.fadeMode;
    // The first level that cross-fades. In mode 2 the levels before it use percentage fading: four
    // levels give 3, or 2 with a billboard tail. Other modes start at 0, and mode 0 fades nothing.
    int k = 0;
    if (m == 2 && n > 0)
        k = !d.billboardTail ? n - 1 : (n < 2 ? 0 : n - 2);
    bool animate = d.animateCrossFading;
    // An animated last level fades out against an extra mask bit n. With eight levels that would
    // be bit 8, which an eight-bit mask cannot hold.
    if (animate && n == 8)
    {
        LogWarningObjectF(d.instanceID, "Animated Cross-fading is disabled for LODGroups with %d LODs.", 8);
        animate = false;
    }
    for (int i = 0; i < kMaximumLODLevels; ++i)
    {
        r.thresholds[i] = 0;
        r.fadeParameters[i] = 0;
    }
    for (int i = 0; i < n; ++i)
    {
        float h = d.screenRelativeHeights[i];
        r.thresholds[i] = worldSize / h;
        r.fadeParameters[i] = 0;
        if (std::fabs(worldSize) > 0.000001f)
        {
            if (i >= k && m != 0)
            {
                if (animate)
                    r.fadeParameters[i] = BitsFloat(i > k ? kLODFadeAnimatedTag : kLODFadeAnimatedFirstTag);
                else if (d.fadeTransitionWidths[i] > 0.00001f)
                {
                    // The width is a fraction of the height gap to the nearer level; level 0
                    // measures its gap from height 1. With size 2, heights 0.5 and 0.25 and width
                    // 0.5, level 1 starts fading at height 0.375, or distance 5.33, so the
                    // parameter is 8 - 5.33 = 2.67.
                    float previous = i == 0 ? 1.0f : d.screenRelativeHeights[i - 1];
                    r.fadeParameters[i] =
                        r.thresholds[i] - worldSize / (h + d.fadeTransitionWidths[i] * (previous - h));
                }
            }
            else if (i < k && m == 2)
                r.fadeParameters[i] = BitsFloat(kLODFadePercentageTag);
        }
        if (r.thresholds[i] > r.largestThreshold)
            r.largestThreshold = r.thresholds[i];
    }
}

void LODGroupManager::SetGroupPosition(int index, const Vector3f& worldReferencePoint)
{
    m_Records[size_t(index)].worldReferencePoint = worldReferencePoint;
}

// The last record fills the hole, so indices stay dense: removing 2 from slots 0 to 4 turns 4 into
// 2. Slot 0 and indices out of range are ignored.
void LODGroupManager::RemoveGroup(int index)
{
    int last = int(m_Records.size()) - 1;
    if (index <= 0 || index > last)
        return;
    if (index != last)
    {
        if (LODGroup* moved = m_Records[size_t(last)].group)
            moved->SetManagerIndex(index);
        m_Records[size_t(index)] = m_Records[size_t(last)];
    }
    m_Records.resize_uninitialized(size_t(last));
    for (CameraState* s : m_CameraStates)
    {
        if (s->masks.size() <= size_t(last))
            continue;
        // The selection moves with its record, so an animated fade of the moved group carries on.
        s->masks[size_t(index)] = s->masks[size_t(last)];
        s->fades[size_t(index)] = s->fades[size_t(last)];
        s->masks.resize_uninitialized(size_t(last));
        s->fades.resize_uninitialized(size_t(last));
    }
}

void LODGroupManager::Resize(int count)
{
    if (count < 1)
        count = 1;
    m_Records.resize_initialized(size_t(count), LODGroupRecord());
    for (CameraState* s : m_CameraStates)
    {
        s->masks.resize_initialized(size_t(count), 0);
        s->fades.resize_initialized(size_t(count), 0.0f);
    }
}

void LODGroupManager::Clear()
{
    m_Records.resize_uninitialized(1);
    for (CameraState* s : m_CameraStates)
    {
        s->masks.resize_uninitialized(1);
        s->fades.resize_uninitialized(1);
    }
}

// Cameras are matched by address alone. A new state is sized to the records so that existing group
// indices fit at once.
LODGroupManager::CameraState* LODGroupManager::FindOrCreateState(const void* camera)
{
    for (CameraState* s : m_CameraStates)
        if (s->camera == camera)
            return s;
    CameraState* s = NewWithLabel<CameraState>(kMemRenderer, kMemRenderer);
    s->camera = camera;
    s->masks.resize_initialized(m_Records.size(), 0);
    s->fades.resize_initialized(m_Records.size(), 0.0f);
    m_CameraStates.push_back(s);
    return s;
}

// d is the scaled distance, L the finest level allowed, b that level's bit and t the share of a
// full fade that has elapsed. M and F enter as the camera's previous result and leave as the new
// one; only animated fading reads the old values. While two levels cross-fade, F is the weight of
// the nearer one: it falls towards 0 when moving away and rises towards 1 when coming closer.
void LODGroupManager::SelectRecord(const LODGroupRecord& r, float d, int L, uint32_t b, float t, uint8_t& M,
                                   float& F) const
{
    if (r.forcedMask != 0)
    {
        M = uint8_t(r.forcedMask);
        F = 0;
        return;
    }
    const int n = r.levelCount;
    if (L >= n || d >= r.largestThreshold)
    {
        // Past the last level, bit n stands for nothing drawn. It stays set after the fade-out, so
        // the last level can later recognise it as the farther neighbour and fade back in.
        if (n > 0 && IsAnimatedTag(r.fadeParameters[n - 1]))
        {
            uint32_t lastBit = 1u << (n - 1);
            uint32_t c = 1u << n;
            uint32_t previous = M;
            if (t > 0 && previous == lastBit)
            {
                M = uint8_t(c | lastBit);
                F = 1;
                return;
            }
            if (previous == uint8_t(c | lastBit))
            {
                F = F - t;
                if (F > 0)
                    return;
            }
            M = uint8_t(c);
            F = 0;
            return;
        }
        M = 0;
        F = 0;
        return;
    }
    int i = L;
    while (i < n && d >= r.thresholds[i])
    {
        ++i;
        b <<= 1;
    }
    // Reachable although d is below the largest threshold: heights need not descend, so that
    // threshold may belong to a level before L.
    if (i >= n)
    {
        M = 0;
        F = 0;
        return;
    }
    float p = r.fadeParameters[i];
    uint32_t tag = FloatBits(p);
    if (tag == kLODFadePercentageTag)
    {
        // Measures the position within the level, 0 at its near edge and 1 at its threshold:
        // thresholds 4 and 8 with d = 5 give 0.25. Level 0 starts at the world size, the distance
        // that matches a height of 1.
        float e = i == 0 ? r.worldSize : r.thresholds[i - 1];
        M = uint8_t(b);
        F = (d - e) / (r.thresholds[i] - e);
        return;
    }
    if (tag == kLODFadeAnimatedFirstTag || tag == kLODFadeAnimatedTag)
    {
        if (t > 0)
        {
            uint32_t nearer = b >> 1;
            uint32_t farther = (b << 1) & 0xff;
            // The first animated level skips the fade from a nearer one. For level 0 the nearer
            // bit is 0, so an empty mask would otherwise pass for a nearer level.
            if (tag == kLODFadeAnimatedTag)
            {
                if (M == nearer)
                {
                    M = uint8_t(b | nearer);
                    F = 1;
                    return;
                }
                if (M == uint8_t(b | nearer))
                {
                    F = F - t;
                    if (F <= 0)
                    {
                        M = uint8_t(b);
                        F = 0;
                    }
                    return;
                }
            }
            // Coming closer, the pair starts at 0 and this level gains weight. A previous mask
            // that fits none of these cases, as after a jump across two levels, falls through and
            // switches at once.
            if (M == farther)
            {
                M = uint8_t(b | (b << 1));
                F = 0;
                return;
            }
            if (M == uint8_t(b | farther))
            {
                F = F + t;
                if (F >= 1)
                {
                    M = uint8_t(b);
                    F = 0;
                }
                return;
            }
        }
        M = uint8_t(b);
        F = 0;
        return;
    }
    // Within the last p units before the threshold this level and the next share the mask:
    // threshold 8, p = 2.67 and d = 7 give about 0.375.
    if (p > 0 && r.thresholds[i] - d < p)
    {
        M = uint8_t(b | (b << 1));
        F = (r.thresholds[i] - d) / p;
        return;
    }
    M = uint8_t(b);
    F = 0;
}

// The returned pointers lead into the camera's state, so they must not be kept across adding or
// removing groups or dropping the camera.
void LODGroupManager::ComputeCameraLOD(const CameraLODParameters& parameters, const void* camera, float deltaTime,
                                       const uint8_t*& masks, const float*& fades, int& count)
{
    CameraState* s = FindOrCreateState(camera);
    double now = g_Now();
    // Calls for one camera within about a millisecond reuse the last result, so animated fades do
    // not advance twice for the same moment.
    if (now - s->lastSelection > double(0.001f))
    {
        s->lastSelection = now;
        float o;
        if (parameters.orthographic)
            o = parameters.orthoSize;
        else
        {
            // Half the field of view in radians. At 60 degrees the tangent is 0.577, so a bias of
            // 1 makes q 1.155 and a group 10 units away gets d = 11.55. A bias of 2 halves that,
            // which keeps finer levels for longer.
            float radians = parameters.fieldOfView / 360.0f * 2.0f * 3.1415927f * 0.5f;
            o = float(std::tan(double(radians)));
        }
        float q = 2.0f * o / m_LODBias;
        int L = m_MaximumLODLevel;
        // The clamp only keeps the shift in range; SelectRecord returns before using b when L
        // reaches the level count.
        uint32_t b = 1u << (L < 7 ? L : 7);
        float t = deltaTime / m_FadeAnimationDuration;
        if (!s->fades.empty())
            s->fades[0] = 0;
        for (size_t r = 1; r < m_Records.size() && r < s->masks.size(); ++r)
        {
            const LODGroupRecord& record = m_Records[r];
            float d;
            if (parameters.orthographic)
                d = q;
            else
            {
                Vector3f delta = parameters.lodPosition - record.worldReferencePoint;
                float sqr = delta.x * delta.x + delta.y * delta.y + delta.z * delta.z;
                d = std::sqrt(q * q * sqr);
            }
            SelectRecord(record, d, L, b, t, s->masks[r], s->fades[r]);
        }
    }
    masks = s->masks.data();
    fades = s->fades.data();
    count = int(s->masks.size());
}

void LODGroupManager::RemoveCamera(const void* camera)
{
    for (size_t i = 0; i < m_CameraStates.size(); ++i)
        if (m_CameraStates[i]->camera == camera)
        {
            DeleteObjectWithLabel(m_CameraStates[i], kMemRenderer);
            m_CameraStates.erase(m_CameraStates.begin() + i);
            return;
        }
}

// Drops states unused for longer than one full fade. A camera that comes back starts with empty
// masks, and the loop index stays put after an erase because the next state has moved into its
// place.
void LODGroupManager::PurgeIdleCameras()
{
    double now = g_Now();
    for (size_t i = 0; i < m_CameraStates.size();)
    {
        if (now - m_CameraStates[i]->lastSelection > double(m_FadeAnimationDuration))
        {
            DeleteObjectWithLabel(m_CameraStates[i], kMemRenderer);
            m_CameraStates.erase(m_CameraStates.begin() + i);
        }
        else
            ++i;
    }
}

void LODGroupManager::SetTimeSource(double (*now)())
{
    g_Now = now != nullptr ? now : &PlatformNow;
}

LODGroupManager* GetLODGroupManager()
{
    return g_Manager;
}

namespace
{
// The quality level pushes its LOD bias and maximum level here.
void ApplyQualityLOD(float lodBias, int maximumLODLevel)
{
    if (g_Manager == nullptr)
        return;
    g_Manager->SetLODBias(lodBias);
    g_Manager->SetMaximumLODLevel(maximumLODLevel);
}
} // namespace

void CreateLODGroupManager()
{
    if (g_Manager != nullptr)
        return;
    g_Manager = NewWithLabel<LODGroupManager>(kMemRenderer, kMemRenderer);
    SetQualityLODHook(&ApplyQualityLOD);
    // A level applied before the manager existed applies now.
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality != nullptr && quality->GetLevelCount() > 0)
    {
        const QualitySetting& current = quality->GetCurrent();
        int maximumLOD = current.maximumLODLevel;
        // In play mode the stripped level is a lower bound: a setting of 0 with a stripped level
        // of 1 gives 1.
        if (GetPlayModeFlag())
            maximumLOD = std::max(maximumLOD, quality->GetStrippedMaximumLODLevel());
        ApplyQualityLOD(current.lodBias, maximumLOD);
    }
}

void DestroyLODGroupManager()
{
    // The hook and the global pointer are cleared before the delete, so neither quality changes
    // nor groups that look the manager up can reach it while it is being destroyed.
    SetQualityLODHook(nullptr);
    LODGroupManager* m = g_Manager;
    g_Manager = nullptr;
    DeleteObjectWithLabel(m, kMemRenderer);
}

// Slot 0 holds the scene's manager, matching the lodManagerIndex of 0 that LODGroup writes into
// its nodes. Further slots are left to the terrain collector.
void CollectLODManagers(const void* camera, dynamic_array<LODGroupManager*>& out, bool skipTerrain)
{
    out.resize_initialized(g_Managers.size(), nullptr);
    if (!out.empty())
        out[0] = g_Manager;
    if (!skipTerrain && g_TerrainCollector != nullptr)
        g_TerrainCollector(camera, out);
}

void SetTerrainLODManagerCollector(TerrainLODManagerCollector collector)
{
    g_TerrainCollector = collector;
}

// A result of 0 means no fade. One active level returns its percentage fade negated, and two
// return a positive weight, so the sign tells the kinds apart. A renderer that belongs to both
// active levels does not fade.
float CalculateLODFade(uint32_t rendererMask, uint8_t activeMask, float fade)
{
    int n = __builtin_popcount(unsigned(activeMask));
    if (n == 1)
        return -fade < 0.0f ? -fade : 0.0f;
    if ((rendererMask & activeMask) == activeMask || n > 2)
        return 0;
    if (n == 0)
        return 0;
    // The higher bit is the farther level. A fade of 0.375 gives 0.375 to a renderer of the nearer
    // level and 0.625 to one of the farther level.
    uint32_t highest = 1u << (31 - __builtin_clz(unsigned(activeMask)));
    uint32_t nearer = highest >> 1;
    float f = (rendererMask & nearer) ? fade : 1.0f - fade;
    // The clamps keep a cross-fade off exactly 0, 0.5 and 1; a plain 0 would read as no fade.
    if (f <= 0.5f)
        return f < 0.0001f ? 0.0001f : (f > 0.4999f ? 0.4999f : f);
    return f < 0.5001f ? 0.5001f : (f > 0.9999f ? 0.9999f : f);
}
