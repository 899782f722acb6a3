/*
 * Checks BlobWriter, which appends blocks of structure data to a byte array and links them by
 * offsets counted from the pointer slot itself. The tests drive it by hand, opening a block,
 * writing scalars and pointers into it and popping it, and then read the raw bytes back. That pins
 * down alignment, offset width, byte order and the folding of equal runs. WriteArrayRoot supplies
 * the recurring shape of a count, a pointer and a target block; its caller must already have
 * opened a block with room for the count and the slot.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/Serialize/BlobWrite.h"

namespace
{
// Copies the bytes because the offset need not be aligned for the type. The value is taken in host
// byte order, so this suits output that was not swapped; at + 4 must lie within the output.
int32_t Read32(const dynamic_array<uint8_t>& out, size_t at)
{
    int32_t v;
    std::memcpy(&v, out.data() + at, 4);
    return v;
}
int64_t Read64(const dynamic_array<uint8_t>& out, size_t at)
{
    int64_t v;
    std::memcpy(&v, out.data() + at, 8);
    return v;
}

// A root {int count; pointer to count floats} written the way the animation
// structures do: scalars, a pointer slot rounded to 8, then the target.
void WriteArrayRoot(BlobWriter& w, const std::vector<float>& values, BlobPointerRecord* record)
{
    w.WriteScalar(int32_t(values.size()));
    // The count takes 4 bytes, so without this step a root at 0 would have its slot at 4 and not
    // at 8.
    w.AlignOffset(8);
    w.WritePointer(!values.empty(), record, 4);
    // For an empty vector the pointer above is written as null and no block is opened, which is
    // why PopBlock stands inside the branch.
    if (w.BeginStructure(values.size() * 4, values.data(), 4))
    {
        for (float f : values)
            w.WriteScalar(f);
        w.PopBlock();
    }
}
} // namespace

TEST(BlobWriter, OffsetWidthFollowsThePlatform)
{
    dynamic_array<uint8_t> out;
    struct
    {
        int32_t platform;
        bool wide;
    } cases[] = {{-2, true}, {19, true}, {24, true}, {25, true}, {9, false}, {-1, false}, {20, false}};
    for (auto c : cases)
        EXPECT_EQ(BlobWriter(out, 0, c.platform).HasWideOffsets(), c.wide) << c.platform;
    EXPECT_TRUE(BlobWriter(out, kBlobSwapEndianess, 9).IsSwapped());
}

TEST(BlobWriter, PushBlockAlignsAndZeroFills)
{
    dynamic_array<uint8_t> out;
    // With 20 bytes present, an alignment of 16 puts the new block at 32, and its 8 bytes bring
    // the output to 40. Bytes 20 to 31 are padding and must be zero like the block itself.
    for (int i = 0; i < 20; ++i)
        out.push_back(0xAB);
    BlobWriter w(out, 0, kBlobTargetRunningPlayer);
    EXPECT_TRUE(w.OpenBlockForNext());
    w.PushBlock(8, nullptr, 16);
    EXPECT_FALSE(w.OpenBlockForNext());
    ASSERT_EQ(out.size(), 40u);
    for (size_t i = 20; i < 40; ++i)
        EXPECT_EQ(out[i], 0) << i;
    w.WriteScalar(uint8_t(1));
    // The byte before it leaves the position at 33, which rounds up to 36.
    w.WriteScalar(int32_t(0x01020304)); // aligned to 4 within the output
    EXPECT_EQ(out[32], 1);
    EXPECT_EQ(Read32(out, 36), 0x01020304);
}

TEST(BlobWriter, PointersAreSelfRelative)
{
    dynamic_array<uint8_t> out;
    BlobWriter w(out, 0, kBlobTargetRunningPlayer);
    // The 16 bytes hold the count at 0, padding, and the 8-byte slot at 8. The two floats follow
    // at 16, so the stored offset is 16 - 8 = 8 and the output ends at 24.
    ASSERT_TRUE(w.BeginStructure(16, nullptr, 8));
    BlobPointerRecord record;
    WriteArrayRoot(w, {1.5f, 2.5f}, &record);
    w.PopBlock();
    EXPECT_EQ(record.slot, 8u);
    EXPECT_EQ(record.target, 16u);
    EXPECT_EQ(record.outputLength, 16u);
    EXPECT_EQ(Read64(out, 8), 8);
    float f;
    // Follows the pointer as a reader would: slot 8 plus offset 8 plus 4 gives byte 20, the second
    // float.
    std::memcpy(&f, out.data() + 8 + Read64(out, 8) + 4, 4);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(out.size(), 24u);
}

TEST(BlobWriter, NullPointer)
{
    dynamic_array<uint8_t> out;
    BlobWriter w(out, 0, 9); // 4-byte offsets
    w.PushBlock(16, nullptr, 4);
    BlobPointerRecord record;
    w.WritePointer(false, &record, 4);
    EXPECT_EQ(w.GetCurrentOffset(), 4u);
    EXPECT_EQ(Read32(out, 0), 0);
    EXPECT_EQ(record.slot, 0xfffffu);
    EXPECT_EQ(record.target, 0xfffffu);
    EXPECT_EQ(record.outputLength, 0xfffffu);
    EXPECT_FALSE(w.OpenBlockForNext());
    // Reduction is switched on so that the unchanged size is due to the null record and not to a
    // disabled feature.
    w.SetReduceCopy(true);
    size_t before = out.size();
    w.ReduceCopy(record, 4);
    EXPECT_EQ(out.size(), before);
}

TEST(BlobWriter, SwappedNarrowOffsetIsBigEndian)
{
    dynamic_array<uint8_t> out;
    BlobWriter w(out, kBlobSwapEndianess, 9);
    w.PushBlock(24, nullptr, 4);
    w.WritePointer(true, nullptr, 4); // the target starts at 24: 24 bytes after the slot
    const uint8_t expected[4] = {0x00, 0x00, 0x00, 0x18};
    EXPECT_EQ(std::memcmp(out.data(), expected, 4), 0);
    // The narrow slot fills bytes 0 to 3, so this value lands at 4 with its high byte first.
    w.WriteScalar(uint16_t(0x1234));
    EXPECT_EQ(out[4], 0x12);
    EXPECT_EQ(out[5], 0x34);
}

TEST(BlobWriter, ReduceCopyFoldsEqualArrays)
{
    const std::vector<float> values = {1, 2, 3, 4};
    auto build = [&](bool twice, bool reduce, dynamic_array<uint8_t>& out) {
        BlobWriter w(out, 0, kBlobTargetRunningPlayer);
        w.SetReduceCopy(reduce);
        // Room for two roots of 16 bytes, with slots at 8 and 24. The first array goes to 32 and
        // ends at 48; the second would occupy 48 to 63. Folding cuts it off again and aims the
        // second slot at 32, which leaves offsets of 24 and 8 and a size of 48 in place of 64.
        w.BeginStructure(32, nullptr, 8);
        BlobPointerRecord a, b;
        WriteArrayRoot(w, values, &a);
        w.ReduceCopy(a, 4);
        if (twice)
        {
            WriteArrayRoot(w, values, &b);
            w.ReduceCopy(b, 4);
        }
        w.PopBlock();
    };
    dynamic_array<uint8_t> one, two, unreduced;
    build(false, true, one);
    build(true, true, two);
    build(true, false, unreduced);
    EXPECT_EQ(two.size(), one.size());
    EXPECT_EQ(unreduced.size(), one.size() + 16);
    // Both pointers reach the same floats.
    EXPECT_EQ(8 + Read64(two, 8), 24 + Read64(two, 24));
    float f;
    // Twelve bytes past the shared target is the fourth float.
    std::memcpy(&f, two.data() + 24 + Read64(two, 24) + 12, 4);
    EXPECT_EQ(f, 4.0f);
}

TEST(BlobWriter, ReduceCopyNeverPointsIntoTheCutTail)
{
    // The appended run equals bytes that straddle the data about to be cut:
    // folding there would leave the pointer aimed past the end.
    dynamic_array<uint8_t> out;
    BlobWriter w(out, 0, kBlobTargetRunningPlayer);
    w.SetReduceCopy(true);
    w.PushBlock(8, nullptr, 4);
    BlobPointerRecord r;
    w.WritePointer(true, &r, 4);
    w.PushBlock(8, nullptr, 4);
    // The slot at 0 holds the offset 8, so bytes 4 to 7 are zero, and these eight zeros follow at
    // 8. Bytes 4 to 11 therefore match the new run, but cutting the output at 8 would leave only
    // four of them.
    for (int i = 0; i < 8; ++i)
        w.WriteScalar(uint8_t(0));
    w.PopBlock();
    w.ReduceCopy(r, 4);
    // The slot holds zeros only in its upper half; no earlier run of 8 zero
    // bytes lies wholly before the target, so nothing folds.
    EXPECT_EQ(out.size(), 16u);
    EXPECT_EQ(Read64(out, 0), 8);
}
