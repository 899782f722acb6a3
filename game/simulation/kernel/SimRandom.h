#pragma once
// The simulation's deterministic random generator: two 32-bit
// multiply-with-carry streams, integer arithmetic only, so a battle replays
// identically from the same seed on every device. The engine's random
// functions never feed the simulation.
#include <cstdint>
#include <span>
#include <type_traits>

#include "game/simulation/kernel/Fixed.h"
#include "game/simulation/kernel/FixedVector.h"

namespace zz::game {

class GameBinaryWriter;
class GameBinaryReader;

struct SimRandom {
    uint64_t state0;
    uint64_t state1;
    int32_t seed;
    int32_t drawCount;
    uint8_t reserved[8];  // part of the 32-byte raw form; never read

    static constexpr int32_t kDefaultSeed = 0x12345678;

    SimRandom() { Seed(kDefaultSeed); }
    explicit SimRandom(int32_t s) { Seed(s); }

    // state0 = s as unsigned 32-bit, state1 = its 32-bit complement.
    void Seed(int32_t s) {
        state0 = static_cast<uint32_t>(s);
        state1 = static_cast<uint32_t>(~static_cast<uint32_t>(s));
        seed = s;
        drawCount = 0;
        for (uint8_t& b : reserved) b = 0;
    }
    int32_t Seed() const { return seed; }
    int32_t GetSeed() const { return seed; }
    int32_t DrawCount() const { return drawCount; }
    int32_t GetDrawCount() const { return drawCount; }

    // Advances both streams; does not count a draw.
    uint64_t Next() {
        state0 = (state0 & 0xFFFFFFFFull) * 1800000000ull + (state0 >> 32);
        state1 = (state1 & 0xFFFFFFFFull) * 3696987654ull + (state1 >> 32);
        return ((state1 & 0xFFFFFFFFull) << 32) | (state0 & 0xFFFFFFFFull);
    }
    // In [min, max) or [max, min); equal bounds give min without drawing.
    int64_t Range(int64_t min, int64_t max) {
        ++drawCount;
        if (min == max) return min;
        uint64_t umin = static_cast<uint64_t>(min), umax = static_cast<uint64_t>(max);
        if (min < max) return static_cast<int64_t>(umin + Next() % (umax - umin));
        return static_cast<int64_t>(umax + Next() % (umin - umax));
    }
    // lo + (low 32 bits of state0 mod span), the span taken unsigned so wide
    // ranges do not wrap negative.
    Fixed RangeFixed(Fixed min, Fixed max) {
        ++drawCount;
        if (min == max) return min;
        Fixed lo = min < max ? min : max;
        Fixed hi = min < max ? max : min;
        uint32_t span = static_cast<uint32_t>(hi.raw) - static_cast<uint32_t>(lo.raw);
        Next();
        uint32_t u = static_cast<uint32_t>(state0 & 0xFFFFFFFFull);
        return Fixed::Add(lo, Fixed::FromRaw(static_cast<int32_t>(u % span)));
    }
    // The weights are summed in 64 bits; -1 when no index holds the draw.
    int32_t WeightedIndex(std::span<const int32_t> weights) {
        int64_t sum = 0;
        for (int32_t w : weights) sum += w;
        int64_t r = Range(0, sum);
        int64_t total = 0;
        for (size_t i = 0; i < weights.size(); ++i) {
            if (total <= r && r < total + weights[i]) return static_cast<int32_t>(i);
            total += weights[i];
        }
        return -1;
    }

    // The 32-byte raw block at the memory stream's position.
    void Write(GameBinaryWriter& writer) const;
    void Read(GameBinaryReader& reader);
};

static_assert(sizeof(SimRandom) == 32 && std::is_trivially_copyable_v<SimRandom> &&
              std::is_standard_layout_v<SimRandom>);

// A reference holder of one generator.
class SimRandomBox {
public:
    SimRandomBox() = default;
    explicit SimRandomBox(int32_t s) : random_(s) {}
    SimRandom& Value() { return random_; }
    void Seed(int32_t s) { random_.Seed(s); }
    uint64_t Next() { return random_.Next(); }
    int64_t Range(int64_t min, int64_t max) { return random_.Range(min, max); }
    Fixed RangeFixed(Fixed min, Fixed max) { return random_.RangeFixed(min, max); }
    int32_t WeightedIndex(std::span<const int32_t> weights) { return random_.WeightedIndex(weights); }

private:
    SimRandom random_;
};

// The global generator of the simulation. Main thread only.
struct SimRandomSource {
    static SimRandom& Instance();
    static void Reset() { Instance().Seed(0); }
    static void Seed(int32_t s) { Instance().Seed(s); }
    static void SetSeed(int32_t s) { Instance().Seed(s); }
    static int32_t GetSeed() { return Instance().seed; }
    static int32_t GetDrawCount() { return Instance().drawCount; }
    // The full 64-bit draw: bounds past 32 bits keep their width.
    static int64_t Range(int64_t min, int64_t max) { return Instance().Range(min, max); }
    static Fixed RangeFixed(Fixed min, Fixed max) { return Instance().RangeFixed(min, max); }
    static int32_t WeightedIndex(std::span<const int32_t> weights) { return Instance().WeightedIndex(weights); }
    static int32_t PickWeighted(std::span<const int32_t> weights) { return WeightedIndex(weights); }
    static void Write(GameBinaryWriter& writer) { Instance().Write(writer); }
    static void Read(GameBinaryReader& reader) { Instance().Read(reader); }
    static void Save(GameBinaryWriter& writer) { Write(writer); }
    static void Load(GameBinaryReader& reader) { Read(reader); }
    static constexpr FixedVector3 ZeroVector() { return FixedVector3::Zero(); }
};

} // namespace zz::game
