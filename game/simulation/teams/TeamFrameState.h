#pragma once
// The team's per-tick state as one plain 184-byte record, copied raw into
// and out of snapshots: the statistics block (the report counters and the
// tracker's running values), the two command slots, three flags, the health
// floor and the active index. Every byte is a field, padding included, and
// stays 0 unless written, so the image and the state hash are defined.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "game/simulation/teams/TeamCounters.h"

namespace zz::game
{

class GameBinaryWriter;
class GameBinaryReader;

// The statistics' running values after the report counters.
struct BattleStatsRunning
{
    int32_t streakTimer = 0;
    int32_t receivedTimer = 0;
    int32_t streakDamage = 0;
    uint8_t streakHits = 0;
    uint8_t receivedHits = 0;
    uint8_t lastAttackCategory = 0;
    uint8_t attackCount = 0;
    uint8_t reserved[8] = {};
    uint64_t seenIds = 0;
};

// The fighter statistics' whole block: 104 bytes.
struct BattleStatsBlock
{
    TeamCounters counters;
    BattleStatsRunning running;
};

// A command button's slot. Each bool sits in the first byte of its field;
// the other bytes stay 0.
struct TeamCommandSlot
{
    int32_t kind = 0; // 0 the special button's slot, 1 the extra button's
    uint8_t pressed = 0;
    uint8_t reserved[3] = {};
    uint8_t ready[12] = {};
    uint8_t affordable[12] = {};

    bool IsPressed() const { return pressed != 0; }
    void SetPressed(bool v) { pressed = v ? 1 : 0; }
    bool IsReady() const { return ready[0] != 0; }
    void SetReady(bool v) { ready[0] = v ? 1 : 0; }
    bool IsAffordable() const { return affordable[0] != 0; }
    void SetAffordable(bool v) { affordable[0] = v ? 1 : 0; }
};

struct TeamFrameState
{
    static const int32_t Size;

    BattleStatsBlock stats;
    TeamCommandSlot slot0{};
    TeamCommandSlot slot1{1};
    uint8_t suspended = 0;
    uint8_t timerRunning = 0;
    uint8_t locked = 0;
    uint8_t reserved0 = 0;
    int32_t healthFloor = 0;
    int16_t activeIndex = 0;
    uint8_t reserved1[6] = {};

    bool GetSuspended() const { return suspended != 0; }
    void SetSuspended(bool v) { suspended = v ? 1 : 0; }
    bool GetTimerRunning() const { return timerRunning != 0; }
    void SetTimerRunning(bool v) { timerRunning = v ? 1 : 0; }
    bool GetLocked() const { return locked != 0; }
    void SetLocked(bool v) { locked = v ? 1 : 0; }
    int32_t GetHealthFloor() const { return healthFloor; }
    void SetHealthFloor(int32_t v) { healthFloor = v; }
    int16_t GetActiveIndex() const { return activeIndex; }
    void SetActiveIndex(int16_t v) { activeIndex = v; }

    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
};

static_assert(std::is_standard_layout_v<BattleStatsBlock> && std::is_trivially_copyable_v<BattleStatsBlock>);
static_assert(sizeof(BattleStatsRunning) == 32 && offsetof(BattleStatsRunning, seenIds) == 24);
static_assert(sizeof(BattleStatsBlock) == 104 && offsetof(BattleStatsBlock, running) == 72);
static_assert(std::is_standard_layout_v<TeamCommandSlot> && std::is_trivially_copyable_v<TeamCommandSlot>);
static_assert(sizeof(TeamCommandSlot) == 32 && offsetof(TeamCommandSlot, pressed) == 4 &&
              offsetof(TeamCommandSlot, ready) == 8 && offsetof(TeamCommandSlot, affordable) == 20);
static_assert(std::is_standard_layout_v<TeamFrameState> && std::is_trivially_copyable_v<TeamFrameState>);
static_assert(sizeof(TeamFrameState) == 184 && offsetof(TeamFrameState, slot0) == 104 &&
              offsetof(TeamFrameState, slot1) == 136 && offsetof(TeamFrameState, suspended) == 168 &&
              offsetof(TeamFrameState, timerRunning) == 169 && offsetof(TeamFrameState, locked) == 170 &&
              offsetof(TeamFrameState, healthFloor) == 172 && offsetof(TeamFrameState, activeIndex) == 176 &&
              offsetof(TeamFrameState, reserved1) == 178);

} // namespace zz::game
