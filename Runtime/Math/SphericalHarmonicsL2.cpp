/*
 * Accumulates ambient and directional light into spherical harmonics held as 27 floats, nine per
 * colour channel. The adding methods sum into existing values, so call SetZero first on a fresh
 * object.
 */
#include "Runtime/Math/SphericalHarmonicsL2.h"

void SphericalHarmonicsL2::SetZero()
{
    for (float& f : sh)
        f = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

// Ambient light has no direction, so only the constant term of each channel changes: indices 0, 9
// and 18.
void SphericalHarmonicsL2::AddAmbient(float r, float g, float b)
{
    sh[0] += r;
    sh[kCoeffCount] += g;
    sh[2 * kCoeffCount] += b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& d, float r, float g, float b)
{
    // 16*pi/17: the light's irradiance normalisation.
    const float kNormalization = 2.956793f;
    // Folded into the colour once; red 1 thus adds 0.0796 * 2.9568, about 0.235, to sh[0].
    const float colour[3] = {r * kNormalization, g * kNormalization, b * kNormalization};
    const float x = d.x, y = d.y, z = d.z;

    // Basis values times the shader constants, in two groups of four and one.
    const float group0[4] = {0.2820948f * 0.28209478f, (-0.48860252f * y) * -0.32573497f,
                             (0.48860252f * z) * 0.32573497f, (-0.48860252f * x) * -0.32573497f};
    // The paired minus signs cancel, leaving positive multiples of xy, yz and xz.
    const float group1[4] = {(1.0925485f * x * y) * 0.2731371f, (-1.0925485f * y * z) * -0.2731371f,
                             (0.9461747f * (z * z - 0.33333334f)) * 0.07884789f,
                             (-1.0925485f * x * z) * -0.2731371f};
    const float last = (0.54627424f * (x * x - y * y)) * 0.13656855f;

    for (int c = 0; c < 3; ++c)
    {
        float* channel = sh + c * kCoeffCount;
        for (int i = 0; i < 4; ++i)
            channel[i] += group0[i] * colour[c];
        for (int i = 0; i < 4; ++i)
            channel[4 + i] += group1[i] * colour[c];
        channel[8] += last * colour[c];
    }
}

// Exact comparison without tolerance; a NaN coefficient makes an object unequal even to itself.
bool SphericalHarmonicsL2::operator==(const SphericalHarmonicsL2& o) const
{
    for (int i = 0; i < kFloatCount; ++i)
        if (sh[i] != o.sh[i])
            return false;
    return true;
}
