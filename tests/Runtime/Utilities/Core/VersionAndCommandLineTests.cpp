/*
 * Checks the lookup of command-line switches and the parsing and ordering of version texts. A
 * lookup answers for the list last given to SetProcessArguments, so the switch test installs a
 * list before it asks and removes it at the end. Parsing yields a version even for a malformed
 * text and reports the fault through the log, so each table row compares both the fields and the
 * captured entries. The last test feeds parsed versions to IsVersionLess and checks the program's
 * own version.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/ZazavVersion.h"
#include "platform/process/ProcessArguments.h"
#include "tests/support/LogCapture.h"

TEST(CommandLine, SwitchMatchesDashAndNameCaseInsensitively)
{
    struct Case
    {
        const char* argument;
        bool matches;
    } cases[] = {
        {"-batchmode", true}, {"-BatchMode", true}, {"-BATCHMODE", true}, {"--batchmode", false},
        {"-batchmode=1", false}, {"batchmode", false}, {"-batchmod", false}, {"-batchmodex", false},
    };
    for (const Case& c : cases)
    {
        // The array lives for one pass only, and the next pass installs its own.
        const char* argv[] = {"player", c.argument};
        SetProcessArguments(2, argv);
        EXPECT_EQ(HasCommandLineArgument("batchmode"), c.matches) << c.argument;
    }
    const char* argv[] = {"player", "-logFile", "out.txt", "-last"};
    SetProcessArguments(4, argv);
    EXPECT_STREQ(GetCommandLineArgumentValue("logfile"), "out.txt");
    // An option with nothing after it yields null, not an empty text.
    EXPECT_EQ(GetCommandLineArgumentValue("last"), nullptr);
    EXPECT_FALSE(HasCommandLineArgument(nullptr));
    // Drops the list before argv goes out of scope.
    SetProcessArguments(0, nullptr);
}

TEST(ZazavVersion, ParsesTheTableOfTexts)
{
    struct Case
    {
        const char* text;
        // Major, minor, build, release type and revision. The type letters a, b, f, p and x become
        // 0 to 4, in either case. A bare "5" gets type 2 (final), whereas a text that fails keeps
        // 0 in the fields not reached: "5.x" gives 5, 0, 0, 0, 0.
        int32_t v[5];
        const char* error; // expected wording, or null
        char got;
    } cases[] = {
        {"5.5.1p4", {5, 5, 1, 3, 4}, nullptr, 0},
        {"5.0.0a1", {5, 0, 0, 0, 1}, nullptr, 0},
        {"5", {5, 0, 0, 2, 0}, nullptr, 0},
        {"2017.4.10f1", {2017, 4, 10, 2, 1}, nullptr, 0},
        {"5.5.1B2", {5, 5, 1, 1, 2}, nullptr, 0},
        {"5.5.1p4-extra", {5, 5, 1, 3, 4}, nullptr, 0},
        {"5.5.1x9", {5, 5, 1, 4, 0}, nullptr, 0},
        {"5.x", {5, 0, 0, 0, 0}, "number digit(0 - 9)", 'x'},
        {"5-5", {5, 0, 0, 0, 0}, "separator (.)", '-'},
        {"5.5.1q2", {5, 5, 1, 0, 0}, "release type(a|b|f|p|x)", 'q'},
        {"v5", {0, 0, 0, 0, 0}, "number digit(0 - 9)", 'v'},
        {"5.5.1pX", {5, 5, 1, 3, 0}, "number digit(0 - 9)", 'X'},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each row, so the count below covers this text alone.
        LogCapture log;
        ZazavVersion v = ParseZazavVersion(c.text);
        EXPECT_EQ(v.major, c.v[0]) << c.text;
        EXPECT_EQ(v.minor, c.v[1]) << c.text;
        EXPECT_EQ(v.build, c.v[2]) << c.text;
        EXPECT_EQ(v.releaseType, c.v[3]) << c.text;
        EXPECT_EQ(v.revision, c.v[4]) << c.text;
        if (c.error == nullptr)
            EXPECT_TRUE(log.Entries().empty()) << c.text;
        else
        {
            std::string expected = std::string("Invalid version provided - ") + c.error +
                                   " or end of string expected, got " + c.got;
            // Stops the test here if there is no entry, since the next lines index the first one.
            ASSERT_EQ(log.Entries().size(), 1u) << c.text;
            EXPECT_EQ(log.Entries()[0].message, expected);
            EXPECT_EQ(log.Entries()[0].logType, 0); // error
        }
    }
}

TEST(ZazavVersion, OrderAndOwnVersion)
{
    // With equal numbers the release type decides: f is 2 and p is 3.
    EXPECT_TRUE(IsVersionLess(ParseZazavVersion("5.5.1f1"), ParseZazavVersion("5.5.1p1")));
    EXPECT_FALSE(IsVersionLess(ParseZazavVersion("5.5.1p1"), ParseZazavVersion("5.5.1p1")));
    // Minor is compared before build, so 5.4.9 comes before 5.5.0 although 9 is greater than 0.
    EXPECT_TRUE(IsVersionLess(ParseZazavVersion("5.4.9p9"), ParseZazavVersion("5.5.0a1")));
    EXPECT_FALSE(IsVersionLess(ParseZazavVersion("6"), ParseZazavVersion("5.9.9x")));
    EXPECT_TRUE(IsVersionLess(ParseZazavVersion("5.5.1p3"), ParseZazavVersion("5.5.1p4")));
    const ZazavVersion& own = GetZazavVersion();
    EXPECT_EQ(own.major, 5);
    EXPECT_EQ(own.minor, 5);
    EXPECT_EQ(own.build, 1);
    EXPECT_EQ(own.releaseType, ZazavVersion::kPatch);
    EXPECT_EQ(own.revision, 4);
    EXPECT_STREQ(kZazavVersionString, "5.5.1p4");
}
