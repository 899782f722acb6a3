#pragma once
// Gauge: the simulation's bounded integer counter. Its value and maximum
// live in one static pool of 24 integers shared by every gauge of a battle
// (value at slot handle, maximum at handle + 12), so the snapshot saves all
// gauges as one 96-byte block and the static reset between battles only
// restarts the handle counter.
//
// Only handles 0..11 own their slots: past that a value slot would be
// another gauge's maximum. Such a gauge warns when allocated and in Init,
// and every other operation on it does nothing and answers 0.
//
// GaugeView: a read-only view handed to the HUD and to the meter phases;
// 0 without a gauge. All arithmetic wraps in 32 bits; divisions truncate.
// Main thread only; nothing allocates (the warning paths aside).
#include <array>
#include <cstddef>
#include <cstdint>

namespace zz::game
{
class GameBinaryWriter;
class GameBinaryReader;

class Gauge
{
public:
    static constexpr int32_t MaxGauges = 12;
    static constexpr int32_t PoolSize = 2 * MaxGauges;
    using PoolArray = std::array<int32_t, PoolSize>;
    static_assert(sizeof(PoolArray) == 96);

    // The static reset before the gauges are laid out again (a battle's
    // registration): the next Allocate hands out 0, and a gauge that held a
    // handle of the layout before takes its value and maximum to its new one,
    // so a gauge filled before the re-layout keeps what it had.
    static void ResetHandles()
    {
        previousPool = pool;
        ++layout;
        nextHandle = 0;
    }
    static int32_t GetNextHandle() { return nextHandle; }
    // The 24 values, slot order, little-endian, one block at the stream's
    // position (the snapshot's last item); nextHandle is not part of it.
    static void WritePool(GameBinaryWriter& writer);
    static void ReadPool(GameBinaryReader& reader);
    static PoolArray& Pool() { return pool; }

    void Allocate();
    int32_t GetHandle() const { return handle; }

    // The per-tick operations are inline; they clamp with the upper bound first.
    int32_t GetValue() const { return Owns() ? Value() : 0; }
    void SetValueRaw(int32_t v)
    {
        if (Owns())
            Value() = v;
    }
    int32_t GetMax() const { return Owns() ? Maximum() : 0; }
    void SetMaxRaw(int32_t v)
    {
        if (Owns())
            Maximum() = v;
    }
    void Init(int32_t max, int32_t value);
    // The sum is stored first (wrapping), then clamped.
    void Add(int32_t delta)
    {
        if (Owns())
            Value() = Clamp(static_cast<int32_t>(static_cast<uint32_t>(Value()) + static_cast<uint32_t>(delta)));
    }
    void Set(int32_t v)
    {
        if (Owns())
            Value() = Clamp(v);
    }
    void SetMax(int32_t newMax);
    void SetMaxScaled(int32_t newMax);
    bool IsEmpty() const { return Owns() && Value() == 0; }
    bool IsFull() const { return Owns() && Value() == Maximum(); }
    float GetRatio() const;
    // Rounded up: 1 of 300 gives 1.
    int32_t GetPercent() const;
    void Fill()
    {
        if (Owns())
            Value() = Maximum();
    }
    void Clear()
    {
        if (Owns())
            Value() = 0;
    }
    // basis 1: of the missing part, 2: of the value, 3: of the maximum;
    // any other basis gives amount unchanged.
    int32_t PercentOf(int32_t amount, int32_t basis) const;

    int32_t handle = 0;

private:
    // The layout the handle was handed out in (-1: never allocated).
    int32_t handleLayout = -1;
    bool Owns() const { return handle >= 0 && handle < MaxGauges; }
    int32_t Clamp(int32_t v) const { return v > Maximum() ? Maximum() : (v < 0 ? 0 : v); }
    int32_t& Value() { return pool[static_cast<std::size_t>(handle)]; }
    int32_t& Maximum() { return pool[static_cast<std::size_t>(handle + MaxGauges)]; }
    int32_t Value() const { return pool[static_cast<std::size_t>(handle)]; }
    int32_t Maximum() const { return pool[static_cast<std::size_t>(handle + MaxGauges)]; }

    static inline int32_t nextHandle = 0;
    static inline PoolArray pool{};
    static inline PoolArray previousPool{};
    static inline int32_t layout = 0;
};

class GaugeView
{
public:
    GaugeView() = default;
    explicit GaugeView(const Gauge* g) : gauge(g) {}
    int32_t GetValue() const { return gauge != nullptr ? gauge->GetValue() : 0; }
    int32_t GetMax() const { return gauge != nullptr ? gauge->GetMax() : 0; }

    const Gauge* gauge = nullptr;
};

} // namespace zz::game
