#pragma once

// Gradient noise in one, two and three dimensions that returns the
// derivatives of the field (no finite differences needed), and its fractal
// sums over octaves. Four points per call; pure functions over constant
// tables.

#include <cstdint>

// The improved-noise permutation, stored twice (512 entries).
const uint8_t* GetNoisePermutation();

// out0 = 2 · frequency · dN/dX; out1 = 0.
void NoiseDerivative1D(const float x[4], const float frequency[4], float out0[4], float out1[4]);
// The partial derivatives in X and Y times frequency · √2.
void NoiseDerivatives2D(const float x[4], const float y[4], const float frequency[4], float out0[4], float out1[4]);
// The partial derivatives in X and Y times frequency.
void NoiseDerivatives3D(const float x[4], const float y[4], const float z[4], const float frequency[4], float out0[4],
                        float out1[4]);

// Σ a_k N(position, f_k) / Σ a_k with a_0 = 1, f_0 = frequency, each octave
// scaling f by octaveScale and a by octaveMultiplier. position[0] is read by
// all three, position[1] from two dimensions, position[2] from three.
void FractalNoise1D(const float* const position[3], const float frequency[4], int octaves, const float octaveScale[4],
                    const float octaveMultiplier[4], float out0[4], float out1[4]);
void FractalNoise2D(const float* const position[3], const float frequency[4], int octaves, const float octaveScale[4],
                    const float octaveMultiplier[4], float out0[4], float out1[4]);
void FractalNoise3D(const float* const position[3], const float frequency[4], int octaves, const float octaveScale[4],
                    const float octaveMultiplier[4], float out0[4], float out1[4]);

// The names the noise jobs know them by.
inline void FractalNoiseDerivatives1D(const float* const position[3], const float frequency[4], int octaves,
                                      const float octaveScale[4], const float octaveMultiplier[4], float out0[4],
                                      float out1[4])
{
    FractalNoise1D(position, frequency, octaves, octaveScale, octaveMultiplier, out0, out1);
}
inline void FractalNoiseDerivatives2D(const float* const position[3], const float frequency[4], int octaves,
                                      const float octaveScale[4], const float octaveMultiplier[4], float out0[4],
                                      float out1[4])
{
    FractalNoise2D(position, frequency, octaves, octaveScale, octaveMultiplier, out0, out1);
}
inline void FractalNoiseDerivatives3D(const float* const position[3], const float frequency[4], int octaves,
                                      const float octaveScale[4], const float octaveMultiplier[4], float out0[4],
                                      float out1[4])
{
    FractalNoise3D(position, frequency, octaves, octaveScale, octaveMultiplier, out0, out1);
}
