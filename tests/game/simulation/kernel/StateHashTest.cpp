#include <gtest/gtest.h>

#include "game/simulation/kernel/KernelStateHash.h"

namespace zz::game {
namespace {

// 10^5 seeded operations, float conversions included. The Python model in
// model/ computes the same constant independently; a different value on any
// build or device means the simulation would not replay there.
TEST(KernelStateHash, MatchesTheModelConstant) {
    EXPECT_EQ(KernelStateHash(20261217, 100000), 0x653DDF6B99F4DC10ull);
}

} // namespace
} // namespace zz::game
