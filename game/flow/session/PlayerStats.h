#pragma once
// PlayerStats: the player's server-kept statistics, 34 signed 32-bit
// counters read from the statistics sub-dictionary of the profile and full
// updates. A missing key reads 0 (a new record never inherits an old value);
// a value of another JSON kind raises the accessor's invalid-cast error.
#include <array>
#include <cstdint>

#include "game/data/JsonValue.h"

namespace zz::game
{
class PlayerStats
{
public:
    static constexpr int32_t kFieldCount = 34;
    // Field positions (1-based) in the order the answer is read.
    static constexpr std::array<int32_t, kFieldCount> kReadOrder = {6,  7,  8,  13, 28, 18, 19, 16, 17, 20, 21, 24,
                                                                    14, 15, 22, 23, 25, 26, 1,  2,  3,  4,  5,  27,
                                                                    29, 30, 31, 32, 9,  10, 11, 12, 34, 33};

    PlayerStats() = default;
    explicit PlayerStats(const JsonObject* statistics);

    // The answer key of field n (1..34).
    static const char16_t* KeyOf(int32_t n);

    // Field n (1..34); outside that range the index error.
    int32_t GetStat(int32_t n) const;
    void SetStat(int32_t n, int32_t value);

#define ZZ_PLAYER_STAT(N, I)                                                                                            \
    int32_t GetStat##N() const { return stats_[I]; }                                                                   \
    void SetStat##N(int32_t v) { stats_[I] = v; }
    ZZ_PLAYER_STAT(01, 0) ZZ_PLAYER_STAT(02, 1) ZZ_PLAYER_STAT(03, 2) ZZ_PLAYER_STAT(04, 3) ZZ_PLAYER_STAT(05, 4)
    ZZ_PLAYER_STAT(06, 5) ZZ_PLAYER_STAT(07, 6) ZZ_PLAYER_STAT(08, 7) ZZ_PLAYER_STAT(09, 8) ZZ_PLAYER_STAT(10, 9)
    ZZ_PLAYER_STAT(11, 10) ZZ_PLAYER_STAT(12, 11) ZZ_PLAYER_STAT(13, 12) ZZ_PLAYER_STAT(14, 13) ZZ_PLAYER_STAT(15, 14)
    ZZ_PLAYER_STAT(16, 15) ZZ_PLAYER_STAT(17, 16) ZZ_PLAYER_STAT(18, 17) ZZ_PLAYER_STAT(19, 18) ZZ_PLAYER_STAT(20, 19)
    ZZ_PLAYER_STAT(21, 20) ZZ_PLAYER_STAT(22, 21) ZZ_PLAYER_STAT(23, 22) ZZ_PLAYER_STAT(24, 23) ZZ_PLAYER_STAT(25, 24)
    ZZ_PLAYER_STAT(26, 25) ZZ_PLAYER_STAT(27, 26) ZZ_PLAYER_STAT(28, 27) ZZ_PLAYER_STAT(29, 28) ZZ_PLAYER_STAT(30, 29)
    ZZ_PLAYER_STAT(31, 30) ZZ_PLAYER_STAT(32, 31) ZZ_PLAYER_STAT(33, 32) ZZ_PLAYER_STAT(34, 33)
#undef ZZ_PLAYER_STAT

private:
    std::array<int32_t, kFieldCount> stats_{};
};

} // namespace zz::game
