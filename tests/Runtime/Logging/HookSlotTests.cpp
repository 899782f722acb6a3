// A start-up hook keeps the first one installed: a second, different one is
// refused with one warning in the process, the same one again is no second,
// and null puts the default back so another may be installed.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Logging/HookSlot.h"
#include "tests/support/LogCapture.h"

namespace
{
int One()
{
    return 1;
}
int Two()
{
    return 2;
}

TEST(HookSlotTest, TheFirstStaysASecondIsRefusedOnceWarnedAndNullResets)
{
    LogCapture log;
    HookSlot<int (*)()> slot("SetNumberSource");
    const std::string warning = std::string("SetNumberSource") + HookSlot<int (*)()>::kWarningSuffix;
    EXPECT_EQ(slot.Get(), nullptr);
    EXPECT_TRUE(slot.Install(&One));
    EXPECT_TRUE(slot.Install(&One)); // the same one again
    EXPECT_FALSE(slot.Install(&Two));
    EXPECT_FALSE(slot.Install(&Two));
    EXPECT_EQ(slot.Get(), &One);
    EXPECT_EQ(log.Count(warning), 1u);
    EXPECT_TRUE(slot.Install(nullptr));
    EXPECT_EQ(slot.Get(), nullptr);
    EXPECT_TRUE(slot.Install(&Two));
    EXPECT_FALSE(slot.Install(&One));
    EXPECT_EQ(slot.Get(), &Two);
    EXPECT_EQ(log.Count(warning), 1u); // once in the process, not once a call
}
} // namespace
