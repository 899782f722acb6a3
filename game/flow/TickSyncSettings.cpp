#include "game/flow/TickSyncSettings.h"

#include "game/flow/GameTime.h"

namespace zz::game
{
int32_t TickSyncSettings::ToTicks(float seconds)
{
    // Held in float variables, so no wider evaluation rounds 179.99998 up.
    volatile float tick = GameTime::TickSeconds;
    volatile float ticks = seconds / tick;
    return static_cast<int32_t>(ticks);
}

// In this file, after GameTime's tick length (a constant initialised first).
const int32_t TickSyncSettings::SlowDownLeadTicks = ToTicks(0.2f);
const int32_t TickSyncSettings::SpeedUpTicks = ToTicks(TickSyncSettings::SpeedUpSeconds);
const int32_t TickSyncSettings::LateInputTicks = ToTicks(TickSyncSettings::LateInputSeconds);
const int32_t TickSyncSettings::JumpTicks = ToTicks(TickSyncSettings::JumpSeconds);
const int32_t TickSyncSettings::LimitTicks = ToTicks(TickSyncSettings::LimitSeconds);
} // namespace zz::game
