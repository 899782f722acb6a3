/*
 * Keeps one off-mesh connection in step with two transforms. Rebuild drops the old connection,
 * asks the navigation manager for a new one and caches the ends and radius that HasEndpointMoved
 * later compares against. Loading rebuilds at once, while registering only sets the mark that
 * Update acts on. A connection reference of 0 and a negative manager index mean that there is
 * none.
 */
#include "Runtime/Navigation/OffMeshLink.h"

#include <cmath>

#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
bool Finite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float SqrDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}
} // namespace

Transform* ResolveOffMeshLinkEnd(const PPtr<Transform>& end)
{
    Object* o = PPtr<Transform>::Dereference(end.GetInstanceID());
    return o != nullptr && o->Is<Transform>() ? static_cast<Transform*>(o) : nullptr;
}

OffMeshLink::OffMeshLink(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_AreaIndex(0), m_CostOverride(-1.0f), m_BiDirectional(true), m_Activated(true),
      m_AutoUpdatePositions(false), m_CachedStart(INFINITY, INFINITY, INFINITY),
      m_CachedEnd(INFINITY, INFINITY, INFINITY)
{
}

void OffMeshLink::RegisterClass()
{
    RegisterObjectClass<OffMeshLink, Behaviour>("OffMeshLink", "", 191, false);
}

IMPLEMENT_OBJECT_SERIALIZE(OffMeshLink)

void OffMeshLink::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    Rebuild();
}

void OffMeshLink::AddToManager()
{
    NavMeshManager* manager = GetNavMeshManagerPtr();
    // A link that already has an index is left alone, so repeated calls do not register it twice.
    if (manager == nullptr || m_ManagerIndex >= 0)
        return;
    manager->RegisterOffMeshLink(*this, m_ManagerIndex);
    m_RebuildMark = 1;
}

void OffMeshLink::RemoveFromManager()
{
    RemoveFromManagerImpl();
}

void OffMeshLink::RemoveFromManagerImpl()
{
    RemoveConnection();
    if (NavMeshManager* manager = GetNavMeshManagerPtr(); manager != nullptr && m_ManagerIndex >= 0)
        manager->UnregisterOffMeshLink(m_ManagerIndex);
    // Cleared even without a manager, so that a later AddToManager is not turned away by an old
    // index.
    m_ManagerIndex = -1;
}

void OffMeshLink::RemoveConnection()
{
    if (m_ConnectionRef == 0)
        return;
    if (NavMeshManager* manager = GetNavMeshManagerPtr())
        manager->RemoveLinkConnection(m_ConnectionRef);
    // Forgotten even if no manager was there to remove it, so a stale reference is not used again.
    m_ConnectionRef = 0;
}

void OffMeshLink::Rebuild()
{
    GameObject* go = GetGameObjectPtr();
    // Returning here leaves both the mark and the present connection as they are, so a marked link
    // is still due once it is active and enabled.
    if (go == nullptr || !go->IsActive() || !GetEnabled())
        return;
    // Done before the ends and area are checked: a link whose end has vanished or whose area is
    // unusable finishes without a connection.
    RemoveConnection();
    Transform* start = ResolveOffMeshLinkEnd(m_Start);
    Transform* end = ResolveOffMeshLinkEnd(m_End);
    NavMeshManager* manager = GetNavMeshManagerPtr();
    // 1 << area is undefined from 32 on: such an area joins nothing.
    if (start != nullptr && end != nullptr && m_AreaIndex != 1 && (m_AreaIndex & 0xFFu) < 32 && manager != nullptr)
    {
        // Area 1, named Not Walkable in the project settings, does not get this far.
        const Vector3f a = start->GetPosition(), b = end->GetPosition();
        uint64_t ref = 0;
        if (Finite(a) && Finite(b))
        {
            const float s[3] = {a.x, a.y, a.z}, e[3] = {b.x, b.y, b.z};
            ref = manager->AddLinkConnection(s, e, uint32_t(GetInstanceID()), m_BiDirectional,
                                             int(m_AreaIndex & 0xFFu));
        }
        if (ref != 0)
        {
            m_ConnectionRef = ref;
            // A NaN override is replaced by -1, the value the constructor also starts with.
            manager->SetLinkConnectionCost(ref, std::isnan(m_CostOverride) ? -1.0f : m_CostOverride);
            manager->SetLinkConnectionActive(ref, m_Activated);
            float cs[3], ce[3], radius = m_CachedRadius;
            // The ends are read back from the connection, so later movement is measured from what
            // it holds and not from what was asked for.
            if (manager->GetLinkConnectionEnds(ref, cs, ce, &radius))
            {
                m_CachedStart = Vector3f(cs[0], cs[1], cs[2]);
                m_CachedEnd = Vector3f(ce[0], ce[1], ce[2]);
                m_CachedRadius = radius;
            }
        }
        else
        {
            // Remembering the failed positions keeps Update from retrying until an end moves.
            // Non-finite ones compare as moved and are tried again.
            m_CachedStart = a;
            m_CachedEnd = b;
        }
    }
    // Cleared even when nothing was built, or Update would rebuild on each call.
    m_RebuildMark = 0;
}

bool OffMeshLink::HasEndpointMoved() const
{
    Transform* start = ResolveOffMeshLinkEnd(m_Start);
    Transform* end = ResolveOffMeshLinkEnd(m_End);
    // A missing end does not count as movement, so the connection stays until a rebuild is marked.
    if (start == nullptr || end == nullptr)
        return false;
    // "Not within" so that a never built (infinite) cache counts as moved.
    const float r2 = m_CachedRadius * m_CachedRadius;
    // With a radius of 0.5 the limit is 0.25: a shift of 0.4 (0.16) keeps the connection, one of
    // 0.6 (0.36) rebuilds it.
    if (!(SqrDistance(start->GetPosition(), m_CachedStart) <= r2))
        return true;
    return !(SqrDistance(end->GetPosition(), m_CachedEnd) <= r2);
}

void OffMeshLink::Update()
{
    // The mark works regardless of m_AutoUpdatePositions; movement counts only when that is set.
    if (m_RebuildMark != 0 || (m_AutoUpdatePositions && HasEndpointMoved()))
        Rebuild();
}
