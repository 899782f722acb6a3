#pragma once
// HitZoneCollider: the collision body of a fighter's hit zone, a box that
// follows the fighter and turns with its facing, on the attack layer that
// meets the hurtboxes. Its link is the body as the zone drives it: the
// zone's "layer" is the fighter's side (so its own team is never touched),
// its owner the fighter behind the unit part, its contact the partner's
// game object on entering.
#include <cstdint>
#include <functional>

#include "game/scene/HitZone.h"
#include "game/simulation/collision/BoxCollisionBody.h"

namespace zz::game
{

class HitZoneCollider final : public BoxCollisionBody
{
public:
    // Meets the hurtbox layer (3) and nothing else.
    static constexpr int32_t kZoneLayer = 1;

    HitZoneCollider();

    // The zone's view of this body.
    IHitZoneBody* Link() { return &link_; }
    int32_t GetMode() const { return mode_; }
    // Local to the fighter (z ahead of it), in hundredths.
    void Shape(const FixedVector3& centre, const FixedVector3& size);

private:
    class ZoneLink final : public IHitZoneBody
    {
    public:
        explicit ZoneLink(HitZoneCollider& body) : body_(body) {}
        void SetEnabled(bool enabled) override;
        void SetMode(int32_t mode) override { body_.mode_ = mode; }
        void SetLayer(int32_t side) override;
        void BindOwner(Hurtbox* unit) override;
        int32_t PrepareSnapshot() override { return 0; }
        ContactValue GetContactValue() const override;
        void UnregisterBody() override;
        void SetContactHandler(std::function<void(void* other)> handler) override;

    private:
        HitZoneCollider& body_;
    };

    ZoneLink link_{*this};
    int32_t mode_ = 0;
};

} // namespace zz::game
