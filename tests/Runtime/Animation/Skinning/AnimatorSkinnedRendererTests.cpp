// A skinned mesh renderer on a child of a flattened Animator, through the
// real animation module: the renderer finds the Animator, maps its root bone
// and bones to the skeleton, and its skin matrices are the module job's over
// the Animator's pose.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorSkinning.h"
#include "Runtime/Animation/AvatarAsset.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Graphics/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "tools/datawriter/CountingAllocator.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

using namespace zuzuvoz;

namespace
{
class AnimatorSkinnedRendererTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The recording device has to be in place before renderer code runs, so its scope is
        // opened first and deleted last.
        m_Scope = new ScopedTestGfxDevice(m_Device);
        // The property-name registry may exist already. This fixture creates it only when it is
        // missing, and TearDown then cleans it up only if it was created here.
        m_OwnPropertyNames = !FastPropertyName::IsRegistryCreated();
        if (m_OwnPropertyNames)
            FastPropertyName::InitializeRegistry();
        // Class registration has to lie between BeginTestObjectWorld and FinishTestObjectWorld;
        // the scene, the LOD manager and the animation module start after it.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        Behaviour::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        PlayerSettings::RegisterClass();
        RegisterRendererSceneModuleClasses();
        SkinnedMeshRenderer::RegisterClass();
        RegisterAnimationModuleClasses();
        FinishTestObjectWorld();
        CreateRendererScene();
        CreateLODGroupManager();
        StartAnimationModule();

        // Root (the Animator) and Body (the renderer); the skeleton's node 1
        // "Arm" sits 1 up and turned 30 degrees about z.
        m_Avatar = NewTestObject<Avatar>();
        m_Avatar->SetName("Knight");
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter sink(bytes);
        StreamWriteTransfer writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        m_Avatar->VirtualRedirectTransfer(writer);
        writer.GetCachedWriter().CompleteWriting();
        // Skeleton and pose live in m_Heap and the asset is merely pointed at them, so TearDown
        // detaches both before the objects are destroyed and frees the memory near the end.
        Skeleton* skeleton = CreateSkeleton(2, 0, m_Heap);
        skeleton->m_ID[0] = 0;
        // This hash is the link to the mesh, whose bone name hash is also that of "Arm".
        skeleton->m_ID[1] = AnimatorPathHash("Arm");
        skeleton->m_Node[1].m_ParentId = 0;
        SkeletonPose* pose = CreateSkeletonPose(skeleton, m_Heap);
        pose->m_X[1].t = float3(0, 1, 0);
        // A quaternion holds half the angle: for 30 degrees, z is sin 15 = 0.259 and w is cos 15 =
        // 0.966.
        pose->m_X[1].q = float4(0, 0, std::sin(kAngle / 2), std::cos(kAngle / 2));
        m_Avatar->GetAsset()->m_AvatarSkeleton.Set(skeleton);
        m_Avatar->GetAsset()->m_DefaultPose.Set(pose);

        m_Animator = NewTestObject<Animator>();
        m_Animator->m_Avatar = PPtr<Avatar>(m_Avatar);
        // Tells the Animator that its bones have no Transforms, so the renderer has to find them
        // by name hash.
        m_Animator->m_HasTransformHierarchy = false;
        m_Root = MakeTestGameObject("Root", nullptr, m_Animator);
        // Placed away from the origin, so that a skin matrix that wrongly took in the Animator's
        // placement would show it.
        m_Root->GetTransform()->SetLocalPosition(Vector3f(1, 2, 3));
        m_Animator->EnsureBindings();

        m_Mesh = NewTestObject<Mesh>();
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        const Vector3f normals[3] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        EXPECT_TRUE(m_Mesh->SetVertices(positions, 3));
        EXPECT_TRUE(m_Mesh->SetNormals(normals, 3));
        const int32_t indices[3] = {0, 1, 2};
        EXPECT_TRUE(m_Mesh->SetIndicesFromInt32(indices, 3, 0, 0, true));
        m_Bind = Matrix4x4f::identity;
        // Moves a vertex down by 1, the reverse of the arm's offset of 1 up, so the turn happens
        // around the arm's own origin.
        m_Bind.SetTranslate(Vector3f(0, -1, 0));
        m_Mesh->SetBindposes(&m_Bind, 1);
        std::vector<BoneInfluence> weights(3);
        for (BoneInfluence& w : weights)
            w.weight[0] = 1.0f;
        EXPECT_TRUE(m_Mesh->SetBoneWeights(weights.data(), 3));
        m_Mesh->GetBoneNameHashes().push_back(AnimatorPathHash("Arm"));
        // 0 equals the id of skeleton node 0, so the root bone resolves to the root node.
        m_Mesh->SetRootBoneNameHash(0);

        GameObject* body = MakeTestGameObject("Body", m_Root);
        m_Renderer = NewTestObject<SkinnedMeshRenderer>();
        body->AddComponentInternal(m_Renderer);
        m_Renderer->SetMaterialCount(1);
        m_Renderer->SetMesh(m_Mesh);
    }
    void TearDown() override
    {
        // The avatar must let go of the skeleton and pose first, as they belong to m_Heap and are
        // freed below.
        m_Avatar->GetAsset()->m_AvatarSkeleton.Set(nullptr);
        m_Avatar->GetAsset()->m_DefaultPose.Set(nullptr);
        StopAnimationModule();
        Renderer::ProcessPendingRenderers(true);
        DestroyRootHierarchies();
        DestroyAllTestObjects();
        ClearManagerContext();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        FreePlayableDestroyQueue();
        FreePlayableHandleRecords();
        GetPlayableConnectionPool().Shutdown();
        // Runs after the world is gone, when no Animator is left to read the skeleton.
        for (void* p : m_Heap.live)
            std::free(p);
        m_Heap.live.clear();
        if (m_OwnPropertyNames)
            FastPropertyName::CleanupRegistry();
        delete m_Scope;
    }

    // Pi / 6, which is 30 degrees.
    static constexpr float kAngle = 0.5235988f;
    RecordingGfxDevice m_Device;
    ScopedTestGfxDevice* m_Scope = nullptr;
    bool m_OwnPropertyNames = false;
    CountingAllocator m_Heap;
    Avatar* m_Avatar = nullptr;
    Animator* m_Animator = nullptr;
    GameObject* m_Root = nullptr;
    Mesh* m_Mesh = nullptr;
    Matrix4x4f m_Bind;
    SkinnedMeshRenderer* m_Renderer = nullptr;
};
} // namespace

TEST_F(AnimatorSkinnedRendererTest, BonesMapToTheAnimatorAboveAndSkinThroughItsPose)
{
    ASSERT_NE(GetIAnimation(), nullptr);
    EXPECT_NE(GetIAnimation()->skinMatricesJob, nullptr) << "the module installs its job";
    // Finds the Animator on the parent object and maps the bone hash to a node; the skinning below
    // depends on that mapping.
    ASSERT_TRUE(m_Renderer->BindAnimatorBones());
    EXPECT_EQ(m_Renderer->GetCachedAnimator(), m_Animator);

    SkinMeshInfo* info = m_Renderer->PrepareSkin(kSkinKeepNoDeviceBuffer | kSkinIntoCpuOutput);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->boneCount, 1);
    // What the module's job gives for the same bone, root node and bind pose.
    const int16_t node = 1;
    Matrix4x4f expected;
    // Calls the job directly with node 1 as the bone and node 0 as the root, so the mapping the
    // renderer worked out is compared with a known one.
    SkinMatricesJobData direct{m_Animator, &node, 1, 0, &m_Bind, false, &expected};
    SkinMatricesJob(&direct);
    for (int k = 0; k < 16; ++k)
        EXPECT_NEAR(info->boneMatrices[0].m_Data[k], expected.m_Data[k], 1e-6f) << k;
    // Relative to the root node: the Animator's own placement drops out, the
    // arm's turn and offset stay (bind pose moves the vertex down first).
    EXPECT_NEAR(expected.m_Data[0], std::cos(kAngle), 1e-5f);
    // Element 13 is the y translation. The bind pose takes the origin to (0, -1), the 30 degree
    // turn to (0.5, -0.866), and the arm's offset to (0.5, 0.134); 1 - cos 30 is that 0.134.
    EXPECT_NEAR(expected.m_Data[13], 1.0f - std::cos(kAngle), 1e-5f);
    // The caller owns the result of PrepareSkin and has to free it.
    SkinMeshInfo::Free(info);
}

TEST_F(AnimatorSkinnedRendererTest, AnUnknownBoneOrAHierarchyLeavesTheRendererUnbound)
{
    // 1234 stands for a bone the skeleton does not have, so binding has to fail as a whole, log
    // the avatar's name and leave no cached Animator.
    m_Mesh->GetBoneNameHashes()[0] = 1234;
    {
        LogCapture log;
        EXPECT_FALSE(m_Renderer->BindAnimatorBones());
        EXPECT_TRUE(log.Contains("The input bones do not match the skeleton of the Avatar(Knight)."));
    }
    EXPECT_EQ(m_Renderer->GetCachedAnimator(), nullptr);
    // Put right again, so that the hierarchy flag is the sole reason for the second refusal.
    m_Mesh->GetBoneNameHashes()[0] = AnimatorPathHash("Arm");
    m_Animator->m_HasTransformHierarchy = true;
    EXPECT_FALSE(m_Renderer->BindAnimatorBones()) << "real bones: nothing to map";
}

TEST_F(AnimatorSkinnedRendererTest, TheRendererDropsItsMappingWhenTheAnimatorClearsOrGoes)
{
    ASSERT_TRUE(m_Renderer->BindAnimatorBones());
    m_Animator->ClearBindings();
    EXPECT_EQ(m_Renderer->GetCachedAnimator(), nullptr) << "the skeleton may change with the bindings";
    m_Animator->EnsureBindings();
    ASSERT_TRUE(m_Renderer->BindAnimatorBones());
    // Taken off its GameObject before it is destroyed, so that the object does not keep a
    // component that is gone.
    m_Root->RemoveComponentAtIndex(m_Root->GetComponentIndex(m_Animator));
    DestroySingleObject(m_Animator);
    EXPECT_EQ(m_Renderer->GetCachedAnimator(), nullptr) << "no pointer to a destroyed Animator stays";
    // Either outcome is accepted, no skin info or one with no bones, as long as nothing is taken
    // from the destroyed Animator.
    SkinMeshInfo* info = m_Renderer->PrepareSkin(kSkinKeepNoDeviceBuffer | kSkinIntoCpuOutput);
    if (info != nullptr)
    {
        EXPECT_EQ(info->boneCount, 0);
        SkinMeshInfo::Free(info);
    }
}
