// In-place blocks: links that survive moves, array and sub-block transfers,
// type trees, blob images; skeletons, poses and value arrays through every
// backend, and the readers refusing data that does not fit.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/AnimationData/ValueArray.h"
#include "tests/Runtime/AnimationData/BlockRoundTrip.h"
#include "tests/support/LogCapture.h"

using namespace zuzuvoz;
using namespace animtest;

namespace
{
// A test block holding every shape: a sub-block, a counted array, an array
// of sub-block links, a static array and a bool that aligns.
struct Leaf
{
    // 7 is the default that a null link writes to a stream; MakeTree uses other numbers so that
    // real contents can be told from defaults.
    int32_t m_A = 7;
    // The fourth lane, 9, exists in memory only: a stream holds three floats, so a Leaf takes 4 +
    // 12 = 16 bytes there.
    float3 m_V{1, 2, 3, 9};
    static const char* GetTypeString() { return "Leaf"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_A, "m_A");
        TransferBlockField(t, m_V, "m_V");
    }
};

// Each count sits beside the link it sizes, and the two are transferred together as one stored
// array.
struct Tree
{
    OffsetPtr<Leaf> m_Leaf;
    uint32_t m_ValueCount = 0;
    OffsetPtr<uint32_t> m_Values;
    uint32_t m_LeafCount = 0;
    OffsetPtr<OffsetPtr<Leaf>> m_Leaves;
    // The -1 defaults show which entries a short stored array left untouched.
    int32_t m_Fixed[4] = {-1, -1, -1, -1};
    bool m_Flag = false;
    static const char* GetTypeString() { return "Tree"; }
    // The same function drives the writer, the readers, the type tree builder and the reference
    // visitor. Its field order is the stream order, which the hand-written streams below repeat.
    template <class TF> void Transfer(TF& t)
    {
        TransferOffsetPtr(t, m_Leaf, "m_Leaf");
        TransferBlockArray(t, m_ValueCount, m_Values, "m_Values");
        TransferBlockArray(t, m_LeafCount, m_Leaves, "m_Leaves");
        TransferStaticArray(t, m_Fixed, "m_Fixed");
        TransferBlockField(t, m_Flag, "m_Flag");
        // Pads the one-byte flag to a multiple of four, so it takes 4 bytes at the end of the
        // stream.
        t.Align();
    }
    // Names what lies outside the block, with an element count for arrays. m_Fixed and m_Flag are
    // stored inside the block and need no link.
    template <class W> void BlobLinks(W& w) const
    {
        w.Link(m_Leaf);
        w.Link(m_Values, m_ValueCount);
        w.Link(m_Leaves, m_LeafCount);
    }
};

// Every block comes from the given allocator, and links are set only once their owner is at its
// final address, because an OffsetPtr stores a distance from itself.
Tree* MakeTree(memory::Allocator& a)
{
    Tree* tree = NewBlock<Tree>(a);
    tree->m_Leaf.Set(NewBlock<Leaf>(a));
    tree->m_Leaf->m_A = 11;
    tree->m_ValueCount = 3;
    tree->m_Values.Set(NewBlockArray<uint32_t>(3, a));
    for (uint32_t i = 0; i < 3; ++i)
        tree->m_Values[i] = 100 + i;
    tree->m_LeafCount = 2;
    tree->m_Leaves.Set(NewBlockArray<OffsetPtr<Leaf>>(2, a));
    for (uint32_t i = 0; i < 2; ++i)
    {
        tree->m_Leaves[i].Set(NewBlock<Leaf>(a));
        tree->m_Leaves[i]->m_A = 20 + int32_t(i);
    }
    tree->m_Fixed[2] = 5;
    tree->m_Flag = true;
    return tree;
}

// A failed ASSERT returns from this helper only, so the calling test carries on.
void ExpectTreeContents(const Tree& tree)
{
    ASSERT_NE(tree.m_Leaf.Get(), nullptr);
    EXPECT_EQ(tree.m_Leaf->m_A, 11);
    ASSERT_EQ(tree.m_ValueCount, 3u);
    EXPECT_EQ(tree.m_Values[2], 102u);
    ASSERT_EQ(tree.m_LeafCount, 2u);
    EXPECT_EQ(tree.m_Leaves[1]->m_A, 21);
    EXPECT_EQ(tree.m_Fixed[2], 5);
    EXPECT_TRUE(tree.m_Flag);
}

// Stream bytes by hand.
struct Bytes
{
    // Appends values in host byte order, so the result suits the readers that do not swap. Both
    // calls return the object to allow chaining.
    dynamic_array<uint8_t> data{kMemTempAlloc};
    Bytes& I(int32_t v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        for (uint8_t x : b)
            data.push_back(x);
        return *this;
    }
    Bytes& F(float v)
    {
        int32_t i;
        // Copies the float's bits unchanged; a conversion would store 1.0f as the integer 1.
        std::memcpy(&i, &v, 4);
        return I(i);
    }
};
} // namespace

// The stored value is the target's address minus the pointer's own address. Zero is taken as null,
// so a link cannot express pointing at itself.
TEST(OffsetPtr, ResolvesRelativeToItsOwnAddressAndZeroIsNull)
{
    memory::ChainedAllocator arena;
    Tree* tree = MakeTree(arena);
    EXPECT_EQ(tree->m_Leaf.GetOffset(),
              reinterpret_cast<intptr_t>(tree->m_Leaf.Get()) - reinterpret_cast<intptr_t>(&tree->m_Leaf));
    tree->m_Leaf.Set(nullptr);
    EXPECT_EQ(tree->m_Leaf.GetOffset(), 0);
    EXPECT_EQ(tree->m_Leaf.Get(), nullptr);
}

TEST(InPlaceBlocks, ATreeCopiedByteForByteResolvesInsideTheCopy)
{
    // The whole tree in one reserved block, then the block copied elsewhere.
    memory::ChainedAllocator arena;
    // Reserving first keeps all the sub-blocks in one arena block; otherwise copying a single
    // block could leave some of them behind.
    arena.Reserve(1024);
    Tree* tree = MakeTree(arena);
    ASSERT_EQ(arena.GetBlockCount(), 1u);
    const uint8_t* start = arena.GetHead()->dataStart;
    std::vector<uint8_t> copy(1024 + 16);
    // Rounds up to the next multiple of 16, for example 0x1008 to 0x1010. That moves the start by
    // at most 15 bytes, which the 16 spare bytes cover.
    uint8_t* at = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(copy.data()) + 15) & ~uintptr_t(15));
    std::memcpy(at, start, 1024);
    // The root keeps its distance from the start of the block, so its links resolve at the new
    // place without any patching.
    const Tree* moved = reinterpret_cast<const Tree*>(at + (reinterpret_cast<const uint8_t*>(tree) - start));
    ExpectTreeContents(*moved);
    // The original is still alive, so a link that led back to it would pass the value checks too.
    // Only the address range proves that the copy stands alone.
    for (const void* p :
         {static_cast<const void*>(moved->m_Leaf.Get()), static_cast<const void*>(moved->m_Values.Get()),
          static_cast<const void*>(moved->m_Leaves[0].Get())})
        EXPECT_TRUE(p >= at && p < at + 1024);

    // And the blob image, at another 16-aligned address.
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWrite(*tree, image);
    dynamic_array<uint8_t> image2(image);
    // The root block is at offset 0 of the image, so the image can be used as a Tree directly.
    const Tree& fromImage = *reinterpret_cast<const Tree*>(image2.data());
    ExpectTreeContents(fromImage);
    EXPECT_TRUE(InsideImage(fromImage.m_Leaves[1].Get(), image2));
    EXPECT_TRUE(InsideImage(fromImage.m_Values.Get(), image2));
}

TEST(InPlaceBlocks, EveryShapeRoundTripsThroughEveryBackend)
{
    memory::ChainedAllocator arena;
    Tree* tree = MakeTree(arena);
    // The helper compares bytes written before and after, which would not notice a value that the
    // shared Transfer drops both times. The contents check catches that.
    ExpectBlockRoundTrips<Tree>(*tree, [](Tree& copy, Reader) { ExpectTreeContents(copy); });
}

// A stream has no notion of a null sub-block: a null m_Leaf writes the same bytes as a freshly
// made Leaf, so reading it back yields a default Leaf, not null.
TEST(InPlaceBlocks, NullSubBlocksWriteAsDefaultsAndTypeTreesIgnorePointers)
{
    memory::ChainedAllocator arena;
    Tree empty;
    Tree* withDefault = NewBlock<Tree>(arena);
    withDefault->m_Leaf.Set(NewBlock<Leaf>(arena));
    dynamic_array<uint8_t> a = WriteBlock(empty);
    dynamic_array<uint8_t> b = WriteBlock(*withDefault);
    ASSERT_EQ(a.size(), b.size());
    EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size()));

    TypeTree nullTree, fullTree;
    BuildBlockTree(empty, nullTree);
    BuildBlockTree(*MakeTree(arena), fullTree);
    // The tree must follow from the types alone. Otherwise a block with null links would describe
    // its stored data differently from a full one.
    EXPECT_EQ(DumpTree(nullTree), DumpTree(fullTree));
    const std::string dump = DumpTree(nullTree);
    // The leading spaces in the dump are the node depth: one for a field of the root, two for what
    // lies below it.
    EXPECT_NE(dump.find(" m_Leaf:OffsetPtr:"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  data:Leaf:"), std::string::npos) << dump;
    // The size is 12 and not 16 because only three lanes are stored.
    EXPECT_NE(dump.find("m_V:float3:12:2097152"), std::string::npos) << dump;
    EXPECT_NE(dump.find(" m_Fixed:staticvector:"), std::string::npos) << dump;
    EXPECT_NE(dump.find("  Array:Array:-1:0:array"), std::string::npos) << dump;
}

TEST(InPlaceBlocks, StoredArraySizeZeroAllocatesNothing)
{
    Tree empty;
    dynamic_array<uint8_t> bytes = WriteBlock(empty);
    TypeTree tree;
    BuildBlockTree(empty, tree);
    for (Reader reader : {kPlain, kConverting})
    {
        memory::ChainedAllocator arena;
        Tree* copy = ReadBlock<Tree>(bytes, &tree, reader, arena);
        ASSERT_NE(copy, nullptr);
        // A request for zero bytes with alignment 1 is used to learn how far the arena has been
        // filled.
        const uint8_t* cursorBefore = static_cast<uint8_t*>(arena.Allocate(0, 1));
        EXPECT_EQ(copy->m_ValueCount, 0u);
        EXPECT_EQ(copy->m_Values.Get(), nullptr);
        EXPECT_EQ(copy->m_LeafCount, 0u);
        EXPECT_EQ(copy->m_Leaves.Get(), nullptr);
        // Only the root and its one (default) sub-block were allocated.
        const uint8_t* root = reinterpret_cast<const uint8_t*>(copy);
        // ReadBlock allocates the root first, so the distance from it covers everything allocated
        // since; the 16 allows for alignment between the two blocks.
        EXPECT_LE(size_t(cursorBefore - root), sizeof(Tree) + 16 + sizeof(Leaf));
    }
}

TEST(InPlaceBlocks, StaticArraysStoredShortOrLong)
{
    struct Case
    {
        int32_t stored;
        std::vector<int32_t> expected;
    };
    // With 2 stored, entries 2 and 3 keep their default -1. With 6 stored, the first four are kept
    // and the other two are skipped. With 0 stored, nothing changes.
    for (const Case& c : {Case{2, {1, 2, -1, -1}}, Case{6, {1, 2, 3, 4}}, Case{0, {-1, -1, -1, -1}}})
    {
        // Stream: leaf (7, 3 floats), 0 values, 0 leaves, the static array,
        // the flag with its padding.
        Bytes bytes;
        bytes.I(7).F(1).F(2).F(3).I(0).I(0).I(c.stored);
        for (int32_t i = 0; i < c.stored; ++i)
            bytes.I(i + 1);
        // On a little-endian host this gives the bytes 1, 0, 0, 0: the flag followed by its three
        // padding bytes.
        bytes.I(1);
        memory::ChainedAllocator arena;
        uint64_t end = 0;
        // The tree may be null here because only the converting readers use it.
        Tree* copy = ReadBlock<Tree>(bytes.data, nullptr, kPlain, arena, &end);
        ASSERT_NE(copy, nullptr) << c.stored;
        // Surplus entries have to be consumed, or the flag would be read from the wrong place. For
        // 6 stored entries the end is 16 + 4 + 4 + 4 + 24 + 4 = 56.
        EXPECT_EQ(end, bytes.data.size());
        EXPECT_EQ(std::vector<int32_t>(copy->m_Fixed, copy->m_Fixed + 4), c.expected) << c.stored;
        EXPECT_TRUE(copy->m_Flag);
    }
}

// Only 4 bytes follow the count of m_Values, so even 1000 entries, which need 4000 bytes, cannot
// be there. The larger count times 4 would also overflow 32 bits, and -1 is not a valid size.
TEST(InPlaceBlocks, HostileCountsAreRefusedBeforeAllocating)
{
    for (int32_t count : {-1, 0x7FFFFFFF, 1000})
    {
        Bytes bytes;
        bytes.I(7).F(1).F(2).F(3).I(count).I(0);
        memory::ChainedAllocator arena;
        LogCapture log;
        EXPECT_EQ(ReadBlock<Tree>(bytes.data, nullptr, kPlain, arena), nullptr) << count;
        // Root and leaf only: nothing sized by the count.
        EXPECT_EQ(arena.GetBlockCount(), 1u);
    }
}

// Unlike a stream, an image keeps a null sub-block null, so an empty Tree takes exactly its own
// size.
TEST(InPlaceBlocks, BlobImageHoldsZeroForNullAndNoBytesForEmptyArrays)
{
    Tree empty;
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWrite(empty, image);
    ASSERT_EQ(image.size(), sizeof(Tree));
    const Tree& t = *reinterpret_cast<const Tree*>(image.data());
    EXPECT_EQ(t.m_Leaf.GetOffset(), 0);
    EXPECT_EQ(t.m_Values.GetOffset(), 0);
    EXPECT_EQ(t.m_Leaves.GetOffset(), 0);

    EXPECT_EQ(BlobSize<Tree>(), sizeof(Tree));
    // An image has the in-memory layout, so adding, removing or resizing a field changes the
    // format. These numbers make such a change visible.
    EXPECT_EQ(BlobSize<Skeleton>(), 40u);
    EXPECT_EQ(BlobSize<SkeletonPose>(), 16u);
    EXPECT_EQ(BlobSize<ValueArray>(), 96u);
    // Three vectors of four lanes, t, q and s, take 3 * 16 bytes; a stream stores the same xform
    // in 40.
    EXPECT_EQ(sizeof(xform), 48u);
    // The fields take 16 + 16 + 16 + 32 + 4 + 4 = 88 bytes, rounded up to a multiple of 16.
    EXPECT_EQ(sizeof(Axes), 96u);
}

// Checks both ways to get an empty skeleton, creating one and reading one, since code that walks
// the arrays should meet null in either case.
TEST(Skeleton, ZeroNodesGiveNullPointers)
{
    memory::ChainedAllocator arena;
    Skeleton* created = CreateSkeleton(0, 0, arena);
    EXPECT_EQ(created->m_Node.Get(), nullptr);
    EXPECT_EQ(created->m_ID.Get(), nullptr);
    Skeleton empty;
    dynamic_array<uint8_t> bytes = WriteBlock(empty);
    Skeleton* read = ReadBlock<Skeleton>(bytes, nullptr, kPlain, arena);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Count, 0u);
    EXPECT_EQ(read->m_Node.Get(), nullptr);
    EXPECT_EQ(read->m_ID.Get(), nullptr);
    EXPECT_EQ(read->m_AxesArray.Get(), nullptr);
}

TEST(Skeleton, NewAxesDefaultsAndNineteenStreamValues)
{
    Axes axes;
    // The default limit has its minimum, 1, above its maximum, -1, which makes it an empty range.
    EXPECT_EQ(axes.m_Limit.m_Min.x, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Min.w, 1.0f);
    EXPECT_EQ(axes.m_Limit.m_Max.y, -1.0f);
    EXPECT_EQ(axes.m_Limit.m_Max.w, -1.0f);
    EXPECT_EQ(axes.m_Length, 1.0f);
    EXPECT_EQ(axes.m_Type, 3u);
    EXPECT_EQ(axes.m_PreQ.w, 1.0f);
    EXPECT_EQ(axes.m_Sgn.z, 1.0f);

    memory::ChainedAllocator arena;
    Skeleton* skeleton = CreateSkeleton(1, 1, arena);
    skeleton->m_Node[0].m_AxesId = 0;
    EXPECT_EQ(skeleton->m_Node[0].m_ParentId, -1);
    // 3 nodes-ish counts: node count, one node, id count, one id, axes
    // count, 19 values.
    EXPECT_EQ(WriteBlock(*skeleton).size(), size_t(4 + 8 + 4 + 4 + 4 + 19 * 4));
}

namespace
{
// Builds a chain in which each node's parent is the one before it and node 0 has -1, which meets
// the readers' rule that a parent precedes its node. There are two axes whatever n is.
Skeleton* MakeSkeleton(memory::Allocator& a, uint32_t n)
{
    Skeleton* s = CreateSkeleton(n, 2, a);
    for (uint32_t i = 0; i < n; ++i)
    {
        s->m_Node[i].m_ParentId = int32_t(i) - 1;
        // Only nodes 0 and 1 have axes; -1 stands for none.
        s->m_Node[i].m_AxesId = i < 2 ? int32_t(i) : -1;
        s->m_ID[i] = 0x1000 + i;
    }
    s->m_AxesArray[1].m_Length = 0.25f;
    // The fourth lane is not stored in a file, so it is given the same -1 that a new Axes holds
    // there.
    s->m_AxesArray[1].m_Limit.m_Max = float3(0.5f, 0.6f, 0.7f, -1);
    return s;
}
} // namespace

TEST(Skeleton, SkeletonAndPoseRoundTripThroughEveryBackend)
{
    memory::ChainedAllocator arena;
    Skeleton* skeleton = MakeSkeleton(arena, 5);
    ExpectBlockRoundTrips<Skeleton>(*skeleton,
                                    [](Skeleton& copy, Reader)
                                    {
                                        ASSERT_EQ(copy.m_Count, 5u);
                                        EXPECT_EQ(copy.m_Node[4].m_ParentId, 3);
                                        EXPECT_EQ(copy.m_ID[3], 0x1003u);
                                        ASSERT_EQ(copy.m_AxesCount, 2u);
                                        EXPECT_EQ(copy.m_AxesArray[1].m_Length, 0.25f);
                                        EXPECT_EQ(copy.m_AxesArray[1].m_Limit.m_Max.y, 0.6f);
                                    });
    // The pose takes its count from the skeleton and starts with identity rotations, hence q.w =
    // 1.
    SkeletonPose* pose = CreateSkeletonPose(skeleton, arena);
    ASSERT_EQ(pose->m_Count, 5u);
    EXPECT_EQ(pose->m_X[4].q.w, 1.0f);
    EXPECT_EQ(pose->m_X[4].s.w, 1.0f);
    pose->m_X[2].t = float3(1, 2, 3, 0);
    ExpectBlockRoundTrips<SkeletonPose>(*pose,
                                        [](SkeletonPose& copy, Reader)
                                        {
                                            ASSERT_EQ(copy.m_Count, 5u);
                                            EXPECT_EQ(copy.m_X[2].t.z, 3.0f);
                                        });
    // Each xform is stored as 3 + 4 + 3 floats, or 40 bytes, after a 4-byte count.
    EXPECT_EQ(WriteBlock(*pose).size(), 4u + 5 * 40);
}

TEST(Skeleton, TypeTreeListsEveryFieldWhateverTheBlockHolds)
{
    memory::ChainedAllocator arena;
    Skeleton empty;
    TypeTree a, b;
    BuildBlockTree(empty, a);
    BuildBlockTree(*MakeSkeleton(arena, 3), b);
    const std::string dump = DumpTree(a);
    // An empty skeleton has no nodes or axes to inspect, yet its tree must still describe the
    // elements of those arrays.
    EXPECT_EQ(dump, DumpTree(b));
    for (const char* name :
         {"m_Node:vector", "m_ParentId:int:4", "m_AxesId:int:4", "m_ID:vector", "data:unsigned int:4",
          "m_AxesArray:vector", "m_PreQ:float4:16:2097152", "m_PostQ:float4", "m_Sgn:float3:12:2097152",
          "m_Limit:Limit", "m_Min:float3", "m_Max:float3", "m_Length:float:4", "m_Type:unsigned int:4"})
        EXPECT_NE(dump.find(name), std::string::npos) << name << "\n" << dump;
}

namespace
{
// Has the layout of Axes without m_Limit. It reports the type name "Axes" so that its tree passes
// for that type, and its length 2 and type 1 differ from the Axes defaults 1 and 3, so values
// really read can be recognised.
struct OldAxes
{
    float4 m_PreQ{0, 0, 0, 1};
    float4 m_PostQ{0, 0, 0, 1};
    float3 m_Sgn{1, 1, 1, 1};
    float m_Length = 2;
    uint32_t m_Type = 1;
    static const char* GetTypeString() { return "Axes"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockField(t, m_PreQ, "m_PreQ");
        TransferBlockField(t, m_PostQ, "m_PostQ");
        TransferBlockField(t, m_Sgn, "m_Sgn");
        TransferBlockField(t, m_Length, "m_Length");
        TransferBlockField(t, m_Type, "m_Type");
    }
};
struct OldSkeleton
{
    uint32_t m_Count = 0;
    OffsetPtr<Node> m_Node;
    OffsetPtr<uint32_t> m_ID;
    uint32_t m_AxesCount = 0;
    OffsetPtr<OldAxes> m_AxesArray;
    static const char* GetTypeString() { return "Skeleton"; }
    template <class TF> void Transfer(TF& t)
    {
        TransferBlockArray(t, m_Count, m_Node, "m_Node");
        // m_ID has no count of its own. Passing a local copy keeps the transfer of the second
        // array from changing the count that belongs to m_Node.
        uint32_t ids = m_Count;
        TransferBlockArray(t, ids, m_ID, "m_ID");
        TransferBlockArray(t, m_AxesCount, m_AxesArray, "m_AxesArray");
    }
};
} // namespace

TEST(Skeleton, AxesReadWithoutLimitKeepTheEmptyRange)
{
    memory::ChainedAllocator arena;
    OldSkeleton* old = NewBlock<OldSkeleton>(arena);
    old->m_AxesCount = 1;
    old->m_AxesArray.Set(NewBlockArray<OldAxes>(1, arena));
    dynamic_array<uint8_t> bytes = WriteBlock(*old);
    TypeTree tree;
    BuildBlockTree(*old, tree);
    // Only a converting reader can do this, since it matches fields by the stored tree. A plain
    // reader would take the bytes of m_Length for the start of the limit.
    Skeleton* read = ReadBlock<Skeleton>(bytes, &tree, kConverting, arena);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->m_AxesCount, 1u);
    EXPECT_EQ(read->m_AxesArray[0].m_Length, 2.0f);
    EXPECT_EQ(read->m_AxesArray[0].m_Type, 1u);
    // A field with no stored counterpart keeps the value its block was created with, here the
    // empty range.
    EXPECT_EQ(read->m_AxesArray[0].m_Limit.m_Min.x, 1.0f);
    EXPECT_EQ(read->m_AxesArray[0].m_Limit.m_Max.z, -1.0f);
}

TEST(Skeleton, ReadersRefuseBadIndicesAndMismatchedIdentifiers)
{
    // One node gets the given parent and axes index, and extraIds is how far the id count departs
    // from the three nodes.
    struct Case
    {
        const char* what;
        int32_t node;
        int32_t parent;
        int32_t axes;
        int32_t extraIds;
        const char* message;
    };
    // A parent must be -1 or a lower index than the node's own, and an axes index must be -1 or
    // below the axes count. With two axes, 2 is the first index out of range.
    const Case cases[] = {
        {"parent after node", 1, 2, -1, 0, "Skeleton: node 1 has parent 2"},
        {"parent is itself", 2, 2, -1, 0, "Skeleton: node 2 has parent 2"},
        {"parent below -1", 1, -5, -1, 0, "Skeleton: node 1 has parent -5"},
        {"axes out of range", 2, 1, 2, 0, "Skeleton: node 2 has axes index 2"},
        {"axes below -1", 0, -1, -3, 0, "Skeleton: node 0 has axes index -3"},
        {"more ids than nodes", 0, -1, -1, 1, "Skeleton: \"m_ID\" holds 4 entries but \"m_Node\" 3"},
        {"fewer ids than nodes", 0, -1, -1, -1, "Skeleton: \"m_ID\" holds 2 entries but \"m_Node\" 3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        memory::ChainedAllocator arena;
        Skeleton* s = MakeSkeleton(arena, 3);
        s->m_Node[c.node].m_ParentId = c.parent;
        s->m_Node[c.node].m_AxesId = c.axes;
        dynamic_array<uint8_t> bytes = WriteBlock(*s);
        // The writer takes the id count from m_Count, so a Skeleton cannot produce a mismatch and
        // the stream has to be built by hand.
        if (c.extraIds != 0)
        {
            // Rewrite the stream by hand: nodes, then a differing id count.
            Bytes b;
            b.I(3);
            for (int i = 0; i < 3; ++i)
                b.I(s->m_Node[i].m_ParentId).I(s->m_Node[i].m_AxesId);
            b.I(3 + c.extraIds);
            for (int i = 0; i < 3 + c.extraIds; ++i)
                b.I(i);
            b.I(0);
            bytes = b.data;
        }
        for (Reader reader : {kPlain, kConverting})
        {
            TypeTree tree;
            BuildBlockTree(*s, tree);
            LogCapture log;
            // ReadBlock gives null only when the reader reports being out of bounds, so a failed
            // index check has to put the reader into that state as well as log its message.
            EXPECT_EQ(ReadBlock<Skeleton>(bytes, &tree, reader, arena), nullptr);
            EXPECT_TRUE(log.Contains(c.message));
        }
    }
}

TEST(ValueArray, EmptyArraysAreNullAndWriteNoElementBytes)
{
    memory::ChainedAllocator arena;
    ValueArray* values = CreateValueArray(0, 0, 0, 0, 0, 0, arena);
    for (const void* p :
         {static_cast<const void*>(values->m_PositionValues.Get()),
          static_cast<const void*>(values->m_QuaternionValues.Get()),
          static_cast<const void*>(values->m_ScaleValues.Get()), static_cast<const void*>(values->m_FloatValues.Get()),
          static_cast<const void*>(values->m_IntValues.Get()), static_cast<const void*>(values->m_BoolValues.Get())})
        EXPECT_EQ(p, nullptr);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWrite(*values, image);
    // The image is the bare block: six zero counts and six null links, with no element bytes after
    // them.
    EXPECT_EQ(image.size(), BlobSize<ValueArray>());
}

TEST(ValueArray, VectorsTakeThreeFloatsInAFileAndFourLanesInMemory)
{
    memory::ChainedAllocator arena;
    // The counts are, in order, positions, quaternions, scales, floats, ints and bools.
    ValueArray* values = CreateValueArray(2, 1, 1, 2, 1, 3, arena);
    // 77 and, below, 88 mark the fourth lane: the file drops it and it reads back as 0, whereas
    // the image keeps it.
    values->m_PositionValues[1] = float3(1, 2, 3, 77);
    values->m_QuaternionValues[0] = float4(0, 0, 0, 1);
    values->m_ScaleValues[0] = float3(4, 5, 6, 88);
    values->m_FloatValues[1] = 0.5f;
    values->m_IntValues[0] = -9;
    values->m_BoolValues[2] = true;
    dynamic_array<uint8_t> bytes = WriteBlock(*values);
    // Six counts, 2*3 + 4 + 3 floats, 2 floats, 1 int, 3 bools, 1 pad.
    EXPECT_EQ(bytes.size(), size_t(6 * 4 + (6 + 4 + 3) * 4 + 8 + 4 + 3 + 1));
    ExpectBlockRoundTrips<ValueArray>(*values,
                                      [](ValueArray& copy, Reader)
                                      {
                                          ASSERT_EQ(copy.m_PositionCount, 2u);
                                          EXPECT_EQ(copy.m_PositionValues[1].z, 3.0f);
                                          EXPECT_EQ(copy.m_PositionValues[1].w,
                                                    0.0f); // the fourth lane is not in the file
                                          EXPECT_EQ(copy.m_ScaleValues[0].y, 5.0f);
                                          EXPECT_EQ(copy.m_IntValues[0], -9);
                                          EXPECT_TRUE(copy.m_BoolValues[2]);
                                          EXPECT_FALSE(copy.m_BoolValues[0]);
                                      });
    // The image: whole lanes, at 16.
    dynamic_array<uint8_t> image(kMemTempAlloc);
    BlobWrite(*values, image);
    const ValueArray& inImage = *reinterpret_cast<const ValueArray*>(image.data());
    EXPECT_EQ(inImage.m_ScaleValues[0].w, 88.0f);
    // The link is relative, so this also needs the image's own buffer to start at a multiple of
    // 16.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(inImage.m_PositionValues.Get()) % 16, 0u);
    EXPECT_EQ(inImage.m_FloatValues[1], 0.5f);
    EXPECT_TRUE(inImage.m_BoolValues[2]);
}

// Types 4 and 9 share the bool array, and type 2 has no array, which callers see as a null name.
TEST(ValueArray, TypesAddressTheirArrays)
{
    EXPECT_STREQ(ValueArrayFieldName(4), "m_BoolValues");
    EXPECT_STREQ(ValueArrayFieldName(9), "m_BoolValues");
    EXPECT_STREQ(ValueArrayFieldName(6), "m_PositionValues");
    EXPECT_STREQ(ValueArrayFieldName(7), "m_QuaternionValues");
    EXPECT_STREQ(ValueArrayFieldName(8), "m_ScaleValues");
    EXPECT_STREQ(ValueArrayFieldName(1), "m_FloatValues");
    EXPECT_STREQ(ValueArrayFieldName(3), "m_IntValues");
    EXPECT_EQ(ValueArrayFieldName(2), nullptr);
}

TEST(InPlaceBlocks, RotationOrderSigns)
{
    const RotationOrderSigns& two = GetRotationOrderSigns(2);
    EXPECT_EQ(two.first.y, -1.0f);
    EXPECT_EQ(two.second.x, -1.0f);
    EXPECT_EQ(two.second.w, 1.0f);
    const RotationOrderSigns& five = GetRotationOrderSigns(5);
    EXPECT_EQ(five.second.w, -1.0f);
    EXPECT_EQ(five.second.z, 1.0f);
    // An order outside the table falls back to entry 0. Comparing addresses shows that the
    // function returns a reference to that entry and not a copy.
    EXPECT_EQ(&GetRotationOrderSigns(9), &GetRotationOrderSigns(0));
}

// The stream itself is intact, so the refusal can only come from the allocator: 40 nodes of 8
// bytes need 320, more than the 256 available. The second buffer has room for the nodes and for
// the 160 bytes of ids.
TEST(InPlaceBlocks, AReaderWhoseAllocatorRunsOutRefusesTheData)
{
    memory::ChainedAllocator arena;
    Skeleton* skeleton = CreateSkeleton(40, 0, arena);
    for (uint32_t i = 0; i < 40; ++i)
        skeleton->m_Node[i].m_ParentId = int32_t(i) - 1;
    dynamic_array<uint8_t> bytes = WriteBlock(*skeleton);
    alignas(16) uint8_t buffer[256];
    memory::InPlaceAllocator small(buffer, sizeof buffer);
    LogCapture log;
    EXPECT_EQ(ReadBlock<Skeleton>(bytes, nullptr, kPlain, small), nullptr);
    alignas(16) uint8_t big[1024];
    memory::InPlaceAllocator enough(big, sizeof big);
    Skeleton* read = ReadBlock<Skeleton>(bytes, nullptr, kPlain, enough);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_Count, 40u);
    EXPECT_EQ(read->m_Node[39].m_ParentId, 38);
}

// The stream is a 4-byte count and 3 * 40 = 120 bytes, while four elements need 160. A check that
// allowed one byte per element would let the count 4 pass.
TEST(InPlaceBlocks, ConvertingReaderBoundsCountsByTheStoredElementSize)
{
    // A stored pose of 3 xforms whose count claims 4: more than the bytes
    // hold once each element takes 40.
    memory::ChainedAllocator arena;
    Skeleton* skeleton = CreateSkeleton(3, 0, arena);
    SkeletonPose* pose = CreateSkeletonPose(skeleton, arena);
    dynamic_array<uint8_t> bytes = WriteBlock(*pose);
    TypeTree tree;
    BuildBlockTree(*pose, tree);
    int32_t four = 4;
    // The count is the first thing in the stream, so overwriting four bytes changes it and leaves
    // the elements alone.
    std::memcpy(bytes.data(), &four, 4);
    for (Reader reader : {kPlain, kConverting})
    {
        LogCapture log;
        // The arena already holds the skeleton and the pose, so the count is compared with its
        // earlier value and not with 1.
        const size_t blocksBefore = arena.GetBlockCount();
        EXPECT_EQ(ReadBlock<SkeletonPose>(bytes, &tree, reader, arena), nullptr);
        EXPECT_EQ(arena.GetBlockCount(), blocksBefore);
    }
}
