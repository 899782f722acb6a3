// Texture ids and render surfaces on OpenGL ES: the texture records, the
// platform parts of surface creation, aliasing and release, surfaces the
// shell registers, sparse textures and the texture upload path with its
// format fallbacks.

#include "Runtime/GfxDevice/OpenGLES/TexturesGLES.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/OpenGLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Textures/TextureDecompression.h"

namespace
{
// Default target of g_Decompress. UploadTexture calls it through that pointer with a zero-filled
// output buffer of 4 bytes per pixel, sized for the level being decoded.
bool DecompressLevel(int format, const uint8_t* source, int width, int height, uint8_t* rgba)
{
    return DecompressNativeTextureFormat(format, width, height, source, width, height, rgba);
}

// Replaceable at run time through SetTextureDecompressorGLES. Null is a legal value and means that
// no decoder is present, which is why UploadTexture tests the pointer before it calls.
TextureDecompressFunc g_Decompress = DecompressLevel;

// Works on engine format codes, not on the GL table indices that LevelSize compares against. The
// two number ranges overlap, so passing an index here would give a wrong answer without any error.
bool IsCompressedTextureFormat(int format)
{
    return (format >= 10 && format <= 12) || (format >= 24 && format <= 36) || (format >= 41 && format <= 59);
}

// Bytes of one level of a texture format (engine code) at a size; 0 when
// the format has no entry.
size_t LevelSize(const GLTranslationGLES& t, int format, int width, int height)
{
    // The bounds test has to come before the table lookup, because callers such as UploadTexture2D
    // compute sizes before the format has been validated.
    if (format < 0 || format >= kGLTextureFormatMapCount)
        return 0;
    const uint32_t index = t.TextureFormatIndex(format, false);
    // Index 0 marks a format without an entry. The size of 0 returned here makes
    // UploadTextureSubData2D drop the update, while UploadTexture makes the same index test itself
    // and logs an error.
    if (index == 0)
        return 0;
    const FormatDescGLES& desc = t.FormatDesc(index);
    // Clamping to 1 lets callers pass a plain shifted size. A 4 pixel wide texture at level 3
    // gives 4 >> 3 = 0, which counts here as 1.
    const size_t w = size_t(std::max(width, 1)), h = size_t(std::max(height, 1));
    // For uncompressed formats blockSize is the size of one pixel; for block formats further down
    // it is the size of one whole block.
    if ((desc.flags & kGLFormatCompressed) == 0)
        return w * h * desc.blockSize;
    // These indices have a minimum storage size instead of simple block rounding. A 4x4 level
    // takes 16 * 8 / 4 = 32 bytes in the 2 bit variants and 8 * 8 / 2 = 32 bytes in the 4 bit
    // ones.
    if (index >= 45 && index <= 52)
    {
        const bool twoBpp = index == 45 || index == 46 || index == 49 || index == 50;
        return twoBpp ? std::max<size_t>(w, 16) * std::max<size_t>(h, 8) / 4
                      : std::max<size_t>(w, 8) * std::max<size_t>(h, 8) / 2;
    }
    size_t edge = 4;
    if (index >= 67 && index <= 78)
    {
        // Two consecutive indices share one block edge, hence the division by 2: index 71 gives
        // (71 - 67) / 2 = 2, an edge of 6. Adding or reordering format table rows in this range
        // breaks the mapping.
        static const size_t edges[6] = {4, 5, 6, 8, 10, 12};
        edge = edges[(index - 67) / 2];
    }
    // Partly covered blocks count as whole ones. A 10x10 level with an edge of 6 needs (10 + 5) /
    // 6 = 2 blocks each way, so 4 blocks.
    return ((w + edge - 1) / edge) * ((h + edge - 1) / edge) * desc.blockSize;
}

// Pixel conversions the upload path needs; false when there is none.
bool ConvertPixels(int from, int to, const uint8_t* src, size_t pixels, std::vector<uint8_t>& out)
{
    // Each branch sizes the output itself, and the output is left untouched when no pair matches.
    // The source and target codes must agree with the substitutions made in ChooseUploadFormat.
    if (from == 5 && to == 4) // ARGB32 -> RGBA32
    {
        out.resize(pixels * 4);
        // Source bytes are in the order A, R, G, B, so the alpha moves from the front to the end:
        // FF 10 20 30 becomes 10 20 30 FF.
        for (size_t i = 0; i < pixels; ++i)
            out[4 * i] = src[4 * i + 1], out[4 * i + 1] = src[4 * i + 2], out[4 * i + 2] = src[4 * i + 3],
                    out[4 * i + 3] = src[4 * i];
        return true;
    }
    if (from == 14 && to == 4) // BGRA32 -> RGBA32
    {
        out.resize(pixels * 4);
        // Only the first and third bytes trade places; green and alpha keep their position.
        for (size_t i = 0; i < pixels; ++i)
            out[4 * i] = src[4 * i + 2], out[4 * i + 1] = src[4 * i + 1], out[4 * i + 2] = src[4 * i],
                    out[4 * i + 3] = src[4 * i + 3];
        return true;
    }
    if (from == 8 && to == 3) // BGR24 -> RGB24
    {
        out.resize(pixels * 3);
        for (size_t i = 0; i < pixels; ++i)
            out[3 * i] = src[3 * i + 2], out[3 * i + 1] = src[3 * i + 1], out[3 * i + 2] = src[3 * i];
        return true;
    }
    if (from == 1 && to == 4) // Alpha8 -> RGBA32
    {
        // The fill with 0 supplies the colour channels, so the loop has to write the alpha byte
        // alone. Alpha 80 becomes 00 00 00 80.
        out.assign(pixels * 4, 0);
        for (size_t i = 0; i < pixels; ++i)
            out[4 * i + 3] = src[i];
        return true;
    }
    if (from == 2 && to == 13) // ARGB4444 -> RGBA4444
    {
        out.resize(pixels * 2);
        for (size_t i = 0; i < pixels; ++i)
        {
            uint16_t v;
            // Copying through memcpy avoids a 16 bit access to a byte pointer that may not be
            // aligned.
            std::memcpy(&v, src + 2 * i, 2);
            // Rotates the 16 bit value left by 4 so the top nibble, alpha, ends up lowest: 0xF123
            // becomes 0x1230 | 0x000F = 0x123F. The cast drops the bits shifted beyond 16.
            v = uint16_t((v << 4) | (v >> 12));
            std::memcpy(out.data() + 2 * i, &v, 2);
        }
        return true;
    }
    return false;
}
} // namespace

// The pointer is a plain global with no locking, so a change affects uploads on every device that
// follow it. Passing null turns decoding off.
void SetTextureDecompressorGLES(TextureDecompressFunc decompress)
{
    g_Decompress = decompress;
}

// The map stores record pointers as integers, and an id that is not in it comes back as null. Id 0
// means no texture and is answered without touching the map, as is a lookup made before the map is
// set up.
TextureRecordGLES* FindTextureRecordGLES(TextureID texture)
{
    if (texture == 0 || !TextureIdMap::IsInitialized())
        return nullptr;
    return reinterpret_cast<TextureRecordGLES*>(TextureIdMap::Find(texture));
}

// Callers must pass a nonzero id, since the lookup reports 0 as absent even after an insert. A new
// record has no GL name yet; the caller generates one when it finds glName equal to 0.
TextureRecordGLES* GetOrCreateTextureRecordGLES(TextureID texture)
{
    if (!TextureIdMap::IsInitialized())
        TextureIdMap::Initialize();
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
    {
        record = new TextureRecordGLES();
        TextureIdMap::Insert(texture, reinterpret_cast<intptr_t>(record));
    }
    return record;
}

// Frees the record but leaves the GL texture alive. That split lets one of several surfaces
// sharing a GL texture go away without harming the others; DeleteTexture is the call that also
// deletes the GL object.
void RemoveTextureRecordGLES(TextureID texture)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    // Leave the map before the delete, so that no lookup can return a pointer to freed memory.
    TextureIdMap::Remove(texture);
    delete record;
}

// Returns 0 both for an unknown id and for a record whose GL name has not been generated yet. In
// GL, 0 is the default texture, so callers can pass the result on without a separate check.
uint32_t GetGLTextureName(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    return record != nullptr ? record->glName : 0;
}

// ------------------------------------------------------------------ surfaces

bool GfxDeviceGLES::CreateSurfacePlatform(RenderSurfaceRecordGLES* s, uint32_t formatIndex, bool color)
{
    const GLESCapabilities& caps = GetGLESCaps();
    s->formatIndex = formatIndex;
    // A count that already exists is kept, because other surfaces may hold the same pointer. A
    // fresh surface starts with one owner, itself.
    if (s->refCount == nullptr)
        s->refCount = new std::atomic<int32_t>(1);
    // The lower bound is applied first, so a request of 0 samples becomes 1, and a request of 8 on
    // a device limited to 4 becomes 4.
    s->samples = std::min(std::max(s->samples, 1), caps.maxSamples);
    // Stays null for a surface without a texture id or with a renderbuffer already set. The
    // storage step below uses that to choose between a texture and a renderbuffer.
    TextureRecordGLES* record = nullptr;
    if (s->textureID != 0 && s->renderbuffer == 0)
    {
        record = GetOrCreateTextureRecordGLES(s->textureID);
        if (record->glName == 0)
        {
            m_Wrapper.gl.glGenTextures(1, &record->glName);
            record->dimension = s->dim;
        }
    }
    // Surfaces flagged as having no texture, such as those from CreateExternalSurface, get their
    // pixels from elsewhere, so no storage is allocated for them.
    if ((s->flags & kSurfaceFlagNoTexture) == 0)
    {
        if (record != nullptr && record->glName != 0)
        {
            DeviceBindTexture(record->glName, s->dim, 0, 4);
            const FormatDescGLES& desc = m_Wrapper.Translation().FormatDesc(formatIndex);
            record->internalFormat = desc.internalFormat;
            const int depth = s->dim == kTexDim3D ? s->depth : 1;
            int mips = 1;
            // Counts levels down to a longest edge of 1. For 256x128 the edge is halved 8 times,
            // giving 9 mips. Depth takes part only for 3D textures, as array layers do not shrink.
            if (s->flags & kSurfaceFlagMipMaps)
                for (int edge = std::max({s->width, s->height, depth}); edge > 1; edge >>= 1)
                    ++mips;
            // A cube's six faces are implied by its target, so 1 is passed for allocation although
            // the record below notes a depth of 6. Arrays and volumes pass their real depth.
            const int allocDepth = s->dim == kTexDimCube ? 1 : std::max(s->depth, 1);
            // The allocator reports the level count it settled on, and the record keeps that
            // number rather than the one requested.
            record->mipCount = m_Wrapper.AllocateTextureStorage(record->glName, s->dim, formatIndex, mips, s->width,
                                                                s->height, allocDepth);
            record->formatIndex = formatIndex;
            record->width = s->width;
            record->height = s->height;
            record->depth = s->dim == kTexDimCube ? 6 : std::max(s->depth, 1);
            if (s->dim == kTexDim2D)
                m_Wrapper.SetTextureSamplerState(kTexDim2D, 1, 1, 0, false, 2, 0.0f, 0);
        }
        else
        {
            s->renderbuffer = m_Wrapper.CreateRenderbuffer(s->samples, formatIndex, s->width, s->height);
            // Without packed depth-stencil support one renderbuffer cannot hold both parts, so a
            // second one of the same size and sample count is created beside it.
            // ReleaseRenderSurfaceGLES deletes the two together.
            if (m_Wrapper.IsDepthStencilFormat(formatIndex) && !caps.hasPackedDepthStencil &&
                !caps.adrenoDepthCubeWorkaround)
                s->stencilRenderbuffer = m_Wrapper.CreateRenderbuffer(s->samples, 32, s->width, s->height);
        }
    }
    if (!color && record != nullptr && record->glName != 0 && (s->flags & kSurfaceFlagShadowCompare) && s->samples <= 1)
    {
        const uint32_t target = m_Wrapper.Translation().TextureTarget(s->dim);
        // With the compare mode on, a shadow sampler returns the result of the test reference <=
        // stored depth instead of the depth itself. glTexParameteri acts on the texture bound to
        // the target, so this must follow the bind.
        m_Wrapper.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        m_Wrapper.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return true;
}

bool GfxDeviceGLES::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int colorFormat)
{
    if (colorFormat < 0 || colorFormat >= kGLRenderTextureFormatMapCount)
        return false;
    const uint32_t index = m_Wrapper.Translation().RenderTextureFormatIndex(colorFormat, false);
    // Here the missing entry is marked by all bits set, unlike the texture format table, where
    // index 0 plays that part.
    if (index == 0xFFFFFFFFu)
        return false;
    return CreateSurfacePlatform(static_cast<RenderSurfaceRecordGLES*>(surface), index, true);
}

bool GfxDeviceGLES::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    if (depthFormat < 0 || depthFormat > 2)
        return false;
    return CreateSurfacePlatform(static_cast<RenderSurfaceRecordGLES*>(surface),
                                 m_Wrapper.Translation().DepthFormatIndex(depthFormat), false);
}

// Makes the surface's own id refer to the same GL texture as the given id, by copying the record.
// The extra reference is what keeps the shared GL texture alive until the last surface is
// released.
void GfxDeviceGLES::AliasTextureToRenderSurface(RenderSurfaceBase* surface, TextureID texture)
{
    RenderSurfaceRecordGLES* s = static_cast<RenderSurfaceRecordGLES*>(surface);
    if (s->refCount != nullptr)
        s->refCount->fetch_add(1);
    if (texture == 0)
        return;
    const TextureRecordGLES* source = FindTextureRecordGLES(texture);
    if (source == nullptr || s->textureID == 0)
        return;
    // The copy must be taken by value before the removal. If both ids are the same, the removal
    // deletes the very record that source points to.
    TextureRecordGLES copy = *source;
    RemoveTextureRecordGLES(s->textureID);
    *GetOrCreateTextureRecordGLES(s->textureID) = copy;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    RenderSurfaceRecordGLES* s = static_cast<RenderSurfaceRecordGLES*>(surface);
    // The cache is told first, while the surface still has its names and its count. After the
    // release those GL objects may be gone.
    if (FramebufferCacheGLES* cache = GetCurrentFramebufferCache())
        cache->OnSurfaceDestroyed(s, *contextMap);
    ReleaseRenderSurfaceGLES(s);
}

// The GL objects go only with the last reference. With an owner and one alias the count is 2: the
// first release drops just that surface's record, and the second deletes the texture and both
// renderbuffers.
void GfxDeviceGLES::ReleaseRenderSurfaceGLES(RenderSurfaceRecordGLES* s)
{
    if (s->refCount == nullptr)
        return;
    // fetch_sub returns the value before the subtraction, so 1 means this call removed the last
    // reference. Reading the count separately afterwards would let two threads both take
    // themselves for the last one.
    if (s->refCount->fetch_sub(1) == 1)
    {
        delete s->refCount;
        s->refCount = nullptr;
        // DeleteTexture needs the record to find the GL name, and removes the record itself
        // afterwards.
        if (s->textureID != 0)
            DeleteTexture(s->textureID);
        m_Wrapper.DeleteRenderbuffer(s->renderbuffer);
        m_Wrapper.DeleteRenderbuffer(s->stencilRenderbuffer);
    }
    else
        RemoveTextureRecordGLES(s->textureID);
}

// Builds a surface that describes a target without owning GL storage. The no-texture flag makes
// CreateSurfacePlatform skip allocation and SetRenderSurfaceName skip labelling.
RenderSurfaceRecordGLES* GfxDeviceGLES::CreateExternalSurface(bool color, int width, int height, bool backBuffer)
{
    RenderSurfaceRecordGLES* s = static_cast<RenderSurfaceRecordGLES*>(AllocRenderSurface(color));
    s->dim = kTexDim2D;
    s->width = width;
    s->height = height;
    s->depth = 1;
    s->samples = 1;
    s->flags = kSurfaceFlagNoTexture;
    s->backBuffer = backBuffer;
    s->refCount = new std::atomic<int32_t>(1);
    return s;
}

RenderSurfaceRecordGLES* GfxDeviceGLES::RegisterExternalSurface(RenderSurfaceRecordGLES* s, bool color, int dimension,
                                                                TextureID texture, uint32_t renderbuffer,
                                                                uint32_t formatIndex, uint32_t flags, int width,
                                                                int height, int samples, bool backBuffer)
{
    // A caller may hand in an existing surface to be refilled; null asks for a new one. The
    // reference count of an existing surface is kept in both paths below.
    if (s == nullptr)
        s = static_cast<RenderSurfaceRecordGLES*>(AllocRenderSurface(color));
    s->colorSurface = color;
    s->dim = dimension;
    s->width = width;
    s->height = height;
    s->depth = 1;
    s->backBuffer = backBuffer;
    // On this path the texture, renderbuffer and format arguments are ignored and one sample is
    // assumed.
    if (flags & kSurfaceFlagNoTexture)
    {
        s->flags = flags;
        s->samples = 1;
        if (s->refCount == nullptr)
            s->refCount = new std::atomic<int32_t>(1);
        return s;
    }
    s->textureID = texture;
    s->flags = flags;
    s->samples = std::min(std::max(samples, 1), GetGLESCaps().maxSamples);
    s->renderbuffer = renderbuffer;
    s->formatIndex = formatIndex;
    s->stencilRenderbuffer = 0;
    if (s->refCount == nullptr)
        s->refCount = new std::atomic<int32_t>(1);
    if (texture != 0)
    {
        TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
        // A GL name is generated only when neither the record nor the surface has anything to
        // render into. With a renderbuffer supplied, the record carries the description alone.
        if (record->glName == 0 && renderbuffer == 0)
            m_Wrapper.gl.glGenTextures(1, &record->glName);
        record->formatIndex = formatIndex;
        record->width = width;
        record->height = height;
        record->depth = 1;
        record->mipCount = 1;
    }
    return s;
}

// Attaches a GL texture made elsewhere to an engine id. A surface's own id is preferred, and a new
// id is created only for a nonzero GL name; with neither, the result is 0 and no record is made.
TextureID GfxDeviceGLES::RegisterExternalTexture(RenderSurfaceRecordGLES* surface, uint32_t glTexture)
{
    TextureID id = surface != nullptr ? surface->textureID : 0;
    if (id == 0 && glTexture != 0)
        id = CreateTextureID();
    if (id == 0)
        return 0;
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(id);
    record->glName = glTexture;
    // Size and format are taken from the surface, so it must be filled in first. Without a surface
    // the record holds a 1x1 placeholder size.
    record->formatIndex = surface != nullptr ? surface->formatIndex : 3;
    record->width = surface != nullptr ? surface->width : 1;
    record->height = surface != nullptr ? surface->height : 1;
    record->depth = 1;
    record->mipCount = 1;
    return id;
}

void GfxDeviceGLES::SetRenderTargets(const RenderSurfaceSetup& setup)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr)
        return;
    RenderTargetSetupGLES gles;
    // Clamped to the 8 colour slots of the setup, since the loop below indexes the array with this
    // count.
    gles.colorCount = uint32_t(std::clamp(setup.colorCount, 0, 8));
    for (uint32_t i = 0; i < gles.colorCount; ++i)
        gles.color[i] = static_cast<RenderSurfaceRecordGLES*>(setup.color[i]);
    gles.depth = static_cast<RenderSurfaceRecordGLES*>(setup.depth);
    gles.mipLevel = uint32_t(std::max(setup.mipLevel, 0));
    gles.cubeFace = setup.cubemapFace;
    // Only layered surfaces have a layer; keys of the others stay equal.
    const RenderSurfaceRecordGLES* first = gles.color[0] != nullptr ? gles.color[0] : gles.depth;
    // The first colour surface decides, or the depth surface when there is no colour. A plain 2D
    // target with depthSlice 3 gets layer -1, so it shares its key with the same target at slice
    // 0.
    const bool layered =
        first != nullptr && (first->dim == kTexDim3D || first->dim == kTexDim2DArray || first->dim == kTexDimCubeArray);
    gles.layer = layered ? setup.depthSlice : -1;
    // Setting the same attachments again still goes to the cache (it keeps
    // the load and store requests), but counts no change.
    if (AttachmentKeyGLES::FromSetup(gles).words != AttachmentKeyGLES::FromSetup(cache->CurrentSetup()).words)
    {
        // When a real device sits behind this one, the change is counted there so that the
        // statistics gather in one place.
        GfxDevice* real = GetRealGfxDeviceUnchecked();
        (real != nullptr ? real : this)->GetFrameStats().renderTargetChanges++;
    }
    cache->SetRenderTarget(gles);
}

// Multisampled colour into a single-sampled surface, from the attachment of
// the current framebuffer that holds the source.
namespace
{
const int kDrawBufferColor0 = 3; // draw-buffer table index of GL_COLOR_ATTACHMENT0
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    const GLESCapabilities& caps = GetGLESCaps();
    // Nothing is done when the device renders multisampled content straight into textures, because
    // there the driver resolves implicitly.
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (source == nullptr || destination == nullptr || cache == nullptr || !caps.hasMultisample ||
        caps.hasMultisampledRenderToTexture)
        return;
    RenderSurfaceRecordGLES* src = static_cast<RenderSurfaceRecordGLES*>(source);
    RenderSurfaceRecordGLES* dst = static_cast<RenderSurfaceRecordGLES*>(destination);
    if (!src->colorSurface || !dst->colorSurface)
    {
        WriteLogMessage("RenderTexture: Resolving non-color surfaces.", 0, __FILE__, __LINE__, kLogWarning);
        return;
    }
    TextureRecordGLES* destinationRecord = FindTextureRecordGLES(dst->textureID);
    // The source must be a renderbuffer and the destination a texture that already has its GL
    // name; other combinations end with a warning.
    if (destinationRecord == nullptr || destinationRecord->glName == 0 || src->renderbuffer == 0)
    {
        WriteLogMessage("RenderTexture: Resolving NULL buffers.", 0, __FILE__, __LINE__, kLogWarning);
        return;
    }
    // Earlier shader writes to the destination have to be finished before it is used as a
    // framebuffer attachment.
    RequireBarrier(destinationRecord->lastWriteStamp, kBarrierFramebuffer);
    // SetRenderTargets hands its setup to the cache, which may still be holding it back. It has to
    // be applied before the current setup is compared with the source and the bound framebuffer is
    // read.
    cache->ApplyPendingTarget();
    const RenderTargetSetupGLES& current = cache->CurrentSetup();
    // A pending depth discard is carried out now, ahead of the resolve. The array of false values
    // leaves the colour attachments alone, and clearing the mark stops the same discard from being
    // issued twice.
    if (current.depth != nullptr && current.depth->discardPending)
    {
        const bool noColor[8] = {};
        cache->InvalidateAttachments(noColor, true);
        current.depth->discardPending = 0;
    }
    // Starting at colorCount means not found, as valid slots end one below it. With no colour
    // targets at all, 0 equals colorCount and the source is still treated as not bound.
    int attachment = int(current.colorCount);
    for (uint32_t i = 0; i < current.colorCount && i < 8; ++i)
    {
        const RenderSurfaceRecordGLES* c = current.color[i];
        const bool same = src->renderbuffer != 0
                              ? c != nullptr && c->renderbuffer == src->renderbuffer
                              : c == src || (c != nullptr && src->textureID != 0 && c->textureID == src->textureID);
        if (same)
        {
            attachment = int(i);
            break;
        }
    }
    // A source that is not bound is read from its own framebuffer.
    FramebufferHandleGLES read = m_Wrapper.GetFramebufferBinding(0);
    if (attachment == int(current.colorCount))
    {
        // A framebuffer made for a single colour surface holds it in slot 0, so the slot number is
        // reset along with the handle.
        read = cache->GetFramebufferForColor(src);
        attachment = 0;
    }
    const FramebufferHandleGLES target = cache->GetFramebufferForColor(dst);
    if (m_Level == 1 && src->samples > 1 && m_Wrapper.gl.glResolveMultisampleFramebuffer != nullptr)
    {
        // This resolve call takes no arguments and works on the current bindings: slot 1 is the
        // one read from, slot 0 the one drawn to. Both are saved first and put back, so the
        // caller's target stays bound.
        const FramebufferHandleGLES previousDraw = m_Wrapper.GetFramebufferBinding(0);
        const FramebufferHandleGLES previousRead = m_Wrapper.GetFramebufferBinding(1);
        m_Wrapper.BindFramebuffer(1, read);
        m_Wrapper.BindFramebuffer(0, target);
        m_Wrapper.gl.glResolveMultisampleFramebuffer();
        m_Wrapper.BindFramebuffer(1, previousRead);
        m_Wrapper.BindFramebuffer(0, previousDraw);
    }
    else if (caps.hasBlitFramebuffer)
        m_Wrapper.BlitFramebufferSimple(read, kDrawBufferColor0 + attachment, target, dst->width, dst->height, 0);
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    if (cache == nullptr || index < 0 || index >= 8)
        return nullptr;
    return cache->CurrentSetup().color[index];
}

RenderSurfaceBase* GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    return cache != nullptr ? cache->CurrentSetup().depth : nullptr;
}

// Answers 1 rather than 0 when there is no cache, unlike the two surface getters, which return
// null in that case.
int GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    return cache != nullptr ? int(cache->CurrentSetup().colorCount) : 1;
}

// ------------------------------------------------------------------ textures

void GfxDeviceGLES::SetTextures(int shaderType, int count, const GfxTextureBinding* textures)
{
    // An unknown id, or id 0, binds GL texture 0 on the unit, so a texture left from an earlier
    // draw is not sampled by accident. The write barrier is only queued here, not issued per
    // texture.
    for (int i = 0; i < count; ++i)
    {
        const TextureRecordGLES* record = FindTextureRecordGLES(textures[i].texture);
        if (record != nullptr)
            AddPendingBarrier(record->lastWriteStamp, kBarrierTextureFetch);
        // Mode 4: the texture's own sampling state, no sampler object.
        DeviceBindTexture(record != nullptr ? record->glName : 0, record != nullptr ? record->dimension : kTexDim2D,
                          uint32_t(textures[i].unit), 4);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    if (params.dimension < kTexDim2D || params.dimension > kTexDimCubeArray)
        return;
    // Parameters may come before the first upload: the texture is made now.
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
    if (record->glName == 0)
    {
        m_Wrapper.gl.glGenTextures(1, &record->glName);
        // The dimension is taken from the parameters only when the GL name is new. A GL texture
        // keeps the target of its first bind, so later calls use the recorded dimension instead.
        record->dimension = params.dimension;
    }
    DeviceBindTexture(record->glName, record->dimension, 0, 4);
    // Trilinear filtering needs mip maps to blend between.
    const int filter = params.filter == 2 && !params.hasMipMaps ? 1 : params.filter;
    m_Wrapper.SetTextureSamplerState(record->dimension, filter, params.wrap, params.anisotropy, params.hasMipMaps,
                                     int(params.shadowCompare), params.mipBias, int(params.sRGB));
}

// Picks the format in which pixels are really stored. Full uploads and sub-updates both go through
// it, so that an update is written in the same format as the texture it changes.
int GfxDeviceGLES::ChooseUploadFormat(int format) const
{
    const GLESCapabilities& caps = GetGLESCaps();
    // Codes outside 0 to 63 are returned unchanged, which keeps the support table lookups below
    // within range.
    if (format < 0 || format >= 64)
        return format;
    // Compressed formats the device cannot sample fall back to RGBA32 (4), except format 24, which
    // uses 17 when half float textures exist. Sub-updates have no decoder, so they skip textures
    // stored this way.
    if (IsCompressedTextureFormat(format) && !caps.textureFormatSupport[format])
        return format == 24 && caps.hasHalfTextures ? 17 : 4;
    // The substitutions 2 to 13, 5 to 4, 8 to 3, 14 to 4 and 1 to 4 each have a matching branch in
    // ConvertPixels. A new substitution needs its own branch there.
    switch (format)
    {
    case 2:
        return 13;
    case 5:
        return 4;
    case 8:
        return 3;
    case 6:
        return caps.textureFormatSupport[6] ? 6 : caps.hasFloatTextures ? 20 : 4;
    case 14:
        return caps.textureFormatSupport[14] ? 14 : 4;
    case 1:
        return (caps.isDesktopContext && IsDesktopGLLevel(caps.level) && caps.swizzleKind != 2) ? 4 : 1;
    default:
        return format;
    }
}

// Shared core of the 2D, cube, 3D and array uploads, whose wrappers check the data size first. It
// returns the bytes handed to GL, which differ from the source size after a conversion, and 0 when
// refused.
size_t GfxDeviceGLES::UploadTexture(TextureID texture, int dimension, const uint8_t* data, int width, int height,
                                    int depth, int faces, int format, int mipCount, int colorSpace)
{
    const GLTranslationGLES& t = m_Wrapper.Translation();
    const GLESCapabilities& caps = GetGLESCaps();
    // Checked against the requested format before anything is created, so a refused upload leaves
    // neither a record nor a GL name behind.
    if (format < 0 || format >= kGLTextureFormatMapCount || t.TextureFormatIndex(format, false) == 0 || width <= 0 ||
        height <= 0)
    {
        WriteLogMessage("GLES: texture upload of an unsupported format refused", 0, __FILE__, __LINE__, kLogModeError);
        return 0;
    }
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
    if (record->glName == 0)
        m_Wrapper.gl.glGenTextures(1, &record->glName);
    record->dimension = dimension;
    DeviceBindTexture(record->glName, dimension, 0, 4);

    const int uploadFormat = ChooseUploadFormat(format);
    const uint32_t index = t.TextureFormatIndex(uploadFormat, colorSpace == 1);
    const FormatDescGLES& desc = t.FormatDesc(index);
    // The swizzle is set on the texture bound just above, so it has to stay after the bind.
    if (caps.swizzleKind == 2 && (uploadFormat == 1 || uploadFormat == 8 || uploadFormat == 9 || uploadFormat == 14))
        m_Wrapper.SetTextureSwizzle(dimension, int(desc.swizzle));
    // Decided once for the whole upload, so the warning appears once per texture and not once per
    // level.
    const bool decompress = IsCompressedTextureFormat(format) && uploadFormat != format;
    if (decompress)
    {
        PrintDecompressionWarning(format);
    }
    record->formatIndex = index;
    record->width = width;
    record->height = height;
    record->depth = dimension == kTexDimCube ? 6 : depth;

    int levels = std::max(mipCount, 1);
    const bool layered = dimension == kTexDim2DArray || dimension == kTexDimCubeArray;
    // Array targets get their storage up front, since their slices are then filled one at a time.
    // The allocator may grant fewer levels than asked for, and the loops below respect that
    // smaller count.
    if (layered || (desc.flags & kGLFormatStorage) != 0)
        levels = m_Wrapper.AllocateTextureStorage(record->glName, dimension, index, levels, width, height,
                                                  dimension == kTexDim3D || layered ? depth : 1);
    record->mipCount = levels;

    size_t uploaded = 0;
    const uint8_t* source = data;
    std::vector<uint8_t> scratch;
    // Array layers and cube faces share one loop. For array targets the count comes from depth,
    // and cube arrays arrive here with six slices per cube, so 2 cubes make 12 slices.
    const int sliceCount = layered ? depth : faces;
    for (int face = 0; face < sliceCount; ++face)
    {
        const uint8_t* levelSource = source;
        // Runs over the levels in the source, not those in GL. Levels without storage are skipped,
        // but their bytes must still be stepped over to find the next face.
        for (int level = 0; level < std::max(mipCount, 1); ++level)
        {
            const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
            const int d = dimension == kTexDim3D ? std::max(depth >> level, 1) : 1;
            // Measured in the source format, as it drives the walk through the input. A 4x4 face
            // at 4 bytes per pixel with 3 mips takes 64 + 16 + 4 = 84 bytes, so the next face
            // starts at offset 84.
            const size_t sourceSize = LevelSize(t, format, w, h) * size_t(d);
            if (level < levels && source != nullptr)
            {
                const uint8_t* pixels = levelSource;
                size_t size = sourceSize;
                if (decompress)
                {
                    // The buffer is reused between levels, so it is cleared each time; otherwise
                    // pixels of a larger level could remain after a decode that writes nothing.
                    scratch.assign(size_t(w) * size_t(h) * 4 * size_t(d), 0);
                    // Without a decoder the level stays transparent black.
                    if (g_Decompress != nullptr)
                        g_Decompress(format, levelSource, w, h, scratch.data());
                    if (uploadFormat != 4)
                        scratch.assign(LevelSize(t, uploadFormat, w, h) * size_t(d), 0);
                    pixels = scratch.data();
                    size = scratch.size();
                }
                else if (uploadFormat != format &&
                         ConvertPixels(format, uploadFormat, levelSource, size_t(w) * size_t(h) * size_t(d), scratch))
                {
                    pixels = scratch.data();
                    size = scratch.size();
                }
                // For array targets face is the slice index and the depth is 1; for volumes a
                // whole level with its d slices goes up in one call.
                m_Wrapper.UploadTextureImage(record->glName, dimension, face, index, level, w, h, layered ? 1 : d, size,
                                             pixels);
                uploaded += size;
            }
            // Without source data (storage only) there is no pointer to advance.
            if (levelSource != nullptr)
                levelSource += sourceSize;
        }
        // The data is ordered face by face, each with its complete mip chain, so the end of one
        // chain is the start of the next.
        source = source != nullptr ? levelSource : nullptr;
    }
    m_LastUploadBytes = uploaded;
    return uploaded;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, int dataSize, int width,
                                    int height, int format, int mipCount, uint32_t uploadFlags, int usage,
                                    int colorSpace)
{
    size_t needed = 0;
    // Adds up the whole chain: 8x8 at 4 bytes per pixel with 4 mips needs 256 + 64 + 16 + 4 = 340
    // bytes. A format without an entry adds 0 and is refused later by UploadTexture.
    for (int level = 0; level < std::max(mipCount, 1); ++level)
        needed += LevelSize(m_Wrapper.Translation(), format, width >> level, height >> level);
    // Null data is allowed and means that only the texture is set up, so there is no size to
    // check.
    if (data != nullptr && dataSize >= 0 && size_t(dataSize) < needed)
    {
        WriteLogMessage("GLES: texture data is smaller than its size and mip count", 0, __FILE__, __LINE__,
                        kLogModeError);
        return;
    }
    UploadTexture(texture, kTexDim2D, data, width, height, 1, 1, format, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, int dataSize, int faceDataSize, int size,
                                      int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    // The product is computed in 64 bits, since six times a large face size would overflow an int.
    if (data != nullptr && dataSize >= 0 && faceDataSize >= 0 && int64_t(dataSize) < int64_t(faceDataSize) * 6)
        return;
    UploadTexture(texture, kTexDimCube, data, size, size, 1, 6, format, mipCount, colorSpace);
}

// Changes part of an existing texture and never creates one: without a record, a GL name or enough
// data the call does nothing. Formats that are substituted on upload are converted here in the
// same way.
void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int dataSize, int mipLevel, int x,
                                           int y, int width, int height, int format, int colorSpace)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr || record->glName == 0 || data == nullptr)
        return;
    const GLTranslationGLES& t = m_Wrapper.Translation();
    const size_t needed = LevelSize(t, format, width, height);
    if (needed == 0 || dataSize < 0 || size_t(dataSize) < needed)
        return;
    const int uploadFormat = ChooseUploadFormat(format);
    const uint32_t index = t.TextureFormatIndex(uploadFormat, colorSpace == 1);
    std::vector<uint8_t> scratch;
    const uint8_t* pixels = data;
    size_t size = needed;
    if (uploadFormat != format)
    {
        // A substitution without a pixel conversion, such as a decompressed format, ends the
        // update here and leaves the texture as it was.
        if (!ConvertPixels(format, uploadFormat, data, size_t(width) * size_t(height), scratch))
            return;
        pixels = scratch.data();
        size = scratch.size();
    }
    m_Wrapper.UploadTextureSubImage(record->glName, record->dimension, index, mipLevel, x, y, 0, width, height, 1, size,
                                    pixels);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    // Dropped even when no record exists, so that an id used again later does not find an old tile
    // layout.
    m_SparseTextures.erase(texture);
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    // Kept in a local because the unit loop, the GL delete and the record removal all follow, and
    // the record is freed last.
    uint32_t name = record->glName;
    // The next bind on those units must reach GL again.
    for (DeviceStateGLES::Unit& unit : m_State.units)
        if (unit.texture == name)
            unit = DeviceStateGLES::Unit{kGLDeletedName, 4, 0};
    // GL may hand a deleted name out again. Had the unit cache kept the old name, a new texture
    // with that same name would look already bound and its bind would be skipped.
    m_Wrapper.DeleteTextureObject(name);
    RemoveTextureRecordGLES(texture);
}

intptr_t GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    // The value is the GL texture name widened to pointer size, not an address, and must not be
    // dereferenced.
    return intptr_t(GetGLTextureName(texture));
}

void GfxDeviceGLES::CreateSparseTexture(TextureID texture, int width, int height, int format, int mipCount,
                                        int colorSpace, int& tileWidth, int& tileHeight)
{
    // A tile size of 1x1 is how failure is reported. It is set first so that the early returns
    // below leave it in place.
    tileWidth = tileHeight = 1;
    m_SparseTextures.erase(texture);
    if (!GetGLESCaps().hasSparseTextures || format < 0 || format >= kGLTextureFormatMapCount)
        return;
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
    if (record->glName == 0)
        m_Wrapper.gl.glGenTextures(1, &record->glName);
    // No format substitution is made here: tiles are later sent in the format given, without
    // conversion.
    const uint32_t index = m_Wrapper.Translation().TextureFormatIndex(format, colorSpace == 1);
    record->dimension = kTexDim2D;
    record->formatIndex = index;
    record->width = width;
    record->height = height;
    record->mipCount = mipCount;
    DeviceBindTexture(record->glName, kTexDim2D, 0, 4);
    int tw = 1, th = 1, levels = 0;
    if (!m_Wrapper.AllocateSparseStorage(kTexDim2D, index, mipCount, width, height, &tw, &th, &levels))
        return;
    // The entry is added only after the storage exists. UploadSparseTextureTile takes a missing
    // entry as not sparse and does nothing.
    m_SparseTextures[texture] = SparseEntry{width, height, tw, th, levels, format};
    tileWidth = tw;
    tileHeight = th;
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data,
                                            int dataSize, int rowPitch)
{
    auto it = m_SparseTextures.find(texture);
    if (it == m_SparseTextures.end())
        return;
    const SparseEntry& e = it->second;
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    DeviceBindTexture(record->glName, kTexDim2D, 0, 4);
    // Tile numbers become texel offsets at the given mip: tile 2 with a tile width of 128 starts
    // at x = 256.
    const int x = tileX * e.tileWidth, y = tileY * e.tileHeight;
    // Pages must be committed before the upload below writes to them. Null data does the opposite
    // and releases the pages. Levels from sparseLevels on are not committed tile by tile.
    if (mip < e.sparseLevels)
        m_Wrapper.CommitTexturePages(kTexDim2D, mip, x, y, 0, e.tileWidth, e.tileHeight, 1, data != nullptr);
    if (data == nullptr)
        return;
    // Small mips can be narrower than a tile. With 128 wide tiles and a 512 wide texture, mip 3 is
    // 64 wide, so the tile is cut to 64.
    const int w = std::max(std::min(e.tileWidth, e.width >> mip), 1);
    const int h = std::max(std::min(e.tileHeight, e.height >> mip), 1);
    const size_t needed = LevelSize(m_Wrapper.Translation(), e.format, w, h);
    if (dataSize < 0 || size_t(dataSize) < needed)
        return;
    m_Wrapper.UploadTextureSubImage(record->glName, kTexDim2D, record->formatIndex, mip, x, y, 0, w, h, 1, needed,
                                    data);
}

// ------------------------------------------------- volume and layered uploads

namespace
{
// Desktop draw buffers of the default framebuffer's stereo halves.
const uint32_t GL_BACK_LEFT_ZZ = 0x0402;
const uint32_t GL_BACK_RIGHT_ZZ = 0x0403;

// Bytes a chain of `mips` levels of `slices` slices needs; 3D levels shrink in
// depth too.
size_t ChainBytes(const GLTranslationGLES& t, int format, int width, int height, int depth, int mips, bool volume)
{
    // For an 8x8x4 volume at 4 bytes per pixel with 3 mips the sum is 256 * 4 + 64 * 2 + 16 * 1 =
    // 1168 bytes. With volume false the depth is ignored and the result is for one slice.
    size_t bytes = 0;
    for (int level = 0; level < std::max(mips, 1); ++level)
        bytes += LevelSize(t, format, std::max(width >> level, 1), std::max(height >> level, 1)) *
                 size_t(volume ? std::max(depth >> level, 1) : 1);
    return bytes;
}

bool DataCovers(const uint8_t* data, size_t given, size_t needed)
{
    // Null data passes, because it asks for storage without contents.
    if (data == nullptr || given >= needed)
        return true;
    WriteLogMessage("GLES: texture data is smaller than its size and mip count", 0, __FILE__, __LINE__, kLogModeError);
    return false;
}
} // namespace

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                    int depth, int format, int mipCount, uint32_t uploadFlags)
{
    // The negative test must stand before the cast to size_t, which would turn -1 into a huge size
    // that passes the check.
    if (depth <= 0 || dataSize < 0 ||
        !DataCovers(data, size_t(dataSize),
                    ChainBytes(m_Wrapper.Translation(), format, width, height, depth, mipCount, true)))
        return;
    // If a shader wrote to this texture earlier, the upload has to be ordered after that write. A
    // texture without a record has no such write to wait for.
    if (const TextureRecordGLES* record = FindTextureRecordGLES(texture))
        AddPendingBarrier(record->lastWriteStamp, kBarrierTextureUpdate);
    UploadTexture(texture, kTexDim3D, data, width, height, depth, 1, format, mipCount, 0);
}

void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width,
                                         int height, int elementCount, int format, int mipCount, uint32_t uploadFlags,
                                         int colorSpace)
{
    // Each element carries its whole mip chain.
    if (elementCount <= 0 ||
        !DataCovers(data, elementSize, ChainBytes(m_Wrapper.Translation(), format, width, height, 1, mipCount, false)))
        return;
    if (const TextureRecordGLES* record = FindTextureRecordGLES(texture))
        AddPendingBarrier(record->lastWriteStamp, kBarrierTextureUpdate);
    // The element count goes in as depth, which UploadTexture takes as the number of slices for
    // array targets. The size check above covers one element, as elementSize describes a single
    // one.
    UploadTexture(texture, kTexDim2DArray, data, width, height, elementCount, 1, format, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width,
                                           int cubeCount, int format, int mipCount, uint32_t uploadFlags,
                                           int colorSpace)
{
    if (cubeCount <= 0 ||
        !DataCovers(data, faceDataSize, ChainBytes(m_Wrapper.Translation(), format, width, width, 1, mipCount, false)))
        return;
    if (const TextureRecordGLES* record = FindTextureRecordGLES(texture))
        AddPendingBarrier(record->lastWriteStamp, kBarrierTextureUpdate);
    // Faces are counted as layers, six to a cube, and faceDataSize is checked against the mip
    // chain of a single square face.
    UploadTexture(texture, kTexDimCubeArray, data, width, width, cubeCount * 6, 1, format, mipCount, colorSpace);
}

// ------------------------------------------------ small target operations

void GfxDeviceGLES::GenerateMips(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // A surface backed only by a renderbuffer has no texture record, so the call has no effect on
    // it.
    if (const TextureRecordGLES* record = FindTextureRecordGLES(surface->textureID))
        m_Wrapper.GenerateTextureMipmaps(record->glName, record->dimension);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceBase*& surface)
{
    FramebufferCacheGLES* cache = GetCurrentFramebufferCache();
    // Only marks the surface through the cache, with no GL call here. ResolveColorSurface is one
    // place where a pending depth discard is then carried out.
    if (surface != nullptr && cache != nullptr)
        cache->MarkSurfaceDiscard(static_cast<RenderSurfaceRecordGLES*>(surface));
}

void GfxDeviceGLES::SetStereoTarget(int eye)
{
    // Eye 0 selects the left buffer and any other value the right one.
    const uint32_t buffer = eye == 0 ? GL_BACK_LEFT_ZZ : GL_BACK_RIGHT_ZZ;
    m_Wrapper.SetDrawBuffers(1, &buffer);
}

int GfxDeviceGLES::GetDefaultRenderTextureFormat()
{
    return GetGLESCaps().backBufferRenderTextureFormat;
}

int GfxDeviceGLES::GetDefaultHDRRenderTextureFormat()
{
    // Uses render texture format 2 when the device supports it and otherwise falls back to the
    // back buffer's format, so the result need not be a high range format.
    return GetGraphicsCaps().renderTextureFormatSupport[2] ? 2 : GetDefaultRenderTextureFormat();
}

// Debug names: label kinds 0 buffer, 2 program, 7 texture, 8 renderbuffer.
void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (GetGLESCaps().hasDebugLabel && record != nullptr && name != nullptr)
        m_Wrapper.SetObjectLabel(7, record->glName, 0, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    const RenderSurfaceRecordGLES* s = static_cast<const RenderSurfaceRecordGLES*>(surface);
    // Surfaces flagged as having no texture own no GL object that could carry a label.
    if (!GetGLESCaps().hasDebugLabel || s == nullptr || name == nullptr || (s->flags & kSurfaceFlagNoTexture) != 0)
        return;
    // A surface without a texture id is labelled through its renderbuffer, otherwise through the
    // GL name in its texture record. The kind passed must match, since GL keeps separate name
    // spaces for the two.
    if (s->textureID == 0)
        m_Wrapper.SetObjectLabel(8, s->renderbuffer, 0, name);
    else if (const TextureRecordGLES* record = FindTextureRecordGLES(s->textureID))
        m_Wrapper.SetObjectLabel(7, record->glName, 0, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    const DrawBufferGLES* b = static_cast<const DrawBufferGLES*>(buffer);
    // A buffer may exist before its data object does, and until then there is no GL name to label.
    if (GetGLESCaps().hasDebugLabel && b != nullptr && b->data != nullptr && name != nullptr)
        m_Wrapper.SetObjectLabel(0, b->data->GetName(), 0, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The stage is tested before the downcast below, so only programs of stage 6 are treated as
    // GLSL programs.
    if (!GetGLESCaps().hasDebugLabel || program == nullptr || !program->IsSupported() || name == nullptr ||
        program->GetStage() != 6)
        return;
    const GlslGpuProgramGLES* glsl = static_cast<GlslGpuProgramGLES*>(program);
    if (glsl->program != 0 && glsl->program != kGLDeletedName)
        m_Wrapper.SetObjectLabel(2, glsl->program, 0, name);
}
