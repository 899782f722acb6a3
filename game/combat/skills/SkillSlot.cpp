/*
 * Resolves a skill slot's stored unit id and skill index into the skill's cost, number, text and
 * names, and moves slots to and from a memory stream as raw bytes. The getters go through
 * GetSkill, which finds the unit in SimObjectTable and then asks the callbacks in the shared
 * SkillSlotLookup for the skill. An empty slot is answered before the unit is looked up, while a
 * filled slot whose unit is gone raises an error. Reads and writes go through Take and Put, which
 * work directly on the stream's buffer.
 */
#include "game/combat/skills/SkillSlot.h"

#include <cstring>

#include "game/data/TextUtf.h"
#include "game/network/encoding/GameBinary.h"
#include "game/simulation/SimObjectTable.h"
#include "game/simulation/units/Unit.h"

namespace zz::game
{
namespace
{
SkillSlotLookup Defaults()
{
    SkillSlotLookup l;
    // With a count of 0, GetSkill on a filled slot with a live unit fails its range check, so the
    // null from the next callback is not reached that way.
    l.count = [](Unit&) { return 0; };
    l.at = [](Unit&, int32_t) -> const SlotSkill* { return nullptr; };
    l.rawNames = [] { return false; };
    l.localise = [](const std::string& key) { return key; };
    return l;
}

MemoryStream& MemoryOf(Stream& stream, const char* what)
{
    MemoryStream* m = stream.AsMemoryStream();
    if (m == nullptr)
        throw NullReferenceError(std::string(what) + ": the stream is not a memory stream");
    return *m;
}

// The span of the buffer at the position that a block of size bytes takes;
// the index error when it does not fit (an empty block counts as not
// fitting, as does a position at the end).
uint8_t* Block(MemoryStream& m, size_t size, const char* what)
{
    const size_t p = m.Position();
    // Testing the position first keeps the unsigned subtraction from wrapping. With length 100 and
    // position 60 there are 40 bytes left, so a 48-byte slot is refused; at position 52 it fits
    // exactly.
    if (size == 0 || p >= m.Length() || m.Length() - p < size)
        throw IndexOutOfRangeError(std::string(what) + ": the block does not fit in the stream's buffer");
    return m.GetBuffer() + p;
}

void Put(GameBinaryWriter& writer, const void* bytes, size_t size, const char* what)
{
    MemoryStream& m = MemoryOf(writer.BaseStream(), what);
    std::memcpy(Block(m, size, what), bytes, size);
    // The position moves by hand because memcpy bypasses the stream. A block that does not fit
    // throws before this, leaving the position where it was.
    m.SetPosition(m.Position() + size);
}

void Take(GameBinaryReader& reader, void* bytes, size_t size, const char* what)
{
    MemoryStream& m = MemoryOf(reader.BaseStream(), what);
    std::memcpy(bytes, Block(m, size, what), size);
    m.SetPosition(m.Position() + size);
}
} // namespace

SkillSlotLookup& SkillSlotLookup::Get()
{
    // Built on first call, so code that installs callbacks can run at any point of start-up. The
    // reference is mutable: an installer assigns straight into this one object.
    static SkillSlotLookup lookup = Defaults();
    return lookup;
}

void SkillSlotLookup::Reset()
{
    // Assigns over the shared object, so references taken from Get earlier stay valid and see the
    // defaults.
    Get() = Defaults();
}

void SkillSlotData::Write(GameBinaryWriter& writer) const
{
    Put(writer, this, RecordSize(), "SkillSlotData.Write");
}

void SkillSlotData::Read(GameBinaryReader& reader)
{
    Take(reader, this, RecordSize(), "SkillSlotData.Read");
}

Unit* SkillSlot::GetUnit() const
{
    if (data.unitIndex < 0)
        return nullptr;
    // The cast gives null when the id now belongs to an object that is not a unit, so callers see
    // the same result as for a missing one.
    return dynamic_cast<Unit*>(SimObjectTable::Get(data.unitIndex));
}

void SkillSlot::SetUnit(const Unit* unit)
{
    data.unitIndex = unit != nullptr ? unit->get_SimId() : int16_t{-1};
}

// State, affordability and the request flag keep their old values; only the slot's identity
// changes.
void SkillSlot::Set(const Unit* unit, uint8_t index)
{
    data.isEmpty = false;
    SetUnit(unit);
    data.skillIndex = index;
}

// Copies identity only, so the target keeps its own display state, affordability and request flag.
// SameAs compares the same three fields, unlike operator==, which compares the whole record.
void SkillSlot::CopyFrom(const SkillSlot& other)
{
    data.isEmpty = other.data.isEmpty;
    data.unitIndex = other.data.unitIndex;
    data.skillIndex = other.data.skillIndex;
}

bool SkillSlot::SameAs(const SkillSlot& other) const
{
    return data.isEmpty == other.data.isEmpty && data.unitIndex == other.data.unitIndex &&
           data.skillIndex == other.data.skillIndex;
}

const SlotSkill* SkillSlot::GetSkill() const
{
    if (data.isEmpty)
        return nullptr;
    Unit* unit = GetUnit();
    // A filled slot must have a living unit, so this is an error rather than an empty result; the
    // getters built on GetSkill pass it on.
    if (unit == nullptr)
        throw NullReferenceError("SkillSlot.GetSkill: the slot's unit is gone");
    SkillSlotLookup& lookup = SkillSlotLookup::Get();
    if (data.skillIndex >= lookup.count(*unit))
        throw IndexOutOfRangeError("SkillSlot.GetSkill: skill index " + std::to_string(data.skillIndex) +
                                   " is outside the unit's skill set");
    return lookup.at(*unit, data.skillIndex);
}

const SlotSkillRecord* SkillSlot::GetSkillRecord() const
{
    const SlotSkill* skill = GetSkill();
    return skill != nullptr ? skill->record : nullptr;
}

int32_t SkillSlot::GetSkillNumber() const
{
    const SlotSkillRecord* r = GetSkillRecord();
    return r != nullptr ? r->number : 0;
}

std::string SkillSlot::GetSkillText() const
{
    const SlotSkillRecord* r = GetSkillRecord();
    return r != nullptr ? r->text : std::string();
}

std::string SkillSlot::GetRawName() const
{
    if (data.isEmpty)
        return kEmptyName;
    const SlotSkillRecord* r = GetSkillRecord();
    // A skill without a record gives an empty string, which keeps it apart from the dash of an
    // empty slot.
    return r != nullptr ? r->name : std::string();
}

std::string SkillSlot::GetDisplayName() const
{
    SkillSlotLookup& lookup = SkillSlotLookup::Get();
    if (lookup.rawNames())
        return GetRawName();
    const SlotSkillRecord* r = GetSkillRecord();
    // A record key of "fire" is looked up as "skill_name_fire". On this path an empty slot gives
    // an empty string, not the dash that GetRawName returns.
    return r != nullptr ? lookup.localise(kLocalisePrefix + r->key) : std::string();
}

int32_t SkillSlot::GetCost() const
{
    const SlotSkill* skill = GetSkill();
    return skill != nullptr ? skill->cost : 0;
}

std::string SkillSlot::ToString() const
{
    if (data.isEmpty)
        return kEmptyText;
    // Index 4 prints the character's id in place of the index, so it needs a live unit; index 2
    // simply prints "SkillSlot(2)" without looking the unit up.
    if (data.skillIndex == SkillSlotData::kCharacterSkill)
    {
        Unit* unit = GetUnit();
        IUnitCharacterData* character = unit != nullptr ? unit->GetCharacterData() : nullptr;
        if (character == nullptr)
            throw NullReferenceError("SkillSlot: the character skill's unit has no character");
        return "SkillSlot(" + std::to_string(character->GetCharacterId()) + ")";
    }
    return "SkillSlot(" + std::to_string(data.skillIndex) + ")";
}

void SkillSlot::Dump(std::string& text, int32_t indent) const
{
    // Builds the line in a copy and moves it back at the end, so text is unchanged if an append
    // throws. Each indent level is two spaces, and a negative indent counts as 0.
    std::string out = text;
    out.append(static_cast<size_t>(indent > 0 ? indent : 0) * 2, ' ');
    out += "isEmpty=";
    out += data.isEmpty ? "true" : "false";
    out += " skillIndex=" + std::to_string(data.skillIndex);
    out += " state=" + std::to_string(data.state);
    out += " affordable=";
    out += data.affordable ? "true" : "false";
    out += " unitIndex=" + std::to_string(data.unitIndex);
    out += "\n";
    text = std::move(out);
}

void SkillSlot::Write(GameBinaryWriter& writer) const
{
    Put(writer, this, RecordSize(), "SkillSlot.Write");
}

void SkillSlot::Read(GameBinaryReader& reader)
{
    Take(reader, this, RecordSize(), "SkillSlot.Read");
}

void SkillSlot::WriteArray(GameBinaryWriter& writer, std::span<const SkillSlot> records)
{
    // Writes the records back to back without a count, so the reader must already know how many
    // there are: four slots take 192 bytes.
    Put(writer, records.data(), RecordSize() * records.size(), "SkillSlot.WriteArray");
}

void SkillSlot::ReadArray(GameBinaryReader& reader, std::span<SkillSlot> records)
{
    Take(reader, records.data(), RecordSize() * records.size(), "SkillSlot.ReadArray");
}

void SkillSlot::ReadArray(GameBinaryReader& reader, std::vector<SkillSlot>* records)
{
    if (records == nullptr)
        throw NullReferenceError("SkillSlot.ReadArray: no array");
    // The vector's current size decides how many records are read, so the caller must size it
    // first; it is not resized here.
    ReadArray(reader, std::span<SkillSlot>(*records));
}

} // namespace zz::game
