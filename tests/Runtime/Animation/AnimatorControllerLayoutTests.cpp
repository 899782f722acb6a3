/*
 * Checks the byte layout of a serialized AnimatorController and that it loads again in native and
 * swapped byte order. Tests fill a controller, turn it into bytes with Write and compare the
 * length with a sum worked out by hand. They then build a type tree from the same object, use it
 * to make a byte-swapped copy of the data, and load fresh controllers through readers 0 to 3.
 * Write has a side effect the tests depend on: it leaves a blob on a controller that had none, so
 * a test that wants to fill the blob must write once first.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/AnimationData/ValueArray.h"
#include "Runtime/AnimationData/ValueArrayOps.h"
#include "Runtime/Behaviours/Behaviour.h"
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
class AnimatorControllerLayoutTest : public ::testing::Test
{
protected:
    // Class registration has to sit between the Begin and Finish calls, and objects are created
    // only after Finish.
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAnimationModuleClasses();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    // Runs the object's own transfer into a growing memory buffer. The object is not const because
    // the transfer can change it: a controller without a blob has one afterwards.
    static dynamic_array<uint8_t> Write(Object& object)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        object.VirtualRedirectTransfer(writer);
        // Completes the cached writer before the buffer is handed back, since the size and content
        // of bytes are what the tests compare.
        writer.GetCachedWriter().CompleteWriting();
        return bytes;
    }
    // Loads bytes into object through one of four readers: 0 is the plain stream, 1 the
    // byte-swapping stream, 2 the converting reader on native data, 3 the converting reader on
    // swapped data. The caller must pass swapped bytes for 1 and 3. The tree describes the stored
    // layout and is used by 2 and 3 alone.
    static void Read(Object& object, const dynamic_array<uint8_t>& bytes, TypeTree& tree, int reader)
    {
        MemoryCacheReader cache(bytes);
        if (reader == 0)
        {
            StreamReadTransfer t(0);
            t.GetCachedReader().InitRead(cache, 0, bytes.size());
            object.VirtualRedirectTransfer(t);
            // Running past the end would mean the read consumes more than the write produced.
            EXPECT_FALSE(t.GetCachedReader().IsOutOfBounds());
        }
        else if (reader == 1)
        {
            SwappedStreamReadTransfer t(kSwapEndianess);
            t.GetCachedReader().InitRead(cache, 0, bytes.size());
            object.VirtualRedirectTransfer(t);
            EXPECT_FALSE(t.GetCachedReader().IsOutOfBounds());
        }
        else
        {
            ConvertingReadTransfer t(cache, 0, bytes.size(), tree.Root(), reader == 3 ? uint32_t(kSwapEndianess) : 0u);
            object.VirtualRedirectTransfer(t);
        }
    }
};

TEST_F(AnimatorControllerLayoutTest, AControllerWithoutABlobWritesAnEmptyOne)
{
    AnimatorController* controller = NewTestObject<AnimatorController>();
    EXPECT_EQ(controller->GetController(), nullptr);
    const dynamic_array<uint8_t> bytes = Write(*controller);
    ASSERT_NE(controller->GetController(), nullptr); // kept after the write
    // Name (4) then the size 0 and nine zero counts; then five empty lists
    // and the flag, padded.
    const size_t blobStart = 4 + 4;
    // Stops the test here if the data is short, because the loop below indexes up to byte 43 (8 +
    // 36 - 1).
    ASSERT_GE(bytes.size(), blobStart + 36);
    // Starts at 4 rather than at blobStart so that the size field in bytes 4 to 7 is checked as
    // well.
    for (size_t i = 4; i < blobStart + 36; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    // Adds up to 8 + 36 + 20 + 4 = 68 bytes.
    EXPECT_EQ(bytes.size(), blobStart + 36 + 5 * 4 + 4);
    // With 68 bytes the flag is byte 64, followed by three bytes of padding. It is 1 although the
    // test never set it, so true is the default.
    EXPECT_EQ(bytes[bytes.size() - 4], 1); // m_MultiThreadedStateMachine
}

TEST_F(AnimatorControllerLayoutTest, TextsTakeTheirPaddingAndRoundTripThroughEveryReader)
{
    AnimatorController* controller = NewTestObject<AnimatorController>();
    controller->GetTOS()[7] = "Jumps";
    controller->GetDescription().m_StateMachineBehaviourRanges.push_back({StateKey{3, 0}, StateRange{0, 1}});
    controller->GetDescription().m_StateMachineBehaviourIndices.push_back(0);
    const dynamic_array<uint8_t> bytes = Write(*controller);
    // Gets the same range and index as the first controller, so the text entry is the one
    // difference between the two sizes.
    AnimatorController* empty = NewTestObject<AnimatorController>();
    empty->GetDescription().m_StateMachineBehaviourRanges.push_back({StateKey{3, 0}, StateRange{0, 1}});
    empty->GetDescription().m_StateMachineBehaviourIndices.push_back(0);
    // The five-character entry: id, length, characters, three bytes of padding.
    EXPECT_EQ(bytes.size(), Write(*empty).size() + 4 + 4 + 5 + 3);

    TypeTree tree;
    {
        // Describes the layout by running the same transfer that wrote the data, so the tree and
        // the bytes agree on the field order.
        TypeTreeBuildTransfer t(tree, 0);
        controller->VirtualRedirectTransfer(t);
    }
    EXPECT_STREQ(tree.Root().TypeName(), "AnimatorController");
    // The swap works in place, so it is given a copy; readers 0 and 2 still need the native bytes.
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    for (int reader = 0; reader < 4; ++reader)
    {
        SCOPED_TRACE(reader);
        AnimatorController* copy = NewTestObject<AnimatorController>();
        // The flag defaults to true, so it is cleared first; otherwise the check below would pass
        // even if the reader skipped the field.
        copy->m_MultiThreadedStateMachine = false;
        Read(*copy, reader == 1 || reader == 3 ? swapped : bytes, tree, reader);
        EXPECT_STREQ(copy->StringFromID(7), "Jumps");
        // An id without an entry gives an empty string, not a null pointer.
        EXPECT_STREQ(copy->StringFromID(8), "");
        EXPECT_TRUE(copy->m_MultiThreadedStateMachine);
        const auto found = copy->GetDescription().Find(StateKey{3, 0});
        EXPECT_EQ(found.second, 1u);
        // A key that was never added is reported through a second value of 0, where the stored key
        // gives 1.
        EXPECT_EQ(copy->GetDescription().Find(StateKey{4, 0}).second, 0u);
        const dynamic_array<uint8_t> again = Write(*copy);
        // Equal sizes must be established first, or memcmp could read past the end of the shorter
        // buffer.
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(0, std::memcmp(again.data(), bytes.data(), bytes.size()));
    }
}

TEST_F(AnimatorControllerLayoutTest, CleanupReleasesTheBlobAndKeepsTheSize)
{
    AnimatorController* controller = NewTestObject<AnimatorController>();
    controller->SetControllerSize(64);
    controller->GetTOS()[1] = "a";
    // Set to the opposite of the default, so that finding it true after ReleaseData proves a
    // reset.
    controller->m_MultiThreadedStateMachine = false;
    // Called for its side effect: there must be a blob before ReleaseData can be seen to drop it.
    Write(*controller);
    ASSERT_NE(controller->GetController(), nullptr);
    controller->ReleaseData();
    EXPECT_EQ(controller->GetController(), nullptr);
    EXPECT_TRUE(controller->GetTOS().empty());
    EXPECT_TRUE(controller->m_MultiThreadedStateMachine);
    EXPECT_EQ(controller->GetControllerSize(), 64u);
}
} // namespace


namespace
{
TEST_F(AnimatorControllerLayoutTest, AFilledBlobRoundTripsAndFloat3ArraysTakeTwelveBytesEach)
{
    AnimatorController* controller = NewTestObject<AnimatorController>();
    // Gives the baseline size and also creates the blob that GetController returns on the next
    // line.
    const size_t emptySize = Write(*controller).size();
    zuzuvoz::ControllerConstant* root = controller->GetController();
    ASSERT_NE(root, nullptr);
    // The arrays come from the controller's own allocator, as they become part of the blob it
    // releases.
    root->m_Values = zuzuvoz::CreateValueArrayConstant(zuzuvoz::kPositionType, 2, controller->GetAllocator());
    zuzuvoz::ValueArray* defaults = zuzuvoz::CreateValueArray(2, 0, 0, 0, 0, 0, controller->GetAllocator());
    ASSERT_NE(defaults, nullptr);
    // Uses the second element so that a wrong element stride shows: in the stream its x lies 12
    // bytes after the first one's, and a reader stepping by any other width would not find 5.
    defaults->m_PositionValues.Get()[1].x = 5.0f;
    root->m_DefaultValues = defaults;
    // The sum below comes to 48 bytes over the baseline. The counts themselves are already in the
    // empty blob as zeros.
    const dynamic_array<uint8_t> bytes = Write(*controller);
    // Two 12-byte value entries and two positions of three floats each.
    EXPECT_EQ(bytes.size(), emptySize + 2 * 12 + 2 * 12);

    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        controller->VirtualRedirectTransfer(t);
    }
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    for (int reader = 0; reader < 4; ++reader)
    {
        SCOPED_TRACE(reader);
        AnimatorController* copy = NewTestObject<AnimatorController>();
        Read(*copy, reader == 1 || reader == 3 ? swapped : bytes, tree, reader);
        ASSERT_NE(copy->GetController(), nullptr);
        const zuzuvoz::ValueArray* read = copy->GetController()->m_DefaultValues.Get();
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->m_PositionCount, 2u);
        EXPECT_EQ(read->m_PositionValues.Get()[1].x, 5.0f);
        const dynamic_array<uint8_t> again = Write(*copy);
        ASSERT_EQ(again.size(), bytes.size());
        EXPECT_EQ(0, std::memcmp(again.data(), bytes.data(), bytes.size()));
    }
}
} // namespace

namespace
{
// Plants a huge element count in otherwise good data and expects all four readers to refuse it,
// log it and leave the controller without a half-filled blob.
TEST_F(AnimatorControllerLayoutTest, ACountBeyondTheBytesLeftFailsTheReadAndLeavesNoBlob)
{
    AnimatorController* controller = NewTestObject<AnimatorController>();
    Write(*controller);
    zuzuvoz::ControllerConstant* root = controller->GetController();
    root->m_Values = zuzuvoz::CreateValueArrayConstant(zuzuvoz::kFloatType, 2, controller->GetAllocator());
    dynamic_array<uint8_t> bytes = Write(*controller);
    // Name, size, the two list counts, then the parameter count.
    const size_t countAt = 4 + 4 + 8;
    uint32_t count = 0;
    std::memcpy(&count, bytes.data() + countAt, 4);
    // Confirms that offset 16 really holds the parameter count before it is overwritten; a layout
    // change fails here instead of corrupting some other field.
    ASSERT_EQ(count, 2u);

    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        controller->VirtualRedirectTransfer(t);
    }
    dynamic_array<uint8_t> swapped(bytes);
    ASSERT_TRUE(SwapObjectDataByTree(tree, swapped.data(), swapped.size()));
    // Patched after the swap, so SwapObjectDataByTree works on intact data. The value asks for
    // 268,435,456 entries of 12 bytes, far more than the buffer holds.
    count = 0x10000000u;
    std::memcpy(bytes.data() + countAt, &count, 4);
    // The same 0x10000000 with its most significant byte first, as the swapped data stores it.
    const uint8_t turned[4] = {0x10, 0, 0, 0};
    std::memcpy(swapped.data() + countAt, turned, 4);
    for (int reader = 0; reader < 4; ++reader)
    {
        SCOPED_TRACE(reader);
        AnimatorController* copy = NewTestObject<AnimatorController>();
        // A fresh capture for each reader, so a message from an earlier pass cannot satisfy the
        // check below.
        LogCapture log;
        MemoryCacheReader cache(reader == 1 || reader == 3 ? swapped : bytes);
        // The readers are run here instead of through Read, which expects the stream to stay in
        // bounds and does not hand the result back.
        bool refused = false;
        if (reader == 0)
        {
            StreamReadTransfer t(0);
            t.GetCachedReader().InitRead(cache, 0, bytes.size());
            copy->VirtualRedirectTransfer(t);
            refused = t.GetCachedReader().IsOutOfBounds();
        }
        else if (reader == 1)
        {
            SwappedStreamReadTransfer t(kSwapEndianess);
            t.GetCachedReader().InitRead(cache, 0, bytes.size());
            copy->VirtualRedirectTransfer(t);
            refused = t.GetCachedReader().IsOutOfBounds();
        }
        else
        {
            ConvertingReadTransfer t(cache, 0, bytes.size(), tree.Root(), reader == 3 ? uint32_t(kSwapEndianess) : 0u);
            copy->VirtualRedirectTransfer(t);
            refused = t.GetCachedReader().IsOutOfBounds();
        }
        EXPECT_TRUE(refused);
        EXPECT_TRUE(log.Contains("corrupted"));
        EXPECT_EQ(copy->GetController(), nullptr);
        // The load step that follows a read must also cope with the absent blob and not put a new
        // one in place.
        copy->AfterLoad(0);
        EXPECT_EQ(copy->GetController(), nullptr);
    }
}
} // namespace
