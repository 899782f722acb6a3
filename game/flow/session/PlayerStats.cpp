/*
 * Maps the 1-based statistic positions to answer keys and to a zero-based array, filling the array
 * once from a dictionary and then giving checked access by position.
 */
#include "game/flow/session/PlayerStats.h"

#include "game/data/JsonDict.h"
#include "game/network/encoding/KernelErrors.h"

namespace zz::game
{
namespace
{
// "stat01" .. "stat34": the answer keys, by field position.
constexpr const char16_t* kKeys[PlayerStats::kFieldCount] = {
    u"stat01", u"stat02", u"stat03", u"stat04", u"stat05", u"stat06", u"stat07", u"stat08", u"stat09",
    u"stat10", u"stat11", u"stat12", u"stat13", u"stat14", u"stat15", u"stat16", u"stat17", u"stat18",
    u"stat19", u"stat20", u"stat21", u"stat22", u"stat23", u"stat24", u"stat25", u"stat26", u"stat27",
    u"stat28", u"stat29", u"stat30", u"stat31", u"stat32", u"stat33", u"stat34"};

void CheckField(int32_t n)
{
    if (n < 1 || n > PlayerStats::kFieldCount)
        throw IndexOutOfRangeError("PlayerStats: no statistic " + std::to_string(n));
}
} // namespace

PlayerStats::PlayerStats(const JsonObject* statistics)
{
    // kReadOrder holds each position 1..34 once; one left out would stay 0 and its key would go
    // unread. The order also decides which of several ill-typed values raises its error first.
    for (int32_t n : kReadOrder)
        stats_[n - 1] = JsonDict::GetInt(statistics, kKeys[n - 1], 0);
}

const char16_t* PlayerStats::KeyOf(int32_t n)
{
    CheckField(n);
    return kKeys[n - 1];
}

int32_t PlayerStats::GetStat(int32_t n) const
{
    CheckField(n);
    return stats_[n - 1];
}

void PlayerStats::SetStat(int32_t n, int32_t value)
{
    CheckField(n);
    stats_[n - 1] = value;
}

} // namespace zz::game
