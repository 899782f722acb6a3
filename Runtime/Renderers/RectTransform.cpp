/*
 * Lays out rectangles inside their parents' rectangles and keeps the transform's local position in
 * step with them. Layout runs downwards: GetParentRectArea combines the parent's rectangle with
 * the anchors, UpdateRect stores the resulting position and rectangle, and UpdateRecursive carries
 * a changed rectangle to the children and sends the messages. The opposite path is
 * OnTransformChanged, which turns a move made from outside into a new anchored position.
 * m_RectDirty marks a stored rectangle that GetRect must recompute before returning it. An
 * animation binding at the end exposes the local z, the coordinate the anchors do not control.
 */
#include "Runtime/Renderers/RectTransform.h"

#include <cstring>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/HierarchyStorage.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Utilities/Crc32.h"

namespace UI
{
namespace
{
RectTransformHooks g_Hooks;
RectTransformPropertyBinding* g_Binding = nullptr;

// Returns null for null and for plain transforms. The recursive layout therefore stops at a plain
// Transform child, and a plain parent counts as no parent rectangle at all.
RectTransform* AsRectTransform(Transform* t)
{
    if (t == nullptr || !IsDerivedFrom(t->GetRuntimeTypeIndex(), TypeOf<RectTransform>()))
        return nullptr;
    return static_cast<RectTransform*>(t);
}

// The result is relative to the pivot: a 100 by 50 area with pivot (0.5, 0.5) gives (-50, -25,
// 100, 50). The area's own x and y drop out, so merely moving a rectangle leaves this value
// unchanged.
Rectf LocalRect(const Rectf& area, const Vector2f& pivot)
{
    return Rectf{-(area.width * pivot.x), -(area.height * pivot.y), area.width, area.height};
}

// The cast is unchecked, so the caller must pass a RectTransform. RestorePose takes the same world
// position and size back, which lets a pose survive a change of parent.
void SavePose(Transform* t, Vector3f* worldPosition, float size[2])
{
    Vector2f s;
    static_cast<RectTransform*>(t)->GetSizeAndWorldPosition(s, *worldPosition);
    size[0] = s.x;
    size[1] = s.y;
}

void RestorePose(Transform* t, const Vector3f& worldPosition, const float size[2], bool sendUpdate)
{
    static_cast<RectTransform*>(t)->SetWorldPositionAndSize(worldPosition, Vector2f(size[0], size[1]), sendUpdate);
}

const RectTransformPoseHooks kPoseHooks = {&SavePose, &RestorePose};

// The message's data field carries the change flags that OnTransformChanged tests.
void OnTransformChangedMessage(Object* receiver, int, MessageData& data)
{
    static_cast<RectTransform*>(receiver)->OnTransformChanged(int(data.data));
}

void InitializeRectTransformClass()
{
    // Data saved under the old field name m_Position is read into m_AnchoredPosition.
    RegisterFieldRename("RectTransform", "m_Position", "m_AnchoredPosition");
    MessageHandler& handler = GetMessageHandler();
    // Asked before the registration below. If the handler already had classes, its callbacks are
    // resolved again so that the one added here takes effect.
    bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnTransformChangedMessage>(handler, TypeOf<RectTransform>(), kOnTransformChanged, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
    SetRectTransformPoseHooks(&kPoseHooks);
    IAnimation* animation = GetIAnimation();
    // The null test keeps a repeated initialisation from making a second binding. Without an
    // animation module none is made.
    if (animation != nullptr && g_Binding == nullptr)
    {
        g_Binding = NewWithLabel<RectTransformPropertyBinding>(kMemAnimation);
        animation->RegisterBinding(RectTransformPropertyBinding::kClassID, RectTransformPropertyBinding::kBindingKind,
                                   g_Binding);
    }
}

void CleanupRectTransformClass()
{
    SetRectTransformPoseHooks(nullptr);
    if (g_Binding != nullptr)
    {
        // The module must not keep a binding that is about to be freed.
        if (IAnimation* animation = GetIAnimation())
            animation->UnregisterBinding(RectTransformPropertyBinding::kClassID,
                                         RectTransformPropertyBinding::kBindingKind);
        DeleteObjectWithLabel(g_Binding, kMemAnimation);
    }
    // Cleared so that a later initialisation can make a new binding and
    // GetRectTransformPropertyBinding does not return a freed one.
    g_Binding = nullptr;
}
} // namespace

RectTransformHooks& GetRectTransformHooks()
{
    return g_Hooks;
}

IMPLEMENT_OBJECT_SERIALIZE(RectTransform)

RectTransform::RectTransform(MemLabelIdentifier label, ObjectCreationMode mode)
    : Transform(label, mode), m_AnchorMin(0.5f, 0.5f), m_AnchorMax(0.5f, 0.5f), m_AnchoredPosition(0, 0),
      m_SizeDelta(100, 100), m_Pivot(0.5f, 0.5f)
{
}

RectTransform::~RectTransform() {}

void RectTransform::RegisterClass()
{
    RegisterObjectClass<RectTransform, Transform>("RectTransform", "UI", 224, false, false,
                                                  &InitializeRectTransformClass, nullptr, &CleanupRectTransformClass);
}

// Restores the constructor's defaults and marks the rectangle dirty. Layout itself waits for
// GetRect or an update.
void RectTransform::Reset()
{
    Transform::Reset();
    m_Rect = Rectf();
    m_AnchorMin = Vector2f(0.5f, 0.5f);
    m_AnchorMax = Vector2f(0.5f, 0.5f);
    m_AnchoredPosition = Vector2f(0, 0);
    m_SizeDelta = Vector2f(100, 100);
    m_Pivot = Vector2f(0.5f, 0.5f);
    m_AnchoredPositionSyncPending = false;
    m_RectDirty = true;
}

// The anchors win over the loaded x and y of the local position, since the layout pass recomputes
// both. Messages go out only if none of the bits 1, 4 and 8 is set in mode: 16 sends them, 4 stays
// silent. Driven properties are reapplied last, on top of the finished layout.
void RectTransform::AfterLoad(int mode)
{
    Transform::AfterLoad(mode);
    UpdateRecursive((mode & 0xd) == 0);
    m_AnchoredPositionSyncPending = false;
    ReapplyDrivenProperties();
}

// Only kind 1 announces the removal; driven properties are reapplied for the other kinds as well.
void RectTransform::Deactivate(int kind)
{
    if (kind == 1)
    {
        MessageData none;
        SendMessageAny(kOnRectTransformRemoved, none);
    }
    ReapplyDrivenProperties();
}

// Changes nothing without a game object, an installed hook or a sprite renderer. A renderer
// without a sprite gives a size of 1 by 1 and keeps the pivot.
void RectTransform::ResetToSprite()
{
    GameObject* go = GetGameObjectPtr();
    RectTransformSpriteInfo info;
    if (go == nullptr || g_Hooks.findSpriteRenderer == nullptr || !g_Hooks.findSpriteRenderer(*go, info))
        return;
    if (!info.hasSprite)
    {
        m_SizeDelta = Vector2f(1, 1);
    }
    else
    {
        m_SizeDelta = info.size;
        // The pivot is the place of the local origin within the bounds: a minimum of -1 and a size
        // of 4 give 0.25. A zero extent would divide by zero, so the pivot is then kept.
        if (info.boundsSize.x != 0 && info.boundsSize.y != 0)
            m_Pivot = Vector2f(-info.boundsMin.x / info.boundsSize.x, -info.boundsMin.y / info.boundsSize.y);
    }
    m_RectDirty = true;
    UpdateRecursive(true);
}

// For a parent of (-50, -50, 100, 100), anchors (0, 0) and (1, 1), size delta (-20, -20), a
// centred pivot and no offset, x is -50 + 10 = -40 and the width is 100 - 20 = 80: an inset of 10
// on each side. Where the anchors coincide, the size is the size delta alone. Without a
// RectTransform parent the parent rectangle is all zeros, which has the same effect.
Rectf RectTransform::GetParentRectArea()
{
    Rectf parent;
    // GetRect recomputes a dirty parent first, which can climb further up the hierarchy.
    if (RectTransform* p = AsRectTransform(GetParent()))
        parent = p->GetRect();
    float minX = parent.x + parent.width * m_AnchorMin.x;
    float minY = parent.y + parent.height * m_AnchorMin.y;
    return Rectf{minX + m_AnchoredPosition.x - m_SizeDelta.x * m_Pivot.x,
                 minY + m_AnchoredPosition.y - m_SizeDelta.y * m_Pivot.y,
                 parent.x + parent.width * m_AnchorMax.x - minX + m_SizeDelta.x,
                 parent.y + parent.height * m_AnchorMax.y - minY + m_SizeDelta.y};
}

// Gives the pivot's place in the parent's space. The current z is passed through because anchors
// govern x and y only.
Vector3f RectTransform::GetLocalPositionFromAnchors()
{
    EnsureStorage();
    Rectf area = GetParentRectArea();
    return Vector3f(area.x + area.width * m_Pivot.x, area.y + area.height * m_Pivot.y, GetLocalPosition().z);
}

void RectTransform::StoreLocalPositionQuietly(const Vector3f& v)
{
    // The anchors moved the transform: its own change handler must not take
    // the move back into the anchored position, so no position message is
    // left pending; UpdateRecursive announces the change with its own flags.
    EnsureStorage();
    HierarchyStorage* s = GetStorage();
    uint32_t node = GetNodeIndex();
    // Flags already pending are kept and those added by the store are dropped, so an earlier
    // unsent change is not lost.
    auto saved = s->pendingMessageFlags[node];
    SetLocalPositionDeferred(v);
    s->pendingMessageFlags[node] = saved;
    // Keeps the member in step with the value in the hierarchy storage.
    m_LocalPosition = v;
}

// Sends no messages itself; the returned bits let UpdateRecursive decide what to announce.
int RectTransform::UpdateRect()
{
    EnsureStorage();
    Rectf area = GetParentRectArea();
    int result = 0;
    Vector3f position(area.x + area.width * m_Pivot.x, area.y + area.height * m_Pivot.y, GetLocalPosition().z);
    if (!(position == GetLocalPosition()))
    {
        StoreLocalPositionQuietly(position);
        result |= kRectPositionChanged;
    }
    Rectf rect = LocalRect(area, m_Pivot);
    // The comparison includes x and y, so a new pivot counts as a size change too: at width 100,
    // moving the pivot from 0.5 to 0 shifts x from -50 to 0.
    if (rect != m_Rect)
    {
        m_Rect = rect;
        result |= kRectSizeChanged;
    }
    m_RectDirty = false;
    return result;
}

void RectTransform::UpdateRecursive(bool sendMessages)
{
    int result = UpdateRect();
    // kChangedFromLoad marks the move as the layout's own, and OnTransformChanged ignores moves
    // that carry it.
    if ((result & kRectPositionChanged) && sendMessages)
        MarkChanged(kPositionChanged | kChangedFromLoad);
    // Children depend on this rectangle, not on where it sits, so a pure move needs no new layout
    // below.
    if ((result & kRectSizeChanged) == 0)
        return;
    for (int i = 0; i < GetChildCount(); ++i)
        if (RectTransform* child = AsRectTransform(GetChild(i)))
            child->UpdateRecursive(sendMessages);
    // Sent after the children are done, so a receiver finds the subtree already laid out.
    if (sendMessages)
    {
        MessageData none;
        SendMessageAny(kOnRectTransformDimensionsChange, none);
    }
}

// Takes the rectangle as given instead of deriving it from the anchors, and leaves this
// transform's local position alone. The children still compute theirs from the new rectangle.
void RectTransform::UpdateRecursive(const Rectf& rect, bool sendMessages)
{
    m_RectDirty = false;
    if (rect == m_Rect)
        return;
    m_Rect = rect;
    for (int i = 0; i < GetChildCount(); ++i)
        if (RectTransform* child = AsRectTransform(GetChild(i)))
            child->UpdateRecursive(sendMessages);
    if (sendMessages)
    {
        MessageData none;
        SendMessageAny(kOnRectTransformDimensionsChange, none);
    }
}

const Rectf& RectTransform::GetRect()
{
    if (m_RectDirty)
        UpdateRect();
    return m_Rect;
}

// The size is in local units, without scale, and the position is the pivot's. GetRect comes first
// because a dirty rectangle may also move the transform.
void RectTransform::GetSizeAndWorldPosition(Vector2f& size, Vector3f& worldPosition)
{
    const Rectf& r = GetRect();
    size = Vector2f(r.width, r.height);
    worldPosition = GetPosition();
}

void RectTransform::SetWorldPositionAndSize(const Vector3f& worldPosition, const Vector2f& size, bool sendMessages)
{
    // The size under the current parent: after a reparent the stored rect
    // still holds the old parent's layout.
    Rectf current = GetParentRectArea();
    // The difference goes into the size delta, so the anchors stay as they are: a width of 100
    // that should be 150 adds 50.
    m_SizeDelta += Vector2f(size.x - current.width, size.y - current.height);
    // Applies the new size first, because the position read below must already be that of the new
    // layout.
    UpdateRect();

    Matrix4x4f worldToLocal;
    if (Transform* parent = GetParent())
        parent->GetWorldToLocalMatrix(worldToLocal);
    else
        GetWorldToLocalMatrix(worldToLocal);
    // The anchored position is measured in the parent's space, so the world offset is converted
    // before it is added. Being a difference of two points, it is converted as a vector.
    Vector3f delta = worldToLocal.MultiplyVector3(worldPosition - GetPosition());
    m_AnchoredPosition += Vector2f(delta.x, delta.y);
    UpdateRecursive(sendMessages);
}

void RectTransform::ReapplyDrivenProperties()
{
    if (g_Hooks.reapplyDrivenProperties != nullptr)
        g_Hooks.reapplyDrivenProperties(*this);
}

void RectTransform::OnTransformChanged(int flags)
{
    // Under a new parent the anchors are kept and the position is derived from them again.
    if (flags & kParentChanged)
    {
        UpdateRecursive(true);
        return;
    }
    // Goes on only for a plain move. Moves from the layout itself carry kChangedFromLoad and must
    // not feed back into the anchored position.
    if ((flags & (kPositionChanged | kChangedFromLoad | kSiblingOrderChanged)) != kPositionChanged)
        return;
    if (m_AnchoredPositionSyncPending)
    {
        StoreLocalPositionQuietly(GetLocalPositionFromAnchors());
        m_AnchoredPositionSyncPending = false;
    }
    Vector3f local = GetLocalPosition();
    Vector3f anchored = GetLocalPositionFromAnchors();
    // If the anchors give x = 10 and the transform was moved to 30, the anchored position grows by
    // 20 and both agree again. The size is unaffected, so the rectangle need not be marked dirty.
    m_AnchoredPosition += Vector2f(local.x - anchored.x, local.y - anchored.y);
}

// Field must be one of this object's layout members, as the layout pass reads them directly.
// Setting an equal value returns early and causes neither layout nor messages.
void RectTransform::SetLayoutField(Vector2f& field, const Vector2f& v)
{
    if (field == v)
        return;
    field = v;
    m_RectDirty = true;
    UpdateRecursive(true);
}

// Like the other setters, it does not limit the value: anchors outside 0 to 1 refer to points
// outside the parent's rectangle.
void RectTransform::SetAnchorMin(const Vector2f& v)
{
    SetLayoutField(m_AnchorMin, v);
}
void RectTransform::SetAnchorMax(const Vector2f& v)
{
    SetLayoutField(m_AnchorMax, v);
}
void RectTransform::SetAnchoredPosition(const Vector2f& v)
{
    SetLayoutField(m_AnchoredPosition, v);
}
void RectTransform::SetSizeDelta(const Vector2f& v)
{
    SetLayoutField(m_SizeDelta, v);
}
void RectTransform::SetPivot(const Vector2f& v)
{
    SetLayoutField(m_Pivot, v);
}
} // namespace UI

// ---- animation binding ----

namespace
{
const char kLocalPositionZ[] = "m_LocalPosition.z";

// The pointer must really come from an Object, as the first cast cannot be checked. For null or
// another type the result is null, which GetFloatValue answers with 0 and SetFloatValue ignores.
UI::RectTransform* BoundRectTransform(void* target)
{
    Object* o = static_cast<Object*>(target);
    if (o == nullptr || !IsDerivedFrom(o->GetRuntimeTypeIndex(), TypeOf<UI::RectTransform>()))
        return nullptr;
    return static_cast<UI::RectTransform*>(o);
}
} // namespace

// Computed once, on the first call. The length leaves out the terminating zero, so the hash covers
// just the characters. GenerateBinding writes this value and BindValue recognises it.
uint32_t RectTransformPropertyBinding::LocalPositionZHash()
{
    static const uint32_t hash = ComputeCRC32(kLocalPositionZ, sizeof(kLocalPositionZ) - 1);
    return hash;
}

float RectTransformPropertyBinding::GetFloatValue(const BoundCurve& bind) const
{
    UI::RectTransform* t = BoundRectTransform(bind.targetObject);
    return t != nullptr ? t->GetLocalPosition().z : 0.0f;
}

void RectTransformPropertyBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    UI::RectTransform* t = BoundRectTransform(bind.targetObject);
    if (t == nullptr)
        return;
    Vector3f p = t->GetLocalPosition();
    // An unchanged value skips the whole layout pass, which matters for curves evaluated
    // repeatedly.
    if (p.z == value)
        return;
    t->SetLocalPosition(Vector3f(p.x, p.y, value));
    // Mode 16 has none of the silent bits set, so changes are announced. The pass derives x and y
    // from the anchors again and keeps the z just set.
    t->AfterLoad(16);
}

// Accepts the one float attribute and refuses object reference curves and null names. On refusal
// outBinding is left untouched.
bool RectTransformPropertyBinding::GenerateBinding(const char* attribute, bool pptrCurve,
                                                   GenericBinding& outBinding) const
{
    if (pptrCurve || attribute == nullptr || std::strcmp(attribute, kLocalPositionZ) != 0)
        return false;
    outBinding.attribute = LocalPositionZHash();
    return true;
}

// Returns -1 for an unknown attribute and leaves outIndex as it was. The index is 0 because there
// is a single property, and the target is not consulted.
int32_t RectTransformPropertyBinding::BindValue(void*, const GenericBinding& binding, uint32_t& outIndex) const
{
    if (binding.attribute != LocalPositionZHash())
        return -1;
    outIndex = 0;
    return kFloatValueType;
}

const char* RectTransformPropertyBinding::SerializedPropertyPathToCurveAttribute(void*, const char* path) const
{
    // Every other name maps to the one property; that one maps to nothing.
    if (path != nullptr && std::strcmp(path, kLocalPositionZ) == 0)
        return "";
    return kLocalPositionZ;
}

const char* RectTransformPropertyBinding::CurveAttributeToSerializedPath(void*, const GenericBinding&) const
{
    return kLocalPositionZ;
}

// Null before class initialisation, after cleanup, and when no animation module was present.
const RectTransformPropertyBinding* GetRectTransformPropertyBinding()
{
    return UI::g_Binding;
}

void RegisterRectTransformClass()
{
    UI::RectTransform::RegisterClass();
}
