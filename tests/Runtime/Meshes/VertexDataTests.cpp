/*
 * Tests how vertex data is laid out in memory and how its channels are converted. The layout tests
 * resize a block and check strides, offsets and surviving contents. The conversion tests mostly
 * wrap small stack arrays as one-vertex channels, convert between them and look at a single
 * component, while the byte swap and default fill work in place on an owned block.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/Math/Half.h"
#include "Runtime/Meshes/VertexData.h"
#include "tests/support/LogCapture.h"

namespace
{
const uint32_t kPosNormalTangentColorUV = 0x87u | (1u << kShaderChannelTexCoord0);

// T has to match the channel's component type, since the component index is scaled by sizeof(T)
// and the bytes are copied without conversion.
template <class T>
T Read(const VertexData& vd, int channel, uint32_t vertex, int component = 0)
{
    T value;
    std::memcpy(&value, vd.GetChannelPointer(channel) + size_t(vertex) * vd.GetChannelStride(channel) +
                            component * sizeof(T),
                sizeof(T));
    return value;
}
} // namespace

TEST(VertexDataLayout, SkinnedMasksPutColourAndUVInASecondStreamOn16Bytes)
{
    // Odd counts make the alignment visible: 40 * n is then 8 past a multiple of 16. One vertex
    // ends stream 0 at byte 40, stream 1 starts at 48, and the data size is 48 + 12 = 60. An even
    // count would need no padding.
    for (uint32_t n : {1u, 3u, 5u, 7u})
    {
        VertexData vd;
        vd.Resize(n, kPosNormalTangentColorUV, 0, kSkinnedStreamMasks, kDefaultChannelFormats);
        EXPECT_EQ(vd.GetStream(0).stride, 40) << n;
        EXPECT_EQ(vd.GetStream(0).offset, 0u) << n;
        EXPECT_EQ(vd.GetStream(1).stride, 12) << n;
        EXPECT_EQ(vd.GetStream(1).offset, (40 * n + 15) / 16 * 16) << n;
        EXPECT_EQ(vd.GetDataSize(), vd.GetStream(1).offset + 12 * n) << n;
        EXPECT_EQ(vd.GetChannel(kShaderChannelTangent).offset, 24) << n;
        EXPECT_EQ(vd.GetChannel(kShaderChannelTexCoord0).offset, 4) << n;
        // The spare bytes after the data are zero.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(vd.GetDataPtr()[vd.GetDataSize() + i], 0);
    }
}

TEST(VertexDataLayout, AddingANormalKeepsThePositions)
{
    VertexData vd;
    vd.Resize(3, 1u << kShaderChannelVertex, 0, kSingleStreamMasks, kDefaultChannelFormats);
    // Only positions exist here, so the nine floats are tightly packed, three to a vertex. The
    // next resize widens the stride to 24, after which this indexing no longer fits.
    float* p = reinterpret_cast<float*>(vd.GetDataPtr());
    for (int i = 0; i < 9; ++i)
        p[i] = float(i + 1);
    // The mask names only the normal, yet the position stays: the stride becomes 12 + 12. The old
    // positions have to be moved to the new stride, and the added normals start at zero.
    vd.Resize(3, 1u << kShaderChannelNormal, 0, kSingleStreamMasks, kDefaultChannelFormats);
    EXPECT_EQ(vd.GetStream(0).stride, 24);
    EXPECT_EQ(vd.GetChannel(kShaderChannelNormal).offset, 12);
    for (uint32_t v = 0; v < 3; ++v)
    {
        EXPECT_EQ(Read<float>(vd, kShaderChannelVertex, v, 2), float(3 * v + 3));
        EXPECT_EQ(Read<float>(vd, kShaderChannelNormal, v, 0), 0.0f);
    }
    // Resizing to nothing frees the block; growing again gives zeros.
    vd.Resize(0, 0, 0, kSingleStreamMasks, kDefaultChannelFormats);
    EXPECT_EQ(vd.GetDataPtr(), nullptr);
    // The mask is empty again, but the position channel can still be read, so the channels outlive
    // a resize to zero vertices.
    vd.Resize(2, 0, 0, kSingleStreamMasks, kDefaultChannelFormats);
    ASSERT_NE(vd.GetDataPtr(), nullptr);
    EXPECT_EQ(Read<float>(vd, kShaderChannelVertex, 1, 0), 0.0f);
}

// The UV rule is about size in bytes: two halves or one float fill a 4-byte word and pass, while a
// single half takes 2 bytes and does not. Half positions fail even beside a UV that would pass.
TEST(VertexDataLayout, BatchableNeedsFloatPositionsAndWordSizedUVs)
{
    struct Case
    {
        uint8_t positionFormat;
        uint8_t uvFormat, uvDimension;
        bool batchable;
    } cases[] = {
        {kChannelFormatFloat16, kChannelFormatFloat, 2, false},
        {kChannelFormatFloat, kChannelFormatFloat16, 2, true},
        {kChannelFormatFloat, kChannelFormatFloat16, 1, false},
        {kChannelFormatFloat, kChannelFormatFloat, 1, true},
    };
    for (const Case& c : cases)
    {
        VertexChannelFormats formats;
        // The formats type is an array and cannot be assigned, so the defaults are copied as bytes
        // before single channels are replaced.
        std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
        formats[kShaderChannelVertex] = {c.positionFormat, 3};
        formats[kShaderChannelTexCoord0] = {c.uvFormat, c.uvDimension};
        VertexData vd;
        vd.Resize(4, (1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), 0, kSingleStreamMasks, formats);
        EXPECT_EQ(vd.IsBatchableLayout(), c.batchable) << int(c.positionFormat) << " " << int(c.uvDimension);
    }
}

namespace
{
// Converts one component of `channel` from one format to another.
template <class Out, class In>
Out ConvertOne(int channel, uint8_t from, uint8_t fromDimension, In value, uint8_t to, uint8_t toDimension,
               int component = 0)
{
    // All four components hold the same value, so the caller can look at any component that exists
    // in the source and expect the same result.
    In source[4] = {value, value, value, value};
    VertexData src;
    src.WrapExternalChannel(source, 1, channel, ChannelFormat{from, fromDimension});
    Out destination[4];
    // The 0xCD pattern lets a test tell a component that was written as zero from one that was
    // never written.
    std::memset(destination, 0xCD, sizeof(destination));
    VertexData dst;
    dst.WrapExternalChannel(destination, 1, channel, ChannelFormat{to, toDimension});
    VertexData::ConvertChannelsFrom(1, 1u << channel, src, dst);
    // The arrays belong to this function, so both wrappers let go of them before they go out of
    // scope. The result is read from the array itself.
    src.ReleaseExternal();
    dst.ReleaseExternal();
    return destination[component];
}
} // namespace

TEST(VertexDataConversion, ComponentFormatsConvertAsTheTableSays)
{
    // Halfway values round upwards: -0.5 * 127 = -63.5 gives -63 and 63.5 gives 64. Input outside
    // -1..1 is clamped first, so -3 gives -127 and not -128.
    EXPECT_EQ(ConvertOne<int8_t>(kShaderChannelNormal, kChannelFormatFloat, 1, -0.5f, kChannelFormatSNorm8, 1), -63);
    EXPECT_EQ(ConvertOne<int8_t>(kShaderChannelNormal, kChannelFormatFloat, 1, 0.5f, kChannelFormatSNorm8, 1), 64);
    EXPECT_EQ(ConvertOne<int8_t>(kShaderChannelNormal, kChannelFormatFloat, 1, -3.0f, kChannelFormatSNorm8, 1), -127);
    // 0.5 * 255 = 127.5, which rounds up to 128.
    EXPECT_EQ(ConvertOne<uint8_t>(kShaderChannelColor, kChannelFormatFloat, 1, 0.5f, kChannelFormatUNorm8, 1), 128);
    // Going back to float only scales by about 1/127 and does not clamp, so -128 comes out
    // slightly below -1.
    EXPECT_FLOAT_EQ(ConvertOne<float>(kShaderChannelNormal, kChannelFormatSNorm8, 1, int8_t(-128), kChannelFormatFloat, 1),
                    -128 * 0.007874016f);
    // The smallest half denormal is exactly 2^-24; all-ones exponents stay
    // infinite.
    EXPECT_EQ(ConvertOne<float>(kShaderChannelTexCoord0, kChannelFormatFloat16, 1, uint16_t(1), kChannelFormatFloat, 1),
              std::ldexp(1.0f, -24));
    EXPECT_TRUE(std::isinf(
        ConvertOne<float>(kShaderChannelTexCoord0, kChannelFormatFloat16, 1, uint16_t(0x7C00), kChannelFormatFloat, 1)));
    EXPECT_TRUE(std::isnan(
        ConvertOne<float>(kShaderChannelTexCoord0, kChannelFormatFloat16, 1, uint16_t(0x7E00), kChannelFormatFloat, 1)));
}

TEST(VertexDataConversion, MissingComponentsGetWOneOnlyForPositionsInAnotherFormat)
{
    // Position float×3 into half×4: w = half 1.0; plain float copy pads 0.
    EXPECT_EQ((ConvertOne<uint16_t>(kShaderChannelVertex, kChannelFormatFloat, 3, 2.0f, kChannelFormatFloat16, 4, 3)),
              0x3C00);
    EXPECT_EQ((ConvertOne<float>(kShaderChannelVertex, kChannelFormatFloat, 3, 2.0f, kChannelFormatFloat, 4, 3)), 0.0f);
    EXPECT_EQ((ConvertOne<uint16_t>(kShaderChannelNormal, kChannelFormatFloat, 3, 2.0f, kChannelFormatFloat16, 4, 3)),
              0);
    // A missing colour alpha also becomes 0, not opaque.
    EXPECT_EQ((ConvertOne<uint8_t>(kShaderChannelColor, kChannelFormatFloat, 3, 1.0f, kChannelFormatUNorm8, 4, 3)), 0);
}

TEST(VertexDataConversion, UnsupportedPairsLogOnceAndLeaveTheDestination)
{
    // The capture has to exist before the conversion runs. The two-component channel gives one
    // message, so the log is per conversion and not per component.
    LogCapture log;
    EXPECT_EQ((ConvertOne<uint8_t>(kShaderChannelColor, kChannelFormatFloat16, 2, uint16_t(0x3C00),
                                   kChannelFormatUNorm8, 2)),
              0xCD);
    EXPECT_EQ(log.Count("Unsupported conversion of vertex formats"), 1u);
}

TEST(VertexDataConversion, SwapEndiannessReversesOnlyFloatAndHalfComponents)
{
    VertexChannelFormats formats;
    std::memcpy(formats, kDefaultChannelFormats, sizeof(formats));
    formats[kShaderChannelTexCoord0] = {kChannelFormatFloat16, 2};
    VertexData vd;
    const uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);
    // The stride is 12 + 4 + 4 = 20, so two vertices take 40 bytes, and filling them with 0 to 39
    // gives each byte a value of its own that shows where it moved.
    vd.Resize(2, mask, 0, kSingleStreamMasks, formats);
    for (uint32_t i = 0; i < vd.GetDataSize(); ++i)
        vd.GetDataPtr()[i] = uint8_t(i);
    std::vector<uint8_t> before(vd.GetDataPtr(), vd.GetDataPtr() + vd.GetDataSize());
    vd.SwapEndianness();
    const uint8_t* after = vd.GetDataPtr();
    // Vertex 0: position bytes 0..11 by four, colour 12..15 untouched, uv
    // 16..19 by two.
    EXPECT_EQ(after[0], before[3]);
    EXPECT_EQ(after[11], before[8]);
    EXPECT_EQ(after[12], before[12]);
    EXPECT_EQ(after[15], before[15]);
    EXPECT_EQ(after[16], before[17]);
    EXPECT_EQ(after[19], before[18]);
    // Swapping is its own inverse, so a second pass must restore every byte of both vertices.
    vd.SwapEndianness();
    EXPECT_EQ(std::memcmp(vd.GetDataPtr(), before.data(), before.size()), 0);
}

TEST(VertexDataConversion, FillDefaultsMakesColoursWhiteAndTheRestZero)
{
    VertexData vd;
    vd.Resize(3, (1u << kShaderChannelNormal) | (1u << kShaderChannelColor), 0, kSingleStreamMasks,
              kDefaultChannelFormats);
    std::memset(vd.GetDataPtr(), 0x11, vd.GetDataSize());
    // The range covers vertices 1 and 2. Vertex 0 keeps the 0x11 pattern, which shows that the
    // fill starts where it is told to.
    vd.FillDefaults(1, 2, 0xFF);
    EXPECT_EQ(Read<uint32_t>(vd, kShaderChannelColor, 0), 0x11111111u);
    EXPECT_EQ(Read<uint32_t>(vd, kShaderChannelColor, 2), 0xFFFFFFFFu);
    EXPECT_EQ(Read<float>(vd, kShaderChannelNormal, 1, 1), 0.0f);
}
