/*
 * Converts between float and half bit patterns through tables filled during static initialisation,
 * with a slower routine for the floats whose base entry is 0. The header's inline functions index
 * these tables, so they give wrong results if another static initialiser calls them first.
 */
#include "Runtime/Math/HalfConvert.h"

namespace halfconvert
{
uint32_t g_HalfToFloat[65536];
uint16_t g_FloatToHalfBase[512];
bool g_TablesBuilt = false;

namespace
{
void BuildTables()
{
    for (uint32_t h = 0; h < 65536; ++h)
    {
        uint32_t s = h >> 15, e = (h >> 10) & 31, m = h & 0x3ff;
        uint32_t f;
        if (e == 31)
            f = s << 31 | 0x7F800000u | m << 13;
        else if (e != 0)
            f = s << 31 | (e + 112) << 23 | m << 13;
        else if (m != 0)
        {
            // Normalises a subnormal: m = 1 needs 10 shifts and gets float exponent 103, which is
            // 2^-24.
            uint32_t k = 0;
            do
            {
                m <<= 1;
                ++k;
            } while ((m & 0x400) == 0);
            f = s << 31 | (113 - k) << 23 | (m & 0x3ff) << 13;
        }
        else
            f = s << 31;
        g_HalfToFloat[h] = f;
    }
    for (int i = 0; i < 256; ++i)
    {
        // Exponent 142 is left at 0 although it fits a half, because rounding up there can
        // overflow.
        uint16_t v = (i >= 113 && i <= 141) ? uint16_t((i - 112) * 1024) : 0;
        g_FloatToHalfBase[i] = v;
        g_FloatToHalfBase[i + 256] = v != 0 ? uint16_t(v + 0x8000) : 0;
    }
    g_TablesBuilt = true;
}

// Built before main: every user runs after static initialisation.
[[maybe_unused]] const bool kBuilt = (BuildTables(), true);
} // namespace
} // namespace halfconvert

uint16_t HalfFromFloatSlow(uint32_t a)
{
    uint32_t s = (a >> 16) & 0x8000u;
    int x = int((a >> 23) & 255);
    int e = x - 112;
    uint32_t m = a & 0x7fffffu;

    if (e <= 0)
    {
        if (x < 102)
            return 0;
        m = (m | 0x800000u) >> (113 - x);
        if (m & 0x1000u)
            m += 0x2000u;
        // Rounding may carry into 0x400, which is already the encoding of the smallest normal
        // half.
        return uint16_t(s | (m >> 13));
    }
    if (x == 255)
    {
        uint32_t r = s | 0x7C00u;
        if (m != 0)
            r |= m >> 13;
        return uint16_t(r);
    }
    if (a & 0x1000u)
    {
        m += 0x2000u;
        // Rounding carried out of the mantissa: 65520 has e = 30 and m = 0x7ff000, so e becomes 31
        // and the result is infinity.
        if (m & 0x800000u)
        {
            m = 0;
            e = x - 111;
        }
    }
    if (e >= 31)
    {
        // Raise the processor's overflow flag as a real overflow would.
        volatile float f = 1e10f;
        for (int i = 0; i < 10; ++i)
            f = f * f;
        return uint16_t(s | 0x7C00u);
    }
    return uint16_t(s | uint32_t(e) << 10 | m >> 13);
}
