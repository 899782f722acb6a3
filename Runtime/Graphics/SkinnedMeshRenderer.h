#pragma once

// SkinnedMeshRenderer (persistent type id 137, renderer type 2): draws a mesh
// whose stream 0 is deformed each frame by weighted blend shapes and bone
// matrices, on the CPU in jobs or on the device (GPU skinning), into a
// vertex buffer the renderer owns. Its render nodes draw the mesh with that
// buffer in place of stream 0. Main thread only; jobs see the skin work
// records and the mesh data they hold a reference on.
//
// Sections: the skinned buffer; the renderer; the per-frame entry points.

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/IntermediateRenderer.h"
#include "Runtime/Renderers/Renderer.h"

class GfxBuffer;
class GfxDevice;
class GPUSkinPoseBuffer;
struct SkinMeshInfo;
struct RenderNodeChunkContext;
struct RenderNodeFillItem;

// ---- the skinned buffer ----

// The skinned output is a SharedGfxBuffer (IntermediateRenderer.h), shared
// with the render nodes that draw it; made and released under kMemGeometry.

// ---- the renderer ----

enum SkinPrepareFlags : uint32_t
{
    kSkinKeepNoDeviceBuffer = 1,
    kSkinIntoCpuOutput = 2,
    kSkinAllowGPU = 8,
};

class SkinnedMeshRenderer : public Renderer
{
    DECLARE_OBJECT_CLASS(SkinnedMeshRenderer)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~SkinnedMeshRenderer() override;
    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void AfterLoad(int mode) override;
    void CleanupOnDestroy() override;
    void UpdateSceneRegistration() override;
    void RemoveFromRendererScene() override;
    void BecameVisible() override;
    void BecameInvisible() override;
    void UpdateTransformInfo() override;
    void StorePreviousMatrix() override;
    int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request) override;

    // Scripts' operations.
    Mesh* GetMesh() const { return m_CachedMesh; }
    void SetMesh(Mesh* mesh);
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetRootBone(int32_t transformID) { m_RootBone = PPtr<Transform>(transformID); }
    void SetUpdateWhenOffscreen(bool on);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    float GetBlendShapeWeight(uint32_t index) const;
    void SetBlendShapeWeight(uint32_t index, float value);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    uint32_t GetBlendShapeCount() const { return m_BlendShapeCount; }
    void SetQuality(int bonesPerVertex) { m_Quality = bonesPerVertex; }
    int GetQuality() const { return m_Quality; }
    void SetSkinnedMotionVectors(bool on) { m_SkinnedMotionVectors = on; }
    const AABB& GetLocalAABB() const { return m_AABB; }

    Transform* GetActualRootBone();
    void UpdateCachedMesh();
    void MeshDeleted();
    // The animator path: "Bones do not match bindpose." and the module's
    // mapping of the bone hashes to the skeleton of the Animator above.
    bool BindAnimatorBones();
    void ClearCachedAnimatorBinding();
    Object* GetCachedAnimator() const { return m_CachedAnimator; }
    // The module's skin-matrix job over the Animator's pose, chained on the
    // Animator's fence; false without the module or a mapping.
    bool CalculateAnimatorSkinMatrices(Matrix4x4f* out);
    static void OnAnimatorEvent(void* userData, Object* sender, int kind);
    // Bone world matrices (bind pose count); false on failure.
    bool CalculateBoneWorldMatrices(Matrix4x4f* out);
    // Root (unscaled) x bone x bind pose; false on failure. `worldToRoot`
    // replaces the root bone's unscaled world-to-local matrix when given.
    bool CalculateSkinMatrices(Matrix4x4f* out, const Matrix4x4f* worldToRoot = nullptr);
    // The bones' bounds relative to the root's world-to-local matrix with
    // scale; false when no bone has bounds.
    bool CalculateRootLocalAABB(AABB& out);
    // For particle shapes: a record with the bind-pose count of matrices
    // (computed with `worldToRoot`) and the blend shapes in use; the caller
    // fills source, output, strides and channels and runs the deformation.
    SkinMeshInfo* PrepareSkinForReadback(const Matrix4x4f& worldToRoot);
    // The work record for one deformation, or null (see the flags).
    SkinMeshInfo* PrepareSkin(uint32_t flags);
    // Prepares with GPU skinning allowed and submits it alone.
    bool SkinNow();
    // GPU skinning is possible for this renderer on the current device.
    bool CanUseGPUSkinning() const;
    int GetBonesPerVertex() const;

    SharedGfxBuffer* GetSkinnedBuffer() const { return m_SkinnedBuffer; }
    SharedGfxBuffer* GetPreviousSkinnedBuffer() const { return m_PreviousSkinnedBuffer; }
    bool NeedsSkinning() const { return m_NeedsSkinning; }
    bool IsInSkinList() const { return m_SkinListLinked; }
    const dynamic_array<uint8_t>& GetCpuSkinOutput() const { return m_CpuSkinOutput; }

    // The render-node fill of renderer type 2 (main thread): skins on demand,
    // then flattens into a node; false when the renderer is not added.
    bool AddAsRenderNode(RenderNodeChunkContext& context, float lodFade);
    static void MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item);
    // The previous matrix, and with skinned motion vectors the buffers swap.
    void UpdatePreviousFrameData();

    // ---- the per-frame entry points ----
    // Skins every renderer in the skin list (visible, enabled, active). A
    // renderer whose vertices the cloth simulation supplies gets those
    // instead of its own skinning.
    static void UpdateAllSkinnedMeshes();
    // The cloth module's simulated stream-0 vertices of a renderer (null
    // when it drives none); installed by the cloth module.
    using ClothVertexSource = const uint8_t* (*)(const SkinnedMeshRenderer& renderer, int* stride);
    static inline ClothVertexSource s_ClothVertices = nullptr;
    // Run when the mesh reference changes: a renderer driving a cloth is
    // skinned at once and pushed with write-back; installed by the cloth
    // module.
    using ClothMeshChangeHook = void (*)(SkinnedMeshRenderer& renderer);
    static inline ClothMeshChangeHook s_ClothMeshChanged = nullptr;
    // After the cloth step: the bounds become the cloth's world box brought
    // into the actual root bone's local space (with scale).
    void SetClothWorldBounds(const AABB& world);
    const AABB& GetRootLocalAABB() const { return m_AABB; }
    bool IsAABBDirty() const { return m_DirtyAABB; }
    static int GetSkinListCount();

private:
    // The frame update's preparation of one renderer (GPU records also get
    // the mesh's skin source).
    SkinMeshInfo* PrepareSkinForFrame();
    int ComputeBlendShapesInUse() const;
    void UpdateSkinListMembership();
    void EnsureSkinnedBuffer(GfxDevice& device, bool gpu, uint32_t bytes);
    void SubmitSkin(SkinMeshInfo* info, GfxDevice& device);
    // Writes the cloth's vertices into the skinned buffer; false when the
    // renderer has no mesh or the device no buffer.
    bool WriteClothVertices(GfxDevice& device, const uint8_t* vertices, int stride);
    void FillMeshNode(RenderNode& node, PagedBuffer& pages);
    AABB ComputeBoneBounds(const Matrix4x4f* boneMatrices, bool& ok);

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    dynamic_array<int16_t> m_SkeletonIndices;
    int16_t m_RootSkeletonIndex = 0;
    Object* m_CachedAnimator = nullptr;
    uint32_t m_BlendShapeCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    bool m_DirtyAABB = true;
    bool m_Visible = false;
    bool m_NeedsSkinning = false;
    bool m_SkinListLinked = false;
    SharedGfxBuffer* m_SkinnedBuffer = nullptr;
    SharedGfxBuffer* m_PreviousSkinnedBuffer = nullptr;
    dynamic_array<uint8_t> m_CpuSkinOutput;
    uint32_t m_MeshChannelMask = 0;
    GPUSkinPoseBuffer* m_GPUPoseBuffer = nullptr;
    MeshUserNode m_MeshUser;
    SkinnedMeshRenderer* m_SkinPrev = nullptr;
    SkinnedMeshRenderer* m_SkinNext = nullptr;
};
