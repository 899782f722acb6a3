// The program's switches: what each accepts, the one line for a value that
// cannot be honoured, the warning for switches it does not know, and the
// sandbox root and data folder checks.

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "Classes/ShellCommandLine.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// Puts the program's name in front as argv[0], which the parser passes over. No null pointer
// follows the last argument, so the parser has to stop at the count.
ShellCommandLine Parse(std::vector<const char*> args)
{
    args.insert(args.begin(), "zazav");
    return ParseShellCommandLine(int(args.size()), args.data());
}
} // namespace

TEST(ShellCommandLine, FramesTakeAWholeNumberUpTo2To31Minus1)
{
    // Digits alone are accepted, so a sign, a leading space, trailing letters or a hex prefix is
    // refused, though C's number functions would take some of them. The limit is exact: 2147483647
    // passes and 2147483648 doesn't.
    const struct
    {
        const char* value;
        long frames; // -1: refused
    } cases[] = {{"0", 0},   {"300", 300},          {"2147483647", 2147483647}, {"2147483648", -1},
                 {"abc", -1}, {"-5", -1},           {"999999999999", -1},       {"", -1},
                 {"+5", -1},  {" 5", -1},           {"5x", -1},                 {"0x10", -1}};
    for (const auto& c : cases)
    {
        ShellCommandLine line = Parse({"-frames", c.value});
        if (c.frames < 0)
        {
            // The error has to name the switch and quote the value as typed, even an empty one,
            // which shows as "".
            EXPECT_NE(line.error.find("-frames"), std::string::npos) << c.value;
            EXPECT_NE(line.error.find(std::string("\"") + c.value + "\""), std::string::npos) << line.error;
        }
        else
        {
            EXPECT_EQ(line.error, "") << c.value;
            EXPECT_EQ(line.frames, c.frames);
        }
    }
    // A switch that ends the line without its value is an error too, and without the switch the
    // count is 300.
    EXPECT_NE(Parse({"-frames"}).error.find("-frames"), std::string::npos);
    EXPECT_EQ(Parse({}).frames, 300);
}

TEST(ShellCommandLine, WindowAndItsScale)
{
    EXPECT_FALSE(Parse({}).window);
    ShellCommandLine line = Parse({"-window"});
    EXPECT_EQ(line.error, "");
    EXPECT_TRUE(line.window);
    EXPECT_EQ(line.windowScale, 1.0f);
    EXPECT_TRUE(line.unknown.empty());
    // Plain decimals above 0 and up to 8 are taken, so 8 passes and 8.01 doesn't. Exponents,
    // "nan", "inf" and a decimal comma are refused. Zero can mark a refused row because 0 itself
    // is refused. The accepted values are exact in binary, so they can be compared with ==.
    const struct
    {
        const char* value;
        float scale; // 0: refused
    } cases[] = {{"2", 2.0f},  {"0.5", 0.5f}, {"8", 8.0f},  {"1.25", 1.25f}, {"0", 0.0f},     {"8.01", 0.0f},
                 {"-1", 0.0f}, {"1e1", 0.0f}, {"nan", 0.0f}, {"inf", 0.0f},  {"1,5", 0.0f},  {"", 0.0f},
                 {".", 0.0f},  {"1.2.3", 0.0f}};
    for (const auto& c : cases)
    {
        line = Parse({"-window", "-window-scale", c.value});
        if (c.scale == 0.0f)
            EXPECT_NE(line.error.find(std::string("-window-scale: \"") + c.value + "\""), std::string::npos)
                << c.value << ": " << line.error;
        else
        {
            EXPECT_EQ(line.error, "") << c.value;
            EXPECT_EQ(line.windowScale, c.scale) << c.value;
        }
    }
    EXPECT_NE(Parse({"-window", "-window-scale"}).error.find("-window-scale"), std::string::npos);
    // A scale alone asks for a window it does not open.
    EXPECT_EQ(Parse({"-window-scale", "2"}).error, "-window-scale: only with -window");
}

TEST(ShellCommandLine, KnownAndUnknownSwitches)
{
    // "native" is taken as the value of -force-gfx-jobs and so isn't reported, while "stray"
    // follows no switch that takes a value and is. Unknown words don't stop the parse or set the
    // error.
    ShellCommandLine line = Parse({"-scenario", "events.json", "-verbose", "-batchmode", "-force-gfx-jobs", "native",
                                   "-frames", "12", "-nope", "stray", "-force-gfx-st"});
    EXPECT_EQ(line.error, "");
    EXPECT_EQ(line.scenario, "events.json");
    EXPECT_TRUE(line.verbose);
    EXPECT_FALSE(line.help);
    EXPECT_EQ(line.frames, 12);
    EXPECT_EQ(line.unknown, (std::vector<std::string>{"-nope", "stray"}));
    // The words keep the order of the command line. One word gives the singular form and none
    // gives an empty text, so a caller can test for empty before printing.
    EXPECT_EQ(UnknownSwitchesWarning(line), "zazav: ignoring unknown switches: -nope stray");
    EXPECT_EQ(UnknownSwitchesWarning(Parse({"-x"})), "zazav: ignoring unknown switch: -x");
    EXPECT_EQ(UnknownSwitchesWarning(Parse({})), "");
    EXPECT_TRUE(Parse({"-h"}).help);
    EXPECT_TRUE(Parse({"--help"}).help);
    EXPECT_NE(Parse({"-scenario"}).error, "");
    // The help names every switch the program reads.
    const std::string help = ShellCommandLineHelp();
    for (const char* name : {"-frames", "-scenario", "-window", "-window-scale", "-verbose", "--help", "-batchmode",
                             "-force-gfx-jobs"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

TEST(ShellCommandLine, SandboxRootAndDataFolder)
{
    // An absolute root comes back as it is and a relative one is joined to the working folder,
    // with a leading "./" or a lone "." dropped. An empty root stays empty and doesn't turn into
    // the working folder.
    EXPECT_EQ(AbsoluteSandboxRoot("/abs/root", "/work"), "/abs/root");
    EXPECT_EQ(AbsoluteSandboxRoot("build/Sandbox", "/work"), "/work/build/Sandbox");
    EXPECT_EQ(AbsoluteSandboxRoot("./Sandbox", "/work"), "/work/Sandbox");
    EXPECT_EQ(AbsoluteSandboxRoot(".", "/work"), "/work");
    EXPECT_EQ(AbsoluteSandboxRoot("", "/work"), "");

    ScratchFolder root("zz-cmdline");
    // The message adds the part in brackets only when the root itself is absent. With the root
    // there, just the data folder is named.
    EXPECT_EQ(MissingDataFolderMessage(root.Path() + "/absent"),
              "no data folder at " + root.Path() + "/absent/Zazav.app/Data (the sandbox root " + root.Path() +
                  "/absent does not exist)");
    EXPECT_EQ(MissingDataFolderMessage(root.Path()), "no data folder at " + root.Path() + "/Zazav.app/Data");
    // mkdir makes one level at a time, so the bundle folder has to come before the data folder in
    // it.
    ASSERT_EQ(mkdir(root.File("Zazav.app").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(root.File("Zazav.app/Data").c_str(), 0755), 0);
    // An empty message means that the folder was found.
    EXPECT_EQ(MissingDataFolderMessage(root.Path()), "");
}
