/*
 * Places a scene point by importing its authored raw values once and caching the local position
 * plus the parent's world position. Reading a parent computes it only if it was never imported.
 * After a parent moves, refresh the chain from the root down, or children add a stale base.
 */
#include "game/scene/FixedAnchor.h"

#include "game/flow/GameDebug.h"

namespace zz::game
{

FixedAnchor* FixedAnchor::LiveParent() const
{
    return ZazavEngine::Object::op_Implicit(parent) ? parent : nullptr;
}

void FixedAnchor::Import()
{
    // Once imported, later edits of the authored fields have no effect: Refresh stops here too and
    // just repeats the sum.
    if (imported)
        return;
    localPosition = FixedVector3::FromRaw(authoredPosition.x, authoredPosition.y, authoredPosition.z);
    scale = FixedVector3::FromRaw(authoredScale.x, authoredScale.y, authoredScale.z);
    imported = true;
}

void FixedAnchor::Recompute()
{
    Import();
    FixedAnchor* p = LiveParent();
    if (p == nullptr)
    {
        worldPosition = localPosition;
        return;
    }
    FixedVector3 base = p->GetWorldPosition();
    worldPosition = FixedVector3(Fixed::Add(base.x, localPosition.x), Fixed::Add(base.y, localPosition.y),
                                 Fixed::Add(base.z, localPosition.z));
}

FixedVector3 FixedAnchor::GetWorldPosition()
{
    if (!imported)
        Recompute();
    return worldPosition;
}

void FixedAnchor::SetWorldPosition(const FixedVector3& p)
{
    if (LiveParent() != nullptr)
    {
        GameDebug::LogWarning("FixedAnchor: the world position of an anchor with a parent cannot be set");
        return;
    }
    localPosition = p;
    Recompute();
}

void FixedAnchor::SetLocalPosition(const FixedVector3& p)
{
    localPosition = p;
    Recompute();
}

void FixedAnchor::Refresh()
{
    Import();
    Recompute();
}

} // namespace zz::game
