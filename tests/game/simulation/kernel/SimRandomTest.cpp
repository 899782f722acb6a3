/*
 * Pins the simulation's random generator so that a given seed keeps producing the same sequence,
 * draw count and saved form. A generator holds two state words, its seed and a count of draws;
 * copies carry all of it and continue on their own. The shared generator is tested through
 * SimRandomSource and through Fixed, which save and load the same state. Where bounds or weights
 * leave nothing to choose, the count still goes up, so the count and the state have to be checked
 * separately.
 */
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "game/network/encoding/GameBinary.h"
#include "game/network/encoding/KernelErrors.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/SimRandom.h"

namespace zz::game {
namespace {

TEST(SimRandom, SeedingAndStreams) {
    SimRandom r(1);
    EXPECT_EQ(r.state0, 1u);
    // The second word starts as the bitwise complement of the seed: 1 gives 4294967294, and -1
    // gives 0.
    EXPECT_EQ(r.state1, 4294967294u);
    EXPECT_EQ(r.Next(), 0x4748E3F46B49D200ull);
    EXPECT_EQ(r.state0, 1800000000u);
    // One step multiplies the second word in 64 bits, so the factors need the ull suffix to keep
    // the upper half of the product.
    EXPECT_EQ(r.state1, 4294967294ull * 3696987654ull);
    // Calling Next directly does not count as a draw; the count goes up in calls such as Range.
    EXPECT_EQ(r.GetDrawCount(), 0);

    SimRandom def;
    EXPECT_EQ(def.GetSeed(), 0x12345678);
    EXPECT_EQ(def.state0, 0x12345678u);
    EXPECT_EQ(def.state1, 0xEDCBA987u);
    SimRandom minus(-1);
    EXPECT_EQ(minus.state0, 0xFFFFFFFFu);
    EXPECT_EQ(minus.state1, 0u);
    SimRandom five(5);
    EXPECT_EQ(five.state1, 0xFFFFFFFAu);
}

TEST(SimRandom, Draws) {
    SimRandom r(42);
    EXPECT_EQ(r.Range(5, 5), 5);
    EXPECT_EQ(r.GetDrawCount(), 1);
    EXPECT_EQ(r.state0, 42u);  // no draw for equal bounds
    for (int i = 0; i < 1000; ++i) {
        // Reversed bounds are accepted and give 0 to 9, so the larger bound stays excluded.
        int64_t v = r.Range(10, 0);
        EXPECT_TRUE(v >= 0 && v < 10);
        int32_t f = r.RangeFixed(Fixed::One, Fixed::FromInt(3)).raw;
        EXPECT_TRUE(f >= 100 && f < 300);
    }
    // Span taken unsigned: the whole 32-bit range stays inside its bounds.
    for (int i = 0; i < 1000; ++i) {
        int32_t f = r.RangeFixed(Fixed::MinValue, Fixed::MaxValue).raw;
        EXPECT_LT(f, 2147483647);
    }
    const int32_t weights[] = {0, 3, 1};
    int seen[3] = {0, 0, 0};
    for (int i = 0; i < 1000; ++i) ++seen[r.WeightedIndex(weights)];
    EXPECT_EQ(seen[0], 0);
    EXPECT_GT(seen[1], seen[2]);
    EXPECT_GT(seen[2], 0);
    const int32_t zeros[] = {0, 0};
    int32_t before = r.GetDrawCount();
    // A zero total or an empty list gives -1 and still adds one to the draw count each time.
    EXPECT_EQ(r.WeightedIndex(zeros), -1);
    EXPECT_EQ(r.WeightedIndex(std::span<const int32_t>{}), -1);
    EXPECT_EQ(r.GetDrawCount(), before + 2);
    // Summed in 64 bits: large weights do not wrap into a negative total.
    const int32_t big[] = {2147483647, 2147483647};
    for (int i = 0; i < 100; ++i) EXPECT_NE(r.WeightedIndex(big), -1);
}

TEST(SimRandom, SeedZeroKeepsStreamAEmpty) {
    SimRandom r(0);
    std::set<int64_t> values;
    for (int i = 0; i < 20000; ++i) values.insert(r.Range(1, 101));
    EXPECT_EQ(r.state0, 0u);
    // With the first word stuck at 0, a draw has only zeros in its low 32 bits and is a multiple
    // of 2^32. Such numbers leave only multiples of 4 when reduced modulo 100, so 25 of the 100
    // possible values appear.
    EXPECT_EQ(values.size(), 25u);
}

TEST(SimRandom, RawStateRoundTripsThroughTheSharedValue) {
    SimRandomSource::Seed(77);
    SimRandomSource::Range(0, 1000);
    MemoryStream stream(32);
    GameBinaryWriter writer(stream);
    Fixed::WriteShared(writer);
    EXPECT_EQ(stream.Position(), 32u);
    // These two draws come after the save. Loading must bring back the earlier state, with its
    // count of 1, and then repeat both.
    int32_t a = SimRandomSource::Range(0, 1000000);
    int32_t b = SimRandomSource::Range(0, 1000000);
    stream.SetPosition(0);
    GameBinaryReader reader(stream);
    Fixed::ReadShared(reader);
    EXPECT_EQ(SimRandomSource::GetSeed(), 77);
    EXPECT_EQ(SimRandomSource::GetDrawCount(), 1);
    EXPECT_EQ(SimRandomSource::Range(0, 1000000), a);
    EXPECT_EQ(SimRandomSource::Range(0, 1000000), b);
    // No room: nothing is copied.
    MemoryStream small(31);
    GameBinaryWriter smallWriter(small);
    EXPECT_THROW(SimRandomSource::Write(smallWriter), IndexOutOfRangeError);
    SimRandomSource::Reset();
    EXPECT_EQ(SimRandomSource::Instance().state1, 0xFFFFFFFFu);
    SimRandom copy = SimRandomSource::Instance();
    // If the copy shared its state with the source, the second call would return the following
    // number instead of the same one.
    EXPECT_EQ(copy.Next(), SimRandomSource::Instance().Next());
}

TEST(SimRandom, EqualSeedsAndCopiesFollowOneSequence) {
    SimRandom a(9), b(9);
    for (int i = 0; i < 5; ++i) a.Range(0, 1000);
    SimRandom c = a; // keeps its place
    // The copy c already stands five draws in, so b must make the same five before all three can
    // be compared.
    for (int i = 0; i < 5; ++i) b.Range(0, 1000);
    for (int i = 0; i < 100; ++i) {
        int64_t x = a.Range(0, 1 << 30);
        EXPECT_EQ(b.Range(0, 1 << 30), x);
        EXPECT_EQ(c.Range(0, 1 << 30), x);
    }
    EXPECT_EQ(a.DrawCount(), 105);
    EXPECT_EQ(a.Seed(), 9);
}

TEST(SimRandom, ABlockReadPastTheBufferCopiesNothing) {
    SimRandom r(3);
    r.Range(0, 10);
    MemoryStream stream(40);
    // The saved block takes 32 bytes, so from position 8 it ends exactly at 40. Reading from
    // position 9 is one byte short, and it must throw before any member changes.
    stream.SetPosition(8);
    GameBinaryWriter writer(stream);
    r.Write(writer);
    EXPECT_EQ(stream.Position(), 40u);
    SimRandom back(0);
    stream.SetPosition(8);
    GameBinaryReader reader(stream);
    back.Read(reader);
    EXPECT_EQ(std::make_tuple(back.state0, back.state1, back.seed, back.drawCount), std::make_tuple(r.state0, r.state1, 3, 1));
    SimRandom untouched(5);
    stream.SetPosition(9);
    EXPECT_THROW(untouched.Read(reader), IndexOutOfRangeError);
    EXPECT_EQ(untouched.state0, 5u);
    EXPECT_EQ(untouched.seed, 5);
}

} // namespace
} // namespace zz::game
