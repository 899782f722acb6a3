/*
 * Keeps the list of collision bodies and runs the pair pass over it. Register and Unregister edit
 * the list directly, except during a pass, when they fill queues. Step takes in queued bodies,
 * refreshes the shapes, tests the pairs, then carries out queued removals. WriteState and
 * ReadState carry the list and both queues as simulation ids, in one fixed order. The query
 * registry at the end shares none of this state: it walks its own list and stops at the first
 * collider that answers.
 */
#include "game/simulation/collision/CollisionWorld.h"

#include <algorithm>
#include <memory>

#include "game/flow/GameDebug.h"
#include "game/flow/GameTime.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/collision/QueryColliders.h"

namespace zz::game
{

namespace
{
bool Contains(const std::vector<CollisionBody*>& list, CollisionBody* body)
{
    return std::find(list.begin(), list.end(), body) != list.end();
}
template <class T> void RemoveFirst(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) list.erase(it);
}
void CheckLayer(uint32_t layer)
{
    if (layer >= static_cast<uint32_t>(CollisionBody::CollisionLayerCount))
        throw IndexOutOfRangeError("Index was outside the bounds of the array.");
}
} // namespace

CollisionWorld::CollisionWorld()
{
    instance = this;
    UnitBehaviourLink::SetCollisionWorld(this);
    // Each pair sets a bit in both rows: {2, 3} puts bit 3 in row 2 and bit 2 in row 3. Row 2 ends
    // with bits 3, 6 and 7, which is 200.
    static constexpr uint32_t kPairs[8][2] = {{2, 3}, {5, 3}, {4, 3}, {1, 3}, {2, 6}, {5, 6}, {4, 6}, {2, 7}};
    for (const auto& p : kPairs) SetLayerCollision(p[0], p[1], true);
}

CollisionWorld* CollisionWorld::GetInstance()
{
    // The world made here is owned here; it stores itself as the instance.
    static std::unique_ptr<CollisionWorld> owned;
    // After Reset a second world is built while the first still exists. The assignment destroys
    // the old one only after the new one has stored itself as the instance.
    if (instance == nullptr) owned = std::make_unique<CollisionWorld>();
    return instance;
}

CollisionWorld::~CollisionWorld()
{
    // Both checks matter when a newer world has already taken over: an old one dying late must not
    // clear the pointers to its successor.
    if (instance == this) instance = nullptr;
    if (UnitBehaviourLink::GetCollisionWorld() == this) UnitBehaviourLink::SetCollisionWorld(nullptr);
}

// Both rows are kept in step because CanCollide reads only the row of its first body.
void CollisionWorld::SetLayerCollision(uint32_t a, uint32_t b, bool enabled)
{
    CheckLayer(a);
    if (enabled)
        layerMasks[a] |= static_cast<int32_t>(1u << (b & 31));
    else
        layerMasks[a] &= ~static_cast<int32_t>(1u << (b & 31));
    CheckLayer(b);
    if (enabled)
        layerMasks[b] |= static_cast<int32_t>(1u << (a & 31));
    else
        layerMasks[b] &= ~static_cast<int32_t>(1u << (a & 31));
}

void CollisionWorld::Register(CollisionBody* body)
{
    // While registration is closed the call is dropped, not queued, so the body has to register
    // again later.
    if (!RegistrationOpen) return;
    if (IsStepping)
    {
        if (!Contains(PendingAdds, body)) PendingAdds.push_back(body);
        return;
    }
    if (!Contains(Bodies, body)) Bodies.push_back(body);
}

void CollisionWorld::Unregister(CollisionBody* body)
{
    if (IsStepping)
    {
        // The body stays listed until the pass ends, since erasing it now would shift the indices
        // Step is using. Its ExitAll runs at the flush.
        PendingRemovals.push_back(body);
        return;
    }
    // A body registered during a pass may still be waiting here when the pass is over. Cancelling
    // the wait is enough, as this registration has not reached Bodies.
    if (Contains(PendingAdds, body))
    {
        RemoveFirst(PendingAdds, body);
        return;
    }
    RemoveFirst(Bodies, body);
}

void CollisionWorld::FlushPendingAdds()
{
    for (CollisionBody* body : PendingAdds)
    {
        if (!CollisionBody::IsLive(body))
        {
            GameDebug::LogWarning("CollisionWorld: a destroyed body was queued for registration");
            continue;
        }
        Bodies.push_back(body);
    }
    PendingAdds.clear();
}

void CollisionWorld::FlushPendingRemovals()
{
    for (CollisionBody* body : PendingRemovals)
    {
        // Contacts are ended before the body leaves the list. RemoveFirst does nothing for a body
        // that is no longer listed.
        body->ExitAll();
        RemoveFirst(Bodies, body);
    }
    PendingRemovals.clear();
}

void CollisionWorld::Flush()
{
    // Adds go first, so a body waiting in both queues ends up out of the list.
    FlushPendingAdds();
    FlushPendingRemovals();
}

void CollisionWorld::Step()
{
    // A paused tick leaves the queues waiting and sends no notifications.
    if (GameTime::GetSimTime().IsPaused()) return;
    FlushPendingAdds();
    // All shapes are refreshed before the first pair, so no test mixes this tick's shape with the
    // last one's. The index loop also survives a Register from within Refresh, which appends at
    // once because IsStepping is still false.
    for (size_t i = 0; i < Bodies.size(); ++i)
    {
        CollisionBody* body = Bodies[i];
        if (!CollisionBody::IsLive(body))
        {
            GameDebug::LogWarning("CollisionWorld: a destroyed body is still in the list");
            continue;
        }
        if (body->IsEnabled()) body->Refresh();
    }
    IsStepping = true;
    size_t n = Bodies.size();
    if (n >= 2)
    {
        // Three bodies give the pairs (0,1), (0,2) and (1,2). The list keeps its size here because
        // registrations and removals are queued.
        for (size_t l = 0; l + 1 < n; ++l)
        {
            CollisionBody* a = Bodies[l];
            if (!CollisionBody::IsLive(a) || !a->IsEnabled()) continue;
            uint8_t kindA = static_cast<uint8_t>(a->kind);
            for (size_t m = l + 1; m < Bodies.size(); ++m)
            {
                CollisionBody* b = Bodies[m];
                if (!CollisionBody::IsLive(b) || !b->IsEnabled()) continue;
                // A pair ruled out here gets no Notify at all, not even one saying it is not
                // touching.
                if (!CanCollide(a, b)) continue;
                // The OR is above 1 as soon as either kind is: 0 and 1 give 1 and are tested, 0
                // and 2 give 2 and count as not touching.
                uint8_t kinds = static_cast<uint8_t>(kindA | static_cast<uint8_t>(b->kind));
                bool touching = kinds > 1 ? false : TestPair(a, b);
                a->Notify(b, touching);
                b->Notify(a, touching);
            }
        }
    }
    // Must be cleared before the flush. With it set, an Unregister reached from ExitAll would push
    // into PendingRemovals while that vector is being walked.
    IsStepping = false;
    FlushPendingRemovals();
}

bool CollisionWorld::CanCollide(CollisionBody* a, CollisionBody* b)
{
    // Asked again for each pair, because a callback from an earlier pair may have disabled a
    // during the inner loop.
    if (!a->IsEnabled() || !b->IsEnabled()) return false;
    CheckLayer(a->layer);
    if ((layerMasks[a->layer] & static_cast<int32_t>(1u << (b->layer & 31))) == 0) return false;
    // The stronger filter of the two decides: Never beats AnySide, which beats SameSide, and what
    // remains needs different sides. A SameSide body therefore meets a body of its own side even
    // if that one has OtherSides.
    if (a->sideFilter == Never || b->sideFilter == Never) return false;
    if (a->sideFilter == AnySide || b->sideFilter == AnySide) return true;
    if (a->sideFilter == SameSide || b->sideFilter == SameSide) return a->side == b->side;
    return a->side != b->side;
}

bool CollisionWorld::TestPair(CollisionBody* a, CollisionBody* b)
{
    CollisionBodyKind ka = a->kind, kb = b->kind;
    using K = CollisionBodyKind;
    if (ka == K::Sphere && kb == K::Sphere) return CollisionTests::SphereSphere(a->GetSphere(), b->GetSphere());
    if (ka == K::Sphere && kb == K::Box) return CollisionTests::SphereBounds(a->GetSphere(), b->GetBounds());
    // SphereBounds takes the sphere first, so the arguments are swapped for a box and a sphere.
    if (ka == K::Box && kb == K::Sphere) return CollisionTests::SphereBounds(b->GetSphere(), a->GetBounds());
    if (ka == K::Box && kb == K::Box) return CollisionTests::BoundsOverlap(a->GetBounds(), b->GetBounds());
    return false;
}

void CollisionWorld::Reset()
{
    // Queued bodies are brought in first so that they get ExitAll with the rest.
    FlushPendingAdds();
    FlushPendingRemovals();
    for (CollisionBody* body : Bodies)
        if (CollisionBody::IsLive(body)) body->ExitAll();
    Bodies.clear();
    // The world object is not destroyed here. The next GetInstance builds another, with the
    // default layer pairs again.
    instance = nullptr;
}

void CollisionWorld::WriteState(GameBinaryWriter& writer)
{
    // The full count is written even when the ids are cut short: 50 bodies give count 50, 48 ids
    // and -1 in the last slot.
    snapshotCounts[0] = static_cast<int32_t>(Bodies.size());
    snapshotCounts[1] = static_cast<int32_t>(PendingAdds.size());
    snapshotCounts[2] = static_cast<int32_t>(PendingRemovals.size());
    writer.WriteInt32Array(snapshotCounts);
    // Room for every slot and the end mark; bodies past that are left out.
    size_t count = std::min(Bodies.size(), static_cast<size_t>(SnapshotIdCapacity - 1));
    for (size_t j = 0; j < count; ++j) snapshotIds[j] = Bodies[j]->get_SimId();
    snapshotIds[count] = -1;
    writer.WriteInt32Array(snapshotIds);
    // A destroyed body still writes an entry, so the reader finds as many references as the count
    // says.
    for (CollisionBody* body : PendingAdds)
        SimObjectTable::WriteRef(writer, CollisionBody::IsLive(body) ? CollisionBody::TrackedOf(body) : nullptr);
    for (CollisionBody* body : PendingRemovals)
        SimObjectTable::WriteRef(writer, CollisionBody::IsLive(body) ? CollisionBody::TrackedOf(body) : nullptr);
}

namespace
{
CollisionBody* BodyOf(int32_t id)
{
    if (id == -1) return nullptr;
    // An object of another type becomes null here, so callers refuse it just like a missing one.
    return dynamic_cast<CollisionBody*>(SimObjectTable::Get(id));
}

[[noreturn]] void Refuse(const std::string& what)
{
    throw FormatError("CollisionWorld: corrupt snapshot, " + what + "; the world is left as it was");
}

// A queued body as a 16-bit reference: -1 is a body that was gone when the
// snapshot was written (skipped, as the flush would skip it).
void ReadQueue(GameBinaryReader& reader, int32_t count, const char* which, std::vector<CollisionBody*>& out)
{
    for (int32_t i = 0; i < count; ++i)
    {
        const int16_t id = reader.ReadInt16();
        if (id == -1) continue;
        CollisionBody* body = BodyOf(id);
        if (body == nullptr)
            Refuse(std::string("entry ") + std::to_string(i) + " of the " + which + " queue has id " +
                   std::to_string(id) + ", which names no collision body");
        out.push_back(body);
    }
}
} // namespace

void CollisionWorld::ReadState(GameBinaryReader& reader)
{
    // Everything is read and resolved into a staging copy first: a snapshot
    // that does not fit this battle leaves the lists and the working arrays
    // untouched.
    int32_t counts[3];
    int32_t ids[SnapshotIdCapacity];
    reader.ReadInt32Array(counts);
    reader.ReadInt32Array(ids);
    // A world of more bodies than the id table holds wrote its first ones.
    constexpr int32_t kMaxCount = 0xffff;
    // Checked before use: a negative body count would make the end mark lookup below read outside
    // ids.
    for (int32_t k = 0; k < 3; ++k)
        if (counts[k] < 0 || counts[k] > kMaxCount)
            Refuse("count " + std::to_string(k) + " is " + std::to_string(counts[k]));
    const int32_t listed = std::min(counts[0], SnapshotIdCapacity - 1);
    // The swaps at the end leave the previous lists in these vectors, and a refused snapshot
    // leaves a partial one, so they are cleared on entry.
    static std::vector<CollisionBody*> bodies, adds, removals;
    bodies.clear();
    adds.clear();
    removals.clear();
    for (int32_t j = 0; j < listed; ++j)
    {
        CollisionBody* body = BodyOf(ids[j]);
        if (body == nullptr)
            Refuse("body " + std::to_string(j) + " of " + std::to_string(counts[0]) + " has id " +
                   std::to_string(ids[j]) + ", which names no collision body");
        bodies.push_back(body);
    }
    // With 3 bodies ids[3] must be -1, with 50 it is ids[48].
    if (ids[listed] != -1)
        Refuse("the body list of " + std::to_string(counts[0]) + " has no end mark");
    // The queues must be read in the order WriteState wrote them, registrations before removals.
    ReadQueue(reader, counts[1], "registration", adds);
    ReadQueue(reader, counts[2], "removal", removals);
    std::copy(std::begin(counts), std::end(counts), snapshotCounts);
    // WriteState does not clear the slots after the end mark. Copying them too makes the next
    // snapshot repeat the same leftovers as the one read.
    std::copy(std::begin(ids), std::end(ids), snapshotIds);
    // Nothing may throw from here on, or the lists would be half replaced.
    Bodies.swap(bodies);
    PendingAdds.swap(adds);
    PendingRemovals.swap(removals);
}

void CollisionWorld::DumpState(std::string& text, int32_t depth)
{
    text.append(static_cast<size_t>(2 * depth), ' ');
    text += "CollisionWorld stepping=" + std::string(IsStepping ? "true" : "false") +
            " pendingAdds=" + std::to_string(PendingAdds.size()) +
            " pendingRemovals=" + std::to_string(PendingRemovals.size()) + " bodies=" + std::to_string(Bodies.size()) +
            "\n";
}

// ---- query colliders

std::vector<QueryCollider*>& QueryColliderRegistry::List()
{
    // Built on first use, so a collider can register during static initialisation, whatever the
    // order.
    static std::vector<QueryCollider*> list;
    return list;
}

void QueryColliderRegistry::Register(QueryCollider* collider)
{
    // Duplicates are not filtered: a collider registered twice needs two calls to Unregister.
    List().push_back(collider);
}

void QueryColliderRegistry::Unregister(QueryCollider* collider)
{
    RemoveFirst(List(), collider);
}

namespace
{
bool OnMask(QueryCollider* c, int32_t mask)
{
    ZazavEngine::GameObject* go = c->get_gameObject();
    // A collider without a game object counts as layer 0. Layer 3 passes when the mask has bit 3,
    // value 8.
    int32_t layer = go != nullptr ? go->get_layer() : 0;
    return (mask & static_cast<int32_t>(1u << (layer & 31))) != 0;
}
} // namespace

bool QueryColliderRegistry::OverlapPoint(const FixedVector3& point, Fixed radius, QueryCollider*& collider,
                                         int32_t layerMask)
{
    collider = nullptr;
    for (QueryCollider* c : List())
    {
        if (OnMask(c, layerMask) && c->ContainsPoint(point, radius))
        {
            collider = c;
            return true;
        }
    }
    return false;
}

bool QueryColliderRegistry::Raycast(const FixedVector3& origin, const FixedVector3& direction, RaycastHitF& hit,
                                    Fixed maxDistance, int32_t layerMask)
{
    // The first hit in registration order wins, which need not be the nearest.
    for (QueryCollider* c : List())
        if (OnMask(c, layerMask) && c->Raycast(origin, direction, hit, maxDistance)) return true;
    // Only the normal is reset on a miss, so callers must go by the return value before reading
    // distance or point.
    hit.normal = FixedVector3::Zero();
    return false;
}

bool QueryColliderRegistry::RaycastThick(const FixedVector3& origin, Fixed radius, const FixedVector3& direction,
                                         RaycastHitF& hit, Fixed maxDistance, int32_t layerMask)
{
    for (QueryCollider* c : List())
        if (OnMask(c, layerMask) && c->RaycastThick(origin, radius, direction, hit, maxDistance)) return true;
    hit.normal = FixedVector3::Zero();
    return false;
}

} // namespace zz::game
