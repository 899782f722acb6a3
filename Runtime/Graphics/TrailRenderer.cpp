/*
 * Records where a moving object has been and hands those positions to the strip builder, which
 * turns them into geometry for a camera. UpdateAtTime expires old points, appends a new one
 * through AddPoint and widens the world bounds; PrepareGeometry later gives the jobs a counted
 * reference to the same ring. m_Tail (oldest), m_Head (newest) and m_Count describe the ring and
 * must change together with its storage. Because jobs may hold the points or the line parameters,
 * code that modifies either one calls Unshare first. OnTransformChanged sets the flag that lets
 * the next update record a point.
 */
#include "Runtime/Graphics/TrailRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Behaviours/DelayedCallManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LineParameters.h"

// Sections: the component; the per-frame step; bounds and nodes; geometry;
// registration.

namespace
{
const int kTrailRendererPersistentTypeID = 96;
// Together with the type id this is the key of the parameter binding, so acquiring and releasing
// have to pass the same pair.
const int kTrailRendererBindingKind = 30;
const float kInf = std::numeric_limits<float>::infinity();

// The five colours of version-1 data.
struct DeprecatedTrailColors
{
    ColorRGBA32 colors[5];
    static const char* GetTypeString() { return "DeprecatedColors"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The brackets belong to the stored names: each colour is a field of its own, not an
        // element of a serialized array.
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(colors[i], kNames[i]);
    }
};
} // namespace

// ---- the component ----

TrailRenderer::TrailRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(kRendererTrail, label, mode), m_Points(TrailPoints::Create(label)), m_BoundsMin(kInf, kInf, kInf),
      m_BoundsMax(-kInf, -kInf, -kInf), m_Parameters(LineParameters::Create(label))
{
    SetLightProbeUsage(0);
    SetReflectionProbeUsage(0);
}

TrailRenderer::~TrailRenderer()
{
    // Both objects are reference counted, so a job that still holds one keeps it alive after the
    // component is gone.
    m_Parameters->Release(MemLabelIdentifier(m_Parameters->label));
    m_Points->Release();
}

template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Time, "m_Time");
    // Reading overwrites the parameters in place, so a block that a job still shares is swapped
    // for a private one first. Writing needs no copy.
    if (transfer.IsReading())
        m_Parameters = LineParameters::Unshare(m_Parameters);
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
    {
        // Missing old values stand in as width 1 and opaque white.
        float startWidth = 1.0f, endWidth = 1.0f;
        transfer.Transfer(startWidth, "m_StartWidth");
        transfer.Transfer(endWidth, "m_EndWidth");
        // The conversion runs after m_Parameters has been read, so the old widths and colours
        // replace whatever that read left there.
        m_Parameters->SetWidthsFromStartAndEnd(startWidth, endWidth);
        DeprecatedTrailColors old;
        for (ColorRGBA32& c : old.colors)
            c = ColorRGBA32(255, 255, 255, 255);
        transfer.Transfer(old, "m_Colors");
        GradientColorKey colors[5];
        GradientAlphaKey alphas[5];
        for (int i = 0; i < 5; ++i)
        {
            const ColorRGBAf c = RGBA32ToColor(old.colors[i]);
            // Each old colour splits into a colour key with alpha 1 and a separate alpha key at
            // the same time. The step of 0.25 puts the five at 0, 0.25, 0.5, 0.75 and 1.
            colors[i] = GradientColorKey{ColorRGBAf(c.r, c.g, c.b, 1), float(i) * 0.25f};
            alphas[i] = GradientAlphaKey{c.a, float(i) * 0.25f};
        }
        m_Parameters->colorGradient.SetColorKeys(colors, 5);
        m_Parameters->colorGradient.SetAlphaKeys(alphas, 5);
    }
    // m_HadTrail arms the destruction in UpdateAtTime. Loading with the option off disarms it, so
    // a trail seen before the load cannot destroy the object by itself if the option is turned on
    // later.
    if (transfer.IsReading() && !m_Autodestruct)
        m_HadTrail = false;
}

IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

LineParameters& TrailRenderer::GetWritableParameters()
{
    // Fetch the reference anew for each edit instead of keeping it: PrepareGeometry may have
    // shared the block in between, and a write through an old reference would reach a job that is
    // reading it.
    m_Parameters = LineParameters::Unshare(m_Parameters);
    return *m_Parameters;
}

void TrailRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    GetWritableParameters().CheckConsistency();
}

void TrailRenderer::Reset()
{
    Renderer::Reset();
    m_Time = 5.0f;
    // Counts as a move, so the next update of an enabled renderer starts the emptied trail at the
    // current position without waiting for a transform message.
    m_Moved = true;
    m_MinVertexDistance = 0.1f;
    GetWritableParameters().Reset();
    // Clearing a shared ring in place would take the points away from a job that is still building
    // from them.
    m_Points = TrailPoints::Unshare(m_Points);
    m_Points->Clear();
    m_Head = m_Tail = m_Count = 0;
    // A minimum above the maximum is the empty box. The first point replaces every component in
    // UpdateAtTime, and UpdateTransformInfo recognises these values as "no bounds yet".
    m_BoundsMin = Vector3f(kInf, kInf, kInf);
    m_BoundsMax = Vector3f(-kInf, -kInf, -kInf);
}

uint32_t TrailRenderer::GetVertexCount() const
{
    // The extra point is the live position that GatherTrailPoints puts in front. The sum must
    // match pointCount in PrepareGeometry, or the node would announce a different number of
    // vertices than the strip has.
    return m_Parameters->GetStripVertexCount(m_Count + 1);
}

void TrailRenderer::OnTransformChanged()
{
    TransformChanged();
    m_Moved = true;
}

// ---- the per-frame step ----

void TrailRenderer::UpdateSceneRegistration()
{
    Renderer::UpdateSceneRegistration();
    Update();
}

void TrailRenderer::AddPoint(const Vector3f& position, float now)
{
    // A job may still build from the ring: take a private one first.
    m_Points = TrailPoints::Unshare(m_Points);
    dynamic_array<TrailPoint>& ring = m_Points->points;
    const int size = int(ring.size());
    // Expired points leave free slots, so the head only steps on and wraps: with size 5 and the
    // head at 4, the new point goes to slot 0.
    if (m_Count < size)
        m_Head = (m_Head + 1) % size;
    else
    {
        // Full (or empty): unroll oldest first, grow by one slot.
        const size_t bytes = size_t(m_Count) * sizeof(TrailPoint);
        // The points are rewritten into the ring they are read from, so they need a copy in
        // between. Short trails use the stack, longer ones temporary heap memory.
        TrailPoint local[2000 / sizeof(TrailPoint)];
        dynamic_array<TrailPoint> heap(kMemTempAlloc);
        TrailPoint* scratch = local;
        if (bytes >= 2000)
        {
            heap.resize_uninitialized(size_t(m_Count));
            scratch = heap.data();
        }
        // With size 3 and the tail at 1, slots 1, 2 and 0 are copied to 0, 1 and 2. After the
        // growth the tail is 0, the new point goes to slot 3 and the count is 4.
        for (int i = 0; i < m_Count; ++i)
            scratch[i] = ring[size_t((m_Tail + i) % size)];
        // The append comes before any slot or index is rewritten, which is why a failed growth can
        // return without undoing anything.
        ring.push_back(TrailPoint{});
        if (int(ring.size()) != size + 1)
            return; // no memory: the point is dropped, the ring stays as it was
        for (int i = 0; i < m_Count; ++i)
            ring[size_t(i)] = scratch[i];
        m_Tail = 0;
        m_Head = m_Count;
    }
    ++m_Count;
    ring[size_t(m_Head)] = TrailPoint{position, now};
}

void TrailRenderer::Update()
{
    TimeManager* time = GetTimeManagerPtr();
    UpdateAtTime(time != nullptr ? time->GetCurTime() : 0.0f);
}

void TrailRenderer::UpdateAtTime(float now)
{
    dynamic_array<TrailPoint>* ring = &m_Points->points;
    // Points are appended as time passes, so the loop can stop at the first one that is young
    // enough. The comparison is strict: with m_Time 5, a point recorded at 2.0 is kept at 7.0 and
    // dropped just after. The slots stay allocated for AddPoint to reuse.
    while (m_Count > 0 && now > (*ring)[size_t(m_Tail)].time + m_Time)
    {
        m_Tail = (m_Tail + 1) % int(ring->size());
        --m_Count;
    }
    // Expiry has already run, so a slot freed in this step can take the new point and spare the
    // ring a growth.
    if (m_Moved && m_Enabled)
    {
        const Matrix4x4f& world = BaseRenderer::GetTransformInfo().worldMatrix;
        const Vector3f position(world.Get(0, 3), world.Get(1, 3), world.Get(2, 3));
        // The distance is measured from the newest recorded point, not from last frame's position,
        // so small steps add up: with a minimum of 0.1, steps of 0.03 in one direction record at
        // the fourth, when 0.0144 exceeds 0.01. An empty ring records at once.
        bool add = true;
        if (m_Count > 0)
        {
            const Vector3f& newest = m_Points->points[size_t(m_Head)].position;
            const float dx = newest.x - position.x, dy = newest.y - position.y, dz = newest.z - position.z;
            add = dx * dx + dy * dy + dz * dz > m_MinVertexDistance * m_MinVertexDistance;
        }
        if (add)
            AddPoint(position, now);
        if (m_Count > 0)
        {
            // This is the newest stored point, which can be an earlier one when nothing was added.
            // The box only widens here; expired points do not narrow it.
            const Vector3f& p = m_Points->points[size_t(m_Head)].position;
            m_BoundsMin = Vector3f(std::min(m_BoundsMin.x, p.x), std::min(m_BoundsMin.y, p.y),
                                   std::min(m_BoundsMin.z, p.z));
            m_BoundsMax = Vector3f(std::max(m_BoundsMax.x, p.x), std::max(m_BoundsMax.y, p.y),
                                   std::max(m_BoundsMax.z, p.z));
            m_BoundsDirty = true;
            BoundsChanged();
        }
    }
    // Two stored points make a trail, and m_HadTrail remembers that there was one. Without it a
    // new object, which has at most one point, would be destroyed by its first update in play
    // mode.
    if (m_Count >= 2)
        m_HadTrail = true;
    else if (m_Autodestruct && m_HadTrail && GetPlayModeFlag())
    {
        if (GameObject* go = GetGameObjectPtr())
            DestroyObjectAfterDelay(go, -100.0f); // at the queue's next pass
    }
    // Asked for even when nothing moved, because the points of a resting object must go on
    // expiring.
    SetPendingSceneUpdate(true);
    m_Moved = false;
}

// ---- bounds and nodes ----

void TrailRenderer::UpdateTransformInfo()
{
    if (m_TransformDirty)
    {
        Transform* t = GetTransformForRendering();
        if (t != nullptr)
            t->GetLocalToWorldMatrix(m_TransformInfo.worldMatrix);
        else
            m_TransformInfo.worldMatrix = Matrix4x4f::identity;
        m_TransformInfo.transformType = uint32_t(ComputeScaleClass(m_TransformInfo.worldMatrix, 1e-5f));
    }
    const bool empty = (m_BoundsMin.x == kInf && m_BoundsMin.y == kInf && m_BoundsMin.z == kInf) ||
                       (m_BoundsMax.x == -kInf && m_BoundsMax.y == -kInf && m_BoundsMax.z == -kInf);
    // Without recorded points the box has size zero at the world origin. The infinite corners must
    // not reach the conversion, since adding infinities of opposite sign gives NaN.
    AABB world(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (!empty)
        world = MinMaxAABB(m_BoundsMin, m_BoundsMax).ToAABB();
    m_TransformInfo.worldAABB = world;
    Matrix4x4f inverse;
    // The bounds are collected in world space, so the local box is derived from the world box. A
    // matrix with a zero scale has no inverse; identity then leaves the local box equal to the
    // world box.
    if (!InvertMatrix4x4Full(m_TransformInfo.worldMatrix, inverse))
        inverse = Matrix4x4f::identity;
    m_TransformInfo.localAABB = TransformAABB(world, inverse);
}

bool TrailRenderer::FillTrailNode(RenderNode& node, PagedBuffer& pages)
{
    return FillStripNode(node, pages, m_Strip, GetVertexCount());
}

int TrailRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    // The live position alone makes no strip, so the renderer reports no node until a point is
    // stored.
    if (m_Count <= 0)
        return -1;
    const int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    if (index >= 0)
        FillTrailNode(nodes[index], *request.materialBuffer);
    return index;
}

void TrailRenderer::MainThreadFill(RenderNodeChunkContext& context, const RenderNodeFillItem& item)
{
    TrailRenderer& r = *static_cast<TrailRenderer*>(item.renderer);
    // The reasons to skip are tested before AppendNode, so a skipped trail leaves no half-filled
    // node in the chunk.
    if ((item.sceneNode->flags & kSceneNodeRemovalPending) || r.m_Count <= 0)
        return;
    if ((context.flags & kFillShadowCasters) && r.GetCastShadows() == 0)
        return;
    if (r.IsTransformDirty() || r.IsBoundsDirty())
    {
        // UpdateTransformInfo rereads the matrix only while m_TransformDirty is set, so the flags
        // are cleared after the info has been fetched.
        r.BaseRenderer::GetTransformInfo();
        r.ClearDirtyFlags();
    }
    const int index = context.AppendNode();
    RenderNode& node = context.Node(index);
    r.FlattenBasicData(node, item.lodFade);
    if (context.flags & kFillProbeData)
        r.FlattenProbeData(node);
    r.FlattenMaterials(node, *context.materialBuffer);
    r.FillTrailNode(node, *context.materialBuffer);
}

// ---- geometry ----

namespace
{
// Point 0 is the live position; then the ring from the newest to the oldest,
// so the strip's fraction 0 sits at the object.
void GatherTrailPoints(const StripJobEntry& entry, Vector3f* out)
{
    const TrailPoint* ring = static_cast<const TrailPoint*>(entry.points);
    const int live = entry.pointCount - 1;
    out[0] = entry.position;
    // Tail + live - 1 is the newest slot and i walks back from it. With the tail at 4, ring size 5
    // and 3 stored points, the slots read are 1, 0 and 4.
    for (int i = 0; i < live; ++i)
        out[1 + i] = ring[(entry.ringTail + live - 1 - i) % entry.ringSize].position;
}
} // namespace

void TrailRenderer::PrepareGeometry(BaseRenderer** renderers, int count, void* camera,
                                    const Matrix4x4f& worldToCamera)
{
    if (count <= 0 || camera == nullptr)
        return; // without a camera there is nothing to face
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (device == nullptr)
        return;
    Matrix4x4f cameraToWorld;
    if (!InvertMatrix4x4Full(worldToCamera, cameraToWorld))
        return;
    // The two arrays grow in step: entry k describes the strip of owner k, and a skipped renderer
    // adds to neither.
    dynamic_array<StripJobEntry> entries(kMemTempJobAlloc);
    dynamic_array<StripGeometry*> owners(kMemTempJobAlloc);
    for (int i = 0; i < count; ++i)
    {
        TrailRenderer& r = *static_cast<TrailRenderer*>(renderers[i]);
        if (device->GetDynamicVBO().IsChunkHandleValid(r.m_Strip.chunk) && r.m_Strip.cachedCamera == camera &&
            std::memcmp(&r.m_Strip.cachedView, &worldToCamera, sizeof(Matrix4x4f)) == 0)
            continue; // built earlier this frame for the same view
        if (r.m_Count == 0)
            continue;
        StripJobEntry e;
        // These references belong to the entry. While they are held, AddPoint and
        // GetWritableParameters move to a private copy, so the raw pointer in e.points stays valid
        // although the main thread goes on recording.
        r.m_Parameters->AddRef();
        r.m_Points->AddRef();
        e.parameters = r.m_Parameters;
        e.pointsOwner = r.m_Points;
        e.releasePoints = [](void* owner) { static_cast<TrailPoints*>(owner)->Release(); };
        e.gatherPoints = &GatherTrailPoints;
        e.points = r.m_Points->points.data();
        e.pointCount = r.m_Count + 1;
        e.ringTail = r.m_Tail;
        e.ringSize = int(r.m_Points->points.size());
        const Matrix4x4f& world = r.BaseRenderer::GetTransformInfo().worldMatrix;
        e.position = Vector3f(world.Get(0, 3), world.Get(1, 3), world.Get(2, 3));
        e.localToWorld = world;
        // The recorded points are in world space already; applying localToWorld would move them a
        // second time.
        e.transformPoints = false;
        SetStripView(e, r.m_Parameters->alignment, world, worldToCamera, cameraToWorld);
        entries.push_back(e);
        owners.push_back(&r.m_Strip);
    }
    BuildStripsForOwners(entries, owners, camera, worldToCamera);
}

// ---- registration ----

namespace
{
void OnTrailTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<TrailRenderer*>(receiver)->OnTransformChanged();
}

LineParameters* TrailParametersOf(Object* target, bool writable)
{
    if (!target->Is<TrailRenderer>())
        return nullptr;
    TrailRenderer& r = *static_cast<TrailRenderer*>(target);
    // A writer gets an unshared block and a reader the current one, so reading a property never
    // costs a copy.
    return writable ? &r.GetWritableParameters() : r.GetParametersObject();
}

void InitializeTrailRendererClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Asked before the registration below. A handler that already has classes resolves its
    // callbacks again, so that the new one is taken in.
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnTrailTransformChanged>(handler, TypeOf<TrailRenderer>(), kOnTransformChanged, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
    RegisterRenderNodeFillCallbacks(kRendererTrail, &TrailRenderer::MainThreadFill, nullptr, nullptr, nullptr);
    RegisterRendererTypeCallback(kRendererTrail, &TrailRenderer::PrepareGeometry);
    AcquireLineParametersPropertyBinding(kTrailRendererPersistentTypeID, kTrailRendererBindingKind,
                                         &TrailParametersOf);
}

void CleanupTrailRendererClass()
{
    UnregisterRenderNodeFillCallbacks(kRendererTrail);
    UnregisterRendererTypeCallbacks(kRendererTrail);
    ReleaseLineParametersPropertyBinding(kTrailRendererPersistentTypeID, kTrailRendererBindingKind);
}
} // namespace

void TrailRenderer::RegisterClass()
{
    RegisterObjectClass<TrailRenderer, Renderer>("TrailRenderer", "", kTrailRendererPersistentTypeID, false, false,
                                                 &InitializeTrailRendererClass, nullptr, &CleanupTrailRendererClass);
}

void RegisterTrailRendererClasses()
{
    TrailRenderer::RegisterClass();
}
