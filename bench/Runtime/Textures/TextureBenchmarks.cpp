// Texture hot paths against baselines in the same binary: PNG encoding
// against libpng's simplified writer with its fast flag, and the blit core
// (ARGB32 -> RGBA32 conversion, bilinear halving) against plain per-pixel
// loops.

#include <benchmark/benchmark.h>

#include <png.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecoders.h"

namespace
{
// The generator starts from a fixed value, so each call with the same size returns the same
// picture and every pair of benchmarks works on equal input.
std::vector<uint8_t> Picture(int w, int h)
{
    std::vector<uint8_t> p(size_t(w) * h * 4);
    uint32_t state = 12345;
    for (size_t i = 0; i < p.size(); ++i)
    {
        // A smooth gradient with some noise, like a photo.
        state = state * 1664525u + 1013904223u;
        // i / 4 is the pixel number, so the four channels share one gradient value and differ only
        // by noise of 0 to 3. At width 1024, column 400 of row 80 gives 100 + 10 plus noise. Sums
        // above 255 wrap in the cast.
        p[i] = uint8_t((i / 4 % w) / 4 + (i / 4 / w) / 8 + ((state >> 28) & 3));
    }
    return p;
}

void BM_EncodeImageToPng(benchmark::State& state)
{
    std::vector<uint8_t> pixels = Picture(1024, 1024);
    // The stride is 1024 * 4 = 4096 bytes. The reference is given a pointer into `pixels`, so the
    // vector must outlive it.
    ImageReference image(1024, 1024, 4096, 4, pixels.data());
    for (auto _ : state)
    {
        // A new array in each iteration makes the growth of the output part of the measured time,
        // whereas the libpng baseline writes into a buffer allocated once.
        dynamic_array<uint8_t> out(kMemTempAlloc);
        EncodeImageToPng(image, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_EncodeImageToPng)->Unit(benchmark::kMillisecond);

void BM_Baseline_PngImageWriteToMemoryFast(benchmark::State& state)
{
    std::vector<uint8_t> pixels = Picture(1024, 1024);
    // Twice the raw size leaves room for output that does not compress, since the libpng call
    // fails when the buffer is too small.
    std::vector<uint8_t> out(pixels.size() * 2);
    for (auto _ : state)
    {
        png_image image = {};
        image.version = PNG_IMAGE_VERSION;
        image.width = 1024;
        image.height = 1024;
        image.format = PNG_FORMAT_RGBA;
        image.flags = PNG_IMAGE_FLAG_FAST;
        // The size goes in as the capacity and comes back as the bytes written, so it has to be
        // set again for each call. The image struct is rebuilt for the same reason, as libpng
        // keeps its own state in it.
        png_alloc_size_t size = out.size();
        // A negative stride tells libpng that the rows are stored bottom-up, so the last row in
        // memory is written first.
        png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), -4096, nullptr);
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_Baseline_PngImageWriteToMemoryFast)->Unit(benchmark::kMillisecond);

void BM_BlitARGB32ToRGBA32(benchmark::State& state)
{
    std::vector<uint8_t> src = Picture(1024, 1024), dst(src.size());
    // Both references have the same size and stride and differ only in format, 5 for the source
    // and 4 for the target, so the blit converts without scaling.
    ImageReference s(1024, 1024, 4096, 5, src.data()), d(1024, 1024, 4096, 4, dst.data());
    for (auto _ : state)
    {
        d.BlitImage(s, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_BlitARGB32ToRGBA32);

void BM_Baseline_PerPixelARGBToRGBA(benchmark::State& state)
{
    std::vector<uint8_t> src = Picture(1024, 1024), dst(src.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < src.size(); i += 4)
        {
            // Moves alpha from the front to the back: source bytes 10, 20, 30, 40 become 20, 30,
            // 40, 10.
            dst[i] = src[i + 1];
            dst[i + 1] = src[i + 2];
            dst[i + 2] = src[i + 3];
            dst[i + 3] = src[i];
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_Baseline_PerPixelARGBToRGBA);

void BM_BlitBilinearHalving(benchmark::State& state)
{
    // Half the width and half the height need a quarter of the bytes, with a target stride of 512
    // * 4 = 2048.
    std::vector<uint8_t> src = Picture(1024, 1024), dst(src.size() / 4);
    ImageReference s(1024, 1024, 4096, 4, src.data()), d(512, 512, 2048, 4, dst.data());
    for (auto _ : state)
    {
        d.BlitImage(s, 2);
        benchmark::ClobberMemory();
    }
    // Counts source bytes, not the smaller output, and the baseline does the same, so the two
    // rates are comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_BlitBilinearHalving);

// The same 16.16 positions and 8-bit weights, written as a plain loop.
void BM_Baseline_PerPixelBilinearHalving(benchmark::State& state)
{
    std::vector<uint8_t> src = Picture(1024, 1024), dst(src.size() / 4);
    for (auto _ : state)
    {
        for (int y = 0; y < 512; ++y)
        {
            // Row y samples source position 2y + 0.5 in 16.16 fixed point. Row 0 gives r0 = 0 and
            // r1 = 1, and row 511 gives 1022 and 1023. The fraction is one half each time, so the
            // weight is 128 and each output pixel blends a 2x2 block evenly.
            const int64_t py = 2 * 65536 * int64_t(y) + 32768;
            const int r0 = int(py >> 16), r1 = std::min(r0 + 1, 1023);
            const uint32_t v = uint32_t(py >> 8) & 0xFF;
            for (int x = 0; x < 512; ++x)
            {
                const int64_t px = 2 * 65536 * int64_t(x) + 32768;
                const int c0 = int(px >> 16), c1 = std::min(c0 + 1, 1023);
                const uint32_t w = uint32_t(px >> 8) & 0xFF;
                for (int c = 0; c < 4; ++c)
                {
                    // Weights add up to 256, so the largest sum is 255 * 256 = 65,280 and the
                    // shift brings it back to a byte. The shift drops the fraction: 10 and 13 at
                    // weight 128 give 2944 >> 8 = 11. Blending the two rows below truncates a
                    // second time.
                    const uint32_t top =
                        (src[size_t(r0 * 4096 + c0 * 4 + c)] * (256 - w) + src[size_t(r0 * 4096 + c1 * 4 + c)] * w) >>
                        8;
                    const uint32_t bottom =
                        (src[size_t(r1 * 4096 + c0 * 4 + c)] * (256 - w) + src[size_t(r1 * 4096 + c1 * 4 + c)] * w) >>
                        8;
                    dst[size_t(y * 2048 + x * 4 + c)] = uint8_t((top * (256 - v) + bottom * v) >> 8);
                }
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(src.size()));
}
BENCHMARK(BM_Baseline_PerPixelBilinearHalving);
} // namespace
