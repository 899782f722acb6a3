// SkinnedMeshRenderer: weights, skin preparation (blend shapes, bones, GPU
// choice), the skinned buffer, the skin list and the render node.

#include <gtest/gtest.h>

#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Graphics/Skinning/SkinningTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// A null entry becomes instance id 0, a bone that resolves to nothing. It keeps its place in the
// list, so the bones after it still line up with their bind poses.
dynamic_array<PPtr<Transform>> BoneList(std::initializer_list<Transform*> bones)
{
    dynamic_array<PPtr<Transform>> out;
    for (Transform* t : bones)
        out.push_back(PPtr<Transform>(t != nullptr ? t->GetInstanceID() : 0));
    return out;
}
} // namespace

// The weight array is independent of the mesh's channel count: it stays empty until the first
// write, and reading past its end gives 0. Writes are limited by the channels, not by the array,
// which is why index 2 is accepted while the array is empty and index 5 is refused.
TEST_F(SkinningTest, BlendShapeWeightsGrowOnWriteAndRefuseIndicesPastTheChannels)
{
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 0, 3));
    EXPECT_EQ(r->GetBlendShapeCount(), 3u);
    EXPECT_EQ(r->GetBlendShapeWeight(1), 0.0f); // never set
    EXPECT_TRUE(r->GetBlendShapeWeights().empty());
    r->SetBlendShapeWeight(2, 40.0f); // index 2 on the empty array grows it to 3
    EXPECT_EQ(r->GetBlendShapeWeights().size(), 3u);
    EXPECT_EQ(r->GetBlendShapeWeight(2), 40.0f);
    EXPECT_EQ(r->GetBlendShapeWeight(0), 0.0f);
    LogCapture log;
    r->SetBlendShapeWeight(5, 1.0f);
    EXPECT_EQ(log.Count("Array index (5) is out of bounds (size=3)"), 1u);
    EXPECT_EQ(r->GetBlendShapeWeights().size(), 3u);
    // A new mesh with fewer channels hides the surplus weights.
    r->SetMesh(MakeSkinnedMesh(3, 0, 1));
    EXPECT_EQ(r->GetBlendShapeWeight(2), 0.0f);
}

TEST_F(SkinningTest, OnlyWeightsAboveTheThresholdAreApplied)
{
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 0, 3));
    // The expected count runs up to the last channel above the threshold, so unused channels
    // before it are included: {0, 0, 30} gives 3. A weight of 0.0001 does not pass, so the second
    // case gives 0.
    struct Case
    {
        float w[3];
        int applied;
    } cases[] = {{{0.5f, 0, 0.00005f}, 1}, {{0.0001f, 0, 0.00005f}, 0}, {{0, 0, 30}, 3}};
    for (const Case& c : cases)
    {
        // All three weights are written for each case, so nothing is left over from the case
        // before.
        for (int i = 0; i < 3; ++i)
            r->SetBlendShapeWeight(uint32_t(i), c.w[i]);
        // These flags send the result to the renderer's CPU output instead of a device buffer,
        // which is where the test reads it below.
        SkinMeshInfo* info = r->PrepareSkin(kSkinKeepNoDeviceBuffer | kSkinIntoCpuOutput);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->blendShapeCount, c.applied) << c.w[0] << " " << c.w[2];
        EXPECT_EQ(info->boneCount, 0);
        // Hands the record over to the deformation, which frees it when done. That is why there is
        // no SkinMeshInfo::Free here, and info must not be used after the call.
        info->freeAfterRun = true;
        DeformSkinnedMesh(*info);
    }
    // The last deformation moved vertex 0 by 0.3 for channel 2.
    float x;
    // Position comes first in the vertex, so the first float is the x of vertex 0. It starts at 0,
    // and the channel moves it by 1 at weight 100, so weight 30 gives 0.3.
    std::memcpy(&x, r->GetCpuSkinOutput().data(), 4);
    EXPECT_FLOAT_EQ(x, 0.3f);
}

// Checks how many bones a skin needs and in which space it ends up. No root bone is set, so the
// renderer's own transform is the root, and its position is taken off again.
TEST_F(SkinningTest, ExplicitBonesSkinIntoTheRenderersBufferRelativeToTheRoot)
{
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(4, 2, 0));
    r->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(1, 0, 0));
    Transform* bone = MakeBone(Vector3f(1, 5, 0));
    // Shorter than the bind poses: no matrices, no skin.
    r->SetBones(BoneList({bone}));
    EXPECT_FALSE(r->SkinNow());
    // A missing bone counts as identity; one resolved bone is enough.
    r->SetBones(BoneList({bone, nullptr}));
    ASSERT_TRUE(r->SkinNow());
    ASSERT_NE(r->GetSkinnedBuffer(), nullptr);
    // The vertices follow bone 0 alone, so the missing bone 1 has no part in this position. Vertex
    // 3 starts at (3, 0, 0).
    const Vector3f p = SkinnedPosition(*r, 3);
    EXPECT_FLOAT_EQ(p.x, 3.0f); // (3, 0, 0) + bone (1, 5, 0) - root (1, 0, 0)
    EXPECT_FLOAT_EQ(p.y, 5.0f);
    EXPECT_EQ(device.gpuSkins.size(), 0u);
}

TEST_F(SkinningTest, BindposesWithoutMatchingBoneHashesAreReported)
{
    Mesh* mesh = MakeSkinnedMesh(3, 3, 0);
    // Four hashes against three bind poses: the counts differ, so the bones cannot be paired with
    // the poses.
    const uint32_t hashes[4] = {1, 2, 3, 4};
    mesh->GetBoneNameHashes().assign(hashes, hashes + 4);
    SkinnedMeshRenderer* r = MakeRenderer(mesh);
    LogCapture log;
    EXPECT_FALSE(r->BindAnimatorBones());
    EXPECT_EQ(log.Count("Bones do not match bindpose."), 1u);
    // Without explicit bones nothing skins the bones; the copy still runs.
    SkinMeshInfo* info = r->PrepareSkin(kSkinKeepNoDeviceBuffer);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->boneCount, 0);
    // A prepared record that is never run still belongs to the caller and has to be freed by hand.
    SkinMeshInfo::Free(info);
}

TEST_F(SkinningTest, BoneInfluencesPastTheBindPosesSkipTheFrame)
{
    Mesh* mesh = MakeSkinnedMesh(3, 1, 0);
    // With one bind pose, 0 is the only valid bone index. A single bad influence, here on vertex
    // 1, is enough to refuse the whole mesh before a matrix past the end is read.
    mesh->GetSkinForWrite()[1].boneIndex[0] = 7;
    SkinnedMeshRenderer* r = MakeRenderer(mesh);
    r->SetBones(BoneList({MakeBone(Vector3f(0, 0, 0))}));
    LogCapture log;
    EXPECT_EQ(r->PrepareSkin(kSkinAllowGPU), nullptr);
    EXPECT_EQ(log.Count("Bone influences do not match bones."), 1u);
}

TEST_F(SkinningTest, GpuSkinningNeedsSupportAndNoBlendShapesInUse)
{
    // Device support and caps are both set before AfterLoad, because the test device returns no
    // pose buffer while support is off.
    device.gpuSkinningSupported = true;
    GetGraphicsCaps().hasGPUSkinning = true;
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 1, 2));
    r->AfterLoad(0); // makes the pose buffer
    r->SetBones(BoneList({MakeBone(Vector3f(0, 1, 0))}));
    r->SetBlendShapeWeight(1, 50);
    ASSERT_TRUE(r->SkinNow());
    EXPECT_TRUE(device.gpuSkins.empty()); // blend shapes in use: on the CPU
    // The mesh keeps its two channels; what matters is that no weight is in use any more, so the
    // same renderer moves to the GPU.
    r->SetBlendShapeWeight(1, 0);
    ASSERT_TRUE(r->SkinNow());
    ASSERT_EQ(device.gpuSkins.size(), 1u);
    EXPECT_EQ(device.gpuSkins[0].vertexCount, 3u);
    // One upload of one bone matrix, made by the second skin; the CPU skin before it uploaded
    // none.
    EXPECT_EQ(device.poseUpdates, std::vector<int>{1});
    // The player setting turns it off.
    playerSettings->gpuSkinning = false;
    EXPECT_FALSE(r->CanUseGPUSkinning());
}

// A renderer whose quality was not set takes the bone count from the current quality level each
// time it is asked, so a change of level shows at once.
TEST_F(SkinningTest, QualityZeroFollowsTheQualityLevelsBlendWeights)
{
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 1, 0));
    QualitySettings* quality = NewTestObject<QualitySettings>();
    SetManagerInSlot(kManagerQualitySettings, quality);
    quality->GetLevels().assign(1, QualitySetting());
    for (int weights : {1, 2, 4})
    {
        quality->GetCurrentMutable().blendWeights = weights;
        EXPECT_EQ(r->GetBonesPerVertex(), weights);
    }
    // The level still says 4 from the last round of the loop, so a result of 2 can only come from
    // the renderer's own quality.
    r->SetQuality(2);
    EXPECT_EQ(r->GetBonesPerVertex(), 2);
}

// Visibility puts a renderer on the skin list and takes it off again; the frame update works
// through that list. Both renderers could be skinned, so only their visibility tells them apart.
TEST_F(SkinningTest, TheFrameUpdateSkinsOnlyVisibleRenderers)
{
    SkinnedMeshRenderer* seen = MakeRenderer(MakeSkinnedMesh(3, 1, 0), "Seen");
    SkinnedMeshRenderer* hidden = MakeRenderer(MakeSkinnedMesh(3, 1, 0), "Hidden");
    Transform* bone = MakeBone(Vector3f(0, 2, 0));
    seen->SetBones(BoneList({bone}));
    hidden->SetBones(BoneList({bone}));
    seen->BecameVisible();
    EXPECT_TRUE(seen->IsInSkinList());
    EXPECT_FALSE(hidden->IsInSkinList());
    // The update is reached through the player's frame hook, as in a running player, so the hook
    // must be installed before it is called.
    ASSERT_NE(GetPlayerFrameServices().skinnedMeshUpdate, nullptr);
    GetPlayerFrameServices().skinnedMeshUpdate();
    EXPECT_FLOAT_EQ(SkinnedPosition(*seen, 1).y, 2.0f);
    EXPECT_EQ(hidden->GetSkinnedBuffer(), nullptr);
    // This also leaves the static skin list empty for the next test.
    seen->BecameInvisible();
    EXPECT_EQ(SkinnedMeshRenderer::GetSkinListCount(), 0);
}

TEST_F(SkinningTest, PreviousSkinnedBufferSwapsOnlyWithSkinnedMotionVectors)
{
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 1, 0));
    r->SetBones(BoneList({MakeBone(Vector3f(0, 0, 0))}));
    ASSERT_TRUE(r->SkinNow());
    SharedGfxBuffer* first = r->GetSkinnedBuffer();
    r->SetSkinnedMotionVectors(false);
    r->StorePreviousMatrix();
    EXPECT_EQ(r->GetSkinnedBuffer(), first);
    EXPECT_EQ(r->GetPreviousSkinnedBuffer(), nullptr);
    r->SetSkinnedMotionVectors(true);
    // With skinned motion vectors on, the current buffer becomes the previous one and the current
    // slot is left null until the next skin fills it.
    r->StorePreviousMatrix();
    EXPECT_EQ(r->GetPreviousSkinnedBuffer(), first);
    EXPECT_EQ(r->GetSkinnedBuffer(), nullptr);
}

// A reference besides the renderer's own means that a queued draw may still read the buffer. The
// next skin must then write to another buffer, or that draw would show the new pose.
TEST_F(SkinningTest, ABufferANodeStillHoldsIsReplacedBeforeTheNextSkin)
{
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 1, 0));
    Transform* bone = MakeBone(Vector3f(0, 1, 0));
    r->SetBones(BoneList({bone}));
    ASSERT_TRUE(r->SkinNow());
    SharedGfxBuffer* held = r->GetSkinnedBuffer();
    held->AddRef(); // a queued render node
    // This has to be a copy: BufferData returns a reference to the live bytes, which would compare
    // equal to themselves later.
    const std::vector<uint8_t> before = device.BufferData(held->GetBuffer());
    bone->SetPosition(Vector3f(0, 9, 0));
    ASSERT_TRUE(r->SkinNow());
    EXPECT_NE(r->GetSkinnedBuffer(), held);
    EXPECT_EQ(device.BufferData(held->GetBuffer()), before);
    EXPECT_FLOAT_EQ(SkinnedPosition(*r, 0).y, 9.0f);
    // Pairs with the AddRef above.
    held->Release(kMemGeometry);
}

TEST_F(SkinningTest, TheRenderNodeDrawsTheSkinnedBufferAsStreamZero)
{
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 1, 0));
    r->SetBones(BoneList({MakeBone(Vector3f(0, 0, 0))}));
    // The pages outlive the queue, whose nodes point into them.
    PageAllocator allocator(kMemTempJobAlloc, "skin test");
    PagedBuffer pages(allocator);
    RenderNodeQueue queue;
    dynamic_array<RenderNode>& nodes = queue.GetNodeArray();
    nodes.resize_uninitialized(1);
    RenderNodeFlattenRequest request{r, 1.0f, 0, &pages};
    // There is no SkinNow before this, so the skinned buffer checked below was made by flattening
    // itself.
    ASSERT_EQ(r->FlattenToRenderNode(nodes.data(), request), 0);
    const MeshNodeRenderData* data = static_cast<const MeshNodeRenderData*>(nodes[0].typeRecord);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->skinnedVertexBuffer, r->GetSkinnedBuffer()->GetBuffer());
    // One reference is the renderer's and one the node's; the cleanup function drops the node's.
    EXPECT_EQ(r->GetSkinnedBuffer()->GetRefCount(), 2);
    nodes[0].cleanupFunction(queue, 0);
    EXPECT_EQ(r->GetSkinnedBuffer()->GetRefCount(), 1);
}

TEST_F(SkinningTest, ReadbackRecordsUseTheGivenRootMatrixAndTheWeightsInUse)
{
    SkinnedMeshRenderer* r = MakeRenderer(MakeSkinnedMesh(3, 1, 2));
    r->SetBones(BoneList({MakeBone(Vector3f(1, 2, 3))}));
    r->SetBlendShapeWeight(0, 20);
    Matrix4x4f worldToRoot;
    // The given matrix takes the place of the renderer's own root: the bone at z = 3 ends up at 3
    // + 10 = 13, and x stays 1.
    worldToRoot.SetTranslate(Vector3f(0, 0, 10));
    SkinMeshInfo* info = r->PrepareSkinForReadback(worldToRoot);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->boneCount, 1);
    EXPECT_EQ(info->blendShapeCount, 1); // channel 1 carries no weight
    const Vector3f moved = info->boneMatrices[0].GetPosition();
    EXPECT_FLOAT_EQ(moved.x, 1.0f);
    EXPECT_FLOAT_EQ(moved.z, 13.0f);
    SkinMeshInfo::Free(info);
    // Without a mesh there is nothing to prepare, and the result is null instead of an empty
    // record.
    r->SetMesh(nullptr);
    EXPECT_EQ(r->PrepareSkinForReadback(worldToRoot), nullptr);
}
