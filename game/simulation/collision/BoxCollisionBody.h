/*
 * Keeps a box's inputs (settings, editor values, position, scale, size, anchor and owner) beside
 * the state derived from them. The setters only store values; Refresh then rebuilds the bounds by
 * the owner's path or by the anchor or transform path. Queries and GetCenter answer from the
 * stored bounds, so they are as fresh as the last rebuild or restore.
 */
#pragma once
// BoxCollisionBody (kind 0): an axis-aligned box placed by its game object, a
// FixedAnchor or a followed owner, tested by the world every tick. Its
// dynamic state is one 60-byte record copied raw into snapshots.
#include <cstdint>
#include <type_traits>

#include "engine-api/Vector3.h"
#include "game/scene/FixedAnchor.h"
#include "game/simulation/collision/CollisionBody.h"

namespace zz::game
{

class BoxColliderSettings
{
public:
    FixedVector3Field position{0.0f, 0.0f, 0.0f};
    FixedVector3Field scale{1.0f, 1.0f, 1.0f};
    FixedVector3Field centre{0.0f, 0.0f, 0.0f};
    FixedVector3Field size{1.0f, 1.0f, 1.0f};
};

// Five vectors of three 4-byte values: the local centre, then the bounds' centre, size, min and
// max, which makes 60 bytes.
struct BoxBodyState
{
    FixedVector3 centre; // the configured (local) centre
    FixedBounds bounds;

    static constexpr int32_t Size = 60;
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
};
// Write and Read copy the object's raw memory, so a new field, padding or a non-trivial member
// must stop the build here instead of changing the snapshot layout unnoticed.
static_assert(sizeof(BoxBodyState) == BoxBodyState::Size && std::is_trivially_copyable_v<BoxBodyState>);

class BoxCollisionBody : public CollisionBody
{
public:
    BoxCollisionBody() { kind = CollisionBodyKind::Box; }

    void OnEnable() override { CollisionBody::OnEnable(); }
    void OnDisable() override { CollisionBody::OnDisable(); }

    BoxColliderSettings& GetSettings() { return settings; }
    void Initialize() override;
    FixedVector3 GetPosition();
    FixedVector3 GetScale();
    FixedBounds GetBounds() const override { return state.bounds; }
    // Switches the body to owner placement: Initialize then returns early, and Refresh reads
    // position as an offset from the owner.
    void SetOwner(FixedTransform* value) override
    {
        owner = value;
        followOwner = true;
    }
    FixedTransform* GetOwner() override { return owner; }
    FixedVector3 GetCenter() override { return state.bounds.centre; }
    // Lasts through Refresh only for a body that follows an owner; otherwise the transform
    // overwrites both values, or a live anchor is read in their place.
    void SetTransform(const FixedVector3& p, const FixedVector3& s) override
    {
        position = p;
        scale = s;
    }
    void SetShape(const FixedVector3& c, const FixedVector3& z) override
    {
        state.centre = c;
        size = z;
    }
    // A projectile's body parameter: above 0, a cube of that edge (raw Fixed).
    void SetParameter(int32_t edge) override
    {
        // Zero or a negative edge keeps the current size.
        if (edge > 0)
            size = FixedVector3::FromRaw(edge, edge, edge);
    }
    void Refresh() override { SyncFromTransform(); }
    void SyncFromTransform();
    void Recompute();
    void RecomputeFromOwner();
    void UpdateMinMax();
    bool ContainsPoint(const FixedVector3& point, Fixed margin) override;
    bool Raycast(const FixedVector3& o, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist) override;
    bool RaycastThick(const FixedVector3& o, Fixed r, const FixedVector3& d, RaycastHitF& hit, Fixed maxDist) override;
    void WriteState(GameBinaryWriter& writer) override;
    void ReadState(GameBinaryReader& reader) override;

    BoxColliderSettings settings;
    BoxBodyState state{};
    FixedTransform* owner = nullptr;
    bool followOwner = false;
    FixedVector3 position;
    FixedVector3 scale;
    FixedVector3 size;
    FixedAnchor* anchor = nullptr;
    ZazavEngine::Vector3 editorCenter{0, 0, 0};
    ZazavEngine::Vector3 editorSize{1, 1, 1};

private:
    // A destroyed engine object can leave a non-null pointer behind, so the native pointer is
    // tested too.
    bool HasAnchor() const { return anchor != nullptr && anchor->m_NativePtr != nullptr; }
};

} // namespace zz::game
