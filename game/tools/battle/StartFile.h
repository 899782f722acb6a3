#pragma once
// The run's start file, read back: what the direct start received (the
// start data), the current entry it chose and the engine seed it ran with.
// Outside input: every field is checked, and a file that cannot be used
// names what is wrong instead of starting a different battle.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "game/data/JsonValue.h"

namespace zz::game
{
struct StartFile
{
    static constexpr const char* kMissing = "cannot read the start file ";
    static constexpr const char* kNotJson = "the start file is not a JSON object: ";
    static constexpr const char* kBadSeed = "the start file's \"seed\" is not a 32-bit integer: ";
    static constexpr const char* kBadEntry = "the start file's \"entry\" is not three integers: ";
    static constexpr const char* kBadStartData = "the start file's \"startData\" is not an object: ";
    static constexpr const char* kEntryMismatch =
        "the start file's \"startData\" names another current entry than its \"entry\": ";
    // A start file past this size is not one the run wrote.
    static constexpr size_t kMaxBytes = 16u << 20;

    std::optional<int32_t> seed;
    std::array<int32_t, 3> entry{};
    JsonObjectRef startData;

    // False with `error` set when the file is missing, too large or not a
    // start file; the start data must name the same current entry.
    static bool Read(const std::string& path, StartFile& out, std::string& error);
    static bool Parse(const std::string& text, const std::string& path, StartFile& out, std::string& error);
};
} // namespace zz::game
