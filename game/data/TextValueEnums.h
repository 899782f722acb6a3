#pragma once
// The game's enumerations that configuration texts name, as the value
// parser's registry converts them: one byte-sized code read by a fixed name
// table, one int32 code read from digits, and six named enumerations read
// by member names (comma-separated names combine, digits give the number).
#include <cstdint>

namespace zz::game {

// Names give 1..6 and 8..12; a name outside the table gives Alpha (2).
enum class ByteCode : uint8_t {
    Default = 1, Alpha = 2, Beta = 3, Gamma = 4, Delta = 5, Epsilon = 6,
    Zeta = 8, Eta = 9, Theta = 10, Iota = 11, Kappa = 12,
};

enum class IntCode : int32_t {};
// The event identifiers as the registry reads them: digits, written back as
// the decimal number.
using EventId = IntCode;

enum class ServerKind : int32_t { Local = 0, Development = 1, Staging = 2, Production = 3 };
enum class StoreKind : int32_t { None = 0, Google = 1, Apple = 2, Amazon = 3 };
enum class LogFlags : int32_t { None = 0, Network = 1, Battle = 2, Assets = 4, Ui = 8, All = 15 };
enum class QualityLevel : int32_t { Low = 0, Medium = 1, High = 2 };
enum class ScreenOrientationKind : int32_t { Portrait = 0, Landscape = 1, Auto = 2 };
enum class DebugFeature : int32_t { None = 0, Console = 1, Overlay = 2, Cheats = 4 };

} // namespace zz::game
