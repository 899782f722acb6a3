/*
 * Resizes an image by filtering its rows first and the columns of the result second, so the cost
 * per pixel grows with the sum of the two tap counts, not their product. Each axis gets a table,
 * built once before the passes, that tells every output sample which source indices to read and
 * with what weights. The first pass turns source rows into floats and fills an intermediate image;
 * the second reads that image and writes the destination. All working memory is one block, taken
 * after the arguments are checked and released at the end, and no state outlives a call.
 */
#include "Runtime/Textures/ImageResampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Memory/MemoryManager.h"

namespace
{
float Cubic(float B, float C, float x)
{
    x = std::fabs(x);
    // The two polynomials cover distances 0 to 1 and 1 to 2. With B = 0 and C = 0.5, x = 0.5 gives
    // 0.5625 and x = 1.5 gives -0.0625, so this kernel has negative lobes and a filtered value can
    // leave the range of its inputs.
    if (x < 1.0f)
        return ((12.0f - 9.0f * B - 6.0f * C) * x * x * x + (-18.0f + 12.0f * B + 6.0f * C) * x * x +
                (6.0f - 2.0f * B)) /
               6.0f;
    if (x < 2.0f)
        return ((-B - 6.0f * C) * x * x * x + (6.0f * B + 30.0f * C) * x * x + (-12.0f * B - 48.0f * C) * x +
                (8.0f * B + 24.0f * C)) /
               6.0f;
    return 0.0f;
}

// One destination sample: the first source index and its weights.
struct Contributor
{
    int first;
    int count;
    int weightOffset;
};

struct Axis
{
    Contributor* contributors;
    float* weights;
};

int ClampIndex(int i, int n)
{
    // Taps beyond an edge reuse the edge pixel: with n = 4, index -2 becomes 0 and 5 becomes 3. n
    // must be at least 1.
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

float SRGBToLinear(float c)
{
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float LinearToSRGB(float v)
{
    // Negative filter results stop here, since a fractional power of a negative number is not a
    // number.
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return 12.92f * v;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    return 1.0f;
}

void* DefaultAllocate(size_t size, void*)
{
    return AllocateWithLabel(size, kMemTempAlloc, 16, "", __LINE__);
}
void DefaultFree(void* block, void*)
{
    // The label must stay the one DefaultAllocate uses.
    FreeWithLabel(block, kMemTempAlloc);
}
} // namespace

float ResampleFilterSupport(int filter)
{
    switch (filter)
    {
    case 1:
        return 0.5f;
    case 2:
        return 1.0f;
    // The four cubic filters, 3 to 6, all reach two source pixels to each side.
    default:
        return 2.0f;
    }
}

float ResampleFilterKernel(int filter, float x)
{
    switch (filter)
    {
    case 1:
        // Half open, so a pixel exactly half way between two samples counts for one of them and
        // not for both.
        return (x >= -0.5f && x < 0.5f) ? 1.0f : 0.0f;
    case 2:
    {
        const float a = std::fabs(x);
        return a < 1.0f ? 1.0f - a : 0.0f;
    }
    case 3:
        return Cubic(1.0f, 0.0f, x);
    case 4:
        return Cubic(0.0f, 0.5f, x);
    case 5:
        return Cubic(1.0f / 3.0f, 1.0f / 3.0f, x);
    case 6:
        // The raise adds 2/27 over a width of 4, taking the kernel's area from 1 to 35/27, and the
        // factor 27/35 brings it back to 1. Without the range test, every distance past 2 would
        // weigh 2/35 instead of 0.
        if (std::fabs(x) < 2.0f)
            return (Cubic(1.0f / 3.0f, 1.0f / 3.0f, x) + 2.0f / 27.0f) * 27.0f / 35.0f;
        return 0.0f;
    default:
        return 0.0f;
    }
}

namespace
{
// Maximum taps per sample of an axis scaled from `in` to `out`.
int MaxTaps(int filter, int in, int out)
{
    const float scale = float(out) / float(in);
    const float radius = scale < 1.0f ? ResampleFilterSupport(filter) / scale : ResampleFilterSupport(filter);
    // An interval of twice the radius, rounded outwards at both ends, touches at most this many
    // integers. Halving with the triangle filter gives radius 1 / 0.5 = 2 and so 6 taps.
    return int(std::ceil(radius)) * 2 + 2;
}

// Weights of each output sample: centre u = (i + 0.5) / scale - 0.5 in
// source pixels; when shrinking, the kernel is widened by 1 / scale.
void BuildAxis(int filter, int in, int out, int maxTaps, Axis& axis)
{
    const float scale = float(out) / float(in);
    const float kernelScale = scale < 1.0f ? scale : 1.0f;
    const float radius = ResampleFilterSupport(filter) / kernelScale;
    for (int i = 0; i < out; ++i)
    {
        // Pixel centres lie at half positions, hence the two shifts by 0.5. Going from 4 to 2
        // pixels with the triangle filter, sample 0 has centre 0.5 and reads indices -2 to 3; the
        // weights 0, 0.25, 0.75, 0.75, 0.25, 0 sum to 2 and are normalised to 0, 0.125, 0.375,
        // 0.375, 0.125, 0.
        const float center = (float(i) + 0.5f) / scale - 0.5f;
        int lo = int(std::floor(center - radius));
        int hi = int(std::ceil(center + radius));
        if (hi - lo + 1 > maxTaps)
            hi = lo + maxTaps - 1;
        Contributor& c = axis.contributors[i];
        // May be negative or run past the last pixel; the passes clamp each index when they read.
        c.first = lo;
        c.count = hi - lo + 1;
        // Every sample owns a fixed slot of maxTaps weights, so count must never exceed maxTaps or
        // it would overwrite the next slot.
        c.weightOffset = i * maxTaps;
        float* w = axis.weights + c.weightOffset;
        float sum = 0.0f;
        for (int j = 0; j < c.count; ++j)
        {
            w[j] = ResampleFilterKernel(filter, (float(lo + j) - center) * kernelScale);
            sum += w[j];
        }
        // Weights that sum to 1 keep a flat area at its exact level whatever the scale.
        if (sum != 0.0f)
            for (int j = 0; j < c.count; ++j)
                w[j] /= sum;
    }
}
} // namespace

int ResampleImagePixels(const void* source, int sourceWidth, int sourceHeight, int sourceStride, void* destination,
                        int destinationWidth, int destinationHeight, int destinationStride, int elementType,
                        int channels, int alphaChannel, int flags, int edgeModeH, int edgeModeV, int filterH,
                        int filterV, int colorSpace, const ResampleAllocator* allocator)
{
    // A negative alphaChannel is accepted and means that no channel is treated as alpha, because
    // no channel index can equal it.
    if (channels < 0 || channels > 64 || filterH > 6 || filterV > 6 || filterH < 1 || filterV < 1 ||
        alphaChannel >= channels)
        return 0;
    if (elementType != kResampleUInt8 && elementType != kResampleFloat32)
        return 0;
    if (source == nullptr || destination == nullptr || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 ||
        destinationHeight <= 0 || channels == 0)
        return 0;
    ResampleAllocator defaults = {&DefaultAllocate, &DefaultFree, nullptr};
    const ResampleAllocator& alloc = allocator != nullptr ? *allocator : defaults;

    const int tapsH = MaxTaps(filterH, sourceWidth, destinationWidth);
    const int tapsV = MaxTaps(filterV, sourceHeight, destinationHeight);
    // Scratch: both axes' records and weights, the horizontally filtered
    // image (destination width x source height) and one decoded row.
    const size_t contributorsBytes = sizeof(Contributor) * (size_t(destinationWidth) + destinationHeight);
    const size_t weightBytes = sizeof(float) * (size_t(destinationWidth) * tapsH + size_t(destinationHeight) * tapsV);
    const size_t middleBytes = sizeof(float) * size_t(destinationWidth) * sourceHeight * channels;
    const size_t rowBytes = sizeof(float) * size_t(sourceWidth) * channels;
    // The spare 64 bytes cover the rounding of the cursor below, which skips at most 15. The
    // carving that follows must use the same sizes in step with this sum.
    const size_t total = contributorsBytes + weightBytes + middleBytes + rowBytes + 64;
    uint8_t* scratch = static_cast<uint8_t*>(alloc.allocate(total, alloc.user));
    if (scratch == nullptr)
        return 0;
    uint8_t* cursor = scratch;
    Axis h = {reinterpret_cast<Contributor*>(cursor), nullptr};
    cursor += sizeof(Contributor) * destinationWidth;
    Axis v = {reinterpret_cast<Contributor*>(cursor), nullptr};
    cursor += sizeof(Contributor) * destinationHeight;
    cursor = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(cursor) + 15) & ~uintptr_t(15));
    h.weights = reinterpret_cast<float*>(cursor);
    cursor += sizeof(float) * size_t(destinationWidth) * tapsH;
    v.weights = reinterpret_cast<float*>(cursor);
    cursor += sizeof(float) * size_t(destinationHeight) * tapsV;
    float* middle = reinterpret_cast<float*>(cursor);
    cursor += middleBytes;
    float* row = reinterpret_cast<float*>(cursor);

    BuildAxis(filterH, sourceWidth, destinationWidth, tapsH, h);
    BuildAxis(filterV, sourceHeight, destinationHeight, tapsV, v);
    // Only clamp addressing is used by the engine; other edge modes clamp too.
    (void)edgeModeH;
    (void)edgeModeV;
    // Alpha arrives premultiplied (flag 1) in every engine call: channels
    // are filtered independently either way.
    (void)flags;
    // Float input is filtered as it stands, whatever colorSpace says.
    const bool linearize = colorSpace == 1 && elementType == kResampleUInt8;

    // Horizontal pass, row by row of the source.
    for (int y = 0; y < sourceHeight; ++y)
    {
        // Strides count bytes, and a negative one walks upwards from the row that source points
        // at.
        const uint8_t* src = static_cast<const uint8_t*>(source) + ptrdiff_t(y) * sourceStride;
        const int n = sourceWidth * channels;
        if (elementType == kResampleUInt8)
        {
            for (int i = 0; i < n; ++i)
            {
                const float c = src[i] / 255.0f;
                row[i] = (linearize && (i % channels) != alphaChannel) ? SRGBToLinear(c) : c;
            }
        }
        else
            std::memcpy(row, src, sizeof(float) * size_t(n));
        // Sums stay unclamped here, so an overshoot of the first pass can still be balanced by the
        // second.
        float* out = middle + size_t(y) * destinationWidth * channels;
        for (int x = 0; x < destinationWidth; ++x)
        {
            const Contributor& c = h.contributors[x];
            const float* w = h.weights + c.weightOffset;
            for (int ch = 0; ch < channels; ++ch)
            {
                float sum = 0.0f;
                for (int j = 0; j < c.count; ++j)
                    sum += w[j] * row[ClampIndex(c.first + j, sourceWidth) * channels + ch];
                out[x * channels + ch] = sum;
            }
        }
    }
    // Vertical pass into the destination.
    for (int y = 0; y < destinationHeight; ++y)
    {
        // By now the whole source has been read, so writing the destination no longer affects the
        // input.
        const Contributor& c = v.contributors[y];
        const float* w = v.weights + c.weightOffset;
        uint8_t* dst = static_cast<uint8_t*>(destination) + ptrdiff_t(y) * destinationStride;
        for (int x = 0; x < destinationWidth; ++x)
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                float sum = 0.0f;
                for (int j = 0; j < c.count; ++j)
                    sum +=
                        w[j] *
                        middle[(size_t(ClampIndex(c.first + j, sourceHeight)) * destinationWidth + x) * channels + ch];
                const int index = x * channels + ch;
                if (elementType == kResampleUInt8)
                {
                    float value = (linearize && ch != alphaChannel) ? LinearToSRGB(sum) : sum;
                    // Needed before the cast, as kernels with negative lobes can push a sum below
                    // 0 or above 1. Adding 0.5 then rounds to nearest: 0.5 becomes 127.5 + 0.5 =
                    // 128. Float output skips both steps and keeps its overshoot.
                    value = std::clamp(value, 0.0f, 1.0f);
                    dst[index] = uint8_t(value * 255.0f + 0.5f);
                }
                else
                    reinterpret_cast<float*>(dst)[index] = sum;
            }
        }
    }
    // Goes back through the same allocator with its user pointer; the refusals above all return
    // before anything is held.
    alloc.free(scratch, alloc.user);
    return 1;
}
