/*
 * Deforms a mesh by bones and blend shapes into a vertex buffer the renderer holds, and passes
 * that buffer to the render nodes that draw it. UpdateAllSkinnedMeshes walks a linked list of
 * visible, active renderers; PrepareSkin gathers matrices and weights into a record, which
 * SubmitSkin or a batch of jobs then carries out. Filling a render node skins on the spot when no
 * current vertices exist, and adds a reference to the buffer so that later skinning leaves it
 * alone. Bones come from m_Bones or, when that is empty, from the skeleton of an Animator above
 * the object.
 */
#include "Runtime/Graphics/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/GPUSkinning.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BlendShapePropertyBinding.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/Skinning.h"
#include "Runtime/Objects/EventManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Player/AnimationBindingInterface.h"
#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Strings/StringUtilities.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"

// Sections: the skinned buffer; the skin list; fields and transfer; mesh and
// bones; weights; skin preparation and submission; bounds; render nodes;
// registration.

// ---- the skinned buffer ----

namespace
{
// Clears the pointer as well as dropping the reference, so a second call on the same field has no
// effect. CleanupOnDestroy and the destructor both release the same two buffers.
void ReleaseBuffer(SharedGfxBuffer*& buffer)
{
    if (buffer != nullptr)
        buffer->Release(kMemGeometry);
    buffer = nullptr;
}

// An ID that belongs to an object of another class is treated like a missing mesh, which keeps the
// cast valid.
Mesh* ResolveMesh(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<Mesh>() ? static_cast<Mesh*>(o) : nullptr;
}

Transform* ResolveTransform(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<Transform>() ? static_cast<Transform*>(o) : nullptr;
}

void LogError(const std::string& text, int32_t instanceID)
{
    WriteLogMessage(text.c_str(), 0, __FILE__, __LINE__, kLogModeError, instanceID);
}

// ---- the skin list ----

SkinnedMeshRenderer* g_SkinListHead = nullptr;
} // namespace

// The one place that links or unlinks a renderer. Callers change m_Visible or the enabled state
// first and then call this. m_SkinListLinked makes a call without a change do nothing, which also
// keeps a renderer from being linked twice. The list has no references, just plain pointers
// through m_SkinPrev and m_SkinNext, so a renderer must leave it before it is freed.
void SkinnedMeshRenderer::UpdateSkinListMembership()
{
    GameObject* go = GetGameObjectPtr();
    const bool wanted = m_Visible && GetEnabled() && go != nullptr && go->IsActive();
    if (wanted == m_SkinListLinked)
        return;
    if (wanted)
    {
        m_SkinPrev = nullptr;
        m_SkinNext = g_SkinListHead;
        if (g_SkinListHead != nullptr)
            g_SkinListHead->m_SkinPrev = this;
        g_SkinListHead = this;
    }
    else
    {
        // A linked renderer without a predecessor is the head, so the head moves on to its
        // successor.
        if (m_SkinPrev != nullptr)
            m_SkinPrev->m_SkinNext = m_SkinNext;
        else
            g_SkinListHead = m_SkinNext;
        if (m_SkinNext != nullptr)
            m_SkinNext->m_SkinPrev = m_SkinPrev;
        m_SkinPrev = m_SkinNext = nullptr;
    }
    m_SkinListLinked = wanted;
}

int SkinnedMeshRenderer::GetSkinListCount()
{
    int n = 0;
    for (SkinnedMeshRenderer* r = g_SkinListHead; r != nullptr; r = r->m_SkinNext)
        ++n;
    return n;
}

// ---- fields and transfer ----

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_BlendShapeWeights(label)
{
    m_MeshUser.owner = this;
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // The event listener and the skin list hold plain pointers to this object, so both have to go
    // before its memory does. Clearing m_Visible and m_Enabled makes UpdateSkinListMembership find
    // the renderer unwanted and unlink it.
    ClearCachedAnimatorBinding();
    m_MeshUser.Unlink();
    m_Visible = false;
    m_Enabled = false;
    UpdateSkinListMembership();
    ReleaseBuffer(m_SkinnedBuffer);
    ReleaseBuffer(m_PreviousSkinnedBuffer);
}

void SkinnedMeshRenderer::Reset()
{
    Renderer::Reset();
    // Quality 0 means that GetBonesPerVertex asks the quality settings. The mesh, the bones and
    // the weights are not touched here.
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    // The order of these calls is the layout of the stored data, so a field cannot be moved on its
    // own. Align after the flags pads the stream, so the field that follows starts on its
    // boundary.
    transfer.SetVersion(2);
    transfer.Transfer(m_Quality, "m_Quality");
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
    transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
    transfer.Align();
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones");
    transfer.Align();
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    transfer.Transfer(m_AABB, "m_AABB");
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(SkinnedMeshRenderer)

void SkinnedMeshRenderer::AfterLoad(int mode)
{
    // Made once and kept over later loads. Without a device the pointer stays null, and
    // CanUseGPUSkinning then answers false.
    if (m_GPUPoseBuffer == nullptr)
        if (GfxDevice* device = GetGfxDeviceUnchecked())
            m_GPUPoseBuffer = device->CreateGPUSkinPoseBuffer();
    Renderer::AfterLoad(mode);
    UpdateCachedMesh();
    // Vertices skinned before the load are no longer a valid previous frame for motion vectors.
    // With the pointer null, FillMeshNode leaves the previous buffer out of the node.
    ReleaseBuffer(m_PreviousSkinnedBuffer);
    UpdateSkinListMembership();
    TransformChanged();
}

void SkinnedMeshRenderer::CleanupOnDestroy()
{
    ClearCachedAnimatorBinding();
    m_MeshUser.Unlink();
    m_Visible = false;
    UpdateSkinListMembership();
    // The pose buffer belongs to the device and is handed back through it. The base class cleans
    // up last, after this class has let go of its listener, list links and buffers.
    if (m_GPUPoseBuffer != nullptr)
        if (GfxDevice* device = GetGfxDeviceUnchecked())
            device->DeleteGPUSkinPoseBuffer(m_GPUPoseBuffer);
    m_GPUPoseBuffer = nullptr;
    ReleaseBuffer(m_SkinnedBuffer);
    ReleaseBuffer(m_PreviousSkinnedBuffer);
    Renderer::CleanupOnDestroy();
}

void SkinnedMeshRenderer::UpdateSceneRegistration()
{
    GameObject* go = GetGameObjectPtr();
    if (GetEnabled() && go != nullptr && go->IsActive() &&
        (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
        TransformChanged();
    UpdateSkinListMembership();
    Renderer::UpdateSceneRegistration();
}

void SkinnedMeshRenderer::RemoveFromRendererScene()
{
    Renderer::RemoveFromRendererScene();
    // A renderer outside the scene is not drawn, so it leaves the skin list and drops its Animator
    // binding. PrepareSkin makes a new binding when it next needs one.
    m_Visible = false;
    UpdateSkinListMembership();
    ClearCachedAnimatorBinding();
}

void SkinnedMeshRenderer::BecameVisible()
{
    Renderer::BecameVisible();
    m_Visible = true;
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        TransformChanged();
    UpdateSkinListMembership();
    // The vertices may date from before the renderer went out of view. The flag makes
    // FlattenToRenderNode and AddAsRenderNode skin at once if they run before the next
    // UpdateAllSkinnedMeshes.
    m_NeedsSkinning = true;
}

void SkinnedMeshRenderer::BecameInvisible()
{
    Renderer::BecameInvisible();
    // Skinning stops, but the buffers and the Animator binding are kept for when the renderer
    // comes back into view.
    m_Visible = false;
    UpdateSkinListMembership();
}

// ---- mesh and bones ----

void SkinnedMeshRenderer::SetMesh(Mesh* mesh)
{
    m_Mesh = PPtr<Mesh>(mesh != nullptr ? mesh->GetInstanceID() : 0);
    UpdateCachedMesh();
}

// Resolves m_Mesh once, so that the skinning code can use m_CachedMesh directly. A different mesh
// makes the bounds stale and moves the user link from the old mesh to the new one. The blend shape
// count and the bone binding are renewed even for the same pointer, because the contents behind it
// may have changed, for example after a load.
void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = ResolveMesh(m_Mesh.GetInstanceID());
    const bool changed = mesh != m_CachedMesh;
    if (changed)
    {
        m_CachedMesh = mesh;
        m_BoundsDirty = true;
        m_DirtyAABB = true;
        BoundsChanged();
        m_MeshUser.Unlink();
        if (mesh != nullptr)
            mesh->AddObjectUser(m_MeshUser);
    }
    m_BlendShapeCount = mesh != nullptr ? uint32_t(mesh->GetBlendShapes().channels.size()) : 0u;
    ClearCachedAnimatorBinding();
    // Last, so the skin for the cloth sees the new mesh's blend shapes and
    // no bone binding of the old one.
    if (changed && s_ClothMeshChanged != nullptr)
        s_ClothMeshChanged(*this);
}

void SkinnedMeshRenderer::MeshDeleted()
{
    // m_CachedMesh is a plain pointer and must not outlive the mesh. While it is null, PrepareSkin
    // and the node methods return early, and with a shape count of 0 GetBlendShapeWeight gives 0
    // although the stored weights remain.
    m_CachedMesh = nullptr;
    m_BlendShapeCount = 0;
}

void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    m_Bones.assign(bones.begin(), bones.end());
    // Explicit bones take the place of the Animator's skeleton, so the binding and its listener
    // are no longer needed. After an empty list, PrepareSkin uses the existing binding or tries to
    // make one.
    if (!m_Bones.empty())
        ClearCachedAnimatorBinding();
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool on)
{
    m_UpdateWhenOffscreen = on;
    m_DirtyAABB = true;
    BoundsChanged();
}

// Falls back to the renderer's own Transform when the root bone is unset or does not resolve. The
// result is null without a game object, so callers test it and work with identity matrices
// instead.
Transform* SkinnedMeshRenderer::GetActualRootBone()
{
    if (Transform* root = ResolveTransform(m_RootBone.GetInstanceID()))
        return root;
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->GetTransform() : nullptr;
}

void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object*, int kind)
{
    // 2: the Animator is destroyed; 3: its bindings (and skeleton) cleared.
    if (kind == 2 || kind == 3)
        static_cast<SkinnedMeshRenderer*>(userData)->ClearCachedAnimatorBinding();
}

void SkinnedMeshRenderer::ClearCachedAnimatorBinding()
{
    // m_CachedAnimator names the object listened to, so the listener is removed before the pointer
    // is cleared. Emptying m_SkeletonIndices is what makes PrepareSkin bind again when there are
    // no explicit bones.
    if (m_CachedAnimator != nullptr)
        EventManager::RemoveListener(m_CachedAnimator, &OnAnimatorEvent, this);
    m_SkeletonIndices.clear();
    m_CachedAnimator = nullptr;
    m_RootSkeletonIndex = 0;
}

namespace
{
// The Animator (persistent type 95) on the object or the nearest parent.
Object* FindAnimatorAbove(GameObject& go)
{
    // The type is looked up by ID because the Animator class belongs to another module. The result
    // is null when no such class is registered.
    const TypeRecord* animatorType = TypeRegistry::FindTypeByPersistentID(95);
    if (animatorType == nullptr)
        return nullptr;
    for (Transform* t = go.GetTransform(); t != nullptr; t = t->GetParent())
    {
        GameObject* owner = t->GetGameObjectPtr();
        for (int i = 0; owner != nullptr && i < owner->GetComponentCount(); ++i)
        {
            Zazav::Component* c = owner->GetComponentAtIndex(i);
            if (c != nullptr && c->Is(animatorType))
                return c;
        }
    }
    return nullptr;
}
} // namespace

// Finds, for each bone name hash of the mesh, the index of its node in the Animator's skeleton.
// m_CachedAnimator is set and the listener added after every step has succeeded, so a failed
// attempt leaves no listener behind and a later skinning pass can try again.
bool SkinnedMeshRenderer::BindAnimatorBones()
{
    ClearCachedAnimatorBinding();
    if (m_CachedMesh == nullptr)
        return false;
    Mesh& mesh = *m_CachedMesh;
    // The index found for hash i is later used with bindpose i, so the two arrays must have the
    // same length.
    if (mesh.GetBoneNameHashes().size() != mesh.GetBindposes().size())
    {
        LogError("Bones do not match bindpose.", mesh.GetInstanceID());
        return false;
    }
    // The animator and its skeleton belong to the animation module; without
    // it no binding is made.
    IAnimation* animation = GetIAnimation();
    GameObject* go = GetGameObjectPtr();
    Object* animator = go != nullptr ? FindAnimatorAbove(*go) : nullptr;
    if (animation == nullptr || animator == nullptr)
        return false;
    // Relative to the root bone's node, or node 0 on the Animator's own object.
    int16_t root = 0;
    if (static_cast<Zazav::Component*>(animator)->GetGameObjectPtr() != go)
    {
        const uint32_t rootHash = mesh.GetRootBoneNameHash();
        if (!animation->MapBonesToAvatar(animator, &rootHash, 1, &root))
            return false;
    }
    m_SkeletonIndices.resize_initialized(mesh.GetBoneNameHashes().size(), int16_t(0));
    if (!animation->MapBonesToAvatar(animator, mesh.GetBoneNameHashes().data(), int(m_SkeletonIndices.size()),
                                     m_SkeletonIndices.data()) ||
        m_SkeletonIndices.empty())
    {
        m_SkeletonIndices.clear();
        return false;
    }
    m_CachedAnimator = animator;
    m_RootSkeletonIndex = root;
    EventManager::AddListener(animator, &OnAnimatorEvent, this);
    return true;
}

bool SkinnedMeshRenderer::CalculateAnimatorSkinMatrices(Matrix4x4f* out)
{
    IAnimation* animation = GetIAnimation();
    // The job is told to write one matrix per skeleton index and reads the bindposes alongside, so
    // a binding whose size differs from the mesh's bindpose count is refused.
    if (animation == nullptr || animation->skinMatricesJob == nullptr || m_CachedAnimator == nullptr ||
        m_CachedMesh == nullptr || m_SkeletonIndices.size() != m_CachedMesh->GetBindposes().size())
        return false;
    // The job data lives on the stack. That holds because SyncJobFence waits for the job before
    // this method returns; without the wait the job would read a dead stack frame.
    struct Job
    {
        SkinMatricesJobFunction fn;
        SkinMatricesJobData data;
    } job{animation->skinMatricesJob,
          {m_CachedAnimator, m_SkeletonIndices.data(), int(m_SkeletonIndices.size()), m_RootSkeletonIndex,
           m_CachedMesh->GetBindposes().data(), false, out}};
    // After the Animator's evaluation; later readers of its pose wait for us.
    JobFence* animatorFence = animation->GetAnimatorFence(m_CachedAnimator);
    JobFence fence;
    ScheduleJobDepends(
        fence, [](void* p) { static_cast<Job*>(p)->fn(&static_cast<Job*>(p)->data); }, &job,
        animatorFence != nullptr ? *animatorFence : JobFence());
    if (animatorFence != nullptr)
        *animatorFence = fence;
    SyncJobFence(fence);
    return true;
}

// Writes the local-to-world matrix of the first n bones, n being the number of bindposes, so `out`
// needs room for n matrices. Bones beyond n are ignored, and fewer than n is a failure. A bone
// that does not resolve gets identity, and the result is false when none of them resolves.
bool SkinnedMeshRenderer::CalculateBoneWorldMatrices(Matrix4x4f* out)
{
    if (m_CachedMesh == nullptr)
        return false;
    const size_t n = m_CachedMesh->GetBindposes().size();
    if (m_Bones.empty())
        return false; // the animator's skin-matrix job is the animation module's
    if (n == 0 || m_Bones.size() < n)
        return false;
    bool any = false;
    for (size_t i = 0; i < n; ++i)
    {
        if (Transform* bone = ResolveTransform(m_Bones[i].GetInstanceID()))
        {
            bone->GetLocalToWorldMatrix(out[i]);
            any = true;
        }
        else
            out[i] = Matrix4x4f::identity;
    }
    return any;
}

// Each skin matrix is rootInverse x bone x bindpose: the bindpose takes a vertex from mesh space
// into the bone's space, the bone takes it into the world, and the inverse takes it into the
// root's space. Without worldToRoot the root's inverse leaves scale out, to match the unscaled
// world matrix that UpdateTransformInfo sets for skinned meshes.
bool SkinnedMeshRenderer::CalculateSkinMatrices(Matrix4x4f* out, const Matrix4x4f* worldToRoot)
{
    if (m_Bones.empty() && !m_SkeletonIndices.empty())
        return CalculateAnimatorSkinMatrices(out);
    if (!CalculateBoneWorldMatrices(out))
        return false;
    Matrix4x4f rootInverse = Matrix4x4f::identity;
    if (worldToRoot != nullptr)
        rootInverse = *worldToRoot;
    else if (Transform* root = GetActualRootBone())
        root->GetWorldToLocalMatrixNoScale(rootInverse);
    const dynamic_array<Matrix4x4f>& bindposes = m_CachedMesh->GetBindposes();
    for (size_t i = 0; i < bindposes.size(); ++i)
    {
        // out[i] holds the bone's world matrix at first and the finished skin matrix afterwards,
        // so the first product goes through a temporary.
        Matrix4x4f boneTimesBind;
        MultiplyMatrices4x4(out[i], bindposes[i], boneTimesBind);
        MultiplyMatrices4x4(rootInverse, boneTimesBind, out[i]);
    }
    return true;
}

// ---- weights ----

float SkinnedMeshRenderer::GetBlendShapeWeight(uint32_t index) const
{
    // Both limits count. With 5 shapes on the mesh and 3 stored weights, index 3 reads as 0;
    // weights left over from a mesh with more shapes are not returned.
    return index < std::min<size_t>(m_BlendShapeWeights.size(), m_BlendShapeCount) ? m_BlendShapeWeights[index]
                                                                                    : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(uint32_t index, float value)
{
    if (index >= m_BlendShapeCount)
    {
        LogError(FormatString("Array index (%d) is out of bounds (size=%d)", int(index), int(m_BlendShapeCount)),
                 GetInstanceID());
        return;
    }
    // The array may be shorter than the mesh's shape count, so it grows to full length before the
    // write. With 5 shapes and no weights yet, setting index 3 makes five zeros and then replaces
    // the fourth. The vertices change at the next skinning pass.
    if (m_BlendShapeWeights.size() < m_BlendShapeCount)
        m_BlendShapeWeights.resize_initialized(m_BlendShapeCount, 0.0f);
    m_BlendShapeWeights[index] = value;
}

// ---- skin preparation and submission ----

int SkinnedMeshRenderer::GetBonesPerVertex() const
{
    int bones = m_Quality;
    if (bones == 0)
    {
        // Without a quality level every influence counts.
        QualitySettings* quality = GetQualitySettingsPtr();
        bones = quality != nullptr && quality->GetLevelCount() > 0 ? quality->GetCurrent().blendWeights : 4;
    }
    // Skinning works with 1, 2 or 4 influences, and other values go down to the nearest of these:
    // 3 becomes 2 and 7 becomes 4.
    return bones >= 4 ? 4 : bones >= 2 ? 2 : 1;
}

// Covers what depends on the device and the player settings. Whether this mesh qualifies, with
// bones and without blend shapes in use, is decided in PrepareSkin.
bool SkinnedMeshRenderer::CanUseGPUSkinning() const
{
    PlayerSettings* player = GetPlayerSettingsIfExists();
    return m_GPUPoseBuffer != nullptr && player != nullptr && player->gpuSkinning && GetGraphicsCaps().hasGPUSkinning;
}

// Leaves m_SkinnedBuffer with the wanted size and usage, or null when the device gives no buffer,
// so callers have to test the pointer afterwards.
void SkinnedMeshRenderer::EnsureSkinnedBuffer(GfxDevice& device, bool gpu, uint32_t bytes)
{
    // A buffer a queued render node still holds is never written again.
    if (m_SkinnedBuffer != nullptr && m_SkinnedBuffer->GetRefCount() != 1)
        ReleaseBuffer(m_SkinnedBuffer);
    if (m_SkinnedBuffer == nullptr)
    {
        GfxBuffer* buffer = device.CreateVertexBuffer();
        if (buffer == nullptr)
            return;
        m_SkinnedBuffer = NewWithLabel<SharedGfxBuffer>(kMemGeometry, buffer);
    }
    // GPU and CPU skinning need different usages, so changing between them sets the storage up
    // again even at the same size. No data is passed, because the skinning that follows fills the
    // whole buffer.
    const int usage = gpu ? 3 : 1;
    if (m_SkinnedBuffer->usage != usage || m_SkinnedBuffer->GetBuffer()->GetSize() != bytes)
    {
        device.UpdateBuffer(m_SkinnedBuffer->GetBuffer(), usage, 0, bytes, nullptr, 0);
        m_SkinnedBuffer->GetBuffer()->SetSize(bytes);
        m_SkinnedBuffer->usage = usage;
    }
}

// Weights of 40, 0, 25, 0 give 3: the last one is dropped, while the zero in the middle stays
// because the weights are copied as one run from shape 0. A result of 0 is also a condition for
// GPU skinning.
int SkinnedMeshRenderer::ComputeBlendShapesInUse() const
{
    // Trailing weights at or below the threshold are dropped.
    int shapes = int(std::min<size_t>(m_BlendShapeCount, m_BlendShapeWeights.size()));
    while (shapes > 0 && !(m_BlendShapeWeights[size_t(shapes - 1)] > 0.0001f))
        --shapes;
    return shapes;
}

// Builds a record relative to a root the caller chooses. It touches neither the device buffer nor
// m_NeedsSkinning, so the drawn state stays as it is.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinForReadback(const Matrix4x4f& worldToRoot)
{
    if (m_CachedMesh == nullptr)
        return nullptr;
    Mesh& mesh = *m_CachedMesh;
    const int shapes = ComputeBlendShapesInUse();
    const dynamic_array<Matrix4x4f>& bindposes = mesh.GetBindposes();
    const bool boneSkinning = !bindposes.empty() && !mesh.GetBoneWeights().empty() &&
                              (!m_Bones.empty() || !m_SkeletonIndices.empty() || BindAnimatorBones());
    SkinMeshInfo* info = SkinMeshInfo::Allocate(int(bindposes.size()), shapes, shapes == 0);
    if (info == nullptr)
        return nullptr;
    // There is room for every bindpose, but the count stays 0, or goes back to 0, when the bone
    // indices, the matrices or the influences cannot be had. The record then carries blend shapes
    // alone.
    info->boneCount = 0;
    if (boneSkinning && mesh.ValidateBoneIndices(int(bindposes.size())) &&
        CalculateSkinMatrices(info->boneMatrices, &worldToRoot))
    {
        info->boneCount = int32_t(bindposes.size());
        info->bonesPerVertex = GetBonesPerVertex();
        info->boneInfluences = mesh.GetSkinData(info->bonesPerVertex);
        if (info->boneInfluences == nullptr)
            info->boneCount = 0;
    }
    if (shapes > 0)
    {
        std::memcpy(info->blendShapeWeights, m_BlendShapeWeights.data(), size_t(shapes) * sizeof(float));
        info->blendShapeData = &mesh.GetBlendShapes();
    }
    info->vertexCount = int32_t(mesh.GetVertexCount());
    return info;
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareSkinForFrame()
{
    return PrepareSkin(kSkinAllowGPU);
}

// Collects what one skinning pass needs into a single record, including the matrices, which are
// computed here, and makes sure a buffer of the right size exists. Null means there is nothing to
// skin or an input did not fit. Otherwise the caller has to pass the record on to SubmitSkin or to
// a deform job.
SkinMeshInfo* SkinnedMeshRenderer::PrepareSkin(uint32_t flags)
{
    m_NeedsSkinning = false;
    if (m_CachedMesh == nullptr || m_CachedMesh->GetSubMeshCount() == 0)
        return nullptr;
    Mesh& mesh = *m_CachedMesh;
    const int shapes = ComputeBlendShapesInUse();
    const dynamic_array<Matrix4x4f>& bindposes = mesh.GetBindposes();
    const bool hasBindposes = !bindposes.empty();
    // The order of the tests matters: BindAnimatorBones runs when there are neither explicit bones
    // nor a binding, so a successful search for the Animator is not repeated on every pass.
    bool boneSkinning = hasBindposes && !mesh.GetBoneWeights().empty() &&
                        (!m_Bones.empty() || !m_SkeletonIndices.empty() || BindAnimatorBones());
    if (hasBindposes && !mesh.ValidateBoneIndices(int(bindposes.size())))
    {
        LogError("Bone influences do not match bones.", GetInstanceID());
        return nullptr;
    }
    // The GPU path handles bones alone. One blend shape in use is enough to send the mesh down the
    // CPU path.
    const bool gpu = boneSkinning && shapes == 0 && (flags & kSkinAllowGPU) && CanUseGPUSkinning();
    m_MeshChannelMask = mesh.GetChannelMask();
    const int boneCount = boneSkinning ? int(bindposes.size()) : 0;
    SkinMeshInfo* info = SkinMeshInfo::Allocate(boneCount, shapes, shapes == 0);
    if (info == nullptr)
        return nullptr;
    const VertexData& vd = mesh.GetVertexData();
    info->vertexCount = int32_t(vd.GetVertexCount());
    if (boneSkinning)
    {
        info->bonesPerVertex = GetBonesPerVertex();
        info->boneInfluences = mesh.GetSkinData(info->bonesPerVertex);
        if (info->boneInfluences == nullptr || !CalculateSkinMatrices(info->boneMatrices))
        {
            SkinMeshInfo::Free(info);
            return nullptr;
        }
    }
    if (shapes > 0)
    {
        std::memcpy(info->blendShapeWeights, m_BlendShapeWeights.data(), size_t(shapes) * sizeof(float));
        info->blendShapeData = &mesh.GetBlendShapes();
    }
    const StreamInfo& stream0 = vd.GetStream(0);
    // The output has the layout of stream 0, stride included, so the skinned buffer can stand in
    // for that stream when drawing. For 1000 vertices of 40 bytes it takes 40000 bytes.
    info->sourceVertices = vd.GetDataPtr() != nullptr ? vd.GetDataPtr() + stream0.offset : nullptr;
    info->sourceStride = info->outputStride = stream0.stride;
    info->gpuSkinning = gpu;
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (!(flags & kSkinKeepNoDeviceBuffer) && device != nullptr)
        EnsureSkinnedBuffer(*device, gpu, uint32_t(info->vertexCount) * stream0.stride);
    if (gpu)
    {
        info->gpuSkinSource = mesh.GetSkinBuffer(info->bonesPerVertex);
        return info;
    }
    const ChannelInfo& normal = vd.GetChannel(kShaderChannelNormal);
    const ChannelInfo& tangent = vd.GetChannel(kShaderChannelTangent);
    // Just stream 0 is written again, so a normal or tangent kept in another stream counts as
    // absent here.
    info->hasNormals = normal.dimension != 0 && normal.stream == 0;
    info->hasTangents = tangent.dimension != 0 && tangent.stream == 0;
    info->normalOffset = normal.offset;
    info->tangentOffset = tangent.offset;
    // The result goes to an array the renderer owns, whose pointer holds until the array is next
    // resized.
    if (flags & kSkinIntoCpuOutput)
    {
        m_CpuSkinOutput.resize_uninitialized(size_t(info->vertexCount) * stream0.stride);
        info->outputVertices = m_CpuSkinOutput.data();
    }
    return info;
}

// Takes the record over, and its callers do not use it afterwards. There are three ways through: a
// GPU dispatch, deforming into the mapped buffer, and deforming into a staging array for devices
// that cannot map.
void SkinnedMeshRenderer::SubmitSkin(SkinMeshInfo* info, GfxDevice& device)
{
    if (info->gpuSkinning)
    {
        // The matrices must be complete before they are copied into the pose buffer.
        SyncJobFence(info->matrixFence);
        device.UpdateSkinPoseBuffer(m_GPUPoseBuffer, info->boneMatrices, info->boneCount);
        MeshBuffers buffers;
        m_CachedMesh->GetMeshBuffers(buffers, m_MeshChannelMask, nullptr, false);
        GPUSkinningInfo gpu;
        gpu.skinBuffer = info->gpuSkinSource;
        gpu.vertexCount = uint32_t(info->vertexCount);
        gpu.bonesPerVertex = info->bonesPerVertex;
        // Position, normal and tangent are the channels that skinning changes. The mesh's own mask
        // removes those it does not have.
        gpu.channelMask = m_MeshChannelMask & ((1u << kShaderChannelVertex) | (1u << kShaderChannelNormal) |
                                               (1u << kShaderChannelTangent));
        gpu.runNow = true;
        if (m_SkinnedBuffer != nullptr && buffers.streamCount > 0)
            device.SkinOnGPU(buffers.streams[0].buffer, m_GPUPoseBuffer, m_SkinnedBuffer->GetBuffer(), &gpu);
        SkinMeshInfo::Free(info);
        return;
    }
    if (m_SkinnedBuffer == nullptr)
    {
        SkinMeshInfo::Free(info);
        return;
    }
    GfxBuffer* buffer = m_SkinnedBuffer->GetBuffer();
    const uint32_t bytes = uint32_t(info->vertexCount) * uint32_t(info->outputStride);
    void* mapped = device.BeginBufferWrite(buffer, 0, bytes);
    if (mapped == nullptr)
    {
        // A device that cannot map: deform into staging, then upload.
        dynamic_array<uint8_t> staging(kMemTempAlloc);
        staging.resize_uninitialized(bytes);
        info->outputVertices = staging.data();
        DeformSkinnedMesh(*info);
        device.UpdateBuffer(buffer, m_SkinnedBuffer->usage, 0, bytes, staging.data(), 0);
        return;
    }
    info->mappedOutput = mapped;
    // Writes straight into the mapped memory, so EndBufferWrite must come after it.
    DeformSkinnedMesh(*info);
    device.EndBufferWrite(buffer, bytes);
}

// Skins one renderer outside the list walk, for node filling that finds no current vertices. False
// means nothing could be prepared, and the callers then add no node.
bool SkinnedMeshRenderer::SkinNow()
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return false;
    SkinMeshInfo* info = PrepareSkin(kSkinAllowGPU);
    if (info == nullptr)
        return false;
    SubmitSkin(info, *device);
    return true;
}

namespace
{
// Each index stands for another renderer's record with its own output buffer, so the jobs do not
// write to the same memory.
void DeformJob(void* userData, unsigned index)
{
    DeformSkinnedMesh(*static_cast<SkinMeshInfo**>(userData)[index]);
}
} // namespace

// Works in three steps: the walk prepares records and maps buffers, the jobs deform all mapped
// meshes in parallel, and the buffers are closed once the jobs are done. Device calls stay on the
// calling thread, and the jobs just compute vertices.
void SkinnedMeshRenderer::UpdateAllSkinnedMeshes()
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return;
    dynamic_array<SkinnedMeshRenderer*> renderers(kMemTempAlloc);
    dynamic_array<SkinMeshInfo*> records(kMemTempAlloc);
    dynamic_array<void*> mapped(kMemTempAlloc);
    for (SkinnedMeshRenderer* r = g_SkinListHead; r != nullptr; r = r->m_SkinNext)
    {
        // The cloth wrote this frame's vertices: skinning would overwrite them.
        int clothStride = 0;
        if (const uint8_t* cloth = s_ClothVertices != nullptr ? s_ClothVertices(*r, &clothStride) : nullptr)
            if (r->WriteClothVertices(*device, cloth, clothStride))
                continue;
        SkinMeshInfo* info = r->PrepareSkinForFrame();
        if (info == nullptr)
            continue;
        // The jobs take CPU records with a mapped buffer. SubmitSkin handles the others at once:
        // it dispatches a GPU record and frees a CPU record that has no buffer to write to.
        if (info->gpuSkinning || r->m_SkinnedBuffer == nullptr)
        {
            r->SubmitSkin(info, *device);
            continue;
        }
        // The mesh's vertices stay alive while the jobs read them.
        info->meshData = r->m_CachedMesh->AcquireSharedMeshData();
        const uint32_t bytes = uint32_t(info->vertexCount) * uint32_t(info->outputStride);
        void* out = device->BeginBufferWrite(r->m_SkinnedBuffer->GetBuffer(), 0, bytes);
        // SubmitSkin tries to map once more and otherwise uploads from a staging array.
        if (out == nullptr)
        {
            r->SubmitSkin(info, *device);
            continue;
        }
        info->mappedOutput = out;
        renderers.push_back(r);
        records.push_back(info);
    }
    if (!records.empty())
    {
        JobFence fence;
        ScheduleJobForEach(fence, &DeformJob, records.data(), int(records.size()));
        SyncJobFence(fence);
        // Comes after the fence, since a job may still be writing before that. The buffer's size
        // equals the bytes mapped above, because EnsureSkinnedBuffer set it to vertex count times
        // stride.
        for (SkinnedMeshRenderer* r : renderers)
            device->EndBufferWrite(r->m_SkinnedBuffer->GetBuffer(), r->m_SkinnedBuffer->GetBuffer()->GetSize());
    }
}

// Copies finished vertices in place of skinning; `vertices` must hold vertex count times stride
// bytes. When this returns false, UpdateAllSkinnedMeshes goes on to skin the renderer in the usual
// way.
bool SkinnedMeshRenderer::WriteClothVertices(GfxDevice& device, const uint8_t* vertices, int stride)
{
    if (m_CachedMesh == nullptr || stride <= 0)
        return false;
    const VertexData& vd = m_CachedMesh->GetVertexData();
    // Only a copy of the whole first stream stands in for the skinning.
    if (uint32_t(stride) != vd.GetStream(0).stride)
        return false;
    // Without this, filling a render node would skin the mesh and replace the cloth's vertices.
    m_NeedsSkinning = false;
    m_MeshChannelMask = m_CachedMesh->GetChannelMask();
    const uint32_t bytes = uint32_t(vd.GetVertexCount()) * uint32_t(stride);
    EnsureSkinnedBuffer(device, false, bytes);
    if (m_SkinnedBuffer == nullptr)
        return false;
    GfxBuffer* buffer = m_SkinnedBuffer->GetBuffer();
    if (void* mapped = device.BeginBufferWrite(buffer, 0, bytes))
    {
        std::memcpy(mapped, vertices, bytes);
        device.EndBufferWrite(buffer, bytes);
    }
    else
        device.UpdateBuffer(buffer, m_SkinnedBuffer->usage, 0, bytes, vertices, 0);
    return true;
}

// ---- bounds ----

void SkinnedMeshRenderer::SetClothWorldBounds(const AABB& world)
{
    // m_AABB is kept in the root's local space with scale included, so the world box is converted
    // with the full inverse. Clearing m_DirtyAABB keeps UpdateTransformInfo from replacing the box
    // with one made from the bones.
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    if (Transform* root = GetActualRootBone())
        root->GetWorldToLocalMatrix(worldToLocal);
    m_AABB = TransformAABB(world, worldToLocal);
    m_DirtyAABB = false;
    BoundsChanged();
}

// Joins the boxes of the single bones after moving each by its matrix, so the result lies in the
// space the matrices lead to. Invalid boxes are skipped, and `ok` stays false when no bone
// contributes, which tells the zero box returned then from a real one. m_CachedMesh must be set.
AABB SkinnedMeshRenderer::ComputeBoneBounds(const Matrix4x4f* boneMatrices, bool& ok)
{
    const dynamic_array<MinMaxAABB>& bounds = m_CachedMesh->GetBoneBounds();
    MinMaxAABB box;
    ok = false;
    for (size_t i = 0; i < bounds.size() && i < m_CachedMesh->GetBindposes().size(); ++i)
    {
        if (!bounds[i].IsValid())
            continue;
        const AABB b = TransformAABB(bounds[i].ToAABB(), boneMatrices[i]);
        box.Encapsulate(b.GetMin());
        box.Encapsulate(b.GetMax());
        ok = true;
    }
    return ok ? box.ToAABB() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

// Takes the bone boxes through the world into the root's local space. Scale is included here,
// unlike in CalculateSkinMatrices, because m_AABB is a box in scaled local space. It needs
// explicit bones, and `out` is left alone on failure.
bool SkinnedMeshRenderer::CalculateRootLocalAABB(AABB& out)
{
    if (m_CachedMesh == nullptr)
        return false;
    const size_t n = m_CachedMesh->GetBindposes().size();
    dynamic_array<Matrix4x4f> bones(kMemTempAlloc);
    bones.resize_uninitialized(n);
    if (n == 0 || !CalculateBoneWorldMatrices(bones.data()))
        return false;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    if (Transform* root = GetActualRootBone())
        root->GetWorldToLocalMatrix(worldToLocal);
    for (size_t i = 0; i < n; ++i)
    {
        Matrix4x4f relative;
        MultiplyMatrices4x4(worldToLocal, bones[i], relative);
        bones[i] = relative;
    }
    bool ok = false;
    const AABB box = ComputeBoneBounds(bones.data(), ok);
    if (ok)
        out = box;
    return ok;
}

void SkinnedMeshRenderer::UpdateTransformInfo()
{
    Transform* root = GetActualRootBone();
    const bool skinned = m_CachedMesh == nullptr || !m_CachedMesh->GetBoneWeights().empty();
    Matrix4x4f full = Matrix4x4f::identity, noScale = Matrix4x4f::identity;
    if (root != nullptr)
    {
        root->GetLocalToWorldMatrix(full);
        root->GetLocalToWorldMatrixNoScale(noScale);
    }
    const uint32_t rootType = root != nullptr ? root->GetCombinedScaleType() : 0u;
    // The skin matrices remove just the root's position and rotation, so skinned vertices already
    // contain its scale. The node's matrix therefore leaves scale out, or it would be applied
    // twice. A mesh without bone weights under a scaled root gets the full matrix instead.
    const bool rotationAndPosition = skinned || rootType == 0;
    m_TransformInfo.worldMatrix = rotationAndPosition ? noScale : full;
    m_TransformInfo.transformType = rotationAndPosition ? (rootType & kScaleTypeOddNegative) : rootType;
    if (GetBonesPerVertex() != 1)
        m_TransformInfo.transformType |= 2;

    if (m_DirtyAABB && m_CachedMesh != nullptr)
    {
        if (skinned)
        {
            // When the bones give no box, the mesh's bounds are used and m_DirtyAABB stays set, so
            // the next update tries the bones again.
            if (CalculateRootLocalAABB(m_AABB))
                m_DirtyAABB = false;
            else
                m_AABB = m_CachedMesh->GetBounds(); // without bones: the mesh's own box
        }
        else
        {
            m_AABB = m_CachedMesh->GetBounds();
            m_DirtyAABB = false;
        }
    }
    m_TransformInfo.localAABB = m_AABB;
    if (rotationAndPosition && rootType != 0)
    {
        // inverse(noScale) x full leaves just the root's scale, which brings the box into the
        // space of the unscaled world matrix. With a root scaled by 2, a box reaching from -1 to 1
        // becomes one from -2 to 2.
        Matrix4x4f inverse, relative;
        InvertMatrix4x4Affine(noScale, inverse);
        MultiplyMatrices4x4(inverse, full, relative);
        m_TransformInfo.localAABB = TransformAABB(m_AABB, relative);
    }
    // m_AABB itself is in scaled local space, so the world box needs the full matrix even where
    // worldMatrix has no scale.
    m_TransformInfo.worldAABB = TransformAABB(m_AABB, rootType != 0 ? full : noScale);
}

void SkinnedMeshRenderer::StorePreviousMatrix()
{
    UpdatePreviousFrameData();
}

void SkinnedMeshRenderer::UpdatePreviousFrameData()
{
    // Names the base class outright, because a virtual call would come back here through
    // StorePreviousMatrix.
    BaseRenderer::StorePreviousMatrix();
    // The vertices just drawn become the previous ones, and the older buffer is the target of the
    // next skinning. After the first swap m_SkinnedBuffer is null, which EnsureSkinnedBuffer and
    // the node methods allow for.
    if (m_SkinnedMotionVectors)
        std::swap(m_SkinnedBuffer, m_PreviousSkinnedBuffer);
}

// ---- render nodes ----


void SkinnedMeshRenderer::FillMeshNode(RenderNode& node, PagedBuffer& pages)
{
    node.rendererData = m_CachedMesh->GetRenderID();
    MeshNodeRenderData* record = TakeMeshNodeRecord(pages);
    if (record != nullptr)
    {
        record->Fill(*m_CachedMesh, nullptr, GetInstanceID());
        // The node gets a reference of its own, so the buffer survives when the renderer swaps or
        // releases it. The higher count is also what makes EnsureSkinnedBuffer take a new buffer
        // while this node is queued.
        if (m_SkinnedBuffer != nullptr)
        {
            m_SkinnedBuffer->AddRef();
            record->skinnedBuffer = m_SkinnedBuffer;
            record->skinnedVertexBuffer = m_SkinnedBuffer->GetBuffer();
        }
        if (m_PreviousSkinnedBuffer != nullptr)
        {
            m_PreviousSkinnedBuffer->AddRef();
            record->previousSkinnedBuffer = m_PreviousSkinnedBuffer;
            record->previousSkinnedVertexBuffer = m_PreviousSkinnedBuffer->GetBuffer();
        }
    }
    node.typeRecord = record;
    SetMeshRendererNodeFunctions(node);
    node.batchFlag = 2; // skinned vertices are never batched
}

int SkinnedMeshRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    if (m_CachedMesh == nullptr)
        return -1;
    // Changed mesh data goes to the device first, because GPU skinning reads the mesh's device
    // buffers.
    if (m_CachedMesh->GetChangeFlags() & (kMeshVerticesDirty | kMeshIndicesDirty))
        m_CachedMesh->UploadToGfxDevice();
    // Usually UpdateAllSkinnedMeshes has done the work. This covers a renderer that has just
    // become visible or has no buffer yet, and -1 tells the caller that no node was made.
    if ((m_NeedsSkinning || m_SkinnedBuffer == nullptr) && !SkinNow())
        return -1;
    const int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    FillMeshNode(nodes[index], *request.materialBuffer);
    return index;
}

bool SkinnedMeshRenderer::AddAsRenderNode(RenderNodeChunkContext& context, float lodFade)
{
    if (m_CachedMesh == nullptr)
        return false;
    if (m_CachedMesh->GetChangeFlags() & (kMeshVerticesDirty | kMeshIndicesDirty))
        m_CachedMesh->UploadToGfxDevice();
    if ((m_NeedsSkinning || m_SkinnedBuffer == nullptr) && !SkinNow())
        return false;
    // FlattenBasicData comes after this, so the matrix and the boxes have to be current before it
    // runs.
    if (IsTransformDirty() || IsBoundsDirty())
    {
        UpdateTransformInfo();
        ClearDirtyFlags();
    }
    // Skinning has succeeded by now, so a failure there leaves no half-filled node in the chunk.
    // From here on the node is filled to the end.
    const int index = context.AppendNode();
    if (index < 0)
        return false;
    RenderNode& node = context.Node(index);
    FlattenBasicData(node, lodFade);
    if (context.flags & kFillProbeData)
        FlattenProbeData(node);
    FlattenMaterials(node, *context.materialBuffer);
    FillMeshNode(node, *context.materialBuffer);
    return true;
}

// Passes over renderers about to leave the scene and, when the chunk collects shadow casters,
// those that cast no shadow.
void SkinnedMeshRenderer::MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    SkinnedMeshRenderer& r = *static_cast<SkinnedMeshRenderer*>(item.renderer);
    if (item.sceneNode->flags & kSceneNodeRemovalPending)
        return;
    if ((context.flags & kFillShadowCasters) && r.GetCastShadows() == 0)
        return;
    r.AddAsRenderNode(context, item.lodFade);
}

// ---- registration ----

namespace
{
void OnMeshDeleted(Object* receiver, int, MessageData&)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->MeshDeleted();
}

void OnMeshModified(Object*, int, MessageData&) {}

void DeferredFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    // Skinning and device buffers are main-thread work.
    RenderNodeQueue::DeferToMainThread(context);
}

void UpdateAllSkinnedMeshesHook()
{
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
}

void InitializeSkinnedMeshRendererClass()
{
    // Values stored under the name m_LodMesh are read into m_Mesh.
    RegisterFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    MessageHandler& handler = GetMessageHandler();
    // Taken before the callbacks are added. A handler that already has classes must resolve its
    // callbacks again to take in the new ones.
    const bool resolved = handler.GetClassCount() != 0;
    handler.RegisterMessageCallback(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMeshDelete, &OnMeshDeleted, nullptr);
    handler.RegisterMessageCallback(TypeOf<SkinnedMeshRenderer>(), kOnDidModifyMesh, &OnMeshModified, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
    RegisterRenderNodeFillCallbacks(kRendererSkinnedMesh, &SkinnedMeshRenderer::MainThreadFill, &DeferredFill,
                                    nullptr, nullptr);
    // This hook is how the frame loop reaches UpdateAllSkinnedMeshes.
    // CleanupSkinnedMeshRendererClass takes it out again.
    GetPlayerFrameServices().skinnedMeshUpdate = &UpdateAllSkinnedMeshesHook;
    RegisterBlendshapePropertyBinding();
    // Renderer's own bindings: its class sits below this module, so the
    // renderers here register them for it.
    RegisterRendererAnimationBindings();
}

void CleanupSkinnedMeshRendererClass()
{
    UnregisterBlendshapePropertyBinding();
    UnregisterRendererAnimationBindings();
    // The hook is cleared when it is still the one set here, so a function installed by someone
    // else stays in place.
    if (GetPlayerFrameServices().skinnedMeshUpdate == &UpdateAllSkinnedMeshesHook)
        GetPlayerFrameServices().skinnedMeshUpdate = nullptr;
    UnregisterRenderNodeFillCallbacks(kRendererSkinnedMesh);
}
} // namespace

void SkinnedMeshRenderer::RegisterClass()
{
    RegisterObjectClass<SkinnedMeshRenderer, Renderer>("SkinnedMeshRenderer", "", 137, false, false,
                                                       &InitializeSkinnedMeshRendererClass, nullptr,
                                                       &CleanupSkinnedMeshRendererClass);
}
