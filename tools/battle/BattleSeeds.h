#pragma once
// Many battles of one start, one seed each (zazav_battle -seeds A-B): each
// battle is a replay of its own, in a child process of this program (one
// replay per process), with the start file's seed replaced. The children's
// battle lines are gathered in seed order and summed up in one line.
#include <cstdint>
#include <string>
#include <vector>

namespace zz::game
{

struct SeedBattle
{
    int64_t seed = 0;
    bool ended = false;       // the child printed its battle line and hits
    std::string error;        // why not, when not ended
    int32_t winner = -1;      // 0, 1, or -1 for none
    bool defeat = false;      // else time-up
    std::string line;         // the battle line after its prefix
    int32_t hits[2] = {0, 0}; // the hits each side landed
};

struct SeedRange
{
    int64_t first = 0;
    int64_t last = 0;
    // "A-B" with 0 <= A <= B <= 4294967295 and at most 100000 seeds.
    static bool Parse(const std::string& text, SeedRange& out);
};

// A child's output read back: its battle line and its hits line. False when
// either is missing.
bool ParseSeedBattle(const std::string& output, SeedBattle& out);

// "seed N: <battle line>; hits side 0 A, side 1 B", or "seed N: failed: ...".
std::string SeedLine(const SeedBattle& battle);

// "N battles: side 0 won W0, side 1 won W1, none K; defeat D, time-up T;
// hits per battle min/median/max" over the battles that ended (the median
// of an even count is the lower middle).
std::string SeedSummary(const std::vector<SeedBattle>& battles);

struct SeedRunOptions
{
    std::string program; // this program
    std::vector<std::string> arguments; // the replay's switches, without -seed
    SeedRange range;
    int32_t jobs = 1;
};

// Runs the battles, printing each seed's line in order as they end and
// then the summary; true when every battle ended.
bool RunSeedBattles(const SeedRunOptions& options);

} // namespace zz::game
