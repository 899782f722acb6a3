// Values the game computes from table record fields.
#include "game/data/records/TableRecords.h"

#include <algorithm>

#include "game/network/encoding/KernelErrors.h"

namespace zz::game {

namespace {
constexpr int64_t kTicksPerSecond = 60;

// Hundredths of a second to simulation ticks, truncated toward zero. In 64
// bits, so a large value cannot overflow on the way.
int32_t HundredthsToTicks(int32_t hundredths) {
    return static_cast<int32_t>(static_cast<int64_t>(hundredths) * kTicksPerSecond / 100);
}

// A hexadecimal digit; any other character counts as 15.
int HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 15;
}
} // namespace

int32_t UnitRecord::GetBaseStat(int32_t kind) const {
    switch (kind) {
    case 1: return Stat2_;
    case 7: return Stat1_;
    case 9: return Stat4_;
    case 11: return Stat3_;
    case 13: return Stat5_;
    default: return 0;
    }
}

bool PassiveRecord::IsUnlimited() const { return Duration_ < 0; }

int32_t PassiveRecord::get_DurationTicks() const { return Duration_ < 0 ? -1 : HundredthsToTicks(Duration_); }

int32_t TeamSlotRecord::ToTicks(int32_t hundredths) { return HundredthsToTicks(hundredths); }

ZazavEngine::Color StatusEffectRecord::GetColor() const {
    return ZazavEngine::Color{((Color_ >> 16) & 0xFF) / 255.0f, ((Color_ >> 8) & 0xFF) / 255.0f, (Color_ & 0xFF) / 255.0f,
                              1.0f};
}

std::vector<std::pair<int32_t, int32_t>> StatusEffectRecord::GetPairs() const {
    size_t n = std::min(PairCodes_.size(), PairValues_.size());
    std::vector<std::pair<int32_t, int32_t>> pairs;
    pairs.reserve(n);
    for (size_t i = 0; i < n; ++i) pairs.emplace_back(PairCodes_[i], PairValues_[i]);
    return pairs;
}

int32_t StatusEffectRecord::get_PeriodTicks() const { return HundredthsToTicks(Period_); }

// Six hexadecimal digits RRGGBB, alpha 1; empty is black; a text of one to
// five characters raises the index error.
ZazavEngine::Color PairEffectRecord::ParseColor(TextView text) {
    if (text.empty()) return ZazavEngine::Color{0, 0, 0, 1};
    if (text.size() < 6) throw IndexOutOfRangeError("pair effect colour: fewer than six digits");
    auto digit = [&](size_t i) { return HexDigit(text[i]); };
    auto channel = [&](size_t i) { return static_cast<float>(digit(i) * 16 + digit(i + 1)) / 255.0f; };
    return ZazavEngine::Color{channel(0), channel(2), channel(4), 1.0f};
}

PairEffectCell PairEffectRecord::MakeCell() const {
    PairEffectCell cell;
    cell.value = Value_;
    cell.amount1 = Amount1_;
    cell.enabled1 = Amount1_ != 0;
    cell.param1 = Param1_;
    cell.color1 = ParseColor(Color1_);
    cell.time1 = static_cast<float>(Time1Ms_) / 1000.0f;
    cell.param2 = Param2_;
    cell.amount2 = Amount2_;
    cell.enabled2 = Amount2_ != 0;
    cell.color2 = ParseColor(Color2_);
    cell.time2 = static_cast<float>(Time2Ms_) / 1000.0f;
    cell.effectiveAmount = Amount1_ != 0 ? Amount1_ : Amount2_;
    cell.effectiveEnabled = cell.effectiveAmount != 0;
    return cell;
}

} // namespace zz::game
