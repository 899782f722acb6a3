/*
 * Runs the fixed-point kernel through a reproducible sequence of operations and condenses the raw
 * results into one number. Each round draws two operands with Next and then picks the operation
 * with Range, all from one generator, so the order of draws is part of the result. Adding,
 * removing or reordering a case or a draw changes the hash for a given seed.
 */
#include "game/simulation/kernel/KernelStateHash.h"

#include <cstring>

#include "game/flow/kernel/StableHash.h"
#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedMath.h"
#include "game/simulation/kernel/FixedVector.h"
#include "game/simulation/kernel/SimRandom.h"

namespace zz::game {

uint64_t KernelStateHash(int32_t seed, int32_t count) {
    SimRandom rng(seed);
    uint64_t h = 0xCBF29CE484222325ull;
    // The cast to unsigned keeps a negative result from being sign-extended into the upper 32
    // bits: -1 enters as 0xFFFFFFFF.
    auto fold = [&h](int32_t v) { h = (h ^ static_cast<uint32_t>(v)) * 0x100000001B3ull; };
    auto R = [](int32_t raw) { return Fixed::FromRaw(raw); };
    for (int32_t i = 0; i < count; ++i) {
        uint64_t n = rng.Next();
        int32_t a = static_cast<int32_t>(static_cast<uint32_t>(n & 0xFFFFFFFFull));
        int32_t b = static_cast<int32_t>(static_cast<uint32_t>(n >> 32));
        int32_t c = a ^ b;
        // The upper bound is exclusive, so the choice runs from 0 to 11 and default handles 11.
        switch (rng.Range(0, 12)) {
        case 0: fold(Fixed::Multiply(R(a), R(b)).raw); break;
        case 1: fold(Fixed::Divide(R(a), R(b)).raw); break;
        case 2: fold(R(a).Sqrt().raw); break;
        case 3: {
            // The operand's bits are reinterpreted as a float, so NaN, infinities and denormals
            // can reach FromFloat.
            float f;
            std::memcpy(&f, &a, 4);
            fold(Fixed::FromFloat(f).raw);
            break;
        }
        case 4: {
            float f = Fixed::ToFloat(R(a));
            int32_t bits;
            std::memcpy(&bits, &f, 4);
            fold(bits);
            break;
        }
        case 5: fold(FixedVector3::Magnitude(FixedVector3::FromRaw(a, b, c)).raw); break;
        case 6: {
            FixedVector3 v = FixedVector3::Normalized(FixedVector3::FromRaw(a % 100000, b % 100000, c % 1000));
            fold(v.x.raw), fold(v.y.raw), fold(v.z.raw);
            break;
        }
        case 7: fold(FixedMath::Sin(a).raw), fold(FixedMath::Cos(b).raw); break;
        case 8: fold(FixedMath::Acos(a % 250)); break;
        case 9: fold(rng.RangeFixed(R(a), R(b)).raw); break;
        case 10: fold(StableHash(TextView(Fixed::ToString(R(a))))); break;
        default: {
            FixedVector3 v = FixedVector3::RotateTowards(FixedVector3::FromRaw(a % 1000, b % 1000, c % 1000),
                                                         FixedVector3::FromRaw(b % 1000, c % 1000, a % 1000),
                                                         a % 200, R(b % 500));
            fold(v.x.raw), fold(v.y.raw), fold(v.z.raw);
            break;
        }
        }
    }
    // Next does not count, so this is one draw per round plus one for each RangeFixed round.
    fold(rng.GetDrawCount());
    return h;
}

} // namespace zz::game
