// The human body model tables and the Human block: defaults, masks, the
// degree-of-freedom vectors, transfers, and readers refusing bad indices.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Runtime/AnimationData/Human.h"
#include "Runtime/AnimationData/NameTables.h"
#include "tests/Runtime/AnimationData/BlockRoundTrip.h"
#include "tests/support/LogCapture.h"

using namespace zuzuvoz;
using namespace animtest;

// Checks the body model's lookup functions and then the Human block through its whole life:
// construction, writing, reading back and refusal. The table tests need only plain arrays and
// masks, while most block tests start from MakeHuman, which builds one valid human in an arena the
// caller owns. From there a block is written to bytes, or to an image used in place, and its
// fields are compared after reading. The refusal test spoils one index of that valid human before
// writing, so a null result can be traced to that index.
TEST(HumanBodyModel, TablesAndNames)
{
    EXPECT_EQ(human::TDoFBone(0), 7);
    EXPECT_EQ(human::TDoFBone(6), 12);
    EXPECT_EQ(human::TDoFBone(7), -1);
    EXPECT_EQ(human::TDoFBone(-1), -1);
    EXPECT_STREQ(human::HumanBoneName(0), "Hips");
    EXPECT_STREQ(human::HumanBoneName(23), "Jaw");
    EXPECT_STREQ(human::MuscleName(0), "Spine Front-Back");
    EXPECT_STREQ(human::MuscleName(51), "Right Hand In-Out");
    EXPECT_STREQ(human::FingerName(4), "Little");
    EXPECT_STREQ(human::PhalangeName(1), "Intermediate");
    EXPECT_STREQ(human::FingerDoFName(3), "3 Stretched");
    EXPECT_EQ(human::GoalBoneTable[human::kRightHandGoal][2], human::kRightLowerArm);
}

TEST(HumanBodyModel, DoFVectorsMaskMissingAxes)
{
    float muscles[human::kMuscleCount];
    // Each value is its own index plus 100, so a result names the muscle it came from: 121 is
    // muscle 21. The offset also keeps muscle 0 from looking like an axis with no muscle, which
    // must give 0.
    for (int i = 0; i < human::kMuscleCount; ++i)
        muscles[i] = float(i) + 100;
    float3 hips = human::BoneDoFVector(human::kHips, muscles);
    EXPECT_EQ(hips.x, 0.0f);
    EXPECT_EQ(hips.y, 0.0f);
    EXPECT_EQ(hips.z, 0.0f);
    float3 lowerLeg = human::BoneDoFVector(human::kLeftLowerLeg, muscles);
    EXPECT_EQ(lowerLeg.x, 122.0f); // twist: muscle 22
    EXPECT_EQ(lowerLeg.y, 0.0f);
    EXPECT_EQ(lowerLeg.z, 121.0f);
    // All three axes are filled here, in reverse order of the muscles: z takes 45, y takes 46 and
    // x takes 47.
    float3 upperArm = human::BoneDoFVector(human::kRightUpperArm, muscles);
    EXPECT_EQ(upperArm.x, 147.0f);
    EXPECT_EQ(upperArm.y, 146.0f);
    EXPECT_EQ(upperArm.z, 145.0f);
    // The first phalange uses two of the four values, 1 for z and 2 for y. Phalanges further out
    // have only z, so phalange 2 reads the fourth value.
    const float finger[4] = {1, 2, 3, 4};
    float3 proximal = human::PhalangeDoFVector(0, finger);
    EXPECT_EQ(proximal.x, 0.0f);
    EXPECT_EQ(proximal.y, 2.0f);
    EXPECT_EQ(proximal.z, 1.0f);
    EXPECT_EQ(human::PhalangeDoFVector(2, finger).z, 4.0f);
}

TEST(HumanBodyModel, PoseMaskBits)
{
    HumanPoseMask full = human::FullHumanPoseMask();
    EXPECT_EQ(full.word0, 0xFFFFFFFFu);
    EXPECT_EQ(full.word1, 0xFFFFFFFFu);
    // The mask holds 66 bits: two full words of 32 and the lowest two bits of the third.
    EXPECT_EQ(full.word2, 0x00000003u);
    EXPECT_EQ(human::MaskHasLeftFootGoal(full), 1u);
    EXPECT_EQ(human::MaskHasRightFootGoal(full), 1u);
    HumanPoseMask only54;
    human::SetMaskBit(only54, 54, true);
    // Bit 54 falls in the second word, at 54 - 32 = 22.
    EXPECT_EQ(only54.word1, 1u << 22);
    EXPECT_EQ(human::MaskHasLeftFootGoal(only54), 0u);
    EXPECT_EQ(human::MaskHasRightFootGoal(only54), 1u);
    EXPECT_EQ(human::MaskBit(full, 65), 1u);
    // Bit 66 is the first one past the full mask. It lies in word2 and must read as 0.
    EXPECT_EQ(human::MaskBit(full, 66), 0u);
}

TEST(Human, NewBlockDefaults)
{
    Human h;
    float sum = 0;
    for (float m : h.m_HumanBoneMass)
        sum += m;
    // The masses are fractions of the whole body, so changing one means rebalancing the others to
    // keep the sum at 1.
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
    EXPECT_NEAR(h.m_HumanBoneMass[human::kHips], 0.145455f, 1e-6f);
    EXPECT_NEAR(h.m_HumanBoneMass[human::kChest], 0.290909f, 1e-6f);
    for (int bone : {human::kLeftEye, human::kRightEye, human::kJaw})
        EXPECT_EQ(h.m_HumanBoneMass[bone], 0.0f);
    for (int i = 0; i < human::kBoneCount; ++i)
    {
        // -1 means that no node is mapped. A default of 0 would silently point each bone at the
        // root node.
        EXPECT_EQ(h.m_HumanBoneIndex[i], -1);
        EXPECT_EQ(h.m_ColliderIndex[i], -1);
    }
    EXPECT_EQ(h.m_ArmTwist, 0.5f);
    EXPECT_EQ(h.m_LegTwist, 0.5f);
    EXPECT_EQ(h.m_ArmStretch, 0.05f);
    EXPECT_EQ(h.m_LegStretch, 0.05f);
    EXPECT_EQ(h.m_Scale, 1.0f);
    EXPECT_EQ(h.m_RootX.q.w, 1.0f);
    EXPECT_EQ(h.m_LeftHand.Get(), nullptr);
    EXPECT_FALSE(h.m_HasLeftHand);
    Hand hand;
    for (int32_t i : hand.m_HandBoneIndex)
        EXPECT_EQ(i, -1);
    Handle handle;
    // The field is unsigned, so its unset value is -1 with all bits set, and a signed comparison
    // such as "less than 0" would not find it.
    EXPECT_EQ(handle.m_ParentHumanIndex, 0xFFFFFFFFu);
    EXPECT_EQ(Collider().m_Type, 1u);
}

namespace
{
// Builds a valid human in which the fields checked later differ from their defaults, so a field
// lost in a transfer shows up. All of it lives in the given allocator, which must outlast the
// returned pointer.
Human* MakeHuman(memory::Allocator& a)
{
    Skeleton* skeleton = CreateSkeleton(30, 1, a);
    for (uint32_t i = 0; i < 30; ++i)
    {
        // The nodes form one chain: node 0 gets parent -1 and is the root, and each later node
        // hangs from the one before it.
        skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
        skeleton->m_ID[i] = i * 7;
    }
    // The human gets one handle and two colliders, so handle 0 and collider 1 are the last valid
    // indices.
    Human* h = CreateHuman(skeleton, CreateSkeletonPose(skeleton, a), 1, 2, a);
    // The right hand is left null, so one human covers both a present and a missing hand.
    h->m_LeftHand.Set(CreateHand(a));
    // Entry 14 is the last of a hand's 15 and node 29 the last of the skeleton's 30, so both upper
    // limits are used.
    h->m_LeftHand->m_HandBoneIndex[14] = 29;
    h->m_HasLeftHand = true;
    for (int i = 0; i < human::kBoneCount; ++i)
        h->m_HumanBoneIndex[i] = i;
    h->m_ColliderIndex[3] = 1;
    h->m_Handles[0].m_ParentHumanIndex = 17;
    // 0.75 and 0.125 are exact in binary, so they can be compared with EXPECT_EQ after a round
    // trip.
    h->m_ColliderArray[1].m_MaxLimitZ = 0.75f;
    h->m_FeetSpacing = 0.125f;
    h->m_HasTDoF = true;
    return h;
}
} // namespace

TEST(Human, RoundTripsThroughEveryBackend)
{
    memory::ChainedAllocator arena;
    Human* h = MakeHuman(arena);
    ExpectBlockRoundTrips<Human>(*h,
                                 [](Human& copy, Reader)
                                 {
                                     // A failed ASSERT leaves only this lambda, which is enough to
                                     // keep the lines below from following a null pointer.
                                     ASSERT_NE(copy.m_Skeleton.Get(), nullptr);
                                     EXPECT_EQ(copy.m_Skeleton->m_Count, 30u);
                                     EXPECT_EQ(copy.m_SkeletonPose->m_Count, 30u);
                                     ASSERT_NE(copy.m_LeftHand.Get(), nullptr);
                                     EXPECT_EQ(copy.m_LeftHand->m_HandBoneIndex[14], 29);
                                     // A null hand is read back as a hand of -1 entries.
                                     ASSERT_NE(copy.m_RightHand.Get(), nullptr);
                                     EXPECT_EQ(copy.m_RightHand->m_HandBoneIndex[0], -1);
                                     // The flag stays false although the pointer is now set, so
                                     // the flag and not the pointer tells whether the human has
                                     // this hand.
                                     EXPECT_FALSE(copy.m_HasRightHand);
                                     EXPECT_EQ(copy.m_HumanBoneIndex[23], 23);
                                     EXPECT_EQ(copy.m_ColliderIndex[3], 1);
                                     EXPECT_EQ(copy.m_ColliderArray[1].m_MaxLimitZ, 0.75f);
                                     EXPECT_EQ(copy.m_Handles[0].m_ParentHumanIndex, 17u);
                                     EXPECT_EQ(copy.m_FeetSpacing, 0.125f);
                                     EXPECT_TRUE(copy.m_HasTDoF);
                                 });
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWrite(*h, image);
    // The copy sits at another address, and its pointers are followed with no fixing up. That
    // works only because they are stored as offsets: node 29 must still give 29 * 7 = 203.
    dynamic_array<uint8_t> moved(image);
    const Human& inImage = *reinterpret_cast<const Human*>(moved.data());
    EXPECT_EQ(inImage.m_Skeleton->m_ID[29], 29u * 7);
    // In the image a null hand stays null, with offset 0, unlike in the transferred copies above.
    EXPECT_EQ(inImage.m_RightHand.GetOffset(), 0);
}

TEST(Human, NullHandWritesFifteenMinusOnes)
{
    Human withNull;
    dynamic_array<uint8_t> a = WriteBlock(withNull);
    memory::ChainedAllocator arena;
    Human* withHands = NewBlock<Human>(arena);
    // Only the pointers are set. Setting m_HasLeftHand or m_HasRightHand as well would change the
    // written flags and break the byte comparison.
    withHands->m_LeftHand.Set(CreateHand(arena));
    withHands->m_RightHand.Set(CreateHand(arena));
    dynamic_array<uint8_t> b = WriteBlock(*withHands);
    // The sizes must match before memcmp, which would otherwise read past the shorter array.
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size()));
    // xform, empty skeleton (3 counts), empty pose (1 count), then the left
    // hand: its count 15 and 15 entries -1.
    const size_t hand = 40 + 12 + 4;
    int32_t values[16];
    // The hand starts at byte 40 + 12 + 4 = 56. Copying the bytes out avoids reading integers
    // through a byte pointer.
    std::memcpy(values, a.data() + hand, sizeof values);
    EXPECT_EQ(values[0], 15);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(values[i], -1);
}

namespace
{
// A stored human whose bone index array holds only 20 entries.
struct ShortHuman
{
    OffsetPtr<Skeleton> m_Skeleton;
    int32_t m_HumanBoneIndex[20];
    // The stored type carries the name and field names of the real block, so the converting reader
    // can match the two.
    static const char* GetTypeString() { return "Human"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferOffsetPtr(t, m_Skeleton, "m_Skeleton");
        TransferStaticArray(t, m_HumanBoneIndex, "m_HumanBoneIndex");
    }
};
} // namespace

TEST(Human, ShortStoredStaticArrayKeepsTheRest)
{
    memory::ChainedAllocator arena;
    ShortHuman* stored = NewBlock<ShortHuman>(arena);
    // The skeleton has 30 nodes so that the stored indices up to 19 and the preset ones up to 28
    // all name existing nodes.
    stored->m_Skeleton.Set(CreateSkeleton(30, 0, arena));
    for (uint32_t i = 0; i < 30; ++i)
        stored->m_Skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
    for (int i = 0; i < 20; ++i)
        stored->m_HumanBoneIndex[i] = i;
    dynamic_array<uint8_t> bytes = WriteBlock(*stored);
    TypeTree tree;
    BuildBlockTree(*stored, tree);

    Human* h = NewBlock<Human>(arena);
    // Entries 20 to 23 are set to 25 to 28 before the read, which differ from the default -1 and
    // from any stored value. Finding them afterwards proves that the reader left them alone.
    for (int i = 20; i < 24; ++i)
        h->m_HumanBoneIndex[i] = i + 5;
    MemoryCacheReader cache(bytes);
    ConvertingReadTransfer t(cache, 0, bytes.size(), tree.Root(), 0);
    // The skeleton is allocated during the read, so the allocator must be set before TransferRoot.
    SetTransferAllocator(t, &arena);
    t.TransferRoot(*h, "Human");
    // The 20 indices are the last data stored, so a reader that took 24 of them would run off the
    // end of the bytes.
    EXPECT_FALSE(t.GetCachedReader().IsOutOfBounds());
    t.End();
    EXPECT_EQ(h->m_HumanBoneIndex[19], 19);
    for (int i = 20; i < 24; ++i)
        EXPECT_EQ(h->m_HumanBoneIndex[i], i + 5);
}

TEST(Human, ReadersRefuseIndicesOutOfRange)
{
    struct Case
    {
        const char* what;
        void (*spoil)(Human&);
        const char* message;
    };
    // Most cases sit right at a limit: node 30 of 30, collider 2 of 2, parent bone 24 when the
    // last bone is 23, and -2 where -1 is still allowed. In the skeleton case, parent 9 is an
    // existing node but comes after its child, node 4.
    const Case cases[] = {
        {"bone past the nodes", [](Human& h) { h.m_HumanBoneIndex[5] = 30; },
         "Human: bone 5 (LeftFoot) maps to node 30 of 30"},
        {"bone below -1", [](Human& h) { h.m_HumanBoneIndex[0] = -2; }, "Human: bone 0 (Hips) maps to node -2"},
        {"collider past the array", [](Human& h) { h.m_ColliderIndex[7] = 2; },
         "Human: bone 7 (Spine) has collider 2 of 2"},
        {"hand bone past the nodes", [](Human& h) { h.m_LeftHand->m_HandBoneIndex[3] = 31; },
         "Human: left hand bone 3 maps to node 31 of 30"},
        {"handle parent", [](Human& h) { h.m_Handles[0].m_ParentHumanIndex = 24; },
         "Human: handle 0 has parent bone 24"},
        {"skeleton parent", [](Human& h) { h.m_Skeleton->m_Node[4].m_ParentId = 9; }, "Skeleton: node 4 has parent 9"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        memory::ChainedAllocator arena;
        Human* h = MakeHuman(arena);
        c.spoil(*h);
        // Writing does not check the indices, so the spoilt value reaches the bytes and the reader
        // has to catch it.
        dynamic_array<uint8_t> bytes = WriteBlock(*h);
        TypeTree tree;
        BuildBlockTree(*h, tree);
        for (Reader reader : {kPlain, kConverting})
        {
            // Each reader gets its own capture, so a message logged by the first cannot satisfy
            // the check on the second.
            LogCapture log;
            EXPECT_EQ(ReadBlock<Human>(bytes, &tree, reader, arena), nullptr);
            EXPECT_TRUE(log.Contains(c.message));
        }
    }
}
