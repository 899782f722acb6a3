/*
 * Expands 4 x 4 compressed blocks into RGBA pixels. The entry points differ only in the Kind they
 * pass to DecodeImage, which decodes each visible block into a local Block and copies the part
 * that fits the destination. DecodeColorBlock chooses the mode from one bit and from whether the
 * base colour sums leave the 5-bit range, then hands the same 64-bit value to the decoder for that
 * mode. Only constant tables are shared between calls.
 */
#include "Runtime/Textures/ETC2Decompression.h"

#include <algorithm>
#include <cstring>

// Sections: bit helpers and tables; the colour block (individual,
// differential, T, H, planar, punch-through); the EAC alpha block; the
// block walk shared by the three entry points.

namespace
{
// A 4 x 4 block of RGBA pixels, row by row (index y * 4 + x).
struct Block
{
    uint8_t rgba[16][4];
};

uint64_t ReadBigEndian64(const uint8_t* p)
{
    // Assembling byte by byte needs no alignment and gives the same value on any host. The first
    // byte lands in bits 63..56, the numbering used by all the bit ranges below.
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

inline uint32_t Bits(uint64_t v, int high, int low)
{
    // Both ends are inclusive: high 39 and low 37 give a width of 3 and the mask 7. The result is
    // cut to 32 bits, so ranges must not be wider.
    return uint32_t((v >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}

inline uint8_t Clamp255(int v)
{
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

inline int Extend4(uint32_t v)
{
    // Multiplying by 17 repeats the four bits: 10 becomes 170 (0xAA), and 15 becomes 255.
    return int(v * 17);
}

inline int Extend5(uint32_t v)
{
    // The top bits refill the low ones so that the full range is reached: 31 gives 248 | 7 = 255,
    // 16 gives 128 | 4 = 132.
    return int((v << 3) | (v >> 2));
}

inline int Extend6(uint32_t v)
{
    return int((v << 2) | (v >> 4));
}

inline int Extend7(uint32_t v)
{
    return int((v << 1) | (v >> 6));
}

inline int SignExtend3(uint32_t v)
{
    // Three-bit two's complement, range -4 to 3: 5 becomes -3.
    return (v & 4) != 0 ? int(v) - 8 : int(v);
}

// The row is a sub-block's 3-bit table number and the column the low index bit. Only magnitudes
// are stored; the high index bit supplies the sign.
const int kModifierTable[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};
const int kDistanceTable[8] = {3, 6, 11, 16, 23, 32, 41, 64};
// The row comes from four bits of the block, the column from a pixel's 3-bit index. Columns 0 to 3
// lower the alpha, 4 to 7 raise it or leave it.
const int kAlphaTable[16][8] = {
    {-3, -6, -9, -15, 2, 5, 8, 14}, {-3, -7, -10, -13, 2, 6, 9, 12}, {-2, -5, -8, -13, 1, 4, 7, 12},
    {-2, -4, -6, -13, 1, 3, 5, 12}, {-3, -6, -8, -12, 2, 5, 7, 11}, {-3, -7, -9, -11, 2, 6, 8, 10},
    {-4, -7, -8, -11, 3, 6, 7, 10}, {-3, -5, -8, -11, 2, 4, 7, 10}, {-2, -6, -8, -10, 1, 5, 7, 9},
    {-2, -5, -8, -10, 1, 4, 7, 9},  {-2, -4, -8, -10, 1, 3, 7, 9},  {-2, -5, -7, -10, 1, 4, 6, 9},
    {-3, -4, -7, -10, 2, 3, 6, 9},  {-1, -2, -3, -10, 0, 1, 2, 9},  {-4, -6, -8, -9, 3, 5, 7, 8},
    {-3, -5, -7, -9, 2, 4, 6, 8}};

// The 2-bit index of pixel (x, y): pixels are numbered column by column, the
// most significant bits in bits 31..16 and the least in bits 15..0.
inline int PixelIndex(uint64_t block, int x, int y)
{
    // Pixel (1, 2) has i = 6, so its high bit is bit 22 and its low bit is bit 6.
    const int i = x * 4 + y;
    return int(((block >> (i + 16)) & 1) << 1 | ((block >> i) & 1));
}

void SetPixel(Block& out, int x, int y, int r, int g, int b, int a)
{
    // Colours may arrive out of range, since the modes add offsets without clamping. Alpha is not
    // clamped; callers pass 0 or 255.
    uint8_t* p = out.rgba[y * 4 + x];
    p[0] = Clamp255(r);
    p[1] = Clamp255(g);
    p[2] = Clamp255(b);
    p[3] = uint8_t(a);
}

// Individual and differential modes: two sub-blocks, each with a base
// colour and a modifier table. With `punchThrough` and no opaque bit, index 2
// is transparent and the small modifiers are 0.
void DecodeSubBlocks(uint64_t block, const int base[2][3], bool punchThrough, bool opaque, Block& out)
{
    // A set flip bit splits the block into top and bottom halves, a clear one into left and right
    // halves.
    const bool flip = (block >> 32) & 1;
    const int table[2] = {int(Bits(block, 39, 37)), int(Bits(block, 36, 34))};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int index = PixelIndex(block, x, y);
            if (punchThrough && !opaque && index == 2)
            {
                SetPixel(out, x, y, 0, 0, 0, 0);
                continue;
            }
            // With table 0, indices 0, 1, 2 and 3 give +2, +8, -2 and -8.
            int modifier = kModifierTable[table[sub]][index & 1];
            // Index 2 has already been handled, so this affects index 0 alone, which then shows
            // the plain base colour.
            if (punchThrough && !opaque && (index & 1) == 0)
                modifier = 0;
            if (index & 2)
                modifier = -modifier;
            SetPixel(out, x, y, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier, 255);
        }
}

// T and H modes: four paint colours, index 2 transparent for a punch-through
// block without the opaque bit.
void DecodePaint(uint64_t block, const int paint[4][3], bool punchThrough, bool opaque, Block& out)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = PixelIndex(block, x, y);
            if (punchThrough && !opaque && index == 2)
                SetPixel(out, x, y, 0, 0, 0, 0);
            else
                SetPixel(out, x, y, paint[index][0], paint[index][1], paint[index][2], 255);
        }
}

void DecodeT(uint64_t block, bool punchThrough, bool opaque, Block& out)
{
    // Red skips bit 58, and bits 63..61 are unused as well: those four are free to push the red
    // sum out of range, which is what selects this mode.
    const int c1[3] = {Extend4(Bits(block, 60, 59) << 2 | Bits(block, 57, 56)), Extend4(Bits(block, 55, 52)),
                       Extend4(Bits(block, 51, 48))};
    const int c2[3] = {Extend4(Bits(block, 47, 44)), Extend4(Bits(block, 43, 40)), Extend4(Bits(block, 39, 36))};
    // Bit 33 is skipped because it is the differential or opaque bit. Bits 35..34 = 2 with bit 32
    // = 1 give entry 5, a distance of 32.
    const int d = kDistanceTable[Bits(block, 35, 34) << 1 | Bits(block, 32, 32)];
    // Only the second colour is spread by the distance; the first is used as it is.
    const int paint[4][3] = {{c1[0], c1[1], c1[2]},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0], c2[1], c2[2]},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodePaint(block, paint, punchThrough, opaque, out);
}

void DecodeH(uint64_t block, bool punchThrough, bool opaque, Block& out)
{
    // Bits 55..53 and 50 are left out because they force the green sum out of range; bit 63 is
    // left out because it keeps red in range.
    const uint32_t r1 = Bits(block, 62, 59), g1 = Bits(block, 58, 56) << 1 | Bits(block, 52, 52),
                   b1 = Bits(block, 51, 51) << 3 | Bits(block, 49, 47);
    const uint32_t r2 = Bits(block, 46, 43), g2 = Bits(block, 42, 39), b2 = Bits(block, 38, 35);
    // The lowest bit of the distance index is not stored but follows from the order of the two
    // colours, compared as 12-bit numbers. 0x123 against 0x122 gives 1, and so do equal colours.
    const uint32_t order = ((r1 << 8) | (g1 << 4) | b1) >= ((r2 << 8) | (g2 << 4) | b2) ? 1 : 0;
    const int d = kDistanceTable[Bits(block, 34, 34) << 2 | Bits(block, 32, 32) << 1 | order];
    const int c1[3] = {Extend4(r1), Extend4(g1), Extend4(b1)};
    const int c2[3] = {Extend4(r2), Extend4(g2), Extend4(b2)};
    const int paint[4][3] = {{c1[0] + d, c1[1] + d, c1[2] + d},
                             {c1[0] - d, c1[1] - d, c1[2] - d},
                             {c2[0] + d, c2[1] + d, c2[2] + d},
                             {c2[0] - d, c2[1] - d, c2[2] - d}};
    DecodePaint(block, paint, punchThrough, opaque, out);
}

void DecodePlanar(uint64_t block, Block& out)
{
    // Three colours with 6, 7 and 6 bits fill the block, including the bits other modes use for
    // pixel indices. The skipped bits keep red and green in range and push blue out.
    const int ro = Extend6(Bits(block, 62, 57));
    const int go = Extend7(Bits(block, 56, 56) << 6 | Bits(block, 54, 49));
    const int bo = Extend6(Bits(block, 48, 48) << 5 | Bits(block, 44, 43) << 3 | Bits(block, 41, 39));
    const int rh = Extend6(Bits(block, 38, 34) << 1 | Bits(block, 32, 32));
    const int gh = Extend7(Bits(block, 31, 25));
    const int bh = Extend6(Bits(block, 24, 19));
    const int rv = Extend6(Bits(block, 18, 13));
    const int gv = Extend7(Bits(block, 12, 6));
    const int bv = Extend6(Bits(block, 5, 0));
    // The colours belong to x = 0, x = 4 and y = 4, and adding 2 before the shift rounds. With ro
    // = 0 and rh = 255, pixel (2, 0) gets (510 + 2) >> 2 = 128. Extrapolation can leave 0..255, so
    // SetPixel's clamp is needed. Alpha is 255 even in a punch-through block without the opaque
    // bit.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(out, x, y, (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2,
                     (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                     (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2, 255);
}

// The ETC2 colour block. In the punch-through variant the differential bit
// is the opaque bit and the individual mode does not exist.
void DecodeColorBlock(const uint8_t* bytes, bool punchThrough, Block& out)
{
    const uint64_t block = ReadBigEndian64(bytes);
    const bool diffBit = (block >> 33) & 1;
    if (!punchThrough && !diffBit)
    {
        const int base[2][3] = {
            {Extend4(Bits(block, 63, 60)), Extend4(Bits(block, 55, 52)), Extend4(Bits(block, 47, 44))},
            {Extend4(Bits(block, 59, 56)), Extend4(Bits(block, 51, 48)), Extend4(Bits(block, 43, 40))}};
        DecodeSubBlocks(block, base, false, true, out);
        return;
    }
    const bool opaque = punchThrough ? diffBit : true;
    const int r = int(Bits(block, 63, 59)), g = int(Bits(block, 55, 51)), b = int(Bits(block, 47, 43));
    // The second base colour is a signed step from the first. The sums stay unwrapped because an
    // out-of-range value is the mode signal.
    const int r2 = r + SignExtend3(Bits(block, 58, 56));
    const int g2 = g + SignExtend3(Bits(block, 50, 48));
    const int b2 = b + SignExtend3(Bits(block, 42, 40));
    // The test order matters: red is decided first, then green, then blue. A red of 31 with a step
    // of +1 gives 32 and selects DecodeT, whatever green and blue hold.
    if (r2 < 0 || r2 > 31)
        DecodeT(block, punchThrough, opaque, out);
    else if (g2 < 0 || g2 > 31)
        DecodeH(block, punchThrough, opaque, out);
    else if (b2 < 0 || b2 > 31)
        DecodePlanar(block, out);
    else
    {
        // Steps are added at 5 bits and widened afterwards; widening first would give different
        // colours.
        const int base[2][3] = {{Extend5(uint32_t(r)), Extend5(uint32_t(g)), Extend5(uint32_t(b))},
                                {Extend5(uint32_t(r2)), Extend5(uint32_t(g2)), Extend5(uint32_t(b2))}};
        DecodeSubBlocks(block, base, punchThrough, opaque, out);
    }
}

// The 8-bit EAC alpha block: indices column by column after the top 16 bits.
void DecodeAlphaBlock(const uint8_t* bytes, Block& out)
{
    const uint64_t block = ReadBigEndian64(bytes);
    const int base = int(Bits(block, 63, 56));
    const int multiplier = int(Bits(block, 55, 52));
    const int* table = kAlphaTable[Bits(block, 51, 48)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int i = x * 4 + y;
            // The first pixel uses bits 47..45 and the last bits 2..0.
            const int index = int((block >> (45 - 3 * i)) & 7);
            // With base 100, multiplier 2 and table row 0, index 3 gives 100 - 30 = 70. A
            // multiplier of 0 gives every pixel the base value.
            out.rgba[y * 4 + x][3] = Clamp255(base + table[index] * multiplier);
        }
}

enum class Kind
{
    kRGB,
    kRGBA1,
    kRGBA8
};

void DecodeImage(Kind kind, uint8_t* destination, const uint8_t* source, int width, int height, int destWidth,
                 int destHeight)
{
    if (destination == nullptr || source == nullptr || width <= 0 || height <= 0 || destWidth <= 0 || destHeight <= 0)
        return;
    // Partial blocks count as whole ones: a width of 5 takes two blocks per row.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const size_t blockBytes = kind == Kind::kRGBA8 ? 16 : 8;
    Block block;
    for (int by = 0; by < blocksY; ++by)
    {
        // With destHeight 6, the second block row keeps 2 rows and a third would get -2 and be
        // skipped. Clipping follows the destination size, so padding pixels past `width` are
        // written when destWidth has room for them.
        const int rows = std::min(4, destHeight - by * 4);
        for (int bx = 0; bx < blocksX; ++bx)
        {
            // The offset is computed from the block position, so skipped blocks do not shift later
            // ones.
            const uint8_t* bytes = source + (size_t(by) * size_t(blocksX) + size_t(bx)) * blockBytes;
            const int columns = std::min(4, destWidth - bx * 4);
            if (rows <= 0 || columns <= 0)
                continue;
            if (kind == Kind::kRGBA8)
            {
                // The colour half comes second in the 16 bytes but must be decoded first: it sets
                // every alpha to 255, which DecodeAlphaBlock then replaces.
                DecodeColorBlock(bytes + 8, false, block);
                DecodeAlphaBlock(bytes, block);
            }
            else
                DecodeColorBlock(bytes, kind == Kind::kRGBA1, block);
            for (int y = 0; y < rows; ++y)
                std::memcpy(destination + ((size_t(by) * 4 + size_t(y)) * size_t(destWidth) + size_t(bx) * 4) * 4,
                            block.rgba[y * 4], size_t(columns) * 4);
        }
    }
}
} // namespace

void DecodeETC2RGB(uint8_t* destination, const uint8_t* source, int width, int height, int destWidth, int destHeight)
{
    DecodeImage(Kind::kRGB, destination, source, width, height, destWidth, destHeight);
}

void DecodeETC2RGBA1(uint8_t* destination, const uint8_t* source, int width, int height, int destWidth,
                     int destHeight)
{
    DecodeImage(Kind::kRGBA1, destination, source, width, height, destWidth, destHeight);
}

void DecodeETC2RGBA8(uint8_t* destination, const uint8_t* source, int width, int height, int destWidth,
                     int destHeight)
{
    DecodeImage(Kind::kRGBA8, destination, source, width, height, destWidth, destHeight);
}
