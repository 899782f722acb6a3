// The block decoders against baselines in the same binary: ETC1 against
// Android's etc1_decode_image (RGB output, the format it offers), ASTC 6x6
// through our layer against a whole-image astcenc_decompress_image on a
// context of its own, and PVRTC with the neighbourhood cache against the
// same decoder recomputing the neighbourhood for every pixel.

#include <benchmark/benchmark.h>

#include <android/ETC1/etc1.h>
#include <astcenc.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Runtime/Textures/PVRTCDecompression.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "platform/astc/AstcCodec.h"

namespace
{
// The fixed seed gives the same bytes on every run, so both benchmarks of a pair decode identical
// input.
std::vector<uint8_t> Random(size_t n, uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v)
        b = uint8_t(random());
    return v;
}

// Valid ETC1 blocks: overflowing differential blocks become individual ones.
std::vector<uint8_t> Etc1Blocks(int side)
{
    // Each 4x4 block takes 8 bytes, so a side of 2048 gives 512 * 512 blocks, or 2,097,152 bytes.
    // The side has to be a multiple of 4.
    std::vector<uint8_t> data = Random(size_t(side / 4) * (side / 4) * 8, 1);
    for (size_t b = 0; b < data.size(); b += 8)
        if (data[b + 3] & 2)
            for (int c = 0; c < 3; ++c)
            {
                // In differential mode a colour byte holds a five-bit base and a signed three-bit
                // delta, and their sum must stay within 0 to 31. 0xFF gives 31 - 1 = 30 and is
                // kept, while 0xFB gives 31 + 3 = 34 and overflows. Clearing the mode bit makes
                // the byte two separate four-bit values, for which every pattern is valid.
                const int base = data[b + c] >> 3, delta = (data[b + c] & 4) ? int(data[b + c] & 7) - 8 : data[b + c] & 7;
                if (base + delta < 0 || base + delta > 31)
                    data[b + 3] &= uint8_t(~2);
            }
    return data;
}

void BM_Etc1_Ours(benchmark::State& state)
{
    const int side = 2048;
    const std::vector<uint8_t> blocks = Etc1Blocks(side);
    std::vector<uint8_t> out(size_t(side) * side * 4);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(34, side, side, blocks.data(), side, side, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size()));
}
BENCHMARK(BM_Etc1_Ours)->Unit(benchmark::kMillisecond);

void BM_Etc1_LibEtc1Baseline(benchmark::State& state)
{
    const int side = 2048;
    const std::vector<uint8_t> blocks = Etc1Blocks(side);
    // This decoder writes three bytes per pixel, so both the buffer and the row stride use 3.
    std::vector<uint8_t> out(size_t(side) * side * 3);
    for (auto _ : state)
    {
        etc1_decode_image(blocks.data(), out.data(), side, side, 3, side * 3);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts four bytes per pixel although three are written, so that the rate covers the same
    // number of pixels as BM_Etc1_Ours and the two can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(side) * side * 4);
}
BENCHMARK(BM_Etc1_LibEtc1Baseline)->Unit(benchmark::kMillisecond);

// Blocks encoded from a picture, so the decoder sees real modes rather than
// mostly error blocks.
std::vector<uint8_t> Astc6x6Blocks(int side)
{
    astcenc_config config;
    astcenc_config_init(ASTCENC_PRF_LDR, 6, 6, 1, ASTCENC_PRE_FASTEST, 0, &config);
    astcenc_context* context = nullptr;
    // The context is made for one thread, which is why the compress call passes thread index 0.
    astcenc_context_alloc(&config, 1, &context);
    std::vector<uint8_t> picture(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
        {
            uint8_t* p = &picture[(size_t(y) * side + size_t(x)) * 4];
            // Red, green and blue wrap every 256 pixels, while alpha falls along the diagonal. For
            // a side of 1024 the far corner gives 255 - 2046 / 8 = 0, so alpha does not wrap at
            // that size.
            p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(x ^ y), p[3] = uint8_t(255 - (x + y) / 8);
        }
    // astcenc takes an array of slice pointers. A flat image has a single slice, so the address of
    // this local serves as the array and must stay valid until the call returns.
    void* slice = picture.data();
    astcenc_image image{unsigned(side), unsigned(side), 1, ASTCENC_TYPE_U8, &slice};
    const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    // 1024 is not a multiple of 6: 170 blocks cover 1,020 pixels, so a 171st is needed in each
    // direction. At 16 bytes per block that makes 467,856 bytes.
    std::vector<uint8_t> blocks(astc::CompressedSize(6, 6, side, side));
    astcenc_compress_image(context, &image, &identity, blocks.data(), blocks.size(), 0);
    astcenc_context_free(context);
    return blocks;
}

void BM_Astc6x6_OurLayer(benchmark::State& state)
{
    const int side = 1024;
    const std::vector<uint8_t> blocks = Astc6x6Blocks(side);
    std::vector<uint8_t> out(size_t(side) * side * 4);
    for (auto _ : state)
    {
        DecompressNativeTextureFormat(56, side, side, blocks.data(), side, side, out.data());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Astc6x6_OurLayer)->Unit(benchmark::kMillisecond);

void BM_Astc6x6_WholeImageBaseline(benchmark::State& state)
{
    const int side = 1024;
    const std::vector<uint8_t> blocks = Astc6x6Blocks(side);
    std::vector<uint8_t> out(size_t(side) * side * 4);
    astcenc_config config;
    astcenc_config_init(ASTCENC_PRF_LDR, 6, 6, 1, ASTCENC_PRE_FASTEST, ASTCENC_FLG_DECOMPRESS_ONLY, &config);
    astcenc_context* context = nullptr;
    // The context is created once, before timing, so its set-up cost is not part of this baseline.
    astcenc_context_alloc(&config, 1, &context);
    // The image writes straight into `out` through this pointer, so the vector must not be resized
    // while the loop runs.
    void* slice = out.data();
    astcenc_image image{unsigned(side), unsigned(side), 1, ASTCENC_TYPE_U8, &slice};
    const astcenc_swizzle identity{ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    for (auto _ : state)
    {
        astcenc_decompress_image(context, blocks.data(), blocks.size(), &image, &identity, 0);
        // astcenc needs a reset before the same context can decompress another image, so it
        // belongs inside the loop.
        astcenc_decompress_reset(context);
        benchmark::DoNotOptimize(out.data());
    }
    astcenc_context_free(context);
}
BENCHMARK(BM_Astc6x6_WholeImageBaseline)->Unit(benchmark::kMillisecond);

void BM_Pvrtc4_NeighbourCache(benchmark::State& state)
{
    const int side = 1024;
    // Random bytes will do here, as every bit pattern is a decodable PVRTC block. The `false` must
    // match the one given to DecodePVRTC, so that the size fits the block layout being decoded.
    const std::vector<uint8_t> blocks = Random(PVRTCDataSize(side, side, false), 3);
    std::vector<uint8_t> out(size_t(side) * side * 4);
    for (auto _ : state)
    {
        DecodePVRTC(out.data(), blocks.data(), side, side, side, side, false, true);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Pvrtc4_NeighbourCache)->Unit(benchmark::kMillisecond);

void BM_Pvrtc4_NoCacheBaseline(benchmark::State& state)
{
    const int side = 1024;
    const std::vector<uint8_t> blocks = Random(PVRTCDataSize(side, side, false), 3);
    std::vector<uint8_t> out(size_t(side) * side * 4);
    for (auto _ : state)
    {
        // Only the last argument differs from BM_Pvrtc4_NeighbourCache. Seed, size and the other
        // arguments have to stay equal, or the gap would no longer measure the cache alone.
        DecodePVRTC(out.data(), blocks.data(), side, side, side, side, false, false);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_Pvrtc4_NoCacheBaseline)->Unit(benchmark::kMillisecond);
} // namespace
