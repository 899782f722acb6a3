/*
 * Checks the stored form of an animation clip's bindings, events and muscle data, and how that
 * form is read back. Small wrapper structs put the pieces under one root or imitate older layouts,
 * which a converting read handles with the tree of the stored data. Muscle data is a stored size
 * followed by a block that is read into the clip's own arena, so these tests also watch how many
 * memory blocks open, how large they are and when they are reused. The last test feeds in counts
 * and sizes that the data cannot back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/ClipBindings.h"
#include "Runtime/Animation/ClipMuscle.h"
#include "tests/Runtime/Animation/RecordRoundTrip.h"

using namespace cliptest;
using zuzuvoz::ClipMuscleConstant;

namespace
{
// The tail of a clip's serialized form.
struct ClipTail
{
    ClipMuscle muscle;
    AnimationClipBindingConstant bindings;
    AnimationEventList events{kMemAnimation};
    static const char* GetTypeString() { return "ClipTail"; }
    template <class TF>
    void Transfer(TF& t)
    {
        // Called directly rather than through t.Transfer, so the muscle's fields sit in the root
        // itself and not under a node of their own.
        muscle.Transfer(t);
        t.Transfer(bindings, "m_ClipBindingConstant");
        t.Transfer(events, "m_Events");
    }
};

struct BindingsAndEvents
{
    AnimationClipBindingConstant bindings;
    AnimationEventList events{kMemAnimation};
    static const char* GetTypeString() { return "BindingsAndEvents"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(bindings, "m_ClipBindingConstant");
        t.Transfer(events, "m_Events");
    }
};

// An older binding without "customType" and "isPPtrCurve".
struct OldBinding
{
    uint32_t path = 0, attribute = 0;
    PPtr<Object> script;
    uint16_t classID = 0;
    // Carries the current type's name, so the converting reader treats it as stored GenericBinding
    // data.
    static const char* GetTypeString() { return "GenericBinding"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(path, "path");
        t.Transfer(attribute, "attribute");
        t.Transfer(script, "script");
        t.Transfer(classID, "classID");
        // Pads the 2-byte classID to a multiple of four: 4 + 4 + 12 + 2 + 2 = 24 bytes, as many as
        // a current binding. The size alone can't tell the two layouts apart; the tree does.
        t.Align();
    }
};
struct OldBindingList
{
    dynamic_array<OldBinding> items{kMemDynamicArray};
    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(items, "genericBindings");
    }
};

// A muscle clip of the first version, with its one loop switch.
struct OldMuscle
{
    // Comes before the block, in the same order as a muscle's own size and block, so the bytes
    // line up with what ClipMuscle reads.
    uint32_t size = 0;
    ClipMuscleConstant constant;
    static const char* GetTypeString() { return "OldMuscle"; }
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(size, "m_MuscleClipSize");
        zuzuvoz::TransferBlockField(t, constant, "m_MuscleClip");
    }
};
} // namespace

TEST(ClipBindingsAndEvents, StreamForms)
{
    BindingsAndEvents empty;
    // Bindings, object curve mapping and events each store a count, even when empty.
    EXPECT_EQ(WriteRecord(empty).size(), 12u); // three counts of 0

    BindingsAndEvents one;
    one.bindings.genericBindings.push_back(GenericBinding{});
    EXPECT_EQ(WriteRecord(one).size(), 12u + 24);
    one.bindings.pptrCurveMapping.push_back(PPtr<Object>());
    EXPECT_EQ(WriteRecord(one).size(), 12u + 24 + 12);

    BindingsAndEvents events;
    events.events.push_back(AnimationEvent{});
    const size_t unnamed = WriteRecord(events).size();
    // A default event takes 36 bytes: the time, two empty strings of 4 each, an object reference
    // of 12, and 12 for the float, the integer and the options.
    EXPECT_EQ(unnamed, 12u + 4 + 4 + 4 + 12 + 12);
    events.events[0].functionName = "Fire!";
    // The string's length field was already counted, so five characters and three bytes of padding
    // are added.
    EXPECT_EQ(WriteRecord(events).size() - unnamed, 5u + 3);
}

TEST(ClipBindingsAndEvents, RoundTripAndOldBindings)
{
    BindingsAndEvents full;
    GenericBinding b;
    b.path = 0xdeadbeef;
    b.attribute = 42;
    b.classID = 4;
    b.customType = 7;
    // Type and flag are nonzero here, because the old-layout read further down expects 0 for the
    // same two members.
    b.isPPtrCurve = 1;
    full.bindings.genericBindings.push_back(b);
    AnimationEvent e;
    e.time = 0.75f;
    e.functionName = "Footstep";
    e.data = "left";
    e.floatParameter = 2.5f;
    e.intParameter = -3;
    e.messageOptions = 1;
    full.events.push_back(e);
    // A default event after a filled one: its empty strings must read back in step with the
    // stream.
    full.events.push_back(AnimationEvent{});
    ExpectRecordRoundTrips<BindingsAndEvents>(full, [](BindingsAndEvents& copy, Reader) {
        ASSERT_EQ(copy.bindings.genericBindings.size(), 1u);
        EXPECT_EQ(copy.bindings.genericBindings[0].path, 0xdeadbeefu);
        EXPECT_EQ(copy.bindings.genericBindings[0].customType, 7);
        ASSERT_EQ(copy.events.size(), 2u);
        EXPECT_EQ(copy.events.capacity(), 2u);
        EXPECT_EQ(copy.events[0].functionName, "Footstep");
        EXPECT_EQ(copy.events[0].intParameter, -3);
    });

    OldBindingList old;
    old.items.resize_initialized(2);
    // The second item is the one set, so a reader that takes the wrong number of bytes for the
    // first would miss 114.
    old.items[1].classID = 114;
    dynamic_array<uint8_t> bytes = WriteRecord(old);
    TypeTree tree;
    BuildTypeTreeOf(old, "AnimationClipBindingConstant", tree, 0);
    AnimationClipBindingConstant read;
    ASSERT_TRUE(ReadRecord(bytes, &tree, kConverting, read));
    ASSERT_EQ(read.genericBindings.size(), 2u);
    EXPECT_EQ(read.genericBindings[1].classID, 114);
    // Neither field is in the stored tree, so both keep the 0 of a fresh binding.
    EXPECT_EQ(read.genericBindings[1].customType, 0);
    EXPECT_EQ(read.genericBindings[1].isPPtrCurve, 0);
}

TEST(ClipBindingsAndEvents, EventListsTakeExactlyTheStoredCount)
{
    BindingsAndEvents three;
    three.events.resize_initialized(3);
    three.events[2].functionName = "third";
    dynamic_array<uint8_t> bytes = WriteRecord(three);
    TypeTree tree;
    BuildTypeTreeOf(three, "BindingsAndEvents", tree, 0);
    // Starting sizes lie on both sides of the stored 3, which covers growing from empty or one
    // event and shrinking from five or eight.
    for (size_t start : {0, 1, 5, 8})
        for (Reader reader : {kPlain, kConverting})
        {
            BindingsAndEvents target;
            // Reserving first gives every case room for 8, so none has to grow for lack of space.
            // The capacity must still come down to 3.
            target.events.reserve(8);
            target.events.resize_initialized(start);
            ASSERT_TRUE(ReadRecord(bytes, &tree, reader, target));
            EXPECT_EQ(target.events.size(), 3u);
            EXPECT_EQ(target.events.capacity(), 3u);
            EXPECT_EQ(target.events[2].functionName, "third");
            EXPECT_EQ(target.events[0].functionName, "");
        }
}

TEST(MuscleClip, DefaultBlockStreamSizesAndValues)
{
    ClipMuscleConstant fresh;
    EXPECT_EQ(WriteRecord(fresh.m_DeltaPose).size(), 908u);
    zuzuvoz::Clip clip;
    EXPECT_EQ(WriteRecord(clip).size(), 36u);
    EXPECT_EQ(WriteRecord(fresh).size(), 1784u);

    // A clip that never had a muscle clip writes a default one and keeps it.
    ClipMuscle muscle;
    dynamic_array<uint8_t> bytes = WriteRecord(muscle, "ClipMuscle");
    // The 1784 bytes of the block plus 4 for the stored size in front of it.
    EXPECT_EQ(bytes.size(), 1788u);
    ASSERT_NE(muscle.Get(), nullptr);
    EXPECT_EQ(muscle.Get()->m_StopTime, 1.0f);
    EXPECT_EQ(muscle.Get()->m_StartTime, 0.0f);
    for (int32_t index : muscle.Get()->m_IndexArray)
        EXPECT_EQ(index, -1);
    EXPECT_TRUE(muscle.Get()->m_StartAtOrigin);
    EXPECT_TRUE(muscle.Get()->m_KeepOriginalPositionY);
    EXPECT_FALSE(muscle.Get()->m_LoopTime);
    // A default transform is the identity: rotation w is 1 here, and the scale below is 1 as well.
    EXPECT_EQ(muscle.Get()->m_StartX.q.w, 1.0f);
    EXPECT_EQ(muscle.Get()->m_DeltaPose.m_GoalArray[3].m_X.s.x, 1.0f);
    // Size 0 reserved nothing: the block opened the default 4096 bytes.
    ASSERT_EQ(muscle.GetAllocator().GetBlockCount(), 1u);
    EXPECT_EQ(muscle.GetAllocator().GetHead()->capacity, 4096u);
}

TEST(MuscleClip, RoundTripsThroughEveryReaderIntoTheClipArena)
{
    ClipTail tail;
    // A block with arrays and a binding, built through a read of written data.
    {
        ClipMuscleConstant source;
        source.m_StopTime = 2.5f;
        source.m_LoopBlend = true;
        source.m_IndexArray[7] = 3;
        source.m_DeltaPose.m_DoFArray[51] = 0.5f;
        source.m_DeltaPose.m_TDoFArray[6] = zuzuvoz::float3(1, 2, 3);
        zuzuvoz::memory::ChainedAllocator arena;
        // Deltas, clip and stream are locals that the source merely points at. They have to last
        // until the source is written; the muscle read from those bytes gets its own copies in its
        // arena.
        zuzuvoz::ValueDelta deltas[2] = {{1, 2}, {3, 4}};
        source.m_ValueArrayDeltaCount = 2;
        source.m_ValueArrayDelta.Set(deltas);
        zuzuvoz::Clip clip;
        // One frame at time 0 with one key, of curve 7 (readers refuse a
        // stream whose frames overrun it or name curves it lacks).
        uint32_t stream[7] = {0, 1, 7, 0, 0, 0, 0};
        clip.m_StreamedClip.dataSize = 7;
        // Curve indices start at 0, so a key of curve 7 needs at least 8 curves.
        clip.m_StreamedClip.curveCount = 8;
        clip.m_StreamedClip.data.Set(stream);
        clip.m_DenseClip.m_SampleRate = 30;
        source.m_Clip.Set(&clip);
        dynamic_array<uint8_t> bytes = WriteRecord(source);
        StreamReadTransfer reader(0);
        MemoryCacheReader cache(bytes);
        reader.GetCachedReader().InitRead(cache, 0, bytes.size());
        // The source block was written alone, while a muscle record starts with a size. Those 4
        // bytes are put in front by hand, with a value unlike the default 4096 so that the block's
        // capacity shows where it came from.
        uint32_t size = 4000;
        dynamic_array<uint8_t> withSize(kMemTempAlloc);
        withSize.resize_uninitialized(4);
        std::memcpy(withSize.data(), &size, 4);
        for (uint8_t v : bytes)
            withSize.push_back(v);
        TypeTree tree;
        ClipMuscle probe;
        BuildTypeTreeOf(probe, "ClipMuscle", tree, 0);
        // Fills the outer `tail`, which has to outlive this scope and its local data.
        ASSERT_TRUE(ReadRecord(withSize, &tree, kPlain, tail.muscle, "ClipMuscle"));
        // The stored size opened one block of that size.
        EXPECT_EQ(tail.muscle.GetAllocator().GetHead()->capacity, 4000u);
    }
    ExpectRecordRoundTrips<ClipTail>(tail, [](ClipTail& copy, Reader) {
        const ClipMuscleConstant* c = copy.muscle.Get();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->m_StopTime, 2.5f);
        EXPECT_EQ(c->m_IndexArray[7], 3);
        EXPECT_EQ(c->m_DeltaPose.m_TDoFArray[6].z, 3.0f);
        ASSERT_EQ(c->m_ValueArrayDeltaCount, 2u);
        EXPECT_EQ(c->m_ValueArrayDelta.Get()[1].m_Stop, 4.0f);
        ASSERT_FALSE(c->m_Clip.IsNull());
        EXPECT_EQ(c->m_Clip->m_StreamedClip.data.Get()[2], 7u);
        EXPECT_EQ(c->m_Clip->m_DenseClip.m_SampleRate, 30.0f);
        EXPECT_FALSE(c->m_Clip->m_Binding.IsNull()); // read as a default block
        // Every part lies in the clip's arena.
        EXPECT_EQ(copy.muscle.GetAllocator().GetBlockCount(), 1u);
    });

    // Reading again reuses the block and its sub-blocks.
    const ClipMuscleConstant* block = tail.muscle.Get();
    const zuzuvoz::Clip* sub = block->m_Clip.Get();
    dynamic_array<uint8_t> bytes = WriteRecord(tail);
    // Reads the tail's own bytes back into it, so the stored counts equal those already held and
    // nothing needs to move.
    ASSERT_TRUE(ReadRecord(bytes, nullptr, kPlain, tail));
    EXPECT_EQ(tail.muscle.Get(), block);
    EXPECT_EQ(tail.muscle.Get()->m_Clip.Get(), sub);
}

TEST(MuscleClip, VersionOneLoopBlendTurnsLoopTimeOn)
{
    OldMuscle old;
    // The blend is on and the time loop off, the one combination where the two versions give
    // different results. The bytes stay the same for both reads; just the version in the tree
    // changes.
    old.constant.m_LoopBlend = true;
    old.constant.m_LoopTime = false;
    dynamic_array<uint8_t> bytes = WriteRecord(old);
    TypeTree tree;
    ClipMuscle probe;
    BuildTypeTreeOf(probe, "OldMuscle", tree, 0);
    // Mark the stored block as version 1.
    bool marked = false;
    // The tree built from current code carries the current version, so the node is found by name
    // and its version overwritten.
    for (size_t i = 0; i < tree.NodeCount(); ++i)
    {
        TypeTreeIterator it(&tree, i);
        if (std::strcmp(it.Name(), "m_MuscleClip") == 0)
        {
            tree.NodeAt(i).version = 1;
            marked = true;
        }
    }
    // Without this check, a renamed node would leave the tree at the current version and the
    // failure below would point to the wrong cause.
    ASSERT_TRUE(marked);
    ClipMuscle read;
    ASSERT_TRUE(ReadRecord(bytes, &tree, kConverting, read, "OldMuscle"));
    EXPECT_TRUE(read.Get()->m_LoopBlend);
    EXPECT_TRUE(read.Get()->m_LoopTime);

    // The current version keeps the two apart.
    TypeTree current;
    BuildTypeTreeOf(probe, "OldMuscle", current, 0);
    ClipMuscle again;
    ASSERT_TRUE(ReadRecord(bytes, &current, kConverting, again, "OldMuscle"));
    // Same bytes, unmodified tree: the stored false is kept although the blend is on.
    EXPECT_FALSE(again.Get()->m_LoopTime);
}

TEST(MuscleClip, StoredCountsBeyondTheDataAreRefused)
{
    ClipMuscle source;
    dynamic_array<uint8_t> bytes = WriteRecord(source, "ClipMuscle");
    TypeTree tree;
    BuildTypeTreeOf(source, "ClipMuscle", tree, 0);
    // "m_ValueArrayDelta"'s count follows the index array.
    const size_t at = 4 + 908 + 160 + 12 + 36 + 24 + 624;
    // About 268 million entries of two floats each would need 2 GiB. The value is still positive
    // as a signed number, so a check for negative counts would not catch it.
    const int32_t huge = 0x10000000;
    std::memcpy(bytes.data() + at, &huge, 4);
    for (Reader reader : {kPlain, kConverting})
    {
        ClipMuscle target;
        EXPECT_FALSE(ReadRecord(bytes, &tree, reader, target, "ClipMuscle"));
        // Refused: the clip goes without a block.
        EXPECT_EQ(target.Get(), nullptr);
        // The size is reset along with the block, so the target looks like a clip that never had
        // muscle data.
        EXPECT_EQ(target.GetStoredSize(), 0u);
    }
    // A stored size far beyond the data is not reserved (on data that reads:
    // a refused block is dropped with its arena).
    bytes = WriteRecord(source, "ClipMuscle");
    const uint32_t size = 0xfffffff0u;
    std::memcpy(bytes.data(), &size, 4);
    ClipMuscle sized;
    EXPECT_TRUE(ReadRecord(bytes, &tree, kPlain, sized, "ClipMuscle"));
    ASSERT_GE(sized.GetAllocator().GetBlockCount(), 1u);
    // The arena falls back to its default block size instead of asking for almost 4 GiB.
    EXPECT_EQ(sized.GetAllocator().GetHead()->capacity, 4096u);
}
