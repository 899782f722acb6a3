#pragma once
// CollisionBody (alias ColliderSystem): the script component every
// fixed-point collider of the battle derives from. It carries what the world
// filters on (layer, side, side filter) and dispatches on (kind), the bodies
// it touches in the order the contacts started, and the enter/stay/exit
// callbacks. Every body also takes one of 49 slots at wake-up (48 bodies and
// the snapshot id table's end mark), through which the snapshot restores the
// enabled flags, sides and own state.
//
// A body is also the unit link's ICollisionBody. Both bases are snapshot
// objects (ISimObject, which holds no data); the body overrides the shared
// calls once, here, so both views answer with the tracked base's one id and
// one state. The table holds the tracked base: convert through TrackedOf.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine-api/GameObject.h"
#include "game/scene/FixedTransform.h"
#include "game/network/link/UnitBehaviourLink.h"
#include "game/scene/Tracked.h"
#include "game/simulation/collision/CollisionShapes.h"

namespace zz::game
{

using CollisionLayer = uint8_t;

enum class CollisionBodyKind : uint8_t
{
    Box = 0,
    Sphere = 1,
    OrientedBox = 2,
};

enum CollisionSideFilter : int32_t
{
    Never = 0,
    SameSide = 1,
    OtherSides = 2,
    AnySide = 3,
};

// Subscribers called in subscription order with the partner's game object.
class CollisionCallback
{
public:
    using Handler = std::function<void(ZazavEngine::GameObject*)>;
    void Add(Handler handler) { handlers.push_back(std::move(handler)); }
    void Clear() { handlers.clear(); }
    bool IsSet() const { return !handlers.empty(); }
    void Invoke(ZazavEngine::GameObject* partner) const
    {
        for (const Handler& h : handlers) h(partner);
    }

private:
    std::vector<Handler> handlers;
};

class CollisionBody : public TrackedBehaviour, public ICollisionBody
{
public:
    static constexpr int32_t NoSide = 99;
    static constexpr int32_t CollisionLayerCount = 8;
    static constexpr int32_t SlotCapacity = 48;

    CollisionBody();

    // The snapshot object the table holds for this body.
    static ISimObject* TrackedOf(CollisionBody* body) { return static_cast<TrackedBehaviour*>(body); }
    static const ISimObject* TrackedOf(const CollisionBody* body) { return static_cast<const TrackedBehaviour*>(body); }

    // The shared snapshot calls, answered by the tracked base for both views.
    int16_t get_SimId() const override { return TrackedBehaviour::get_SimId(); }
    // A body in a slot is saved by the slots' pass, after its enabled flag;
    // written again here it would be read back under the flag of the tick
    // being left (a body a step enabled reads a state it never wrote).
    bool get_SkipSnapshot() const override { return slot >= 0 || TrackedBehaviour::get_SkipSnapshot(); }
    void WriteState(GameBinaryWriter& writer) override { TrackedBehaviour::WriteState(writer); }
    void ReadState(GameBinaryReader& reader) override { TrackedBehaviour::ReadState(reader); }
    void OnWorldTeardown() override { TrackedBehaviour::OnWorldTeardown(); }
    std::string DescribeStateObject() const override { return TrackedBehaviour::DescribeStateObject(); }
    std::string DescribeStateField(int32_t offset) const override
    {
        return TrackedBehaviour::DescribeStateField(offset);
    }

    // The unit link's calls. The body value is the side; a layer outside
    // the collision layers raises the index error; the registration index
    // is the tracked id.
    void SetValue(int32_t value) override { SetSide(value); }
    void SetLayer(int32_t value) override;
    void SetEnabled(bool enabled) override { set_enabled(enabled); }
    void SetRegistrationIndex(int16_t index) override { trackId = index; }
    bool IsAlive() const override { return IsLive(this); }
    // A body has no part in the unit's whole-unit operations.
    void ForwardFromUnit(int32_t) override {}

    // Overridable operations of the kinds.
    virtual void Initialize() {}
    virtual void SetOwner(FixedTransform*) {}
    // A kind's own parameter (a projectile's definition passes one at spawn).
    virtual void SetParameter(int32_t) {}
    virtual FixedTransform* GetOwner() { return nullptr; }
    virtual FixedVector3 GetCenter() { return FixedVector3::Zero(); }
    virtual void SetTransform(const FixedVector3&, const FixedVector3&) {}
    virtual void SetShape(const FixedVector3&, const FixedVector3&) {}
    virtual void Refresh() {}
    virtual void DrawGizmo(float, float, float, float) {}
    virtual bool ContainsPoint(const FixedVector3&, Fixed) { return false; }
    virtual bool Raycast(const FixedVector3&, const FixedVector3&, RaycastHitF&, Fixed) { return false; }
    virtual bool RaycastThick(const FixedVector3&, Fixed, const FixedVector3&, RaycastHitF&, Fixed) { return false; }
    // The sphere kind's shape (the world's pair tests read it).
    virtual FixedSphere GetSphere() const { return {}; }
    // The box kind's bounds.
    virtual FixedBounds GetBounds() const { return {}; }

    void SetLayer(CollisionLayer value) { layer = value; }
    CollisionLayer GetLayer() const { return layer; }
    void SetSide(int32_t value);
    int32_t GetSide() const { return side; }
    void SetSideFilter(int32_t value) { sideFilter = value; }
    int32_t GetSideFilter() const { return sideFilter; }
    CollisionBodyKind GetKind() const { return kind; }
    // Given to the collider by what owns it (a projectile: its hit's tag).
    void SetContactTag(int32_t value) { contactTag = value; }
    int32_t GetContactTag() const { return contactTag; }
    int16_t GetSlot() const { return slot; }

    // Engine callbacks.
    void Awake();
    void Start() { Initialize(); }
    virtual void OnEnable();
    virtual void OnDisable();
    void OnDestroy();

    void Notify(CollisionBody* other, bool touching);
    void ExitAll();
    void RemoveContact(CollisionBody* other);
    void ClearContacts() { contacts.clear(); }
    bool IsTouching(CollisionBody* body) const;
    const std::vector<CollisionBody*>& GetContacts() const { return contacts; }
    // The engine's enabled flag.
    bool IsEnabled();
    // The engine's null test.
    static bool IsLive(const CollisionBody* body);

    static void ResetSlots();
    static void ClearSlots();
    // The slot table's part of the snapshot: enabled flags, sides, the
    // enabled bodies' states, then every slot's contacts.
    static void WriteSlots(GameBinaryWriter& writer);
    static void ReadSlots(GameBinaryReader& reader);
    static constexpr int32_t kMaxSavedContacts = 255;
    static void DumpNames(std::string& text);
    void DumpState(std::string& text, int32_t depth);

    CollisionLayer layer = 0;
    CollisionBodyKind kind = CollisionBodyKind::Box;
    int32_t side = NoSide;
    int32_t sideFilter = OtherSides;
    int32_t contactTag = 0;
    std::vector<CollisionBody*> contacts;
    CollisionCallback onEnter;
    CollisionCallback onExit;
    CollisionCallback onStay;
    int16_t slot = -1;

    static inline bool IsRestoring = false;
    static inline int16_t SlotCount = 0;
    static inline bool SlotEnabled[SlotCapacity] = {};
    static inline int32_t SlotSides[SlotCapacity] = {};
    static inline CollisionBody* SlotBodies[SlotCapacity] = {};

protected:
    ZazavEngine::GameObject* Object();

private:
    static void WriteContacts(GameBinaryWriter& writer);
    static void ReadContacts(GameBinaryReader& reader);
};
using ColliderSystem = CollisionBody;

} // namespace zz::game
