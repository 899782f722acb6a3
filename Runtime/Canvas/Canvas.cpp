/*
 * Keeps canvases in a tree and turns the renderers below each one into records for the batch jobs.
 * A root canvas, or one that overrides sorting, is listed with the canvas manager; any other is
 * listed with its parent, and moves between the two lists follow hierarchy messages and setting
 * changes. Changes mostly just raise flags in the records. UpdateBatches later walks the child
 * lists, collects records again where a flag or the manager's epoch asks for it, and schedules the
 * jobs. Those jobs read the record array in place, so they must be completed before it is rebuilt
 * or freed.
 */
#include "Runtime/Canvas/Canvas.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Renderers/RectTransform.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Player/ComponentRequirement.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
IMPLEMENT_OBJECT_SERIALIZE(Canvas)

Canvas::Canvas(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // Identity stands in until RecomputeCanvasMatrix first runs.
    m_Records.canvasMatrix.SetIdentity();
}

Canvas::~Canvas()
{
    // A canvas destroyed without clean-up must not stay listed anywhere.
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveChildCanvas(*this);
    GetCanvasManager().RemoveCanvas(*this);
    // Listed children that still point here become roots, so their upward walks do not reach freed
    // memory. A child that has already taken another parent keeps it.
    for (Canvas* child : m_ChildCanvases)
        if (child->m_ParentCanvas == this)
            child->m_ParentCanvas = nullptr;
}

// ---- derived settings ----

Canvas& Canvas::GetRootCanvas()
{
    Canvas* c = this;
    while (c->m_ParentCanvas != nullptr)
        c = c->m_ParentCanvas;
    return *c;
}

// The cast is sound because the walk changes nothing.
const Canvas& Canvas::GetRootCanvas() const
{
    return const_cast<Canvas*>(this)->GetRootCanvas();
}

// The canvas whose order and numbering this one belongs to. The walk starts with this canvas
// itself: with a root, a child A that overrides sorting and a B below A, both A and B give A.
const Canvas& Canvas::GetSortingCanvas() const
{
    const Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverrideSorting)
        c = c->m_ParentCanvas;
    return *c;
}

// Same walk as for sorting, but stopped by the pixel perfect override, so the two may end at
// different canvases.
const Canvas& Canvas::GetPixelPerfectCanvas() const
{
    const Canvas* c = this;
    while (c->m_ParentCanvas != nullptr && !c->m_OverridePixelPerfect)
        c = c->m_ParentCanvas;
    return *c;
}

int32_t Canvas::GetRenderMode() const
{
    // The root decides for the whole tree; a nested canvas's own m_RenderMode is not consulted.
    const Canvas& root = GetRootCanvas();
    // A camera canvas without a live camera draws as an overlay.
    if (root.m_RenderMode == kScreenSpaceCamera && static_cast<Camera*>(root.m_Camera) == nullptr)
        return kScreenSpaceOverlay;
    return root.m_RenderMode;
}

Camera* Canvas::GetWorldCamera() const
{
    return GetRootCanvas().m_Camera;
}

// ---- helpers ----

void Canvas::SendToHierarchy(const MessageRecord& message)
{
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr)
        return;
    if (Transform* t = go->GetTransform())
    {
        MessageData none;
        Transform::SendMessageToHierarchy(*t, message, none);
    }
}

// Follows m_ParentCanvas, so it also passes through canvases that override sorting and are missing
// from their parent's child list.
void Canvas::SetBoundsDirtyUpward()
{
    for (Canvas* c = this; c != nullptr; c = c->m_ParentCanvas)
        c->m_BoundsDirty = true;
}

// The matrix is the root's world-to-local, even for a nested canvas, so records throughout one
// tree share the root's space. It depends on m_ParentCanvas and must be computed again after the
// parent changes.
void Canvas::RecomputeCanvasMatrix()
{
    Canvas& root = GetRootCanvas();
    GameObject* go = root.GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    if (t != nullptr)
        t->GetWorldToLocalMatrix(m_Records.canvasMatrix);
    else
        m_Records.canvasMatrix.SetIdentity();
}

// Caches the layer's place in the layer order, which the sort compares instead of the id. Without
// a tag manager it is 0.
void Canvas::RecomputeSortingLayerValue()
{
    TagManager* tags = GetTagManagerIfExists();
    m_SortingLayerValue = tags != nullptr ? int16_t(tags->GetSortingLayerValueFromUniqueID(uint32_t(m_SortingLayerID))) : 0;
}

// Finds the list this canvas is in from m_ParentCanvas and m_OverrideSorting, so it must run
// before either is changed; afterwards it would search the wrong list.
void Canvas::LeaveCurrentPlace()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
        GetCanvasManager().RemoveCanvas(*this);
    else
        m_ParentCanvas->RemoveChildCanvas(*this);
}

void Canvas::MarkMovedRenderers(Transform* t)
{
    // An explicit stack: hierarchies may nest deeper than the thread's stack.
    std::vector<Transform*> pending;
    if (t != nullptr)
        pending.push_back(t);
    while (!pending.empty())
    {
        Transform* node = pending.back();
        pending.pop_back();
        GameObject* go = node->GetGameObjectPtr();
        if (go != nullptr)
        {
            // A nested canvas's subtree moves with it but is its own business.
            Zazav::Component* other = go->QueryComponentExactType(TypeOf<Canvas>());
            // The walk starts at this canvas's own transform, so its own component must not stop
            // it.
            if (other != nullptr && other != this)
                continue;
            if (CanvasRenderer* renderer = go->QueryComponent<CanvasRenderer>())
                renderer->SetCanvasMoved();
        }
        // Pushed last to first, so that siblings are popped in their own order.
        for (int i = node->GetChildCount(); i-- > 0;)
            if (Transform* child = node->GetChild(i))
                pending.push_back(child);
    }
}

// ---- parent and child bookkeeping ----

void Canvas::UpdateParentCanvas()
{
    // Looks for the nearest canvas above this one, then moves this canvas from its old list to the
    // new one. The search starts at the parent transform, so a canvas cannot find itself.
    Canvas* found = nullptr;
    GameObject* go = GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    for (Transform* p = t != nullptr ? t->GetParent() : nullptr; p != nullptr; p = p->GetParent())
    {
        GameObject* pgo = p->GetGameObjectPtr();
        if (pgo == nullptr)
            continue;
        Canvas* c = static_cast<Canvas*>(pgo->QueryComponentExactType(TypeOf<Canvas>()));
        // A canvas on an inactive object is passed over unless it is still added to the manager.
        if (c != nullptr && (pgo->IsActive() || c->IsAddedToManager()))
        {
            found = c;
            break;
        }
    }
    // Hierarchy messages often arrive without a change of parent; the lists and flags are then
    // left alone.
    if (found == m_ParentCanvas)
        return;
    // Both chains need new bounds: the old ancestors lose this canvas, the new ones gain it.
    if (m_ParentCanvas != nullptr)
    {
        m_BoundsDirty = true;
        m_ParentCanvas->SetBoundsDirtyUpward();
    }
    if (found != nullptr)
        found->SetBoundsDirtyUpward();

    // Must come before m_ParentCanvas is overwritten, because the old parent tells which list to
    // leave.
    LeaveCurrentPlace();
    if (found == nullptr || m_OverrideSorting)
        GetCanvasManager().AddCanvas(*this);
    // The parent is stored first so that the list insertion sees the
    // inherited sorting order.
    m_ParentCanvas = found;
    if (found != nullptr && !m_OverrideSorting)
        found->AddChildCanvas(*this);
    // The new parent may lead to another root, whose space the matrix has to use.
    RecomputeCanvasMatrix();
    RaiseFlags(kCanvasStructureChanged);
}

void Canvas::AddChildCanvas(Canvas& child)
{
    // Adding a child twice keeps one entry, but the flag is raised either way.
    if (std::find(m_ChildCanvases.begin(), m_ChildCanvases.end(), &child) == m_ChildCanvases.end())
        m_ChildCanvases.push_back(&child);
    // The child's placeholder and its place among its siblings are only worked out by a
    // collection.
    RaiseFlags(kCanvasRecollect);
}

void Canvas::RemoveChildCanvas(Canvas& child)
{
    auto it = std::find(m_ChildCanvases.begin(), m_ChildCanvases.end(), &child);
    // A canvas that is not listed is ignored, so callers such as the destructor need not check
    // first.
    if (it == m_ChildCanvases.end())
        return;
    m_ChildCanvases.erase(it);
    RaiseFlags(kCanvasRecollect);
    GetCanvasManager().RemoveDirtyRenderers(child);
}

// The applied copy is stored on a nested canvas too, so the next comparison in AfterLoad finds no
// difference and does not come back here.
void Canvas::ApplyPlaneDistance()
{
    m_AppliedPlaneDistance = m_PlaneDistance;
    if (IsRootCanvas())
    {
        GetCanvasManager().SortTopLevelCanvases();
        RaiseFlags(kCanvasStructureChanged);
    }
}

// Expects m_OverrideSorting to hold the new value already, and moves the canvas between its
// parent's list and the manager's.
void Canvas::ApplyOverrideSorting()
{
    m_AppliedOverrideSorting = m_OverrideSorting;
    // A root stays in the manager's list whatever the setting, so only the applied copy changes.
    // Beyond this check m_ParentCanvas is used without a null test.
    if (IsRootCanvas())
        return;
    if (m_OverrideSorting)
    {
        m_ParentCanvas->RemoveChildCanvas(*this);
        GetCanvasManager().AddCanvas(*this);
    }
    else
    {
        m_ParentCanvas->AddChildCanvas(*this);
        GetCanvasManager().RemoveCanvas(*this);
    }
    SendToHierarchy(kOnCanvasHierarchyChanged);
    RecomputeCanvasMatrix();
    RaiseFlags(kCanvasStructureChanged);
}

// ---- script setters ----

void Canvas::SetScaleFactor(float x)
{
    Canvas& root = GetRootCanvas();
    // NaN has to be caught before the clamp: std::max(x, 0.0001f) would hand it back unchanged,
    // and it would never compare equal to the stored factor.
    if (std::isnan(x))
        return;
    // The factor divides the screen size when the rect is fitted, so it must stay above zero; 0
    // and -2 both become 0.0001.
    x = std::max(x, 0.0001f);
    if (x == root.m_ScaleFactor)
        return;
    root.m_ScaleFactor = x;
    // Passing true also puts a camera canvas back in front of its camera.
    root.UpdateCanvasRectTransform(true);
    root.SendToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float x)
{
    Canvas& root = GetRootCanvas();
    // NaN would poison every derived size; ignored as for the scale factor.
    if (std::isnan(x))
        return;
    x = std::max(x, 0.0001f);
    if (x == root.m_ReferencePixelsPerUnit)
        return;
    root.m_ReferencePixelsPerUnit = x;
    root.SendToHierarchy(kOnRectTransformDimensionsChange);
}

void Canvas::SetOverrideSorting(bool v)
{
    // A root has no parent order to override, so the setting is ignored there.
    if (IsRootCanvas() || m_OverrideSorting == v)
        return;
    m_OverrideSorting = v;
    ApplyOverrideSorting();
}

void Canvas::SetSortingOrder(int32_t v)
{
    // A nested canvas that does not override sorting cannot change its order through this setter;
    // the call is dropped.
    if (!IsRootCanvas() && !m_OverrideSorting)
        return;
    // Only the low 16 bits are kept, so large values wrap instead of saturating: 40000 becomes
    // -25536 and 65541 becomes 5.
    m_SortingOrder = int16_t(uint16_t(uint32_t(v) & 0xFFFFu));
    if (GetRenderMode() == kScreenSpaceOverlay)
        GetCanvasManager().SortTopLevelCanvases();
}

void Canvas::SetSortingLayerID(int32_t id)
{
    // Layers play no part in overlay mode; the child comparison skips them there as well.
    if (GetRenderMode() == kScreenSpaceOverlay)
        return;
    if (!IsRootCanvas() && !m_OverrideSorting)
        return;
    TagManager* tags = GetTagManagerIfExists();
    // An id the tag manager does not know falls back to layer 0. The comparison below comes after
    // this, so an unknown id on a canvas already in layer 0 changes nothing.
    if (id != 0 && (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(uint32_t(id))))
        id = 0;
    if (id == m_SortingLayerID)
        return;
    m_SortingLayerID = id;
    RecomputeSortingLayerValue();
}

// ---- messages ----

void Canvas::OnTransformChanged(int changeWord)
{
    if (!IsAddedToManager())
        return;
    // Bit 0x40 repeats the search for the parent canvas. It comes before the 0x100 test, so that
    // the flag raised there reaches the new parent and not the old one.
    if (changeWord & 0x40)
        UpdateParentCanvas();
    if ((changeWord & 0x100) && m_ParentCanvas != nullptr)
        m_ParentCanvas->RaiseFlags(kCanvasRecollect);
    MarkMovedRenderers(GetGameObject().GetTransform());
    RecomputeCanvasMatrix();
    RaiseFlags(kCanvasStructureChanged);
}

void Canvas::OnCanvasHierarchyChanged()
{
    // The marking happens even when this canvas is not added to the manager; only the parent
    // search needs that.
    GetCanvasManager().MarkAllForRecollection();
    if (IsAddedToManager())
        UpdateParentCanvas();
}

// ---- life cycle ----

void Canvas::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    RaiseFlags(kCanvasStructureChanged);
    // The bits of mode select the work: 1 or 4 fits the rect to the screen again, 1, 4 or 8 looks
    // up the sorting layer again, and 16 compares fields with their applied copies.
    if ((mode & (1 | 4)) && IsAddedToManager())
    {
        UpdateCanvasRectTransform(true);
        SendToHierarchy(kOnRectTransformDimensionsChange);
    }
    if (mode & (1 | 4 | 8))
        RecomputeSortingLayerValue();
    // Fields may have been written without their setters. Each is compared with the value last
    // applied, and only a real difference has its effects carried out.
    if (mode & 16)
    {
        if (m_PlaneDistance != m_AppliedPlaneDistance)
            ApplyPlaneDistance();
        if (m_PixelPerfect != m_AppliedPixelPerfect)
        {
            m_AppliedPixelPerfect = m_PixelPerfect;
            SendToHierarchy(kOnRectTransformDimensionsChange);
        }
        if (m_OverrideSorting != m_AppliedOverrideSorting)
            ApplyOverrideSorting();
        if (m_SortingBucketNormalizedSize != m_AppliedBucketSize)
        {
            float b = m_SortingBucketNormalizedSize;
            // NaN is tested first because std::clamp would let it through; NaN gives 0 and 1.7
            // gives 1.
            b = std::isnan(b) ? 0.0f : std::clamp(b, 0.0f, 1.0f);
            m_SortingBucketNormalizedSize = b;
            // Compared again after clamping: with 1 applied and 1.7 written, the field is put back
            // to 1 and no rebuild is asked for.
            if (b != m_AppliedBucketSize)
            {
                m_AppliedBucketSize = b;
                RaiseFlags(kCanvasStructureChanged);
            }
        }
    }
}

void Canvas::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Written as a negated comparison so that NaN, which fails every comparison, is replaced too.
    if (!(m_ScaleFactor >= 0.001f))
        m_ScaleFactor = 0.001f;
    // The bucket size is a fraction of the canvas; loaded data is clamped
    // like animated data, NaN to 0.
    float& b = m_SortingBucketNormalizedSize;
    b = std::isnan(b) ? 0.0f : std::clamp(b, 0.0f, 1.0f);
    if (m_ParentCanvas != nullptr)
    {
        // The override flag may have changed without ApplyOverrideSorting, so the list this canvas
        // is in is checked against it and the canvas moved if they disagree. It is added to one
        // list and removed from the other in the same step.
        std::vector<Canvas*>& siblings = m_ParentCanvas->m_ChildCanvases;
        const bool listed = std::find(siblings.begin(), siblings.end(), this) != siblings.end();
        if (!listed && !m_OverrideSorting)
        {
            m_ParentCanvas->AddChildCanvas(*this);
            GetCanvasManager().RemoveCanvas(*this);
        }
        else if (listed && m_OverrideSorting)
        {
            m_ParentCanvas->RemoveChildCanvas(*this);
            GetCanvasManager().AddCanvas(*this);
        }
    }
    if (GetRenderMode() == kScreenSpaceOverlay)
        GetCanvasManager().SortTopLevelCanvases();
    EnsureRectTransform();
    RaiseFlags(kCanvasStructureChanged);
}

void Canvas::EnsureRectTransform()
{
    // Nothing to do without a game object or a transform, or when a rect transform is already
    // there.
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || go->GetTransform() == nullptr || go->QueryComponent<RectTransform>() != nullptr)
        return;
    // A player without the rect transform class keeps the plain one.
    const TypeRecord* rect = TypeRegistry::FindTypeByPersistentID(kRectTransformPersistentId);
    if (rect == nullptr || rect->factory == nullptr)
        return;
    // Takes the plain transform's place, pose and children.
    CreateAndAttachComponent(*go, kRectTransformPersistentId, nullptr, nullptr, nullptr);
}

void Canvas::AddToManager()
{
    // The canvas first joins the manager's list as if it were a root. The message then reaches
    // OnCanvasHierarchyChanged, whose parent search moves it to a parent's list if one is found.
    GetCanvasManager().AddCanvas(*this);
    SendToHierarchy(kOnCanvasHierarchyChanged);
    // Without a transform no message reached our own handler.
    if (GetGameObjectPtr() == nullptr || GetGameObject().GetTransform() == nullptr)
        UpdateParentCanvas();
    RecomputeCanvasMatrix();
    RaiseFlags(kCanvasStructureChanged);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RaiseFlags(kCanvasStructureChanged);
}

void Canvas::RemoveFromManager()
{
    // The parent pointer is cleared only after this call, which needs it to find the right list.
    LeaveCurrentPlace();
    SendToHierarchy(kOnCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    ReleaseRecords();
}

void Canvas::ReleaseRecords()
{
    // The order matters: drop the pending renderers, wait for the jobs that read the records, then
    // release the records.
    GetCanvasManager().RemoveDirtyRenderers(*this);
    CompleteCanvasBatchJobs(m_BatchData);
    m_Records.Release(m_BatchData.batchFence);
}

void Canvas::CleanupOnDestroy()
{
    // The same order as in ReleaseRecords, followed by the batch data the jobs wrote to; the base
    // class is cleaned up last.
    GetCanvasManager().RemoveDirtyRenderers(*this);
    CompleteCanvasBatchJobs(m_BatchData);
    m_Records.Reset(m_BatchData.batchFence);
    ReleaseBatchData(m_BatchData);
    m_Users.ReleaseAll();
    Behaviour::CleanupOnDestroy();
}

void Canvas::ReleaseBatches()
{
    ReleaseBatchData(m_BatchData);
    RaiseFlags(kCanvasStructureChanged);
}

// ---- batching ----

int32_t Canvas::GetMinimumBucketSize() const
{
    GameObject* go = GetGameObjectPtr();
    RectTransform* rect = go != nullptr ? go->QueryComponent<RectTransform>() : nullptr;
    if (rect == nullptr)
        return 120;
    // The bucket is a fraction of the rect's longer side, with a stored 0 standing for 0.1. An 800
    // by 600 canvas gives 80 at 0 and 400 at 0.5. Without a rect transform the answer is 120.
    const float s = GetRootCanvas().m_SortingBucketNormalizedSize;
    const Vector2f size = rect->GetSizeDelta();
    const float m = std::max(size.x, size.y) * (s == 0 ? 0.1f : s);
    // A size that is not finite would truncate to nothing defined.
    if (!std::isfinite(m))
        return 120;
    // 2147483520 is the largest float below 2^31; converting anything greater to int32_t would be
    // undefined.
    const int32_t truncated = int32_t(std::clamp(m, -2147483648.0f, 2147483520.0f));
    // The result is at least 1, also for zero or negative sizes.
    return truncated < 2 ? 1 : truncated;
}

float Canvas::GetGroupAlpha()
{
    return GetCanvasGroupAlphaOfCanvas(*this);
}

void Canvas::ScheduleBatchJobs()
{
    CanvasBatchInputs in;
    const float alpha = GetGroupAlpha();
    // A bare pointer into the record array: adding a record while jobs run could move the array
    // under them.
    in.records = m_Records.records.data();
    // A fully transparent group, or records without vertices or indices, passes a count of 0, so
    // the jobs have no records to go through.
    in.recordCount = alpha > 0 && m_Records.vertexTotal != 0 && m_Records.indexTotal != 0
                         ? int32_t(m_Records.records.size())
                         : 0;
    in.cullEmpty = GetRenderMode() != kWorldSpace;
    // The same default of 0.1 as in GetMinimumBucketSize; change the two together.
    const float s = GetRootCanvas().m_SortingBucketNormalizedSize;
    in.bucketScale = s == 0 ? 0.1f : s;
    in.minimumBucket = GetMinimumBucketSize();
    // Rounded to the nearest of 256 levels: 0.5 becomes 128 / 255, about 0.502.
    in.groupAlpha = float(int(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f)) / 255.0f;
    in.linearColorSpace = GetActiveColorSpace() == 1;
    in.vertexTotal = m_Records.vertexTotal;
    in.indexTotal = m_Records.indexTotal;
    ScheduleCanvasBatchJobs(m_BatchData, in);
    m_Records.flags &= uint16_t(~kCanvasRebuildBatches);
    SetBoundsDirtyUpward();
}

bool Canvas::NeedsRecollection() const
{
    // The epoch lets the manager ask for a collection without touching each canvas's flags: a
    // canvas is out of date when the number it stored at its last collection differs from the
    // current one.
    return (m_Records.flags & kCanvasRecollect) != 0 || m_CollectedEpoch != GetCanvasManager().GetRecollectEpoch();
}

void Canvas::UpdateOwnBatches()
{
    // The jobs must finish first, because both steps below may change the records they read.
    CompleteCanvasBatchJobs(m_BatchData);
    if (NeedsRecollection())
        CollectRecords();
    GetCanvasManager().SynchroniseDirtyRenderers(*this);
    // Tested last, since CollectRecords raises this flag itself.
    if (m_Records.flags & kCanvasRebuildBatches)
        ScheduleBatchJobs();
}

void Canvas::UpdateBatches()
{
    // Pre-order over the child canvases with an explicit stack, so a deep
    // nesting cannot overflow the thread's stack. Each canvas's children are
    // read after its own update, which may have re-sorted them.
    struct Frame
    {
        Canvas* canvas;
        size_t next;
    };
    // Temporary memory: these walks run every frame.
    dynamic_array<Frame> stack(kMemTempAlloc);
    stack.reserve(16);
    UpdateOwnBatches();
    stack.push_back({this, 0});
    while (!stack.empty())
    {
        Frame& top = stack.back();
        const std::vector<Canvas*>& children = top.canvas->m_ChildCanvases;
        if (top.next >= children.size())
        {
            stack.pop_back();
            continue;
        }
        // The index is advanced before the push below, which may move the stack's storage and
        // leave top dangling.
        Canvas* child = children[top.next++];
        child->UpdateOwnBatches();
        stack.push_back({child, 0});
    }
}

namespace
{
// Whether x goes before y among a canvas's children. A child does not
// override sorting (else it is top level), so its effective order is its
// parent's and would tie every time: its own stored order decides.
bool CompareChildCanvases(const Canvas* x, const Canvas* y)
{
    // Layer value comes first (outside overlay mode), then the stored order, then the place in the
    // hierarchy.
    if (x->GetRenderMode() != kScreenSpaceOverlay && x->GetSortingLayerValue() != y->GetSortingLayerValue())
        return x->GetSortingLayerValue() < y->GetSortingLayerValue();
    if (x->m_SortingOrder != y->m_SortingOrder)
        return x->m_SortingOrder < y->m_SortingOrder;
    // -1 marks a child that got no placeholder; such children go last. With equal sorting orders,
    // hierarchy orders 2, -1, 0 sort as 0, 2, -1. Two of -1 tie, and the stable sort keeps them as
    // they were.
    if (x->m_HierarchyOrder == -1)
        return false;
    return y->m_HierarchyOrder == -1 || x->m_HierarchyOrder < y->m_HierarchyOrder;
}

// Starts at t itself and, unlike the search in UpdateParentCanvas, also accepts a canvas on an
// inactive object.
Canvas* NearestCanvas(Transform* t)
{
    for (; t != nullptr; t = t->GetParent())
        if (GameObject* go = t->GetGameObjectPtr())
            if (Zazav::Component* c = go->QueryComponentExactType(TypeOf<Canvas>()))
                return static_cast<Canvas*>(c);
    return nullptr;
}
} // namespace

void Canvas::CollectRecords()
{
    CompleteCanvasBatchJobs(m_BatchData);
    m_Records.Reset(m_BatchData.batchFence);
    // -1 means no placeholder yet. VisitForCollection relies on it to give a child canvas at most
    // one per collection.
    for (Canvas* child : m_ChildCanvases)
        child->m_HierarchyOrder = -1;
    GameObject* go = GetGameObjectPtr();
    if (Transform* t = go != nullptr ? go->GetTransform() : nullptr)
    {
        int32_t placeholders = 0;
        CollectHierarchy(*t, placeholders);
    }
    // Sorting has to wait for the walk, which sets the hierarchy orders, and has to precede
    // AssignDepths, which takes the children in list order.
    if (!m_ChildCanvases.empty())
        std::stable_sort(m_ChildCanvases.begin(), m_ChildCanvases.end(), &CompareChildCanvases);
    AssignDepths();
    // The request for a collection is met, but the new records still need batches, so the other
    // flag is raised for UpdateOwnBatches.
    m_Records.flags = uint16_t((m_Records.flags & ~kCanvasRecollect) | kCanvasRebuildBatches);
    m_CollectedEpoch = GetCanvasManager().GetRecollectEpoch();
}

// Handles one node and returns whether its children should be visited. `registered` is set only
// when the node's renderer joined this canvas, so that the caller can come back to it after the
// subtree.
bool Canvas::VisitForCollection(Transform& node, int32_t& placeholders, CanvasRenderer*& registered)
{
    registered = nullptr;
    GameObject* go = node.GetGameObjectPtr();
    if (go == nullptr)
        return true;
    CanvasRenderer* renderer = go->QueryComponent<CanvasRenderer>();
    if (renderer == nullptr || !go->IsActive())
    {
        // Below another canvas no renderer is ours: once the child canvas it
        // belongs to has its placeholder (or it belongs to none of ours), the
        // subtree can add nothing, and walking it would make deep nestings
        // cost once per level.
        Zazav::Component* own = go->QueryComponentExactType(TypeOf<Canvas>());
        if (own == nullptr || own == this)
            return true;
        Canvas* k = static_cast<Canvas*>(own);
        // Climbs to the canvas directly below this one. If the chain never meets this canvas, k
        // ends at some other root and the test below fails.
        while (k->m_ParentCanvas != nullptr && k->m_ParentCanvas != this)
            k = k->m_ParentCanvas;
        // Keeps going only while that child still needs its placeholder, which is made at the
        // first active renderer found.
        return k->m_ParentCanvas == this && k->m_HierarchyOrder == -1;
    }
    Canvas* nearest = NearestCanvas(&node);
    if (nearest == this)
    {
        renderer->RegisterWithCanvas(this, false);
        registered = renderer;
        return true;
    }
    if (nearest == nullptr)
        return true;
    // Everything below belongs to the nested canvas: one placeholder stands
    // for it, at its first renderer's place.
    Canvas* k = nearest;
    while (k->m_ParentCanvas != nullptr && k->m_ParentCanvas != this)
        k = k->m_ParentCanvas;
    if (k->m_ParentCanvas == this && k->m_HierarchyOrder == -1)
    {
        AppendPlaceholder(*k);
        // Numbers the child canvases by when their first renderer is met: 0, 1, 2 and so on.
        k->m_HierarchyOrder = float(placeholders++);
    }
    return false;
}

void Canvas::CollectHierarchy(Transform& root, int32_t& placeholders)
{
    // Depth first with an explicit stack: a stored scene may nest far deeper
    // than the thread's stack would allow one call per level.
    struct Frame
    {
        Transform* node;
        int next;
        CanvasRenderer* registered;
    };
    // Temporary memory: these walks run every frame.
    dynamic_array<Frame> stack(kMemTempAlloc);
    stack.reserve(16);
    CanvasRenderer* registered = nullptr;
    // The root node may itself end the walk, for instance when it has nothing to add.
    if (!VisitForCollection(root, placeholders, registered))
        return;
    stack.push_back({&root, 0, registered});
    while (!stack.empty())
    {
        Frame& top = stack.back();
        if (top.next < top.node->GetChildCount())
        {
            Transform* child = top.node->GetChild(top.next++);
            if (child != nullptr && VisitForCollection(*child, placeholders, registered))
                stack.push_back({child, 0, registered});
            continue;
        }
        // Read before the pop, which ends the life of the entry top refers to.
        CanvasRenderer* renderer = top.registered;
        stack.pop_back();
        // A renderer with a pop instruction is registered a second time once its whole subtree is
        // done, so the pop record follows the records of its descendants.
        if (renderer != nullptr && renderer->GetHasPopInstruction() && renderer->GetGameObject().IsActive())
            renderer->RegisterWithCanvas(this, true);
    }
}

void Canvas::AppendPlaceholder(Canvas& nested)
{
    // Added before the early return below: even without a transform the placeholder must take up a
    // record index, because NumberRenderers finds it by the gap it leaves.
    CanvasRenderRecord& r = m_Records.records.emplace_back();
    r.nestedCanvas = true;
    GameObject* go = nested.GetGameObjectPtr();
    Transform* t = go != nullptr ? go->GetTransform() : nullptr;
    if (t == nullptr)
        return;
    Matrix4x4f toWorld;
    t->GetLocalToWorldMatrix(toWorld);
    // The nested canvas's matrix is its root's world-to-local, so the placeholder lands in the
    // same space as the other records.
    MultiplyMatrices3x4(nested.m_Records.canvasMatrix, toWorld, r.matrix);
    RectTransform* rect = go->QueryComponent<RectTransform>();
    const Rectf area = rect != nullptr ? rect->GetRect() : Rectf();
    const float local[6] = {area.x, area.y, 0, area.x + area.width, area.y + area.height, 0};
    std::memcpy(r.localBounds, local, sizeof local);
    r.UpdateCanvasBounds();
    // A placeholder draws nothing itself: only its edges take part in the sort.
    const float empty[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    // Replaces the bounds just computed with a box whose minimum lies above its maximum, which
    // overlaps nothing and adds nothing to a union.
    std::memcpy(r.canvasBounds, empty, sizeof empty);
}

namespace
{
// Every renderer below the sorting canvas in hierarchy order; a placeholder
// position takes the whole numbering of the next child canvas. An explicit
// stack stands in for the nesting.
void NumberRenderers(Canvas& root, int32_t& counter)
{
    // `entry` is the next row of the renderer table, `cursor` the next child canvas, and `j` the
    // record index expected next.
    struct Frame
    {
        Canvas* canvas;
        size_t entry;
        size_t cursor;
        int32_t j;
    };
    // Temporary memory: these walks run every frame.
    dynamic_array<Frame> stack(kMemTempAlloc);
    stack.reserve(16);
    stack.push_back({&root, 0, 0, 0});
    while (!stack.empty())
    {
        Frame& top = stack.back();
        const auto& table = top.canvas->m_Records.rendererTable;
        const std::vector<Canvas*>& children = top.canvas->GetChildCanvases();
        if (top.entry < table.size())
        {
            CanvasRenderSlot* slot = table[top.entry];
            // A slot whose record index is ahead of j shows that a placeholder comes before it.
            // With slots at records 0 and 2 and a child of three renderers, the first slot gets
            // depth 0, the child's get 1 to 3 and the second slot gets 4. Children are taken in
            // sorted order, so a placeholder may number a different child from the one that made
            // it.
            if (slot != nullptr && top.j < slot->recordIndex && top.cursor < children.size())
            {
                // The placeholder at j: the next child canvas numbers here.
                Canvas* child = children[top.cursor++];
                ++top.j;
                stack.push_back({child, 0, 0, 0});
                continue;
            }
            if (slot != nullptr)
                slot->absoluteDepth = counter++;
            ++top.j;
            ++top.entry;
            continue;
        }
        // Child canvases not used up by a gap, such as those after the last renderer or without a
        // placeholder, are numbered at the end.
        if (top.cursor < children.size())
        {
            Canvas* child = children[top.cursor++];
            stack.push_back({child, 0, 0, 0});
            continue;
        }
        stack.pop_back();
    }
}
} // namespace

void Canvas::AssignDepths()
{
    int32_t counter = 0;
    // Starts at the sorting canvas and from 0, not at this canvas, because depths run across the
    // whole sorted subtree; collecting one nested canvas therefore renumbers its siblings too.
    NumberRenderers(const_cast<Canvas&>(GetSortingCanvas()), counter);
}

// ---- fitting to the screen ----

namespace
{
// Two floats match when of one sign and at most 10 apart as bit patterns,
// or equal across signs (0 and -0).
bool FloatsMatch(float a, float b)
{
    // Patterns of opposite sign are far apart as integers, so such pairs match only when equal,
    // which leaves just 0 and -0.
    if ((a < 0) != (b < 0) || std::signbit(a) != std::signbit(b))
        return a == b;
    int32_t ia, ib;
    std::memcpy(&ia, &a, 4);
    std::memcpy(&ib, &b, 4);
    // Ten steps near 1 are about 0.0000012. The subtraction is done in 64 bits so that it cannot
    // overflow.
    return std::abs(int64_t(ia) - int64_t(ib)) <= 10;
}
bool Matches(const Vector2f& a, const Vector2f& b)
{
    return FloatsMatch(a.x, b.x) && FloatsMatch(a.y, b.y);
}
// Skips the setter when the values differ only by rounding, so fitting again at an unchanged size
// leaves the transform alone.
void SetIfDifferent(RectTransform& t, const Vector2f& v, const Vector2f& (RectTransform::*get)() const,
                    void (RectTransform::*set)(const Vector2f&))
{
    if (!Matches((t.*get)(), v))
        (t.*set)(v);
}
// Exact, unlike Matches: the smallest difference counts, and so does NaN, which never equals
// itself.
bool SameVector(const Vector3f& a, const Vector3f& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

void GetCanvasScreenSize(int display, float& width, float& height)
{
    // Displays past the first report the main screen's size: no display of
    // ours renders at another.
    (void)display;
    // Without a screen (a player with no shell yet) nothing is fitted.
    ScreenManager* screen = GetScreenManagerPtr();
    // A size of 0 makes UpdateCanvasRectTransform stop before it sets a size or a scale.
    width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}

// Returns what moved, in the bits UpdateCanvasRectTransform passes to MarkChanged: 1 for position,
// 2 for rotation. 0 means the canvas was already in place or cannot be placed.
int Canvas::PlaceInFrontOfCamera()
{
    if (!IsRootCanvas() || GetRenderMode() != kScreenSpaceCamera)
        return 0;
    Camera* camera = m_Camera;
    GameObject* go = GetGameObjectPtr();
    Transform* own = go != nullptr ? go->GetTransform() : nullptr;
    Transform* c = camera != nullptr && camera->GetGameObjectPtr() != nullptr ? camera->GetGameObject().GetTransform()
                                                                              : nullptr;
    // A camera below the canvas would follow it.
    if (own == nullptr || c == nullptr || c == own || c->IsChildOf(own))
        return 0;
    int bits = 0;
    const Quaternionf rotation = c->GetRotation();
    // The point m_PlaneDistance along the camera's own z axis: an unrotated camera at (0, 1, 0)
    // with distance 100 gives (0, 1, 100).
    const Vector3f p = c->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0, 0, m_PlaneDistance));
    if (!SameVector(own->GetPosition(), p))
    {
        own->SetPosition(p);
        bits |= 1;
    }
    const Quaternionf mine = own->GetRotation();
    if (!(mine.x == rotation.x && mine.y == rotation.y && mine.z == rotation.z && mine.w == rotation.w))
    {
        own->SetRotation(rotation);
        bits |= 2;
    }
    return bits;
}

void Canvas::UpdateCanvasRectTransform(bool place)
{
    // Only a root in one of the two screen modes is fitted; any other canvas keeps the rect it was
    // given.
    if (!IsRootCanvas() || (m_RenderMode != kScreenSpaceOverlay && m_RenderMode != kScreenSpaceCamera))
        return;
    GameObject* go = GetGameObjectPtr();
    RectTransform* t = go != nullptr ? go->QueryComponent<RectTransform>() : nullptr;
    if (t == nullptr)
        return;
    const float s = m_ScaleFactor;
    int change = 0;
    if (m_RenderMode == kScreenSpaceOverlay)
    {
        Vector3f local = t->GetLocalPosition();
        if (std::fabs(local.z) > 0.000001f)
        {
            local.z = 0;
            t->SetLocalPosition(local);
            change = 1;
        }
    }
    // With both anchors at the same point, the size delta set further down is the whole size of
    // the rect.
    SetIfDifferent(*t, Vector2f(0, 0), &RectTransform::GetAnchorMin, &RectTransform::SetAnchorMin);
    SetIfDifferent(*t, Vector2f(0, 0), &RectTransform::GetAnchorMax, &RectTransform::SetAnchorMax);
    SetIfDifferent(*t, Vector2f(0.5f, 0.5f), &RectTransform::GetPivot, &RectTransform::SetPivot);
    // The effective mode, which may differ from m_RenderMode: a camera canvas without a live
    // camera comes out as overlay and is fitted to the screen.
    const int32_t mode = GetRenderMode();
    float w = 0, h = 0, f = s;
    if (mode == kScreenSpaceCamera)
    {
        // Not tested for null, because GetRenderMode reports camera mode only while the root's
        // camera is alive.
        Camera* camera = m_Camera;
        float rect[4];
        camera->GetCameraTargetRect(rect);
        w = rect[2], h = rect[3];
        f = 1;
        if (!std::isnan(h) && h != 0)
        {
            // The height of the camera's view, in world units, at the canvas's plane. Orthographic
            // size 5 gives 10; a 60 degree view at distance 100 gives about 115.47. Divided by the
            // pixel height, it becomes world units per pixel: 10 / 1080 is about 0.0093.
            const float extent = camera->GetOrthographic()
                                     ? 2 * camera->GetOrthographicSize()
                                     : 2 * m_PlaneDistance * std::tan(camera->GetFov() * 0.5f * 3.14159265358979f / 180);
            f = extent / h;
        }
        // The size below is divided by the same factor, so the canvas fills the view whatever s
        // is.
        f *= s;
    }
    else
        GetCanvasScreenSize(m_TargetDisplay, w, h);
    if (w <= 0 || h <= 0)
        return;
    // A 1920 by 1080 screen with a scale factor of 2 gives a rect of 960 by 540, scaled up by 2
    // again.
    SetIfDifferent(*t, Vector2f(w / s, h / s), &RectTransform::GetSizeDelta, &RectTransform::SetSizeDelta);
    if (mode == kScreenSpaceOverlay)
    {
        // The pivot is the centre, so half the screen size puts the rect's corner at the origin,
        // with one world unit to a pixel.
        t->SetAnchoredPosition(Vector2f(w / 2, h / 2));
        const Vector3f scale(f, f, f), at(w / 2, h / 2, 0);
        if (!SameVector(t->GetLocalScale(), scale))
            change |= 8;
        const Quaternionf q = t->GetRotation();
        if (!(q.x == 0 && q.y == 0 && q.z == 0 && q.w == 1))
            change |= 2;
        if (!SameVector(t->GetPosition(), at))
            change |= 1;
        t->SetPositionAndRotation(at, Quaternionf(0, 0, 0, 1));
        Vector3f local = scale;
        if (Transform* parent = t->GetParent())
        {
            const Vector3f ps = parent->GetWorldScaleLossy();
            // Divides out the parent's scale so that the canvas ends up with world scale f: under
            // a parent scaled by 2, f = 1 is stored as 0.5. An axis where the parent's scale is 0
            // takes f itself.
            local = Vector3f(ps.x != 0 ? f / ps.x : f, ps.y != 0 ? f / ps.y : f, ps.z != 0 ? f / ps.z : f);
        }
        t->SetLocalScale(local);
    }
    else
    {
        const Vector3f scale(f, f, f);
        if (!SameVector(t->GetLocalScale(), scale))
        {
            t->SetLocalScale(scale);
            change |= 8;
        }
        // Callers that pass false get the size and scale without the canvas being moved.
        if (place)
            change |= PlaceInFrontOfCamera();
    }
    // Reports the changes gathered above in one call: 1 for position, 2 for rotation, 8 for scale.
    if (change != 0)
        t->MarkChanged(change);
}

// ---- default materials ----

namespace
{
Material* MakeDefaultMaterial(const char* shaderName, const char* materialName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    // Without a mapper, or without the named shader, the material is still made, using the error
    // shader.
    if (shader == nullptr)
        shader = GetErrorShader();
    Material* material = Material::CreateMaterial(shader, 61);
    if (material != nullptr)
        material->SetName(materialName);
    return material;
}

PPtr<Material> g_DefaultMaterial;
PPtr<Material> g_ETC1Material;
} // namespace

Material* GetDefaultCanvasMaterial()
{
    // The reference reads as null before the first call and after the material has been destroyed;
    // in both cases a new one is made.
    if (Material* m = g_DefaultMaterial)
        return m;
    Material* m = MakeDefaultMaterial("UI/Default", "Default UI Material");
    g_DefaultMaterial = PPtr<Material>(m);
    return m;
}

Material* GetETC1SupportedCanvasMaterial()
{
    if (Material* m = g_ETC1Material)
        return m;
    Material* m = MakeDefaultMaterial("UI/DefaultETC1", "ETC1 Supported UI Material");
    g_ETC1Material = PPtr<Material>(m);
    return m;
}

// ---- registration ----

namespace
{
void OnCanvasTransformChanged(Object* receiver, int, MessageData& data)
{
    // The message's data is the word of change bits that OnTransformChanged tests.
    static_cast<Canvas*>(receiver)->OnTransformChanged(int(data.data));
}

void OnCanvasHierarchyChangedMessage(Object* receiver, int, MessageData&)
{
    static_cast<Canvas*>(receiver)->OnCanvasHierarchyChanged();
}

void InitializeCanvasClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before registering: classes already present mean the callbacks were resolved earlier,
    // so they must be resolved again to take in the two added here.
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnCanvasTransformChanged>(handler, TypeOf<Canvas>(), kOnTransformChanged, TypeOf<int>());
    handler.RegisterMessageCallback(TypeOf<Canvas>(), kOnCanvasHierarchyChanged, &OnCanvasHierarchyChangedMessage,
                                    nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void Canvas::RegisterClass()
{
    RegisterObjectClass<Canvas, Behaviour>("Canvas", "UI", 223, false, false, &InitializeCanvasClass);
}
} // namespace UI
