// The Animator over a one-state controller whose clip holds the cube at a
// constant position: bindings made and rebuilt after modification messages
// and the scene-data callback, the evaluate and write steps putting the
// clip's value on the cube, trigger results, name hashes and the stages the
// update modes ask for.

#include <gtest/gtest.h>

#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationPose.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/AvatarAsset.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationData/BlendTree.h"
#include "Runtime/AnimationData/ControllerSetup.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Animation/RecordRoundTrip.h"
#include "tools/datawriter/CountingAllocator.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace zuzuvoz;

namespace
{
// The trigger's id, written directly into the controller's value constant in SetUp. Parameters are
// looked up by this number, so it needs no name behind it.
constexpr uint32_t kGo = 21;

std::vector<std::string> g_Events;
// Stores the function name in g_Events and adds "+info" when both the state info and the clip info
// were passed, so a test can check the event and its context in one string.
bool RecordEvent(AnimationEvent& event, Zazav::Component&, AnimationState*, const AnimatorStateInfo* info,
                 const AnimatorClipInfo* clip)
{
    g_Events.push_back(std::string(event.functionName.c_str()) + (info != nullptr && clip != nullptr ? "+info" : ""));
    return true;
}

class CullingRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(CullingRenderer)
public:
    using Renderer::Renderer;
};

bool Playing() { return true; }
// Returned by Delta as the length of the forced update. It is a global that keeps its value
// between tests, so a test sets it before relying on it.
float g_Delta = 0.1f;
float Delta() { return g_Delta; }

// Hands out the constant and the clip bindings that the fixture built. It does not own them; both
// pointers have to stay valid until the controller is destroyed.
class OneStateController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(OneStateController)
public:
    using RuntimeAnimatorController::RuntimeAnimatorController;
    const void* GetAsset(bool) override { return constant; }
    void* GetClipBindings() override { return bindings; }
    const ControllerConstant* constant = nullptr;
    ClipBindings* bindings = nullptr;
};

class AnimatorComponentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        RegisterAnimationModuleClasses();
        // A base class is registered before the classes derived from it, and all of this has to
        // happen before FinishTestObjectWorld.
        RegisterObjectClass<OneStateController, RuntimeAnimatorController>("OneStateController", "", 442, false);
        Renderer::RegisterClass();
        RegisterObjectClass<CullingRenderer, Renderer>("CullingRenderer", "", 443, false);
        FinishTestObjectWorld();
        StartAnimationModule();

        // A clip holding "Cube" at (1, 2, 3).
        m_Clip = NewTestObject<AnimationClip>();
        cliptest::WriteRecord(m_Clip->GetMuscle(), "ClipMuscle");
        m_Clip->GetMuscle().SetStoredSize(1);
        m_Constants[0] = 1, m_Constants[1] = 2, m_Constants[2] = 3;
        // Three constant curves, one for each component of the position. The clip points at m_Data
        // and m_Data at m_Constants, both members of the fixture, so they outlive the clip object.
        m_Data.m_ConstantClip.curveCount = 3;
        m_Data.m_ConstantClip.data = m_Constants;
        m_Clip->GetMuscleClip()->m_Clip = &m_Data;
        // A single binding covers all three curves. Its path is relative to the object that
        // carries the Animator, so "Cube" means the direct child made at the end of SetUp.
        GenericBinding position;
        position.classID = 4;
        position.path = AnimatorPathHash("Cube");
        position.attribute = kBindTransformPosition;
        m_Clip->GetBindingConstant().genericBindings.push_back(position);
        // Called once the curves and the binding are in place, since the clip prepares itself from
        // them. A test that changes the clip later calls it again.
        m_Clip->AfterLoad(0);

        BlendTreeConstant* tree = CreateSingleClipBlendTree(0, m_Heap);
        StateConstant* state =
            CreateStateConstant(nullptr, 0, 0, false, true, false, 0, 0, 1.0f, 0.0f, &tree, 1, 5, 5, 5, 0, true, m_Heap);
        StateMachineConstant* sm = CreateStateMachineConstant(&state, 1, 0, nullptr, 0, nullptr, 0, 1, m_Heap);
        LayerConstant* layer = CreateLayerConstant(0, 0, m_Heap);
        // The controller has one parameter, the trigger kGo, at index 0 of its type.
        ValueArrayConstant* values = CreateValueArrayConstant(kTriggerType, 1, m_Heap);
        values->m_ValueArray[0] = {kGo, kTriggerType, 0};
        ValueArray* defaults = CreateValueArray(values, m_Heap);
        m_Constant = CreateControllerConstant(1, &layer, 1, &sm, values, defaults, m_Heap);
        const AnimationClip* clips[] = {m_Clip};
        m_ClipBindings = BuildClipBindings(clips, 1, 1, values, m_Heap);

        m_Controller = NewTestObject<OneStateController>();
        m_Controller->constant = m_Constant;
        m_Controller->bindings = m_ClipBindings;

        m_Animator = NewTestObject<Animator>();
        m_Root = MakeTestGameObject("Root", nullptr, m_Animator);
        m_Cube = MakeTestGameObject("Cube", m_Root);
    }
    // The objects are destroyed first, because the Animator and the controller point into the
    // constants on m_Heap. The shared playable pools are released last, after the object world has
    // ended.
    void TearDown() override
    {
        StopAnimationModule();
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        DestroyClipBindings(m_ClipBindings, m_Heap);
        // What is left here are the controller's constants and the skeletons and poses that tests
        // created. They are freed as raw blocks, so tests need not destroy them one by one, but
        // there is also no leak check in this fixture.
        for (void* p : m_Heap.live)
            std::free(p);
        m_Heap.live.clear();
        EndTestObjectWorld();
        FreePlayableDestroyQueue();
        FreePlayableHandleRecords();
        GetPlayableConnectionPool().Shutdown();
    }
    // Sets the field directly and then calls AfterLoad, which makes the Animator build its
    // playable and its bindings as it would for a loaded object.
    void UseController()
    {
        m_Animator->m_Controller = PPtr<RuntimeAnimatorController>(m_Controller);
        m_Animator->AfterLoad(0);
    }
    // Runs one frame by hand in the order the steps depend on: bindings, prepare, evaluate, write.
    // A failing ASSERT leaves this helper but not the calling test, which goes on with its own
    // checks.
    void Frame(int id, double last, double now)
    {
        ASSERT_TRUE(m_Animator->EnsureBindings());
        // FrameInfo takes the current time before the last one, the other way round from this
        // method's parameters.
        m_Animator->GetControllerPlayable()->PrepareFrame(FrameInfo{id, 0, now, last, 1.0f, 0});
        m_Animator->EvaluateStep();
        m_Animator->WriteStep();
    }

    CountingAllocator m_Heap;
    AnimationClip* m_Clip = nullptr;
    Clip m_Data;
    float m_Constants[4] = {};
    ControllerConstant* m_Constant = nullptr;
    ClipBindings* m_ClipBindings = nullptr;
    OneStateController* m_Controller = nullptr;
    Animator* m_Animator = nullptr;
    GameObject* m_Root = nullptr;
    GameObject* m_Cube = nullptr;
};
} // namespace

TEST_F(AnimatorComponentTest, TheStepsPutTheClipsValueOnTheBoundTransform)
{
    UseController();
    ASSERT_TRUE(m_Animator->IsBindingsValid());
    ASSERT_NE(m_Animator->GetControllerPlayable(), nullptr);
    Frame(1, 0.0, 0.1);
    const Vector3f p = m_Cube->GetTransform()->GetLocalPosition();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    // The guard bits have to be back at 0 once the steps are done; a bit left set would mean that
    // a step did not release its guard.
    EXPECT_EQ(m_Animator->GetGuardBits(), 0u);
}

TEST_F(AnimatorComponentTest, ModificationsClearTheBindingsAndTheNextEvaluationRebuildsThem)
{
    UseController();
    ASSERT_TRUE(m_Animator->IsBindingsValid());
    // The message reaches the Animator because it uses this controller. It just drops the
    // bindings; they are built again by the next EnsureBindings.
    m_Controller->SendToUsers(kOnDidModifyAnimatorController);
    EXPECT_FALSE(m_Animator->IsBindingsValid());
    EXPECT_TRUE(m_Animator->EnsureBindings());

    GetGlobalCallbacks().afterSceneLoad.Invoke();
    EXPECT_FALSE(m_Animator->IsBindingsValid()) << "the scene-data callback drops the controller bindings";
    // No separate EnsureBindings is needed here, as Frame calls it before the prepare step.
    Frame(1, 0.0, 0.1);
    EXPECT_FLOAT_EQ(m_Cube->GetTransform()->GetLocalPosition().y, 2.0f);
}

TEST_F(AnimatorComponentTest, TheRecorderBufferGoesWithTheAnimatorAndStaysEmpty)
{
    UseController();
    Frame(1, 0.0, 0.1);
    const AvatarPlayback* playback = m_Animator->GetAvatarPlayback();
    ASSERT_NE(playback, nullptr);
    EXPECT_TRUE(playback->GetFrames().empty());
    EXPECT_EQ(playback->GetFrameCapacity(), -1);
    EXPECT_EQ(playback->GetCursorFrame(), -1);
    // The const_cast is needed because GetAllocator is called on a const pointer; nothing is
    // changed. The buffer has to allocate under the same memory label as its Animator.
    EXPECT_EQ(const_cast<AvatarPlayback*>(playback)->GetAllocator().GetLabel(), m_Animator->GetMemoryLabel());
}

TEST_F(AnimatorComponentTest, TriggersAnswerWithTheControllersStatus)
{
    LogCapture log;
    // Without a controller both calls report this status and log nothing, so a caller has to look
    // at the return value.
    EXPECT_EQ(m_Animator->SetTrigger(kGo), int32_t(kAnimatorNoGraph));
    EXPECT_EQ(m_Animator->ResetTrigger(kGo), int32_t(kAnimatorNoGraph));
    EXPECT_TRUE(log.Entries().empty());
    UseController();
    EXPECT_EQ(m_Animator->SetTrigger(kGo), int32_t(kParameterDone));
    // The hash of "Nope" is not among the controller's parameters, which is a different status
    // from having no controller at all.
    EXPECT_EQ(m_Animator->SetTrigger(Animator::StringToHash("Nope")), int32_t(kParameterUnknown));
    EXPECT_EQ(m_Animator->GetRuntimeAnimatorController(), m_Controller);
}

TEST(AnimatorNames, StringToHashIsTheCrcOfTheName)
{
    EXPECT_EQ(Animator::StringToHash("abc"), 0x352441C2u);
    EXPECT_EQ(Animator::StringToHash(""), 0u);
    // A null name is treated like an empty one and gives 0.
    EXPECT_EQ(Animator::StringToHash(nullptr), 0u);
}

TEST(AnimatorNames, FailingStatusesNameTheParameter)
{
    // The text is chosen by the exact status value. The last row combines two failures; the
    // combination equals none of the single statuses and therefore gives an empty text, as success
    // does.
    const struct
    {
        int32_t status;
        const char* text;
    } cases[] = {
        {kParameterTypeMismatch, "Parameter type 'Jump' does not match."},
        {kParameterUnknown, "Parameter 'Jump' does not exist."},
        {kParameterDrivenByCurve, "Parameter 'Jump' is controlled by a curve."},
        {kParameterDone, ""},
        {kAnimatorNoGraph, ""},
        {kParameterUnknown | kParameterTypeMismatch, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Animator::ParameterStatusText(c.status, "Jump"), c.text) << c.status;
}

TEST_F(AnimatorComponentTest, UpdateModesAskForTheirStages)
{
    // Modes 0 and 2 ask for the same pair of stages, 3 and 4, and differ in the mode passed on to
    // the director. Mode 1 uses the stages 0 and 1.
    const struct
    {
        int32_t mode, evaluate, write, director;
    } cases[] = {{0, 3, 4, 1}, {1, 0, 1, 1}, {2, 3, 4, 2}};
    for (const auto& c : cases)
    {
        m_Animator->m_UpdateMode = c.mode;
        std::vector<StageCallbackRequest> list;
        m_Animator->RequestStageCallbacks(list);
        // The order matters as well: the evaluate request comes first, the write request second.
        ASSERT_EQ(list.size(), 2u);
        EXPECT_EQ(list[0].stage, c.evaluate) << c.mode;
        EXPECT_EQ(list[1].stage, c.write) << c.mode;
        EXPECT_EQ(m_Animator->GetUpdateMode(), c.director) << c.mode;
    }
}

TEST_F(AnimatorComponentTest, AnInvisibleAnimatorOfCullingModeOneAdvancesAndFiresButWritesNothing)
{
    AnimationEvent hit;
    // Lies between the frame's times 0.0 and 0.1, so the first evaluation passes it.
    hit.time = 0.05f;
    hit.functionName = "Hit";
    m_Clip->GetEvents().push_back(hit);
    // Runs again because the event was added after SetUp had prepared the clip, and before
    // UseController builds from it.
    m_Clip->AfterLoad(0);
    // The delivery function is global, so the test sets it back to null at its end; otherwise
    // events of later tests would end up in g_Events.
    SetAnimationEventDelivery(&RecordEvent);
    g_Events.clear();
    m_Animator->m_CullingMode = 1;
    UseController();
    m_Animator->SetVisible(false);
    EXPECT_FALSE(m_Animator->IsVisible());
    DirectorGraph graph;
    graph.frameInfo.time = 0.1;
    graph.frameInfo.lastTime = 0.0;
    dynamic_array<StageEntry> entries(kMemTempAlloc);
    // The same entry serves every pass below. It refers to the local graph and to the playable,
    // which have to stay alive until the last pass.
    entries.push_back({&graph, m_Animator, 0, m_Animator->GetControllerPlayable(), 0});
    m_Animator->GetControllerPlayable()->PrepareFrame(FrameInfo{1, 0, 0.1, 0.0, 1.0f, 0});
    Animator::EvaluatePass(entries);
    Animator::WritePass(entries);
    EXPECT_EQ(g_Events, std::vector<std::string>{"Hit+info"});
    EXPECT_FLOAT_EQ(m_Cube->GetTransform()->GetLocalPosition().y, 0.0f) << "invisible: nothing written";
    m_Animator->SetVisible(true);
    // There is no new evaluation before this write. The value 2 comes from the pass made while the
    // Animator was invisible, so its result was kept.
    Animator::WritePass(entries);
    EXPECT_FLOAT_EQ(m_Cube->GetTransform()->GetLocalPosition().y, 2.0f);
    // Mode 2 skips the evaluation while invisible.
    m_Animator->m_CullingMode = 2;
    m_Animator->SetVisible(false);
    // Emptied so that the check below can tell a skipped evaluation from the event recorded
    // earlier.
    g_Events.clear();
    m_Animator->GetControllerPlayable()->PrepareFrame(FrameInfo{2, 0, 1.05, 0.1, 1.0f, 0});
    Animator::EvaluatePass(entries);
    EXPECT_TRUE(g_Events.empty());
    SetAnimationEventDelivery(nullptr);
}

TEST_F(AnimatorComponentTest, SamplingGoesThroughTheAnimatorForNonLegacyClipsWithAnAvatar)
{
    UseController();
    ASSERT_TRUE(m_Animator->IsBindingsValid());
    EXPECT_FALSE(m_Animator->SampleClip(*m_Clip, 0.0f)) << "no avatar";
    EXPECT_TRUE(m_Animator->IsBindingsValid()) << "the data set is left alone";

    // A written avatar holds an (empty) constant.
    Avatar* avatar = NewTestObject<Avatar>();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    // The transfer is run for its effect on the avatar, which has a constant afterwards. The
    // written bytes are not used.
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    avatar->VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    ASSERT_NE(avatar->GetAsset(), nullptr);
    m_Animator->m_Avatar = PPtr<Avatar>(avatar);

    // The avatar is set by now, so this refusal is due to the legacy flag alone.
    m_Clip->SetLegacy(true);
    EXPECT_FALSE(m_Animator->SampleClip(*m_Clip, 0.0f));
    m_Clip->SetLegacy(false);
    // Called with the game object, not the Animator: the function has to find the Animator on it.
    // The cube has not been moved yet, so 1 and 3 can come from nothing but the clip.
    SampleAnimation(*m_Root, *m_Clip, 0.0f);
    const Vector3f p = m_Cube->GetTransform()->GetLocalPosition();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
}

TEST_F(AnimatorComponentTest, BonesMapToTheSkeletonOfAFlattenedAnimatorOnly)
{
    Avatar* avatar = NewTestObject<Avatar>();
    avatar->SetName("Knight");
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    avatar->VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    ASSERT_NE(avatar->GetAsset(), nullptr);
    Skeleton* skeleton = CreateSkeleton(2, 0, m_Heap);
    skeleton->m_ID[0] = 0;
    skeleton->m_ID[1] = AnimatorPathHash("Cube");
    skeleton->m_Node[1].m_ParentId = 0;
    avatar->GetAsset()->m_AvatarSkeleton.Set(skeleton);
    m_Animator->m_Avatar = PPtr<Avatar>(avatar);
    m_Animator->ClearBindings(); // as the avatar's modification message would

    // Filled with 5, which is no node of this skeleton, so that a result left unwritten shows.
    int16_t nodes[2] = {5, 5};
    EXPECT_FALSE(m_Animator->MapBonesToAvatar(nullptr, 0, nodes)) << "a hierarchy has real bones";
    m_Animator->m_HasTransformHierarchy = false;
    // With the transform hierarchy switched off the call is accepted, and an empty bone list
    // counts as a match.
    EXPECT_TRUE(m_Animator->MapBonesToAvatar(nullptr, 0, nodes));
    // The bones are listed in the opposite order to the skeleton. The results follow the order of
    // the input: the cube's hash gives node 1 and the root's hash 0 gives node 0.
    const uint32_t bones[2] = {AnimatorPathHash("Cube"), 0};
    EXPECT_TRUE(m_Animator->MapBonesToAvatar(bones, 2, nodes));
    EXPECT_EQ(nodes[0], 1);
    EXPECT_EQ(nodes[1], 0);
    LogCapture log;
    const uint32_t unknown[2] = {0, 1234};
    EXPECT_FALSE(m_Animator->MapBonesToAvatar(unknown, 2, nodes));
    // The unknown bone gets -1. The call as a whole returns false and names the avatar in the log.
    EXPECT_EQ(nodes[1], -1);
    EXPECT_TRUE(log.Contains("The input bones do not match the skeleton of the Avatar(Knight)."));
    // The skeleton lives on m_Heap and not in the avatar, so it is taken off before the avatar is
    // destroyed. The bindings made from it are dropped right after.
    avatar->GetAsset()->m_AvatarSkeleton.Set(nullptr);
    m_Animator->ClearBindings();
}

TEST_F(AnimatorComponentTest, RenderersDecideVisibilityAndBecomingVisibleRunsOneForcedUpdate)
{
    // Mode 0: nothing registered, always visible.
    UseController();
    EXPECT_EQ(m_Animator->GetCullingRendererCount(), 0u);
    EXPECT_TRUE(m_Animator->IsVisible());

    CreateDirectorManager();
    // The clock is static and shared by all Animators, so it is set back to null before the test
    // ends.
    Animator::SetVisibilityClock(&Playing, &Delta);
    CullingRenderer* renderer = NewTestObject<CullingRenderer>();
    m_Cube->AddComponentInternal(renderer);
    m_Animator->m_CullingMode = 2;
    // The renderer was added and the culling mode changed by hand, so the list has to be rebuilt
    // before it includes the renderer on the child.
    m_Animator->RebuildCullingRenderers();
    EXPECT_EQ(m_Animator->GetCullingRendererCount(), 1u);
    EXPECT_FALSE(m_Animator->IsVisible()) << "its renderer is not in the scene";
    m_Animator->AddToManager(); // plays the controller: a graph exists
    ASSERT_NE(m_Animator->GetGraph(), nullptr);

    g_Delta = 0.0f;
    // Event 0 makes the renderer count as visible, event 1 as invisible, and event 2 removes it
    // from the Animator's list.
    EventManager::Invoke(renderer, 0);
    EXPECT_TRUE(m_Animator->IsVisible());
    EXPECT_FLOAT_EQ(m_Cube->GetTransform()->GetLocalPosition().y, 0.0f) << "a zero delta runs no update";
    // The Animator has to become invisible first, because the forced update belongs to the change
    // and not to the visible state.
    EventManager::Invoke(renderer, 1);
    EXPECT_FALSE(m_Animator->IsVisible());
    g_Delta = 0.1f;
    EventManager::Invoke(renderer, 0);
    EXPECT_FLOAT_EQ(m_Cube->GetTransform()->GetLocalPosition().y, 2.0f) << "the forced update wrote the pose";

    EventManager::Invoke(renderer, 2);
    EXPECT_EQ(m_Animator->GetCullingRendererCount(), 0u);
    // In this mode an empty list means invisible, whereas the same empty list in mode 0 at the
    // start of the test meant visible.
    EXPECT_FALSE(m_Animator->IsVisible());
    Animator::SetVisibilityClock(nullptr, nullptr);
    // The graph is stopped and the objects are destroyed while the director manager still exists.
    // TearDown destroys the hierarchies again and then finds none.
    m_Animator->Stop();
    DestroyRootHierarchies();
    DestroyDirectorManager();
}

TEST_F(AnimatorComponentTest, SkinMatricesOfAFlattenedSkeletonMatchGlm)
{
    Avatar* avatar = NewTestObject<Avatar>();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    avatar->VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    Skeleton* skeleton = CreateSkeleton(2, 0, m_Heap);
    skeleton->m_ID[0] = 0;
    skeleton->m_ID[1] = AnimatorPathHash("Arm");
    skeleton->m_Node[1].m_ParentId = 0;
    SkeletonPose* pose = CreateSkeletonPose(skeleton, m_Heap);
    const float a = 0.5235988f; // 30 degrees about z
    pose->m_X[1].t = float3(0, 1, 0);
    // A quaternion holds half the angle, so 30 degrees about z become sin and cos of 15 degrees,
    // about 0.259 and 0.966.
    pose->m_X[1].q = float4(0, 0, std::sin(a / 2), std::cos(a / 2));
    avatar->GetAsset()->m_AvatarSkeleton.Set(skeleton);
    avatar->GetAsset()->m_DefaultPose.Set(pose);
    m_Animator->m_Avatar = PPtr<Avatar>(avatar);
    m_Animator->m_HasTransformHierarchy = false;
    // The avatar and the hierarchy flag were set directly, so the old bindings are dropped by
    // hand. They are built again below, after the root has been placed.
    m_Animator->ClearBindings();
    Transform& root = *m_Root->GetTransform();
    const float b = 0.7853982f; // 45 degrees about y
    root.SetLocalPosition(Vector3f(1, 2, 3));
    root.SetLocalRotation(Quaternionf(0, std::sin(b / 2), 0, std::cos(b / 2)));
    m_Animator->EnsureBindings();

    // glm multiplies the new transform on the right, so translating first and rotating second
    // gives T * R: a point is rotated and then moved.
    const glm::mat4 g0 = glm::rotate(glm::translate(glm::mat4(1), glm::vec3(1, 2, 3)), b, glm::vec3(0, 1, 0));
    const glm::mat4 l1 = glm::rotate(glm::translate(glm::mat4(1), glm::vec3(0, 1, 0)), a, glm::vec3(0, 0, 1));
    const glm::mat4 g1 = g0 * l1;
    // Undoes the arm's offset of 1 along y, so that mesh points end up relative to the arm.
    const glm::mat4 bind = glm::translate(glm::mat4(1), glm::vec3(0, -1, 0));
    // The first matrix is for node 1 and the second for node 0, so a job that ignored this table
    // and used the running index would fail.
    const int16_t nodes[2] = {1, 0};
    Matrix4x4f bindposes[2];
    // Copying the floats directly works because both types store 16 floats column by column; the
    // translation starts at element 12.
    std::memcpy(bindposes[0].m_Data, glm::value_ptr(bind), sizeof(bindposes[0].m_Data));
    std::memcpy(bindposes[1].m_Data, glm::value_ptr(glm::mat4(1)), sizeof(bindposes[1].m_Data));
    // The normal form is inverse(root) * node * bind pose, relative to the Animator. For node 0
    // this is inverse(g0) * g0 with an identity bind pose, so identity. The raw form gives the
    // world matrices of the nodes and leaves the bind poses out although they are passed.
    const struct
    {
        bool raw;
        glm::mat4 expected[2];
    } cases[] = {{false, {glm::inverse(g0) * g1 * bind, glm::mat4(1)}}, {true, {g1, g0}}};
    for (const auto& c : cases)
    {
        Matrix4x4f out[2];
        SkinMatricesJobData data{m_Animator, nodes, 2, 0, bindposes, c.raw, out};
        SkinMatricesJob(&data);
        for (int m = 0; m < 2; ++m)
        {
            const float* e = glm::value_ptr(c.expected[m]);
            for (int k = 0; k < 16; ++k)
                EXPECT_NEAR(out[m].m_Data[k], e[k], 1e-5f) << (c.raw ? "raw " : "") << m << " " << k;
        }
    }
    avatar->GetAsset()->m_AvatarSkeleton.Set(nullptr);
    avatar->GetAsset()->m_DefaultPose.Set(nullptr);
    // With the skeleton taken off, the rebuilt bindings have no pose for the job to read.
    m_Animator->ClearBindings();
    m_Animator->EnsureBindings();
    LogCapture log;
    Matrix4x4f out[1];
    SkinMatricesJobData none{m_Animator, nodes, 1, 0, nullptr, false, out};
    SkinMatricesJob(&none);
    EXPECT_EQ(log.Count("no animated pose. thread failure."), 1u);
    // Without a pose the job still writes its output. An identity matrix has 1 in element 0 and no
    // translation in element 12.
    EXPECT_EQ(out[0].m_Data[0], 1.0f);
    EXPECT_EQ(out[0].m_Data[12], 0.0f);
}

// The avatar's skeleton decides which transform its curves' paths start
// from: "Model" holds the "Cube" the skeleton names, the Animator's own
// transform does not; a skeleton matching nothing leaves the own transform.
TEST_F(AnimatorComponentTest, CurvesBindBelowTheTransformMatchingTheAvatarsSkeleton)
{
    // The fixture puts the cube directly below the root, but this test needs "Model" in between.
    // The Animator goes with the old hierarchy, so the three pointers are set to new objects.
    DestroyRootHierarchies();
    m_Animator = NewTestObject<Animator>();
    m_Root = MakeTestGameObject("Root", nullptr, m_Animator);
    GameObject* model = MakeTestGameObject("Model", m_Root);
    m_Cube = MakeTestGameObject("Cube", model);
    MakeTestGameObject("Other", m_Root);

    Avatar* avatar = NewTestObject<Avatar>();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    avatar->VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    Skeleton* skeleton = CreateSkeleton(2, 0, m_Heap);
    skeleton->m_ID[0] = 0;
    skeleton->m_ID[1] = AnimatorPathHash("Cube");
    skeleton->m_Node[1].m_ParentId = 0;
    avatar->GetAsset()->m_AvatarSkeleton.Set(skeleton);
    m_Animator->m_Avatar = PPtr<Avatar>(avatar);
    UseController();
    Frame(1, 0.0, 0.1);
    // Seen from the Animator the cube's path is "Model/Cube", while the clip says "Cube". The
    // value can arrive only if the paths start at Model.
    EXPECT_EQ(m_Cube->GetTransform()->GetLocalPosition(), Vector3f(1, 2, 3));

    m_Cube->GetTransform()->SetLocalPosition(Vector3f(0, 0, 0));
    // The skeleton is changed in place, which the Animator does not notice, so the bindings are
    // cleared to have the start transform looked up again. No transform is named "Pelvis", so
    // "Cube" is looked for directly below the root, where there is none.
    skeleton->m_ID[1] = AnimatorPathHash("Pelvis");
    m_Animator->ClearBindings();
    Frame(2, 0.1, 0.2);
    EXPECT_EQ(m_Cube->GetTransform()->GetLocalPosition(), Vector3f(0, 0, 0)) << "paths start at the Animator's own";
    avatar->GetAsset()->m_AvatarSkeleton.Set(nullptr);
    m_Animator->ClearBindings();
}

// Without a transform hierarchy the clip drives the skeleton pose, and the
// exposed child named by the skeleton gets its node's pose relative to the
// Animator's transform, wherever that stands.
TEST_F(AnimatorComponentTest, AFlattenedAnimatorWritesItsExposedTransforms)
{
    Avatar* avatar = NewTestObject<Avatar>();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    avatar->VirtualRedirectTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    Skeleton* skeleton = CreateSkeleton(2, 0, m_Heap);
    skeleton->m_ID[0] = 0;
    skeleton->m_ID[1] = AnimatorPathHash("Cube");
    skeleton->m_Node[1].m_ParentId = 0;
    SkeletonPose* pose = CreateSkeletonPose(skeleton, m_Heap);
    // The avatar points at this local array, so the pointer and its count are reset before the
    // test returns.
    uint32_t names[2] = {0, AnimatorPathHash("Cube")};
    AvatarConstant& constant = *avatar->GetAsset();
    constant.m_AvatarSkeleton.Set(skeleton);
    constant.m_DefaultPose.Set(pose);
    constant.m_AvatarSkeletonPose.Set(pose);
    constant.m_SkeletonNameIDCount = 2;
    constant.m_SkeletonNameIDArray.Set(names);
    m_Animator->m_Avatar = PPtr<Avatar>(avatar);
    m_Animator->m_HasTransformHierarchy = false;
    Transform& root = *m_Root->GetTransform();
    const float half = 0.7853982f; // 90 degrees about y
    // The root is moved, turned by 90 degrees and scaled by 2. The expected local position is
    // still the clip's 1, 2, 3, so none of the root's own transform may get into the result.
    root.SetLocalPosition(Vector3f(5, 0, 0));
    root.SetLocalRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
    root.SetLocalScale(Vector3f(2, 2, 2));
    UseController();
    Frame(1, 0.0, 0.1);
    const Vector3f p = m_Cube->GetTransform()->GetLocalPosition();
    EXPECT_NEAR(p.x, 1.0f, 1e-4f);
    EXPECT_NEAR(p.y, 2.0f, 1e-4f);
    EXPECT_NEAR(p.z, 3.0f, 1e-4f);
    const Quaternionf q = m_Cube->GetTransform()->GetLocalRotation();
    // q and -q describe the same rotation, so the sign of w is ignored. A value of 1 means that no
    // rotation was written to the cube.
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-5f);
    constant.m_AvatarSkeleton.Set(nullptr);
    constant.m_DefaultPose.Set(nullptr);
    constant.m_AvatarSkeletonPose.Set(nullptr);
    constant.m_SkeletonNameIDCount = 0;
    constant.m_SkeletonNameIDArray.Set(nullptr);
    m_Animator->ClearBindings();
}
