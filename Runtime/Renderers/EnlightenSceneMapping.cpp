/*
 * Keeps parallel arrays of renderers, systems, atlases and terrain chunks that refer to each other
 * by plain index, and answers queries by following those indexes with bounds checks. Renderer
 * queries go through m_Lookup, a sorted id table, while hash and terrain queries scan their
 * arrays. Appending a mapping raises the incoming indexes by the old array sizes; removing a scene
 * range cuts out its slices and lowers what lay behind them. Both end by rebuilding m_Lookup, and
 * code that changes the renderer array through GetRenderers() must call RebuildLookup() itself
 * before the next lookup by id.
 */
#include "Runtime/Renderers/EnlightenSceneMapping.h"

#include <algorithm>

namespace
{
// Erases [first, last) after clamping both ends, so an inverted or oversized range cannot reach
// past the vector. With 5 elements, (3, 9) erases elements 3 and 4, and (4, 2) erases nothing.
template <class T>
void EraseRange(std::vector<T>& v, size_t first, size_t last)
{
    first = std::min(first, v.size());
    last = std::min(std::max(last, first), v.size());
    v.erase(v.begin() + std::ptrdiff_t(first), v.begin() + std::ptrdiff_t(last));
}
} // namespace

// Returns the first match, so if a handle was appended twice the earlier range is found until it
// is removed.
int FindSceneRange(const std::vector<EnlightenSceneRange>& ranges, uint32_t sceneHandle)
{
    for (size_t i = 0; i < ranges.size(); ++i)
        if (ranges[i].sceneHandle == sceneHandle)
            return int(i);
    return -1;
}

void EnlightenSceneMapping::Clear()
{
    *this = EnlightenSceneMapping();
}

// Must run after any change to the order, number or ids of m_Renderers, because the stored indexes
// and the sort order go stale.
void EnlightenSceneMapping::RebuildLookup()
{
    m_Lookup.clear();
    m_Lookup.reserve(m_Renderers.size());
    for (size_t i = 0; i < m_Renderers.size(); ++i)
        m_Lookup.emplace_back(m_Renderers[i].renderer.GetInstanceID(), int32_t(i));
    // The sort has to be stable: entries are added in index order, so equal ids keep their lowest
    // index in front, which is the one std::unique retains. Ids 7, 3, 7 at indexes 0, 1, 2 become
    // (3, 1), (7, 0).
    std::stable_sort(m_Lookup.begin(), m_Lookup.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The first of equal ids, the lowest index, stays.
    m_Lookup.erase(std::unique(m_Lookup.begin(), m_Lookup.end(),
                               [](const auto& a, const auto& b) { return a.first == b.first; }),
                   m_Lookup.end());
}

const EnlightenRendererInformation* EnlightenSceneMapping::GetSystemFirstRenderer(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return nullptr;
    const uint32_t index = m_Systems[size_t(systemIndex)].rendererIndex;
    return index < m_Renderers.size() ? &m_Renderers[index] : nullptr;
}

int EnlightenSceneMapping::GetSystemRendererCount(int systemIndex) const
{
    if (systemIndex < 0 || size_t(systemIndex) >= m_Systems.size())
        return 0;
    return int(m_Systems[size_t(systemIndex)].rendererSize);
}

// Binary search, valid only while m_Lookup is sorted by id. The index check turns an entry that
// points past a shortened m_Renderers into null.
const EnlightenRendererInformation* EnlightenSceneMapping::FindRenderer(int32_t rendererId) const
{
    auto found = std::lower_bound(m_Lookup.begin(), m_Lookup.end(), rendererId,
                                  [](const auto& entry, int32_t id) { return entry.first < id; });
    if (found == m_Lookup.end() || found->first != rendererId || size_t(found->second) >= m_Renderers.size())
        return nullptr;
    return &m_Renderers[size_t(found->second)];
}

Hash128 EnlightenSceneMapping::GetRendererInstanceHash(int32_t rendererId) const
{
    const EnlightenRendererInformation* renderer = FindRenderer(rendererId);
    return renderer != nullptr ? renderer->instanceHash : Hash128();
}

// A terrain is identified by the first renderer of its first chunk's system. Systems without a
// valid first renderer are skipped.
const EnlightenTerrainChunksInformation* EnlightenSceneMapping::FindTerrainChunks(int32_t rendererId) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        const EnlightenRendererInformation* first = GetSystemFirstRenderer(terrain.firstSystemId);
        if (first != nullptr && first->renderer.GetInstanceID() == rendererId)
            return &terrain;
    }
    return nullptr;
}

Hash128 EnlightenSceneMapping::GetRendererInstanceHashIncludingTerrain(int32_t rendererId) const
{
    // The dereference needs no null check: FindTerrainChunks only returns a terrain whose first
    // system has a first renderer.
    if (const EnlightenTerrainChunksInformation* terrain = FindTerrainChunks(rendererId))
        return GetSystemFirstRenderer(terrain->firstSystemId)->instanceHash;
    return GetRendererInstanceHash(rendererId);
}

// An unknown renderer and a system index out of range both give a default Hash128, so callers
// cannot tell the two apart.
Hash128 EnlightenSceneMapping::GetRendererInputSystemHash(int32_t rendererId) const
{
    const EnlightenRendererInformation* renderer = FindRenderer(rendererId);
    if (renderer == nullptr || renderer->systemId < 0 || size_t(renderer->systemId) >= m_Systems.size())
        return Hash128();
    return m_Systems[size_t(renderer->systemId)].inputSystemHash;
}

void EnlightenSceneMapping::GetAllRadiositySystemHashes(std::vector<Hash128>& out) const
{
    out.clear();
    out.reserve(m_Systems.size());
    for (const EnlightenSystemInformation& system : m_Systems)
        out.push_back(system.radiositySystemHash);
}

bool EnlightenSceneMapping::GetTerrainChunkScaleOffset(int32_t rendererId, const Hash128& inputSystemHash,
                                                       Vector4f& out) const
{
    const EnlightenTerrainChunksInformation* terrain = FindTerrainChunks(rendererId);
    if (terrain == nullptr || terrain->numChunksInX <= 0 || terrain->numChunksInY <= 0)
        return false;
    const int nx = terrain->numChunksInX, ny = terrain->numChunksInY;
    // Chunks occupy consecutive systems row by row, so j gives column j % nx and row j / nx. With
    // nx = 4 and ny = 2, a match at j = 6 is column 2, row 1, and gives (0.25, 0.5, 0.5, 0.5).
    for (int j = 0; j < nx * ny; ++j)
    {
        const int system = terrain->firstSystemId + j;
        if (system < 0 || size_t(system) >= m_Systems.size())
            break;
        if (m_Systems[size_t(system)].inputSystemHash != inputSystemHash)
            continue;
        out = Vector4f(1.0f / float(nx), 1.0f / float(ny), float(j % nx) / float(nx), float(j / nx) / float(ny));
        return true;
    }
    return false;
}

// Compares only the system of each terrain's first chunk, so the hash of a later chunk finds
// nothing. The outputs are left untouched when it returns false.
bool EnlightenSceneMapping::GetTerrainChunkCounts(const Hash128& inputSystemHash, int& chunksX, int& chunksY) const
{
    for (const EnlightenTerrainChunksInformation& terrain : m_TerrainChunks)
    {
        if (terrain.firstSystemId < 0 || size_t(terrain.firstSystemId) >= m_Systems.size())
            continue;
        if (m_Systems[size_t(terrain.firstSystemId)].inputSystemHash == inputSystemHash)
        {
            chunksX = terrain.numChunksInX;
            chunksY = terrain.numChunksInY;
            return true;
        }
    }
    return false;
}

int EnlightenSceneMapping::FindSystemIndex(const Hash128& inputSystemHash) const
{
    for (size_t i = 0; i < m_Systems.size(); ++i)
        if (m_Systems[i].inputSystemHash == inputSystemHash)
            return int(i);
    return -1;
}

const EnlightenSystemInformation* EnlightenSceneMapping::FindSystem(const Hash128& inputSystemHash) const
{
    const int index = FindSystemIndex(inputSystemHash);
    return index < 0 ? nullptr : &m_Systems[size_t(index)];
}

// Accepts null so that FindSystemAtlas can pass on a failed FindSystem directly.
const EnlightenSystemAtlasInformation*
EnlightenSceneMapping::GetSystemAtlas(const EnlightenSystemInformation* system) const
{
    if (system == nullptr || system->atlasIndex < 0 || size_t(system->atlasIndex) >= m_SystemAtlases.size())
        return nullptr;
    return &m_SystemAtlases[size_t(system->atlasIndex)];
}

const EnlightenSystemAtlasInformation* EnlightenSceneMapping::FindSystemAtlas(const Hash128& inputSystemHash) const
{
    return GetSystemAtlas(FindSystem(inputSystemHash));
}

// Rewrites the scale-offset for coordinates that already carry the transform's scale and offset,
// by folding in its inverse. With st.x = 0.5, st.z = 0.25, sx = 2 and ox = 0.5 the result is scale
// 0.25, offset 0.125: u = 1 becomes 2.5 under the transform, and 0.25 * 2.5 + 0.125 equals the
// original 0.5 * 1 + 0.25. Without a transform, or when it declines the renderer, st is returned
// as it is.
Vector4f EnlightenSceneMapping::TransformDynamicLightmapST(const EnlightenSystemTransform* transform,
                                                           const EnlightenRendererInformation& renderer)
{
    const Vector4f& st = renderer.dynamicLightmapSTInSystem;
    float sx, sy, ox, oy;
    if (transform == nullptr || !transform->GetScaleOffset(renderer, sx, sy, ox, oy))
        return st;
    return Vector4f(st.x / sx, st.y / sy, st.z - ox / sx * st.x, st.w - oy / sy * st.y);
}

// Makes everything now held belong to one scene. A mapping without systems gets no range, so
// FindSceneRange then returns -1, whereas AppendSceneMapping records a range even for zero
// systems.
void EnlightenSceneMapping::ResetSceneRanges(uint32_t sceneHandle)
{
    m_SceneRanges.clear();
    if (m_Systems.empty())
        return;
    EnlightenSceneRange range;
    range.sceneHandle = sceneHandle;
    range.firstSystem = 0;
    range.systemCount = int32_t(m_Systems.size());
    m_SceneRanges.push_back(range);
}

void EnlightenSceneMapping::AppendSceneMapping(uint32_t sceneHandle, const EnlightenSceneMapping& other)
{
    // The old sizes are taken before the inserts, as they are both the shift for incoming indexes
    // and the start of the new elements.
    const uint32_t R = uint32_t(m_Renderers.size());
    const int32_t S = int32_t(m_Systems.size());
    const int32_t A = int32_t(m_SystemAtlases.size());
    const size_t T = m_TerrainChunks.size();

    EnlightenSceneRange range;
    range.sceneHandle = sceneHandle;
    range.firstSystem = S;
    range.systemCount = int32_t(other.m_Systems.size());
    m_SceneRanges.push_back(range);

    m_Renderers.insert(m_Renderers.end(), other.m_Renderers.begin(), other.m_Renderers.end());
    m_Systems.insert(m_Systems.end(), other.m_Systems.begin(), other.m_Systems.end());
    m_SystemAtlases.insert(m_SystemAtlases.end(), other.m_SystemAtlases.begin(), other.m_SystemAtlases.end());
    m_TerrainChunks.insert(m_TerrainChunks.end(), other.m_TerrainChunks.begin(), other.m_TerrainChunks.end());

    // Only the appended tail is shifted. With 3 systems already present, an incoming systemId of 1
    // becomes 4.
    for (size_t i = R; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId += S;
    for (size_t i = size_t(S); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex += R;
        m_Systems[i].atlasIndex += A;
    }
    for (size_t i = size_t(A); i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId += S;
    for (size_t i = T; i < m_TerrainChunks.size(); ++i)
        m_TerrainChunks[i].firstSystemId += S;
    RebuildLookup();
}

// Relies on a scene's systems, renderers and atlases each forming one contiguous block, as
// AppendSceneMapping lays them out. All bounds are read from m_Systems before anything is erased.
int64_t EnlightenSceneMapping::RemoveSceneRange(int rangeIndex)
{
    if (rangeIndex < 0 || size_t(rangeIndex) >= m_SceneRanges.size())
        return -1;
    const EnlightenSceneRange range = m_SceneRanges[size_t(rangeIndex)];
    const bool wasLast = size_t(rangeIndex) + 1 == m_SceneRanges.size();
    const int32_t f = std::clamp(range.firstSystem, 0, int32_t(m_Systems.size()));
    const int32_t n = std::clamp(range.systemCount, 0, int32_t(m_Systems.size()) - f);

    uint32_t r0 = 0, r1 = 0;
    int32_t a0 = 0, a1 = -1;
    if (n > 0)
    {
        r0 = m_Systems[size_t(f)].rendererIndex;
        const EnlightenSystemInformation& last = m_Systems[size_t(f + n - 1)];
        // The max keeps r1 - r0 from wrapping below zero in unsigned arithmetic.
        r1 = std::max(r0, last.rendererIndex + last.rendererSize);
        a0 = m_Systems[size_t(f)].atlasIndex;
        a1 = a0;
        // Atlas indexes need not rise with the system index, so the block's bounds come from a
        // scan of all removed systems.
        for (int32_t s = f; s < f + n; ++s)
        {
            a0 = std::min(a0, m_Systems[size_t(s)].atlasIndex);
            a1 = std::max(a1, m_Systems[size_t(s)].atlasIndex);
        }
    }
    const uint32_t removedRenderers = r1 - r0;
    const int32_t removedAtlases = n > 0 ? a1 + 1 - a0 : 0;

    EraseRange(m_Renderers, r0, r1);
    EraseRange(m_Systems, size_t(f), size_t(f + n));
    m_SceneRanges.erase(m_SceneRanges.begin() + rangeIndex);
    if (n > 0)
        EraseRange(m_SystemAtlases, size_t(std::max(a0, 0)), size_t(std::max(a1 + 1, 0)));

    // After the erase, position r0 holds the first renderer that lay behind the removed block.
    // With n = 0 the shift is zero and nothing changes.
    for (size_t i = r0; i < m_Renderers.size(); ++i)
        m_Renderers[i].systemId -= n;
    for (size_t i = size_t(f); i < m_Systems.size(); ++i)
    {
        m_Systems[i].rendererIndex -= removedRenderers;
        m_Systems[i].atlasIndex -= removedAtlases;
    }
    for (size_t i = size_t(rangeIndex); i < m_SceneRanges.size(); ++i)
        m_SceneRanges[i].firstSystem -= n;
    for (size_t i = size_t(std::max(a0, 0)); n > 0 && i < m_SystemAtlases.size(); ++i)
        m_SystemAtlases[i].firstSystemId -= n;
    // Chunks carry no range of their own, so each is placed by its first system. For f = 2 and n =
    // 3, a first system of 1 stays, 4 is erased and 6 becomes 3. After an erase i stays put,
    // because the next element has moved into its place.
    for (size_t i = 0; i < m_TerrainChunks.size();)
    {
        int32_t& first = m_TerrainChunks[i].firstSystemId;
        if (first >= f && first < f + n)
        {
            m_TerrainChunks.erase(m_TerrainChunks.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (first >= f + n)
            first -= n;
        ++i;
    }
    RebuildLookup();
    // Nothing lay behind the last range, so there is no shift to report. Otherwise f = 2 and n = 3
    // pack 5 into the low half and -3 into the high half.
    if (wasLast)
        return -1;
    // Realtime lightmap indices count systems, as the additive load raises
    // them by the system count: the shift starts at the end of the removed
    // systems.
    return int64_t(uint64_t(uint32_t(f + n)) | (uint64_t(uint32_t(-n)) << 32));
}
