/*
 * Turns a box's position, scale, local centre and size into world-space bounds, which the point
 * and ray tests then read. Initialize or SyncFromTransform gathers the inputs and Recompute or
 * RecomputeFromOwner derives the bounds, so a changed input reaches the tests only after one of
 * these has run. A live anchor takes precedence over the stored position and scale. Snapshots
 * carry the local centre and the bounds but not the other inputs.
 */
#include "game/simulation/collision/BoxCollisionBody.h"

#include <cstring>

#include "engine-api/Transform.h"
#include "game/network/encoding/GameBinary.h"

namespace zz::game
{

namespace
{
FixedVector3 FromEngine(const ZazavEngine::Vector3& v)
{
    return FixedVector3::FromFloats(v.x, v.y, v.z);
}
} // namespace

void BoxBodyState::Write(GameBinaryWriter& writer) const
{
    uint8_t bytes[Size];
    std::memcpy(bytes, this, Size);
    writer.WriteBytes(bytes);
}

void BoxBodyState::Read(GameBinaryReader& reader)
{
    const uint8_t* bytes = reader.ReadBuffer(Size);
    std::memcpy(this, bytes, Size);
}

void BoxCollisionBody::Initialize()
{
    // A body that follows an owner is placed relative to it by its owner's
    // set-up (SetTransform, SetShape), never by its object's transform.
    if (followOwner)
        return;
    anchor = GetComponent<FixedAnchor>();
    if (!HasAnchor())
    {
        // The pointer can be non-null while its engine object is gone, so it is dropped, and the
        // settings are filled from the transform and the editor values. With a live anchor they
        // keep what they held.
        anchor = nullptr;
        ZazavEngine::Transform* t = get_transform();
        settings.position.Set(FromEngine(t->get_position()));
        settings.scale.Set(FromEngine(t->get_lossyScale()));
        settings.centre.Set(editorCenter.x, editorCenter.y, editorCenter.z);
        settings.size.Set(editorSize.x, editorSize.y, editorSize.z);
    }
    position = settings.position.Value();
    scale = settings.scale.Value();
    state.centre = settings.centre.Value();
    size = settings.size.Value();
    if (!followOwner) Recompute();
}

FixedVector3 BoxCollisionBody::GetPosition()
{
    return HasAnchor() ? anchor->GetWorldPosition() : position;
}

FixedVector3 BoxCollisionBody::GetScale()
{
    return HasAnchor() ? anchor->GetScale() : scale;
}

void BoxCollisionBody::UpdateMinMax()
{
    FixedVector3 half = state.bounds.size * Fixed::Half;
    state.bounds.min = state.bounds.centre - half;
    state.bounds.max = state.bounds.centre + half;
}

// On one axis, position 10, local centre 1, size 3 and scale 2 give centre 12 and size 6, so
// bounds from 9 to 15.
void BoxCollisionBody::Recompute()
{
    FixedVector3 p = GetPosition(), s = GetScale();
    state.bounds.centre = p + FixedVector3::Scale(state.centre, s);
    state.bounds.size = FixedVector3::Scale(size, s);
    UpdateMinMax();
}

// Needs an owner. Here position is an offset from the owner, scaled by the owner only; the box's
// own scale affects just its size. A scaled offset of (1, 2, 3) becomes (3, 2, -1) when facing
// right and (-3, 2, 1) otherwise.
void BoxCollisionBody::RecomputeFromOwner()
{
    FixedVector3 os = owner->GetScale();
    bool facingOne = owner->GetFacingRight();
    FixedVector3 g = FixedVector3::Scale(position + state.centre, os);
    FixedVector3 l = FixedVector3::Scale(FixedVector3::Scale(size, os), scale);
    // A quarter turn about the vertical axis, by the facing.
    FixedVector3 offset = facingOne ? FixedVector3(g.z, g.y, -g.x) : FixedVector3(-g.z, g.y, g.x);
    state.bounds.centre = owner->GetPosition() + offset;
    // The quarter turn swaps the x and z lengths, the same for both facings, and the box stays
    // axis-aligned.
    state.bounds.size = FixedVector3(l.z, l.y, l.x);
    UpdateMinMax();
}

void BoxCollisionBody::SyncFromTransform()
{
    if (followOwner)
    {
        RecomputeFromOwner();
        return;
    }
    if (!HasAnchor())
    {
        ZazavEngine::Transform* t = get_transform();
        position = FromEngine(t->get_position());
        scale = FromEngine(t->get_lossyScale());
    }
    Recompute();
}

bool BoxCollisionBody::ContainsPoint(const FixedVector3& point, Fixed margin)
{
    return CollisionTests::PointInBounds(point, margin, state.bounds);
}

bool BoxCollisionBody::Raycast(const FixedVector3& o, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist)
{
    if (!CollisionTests::RayBounds(o, d, state.bounds, hit, maxDist)) return false;
    hit._colliderSystem = this;
    return true;
}

bool BoxCollisionBody::RaycastThick(const FixedVector3& o, Fixed r, const FixedVector3& d, RaycastHitF& hit,
                                    Fixed maxDist)
{
    if (!CollisionTests::RayBoundsThick(o, r, d, state.bounds, hit, maxDist)) return false;
    hit._colliderSystem = this;
    return true;
}

void BoxCollisionBody::WriteState(GameBinaryWriter& writer)
{
    // ReadSlots sets the enabled flag before it calls ReadState, so writer and reader agree on
    // whether this record is in the stream.
    if (IsEnabled()) state.Write(writer);
}

void BoxCollisionBody::ReadState(GameBinaryReader& reader)
{
    if (IsEnabled()) state.Read(reader);
}

} // namespace zz::game
