// Avatar constant transfers with the upgrade of older stored versions, the
// index arrays checked on load, and avatar memory images.

#include <gtest/gtest.h>

#include <cstring>

#include "BlockRoundTrip.h"
#include "Runtime/AnimationData/Avatar.h"
#include "tests/support/LogCapture.h"

using namespace zuzuvoz;
using namespace animtest;

namespace
{
// Builds a single chain: node 0 has parent -1 and each later node hangs from the one before it.
// Ids run upward from firstId, so two skeletons given the same firstId share ids node by node. The
// one axes entry carries a length of 2.5 so that a copy can be checked for it.
Skeleton* ModelSkeleton(memory::Allocator& a, uint32_t n, uint32_t firstId)
{
    Skeleton* s = CreateSkeleton(n, 1, a);
    for (uint32_t i = 0; i < n; ++i)
    {
        s->m_Node[i].m_ParentId = int32_t(i) - 1;
        s->m_ID[i] = firstId + i;
    }
    s->m_AxesArray[0].m_Length = 2.5f;
    return s;
}

// Older stored forms: version 1 names the model skeleton "m_Skeleton";
// version 2 has no reverse index array.
struct AvatarV1
{
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    int32_t m_RootMotionBoneIndex = -1;
    // Returns the current type's name, so that the old block is taken as an earlier version of
    // AvatarConstant and not as some other type.
    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        // Stamps the stored version that the reader uses to choose the upgrade. Without it the
        // block would not be treated as version 1.
        t.SetVersion(1);
        TransferOffsetPtr(t, m_Skeleton, "m_Skeleton");
        TransferOffsetPtr(t, m_SkeletonPose, "m_SkeletonPose");
        TransferBlockField(t, m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    }
};

// Holds just the fields from which the reverse index array can be built: the two skeletons and the
// forward map between them.
struct AvatarV2
{
    OffsetPtr<Skeleton> m_AvatarSkeleton;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    static const char* GetTypeString() { return "AvatarConstant"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        TransferOffsetPtr(t, m_AvatarSkeleton, "m_AvatarSkeleton");
        TransferOffsetPtr(t, m_Human, "m_Human");
        // The count and the pointer travel together as one array field, so the count must match
        // the allocated length before writing.
        TransferBlockArray(t, m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
    }
};

// Writes the old form, describes its layout with a type tree built from that same form, and reads
// the bytes back as the current type. The converting reader is needed because the two layouts
// differ. The result lives in the caller's arena and is valid only as long as that is.
template <class Old> AvatarConstant* ReadOld(Old& old, memory::ChainedAllocator& arena)
{
    dynamic_array<uint8_t> bytes = WriteBlock(old);
    TypeTree tree;
    BuildBlockTree(old, tree);
    return ReadBlock<AvatarConstant>(bytes, &tree, kConverting, arena);
}
} // namespace

TEST(AvatarConstant, VersionOneGetsTheRootMotionSkeleton)
{
    // Has to run before the version 1 blocks are read, since those use older field names. The
    // version 2 test does without it because its field names are the current ones.
    RegisterAvatarConstantRenames();
    // -1 means no root-motion bone and must leave the root-motion parts null, while 2 is a valid
    // node of the 4-node skeleton and must have them built.
    for (int32_t bone : {-1, 2})
    {
        memory::ChainedAllocator source;
        AvatarV1 old;
        old.m_Skeleton.Set(ModelSkeleton(source, 4, 50));
        old.m_SkeletonPose.Set(CreateSkeletonPose(old.m_Skeleton.Get(), source));
        for (uint32_t i = 0; i < 4; ++i)
            old.m_SkeletonPose->m_X[i].t = float3(float(i), 1, 2);
        old.m_RootMotionBoneIndex = bone;
        memory::ChainedAllocator arena;
        AvatarConstant* a = ReadOld(old, arena);
        ASSERT_NE(a, nullptr) << bone;
        // The older names fill the current fields.
        ASSERT_TRUE(a->m_AvatarSkeleton) << bone;
        // Ids start at 50, so node 3 carries 53. Each pose entry stores its own index in x, which
        // makes a wrong or shifted copy visible.
        EXPECT_EQ(a->m_AvatarSkeleton->m_ID[3], 53u);
        EXPECT_EQ(a->m_AvatarSkeletonPose->m_X[2].t.x, 2.0f);
        if (bone == -1)
        {
            EXPECT_TRUE(a->m_RootMotionSkeleton.IsNull());
            EXPECT_TRUE(a->m_RootMotionSkeletonPose.IsNull());
            EXPECT_EQ(a->m_RootMotionSkeletonIndexCount, 0u);
            continue;
        }
        ASSERT_TRUE(a->m_RootMotionSkeleton);
        // The upgrade makes a second skeleton instead of pointing at the avatar's. The checks
        // below confirm that ids, parents, axes and pose came across.
        EXPECT_NE(a->m_RootMotionSkeleton.Get(), a->m_AvatarSkeleton.Get());
        EXPECT_EQ(a->m_RootMotionSkeleton->m_Count, 4u);
        EXPECT_EQ(a->m_RootMotionSkeleton->m_ID[1], 51u);
        EXPECT_EQ(a->m_RootMotionSkeleton->m_Node[3].m_ParentId, 2);
        EXPECT_EQ(a->m_RootMotionSkeleton->m_AxesArray[0].m_Length, 2.5f);
        EXPECT_EQ(a->m_RootMotionSkeletonPose->m_X[3].t.x, 3.0f);
        ASSERT_EQ(a->m_RootMotionSkeletonIndexCount, 4u);
        // The copy keeps every node in the same order, so its index array is simply 0, 1, 2, 3.
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(a->m_RootMotionSkeletonIndexArray[i], i);
    }
}

TEST(AvatarConstant, VersionTwoGetsTheReverseIndexArray)
{
    memory::ChainedAllocator source;
    AvatarV2 old;
    old.m_AvatarSkeleton.Set(ModelSkeleton(source, 5, 10));
    Human* human = NewBlock<Human>(source);
    human->m_Skeleton.Set(ModelSkeleton(source, 3, 10));
    old.m_Human.Set(human);
    old.m_HumanSkeletonIndexCount = 3;
    old.m_HumanSkeletonIndexArray.Set(NewBlockArray<int32_t>(3, source));
    // Human node 0 maps to model node 4, node 1 to nothing and node 2 to model node 1. Turned
    // round, entry 4 holds 0, entry 1 holds 2, and the three model nodes without a human node hold
    // -1.
    const int32_t map[3] = {4, -1, 1};
    std::memcpy(old.m_HumanSkeletonIndexArray.Get(), map, sizeof map);
    memory::ChainedAllocator arena;
    AvatarConstant* a = ReadOld(old, arena);
    ASSERT_NE(a, nullptr);
    // The reverse array has one entry per model node, 5 here, not one per human node.
    ASSERT_EQ(a->m_HumanSkeletonReverseIndexCount, 5u);
    const int32_t expected[5] = {-1, 2, -1, -1, 0};
    for (int j = 0; j < 5; ++j)
        EXPECT_EQ(a->m_HumanSkeletonReverseIndexArray[j], expected[j]) << j;
}

TEST(AvatarConstant, CurrentVersionReadAsIsAndIndicesChecked)
{
    memory::ChainedAllocator source;
    AvatarConstant* avatar = NewBlock<AvatarConstant>(source);
    avatar->m_AvatarSkeleton.Set(ModelSkeleton(source, 3, 1));
    avatar->m_AvatarSkeletonPose.Set(CreateSkeletonPose(avatar->m_AvatarSkeleton.Get(), source));
    avatar->m_DefaultPose.Set(CreateSkeletonPose(avatar->m_AvatarSkeleton.Get(), source));
    Human* human = NewBlock<Human>(source);
    human->m_Skeleton.Set(ModelSkeleton(source, 2, 1));
    avatar->m_Human.Set(human);
    avatar->m_HumanSkeletonIndexCount = 2;
    avatar->m_HumanSkeletonIndexArray.Set(NewBlockArray<int32_t>(2, source));
    avatar->m_HumanSkeletonIndexArray[0] = 0;
    avatar->m_HumanSkeletonIndexArray[1] = 2;
    // A reverse array unlike what the upgrade would build: kept as stored.
    avatar->m_HumanSkeletonReverseIndexCount = 3;
    avatar->m_HumanSkeletonReverseIndexArray.Set(NewBlockArray<int32_t>(3, source));
    // For the map {0, 2} the upgrade would give {0, -1, 1}. Storing -1 throughout therefore tells
    // a kept array from a rebuilt one.
    for (int j = 0; j < 3; ++j)
        avatar->m_HumanSkeletonReverseIndexArray[j] = -1;
    avatar->m_RootMotionBoneIndex = 1;
    avatar->m_RootMotionBoneX.t = float3(4, 5, 6);
    ExpectBlockRoundTrips<AvatarConstant>(*avatar, [](AvatarConstant& copy, Reader) {
        EXPECT_EQ(copy.m_HumanSkeletonReverseIndexArray[0], -1);
        EXPECT_EQ(copy.m_RootMotionBoneIndex, 1);
        EXPECT_EQ(copy.m_RootMotionBoneX.t.z, 6.0f);
        EXPECT_EQ(copy.m_RootMotionSkeleton->m_Count, 0u); // no upgrade: the empty block as stored
    });

    struct Case
    {
        const char* what;
        // Damages one value in a copy of the valid avatar. The lambdas capture nothing, so they
        // convert to a plain function pointer.
        void (*spoil)(AvatarConstant&);
    };
    // The first two indices are set to the first value out of range: 3 for a model of 3 nodes and
    // 2 for a human of 2. The last case keeps the array but makes its count disagree with the
    // human's node count.
    const Case cases[] = {
        {"human index past the model", [](AvatarConstant& a) { a.m_HumanSkeletonIndexArray[1] = 3; }},
        {"reverse index past the human", [](AvatarConstant& a) { a.m_HumanSkeletonReverseIndexArray[2] = 2; }},
        {"root-motion bone past the model", [](AvatarConstant& a) { a.m_RootMotionBoneIndex = 9; }},
        {"human index count unlike the human", [](AvatarConstant& a) { a.m_HumanSkeletonIndexCount = 1; }},
    };
    for (const Case& c : cases)
    {
        memory::ChainedAllocator scratch;
        dynamic_array<uint8_t> image(kMemTempAlloc);
        // Each case works on a fresh image, so the damage from one case never reaches the next or
        // the source avatar.
        BlobWrite(*avatar, image);
        AvatarConstant& spoilt = *reinterpret_cast<AvatarConstant*>(image.data());
        c.spoil(spoilt);
        dynamic_array<uint8_t> bytes = WriteBlock(spoilt);
        TypeTree tree;
        BuildBlockTree(spoilt, tree);
        // Must exist before the reads below, so that the message they log is captured.
        LogCapture log;
        // Both readers have to refuse the block by returning null, so the index check cannot
        // belong to the converting path alone.
        for (Reader reader : {kPlain, kConverting})
        {
            memory::ChainedAllocator arena;
            EXPECT_EQ(ReadBlock<AvatarConstant>(bytes, &tree, reader, arena), nullptr) << c.what;
        }
        EXPECT_TRUE(log.Contains("AvatarConstant:")) << c.what;
    }
}

TEST(AvatarMemory, ImageWorksAtAnotherAlignedAddress)
{
    AvatarMemory memory;
    memory.m_AvatarX.t = float3(1, 2, 3);
    memory.m_RightFootX.q = float4(0, 1, 0, 0);
    memory.m_Pivot = float4(7, 8, 9, 0);
    memory.m_PivotWeight = 0.25f;
    memory.m_SkeletonPoseOutputReady = true;
    // The image is just the struct itself, with no data trailing behind it, and its size is a
    // multiple of 16, so images laid end to end stay aligned.
    EXPECT_EQ(BlobSize<AvatarMemory>(), sizeof(AvatarMemory));
    EXPECT_EQ(sizeof(AvatarMemory) % 16, 0u);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWrite(memory, image);
    ASSERT_EQ(image.size(), sizeof(AvatarMemory));
    // Starting 16 bytes into an aligned buffer gives a different address that still meets the
    // alignment needed to use the image in place.
    alignas(16) uint8_t elsewhere[sizeof(AvatarMemory) + 16];
    std::memcpy(elsewhere + 16, image.data(), image.size());
    const AvatarMemory& copy = *reinterpret_cast<const AvatarMemory*>(elsewhere + 16);
    EXPECT_EQ(copy.m_AvatarX.t.y, 2.0f);
    EXPECT_EQ(copy.m_RightFootX.q.y, 1.0f);
    EXPECT_EQ(copy.m_Pivot.z, 9.0f);
    EXPECT_EQ(copy.m_PivotWeight, 0.25f);
    // Not set by this test, so it shows that a default value of true also survives the copy.
    EXPECT_TRUE(copy.m_FirstEval);
    EXPECT_TRUE(copy.m_SkeletonPoseOutputReady);
}
