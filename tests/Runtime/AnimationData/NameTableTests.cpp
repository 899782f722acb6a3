// The human curve slots: names, ids against Python's zlib.crc32, lookup.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "Runtime/AnimationData/NameTables.h"

using namespace zuzuvoz::human;

namespace
{
// Checks the table of human curve names in three directions: slot to name, slot to id and id back
// to slot. The constructor of a static object builds the table once, before gtest runs a test, so
// the tests query it without a build call. Expected ids come from a Python process, not from the
// code under test.
struct Built
{
    Built() { BuildHumanCurveNames(); }
};
const Built gBuilt;
} // namespace

TEST(HumanCurveNames, SlotsAndLookup)
{
    EXPECT_STREQ(GetHumanCurveName(0), "MotionT.x");
    EXPECT_EQ(GetHumanCurveId(0), 0x0934FEA1u);
    EXPECT_EQ(FindHumanCurveSlot(0x0934FEA1u), 0);
    struct Case
    {
        int32_t slot;
        const char* name;
    };
    // The slots sit on the edges of name groups: 13 and 14, 41 and 42, 93 and 94, 133 and 134. A
    // group with one name too many or too few shifts what follows it.
    for (Case c : {Case{6, "MotionQ.w"}, Case{13, "RootQ.w"}, Case{14, "LeftFootT.x"}, Case{41, "RightHandQ.w"},
                   Case{42, "Spine Front-Back"}, Case{93, "Right Hand In-Out"}, Case{94, "LeftHand.Thumb.1 Stretched"},
                   Case{99, "LeftHand.Index.Spread"}, Case{133, "RightHand.Little.3 Stretched"},
                   Case{134, "SpineTDOF.x"}, Case{154, "RightShoulderTDOF.z"}})
    {
        EXPECT_STREQ(GetHumanCurveName(c.slot), c.name) << c.slot;
        EXPECT_EQ(FindHumanCurveSlot(GetHumanCurveId(c.slot)), c.slot) << c.name;
    }
    EXPECT_EQ(FindHumanCurveSlot(0), -1);
    EXPECT_EQ(FindHumanCurveSlot(0xDEADBEEFu), -1);
    EXPECT_STREQ(GetHumanCurveName(155), "");
    EXPECT_STREQ(GetHumanCurveName(-1), "");
}

TEST(HumanCurveNames, EveryIdIsZlibCrc32)
{
    char path[] = "/tmp/zz_curve_namesXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string all;
    for (int32_t slot = 0; slot < kHumanCurveCount; ++slot)
        all += std::string(GetHumanCurveName(slot)) + "\n";
    ASSERT_EQ(write(fd, all.data(), all.size()), ssize_t(all.size()));
    close(fd);
    // The script drops the empty piece after the last newline; hashing it too would give one line
    // more than there are slots.
    std::string command = std::string(ZZ_SYSTEM_PYTHON3) +
                          " -c \"import sys,zlib\nfor l in open(sys.argv[1],'rb').read().split(b'\\\\n')[:-1]: "
                          "print('%08x' % zlib.crc32(l))\" " +
                          path;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64];
    int32_t slot = 0;
    while (std::fgets(line, sizeof line, pipe) != nullptr)
    {
        ASSERT_LT(slot, kHumanCurveCount);
        EXPECT_EQ(uint32_t(std::strtoul(line, nullptr, 16)), GetHumanCurveId(slot)) << GetHumanCurveName(slot);
        ++slot;
    }
    EXPECT_EQ(pclose(pipe), 0);
    unlink(path);
    // Output that stops early ends the loop without a failed comparison, so the count is checked.
    EXPECT_EQ(slot, kHumanCurveCount);
    // Names are unique, so every id finds its own slot.
    for (int32_t s = 0; s < kHumanCurveCount; ++s)
        EXPECT_EQ(FindHumanCurveSlot(GetHumanCurveId(s)), s);
}
