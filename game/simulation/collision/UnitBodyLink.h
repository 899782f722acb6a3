#pragma once
// The unit link's view of the fixed-point collision: a body link over one
// CollisionBody (the body is the tracked object; the link forwards its
// snapshot and id) and the world's default layer. Composition rather than
// a second base, so the body stays one tracked object.
#include <cstdint>

#include "game/network/link/UnitBehaviourLink.h"

namespace zz::game
{

class CollisionBody;

class CollisionBodyLink final : public ICollisionBody, public IBodyLookup
{
public:
    CollisionBodyLink() = default;
    explicit CollisionBodyLink(CollisionBody* body) : body_(body) {}
    void Bind(CollisionBody* body) { body_ = body; }
    CollisionBody* GetBody() const { return body_; }

    int16_t get_SimId() const override;
    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;
    // The body value is the body's side.
    void SetValue(int32_t value) override;
    // A layer outside the world's layers raises the index error.
    void SetLayer(int32_t layer) override;
    void SetEnabled(bool enabled) override;
    void SetRegistrationIndex(int16_t index) override { registrationIndex_ = index; }
    int16_t GetRegistrationIndex() const { return registrationIndex_; }
    bool IsAlive() const override;
    void ForwardFromUnit(int32_t operation) override { lastOperation_ = operation; }
    int32_t GetLastOperation() const { return lastOperation_; }
    ICollisionBody* FindBody() override { return body_ != nullptr ? this : nullptr; }

private:
    CollisionBody& Body() const;

    CollisionBody* body_ = nullptr;
    int16_t registrationIndex_ = -1;
    int32_t lastOperation_ = -1;
};

class CollisionWorldLink final : public ICollisionWorld
{
public:
    static constexpr int32_t kDefaultLayer = 0;
    int32_t GetDefaultLayer() const override { return kDefaultLayer; }
    // Makes the collision world the link's world.
    static void Install();
};

} // namespace zz::game
