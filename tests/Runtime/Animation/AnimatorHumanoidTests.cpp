// A humanoid Animator: a one-state controller plays a clip of muscle
// curves; the muscles come through the controller's mixers into the
// Animator's human pose, which is retargeted onto the avatar's skeleton and
// written to the bound bone transforms, as the avatar steps give it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AvatarAsset.h"
#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationData/AvatarBody.h"
#include "Runtime/AnimationData/BlendTree.h"
#include "Runtime/AnimationData/ControllerSetup.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Animation/RecordRoundTrip.h"
#include "tools/datawriter/HumanoidFixture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace zuzuvoz;

namespace
{
// Runs muscle curves through a controller and a human avatar and compares the resulting bones with
// the same avatar steps called directly. The fixture makes one game object per avatar node and
// rewrites the skeleton's ids to the hashes of their paths, which is what ties bones to
// transforms. Frame() stands in for the director: it ensures the bindings, prepares the controller
// playable, then runs the evaluate and write passes in that order. A test that changes the avatar,
// the controller or the hierarchy flag calls ClearBindings() first, so that the next Frame()
// builds from the new setup. The humanoid fixture `h` supplies the avatar under test and also the
// workspace in which the expected poses are computed.
class HumanController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(HumanController)
public:
    using RuntimeAnimatorController::RuntimeAnimatorController;
    const void* GetAsset(bool) override { return constant; }
    void* GetClipBindings() override { return bindings; }
    // Borrowed pointers into the fixture's heap. One test swaps the constant for a three-layer one
    // after the Animator has already loaded.
    const ControllerConstant* constant = nullptr;
    ClipBindings* bindings = nullptr;
};

// Stands in for a script with "OnAnimatorIK": the layers it was called for.
class IKReceiver : public Behaviour
{
    DECLARE_OBJECT_CLASS(IKReceiver)
public:
    using Behaviour::Behaviour;
    // One bit is set, 1 << 7, so the component announces a single kind of message.
    uint32_t SupportedMessageMask() const override { return 128u; }
    std::vector<int> layers;
};

// The cast relies on the callback being registered for IKReceiver alone. The message carries the
// layer index as an int.
void OnIK(Object* receiver, int, MessageData& data) { static_cast<IKReceiver*>(receiver)->layers.push_back(int(data.data)); }

// Gives each muscle a repeatable value between -0.3 and 0.3. Muscle 0 is 0.3 * sin(0.4), about
// 0.117, and muscle 1 is 0.3 * sin(2.1), about 0.259, so curves that were swapped on the way would
// show.
float Muscle(int i) { return 0.3f * std::sin(1.7f * float(i) + 0.4f); }
// Left and right foot goal positions.
const float kFeet[6] = {-0.12f, 0.05f, 0.2f, 0.14f, 0.03f, -0.1f};

class AnimatorHumanoidTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAnimationModuleClasses();
        RegisterObjectClass<HumanController, RuntimeAnimatorController>("HumanController", "", 446, false);
        RegisterObjectClass<IKReceiver, Behaviour>("IKReceiver", "", 447, false);
        FinishTestObjectWorld();
        StartAnimationModule();
        MessageHandler& handler = GetMessageHandler();
        // Registered after the classes are finished, because it looks up IKReceiver's type, and
        // before the callbacks are resolved.
        handler.RegisterMessageCallback(TypeOf<IKReceiver>(), kOnAnimatorIK, &OnIK, TypeOf<int>());
        if (handler.GetClassCount() != 0)
            handler.ResolveCallbacks();

        // The bones: one game object per avatar node below the Animator's,
        // named by index; the avatar's node ids become their paths.
        m_Animator = NewTestObject<Animator>();
        const Skeleton& s = *h.avatarSkeleton;
        m_Nodes.assign(s.m_Count, nullptr);
        std::vector<std::string> paths(s.m_Count);
        // Node 0 is the Animator's own object. It gets the id 0, and the paths of the other nodes
        // leave its name out.
        m_Nodes[0] = MakeTestGameObject("Root", nullptr, m_Animator);
        h.avatarSkeleton->m_ID[0] = 0;
        // Relies on parents coming before their children in the skeleton, since the parent's path
        // and game object are read by index. Node 2 below node 1, itself below the root, gets the
        // path "n1/n2".
        for (uint32_t a = 1; a < s.m_Count; ++a)
        {
            const int32_t p = s.m_Node[a].m_ParentId;
            const std::string name = std::string("n").append(std::to_string(a));
            paths[a] = p == 0 ? name : paths[size_t(p)] + "/" + name;
            m_Nodes[a] = MakeTestGameObject(name.c_str(), m_Nodes[size_t(p)]);
            // Each bone starts in the avatar's pose, the same pose against which the tests later
            // measure how far the bones have moved.
            const xform& x = h.avatarPose->m_X[a];
            m_Nodes[a]->GetTransform()->SetLocalPosition(Vector3f(x.t.x, x.t.y, x.t.z));
            m_Nodes[a]->GetTransform()->SetLocalRotation(Quaternionf(x.q.x, x.q.y, x.q.z, x.q.w));
            // Overwrites the id in the fixture's skeleton. If it differed from the hash of the
            // transform's path, the bone would not be found when the bindings are built.
            h.avatarSkeleton->m_ID[a] = AnimatorPathHash(paths[a].c_str());
        }
        m_Avatar = NewTestObject<Avatar>();
        m_Avatar->SetAsset(h.avatar);

        // The clip: 52 constant muscle curves and the two foot goals'
        // positions, no bindings of their own.
        m_Clip = NewTestObject<AnimationClip>();
        cliptest::WriteRecord(m_Clip->GetMuscle(), "ClipMuscle");
        m_Clip->GetMuscle().SetStoredSize(1);
        for (int i = 0; i < 52; ++i)
        {
            m_Muscles[i] = Muscle(i);
            // Slots 42 to 93 of the index array hold the muscles and point to curves 0 to 51.
            m_Clip->GetMuscleClip()->m_IndexArray[42 + i] = i;
        }
        for (int i = 0; i < 6; ++i)
        {
            m_Muscles[52 + i] = kFeet[i];
            // The first foot takes slots 14 to 16 and the second 21 to 23, because i is already 3
            // there: 18 + 3 = 21. The goals thus lie seven slots apart, and curves 52 to 57 fill
            // them.
            m_Clip->GetMuscleClip()->m_IndexArray[(i < 3 ? 14 : 18) + i] = 52 + i; // goals 0 and 1, t
        }
        // 52 muscles plus 6 foot coordinates.
        m_Data.m_ConstantClip.curveCount = 58;
        m_Data.m_ConstantClip.data = m_Muscles;
        // The clip refers to the fixture's own members, so they have to outlive every evaluation.
        m_Clip->GetMuscleClip()->m_Clip = &m_Data;
        m_Clip->AfterLoad(0);

        BlendTreeConstant* tree = CreateSingleClipBlendTree(0, m_Heap);
        StateConstant* state =
            CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1.0f, 0.0f, &tree, 1, 5, 5, 5, 0, true, m_Heap);
        StateMachineConstant* sm = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, m_Heap);
        LayerConstant* layer = CreateLayerConstant(0, 0, m_Heap);
        // The controller has no parameters; an empty value array and its defaults are still passed
        // on.
        ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 0, m_Heap);
        ValueArray* defaults = CreateValueArray(values, m_Heap);
        m_Constant = CreateControllerConstant(1, &layer, 1, &sm, values, defaults, m_Heap);
        const AnimationClip* clips[] = {m_Clip};
        m_ClipBindings = BuildClipBindings(clips, 1, 1, values, m_Heap);
        m_Controller = NewTestObject<HumanController>();
        m_Controller->constant = m_Constant;
        m_Controller->bindings = m_ClipBindings;
        m_Animator->m_Avatar = PPtr<Avatar>(m_Avatar);
        m_Animator->m_Controller = PPtr<RuntimeAnimatorController>(m_Controller);
        // Loading comes after both references are set, so that the Animator finds its avatar and
        // its controller together.
        m_Animator->AfterLoad(0);
    }
    void TearDown() override
    {
        StopAnimationModule();
        // The objects go before the clip bindings and the heap, because the controller still
        // points into both.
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
    // One director frame through both passes.
    void Frame(int id, double last, double now)
    {
        // Builds the bindings when they are missing. Tests that call ClearBindings() count on this
        // to pick up their changes.
        ASSERT_TRUE(m_Animator->EnsureBindings());
        // A local graph that carries nothing but the frame's times. The stage entry below points
        // to it, so it has to live until both passes are done.
        DirectorGraph graph;
        graph.frameInfo.time = now;
        graph.frameInfo.lastTime = last;
        dynamic_array<StageEntry> entries(kMemTempAlloc);
        entries.push_back({&graph, m_Animator, 0, m_Animator->GetControllerPlayable(), 0});
        // Has to run before the evaluate pass, which works on the playable prepared here.
        m_Animator->GetControllerPlayable()->PrepareFrame(FrameInfo{id, 0, now, last, 1.0f, 0});
        Animator::EvaluatePass(entries);
        Animator::WritePass(entries);
    }

    datawriter::Humanoid h;
    CountingAllocator m_Heap;
    Avatar* m_Avatar = nullptr;
    AnimationClip* m_Clip = nullptr;
    // Referred to by m_Clip. The sampling test refills it with dense curves and loads the clip
    // again.
    Clip m_Data;
    float m_Muscles[58] = {};
    ControllerConstant* m_Constant = nullptr;
    ClipBindings* m_ClipBindings = nullptr;
    HumanController* m_Controller = nullptr;
    Animator* m_Animator = nullptr;
    std::vector<GameObject*> m_Nodes;
};
} // namespace

TEST_F(AnimatorHumanoidTest, TheClipsMusclesAreRetargetedOntoTheBoundBones)
{
    Frame(1, 0.0, 0.1);
    const BlendBuffer* out = m_Animator->GetOutput();
    ASSERT_NE(out, nullptr);
    ASSERT_NE(out->humanPose, nullptr) << "a human avatar's output holds a human pose";
    // Checked before any bone is compared, so a fault in the mixers is told apart from one in the
    // retargeting.
    for (int i = 0; i < 52; ++i)
        EXPECT_NEAR(out->humanPose->m_DoFArray[i], Muscle(i), 1e-6f) << "muscle " << i << " through the mixers";

    // The avatar steps on the same pose, directly.
    *h.workspace->m_RetargetPose = *out->humanPose;
    // Resets the avatar's root transform, so the expected pose does not depend on what the
    // workspace did before.
    h.memory->m_AvatarX = xform();
    // The three steps depend on each other: retargeting fills the skeleton pose, IK adjusts it,
    // and the last step writes the local poses that are read below.
    RetargetAvatarPose(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, true);
    EvaluateAvatarIK(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, false);
    WriteAvatarSkeleton(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output);
    const SkeletonPose& body = *h.workspace->m_BodySkeletonPose;
    int moved = 0;
    // Starts at 1 because the avatar root is checked by itself at the end of the test.
    for (uint32_t a = 1; a < body.m_Count; ++a)
    {
        const Transform& t = *m_Nodes[a]->GetTransform();
        const Quaternionf q = t.GetLocalRotation();
        const Vector3f p = t.GetLocalPosition();
        const xform& x = body.m_X[a];
        // The absolute value is compared, since q and -q are the same rotation. A dot product
        // above 1 - 1e-5 means the two differ by about half a degree at most.
        const float dot = q.x * x.q.x + q.y * x.q.y + q.z * x.q.z + q.w * x.q.w;
        EXPECT_GT(std::fabs(dot), 1.0f - 1e-5f) << "node " << a;
        EXPECT_NEAR(p.x, x.t.x, 1e-5f) << "node " << a;
        EXPECT_NEAR(p.y, x.t.y, 1e-5f) << "node " << a;
        EXPECT_NEAR(p.z, x.t.z, 1e-5f) << "node " << a;
        const xform& rest = h.avatarPose->m_X[a];
        const float restDot = rest.q.x * x.q.x + rest.q.y * x.q.y + rest.q.z * x.q.z + rest.q.w * x.q.w;
        // Counts bones turned by more than about 1.6 degrees from the avatar's pose, which is the
        // angle for a dot product of 0.9999.
        moved += std::fabs(restDot) < 0.9999f;
    }
    // Without this check the comparison could also pass with every bone left at rest.
    EXPECT_GT(moved, 10) << "the muscles bend the bones away from the avatar's pose";
    const Vector3f top = m_Nodes[0]->GetTransform()->GetLocalPosition();
    EXPECT_EQ(top, Vector3f(0, 0, 0)) << "the avatar root itself is left alone";
}

// Without a transform hierarchy the human pose reaches the exposed children
// only: a child named like the left hand's node takes the hand's pose
// relative to the Animator, and the bone objects stay where they were.
TEST_F(AnimatorHumanoidTest, AFlattenedHumanPutsTheBodyPoseOnItsExposedChildren)
{
    // Goes from the human bone to its node in the human skeleton and from there to the avatar
    // skeleton. The index must be above 0, as 0 is the root.
    const int32_t hand = h.avatar->m_HumanSkeletonIndexArray[h.boneNode[human::kLeftHand]];
    ASSERT_GT(hand, 0);
    // One name per avatar node, all zero except the hand's, so the hand is the one node given the
    // name of an exposed child.
    std::vector<uint32_t> names(h.avatarSkeleton->m_Count, 0u);
    names[size_t(hand)] = AnimatorPathHash("Hand");
    h.avatar->m_SkeletonNameIDCount = uint32_t(names.size());
    // The avatar now refers to this local vector, which is why the end of the test takes the
    // reference away again.
    h.avatar->m_SkeletonNameIDArray.Set(names.data());
    GameObject* exposed = MakeTestGameObject("Hand", m_Nodes[0]);
    const Quaternionf before = m_Nodes[size_t(hand)]->GetTransform()->GetLocalRotation();
    m_Animator->m_HasTransformHierarchy = false;
    // Drops the bindings built with a transform hierarchy, so Frame() builds them for the
    // flattened case.
    m_Animator->ClearBindings();
    Frame(1, 0.0, 0.1);

    // The same pose through the avatar steps directly, then to global.
    *h.workspace->m_RetargetPose = *m_Animator->GetOutput()->humanPose;
    h.memory->m_AvatarX = xform();
    RetargetAvatarPose(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, true);
    EvaluateAvatarIK(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, false);
    WriteAvatarSkeleton(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output);
    SkeletonPose* global = CreateSkeletonPose(h.avatarSkeleton, h.heap);
    // With the root at identity, the global pose below is relative to the Animator, which is the
    // space of its direct child's local transform.
    h.workspace->m_BodySkeletonPose->m_X[0] = xform();
    LocalToGlobalPose(*h.avatarSkeleton, *h.workspace->m_BodySkeletonPose, *global);
    const xform& x = global->m_X[size_t(hand)];
    const Vector3f p = exposed->GetTransform()->GetLocalPosition();
    // Global positions gather rounding along the chain from the root to the hand, so the tolerance
    // is 1e-4 where the local poses use 1e-5.
    EXPECT_NEAR(p.x, x.t.x, 1e-4f);
    EXPECT_NEAR(p.y, x.t.y, 1e-4f);
    EXPECT_NEAR(p.z, x.t.z, 1e-4f);
    const Quaternionf q = exposed->GetTransform()->GetLocalRotation();
    EXPECT_GT(std::fabs(q.x * x.q.x + q.y * x.q.y + q.z * x.q.z + q.w * x.q.w), 1.0f - 1e-5f);
    const xform& rest = h.avatarPose->m_X[size_t(hand)];
    EXPECT_LT(std::fabs(rest.q.x * x.q.x + rest.q.y * x.q.y + rest.q.z * x.q.z + rest.q.w * x.q.w), 0.9999f)
        << "the muscles turn the hand";
    // An exact comparison: the bone object must not be written at all, not even with nearly the
    // same rotation.
    EXPECT_EQ(m_Nodes[size_t(hand)]->GetTransform()->GetLocalRotation(), before) << "the bone object is not written";
    DestroySkeletonPose(global, h.heap);

    // Clears the bindings before the name array is withdrawn from the avatar they were built from.
    m_Animator->ClearBindings();
    h.avatar->m_SkeletonNameIDCount = 0;
    h.avatar->m_SkeletonNameIDArray.Set(nullptr);
}

// Human root motion: with both feet still the pivot sits midway between the
// foot goals; a pivot left behind by the previous step pulls the root along
// (horizontally only), scaled by the human's size.
TEST_F(AnimatorHumanoidTest, TheRootMotionKeepsThePivotBetweenTheFeetPlanted)
{
    // Set before the first frame, so that frame already records the pivot that the second one is
    // measured against.
    m_Animator->m_ApplyRootMotion = true;
    Frame(1, 0.0, 0.1);
    const AnimatorDataSet& d = m_Animator->GetDataSet();
    ASSERT_NE(d.memory, nullptr);
    const HumanPose& pose = *m_Animator->GetOutput()->humanPose;
    // References into the Animator's output. The clip is constant, so the feet keep their places
    // over both frames.
    const xform& left = pose.m_GoalArray[0].m_X;
    const xform& right = pose.m_GoalArray[1].m_X;
    EXPECT_GT(std::fabs(left.t.x - right.t.x), 0.1f) << "the clip places the feet apart";
    // Equal weight on both feet: the pivot is then the plain average of the two goals, as the next
    // three checks spell out.
    EXPECT_EQ(d.memory->m_PivotWeight, 0.5f);
    EXPECT_NEAR(d.memory->m_Pivot.x, 0.5f * (left.t.x + right.t.x), 1e-6f);
    EXPECT_NEAR(d.memory->m_Pivot.y, 0.5f * (left.t.y + right.t.y), 1e-6f);
    EXPECT_NEAR(d.memory->m_Pivot.z, 0.5f * (left.t.z + right.t.z), 1e-6f);
    EXPECT_FALSE(d.memory->m_FirstEval) << "the first step is over";
    // There is no earlier pivot to compare with on the first step, so the root must not jump.
    EXPECT_EQ(m_Animator->GetDeltaPosition(), Vector3f(0, 0, 0)) << "no correction on the first step";

    // The stored pivot 0.2 ahead (and 0.3 up): the root follows it by 0.2.
    d.memory->m_Pivot.x += 0.2f;
    // The vertical offset is there to be ignored: the delta's y is expected to stay at 0.
    d.memory->m_Pivot.y += 0.3f;
    Frame(2, 0.1, 0.2);
    const Vector3f delta = m_Animator->GetDeltaPosition();
    // Goal positions are in units of the human's size, so a pivot offset of 0.2 becomes a root
    // movement of 0.2 * scale.
    const float scale = h.human->m_Scale;
    EXPECT_NEAR(delta.x, 0.2f * scale, 1e-4f);
    EXPECT_NEAR(delta.y, 0.0f, 1e-5f);
    EXPECT_NEAR(delta.z, 0.0f, 1e-4f);
    // The stored pivot is replaced in the same step; otherwise the next frame would apply the same
    // offset again.
    EXPECT_NEAR(m_Animator->GetDataSet().memory->m_Pivot.x, 0.5f * (left.t.x + right.t.x), 1e-5f)
        << "then the pivot is the feet's again";
}

// "OnAnimatorIK" comes once per layer whose IK pass is on, in layer order,
// and only to human Animators.
TEST_F(AnimatorHumanoidTest, TheIKCallbackComesOncePerIKLayerInLayerOrderForHumansOnly)
{
    BlendTreeConstant* tree = CreateSingleClipBlendTree(0, m_Heap);
    StateConstant* state =
        CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1.0f, 0.0f, &tree, 1, 5, 5, 5, 0, true, m_Heap);
    StateMachineConstant* sm = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, m_Heap);
    // The three layers are made alike and share one state machine, so the IK switch is the one
    // difference between them.
    LayerConstant* layers[3] = {CreateLayerConstant(0, 0, m_Heap), CreateLayerConstant(0, 0, m_Heap),
                                CreateLayerConstant(0, 0, m_Heap)};
    // The other two keep the value they were created with, and the expected result shows that this
    // is on.
    layers[1]->m_IKPass = false;
    ValueArrayConstant* values = CreateValueArrayConstant(kFloatType, 0, m_Heap);
    ValueArray* defaults = CreateValueArray(values, m_Heap);
    m_Controller->constant = CreateControllerConstant(3, layers, 1, &sm, values, defaults, m_Heap);
    IKReceiver* receiver = NewTestObject<IKReceiver>();
    m_Nodes[0]->AddComponentInternal(receiver);
    // The component was added by hand, so the game object has to collect its supported messages
    // again before the IK message can reach it.
    m_Nodes[0]->UpdateSupportedMessages();
    // The bindings from SetUp() belong to the one-layer controller; the next Frame() builds new
    // ones with three layers.
    m_Animator->ClearBindings();
    Frame(1, 0.0, 0.1);
    Frame(2, 0.1, 0.2);
    // Two frames with layers 0 and 2 each. Layer 1 is skipped, and the layers that follow it keep
    // their own index.
    EXPECT_EQ(receiver->layers, (std::vector<int>{0, 2, 0, 2}));

    // The same controller on a generic avatar: no IK callbacks.
    receiver->layers.clear();
    // Removing the avatar is the one change here. The controller and the receiver stay, so an
    // empty list is due to the Animator no longer being human.
    m_Animator->m_Avatar = PPtr<Avatar>();
    m_Animator->ClearBindings();
    Frame(3, 0.2, 0.3);
    EXPECT_TRUE(receiver->layers.empty());
}

// Sampling a clip through the Animator (SampleAnimation's first try) puts
// the clip's muscles at that time on the bones: a dense clip moving from
// the zero pose at 0 s to the fixture's muscles at 1 s. A clip without
// muscle data leaves the bones in the zero pose and is not handled.
TEST_F(AnimatorHumanoidTest, SamplingAMovingClipRetargetsItsMusclesAtThatTime)
{
    // Two samples of 58 curves each, stored one whole sample after the other.
    float rows[2 * 58];
    for (int k = 0; k < 58; ++k)
    {
        // The feet have the same position in both samples, so the muscles are all that moves.
        rows[k] = k < 52 ? 0.0f : kFeet[k - 52];
        rows[58 + k] = m_Muscles[k];
    }
    // With no constant curves left, the indices 0 to 57 set up for the clip now select dense
    // curves, and the index array can stay as it is.
    m_Data.m_ConstantClip.curveCount = 0;
    m_Data.m_DenseClip.m_FrameCount = 2;
    m_Data.m_DenseClip.m_CurveCount = 58;
    // At one sample per second the two samples lie at 0 s and 1 s, so time 0.5 falls halfway
    // between them.
    m_Data.m_DenseClip.m_SampleRate = 1.0f;
    m_Data.m_DenseClip.m_BeginTime = 0.0f;
    m_Data.m_DenseClip.m_SampleArraySize = 2 * 58;
    m_Data.m_DenseClip.m_SampleArray = rows;
    // Loads the clip a second time, now that its curve data has changed.
    m_Clip->AfterLoad(0);
    AnimationClip* plain = NewTestObject<AnimationClip>();
    plain->AfterLoad(0);

    // The human bones (the only bound nodes besides the hips' ancestors).
    std::vector<uint32_t> bones;
    // Skips entries that are 0 or negative: 0 is the avatar root, and a negative index names no
    // node.
    for (uint32_t i = 0; i < h.avatar->m_HumanSkeletonIndexCount; ++i)
        if (h.avatar->m_HumanSkeletonIndexArray[i] > 0)
            bones.push_back(uint32_t(h.avatar->m_HumanSkeletonIndexArray[i]));
    ASSERT_GT(bones.size(), 20u);

    // The bones' local poses as the avatar steps give them for muscles
    // scaled by `weight`, with the root at the origin.
    auto expectBones = [&](float weight)
    {
        HumanPose pose;
        // Starts from the reset pose, so that everything except the muscles has its neutral value.
        ResetHumanPose(pose);
        // The first sample is zero, so linear interpolation at time t gives the end value times t.
        // At 0.5 s each muscle is half of Muscle(i).
        for (int i = 0; i < 52; ++i)
            pose.m_DoFArray[i] = Muscle(i) * weight;
        *h.workspace->m_RetargetPose = pose;
        h.memory->m_AvatarX = xform();
        // The feet pass is turned off and no IK step follows, unlike in the frame tests: the
        // expected pose comes from the muscles alone.
        h.input->m_FeetPass = false;
        RetargetAvatarPose(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, true);
        WriteAvatarSkeleton(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output);
        const SkeletonPose& body = *h.workspace->m_BodySkeletonPose;
        int moved = 0;
        for (uint32_t a : bones)
        {
            const Transform& t = *m_Nodes[a]->GetTransform();
            const Quaternionf q = t.GetLocalRotation();
            const Vector3f p = t.GetLocalPosition();
            const xform& x = body.m_X[a];
            EXPECT_GT(std::fabs(q.x * x.q.x + q.y * x.q.y + q.z * x.q.z + q.w * x.q.w), 1.0f - 1e-5f) << "node " << a;
            EXPECT_NEAR(p.x, x.t.x, 1e-5f) << "node " << a;
            EXPECT_NEAR(p.y, x.t.y, 1e-5f) << "node " << a;
            EXPECT_NEAR(p.z, x.t.z, 1e-5f) << "node " << a;
            const xform& rest = h.avatarPose->m_X[a];
            // Counts the bones turned away from rest. The caller uses the count of the full-weight
            // case, where the bend is greatest.
            moved += std::fabs(rest.q.x * x.q.x + rest.q.y * x.q.y + rest.q.z * x.q.z + rest.q.w * x.q.w) < 0.9999f;
        }
        return moved;
    };

    struct Case
    {
        AnimationClip* clip;
        float time;
        float weight;
        bool handled;
    };
    // The end of the clip, its middle, and a clip without muscles. The last expects weight 0 and a
    // result of false, yet its bones are still compared, because they must have been put into the
    // zero pose.
    const Case cases[] = {{m_Clip, 1.0f, 1.0f, true}, {m_Clip, 0.5f, 0.5f, true}, {plain, 0.0f, 0.0f, false}};
    int movedAtEnd = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        // Bones somewhere else first, so a missing write shows.
        for (uint32_t a : bones)
            m_Nodes[a]->GetTransform()->SetLocalRotation(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
        EXPECT_EQ(m_Animator->SampleClip(*c.clip, c.time), c.handled);
        const int moved = expectBones(c.weight);
        // A smaller weight bends the bones less, so the count that is tested below comes from the
        // end pose.
        if (c.weight == 1.0f)
            movedAtEnd = moved;
        EXPECT_EQ(m_Nodes[0]->GetTransform()->GetLocalPosition(), Vector3f(0, 0, 0)) << "the avatar root is left alone";
    }
    EXPECT_GT(movedAtEnd, 10) << "the clip's end pose bends the bones away from the avatar's pose";
}
