/*
 * Exercises AnimatorOverrideController on top of a plain AnimatorController: which clips it
 * reports, when its clip bindings are built and dropped, and how it copes with a base that is not
 * loaded. The fixture makes five clips and a base controller that lists the first three, and each
 * test layers override pairs or further controllers on it. AfterLoad links a controller to what it
 * refers to and builds its bindings; a change message sent by a clip then travels up through the
 * controllers that use it.
 */
#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
dynamic_array<uint8_t> Write(Object& object)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    object.VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Reads over the object's current state; AfterLoad is left to the caller, so a test can change
// references between the two.
void Read(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader cache(bytes);
    StreamReadTransfer t(0);
    t.GetCachedReader().InitRead(cache, 0, bytes.size());
    object.VirtualRedirectTransfer(t);
}

class OverrideControllerTest : public ::testing::Test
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
        // The clips and the base can be created only once their classes are registered and the
        // world is finished.
        for (AnimationClip*& clip : clips)
            clip = NewTestObject<AnimationClip>();
        base = NewTestObject<AnimatorController>();
        for (int i = 0; i < 3; ++i)
            base->GetClips().push_back(PPtr<AnimationClip>(clips[i]->GetInstanceID()));
        base->GetTOS()[42] = "Run";
        Write(*base); // gives it an (empty) blob
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    // The target is taken as a raw id and not as a clip, so that a test can pass 0 or an id that
    // no object has.
    static AnimationClipOverride Pair(AnimationClip* from, int32_t to)
    {
        return {PPtr<AnimationClip>(from->GetInstanceID()), PPtr<AnimationClip>(to)};
    }
    int32_t Id(int i) const { return clips[i]->GetInstanceID(); }

    AnimationClip* clips[5] = {}; // A, B, C, X, Y
    AnimatorController* base = nullptr;
};

TEST_F(OverrideControllerTest, EffectiveAndDependencyClips)
{
    AnimatorOverrideController* over = NewTestObject<AnimatorOverrideController>();
    over->m_Controller = PPtr<RuntimeAnimatorController>(base->GetInstanceID());
    over->m_Clips.push_back(Pair(clips[1], Id(3)));   // B -> X
    over->m_Clips.push_back(Pair(clips[2], 0));       // C -> none
    over->m_Clips.push_back(Pair(clips[1], Id(4)));   // B -> Y: the first pair wins
    over->m_Clips.push_back(Pair(clips[0], 987654)); // A -> not loaded: plays A
    // The result follows the base's clip order A, B, C and not the order of the pairs. A's target
    // does not load, so A stays; B becomes X; C has an empty target, so C stays.
    const dynamic_array<int32_t> effective = over->GetAnimationClips();
    ASSERT_EQ(effective.size(), 3u);
    EXPECT_EQ(effective[0], Id(0));
    EXPECT_EQ(effective[1], Id(3));
    EXPECT_EQ(effective[2], Id(2));
    // Here the targets come back unresolved: the id that is not loaded and the 0 are both kept. Y
    // is absent because B's first pair already decided.
    const dynamic_array<int32_t> dependencies = over->GetDependencyClips();
    ASSERT_EQ(dependencies.size(), 3u);
    EXPECT_EQ(dependencies[0], 987654);
    EXPECT_EQ(dependencies[1], Id(3));
    EXPECT_EQ(dependencies[2], 0);
    EXPECT_STREQ(over->StringFromID(42), "Run");
    EXPECT_STREQ(over->StringFromID(43), "");
    // The override controller has no controller data of its own to offer and passes on the base's.
    EXPECT_EQ(over->GetAsset(true), base->GetController());
}

TEST_F(OverrideControllerTest, ChangesReachTheUsersAndDropTheBindings)
{
    AnimatorOverrideController* over = NewTestObject<AnimatorOverrideController>();
    over->m_Controller = PPtr<RuntimeAnimatorController>(base->GetInstanceID());
    over->m_Clips.push_back(Pair(clips[1], Id(3)));
    over->AfterLoad(0);
    ASSERT_TRUE(over->HasClipBindings());
    // A second override controller over the first one is one of its users.
    AnimatorOverrideController* user = NewTestObject<AnimatorOverrideController>();
    // This makes a chain: clip X is used by over, and over is used by user. One message from X has
    // to clear the bindings of both.
    user->m_Controller = PPtr<RuntimeAnimatorController>(over->GetInstanceID());
    user->AfterLoad(0);
    ASSERT_TRUE(user->HasClipBindings());

    clips[3]->SendToUsers(kOnDidModifyMotion); // the override clip X changes
    EXPECT_FALSE(over->HasClipBindings());
    EXPECT_FALSE(user->HasClipBindings());
    // HasClipBindings only reports, while GetClipBindings builds what is missing, so the order of
    // these checks matters.
    EXPECT_NE(over->GetClipBindings(), nullptr); // rebuilt on request
}

TEST_F(OverrideControllerTest, AMissingBaseKeepsTheOverrides)
{
    AnimatorOverrideController* over = NewTestObject<AnimatorOverrideController>();
    over->m_Controller = PPtr<RuntimeAnimatorController>(base->GetInstanceID());
    over->m_Clips.push_back(Pair(clips[1], Id(3)));
    const dynamic_array<uint8_t> bytes = Write(*over);

    AnimatorOverrideController* orphan = NewTestObject<AnimatorOverrideController>();
    Read(*orphan, bytes);
    // Replaced after the read and before AfterLoad, so that the load step meets an id with no
    // object behind it.
    orphan->m_Controller = PPtr<RuntimeAnimatorController>(123456789); // the base did not load
    orphan->AfterLoad(0);
    EXPECT_FALSE(orphan->HasClipBindings());
    EXPECT_TRUE(orphan->GetAnimationClips().empty());
    // The pair has to survive the failed load, or there would be nothing to apply when the base
    // turns up.
    ASSERT_EQ(orphan->m_Clips.size(), 1u);
    // The base arrives later: the kept overrides build the bindings.
    orphan->m_Controller = PPtr<RuntimeAnimatorController>(base->GetInstanceID());
    EXPECT_NE(orphan->GetClipBindings(), nullptr);
    // Index 1 is B in the base's list, which the kept pair turns into X.
    EXPECT_EQ(orphan->GetAnimationClips()[1], Id(3));
}
} // namespace

namespace
{
TEST_F(OverrideControllerTest, ControllerBuildsItsBindingsOnceAndPassesClipChangesOn)
{
    AnimatorController* empty = NewTestObject<AnimatorController>();
    // This controller was never written, so unlike base it has no blob, and AfterLoad has nothing
    // to build from.
    empty->AfterLoad(0);
    EXPECT_EQ(empty->GetClipBindings(), nullptr); // no blob, nothing built

    base->AfterLoad(0);
    void* built = base->GetClipBindings();
    ASSERT_NE(built, nullptr);
    base->AfterLoad(0);
    // The same pointer shows that a second AfterLoad keeps the existing bindings; a rebuild could
    // leave holders of the old pointer behind.
    EXPECT_EQ(base->GetClipBindings(), built);
    EXPECT_STREQ(base->StringFromID(7), "");

    AnimatorOverrideController* user = NewTestObject<AnimatorOverrideController>();
    user->m_Controller = PPtr<RuntimeAnimatorController>(base->GetInstanceID());
    user->AfterLoad(0);
    ASSERT_TRUE(user->HasClipBindings());
    // The base forwards the message to its users but keeps its own bindings, so the user's are
    // gone while the pointer from above still holds.
    clips[0]->SendToUsers(kOnDidModifyMotion); // a clip of the base changes
    EXPECT_FALSE(user->HasClipBindings());
    EXPECT_EQ(base->GetClipBindings(), built);
}
} // namespace
