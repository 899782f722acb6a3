/*
 * Maps a render surface's address to the render texture that owns it, in one global
 * open-addressing hash table. Lookup, update and removal share one probe search. Removal leaves a
 * tombstone and merely flags a possible shrink; resizing waits for the next insertion of a new
 * key. The map stores bare pointers and owns neither object.
 */
#include "Runtime/Renderers/RenderSurfaceOwnerMap.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"

namespace
{
const uint64_t kEmptyKey = ~uint64_t(0);
const uint64_t kDeletedKey = uint64_t(-2);
const size_t kMinBuckets = 32;
RenderSurfaceOwnerMap* g_Map = nullptr;

uint64_t KeyOf(const RenderSurfaceBase* surface)
{
    return uint64_t(reinterpret_cast<uintptr_t>(surface));
}

size_t HashOf(uint64_t key, size_t buckets)
{
    // The mask acts as a modulo only because bucket counts stay powers of two.
    return size_t(key * 0x106689D45497FDB5ull) & (buckets - 1);
}
} // namespace

RenderSurfaceOwnerMap::RenderSurfaceOwnerMap()
{
    Rebuild(kMinBuckets);
}

RenderSurfaceOwnerMap::~RenderSurfaceOwnerMap()
{
    ZZ_FREE(kMemSTL, m_Buckets);
}

void RenderSurfaceOwnerMap::ResetThresholds()
{
    // With 32 buckets, the table grows past 16 used buckets and may shrink below 6 live ones.
    m_GrowThreshold = m_BucketCount / 2;
    m_ShrinkThreshold = m_BucketCount / 5;
    m_ConsiderShrink = false;
}

void RenderSurfaceOwnerMap::Rebuild(size_t buckets)
{
    Bucket* fresh = static_cast<Bucket*>(ZZ_MALLOC(kMemSTL, buckets * sizeof(Bucket)));
    for (size_t i = 0; i < buckets; ++i)
        fresh[i] = Bucket{kEmptyKey, 0};
    size_t live = 0;
    for (size_t i = 0; i < m_BucketCount; ++i)
    {
        const Bucket& b = m_Buckets[i];
        // Tombstones are dropped here, so even a rebuild at the same size frees room.
        if (b.key == kEmptyKey || b.key == kDeletedKey)
            continue;
        size_t h = HashOf(b.key, buckets);
        for (size_t step = 1; fresh[h].key != kEmptyKey; ++step)
            h = (h + step) & (buckets - 1);
        fresh[h] = b;
        live++;
    }
    if (m_Buckets != nullptr)
        ZZ_FREE(kMemSTL, m_Buckets);
    m_Buckets = fresh;
    m_BucketCount = buckets;
    m_Elements = live;
    m_Deleted = 0;
    ResetThresholds();
}

size_t RenderSurfaceOwnerMap::FindIndex(uint64_t key) const
{
    size_t h = HashOf(key, m_BucketCount);
    for (size_t step = 1; step <= m_BucketCount; ++step)
    {
        if (m_Buckets[h].key == key)
            return h;
        // An empty bucket ends the chain; a tombstone does not, since the key may lie beyond it.
        if (m_Buckets[h].key == kEmptyKey)
            return size_t(-1);
        // Steps of 1, 2, 3... visit each bucket of a power-of-two table once.
        h = (h + step) & (m_BucketCount - 1);
    }
    return size_t(-1);
}

void RenderSurfaceOwnerMap::SetOwner(const RenderSurfaceBase* surface, RenderTexture* owner)
{
    const uint64_t key = KeyOf(surface);
    const size_t existing = FindIndex(key);
    if (existing != size_t(-1))
    {
        m_Buckets[existing].value = uint64_t(reinterpret_cast<uintptr_t>(owner));
        return;
    }
    if (m_ConsiderShrink)
    {
        m_ConsiderShrink = false;
        // m_Elements still counts tombstones, hence the subtraction.
        const size_t live = m_Elements - m_Deleted;
        if (live < m_ShrinkThreshold && m_BucketCount > kMinBuckets)
        {
            size_t count = m_BucketCount;
            // With 256 buckets and 20 live entries, 128 is still too sparse (20 < 25.6), so this
            // stops at 64.
            do
                count /= 2;
            while (count > kMinBuckets && double(live) < 0.2 * double(count));
            Rebuild(count);
        }
    }
    if (m_Elements + 1 > m_GrowThreshold)
    {
        size_t wanted = kMinBuckets;
        while (wanted / 2 <= m_Elements + 1)
            wanted *= 2;
        if (wanted > m_BucketCount)
        {
            // Sized by live entries: 16 used buckets of 32 become 64 if all are live, but stay 32
            // if 11 are tombstones.
            const size_t live = m_Elements - m_Deleted;
            size_t count = kMinBuckets;
            while (count / 2 <= live + 1)
                count *= 2;
            Rebuild(count);
        }
    }
    size_t h = HashOf(key, m_BucketCount);
    size_t firstDeleted = size_t(-1);
    // Needs no step limit: the growth check above leaves empty buckets to stop at.
    for (size_t step = 1; m_Buckets[h].key != kEmptyKey; ++step)
    {
        if (m_Buckets[h].key == kDeletedKey && firstDeleted == size_t(-1))
            firstDeleted = h;
        h = (h + step) & (m_BucketCount - 1);
    }
    if (firstDeleted != size_t(-1))
    {
        h = firstDeleted;
        // The reused tombstone is already counted in m_Elements.
        m_Deleted--;
    }
    else
        m_Elements++;
    m_Buckets[h] = Bucket{key, uint64_t(reinterpret_cast<uintptr_t>(owner))};
}

bool RenderSurfaceOwnerMap::Remove(const RenderSurfaceBase* surface)
{
    const size_t i = FindIndex(KeyOf(surface));
    if (i == size_t(-1))
        return false;
    // Marking the bucket empty instead would cut off keys that probed past it.
    m_Buckets[i] = Bucket{kDeletedKey, 0};
    m_Deleted++;
    m_ConsiderShrink = true;
    return true;
}

RenderTexture* RenderSurfaceOwnerMap::Find(const RenderSurfaceBase* surface) const
{
    if (surface == nullptr)
        return nullptr;
    const size_t i = FindIndex(KeyOf(surface));
    // Null means either an unknown surface or a stored null owner.
    return i == size_t(-1) ? nullptr : reinterpret_cast<RenderTexture*>(uintptr_t(m_Buckets[i].value));
}

void CreateRenderSurfaceOwnerMap()
{
    if (g_Map == nullptr)
        g_Map = NewWithLabel<RenderSurfaceOwnerMap>(kMemRenderer);
}

void DestroyRenderSurfaceOwnerMap()
{
    DeleteObjectWithLabel(g_Map, kMemRenderer);
    g_Map = nullptr;
}

RenderSurfaceOwnerMap* GetRenderSurfaceOwnerMap()
{
    // Null before creation and after destruction.
    return g_Map;
}
