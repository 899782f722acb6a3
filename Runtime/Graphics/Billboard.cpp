/*
 * Turns billboard assets into render nodes and draws those as outline triangles in the dynamic
 * vertex buffer. A renderer caches its asset, filling a node takes a reference on the asset's
 * shared data, the draw functions read it through the node's record, and the node's cleanup
 * releases it. Since nodes can outlive a change to the asset, writes go through MakeDataUnique,
 * which leaves the data they hold untouched. Batches are regrouped by shared data and split into
 * geometry jobs, while a lone node is written directly. Separately, the camera setup writes a
 * keyword and three vectors, and a scope object can restore them.
 */
#include "Runtime/Graphics/Billboard.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/RenderLoops/BillboardCameraHook.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

// Sections: shared data; the asset; the renderer; vertex writing and
// grouping; drawing; the camera setup; module and class registration.

namespace
{
const float kTwoPi = 6.28318530718f;
// Has to equal sizeof(BillboardVertex), because chunks are requested with this stride and then
// written through BillboardVertex pointers: 12 bytes of position, 8 of outline and 16 of
// parameters.
const uint32_t kBillboardStride = 36;
const uint32_t kBillboardChannelMask = 25;
const int kBillboardJobMinimum = 512;

// Built at module initialisation: mask 25 with four components in
// texture coordinate 1.
VertexChannelLayout g_BillboardLayout;
// Null before module initialisation, after cleanup, and when there is no format manager;
// BillboardDeclaration then builds the layout itself.
MeshVertexFormat* g_BillboardFormat = nullptr;
ShaderKeyword g_FaceCameraKeyword = 0;
// Tells a created keyword from the initial 0. Cleanup clears it, so the next use asks the registry
// again.
bool g_FaceCameraKeywordMade = false;

void BuildBillboardLayout(VertexChannelLayout& layout)
{
    BuildDefaultSingleStreamLayout(kBillboardChannelMask, layout);
    layout.channels[kShaderChannelTexCoord1].dimension = 4;
}

// Creates the keyword on first use. While the registry is not initialised it returns 0 without
// setting the flag, so a later call tries again.
ShaderKeyword FaceCameraKeyword()
{
    if (!g_FaceCameraKeywordMade && ShaderKeywordRegistry::IsInitialized())
    {
        g_FaceCameraKeyword = ShaderKeywordRegistry::GetOrCreate("BILLBOARD_FACE_CAMERA_POS");
        g_FaceCameraKeywordMade = true;
    }
    return g_FaceCameraKeyword;
}
} // namespace

// ---- shared data ----

SharedBillboardData* SharedBillboardData::Create(MemLabelIdentifier label)
{
    // The label used here is also stored in the object, because Release has to pass it on when the
    // last reference goes.
    void* block = AllocateWithLabel(sizeof(SharedBillboardData), label, 16, "", __LINE__);
    return new (block) SharedBillboardData(label);
}

// Copies the contents but not the reference count: the result carries its creator's own reference,
// which MakeDataUnique keeps as the asset's.
SharedBillboardData* SharedBillboardData::Clone() const
{
    SharedBillboardData* copy = Create(label);
    copy->width = width;
    copy->height = height;
    copy->bottom = bottom;
    copy->imageTexCoords.assign(imageTexCoords.begin(), imageTexCoords.end());
    copy->vertices.assign(vertices.begin(), vertices.end());
    copy->indices.assign(indices.begin(), indices.end());
    return copy;
}

// ---- the asset ----

BillboardAsset::BillboardAsset(MemLabelIdentifier label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Data(SharedBillboardData::Create(label))
{
}

BillboardAsset::~BillboardAsset()
{
    // Gives up only the asset's reference. Render nodes that still hold one keep the data alive
    // until their cleanup.
    if (m_Data != nullptr)
        m_Data->Release();
}

// A count of 1 means the asset is the sole holder and can write in place. Otherwise it moves to a
// private copy and the other holders go on reading the old values. A reference to the data taken
// before this call may therefore no longer be the asset's data after it.
SharedBillboardData& BillboardAsset::MakeDataUnique()
{
    if (m_Data->GetRefCount() != 1)
    {
        // The copy is made before the release, since other holders may have let go meanwhile and
        // this release could then free the source.
        SharedBillboardData* copy = m_Data->Clone();
        m_Data->Release();
        m_Data = copy;
    }
    return *m_Data;
}

SharedBillboardData* BillboardAsset::GetRenderData() const
{
    m_Data->AddRef();
    return m_Data;
}

template <class TransferFunction>
void BillboardAsset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(2);
    // Reading overwrites the fields, so it needs unshared data; writing only looks at them and
    // avoids the copy.
    SharedBillboardData& d = transfer.IsReading() ? MakeDataUnique() : *m_Data;
    transfer.Transfer(d.width, "width");
    transfer.Transfer(d.bottom, "bottom");
    transfer.Transfer(d.height, "height");
    transfer.Transfer(d.imageTexCoords, "imageTexCoords");
    // Version 1 kept rotation in a separate flag array, which is folded into the sign of the
    // rectangle's size: (0.5, 0, 0.25, 0.5) with its flag set becomes (0.5, 0, -0.25, -0.5). The
    // array has to be read at this place in the stream, between the rectangles and the vertices.
    // If the two arrays differ in length, the surplus is ignored.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
    {
        dynamic_array<bool> rotated;
        transfer.Transfer(rotated, "rotated");
        for (size_t i = 0; i < rotated.size() && i < d.imageTexCoords.size(); ++i)
            if (rotated[i])
            {
                d.imageTexCoords[i].z = -d.imageTexCoords[i].z;
                d.imageTexCoords[i].w = -d.imageTexCoords[i].w;
            }
    }
    transfer.Transfer(d.vertices, "vertices");
    transfer.Transfer(d.indices, "indices");
    // An odd number of two-byte indices would leave the material reference at an unaligned
    // position.
    transfer.Align();
    transfer.Transfer(m_Material, "material");
    if (transfer.IsReading())
        ValidateOutline();
}

IMPLEMENT_OBJECT_SERIALIZE(BillboardAsset)

void BillboardAsset::ValidateOutline()
{
    // Uses m_Data directly and may clear it, so the data must already be unshared; Transfer sees
    // to that by calling MakeDataUnique when it reads.
    SharedBillboardData& d = *m_Data;
    // With 4 vertices the valid indices are 0 to 3, and a single 4 is enough to refuse the
    // outline.
    for (uint16_t index : d.indices)
        if (index >= d.vertices.size())
        {
            LogErrorObjectF(GetInstanceID(),
                            "BillboardAsset '%s' has an index (%u) past its %u vertices; its outline is refused.",
                            GetName(), unsigned(index), unsigned(d.vertices.size()));
            // Both arrays are emptied together, which makes Drawable reject the asset. Its size,
            // image rectangles and material stay.
            d.vertices.clear();
            d.indices.clear();
            return;
        }
}

void BillboardAsset::CleanupOnDestroy()
{
    std::vector<AssetUser*> users;
    // The list is moved out before the callbacks run, so a user that calls RemoveUser in response
    // changes the empty member and not the list being walked.
    users.swap(m_Users);
    for (AssetUser* user : users)
        user->AssetDeleted();
    NamedObject::CleanupOnDestroy();
}

void BillboardAsset::AfterLoad(int mode)
{
    NamedObject::AfterLoad(mode);
    // Works on a copy, because a callback may add or remove users while the loop runs.
    const std::vector<AssetUser*> users = m_Users;
    for (AssetUser* user : users)
        user->AssetBoundsChanged();
}

void BillboardAsset::Reset()
{
    NamedObject::Reset();
    SharedBillboardData& d = MakeDataUnique();
    d.width = d.height = d.bottom = 0;
    d.imageTexCoords.clear();
    d.vertices.clear();
    d.indices.clear();
}

AABB BillboardAsset::GetBounds() const
{
    const SharedBillboardData& d = *m_Data;
    // The depth extent is half the width because the outline turns about the vertical axis and can
    // reach as far in z as in x. With width 4, height 6 and bottom -1 the centre is (0, 2, 0) and
    // the extent (2, 3, 2), so y runs from -1 to 5.
    return AABB(Vector3f(0, d.height / 2 + d.bottom, 0), Vector3f(d.width / 2, d.height / 2, d.width / 2));
}

void BillboardAsset::AddUser(AssetUser* user)
{
    // A user is listed at most once, so it gets one notification for each event.
    if (std::find(m_Users.begin(), m_Users.end(), user) == m_Users.end())
        m_Users.push_back(user);
}

void BillboardAsset::RemoveUser(AssetUser* user)
{
    m_Users.erase(std::remove(m_Users.begin(), m_Users.end(), user), m_Users.end());
}

// ---- the renderer ----

BillboardRenderer::BillboardRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererBillboard, label, mode)
{
    // With shadow casting at 0, MainThreadFill leaves the renderer out of shadow caster fills
    // until the setting is changed.
    SetCastShadows(0);
    SetReceiveShadows(false);
    SetReflectionProbeUsage(0);
    SetLightProbeUsage(0);
}

BillboardRenderer::~BillboardRenderer()
{
    // Keeps the asset from holding a pointer to a destroyed renderer. After CleanupOnDestroy or
    // AssetDeleted the pointer is already null and nothing happens here.
    if (m_CachedAsset != nullptr)
        m_CachedAsset->RemoveUser(this);
}

template <class TransferFunction>
void BillboardRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    // Only the reference is serialized; m_CachedAsset is resolved from it later, in AfterLoad.
    transfer.Transfer(m_Billboard, "m_Billboard");
}

IMPLEMENT_OBJECT_SERIALIZE(BillboardRenderer)

void BillboardRenderer::CleanupOnDestroy()
{
    if (m_CachedAsset != nullptr)
        m_CachedAsset->RemoveUser(this);
    // Cleared so that the destructor does not go back to an asset that may be gone by then.
    m_CachedAsset = nullptr;
    Renderer::CleanupOnDestroy();
}

void BillboardRenderer::AfterLoad(int mode)
{
    Renderer::AfterLoad(mode);
    UpdateCachedAsset();
    // UpdateCachedAsset returns early when the asset is the same as before, so the bounds are
    // marked here for a reload that changed other fields.
    m_BoundsDirty = true;
    BoundsChanged();
}

void BillboardRenderer::AssetBoundsChanged()
{
    // The world box is computed in UpdateTransformInfo, which does nothing more for a clean
    // transform. Marking the bounds alone would leave the old world box in place.
    m_TransformDirty = true;
    m_BoundsDirty = true;
    BoundsChanged();
}

void BillboardRenderer::SetBillboard(int32_t assetID)
{
    m_Billboard = PPtr<BillboardAsset>(assetID);
    UpdateCachedAsset();
}

// Brings the cached pointer and the asset's user list in line with m_Billboard. A reference that
// does not resolve, or resolves to an object of another class, counts as no asset.
void BillboardRenderer::UpdateCachedAsset()
{
    Object* o = PPtr<BillboardAsset>::Dereference(m_Billboard.GetInstanceID());
    BillboardAsset* asset = o != nullptr && o->Is<BillboardAsset>() ? static_cast<BillboardAsset*>(o) : nullptr;
    if (asset == m_CachedAsset)
        return;
    // The renderer leaves the old asset's list before it joins the new one, so it is notified by
    // one asset at a time.
    if (m_CachedAsset != nullptr)
        m_CachedAsset->RemoveUser(this);
    m_CachedAsset = asset;
    if (asset != nullptr)
        asset->AddUser(this);
    // Also runs when the asset became null, since the bounds then shrink to an empty box at the
    // origin.
    AssetBoundsChanged();
}

int32_t BillboardRenderer::GetMaterial(int index) const
{
    // The material belongs to the asset, so there is just index 0; another index, or no asset,
    // gives 0.
    return index == 0 && m_CachedAsset != nullptr ? m_CachedAsset->GetMaterialID() : 0;
}

void BillboardRenderer::UpdateLocalBounds()
{
    m_TransformInfo.localAABB =
        m_CachedAsset != nullptr ? m_CachedAsset->GetBounds() : AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void BillboardRenderer::UpdateTransformInfo()
{
    // Read before the base class call, so the decision below does not depend on what that call
    // does to the flag.
    const bool transformDirty = m_TransformDirty;
    Renderer::UpdateTransformInfo();
    if (!transformDirty)
        return;
    Transform* t = GetTransformForRendering();
    if (t == nullptr)
        return;
    const Vector3f scale = t->GetWorldScaleLossy();
    m_Scale = Vector2f(scale.x, scale.y);
    const float a = QuaternionToEuler(t->GetRotation(), kOrderZXY).x;
    // Wraps the angle into one turn counted from 0. For -pi/2 the quotient is -0.25, its floor is
    // -1, and subtracting -1 turn gives 3 pi/2.
    m_Rotation = a - std::floor(a / kTwoPi) * kTwoPi;
    // Position and scale only: the shader turns the outline to the camera.
    const Vector3f p = t->GetPosition();
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = scale.x;
    m.Get(1, 1) = scale.y;
    // The x scale is used for z too, so the footprint stays as deep as it is wide; the transform's
    // own z scale has no effect here.
    m.Get(2, 2) = scale.x;
    m.Get(0, 3) = p.x;
    m.Get(1, 3) = p.y;
    m.Get(2, 3) = p.z;
    // Replaces the base class's matrix and box. For a local box of centre (0, 3, 0) and extent (2,
    // 3, 2), scale (2, 3) and position (10, 0, 5), the world box has centre (10, 9, 5) and extent
    // (4, 9, 4).
    m_TransformInfo.worldMatrix = m;
    m_TransformInfo.worldAABB = TransformAABB(m_TransformInfo.localAABB, m);
}

namespace
{
// Returns the reference that FillBillboardNode took. The record's memory belongs to the page
// buffer and is not freed here; clearing the pointer makes a repeated call do nothing.
void ReleaseBillboardNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(int(nodeIndex));
    BillboardNodeRecord* record = static_cast<BillboardNodeRecord*>(node.typeRecord);
    if (record != nullptr && record->data != nullptr)
        record->data->Release();
    node.typeRecord = nullptr;
}

Material* ResolveMaterial(int32_t id)
{
    Object* o = PPtr<Material>::Dereference(id);
    return o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
}
} // namespace

// The caller must have checked that m_CachedAsset is not null. The record copies scale and
// rotation, so drawing does not have to read the renderer.
bool BillboardRenderer::FillBillboardNode(RenderNode& node, PagedBuffer& pages)
{
    void* p = pages.Reserve(sizeof(BillboardNodeRecord));
    // A full page makes the first reservation fail; one new page of 32768 bytes is then requested
    // and the reservation tried once more.
    if (p == nullptr && pages.AllocatePage(0x8000))
        p = pages.Reserve(sizeof(BillboardNodeRecord));
    node.drawFunction = &DrawBillboardSingle;
    node.drawMotionVectorsFunction = nullptr;
    node.batchDrawFunction = &DrawBillboardBatch;
    node.cleanupFunction = &ReleaseBillboardNode;
    node.batchFlag = 1;
    // The callbacks and this pointer are set even when the reservation failed. A null record is
    // valid: the draw functions skip it and the cleanup has nothing to release.
    node.typeRecord = p;
    if (p == nullptr)
        return false;
    BillboardNodeRecord* record = new (p) BillboardNodeRecord{m_CachedAsset->GetRenderData(),
                                                               {m_Scale.x, m_Scale.y, m_Rotation, 0.0f},
                                                               GetInstanceID()};
    (void)record;
    return true;
}

int BillboardRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    // Tested before the base class flattens anything, so a renderer with nothing to draw uses no
    // node.
    if (m_CachedAsset == nullptr || ResolveMaterial(GetMaterial(0)) == nullptr)
        return -1;
    const int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    if (index >= 0)
        FillBillboardNode(nodes[index], *request.materialBuffer);
    return index;
}

void BillboardRenderer::MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    BillboardRenderer& r = *static_cast<BillboardRenderer*>(item.renderer);
    // The rejecting tests come before AppendNode, because from that call on the node is part of
    // the context.
    if ((item.sceneNode->flags & kSceneNodeRemovalPending) || r.m_CachedAsset == nullptr ||
        ResolveMaterial(r.GetMaterial(0)) == nullptr)
        return;
    if ((context.flags & kFillShadowCasters) && r.GetCastShadows() == 0)
        return;
    // Has to happen before the node is filled, since FillBillboardNode copies m_Scale and
    // m_Rotation as they stand.
    if (r.IsTransformDirty() || r.IsBoundsDirty())
    {
        r.BaseRenderer::GetTransformInfo();
        r.ClearDirtyFlags();
    }
    const int index = context.AppendNode();
    RenderNode& node = context.Node(index);
    r.FlattenBasicData(node, item.lodFade);
    if (context.flags & kFillProbeData)
        r.FlattenProbeData(node);
    r.FlattenMaterials(node, *context.materialBuffer);
    r.FillBillboardNode(node, *context.materialBuffer);
}

// ---- vertex writing and grouping ----

void WriteBillboardInstance(BillboardVertex* vertices, uint16_t* indices, const BillboardInstance& instance,
                            uint32_t baseVertex)
{
    // The vertices of one instance share position and parameters and differ only in their outline
    // point. Output starts at vertices[0] whatever baseVertex is; the base is added to the indices
    // alone, so the caller advances the pointers itself.
    const SharedBillboardData& d = *instance.data;
    for (size_t i = 0; i < d.vertices.size(); ++i)
    {
        BillboardVertex& v = vertices[i];
        v.position = instance.position;
        v.outline = d.vertices[i];
        std::memcpy(v.params, instance.params, sizeof(v.params));
    }
    for (size_t i = 0; i < d.indices.size(); ++i)
        indices[i] = uint16_t(d.indices[i] + baseVertex);
}

// Sorts instances by shared data, since the per-asset properties are set once for each draw.
// Instances with data A, B, A give the groups A {0, 2} and B {1}, so the draw order can differ
// from the input order.
void PlanBillboardGroups(const BillboardInstance* instances, int count, dynamic_array<BillboardGroup>& out)
{
    out.clear();
    // Per distinct data, in first-appearance order, the group being filled.
    dynamic_array<const SharedBillboardData*> keys(kMemTempAlloc);
    // Holds positions in `out` and not pointers, because adding a group can move the existing
    // ones.
    dynamic_array<int> open(kMemTempAlloc);
    for (int i = 0; i < count; ++i)
    {
        const SharedBillboardData* d = instances[i].data;
        // Written as !(x > 0) so that a NaN size is dropped along with zero and negative ones.
        if (d == nullptr || !(d->width > 0) || !(d->height > 0) || d->vertices.empty())
            continue;
        // Keeps the rebased indices within 16 bits: 8 vertices allow 8191 instances, or 65528
        // vertices, with 65527 as the highest index. The lower limit of 1 gives an outline with
        // more than 65535 vertices a group for each instance instead of a capacity of 0.
        const int capacity = std::max(1, int(65535 / d->vertices.size()));
        size_t k = 0;
        // A linear search, so the cost grows with the number of distinct assets as well as with
        // the instances.
        while (k < keys.size() && keys[k] != d)
            ++k;
        if (k == keys.size())
        {
            keys.push_back(d);
            open.push_back(-1);
        }
        // A full group stays in `out` as it is, and the data's entry moves on to a new one.
        if (open[k] < 0 || int(out[size_t(open[k])].instances.size()) >= capacity)
        {
            BillboardGroup& g = out.emplace_back();
            g.data = d;
            open[k] = int(out.size() - 1);
        }
        out[size_t(open[k])].instances.push_back(i);
    }
}

int SplitBillboardJobs(int instanceCount, dynamic_array<int>& perJob)
{
    perJob.clear();
    if (instanceCount <= 0)
        return 0;
    // For 1541 instances this gives 3 jobs of 513, 513 and 515. The division rounds down, so when
    // there are several jobs none has fewer than 512 instances, and the last one takes the
    // remainder so that the sum is exact.
    const int jobs = instanceCount < kBillboardJobMinimum ? 1 : instanceCount / kBillboardJobMinimum;
    const int each = instanceCount / jobs;
    for (int j = 0; j < jobs; ++j)
        perJob.push_back(j + 1 < jobs ? each : instanceCount - each * (jobs - 1));
    return jobs;
}

// ---- drawing ----

namespace
{
VertexDeclaration* BillboardDeclaration(GfxDevice& device, uint32_t passChannelMask)
{
    // The module's format yields a declaration for the pass's channels; the fallback below uses
    // the full layout and does not look at the mask.
    if (g_BillboardFormat != nullptr)
        return g_BillboardFormat->GetVertexDeclaration(passChannelMask, nullptr);
    VertexChannelLayout layout;
    BuildBillboardLayout(layout);
    return device.GetVertexDeclaration(layout);
}

bool Drawable(const SharedBillboardData* d)
{
    // Stricter than the test in PlanBillboardGroups, which lets an outline without indices
    // through; DrawBillboardInstances therefore asks again for each group.
    return d != nullptr && d->width > 0 && d->height > 0 && !d->vertices.empty() && !d->indices.empty();
}

// One group's jobs in one allocation the device frees after they ran: the
// header and its records. A device that runs the jobs after the drawing call
// returned gets the group's instances copied in draw order too, with a
// reference on their shared data; otherwise the jobs read the caller's.
struct BillboardJobGroup
{
    DynamicVBOGeometryJobHeader header; // first: the jobs receive its address
    dynamic_array<DynamicVBOGeometryJobRecord> records{kMemTempJobAlloc};
    const BillboardInstance* instances = nullptr;
    const int* order = nullptr; // instance indices of the group; null: in order
    dynamic_array<BillboardInstance> copies{kMemTempJobAlloc};
    // Running totals with one entry more than there are jobs: 513, 513 and 515 instances give 0,
    // 513, 1026, 1541. Job j covers the range from entry j up to, but not including, entry j + 1.
    dynamic_array<int> firstOfJob{kMemTempJobAlloc};
    // Set only when the jobs run later; it then owns the reference that FinishBillboardJobs
    // releases.
    SharedBillboardData* data = nullptr;
};

void BillboardJob(void* userData, unsigned index)
{
    BillboardJobGroup& group = *static_cast<BillboardJobGroup*>(userData);
    const DynamicVBOGeometryJobRecord& target = group.header.records[index];
    // Without mapped memory there is nothing to write to, so the job ends early.
    if (target.vertexData == nullptr || target.indexData == nullptr)
        return;
    const int first = group.firstOfJob[index], last = group.firstOfJob[index + 1];
    BillboardVertex* vertices = static_cast<BillboardVertex*>(target.vertexData);
    uint16_t* indices = target.indexData;
    for (int i = first; i < last; ++i)
    {
        const BillboardInstance& instance = group.instances[group.order != nullptr ? group.order[i] : i];
        const uint32_t vc = uint32_t(instance.data->vertices.size());
        // The target pointers start at this job's part, but the indices count from the start of
        // the group, because the whole group is one draw. With 4 vertices each, a job that begins
        // at instance 513 starts at base vertex 2052.
        WriteBillboardInstance(vertices, indices, instance, uint32_t(i) * vc);
        vertices += vc;
        indices += instance.data->indices.size();
    }
}

void FinishBillboardJobs(void* userData)
{
    BillboardJobGroup* group = static_cast<BillboardJobGroup*>(userData);
    // The reference goes first, as the pointer to the data is lost with the group. Nothing may use
    // the group after this function.
    if (group->data != nullptr)
        group->data->Release();
    DeleteObjectWithLabel(group, kMemTempJobAlloc);
}
} // namespace

void FillBillboardProperties(ShaderPropertySheet& sheet, const SharedBillboardData& d)
{
    static FastPropertyName info("zazav_BillboardInfo"), size("zazav_BillboardSize"),
        images("zazav_BillboardImageTexCoords");
    const float count = float(d.imageTexCoords.size());
    // Two more than the image count, for the info and size vectors.
    sheet.ReserveProperties(int(d.imageTexCoords.size()) + 2);
    // The second value is images per radian: with 8 images it is about 1.273, so an angle of pi
    // corresponds to image 4.
    const float infoValue[4] = {count, count / kTwoPi, 0, 0};
    const float sizeValue[4] = {d.width, d.height, d.bottom, 0};
    sheet.SetVector(info.index, infoValue);
    sheet.SetVector(size.index, sizeValue);
    if (!d.imageTexCoords.empty())
        sheet.SetArray(images.index, kShaderPropVector, d.imageTexCoords.data(), sizeof(Vector4f),
                       d.imageTexCoords.size());
}

// Expects the caller to have set the node's world matrix, as DrawBillboardBatch does for a batch
// of one.
void DrawBillboardSingle(const RenderNode& node, const ChannelAssigns& channels, int)
{
    const BillboardNodeRecord* record = static_cast<const BillboardNodeRecord*>(node.typeRecord);
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || record == nullptr || !Drawable(record->data))
        return;
    if (node.customProperties != nullptr)
        device->SetShaderPropertiesShared(*node.customProperties);
    const SharedBillboardData& d = *record->data;
    DynamicVBO& vbo = device->GetDynamicVBO();
    DynamicVBOChunkHandle chunk;
    const uint32_t vc = uint32_t(d.vertices.size()), ic = uint32_t(d.indices.size());
    // When no space is available the billboard is left out of this draw.
    if (!vbo.GetChunk(kBillboardStride, vc, ic, kPrimitiveTriangles, chunk))
        return;
    // The node's world matrix carries position and scale.
    BillboardInstance instance{&d, Vector3f(0, 0, 0), {1, 1, record->params[2], 0}};
    // The instance has position zero and scale 1, since the matrix would otherwise apply them a
    // second time; only the rotation comes from the record.
    WriteBillboardInstance(static_cast<BillboardVertex*>(chunk.vertices), static_cast<uint16_t*>(chunk.indices),
                           instance, 0);
    vbo.ReleaseChunk(chunk, vc, ic);
    ShaderPropertySheet sheet(kMemTempAlloc);
    FillBillboardProperties(sheet, d);
    device->SetShaderPropertiesCopied(sheet);
    vbo.DrawChunk(chunk, kBillboardChannelMask, BillboardDeclaration(*device, channels.channelMask), nullptr, 0);
}

void DrawBillboardInstances(const BillboardInstance* instances, int count, uint32_t passChannelMask)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || count <= 0)
        return;
    // The instances carry world positions and their own scale, so an object matrix left from an
    // earlier draw would displace them.
    device->SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    VertexDeclaration* declaration = BillboardDeclaration(*device, passChannelMask);
    dynamic_array<BillboardGroup> groups(kMemTempAlloc);
    PlanBillboardGroups(instances, count, groups);
    dynamic_array<int> perJob(kMemTempAlloc);
    // Decides whether the jobs may read the caller's instances and the temporary groups, both of
    // which can be gone once this function has returned.
    const bool later = device->RunsGeometryJobsLater();
    for (const BillboardGroup& group : groups)
    {
        if (!Drawable(group.data))
            continue;
        const int n = int(group.instances.size());
        const int jobs = SplitBillboardJobs(n, perJob);
        const uint32_t vc = uint32_t(group.data->vertices.size()), ic = uint32_t(group.data->indices.size());
        BillboardJobGroup* job = NewWithLabel<BillboardJobGroup>(kMemTempJobAlloc);
        // Initialised because only the stride and the counts are filled in here.
        job->records.resize_initialized(size_t(jobs));
        job->firstOfJob.resize_uninitialized(size_t(jobs + 1));
        int at = 0;
        for (int j = 0; j < jobs; ++j)
        {
            job->firstOfJob[size_t(j)] = at;
            job->records[size_t(j)].stride = kBillboardStride;
            job->records[size_t(j)].vertexCount = uint32_t(perJob[size_t(j)]) * vc;
            job->records[size_t(j)].indexCount = uint32_t(perJob[size_t(j)]) * ic;
            at += perJob[size_t(j)];
        }
        job->firstOfJob[size_t(jobs)] = at;
        job->instances = instances;
        job->order = group.instances.data();
        if (later)
        {
            job->copies.resize_uninitialized(size_t(n));
            for (int i = 0; i < n; ++i)
                job->copies[size_t(i)] = instances[group.instances[size_t(i)]];
            job->instances = job->copies.data();
            job->order = nullptr;
            job->data = const_cast<SharedBillboardData*>(group.data);
            // Taken before scheduling, so the outline survives even if the asset drops or replaces
            // its data before the jobs run.
            job->data->AddRef();
        }
        job->header.fence = device->CreateGeometryJobFence();
        job->header.records = job->records.data();
        job->header.count = jobs;
        job->header.userData = job;
        // The group is the device's from here on.
        const GeometryJobFence fence = job->header.fence;
        DynamicVBOChunkHandle chunk;
        // FinishBillboardJobs may delete the group at any time after this call, so `job` must not
        // be touched again. The code below works with local copies, which is why the fence was
        // read beforehand.
        device->ScheduleDynamicVBOGeometryJobs(&BillboardJob, &FinishBillboardJobs, job->header, kPrimitiveTriangles,
                                               &chunk);
        device->EndGeometryJob(fence);
        ShaderPropertySheet sheet(kMemTempAlloc);
        FillBillboardProperties(sheet, *group.data);
        device->SetShaderPropertiesCopied(sheet);
        // The chunk covers the whole group, not one job: 1541 instances with 4 vertices and 6
        // indices make 6164 vertices and 9246 indices.
        chunk.vertexCount = uint32_t(n) * vc;
        chunk.indexCount = uint32_t(n) * ic;
        DynamicVBOChunkRange range;
        range.stride = kBillboardStride;
        range.vertexCount = chunk.vertexCount;
        range.indexCount = chunk.indexCount;
        if (!chunk.IsEmpty())
            device->GetDynamicVBO().DrawChunk(chunk, kBillboardChannelMask, declaration, &range, 1);
    }
}

void DrawBillboardBatch(const RenderNode* nodes, const int* indices, int count, const ChannelAssigns& channels,
                        int subsetIndex)
{
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr || count <= 0)
        return;
    const RenderNode& first = nodes[indices[0]];
    // The first node's custom properties stand for the whole batch.
    if (first.customProperties != nullptr)
        device->SetShaderPropertiesShared(*first.customProperties);
    if (count == 1)
    {
        // DrawBillboardSingle relies on this matrix for position and scale, whereas the path for
        // several nodes uses the identity.
        device->SetWorldMatrixAndType(first.worldMatrix, int(first.transformType));
        DrawBillboardSingle(first, channels, subsetIndex);
        return;
    }
    dynamic_array<BillboardInstance> instances(kMemTempAlloc);
    instances.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[indices[i]];
        const BillboardNodeRecord* record = static_cast<const BillboardNodeRecord*>(node.typeRecord);
        if (record == nullptr || !Drawable(record->data))
            continue;
        BillboardInstance instance;
        instance.data = record->data;
        // Only the translation is taken from the matrix; scale and rotation travel in the
        // parameters copied next.
        instance.position = Vector3f(node.worldMatrix.Get(0, 3), node.worldMatrix.Get(1, 3), node.worldMatrix.Get(2, 3));
        std::memcpy(instance.params, record->params, sizeof(instance.params));
        instances.push_back(instance);
    }
    DrawBillboardInstances(instances.data(), int(instances.size()), channels.channelMask);
}

// ---- the camera setup ----

namespace
{
// Slots of the three vectors in the built-in block; -1 until the names
// are built.
int BuiltinSlot(int which)
{
    static int slots[3] = {-1, -1, -1};
    static const char* const kNames[3] = {"zazav_BillboardNormal", "zazav_BillboardTangent",
                                          "zazav_BillboardCameraParams"};
    // A slot that is still negative is looked up again on the next call; a found one is kept.
    if (slots[which] < 0)
        FindBuiltinVectorParam(kNames[which], slots[which]);
    return slots[which];
}

void SetKeyword(ShaderKeywordMask& keywords, bool on)
{
    const ShaderKeyword keyword = FaceCameraKeyword();
    if (on)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);
}
} // namespace

void SetupBillboardCamera(ShaderKeywordMask& keywords, BuiltinShaderValues& globals, bool faceCameraPosition,
                          const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    SetKeyword(keywords, faceCameraPosition);

    // The view axis in world space: the matrix's third row.
    const Vector3f f(worldToCamera.Get(2, 0), worldToCamera.Get(2, 1), worldToCamera.Get(2, 2));
    // f x (0, 1, 0)
    Vector3f t(-f.z, 0, f.x);
    // A squared length, so the limit below corresponds to about 0.001. It is not reached when the
    // camera looks almost straight up or down; the cross product then has no usable direction and
    // the camera's x axis takes its place.
    const float tl = t.x * t.x + t.y * t.y + t.z * t.z;
    if (tl > 0.000001f)
    {
        const float inv = 1.0f / std::sqrt(tl);
        t = Vector3f(t.x * inv, t.y * inv, t.z * inv);
    }
    else
        t = Vector3f(worldToCamera.Get(0, 0), worldToCamera.Get(0, 1), worldToCamera.Get(0, 2));
    // t x (0, 1, 0)
    Vector3f n(-t.z, 0, t.x);
    const float nl = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    // The fallback tangent can leave n at zero length, in which case it stays zero and no division
    // takes place.
    if (nl > 0)
        n = Vector3f(n.x / nl, n.y / nl, n.z / nl);
    // atan2 gives -pi to pi, and negative results are moved up by one turn. An identity matrix has
    // t = (-1, 0, 0) and n = (0, 0, -1), giving pi/2; a view axis of (0, 0, -1) has t = (1, 0, 0),
    // giving -pi/2, stored as 3 pi/2.
    float angle = std::atan2(-t.x, t.z);
    if (angle < 0)
        angle += kTwoPi;
    const Vector4f values[3] = {Vector4f(n.x, n.y, n.z, 0), Vector4f(t.x, t.y, t.z, 0),
                                Vector4f(cameraPosition.x, cameraPosition.y, cameraPosition.z, angle)};
    for (int i = 0; i < 3; ++i)
        if (BuiltinSlot(i) >= 0)
            globals.vectors[BuiltinSlot(i)] = values[i];
}

void SetupBillboardCamera(ShaderKeywordMask& keywords, BuiltinShaderValues& globals,
                          const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool face = quality != nullptr && quality->GetCurrent().billboardsFaceCameraPosition;
    SetupBillboardCamera(keywords, globals, face, worldToCamera, cameraPosition);
}

// Keeps references to both arguments, so they have to outlive the scope.
BillboardCameraScope::BillboardCameraScope(ShaderKeywordMask& keywords, BuiltinShaderValues& globals)
    : m_Keywords(keywords), m_Globals(globals)
{
    m_Keyword = keywords.IsEnabled(FaceCameraKeyword());
    for (int i = 0; i < 3; ++i)
        m_Saved[i] = BuiltinSlot(i) >= 0 ? globals.vectors[BuiltinSlot(i)] : Vector4f(0, 0, 0, 0);
}

void BillboardCameraScope::Setup(const Matrix4x4f& worldToCamera, const Vector3f& cameraPosition)
{
    SetupBillboardCamera(m_Keywords, m_Globals, worldToCamera, cameraPosition);
    m_Ran = true;
}

BillboardCameraScope::~BillboardCameraScope()
{
    // If Setup was not called, the values are left alone, including changes that others made in
    // the meantime.
    if (!m_Ran)
        return;
    SetKeyword(m_Keywords, m_Keyword);
    for (int i = 0; i < 3; ++i)
        if (BuiltinSlot(i) >= 0)
            m_Globals.vectors[BuiltinSlot(i)] = m_Saved[i];
}

// ---- module and class registration ----

namespace
{
void InitializeBillboardModule(void*)
{
    // The layout has to be complete before the format is requested with it.
    BuildBillboardLayout(g_BillboardLayout);
    if (MeshVertexFormatManager* manager = GetMeshVertexFormatManager())
        g_BillboardFormat = manager->GetMeshVertexFormat(g_BillboardLayout);
    // Creates the keyword early if the registry is ready; otherwise the first later use does it.
    FaceCameraKeyword();
    // The cameras and the shadow code beneath reach the set-up through this.
    SetBillboardCameraSetup(static_cast<BillboardCameraSetupFunction>(&SetupBillboardCamera));
}

void CleanupBillboardModule(void*)
{
    // The hook is cleared only if it still points to this setup, so one installed by other code
    // stays.
    if (GetBillboardCameraSetup() == static_cast<BillboardCameraSetupFunction>(&SetupBillboardCamera))
        SetBillboardCameraSetup(nullptr);
    g_BillboardFormat = nullptr;
    g_FaceCameraKeywordMade = false;
}

RegisterInitializeCleanup s_BillboardModuleRecord(&InitializeBillboardModule, &CleanupBillboardModule, 1);

void InitializeBillboardRendererClass()
{
    // Hooks the renderer type up to MainThreadFill; the class registration below passes this
    // function and its counterpart as the class's initialise and cleanup callbacks.
    RegisterRenderNodeFillCallbacks(kRendererBillboard, &BillboardRenderer::MainThreadFill, nullptr, nullptr,
                                    nullptr);
}

void CleanupBillboardRendererClass()
{
    UnregisterRenderNodeFillCallbacks(kRendererBillboard);
}
} // namespace

void BillboardAsset::RegisterClass()
{
    RegisterObjectClass<BillboardAsset, NamedObject>("BillboardAsset", "", 226, false);
}

void BillboardRenderer::RegisterClass()
{
    RegisterObjectClass<BillboardRenderer, Renderer>("BillboardRenderer", "", 227, false, false,
                                                     &InitializeBillboardRendererClass, nullptr,
                                                     &CleanupBillboardRendererClass);
}

void RegisterBillboardClasses()
{
    BillboardAsset::RegisterClass();
    BillboardRenderer::RegisterClass();
}
