#pragma once

// The pool of temporary render textures: textures of one description are
// handed out again instead of made and destroyed every frame. Free ones
// that wait too long are destroyed by the per-frame collection. One pool
// for the engine; main thread only.

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>

class RenderTexture;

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
    RenderTexture* GetTempBuffer(int width, int height, int depthFormat, int colorFormat, uint32_t flags,
                                 int readWrite, int vrUsage = 0, int antiAliasing = 1);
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
    std::list<FreeNode> m_Free;
    size_t m_FreeCount = 0;
    std::map<int32_t, Description> m_Taken;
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

// The script calls "ZazavEngine.RenderTexture::GetTemporary" and
// "ReleaseTemporary": depth bits below 1 mean no depth buffer, up to 16 a
// 16-bit one, above that the default one.
RenderTexture* GetTemporaryRenderTexture(int width, int height, int depthBits, int format, int readWrite,
                                         int antiAliasing);
void ReleaseTemporaryRenderTexture(RenderTexture* texture);
