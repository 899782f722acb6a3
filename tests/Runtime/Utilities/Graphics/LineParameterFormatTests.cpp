/*
 * Tests how line parameters are stored and read back, how their limits are enforced and how strip
 * vertices are counted. ReadConverting writes one object to memory, describes its layout in a type
 * tree and reads the bytes through that tree into another object, which lets an old layout be read
 * into the current class. Version 1 held two widths and two colours; reading it must produce a
 * multiplier with a curve, and a gradient. A current record must pass through without that
 * conversion.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/LineParameters.h"

namespace
{
// The fields of a version-1 record: two widths and two packed colours.
struct LineParametersVersion1
{
    float startWidth = 1, endWidth = 1;
    ColorRGBA32 startColor{255, 255, 255, 255}, endColor{255, 255, 255, 255};
    int32_t corners = 0;
    // The stored record carries the name of the class it is read into, not that of this struct.
    static const char* GetTypeString() { return "LineParameters"; }
    template <class TF> void Transfer(TF& t)
    {
        // The version is what tells the reader to convert.
        t.SetVersion(1);
        t.Transfer(startWidth, "startWidth");
        t.Transfer(endWidth, "endWidth");
        t.Transfer(startColor, "m_StartColor");
        t.Transfer(endColor, "m_EndColor");
        // Not part of the conversion: the field is matched by name and read directly.
        t.Transfer(corners, "numCornerVertices");
    }
};

template <class Stored, class Target>
void ReadConverting(Stored& stored, Target& target)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(stored, Stored::GetTypeString());
    // Must come before the bytes are read, because the cached writer may still hold data that has
    // not reached the array, and bytes.size() is used below.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    // The tree describes the stored type, not the target, because it has to match what lies in the
    // bytes.
    BuildTypeTreeOf(stored, Stored::GetTypeString(), tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    transfer.TransferRoot(target, Target::GetTypeString());
}

// Holds the one reference Create returns and releases it on every way out, including the early
// return of a failed ASSERT.
struct Owned
{
    LineParameters* p = LineParameters::Create(kMemRenderer);
    ~Owned() { p->Release(kMemRenderer); }
};
} // namespace

TEST(LineParametersFormat, Version1WidthsBecomeMultiplierAndCurve)
{
    struct Case
    {
        // Widths above 1 move into the multiplier and the keys are divided by it: 4 and 2 give
        // multiplier 4 with keys 4 / 4 = 1 and 2 / 4 = 0.5. Widths of 0.5 and 0.25 keep multiplier
        // 1 and become the keys unchanged.
        float start, end, multiplier, key0, key1;
    } cases[] = {
        {0.5f, 0.25f, 1, 0.5f, 0.25f},
        {4, 2, 4, 1, 0.5f},
        {1, 1, 1, 1, 1}, // exactly 1 is not "greater than 1"
        {0, 0, 1, 0, 0},
    };
    for (const Case& c : cases)
    {
        LineParametersVersion1 old;
        old.startWidth = c.start;
        old.endWidth = c.end;
        old.corners = 3;
        Owned owned;
        // This extra key must be gone afterwards: the conversion replaces the curve instead of
        // adding to it, so exactly two keys remain.
        owned.p->widthCurve.AddKey(Keyframe(0.5f, 9.0f));
        ReadConverting(old, *owned.p);
        const LineParameters& p = *owned.p;
        EXPECT_EQ(p.widthMultiplier, c.multiplier) << c.start;
        ASSERT_EQ(p.widthCurve.keys.size(), 2u);
        EXPECT_EQ(p.widthCurve.keys[0].time, 0.0f);
        EXPECT_EQ(p.widthCurve.keys[0].value, c.key0);
        EXPECT_EQ(p.widthCurve.keys[1].time, 1.0f);
        EXPECT_EQ(p.widthCurve.keys[1].value, c.key1);
        EXPECT_EQ(p.widthCurve.keys[1].inSlope, 0.0f);
        EXPECT_EQ(p.numCornerVertices, 3); // the fields of both versions are still read
    }
}

TEST(LineParametersFormat, Version1ColoursBecomeTwoKeyGradient)
{
    LineParametersVersion1 old;
    old.startColor = ColorRGBA32(255, 0, 0, 255); // opaque red
    old.endColor = ColorRGBA32(0, 0, 255, 0);     // transparent blue
    Owned owned;
    ReadConverting(old, *owned.p);
    const Gradient& g = owned.p->colorGradient;
    // Entry i: colour key i's rgb, alpha key i's alpha.
    EXPECT_EQ(g.keys[0], ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(g.keys[1], ColorRGBA32(0, 0, 255, 0));
    // Key times are 16-bit, with 0 as the start of the gradient and 65535 as its end.
    EXPECT_EQ(g.colorTimes[1], 65535);
    EXPECT_EQ(g.alphaTimes[0], 0);
    EXPECT_EQ(g.numColorKeys, 2);
    EXPECT_EQ(g.numAlphaKeys, 2);
}

TEST(LineParametersFormat, CurrentVersionRoundTripsThroughTheTypeTree)
{
    Owned written;
    // All four values differ from the defaults, so a field that was not carried over would show.
    written.p->widthMultiplier = 3;
    written.p->numCapVertices = 5;
    written.p->alignment = 1;
    written.p->textureMode = 1;
    Owned read;
    ReadConverting(*written.p, *read.p);
    EXPECT_EQ(read.p->widthMultiplier, 3.0f);
    EXPECT_EQ(read.p->numCapVertices, 5);
    EXPECT_EQ(read.p->alignment, 1);
    EXPECT_EQ(read.p->textureMode, 1);
    // A new curve has one key. Two would mean that the version-1 conversion had run on a current
    // record.
    ASSERT_EQ(read.p->widthCurve.keys.size(), 1u); // no version-1 conversion
}

TEST(LineParametersFormat, ConsistencyCheckClampsTheLimits)
{
    // The multiplier may not go below 0, and the corner and cap counts are held to 0 to 90. The
    // last row sits on the limits and must come back unchanged.
    struct Case
    {
        float multiplier;
        int corners, caps;
        float wantMultiplier;
        int wantCorners, wantCaps;
    } cases[] = {
        {-1, -3, 200, 0, 0, 90},
        {std::numeric_limits<float>::quiet_NaN(), 120, -1, 0, 90, 0},
        {0.5f, 90, 0, 0.5f, 90, 0},
    };
    for (const Case& c : cases)
    {
        Owned owned;
        owned.p->widthMultiplier = c.multiplier;
        owned.p->numCornerVertices = c.corners;
        owned.p->numCapVertices = c.caps;
        // NaN fails every ordered comparison, so a plain "less than 0" test would let it through;
        // here it has to end as 0.
        owned.p->CheckConsistency();
        EXPECT_EQ(owned.p->widthMultiplier, c.wantMultiplier);
        EXPECT_EQ(owned.p->numCornerVertices, c.wantCorners);
        EXPECT_EQ(owned.p->numCapVertices, c.wantCaps);
    }
}

TEST(LineParametersFormat, StripVertexCount)
{
    // Two vertices for each point, two for each corner vertex at each inner point, and with caps 8
    // + 4 x caps more. For {3, 4, 2} that is 6 + 8 + 16 = 30. Fewer than two points give 0
    // whatever the other counts are.
    struct Case
    {
        int points, corners, caps;
        uint32_t vertices;
    } cases[] = {
        {2, 5, 0, 4},       // no inner corner
        {3, 2, 1, 22},      // 6 + 4 + 12
        {3, 4, 0, 14},      // 2 x (3 + 4)
        {3, 4, 2, 30},      // 14 + 16
        {3, -2, 0, 6},      // negative corners count as none
        {1, 4, 2, 0},       // no strip
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineParameters::StripVertexCount(c.points, c.corners, c.caps), c.vertices)
            << c.points << " " << c.corners << " " << c.caps;
}
