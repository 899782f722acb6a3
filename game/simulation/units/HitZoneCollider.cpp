#include "game/simulation/units/HitZoneCollider.h"

#include <cstring>

#include "game/simulation/units/Unit.h"
#include "game/simulation/units/UnitCompanions.h"

namespace zz::game
{

HitZoneCollider::HitZoneCollider()
{
    layer = static_cast<CollisionLayer>(kZoneLayer);
    sideFilter = OtherSides;
    SetTransform(FixedVector3::Zero(), FixedVector3::FromRaw(100, 100, 100));
}

void HitZoneCollider::Shape(const FixedVector3& centre, const FixedVector3& size)
{
    SetShape(centre, size);
}

void HitZoneCollider::ZoneLink::SetEnabled(bool enabled)
{
    // A body that follows its fighter is placed by the world's refresh;
    // placed here too, a zone switched on between two steps is where its
    // fighter stands when the next pair pass tests it.
    if (enabled && body_.owner != nullptr)
        body_.RecomputeFromOwner();
    body_.set_enabled(enabled);
}

void HitZoneCollider::ZoneLink::SetLayer(int32_t side)
{
    body_.SetSide(side);
}

void HitZoneCollider::ZoneLink::BindOwner(Hurtbox* unit)
{
    auto* receiver = dynamic_cast<UnitHitReceiver*>(unit);
    if (receiver != nullptr && receiver->owner != nullptr)
        body_.SetOwner(receiver->owner);
}

ContactValue HitZoneCollider::ZoneLink::GetContactValue() const
{
    // Where the zone touched: its box's centre, then its edge ahead.
    ContactValue value{};
    const FixedBounds& bounds = body_.state.bounds;
    const int32_t words[4] = {bounds.centre.x.raw, bounds.centre.y.raw, bounds.centre.z.raw, bounds.size.x.raw};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            value[static_cast<size_t>(4 * i + b)] = static_cast<uint8_t>(static_cast<uint32_t>(words[i]) >> (8 * b));
    return value;
}

void HitZoneCollider::ZoneLink::UnregisterBody()
{
    body_.Unregister();
}

void HitZoneCollider::ZoneLink::SetContactHandler(std::function<void(void* other)> handler)
{
    body_.onEnter.Clear();
    if (handler)
        body_.onEnter.Add([handler = std::move(handler)](ZazavEngine::GameObject* other) { handler(other); });
}

} // namespace zz::game
