#pragma once

// The pool of temporary render textures: textures of one description are
// handed out again instead of made and destroyed every frame. Free ones
// that wait too long are destroyed by the per-frame collection. One pool
// for the engine; main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <map>

class RenderTexture;
class FixedBlockPool;

// The pool's containers take their nodes from two process-wide block pools
// named "mempoolalloc" (72-byte blocks for map nodes, 64-byte for list
// nodes, label PoolAlloc), made on first use (main thread) and destroyed
// at shutdown after the pool.
FixedBlockPool& GetRenderBufferNodePool(size_t nodeSize);
void* AllocateRenderBufferNode(size_t bytes);
void FreeRenderBufferNode(void* block, size_t bytes);

template <class T> struct RenderBufferNodeAllocator
{
    typedef T value_type;
    RenderBufferNodeAllocator() = default;
    template <class U> RenderBufferNodeAllocator(const RenderBufferNodeAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(AllocateRenderBufferNode(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { FreeRenderBufferNode(p, n * sizeof(T)); }
    template <class U> bool operator==(const RenderBufferNodeAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const RenderBufferNodeAllocator<U>&) const { return false; }
};

class RenderBufferManager
{
public:
    enum : uint32_t
    {
        kRBCubemap = 1 << 0,
        kRBCreatedOnDemand = 1 << 1, // contents not needed; may stay uncreated
        kRBTemporaryDepth = 1 << 2,
    };

    struct Description
    {
        int depthFormat, colorFormat, dimension;
        bool sRGB;
        int vrUsage, antiAliasing;
        bool temporaryDepth;
        int width, height;
        bool operator==(const Description& o) const;
    };

    RenderBufferManager() = default;
    ~RenderBufferManager();

    // Read-write mode 1 is linear; other values follow the project.
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t flags, int readWrite,
                                 int vrUsage = 0, int antiAliasing = 1);
    void ReleaseTempBuffer(RenderTexture* texture);
    void GarbageCollect(int maxAge);
    void Cleanup();

    int GetDefaultVRUsage() const { return m_DefaultVRUsage; }
    void SetDefaultVRUsage(int usage) { m_DefaultVRUsage = usage; }
    size_t GetFreeCount() const { return m_FreeCount; }
    size_t GetTakenCount() const { return m_Taken.size(); }

private:
    struct FreeNode
    {
        int32_t instanceID;
        Description description;
        int32_t releaseFrame;
    };
    std::list<FreeNode, RenderBufferNodeAllocator<FreeNode>> m_Free;
    size_t m_FreeCount = 0;
    std::map<int32_t, Description, std::less<int32_t>, RenderBufferNodeAllocator<std::pair<const int32_t, Description>>>
        m_Taken;
    int32_t m_DefaultVRUsage = 0;
    int32_t m_NameCounter = 0;
    int32_t m_FrameCounter = 0;
};

RenderBufferManager& GetRenderBufferManager();
void InitializeRenderBufferManager();
void CleanupRenderBufferManager();
// One collection with the usual age of 15 frames (what the player's frame
// hook runs through its pool service).
void RenderBufferManagerFrameCollect();

// What the script calls "ZazavEngine.RenderTexture::GetTemporary" and
// "ZazavEngine.RenderTexture::ReleaseTemporary" reach: depth bits below 1
// mean no depth buffer, up to 16 a 16-bit one, above that the default one.
RenderTexture* GetTemporaryRenderTexture(int width, int height, int depthBits, int format, int readWrite,
                                         int antiAliasing);
void ReleaseTemporaryRenderTexture(RenderTexture* texture);
