#pragma once
// A fingerprint of the kernel's arithmetic: `count` operations whose operands
// and choices come from a SimRandom of `seed`, each result folded into a
// 64-bit FNV-1a style hash. Equal on every device and build, or the
// simulation would not replay; the determinism checks compare it against the
// value the independent model computes.
#include <cstdint>

namespace zz::game {

uint64_t KernelStateHash(int32_t seed, int32_t count);

} // namespace zz::game
