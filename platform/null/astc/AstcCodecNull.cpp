// Without the codec no footprint is supported and nothing decodes, so the
// texture layer takes its "unsupported format" road.
#include "platform/astc/AstcCodec.h"

namespace astc
{
bool IsSupportedFootprint(int, int)
{
    return false;
}

size_t CompressedSize(int blockX, int blockY, int width, int height)
{
    if (blockX <= 0 || blockY <= 0 || width <= 0 || height <= 0)
        return 0;
    return size_t((width + blockX - 1) / blockX) * size_t((height + blockY - 1) / blockY) * 16;
}

bool DecompressImage(int, int, const uint8_t*, size_t, int, int, uint8_t*, int, int)
{
    return false;
}
} // namespace astc
