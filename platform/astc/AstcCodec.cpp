/*
 * Turns ASTC block data into RGBA8 pixels through libastcenc. A block size is first mapped to an
 * index, and that index picks one shared codec context, made on first use and kept for later
 * calls. DecompressImage checks its arguments and the source length before it touches the codec,
 * then decodes either straight into the caller's buffer or into a scratch image that is cropped
 * row by row. The context's lock covers just the decode and its reset, so images of different
 * block sizes can decode in parallel.
 */
#include "platform/astc/AstcCodec.h"

#include <astcenc.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace astc
{
namespace
{
const int kFootprints[] = {4, 5, 6, 8, 10, 12};
constexpr int kFootprintCount = 6;

int FootprintIndex(int blockX, int blockY)
{
    // Only square blocks are listed, so 8x8 gives index 3 while 8x5 and 7x7 both give -1.
    if (blockX != blockY)
        return -1;
    for (int i = 0; i < kFootprintCount; ++i)
        if (kFootprints[i] == blockX)
            return i;
    return -1;
}

// A context of one footprint. The codec keeps per-image progress in the
// context, so one image is decoded at a time under `lock`.
struct Context
{
    std::once_flag once;
    std::mutex lock;
    astcenc_context* codec = nullptr;
};

Context g_Contexts[kFootprintCount];

void ReportFailure(const char* file, int line)
{
    std::fprintf(stdout, "ASTCenc: Internal error: File=%s Line=%d\n", file, line);
    std::fflush(stdout);
}

astcenc_context* GetCodec(int index)
{
    Context& c = g_Contexts[index];
    // The lambda returns normally even when setup fails, so call_once counts it as done: the null
    // codec stays and later calls for this footprint fail without another try.
    std::call_once(c.once,
                   [&c, index]
                   {
                       astcenc_config config;
                       const unsigned side = unsigned(kFootprints[index]);
                       if (astcenc_config_init(ASTCENC_PRF_LDR, side, side, 1, ASTCENC_PRE_FASTEST,
                                               ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS ||
                           astcenc_context_alloc(&config, 1, &c.codec) != ASTCENC_SUCCESS)
                       {
                           ReportFailure(__FILE__, __LINE__);
                           c.codec = nullptr;
                       }
                   });
    return c.codec;
}
} // namespace

bool IsSupportedFootprint(int blockX, int blockY)
{
    return FootprintIndex(blockX, blockY) >= 0;
}

size_t CompressedSize(int blockX, int blockY, int width, int height)
{
    if (blockX <= 0 || blockY <= 0 || width <= 0 || height <= 0)
        return 0;
    // Rounds up to whole blocks of 16 bytes: 100x50 in 8x8 blocks is 13 * 7 * 16 = 1456.
    return size_t((width + blockX - 1) / blockX) * size_t((height + blockY - 1) / blockY) * 16;
}

bool DecompressImage(int blockX, int blockY, const uint8_t* source, size_t sourceSize, int width, int height,
                     uint8_t* destination, int destWidth, int destHeight)
{
    const int index = FootprintIndex(blockX, blockY);
    if (index < 0 || source == nullptr || destination == nullptr || width <= 0 || height <= 0 || destWidth <= 0 ||
        destHeight <= 0)
        return false;
    const size_t needed = CompressedSize(blockX, blockY, width, height);
    if (sourceSize < needed)
        return false;
    astcenc_context* codec = GetCodec(index);
    if (codec == nullptr)
        return false;

    // Decode straight into the destination when its rows are the image's;
    // otherwise through a scratch image whose rows are then clipped.
    const bool direct = destWidth == width && destHeight >= height;
    std::vector<uint8_t> scratch;
    void* slice = destination;
    if (!direct)
    {
        scratch.resize(size_t(width) * size_t(height) * 4);
        slice = scratch.data();
    }
    astcenc_image image;
    image.dim_x = unsigned(width);
    image.dim_y = unsigned(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = &slice;
    const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    astcenc_error status;
    {
        std::lock_guard<std::mutex> guard(g_Contexts[index].lock);
        // Passes `needed`, not sourceSize, so bytes after the last block are ignored. The 0 is the
        // thread index, matching the single thread the context was allocated for.
        status = astcenc_decompress_image(codec, source, needed, &image, &identity, 0);
        astcenc_decompress_reset(codec);
    }
    if (status != ASTCENC_SUCCESS)
    {
        ReportFailure(__FILE__, __LINE__);
        return false;
    }
    if (!direct)
    {
        // Crops to the smaller of both sizes; where the destination is larger, its extra pixels
        // are not written.
        const int rows = destHeight < height ? destHeight : height;
        const size_t rowBytes = size_t(destWidth < width ? destWidth : width) * 4;
        for (int y = 0; y < rows; ++y)
            std::memcpy(destination + size_t(y) * size_t(destWidth) * 4, scratch.data() + size_t(y) * size_t(width) * 4,
                        rowBytes);
    }
    return true;
}
} // namespace astc
