#pragma once
// SkillSlot: what one skill button of a team stands for: whose skill (the
// unit's simulation id), which skill of that unit's skill set, whether the
// slot is empty, its display state, whether the team can pay for it and
// whether the player has just requested it. A plain value record copied by
// value; snapshots move it as its raw in-memory image (48 bytes, the nested
// SkillSlotData 44), so every byte is a named field and padding is kept 0.
//
// The unit's skill set is reached through SkillSlotLookup, which the skill
// set's owner installs; without it a unit has no skills.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "game/network/encoding/KernelText.h"

namespace zz::game
{

class GameBinaryReader;
class GameBinaryWriter;
class Unit;

// A skill's data record as the slots read it.
struct SlotSkillRecord
{
    int32_t number = 0;
    std::string text;
    std::string name;
    std::string key; // localisation key (after the slot prefix)
};

// One skill of a unit's skill set.
struct SlotSkill
{
    Text id;                          // the action state the skill runs
    Text actionName;                  // the action its press schedules
    int32_t cost = 0;
    std::vector<int32_t> stateHashes; // StableHash of every state the skill's action runs through
    const SlotSkillRecord* record = nullptr;
};

struct SkillSlotLookup
{
    // The number of skills of the unit's skill set and the one at an index.
    int32_t (*count)(Unit& unit) = nullptr;
    const SlotSkill* (*at)(Unit& unit, int32_t index) = nullptr;
    // The launch configuration's flag for raw (untranslated) skill names.
    bool (*rawNames)() = nullptr;
    // The localised text of a key; the key itself without a table.
    std::string (*localise)(const std::string& key) = nullptr;

    static SkillSlotLookup& Get();
    static void Reset();
};

struct SkillSlotData
{
    static constexpr uint8_t kCharacterSkill = 4;
    static constexpr uint8_t kNotUsable = 0;
    static constexpr uint8_t kUsable = 1;
    static constexpr uint8_t kInProgress = 2;

    uint8_t skillIndex = 0;
    uint8_t state = 0;
    bool isEmpty = true;
    bool affordable = false;
    int16_t unitIndex = -1;
    uint16_t reserved0 = 0;                  // kept 0
    uint32_t reserved[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0}; // kept 0: the stored image is 44 bytes

    static constexpr size_t RecordSize() { return sizeof(SkillSlotData); }
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
    friend bool operator==(const SkillSlotData&, const SkillSlotData&) = default;
};

struct SkillSlot
{
    static constexpr const char* kEmptyName = "-";
    static constexpr const char* kEmptyText = "SkillSlot(empty)";
    static constexpr const char* kLocalisePrefix = "skill_name_";

    int32_t requested = 0;
    SkillSlotData data;

    Unit* GetUnit() const;
    void SetUnit(const Unit* unit);
    uint8_t GetSkillIndex() const { return data.skillIndex; }
    uint8_t GetState() const { return data.state; }
    bool IsAffordable() const { return data.affordable; }
    bool IsEmpty() const { return data.isEmpty; }
    bool GetRequested() const { return requested != 0; }
    void SetRequested(bool value) { requested = value ? 1 : 0; }

    void Clear() { data.isEmpty = true; }
    void Reset()
    {
        data.unitIndex = -1;
        data.isEmpty = true;
    }
    void Set(const Unit* unit, uint8_t index);
    void CopyFrom(const SkillSlot& other);
    bool SameAs(const SkillSlot& other) const;

    // None when empty; an index outside the unit's skill set is the index
    // error.
    const SlotSkill* GetSkill() const;
    const SlotSkillRecord* GetSkillRecord() const;
    int32_t GetSkillNumber() const;
    std::string GetSkillText() const;
    std::string GetRawName() const;
    std::string GetDisplayName() const;
    int32_t GetCost() const;
    std::string ToString() const;
    void Dump(std::string& text, int32_t indent) const;

    static constexpr size_t RecordSize() { return sizeof(SkillSlot); }
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
    static void WriteArray(GameBinaryWriter& writer, std::span<const SkillSlot> records);
    static void ReadArray(GameBinaryReader& reader, std::span<SkillSlot> records);
    // A missing array is the null-reference error.
    static void ReadArray(GameBinaryReader& reader, std::vector<SkillSlot>* records);

    friend bool operator==(const SkillSlot&, const SkillSlot&) = default;
};

static_assert(sizeof(SkillSlotData) == 44);
static_assert(sizeof(SkillSlot) == 48);
static_assert(std::is_trivially_copyable_v<SkillSlot>);
static_assert(offsetof(SkillSlot, data) == 4 && offsetof(SkillSlotData, unitIndex) == 4);

} // namespace zz::game
