/*
 * Computes texture and mip chain sizes, and moves pixels between views and owned buffers. Views
 * share memory they do not own, while Image allocates its buffer and frees it. A blit goes from
 * BlitImage either to the shared core or, for mode 3, to the filtered resampler, with temporary
 * images wherever a format cannot be filtered directly. Mip chains are built level from level out
 * of bilinear blits. Failures are mostly silent: an unusable size or format gives an image without
 * data, and blits from or to such an image do nothing.
 */
#include "Runtime/Textures/Image.h"

#include <cstdint>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Textures/ImageResampler.h"
#include "Runtime/Textures/TextureFormat.h"

// ---- sizes ----

namespace
{
// Rounds up, so a partly covered block counts as a whole one: CeilDiv(5, 4) = 8 / 4 = 2. The
// 64-bit arguments keep v + n - 1 from wrapping for any int side.
int64_t CeilDiv(int64_t v, int64_t n)
{
    return (v + n - 1) / n;
}

// Gives the edge of the square block for formats 48-53 and 54-59, which share one table: 50 and 56
// both give 6. The answer 0 means another format, and callers test for it.
int AstcFootprint(int format)
{
    static const int kEdges[6] = {4, 5, 6, 8, 10, 12};
    if (format >= 48 && format <= 53)
        return kEdges[format - 48];
    if (format >= 54 && format <= 59)
        return kEdges[format - 54];
    return 0;
}

// Saturates at the top, so a size too big for an int shows as INT32_MAX instead of wrapping to a
// small or negative number.
int32_t Clamp32(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : int32_t(v);
}
} // namespace

// Counts how often the largest side can be halved before it reaches 0: 5 goes 5, 2, 1 and gives 3
// levels. A largest side of 0 or less gives 0.
int MipLevelCount(int width, int height, int depth)
{
    int m = std::max(width, std::max(height, depth));
    if (m <= 0)
        return 0;
    int levels = 0;
    while (m > 0)
    {
        levels++;
        m >>= 1;
    }
    return levels;
}

int64_t ImageByteSize64(int width, int height, int format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const int64_t w = width, h = height;
    switch (format)
    {
    case 11:
    case 12:
    case 24:
    case 25:
    case 27:
    case 36:
        // Whole 4 x 4 blocks of 16 bytes: 5 x 5 pixels take 2 * 2 * 16 = 64 bytes.
        return CeilDiv(w, 4) * CeilDiv(h, 4) * 16;
    case 10:
    case 26:
    case 35:
        return CeilDiv(w, 4) * CeilDiv(h, 4) * 8;
    case 30:
    case 31:
        // Small levels still take the minimum of 16 x 8 pixels: 1 x 1 gives (128 + 3) / 4 = 32
        // bytes.
        return (std::max<int64_t>(w, 16) * std::max<int64_t>(h, 8) + 3) / 4; // 2 bits a pixel, rounded up
    case 32:
    case 33:
        return (std::max<int64_t>(w, 8) * std::max<int64_t>(h, 8) + 1) / 2; // 4 bits a pixel, rounded up
    case 34:
    case 41:
    case 42:
    case 45:
    case 46:
    case 60:
        // Sides are raised to 4 but not rounded to whole blocks: 5 x 5 gives (25 + 1) / 2 = 13
        // bytes, though it spans four blocks. CopyBlockRows takes byte counts beside the sizes
        // because of such levels.
        return (std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4) + 1) / 2; // 4 bits a pixel, rounded up
    case 43:
    case 44:
    case 47:
    case 61:
        return std::max<int64_t>(w, 4) * std::max<int64_t>(h, 4);
    default:
        break;
    }
    if (int n = AstcFootprint(format))
        return CeilDiv(w, n) * CeilDiv(h, n) * 16;
    if (format == 21)
        return w * h * 2;
    // Sides read from files can be large enough to overflow the product.
    const int64_t bytes = GetBytesFromTextureFormat(format);
    // Tests by division, since the product itself could already have wrapped. The check on bytes
    // also keeps a format of size 0 from dividing by zero.
    if (bytes > 0 && w > INT64_MAX / bytes / h)
        return INT64_MAX;
    return h * (w * bytes);
}

int ImageByteSize(int width, int height, int format)
{
    return Clamp32(ImageByteSize64(width, height, format));
}

// Sums the levels before level `levels`, which is where that level starts. For 8 x 8 in format 10
// and two levels: 32 + 8 = 40.
int64_t MipChainOffset64(int width, int height, int format, int levels)
{
    if (width == 0 || height == 0)
        return 0;
    int64_t sum = 0;
    // Past 31 levels every level is 1 x 1: counted at once, so that a level
    // count read from a file cannot make this loop long.
    const int walked = std::min(levels, 31);
    // Saturates: a size that does not fit answers the largest value.
    auto add = [&sum](int64_t bytes) {
        if (__builtin_add_overflow(sum, bytes, &sum))
            sum = INT64_MAX;
    };
    // Sides halve rounding down and stop at 1, the same steps BuildMipChain takes. With at most 31
    // rounds the shift also stays below the width of an int.
    for (int i = 0; i < walked; ++i)
        add(ImageByteSize64(std::max(1, width >> i), std::max(1, height >> i), format));
    if (levels > walked)
        add(int64_t(levels - walked) * ImageByteSize64(1, 1, format));
    return sum;
}

int MipChainOffset(int width, int height, int format, int levels)
{
    return Clamp32(MipChainOffset64(width, height, format, levels));
}

// The offset just past the last level is the size of the whole chain. The depth is taken as 1, so
// volumes are not covered.
int MipChainByteSize(int width, int height, int format)
{
    return MipChainOffset(width, height, format, MipLevelCount(width, height, 1));
}

// This test decides whether an ImageReference keeps its pointer and whether an Image allocates, so
// a format missing here yields images without data.
bool IsImageCapableFormat(int format)
{
    return (format >= 1 && format <= 8) || (format >= 13 && format <= 21) || format == 23 || format == 1000 ||
           format == 1001;
}

namespace
{
// Formats 1000 and 1001 get their sizes here and do not reach the general lookup. BytesOf in the
// blit core repeats this rule, and the two must agree or rows would be stepped wrongly.
int BytesPerPixel(int format)
{
    if (format == 1000)
        return 4;
    if (format == 1001)
        return 1;
    return GetBytesFromTextureFormat(format);
}
} // namespace

// ---- ImageReference ----

ImageReference::ImageReference(int width, int height, int rowBytes, int format, void* data)
    : m_Format(format), m_Width(width), m_Height(height), m_RowBytes(rowBytes)
{
    // Size and format are stored even when the pointer is dropped, so HasData() is the test for a
    // usable image, not the width.
    if (data != nullptr && width > 0 && height > 0 && format > 0 && IsImageCapableFormat(format))
        m_Data = static_cast<uint8_t*>(data);
}

// Returns a view on the same pixels, without copying, so it is valid only as long as they are. An
// empty result has the format but no data. A negative origin moves to 0 while w and h stay as
// given, so callers that need the cut-off part removed must subtract it first, as BlitAt does.
ImageReference ImageReference::ClipRect(int x, int y, int w, int h) const
{
    ImageReference r;
    r.m_Format = m_Format;
    if (m_Data == nullptr)
        return r;
    const int cx = std::clamp(x, 0, m_Width);
    // Adds in 64 bits, so a very large w meaning "to the edge" cannot wrap.
    const int cw = int(std::min<int64_t>(int64_t(cx) + w, m_Width) - cx);
    const int cy = std::clamp(y, 0, m_Height);
    const int ch = int(std::min<int64_t>(int64_t(cy) + h, m_Height) - cy);
    if (cw <= 0 || ch <= 0)
        return r;
    r.m_Width = cw;
    r.m_Height = ch;
    r.m_RowBytes = m_RowBytes;
    // The view keeps the parent's row step, so its rows are not contiguous when it is narrower
    // than the parent.
    r.m_Data = m_Data + ptrdiff_t(cx) * BytesPerPixel(m_Format) + ptrdiff_t(cy) * m_RowBytes;
    return r;
}

// Intersects the placed source with the destination, then copies between two views of equal size.
// With x = -2, a source 5 wide and a destination 10 wide, columns 0 to 2 are written from source
// columns 2 to 4.
void ImageReference::BlitAt(const ImageReference& source, int x, int y, ImageReference& destination)
{
    if (!source.HasData() || !destination.HasData())
        return;
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + source.m_Width, destination.m_Width);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + source.m_Height, destination.m_Height);
    if (x1 <= x0 || y1 <= y0)
        return;
    const int w = int(x1 - x0), h = int(y1 - y0);
    ImageReference src = source.ClipRect(int(x0 - x), int(y0 - y), w, h);
    ImageReference dst = destination.ClipRect(int(x0), int(y0), w, h);
    dst.BlitImage(src, 0);
}

// ---- mode 3 ----

namespace
{
// The resampler's view of a format: channels, alpha index, float elements.
bool ResampleLayout(int format, int& channels, int& alpha, bool& isFloat)
{
    // channels and alpha are set only when the answer is true; an alpha of -1 means the format has
    // none.
    isFloat = false;
    switch (format)
    {
    case 1:
        channels = 1;
        alpha = 0;
        return true;
    case 3:
    case 8:
        channels = 3;
        alpha = -1;
        return true;
    case 4:
    case 14:
        channels = 4;
        alpha = 3;
        return true;
    case 5:
        channels = 4;
        alpha = 0;
        return true;
    case 6:
        channels = 4;
        alpha = 0;
        isFloat = true;
        return true;
    case 20:
        channels = 4;
        alpha = 3;
        isFloat = true;
        return true;
    case 23:
        channels = 3;
        alpha = -1;
        isFloat = true;
        return true;
    default:
        return false;
    }
}

// Both images must have the same format, because only the source's layout is handed to the
// resampler. BlitHighQuality sees to that. A format without a layout leaves the destination
// untouched.
void ResampleImage(const ImageReference& source, ImageReference& destination, bool sRGB)
{
    int channels = 0, alpha = -1;
    bool isFloat = false;
    if (!source.HasData() || !destination.HasData() || !ResampleLayout(source.GetFormat(), channels, alpha, isFloat))
        return;
    const bool hdr = IsHDRTextureFormat(source.GetFormat());
    // Each axis picks its own filter: going from 100 x 50 to 50 x 80 in a format that is not HDR
    // uses 5 across and 3 down.
    const int shrinkFilter = hdr ? 6 : 5;
    const int filterH = destination.GetWidth() < source.GetWidth() ? shrinkFilter : 3;
    const int filterV = destination.GetHeight() < source.GetHeight() ? shrinkFilter : 3;
    ResampleImagePixels(source.GetImageData(), source.GetWidth(), source.GetHeight(), source.GetRowBytes(),
                        destination.GetImageData(), destination.GetWidth(), destination.GetHeight(),
                        destination.GetRowBytes(), isFloat ? kResampleFloat32 : kResampleUInt8, channels, alpha,
                        kResampleAlphaPremultiplied, kResampleEdgeClamp, kResampleEdgeClamp, filterH, filterV,
                        sRGB ? 1 : 0, nullptr);
}

// Picks the format to filter in, and 0 if there is none. The first list entry matching either side
// wins, but the destination's format is passed over when it would lose the source's alpha. Formats
// 2, 13 and 7 cannot be filtered themselves and are widened to 5, 4 and 3.
int IntermediateFormat(int source, int destination)
{
    static const int kList[] = {1, 3, 8, 4, 14, 5, 23, 6, 20};
    for (int f : kList)
    {
        if (f == source)
            return f;
        if (f == destination && (!HasAlphaTextureFormat(source) || HasAlphaTextureFormat(destination)))
            return f;
    }
    if (source == 2 || destination == 2)
        return 5;
    if (source == 13 || destination == 13)
        return 4;
    if (source == 7 || destination == 7)
        return 3;
    return 0;
}

void BlitHighQuality(ImageReference& destination, const ImageReference& source, bool sRGB)
{
    // Equal sizes need no filtering, so this is a plain copy with format conversion.
    if (source.GetWidth() == destination.GetWidth() && source.GetHeight() == destination.GetHeight())
    {
        destination.BlitImage(source, 0);
        return;
    }
    const int s = source.GetFormat(), d = destination.GetFormat();
    const int f = IntermediateFormat(s, d);
    if (f == 0)
    {
        // No filterable intermediate: the bilinear blit is the closest.
        destination.BlitImage(source, 2);
        return;
    }
    if (f != s && f != d)
    {
        // Neither side can be filtered as it is: convert at the source size, resample, then
        // convert again at the destination size.
        Image a(source.GetWidth(), source.GetHeight(), f);
        a.BlitImage(source, 0);
        Image b(destination.GetWidth(), destination.GetHeight(), f);
        ResampleImage(a, b, sRGB);
        destination.BlitImage(b, 0);
    }
    else if (f == s && f != d)
    {
        // The source can be filtered directly, so only the result needs converting.
        Image b(destination.GetWidth(), destination.GetHeight(), f);
        ResampleImage(source, b, sRGB);
        destination.BlitImage(b, 0);
    }
    else if (f == d && f != s)
    {
        // The destination can take the filtered pixels directly, so only the source is converted
        // first.
        Image a(source.GetWidth(), source.GetHeight(), f);
        a.BlitImage(source, 0);
        ResampleImage(a, destination, sRGB);
    }
    else
        ResampleImage(source, destination, sRGB);
}
} // namespace

// Modes 0-2 are the blit core (ImageBlitter.cpp).
void BlitImageCore(const ImageReference& source, ImageReference& destination, int mode);

// Mode 3 calls back into this method with modes 0 and 2 only, so the recursion ends after one
// step.
void ImageReference::BlitImage(const ImageReference& source, int mode, bool sRGB)
{
    if (!HasData() || !source.HasData())
        return;
    if (mode == 3)
        BlitHighQuality(*this, source, sRGB);
    else
        BlitImageCore(source, *this, mode);
}

// ---- Image ----

Image::Image(int width, int height, int format)
{
    m_Width = width;
    m_Height = height;
    m_Format = format;
    // Rows of an owned image are packed without padding. Allocate reads these fields, so they must
    // be set before it runs.
    m_RowBytes = width * BytesPerPixel(format);
    Allocate();
}

Image::~Image()
{
    Free();
}

// Overwrites m_Data without freeing it, so an existing buffer must go through Free first. On an
// unusable size or format, or a failed allocation, the image has no data.
void Image::Allocate()
{
    m_Data = nullptr;
    if (m_Width <= 0 || m_Height <= 0 || !IsImageCapableFormat(m_Format))
        return;
    const size_t bytes = size_t(m_RowBytes) * size_t(m_Height);
    uint8_t* p = static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(kMemNewDelete, bytes + 16, 16));
    if (p == nullptr)
        return;
    // Only the 16 extra bytes behind the pixels are zeroed. The pixels themselves hold whatever
    // was in memory until a blit fills them.
    std::memset(p + bytes, 0, 16);
    m_Data = p;
}

void Image::Free()
{
    if (m_Data != nullptr)
        ZZ_FREE(kMemNewDelete, m_Data);
    // Cleared so that a later Free, or the destructor, does not release the buffer twice.
    m_Data = nullptr;
}

void Image::Reset(int width, int height, int format, bool exact)
{
    // Must be computed before the fields change. It reflects the current size, not the room really
    // held: after shrinking from 10 x 10 to 2 x 2, a reset to 8 x 8 allocates again.
    const int64_t oldSize = int64_t(m_Height) * m_RowBytes + BytesPerPixel(m_Format);
    const bool hadData = m_Data != nullptr;
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_RowBytes = width * BytesPerPixel(format);
    const int64_t newSize = int64_t(m_Height) * m_RowBytes + BytesPerPixel(m_Format);
    const bool usable = width > 0 && height > 0 && IsImageCapableFormat(format);
    // A kept buffer is neither cleared nor converted. The extra pixel in both sums lets 1 x 1 at
    // 16 bytes (32) become 31 x 1 at 1 byte (32); the 16 spare bytes from Allocate cover such
    // cases.
    if (hadData && usable && ((!exact && oldSize >= newSize) || (exact && oldSize == newSize)))
        return;
    Free();
    Allocate();
}

void Image::Assign(const ImageReference& source, bool exact)
{
    // Reset may free the very buffer the source points to, so assigning an image to itself stops
    // here.
    if (source.GetImageData() == m_Data && m_Data != nullptr)
        return;
    Reset(source.GetWidth(), source.GetHeight(), source.GetFormat(), exact);
    BlitImage(source, 0);
}

void Image::Rebuild(const ImageReference& source, int width, int height, int format, int mode)
{
    // The new pixels are made in a separate image first, because the source may be a view of this
    // image's own buffer, as it is when called from Reformat.
    Image fresh(width, height, format);
    fresh.BlitImage(source, mode);
    Free();
    m_Width = fresh.m_Width;
    m_Height = fresh.m_Height;
    m_Format = fresh.m_Format;
    m_RowBytes = fresh.m_RowBytes;
    m_Data = fresh.m_Data;
    // The buffer now belongs to this image; without this line the destructor of `fresh` would free
    // it.
    fresh.m_Data = nullptr;
}

void Image::Reformat(int width, int height, int format, int mode)
{
    if (width == m_Width && height == m_Height && format == m_Format)
        return;
    // A plain view of the old pixels. Rebuild frees them, so it must not be used afterwards.
    ImageReference self = *this;
    Rebuild(self, width, height, format, mode);
}

// ---- chain and block helpers ----

namespace
{
// Averages `other` into `target` in place, element by element in the format's own number type.
// Half floats are truncated on the way back, as in the bilinear float blit.
void AverageSlices(uint8_t* target, const uint8_t* other, size_t pixels, int format)
{
    const int bpp = BytesPerPixel(format);
    if (IsHalfTextureFormat(format))
    {
        uint16_t* a = reinterpret_cast<uint16_t*>(target);
        const uint16_t* b = reinterpret_cast<const uint16_t*>(other);
        for (size_t i = 0; i < pixels * size_t(bpp) / 2; ++i)
            a[i] = FloatToHalfTruncated((HalfToFloat(a[i]) + HalfToFloat(b[i])) * 0.5f);
    }
    else if (IsFloatTextureFormat(format))
    {
        float* a = reinterpret_cast<float*>(target);
        const float* b = reinterpret_cast<const float*>(other);
        for (size_t i = 0; i < pixels * size_t(bpp) / 4; ++i)
            a[i] = (a[i] + b[i]) * 0.5f;
    }
    else
    {
        // The sum is taken in unsigned, so 255 + 255 does not wrap; the result rounds down, 3 and
        // 4 giving 3.
        for (size_t i = 0; i < pixels * size_t(bpp); ++i)
            target[i] = uint8_t((unsigned(target[i]) + other[i]) >> 1);
    }
}
} // namespace

void BuildMipChain(uint8_t* data, int width, int height, int depth, int format, int mipCount)
{
    if (width == 0 || height == 0)
    {
        char message[128];
        std::snprintf(message, sizeof(message), "Invalid width (%d) or height (%d) used for creating mipmaps.", width,
                      height);
        WriteLogMessage(message, 0, __FILE__, __LINE__, kLogWarning);
        return;
    }
    const int levels = std::min(MipLevelCount(width, height, depth), mipCount);
    if (levels < 2 || data == nullptr)
        return;
    const int bpp = BytesPerPixel(format);
    int w = width, h = height, d = std::max(depth, 1);
    uint8_t* current = data;
    uint8_t* scratch = nullptr;
    for (int level = 0; level < levels - 1; ++level)
    {
        const int nw = std::max(1, w / 2), nh = std::max(1, h / 2), nd = std::max(1, d / 2);
        const size_t sliceBytes = size_t(w) * h * bpp;
        // Levels lie back to back, so the next one starts behind all d slices of this one.
        uint8_t* next = current + sliceBytes * d;
        const size_t nextSliceBytes = size_t(nw) * nh * bpp;
        if (d < 2)
        {
            ImageReference src(w, h, w * bpp, format, current);
            ImageReference dst(nw, nh, nw * bpp, format, next);
            dst.BlitImage(src, 2);
        }
        else
        {
            // Allocated once, at the first level with more than one slice. Later levels are no
            // larger, so it still fits them.
            if (scratch == nullptr)
                scratch =
                    static_cast<uint8_t*>(ZZ_MALLOC_ALIGNED(kMemTempAlloc, size_t(bpp) * (1 + size_t(nw) * nh), 1));
            // Each new slice is the mean of slices 2s and 2s + 1, both scaled down first. With an
            // odd depth the last slice is not read: 5 slices give 2, from slices 0 to 3.
            for (int s = 0; s < nd; ++s)
            {
                ImageReference src0(w, h, w * bpp, format, current + sliceBytes * (2 * s));
                ImageReference src1(w, h, w * bpp, format, current + sliceBytes * (2 * s + 1));
                ImageReference dst(nw, nh, nw * bpp, format, next + nextSliceBytes * s);
                ImageReference tmp(nw, nh, nw * bpp, format, scratch);
                dst.BlitImage(src0, 2);
                tmp.BlitImage(src1, 2);
                // If the scratch buffer could not be allocated, tmp has no data and the new slice
                // keeps the scaled even slice alone.
                if (dst.HasData() && tmp.HasData())
                    AverageSlices(dst.GetImageData(), scratch, size_t(nw) * nh, format);
            }
        }
        current = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch != nullptr)
        ZZ_FREE(kMemTempAlloc, scratch);
}

// Works in rows of blocks, not pixels. Each row is cut to what both levels span and to the bytes
// both buffers really hold.
void CopyBlockRows(int format, const uint8_t* source, size_t sourceBytes, int sourceWidth, int sourceHeight,
                   uint8_t* destination, size_t destinationBytes, int destinationWidth, int destinationHeight,
                   bool zeroFill)
{
    int blockBytes = 16;
    switch (format)
    {
    case 10:
    case 26:
    case 34:
    case 35:
    case 41:
    case 42:
    case 45:
    case 46:
        blockBytes = 8;
        break;
    default:
        break;
    }
    int edge = AstcFootprint(format);
    if (edge == 0)
        edge = 4;
    // Bytes in one row of blocks: 10 pixels at edge 4 are 3 blocks, so 48 bytes at 16 bytes a
    // block.
    const size_t sourceRow = size_t(CeilDiv(sourceWidth, edge)) * blockBytes;
    const size_t destinationRow = size_t(CeilDiv(destinationWidth, edge)) * blockBytes;
    const int sourceRows = int(CeilDiv(sourceHeight, edge));
    const int destinationRows = int(CeilDiv(destinationHeight, edge));
    // Never write past the destination: a source wider or taller than it
    // keeps what fits.
    const size_t copy = std::min(sourceRow, destinationRow);
    const int rows = std::min(sourceRows, destinationRows);
    // Bytes still available from `offset` on, at most `want`. The comparison comes first because
    // total - offset would wrap for an offset past the end.
    auto room = [](size_t total, size_t offset, size_t want)
    { return offset < total ? std::min(want, total - offset) : 0; };
    for (int r = 0; r < rows; ++r)
    {
        const size_t to = destinationRow * r;
        const size_t span = room(destinationBytes, to, zeroFill ? destinationRow : copy);
        const size_t copied = std::min(room(sourceBytes, sourceRow * r, copy), span);
        if (copied > 0)
            std::memcpy(destination + to, source + sourceRow * r, copied);
        // Block bytes the source lacks are 0, whether or not the rest is filled.
        const size_t missing = std::min(copy, span);
        if (missing > copied)
            std::memset(destination + to + copied, 0, missing - copied);
        // Clears the blocks to the right of the copied part when the destination is wider.
        if (zeroFill && span > missing)
            std::memset(destination + to + missing, 0, span - missing);
    }
    // Clears the block rows below the last copied one.
    if (zeroFill && destinationRows > rows)
    {
        const size_t to = destinationRow * rows;
        const size_t span = room(destinationBytes, to, destinationRow * (destinationRows - rows));
        if (span > 0)
            std::memset(destination + to, 0, span);
    }
}

void ExpandBC1ToBC3Blocks(const uint8_t* source, int width, int height, uint8_t* destination, int destinationWidth)
{
    const int blocksX = int(CeilDiv(width, 4)), blocksY = int(CeilDiv(height, 4));
    const size_t sourceStride = size_t(blocksX) * 8;
    // The destination may be wider than the source; its further blocks are left alone. It must not
    // be narrower in blocks, or rows would overwrite each other.
    const size_t destinationStride = size_t(CeilDiv(destinationWidth, 4)) * 16;
    for (int by = 0; by < blocksY; ++by)
    {
        const uint8_t* s = source + sourceStride * by;
        uint8_t* d = destination + destinationStride * by;
        for (int bx = 0; bx < blocksX; ++bx)
        {
            // The first half of a BC3 block is alpha. All ones mean both end points are 255 and
            // each index is 7, which reads as 255, so the block is opaque. The BC1 colour block
            // follows unchanged.
            std::memset(d + bx * 16, 0xFF, 8);
            std::memcpy(d + bx * 16 + 8, s + bx * 8, 8);
        }
    }
}

// Repeats the last valid column to the right and the last valid row upwards in memory order, so
// filtering near the valid area's edge does not pick up stale pixels. Valid sizes beyond the image
// are cut to it.
void PadImageEdges(ImageReference& image, int validWidth, int validHeight)
{
    if (!image.HasData() || validWidth <= 0 || validHeight <= 0)
        return;
    const int bpp = BytesPerPixel(image.GetFormat());
    const int width = image.GetWidth(), height = image.GetHeight();
    validWidth = std::min(validWidth, width);
    validHeight = std::min(validHeight, height);
    for (int y = 0; y < validHeight; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        for (int x = validWidth; x < width; ++x)
            std::memcpy(row + x * bpp, row + (validWidth - 1) * bpp, bpp);
    }
    const uint8_t* last = image.GetRowPtr(validHeight - 1);
    for (int y = validHeight; y < height; ++y)
    {
        uint8_t* row = image.GetRowPtr(y);
        std::memcpy(row, last, size_t(validWidth) * bpp);
        for (int x = validWidth; x < width; ++x)
            std::memcpy(row + x * bpp, last + (validWidth - 1) * bpp, bpp);
    }
}

// Goes by byte position: x comes from byte 3, y from byte 1, and z is rebuilt from the unit
// length. Images whose pixels are not 4 bytes are left as they are.
void UnpackNormalMapAG(ImageReference& image)
{
    if (!image.HasData() || BytesPerPixel(image.GetFormat()) != 4)
        return;
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        uint8_t* p = image.GetRowPtr(y);
        for (int x = 0; x < image.GetWidth(); ++x, p += 4)
        {
            const float nx = p[3] / 255.0f * 2.0f - 1.0f;
            const float ny = p[1] / 255.0f * 2.0f - 1.0f;
            const float z2 = 1.0f - nx * nx - ny * ny;
            // When x and y are already longer than 1, z becomes 0 and no root of a negative number
            // is taken. With both bytes at 128, z is 254.99 and is stored as 254.
            const float z = z2 > 0.0f ? std::sqrt(z2) * 255.0f : 0.0f;
            // Byte 3 must be read here, before it is overwritten with 255 below.
            p[0] = p[3];
            p[2] = uint8_t(std::min(255.0f, std::trunc(z)));
            p[3] = 255;
        }
    }
}
