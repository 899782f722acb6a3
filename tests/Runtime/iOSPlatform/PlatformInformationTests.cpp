// The platform's fixed answers and the system-language code table.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Runtime/Connect/DeviceInfoSources.h"
#include "Runtime/iOSPlatform/PlatformInformation.h"
#include "Runtime/iOSPlatform/PlatformQueries.h"

// Pins the constants the platform layer reports and the mapping from language numbers to codes,
// where 0 to 39 each give two letters and the numbers tried outside that range give an empty
// string. The last test checks that the Connect code gets the same language code through a source
// that is installed and then taken out again.
TEST(PlatformInformation, FixedAnswers)
{
    EXPECT_EQ(8, GetRuntimePlatform());
    EXPECT_EQ(0, GetOperatingSystemFamily());
    EXPECT_EQ("iPhonePlayer", GetRuntimePlatformName());
    EXPECT_TRUE(SupportsSensorBit1());
    EXPECT_TRUE(SupportsSensorBit2());
}

TEST(PlatformInformation, LanguageCodesByNumber)
{
    const struct
    {
        int32_t language;
        const char* code;
    } cases[] = {
        {0, "af"}, {6, "zh"}, {10, "en"}, {30, "ru"}, {31, "hr"}, {32, "sk"}, {39, "vi"},
        // Script variants and unknown are not folded into "zh".
        {40, ""}, {41, ""}, {kSystemLanguageUnknown, ""}, {-1, ""}, {INT32_MIN, ""}, {INT32_MAX, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.code, SystemLanguageToCode(c.language)) << c.language;
}

TEST(PlatformInformation, EveryKnownNumberHasADistinctTwoLetterCode)
{
    std::set<std::string> seen;
    for (int32_t i = 0; i < 40; ++i)
    {
        const std::string code = SystemLanguageToCode(i);
        // A wrong length ends the test at once, while a repeated code is only recorded: insert
        // reports false in second when the set already holds it, and the loop goes on.
        ASSERT_EQ(2u, code.size()) << i;
        EXPECT_TRUE(seen.insert(code).second) << code;
    }
}

TEST(PlatformInformation, EachCallHandsOutItsOwnString)
{
    std::string first = SystemLanguageToCode(31);
    first[0] = 'x';
    EXPECT_EQ("hr", SystemLanguageToCode(31));
    std::string name = GetRuntimePlatformName();
    name.clear();
    EXPECT_EQ("iPhonePlayer", GetRuntimePlatformName());
}

TEST(PlatformInformation, OnlineServicesReadTheDevicesLanguageCode)
{
    InstallOnlineServicesPlatformInfo();
    EXPECT_EQ(SystemLanguageToCode(GetSystemLanguage()), ZazavEngine::Connect::GetSystemLanguageCode());
    // The source outlives this test, so it is removed here. The check above does not stop the test
    // when it fails, so this line is still reached.
    ZazavEngine::Connect::SetSystemLanguageCodeSource(nullptr);
}
