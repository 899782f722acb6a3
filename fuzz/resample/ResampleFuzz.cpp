// Resizes arbitrary pixels with arbitrary sizes, strides, channel counts and
// filters (kernel 6 among them). The first eight bytes choose the shape; the
// rest is the source image, which must hold every row the shape claims.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Math/ImageResample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 8)
        return 0;
    const int srcW = 1 + data[0] % 64, srcH = 1 + data[1] % 64;
    const int dstW = 1 + data[2] % 64, dstH = 1 + data[3] % 64;
    const int channels = data[4] % 6; // 0 and 5 are refused
    const ResampleFilter h = ResampleFilter(data[5] % 9), v = ResampleFilter(data[6] % 9); // 7, 8 refused
    const int pad = data[7] % 4;
    data += 8;
    size -= 8;
    const int c = channels < 1 ? 1 : channels;
    const int srcStride = srcW * c + pad;
    if (size < size_t(srcStride) * size_t(srcH))
        return 0;
    std::vector<uint8_t> dst(size_t(dstW) * size_t(c > 4 ? 4 : c) * size_t(dstH) + 16);
    ResizeImage8(data, srcW, srcH, srcStride, dst.data(), dstW, dstH, 0, channels, h, v);
    return 0;
}
