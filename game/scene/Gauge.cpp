/*
 * Gives gauges their slots and does the arithmetic that depends on value and maximum together. The
 * order is ResetHandles, then Allocate for each gauge, then Init where the carried values are not
 * wanted. Value and Maximum index the pool unchecked, so Owns has to be tested before either is
 * used.
 */
#include "game/scene/Gauge.h"

#include <cstdio>

#include "game/flow/GameDebug.h"
#include "game/network/encoding/GameBinary.h"
#include "game/simulation/kernel/FixedMath.h"

namespace zz::game
{
namespace
{
using fixed_detail::AddWrap;
using fixed_detail::DivSafe;
using fixed_detail::MulWrap;
using fixed_detail::SubWrap;

void WarnNonPositiveMax(int32_t newMax)
{
    char text[96];
    std::snprintf(text, sizeof text, "Gauge: a maximum of %d is not above 0; the gauge is left as it is", newMax);
    GameDebug::LogWarning(text);
}
} // namespace

void Gauge::WritePool(GameBinaryWriter& writer)
{
    writer.WriteRaw(pool);
}

void Gauge::ReadPool(GameBinaryReader& reader)
{
    // Values return by slot, so the gauges must hold the same handles as when the pool was
    // written.
    reader.ReadRaw(pool);
}

void Gauge::Allocate()
{
    const int32_t old = handle;
    const bool carry = handleLayout == layout - 1 && old >= 0 && old < MaxGauges;
    handle = nextHandle;
    handleLayout = layout;
    nextHandle = AddWrap(nextHandle, 1);
    // Copied from previousPool because a gauge allocated earlier in this layout may already have
    // overwritten the old slot. That copy reaches back one reset, so a handle older than that
    // carries nothing.
    if (carry && Owns())
    {
        Value() = previousPool[static_cast<std::size_t>(old)];
        Maximum() = previousPool[static_cast<std::size_t>(old + MaxGauges)];
    }
    if (!Owns())
    {
        char text[128];
        std::snprintf(text, sizeof text, "Gauge: handle %d lies past the %d gauges the pool holds; it stays unusable",
                      handle, MaxGauges);
        GameDebug::LogWarning(text);
    }
}

void Gauge::Init(int32_t max, int32_t value)
{
    if (max <= 0)
    {
        GameDebug::LogWarning("Gauge.Init: the maximum must be above 0; the pool is not touched");
        return;
    }
    if (!Owns())
    {
        char text[160];
        std::snprintf(text, sizeof text,
                      "Gauge.Init: at most %d gauges; next handle %d, this gauge's handle %d, pool length %d",
                      MaxGauges, nextHandle, handle, PoolSize);
        GameDebug::LogWarning(text);
        return;
    }
    Maximum() = max;
    Value() = value;
    Value() = IntMath::Clamp(Value(), 0, Maximum());
}

void Gauge::SetMax(int32_t newMax)
{
    if (newMax <= 0)
    {
        WarnNonPositiveMax(newMax);
        return;
    }
    if (!Owns())
        return;
    // Growing keeps the missing part: 30 of 100 raised to 150 gives 80, still 70 short. Shrinking
    // just caps the value. The old maximum is needed here, so it is replaced last.
    if (Value() > newMax)
        Value() = newMax;
    else if (Maximum() < newMax)
        Value() = SubWrap(AddWrap(Value(), newMax), Maximum());
    Maximum() = newMax;
}

void Gauge::SetMaxScaled(int32_t newMax)
{
    if (newMax <= 0)
    {
        WarnNonPositiveMax(newMax);
        return;
    }
    if (!Owns())
        return;
    // Keeps the proportion, truncated: 50 of 100 rescaled to 30 gives 15. The multiplication comes
    // first, since dividing first would lose the fraction.
    Value() = DivSafe(MulWrap(Value(), newMax), Maximum());
    Maximum() = newMax;
}

float Gauge::GetRatio() const
{
    if (!Owns() || Maximum() == 0)
        return 0.0f;
    return static_cast<float>(Value()) / static_cast<float>(Maximum());
}

int32_t Gauge::GetPercent() const
{
    if (!Owns() || Maximum() == 0)
        return 0;
    // Rounding up means 100 does not prove a full gauge: 299 of 300 gives 30199 / 300, which is
    // 100.
    return DivSafe(SubWrap(AddWrap(MulWrap(Value(), 100), Maximum()), 1), Maximum());
}

int32_t Gauge::PercentOf(int32_t amount, int32_t basis) const
{
    if (!Owns())
        return 0;
    // For 30 of 100 and an amount of 50, basis 1 gives 35, basis 2 gives 15 and basis 3 gives 50.
    switch (basis)
    {
    case 1:
        return MulWrap(SubWrap(Maximum(), Value()), amount) / 100;
    case 2:
        return MulWrap(Value(), amount) / 100;
    case 3:
        return MulWrap(Maximum(), amount) / 100;
    default:
        return amount;
    }
}

} // namespace zz::game
