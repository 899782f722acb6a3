/*
 * Passes the unit link's calls on to one bound collision body. Without a body the id reads as -1,
 * while state, side, layer and enable calls raise the null error through Body().
 */
#include "game/simulation/collision/UnitBodyLink.h"

#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/collision/CollisionBody.h"

namespace zz::game
{

CollisionBody& CollisionBodyLink::Body() const
{
    if (body_ == nullptr) throw NullReferenceError("CollisionBodyLink: no body");
    return *body_;
}

int16_t CollisionBodyLink::get_SimId() const
{
    return body_ != nullptr ? body_->get_SimId() : int16_t{-1};
}

void CollisionBodyLink::WriteState(GameBinaryWriter& writer)
{
    Body().WriteState(writer);
}

void CollisionBodyLink::ReadState(GameBinaryReader& reader)
{
    Body().ReadState(reader);
}

void CollisionBodyLink::SetValue(int32_t value)
{
    Body().SetSide(value);
}

// The range is checked before the cast, so no value outside the enum's layers reaches the body,
// and a bad layer raises the index error even when no body is bound.
void CollisionBodyLink::SetLayer(int32_t layer)
{
    if (layer < 0 || layer >= CollisionBody::CollisionLayerCount)
        throw IndexOutOfRangeError("CollisionBodyLink: layer outside the collision layers");
    Body().SetLayer(static_cast<CollisionLayer>(layer));
}

void CollisionBodyLink::SetEnabled(bool enabled)
{
    Body().set_enabled(enabled);
}

bool CollisionBodyLink::IsAlive() const
{
    return CollisionBody::IsLive(body_);
}

void CollisionWorldLink::Install()
{
    // Static storage keeps the registered pointer valid until the program ends.
    static CollisionWorldLink s_World;
    UnitBehaviourLink::SetCollisionWorld(&s_World);
}

} // namespace zz::game
