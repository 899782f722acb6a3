#pragma once
// HitRecord: one hit of the battle simulation. Its value part,
// HitRecordData, is a 32-byte record whose in-memory image is its wire and
// snapshot format; the two names travel as their StableHash and are turned
// back into texts through the name hash table (names are never sent as
// text, so peers must have registered them). Main thread only.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "game/network/encoding/KernelText.h"

namespace zz::game
{
class GameBinaryWriter;
class GameBinaryReader;
class IUnit;

struct HitRecordData
{
    int32_t amount = 0;        // a negative amount restores
    int32_t displayWeight = 0; // scales the floating number
    int32_t sourceKind = 0;    // 41 in a fresh record
    int32_t hitClass = 0;      // 0..4 colours, above 4 default, negative no number
    int32_t auxValue = 0;
    uint8_t tallyFlag = 0; // 1: the statistics keep a separate total
    uint8_t outcome = 0;   // 3: not counted as a hit
    uint8_t padding[2] = {};
    int32_t firstNameHash = 0;
    int32_t secondNameHash = 0;

    static constexpr int32_t kFreshSourceKind = 41;
    static const int32_t Size;

    // sourceKind 41 and both hashes of the empty text; the rest kept.
    void Reset();
};
static_assert(sizeof(HitRecordData) == 32 && std::is_trivially_copyable_v<HitRecordData>);
static_assert(offsetof(HitRecordData, tallyFlag) == 20 && offsetof(HitRecordData, outcome) == 21 &&
              offsetof(HitRecordData, firstNameHash) == 24 && offsetof(HitRecordData, secondNameHash) == 28);

class HitRecord
{
public:
    // Both names empty, then the data's Reset.
    HitRecord();

    int32_t GetAmount() const { return data.amount; }
    int32_t GetDisplayWeight() const { return data.displayWeight; }
    int32_t GetSourceKind() const { return data.sourceKind; }
    int32_t GetHitClass() const { return data.hitClass; }
    uint8_t GetOutcome() const { return data.outcome; }
    const Text& GetFirstName() const { return firstName; }
    const Text& GetSecondName() const { return secondName; }
    void SetHitClass(int32_t value) { data.hitClass = value; }

    // The simulation's setters: each name keeps its hash beside it.
    void SetAmount(int32_t value) { data.amount = value; }
    void SetDisplayWeight(int32_t value) { data.displayWeight = value; }
    void SetSourceKind(int32_t value) { data.sourceKind = value; }
    void SetOutcome(uint8_t value) { data.outcome = value; }
    void SetTallyFlag(uint8_t value) { data.tallyFlag = value; }
    void SetAuxValue(int32_t value) { data.auxValue = value; }
    void SetFirstName(TextView name);
    void SetSecondName(TextView name);

    // The 32-byte image at the writer's position.
    void Write(GameBinaryWriter& writer) const;
    // The 32 bytes at the reader's position, then the names for the hashes.
    // Fewer than 32 bytes left: the index error, the record unchanged; a
    // stream not in memory: the invalid-cast error; a hash the table does
    // not hold: the key-not-found error, the new data kept with the
    // previous names.
    void Read(GameBinaryReader& reader);

    HitRecordData data;
    Text firstName;
    Text secondName;
    IUnit* sourceUnit = nullptr; // not serialised
    IUnit* targetUnit = nullptr; // not serialised
};

} // namespace zz::game
