/*
 * Tests the Avatar asset: the numbering of human bone and muscle names, its serialized form, and
 * the link between a human skeleton and the avatar's own. WriteAvatar makes the bytes, and
 * ReadAvatar feeds them to one of four readers, plain or converting, in either byte order. The
 * type tree comes from the avatar itself and serves both to swap the bytes and to guide the
 * converting readers. The last test skips serialization and plugs small skeletons straight into
 * the avatar's block.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AvatarAsset.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tools/datawriter/SerializedFileWriter.h"

namespace
{
// The two swapped readers expect bytes that SwapObjectDataByTree has turned first; the other two
// take them as written.
enum AvatarReader
{
    kPlain,
    kSwapped,
    kConverting,
    kConvertingSwapped,
};

// The avatar is not const because writing one without a block gives it an empty one, which the
// tests rely on.
dynamic_array<uint8_t> WriteAvatar(Avatar& avatar)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    avatar.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Returns false when the reader ran out of bounds, so a damaged count shows up as a result. The
// tree matters to the converting readers alone; the first two branches do not look at it.
bool ReadAvatar(Avatar& avatar, const dynamic_array<uint8_t>& bytes, TypeTree& tree, AvatarReader reader)
{
    MemoryCacheReader cache(bytes);
    if (reader == kPlain)
    {
        StreamReadTransfer t(0);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        avatar.VirtualRedirectTransfer(t);
        return !t.GetCachedReader().IsOutOfBounds();
    }
    if (reader == kSwapped)
    {
        SwappedStreamReadTransfer t(kSwapEndianess);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        avatar.VirtualRedirectTransfer(t);
        return !t.GetCachedReader().IsOutOfBounds();
    }
    ConvertingReadTransfer t(cache, 0, bytes.size(), tree.Root(),
                             reader == kConvertingSwapped ? uint32_t(kSwapEndianess) : 0u);
    avatar.VirtualRedirectTransfer(t);
    return !t.GetCachedReader().IsOutOfBounds();
}

class AvatarAssetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Avatar::RegisterClass();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
};

TEST_F(AvatarAssetTest, HumanBonesAndMusclesAreNumberedFromTheirPieces)
{
    // Each hand has five fingers of three bones, 15 in all, so the left hand covers 24 to 38 and
    // the right one 39 to 53. The entries test both ends of each run.
    const std::pair<int, const char*> bones[] = {{0, "Hips"},
                                                 {23, "Jaw"},
                                                 {24, "Left Thumb Proximal"},
                                                 {38, "Left Little Distal"},
                                                 {39, "Right Thumb Proximal"},
                                                 {53, "Right Little Distal"}};
    for (const auto& [index, name] : bones)
        EXPECT_STREQ(GetHumanBoneName(index), name) << index;
    // A finger has four muscles, which makes 20 a hand: the left hand starts at 52, the right at
    // 72 and the last is 91.
    const std::pair<int, const char*> muscles[] = {{0, "Spine Front-Back"},
                                                   {51, "Right Hand In-Out"},
                                                   {52, "Left Thumb 1 Stretched"},
                                                   {53, "Left Thumb Spread"},
                                                   {72, "Right Thumb 1 Stretched"},
                                                   {91, "Right Little 3 Stretched"}};
    for (const auto& [index, name] : muscles)
        EXPECT_STREQ(GetHumanMuscleName(index), name) << index;
    // The counts are the first indices past the end, and an index outside the range yields null
    // instead of a name.
    EXPECT_EQ(GetHumanBoneName(kHumanBoneNameCount), nullptr);
    EXPECT_EQ(GetHumanMuscleName(kHumanMuscleNameCount), nullptr);
    EXPECT_EQ(GetHumanMuscleName(-1), nullptr);
}

TEST_F(AvatarAssetTest, RoundTripsThroughEveryReaderAndKeepsTheFirstOfTwoHashes)
{
    Avatar* avatar = NewTestObject<Avatar>();
    avatar->SetName("Fighter");
    // Added in the order 5, 3 so that the ascending order in the bytes comes from the table and
    // not from the insertion.
    avatar->GetTOS()[5] = "Hips";
    avatar->GetTOS()[3] = "Root";
    const dynamic_array<uint8_t> bytes = WriteAvatar(*avatar);
    ASSERT_NE(avatar->GetAsset(), nullptr); // a write gives it an empty block
    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        avatar->VirtualRedirectTransfer(t);
    }
    // The swap works in place, so it gets a copy, and the tree tells it how wide each value is.
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    for (AvatarReader reader : {kPlain, kSwapped, kConverting, kConvertingSwapped})
    {
        SCOPED_TRACE(int(reader));
        Avatar* copy = NewTestObject<Avatar>();
        // The read must replace the table and not add to it; were this entry kept, the size would
        // be 3.
        copy->GetTOS()[99] = "stale";
        const bool swaps = reader == kSwapped || reader == kConvertingSwapped;
        ASSERT_TRUE(ReadAvatar(*copy, swaps ? swapped : bytes, tree, reader));
        EXPECT_STREQ(copy->GetName(), "Fighter");
        ASSERT_EQ(copy->GetTOS().size(), 2u);
        EXPECT_EQ(copy->GetTOS()[3], "Root");
        EXPECT_EQ(copy->GetTOS()[5], "Hips");
        EXPECT_EQ(copy->GetAsset()->m_RootMotionBoneIndex, -1);
        zuzuvoz::AvatarConstant* first = copy->GetAsset();
        ASSERT_TRUE(ReadAvatar(*copy, swaps ? swapped : bytes, tree, reader));
        EXPECT_EQ(copy->GetAsset(), first); // the second read reuses the block
        // Writing the copy again has to give the original bytes exactly, which covers fields that
        // are not compared one by one.
        const dynamic_array<uint8_t> again = WriteAvatar(*copy);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(0, std::memcmp(again.data(), bytes.data(), bytes.size()));
    }

    // Written in ascending hash order: entries (3, "Root"), (5, "Hips"), 12
    // bytes each at the end. Make the second one's hash 3 as well.
    dynamic_array<uint8_t> doubled(bytes);
    // The last entry is a 4-byte hash, a 4-byte length and the four letters of "Hips", which need
    // no padding.
    const size_t secondHash = doubled.size() - 12;
    uint32_t hash;
    std::memcpy(&hash, &doubled[secondHash], 4);
    // Confirms that the offset really hits the hash before it is overwritten.
    ASSERT_EQ(hash, 5u);
    hash = 3;
    std::memcpy(&doubled[secondHash], &hash, 4);
    Avatar* copy = NewTestObject<Avatar>();
    ASSERT_TRUE(ReadAvatar(*copy, doubled, tree, kPlain));
    // Two entries now carry hash 3, and "Root" comes first, so "Hips" is dropped.
    ASSERT_EQ(copy->GetTOS().size(), 1u);
    EXPECT_EQ(copy->GetTOS()[3], "Root");
}

TEST_F(AvatarAssetTest, ACountBeyondTheBytesLeftFailsTheReadAndLeavesNoBlock)
{
    Avatar* avatar = NewTestObject<Avatar>();
    avatar->SetName("Fighter");
    dynamic_array<uint8_t> bytes = WriteAvatar(*avatar);
    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        avatar->VirtualRedirectTransfer(t);
    }
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    // The name (4 + 7 + 1), the size, then the skeleton's node count.
    const size_t countAt = 12 + 4;
    uint32_t count = 1;
    std::memcpy(&count, &bytes[countAt], 4);
    // A count of zero shows that the offset is right, since an empty block has no nodes.
    ASSERT_EQ(count, 0u);
    // About 268 million nodes, far more than the bytes left could hold, so the reader has to
    // reject the count before relying on it.
    count = 0x10000000u;
    std::memcpy(&bytes[countAt], &count, 4);
    // The same count in the other byte order, highest byte first, for the two swapped readers.
    const uint8_t turned[4] = {0x10, 0, 0, 0};
    std::memcpy(&swapped[countAt], turned, 4);
    LogCapture log;
    for (AvatarReader reader : {kPlain, kSwapped, kConverting, kConvertingSwapped})
    {
        SCOPED_TRACE(int(reader));
        Avatar* copy = NewTestObject<Avatar>();
        const bool swaps = reader == kSwapped || reader == kConvertingSwapped;
        EXPECT_FALSE(ReadAvatar(*copy, swaps ? swapped : bytes, tree, reader));
        // A failed read leaves the avatar without a block, and IsHuman has to cope with that.
        EXPECT_EQ(copy->GetAsset(), nullptr);
        EXPECT_FALSE(copy->IsHuman());
    }
    // The log spans all four reads, so this asks for the message at least once and not from each
    // reader.
    EXPECT_TRUE(log.Contains("corrupted"));
}

// A human with its skeleton (node ids given) beside an avatar skeleton.
struct HumanFixture
{
    // Each list may hold at most eight ids, the size of the arrays. The skeletons point into the
    // fixture itself, so it must not be copied or moved, and must outlive any block that refers to
    // it.
    HumanFixture(std::initializer_list<uint32_t> humanIds, std::initializer_list<uint32_t> avatarIds)
    {
        humanSkeleton.m_Count = uint32_t(humanIds.size());
        std::copy(humanIds.begin(), humanIds.end(), humanNodeIds);
        humanSkeleton.m_ID = humanNodeIds;
        avatarSkeleton.m_Count = uint32_t(avatarIds.size());
        std::copy(avatarIds.begin(), avatarIds.end(), avatarNodeIds);
        avatarSkeleton.m_ID = avatarNodeIds;
        human.m_Skeleton = &humanSkeleton;
    }
    zuzuvoz::Human human;
    zuzuvoz::Skeleton humanSkeleton;
    zuzuvoz::Skeleton avatarSkeleton;
    uint32_t humanNodeIds[8] = {};
    uint32_t avatarNodeIds[8] = {};
};

TEST_F(AvatarAssetTest, HumanAndIndexRepair)
{
    Avatar* avatar = NewTestObject<Avatar>();
    EXPECT_FALSE(avatar->IsHuman());
    WriteAvatar(*avatar);
    zuzuvoz::AvatarConstant* constant = avatar->GetAsset();
    ASSERT_NE(constant, nullptr);
    EXPECT_FALSE(avatar->IsHuman());

    // A human whose skeleton has no nodes does not count as human, and the repair leaves its index
    // list empty.
    HumanFixture empty({}, {1});
    constant->m_Human = &empty.human;
    EXPECT_FALSE(avatar->IsHuman());
    avatar->RepairHumanSkeletonIndices();
    EXPECT_EQ(constant->m_HumanSkeletonIndexCount, 0u);

    HumanFixture fixture({7, 9}, {9, 5, 7});
    constant->m_Human = &fixture.human;
    constant->m_AvatarSkeleton = &fixture.avatarSkeleton;
    EXPECT_TRUE(avatar->IsHuman());
    // The consistency check runs the repair, as the count goes from 0 to 2. Each human node is
    // looked up by id among the avatar's nodes {9, 5, 7}: 7 is at 2 and 9 is at 0.
    avatar->CheckConsistency();
    ASSERT_EQ(constant->m_HumanSkeletonIndexCount, 2u);
    const int32_t* indices = constant->m_HumanSkeletonIndexArray.Get();
    EXPECT_EQ(indices[0], 2);
    EXPECT_EQ(indices[1], 0);
    // A matching length stays as it is.
    avatar->RepairHumanSkeletonIndices();
    // The same pointer shows that the array was not built again.
    EXPECT_EQ(constant->m_HumanSkeletonIndexArray.Get(), indices);
    // The fixtures live on this test's stack while the avatar lasts until TearDown, so its block
    // must let go of them first. The index array and its count are cleared together to stay in
    // step.
    constant->m_Human = nullptr;
    constant->m_AvatarSkeleton = nullptr;
    constant->m_HumanSkeletonIndexArray = nullptr;
    constant->m_HumanSkeletonIndexCount = 0;
}
} // namespace
