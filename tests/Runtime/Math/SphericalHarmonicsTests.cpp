/*
 * Checks the 27 second-order coefficients, stored as three runs of nine: red from index 0, green
 * from 9, blue from 18. Lights are added to a zeroed set and compared with products written out
 * from the basis functions, then the sums, the weighted sums and the names passed to a transfer
 * visitor are checked. SetZero comes before the lights because they accumulate onto what is
 * already there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Math/SphericalHarmonicsL2.h"

TEST(SphericalHarmonics, AmbientTouchesBandZero)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddAmbient(1, 2, 3);
    for (int i = 0; i < 27; ++i)
        EXPECT_EQ(sh.sh[i], i == 0 ? 1.0f : i == 9 ? 2.0f : i == 18 ? 3.0f : 0.0f) << i;
}

TEST(SphericalHarmonics, DirectionalLightAlongZ)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddDirectionalLight(Vector3f(0, 0, 1), 1, 0, 0);
    for (int i = 0; i < 27; ++i)
    {
        // With x = y = 0 the surviving red terms are the constant, z and z^2 - 1/3, at indices 0,
        // 2 and 6. Green and blue stay zero because their intensities are.
        if (i != 0 && i != 2 && i != 6)
        {
            EXPECT_EQ(sh.sh[i], 0.0f) << i;
        }
    }
    const float c = 2.956793f;
    EXPECT_EQ(sh.sh[0], 0.2820948f * 0.28209478f * c);
    EXPECT_EQ(sh.sh[2], 0.48860252f * 0.32573497f * c);
    // At z = 1 the last factor is 1 - 1/3 = 2/3.
    EXPECT_NEAR(sh.sh[6], c * 0.9461747f * 0.07884789f * (2.0f / 3.0f), 1e-7f);
}

TEST(SphericalHarmonics, DirectionalLightMatchesBasisFormula)
{
    // Net factors written from the real basis: y, z, x, xy, yz, (z^2 - 1/3), xz, x^2 - y^2.
    Vector3f d = Normalize(Vector3f(0.3f, -0.5f, 0.8f));
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    // Green alone is lit, so a mix-up of channels would show as a nonzero value in channel 0 or 2.
    sh.AddDirectionalLight(d, 0.0f, 2.0f, 0.0f);
    const float c = 2.956793f * 2.0f;
    const float expected[9] = {0.2820948f * 0.28209478f,
                               0.48860252f * 0.32573497f * d.y,
                               0.48860252f * 0.32573497f * d.z,
                               0.48860252f * 0.32573497f * d.x,
                               1.0925485f * 0.2731371f * d.x * d.y,
                               1.0925485f * 0.2731371f * d.y * d.z,
                               0.9461747f * 0.07884789f * (d.z * d.z - 1.0f / 3.0f),
                               1.0925485f * 0.2731371f * d.x * d.z,
                               0.54627424f * 0.13656855f * (d.x * d.x - d.y * d.y)};
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_NEAR(sh.GetCoefficient(1, i), expected[i] * c, 1e-6f) << i;
        EXPECT_EQ(sh.GetCoefficient(0, i), 0.0f);
        EXPECT_EQ(sh.GetCoefficient(2, i), 0.0f);
    }
}

TEST(SphericalHarmonics, AddAndWeighted)
{
    SphericalHarmonicsL2 a, b;
    for (int i = 0; i < 27; ++i)
    {
        a.sh[i] = float(i);
        b.sh[i] = 1.0f;
    }
    SphericalHarmonicsL2 copy = a;
    copy.AddWeighted(b, 0.0f);
    EXPECT_TRUE(copy == a);
    copy.AddWeighted(b, 2.0f);
    // 5 + 2 * 1 = 7; the unweighted Add below then brings the last entry to 26 + 2 + 1 = 29.
    EXPECT_EQ(copy.sh[5], 7.0f);
    copy.Add(b);
    EXPECT_EQ(copy.sh[26], 29.0f);
}

TEST(SphericalHarmonics, TransferNames)
{
    struct Names
    {
        std::vector<std::string> names;
        // Storing std::string copies the text, so the check does not depend on how long the caller
        // keeps its name buffer.
        void Transfer(float&, const char* name) { names.push_back(name); }
    } t;
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.Transfer(t);
    ASSERT_EQ(t.names.size(), 27u);
    // One-digit indices are padded with a space to two places, and the padding is part of the
    // name.
    EXPECT_EQ(t.names[0], "sh[ 0]");
    EXPECT_EQ(t.names[9], "sh[ 9]");
    EXPECT_EQ(t.names[10], "sh[10]");
    EXPECT_EQ(t.names[26], "sh[26]");
}
