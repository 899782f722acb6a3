#pragma once
// The run's switches, from the environment scripts/run sets: a fixed seed
// for the engine's generator and the autoplay's (so a run replays), a file
// for the battle's per-tick state hashes, and a start file holding what the
// direct start received (the start data, the current entry, the seed) for a
// headless replay of the same battle.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/data/JsonValue.h"

namespace zz::game
{
struct RunSwitches
{
    static constexpr const char* kSeedVariable = "ZZ_RUN_SEED";
    static constexpr const char* kHashFileVariable = "ZZ_RUN_HASH_FILE";
    static constexpr const char* kStartFileVariable = "ZZ_RUN_START_FILE";
    // The game server's web API address in place of the launch context's
    // (a program built without the launch-context plug-in reads none).
    static constexpr const char* kServerVariable = "ZZ_RUN_SERVER";
    static constexpr const char* kBadSeedWarning = "RunSwitches: the seed is not a 32-bit integer, not fixed: ";
    static constexpr const char* kStartFileWarning = "RunSwitches: the start file was not written: ";

    std::optional<int32_t> seed;
    std::string hashFile;
    std::string startFile;
    std::string server;

    // The process's switches (read once); Read parses the three values.
    // A start file asked for without a (usable) seed gets one drawn from the
    // clock, fixed like a given one, so every start file replays.
    static const RunSwitches& Get();
    static RunSwitches Read(const char* seedText, const char* hashFile, const char* startFile);
    // Decimal, optional minus, from -2147483648 to 4294967295 (a 32-bit
    // pattern: 4294967295 and -1 are one seed); anything else is no seed.
    static std::optional<int32_t> ParseSeed(const std::string& text);
    // The line that ends the program before anything starts when the seed
    // variable holds a value that is not a seed; "" when it is one or unset.
    static std::string SeedVariableError(const char* seedText);

    // Seeds the engine's generator and the hooked ones, and names the
    // battle's hash file. Nothing without switches.
    void Apply() const;
    // The autoplay's generator (installed by the game's image).
    static inline std::function<void(uint32_t)> seedHook;

    // {"seed": N (when fixed), "entry": [a, b, c], "startData": {...}}.
    static std::string StartFileText(const std::optional<int32_t>& seed, const std::array<int32_t, 3>& entry,
                                     const JsonObjectRef& startData);
    // Writes the start file when one is named; false (one warning) when it cannot.
    bool WriteStartFile(const std::array<int32_t, 3>& entry, const JsonObjectRef& startData) const;
};
} // namespace zz::game
