/*
 * Checks how a gradient setting turns a time and a random factor into an 8-bit colour, and how
 * gradients survive being stored. Written turns a value into stream bytes; ReadPlain reads bytes
 * straight back in the current layout, while ReadAsStored also builds a type tree from an older
 * struct so that the converting reader can match its fields. The structs here imitate older stored
 * layouts, and one test builds its bytes by hand in the other byte order. Another runs python3 and
 * needs a writable working directory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/ParticleSystem/Modules/MinMaxGradient.h"
#include "Runtime/ParticleSystem/Modules/ParticleColor.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
// The order matters: the cached writer is bound to the sink before the transfer, and
// CompleteWriting finishes its output before the bytes are returned.
template <class T> dynamic_array<uint8_t> Written(T& value, const char* type)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(value, type);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Both the bytes and the type tree come from the old struct, so the reader knows the stored layout
// while the target asks for its own fields. The same root type name serves both sides.
template <class Old, class T> void ReadAsStored(Old& old, const char* type, T& target)
{
    dynamic_array<uint8_t> bytes = Written(old, type);
    TypeTree tree;
    BuildTypeTreeOf(old, type, tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    transfer.TransferRoot(target, type);
}

template <class T> void ReadPlain(const dynamic_array<uint8_t>& bytes, const char* type, T& target)
{
    MemoryCacheReader source(bytes);
    StreamReadTransfer reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(target, type);
}

// Version 1 layout: both colours are stored as four bytes each. Each channel has its own default
// value, so a swapped channel or a mix-up of minimum and maximum shows in the test.
struct StoredV1
{
    Gradient maxGradient, minGradient;
    ColorRGBA32 minColor = ColorRGBA32(10, 20, 30, 40), maxColor = ColorRGBA32(50, 60, 70, 80);
    int16_t minMaxState = 2;
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(1);
        t.Transfer(maxGradient, "maxGradient");
        t.Transfer(minGradient, "minGradient");
        t.Transfer(minColor, "minColor");
        t.Transfer(maxColor, "maxColor");
        t.Transfer(minMaxState, "minMaxState");
        t.Align();
    }
};

// Version 2 layout with a float colour and no maxColor at all. The red 1.2 and blue -1.0 lie
// outside 0 to 1 on purpose, to exercise the clamp, and the state is negative.
struct StoredV2Float
{
    Gradient maxGradient, minGradient;
    ColorRGBAf minColor = ColorRGBAf(1.2f, 0.5f, -1.0f, 1.0f);
    int16_t minMaxState = -3;
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(maxGradient, "maxGradient");
        t.Transfer(minGradient, "minGradient");
        t.Transfer(minColor, "minColor");
        t.Transfer(minMaxState, "minMaxState");
        t.Align();
    }
};

// Forwards the transfer to the gradient and adds no field of its own, so the written bytes are
// exactly the gradient's 72.
struct OneKeyGradient
{
    Gradient g;
    template <class TF> void Transfer(TF& t) { g.Transfer(t); }
};

// Packs red into the lowest byte: (255, 0, 0, 255) becomes 0xFF0000FF. Alpha is widened to
// unsigned before the shift, because 128 or more shifted by 24 would not fit a signed int.
uint32_t Bytes(ColorRGBA32 c)
{
    return c.r | (c.g << 8) | (c.b << 16) | (uint32_t(c.a) << 24);
}
} // namespace

TEST(MinMaxGradient, EvaluationByState)
{
    MinMaxGradient white;
    for (float t : {0.0f, 0.5f, 1.0f})
        EXPECT_EQ(Bytes(white.Evaluate(t, t)), 0xFFFFFFFFu);

    MinMaxGradient two;
    two.minMaxState = kMinMaxGradientTwoColors;
    two.minColor = ColorRGBA32(0, 0, 0, 0);
    // A factor of 1.0 does not quite reach the maximum colour. The weight is int(1.0 * 255) = 255,
    // and (255 * 255 + 128) / 256 gives 254, hence 0xFE in every channel.
    EXPECT_EQ(Bytes(two.Evaluate(0.3f, 1.0f)), 0xFEFEFEFEu);
    EXPECT_EQ(Bytes(two.Evaluate(0.3f, 0.0f)), 0u);

    // A red-to-blue gradient: random colour takes it at r, whatever the state
    // number past 4.
    MinMaxGradient ramp;
    GradientColorKey keys[2] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    ramp.maxGradient.SetColorKeys(keys, 2);
    ramp.minMaxState = kMinMaxGradientGradient;
    // The first argument is the time here, so this is the colour half way along the ramp. The loop
    // below must find it again through the random factor 0.5, with a time of 0.9 that has to be
    // ignored.
    const ColorRGBA32 atHalf = ramp.Evaluate(0.5f, 0.0f);
    // One colour goes through the gradient's own 8-bit blend.
    EXPECT_EQ(Bytes(ramp.Evaluate(1.0f, 0.0f)), ramp.maxGradient.EvaluateRGBA32(1.0f));
    EXPECT_EQ(Bytes(ramp.Evaluate(0.0f, 0.0f)), 0xFF0000FFu);
    for (uint16_t state : {uint16_t(4), uint16_t(7), uint16_t(0xFFFD)})
    {
        ramp.minMaxState = state;
        EXPECT_EQ(Bytes(ramp.Evaluate(0.9f, 0.5f)), Bytes(atHalf)) << state;
    }
    ramp.minMaxState = kMinMaxGradientTwoGradients;
    // The minimum gradient was left at its default white, so factor 0 gives white.
    EXPECT_EQ(Bytes(ramp.Evaluate(0.0f, 0.0f)), 0xFFFFFFFFu);
    // At factor 1 the blend stops one short of the maximum gradient's red: green goes from 255 to
    // 1, not to 0. The expectation therefore uses LerpColor32 instead of plain red.
    EXPECT_EQ(Bytes(ramp.Evaluate(0.0f, 1.0f)),
              Bytes(LerpColor32(ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 0, 0, 255), 1.0f)));
}

TEST(MinMaxGradient, ColourArithmeticMatchesTheByteFormulas)
{
    // Steps of 5 and 3 both divide 255, so the loops still hit the two ends of the byte range.
    for (int a = 0; a < 256; a += 5)
        for (int b = 0; b < 256; b += 3)
        {
            // Division by 255 with rounding, done in shifts. For 128 * 128, p is 16512, p >> 8 is
            // 64, and 16576 >> 8 is 64. The next check compares the same result with a real
            // division.
            const int p = a * b + 128;
            EXPECT_EQ(MultiplyColor32(ColorRGBA32(a, 0, 0, 0), ColorRGBA32(b, 0, 0, 0)).r, (p + (p >> 8)) >> 8);
            EXPECT_EQ(MultiplyColor32(ColorRGBA32(a, 0, 0, 0), ColorRGBA32(b, 0, 0, 0)).r, int(a * b / 255.0 + 0.5));
            for (float f : {0.0f, 0.25f, 0.5f, 1.0f})
            {
                const int w = int(f * 255.0f);
                // When b is below a the product is negative, and floor rounds it down where
                // integer division would round towards zero. For a = 255, b = 0, w = 255: -64897 /
                // 256 is -253.5, floored to -254, which gives 1.
                const int expected = a + int(std::floor(((b - a) * w + 128) / 256.0));
                EXPECT_EQ(LerpColor32(ColorRGBA32(a, 0, 0, 0), ColorRGBA32(b, 0, 0, 0), f).r, expected);
            }
        }
    EXPECT_EQ(MultiplyColor32(ColorRGBA32(128, 0, 0, 0), ColorRGBA32(128, 0, 0, 0)).r, 64);
    EXPECT_EQ(LerpColor32(ColorRGBA32(0, 0, 0, 0), ColorRGBA32(255, 0, 0, 0), 1.0f).r, 254);
    // A factor that is not a number counts as weight 0, and so does a negative one below: both
    // leave the first colour unchanged.
    EXPECT_EQ(LerpColor32(ColorRGBA32(9, 0, 0, 0), ColorRGBA32(255, 0, 0, 0), std::nanf("")).r, 9);
    EXPECT_EQ(LerpColor32(ColorRGBA32(9, 0, 0, 0), ColorRGBA32(255, 0, 0, 0), -2.0f).r, 9);
}

TEST(MinMaxGradient, WritesFloatColoursAndReadsEveryVersion)
{
    MinMaxGradient value;
    value.minColor = ColorRGBA32(0, 1, 128, 254);
    value.maxColor = ColorRGBA32(255, 3, 77, 200);
    value.minMaxState = 3;
    dynamic_array<uint8_t> bytes = Written(value, "MinMaxGradient");
    // Two gradients of 72 bytes, two colours of four floats, and a 16-bit state padded to four
    // bytes: 180 in all.
    EXPECT_EQ(bytes.size(), 72u + 72u + 16u + 16u + 4u);
    float g = 0;
    // Offset 144 skips both gradients and the further 4 skips red, so this is the green of
    // minColor. Its byte value 1 must be stored as 1/255.
    std::memcpy(&g, bytes.data() + 144 + 4, 4);
    EXPECT_EQ(g, 1.0f / 255.0f);
    MinMaxGradient back;
    ReadPlain(bytes, "MinMaxGradient", back);
    EXPECT_EQ(Bytes(back.minColor), Bytes(value.minColor));
    EXPECT_EQ(Bytes(back.maxColor), Bytes(value.maxColor));
    EXPECT_EQ(back.minMaxState, 3);

    StoredV1 v1;
    MinMaxGradient fromV1;
    ReadAsStored(v1, "MinMaxGradient", fromV1);
    EXPECT_EQ(Bytes(fromV1.minColor), Bytes(ColorRGBA32(10, 20, 30, 40)));
    EXPECT_EQ(Bytes(fromV1.maxColor), Bytes(ColorRGBA32(50, 60, 70, 80)));
    EXPECT_EQ(fromV1.minMaxState, 2);

    StoredV2Float v2;
    MinMaxGradient fromV2;
    // Version 2 data here has no maxColor, so a value set beforehand shows that a missing field
    // leaves the target as it was.
    fromV2.maxColor = ColorRGBA32(1, 2, 3, 4);
    ReadAsStored(v2, "MinMaxGradient", fromV2);
    // 1.2 is clamped to 255, 0.5 * 255 = 127.5 rounds up to 128, and -1.0 is clamped to 0.
    EXPECT_EQ(Bytes(fromV2.minColor), Bytes(ColorRGBA32(255, 128, 0, 255)));
    EXPECT_EQ(Bytes(fromV2.maxColor), Bytes(ColorRGBA32(1, 2, 3, 4)));
    // A stored negative state is a random colour.
    EXPECT_GE(fromV2.minMaxState, uint16_t(kMinMaxGradientRandomColor));
}

TEST(MinMaxGradient, AOneKeyGradientRepairsToAConstant)
{
    // One colour key and no alpha key is too few to blend between. Loading must bring both counts
    // to two, copy key 0 to key 1 with its alpha, and replace the stray time 9 by 65535.
    OneKeyGradient stored;
    stored.g.keys[0] = ColorRGBA32(255, 0, 0, 128);
    stored.g.numColorKeys = 1;
    stored.g.numAlphaKeys = 0;
    stored.g.colorTimes[1] = 9;
    Gradient loaded;
    dynamic_array<uint8_t> bytes = Written(stored, "Gradient");
    EXPECT_EQ(bytes.size(), 72u);
    ReadPlain(bytes, "Gradient", loaded);
    EXPECT_EQ(loaded.numColorKeys, 2);
    EXPECT_EQ(loaded.numAlphaKeys, 2);
    EXPECT_EQ(loaded.colorTimes[0], 0);
    EXPECT_EQ(loaded.colorTimes[1], 65535);
    EXPECT_EQ(loaded.alphaTimes[1], 65535);
    EXPECT_EQ(Bytes(loaded.keys[1]), Bytes(ColorRGBA32(255, 0, 0, 128)));
}

// The stream bytes of a gradient against an independent python3 layout.
TEST(MinMaxGradient, GradientBytesMatchThePythonModel)
{
    // Entries not set below keep their defaults, and the model has to list those too: white in
    // keys 0 and 1, times 0 and 65535, zeros elsewhere.
    Gradient g;
    g.keys[0] = ColorRGBA32(1, 2, 3, 4);
    g.keys[7] = ColorRGBA32(250, 251, 252, 253);
    g.colorTimes[2] = 0x1234;
    g.alphaTimes[3] = 0xBEEF;
    g.mode = 1;
    g.numColorKeys = 3;
    g.numAlphaKeys = 4;
    OneKeyGradient wrapper{g};
    dynamic_array<uint8_t> bytes = Written(wrapper, "Gradient");
    // Layout of the 72 bytes: 32 for eight keys, 16 for the colour times, 16 for the alpha times,
    // 4 for the mode, two count bytes and two of padding. The '<' formats are little-endian, so
    // the comparison expects a little-endian host. The script prints no newline, so the text can
    // be compared as it is.
    const char* script = "import struct,sys\n"
                         "k=[(255,255,255,255)]*8\n"
                         "k[0]=(1,2,3,4); k[1]=(255,255,255,255); k[2:7]=[(0,0,0,0)]*5; k[7]=(250,251,252,253)\n"
                         "ct=[0,65535,0x1234,0,0,0,0,0]; at=[0,65535,0,0xBEEF,0,0,0,0]\n"
                         "b=b''.join(bytes(x) for x in k)+struct.pack('<8H',*ct)+struct.pack('<8H',*at)\n"
                         "b+=struct.pack('<iBB',1,3,4)+b'\\0\\0'\n"
                         "sys.stdout.write(b.hex())\n";
    FILE* f = std::fopen("gradient_model.py", "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script, f);
    std::fclose(f);
    FILE* p = popen("python3 gradient_model.py", "r");
    ASSERT_NE(p, nullptr);
    std::string hex;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), p) != nullptr)
        hex += buffer;
    pclose(p);
    std::remove("gradient_model.py");
    std::string ours;
    char two[3];
    for (uint8_t byte : bytes)
    {
        // Two digits with a leading zero, in lower case, match Python's hex(); the third char of
        // the buffer holds the terminator.
        std::snprintf(two, sizeof(two), "%02x", byte);
        ours += two;
    }
    EXPECT_EQ(ours, hex);
}

// Loaded key times need not ascend; every evaluation still stays in range.
TEST(MinMaxGradient, UnsortedKeyTimesEvaluateSafely)
{
    MinMaxGradient g;
    g.minMaxState = kMinMaxGradientTwoGradients;
    // The times are reversed, so the first key sits at the end and the second at the start.
    g.maxGradient.colorTimes[0] = 65535;
    g.maxGradient.colorTimes[1] = 0;
    g.maxGradient.keys[1] = ColorRGBA32(9, 9, 9, 9);
    for (float t : {-1.0f, 0.0f, 0.3f, 0.99f, 1.0f, 2.0f})
    {
        // The first key's colour, with no weight towards the second.
        EXPECT_EQ(g.Evaluate(t, 1.0f).r, 255) << t;
        // The remainder by 256 picks red from the low byte of the packed colour. The second key's
        // red of 9 would show up clearly against 255.
        EXPECT_EQ(ColorRGBA32(0, 0, 0, 0).r + EvaluateGradientAt(g.maxGradient, t) % 256, 255u) << t;
    }
}

// Each field of a gradient is built with meta flag 1; its keys are packed
// colours of version 2 with one "rgba" word.
TEST(MinMaxGradient, GradientTypeTreeHasVersionTwoKeysAndFlaggedFields)
{
    Gradient g;
    TypeTree tree;
    BuildTypeTreeOf(g, "Gradient", tree, 0);
    std::vector<std::string> names;
    // Walks only the direct children of the root; a key's own child is looked at inside the loop.
    for (TypeTreeIterator field = tree.Root().FirstChild(); field; field = field.NextSibling())
    {
        names.push_back(field.Name());
        EXPECT_EQ(field.Node().metaFlags & 1u, 1u) << field.Name();
        if (std::string(field.TypeName()) == "ColorRGBA")
        {
            EXPECT_EQ(field.Node().version, 2) << field.Name();
            TypeTreeIterator rgba = field.FirstChild();
            ASSERT_TRUE(rgba);
            EXPECT_STREQ(rgba.Name(), "rgba");
            EXPECT_STREQ(rgba.TypeName(), "unsigned int");
            EXPECT_FALSE(rgba.NextSibling());
        }
    }
    // Eight keys, eight colour times, eight alpha times, the mode and two counts make 27. The keys
    // fill 0 to 7, so the first colour time is at index 8.
    ASSERT_EQ(names.size(), 27u);
    EXPECT_EQ(names[0], "key0");
    EXPECT_EQ(names[8], "ctime0");
    EXPECT_EQ(names[26], "m_NumAlphaKeys");
}

// A gradient stored in the other byte order: the times, mode and counts are
// swapped words, the keys' four bytes stand in r, g, b, a order all the same.
TEST(MinMaxGradient, SwappedReadsKeepTheKeysByteOrder)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // Writes the high byte first, the reverse of a little-endian host: 1000 goes out as 03 E8.
    auto put16 = [&](uint16_t v) {
        bytes.push_back(uint8_t(v >> 8));
        bytes.push_back(uint8_t(v));
    };
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        for (uint8_t b : {uint8_t(10 * i + 1), uint8_t(10 * i + 2), uint8_t(10 * i + 3), uint8_t(10 * i + 4)})
            bytes.push_back(b);
    // Index 2 is the last of the three keys in use and ends at 65535. Later entries are filler,
    // yet alpha time 3 is still checked, since unused slots must be swapped and kept too.
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        put16(uint16_t(i == 2 ? 65535 : 1000 * i));
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        put16(uint16_t(i == 2 ? 65535 : 300 * i));
    // The mode takes four bytes with the high one first; the two counts are single bytes that no
    // swap can change.
    for (uint8_t b : {0, 0, 0, 1, 3, 3, 0, 0}) // mode 1, three keys each, padding
        bytes.push_back(b);
    ASSERT_EQ(bytes.size(), 72u);

    auto check = [](const Gradient& g, const char* how) {
        SCOPED_TRACE(how);
        for (int i = 0; i < Gradient::kMaxKeys; ++i)
        {
            EXPECT_EQ(g.keys[i].r, 10 * i + 1) << i;
            EXPECT_EQ(g.keys[i].a, 10 * i + 4) << i;
        }
        EXPECT_EQ(g.colorTimes[1], 1000);
        EXPECT_EQ(g.alphaTimes[3], 900);
        EXPECT_EQ(g.mode, 1);
        EXPECT_EQ(g.numColorKeys, 3);
        EXPECT_EQ(g.numAlphaKeys, 3);
    };
    {
        Gradient g;
        MemoryCacheReader source(bytes);
        SwappedStreamReadTransfer reader(kSwapEndianess);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        reader.TransferRoot(g, "Gradient");
        check(g, "swapped stream");
    }
    {
        // The tree describes the current layout, so byte order is the only difference the
        // converting reader has to deal with.
        Gradient g, current;
        TypeTree tree;
        BuildTypeTreeOf(current, "Gradient", tree, 0);
        MemoryCacheReader source(bytes);
        ConvertingReadTransfer reader(source, 0, bytes.size(), tree.Root(), kSwapEndianess);
        reader.TransferRoot(g, "Gradient");
        check(g, "converting, swapped");
    }
    // The native read of the same key bytes gives the same colours.
    Gradient native;
    // Read without swapping, the times and the mode come out scrambled, so only a key is compared.
    // Key 5 was written as 10 * 5 + 1 to 10 * 5 + 4.
    ReadPlain(bytes, "Gradient", native);
    EXPECT_EQ(Bytes(native.keys[5]), Bytes(ColorRGBA32(51, 52, 53, 54)));
}
