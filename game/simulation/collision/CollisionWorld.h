#pragma once
// CollisionWorld: once per simulation tick, every pair of enabled bodies is
// tested in list order (A's index lower, A notified before B) and each body's
// contacts are updated with enter, stay and exit callbacks. Registrations
// during the pair pass are queued to the next flush. The lists and flags are
// static; the layer masks belong to the instance. QueryColliderRegistry is
// the separate list of query colliders that movement casts rays against.
// The world is the unit link's collision world while it lives.
#include <cstdint>
#include <string>
#include <vector>

#include "game/simulation/collision/CollisionBody.h"

namespace zz::game
{

class CollisionWorld final : public ICollisionWorld
{
public:
    // The layer of a unit link without a behaviour.
    static constexpr int32_t kDefaultLayer = 0;
    // The snapshot's id table: 48 bodies and the -1 end mark.
    static constexpr int32_t SnapshotIdCapacity = CollisionBody::SlotCapacity + 1;

    CollisionWorld();
    ~CollisionWorld() override;
    CollisionWorld(const CollisionWorld&) = delete;
    CollisionWorld& operator=(const CollisionWorld&) = delete;

    int32_t GetDefaultLayer() const override { return kDefaultLayer; }

    static CollisionWorld* GetInstance();
    static CollisionWorld* PeekInstance() { return instance; }
    // Raises the index error for a layer of 8 or more.
    void SetLayerCollision(uint32_t a, uint32_t b, bool enabled);
    int32_t GetLayerMask(int32_t layer) const { return layerMasks[layer]; }
    static void SetRegistrationOpen(bool open) { RegistrationOpen = open; }
    static void Register(CollisionBody* body);
    static void Unregister(CollisionBody* body);
    void Step();
    bool CanCollide(CollisionBody* a, CollisionBody* b);
    static bool TestPair(CollisionBody* a, CollisionBody* b);
    static void Reset();
    static void Flush();
    static void FlushPendingAdds();
    static void FlushPendingRemovals();
    static void WriteState(GameBinaryWriter& writer);
    // All or nothing: an id (listed or queued) that names no collision body
    // of the table, a count out of range or a list without its end mark is
    // a corrupt snapshot, refused with the format error before the lists
    // or working arrays change.
    static void ReadState(GameBinaryReader& reader);
    static void DumpState(std::string& text, int32_t depth);

    int32_t layerMasks[CollisionBody::CollisionLayerCount] = {};

    static inline std::vector<CollisionBody*> Bodies;
    static inline bool IsStepping = false;
    static inline std::vector<CollisionBody*> PendingAdds;
    static inline std::vector<CollisionBody*> PendingRemovals;
    static inline bool RegistrationOpen = false;
    static inline int32_t snapshotCounts[3] = {};
    static inline int32_t snapshotIds[SnapshotIdCapacity] = {};

private:
    static inline CollisionWorld* instance = nullptr;
};

class QueryCollider;

class QueryColliderRegistry
{
public:
    static void Register(QueryCollider* collider);
    static void Unregister(QueryCollider* collider);
    static bool OverlapPoint(const FixedVector3& point, Fixed radius, QueryCollider*& collider, int32_t layerMask);
    static bool Raycast(const FixedVector3& origin, const FixedVector3& direction, RaycastHitF& hit, Fixed maxDistance,
                        int32_t layerMask);
    static bool RaycastThick(const FixedVector3& origin, Fixed radius, const FixedVector3& direction,
                             RaycastHitF& hit, Fixed maxDistance, int32_t layerMask);
    static std::vector<QueryCollider*>& List();
};

} // namespace zz::game
