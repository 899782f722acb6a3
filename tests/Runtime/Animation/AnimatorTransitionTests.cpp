// A two-state controller driven frame by frame: "Idle" holds the cube and
// leaves on exit time 1.0 for "Move", whose dense clip slides it; the cube
// stands still until the transition, then follows the clip. Through the
// frame passes: behaviour messages of both states, scripts' "OnAnimatorMove"
// and the built-in root motion message.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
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
#include "tools/datawriter/CountingAllocator.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace zuzuvoz;

namespace
{
// Hands the Animator ready-made controller data through the RuntimeAnimatorController interface.
// The fixture builds constant and bindings and frees them itself; this class merely points at
// them, so they must outlive it.
class TwoStateController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(TwoStateController)
public:
    using RuntimeAnimatorController::RuntimeAnimatorController;
    const void* GetAsset(bool) override { return constant; }
    void* GetClipBindings() override { return bindings; }
    const void* GetStateMachineBehaviours() const override { return &behaviours; }
    const void* GetStateMachineBehaviourVectorDescription() const override { return &description; }
    const ControllerConstant* constant = nullptr;
    ClipBindings* bindings = nullptr;
    dynamic_array<MonoBehaviourReference> behaviours{kMemDynamicArray};
    StateMachineBehaviourVectorDescription description;
};

// Records every call as "slot:state" (state name hashes 10 Idle, 11 Move).
struct RecordingInvoker final : IStateMachineBehaviourInvoker
{
    std::vector<std::string> calls;
    bool handleMove = false;
    // Every behaviour id is accepted, so the tests can use an id such as 7 with no script object
    // behind it.
    bool IsReceiving(int32_t) override { return true; }
    int GetParameterCount(int32_t, int) override { return 3; }
    bool InvokeState(int32_t, int slot, Animator*, const AnimatorStateInfo& info, int32_t layer,
                     AnimatorControllerPlayable*) override
    {
        calls.push_back(std::to_string(slot) + ":" + std::to_string(info.nameHash) + "@" + std::to_string(layer));
        // Slot 25 reports handled only when handleMove is set, which is how a test lets a
        // behaviour claim the root motion. The other slots report handled each time.
        return slot != 25 || handleMove;
    }
    bool InvokeStateMachine(int32_t, int, Animator*, int32_t, AnimatorControllerPlayable*) override { return true; }
    // Picks the calls of the given slots and keeps their order. The colon is part of the prefix,
    // so slot 2 would not match "22:10@0".
    std::vector<std::string> Slots(std::initializer_list<int> slots) const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            for (int slot : slots)
                if (c.rfind(std::to_string(slot) + ":", 0) == 0)
                    out.push_back(c);
        return out;
    }
};

// Stands in for a script with "OnAnimatorMove" and for the physics receivers
// of the built-in root motion message.
class MoveReceiver : public Behaviour
{
    DECLARE_OBJECT_CLASS(MoveReceiver)
public:
    using Behaviour::Behaviour;
    // Bit 64 announces "OnAnimatorMove". The game object has to be told when scriptMove changes,
    // hence the UpdateSupportedMessages calls in the tests.
    uint32_t SupportedMessageMask() const override { return scriptMove ? 64u : 0u; }
    bool scriptMove = false;
    bool handle = false;
    int moves = 0;
    std::vector<RootMotionData> builtins;
};

void OnMove(Object* receiver, int, MessageData&) { ++static_cast<MoveReceiver*>(receiver)->moves; }
void OnMoveBuiltin(Object* receiver, int, MessageData& data)
{
    MoveReceiver* r = static_cast<MoveReceiver*>(receiver);
    RootMotionData* payload = reinterpret_cast<RootMotionData*>(data.data);
    // The copy is taken before handled is set, so builtins shows the payload as it arrived.
    // Setting handled on the payload itself is what the sender sees.
    r->builtins.push_back(*payload);
    if (r->handle)
        payload->handled = 1;
}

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
        // The two test classes have to be registered before the world is finished, and their types
        // must exist before the message callbacks below can name them.
        RegisterObjectClass<TwoStateController, RuntimeAnimatorController>("TwoStateController", "", 444, false);
        RegisterObjectClass<MoveReceiver, Behaviour>("MoveReceiver", "", 445, false);
        FinishTestObjectWorld();
        StartAnimationModule();
        MessageHandler& handler = GetMessageHandler();
        handler.RegisterMessageCallback(TypeOf<MoveReceiver>(), kOnAnimatorMove, &OnMove, nullptr);
        handler.RegisterMessageCallback(TypeOf<MoveReceiver>(), kOnAnimatorMoveBuiltin, &OnMoveBuiltin,
                                        TypeOf<RootMotionData>());
        if (handler.GetClassCount() != 0)
            handler.ResolveCallbacks();

        // Both clips share this one binding. A position takes three curves, x, y and z, which is
        // why the curve counts below are 3.
        GenericBinding position;
        position.classID = 4;
        position.path = AnimatorPathHash("Cube");
        position.attribute = kBindTransformPosition;
        // "Hold": 1 s at x = -1, a constant curve triple.
        m_Hold = MakeClip(1.0f, position);
        // The other two constants stay zero, so the clip holds the cube at (-1, 0, 0).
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
        // Half a sample a second puts the rows 2 s apart: x is -1 at 0 s, 0 at 1 s and 1 at 2 s, a
        // slope of 1 unit a second.
        m_MoveData.m_DenseClip.m_SampleRate = 0.5f;
        m_MoveData.m_DenseClip.m_SampleArraySize = 6;
        m_MoveData.m_DenseClip.m_SampleArray = m_MoveRows;
        m_Move->GetMuscleClip()->m_Clip = &m_MoveData;

        TransitionConstant* exit = NewBlock<TransitionConstant>(m_Heap);
        exit->m_DestinationState = 1;
        exit->m_HasExitTime = true;
        exit->m_ExitTime = 1.0f;
        // With no duration the switch is a cut, so the two clips are not blended and the cube's x
        // comes from one of them at a time.
        exit->m_TransitionDuration = 0.0f;
        StateConstant* states[2];
        for (uint32_t s = 0; s < 2; ++s)
        {
            // The number s goes to the tree as its clip, so it must match the order of the clips
            // array below: 0 is Hold, 1 is Move.
            BlendTreeConstant* tree = CreateSingleClipBlendTree(s, m_Heap);
            TransitionConstant* transitions[1] = {exit};
            // State 0 alone gets the exit transition; Move has none and keeps playing. The name
            // hashes are 10 for Idle and 11 for Move, the numbers the recorded calls show.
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
        // Both pointers are set before the Animator's AfterLoad, so the controller is complete by
        // the time it is first used.
        m_Controller->constant = m_Constant;
        m_Controller->bindings = m_ClipBindings;
        m_Animator = NewTestObject<Animator>();
        m_Root = MakeTestGameObject("Root", nullptr, m_Animator);
        // The cube is a direct child of the Animator's object, so its path from there is just
        // "Cube", the string hashed into the binding.
        m_Cube = MakeTestGameObject("Cube", m_Root);
        m_Animator->m_Controller = PPtr<RuntimeAnimatorController>(m_Controller);
        m_Animator->AfterLoad(0);
    }
    void TearDown() override
    {
        // The invoker is a member of the fixture and must be unhooked before the fixture goes
        // away.
        SetStateMachineBehaviourInvoker(nullptr);
        StopAnimationModule();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        // The objects are gone by now, so nothing still points at the bindings. This call needs
        // the heap, so it comes before the loop that frees the blocks still live in it.
        DestroyClipBindings(m_ClipBindings, m_Heap);
        for (void* p : m_Heap.live)
            std::free(p);
        m_Heap.live.clear();
        EndTestObjectWorld();
        FreePlayableDestroyQueue();
        FreePlayableHandleRecords();
        GetPlayableConnectionPool().Shutdown();
    }
    // Makes a clip with an otherwise empty muscle clip of the given length and one binding. The
    // caller then points m_Clip at curve data that lives in the fixture, so that data must outlast
    // the clip.
    AnimationClip* MakeClip(float length, const GenericBinding& binding)
    {
        AnimationClip* clip = NewTestObject<AnimationClip>();
        // The bytes returned are dropped; the call is made for what it does to the muscle clip,
        // whose block is filled in through GetMuscleClip() just below.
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

    // One director frame through both passes.
    void PassFrame(int id, double last, double now)
    {
        DirectorGraph graph;
        graph.frameInfo.time = now;
        graph.frameInfo.lastTime = last;
        dynamic_array<StageEntry> entries(kMemTempAlloc);
        entries.push_back({&graph, m_Animator, 0, m_Animator->GetControllerPlayable(), 0});
        m_Animator->GetControllerPlayable()->PrepareFrame(FrameInfo{id, 0, now, last, 1.0f, 0});
        Animator::EvaluatePass(entries);
        Animator::WritePass(entries);
    }
    // Behaviour 7 on both states of layer 0, bound afresh.
    void UseBehaviours()
    {
        SetStateMachineBehaviourInvoker(&m_Invoker);
        m_Controller->behaviours.push_back(MonoBehaviourReference{7});
        for (uint32_t state : {10u, 11u})
        {
            StateKey key;
            key.m_StateID = state;
            key.m_LayerIndex = 0;
            m_Controller->description.m_StateMachineBehaviourRanges.push_back({key, StateRange{0, 1}});
        }
        m_Controller->description.m_StateMachineBehaviourIndices.push_back(0);
        // Tells the Animator that its controller changed; what it bound before the lists were
        // filled would know nothing of the behaviour. EnsureBindings then binds again.
        m_Controller->SendToUsers(kOnDidModifyAnimatorController);
        ASSERT_TRUE(m_Animator->EnsureBindings());
    }

    RecordingInvoker m_Invoker;
    // Holds the controller constants and bindings of one test, and TearDown frees whatever is
    // still listed as live.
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
    // Nine steps of 0.1 end at about 0.9, short of the exit time 1.0, so each frame still shows
    // the Hold clip.
    for (int i = 1; i <= 9; ++i, t += step)
        EXPECT_NEAR(Frame(i, t, t + step), -1.0f, 1e-5f) << "frame " << i;
    AnimatorStateInfo info{};
    ASSERT_TRUE(m_Animator->GetControllerPlayable()->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.nameHash, 10) << "still Idle";
    // Eleven more frames end at about 2.0. That is well past 1.0, so rounding in the summed time
    // cannot decide which state is seen.
    for (int i = 10; i <= 20; ++i, t += step)
        Frame(i, t, t + step);
    ASSERT_TRUE(m_Animator->GetControllerPlayable()->GetStateInfo(0, 0, info));
    EXPECT_EQ(info.nameHash, 11) << "Move after the exit time";
    // About one second into Move (2 s from -1 to 1): half way, within a frame.
    const float x = Frame(21, t, t + step);
    t += step;
    // Time t is now about 2.1, so the expected x is -1 + 1.1 = 0.1. The switch can fall up to one
    // frame late, which is 0.1 units at this speed, and the rest of the tolerance is for rounding.
    EXPECT_NEAR(x, -1.0f + float(t - 1.0), 0.11f);
}

TEST_F(AnimatorTransitionTest, BehavioursHearEnterUpdateAndExitOfEachStateOnce)
{
    UseBehaviours();
    double t = 0;
    for (int i = 1; i <= 12; ++i, t += 0.1)
        PassFrame(i, t, t + 0.1);
    // Slot 22 is enter, 23 is exit and 24 is update. The move and IK slots are left out here and
    // checked on their own at the end.
    const std::vector<std::string> lifecycle = m_Invoker.Slots({22, 23, 24});
    // Idle: entered on the first frame, updated until its exit time; Move
    // entered on the frame it takes over, Idle left on that frame.
    ASSERT_GE(lifecycle.size(), 4u);
    EXPECT_EQ(lifecycle[0], "22:10@0");
    // Enter and the first update both fall on frame 1.
    EXPECT_EQ(lifecycle[1], "24:10@0");
    int idleUpdates = 0, moveEnters = 0, idleExits = 0, idleEnters = 0;
    size_t moveEnter = 0, idleExit = 0;
    for (size_t i = 0; i < lifecycle.size(); ++i)
    {
        // Each comparison adds 0 or 1 to its counter.
        idleUpdates += lifecycle[i] == "24:10@0";
        idleEnters += lifecycle[i] == "22:10@0";
        if (lifecycle[i] == "22:11@0")
            ++moveEnters, moveEnter = i;
        if (lifecycle[i] == "23:10@0")
            ++idleExits, idleExit = i;
    }
    EXPECT_EQ(idleEnters, 1);
    EXPECT_EQ(moveEnters, 1);
    EXPECT_EQ(idleExits, 1);
    // Nine frames end before 1.0. The tenth ends at about 1.0, where rounding decides the state,
    // so this is a lower bound and not an exact count.
    EXPECT_GE(idleUpdates, 9);
    EXPECT_LT(moveEnter, idleExit) << "the current state first, then the one left";
    EXPECT_EQ(lifecycle.back(), "24:11@0");
    // OnStateMove comes from the root motion pass, once per frame.
    EXPECT_EQ(m_Invoker.Slots({25}).size(), 12u);
    EXPECT_TRUE(m_Invoker.Slots({26}).empty()) << "no IK callbacks for a generic avatar";
}

TEST_F(AnimatorTransitionTest, ScriptsOrBehavioursOwningRootMotionSuppressTheBuiltInMessage)
{
    MoveReceiver* receiver = NewTestObject<MoveReceiver>();
    m_Root->AddComponentInternal(receiver);
    // A position away from the origin makes a stray write of the transform visible in the check
    // below.
    m_Root->GetTransform()->SetPosition(Vector3f(5, 0, 0));
    m_Animator->m_ApplyRootMotion = true;
    m_Controller->SendToUsers(kOnDidModifyAnimatorController);

    PassFrame(1, 0.0, 0.1);
    ASSERT_EQ(receiver->builtins.size(), 1u) << "applied root motion without a script is built in";
    // This refers into the vector, so it is read before the next frame, which could append and
    // move the elements.
    const RootMotionData& first = receiver->builtins[0];
    EXPECT_EQ(first.handled, 0);
    EXPECT_EQ(first.rotation[3], 1.0f) << "the root's rotation, the identity here";
    EXPECT_EQ(first.deltaPosition[0], 0.0f);
    EXPECT_EQ(m_Root->GetTransform()->GetPosition(), Vector3f(5, 0, 0)) << "no velocity: the transform is not written";

    receiver->scriptMove = true;
    // The mask follows scriptMove, but the game object goes by what it last gathered, so it has to
    // gather again.
    m_Root->UpdateSupportedMessages();
    PassFrame(2, 0.1, 0.2);
    EXPECT_EQ(receiver->moves, 1);
    EXPECT_EQ(receiver->builtins.size(), 1u) << "a script's OnAnimatorMove owns the root motion";

    // With the script switched off again, moves must stay at 1, and the next frame tests the
    // behaviour alone.
    receiver->scriptMove = false;
    m_Root->UpdateSupportedMessages();
    UseBehaviours();
    m_Invoker.handleMove = true;
    PassFrame(3, 0.2, 0.3);
    EXPECT_EQ(receiver->moves, 1);
    EXPECT_EQ(receiver->builtins.size(), 1u) << "a behaviour handling OnStateMove owns it too";
    m_Invoker.handleMove = false;
    // Once the behaviour declines, the built-in message returns on the very next frame: ownership
    // is decided frame by frame and not remembered.
    PassFrame(4, 0.3, 0.4);
    EXPECT_EQ(receiver->builtins.size(), 2u);
    EXPECT_EQ(m_Animator->GetGuardBits(), 0u);
}

// "Move" also carries motion curves (its x runs 1 unit a second): with root
// motion applied the root moves by velocity × step, scaled by its own scale
// and turned by its rotation, and the transform is written.
TEST_F(AnimatorTransitionTest, RootMotionMovesTheRootByTheScaledTurnedVelocity)
{
    for (int k = 0; k < 3; ++k)
        m_Move->GetMuscleClip()->m_IndexArray[k] = k;
    // The loop fills three slots and these two lines take back slots 1 and 2. What remains is slot
    // 0 on curve 0, so the root motion comes from x alone.
    m_Move->GetMuscleClip()->m_IndexArray[1] = -1;
    m_Move->GetMuscleClip()->m_IndexArray[2] = -1;
    Transform& root = *m_Root->GetTransform();
    root.SetLocalScale(Vector3f(2, 2, 2));
    const float half = 0.7853982f; // 90 degrees about y
    // A quaternion takes half the turning angle, so 45 degrees here make a turn of 90.
    root.SetLocalRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
    m_Animator->m_ApplyRootMotion = true;
    m_Controller->SendToUsers(kOnDidModifyAnimatorController);
    double t = 0;
    // Twelve frames run to about 1.2 s, past the switch at 1.0, so the frame measured next lies
    // wholly within Move.
    for (int i = 1; i <= 12; ++i, t += 0.1)
        PassFrame(i, t, t + 0.1);
    const Vector3f before = root.GetPosition();
    PassFrame(13, t, t + 0.1);
    const Vector3f moved = root.GetPosition() - before;
    // 0.1 s at 1 unit a second along x, twice the size, x turned onto -z.
    EXPECT_NEAR(moved.x, 0.0f, 1e-4f);
    EXPECT_NEAR(moved.y, 0.0f, 1e-4f);
    EXPECT_NEAR(moved.z, -0.2f, 1e-4f);
    // Velocity is per second, 1 unit times the scale 2, turned onto -z; over a step of 0.1 s it
    // gives the -0.2 above.
    EXPECT_NEAR(m_Animator->GetVelocity().z, -2.0f, 1e-3f);

    // A receiver that moves the object itself (a body, a character
    // controller) gets the same delta; the Animator leaves the transform.
    MoveReceiver* receiver = NewTestObject<MoveReceiver>();
    // The receiver will set handled in the payload, which tells the Animator to leave the move to
    // it.
    receiver->handle = true;
    m_Root->AddComponentInternal(receiver);
    const Vector3f held = root.GetPosition();
    // Time t was not advanced after frame 13, so this frame starts at t + 0.1.
    PassFrame(14, t + 0.1, t + 0.2);
    ASSERT_EQ(receiver->builtins.size(), 1u);
    EXPECT_NEAR(receiver->builtins[0].deltaPosition[0], 0.0f, 1e-4f);
    EXPECT_NEAR(receiver->builtins[0].deltaPosition[2], -0.2f, 1e-4f);
    EXPECT_EQ(root.GetPosition(), held) << "the receiver applied it";
}
