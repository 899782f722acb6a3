// Feeds arbitrary bytes to the compressed-texture block decoders, as levels
// of downloaded textures reach them: byte 0 picks the format (every value,
// decodable or not), bytes 1-4 the level and destination sizes, the rest is
// the level data, which is padded with its own bytes to the size the format
// needs. Destinations are exactly the size the decoder may write.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/Textures/PVRTCDecompression.h"
#include "Runtime/Textures/TextureDecompression.h"
#include "platform/astc/AstcCodec.h"

namespace
{
size_t LevelBytes(int format, int width, int height)
{
    if (format >= 30 && format <= 33)
        return PVRTCDataSize(width, height, format <= 31);
    if (format >= 48 && format <= 59)
    {
        static const int sides[6] = {4, 5, 6, 8, 10, 12};
        const int side = sides[(format - 48) % 6];
        return astc::CompressedSize(side, side, width, height);
    }
    const size_t blocks = size_t((width + 3) / 4) * size_t((height + 3) / 4);
    return blocks * (format == 47 ? 16 : 8);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 6)
        return 0;
    const int format = data[0] % 64;
    const int width = 1 + data[1] % 48, height = 1 + data[2] % 48;
    const int destWidth = 1 + data[3] % 56, destHeight = 1 + data[4] % 56;
    const uint8_t* payload = data + 5;
    const size_t payloadSize = size - 5;
    std::vector<uint8_t> level(LevelBytes(format, width, height));
    for (size_t i = 0; i < level.size(); ++i)
        level[i] = payload[i % payloadSize];
    std::vector<uint8_t> destination(size_t(destWidth) * size_t(destHeight) * 4, 0);
    DecompressNativeTextureFormat(format, width, height, level.data(), destWidth, destHeight, destination.data());
    return 0;
}
