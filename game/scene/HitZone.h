#pragma once
// HitZone: a part of a fighter's model that hits while a move's attack step
// is on. Switched on, its collision body is enabled and its material tinted
// yellow; the first valid contact hands the step's attack to the combat
// exchange and switches the zone off again (black). Its snapshot record is
// the attack key's hash and the enabled flag (the key comes back through
// the name hash table, the simulation's StringHashRegistry). The unit's
// set of zones (HitZoneSet) binds and switches them. The collision body, the
// material and the engine's enabled flag are reached through the small
// interfaces below (the collision world and the renderers answer them).
// AnimationEventRelay hands a clip's events to a handler.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine-api/Color.h"
#include "engine-api/MonoBehaviour.h"
#include "game/scene/AttackInfo.h"

namespace zz::game
{

class GameBinaryWriter;
class GameBinaryReader;
class Hurtbox;
class HitZone;

using ContactValue = std::array<uint8_t, 16>;

// The attack a zone's step carries: the exchange's attack and what the
// contact fills in.
struct HitZoneAttack
{
    AttackInfo info;
    int32_t fallbackMarker = 0; // 1: the unit had no data for the key
    int32_t kindValue = 0;
    ContactValue contactValue{};
    int32_t teamValue = 0;
};

// The zone's collision body.
class IHitZoneBody
{
public:
    virtual ~IHitZoneBody() = default;
    virtual void SetEnabled(bool enabled) = 0;
    virtual void SetMode(int32_t mode) = 0;
    virtual void SetLayer(int32_t layer) = 0;
    virtual void BindOwner(Hurtbox* unit) = 0;
    virtual int32_t PrepareSnapshot() = 0;
    virtual ContactValue GetContactValue() const = 0;
    // Leaves the battle's body registry (its index becomes -1).
    virtual void UnregisterBody() = 0;
    virtual void SetContactHandler(std::function<void(void* other)> handler) = 0;
};

// The zone's own material instance.
class IHitZoneMaterial
{
public:
    virtual ~IHitZoneMaterial() = default;
    virtual void SetColour(int32_t propertyId, ZazavEngine::Color colour) = 0;
};

// The fighter a zone belongs to, as the zone reads it.
class IHitZoneUnit
{
public:
    virtual ~IHitZoneUnit() = default;
    virtual Hurtbox* GetHurtbox() = 0;
    virtual int32_t GetSide() const = 0;
    virtual int32_t GetKind() const = 0;
    virtual int32_t GetTeamAttackValue() const = 0;
    // The unit's attack for the key, or null.
    virtual HitZoneAttack* FindAttackData(const std::string& key) = 0;
};

// What the zone finds on game objects: its body and material, the unit
// part of a contact, the enabled flag of the component, a unit part added
// to the zone's object and the property id of the tint.
class IHitZoneScene
{
public:
    virtual ~IHitZoneScene() = default;
    virtual IHitZoneBody* FindBody(HitZone& zone);
    virtual IHitZoneMaterial* FindMaterial(HitZone& zone);
    virtual Hurtbox* FindUnitPart(void* other);
    virtual bool HasUnitPart(HitZone& zone);
    virtual void AddUnitPart(HitZone& zone, IHitZoneUnit* rootUnit);
    virtual void SetEnabled(HitZone& zone, bool enabled);
    virtual bool IsEnabled(HitZone& zone);
    virtual int32_t PropertyToId(const char* name);
    // After the exchange took a zone's attack on the part.
    virtual void OnApplied(HitZone& zone, Hurtbox* part);
};

struct HitZoneScene
{
    static IHitZoneScene& Get();
    static void Install(IHitZoneScene* scene);
    static bool IsInstalled();
    // The unit part on a contact's game object; the units install it.
    static inline Hurtbox* (*unitPartOf)(void* gameObject) = nullptr;
};

class HitZone : public ZazavEngine::MonoBehaviour, public IHitSource
{
public:
    static constexpr const char* kTintProperty = "_TintColor";
    static constexpr ZazavEngine::Color kOnColour{1.0f, 0.92156863f, 0.015686275f, 1.0f};
    static constexpr ZazavEngine::Color kOffColour{0.0f, 0.0f, 0.0f, 1.0f};

    void Awake();
    // Off for a null step key is what "none" is.
    void SetActive(bool on, const std::string* stepKey);
    void SetBodyEnabled(bool on);
    void Bind(IHitZoneUnit* value);
    int32_t RunBodyHook();
    void UnregisterBody();
    void WriteState(GameBinaryWriter& writer);
    void ReadState(GameBinaryReader& reader);
    void ResolveAttack();
    void OnContact(void* other);

    // IHitSource: the zone's object carries no hit counters.
    bool IsLive() const override { return true; }
    EffectSourceCounter* GetCounter(int32_t) override { return nullptr; }

    bool IsArmed() const { return armed; }
    void SetArmed(bool value) { armed = value; }
    const std::string& GetAttackKey() const { return attackKey; }
    HitZoneAttack* GetAttackData() const { return attackData; }

    bool armed = false;
    IHitZoneUnit* unit = nullptr;
    std::string attackKey;
    HitZoneAttack* attackData = nullptr;
    IHitZoneBody* body = nullptr;
    IHitZoneMaterial* material = nullptr;
    int32_t tintProperty = 0;

private:
    // The key with its hash, kept so a snapshot write makes no text.
    void SetAttackKey(const std::string& key);
    void Rehash();
    HitZoneAttack* Fallback();
    std::string hashedKey;
    int32_t keyHash = 0;
    bool keyHashValid = false;
    std::unique_ptr<HitZoneAttack> fallback;
};

// One animation event as a clip state fires it.
struct AnimationEventRecord
{
    int32_t a = 0;
    int32_t b = 0;
    int64_t c = 0;
    int32_t d = 0;
};

class AnimationEventRelay
{
public:
    using Handler = std::function<void(int32_t, int32_t, int64_t, int32_t)>;
    void Relay(const AnimationEventRecord& event)
    {
        if (handler)
            handler(event.a, event.b, event.c, event.d);
    }
    Handler handler;
};

} // namespace zz::game
