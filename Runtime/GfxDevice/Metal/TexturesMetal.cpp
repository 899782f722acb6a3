/*
 * Turns engine formats and surface descriptions into Metal textures, uploads pixels into them and
 * reads them back. Textures with an engine id sit in the process-wide record table, while render
 * surfaces also hold references of their own. The uploads for the different shapes meet in
 * UploadTexture, which picks a pixel format, converts or decompresses where needed and writes
 * level by level. Readback goes through ReadSurfacePixels, which commits the command buffer and
 * waits for it, so its callers start a new one afterwards.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/TextureDecompression.h"

namespace
{
// A static cast without a check: the surface must really be a RenderSurfaceMetal. Null stays null,
// which the callers test for.
RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceMetal*>(surface); }

struct TextureFormatMetal
{
    // The engine format of the bytes handed to Metal. When it differs from the texture's own
    // format, UploadTexture converts each level first.
    int uploadFormat;
    uint64_t linear, srgb;
};

TextureFormatMetal TextureFormatTable(int code)
{
    switch (code)
    {
    case 1:
        return {1, 1, 1};
    case 2:
        return {13, 42, 42};
    case 13:
        return {13, 42, 42};
    case 3:
    case 5:
    case 8:
        // These three formats are widened to format 4 on upload, so they share its pixel formats
        // 70 and 71.
        return {4, 70, 71};
    case 4:
        return {4, 70, 71};
    case 6:
    case 20:
        // The code is passed through, so neither of the two is converted, although both use pixel
        // format 125.
        return {code, 125, 125};
    case 7:
        return {7, 40, 40};
    case 9:
        return {9, 20, 20};
    case 14:
        return {14, 80, 81};
    case 15:
        return {15, 25, 25};
    case 16:
        return {16, 65, 65};
    case 17:
        return {17, 115, 115};
    case 18:
        return {18, 55, 55};
    case 19:
        return {19, 105, 105};
    case 30:
        return {30, 160, 161};
    case 31:
        return {31, 164, 165};
    case 32:
        return {32, 162, 163};
    case 33:
        return {33, 166, 167};
    case 41:
        return {41, 170, 170};
    case 42:
        return {42, 172, 172};
    case 43:
        return {43, 174, 174};
    case 44:
        return {44, 176, 176};
    case 45:
        return {45, 180, 181};
    case 46:
        return {46, 182, 183};
    case 47:
        return {47, 178, 179};
    default:
        break;
    }
    if (code >= 48 && code <= 59)
    {
        static const uint64_t ldr[6] = {204, 206, 208, 212, 216, 218};
        static const uint64_t srgb[6] = {186, 188, 190, 194, 198, 200};
        // The twelve codes form two runs of six that share pixel formats. Code 55 gives index 7 %
        // 6 = 1, so 206 for linear and 188 for sRGB, the same as code 49.
        const int i = (code - 48) % 6;
        return {code, ldr[i], srgb[i]};
    }
    // An unlisted code keeps its own upload format and gets pixel format 0 for both colour spaces.
    return {code, 0, 0};
}

uint64_t RenderTextureFormatMetal(int code, bool srgb)
{
    // Indexed by the engine's render texture format. A 0 marks a code without a Metal format, the
    // same result as a code out of range.
    static const uint64_t kLinear[23] = {80, 0, 115, 0, 40, 42, 41, 70, 90, 92, 0, 125,
                                         105, 65, 55, 25, 10, 123, 103, 53, 80, 0, 92};
    if (code < 0 || code >= 23)
        return 0;
    uint64_t f = kLinear[code];
    // For these three formats the sRGB variant is the next number, so code 7 gives 70, or 71 with
    // sRGB. Other formats ignore the request.
    if (srgb && (f == 80 || f == 70 || f == 10))
        f += 1;
    return f;
}

// The result serves as the name in the warning and as the test for a compressed source: null sends
// a conversion through the image blitter instead of the decompressor.
const char* CompressedFamily(int format)
{
    if (format >= 10 && format <= 12)
        return "DXT";
    if (format >= 24 && format <= 29)
        return "BC";
    if (format >= 30 && format <= 33)
        return "PVRTC";
    if (format >= 34 && format <= 36)
        return "ETC";
    if (format >= 41 && format <= 44)
        return "EAC";
    if (format >= 45 && format <= 47)
        return "ETC2";
    if (format >= 48 && format <= 59)
        return "ASTC";
    return nullptr;
}

// The smallest side a mip level may have in the format. UploadTexture drops the levels below it; a
// result of 1 keeps the whole chain.
int MinimumBlockSide(int format)
{
    if (format == 30 || format == 31)
        return 16;
    if (format == 32 || format == 33)
        return 8;
    if ((format >= 10 && format <= 12) || (format >= 24 && format <= 29) || (format >= 34 && format <= 36) ||
        (format >= 41 && format <= 47))
        return 4;
    return 1;
}

// Counts the levels from a side down to 1, both included: 16 gives 5, 4 gives 3. A side of 1 or
// less gives 1.
int ChainLength(int side)
{
    int n = 1;
    while (side > 1)
    {
        side >>= 1;
        ++n;
    }
    return n;
}

// Bytes of one level of an engine texture format.
size_t EngineLevelBytes(int format, int width, int height)
{
    if (format >= 30 && format <= 33)
    {
        const bool twoBpp = format == 30 || format == 31;
        // Small levels still occupy a minimum area in these formats. A 4x4 level of format 30
        // counts as 16x8 at 2 bits, which is 32 bytes; in format 32 it counts as 8x8 at 4 bits,
        // also 32.
        const int bw = std::max(width, twoBpp ? 16 : 8), bh = std::max(height, 8);
        return size_t(bw) * size_t(bh) * (twoBpp ? 2 : 4) / 8;
    }
    const int size = ImageByteSize(width, height, format);
    // A size that is not positive becomes 0, so the cast cannot turn a negative value into a huge
    // one.
    return size > 0 ? size_t(size) : 0;
}

// The image format of rows read back from a texture of the pixel format.
int ReadbackImageFormat(uint64_t pixelFormat)
{
    switch (pixelFormat)
    {
    case metal::PixelFormatRGBA8Unorm:
    case metal::PixelFormatRGBA8Unorm_sRGB:
        return 4;
    case metal::PixelFormatRGBA16Float:
        return 17;
    case metal::PixelFormatRGBA32Float:
        return 20;
    default:
        // Every other pixel format is treated as format 14, the one the upload table pairs with
        // pixel formats 80 and 81.
        return 14;
    }
}

// "<label> resolved", for the single-sample twin of a labelled texture.
std::string ResolvedLabel(const std::string& label)
{
    char text[512];
    // A label too long for the buffer is cut off at 511 characters, and the suffix is lost with
    // it.
    std::snprintf(text, sizeof(text), "%s resolved", label.c_str());
    return text;
}

void MakeTextureDescriptor(metal::TextureDescriptor& d, const RenderSurfaceBase& s, int samples, uint64_t format)
{
    d.arrayLength = 1;
    d.depth = 1;
    // The sample count chooses between the two 2D types only; the surface dimension below
    // overrides this choice for volumes, cubes and arrays.
    d.textureType = samples >= 2 ? metal::TextureType2DMultisample : metal::TextureType2D;
    if (s.dim == 3)
    {
        d.textureType = metal::TextureType3D;
        d.depth = s.depth;
    }
    else if (s.dim == 4)
        d.textureType = metal::TextureTypeCube;
    else if (s.dim == 5)
    {
        // An array surface keeps its element count in the depth field, so it goes to arrayLength
        // and the texture depth stays 1.
        d.textureType = metal::TextureType2DArray;
        d.arrayLength = s.depth;
    }
    d.width = s.width;
    d.height = s.height;
    d.pixelFormat = format;
    // Flag 2 asks for a full mip chain; GenerateMips tests the same flag. Depth counts towards the
    // chain length only for volumes.
    d.mipmapLevelCount = (s.flags & 2) ? MipLevelCount(s.width, s.height, s.dim == 3 ? s.depth : 1) : 1;
    // More than 4 samples are reduced to 4, so a surface asking for 8 gets a texture with 4.
    d.sampleCount = std::min(samples, 4);
}
} // namespace

// ---- render surfaces ----
void GfxDeviceMetal::MakeSingleSampleDepth(RenderSurfaceMetal& s)
{
    metal::TextureDescriptor d;
    // Textures that already exist are kept, so repeated calls only fill in what is missing.
    if (!s.singleSampleDepth)
    {
        MakeTextureDescriptor(d, s, 1, metal::PixelFormatDepth32Float);
        s.singleSampleDepth = m_Device->newTextureWithDescriptor(d);
    }
    if (s.depthFormat == 2 && !s.singleSampleStencil)
    {
        // The descriptor is shared by both textures; this call sets the fields again, so nothing
        // of the depth format carries over.
        MakeTextureDescriptor(d, s, 1, metal::PixelFormatStencil8);
        s.singleSampleStencil = m_Device->newTextureWithDescriptor(d);
    }
}

metal::Ref<metal::Texture> GfxDeviceMetal::MakeSurfaceTexture(RenderSurfaceMetal& s, uint64_t format)
{
    // The flag forces a single-sample texture although the surface itself still reports more
    // samples. A sample count of 0 counts as 1.
    const int samples = (s.metalFlags & kMetalSurfaceSingleSample) ? 1 : std::max(s.samples, 1);
    metal::TextureDescriptor d;
    MakeTextureDescriptor(d, s, samples, format);
    return m_Device->newTextureWithDescriptor(d);
}

bool GfxDeviceMetal::CreateColorSurfacePlatform(RenderSurfaceBase* surface, int colorFormat)
{
    RenderSurfaceMetal* s = AsMetal(surface);
    if (!s || (s->flags & kSurfaceNoAPIObjects))
        return false;
    const uint64_t format = RenderTextureFormatMetal(colorFormat, (s->flags & 4) != 0);
    if (!s->texture)
    {
        s->texture = MakeSurfaceTexture(*s, format);
        // The table entry shares the texture with the surface, which lets the texture be found by
        // id. A surface without an id gets no record.
        if (s->texture && s->textureID)
            InsertTextureRecordMetal(s->textureID).texture = s->texture;
    }
    // This tests the sample count of the surface, not that of the texture made above, so a surface
    // forced to one sample gets a resolve texture too.
    if (s->samples > 1 && !s->resolveTexture)
    {
        metal::TextureDescriptor d;
        MakeTextureDescriptor(d, *s, 1, format);
        // The resolve target is plain 2D, whatever type the surface dimension selected.
        d.textureType = metal::TextureType2D;
        s->resolveTexture = m_Device->newTextureWithDescriptor(d);
        if (s->resolveTexture && s->texture && !s->texture->label.empty())
            s->resolveTexture->setLabel(ResolvedLabel(s->texture->label));
    }
    // Success depends on the main texture alone; a failed resolve texture is not reported.
    return bool(s->texture);
}

bool GfxDeviceMetal::CreateDepthSurfacePlatform(RenderSurfaceBase* surface, int depthFormat)
{
    RenderSurfaceMetal* s = AsMetal(surface);
    if (!s || (s->flags & kSurfaceNoAPIObjects))
        return false;
    s->depthFormat = depthFormat;
    // Depth format 0 means no depth buffer is wanted: no texture is made, and the call still
    // succeeds.
    if (depthFormat == 0)
        return true;
    if (!s->texture)
    {
        s->texture = MakeSurfaceTexture(*s, metal::PixelFormatDepth32Float);
        if (s->texture && s->textureID)
            InsertTextureRecordMetal(s->textureID).texture = s->texture;
    }
    // Depth and stencil live in separate textures, and a depth surface keeps its stencil in
    // resolveTexture. That member therefore means something else here than on a colour surface.
    if (depthFormat == 2 && !s->resolveTexture)
        s->resolveTexture = MakeSurfaceTexture(*s, metal::PixelFormatStencil8);
    // Resolve targets with multisample depth resolve; without it the
    // single-sample textures the pass renders into instead.
    if (s->samples > 1)
        MakeSingleSampleDepth(*s);
    return bool(s->texture);
}

void GfxDeviceMetal::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* s = AsMetal(surface);
    if (!s)
        return;
    // The record holds a reference of its own, so clearing the surface members alone would keep
    // the texture alive and reachable by id.
    if (s->textureID)
        RemoveTextureRecordMetal(s->textureID);
    s->texture.reset();
    s->resolveTexture.reset();
    s->singleSampleDepth.reset();
    s->singleSampleStencil.reset();
}

void GfxDeviceMetal::AliasRenderSurfacePlatform(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    RenderSurfaceMetal* d = AsMetal(destination);
    const auto* s = static_cast<const RenderSurfaceMetal*>(source);
    if (!d || !s || d == s)
        return;
    // This has to be worked out before the base part is copied, because afterwards id, width and
    // height are equal in any case.
    const bool same = d->textureID == s->textureID && d->width == s->width && d->height == s->height;
    const uint8_t flags = d->metalFlags;
    const int32_t depthFormat = d->depthFormat;
    static_cast<RenderSurfaceBase&>(*d) = static_cast<const RenderSurfaceBase&>(*s);
    // The textures are shared, not copied: both surfaces now refer to the same Metal objects, and
    // writes through one show up in the other.
    d->texture = s->texture;
    d->resolveTexture = s->resolveTexture;
    d->singleSampleDepth = s->singleSampleDepth;
    d->singleSampleStencil = s->singleSampleStencil;
    // When both already described the same texture at the same size, the destination keeps its own
    // flags and depth format; otherwise it takes those of the source.
    d->metalFlags = same ? flags : s->metalFlags;
    d->depthFormat = same ? depthFormat : s->depthFormat;
}

void GfxDeviceMetal::SetRenderSurfaceFlags(RenderSurfaceBase* surface, uint32_t bits, uint32_t keepMask)
{
    // Bits outside keepMask are cleared before the new ones are set. Flags 0x05 with mask 0xFE and
    // bits 0x02 become 0x04 and then 0x06. Bits above the lowest eight are dropped.
    if (RenderSurfaceMetal* s = AsMetal(surface))
        s->metalFlags = uint8_t((s->metalFlags & keepMask) | bits);
}

void GfxDeviceMetal::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    RenderSurfaceMetal* s = AsMetal(surface);
    if (!s || (s->flags & kSurfaceNoAPIObjects) || !s->texture || !name)
        return;
    // The main label comes first because the names of the single-sample textures are built from
    // it.
    s->texture->setLabel(name);
    // A colour surface's resolve texture; a depth surface's stencil texture.
    if (s->resolveTexture)
        s->resolveTexture->setLabel(s->colorSurface ? ResolvedLabel(s->texture->label) : std::string(name));
    if (s->singleSampleDepth)
        s->singleSampleDepth->setLabel(ResolvedLabel(s->texture->label));
    // On a depth surface resolveTexture is the stencil texture, so its label is the base for the
    // single-sample stencil name.
    if (s->singleSampleStencil && s->resolveTexture)
        s->singleSampleStencil->setLabel(ResolvedLabel(s->resolveTexture->label));
}

void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    RenderSurfaceMetal* s = AsMetal(source);
    RenderSurfaceMetal* d = AsMetal(destination);
    if (!s || !d || !s->resolveTexture)
        return;
    // No pixels are copied and no GPU work is encoded: the destination gives up its own texture
    // and shares the resolve texture of the source. Its record must follow, or lookups by id would
    // still find the old texture.
    d->texture = s->resolveTexture;
    if (d->textureID)
        InsertTextureRecordMetal(d->textureID).texture = d->texture;
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceBase*& surface)
{
    // Nothing is encoded here. The surface only notes the value for its pending load, and a
    // readback or grab while it is an active target sets that back to 0.
    if (RenderSurfaceMetal* s = AsMetal(surface))
        s->PendingLoad() = 2;
}

void GfxDeviceMetal::GenerateMips(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* s = AsMetal(surface);
    if (!s || !(s->flags & 2) || !s->texture || !m_CommandBuffer)
        return;
    // A Metal command buffer allows one open encoder at a time, so the render pass has to end
    // before the blit encoder is created.
    EndPass();
    auto blit = m_CommandBuffer->blitCommandEncoder();
    blit->generateMipmapsForTexture(s->texture);
    blit->endEncoding();
    m_PassOpen = false;
}

// ---- textures ----
void GfxDeviceMetal::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, int dimension)
{
    auto* native = reinterpret_cast<metal::Texture*>(nativeTexture);
    if (!texture || !native)
        return;
    // The record adopts a reference, so one is added first; the caller's own reference stays
    // untouched.
    native->retain();
    TextureRecordMetal& record = InsertTextureRecordMetal(texture);
    record.texture = metal::Ref<metal::Texture>::Adopt(native);
}

void GfxDeviceMetal::SetTextureName(TextureID texture, const char* name)
{
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    if (record && record->texture && name)
        record->texture->setLabel(name);
}

intptr_t GfxDeviceMetal::GetNativeTexturePointer(TextureID texture)
{
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    // The pointer comes without an added reference, so it stays usable only while something else
    // holds the texture. An unknown id gives 0.
    return record ? reinterpret_cast<intptr_t>(record->texture.get()) : 0;
}

void GfxDeviceMetal::UploadTexture(TextureID id, int dimension, int format, const uint8_t* data, size_t elementSize,
                                   int width, int height, int depth, int mipCount, int colorSpace)
{
    // From here on, format describes the source bytes and f describes what Metal receives. The two
    // differ for converted and decompressed textures.
    TextureFormatMetal f = TextureFormatTable(format);
    const char* family = CompressedFamily(format);
    if (family && (format >= 62 || !GetGraphicsCaps().textureFormatSupport[format]))
    {
        PrintConsole("WARNING: %s texture format is not supported, decompressing texture\n", family);
        // Decoded on the CPU into RGBA32 levels (blank for a family the
        // decoders do not know).
        f = {4, 70, 71};
    }
    // The format after the fallback counts, so a decompressed texture keeps its full chain. Cubes
    // in formats 32 and 33 stop at side 16 instead of 8.
    const int minimum = dimension == 4 && (f.uploadFormat == 32 || f.uploadFormat == 33) ? 16
                                                                                          : MinimumBlockSide(f.uploadFormat);
    // Levels with sides below the minimum are left out. A 256 texture with 9 levels and a minimum
    // of 4 loses 3 - 1 = 2 and keeps 7, from 256 down to 4. At least one level remains.
    const int levels = std::max(mipCount - (ChainLength(minimum) - 1), 1);

    // A texture already registered under the id is written in place; the descriptor, and with it
    // the colour space, matters only when there is none.
    TextureRecordMetal* record = FindTextureRecordMetal(id);
    if (!record || !record->texture)
    {
        metal::TextureDescriptor d;
        d.width = width;
        d.height = height;
        d.depth = dimension == 3 ? depth : 1;
        d.pixelFormat = colorSpace == 1 ? f.srgb : f.linear;
        d.arrayLength = dimension == 5 ? depth : 1;
        d.mipmapLevelCount = levels;
        d.textureType = dimension == 3   ? metal::TextureType3D
                        : dimension == 4 ? metal::TextureTypeCube
                        : dimension == 5 ? metal::TextureType2DArray
                                         : metal::TextureType2D;
        metal::Ref<metal::Texture> texture = m_Device->newTextureWithDescriptor(d);
        if (!texture)
        {
            // Without a texture the id must not keep an empty record.
            RemoveTextureRecordMetal(id);
            return;
        }
        record = &InsertTextureRecordMetal(id);
        record->texture = texture;
    }
    metal::Texture& texture = *record->texture;
    // Faces of a cube and elements of an array are separate slices, elementSize bytes apart in the
    // source. A volume is one element whose depth slices follow each other within a level.
    const int elements = dimension == 4 ? 6 : dimension == 5 ? depth : 1;
    const bool pvrtc = f.uploadFormat >= 30 && f.uploadFormat <= 33;
    std::vector<uint8_t> converted;
    for (int e = 0; e < elements; ++e)
    {
        // Null data is allowed: the texture is created, and the loops below write nothing.
        const uint8_t* p = data ? data + size_t(e) * elementSize : nullptr;
        for (int level = 0; level < mipCount; ++level)
        {
            // Sides halve per level but stop at 1: a 256x64 texture has 1x1 at level 8, where the
            // height alone would shift to 0.
            const int w = std::max(width >> level, 1), h = std::max(height >> level, 1);
            const int slices = dimension == 3 ? std::max(depth >> level, 1) : 1;
            const size_t sourceBytes = EngineLevelBytes(format, w, h);
            for (int z = 0; z < slices; ++z)
            {
                // Levels beyond the kept ones are not uploaded, but the loop still steps over
                // their bytes.
                if (level < levels && p)
                {
                    const uint8_t* bytes = p;
                    size_t rowBytes = size_t(std::max(ImageByteSize(w, 1, f.uploadFormat), 0));
                    size_t imageBytes = EngineLevelBytes(f.uploadFormat, w, h);
                    if (f.uploadFormat != format)
                    {
                        // The buffer is cleared for every slice, so a decoder that writes nothing
                        // leaves blank pixels and not those of the previous level.
                        converted.assign(imageBytes, 0);
                        if (!family)
                        {
                            // The image type takes a writable pointer, hence the cast; this image
                            // only serves as the source of the blit.
                            ImageReference source(w, h, ImageByteSize(w, 1, format), format, const_cast<uint8_t*>(p));
                            ImageReference target(w, h, int(rowBytes), f.uploadFormat, converted.data());
                            target.BlitImage(source);
                        }
                        else
                            DecompressNativeTextureFormat(format, w, h, p, w, h, converted.data());
                        bytes = converted.data();
                    }
                    // Metal expects both sizes to be 0 for PVRTC data, which has no rows of its
                    // own.
                    if (pvrtc)
                        rowBytes = imageBytes = 0;
                    // The z origin selects the slice of a volume and e the cube face or array
                    // element, so one of the two is 0 for each shape.
                    texture.replaceRegion({0, 0, z, w, h, 1}, level, e, bytes, rowBytes, imageBytes);
                }
                if (p)
                    p += sourceBytes;
            }
        }
    }
}

void GfxDeviceMetal::UploadTexture2D(TextureID texture, int, const uint8_t* data, int dataSize, int width, int height,
                                     int format, int mipCount, uint32_t, int, int colorSpace)
{
    if (width == 0 || height == 0)
        return;
    // There is a single element, so the data size passed as element size moves no pointer.
    UploadTexture(texture, 2, format, data, size_t(std::max(dataSize, 0)), width, height, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTextureCube(TextureID texture, const uint8_t* data, int, int faceDataSize, int size,
                                       int format, int mipCount, uint32_t, int colorSpace)
{
    // The face size is the distance between the starts of two faces, so it must cover the whole
    // mip chain of a face.
    UploadTexture(texture, 4, format, data, size_t(std::max(faceDataSize, 0)), size, size, 1, mipCount, colorSpace);
}

void GfxDeviceMetal::UploadTexture3D(TextureID texture, const uint8_t* data, int dataSize, int width, int height,
                                     int depth, int format, int mipCount, uint32_t)
{
    // Volumes have no colour space argument; the 0 selects the linear pixel format.
    UploadTexture(texture, 3, format, data, size_t(std::max(dataSize, 0)), width, height, depth, mipCount, 0);
}

void GfxDeviceMetal::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width,
                                          int height, int elementCount, int format, int mipCount, uint32_t,
                                          int colorSpace)
{
    if (width == 0 || height == 0 || elementCount <= 0)
        return;
    // The element count travels in the depth parameter, which UploadTexture reads as the array
    // length for dimension 5.
    UploadTexture(texture, 5, format, data, elementSize, width, height, elementCount, mipCount, colorSpace);
}

// ---- the shell's display textures ----
TextureID GfxDeviceMetal::RegisterExternalTexture(TextureID id, const metal::Ref<metal::Texture>& texture)
{
    // A texture without an id receives a new one. With neither texture nor id, nothing is
    // registered and 0 is returned.
    if (texture && id == 0)
        id = CreateTextureID();
    if (id != 0)
    {
        TextureRecordMetal& record = InsertTextureRecordMetal(id);
        // A null texture with a valid id is stored as well, which drops the reference held before.
        record.texture = texture;
        record.sampler.flags |= 2;
    }
    return id;
}

RenderSurfaceBase* GfxDeviceMetal::SetupExternalRenderSurface(RenderSurfaceBase* surface, bool color, int dimension,
                                                              TextureID id, uint64_t, uint32_t flags,
                                                              const ExternalSurfaceDescription& d)
{
    if (!surface)
        surface = AllocRenderSurface(color);
    // The surface and its real counterpart get the same description, so that both agree whichever
    // one is used later. The counterpart may be null and is then skipped.
    RenderSurfaceBase* twin = GetRealRenderSurface(surface);
    for (RenderSurfaceBase* s : {surface, twin})
    {
        if (!s)
            continue;
        if (flags & kSurfaceNoAPIObjects)
        {
            // The assignment resets the base part of the surface; the fields set after it are what
            // remains of the description. Flags passed in besides kSurfaceNoAPIObjects are not
            // kept.
            const RenderSurfaceBase zero{};
            *s = zero;
            s->dim = 2;
            s->colorSurface = color ? 1 : 0;
            s->width = d.width;
            s->height = d.height;
            s->backBuffer = d.backBuffer ? 1 : 0;
            s->samples = 1;
            s->flags = kSurfaceNoAPIObjects;
            continue;
        }
        s->textureID = id;
        s->flags = flags;
        s->dim = dimension;
        s->width = d.width;
        s->height = d.height;
        // Unlike the branch above, this one changes only the listed fields. A sample count of 0
        // becomes 1 and one of 8 becomes 4.
        s->samples = std::clamp(d.samples, 1, 4);
    }
    return surface;
}

void GfxDeviceMetal::SetDisplayAsRenderTarget()
{
    RenderSurfaceSetup setup;
    setup.color[0] = m_BackBufferColor;
    setup.depth = m_BackBufferDepth;
    setup.colorCount = 1;
    // The pass ends while m_Active still names the surfaces it was rendering to; only then is the
    // new setup stored.
    EndPass();
    m_Active = setup;
    m_PassOpen = false;
    InvalidateState();
    RenderSurfaceBase* c = setup.color[0];
    // The viewport and scissor cover the whole back buffer, or nothing when there is no colour
    // surface.
    m_Viewport = m_Scissor = {0, 0, c ? c->width : 0, c ? c->height : 0};
}

void GfxDeviceMetal::RegisterPlaceholderTexture(TextureID id)
{
    // All placeholder ids share this one texture, made on the first call by the device in use at
    // that time.
    static metal::Ref<metal::Texture>* placeholder = nullptr;
    if (!placeholder)
    {
        metal::TextureDescriptor d;
        d.width = d.height = 4;
        d.pixelFormat = metal::PixelFormatRGBA8Unorm;
        d.mipmapLevelCount = 1;
        // Lives for the process.
        placeholder = new metal::Ref<metal::Texture>(m_Device->newTextureWithDescriptor(d));
    }
    if (!id || !*placeholder)
        return;
    TextureRecordMetal& record = InsertTextureRecordMetal(id);
    record.texture = *placeholder;
    record.sampler.filter = 1;
    record.sampler.wrap = 1;
    record.sampler.anisotropy = 1;
    // Clears the mip map bit, as the texture has a single level, and leaves the bit for outside
    // registration as it was.
    record.sampler.flags &= uint8_t(~1u);
}

void GfxDeviceMetal::UploadTextureSubData2D(TextureID texture, const uint8_t* data, int, int mipLevel, int x, int y,
                                            int width, int height, int format, int)
{
    TextureRecordMetal* record = FindTextureRecordMetal(texture);
    if (!record || !record->texture || !data)
        return;
    // The format only gives the row size; nothing is converted, so the bytes must already have the
    // layout of the texture's pixel format.
    const size_t rowBytes = size_t(std::max(ImageByteSize(width, 1, format), 0));
    record->texture->replaceRegion({x, y, 0, width, height, 1}, mipLevel, 0, data, rowBytes, 0);
}

// ---- readback ----
metal::Ref<metal::Texture> GfxDeviceMetal::ReadSurfacePixels(RenderSurfaceMetal* surface, int x, int y, int width,
                                                       int height, std::vector<uint8_t>& rows, size_t& rowBytes)
{
    // The pending load and store values of the active surfaces are cleared before the pass ends,
    // as the readback needs their contents.
    for (RenderSurfaceBase* s : {m_Active.color[0], m_Active.depth})
        if (s)
            AsMetal(s)->PendingLoad() = AsMetal(s)->PendingStore() = 0;
    // Clears the lowest and the highest byte of the load flags and keeps the 16 bits between them.
    m_Active.loadFlags &= ~0xFF0000FFu;
    EndPass();
    m_Ring.TrimmingCheck();
    EndComputeEncoder();
    if (m_CommandBuffer)
    {
        m_CommandBuffer->commit();
        // getBytes copies on the CPU and does not wait for the GPU, so the rendering has to be
        // finished first. The buffer is spent after the commit, and callers must create a new one
        // even when no source is returned.
        m_CommandBuffer->waitUntilCompleted();
        m_CommandBuffer.reset();
    }
    if (!surface)
        return nullptr;
    // The resolve texture is preferred because the contents of a multisample texture cannot be
    // read directly.
    metal::Ref<metal::Texture> source = surface->resolveTexture ? surface->resolveTexture : surface->texture;
    if (!source)
        return nullptr;
    const size_t pixel = size_t(metal::GetFormatInfo(source->pixelFormat).blockBytes);
    rowBytes = size_t(width) * pixel;
    rows.assign(rowBytes * size_t(std::max(height, 0)), 0);
    // A rectangle outside the surface reads nothing (zeros).
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > surface->width || y + height > surface->height)
        return source;
    // The caller counts y from the bottom and Metal from the top. With a surface height of 100, y
    // 10 and height 20, the region starts at row 100 - 10 - 20 = 70.
    source->getBytes(rows.data(), rowBytes, 0, {x, surface->height - y - height, 0, width, height, 1}, 0, 0);
    return source;
}

bool GfxDeviceMetal::ReadPixels(int x, int y, int width, int height, uint8_t* rgba)
{
    // Makes the back buffer the active target, and it stays active after the call.
    SetDisplayAsRenderTarget();
    std::vector<uint8_t> rows;
    size_t rowBytes = 0;
    metal::Ref<metal::Texture> source = ReadSurfacePixels(AsMetal(m_BackBufferColor), x, y, width, height, rows, rowBytes);
    if (source && rgba)
    {
        // Anything other than the two RGBA8 formats is taken as BGRA, so red and blue are swapped
        // on the way out.
        const bool bgra = source->pixelFormat != metal::PixelFormatRGBA8Unorm &&
                          source->pixelFormat != metal::PixelFormatRGBA8Unorm_sRGB;
        for (int r = 0; r < height; ++r)
        {
            // Output rows run bottom-up and are tightly packed. For a height of 3, output row 0
            // comes from read row 2.
            const uint8_t* from = rows.data() + size_t(height - 1 - r) * rowBytes;
            uint8_t* to = rgba + size_t(r) * size_t(width) * 4;
            for (int i = 0; i < width; ++i)
            {
                to[4 * i + 0] = from[4 * i + (bgra ? 2 : 0)];
                to[4 * i + 1] = from[4 * i + 1];
                to[4 * i + 2] = from[4 * i + (bgra ? 0 : 2)];
                to[4 * i + 3] = from[4 * i + 3];
            }
        }
    }
    // The readback committed and released the command buffer, so later work needs a new one and
    // has to set its state again.
    NewCommandBuffer();
    m_PassOpen = false;
    InvalidateState();
    return bool(source);
}

bool GfxDeviceMetal::CaptureScreenshot(ImageReference& image, int left, int bottom, int width, int height,
                                       int destinationX, int destinationY)
{
    std::vector<uint8_t> rows;
    size_t rowBytes = 0;
    // Reads the active colour target, which need not be the display; a null target gives no source
    // and leaves the image untouched.
    metal::Ref<metal::Texture> source =
        ReadSurfacePixels(AsMetal(m_Active.color[0]), left, bottom, width, height, rows, rowBytes);
    if (source && image.GetImageData())
    {
        const int format = ReadbackImageFormat(source->pixelFormat);
        // Metal rows run top-down; images are bottom-up.
        std::vector<uint8_t> flipped(rows.size());
        for (int r = 0; r < height; ++r)
            std::memcpy(flipped.data() + size_t(r) * rowBytes, rows.data() + size_t(height - 1 - r) * rowBytes,
                        rowBytes);
        ImageReference read(width, height, int(rowBytes), format, flipped.data());
        ImageReference::BlitImageAt(read, image, destinationX, destinationY);
    }
    NewCommandBuffer();
    m_PassOpen = false;
    InvalidateState();
    // The result is true even when nothing was copied.
    return true;
}

void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width,
                                           int height)
{
    if (!m_PassOpen || !m_Encoder)
        return;
    RenderSurfaceMetal* sourceSurface = AsMetal(m_Active.color[0]);
    RenderSurfaceMetal* destination = AsMetal(color);
    if (!sourceSurface || !destination || !destination->texture)
        return;
    // On a multisampled target the resolved texture holds the single-sample pixels that can be
    // copied.
    metal::Ref<metal::Texture> source =
        sourceSurface->resolveTexture ? sourceSurface->resolveTexture : sourceSurface->texture;
    if (!source)
        return;
    for (RenderSurfaceBase* s : {m_Active.color[0], m_Active.depth})
        if (s)
            AsMetal(s)->PendingLoad() = AsMetal(s)->PendingStore() = 0;
    m_Active.loadFlags &= ~0xFF0000FFu;
    // A blit copies raw texels without conversion, so it is used only when both pixel formats
    // match. It stays on the GPU, while the other branch waits for the GPU to finish.
    if (source->pixelFormat == destination->texture->pixelFormat)
    {
        EndPass();
        if (m_CommandBuffer)
        {
            auto blit = m_CommandBuffer->blitCommandEncoder();
            // The bottom-up y becomes a top-down origin: with a source height of 1080, y 0 and
            // height 270, the copy starts at row 810. It lands at the destination's top-left
            // corner.
            blit->copyFromTexture(source, 0, 0, {x, source->height - height - y, 0, width, height, 1},
                                  destination->texture, 0, 0, 0, 0, 0);
            blit->endEncoding();
        }
    }
    else
    {
        // Other formats go through a readback, as 16-bit float RGBA.
        std::vector<uint8_t> rows;
        size_t rowBytes = 0;
        metal::Ref<metal::Texture> read = ReadSurfacePixels(sourceSurface, x, y, width, height, rows, rowBytes);
        if (read && width > 0 && height > 0)
        {
            const int format = ReadbackImageFormat(read->pixelFormat);
            std::vector<uint8_t> half(size_t(width) * size_t(height) * 8, 0);
            ImageReference from(width, height, int(rowBytes), format, rows.data());
            // Four 16-bit channels make 8 bytes per pixel. Both images keep Metal's row order, so
            // no flip is needed before the upload.
            ImageReference to(width, height, width * 8, 17, half.data());
            to.BlitImage(from);
            destination->texture->replaceRegion({0, 0, 0, width, height, 1}, 0, 0, half.data(), size_t(width) * 8,
                                                0);
        }
        // Only this branch lost its command buffer to the readback; the blit branch goes on with
        // the current one.
        NewCommandBuffer();
    }
    m_PassOpen = false;
    InvalidateState();
}

// ---- the display copy ----
void GfxDeviceMetal::DrawFinalBlit(TextureID sourceId)
{
    // The open pass ends even when there is no target to draw to, because the copy uses an encoder
    // of its own.
    EndPass();
    const metal::Ref<metal::Texture>& target = m_FinalBlit.GetTarget();
    if (!target || !m_CommandBuffer)
        return;
    auto pass = metal::Make<metal::RenderPassDescriptor>();
    pass->colorAttachments[0].texture = target;
    // The old contents of the target are undefined after this load action, so the quad has to
    // cover the whole target.
    pass->colorAttachments[0].loadAction = metal::LoadActionDontCare;
    pass->colorAttachments[0].storeAction = metal::StoreActionStore;
    metal::Ref<metal::RenderCommandEncoder> encoder = m_CommandBuffer->renderCommandEncoderWithDescriptor(*pass);
    TextureRecordMetal* record = FindTextureRecordMetal(sourceId);
    if (m_FinalBlit.GetPipeline())
        encoder->setRenderPipelineState(m_FinalBlit.GetPipeline());
    encoder->setCullMode(metal::CullModeNone);
    encoder->setVertexBuffer(m_FinalBlit.GetVertices(), 0, 0);
    // An unknown source id binds an empty texture, and the draw still takes place.
    encoder->setFragmentTexture(record ? record->texture : metal::Ref<metal::Texture>(), 0);
    // Six indices form the two triangles of one quad, drawn as a single instance.
    encoder->drawIndexedPrimitives(metal::PrimitiveTypeTriangle, 6, 0, m_FinalBlit.GetIndices(), 0, 1);
    encoder->endEncoding();
}
