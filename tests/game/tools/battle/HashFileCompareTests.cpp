// The replay's hash file against an expected one: the first tick where
// they part, both hashes, and a file that ends early or goes on as a
// difference at the first tick the other lacks.
#include <gtest/gtest.h>

#include "game/tools/battle/HashFileCompare.h"

namespace
{
using namespace zz::game;

TEST(HashFileCompare, NamesTheFirstTickThatDiffersWithBothHashes)
{
    const std::string run = "0 00000000000000aa\n1 00000000000000bb\n2 00000000000000cc\n";
    struct Case
    {
        const char* what;
        std::string replayed;
        bool differs;
        int64_t tick;
        const char* expected;
        const char* replayedHash;
        int64_t equalTicks;
    } cases[] = {
        {"equal", run, false, -1, "", "", 3},
        {"no final newline", run.substr(0, run.size() - 1), false, -1, "", "", 3},
        {"a middle hash", "0 00000000000000aa\n1 00000000000000bf\n2 00000000000000cc\n", true, 1, "00000000000000bb",
         "00000000000000bf", 1},
        {"the first hash", "0 00000000000000ab\n1 00000000000000bb\n2 00000000000000cc\n", true, 0, "00000000000000aa",
         "00000000000000ab", 0},
        {"shorter", "0 00000000000000aa\n1 00000000000000bb\n", true, 2, "00000000000000cc", "none", 2},
        {"empty", "", true, 0, "00000000000000aa", "none", 0},
        {"longer", run + "3 00000000000000dd\n", true, 3, "none", "00000000000000dd", 3},
        // Lines on other ticks: each side shows its own tick with its hash.
        {"another tick", "0 00000000000000aa\n2 00000000000000cc\n", true, 1, "1 00000000000000bb",
         "2 00000000000000cc", 1},
    };
    for (const Case& c : cases)
    {
        const HashFileDifference d = CompareHashFiles(run, c.replayed);
        EXPECT_EQ(d.differs, c.differs) << c.what;
        EXPECT_EQ(d.tick, c.tick) << c.what;
        EXPECT_EQ(d.expected, c.expected) << c.what;
        EXPECT_EQ(d.replayed, c.replayedHash) << c.what;
        EXPECT_EQ(d.equalTicks, c.equalTicks) << c.what;
    }
    EXPECT_EQ(CompareHashFiles(run, "0 00000000000000aa\n").Describe(),
              "tick 1 differs: expected 00000000000000bb, replayed none");
    EXPECT_EQ(CompareHashFiles(run, run).Describe(), "");
    EXPECT_FALSE(CompareHashFiles("", "").differs);
}
} // namespace
