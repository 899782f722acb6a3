#pragma once

// Order-2 spherical harmonics, nine coefficients per colour channel,
// channel-major (red 0-8, green 9-17, blue 18-26), stored premultiplied by
// the constants of the polynomial that shaders evaluate. Serialized as
// "SphericalHarmonicsL2" with fields "sh[ 0]" ... "sh[26]".

#include "Runtime/Math/Vector3.h"

struct SphericalHarmonicsL2
{
    enum
    {
        kCoeffCount = 9,
        kFloatCount = 27
    };
    float sh[kFloatCount];

    float& GetCoefficient(int channel, int coefficient) { return sh[channel * kCoeffCount + coefficient]; }
    float GetCoefficient(int channel, int coefficient) const { return sh[channel * kCoeffCount + coefficient]; }

    void SetZero();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    void AddAmbient(float r, float g, float b);
    // Unit direction; the colour carries any intensity.
    void AddDirectionalLight(const Vector3f& direction, float r, float g, float b);

    bool operator==(const SphericalHarmonicsL2& o) const;

    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kNames[i]);
    }
};
