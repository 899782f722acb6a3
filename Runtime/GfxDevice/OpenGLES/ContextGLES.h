/*
 * Turns render target requests into framebuffer objects, one cache per GL context. A
 * RenderTargetSetupGLES names the surfaces and the part of them to draw into, AttachmentKeyGLES
 * holds the same choice as a sortable list of words, and FramebufferCacheGLES maps such keys to
 * framebuffer handles. ContextMapGLES owns a ContextRecordGLES per context handle, and each record
 * owns its cache, so erasing a record also ends its cache. Setups and caches refer to surfaces by
 * raw pointer, so a surface's end has to be announced through NotifySurfaceDestroyed.
 */
#pragma once

// Render targets on OpenGL ES: per GL context a cache from attachment
// combinations to framebuffer objects (which cannot be shared between
// contexts), the deferred binding of the requested target with its load
// and store actions, viewport and scissor, and the map of contexts.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/GfxDevice/OpenGLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/OpenGLES/TexturesGLES.h"

class BlitProgramGLES;
class ContextMapGLES;
class GfxDeviceGLES;
struct ContextRecordGLES;

// The pointers do not own their surfaces. The cache stores whole copies of this struct, so a
// surface can still be named by a stored setup after the caller has dropped its own.
struct RenderTargetSetupGLES
{
    RenderSurfaceRecordGLES* color[8] = {};
    RenderSurfaceRecordGLES* depth = nullptr;
    uint32_t colorCount = 1;
    uint32_t mipLevel = 0;
    // Zero is a valid cube face and a valid layer, so both fields start at -1 instead.
    int32_t cubeFace = -1;
    int32_t layer = -1;
    uint8_t colorLoadAction = 0;
    uint8_t depthLoadAction = 0;
};

struct AttachmentKeyGLES
{
    // Colour count, (texture, renderbuffer) per colour, depth flag and its
    // three names, mip level, layer, cube face: at most 24 words, kept in
    // place so looking a target up allocates nothing.
    struct Words
    {
        // The bound is exact: 1 colour count + 8 * 2 colour names + 1 depth flag + 3 depth names +
        // mip, layer and face = 24. Another word in the key needs a larger array, because
        // push_back writes at size without checking it.
        uint32_t data[24] = {};
        uint32_t size = 0;
        void push_back(uint32_t w) { data[size++] = w; }
        uint32_t operator[](size_t i) const { return data[i]; }
        // Compares only the words in use, and a key that is a prefix of another sorts first: {1,
        // 5} comes before {1, 5, 0}. std::map needs this strict order to agree with operator==.
        bool operator<(const Words& o) const
        {
            return std::lexicographical_compare(data, data + size, o.data, o.data + o.size);
        }
        // Testing size first keeps std::equal within the used words of both keys, and keeps {1, 5}
        // distinct from {1, 5, 0} although unused words are zero.
        bool operator==(const Words& o) const { return size == o.size && std::equal(data, data + size, o.data); }
        bool operator!=(const Words& o) const { return !(*this == o); }
    };
    Words words;
    bool operator<(const AttachmentKeyGLES& o) const { return words < o.words; }
    static AttachmentKeyGLES FromSetup(const RenderTargetSetupGLES& setup);
    bool References(const RenderSurfaceRecordGLES* surface) const;
};

// The completeness report of an incomplete framebuffer (empty when complete).
std::string DescribeFramebufferStatus(GLWrapperGLES& wrapper, uint32_t status);

class FramebufferCacheGLES
{
public:
    FramebufferCacheGLES(ContextRecordGLES* record, GLWrapperGLES* wrapper, GfxDeviceGLES* device);
    ~FramebufferCacheGLES();

    FramebufferHandleGLES GetFramebuffer(const RenderTargetSetupGLES& setup);
    FramebufferHandleGLES GetFramebufferForColor(RenderSurfaceRecordGLES* color);
    FramebufferHandleGLES GetFramebufferForDepth(RenderSurfaceRecordGLES* depth);
    void RegisterFramebuffer(const RenderTargetSetupGLES& setup, const FramebufferHandleGLES& handle);
    // The back buffer: the shell's framebuffer with the given surfaces.
    void SetBackBuffer(RenderSurfaceRecordGLES* color, RenderSurfaceRecordGLES* depth,
                       const FramebufferHandleGLES& framebuffer);
    void SetRenderTarget(const RenderTargetSetupGLES& setup);
    void SetStoredRenderTarget(int which, bool contentsNotNeeded);
    void ApplyPendingTarget();
    void ClearTarget(uint32_t clearFlags, const float color[4], float depth, int stencil);
    void RequestViewport(const RectInt& rect);
    void RequestScissor(const RectInt& rect);
    void InvalidateAttachments(const bool colorFlags[8], bool depthFlag);
    void DiscardBackBufferDepth();
    void MarkSurfaceDiscard(RenderSurfaceRecordGLES* surface);
    void OnSurfaceDestroyed(RenderSurfaceRecordGLES* surface, ContextMapGLES& contexts);
    void RecordDestroyedSurface(RenderSurfaceRecordGLES* surface);
    void PurgePending();
    void ForgetBinding();
    BlitProgramGLES& GetBlitProgram();
    void ClearCache();

    const RenderTargetSetupGLES& BackBufferSetup() const { return m_BackBufferSetup; }
    // Writing through this reference changes the stored setup directly and leaves m_Pending as it
    // was.
    RenderTargetSetupGLES& BackBufferSetupMutable() { return m_BackBufferSetup; }
    const RenderTargetSetupGLES& ActiveSetup() const { return m_ActiveSetup; }
    const RenderTargetSetupGLES& CurrentSetup() const { return m_CurrentSetup; }
    const FramebufferHandleGLES& DefaultFramebuffer() const { return m_DefaultFramebuffer; }
    // The framebuffer this cache last bound for drawing.
    const FramebufferHandleGLES& BoundFramebuffer() const { return m_BoundHandle; }
    bool IsPending() const { return m_Pending != 0; }
    size_t CachedFramebufferCount() const { return m_Cache.size(); }
    size_t PendingPurgeCount() const { return m_PendingTextureIds.size() + m_PendingRenderbuffers.size(); }

private:
    // The predicate is a plain function pointer, so a lambda passed here cannot capture; whatever
    // it has to compare against travels through context.
    void DeleteReferencing(bool (*uses)(const AttachmentKeyGLES&, const void*), const void* context);
    void RestoreTargetAfterLoss();
    void Bind(const RenderTargetSetupGLES& setup);

    // Keys hold GL names, which GL may hand out again after deletion. An entry that outlived its
    // surface could then match an unrelated new one.
    std::map<AttachmentKeyGLES, FramebufferHandleGLES> m_Cache;
    RenderTargetSetupGLES m_BackBufferSetup, m_ActiveSetup, m_CurrentSetup;
    FramebufferHandleGLES m_CurrentHandle;
    FramebufferHandleGLES m_BoundHandle;
    // GL rejects negative viewport and scissor sizes, so these starting values differ from every
    // valid rectangle.
    RectInt m_AppliedViewport{-1, -1, -1, -1}, m_AppliedScissor{-1, -1, -1, -1};
    RectInt m_RequestedViewport, m_RequestedScissor;
    // Starts at 1, so IsPending is true for a new cache before a target has been requested.
    uint8_t m_Pending = 1;
    uint8_t currentUnaffected = 1, activeUnaffected = 1;
    [[maybe_unused]] ContextRecordGLES* m_Record; // kept with the context; nothing reads it yet
    GLWrapperGLES* m_Wrapper;
    GfxDeviceGLES* m_Device;
    BlitProgramGLES* m_BlitProgram = nullptr;
    FramebufferHandleGLES m_DefaultFramebuffer{0, kGLUnknownContext};
    // Ids rather than surface pointers, so the lists stay usable once the surface records are
    // gone.
    std::vector<TextureID> m_PendingTextureIds;
    std::vector<uint32_t> m_PendingRenderbuffers;
};

struct ContextRecordGLES
{
    GLContextHandle context = kGLNoContext;
    GLWrapperGLES* wrapper = nullptr;
    std::unique_ptr<FramebufferCacheGLES> cache;
    // Vertex array objects are not shared between GL contexts, hence one for each record.
    VertexArrayHandleGLES defaultVertexArray{0, kGLUnknownContext};
};

class ContextMapGLES
{
public:
    explicit ContextMapGLES(GfxDeviceGLES* device) : m_Device(device) {}
    ~ContextMapGLES();

    // 1 means the main context.
    ContextRecordGLES* MakeCurrent(GLWrapperGLES& wrapper, GLContextHandle context);
    FramebufferCacheGLES* GetCurrentCache() const;
    FramebufferHandleGLES GetDefaultFramebuffer() const;
    VertexArrayHandleGLES GetDefaultVertexArray();
    void NotifySurfaceDestroyed(RenderSurfaceRecordGLES* surface);
    void ReleaseAll();
    GLContextHandle MainContext() const { return m_MainHandle; }
    size_t Size() const { return m_Records.size(); }
    ContextRecordGLES* Find(GLContextHandle context) const;

private:
    GfxDeviceGLES* m_Device;
    // Records are held by pointer so their addresses stay fixed; each cache is constructed with
    // the address of its record.
    std::map<GLContextHandle, std::unique_ptr<ContextRecordGLES>> m_Records;
    GLContextHandle m_CurrentHandle = kGLNoContext;
    // Points into m_Records without owning, as m_Main does, and is null until a context has been
    // made current. Erasing a record must also reset the pointer and handle that refer to it.
    ContextRecordGLES* m_Current = nullptr;
    GLContextHandle m_MainHandle = kGLNoContext;
    ContextRecordGLES* m_Main = nullptr;
};
