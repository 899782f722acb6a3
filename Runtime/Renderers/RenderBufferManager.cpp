/*
 * Keeps a pool of temporary render textures matched by description. GetTempBuffer searches the
 * free list first and creates a texture when nothing fits; ReleaseTempBuffer moves the record back
 * and stamps it with the frame counter, which GarbageCollect advances and compares. A record sits
 * either in m_Free or in m_Taken and holds an instance ID rather than a pointer, so a texture
 * destroyed elsewhere is noticed when the ID is resolved. The nodes of both containers come from
 * the block pools here, which therefore have to outlive the manager.
 */
#include "Runtime/Renderers/RenderBufferManager.h"

#include <cstdio>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Utilities/FixedBlockPool.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
RenderBufferManager* g_Manager = nullptr;
void DestroyNodePools();

// Clearing the lowest set bit leaves zero for a power of two: 64 & 63 is 0, while 96 & 95 is 64.
// Zero and negative values are refused first.
bool IsPow2(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

void AgePool(int frameLimit)
{
    // Ageing must not create the manager, so a call before start-up or after shutdown does
    // nothing.
    if (g_Manager != nullptr)
        g_Manager->GarbageCollect(frameLimit);
}

// Start-up makes the pool and lets the player age it each frame (and after
// scene loads); shutdown destroys its textures before the object model goes.
void InitializePool(void*)
{
    InitializeRenderBufferManager();
    GetPlayerFrameServices().ageRenderTexturePool = &AgePool;
}

void CleanupPool(void*)
{
    // The hook is cleared only while it is still this one; a function installed later by someone
    // else stays.
    if (GetPlayerFrameServices().ageRenderTexturePool == &AgePool)
        GetPlayerFrameServices().ageRenderTexturePool = nullptr;
    // The manager goes first: destroying its list and map hands their nodes back to the pools
    // deleted on the next line.
    CleanupRenderBufferManager();
    DestroyNodePools();
}

RegisterInitializeCleanup s_PoolRecord(&InitializePool, &CleanupPool, 0);

// Resolves an ID at the moment of use. An ID that no longer resolves, or resolves to an object of
// another type, gives null.
RenderTexture* Live(int32_t id)
{
    Object* o = PPtr<Object>(id);
    return o != nullptr && o->Is<RenderTexture>() ? static_cast<RenderTexture*>(o) : nullptr;
}
} // namespace

namespace
{
FixedBlockPool* g_NodePools[2] = {};

// The pools live until the pool's own shutdown record has destroyed every
// node: they are not handed to the global pool list, whose shutdown may run
// before this module's.
void DestroyNodePools()
{
    for (FixedBlockPool*& pool : g_NodePools)
    {
        DeleteObjectWithLabel(pool, kMemPoolAlloc);
        pool = nullptr;
    }
}
} // namespace

FixedBlockPool& GetRenderBufferNodePool(size_t nodeSize)
{
    // Sizes of 65 to 72 bytes use the 72-byte pool, smaller ones the 64-byte pool. Allocation and
    // freeing both choose by size, so a block must be freed with the byte count it was requested
    // with.
    const int which = nodeSize > 64 ? 0 : 1;
    if (g_NodePools[which] == nullptr)
        g_NodePools[which] = NewWithLabel<FixedBlockPool>(kMemPoolAlloc, "mempoolalloc", which == 0 ? 72u : 64u,
                                                          32u * 1024u, kMemPoolAlloc, 8u);
    return *g_NodePools[which];
}

void* AllocateRenderBufferNode(size_t bytes)
{
    if (bytes <= 72)
        return GetRenderBufferNodePool(bytes).Allocate(bytes);
    return ZZ_MALLOC(kMemPoolAlloc, bytes);
}

void FreeRenderBufferNode(void* block, size_t bytes)
{
    // The limit must equal the one in AllocateRenderBufferNode, or a block would go back to the
    // wrong allocator.
    if (bytes <= 72)
        GetRenderBufferNodePool(bytes).Deallocate(block);
    else
        ZZ_FREE(kMemPoolAlloc, block);
}

// Compares field by field, since the bools leave padding bytes with no defined value.
bool RenderBufferManager::Description::operator==(const Description& o) const
{
    return depthFormat == o.depthFormat && colorFormat == o.colorFormat && dimension == o.dimension && sRGB == o.sRGB &&
           vrUsage == o.vrUsage && antiAliasing == o.antiAliasing && temporaryDepth == o.temporaryDepth &&
           width == o.width && height == o.height;
}

RenderBufferManager::~RenderBufferManager()
{
    Cleanup();
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  uint32_t flags, int readWrite, int vrUsage, int antiAliasing)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    const int hdr = device != nullptr ? device->GetDefaultHDRRenderTextureFormat() : 2;
    // Formats 9 and 7 are replaced before the description is built, so a request for a default and
    // one naming the same format directly share textures.
    if (colorFormat == 9)
        colorFormat = hdr;
    else if (colorFormat == 7)
        colorFormat = device != nullptr ? device->GetDefaultRenderTextureFormat() : 0;
    const bool sRGB = readWrite != 1 && GetActiveColorSpace() == 1 && colorFormat != hdr;
    const bool cube = (flags & kRBCubemap) != 0;
    // A size of 0 takes the camera's, and a negative one divides it: width -2 with a 1920-pixel
    // camera gives 960. Cube maps have no such fallback.
    if (width < 1 || height < 1)
    {
        if (cube)
            return nullptr;
        RectInt camera;
        const RenderTextureCameraHooks& hooks = GetRenderTextureCameraHooks();
        if (hooks.getCurrentCameraPixelRect == nullptr || !hooks.getCurrentCameraPixelRect(camera))
            return nullptr;
        if (width == 0)
            width = camera.width;
        else if (width < 0)
            width = camera.width / -width;
        if (height == 0)
            height = camera.height;
        else if (height < 0)
            height = camera.height / -height;
    }
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    if (cube && (width != height || !IsPow2(width)))
        return nullptr;

    const Description wanted = {
        depthFormat, colorFormat, cube ? 4 : 2, sRGB, vrUsage, antiAliasing, (flags & kRBTemporaryDepth) != 0,
        width,       height};
    // Releases append at the back, so the match released longest ago is taken. Records of dead
    // textures are passed over and left for GarbageCollect.
    for (auto it = m_Free.begin(); it != m_Free.end(); ++it)
    {
        RenderTexture* rt = Live(it->instanceID);
        if (rt == nullptr || !(it->description == wanted))
            continue;
        // The description is copied before the erase frees the node it lives in.
        m_Taken[it->instanceID] = it->description;
        m_Free.erase(it);
        m_FreeCount--;
        GLTextureSettings& settings = rt->GetSettings();
        // Sampler settings are not part of the description, so whatever the last user set is reset
        // here.
        settings.Reset();
        settings.m_WrapMode = 1;
        settings.m_Aniso = 0;
        rt->ApplySettings();
        rt->SetDiscardable((flags & kRBCreatedOnDemand) != 0);
        if ((flags & kRBCreatedOnDemand) && rt->IsCreated())
            rt->DiscardContents(true, true);
        rt->CorrectVerticalTexelSize(false);
        return rt;
    }

    // Counts creations, not reuses; the third texture made could be named "TempBuffer 3 256x128".
    m_NameCounter++;
    Object* object = Object::CreateByType(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    RenderTexture* rt = static_cast<RenderTexture*>(object);
    rt->Reset();
    rt->SetHideFlags(61);
    char name[64];
    std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_NameCounter, width, height);
    rt->SetName(name);
    rt->SetWidth(width);
    rt->SetHeight(height);
    rt->SetColorFormat(colorFormat);
    rt->SetDepthFormat(depthFormat);
    rt->SetDimension(cube ? 4 : 2);
    rt->SetSRGBReadWrite(sRGB);
    rt->SetVRUsage(vrUsage);
    rt->SetAntiAliasing(antiAliasing);
    rt->SetTemporaryDepthFlag((flags & kRBTemporaryDepth) != 0);
    rt->AfterLoad(4);
    if (!(flags & kRBCreatedOnDemand))
        rt->Create();
    // Stores the resolved sizes and formats, which later requests are compared with after release.
    m_Taken[rt->GetInstanceID()] = wanted;
    return rt;
}

// Null is ignored. A texture that is not in m_Taken, such as one released twice, logs an error and
// leaves the pool unchanged.
void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    auto it = m_Taken.find(texture->GetInstanceID());
    if (it == m_Taken.end())
    {
        WriteLogMessage("Attempting to release RenderTexture that were not gotten as a temp buffer", 0, __FILE__,
                        __LINE__, kLogError, texture->GetInstanceID());
        return;
    }
    m_Free.push_back(FreeNode{it->first, it->second, m_FrameCounter});
    m_FreeCount++;
    m_Taken.erase(it);
}

// The frame clock advances here, so a free texture is at least one collection old when checked.
// Released at 10 with a maxAge of 15, it survives 25 and goes at 26. A maxAge of 0 empties the
// free list, and a negative age counts as expired.
void RenderBufferManager::GarbageCollect(int maxAge)
{
    const int32_t frame = ++m_FrameCounter;
    for (auto it = m_Free.begin(); it != m_Free.end();)
    {
        const int32_t age = frame - it->releaseFrame;
        if (age > maxAge || age < 0)
        {
            if (RenderTexture* rt = Live(it->instanceID))
                DestroySingleObject(rt);
            it = m_Free.erase(it);
            m_FreeCount--;
        }
        else
            ++it;
    }
}

// Textures still handed out are destroyed too, so pointers held by callers are dead afterwards.
void RenderBufferManager::Cleanup()
{
    for (const FreeNode& node : m_Free)
        if (RenderTexture* rt = Live(node.instanceID))
            DestroySingleObject(rt);
    for (const auto& taken : m_Taken)
        if (RenderTexture* rt = Live(taken.first))
            DestroySingleObject(rt);
    m_Free.clear();
    m_FreeCount = 0;
    m_Taken.clear();
}

RenderBufferManager& GetRenderBufferManager()
{
    InitializeRenderBufferManager();
    return *g_Manager;
}

void InitializeRenderBufferManager()
{
    if (g_Manager == nullptr)
        g_Manager = NewWithLabel<RenderBufferManager>(kMemRenderer);
}

void CleanupRenderBufferManager()
{
    DeleteObjectWithLabel(g_Manager, kMemRenderer);
    g_Manager = nullptr;
}

void RenderBufferManagerFrameCollect()
{
    AgePool(15);
}

RenderTexture* GetTemporaryRenderTexture(int width, int height, int depthBits, int format, int readWrite,
                                         int antiAliasing)
{
    // For example 0 gives 0, 16 gives 1 and 24 gives 2.
    const int depthFormat = depthBits < 1 ? 0 : (depthBits <= 16 ? 1 : 2);
    RenderBufferManager& pool = GetRenderBufferManager();
    return pool.GetTempBuffer(width, height, depthFormat, format, RenderBufferManager::kRBCreatedOnDemand, readWrite,
                              pool.GetDefaultVRUsage(), antiAliasing);
}

void ReleaseTemporaryRenderTexture(RenderTexture* texture)
{
    GetRenderBufferManager().ReleaseTempBuffer(texture);
}
