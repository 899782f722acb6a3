#pragma once
// The replay's per-tick hash file against one it is given (-expect): the
// files hold one "tick hash" line per tick, and the first line where they
// part names the tick and both hashes. A file that ends early differs at
// the first tick it lacks ("none" for its hash).
#include <cstdint>
#include <string>

namespace zz::game
{
struct HashFileDifference
{
    bool differs = false;
    int64_t tick = -1;      // the first tick that differs
    std::string expected;   // its hash in the expected file, "none" past its end
    std::string replayed;   // its hash in the replay's file, "none" past its end
    int64_t equalTicks = 0; // lines alike before it (all of them when equal)

    // "tick N differs: expected H, replayed H" (or "" when equal).
    std::string Describe() const;
};

HashFileDifference CompareHashFiles(const std::string& expected, const std::string& replayed);
} // namespace zz::game
