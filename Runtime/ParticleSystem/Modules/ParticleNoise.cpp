/*
 * Computes derivatives of lattice gradient noise in one, two and three dimensions, for four lanes
 * per call. Each coordinate is scaled by the frequency and split into a wrapped cell and a fade
 * weight; the permutation table then hashes the cell corners to gradients, whose blended
 * contributions are differentiated analytically. The plain functions take one sample per lane,
 * while the fractal ones run the same kernels over several octaves and return the weighted
 * average. The shared tables are built on first use and stay constant.
 */
#include "Runtime/ParticleSystem/Modules/ParticleNoise.h"

#include <cmath>

namespace
{
const uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

struct Tables
{
    // The 256 entries twice over, so that a permuted value plus a cell index plus a corner step,
    // at most 255 + 255 + 1 = 511, needs no wrapping.
    uint8_t perm[512];
    float grad2[8][2];
    float grad3[16][3];
    Tables()
    {
        for (int i = 0; i < 512; ++i)
            perm[i] = kPermutation[i & 255];
        // One over the square root of 2, which gives the diagonal gradients the same unit length
        // as the axis ones.
        const float d = 0.70710677f;
        const float g2[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
        // The twelve directions to a cube's edges, with four of them repeated to fill 16 rows, so
        // that a mask of the hash can select a row.
        const float g3[16][3] = {{1, 1, 0},  {-1, 1, 0},  {1, -1, 0}, {-1, -1, 0}, {1, 0, 1},  {-1, 0, 1},
                                 {1, 0, -1}, {-1, 0, -1}, {0, 1, 1},  {0, -1, 1},  {0, 1, -1}, {0, -1, -1},
                                 {1, 1, 0},  {0, -1, 1},  {-1, 1, 0}, {0, -1, -1}};
        for (int i = 0; i < 8; ++i)
            for (int a = 0; a < 2; ++a)
                grad2[i][a] = g2[i][a];
        for (int i = 0; i < 16; ++i)
            for (int a = 0; a < 3; ++a)
                grad3[i][a] = g3[i][a];
    }
};

const Tables& NoiseTables()
{
    // A function-local static is constructed once, on the first call, even when several threads
    // arrive together.
    static const Tables tables;
    return tables;
}

struct Cell
{
    // Kept in 0..255, so i + 1 is still a valid index into the doubled table.
    int i;
    float f, w, dw;
};

// Lattice cell, offset in it and the quintic fade with its derivative.
Cell CellOf(float X)
{
    // Truncation rounds towards zero, so negative fractions are moved down one to get the floor.
    // For X = -1.25 the floor is -2, the cell 254 and the offset 0.75.
    float t = std::trunc(X);
    if (t > X)
        t -= 1.0f;
    Cell c;
    // Far outside the int range the cell wraps like any other.
    c.i = int(int64_t(std::fmod(double(t), 256.0)) & 255);
    c.f = X - t;
    const float f = c.f;
    // The fade runs from 0 to 1 and its slope is zero at both ends, so neighbouring cells join
    // smoothly. At f = 0.5 the weight is 0.5 and the slope 1.875.
    c.w = f * f * f * (f * (f * 6.0f - 15.0f) + 10.0f);
    c.dw = 30.0f * f * f * (f * (f - 2.0f) + 1.0f);
    return c;
}

float Gradient1(uint8_t h)
{
    return (h & 1) == 0 ? 1.0f : -1.0f;
}

void Derivative1(float x, float frequency, float& d0)
{
    const uint8_t* perm = NoiseTables().perm;
    const Cell c = CellOf(x * frequency);
    const float g0 = Gradient1(perm[c.i]), g1 = Gradient1(perm[c.i + 1]);
    const float f = c.f;
    // Derivative of the blend of g0 * f and g1 * (f - 1) by the product rule; the frequency is the
    // chain-rule factor for x. With both gradients 1, f = 0.5 and frequency 1, it is 2 * (1 -
    // 1.875) = -1.75.
    d0 = 2.0f * frequency * (g0 + c.w * (g1 - g0) + c.dw * (g1 * (f - 1.0f) - g0 * f));
}

void Derivatives2(float x, float y, float frequency, float& d0, float& d1)
{
    const Tables& t = NoiseTables();
    const Cell cx = CellOf(x * frequency), cy = CellOf(y * frequency);
    float dx = 0.0f, dy = 0.0f;
    for (int corner = 0; corner < 4; ++corner)
    {
        // Bit 0 steps in x and bit 1 in y, so corner 2 is (0, 1).
        const int ox = corner & 1, oy = corner >> 1;
        // Neighbouring cells compute the same hash for a corner they share, which keeps the noise
        // continuous across the border.
        const uint8_t h = t.perm[t.perm[cx.i + ox] + cy.i + oy];
        const float* g = t.grad2[h & 7];
        const float px = cx.f - float(ox), py = cy.f - float(oy);
        const float n = g[0] * px + g[1] * py;
        // The far corner gets w and the near one 1 - w, so the corner weights sum to 1 and their
        // slopes differ only in sign.
        const float wx = ox ? cx.w : 1.0f - cx.w, wy = oy ? cy.w : 1.0f - cy.w;
        const float dwx = ox ? cx.dw : -cx.dw, dwy = oy ? cy.dw : -cy.dw;
        // Product rule on wx * wy * n: the first term is the change of the weight, the second that
        // of n, whose x slope is g[0].
        dx += dwx * wy * n + wx * wy * g[0];
        dy += wx * dwy * n + wx * wy * g[1];
    }
    d0 = dx * frequency * 1.4142135f;
    d1 = dy * frequency * 1.4142135f;
}

void Derivatives3(float x, float y, float z, float frequency, float& d0, float& d1)
{
    const Tables& t = NoiseTables();
    const Cell cx = CellOf(x * frequency), cy = CellOf(y * frequency), cz = CellOf(z * frequency);
    // Only the x and y derivatives are produced; z enters through the hash, the dot product and
    // the weight.
    float dx = 0.0f, dy = 0.0f;
    for (int corner = 0; corner < 8; ++corner)
    {
        const int ox = corner & 1, oy = (corner >> 1) & 1, oz = corner >> 2;
        const uint8_t h = t.perm[t.perm[t.perm[cx.i + ox] + cy.i + oy] + cz.i + oz];
        const float* g = t.grad3[h & 15];
        const float px = cx.f - float(ox), py = cy.f - float(oy), pz = cz.f - float(oz);
        const float n = g[0] * px + g[1] * py + g[2] * pz;
        const float wx = ox ? cx.w : 1.0f - cx.w, wy = oy ? cy.w : 1.0f - cy.w, wz = oz ? cz.w : 1.0f - cz.w;
        const float dwx = ox ? cx.dw : -cx.dw, dwy = oy ? cy.dw : -cy.dw;
        // The weights wy and wz do not depend on x, so they factor out of the x derivative.
        dx += (dwx * n + wx * g[0]) * wy * wz;
        dy += (dwy * n + wy * g[1]) * wx * wz;
    }
    d0 = dx * frequency;
    d1 = dy * frequency;
}

template <class Sample>
void Fractal(const float* const position[3], const float frequency[4], int octaves, const float octaveScale[4],
             const float octaveMultiplier[4], float out0[4], float out1[4], Sample sample)
{
    for (int k = 0; k < 4; ++k)
    {
        float f = frequency[k], a = 1.0f, sum0 = 0.0f, sum1 = 0.0f, weights = 0.0f;
        // A null y or z array reads as 0, but the x array must be present.
        const float p[3] = {position[0][k], position[1] != nullptr ? position[1][k] : 0.0f,
                            position[2] != nullptr ? position[2][k] : 0.0f};
        for (int o = 0; o < octaves; ++o)
        {
            float d0 = 0.0f, d1 = 0.0f;
            sample(p, f, d0, d1);
            // The sample already includes its octave's frequency, so at equal amplitude the finer
            // octaves have steeper derivatives.
            sum0 += a * d0;
            sum1 += a * d1;
            weights += a;
            f *= octaveScale[k];
            a *= octaveMultiplier[k];
        }
        // Dividing by the summed amplitudes makes an average: two octaves with multiplier 0.5
        // divide by 1.5. Without octaves the sum is 0 and so is the result.
        out0[k] = weights != 0.0f ? sum0 / weights : 0.0f;
        out1[k] = weights != 0.0f ? sum1 / weights : 0.0f;
    }
}
} // namespace

const uint8_t* GetNoisePermutation()
{
    // Points to the doubled table of 512 entries, which lives in static storage and must not be
    // freed.
    return NoiseTables().perm;
}

void NoiseDerivative1D(const float x[4], const float frequency[4], float out0[4], float out1[4])
{
    for (int k = 0; k < 4; ++k)
    {
        Derivative1(x[k], frequency[k], out0[k]);
        // One dimension has a single derivative; the second output is still written, so callers
        // can treat every dimension alike.
        out1[k] = 0.0f;
    }
}

void NoiseDerivatives2D(const float x[4], const float y[4], const float frequency[4], float out0[4], float out1[4])
{
    for (int k = 0; k < 4; ++k)
        Derivatives2(x[k], y[k], frequency[k], out0[k], out1[k]);
}

void NoiseDerivatives3D(const float x[4], const float y[4], const float z[4], const float frequency[4], float out0[4],
                        float out1[4])
{
    for (int k = 0; k < 4; ++k)
        Derivatives3(x[k], y[k], z[k], frequency[k], out0[k], out1[k]);
}

void FractalNoise1D(const float* const position[3], const float frequency[4], int octaves, const float octaveScale[4],
                    const float octaveMultiplier[4], float out0[4], float out1[4])
{
    // Uses position[0] alone, so the other two pointers may be null.
    Fractal(position, frequency, octaves, octaveScale, octaveMultiplier, out0, out1,
            [](const float p[3], float f, float& d0, float& d1)
            {
                Derivative1(p[0], f, d0);
                d1 = 0.0f;
            });
}

void FractalNoise2D(const float* const position[3], const float frequency[4], int octaves, const float octaveScale[4],
                    const float octaveMultiplier[4], float out0[4], float out1[4])
{
    Fractal(position, frequency, octaves, octaveScale, octaveMultiplier, out0, out1,
            [](const float p[3], float f, float& d0, float& d1) { Derivatives2(p[0], p[1], f, d0, d1); });
}

void FractalNoise3D(const float* const position[3], const float frequency[4], int octaves, const float octaveScale[4],
                    const float octaveMultiplier[4], float out0[4], float out1[4])
{
    Fractal(position, frequency, octaves, octaveScale, octaveMultiplier, out0, out1,
            [](const float p[3], float f, float& d0, float& d1) { Derivatives3(p[0], p[1], p[2], f, d0, d1); });
}
