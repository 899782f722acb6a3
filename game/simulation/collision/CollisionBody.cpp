/*
 * Manages a collider's life in the world, its list of current contacts and its place in the
 * snapshot slot table. Awake hands out slots in wake order, and the slot number is what identifies
 * a body in saved data. Notify turns a touching flag into enter, stay and exit callbacks by
 * comparing it with the contact list. WriteSlots and ReadSlots must go through the same fields in
 * the same order, and both loop to the current SlotCount, so a restore needs the same slots handed
 * out as when the snapshot was written.
 */
#include "game/simulation/collision/CollisionBody.h"

#include <algorithm>

#include "game/flow/GameDebug.h"
#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/collision/CollisionWorld.h"

namespace zz::game
{

CollisionBody::CollisionBody()
{
    contacts.reserve(8);
}

bool CollisionBody::IsLive(const CollisionBody* body)
{
    return body != nullptr && body->m_NativePtr != nullptr;
}

bool CollisionBody::IsEnabled()
{
    return get_enabled();
}

ZazavEngine::GameObject* CollisionBody::Object()
{
    return get_gameObject();
}

void CollisionBody::SetLayer(int32_t value)
{
    // Checked before the cast to eight bits, which would otherwise turn 256 into layer 0.
    if (value < 0 || value >= CollisionLayerCount)
        throw IndexOutOfRangeError("CollisionBody: layer outside the collision layers");
    layer = static_cast<CollisionLayer>(value);
}

void CollisionBody::SetSide(int32_t value)
{
    side = value;
    // WriteSlots saves the SlotSides array, not the bodies' own side fields, so the copy must
    // follow each change made here.
    if (slot != -1) SlotSides[slot] = value;
}

void CollisionBody::Awake()
{
    // Done before the capacity check, so a body that gets no slot is still registered. Its slot
    // stays -1, which leaves the tracked base to decide whether it is skipped in snapshots.
    Register();
    if (SlotCount >= SlotCapacity)
    {
        // No room: the body still collides but is left out of snapshots.
        GameDebug::LogWarning("CollisionBody: slot table full, body left out of snapshots");
        return;
    }
    int16_t s = SlotCount;
    SlotCount = static_cast<int16_t>(SlotCount + 1);
    slot = s;
    SlotBodies[s] = this;
    SlotEnabled[s] = IsEnabled();
    // Copies a side set before wake-up into the table; it must come after slot is assigned, or
    // SetSide would skip the table.
    SetSide(side);
}

void CollisionBody::OnEnable()
{
    if (!IsRestoring) CollisionWorld::Register(this);
    if (slot >= 0) SlotEnabled[slot] = IsEnabled();
}

void CollisionBody::OnDisable()
{
    bool stepping = CollisionWorld::IsStepping;
    if (!IsRestoring)
    {
        // Partners are told while the contact list is still filled. During a restore no exit is
        // raised, because ReadContacts rebuilds the lists afterwards.
        if (!stepping) ExitAll();
        CollisionWorld::Unregister(this);
    }
    if (slot >= 0) SlotEnabled[slot] = IsEnabled();
    // Inside the pair pass the contacts stay until the removal flush ends them.
    if (IsRestoring || !stepping) contacts.clear();
}

void CollisionBody::OnDestroy()
{
    // The mask compares the low 16 bits whatever the sign extension, so an id of -1 counts as
    // 0xFFFF and is not unregistered.
    if ((trackId & 0xFFFF) != 0xFFFF) Unregister();
}

// Called with the current touching result for one partner. New contacts go at the end and erasing
// keeps the order of the rest, so the list stays in starting order. If the two neither touch nor
// touched before, nothing happens.
void CollisionBody::Notify(CollisionBody* other, bool touching)
{
    auto it = std::find(contacts.begin(), contacts.end(), other);
    bool was = it != contacts.end();
    if (touching && was)
    {
        if (onStay.IsSet()) onStay.Invoke(other->Object());
    }
    else if (touching)
    {
        contacts.push_back(other);
        if (onEnter.IsSet()) onEnter.Invoke(other->Object());
    }
    else if (was)
    {
        // Erased before the callbacks run, since a handler that changes the contacts would
        // invalidate the iterator.
        contacts.erase(it);
        if (onExit.IsSet()) onExit.Invoke(other->Object());
    }
}

// Ends each live contact on both sides. With contacts A and B, A drops this body and raises its
// exit, this body raises its exit for A, then the same follows for B. Contacts that are no longer
// live are dropped without a callback.
void CollisionBody::ExitAll()
{
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        CollisionBody* partner = contacts[i];
        if (!IsLive(partner)) continue;
        partner->RemoveContact(this);
        ZazavEngine::GameObject* go = partner->Object();
        if (ZazavEngine::Object::op_Implicit(go) && onExit.IsSet()) onExit.Invoke(go);
    }
    contacts.clear();
}

// One-sided: it leaves the other body's list alone, which lets ExitAll call it on partners while
// looping over its own contacts.
void CollisionBody::RemoveContact(CollisionBody* other)
{
    auto it = std::find(contacts.begin(), contacts.end(), other);
    if (it == contacts.end()) return;
    contacts.erase(it);
    if (onExit.IsSet()) onExit.Invoke(other->Object());
}

bool CollisionBody::IsTouching(CollisionBody* body) const
{
    for (CollisionBody* c : contacts)
        if (ZazavEngine::Object::CompareEngineObjects(c, body)) return true;
    return false;
}

// Empties the table without touching the bodies, which keep their slot numbers; ClearSlots also
// sets live bodies back to -1. Neither resets SlotSides, since Awake fills a side in when it hands
// out the slot.
void CollisionBody::ResetSlots()
{
    SlotCount = 0;
    for (int i = 0; i < SlotCapacity; ++i)
    {
        SlotEnabled[i] = false;
        SlotBodies[i] = nullptr;
    }
}

void CollisionBody::ClearSlots()
{
    for (int i = 0; i < SlotCapacity; ++i)
    {
        SlotEnabled[i] = false;
        if (IsLive(SlotBodies[i]))
        {
            SlotBodies[i]->slot = -1;
            SlotBodies[i] = nullptr;
        }
    }
    SlotCount = 0;
}

void CollisionBody::WriteSlots(GameBinaryWriter& writer)
{
    uint8_t enabled[SlotCapacity];
    // The flags and sides cover all 48 entries, used or not, while the states that follow exist
    // only for enabled slots.
    for (int i = 0; i < SlotCapacity; ++i) enabled[i] = SlotEnabled[i] ? 1 : 0;
    writer.WriteByteArray(enabled);
    writer.WriteInt32Array(SlotSides);
    for (int i = 0; i < SlotCount; ++i)
        if (SlotEnabled[i]) SlotBodies[i]->WriteState(writer);
    WriteContacts(writer);
}

// Each handed-out slot's contacts as slot numbers, in the order they
// started: without them a restored tick would see a contact start again (or
// not at all) and land its hit twice (or never).
void CollisionBody::WriteContacts(GameBinaryWriter& writer)
{
    for (int i = 0; i < SlotCount; ++i)
    {
        const CollisionBody* body = SlotBodies[i];
        if (!IsLive(body))
        {
            // A zero count holds the slot's place, so the counts after it still line up with their
            // slots.
            writer.WriteByte(0);
            continue;
        }
        // The count precedes the numbers, so it takes a pass of its own with the same filter.
        // Contacts in slots 4, -1 and 7 are written as 2, 4, 7. The cap of 255 keeps the count
        // within one byte.
        uint8_t count = 0;
        for (const CollisionBody* c : body->contacts)
            if (IsLive(c) && c->slot >= 0 && count < kMaxSavedContacts) ++count;
        writer.WriteByte(count);
        uint8_t written = 0;
        for (const CollisionBody* c : body->contacts)
            if (IsLive(c) && c->slot >= 0 && written < count)
            {
                writer.WriteInt16(c->slot);
                ++written;
            }
    }
}

void CollisionBody::ReadContacts(GameBinaryReader& reader)
{
    // Read and checked whole before any body's contacts change.
    static std::vector<int16_t> saved;
    static std::vector<uint8_t> counts;
    saved.clear();
    counts.clear();
    for (int i = 0; i < SlotCount; ++i)
    {
        const uint8_t count = reader.ReadByte();
        counts.push_back(count);
        for (uint8_t j = 0; j < count; ++j)
        {
            const int16_t s = reader.ReadInt16();
            // A slot past the table is a stream of another battle: refused
            // as a short stream is.
            if (s < 0 || s >= SlotCount)
                throw IndexOutOfRangeError("CollisionBody: a saved contact names no slot");
            saved.push_back(s);
        }
    }
    size_t next = 0;
    for (int i = 0; i < SlotCount; ++i)
    {
        CollisionBody* body = IsLive(SlotBodies[i]) ? SlotBodies[i] : nullptr;
        if (body != nullptr) body->contacts.clear();
        for (uint8_t j = 0; j < counts[static_cast<size_t>(i)]; ++j)
        {
            // The index advances even when the body or partner is not live, to keep later slots
            // aligned. Counts 2, 0, 1 with saved 1, 2, 0 give slot 0 the partners 1 and 2, and
            // slot 2 the partner 0. Partners are added directly, so no enter callback fires.
            CollisionBody* partner = SlotBodies[saved[next++]];
            if (body != nullptr && IsLive(partner)) body->contacts.push_back(partner);
        }
    }
}

void CollisionBody::ReadSlots(GameBinaryReader& reader)
{
    uint8_t enabled[SlotCapacity];
    reader.ReadByteArray(enabled);
    for (int i = 0; i < SlotCapacity; ++i) SlotEnabled[i] = enabled[i] != 0;
    reader.ReadInt32Array(SlotSides);
    // Cleared however the read ends (a bad stream raises).
    struct Restoring
    {
        Restoring() { IsRestoring = true; }
        ~Restoring() { IsRestoring = false; }
    } restoring;
    for (int i = 0; i < SlotCount; ++i)
    {
        CollisionBody* body = SlotBodies[i];
        bool want = SlotEnabled[i];
        // IsRestoring is set here, so those callbacks leave the world's registration alone and
        // raise no exits.
        body->set_enabled(want); // the engine calls OnEnable / OnDisable on a change
        SlotEnabled[i] = want;
        body->side = SlotSides[i];
        // Must follow set_enabled: a state was written only for an enabled body, so the flag
        // decides whether there are bytes to read.
        if (body->IsEnabled()) body->ReadState(reader);
    }
    // After every enabled flag: a body switched off by the restore has
    // emptied its contacts.
    ReadContacts(reader);
}

namespace
{
// Gives an empty string for a null object or name. Each UTF-16 unit outside ASCII becomes one '?',
// so a surrogate pair gives two.
std::string NameOf(ZazavEngine::Object* o)
{
    script::String* s = o != nullptr ? o->get_name() : nullptr;
    std::string out;
    if (s == nullptr) return out;
    for (int32_t i = 0; i < s->Length(); ++i)
    {
        char16_t c = s->Chars()[i];
        out += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return out;
}
} // namespace

void CollisionBody::DumpNames(std::string& text)
{
    for (int i = 0; i < SlotCount; ++i)
    {
        text += NameOf(SlotBodies[i]);
        text += ", ";
        if (i % 5 == 0) text += '\n';
    }
}

void CollisionBody::DumpState(std::string& text, int32_t depth)
{
    text.append(static_cast<size_t>(2 * depth), ' ');
    script::Class* c = script::ObjectGetClass(this);
    text += "CollisionBody type=";
    text += c != nullptr ? script::ClassGetName(c) : "?";
    text += " sideFilter=" + std::to_string(sideFilter) + " side=" + std::to_string(side) +
            " layer=" + std::to_string(layer) + "\n";
}

} // namespace zz::game
