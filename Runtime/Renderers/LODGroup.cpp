/*
 * Keeps a component's list of detail levels in step with the LOD manager and with the scene nodes
 * of the renderers those levels name. Loading and enabling first undo the old claim in
 * UnregisterFromManager, then let RegisterWithManager resolve the renderers again; deactivation
 * and destruction only undo it. In between, transform changes reach the manager as a new position
 * or a rebuilt record. m_ManagerIndex carries the state: -1 is unregistered, 0 is renderers
 * claimed without a manager record, and a positive value is the record's index.
 */
#include "Runtime/Renderers/LODGroup.h"

#include <cmath>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
// The level record of class version 1.
struct LODStruct50
{
    static constexpr bool kAcceptAnyStoredTypeName = true;
    float screenRelativeHeight = 0;
    int32_t fadeMode = 0;
    float fadeTransitionWidth = 0;
    dynamic_array<LODRenderer> renderers{kMemDynamicArray};

    static const char* GetTypeString() { return "LODStruct50"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(screenRelativeHeight, "screenRelativeHeight");
        transfer.Transfer(fadeMode, "fadeMode");
        transfer.Transfer(fadeTransitionWidth, "fadeTransitionWidth");
        transfer.Transfer(renderers, "renderers");
    }
};

SceneNode* SceneNodeOf(const Renderer& r)
{
    RendererScene* scene = GetRendererScene();
    if (scene == nullptr || r.GetSceneHandle() < 0 || r.GetSceneHandle() >= scene->GetNodeCount())
        return nullptr;
    return &scene->GetNode(r.GetSceneHandle());
}

// The type is checked before the cast, so a missing object or one of another type gives null and
// callers skip that entry.
Renderer* ResolveRenderer(const PPtr<Renderer>& reference)
{
    Object* o = DereferenceInstanceID(reference.GetInstanceID());
    return o != nullptr && o->Is<Renderer>() ? static_cast<Renderer*>(o) : nullptr;
}
} // namespace

LODGroup::LODGroup(MemLabelIdentifier label, ObjectCreationMode mode) : Zazav::Component(label, mode) {}

LODGroup::~LODGroup() = default;

template <class TransferFunction>
void LODGroup::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_LocalReferencePoint, "m_LocalReferencePoint");
    transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_FadeMode, "m_FadeMode");
    transfer.Transfer(m_AnimateCrossFading, "m_AnimateCrossFading");
    transfer.Align();
    bool converted = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        // Version 1 kept a fade mode in each level, so its levels are read through LODStruct50 and
        // copied over without it.
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            dynamic_array<LODStruct50> old(kMemTempAlloc);
            transfer.Transfer(old, "m_LODs");
            m_LODs.clear();
            for (size_t i = 0; i < old.size(); ++i)
            {
                LOD level;
                level.screenRelativeHeight = old[i].screenRelativeHeight;
                level.fadeTransitionWidth = old[i].fadeTransitionWidth;
                level.renderers = old[i].renderers;
                m_LODs.push_back(level);
            }
            // The first level's mode stands for the whole group, with 1 and 2 exchanged. Any other
            // value, or an empty list, leaves m_FadeMode as it was read above.
            if (!old.empty())
            {
                if (old[0].fadeMode == 1)
                    m_FadeMode = 2;
                else if (old[0].fadeMode == 2)
                    m_FadeMode = 1;
            }
            converted = true;
        }
    }
    if (!converted)
        transfer.Transfer(m_LODs, "m_LODs");
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Align();
}

IMPLEMENT_OBJECT_SERIALIZE(LODGroup)

void LODGroup::Reset()
{
    Zazav::Component::Reset();
    m_LocalReferencePoint = Vector3f(0, 0, 0);
    m_Size = 1;
    m_LODs.clear();
}

// Appends to the list without clearing it. At a world size of 1 these heights end their levels at
// scaled distances of about 1.67, 3.33 and 10.
void LODGroup::SmartReset()
{
    for (float h : {0.6f, 0.3f, 0.1f})
    {
        LOD level;
        level.screenRelativeHeight = h;
        m_LODs.push_back(level);
    }
}

void LODGroup::CheckConsistency()
{
    Zazav::Component::CheckConsistency();
    // The manager's level masks are eight bits wide, one bit a level, so further levels could not
    // be represented.
    if (m_LODs.size() > kMaximumLODLevels)
        m_LODs.resize_initialized(kMaximumLODLevels, LOD());
}

void LODGroup::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    // Loading can replace m_LODs on a registered group. The old claim is released through
    // m_RegisteredRenderers, which does not depend on the new list.
    UnregisterFromManager();
    if (IsActiveInHierarchy())
        RegisterWithManager();
}

void LODGroup::Deactivate(int)
{
    UnregisterFromManager();
}

void LODGroup::CleanupOnDestroy()
{
    UnregisterFromManager();
    Zazav::Component::CleanupOnDestroy();
}

// An active group registers even when disabled: it then claims its renderers with group index 0
// and takes no manager record. The flag is set first because RegisterWithManager reads it.
void LODGroup::SetEnabled(bool enabled)
{
    if (enabled == m_Enabled)
        return;
    m_Enabled = enabled;
    UnregisterFromManager();
    if (IsActiveInHierarchy())
        RegisterWithManager();
}

// The size grows with the largest absolute axis scale, so mirroring does not make it negative:
// size 2 under scale (1, -3, 2) becomes 6. Without a transform the local values are used
// unchanged.
void LODGroup::ComputeWorld(Vector3f& point, float& size) const
{
    Transform* t = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    if (t == nullptr)
    {
        point = m_LocalReferencePoint;
        size = m_Size;
        return;
    }
    point = t->TransformPoint(m_LocalReferencePoint);
    Vector3f s = t->GetWorldScaleLossy();
    float largest = std::fabs(s.x);
    if (std::fabs(s.y) > largest)
        largest = std::fabs(s.y);
    if (std::fabs(s.z) > largest)
        largest = std::fabs(s.z);
    size = m_Size * largest;
}

LODGroupDescription LODGroup::MakeDescription() const
{
    LODGroupDescription d;
    d.levelCount = int(m_LODs.size() < kMaximumLODLevels ? m_LODs.size() : size_t(kMaximumLODLevels));
    for (int i = 0; i < d.levelCount; ++i)
    {
        d.screenRelativeHeights[i] = m_LODs[size_t(i)].screenRelativeHeight;
        d.fadeTransitionWidths[i] = m_LODs[size_t(i)].fadeTransitionWidth;
    }
    d.fadeMode = m_FadeMode;
    d.animateCrossFading = m_AnimateCrossFading;
    if (d.levelCount > 0)
    {
        const LOD& last = m_LODs[size_t(d.levelCount - 1)];
        // A last level made of one billboard renderer makes fade mode 2 begin cross-fading one
        // level earlier; UpdateGroup reads the flag.
        if (last.renderers.size() == 1)
            if (Renderer* r = ResolveRenderer(last.renderers[0].renderer))
                d.billboardTail = r->GetRendererType() == kRendererBillboard;
    }
    d.instanceID = GetInstanceID();
    return d;
}

// Expects an unregistered group, since nothing here checks m_ManagerIndex and a second call would
// add a second record.
void LODGroup::RegisterWithManager()
{
    LODGroupManager* manager = GetLODGroupManager();
    if (m_Enabled && manager != nullptr)
    {
        Vector3f point;
        float size;
        ComputeWorld(point, size);
        m_ManagerIndex = manager->AddGroup(this, MakeDescription(), point, size);
    }
    else
        m_ManagerIndex = 0;
    for (size_t i = 0; i < m_LODs.size() && i < kMaximumLODLevels; ++i)
    {
        const dynamic_array<LODRenderer>& renderers = m_LODs[i].renderers;
        for (size_t k = 0; k < renderers.size(); ++k)
        {
            Renderer* r = ResolveRenderer(renderers[k].renderer);
            if (r == nullptr)
                continue;
            // The first group to register a renderer keeps it; a later group only logs the clash.
            // A renderer listed in several levels of one group gathers a bit for each, so levels 0
            // and 2 give the mask 5.
            LODGroup* owner = r->GetLODGroup();
            if (owner == nullptr)
            {
                r->SetLODGroup(this);
                if (SceneNode* node = SceneNodeOf(*r))
                {
                    node->lodManagerIndex = 0;
                    node->lodGroupIndex = uint16_t(m_ManagerIndex);
                    node->lodMask = 1u << i;
                }
                m_RegisteredRenderers.push_back(r);
            }
            else if (owner != this)
                LogWarningObjectF(r->GetInstanceID(), "Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                  r->GetName(), GetName(), owner->GetName());
            else if (SceneNode* node = SceneNodeOf(*r))
                node->lodMask |= 1u << i;
        }
    }
}

// Returns at once for -1, so repeated calls are harmless. Index 0 still has renderers to release
// but no record to remove.
void LODGroup::UnregisterFromManager()
{
    if (m_ManagerIndex == -1)
        return;
    for (Renderer* r : m_RegisteredRenderers)
    {
        r->SetLODGroup(nullptr);
        if (SceneNode* node = SceneNodeOf(*r))
        {
            node->lodManagerIndex = 0;
            node->lodGroupIndex = 0;
            node->lodMask = 0;
        }
    }
    m_RegisteredRenderers.clear();
    if (m_ManagerIndex != 0)
        if (LODGroupManager* manager = GetLODGroupManager())
            manager->RemoveGroup(m_ManagerIndex);
    m_ManagerIndex = -1;
}

void LODGroup::OnTransformChanged(int changeFlags)
{
    LODGroupManager* manager = GetLODGroupManager();
    if (m_ManagerIndex <= 0 || manager == nullptr)
        return;
    Vector3f point;
    float size;
    ComputeWorld(point, size);
    // The thresholds derive from the world size, so a scale change rebuilds the record, while
    // other changes need only the new reference point.
    if (changeFlags & kScaleChanged)
        manager->UpdateGroup(m_ManagerIndex, this, MakeDescription(), point, size);
    else
        manager->SetGroupPosition(m_ManagerIndex, point);
}

// Drops the raw pointer so that later unregistering or renumbering does not touch this renderer.
// The last entry fills the gap, so order is not kept, and the renderer's own group pointer and
// scene node stay as they are.
void LODGroup::RemoveRenderer(Renderer& renderer)
{
    for (size_t i = 0; i < m_RegisteredRenderers.size(); ++i)
        if (m_RegisteredRenderers[i] == &renderer)
        {
            m_RegisteredRenderers[i] = m_RegisteredRenderers.back();
            m_RegisteredRenderers.pop_back();
            return;
        }
}

// The mask comes from the level lists by instance ID, not from the claimed renderers, so it is
// filled even when the group has no record and the returned index is 0.
int LODGroup::GetRendererLODMask(const Renderer& renderer, uint32_t& mask) const
{
    mask = 0;
    int32_t id = renderer.GetInstanceID();
    for (size_t i = 0; i < m_LODs.size() && i < kMaximumLODLevels; ++i)
        for (const LODRenderer& entry : m_LODs[i].renderers)
            if (entry.renderer.GetInstanceID() == id)
                mask |= 1u << i;
    return m_ManagerIndex > 0 ? m_ManagerIndex : 0;
}

// RemoveGroup calls this when the group's record moves to another slot. The claimed nodes must
// follow, or they would look up another group's selection; their level masks stay valid.
void LODGroup::SetManagerIndex(int index)
{
    m_ManagerIndex = index;
    for (Renderer* r : m_RegisteredRenderers)
        if (SceneNode* node = SceneNodeOf(*r))
        {
            node->lodManagerIndex = 0;
            node->lodGroupIndex = uint16_t(index);
        }
}

// Carries each renderer's box through world space into the group's space and merges the results.
// When no renderer contributes, the default-constructed box comes back.
MinMaxAABB LODGroup::CalculateLocalBounds()
{
    MinMaxAABB result;
    Transform* t = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetTransform() : nullptr;
    Matrix4x4f worldToLocal = Matrix4x4f::identity;
    if (t != nullptr)
        t->GetWorldToLocalMatrix(worldToLocal);
    for (const LOD& level : m_LODs)
        for (const LODRenderer& entry : level.renderers)
        {
            Renderer* r = ResolveRenderer(entry.renderer);
            if (r == nullptr || r->GetGameObjectPtr() == nullptr)
                continue;
            const TransformInfo& info = r->GetTransformInfo();
            AABB local;
            if (!GetRendererLocalBoundsForLOD(*r, local))
                continue;
            // One infinite or NaN corner would spoil the merged box for the whole group, so such a
            // renderer is left out.
            Vector3f mn = local.GetMin(), mx = local.GetMax();
            if (!std::isfinite(mn.x) || !std::isfinite(mn.y) || !std::isfinite(mn.z) || !std::isfinite(mx.x) ||
                !std::isfinite(mx.y) || !std::isfinite(mx.z))
                continue;
            Matrix4x4f m;
            MultiplyMatrices4x4(worldToLocal, info.worldMatrix, m);
            AABB box = TransformAABB(local, m);
            result.Encapsulate(box.GetMin());
            result.Encapsulate(box.GetMax());
        }
    return result;
}

namespace
{
void OnGroupTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<LODGroup*>(receiver)->OnTransformChanged(int(data.data));
}

void InitializeLODGroupClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before registering: if the handler already counted classes, its callbacks are resolved
    // again once the new one is added.
    bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnGroupTransformChanged>(handler, TypeOf<LODGroup>(), kOnTransformChanged, TypeOf<int>());
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void LODGroup::RegisterClass()
{
    RegisterObjectClass<LODGroup, Zazav::Component>("LODGroup", "", 205, false, false, &InitializeLODGroupClass);
}
