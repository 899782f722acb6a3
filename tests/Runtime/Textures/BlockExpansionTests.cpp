#include <gtest/gtest.h>

#include <squish.h>

#include <cstring>
#include <vector>

#include "Runtime/Textures/Image.h"

// BC1 blocks widened to BC3 decode to the same colours (with opaque alpha)
// in an independent decoder.
TEST(ImageBlocks, ExpandBC1ToBC3DecodesLikeItsInput)
{
    const int w = 10, h = 6, dw = 12; // 3x2 blocks, destination 3 blocks wide
    const int blocksX = 3, blocksY = 2;
    std::vector<uint8_t> bc1(size_t(blocksX * blocksY * 8));
    for (size_t i = 0; i < bc1.size(); ++i)
        bc1[i] = uint8_t(i * 71 + 5);
    for (int b = 0; b < blocksX * blocksY; ++b)
    {
        // Four-colour mode (colour 0 above colour 1), the mode BC3 always uses.
        uint8_t* block = bc1.data() + b * 8;
        block[1] = uint8_t(0xF0 | b);
        block[3] = 0x10;
    }
    std::vector<uint8_t> bc3(size_t(blocksX * blocksY * 16), 0xCD);
    ExpandBC1ToBC3Blocks(bc1.data(), w, h, bc3.data(), dw);
    for (int b = 0; b < blocksX * blocksY; ++b)
    {
        uint8_t from1[64], from3[64];
        squish::Decompress(from1, bc1.data() + b * 8, squish::kDxt1);
        squish::Decompress(from3, bc3.data() + b * 16, squish::kDxt5);
        EXPECT_EQ(std::memcmp(from1, from3, sizeof(from1)), 0) << b;
        for (int p = 0; p < 16; ++p)
            EXPECT_EQ(from3[p * 4 + 3], 255);
    }
}
