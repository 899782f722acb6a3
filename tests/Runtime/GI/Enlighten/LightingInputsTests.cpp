/*
 * Checks the functions that reduce environment, material and light settings to hashes, pick lights
 * by mask, keep a sorted set of ids, and turn sky cube faces into linear floats. They work on
 * plain structs, so no scene is needed. The hash tests start from equal inputs, change one thing,
 * and expect the hash to move or to stay. Several rest on quantising to thousandths, which hides
 * tiny changes. The face tests write into a caller's buffer and also check what must stay
 * untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Runtime/GI/Enlighten/LightingInputs.h"

namespace
{
// Builds the expected hash by hand. Values are accumulated into the hash, so the mode has to go in
// before the version.
Hash128 ModeAndVersionOnly(int32_t mode)
{
    Hash128 hash;
    HashValueInto(hash, mode);
    HashValueInto(hash, kEnvironmentHashVersion);
    return hash;
}

LightHashInputs LightAt(int32_t type, float x, float y, float z)
{
    LightHashInputs light;
    light.type = type;
    // Steps of 5 hit elements 0, 5, 10 and 15, the diagonal of the 4x4 matrix. The translation
    // then goes into 12 to 14.
    for (int i = 0; i < 4; ++i)
        light.lightToWorld[i * 5] = 1.0f;
    light.lightToWorld[12] = x;
    light.lightToWorld[13] = y;
    light.lightToWorld[14] = z;
    return light;
}
} // namespace

TEST(GIColourAndQuantisation, ConversionsAndRounding)
{
    // 0.04 lies on the straight part of the sRGB curve and is divided by 12.92, while 0.5 lies on
    // the power part. Above 1 the expected curve is a plain power of 2.2, so 2 gives about 4.59.
    EXPECT_FLOAT_EQ(GammaToLinearGI(0.04f), 0.04f / 12.92f);
    EXPECT_NEAR(GammaToLinearGI(0.5f), 0.2140f, 5e-5f);
    EXPECT_EQ(GammaToLinearGI(1.0f), 1.0f);
    EXPECT_NEAR(GammaToLinearGI(2.0f), std::pow(2.0f, 2.2f), 1e-5f);
    EXPECT_EQ(LinearToGammaGI(-1.0f), 0.0f);
    EXPECT_NEAR(LinearToGammaGI(GammaToLinearGI(0.5f)), 0.5f, 1e-5f);
    // The cases fit x * 1000 + 0.5 cut towards zero. 0.1235 gives 124, and -0.0016 gives -1.6 +
    // 0.5 = -1.1, which is cut to -1 and not rounded to -2.
    const std::pair<float, int32_t> cases[] = {{0.1231f, 123}, {0.1234f, 123}, {0.1235f, 124}, {-0.0004f, 0},
                                               {-0.0016f, -1}, {1.0f, 1000}};
    for (auto [x, q] : cases)
        EXPECT_EQ(QuantizeGI(x), q) << x;
}

TEST(GIEnvironmentHash, FieldsThatCountDependOnTheMode)
{
    EnvironmentHashInputs a;
    a.skyColor = {0.2f, 0.3f, 0.4f, 1};
    a.equatorColor = {0.5f, 0.5f, 0.5f, 1};
    a.groundColor = {0.1f, 0.1f, 0.1f, 1};
    EnvironmentHashInputs b = a;
    b.equatorColor = {0.0f, 0.0f, 1.0f, 1};

    // The inputs differ only in the equator colour, which counts in mode 1. In mode 0 with a
    // skybox the same difference is ignored, but the ambient intensity counts.
    a.ambientMode = b.ambientMode = 1;
    EXPECT_NE(ComputeEnvironmentHash(a), ComputeEnvironmentHash(b));

    a.ambientMode = b.ambientMode = 0;
    a.hasSkybox = b.hasSkybox = true;
    a.skyboxHash = b.skyboxHash = ComputeSkyboxEnvironmentHash(Hash128(), 0, 0, -1);
    EXPECT_EQ(ComputeEnvironmentHash(a), ComputeEnvironmentHash(b));
    b.ambientIntensity = 2.0f;
    EXPECT_NE(ComputeEnvironmentHash(a), ComputeEnvironmentHash(b));

    // A black sky without a skybox hashes only the mode and the version.
    EnvironmentHashInputs black;
    // The red equator shows that this colour has no say in modes 0 and 3.
    black.equatorColor = {1, 0, 0, 1};
    for (int32_t mode : {0, 3})
    {
        black.ambientMode = mode;
        EXPECT_EQ(ComputeEnvironmentHash(black), ModeAndVersionOnly(mode)) << mode;
    }
    // The mode is still 3 from the loop's last round, so only the faint blue in the sky separates
    // the two hashes.
    black.skyColor = {0, 0, 0.01f, 1};
    EXPECT_NE(ComputeEnvironmentHash(black), ModeAndVersionOnly(3));
}

TEST(GIEnvironmentHash, SunDirectionsThatQuantiseAlikeHashAlike)
{
    Hash128 material;
    material.bytes[3] = 9;
    // 0.1231 and 0.1234 both quantise to 123, while 0.1236 below becomes 124.
    EXPECT_EQ(ComputeSkyboxEnvironmentHash(material, 0.1231f, 0.5f, -0.8f),
              ComputeSkyboxEnvironmentHash(material, 0.1234f, 0.5f, -0.8f));
    EXPECT_NE(ComputeSkyboxEnvironmentHash(material, 0.1231f, 0.5f, -0.8f),
              ComputeSkyboxEnvironmentHash(material, 0.1236f, 0.5f, -0.8f));
    EXPECT_NE(ComputeSkyboxEnvironmentHash(material, 0, 0, -1), ComputeSkyboxEnvironmentHash(Hash128(), 0, 0, -1));
}

TEST(GIMaterialHash, OrderFreeTexturesIgnoredKeywordsCount)
{
    MaterialHashInputs a;
    a.texEnvs = {{"_MainTex", {1, 1}, {0, 0}}};
    a.floats = {{"_Glossiness", 0.5f}, {"_Metallic", 0.0f}};
    a.colors = {{"_Color", {1, 0.5f, 0.25f, 1}}, {"_EmissionColor", {0, 0, 0, 1}}};
    a.lightmapFlags = 2;
    a.shaderKeywords = "_EMISSION";
    MaterialHashInputs b = a;
    // Only the order of the entries changes, so the hash must not depend on the order in which
    // properties are listed.
    std::swap(b.floats[0], b.floats[1]);
    std::swap(b.colors[0], b.colors[1]);
    EXPECT_EQ(ComputeMaterialHash(a), ComputeMaterialHash(b));

    b.shaderKeywords = "";
    EXPECT_NE(ComputeMaterialHash(a), ComputeMaterialHash(b));
    // Starting again from a gives each mismatch a single cause.
    b = a;
    b.texEnvs[0].offset[1] = 0.5f;
    EXPECT_NE(ComputeMaterialHash(a), ComputeMaterialHash(b));
    b = a;
    b.lightmapFlags = 3;
    EXPECT_NE(ComputeMaterialHash(a), ComputeMaterialHash(b));
    // A value moved to another property name is another material.
    b = a;
    // Now _Metallic holds 0.5 and _Glossiness 0. The names and the values are the same sets as
    // before, so only their pairing can change the hash.
    b.floats[0].name = "_Metallic";
    b.floats[1].name = "_Glossiness";
    EXPECT_NE(ComputeMaterialHash(a), ComputeMaterialHash(b));
    // Even empty inputs hash to something other than zero, which keeps them apart from the zero
    // hash of a null material.
    EXPECT_FALSE(ComputeMaterialHash(MaterialHashInputs()).IsZero());
}

TEST(GILightHash, DirectionalPositionIsIgnoredOthersCount)
{
    EXPECT_EQ(ComputeLightHash(LightAt(kGILightDirectional, 0, 0, 0)),
              ComputeLightHash(LightAt(kGILightDirectional, 5, -3, 2)));
    EXPECT_NE(ComputeLightHash(LightAt(kGILightPoint, 0, 0, 0)), ComputeLightHash(LightAt(kGILightPoint, 5, -3, 2)));
    // Below the quantisation step a move is no change.
    EXPECT_EQ(ComputeLightHash(LightAt(kGILightPoint, 1.0f, 0, 0)),
              ComputeLightHash(LightAt(kGILightPoint, 1.0002f, 0, 0)));

    LightHashInputs base = LightAt(kGILightSpot, 1, 2, 3);
    const Hash128 baseHash = ComputeLightHash(base);
    // Each copy differs from the base in one field, so each field is shown to count by itself.
    // This needs defaults that differ from the values set below.
    LightHashInputs changed[6] = {base, base, base, base, base, base};
    changed[0].range = 11;
    changed[1].spotAngle = 45;
    changed[2].color.g = 0.9f;
    changed[3].intensity = 2;
    changed[4].bounceIntensity = 0.5f;
    changed[5].shadowType = 2;
    for (const LightHashInputs& light : changed)
        EXPECT_NE(ComputeLightHash(light), baseHash);
}

TEST(GILightGathering, KindMustLieInsideTheMask)
{
    struct Case
    {
        int32_t type, lightmapping, mask;
        bool selected;
    };
    // The cases fit a test that all bits of the light's kind are in the mask. An area light counts
    // as 2 even with lightmapping 4; the others use their lightmapping value. Kind 0 has no bits,
    // so it fits even mask 0.
    const Case cases[] = {
        {kGILightArea, 4, 2, true},  {kGILightArea, 4, 6, true},  {kGILightArea, 4, 4, false},
        {kGILightPoint, 4, 4, true}, {kGILightPoint, 0, 4, true}, {kGILightPoint, 2, 4, false},
        {kGILightPoint, 0, 0, true}, {kGILightSpot, 4, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsGILightSelected(c.type, c.lightmapping, c.mask), c.selected)
            << c.type << " " << c.lightmapping << " " << c.mask;
}

TEST(GISortedIdSet, HashIsOfSortedUniqueKeysAndCachedUntilMarked)
{
    struct Entry
    {
        Hash128 key;
        int value;
    };
    // Keys order by the high byte first and then the low one, so (1, 1) < (1, 9) < (2, 0).
    auto key = [](uint8_t high, uint8_t low) {
        Hash128 h;
        h.bytes[7] = high; // the first word's top byte
        h.bytes[8] = low;
        return h;
    };
    SortedIdSet<Entry> empty;
    EXPECT_TRUE(GetSortedIdSetHash(empty).IsZero());

    SortedIdSet<Entry> a;
    a.Add({key(2, 0), 1});
    a.Add({key(1, 9), 2});
    // Repeats the first key with another value. The set must end with three entries, and since b
    // holds other values, its equal hash shows that only keys are hashed.
    a.Add({key(2, 0), 3});
    a.Add({key(1, 1), 4});
    SortedIdSet<Entry> b;
    b.Add({key(1, 1), 0});
    b.Add({key(2, 0), 0});
    b.Add({key(1, 9), 0});
    EXPECT_EQ(GetSortedIdSetHash(a), GetSortedIdSetHash(b));
    ASSERT_EQ(a.entries.size(), 3u);
    EXPECT_EQ(a.entries[0].key, key(1, 1));
    EXPECT_EQ(a.entries[2].key, key(2, 0));

    Hash128 expected;
    // The earlier hash call has already sorted b's entries in place, so this loop visits the keys
    // in the order they were hashed.
    for (const Entry& e : b.entries)
        HashBytesInto(expected, e.key.bytes, 16);
    EXPECT_EQ(GetSortedIdSetHash(b), expected);

    // Without the mark the stored hash stands, whatever the entries.
    a.hashChanged = false;
    Hash128 stored = a.hash;
    // Pushed straight into the vector and not through Add, so hashChanged stays false.
    a.entries.push_back({key(9, 9), 0});
    EXPECT_EQ(GetSortedIdSetHash(a), stored);
}

TEST(GIEnvironmentFace, ConvertsFloatAndByteFacesIntoTheirBlock)
{
    const int size = 1;
    // Six faces of one texel with four floats each, so face f starts at f * 4. The -1 marks floats
    // that no conversion has written.
    std::vector<float> texels(6 * 4, -1.0f);
    EnvironmentFaceBuffer buffer{texels.data(), size, 1.0f};

    // The source order is alpha, red, green, blue and the result is red, green, blue, alpha. The
    // source alpha of 0.3 is dropped and 1 is written.
    const float argb[4] = {0.3f, 0.5f, 0.25f, 1.0f};
    EnvironmentFaceImage image{kEnvironmentFaceARGBFloat, size, sizeof(argb), argb};
    ConvertEnvironmentFace(buffer, image, 2, true);
    EXPECT_NEAR(texels[8], 0.2140f, 5e-5f);
    EXPECT_NEAR(texels[9], 0.0509f, 5e-5f);
    EXPECT_EQ(texels[10], 1.0f);
    EXPECT_EQ(texels[11], 1.0f);
    EXPECT_EQ(texels[4], -1.0f); // other faces untouched
    EXPECT_EQ(texels[12], -1.0f);

    // Without the gamma flag a linear read-back of 0.5 at intensity 1 stays 0.5.
    ConvertEnvironmentFace(buffer, image, 0, false);
    EXPECT_NEAR(texels[0], 0.5f, 1e-5f);

    const uint8_t bytes[4] = {255, 128, 0, 255};
    EnvironmentFaceImage byteImage{kEnvironmentFaceARGB32, size, 4, bytes};
    // Intensity scales the colour before the gamma conversion: 128 * 0.5 / 255 is about 0.251, and
    // only that is made linear.
    buffer.intensity = 0.5f;
    ConvertEnvironmentFace(buffer, byteImage, 5, true);
    EXPECT_NEAR(texels[20], GammaToLinearGI(128 * (0.5f / 255.0f)), 1e-6f);
    EXPECT_EQ(texels[21], 0.0f);
    EXPECT_NEAR(texels[22], GammaToLinearGI(0.5f), 1e-6f);

    // Another format, or a face outside the cube: nothing written.
    std::vector<float> before = texels;
    EnvironmentFaceImage other{4, size, 4, bytes};
    ConvertEnvironmentFace(buffer, other, 1, true);
    // Faces run from 0 to 5. Face 6 would start at float 24, just past the end of the buffer.
    ConvertEnvironmentFace(buffer, byteImage, 6, true);
    EXPECT_EQ(texels, before);
}

TEST(GIEnvironmentFace, RowsFollowTheImageStride)
{
    const int size = 2;
    std::vector<float> texels(size * size * 6 * 4, 0.0f);
    EnvironmentFaceBuffer buffer{texels.data(), size, 1.0f};
    // Rows of two texels padded to 12 bytes.
    const uint8_t rows[24] = {0, 255, 0, 0, 0, 0, 255, 0, 9, 9, 9, 9, 0, 0, 0, 255, 0, 51, 51, 51, 9, 9, 9, 9};
    EnvironmentFaceImage image{kEnvironmentFaceARGB32, size, 12, rows};
    ConvertEnvironmentFace(buffer, image, 0, true);
    EXPECT_EQ(texels[0], 1.0f);  // texel (0, 0) red
    EXPECT_EQ(texels[5], 1.0f);  // texel (1, 0) green
    EXPECT_EQ(texels[10], 1.0f); // texel (0, 1) blue
    EXPECT_NEAR(texels[12], GammaToLinearGI(51 * (1.0f / 255.0f)), 1e-6f);
}
