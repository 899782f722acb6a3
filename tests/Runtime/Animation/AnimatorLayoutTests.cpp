/*
 * Checks the serialized layout of Animator from both ends: the bytes it writes now, and what it
 * makes of a record in its older form. The fixture builds a fresh object world around each test,
 * and its Write streams an Animator into a byte array. The first test sets known members and looks
 * for them at fixed offsets; the second writes an OldAnimator, builds a type tree from the same
 * object, and feeds both to ConvertingReadTransfer.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Animation/RecordRoundTrip.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// The Animator as version 2 stored it: the fixed-step choice was a flag.
struct OldAnimator
{
    // Stays 2 in each case, a value no case expects back, so a plain copy of the old mode would
    // fail the test.
    int32_t m_UpdateMode = 2;
    bool m_AnimatePhysics = false;
    bool m_WithFlag = true;
    static const char* GetTypeString() { return "Animator"; }
    template <class TF> void Transfer(TF& t)
    {
        t.SetVersion(2);
        t.Transfer(m_UpdateMode, "m_UpdateMode");
        // The record and the type tree are both made from this object, so clearing m_WithFlag
        // gives a version 2 layout without the field.
        if (m_WithFlag)
            t.Transfer(m_AnimatePhysics, "m_AnimatePhysics");
        t.Align();
    }
};

class AnimatorLayoutTest : public ::testing::Test
{
protected:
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
    static dynamic_array<uint8_t> Write(Animator& animator)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        animator.VirtualRedirectTransfer(writer);
        writer.GetCachedWriter().CompleteWriting();
        return bytes;
    }
};

TEST_F(AnimatorLayoutTest, MemberBlockIsFortyBytesAfterTheBehaviourPart)
{
    Animator* animator = NewTestObject<Animator>();
    animator->m_CullingMode = 2;
    animator->m_UpdateMode = 1;
    animator->m_ApplyRootMotion = true;
    animator->m_HasTransformHierarchy = false;
    const dynamic_array<uint8_t> bytes = Write(*animator);
    // Behaviour: the game object reference (12) and the enabled byte, padded.
    ASSERT_EQ(bytes.size(), 16u + 40u);
    const uint8_t* block = bytes.data() + 16;
    // Each reference takes 12 bytes, so the two fill offsets 0 to 23 and the integers follow at 24
    // and 28.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(block[i], 0) << i; // two null references
    int32_t culling, update;
    std::memcpy(&culling, block + 24, 4);
    std::memcpy(&update, block + 28, 4);
    EXPECT_EQ(culling, 2);
    EXPECT_EQ(update, 1);
    // The flags and their padding fill the last 8 of the 40 bytes (24 + 8 + 8); comparing them as
    // one run catches a flag that moves.
    const uint8_t flags[8] = {1, 0, 0, 0, 0, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(block + 32, flags, 8));

    TypeTree tree;
    {
        TypeTreeBuildTransfer t(tree, 0);
        animator->VirtualRedirectTransfer(t);
    }
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().TypeName(), "Animator");
}

TEST_F(AnimatorLayoutTest, VersionTwoReadsTheFixedStepFlagIntoTheUpdateMode)
{
    struct Case
    {
        bool withFlag;
        bool animatePhysics;
        int32_t expected;
    };
    // Flag set gives mode 1, flag clear gives 0, and a missing flag counts as clear: 0 again,
    // although the record holds 2.
    for (const Case c : {Case{true, true, 1}, Case{true, false, 0}, Case{false, false, 0}})
    {
        OldAnimator old;
        old.m_WithFlag = c.withFlag;
        old.m_AnimatePhysics = c.animatePhysics;
        const dynamic_array<uint8_t> bytes = cliptest::WriteRecord(old);
        TypeTree tree;
        BuildTypeTreeOf(old, "Animator", tree, 0);
        Animator* animator = NewTestObject<Animator>();
        MemoryCacheReader cache(bytes);
        ConvertingReadTransfer t(cache, 0, bytes.size(), tree.Root(), 0);
        animator->VirtualRedirectTransfer(t);
        EXPECT_EQ(animator->m_UpdateMode, c.expected) << c.withFlag << c.animatePhysics;
        EXPECT_TRUE(animator->m_HasTransformHierarchy); // absent: the default stays
    }
}
} // namespace
