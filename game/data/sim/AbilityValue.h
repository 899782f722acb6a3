#pragma once
// The action value of a member slot: what the slot's unit is to do next.
// A plain 48-byte value type that snapshots copy raw (ActionStateBlock), so
// every byte is a named field and the initial value is all fields set, none
// left to padding: two equal values have equal bytes.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace zz::game
{

struct AbilityValue
{
    int32_t kind = 0;      // the action kind (GetFlag)
    int16_t unitId = -1;   // the acting unit's simulation id; -1 = none
    int16_t reserved0 = 0; // kept 0
    int32_t amount = 0;    // non-zero while the slot can take an action
    int32_t tick = 0;      // simulation tick the value was filled at
    int32_t targetX = 0;   // raw fixed-point target point
    int32_t targetY = 0;
    int32_t targetZ = 0;
    int32_t valueA = 0;
    int32_t valueB = 0;
    int32_t valueC = 0;
    int32_t valueD = 0;
    int32_t reserved1 = 0; // kept 0

    // The initial value.
    static AbilityValue Initial() { return AbilityValue{}; }
    // A fresh value for a unit and a kind: the slot can act (amount 1).
    void Init(int16_t unit, int32_t actionKind)
    {
        *this = AbilityValue{};
        unitId = unit;
        kind = actionKind;
        amount = 1;
    }
    void SetUnit(int16_t unit) { unitId = unit; }
    int32_t GetFlag() const { return kind; }
    int32_t GetAmount() const { return amount; }
    // The automatic input's names: the kind, the ready count (the amount),
    // and whether the value holds an ability at all (no unit, kind or amount).
    int32_t GetKind() const { return kind; }
    int32_t GetReadyCount() const { return amount; }
    bool IsEmpty() const { return unitId < 0 && kind == 0 && amount == 0; }
    int16_t GetUnitId() const { return unitId; }
    AbilityValue Copy() const { return *this; }

    friend bool operator==(const AbilityValue&, const AbilityValue&) = default;
};

static_assert(sizeof(AbilityValue) == 48);
static_assert(std::is_trivially_copyable_v<AbilityValue>);
static_assert(std::has_unique_object_representations_v<AbilityValue>, "no padding byte may reach a snapshot");
static_assert(offsetof(AbilityValue, amount) == 8 && offsetof(AbilityValue, reserved1) == 44);

} // namespace zz::game
