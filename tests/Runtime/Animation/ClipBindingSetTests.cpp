/*
 * Builds small animation clips by hand, merges them into binding sets, and checks which curves the
 * clips share, where each clip keeps them and which constants leave the per-clip value counts. The
 * fixture owns what the sets depend on: the allocator, the raw curve data the clips point into,
 * and the list of sets to destroy. Tests call Clip, then Build or CreateClipBindings, and read the
 * result through Indices and the set's own arrays. Indices count values, not bindings, so a
 * position takes three and a quaternion four.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Animation/RecordRoundTrip.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A clip's curve data: `streamed` leading curves, then constant values.
struct ClipData
{
    // Its constant curves are pointed at the array beside it, so both must share one lifetime and
    // keep their address.
    zuzuvoz::Clip clip;
    // Clip() copies its constants here, so a test may pass at most 16; the longest list in use has
    // 6.
    float constants[16] = {};
};

GenericBinding Binding(uint16_t classID, uint32_t path, uint32_t attribute, uint8_t customType = 0)
{
    GenericBinding b;
    b.classID = classID;
    b.path = path;
    b.attribute = attribute;
    b.customType = customType;
    return b;
}

class ClipBindingSetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterAnimationModuleClasses();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        // Sets go first, while the clips they were built from and the allocator they came from
        // still exist.
        for (ClipBindings* set : m_Sets)
            DestroyClipBindings(set, m_Allocator);
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }

    // Bindings are given in curve order: those covered by the `streamed` leading values first,
    // then those backed by `constants`. The value counts have to add up: a float and two positions
    // need 1 + 3 + 3 = 7 values, passed as 1 streamed and 6 constants.
    AnimationClip* Clip(std::vector<GenericBinding> bindings, uint32_t streamed, std::vector<float> constants)
    {
        AnimationClip* clip = NewTestObject<AnimationClip>();
        // Called for its side effect: writing a muscle that has no block creates one and keeps it,
        // so GetMuscleClip() can be dereferenced below.
        cliptest::WriteRecord(clip->GetMuscle(), "ClipMuscle"); // the default block
        clip->GetMuscle().SetStoredSize(1);
        // Held by pointer, so growing m_Data does not move a ClipData that an earlier clip already
        // points into.
        m_Data.push_back(std::make_unique<ClipData>());
        ClipData& data = *m_Data.back();
        data.clip.m_StreamedClip.curveCount = streamed;
        std::copy(constants.begin(), constants.end(), data.constants);
        data.clip.m_ConstantClip.curveCount = uint32_t(constants.size());
        data.clip.m_ConstantClip.data = data.constants;
        clip->GetMuscleClip()->m_Clip = &data.clip;
        for (const GenericBinding& b : bindings)
            clip->GetBindingConstant().genericBindings.push_back(b);
        return clip;
    }
    // The set is recorded for TearDown, so a test may leave at a failed ASSERT and the set is
    // still destroyed.
    ClipBindings* Build(std::vector<const AnimationClip*> clips, const zuzuvoz::ValueArrayConstant* values = nullptr)
    {
        m_Sets.push_back(BuildClipBindings(clips.data(), uint32_t(clips.size()), 1, values, m_Allocator));
        return m_Sets.back();
    }
    // In the index arrays, entry i is where binding i starts among the clip's values, or -1 if the
    // clip lacks it. The array itself is null for a slot without usable clip data, so such a slot
    // must not be subscripted.
    static const int16_t* Indices(ClipBindings* set, int clip, ClipBindingArray array)
    {
        return static_cast<const int16_t*>(set->clipBindingRecord->clips[clip].arrays[array]);
    }

    zuzuvoz::memory::ZuzuvozAllocator m_Allocator{kMemAnimation};
    std::vector<std::unique_ptr<ClipData>> m_Data;
    std::vector<ClipBindings*> m_Sets;
};

TEST_F(ClipBindingSetTest, ConstantTransformsMergeUntilAClipDiffers)
{
    const GenericBinding speed = Binding(137, 0, 0xABCD);
    const GenericBinding held = Binding(4, 5, kBindTransformPosition);
    const GenericBinding moved = Binding(4, 9, kBindTransformPosition);
    // Clip A: one streamed float curve, then both positions constant.
    AnimationClip* a = Clip({speed, held, moved}, 1, {7, 7, 7, 1, 2, 3});
    AnimationClip* same = Clip({held, moved}, 0, {7, 7, 7, 1, 2, 3});
    AnimationClip* other = Clip({held, moved}, 0, {7, 7, 7, 1, 2, 4});

    // Both clips hold the same constants, so neither transform varies. The shared values follow
    // the binding order: path 5 fills 0 to 2 and path 9 fills 3 to 5, which puts the 1 of {1, 2,
    // 3} at index 3.
    ClipBindings* merged = Build({a, same});
    ASSERT_EQ(merged->transformBindingCount, 2u);
    EXPECT_EQ(merged->animatedTransformBindingCount, 0u);
    EXPECT_EQ(merged->transformBindings[0].path, 5u);
    EXPECT_EQ(merged->transformBindings[1].path, 9u);
    ASSERT_EQ(merged->constantValueCount, 6u);
    EXPECT_EQ(merged->constantValues[3], 1.0f);
    EXPECT_EQ(merged->constantValues[5], 3.0f);
    ASSERT_EQ(merged->floatBindingCount, 1u);
    // The float curve lies at 0 in A and nowhere in the other clip.
    EXPECT_EQ(Indices(merged, 0, kClipFloatIndices)[0], 0);
    EXPECT_EQ(Indices(merged, 1, kClipFloatIndices)[0], -1);
    // Path 5 starts at 1 in A, behind the streamed float, but at 0 in the clip that has no float.
    EXPECT_EQ(Indices(merged, 0, kClipPositionIndices)[0], 1);
    EXPECT_EQ(Indices(merged, 1, kClipPositionIndices)[0], 0);
    // Of A's 7 values, the 6 merged constants drop out and the streamed one remains.
    EXPECT_EQ(merged->clipValueCounts[0], 1u);

    // One differing component, 4 against 3, makes the whole position of path 9 vary. Path 5 still
    // matches and keeps its three shared constants.
    ClipBindings* split = Build({a, other});
    ASSERT_EQ(split->transformBindingCount, 2u);
    EXPECT_EQ(split->animatedTransformBindingCount, 1u);
    EXPECT_EQ(split->transformBindings[0].path, 9u); // varying first
    EXPECT_EQ(split->transformBindings[1].path, 5u);
    ASSERT_EQ(split->constantValueCount, 3u);
    EXPECT_EQ(split->constantValues[0], 7.0f);
    // Path 9 lies at values 3 to 5 of this clip, so the count runs to 6 and takes in the constants
    // of path 5 before it.
    EXPECT_EQ(split->clipValueCounts[1], 6u);

    // The value array constant: floats first, then transforms by path hash.
    const zuzuvoz::ValueArrayConstant* values = split->clipBindingRecord->values;
    // One float plus two transforms; the varying path 9 comes right after the float, as in
    // transformBindings.
    ASSERT_EQ(values->m_Count, 3u);
    EXPECT_EQ(values->m_ValueArray.Get()[0].m_ID, 0xABCDu);
    EXPECT_EQ(values->m_ValueArray.Get()[0].m_Type, uint32_t(kClipValueFloat));
    EXPECT_EQ(values->m_ValueArray.Get()[1].m_ID, 9u);
    EXPECT_EQ(values->m_ValueArray.Get()[1].m_Type, uint32_t(kClipValuePosition));
}

TEST_F(ClipBindingSetTest, EulerOrdersAnimatorCurvesAndMissingClips)
{
    const GenericBinding euler = Binding(4, 3, kBindTransformEuler, 14);
    const GenericBinding quaternion = Binding(4, 2, kBindTransformRotation);
    const GenericBinding animatorValue = Binding(95, 0, 0x1111, 8);
    const GenericBinding parameter = Binding(95, 0, 0x2222);
    // The 9 streamed values are the quaternion at 0 to 3, the Euler curve at 4 to 6, then the two
    // Animator floats at 7 and 8.
    AnimationClip* clip = Clip({quaternion, euler, animatorValue, parameter}, 9, {});
    AnimationClip* noMuscle = NewTestObject<AnimationClip>();

    // The controller lists one parameter that no clip animates and one that the clip does, so the
    // value map needs both a miss and a hit.
    zuzuvoz::ValueConstant controllerEntries[2] = {{0x3333, 1, 0}, {0x2222, 1, 1}};
    zuzuvoz::ValueArrayConstant controller;
    controller.m_Count = 2;
    controller.m_ValueArray = controllerEntries;

    ClipBindings* set = Build({clip, nullptr, noMuscle}, &controller);
    ASSERT_EQ(set->transformBindingCount, 2u);
    EXPECT_EQ(set->transformBindings[0].path, 2u); // quaternion and Euler rank alike: by path
    // Slot 1 is the Euler binding of path 3. Its customType 14 comes back as rotation order 4, and
    // its index is also 4, right after the four quaternion values.
    EXPECT_EQ(Indices(set, 0, kClipRotationOrders)[1], 4);
    EXPECT_EQ(Indices(set, 0, kClipEulerIndices)[1], 4);
    EXPECT_EQ(Indices(set, 0, kClipQuaternionIndices)[0], 0);
    ASSERT_EQ(set->floatBindingCount, 1u); // the Animator value curve stays unbound
    EXPECT_EQ(set->floatBindings[0].attribute, 0x2222u);
    // The map runs from controller entry to float binding: 0x3333 has no curve and gives -1,
    // 0x2222 is float binding 0.
    EXPECT_EQ(set->clipBindingRecord->valueMap[0], -1);
    EXPECT_EQ(set->clipBindingRecord->valueMap[1], 0);
    // A null clip and a clip without muscle data keep their slots in the set, but get no index
    // array.
    for (int c : {1, 2})
        EXPECT_EQ(Indices(set, c, kClipFloatIndices), nullptr) << c;
    EXPECT_EQ(TransformBindingValueCount(kBindTransformRotation), 4);
    EXPECT_EQ(TransformBindingValueCount(7), 1);
}
} // namespace

namespace
{
// A controller of two layers; the second one's skeleton mask weighs path 9
// only (path 5 has weight 0).
struct TwoLayerController
{
    // Layer 0 is left without a skeleton mask. The mask of layer 1 lists path 9 before path 5, the
    // reverse of the clip's bindings, so weights have to be matched by path hash and not by
    // position.
    TwoLayerController()
    {
        controller.m_LayerCount = 2;
        layerLinks[0] = &layers[0];
        layerLinks[1] = &layers[1];
        controller.m_LayerArray = layerLinks;
        elements[0].m_PathHash = 9;
        elements[0].m_Weight = 1.0f;
        elements[1].m_PathHash = 5;
        elements[1].m_Weight = 0.0f;
        mask.m_Count = 2;
        mask.m_Data = elements;
        layers[1].m_SkeletonMask = &mask;
    }
    zuzuvoz::ControllerConstant controller;
    zuzuvoz::OffsetPtr<zuzuvoz::LayerConstant> layerLinks[2];
    zuzuvoz::LayerConstant layers[2];
    zuzuvoz::SkeletonMask mask;
    zuzuvoz::SkeletonMaskElement elements[2];
};

TEST_F(ClipBindingSetTest, LayerMasksFollowTheSkeletonMasks)
{
    // Seven streamed values: one float, three for the position, three for the scale, and no
    // constants.
    AnimationClip* clip =
        Clip({Binding(137, 0, 0xABCD), Binding(4, 5, kBindTransformPosition), Binding(4, 9, kBindTransformScale)}, 7,
             {});
    TwoLayerController fixture;
    // The second id belongs to no object of the test; its slot must stay in the set and resolve to
    // null.
    const int32_t ids[2] = {clip->GetInstanceID(), 123456789};
    ClipBindings* set = CreateClipBindings(fixture.controller, ids, 2, m_Allocator);
    // Recorded before the first ASSERT, because a failed one returns at once.
    m_Sets.push_back(set);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(GetBoundClip(set->clipBindingRecord, 0), clip);
    EXPECT_EQ(GetBoundClip(set->clipBindingRecord, 1), nullptr);
    ASSERT_EQ(set->clipBindingRecord->maskCount, 2u);
    // There is one mask per layer; without a skeleton mask every binding of the clip is switched
    // on.
    const zuzuvoz::ValueArrayMask* all = set->clipBindingRecord->masks[0];
    const zuzuvoz::ValueArrayMask* masked = set->clipBindingRecord->masks[1];
    ASSERT_NE(all, nullptr);
    ASSERT_NE(masked, nullptr);
    ASSERT_EQ(all->m_FloatCount, 1u);
    ASSERT_EQ(all->m_PositionCount, 1u);
    ASSERT_EQ(all->m_ScaleCount, 1u);
    EXPECT_EQ(all->m_FloatValues.Get()[0], 1);
    EXPECT_EQ(all->m_PositionValues.Get()[0], 1);
    EXPECT_EQ(all->m_ScaleValues.Get()[0], 1);
    EXPECT_EQ(masked->m_FloatValues.Get()[0], 1);    // floats always
    EXPECT_EQ(masked->m_PositionValues.Get()[0], 0); // path 5 weighs 0
    EXPECT_EQ(masked->m_ScaleValues.Get()[0], 1);    // path 9
}
} // namespace
