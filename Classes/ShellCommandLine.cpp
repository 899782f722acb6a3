/*
 * Turns the program's arguments into a ShellCommandLine record and builds the texts and paths that
 * go with it. Nothing here prints or exits: the caller acts on the error, help and unknown fields.
 * Parsing stops at the first bad value, while unknown switches are collected and parsing goes on.
 * The sandbox helpers stand apart from the parser; one works on strings alone, the other looks at
 * the file system.
 */
#include "Classes/ShellCommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sys/stat.h>

namespace
{
// The engine's own switches: accepted here, read by the engine.
const char* const kEngineSwitches[] = {"-batchmode",        "-automated",       "-debugallocator",
                                       "-force-gfx-direct", "-force-gfx-st",    "-force-gfx-mt"};
// Each of these takes the next argument as its value, and the parser skips both; otherwise the
// value would be reported as an unknown switch. As the last argument, the switch is accepted
// without a value.
const char* const kEngineSwitchesWithValue[] = {"-force-gfx-jobs", "-net-connect"};

bool IsOneOf(const char* arg, const char* const* names, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (std::strcmp(arg, names[i]) == 0)
            return true;
    return false;
}

// Digits only, no sign or blanks, at most 2^31-1.
bool ParseFrameCount(const char* text, long& out)
{
    if (text == nullptr || *text == '\0')
        return false;
    long long value = 0;
    for (const char* p = text; *p != '\0'; ++p)
    {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (*p - '0');
        // Checking after every digit keeps the sum far below the long long limit, however long the
        // text is. For "2147483648" the value is 214748364 after nine digits, and the tenth takes
        // it past the limit.
        if (value > 2147483647LL)
            return false;
    }
    // Written only on success, so a refused text leaves the caller's value as it was.
    out = long(value);
    return true;
}

// A plain decimal number above 0 and at most 8 (C locale: no grouping).
bool ParseWindowScale(const char* text, float& out)
{
    if (text == nullptr || *text == '\0')
        return false;
    // The loop keeps out signs, exponents, hex, "inf" and "nan", which strtod would accept. The
    // digits flag refuses a lone ".", while ".5" and "5." pass.
    bool digits = false, point = false;
    for (const char* p = text; *p != '\0'; ++p)
    {
        if (*p >= '0' && *p <= '9')
            digits = true;
        else if (*p == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digits || std::strlen(text) > 16)
        return false;
    const double value = std::strtod(text, nullptr);
    if (!(value > 0.0) || value > 8.0)
        return false;
    out = float(value);
    return true;
}

bool IsFolder(const std::string& path)
{
    // stat follows symbolic links, so a link to a folder counts as one. A path that cannot be
    // examined counts as no folder.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
} // namespace

ShellCommandLine ParseShellCommandLine(int argc, const char* const* argv)
{
    ShellCommandLine line;
    // Remembers that a scale was given, since a scale of 1 looks the same as the default.
    bool scaled = false;
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-frames") == 0)
        {
            // The next argument is taken as the value even if it looks like a switch: "-frames
            // -window" reports "-window" as a bad number. With nothing after it, value is null and
            // the other message is chosen.
            const char* value = i + 1 < argc ? argv[++i] : nullptr;
            if (!ParseFrameCount(value, line.frames))
            {
                line.error = value != nullptr ? std::string("-frames: \"") + value +
                                                    "\" is not a whole number from 0 to 2147483647"
                                              : "-frames: a whole number from 0 to 2147483647 must follow";
                return line;
            }
        }
        else if (std::strcmp(arg, "-scenario") == 0)
        {
            if (i + 1 >= argc)
            {
                line.error = "-scenario: a file must follow";
                return line;
            }
            line.scenario = argv[++i];
        }
        else if (std::strcmp(arg, "-window") == 0)
            line.window = true;
        else if (std::strcmp(arg, "-window-scale") == 0)
        {
            const char* value = i + 1 < argc ? argv[++i] : nullptr;
            if (!ParseWindowScale(value, line.windowScale))
            {
                line.error = value != nullptr
                                 ? std::string("-window-scale: \"") + value + "\" is not a number above 0 and at most 8"
                                 : "-window-scale: a number above 0 and at most 8 must follow";
                return line;
            }
            scaled = true;
        }
        else if (std::strcmp(arg, "-verbose") == 0)
            line.verbose = true;
        else if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)
            line.help = true;
        else if (IsOneOf(arg, kEngineSwitches, std::size(kEngineSwitches)))
            continue;
        else if (IsOneOf(arg, kEngineSwitchesWithValue, std::size(kEngineSwitchesWithValue)))
            i += i + 1 < argc ? 1 : 0;
        else
            line.unknown.push_back(arg);
    }
    // Checked after the loop so that -window may come before or after -window-scale.
    if (scaled && !line.window)
        line.error = "-window-scale: only with -window";
    return line;
}

const char* ShellCommandLineHelp()
{
    // The limits and defaults are written out by hand, so a change to the parser or to the
    // record's defaults must be repeated here.
    return "usage: zazav [-frames N] [-scenario events.json] [-window [-window-scale F]] [-verbose]\n"
           "             [engine switches...]\n"
           "  -frames N           virtual 60 Hz vsyncs to run, 0 to 2147483647 (0: until the\n"
           "                      application is told to quit; default 300)\n"
           "  -scenario <file>    scripted events delivered at their ticks\n"
           "  -window             play in a desktop window (needs DISPLAY or WAYLAND_DISPLAY):\n"
           "                      60 Hz of the wall clock, the mouse as touches, Escape as back;\n"
           "                      runs until the window closes unless -frames is given\n"
           "  -window-scale F     window pixels per screen point, above 0 to 8 (default 1)\n"
           "  -verbose            load details too: each manager and game object, the\n"
           "                      scene's script fields, the driver's extensions\n"
           "  -h, --help          this text\n"
           "engine switches: -batchmode, -automated, -debugallocator, -force-gfx-direct,\n"
           "  -force-gfx-st, -force-gfx-mt, -force-gfx-jobs <mode>\n"
           "environment: ZZ_SANDBOX_ROOT (the sandbox; relative to the working folder;\n"
           "  default ./Sandbox), whose Zazav.app/Data is booted; ZZ_VERBOSE=1 as -verbose\n";
}

std::string UnknownSwitchesWarning(const ShellCommandLine& line)
{
    if (line.unknown.empty())
        return "";
    // One entry gives "switch: -foo", two give "switches: -foo -bar". The text has no line break
    // at its end.
    std::string text = "zazav: ignoring unknown switch";
    text += line.unknown.size() > 1 ? "es:" : ":";
    for (const std::string& s : line.unknown)
        text += " " + s;
    return text;
}

std::string AbsoluteSandboxRoot(const char* root, const std::string& workingFolder)
{
    // Null and empty both give "", and an absolute path is returned as it is.
    if (root == nullptr || root[0] == '\0' || root[0] == '/')
        return root != nullptr ? root : "";
    std::string relative = root;
    // Only leading "./" parts are removed: with the working folder "/work", "./Sandbox" becomes
    // "/work/Sandbox", while "../x" becomes "/work/../x".
    while (relative.rfind("./", 0) == 0)
        relative.erase(0, 2);
    if (relative.empty() || relative == ".")
        return workingFolder;
    return workingFolder + "/" + relative;
}

std::string MissingDataFolderMessage(const std::string& root)
{
    const std::string data = root + "/Zazav.app/Data";
    if (IsFolder(data))
        return "";
    // The root is examined only to choose the wording, once the data folder is known to be
    // missing.
    if (!IsFolder(root))
        return "no data folder at " + data + " (the sandbox root " + root + " does not exist)";
    return "no data folder at " + data;
}
