#include "Runtime/Textures/PVRTCDecompression.h"

#include <algorithm>

// Sections: block addressing; unpacking a block's colours and modulation;
// the per-pixel reconstruction with its neighbourhood cache.

namespace
{
// Interleaves the low bits of the smaller side; the rest of the larger side
// follows above them.
uint32_t MortonIndex(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t minSide = std::min(blocksX, blocksY);
    uint32_t index = 0, bit = 1, shift = 0;
    while (bit < minSide)
    {
        if (y & bit)
            index |= 1u << (2 * shift);
        if (x & bit)
            index |= 1u << (2 * shift + 1);
        bit <<= 1;
        ++shift;
    }
    const uint32_t rest = blocksX > blocksY ? x >> shift : y >> shift;
    return index | (rest << (2 * shift));
}

struct Color
{
    int r, g, b, a; // 5-bit colour, 4-bit alpha
};

// One block unpacked: its two colours, its mode bit and the 32 (2 bpp) or 16
// (4 bpp) modulation weights in eighths, row by row. `punch` marks pixels of
// a 4 bpp punch-through block whose alpha is 0.
struct UnpackedBlock
{
    Color a, b;
    int weights[32];
    bool punch[32];
    bool interpolated; // 2 bpp checkerboard: odd pixels take their neighbours
    int interpolation; // 1 all four neighbours, 2 horizontal, 3 vertical
};

Color UnpackColorB(uint32_t word)
{
    if (word & 0x80000000u)
        return {int((word >> 26) & 31), int((word >> 21) & 31), int((word >> 16) & 31), 15};
    const int r = int((word >> 24) & 15), g = int((word >> 20) & 15), b = int((word >> 16) & 15);
    return {(r << 1) | (r >> 3), (g << 1) | (g >> 3), (b << 1) | (b >> 3), int((word >> 28) & 7) << 1};
}

Color UnpackColorA(uint32_t word)
{
    if (word & 0x8000u)
    {
        const int b = int((word >> 1) & 15);
        return {int((word >> 10) & 31), int((word >> 5) & 31), (b << 1) | (b >> 3), 15};
    }
    const int r = int((word >> 8) & 15), g = int((word >> 4) & 15), b = int((word >> 1) & 7);
    return {(r << 1) | (r >> 3), (g << 1) | (g >> 3), (b << 2) | (b >> 1), int((word >> 12) & 7) << 1};
}

const int kWeights[4] = {0, 3, 5, 8};
const int kPunchWeights[4] = {0, 4, 4, 8};

void UnpackBlock(const uint8_t* bytes, bool twoBit, UnpackedBlock& out)
{
    const uint32_t modulation = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                                uint32_t(bytes[3]) << 24;
    const uint32_t color = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 |
                           uint32_t(bytes[7]) << 24;
    out.a = UnpackColorA(color);
    out.b = UnpackColorB(color);
    const bool mode = color & 1;
    out.interpolated = false;
    out.interpolation = 0;
    std::fill(out.punch, out.punch + 32, false);
    if (!twoBit)
    {
        for (int i = 0; i < 16; ++i)
        {
            const int v = int((modulation >> (2 * i)) & 3);
            out.weights[i] = mode ? kPunchWeights[v] : kWeights[v];
            out.punch[i] = mode && v == 2;
        }
        return;
    }
    if (!mode)
    {
        for (int i = 0; i < 32; ++i)
            out.weights[i] = (modulation >> i) & 1 ? 8 : 0;
        return;
    }
    // Checkerboard: 16 two-bit values on the pixels with (x ^ y) even. The
    // low bit of the first value picks the interpolation of the odd pixels
    // (with the low bit of the eleventh choosing vertical over horizontal);
    // those low bits then repeat their value's high bit.
    uint32_t bits = modulation;
    out.interpolated = true;
    out.interpolation = 1;
    if (bits & 1)
    {
        out.interpolation = (bits & (1u << 20)) ? 3 : 2;
        bits = (bits & (1u << 21)) ? bits | (1u << 20) : bits & ~(1u << 20);
    }
    bits = (bits & 2) ? bits | 1u : bits & ~1u;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
        {
            if (((x ^ y) & 1) != 0)
            {
                out.weights[y * 8 + x] = -1;
                continue;
            }
            out.weights[y * 8 + x] = kWeights[bits & 3];
            bits >>= 2;
        }
}

class Decoder
{
public:
    Decoder(const uint8_t* source, int width, int height, bool twoBit)
        : m_Source(source), m_TwoBit(twoBit), m_BlockW(twoBit ? 8 : 4)
    {
        m_BlocksX = std::max(width / m_BlockW, 2);
        m_BlocksY = std::max(height / 4, 2);
    }

    int GridWidth() const { return m_BlocksX * m_BlockW; }
    int GridHeight() const { return m_BlocksY * 4; }

    // Pixel (x, y) of the grid as RGBA bytes.
    void Pixel(int x, int y, bool useCache, uint8_t* rgba)
    {
        // The four blocks whose centres surround the pixel: (bx, by) is the
        // top-left one, (fx, fy) the pixel's offset from its centre.
        const int cx = x - m_BlockW / 2, cy = y - 2;
        const int bx = FloorDiv(cx, m_BlockW), by = FloorDiv(cy, 4);
        const int fx = cx - bx * m_BlockW, fy = cy - by * 4;
        if (!useCache || !m_CacheValid || bx != m_CacheX || by != m_CacheY)
        {
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i)
                    UnpackBlock(BlockBytes(bx + i, by + j), m_TwoBit, m_Blocks[j][i]);
            m_CacheX = bx;
            m_CacheY = by;
            m_CacheValid = true;
        }
        const int wP = (m_BlockW - fx) * (4 - fy), wQ = fx * (4 - fy), wR = (m_BlockW - fx) * fy, wS = fx * fy;
        auto mix = [&](int Color::*channel, bool first)
        {
            const UnpackedBlock* b = &m_Blocks[0][0];
            const Color& p = first ? b[0].a : b[0].b;
            const Color& q = first ? b[1].a : b[1].b;
            const Color& r = first ? b[2].a : b[2].b;
            const Color& s = first ? b[3].a : b[3].b;
            return p.*channel * wP + q.*channel * wQ + r.*channel * wR + s.*channel * wS;
        };
        // Widen the sums (n times the 5-bit colour or 4-bit alpha) to 8 bits.
        const int colorShift = m_TwoBit ? 2 : 1, alphaShift = m_TwoBit ? 1 : 0;
        auto color8 = [&](int sum)
        {
            const int v = sum >> colorShift;
            return v + (v >> 5);
        };
        auto alpha8 = [&](int sum)
        {
            const int v = sum >> alphaShift;
            return v + (v >> 4);
        };
        const int a[4] = {color8(mix(&Color::r, true)), color8(mix(&Color::g, true)), color8(mix(&Color::b, true)),
                          alpha8(mix(&Color::a, true))};
        const int b[4] = {color8(mix(&Color::r, false)), color8(mix(&Color::g, false)),
                          color8(mix(&Color::b, false)), alpha8(mix(&Color::a, false))};

        bool punch = false;
        const int weight = Weight(x, y, &punch);
        for (int c = 0; c < 4; ++c)
            rgba[c] = uint8_t((a[c] * (8 - weight) + b[c] * weight) / 8);
        if (punch)
            rgba[3] = 0;
    }

private:
    static int FloorDiv(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

    const uint8_t* BlockBytes(int bx, int by) const
    {
        const uint32_t x = uint32_t(((bx % m_BlocksX) + m_BlocksX) % m_BlocksX);
        const uint32_t y = uint32_t(((by % m_BlocksY) + m_BlocksY) % m_BlocksY);
        // Sides that are not powers of two (files may say so) give Morton
        // indices past the grid: those blocks read as zeros, never past the
        // level's blocks.
        static const uint8_t kZeroBlock[8] = {};
        const uint32_t index = MortonIndex(x, y, uint32_t(m_BlocksX), uint32_t(m_BlocksY));
        if (uint64_t(index) >= uint64_t(m_BlocksX) * uint64_t(m_BlocksY))
            return kZeroBlock;
        return m_Source + size_t(index) * 8;
    }

    // The cached block holding grid pixel (x, y); every pixel a weight asks
    // for lies in the current 2 x 2 neighbourhood.
    const UnpackedBlock& BlockOf(int x, int y, int* lx, int* ly) const
    {
        const int gx = FloorDiv(x, m_BlockW), gy = FloorDiv(y, 4);
        *lx = x - gx * m_BlockW;
        *ly = y - gy * 4;
        return m_Blocks[gy - m_CacheY][gx - m_CacheX];
    }

    int StoredWeight(int x, int y) const
    {
        int lx, ly;
        const UnpackedBlock& b = BlockOf(x, y, &lx, &ly);
        return b.weights[ly * m_BlockW + lx];
    }

    int Weight(int x, int y, bool* punch) const
    {
        int lx, ly;
        const UnpackedBlock& b = BlockOf(x, y, &lx, &ly);
        const int i = ly * m_BlockW + lx;
        *punch = b.punch[i];
        if (!b.interpolated || ((lx ^ ly) & 1) == 0)
            return b.weights[i];
        switch (b.interpolation)
        {
        case 2:
            return (StoredWeight(x - 1, y) + StoredWeight(x + 1, y) + 1) / 2;
        case 3:
            return (StoredWeight(x, y - 1) + StoredWeight(x, y + 1) + 1) / 2;
        default:
            return (StoredWeight(x - 1, y) + StoredWeight(x + 1, y) + StoredWeight(x, y - 1) + StoredWeight(x, y + 1) +
                    2) /
                   4;
        }
    }

    const uint8_t* m_Source;
    bool m_TwoBit;
    int m_BlockW;
    int m_BlocksX = 2, m_BlocksY = 2;
    UnpackedBlock m_Blocks[2][2];
    int m_CacheX = 0, m_CacheY = 0;
    bool m_CacheValid = false;
};
} // namespace

size_t PVRTCDataSize(int width, int height, bool twoBitsPerPixel)
{
    const int blocksX = std::max(width / (twoBitsPerPixel ? 8 : 4), 2);
    const int blocksY = std::max(height / 4, 2);
    return size_t(blocksX) * size_t(blocksY) * 8;
}

void DecodePVRTC(uint8_t* destination, const uint8_t* source, int width, int height, int destWidth, int destHeight,
                 bool twoBitsPerPixel, bool useNeighbourCache)
{
    if (destination == nullptr || source == nullptr || width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0)
        return;
    Decoder decoder(source, width, height, twoBitsPerPixel);
    const int w = std::min(std::min(width, destWidth), decoder.GridWidth());
    const int h = std::min(std::min(height, destHeight), decoder.GridHeight());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            decoder.Pixel(x, y, useNeighbourCache, destination + (size_t(y) * size_t(destWidth) + size_t(x)) * 4);
}
