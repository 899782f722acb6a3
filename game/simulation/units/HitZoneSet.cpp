/*
 * Keeps a fighter's hit zones in a fixed order and routes name-based switches, frame events and
 * snapshots to them. Zones enter through Collect or Add and are bound to the shared fighter view,
 * whichever of the two arrives first. A frame event is turned into a HitZoneMessage by the
 * registry's factory, then HandleMessage looks up the zone by name and switches it. Snapshot
 * records carry no zone name from here, so list order alone pairs a record with its zone.
 */
#include "game/simulation/units/HitZoneSet.h"

#include <utility>

#include "engine-api/GameObject.h"
#include "game/data/TextUtf.h"
#include "game/flow/GameDebug.h"
#include "game/flow/kernel/StableHash.h"
#include "game/scene/HitZone.h"
#include "game/shared/ComponentLookup.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// The registry calls this to build the payload from the event's argument text.
DataObjectPtr MakeHitZoneMessage(NullableText argumentText)
{
    auto message = std::make_unique<HitZoneMessage>();
    DataObjectRegistry::Deserialize(argumentText, *message);
    return message;
}

std::string NameOf(HitZone* zone)
{
    // A null zone or a destroyed game object gives an empty name instead of an error.
    ZazavEngine::GameObject* object = zone != nullptr ? zone->get_gameObject() : nullptr;
    return ZazavEngine::Object::op_Implicit(object) ? lookup_detail::Utf8(object->get_name()) : std::string();
}
} // namespace

void HitZoneMessage::Serialize(KeyValueArchive& archive)
{
    KeyValueArchive::SerializeField(archive, u"zone", zone);
    KeyValueArchive::SerializeField(archive, u"on", on);
    KeyValueArchive::SerializeField(archive, u"step", step);
}

void HitZoneSet::RegisterMessageKind()
{
    // The id check makes repeated calls harmless: the kind is registered only while the registry
    // does not know it.
    if (DataObjectRegistry::GetId(TextView(kMessageKind)) == DataObjectRegistry::kNoId)
        DataObjectRegistry::Register(1, kMessageKindId, TextView(kMessageKind), &typeid(HitZoneMessage),
                                     &MakeHitZoneMessage);
}

uint32_t HitZoneSet::MessageId()
{
    static const uint32_t id = MessageHash(TextView(kMessageKind));
    return id;
}

HitZoneSet::HitZoneSet() = default;
HitZoneSet::~HitZoneSet() = default;

void HitZoneSet::Collect(ZazavEngine::GameObject* root)
{
    if (!ZazavEngine::Object::op_Implicit(root))
        return;
    auto found = root->GetComponentsInChildren<HitZone>(true);
    for (int32_t i = 0; i < found.Length(); ++i)
        Add(found[i]);
}

void HitZoneSet::Add(HitZone* zone)
{
    if (zone != nullptr)
        Add(zone, NameOf(zone));
}

void HitZoneSet::Add(HitZone* zone, std::string name)
{
    if (zone == nullptr)
        return;
    // The same zone is kept once, under its first name. Two different zones may share a name, and
    // Find then returns the earlier one.
    for (HitZone* z : zones_)
        if (z == zone)
            return;
    zones_.push_back(zone);
    // names_ runs parallel to zones_: index i in both means the same zone, so they must grow
    // together.
    names_.push_back(std::move(name));
    // A zone added after Bind is bound here, since the loop in Bind has already run.
    if (unit_ != nullptr)
        zone->Bind(unit_.get());
}

void HitZoneSet::Bind(std::unique_ptr<IHitZoneUnit> unit)
{
    // Passing null keeps the present view and only binds the zones again, which is how a side
    // change is applied.
    if (unit != nullptr)
        unit_ = std::move(unit);
    for (HitZone* zone : zones_)
        zone->Bind(unit_.get());
}

HitZone* HitZoneSet::Find(const std::string& name) const
{
    for (size_t i = 0; i < zones_.size(); ++i)
        if (names_[i] == name)
            return zones_[i];
    return nullptr;
}

bool HitZoneSet::SetActive(const std::string& name, bool on, const std::string* step)
{
    HitZone* zone = Find(name);
    if (zone == nullptr)
    {
        GameDebug::LogWarning((kUnknownZoneWarning + name).c_str());
        return false;
    }
    zone->SetActive(on, step);
    return true;
}

bool HitZoneSet::SetBodyEnabled(const std::string& name, bool on)
{
    HitZone* zone = Find(name);
    if (zone == nullptr)
    {
        GameDebug::LogWarning((kUnknownZoneWarning + name).c_str());
        return false;
    }
    zone->SetBodyEnabled(on);
    return true;
}

void HitZoneSet::SwitchAllOff()
{
    for (HitZone* zone : zones_)
        zone->SetActive(false, nullptr);
}

bool HitZoneSet::HandleMessage(DataObject* argument)
{
    auto* message = dynamic_cast<HitZoneMessage*>(argument);
    // The cast also yields null for a null argument, so a missing payload, a wrong type and an
    // empty zone name end the same way.
    if (message == nullptr || message->zone.empty())
    {
        GameDebug::LogWarning(kWrongArgumentWarning);
        return false;
    }
    // Names are ASCII; the step key keeps its text for the zone's record.
    const std::string name = ToUtf8(message->zone);
    // Switching off ignores the step text, as only a zone going on carries an attack step.
    if (!message->on)
        return SetActive(name, false, nullptr);
    const std::string step = ToUtf8(message->step);
    return SetActive(name, true, &step);
}

int32_t HitZoneSet::RunBodyHooks()
{
    int32_t sum = 0;
    for (HitZone* zone : zones_)
        sum += zone->RunBodyHook();
    return sum;
}

void HitZoneSet::WriteState(GameBinaryWriter& writer)
{
    for (HitZone* zone : zones_)
        zone->WriteState(writer);
}

void HitZoneSet::ReadState(GameBinaryReader& reader)
{
    // All records are read before any attack is resolved, so resolving never runs while part of
    // the list still holds old state.
    for (HitZone* zone : zones_)
        zone->ReadState(reader);
    for (HitZone* zone : zones_)
        zone->ResolveAttack();
}

int32_t HitZoneSet::ActiveCount() const
{
    int32_t n = 0;
    for (HitZone* zone : zones_)
        if (HitZoneScene::Get().IsEnabled(*zone))
            ++n;
    return n;
}

} // namespace zz::game
