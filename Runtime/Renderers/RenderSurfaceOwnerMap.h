#pragma once

// The process-wide map from a device render surface to the render texture
// that owns it. Open addressing with 16-byte buckets: 32 x 2^k buckets,
// grown above half full, shrunk (never below 32) below a fifth after a
// removal. Main thread only.

#include <cstddef>
#include <cstdint>

class RenderTexture;
struct RenderSurfaceBase;

class RenderSurfaceOwnerMap
{
public:
    RenderSurfaceOwnerMap();
    ~RenderSurfaceOwnerMap();
    RenderSurfaceOwnerMap(const RenderSurfaceOwnerMap&) = delete;
    RenderSurfaceOwnerMap& operator=(const RenderSurfaceOwnerMap&) = delete;

    // A surface already present gets the new owner.
    void SetOwner(const RenderSurfaceBase* surface, RenderTexture* owner);
    bool Remove(const RenderSurfaceBase* surface);
    RenderTexture* Find(const RenderSurfaceBase* surface) const;
    // Live entries; buckets in the table.
    size_t Size() const { return m_Elements - m_Deleted; }
    size_t BucketCount() const { return m_BucketCount; }

private:
    struct Bucket
    {
        uint64_t key;
        uint64_t value;
    };
    size_t FindIndex(uint64_t key) const;
    void Rebuild(size_t buckets);
    void ResetThresholds();

    Bucket* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    size_t m_Elements = 0; // deleted buckets included
    size_t m_Deleted = 0;
    size_t m_GrowThreshold = 0;
    size_t m_ShrinkThreshold = 0;
    bool m_ConsiderShrink = false;
};

// Created when the device comes up, destroyed with it.
void CreateRenderSurfaceOwnerMap();
void DestroyRenderSurfaceOwnerMap();
RenderSurfaceOwnerMap* GetRenderSurfaceOwnerMap();
