// A two-state controller driven frame by frame: "Idle" holds the cube and
// leaves on exit time 1.0 for "Move", whose dense clip slides it; the cube
// stands still until the transition, then follows the clip.

#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationData/BlendTree.h"
#include "Runtime/AnimationData/ControllerSetup.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Animation/RecordRoundTrip.h"
#include "tests/Runtime/AnimationData/CountingAllocator.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace zuzuvoz;

namespace
{
class TwoStateController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(TwoStateController)
public:
    using RuntimeAnimatorController::RuntimeAnimatorController;
    const void* GetAsset(bool) override { return constant; }
    void* GetClipBindings() override { return bindings; }
    const ControllerConstant* constant = nullptr;
    ClipBindings* bindings = nullptr;
};

class AnimatorTransitionTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAnimationModuleClasses();
        RegisterObjectClass<TwoStateController, RuntimeAnimatorController>("TwoStateController", "", 444, false);
        FinishTestObjectWorld();
        StartAnimationModule();

        GenericBinding position;
        position.classID = 4;
        position.path = AnimatorPathHash("Cube");
        position.attribute = kBindTransformPosition;
        // "Hold": 1 s at x = -1, a constant curve triple.
        m_Hold = MakeClip(1.0f, position);
        m_HoldConstants[0] = -1;
        m_HoldData.m_ConstantClip.curveCount = 3;
        m_HoldData.m_ConstantClip.data = m_HoldConstants;
        m_Hold->GetMuscleClip()->m_Clip = &m_HoldData;
        // "Move": 2 s from x = -1 to x = 1, two dense rows.
        m_Move = MakeClip(2.0f, position);
        const float rows[6] = {-1, 0, 0, 1, 0, 0};
        std::copy(rows, rows + 6, m_MoveRows);
        m_MoveData.m_DenseClip.m_FrameCount = 2;
        m_MoveData.m_DenseClip.m_CurveCount = 3;
        m_MoveData.m_DenseClip.m_SampleRate = 0.5f;
        m_MoveData.m_DenseClip.m_SampleArraySize = 6;
        m_MoveData.m_DenseClip.m_SampleArray = m_MoveRows;
        m_Move->GetMuscleClip()->m_Clip = &m_MoveData;

        TransitionConstant* exit = NewBlock<TransitionConstant>(m_Heap);
        exit->m_DestinationState = 1;
        exit->m_HasExitTime = true;
        exit->m_ExitTime = 1.0f;
        exit->m_TransitionDuration = 0.0f;
        StateConstant* states[2];
        for (uint32_t s = 0; s < 2; ++s)
        {
            BlendTreeConstant* tree = CreateSingleClipBlendTree(s, m_Heap);
            TransitionConstant* transitions[1] = {exit};
            states[s] = CreateStateConstant(s == 0 ? transitions : nullptr, s == 0 ? 1 : 0, 0, false, true, false, 0,
                                            0, 1.0f, 0.0f, &tree, 1, 10 + s, 10 + s, 10 + s, 0, false, m_Heap);
        }
        StateMachineConstant* sm = CreateStateMachineConstant(states, 2, 0, nullptr, 0, nullptr, 0, 1, m_Heap);
        LayerConstant* layer = CreateLayerConstant(0, 0, m_Heap);
        ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 0, m_Heap);
        ValueArray* defaults = CreateValueArray(values, m_Heap);
        m_Constant = CreateControllerConstant(1, &layer, 1, &sm, values, defaults, m_Heap);
        const AnimationClip* clips[] = {m_Hold, m_Move};
        m_ClipBindings = BuildClipBindings(clips, 2, 1, values, m_Heap);

        m_Controller = NewTestObject<TwoStateController>();
        m_Controller->constant = m_Constant;
        m_Controller->bindings = m_ClipBindings;
        m_Animator = NewTestObject<Animator>();
        m_Root = MakeTestGameObject("Root", nullptr, m_Animator);
        m_Cube = MakeTestGameObject("Cube", m_Root);
        m_Animator->m_Controller = PPtr<RuntimeAnimatorController>(m_Controller);
        m_Animator->AfterLoad(0);
    }
    void TearDown() override
    {
        StopAnimationModule();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        DestroyClipBindings(m_ClipBindings, m_Heap);
        for (void* p : m_Heap.live)
            std::free(p);
        m_Heap.live.clear();
        EndTestObjectWorld();
        FreePlayableDestroyQueue();
        FreePlayableHandleRecords();
        GetPlayableConnectionPool().Shutdown();
    }
    AnimationClip* MakeClip(float length, const GenericBinding& binding)
    {
        AnimationClip* clip = NewTestObject<AnimationClip>();
        cliptest::WriteRecord(clip->GetMuscle(), "ClipMuscle");
        clip->GetMuscle().SetStoredSize(1);
        clip->GetMuscleClip()->m_StopTime = length;
        clip->GetBindingConstant().genericBindings.push_back(binding);
        clip->AfterLoad(0);
        return clip;
    }
    // One frame of dt; the cube's x afterwards.
    float Frame(int id, double last, double now)
    {
        EXPECT_TRUE(m_Animator->EnsureBindings());
        m_Animator->GetControllerPlayable()->PrepareFrame(FrameInfo{id, 0, now, last, 1.0f, 0});
        m_Animator->EvaluateStep();
        m_Animator->WriteStep();
        return m_Cube->GetTransform()->GetLocalPosition().x;
    }

    CountingAllocator m_Heap;
    AnimationClip* m_Hold = nullptr;
    AnimationClip* m_Move = nullptr;
    Clip m_HoldData, m_MoveData;
    float m_HoldConstants[3] = {};
    float m_MoveRows[6] = {};
    ControllerConstant* m_Constant = nullptr;
    ClipBindings* m_ClipBindings = nullptr;
    TwoStateController* m_Controller = nullptr;
    Animator* m_Animator = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_Cube = nullptr;
};
} // namespace

TEST_F(AnimatorTransitionTest, TheCubeHoldsUntilTheExitTimeThenFollowsTheMoveClip)
{
    const double step = 0.1;
    double t = 0;
    for (int i = 1; i <= 9; ++i, t += step)
        EXPECT_NEAR(Frame(i, t, t + step), -1.0f, 1e-5f) << "frame " << i;
    AnimatorStateInfo info{};
    ASSERT_TRUE(m_Animator->GetControllerPlayable()->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.nameHash, 10) << "still Idle";
    for (int i = 10; i <= 20; ++i, t += step)
        Frame(i, t, t + step);
    ASSERT_TRUE(m_Animator->GetControllerPlayable()->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.nameHash, 11) << "Move after the exit time";
    // About one second into Move (2 s from -1 to 1): half way, within a frame.
    const float x = Frame(21, t, t + step);
    t += step;
    EXPECT_NEAR(x, -1.0f + float(t - 1.0), 0.11f);
}
