#pragma once
// HitZoneSet: the hit zones of one fighter, found among its children
// (inactive ones too) in transform order. It binds each zone to the
// fighter, switches zones by name as the fighter's clips ask ("HitZone"
// frame events: the zone, on or off, and the attack step it carries) and
// writes or reads every zone's snapshot record in list order (the same
// zones must exist in the same order when a snapshot is read, as with the
// collision bodies' slots). The set owns the fighter's view the zones read.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/data/actions/DataObjects.h"

namespace ZazavEngine
{
class GameObject;
}

namespace zz::game
{

class GameBinaryWriter;
class GameBinaryReader;
class HitZone;
class IHitZoneUnit;

// The payload of a "HitZone" frame event: "zone:Swing,on:True,step:StrikeHit".
struct HitZoneMessage final : DataObject
{
    Text zone;
    bool on = false;
    Text step;
    void Serialize(KeyValueArchive& archive) override;
};

class HitZoneSet
{
public:
    // The frame-event kind of the action data and its registry id.
    static constexpr const char16_t* kMessageKind = u"HitZone";
    static constexpr int32_t kMessageKindId = DataObjectRegistry::kNoId + 4;
    static constexpr const char* kUnknownZoneWarning = "HitZoneSet: no hit zone named ";
    static constexpr const char* kWrongArgumentWarning = "HitZoneSet: a HitZone event without its zone";
    // The kind once in the data-object registry (after its RegisterAll).
    static void RegisterMessageKind();
    // The fighter's message id of the kind.
    static uint32_t MessageId();

    HitZoneSet();
    ~HitZoneSet();
    HitZoneSet(const HitZoneSet&) = delete;
    HitZoneSet& operator=(const HitZoneSet&) = delete;

    // The zones of the object's children, inactive ones included.
    void Collect(ZazavEngine::GameObject* root);
    // Under its game object's name, or the name given.
    void Add(HitZone* zone);
    void Add(HitZone* zone, std::string name);
    // Keeps the fighter's view and binds every zone to it (again after a
    // side change: the bodies take the fighter's side).
    void Bind(std::unique_ptr<IHitZoneUnit> unit);
    IHitZoneUnit* GetUnit() const { return unit_.get(); }

    // The first zone of that name (its game object's), or null.
    HitZone* Find(const std::string& name) const;
    // False (with a warning) when no zone has the name.
    bool SetActive(const std::string& name, bool on, const std::string* step);
    bool SetBodyEnabled(const std::string& name, bool on);
    // Every zone off: a move that ends or is cut short leaves none on.
    void SwitchAllOff();
    // A "HitZone" frame event; false when the argument is not one.
    bool HandleMessage(DataObject* argument);

    // Every zone's body hook, in list order; the sum of their results.
    int32_t RunBodyHooks();
    void WriteState(GameBinaryWriter& writer);
    // Reads every record, then finds each zone's attack again.
    void ReadState(GameBinaryReader& reader);

    const std::vector<HitZone*>& Zones() const { return zones_; }
    int32_t Count() const { return static_cast<int32_t>(zones_.size()); }
    int32_t ActiveCount() const;

private:
    std::vector<HitZone*> zones_;
    std::vector<std::string> names_;
    std::unique_ptr<IHitZoneUnit> unit_;
};

} // namespace zz::game
