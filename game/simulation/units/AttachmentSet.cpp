/*
 * Keeps a unit's attachments by name and switches them through messages. Awake binds the active id
 * to the unit's frame state and Collect fills the list; HandleMessage then shows, activates or
 * hides entries and tracks the one active record. That record is known twice, by pointer and by
 * id: Capture writes the id from the pointer, and Restore looks the pointer up again from the id.
 */
#include "game/simulation/units/AttachmentSet.h"

#include "engine-api/GameObject.h"
#include "game/flow/GameDebug.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/units/Unit.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
// Narrows the UTF-16 name to ASCII; each code unit from 0x80 up becomes a question mark, so a
// surrogate pair gives two.
std::string NameOf(ZazavEngine::Object* o)
{
    std::string out;
    script::String* s = o != nullptr ? o->get_name() : nullptr;
    int32_t n = script::StringLength(s);
    const char16_t* c = n > 0 ? script::StringChars(s) : nullptr;
    for (int32_t i = 0; i < n; ++i) out += c[i] < 0x80 ? static_cast<char>(c[i]) : '?';
    return out;
}
} // namespace

void UnitAttachment::Activate(bool on)
{
    enabledFlag = on;
}

const std::string& UnitAttachment::GetName()
{
    // A name is read from the game object once and then cached; an empty one is read again on the
    // next call.
    if (name.empty()) name = NameOf(get_gameObject());
    return name;
}

void AttachmentSet::Awake()
{
    if (Unit* unit = GetComponent<Unit>()) BindActiveId(&unit->GetFrameState().visualRefId);
}

void AttachmentSet::Collect(Unit* unit)
{
    ZazavEngine::GameObject* go = get_gameObject();
    if (go == nullptr) throw NullReferenceError("AttachmentSet.Collect: no game object");
    auto found = go->GetComponentsInChildren<UnitAttachment>(true);
    std::vector<UnitAttachment*> list;
    for (int32_t i = 0; i < found.Length(); ++i) list.push_back(found[i]);
    CollectFrom(unit, list);
}

void AttachmentSet::CollectFrom(Unit* unit, const std::vector<UnitAttachment*>& found)
{
    attachments.clear();
    int32_t unitId = unit != nullptr ? unit->GetTrackId() : -1;
    for (UnitAttachment* a : found)
    {
        if (a == nullptr) continue;
        // SetUp runs for duplicates too, but only the first attachment of a name enters the list,
        // so Find has one answer for a name.
        a->SetUp(unitId);
        bool known = false;
        for (UnitAttachment* kept : attachments) known = known || kept->GetName() == a->GetName();
        if (!known) attachments.push_back(a);
    }
}

// A miss logs a warning and returns null, which Show and SetActive take as nothing to do.
UnitAttachment* AttachmentSet::Find(const std::string& name)
{
    for (UnitAttachment* a : attachments)
        if (a->GetName() == name) return a;
    std::string text = kMissingWarning + name + " on " + NameOf(get_gameObject());
    GameDebug::LogWarningWithContext(script::StringNew(text.c_str()), get_gameObject());
    return nullptr;
}

void AttachmentSet::Show(const std::string& name, bool on, const void* payload)
{
    if (UnitAttachment* a = Find(name)) a->Show(on, payload);
}

void AttachmentSet::SetActive(const std::string& name, bool on)
{
    // The support component the engine side adds comes with the attachments.
    if (UnitAttachment* a = Find(name)) a->Activate(on);
}

bool AttachmentSet::HandleMessage(uint32_t kind, const AttachmentMessage* payload)
{
    switch (kind)
    {
    case kShowMessage: {
        // The cast gives null for a missing payload and for one of another message type, so both
        // throw before any state changes.
        auto* show = dynamic_cast<const AttachmentShowMessage*>(payload);
        if (show == nullptr) throw NullReferenceError("AttachmentSet: the show message has no payload");
        Show(show->name, true, show);
        // records_ owns the new record while active only points at it; the id stored next is what
        // Restore later starts from.
        records_.push_back(std::make_unique<ActiveAttachment>(show->name));
        active = records_.back().get();
        *activeId = active->get_SimId();
        if (animationHolder != nullptr) animationHolder->SetActiveAttachment(active);
        return true;
    }
    case kActivateMessage: {
        auto* activate = dynamic_cast<const AttachmentActivateMessage*>(payload);
        if (activate == nullptr) throw NullReferenceError("AttachmentSet: the activate message has no payload");
        SetActive(activate->name, true);
        return true;
    }
    case kHideMessage: {
        auto* hide = dynamic_cast<const AttachmentHideMessage*>(payload);
        if (hide == nullptr) throw NullReferenceError("AttachmentSet: the hide message has no payload");
        Show(hide->name, false, nullptr);
        if (animationHolder != nullptr) animationHolder->SetActiveAttachment(nullptr);
        active = nullptr;
        *activeId = -1;
        return true;
    }
    default:
        return false;
    }
}

bool AttachmentSet::AnyEnabled() const
{
    for (UnitAttachment* a : attachments)
        if (a->IsEnabled()) return true;
    return false;
}

void AttachmentSet::Reset()
{
    active = nullptr;
    *activeId = -1;
}

void AttachmentSet::Write(GameBinaryWriter& writer)
{
    if (skipSnapshots) return;
    // No count or name is written, so the reading side must hold the same attachments in the same
    // order; each takes an int32 and then a boolean.
    for (UnitAttachment* a : attachments)
    {
        writer.WriteInt32(a->stateValue);
        writer.WriteBoolean(a->IsEnabled());
    }
}

void AttachmentSet::Read(GameBinaryReader& reader)
{
    if (skipSnapshots) return;
    for (UnitAttachment* a : attachments)
    {
        a->stateValue = reader.ReadInt32();
        a->enabledFlag = reader.ReadBoolean();
    }
}

void AttachmentSet::Restore()
{
    if (skipSnapshots) return;
    int16_t id = *activeId;
    // A negative id means no active record; an id whose object is of another type also gives null,
    // through the cast.
    active = id < 0 ? nullptr : dynamic_cast<ActiveAttachment*>(SimObjectTable::Get(id));
    for (UnitAttachment* a : attachments) a->Restore();
}

// Unlike Write, Read and Restore, this runs even with skipSnapshots set.
void AttachmentSet::Capture()
{
    for (UnitAttachment* a : attachments) a->Capture();
    *activeId = active != nullptr ? active->get_SimId() : static_cast<int16_t>(kNoActive);
}

void AttachmentSet::Tick()
{
    for (UnitAttachment* a : attachments) a->Tick();
}

} // namespace zz::game
