// The Animator's bindings over a small tree (Root / Hips / Spine, Root /
// Prop): path hashes, avatar bindings of human and generic avatars,
// constant-curve trimming, root indices, default values, destroyed targets
// and the one-block layout; the flattened form's exposed transforms and its
// curves bound by skeleton node.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/AnimationData/ValueArrayOps.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"
#include "tools/datawriter/CountingAllocator.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace zuzuvoz;

namespace
{
uint32_t Hash(const char* path) { return AnimatorPathHash(path); }

// An avatar skeleton of Root (0), Hips (1), Hips/Spine (2); human when asked
// (hips = node 1, Spine a human bone).
struct TestAvatar
{
    CountingAllocator heap;
    AvatarConstant* avatar = new AvatarConstant();
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;
    // The avatar stores raw pointers into these vectors, so they must not be resized once their
    // data has been set, and they have to live as long as the avatar is used.
    std::vector<int32_t> humanIndices, reverse;
    std::vector<uint32_t> nameIDs;
    Human* human = nullptr;

    explicit TestAvatar(bool isHuman, bool withSkeleton = true)
    {
        if (withSkeleton)
        {
            skeleton = CreateSkeleton(3, 0, heap);
            // Node ids are hashes of the path below the root, and the root itself has id 0.
            const uint32_t ids[3] = {0, Hash("Hips"), Hash("Hips/Spine")};
            const int32_t parents[3] = {-1, 0, 1};
            for (int i = 0; i < 3; ++i)
            {
                skeleton->m_ID[i] = ids[i];
                skeleton->m_Node[i].m_ParentId = parents[i];
            }
            pose = CreateSkeletonPose(skeleton, heap);
            // The same offsets as the fixture gives the Hips and Spine transforms, so the avatar's
            // pose and the scene agree.
            pose->m_X[1].t = float3(0, 1, 0);
            pose->m_X[2].t = float3(0, 0.5f, 0);
            avatar->m_AvatarSkeleton.Set(skeleton);
            avatar->m_AvatarSkeletonPose.Set(pose);
            // The flattened form finds exposed transforms by name: Hips.
            nameIDs = {0, Hash("Hips"), Hash("Spine")};
            avatar->m_SkeletonNameIDCount = 3;
            avatar->m_SkeletonNameIDArray.Set(nameIDs.data());
        }
        if (isHuman)
        {
            human = new Human();
            avatar->m_Human.Set(human);
            // The first table leads from human bone to skeleton node, the second back from node to
            // bone. Bone 0 is node 1 and bone 1 is node 2; the root node has no bone and gets -1.
            humanIndices = {1, 2};
            reverse = {-1, 0, 1};
            avatar->m_HumanSkeletonIndexCount = 2;
            avatar->m_HumanSkeletonIndexArray.Set(humanIndices.data());
            avatar->m_HumanSkeletonReverseIndexCount = 3;
            avatar->m_HumanSkeletonReverseIndexArray.Set(reverse.data());
        }
    }
    ~TestAvatar()
    {
        DestroySkeletonPose(pose, heap);
        DestroySkeleton(skeleton, heap);
        delete human;
        delete avatar;
    }
};

// Clip bindings written by hand: float bindings first in the value array
// constant, then the transform bindings in order.
struct TestClipBindings
{
    CountingAllocator heap;
    ClipBindings clip{};
    std::vector<::TransformBinding> transforms;
    std::vector<float> constants;
    std::vector<GenericBinding> floats;

    // Fill the vectors before calling this, because the clip keeps pointers to their data. A test
    // that grows a vector afterwards has to set the pointers and counts again. Call it once per
    // object, since a second call would lose the first binding record.
    void Build()
    {
        clip.transformBindings = transforms.data();
        clip.transformBindingCount = uint32_t(transforms.size());
        clip.constantValues = constants.data();
        clip.constantValueCount = uint32_t(constants.size());
        clip.floatBindings = floats.data();
        clip.floatBindingCount = uint32_t(floats.size());
        clip.clipBindingRecord = CreateClipBindingSet(0, 0, 0, heap);
        const uint32_t total = uint32_t(floats.size() + transforms.size());
        clip.clipBindingRecord->values = CreateValueArrayConstant(kClipValueFloat, total, heap);
        ValueConstant* e = clip.clipBindingRecord->values->m_ValueArray.Get();
        // Next free index for positions, rotations and scales. Each type counts on its own: a
        // rotation followed by two positions gets the indices 0, 0 and 1.
        uint32_t p = 0, q = 0, s = 0;
        for (size_t i = 0; i < floats.size(); ++i)
            e[i] = {floats[i].attribute, kClipValueFloat, uint32_t(i)};
        for (size_t i = 0; i < transforms.size(); ++i)
        {
            const int32_t k = transforms[i].kind;
            // Whatever is neither position nor scale is stored as a rotation, so Euler bindings
            // share the rotation type and its counter.
            const uint32_t type = k == kBindTransformPosition ? kClipValuePosition
                                  : k == kBindTransformScale  ? kClipValueScale
                                                              : kClipValueRotation;
            const uint32_t index = k == kBindTransformPosition ? p++ : k == kBindTransformScale ? s++ : q++;
            e[floats.size() + i] = {transforms[i].path, type, index};
        }
    }
    // Build created the value array separately, so it is destroyed separately, and the pointer is
    // cleared before the set that held it goes. The record is still null if Build was never
    // called.
    ~TestClipBindings()
    {
        if (clip.clipBindingRecord != nullptr)
        {
            DestroyValueArrayConstant(clip.clipBindingRecord->values, heap);
            clip.clipBindingRecord->values = nullptr;
            DestroyClipBindingSet(clip.clipBindingRecord, heap);
        }
    }
};

class AnimatorBindingsTest : public testing::Test
{
protected:
    // Classes have to be registered between the begin and finish calls, and the animation module
    // starts after that. Game objects can be made once both are done.
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAnimationModuleClasses();
        FinishTestObjectWorld();
        StartAnimationModule();
        m_Root = MakeTestGameObject("Root");
        m_Hips = MakeTestGameObject("Hips", m_Root);
        m_Spine = MakeTestGameObject("Spine", m_Hips);
        m_Prop = MakeTestGameObject("Prop", m_Root);
        Hips().SetLocalPosition(Vector3f(0, 1, 0));
        Spine().SetLocalPosition(Vector3f(0, 0.5f, 0));
        Prop().SetLocalPosition(Vector3f(2, 0, 0));
    }
    void TearDown() override
    {
        StopAnimationModule();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
    Transform& Root() { return *m_Root->GetTransform(); }
    Transform& Hips() { return *m_Hips->GetTransform(); }
    // Must not be called after a test has destroyed the Spine and set m_Spine to null.
    Transform& Spine() { return *m_Spine->GetTransform(); }
    Transform& Prop() { return *m_Prop->GetTransform(); }

    GameObject* m_Root = nullptr;
    GameObject* m_Hips = nullptr;
    GameObject* m_Spine = nullptr;
    GameObject* m_Prop = nullptr;
};
} // namespace

TEST_F(AnimatorBindingsTest, TheWalkHashesPathsBelowTheRootAndFindsSkeletonNodes)
{
    // A fixed number pins the hash itself; the other expectations use Hash on both sides and would
    // not notice a changed function.
    EXPECT_EQ(Hash("Hips/Spine"), 0x8C21C2CEu);
    TestAvatar a(false);
    dynamic_array<AnimatorHierarchyRecord> records(kMemTempAlloc);
    // The walk goes depth first and starts with the root, hence the order Root, Hips, Spine, Prop.
    // The root's hash of 0 matches the id of node 0. Prop gets a hash too, but no node has that
    // id, so its node is -1.
    CollectHierarchyTransforms(Root(), kLookupSkeletonNodeID, a.avatar, records);
    ASSERT_EQ(records.size(), 4u);
    const struct
    {
        Transform* t;
        uint32_t hash;
        int32_t node;
    } expected[] = {{&Root(), 0, 0}, {&Hips(), Hash("Hips"), 1}, {&Spine(), 0x8C21C2CEu, 2}, {&Prop(), Hash("Prop"), -1}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(records[i].transform, expected[i].t) << i;
        EXPECT_EQ(records[i].pathHash, expected[i].hash) << i;
        EXPECT_EQ(records[i].skeletonNode, expected[i].node) << i;
    }
    // The flattened lookup goes by name ids: Spine's own name, not its path.
    records.clear();
    CollectHierarchyTransforms(Root(), kLookupSkeletonNameID, a.avatar, records);
    // The avatar's name id for node 2 is the hash of "Spine", while the walk compares the hash of
    // "Hips/Spine". Hips lies directly below the root, so its path and its name are the same and
    // it is still found.
    EXPECT_EQ(records[2].skeletonNode, -1);
    EXPECT_EQ(records[1].skeletonNode, 1);
}

TEST_F(AnimatorBindingsTest, HumanAvatarsBindTheHipsChainAndBonesGenericOnesNothing)
{
    TestAvatar human(true);
    AvatarBindings* b = CreateAvatarBindings(Root(), human.avatar, human.heap);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->nodeCount, 3u);
    EXPECT_EQ(b->nodeTransforms[0], &Root());
    EXPECT_EQ(b->nodeTransforms[1], &Hips());
    EXPECT_EQ(b->nodeTransforms[2], &Spine());
    EXPECT_EQ(b->boundFlags, 3);
    EXPECT_EQ(b->rootObjectID, m_Root->GetInstanceID());
    EXPECT_FLOAT_EQ(b->skeletonPose->m_X[2].t.y, 0.5f);
    DestroyAvatarBindings(b, human.heap);

    TestAvatar generic(false);
    // The heap already holds the avatar's skeleton and pose, so the test compares counts instead
    // of expecting an empty heap.
    const size_t before = generic.heap.live.size();
    b = CreateAvatarBindings(Root(), generic.avatar, generic.heap);
    ASSERT_EQ(b->nodeCount, 3u);
    // A generic avatar still gets an array of three nodes, but with null entries, so code that
    // walks the nodes has to test each pointer.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(b->nodeTransforms[i], nullptr);
    EXPECT_EQ(b->boundFlags, 0);
    DestroyAvatarBindings(b, generic.heap);
    EXPECT_EQ(generic.heap.live.size(), before);
}

TEST_F(AnimatorBindingsTest, ADestroyedNodeTransformLeavesTheAvatarBindings)
{
    TestAvatar human(true);
    AvatarBindings* b = CreateAvatarBindings(Root(), human.avatar, human.heap);
    // Destroying the object clears its entry in the bindings but does not close the gap, so the
    // other nodes keep their indices.
    DestroyTestHierarchy(*m_Spine);
    m_Spine = nullptr;
    EXPECT_EQ(b->nodeTransforms[2], nullptr);
    EXPECT_EQ(b->nodeTransforms[1], &Hips());
    SkeletonPose* pose = CreateSkeletonPose(human.skeleton, human.heap);
    pose->m_X[1].t = float3(0, 3, 0);
    // Node 2 has no transform any more, and the write has to pass over it and still reach Hips.
    WriteSkeletonPoseToTransforms(*b, *pose, 0);
    EXPECT_FLOAT_EQ(Hips().GetLocalPosition().y, 3.0f);
    DestroySkeletonPose(pose, human.heap);
    DestroyAvatarBindings(b, human.heap);
}

TEST_F(AnimatorBindingsTest, TrimmingDropsTrailingConstantsEqualToTheirDefaults)
{
    const Vector3f prop = Prop().GetLocalPosition();
    // Trimming goes from the last constant backwards and stops at the first one that differs from
    // its default. In the third row Spine equals its default but stays, because Prop behind it
    // differs. A difference of 0.000005 counts as equal, one of 0.0001 does not.
    const struct
    {
        float spineOffset; // the Spine constant against its local position
        float propOffset;
        uint32_t kept;
    } cases[] = {
        {0.0f, 0.000005f, 1},  // both equal: only the animated binding stays
        {0.0001f, 0.000005f, 2}, // Spine differs: it stays, Prop after it goes
        {0.0f, 0.0001f, 3},     // Prop differs: every constant before it stays
    };
    for (const auto& c : cases)
    {
        TestClipBindings clip;
        clip.transforms = {{Hash("Hips"), kBindTransformRotation},
                           {Hash("Hips/Spine"), kBindTransformPosition},
                           {Hash("Prop"), kBindTransformPosition}};
        // Three floats for each constant position, Spine first and then Prop. The animated Hips
        // rotation comes before them in the binding list but has no values here.
        clip.constants = {0, 0.5f + c.spineOffset, 0, prop.x + c.propOffset, prop.y, prop.z};
        // The first binding is animated and the two after it are constants; trimming never goes
        // below this count.
        clip.clip.animatedTransformBindingCount = 1;
        clip.Build();
        ControllerBindings* b = CreateControllerBindings(clip.clip, Root(), nullptr, nullptr, true, clip.heap);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->boundTransformCount, c.kept) << c.spineOffset << " " << c.propOffset;
        EXPECT_EQ(b->allConstantsTrimmed, c.kept == 1);
        // The value array holds only the kept values.
        EXPECT_EQ(b->valueBindings->values->m_PositionCount, c.kept - 1);
        DestroyControllerBindings(b, clip.heap);

        // The same clip is bound again without trimming, so this count does not depend on the
        // offsets of the row.
        b = CreateControllerBindings(clip.clip, Root(), nullptr, nullptr, false, clip.heap);
        EXPECT_EQ(b->boundTransformCount, 3u) << "nothing is trimmed without the flag";
        EXPECT_FALSE(b->allConstantsTrimmed);
        DestroyControllerBindings(b, clip.heap);
    }
}

TEST_F(AnimatorBindingsTest, AZeroEulerConstantOnAnIdentityRotationIsTrimmedInBothForms)
{
    TestAvatar a(false);
    TestClipBindings clip;
    // The Euler constant is the last binding, so it is the first candidate for trimming. The
    // fixture never rotates Spine, and three zero angles equal that rotation although one is
    // stored as angles and the other as a quaternion.
    clip.transforms = {{Hash("Hips"), kBindTransformPosition}, {Hash("Hips/Spine"), kBindTransformEuler}};
    clip.constants = {0, 0, 0};
    clip.clip.animatedTransformBindingCount = 1;
    clip.Build();
    ControllerBindings* b = CreateControllerBindings(clip.clip, Root(), nullptr, nullptr, true, clip.heap);
    EXPECT_EQ(b->boundTransformCount, 1u);
    EXPECT_TRUE(b->allConstantsTrimmed);
    DestroyControllerBindings(b, clip.heap);
    // The flattened controller bindings are built from these avatar bindings, so the avatar
    // bindings are created first and destroyed last.
    AvatarBindings* flat = CreateFlattenedAvatarBindings(Root(), a.avatar, a.heap);
    b = CreateFlattenedControllerBindings(clip.clip, Root(), a.avatar, nullptr, flat, true, clip.heap);
    EXPECT_TRUE(b->allConstantsTrimmed);
    DestroyControllerBindings(b, clip.heap);
    DestroyAvatarBindings(flat, a.heap);
}

TEST_F(AnimatorBindingsTest, BoundTransformsSetRootIndicesChangeMaskAndDefaultValues)
{
    TestClipBindings clip;
    clip.transforms = {{Hash("Hips"), kBindTransformPosition},
                       {Hash("Missing"), kBindTransformPosition},
                       {0, kBindTransformPosition},
                       {0, kBindTransformRotation}};
    // With all four bindings animated there is nothing to trim, although the trim flag is set
    // below.
    clip.clip.animatedTransformBindingCount = 4;
    clip.Build();
    ControllerBindings* b = CreateControllerBindings(clip.clip, Root(), nullptr, nullptr, true, clip.heap);
    ASSERT_NE(b, nullptr);
    // The path hash 0 stands for the root itself. Its position is the third one in the list and so
    // has index 2; its rotation is the first rotation and has index 0. No scale is bound, which
    // gives -1.
    EXPECT_EQ(b->rootPositionIndex, 2);
    EXPECT_EQ(b->rootRotationIndex, 0);
    EXPECT_EQ(b->rootScaleIndex, -1);
    EXPECT_EQ(b->transformChangeMask, 3);
    // The path matches no transform, so the target is null. The binding still keeps its position
    // slot, which is why three positions are counted below and the root's index is 2, not 1.
    EXPECT_EQ(b->boundTransforms[1].targetObject, nullptr);
    EXPECT_TRUE(HasRootTransformCurves(*b, false));
    EXPECT_FALSE(HasRootTransformCurves(*b, true));
    const ValueArray& v = *b->valueBindings->values;
    ASSERT_EQ(v.m_PositionCount, 3u);
    // The default was read from the Hips transform, which SetUp placed at y = 1.
    EXPECT_FLOAT_EQ(v.m_PositionValues[0].y, 1.0f);
    DestroyControllerBindings(b, clip.heap);

    clip.transforms.push_back({Hash("Prop"), kBindTransformScale});
    // push_back may have moved the vector's storage, so the pointer is set again along with the
    // counts.
    clip.clip.transformBindings = clip.transforms.data();
    clip.clip.transformBindingCount = 5;
    clip.clip.animatedTransformBindingCount = 5;
    b = CreateControllerBindings(clip.clip, Root(), nullptr, nullptr, false, clip.heap);
    // The position and rotation bindings gave 3, and the added scale binding brings in 8.
    EXPECT_EQ(b->transformChangeMask, 11);
    DestroyControllerBindings(b, clip.heap);
}

TEST_F(AnimatorBindingsTest, TheBindingsLieInOneBlockAndFreeEverything)
{
    TestClipBindings clip;
    clip.transforms = {{Hash("Hips"), kBindTransformPosition}, {Hash("Prop"), kBindTransformScale}};
    clip.clip.animatedTransformBindingCount = 2;
    GenericBinding active;
    GenericBindingCache::CreateGenericBinding("Prop", 1, 0, "m_IsActive", false, active);
    clip.floats = {active};
    clip.Build();
    // A second heap for the bindings alone, so that the check for an empty heap at the end does
    // not count what TestClipBindings still holds.
    CountingAllocator heap;
    ControllerBindings* b = CreateControllerBindings(clip.clip, Root(), nullptr, nullptr, false, heap);
    ASSERT_NE(b, nullptr);
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(b);
    const uint8_t* end = begin + b->blockSize;
    // Tests the whole range, not just its start: its last byte has to lie before the end of the
    // block as well.
    auto inside = [&](const void* p, size_t bytes) {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        return q >= begin && q + bytes <= end;
    };
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 64, 0u);
    EXPECT_TRUE(inside(b->boundTransforms, 2 * sizeof(BoundTransform)));
    EXPECT_TRUE(inside(b->floatCurves, sizeof(BoundCurve)));
    EXPECT_NE(b->floatCurves[0].bindType, kBoundTypeUnbound);
    // The active state was read as the default value.
    EXPECT_FLOAT_EQ(b->valueBindings->values->m_FloatValues[0], 1.0f);
    DestroyControllerBindings(b, heap);
    EXPECT_TRUE(heap.live.empty());
}

TEST_F(AnimatorBindingsTest, ADestroyedTargetIsClearedAndLaterWritesSkipOnlyIt)
{
    TestClipBindings clip;
    clip.transforms = {{Hash("Hips/Spine"), kBindTransformPosition}, {Hash("Prop"), kBindTransformPosition}};
    clip.clip.animatedTransformBindingCount = 2;
    clip.Build();
    ControllerBindings* b = CreateControllerBindings(clip.clip, Root(), nullptr, nullptr, false, clip.heap);
    // Destroying the object clears the target in the bindings. The entry stays in place, so the
    // bindings after it still match their value slots.
    DestroyTestHierarchy(*m_Spine);
    m_Spine = nullptr;
    EXPECT_EQ(b->boundTransforms[0].targetObject, nullptr);
    ValueArray& v = *b->valueBindings->values;
    // Slot 0 belongs to the destroyed Spine and slot 1 to Prop. If the write skipped the dead
    // binding without counting its slot, Prop would receive 9, 9, 9.
    v.m_PositionValues[0] = float3(9, 9, 9);
    v.m_PositionValues[1] = float3(4, 5, 6);
    WriteBoundTransforms(*b, v, nullptr);
    FlushTransformChanges(Root());
    // Prop keeps its own slot although the binding before it is gone.
    EXPECT_FLOAT_EQ(Prop().GetLocalPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(Prop().GetLocalPosition().z, 6.0f);
    WriteBoundTransforms(*b, v, &Prop());
    DestroyControllerBindings(b, clip.heap);
}

TEST_F(AnimatorBindingsTest, TheFlattenedFormExposesChildrenAndBindsCurvesBySkeletonNode)
{
    TestAvatar a(false);
    AvatarBindings* flat = CreateFlattenedAvatarBindings(Root(), a.avatar, a.heap);
    // Hips is the one transform whose path hash is among the avatar's name ids. Prop is not in the
    // skeleton, Spine is listed by name and not by path, and the root matches id 0 but is not
    // exposed.
    ASSERT_EQ(flat->exposedCount, 1u);
    EXPECT_EQ(flat->exposedTransforms[0].transform, &Hips());
    EXPECT_EQ(flat->exposedTransforms[0].poseNode, 1);
    // The flattened form fills neither the node transforms nor the skeleton pose that
    // CreateAvatarBindings sets up for the ordinary form.
    EXPECT_EQ(flat->nodeCount, 0u);
    EXPECT_EQ(flat->skeletonPose, nullptr);

    TestClipBindings clip;
    GenericBinding onNode, offNode;
    GenericBindingCache::CreateGenericBinding("Hips", 1, 0, "m_IsActive", false, onNode);
    GenericBindingCache::CreateGenericBinding("Prop", 1, 0, "m_IsActive", false, offNode);
    clip.floats = {onNode, offNode};
    clip.transforms = {{Hash("Hips"), kBindTransformScale}, {Hash("Hips/Spine"), kBindTransformPosition}};
    clip.clip.animatedTransformBindingCount = 2;
    clip.Build();
    ControllerBindings* b = CreateFlattenedControllerBindings(clip.clip, Root(), a.avatar, nullptr, flat, true, clip.heap);
    ASSERT_NE(b, nullptr);
    // Transform curves are not bound to scene transforms in this form. They go through the
    // skeleton slots checked below, so there is no root position index either.
    EXPECT_EQ(b->boundTransformCount, 0u);
    EXPECT_EQ(b->rootPositionIndex, -1);
    EXPECT_NE(b->floatCurves[0].bindType, kBoundTypeUnbound);
    EXPECT_EQ(b->floatCurves[1].bindType, kBoundTypeUnbound) << "Prop is no skeleton node";
    ASSERT_EQ(b->exposedCount, 1u);
    EXPECT_EQ(b->exposedScaleFlags[0], 1) << "Hips has a scale curve";
    // Skeleton slots and the defaults from the avatar's pose.
    const ControllerValueBindings& v = *b->valueBindings;
    // Slots are addressed by skeleton node and hold an index per value type. Hips (node 1) has the
    // first scale and Spine (node 2) the first position, so both are 0. The root has no position
    // curve and gets -1.
    EXPECT_EQ(v.skeletonSlots[1].m_ScaleIndex, 0);
    EXPECT_EQ(v.skeletonSlots[2].m_PositionIndex, 0);
    EXPECT_EQ(v.skeletonSlots[0].m_PositionIndex, -1);
    EXPECT_FLOAT_EQ(v.values->m_PositionValues[0].y, 0.5f);
    DestroyControllerBindings(b, clip.heap);
    DestroyAvatarBindings(flat, a.heap);
}
