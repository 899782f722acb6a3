/*
 * Turns a captured albedo or emission image into one a radiosity system can use, working on 8-bit
 * texels of four bytes. Dilation reads byte 3 as coverage, so a capture has to go through the
 * channel rotation first; PostProcessGIImage does not do that itself. It dilates at full size and
 * only then reduces, because the reduction averages all four texels and would mix empty ones into
 * the result. Dilation alternates between two buffers, while reduction works in place in whichever
 * holds the latest image.
 */
#include "Runtime/GI/Enlighten/FastAlbedoUpdates.h"

#include <cstring>
#include <utility>

#include "Runtime/GI/Enlighten/RadiosityData.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/MemoryLabels.h"

namespace
{
constexpr int kNoRenderingDevice = 4;
}

// The first byte is saved because the shift overwrites it: (255, 10, 20, 30) becomes (10, 20, 30,
// 255). Running it twice on the same image rotates the channels again.
void ConvertARGBToRGBA(uint8_t* pixels, int32_t width, int32_t height)
{
    // A zero or negative size gives no texels. Both factors are widened before the multiplication,
    // so a large image does not overflow 32 bits.
    const size_t count = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        uint8_t* t = pixels + i * 4;
        const uint8_t first = t[0];
        t[0] = t[1];
        t[1] = t[2];
        t[2] = t[3];
        t[3] = first;
    }
}

void DilateGIImage(uint8_t*& source, uint8_t*& destination, int32_t width, int32_t height, int32_t rowStride,
                   const TexelGroupMap* groups)
{
    // A map of another size cannot be indexed by this image's texels.
    const int32_t* group = groups != nullptr && groups->GetData() != nullptr && groups->GetWidth() == width &&
                                   groups->GetHeight() == height
                               ? groups->GetData()
                               : nullptr;
    const float inv255 = 1.0f / 255.0f;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t at = (size_t(y) * size_t(rowStride) + size_t(x)) * 4;
            const uint8_t* texel = source + at;
            if (texel[3] != 0)
            {
                // Covered texels are copied unchanged, so passes only ever fill gaps and the
                // covered area grows by at most one texel a pass.
                std::memcpy(destination + at, texel, 4);
                continue;
            }
            const int32_t own = group != nullptr ? group[size_t(y) * size_t(width) + size_t(x)] : 0;
            float r = 0, g = 0, b = 0, w = 0;
            int n = 0;
            for (int32_t v = y - 1; v <= y + 1; ++v)
            {
                if (v < 0 || v >= height)
                    continue;
                for (int32_t u = x - 1; u <= x + 1; ++u)
                {
                    if (u < 0 || u >= width)
                        continue;
                    // Neighbours of another group are skipped, so colour does not bleed across a
                    // group border. Without a map all neighbours count.
                    if (group != nullptr && group[size_t(v) * size_t(width) + size_t(u)] != own)
                        continue;
                    const uint8_t* s = source + (size_t(v) * size_t(rowStride) + size_t(u)) * 4;
                    if (s[3] == 0)
                        continue;
                    // Coverage weights the colour. Red 200 at alpha 255 and red 100 at alpha 128
                    // give (200 + 100 × 0.502) / 1.502, stored as 166; the alpha is the plain mean
                    // of the two, stored as 191.
                    const float weight = float(s[3]) * inv255;
                    r += float(s[0]) * inv255 * weight;
                    g += float(s[1]) * inv255 * weight;
                    b += float(s[2]) * inv255 * weight;
                    w += weight;
                    ++n;
                }
            }
            // True from one covered neighbour on. Each of those has an alpha of at least 1, so w
            // is above zero for the division.
            if (float(n) > 0.5f)
            {
                const float invW = 1.0f / w;
                uint8_t* d = destination + at;
                d[0] = uint8_t(int(r * invW * 255.0f));
                d[1] = uint8_t(int(g * invW * 255.0f));
                d[2] = uint8_t(int(b * invW * 255.0f));
                d[3] = uint8_t(int(w * (1.0f / float(n)) * 255.0f));
            }
        }
    // The handles are references, so the caller's own pointers change places and its next pass
    // reads this result.
    std::swap(source, destination);
}

void DownsampleGIImage(uint8_t* pixels, int32_t width, int32_t height, int32_t rowStride)
{
    const int32_t outWidth = (width + 1) / 2;
    const int32_t outHeight = (height + 1) / 2;
    const int32_t outStride = rowStride / 2;
    for (int32_t j = 0; j < outHeight; ++j)
        for (int32_t i = 0; i < outWidth; ++i)
        {
            // Odd sizes repeat the last row or column (the engine reduces
            // even sizes only).
            const int32_t x0 = 2 * i, x1 = 2 * i + 1 < width ? 2 * i + 1 : 2 * i;
            const int32_t y0 = 2 * j, y1 = 2 * j + 1 < height ? 2 * j + 1 : 2 * j;
            const uint8_t* a = pixels + (size_t(y0) * size_t(rowStride) + size_t(x0)) * 4;
            const uint8_t* b = pixels + (size_t(y0) * size_t(rowStride) + size_t(x1)) * 4;
            const uint8_t* c = pixels + (size_t(y1) * size_t(rowStride) + size_t(x0)) * 4;
            const uint8_t* d = pixels + (size_t(y1) * size_t(rowStride) + size_t(x1)) * 4;
            uint8_t out[4];
            // The sum is at most 1020 and is taken as unsigned, so it cannot wrap. The shift
            // rounds down: 10, 11, 11, 11 gives 10.
            for (int k = 0; k < 4; ++k)
                out[k] = uint8_t((unsigned(a[k]) + b[k] + c[k] + d[k]) >> 2);
            // Output texel (i, j) lies at or before every input it reads
            // later in this walk, so writing in place is safe.
            std::memcpy(pixels + (size_t(j) * size_t(outStride) + size_t(i)) * 4, out, 4);
        }
}

void PostProcessGIImage(const uint8_t* image, int32_t width, int32_t height, int reductions, int dilationPasses,
                        uint8_t* destination, const TexelGroupMap* groups)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    // The zero fill matters for the first pass: a texel it cannot fill keeps the second half's
    // alpha of 0 and still counts as uncovered in the next pass.
    scratch.resize_initialized(bytes * 2, 0);
    uint8_t* first = scratch.data();
    uint8_t* second = scratch.data() + bytes;
    std::memcpy(first, image, bytes);
    for (int pass = 0; pass < dilationPasses; ++pass)
        DilateGIImage(first, second, width, height, width, groups);
    int32_t w = width, h = height, stride = width;
    // Stops once either side is 1, whatever count was asked for: 8 × 2 with three reductions ends
    // at 4 × 1.
    for (int r = 0; r < reductions && w > 1 && h > 1; ++r)
    {
        DownsampleGIImage(first, w, h, stride);
        w /= 2;
        h /= 2;
        stride /= 2;
    }
    // Width and stride start equal and are halved together, so the rows are contiguous and one
    // copy is enough.
    std::memcpy(destination, first, size_t(w) * size_t(h) * 4);
}

bool CheckGIAlbedoDevice()
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || device->GetRenderer() == kNoRenderingDevice)
    {
        LogErrorF("Error: Global Illumination requires a graphics device to render albedo.");
        return false;
    }
    return true;
}
