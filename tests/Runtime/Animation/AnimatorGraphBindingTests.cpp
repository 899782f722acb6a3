// An Animator without a controller of its own, driven by a director graph
// made elsewhere: it binds to the first animation node below the played one,
// builds its bindings from that node's clips, rebuilds them when the tree's
// inputs change (one topology change per reconnection), and reads a
// destroyed node as no node at all.

#include <gtest/gtest.h>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationData/BlendTree.h"
#include "Runtime/AnimationData/ControllerSetup.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Director/Director.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Animation/RecordRoundTrip.h"
#include "tools/datawriter/CountingAllocator.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace zuzuvoz;

namespace
{
// Checks which playable node an Animator binds to, whether its bindings are valid, and where two
// child objects end up once a graph has run. The fixture puts the Animator on a root object with
// two children, and makes two clips whose binding paths are those children's names. A test makes
// nodes, connects them, hands the top one to Play() and then calls Frame(), which needs the graph
// that Play() sets up. Nodes go into a list that TearDown() destroys, so a test that destroys a
// node itself has to take it off the list.
class GraphTestController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(GraphTestController)
public:
    using RuntimeAnimatorController::RuntimeAnimatorController;
    const void* GetAsset(bool) override { return constant; }
    void* GetClipBindings() override { return bindings; }
    // Both pointers are borrowed. The controller test takes the constant and the bindings from the
    // fixture's heap, and TearDown() releases them after the objects are gone.
    const ControllerConstant* constant = nullptr;
    ClipBindings* bindings = nullptr;
};

// A node of another kind: the bind walk passes through it.
class PassThroughNode : public ::Playable
{
public:
    // The class overrides nothing, so the kind handed to the base is all it adds.
    PassThroughNode() : ::Playable(kPlayableKindGenericMixer) {}
};

// An event listener for the Animator. userData must point to an int that outlives the
// registration; the fixture passes its own m_Clears.
void CountClears(void* userData, Object*, int kind)
{
    // Other event kinds sent to the same listener are ignored, so the counter rises by kind 3
    // alone.
    if (kind == 3)
        ++*static_cast<int*>(userData);
}

// A clip holding one transform at a constant position.
struct ConstantClip
{
    // Builds the clip in memory: three constant curves and one position binding that consumes them
    // as x, y and z. The path is relative to the Animator's object, so "Cube" names a direct child
    // of the root.
    void Make(const char* path, float x, float y, float z)
    {
        clip = NewTestObject<AnimationClip>();
        cliptest::WriteRecord(clip->GetMuscle(), "ClipMuscle");
        clip->GetMuscle().SetStoredSize(1);
        values[0] = x, values[1] = y, values[2] = z;
        // One curve per axis. Constant curves give the same value at any time, so the tests need
        // not care how far the graph's time has moved.
        data.m_ConstantClip.curveCount = 3;
        data.m_ConstantClip.data = values;
        // The clip points at this struct's data, which in turn points at its values. The struct
        // must therefore stay in place for as long as the clip can be evaluated.
        clip->GetMuscleClip()->m_Clip = &data;
        GenericBinding position;
        position.classID = 4;
        position.path = AnimatorPathHash(path);
        position.attribute = kBindTransformPosition;
        clip->GetBindingConstant().genericBindings.push_back(position);
        // Comes last, when the curves and the binding are both in place.
        clip->AfterLoad(0);
    }
    AnimationClip* clip = nullptr;
    Clip data;
    float values[4] = {};
};

class AnimatorGraphBindingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Classes are registered between Begin and Finish, and the first object is created after
        // Finish.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAnimationModuleClasses();
        RegisterObjectClass<GraphTestController, RuntimeAnimatorController>("GraphTestController", "", 444, false);
        FinishTestObjectWorld();
        StartAnimationModule();
        CreateDirectorManager();

        m_CubeClip.Make("Cube", 1, 2, 3);
        m_OtherClip.Make("Other", 4, 5, 6);
        m_Animator = NewTestObject<Animator>();
        m_Root = MakeTestGameObject("Root", nullptr, m_Animator);
        m_Cube = MakeTestGameObject("Cube", m_Root);
        m_Other = MakeTestGameObject("Other", m_Root);
        // Runs once the children exist and with no controller set, so the Animator starts without
        // a bound graph.
        m_Animator->AfterLoad(0);
        // Added after the load above, so m_Clears does not include events sent during it.
        EventManager::AddListener(m_Animator, &CountClears, &m_Clears);
    }
    void TearDown() override
    {
        // Names the same callback and user data as the registration in SetUp().
        EventManager::RemoveListener(m_Animator, &CountClears, &m_Clears);
        m_Animator->Stop();
        for (::Playable* node : m_Nodes)
            ::Playable::DestroyPlayable(node);
        // Nodes handed to DestroyPlayable() are freed at the start of this pass, so it has to run
        // while the director manager still exists.
        GetDirectorManager().StagePass(3);
        StopAnimationModule();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        DestroyClipBindings(m_ClipBindings, m_Heap);
        // The state, layer, value and controller constants are not released one by one; whatever
        // the counting heap still lists is freed here.
        for (void* p : m_Heap.live)
            std::free(p);
        m_Heap.live.clear();
        DestroyDirectorManager();
        EndTestObjectWorld();
        FreePlayableDestroyQueue();
        FreePlayableHandleRecords();
        GetPlayableConnectionPool().Shutdown();
    }

    // Makes a node and records it for TearDown(). The list holds plain pointers and does not
    // notice when a node is destroyed elsewhere.
    template <class T> T* Node()
    {
        T* node = NewWithLabel<T>(kMemDirector);
        m_Nodes.push_back(node);
        return node;
    }
    AnimationClipPlayable* ClipNode(AnimationClip* clip)
    {
        AnimationClipPlayable* node = Node<AnimationClipPlayable>();
        node->SetClip(clip);
        return node;
    }
    void Play(::Playable* root)
    {
        // The Animator receives a handle and its version instead of a pointer. That is how it can
        // tell later that a node has been destroyed.
        const PlayableHandle handle = root->GetHandle();
        m_Animator->Play(handle.handle, handle.version, nullptr);
    }
    // One frame as the player loop runs it: time step, evaluate, write.
    void Frame()
    {
        // Play() must have come first. A failed ASSERT leaves this helper but not the test that
        // called it.
        ASSERT_NE(m_Animator->GetGraph(), nullptr);
        StepGraphTime(*m_Animator->GetGraph(), 0.1f);
        GetDirectorManager().StagePass(3);
        GetDirectorManager().StagePass(4);
    }
    static Vector3f At(GameObject* go) { return go->GetTransform()->GetLocalPosition(); }

    CountingAllocator m_Heap;
    ConstantClip m_CubeClip;
    ConstantClip m_OtherClip;
    ClipBindings* m_ClipBindings = nullptr;
    Animator* m_Animator = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_Cube = nullptr;
    GameObject* m_Other = nullptr;
    std::vector<::Playable*> m_Nodes;
    int m_Clears = 0;
};

// `what` is added to the failure message, because the reported line is in this helper and not in
// the calling test.
void ExpectAt(const Vector3f& p, float x, float y, float z, const char* what)
{
    EXPECT_FLOAT_EQ(p.x, x) << what;
    EXPECT_FLOAT_EQ(p.y, y) << what;
    EXPECT_FLOAT_EQ(p.z, z) << what;
}
} // namespace

TEST_F(AnimatorGraphBindingTest, AClipPlayedThroughAnotherKindOfNodeBindsAndEvaluates)
{
    PassThroughNode* root = Node<PassThroughNode>();
    AnimationClipPlayable* clip = ClipNode(m_CubeClip.clip);
    // With -1 for both ports the connection lands on the root's input 0, the input that the bind
    // walk follows.
    ASSERT_TRUE(::Playable::Connect(clip, root, -1, -1));
    // The same call is made on both sides of Play(): it gives kAnimatorNoGraph here, and 0 once a
    // graph is bound, although there is no controller that could hold the trigger.
    EXPECT_EQ(m_Animator->SetTrigger(1), kAnimatorNoGraph);
    Play(root);
    EXPECT_EQ(m_Animator->GetBoundNode(), clip) << "the walk passes the other kind by its input 0";
    EXPECT_EQ(m_Animator->GetControllerPlayable(), nullptr);
    EXPECT_EQ(m_Animator->SetTrigger(1), 0) << "a bound graph without controllers";

    Frame();
    ASSERT_TRUE(m_Animator->IsBindingsValid());
    ASSERT_EQ(m_Animator->GetClips().size(), 1u);
    EXPECT_EQ(m_Animator->GetClips()[0], m_CubeClip.clip);
    ExpectAt(At(m_Cube), 1, 2, 3, "the clip's value reaches the cube");
}

TEST_F(AnimatorGraphBindingTest, ReconnectingAnInputRebuildsOnceAndPutsUnanimatedTransformsInTheDefaultPose)
{
    AnimationMixerPlayable* mixer = Node<AnimationMixerPlayable>();
    AnimationClipPlayable* cube = ClipNode(m_CubeClip.clip);
    // Made now but left unconnected, so the first frames see the cube's clip alone.
    AnimationClipPlayable* other = ClipNode(m_OtherClip.clip);
    ASSERT_TRUE(::Playable::Connect(cube, mixer, -1, -1));
    Play(mixer);
    Frame();
    ExpectAt(At(m_Cube), 1, 2, 3, "first clip");
    // The address of the controller bindings serves as the sign of a rebuild: if it is unchanged
    // after a frame, nothing was rebuilt.
    const ControllerBindings* built = m_Animator->GetDataSet().controllerBindings;
    ASSERT_NE(built, nullptr);
    Frame();
    EXPECT_EQ(m_Animator->GetDataSet().controllerBindings, built) << "an unchanged tree never rebuilds";
    EXPECT_EQ(m_Animator->GetGraph()->graphFlags & 1u, 0u);

    ::Playable::Disconnect(mixer, 0);
    // Uses input 0 again, the slot just emptied. No frame runs between the disconnect and the
    // connect, so the two edits reach the Animator as one change.
    ASSERT_TRUE(::Playable::Connect(other, mixer, -1, 0));
    Frame();
    EXPECT_EQ(m_Animator->GetGraph()->graphFlags & 1u, 1u) << "the prepare walk saw the change";
    ASSERT_TRUE(m_Animator->IsBindingsValid());
    ASSERT_EQ(m_Animator->GetClips().size(), 1u);
    EXPECT_EQ(m_Animator->GetClips()[0], m_OtherClip.clip);
    ExpectAt(At(m_Other), 4, 5, 6, "the new clip is evaluated");
    // The cube was at (1, 2, 3) after the first clip. Without the return to the default pose it
    // would keep that stale position, since the new clip has no curve for it.
    ExpectAt(At(m_Cube), 0, 0, 0, "the cube no clip animates any more is back in its default pose");

    // Read after the rebuild and compared with the next frame. It is not compared with the old
    // pointer, because a new allocation may reuse the same address.
    const ControllerBindings* rebuilt = m_Animator->GetDataSet().controllerBindings;
    Frame();
    EXPECT_EQ(m_Animator->GetDataSet().controllerBindings, rebuilt) << "one change, one rebuild";
    EXPECT_EQ(m_Animator->GetGraph()->graphFlags & 1u, 0u);
}

TEST_F(AnimatorGraphBindingTest, ADestroyedBoundNodeLeavesTheAnimatorUnbound)
{
    PassThroughNode* root = Node<PassThroughNode>();
    AnimationClipPlayable* clip = ClipNode(m_CubeClip.clip);
    ASSERT_TRUE(::Playable::Connect(clip, root, -1, -1));
    Play(root);
    Frame();
    ExpectAt(At(m_Cube), 1, 2, 3, "bound");

    ::Playable::Disconnect(root, 0);
    ::Playable::DestroyPlayable(clip);
    // Without this, TearDown() would destroy the node a second time.
    m_Nodes.erase(std::find(m_Nodes.begin(), m_Nodes.end(), clip));
    // Holds before any frame has run: the stored version fails to match as soon as the node is
    // destroyed.
    EXPECT_EQ(m_Animator->GetBoundNode(), nullptr) << "the handle no longer matches";
    EXPECT_EQ(m_Animator->SetTrigger(1), kAnimatorNoGraph);
    // This position is neither the clip's (1, 2, 3) nor the default (0, 0, 0), so both a late clip
    // write and a reset to the default pose would show.
    m_Cube->GetTransform()->SetLocalPosition(Vector3f(7, 7, 7));
    // The node is freed at the start of the pass; the prepare walk then sees
    // the changed tree.
    Frame();
    Frame();
    EXPECT_FALSE(m_Animator->IsBindingsValid());
    ExpectAt(At(m_Cube), 7, 7, 7, "nothing writes the cube");
    // Neither loading again nor clearing brings a bound node back, although the root node that was
    // played still exists.
    m_Animator->AfterLoad(0);
    m_Animator->ClearBindings();
    EXPECT_EQ(m_Animator->GetBoundNode(), nullptr);
}

TEST_F(AnimatorGraphBindingTest, AnAnimatorPlayingItsOwnControllerIgnoresTopologyChanges)
{
    // A one-state controller over the cube's clip.
    BlendTreeConstant* tree = CreateSingleClipBlendTree(0, m_Heap);
    // One state, one state machine and one layer are the least this controller needs. They all
    // come from m_Heap, which TearDown() empties.
    StateConstant* state =
        CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1.0f, 0.0f, &tree, 1, 5, 5, 5, 0, true, m_Heap);
    StateMachineConstant* sm = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, m_Heap);
    LayerConstant* layer = CreateLayerConstant(0, 0, m_Heap);
    ValueArrayConstant* values = CreateValueArrayConstant(kTriggerType, 1, m_Heap);
    // Filled in before the defaults and the clip bindings are made, since both are built from this
    // array.
    values->m_ValueArray[0] = {21, kTriggerType, 0};
    ValueArray* defaults = CreateValueArray(values, m_Heap);
    GraphTestController* controller = NewTestObject<GraphTestController>();
    controller->constant = CreateControllerConstant(1, &layer, 1, &sm, values, defaults, m_Heap);
    const AnimationClip* clips[] = {m_CubeClip.clip};
    m_ClipBindings = BuildClipBindings(clips, 1, 1, values, m_Heap);
    controller->bindings = m_ClipBindings;
    m_Animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
    // Loading with a controller set makes the Animator create and bind a controller playable of
    // its own.
    m_Animator->AfterLoad(0);
    AnimatorControllerPlayable* own = m_Animator->GetControllerPlayable();
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(m_Animator->GetBoundNode(), own);
    // Taken after the load, so that the comparison below covers the topology call alone.
    const int clears = m_Clears;

    AnimationClipPlayable* other = ClipNode(m_OtherClip.clip);
    // The notification is called directly with a node that is connected to nothing here. An
    // Animator that followed it would bind to `other` and clear its bindings.
    m_Animator->OnGraphTopologyChanged(FrameInfo{}, other, 0);
    EXPECT_EQ(m_Animator->GetBoundNode(), own);
    EXPECT_EQ(m_Clears, clears) << "nothing cleared";
    EXPECT_TRUE(m_Animator->IsBindingsValid());
    EXPECT_EQ(m_Animator->m_Controller.GetInstanceID(), controller->GetInstanceID());

    // Playing another graph replaces the own controller playable.
    Play(other);
    EXPECT_EQ(m_Animator->GetControllerPlayable(), nullptr);
    // An instance ID of 0 is an empty reference: Play() drops the Animator's controller reference
    // along with its playable.
    EXPECT_EQ(m_Animator->m_Controller.GetInstanceID(), 0);
    EXPECT_EQ(m_Animator->GetBoundNode(), other);
    Frame();
    ExpectAt(At(m_Other), 4, 5, 6, "the played clip drives the Animator");
}
