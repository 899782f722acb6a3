#pragma once
// Tuning values of the networked battle's tick-rate controller, given in
// seconds and turned once into simulation ticks: seconds / GameTime's tick
// length, both 32-bit floats, truncated (so 3 s is 179 ticks, not 180).
#include <cstdint>

namespace zz::game
{
struct TickSyncSettings
{
    // Seconds to ticks in float arithmetic, as the controller counts them.
    static int32_t ToTicks(float seconds);

    static inline bool SlowDownEnabled = true;
    static inline bool LateInputCheckEnabled = true;
    static inline float SpeedUpSeconds = 3.0f;
    static inline float LateInputSeconds = 0.2f;
    static inline float JumpSeconds = 5.0f;
    static inline float LimitSeconds = 10.0f;
    static inline int32_t WindowCount = 5;
    static inline float WindowScale = 2.0f;
    static inline float SlowDownLeadSeconds = 0.2f;
    // From the constant 0.2, not from SlowDownLeadSeconds.
    static const int32_t SlowDownLeadTicks;
    static const int32_t SpeedUpTicks;
    static const int32_t LateInputTicks;
    static const int32_t JumpTicks;
    static const int32_t LimitTicks;
    // WindowCount x WindowScale: the size of one averaging window.
    static int32_t WindowSize() { return static_cast<int32_t>(static_cast<float>(WindowCount) * WindowScale); }
};
} // namespace zz::game
