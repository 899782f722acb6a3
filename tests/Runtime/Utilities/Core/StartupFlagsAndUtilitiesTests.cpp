// Start-up flags and option values, the application's identity, and the
// small checksum, hash and text utilities.

#include <gtest/gtest.h>

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/EngineUtilities.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// Puts a program name in front, because the parser is given an argv whose first entry is the
// executable. The options are process-wide state, so a test that sets some ends with Parse({}),
// which leaves only "player" for the tests that follow.
void Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "player");
    ParseStartupArguments(int(args.size()), args.data());
}
} // namespace

TEST(StartupArguments, OptionValues)
{
    // Values are gathered until the next argument that starts with a dash: "a" and "b" belong to
    // -logFile, and "-x" ends the list. Names are looked up without regard to case.
    Parse({"-logFile", "a", "b", "-x"});
    EXPECT_EQ(GetCommandLineArgumentValues("logfile"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(GetFirstCommandLineArgumentValue("logFile"), "a");
    EXPECT_TRUE(GetCommandLineArgumentValues("x").empty()) << "an option that is last has no values";
    EXPECT_TRUE(GetCommandLineArgumentValues("missing").empty());
    EXPECT_EQ(GetFirstCommandLineArgumentValue("missing"), "");

    // The second -opt closes the first one's list, so the result is "-" and "v", and "w" is not
    // merged in.
    Parse({"-opt", "-", "v", "-opt", "w"});
    EXPECT_EQ(GetCommandLineArgumentValues("opt"), (std::vector<std::string>{"-", "v"}))
        << "a lone dash is a value; only the first occurrence counts";
    Parse({});
}

TEST(StartupArguments, FlagsAndStackTracePolicy)
{
    // Each row gives the arguments and the four answers expected. Either batch or automated mode
    // ends interactivity, while the test flags leave it on. In "--batchmode" just one dash is
    // taken as the prefix, so the name does not match.
    const struct
    {
        std::vector<const char*> args;
        bool batch, tests, automated, interactive;
    } cases[] = {
        {{}, false, false, false, true},
        {{"-BatchMode"}, true, false, false, false},
        {{"-runEditorTests"}, false, true, false, true},
        {{"-runTests"}, false, true, false, true},
        {{"-batchmode", "-automated"}, true, false, true, false},
        {{"-automated"}, false, false, true, false},
        {{"--batchmode"}, false, false, false, true},
    };
    for (const auto& c : cases)
    {
        // Parsing has to reset what the previous row switched on: the row after "-BatchMode"
        // expects the batch flag to be false again.
        Parse(c.args);
        EXPECT_EQ(IsBatchMode(), c.batch) << c.args.size();
        EXPECT_EQ(IsTestRun(), c.tests);
        EXPECT_EQ(IsAutomatedRun(), c.automated);
        EXPECT_EQ(IsInteractiveSession(), c.interactive);
    }
    // The frame step clears the batch flag; the session stays unattended.
    Parse({"-batchmode"});
    SetBatchMode(false);
    EXPECT_FALSE(IsBatchMode());
    EXPECT_FALSE(IsInteractiveSession());

    // A policy that neither spelling below asks for, so an ignored value can be told from an
    // applied one.
    SetStackTraceTypeAll(kStackTraceScriptOnly);
    Parse({"-stackTraceLogType", "none"});
    for (int t = 0; t < kLogTypeCount; t++)
        EXPECT_EQ(GetStackTraceType(t), kStackTraceScriptOnly) << "values keep their case";
    // The option's name matches in any case, but its value must be spelled exactly, as "Full" or
    // "None".
    Parse({"-stacktracelogtype", "Full"});
    for (int t = 0; t < kLogTypeCount; t++)
        EXPECT_EQ(GetStackTraceType(t), kStackTraceFull) << t;
    Parse({"-stackTraceLogType", "None"});
    for (int t = 0; t < kLogTypeCount; t++)
        EXPECT_EQ(GetStackTraceType(t), kStackTraceNone) << t;
    // The policy is global too, so it is set back from None before the test ends.
    SetStackTraceTypeAll(kStackTraceScriptOnly);
    Parse({});
}

TEST(ApplicationIdentity, VersionFallsBackToTheBundleVersionAndIsReadOnce)
{
    ScratchFolder scratch("identity");
    // The root must point at the scratch folder before GetBundlePath is asked, since the files
    // below are written to the path it returns.
    SetSandboxRoot(scratch.Path().c_str());
    std::filesystem::create_directories(GetBundlePath());
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the reload reads it.
        std::ofstream(GetBundlePath() + "/Info.plist") << "{\"CFBundleVersion\": \"7.1\"}";
    }
    ReloadInfoPlist();
    ApplicationIdentity::SetShortVersion("");
    EXPECT_EQ(ApplicationIdentity::GetShortVersion(), "7.1");
    {
        // Opening the stream truncates the file, so CFBundleVersion is gone. An answer of 7.1
        // after the reload can only come from the cached value.
        std::ofstream(GetBundlePath() + "/Info.plist") << "{\"CFBundleShortVersionString\": \"8.0\"}";
    }
    ReloadInfoPlist();
    EXPECT_EQ(ApplicationIdentity::GetShortVersion(), "7.1") << "cached";
    // This call makes the next getter read the plist again. The reload alone left 7.1; after both,
    // the answer is 8.0.
    ApplicationIdentity::SetShortVersion("");
    EXPECT_EQ(ApplicationIdentity::GetShortVersion(), "8.0");
    ApplicationIdentity::SetBundleIdentifier("");
    EXPECT_EQ(ApplicationIdentity::GetBundleIdentifier(), GetDeviceProfile().bundleIdentifier);
    ApplicationIdentity::SetShortVersion("");
    ReloadInfoPlist();
    SetSandboxRoot(nullptr);
}

TEST(EngineUtilities, Crc32MatchesTheCheckValueAndZlib)
{
    const char* check = "123456789";
    EXPECT_EQ(Crc32Finish(Crc32Update(Crc32Init(), check, 9)), 0xCBF43926u);
    // With length 0 the null pointer must not be read, and the CRC-32 of no bytes is 0.
    EXPECT_EQ(Crc32Finish(Crc32Update(Crc32Init(), nullptr, 0)), 0u);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    // Length 1 splits into 0 and 1 bytes, which covers an empty first piece; 65537 splits into
    // 32768 and 32769.
    for (size_t length : {1u, 7u, 64u, 1000u, 65537u})
    {
        std::vector<uint8_t> bytes(length);
        for (uint8_t& b : bytes)
            b = uint8_t(random());
        // In two pieces: the running value carries over.
        const size_t half = length / 2;
        uint32_t crc = Crc32Update(Crc32Init(), bytes.data(), half);
        // Finish is applied once, after the last piece. Applied between the pieces, it would
        // change the running value that the second update continues from.
        crc = Crc32Finish(Crc32Update(crc, bytes.data() + half, length - half));
        EXPECT_EQ(crc, uint32_t(crc32(0, bytes.data(), uInt(length)))) << length;
    }
}

TEST(EngineUtilities, WordCountHashAndLowerCase)
{
    // The division rounds up: 32 bits fill one word exactly, 33 need a second, and 0 need none.
    const uint32_t bits[] = {0, 1, 32, 33};
    const uint32_t words[] = {0, 1, 1, 2};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(BitCountToWordCount(bits[i]), words[i]) << bits[i];

    // The avalanche over the offset basis alone, and a byte that enters
    // sign-extended.
    uint32_t h = 2166136261u;
    // Each step works on the result of the one before, so the order is part of the hash.
    h += h << 13;
    h ^= h >> 7;
    h += h << 3;
    h ^= h >> 17;
    h += h << 5;
    EXPECT_EQ(HashStringFnv1a(""), h);
    EXPECT_EQ(HashStringFnv1a(nullptr), h);
    // The hash "\xE9" would have if the byte entered as 0x000000E9. Sign-extended it enters as
    // 0xFFFFFFE9, which flips the upper 24 bits before the multiplication, so the two results must
    // differ.
    uint32_t zeroExtended = (2166136261u ^ 0xE9u) * 16777619u;
    zeroExtended += zeroExtended << 13;
    zeroExtended ^= zeroExtended >> 7;
    zeroExtended += zeroExtended << 3;
    zeroExtended ^= zeroExtended >> 17;
    zeroExtended += zeroExtended << 5;
    EXPECT_NE(HashStringFnv1a("\xE9"), zeroExtended);
    EXPECT_NE(HashStringFnv1a("Horizontal"), HashStringFnv1a("horizontal"));

    // C3 89 and C3 A9 are the upper and lower case of one accented letter in UTF-8. Only the plain
    // T between them may change. The brackets guard the range's upper end, as '[' directly follows
    // 'Z' in ASCII.
    std::string path = "Assets/\xC3\x89T\xC3\xA9/ABCxyz[]";
    ToLowerAsciiInPlace(path);
    EXPECT_EQ(path, "assets/\xC3\x89t\xC3\xA9/abcxyz[]");

    SetSystemCopyBuffer("copied");
    EXPECT_EQ(GetSystemCopyBuffer(), "copied");
    SetSystemCopyBuffer("");
}
