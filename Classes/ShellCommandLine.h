#pragma once

// The program's own switches, read before anything starts:
//   -frames N          virtual vsyncs to run, a whole number 0..2^31-1
//                      (0: until the application is told to quit; 300 when
//                      not given)
//   -scenario <file>   scripted events for the host's run loop
//   -window            the game in a desktop window (SDL2): frames at 60 Hz
//                      of the wall clock, the mouse as touches, typed keys
//                      to the on-screen keyboard, Escape as the back key
//   -window-scale F    window pixels per screen point (above 0, at most 8;
//                      default 1), with -window
//   -verbose           load details too (each manager and game object, the
//                      scene's script fields, the driver's extensions);
//                      ZZ_VERBOSE=1 does the same
//   -h, --help         the switches, then exit 0
// and the engine's switches (-batchmode, -automated, -debugallocator,
// -force-gfx-direct, -force-gfx-st, -force-gfx-mt, -force-gfx-jobs <mode>),
// which the engine reads itself. Anything else is ignored with a warning, as
// engine players accept switches they do not know.

#include <string>
#include <vector>

struct ShellCommandLine
{
    long frames = 300;
    bool verbose = false;
    bool help = false;
    bool window = false;
    float windowScale = 1.0f;
    std::string scenario;
    std::vector<std::string> unknown;
    // Set when a switch's value cannot be honoured: one line naming the
    // switch and the value; the program exits with status 2.
    std::string error;
};

ShellCommandLine ParseShellCommandLine(int argc, const char* const* argv);

// The switches as --help prints them.
const char* ShellCommandLineHelp();

// The warning for ignored switches ("" when there are none).
std::string UnknownSwitchesWarning(const ShellCommandLine& line);

// The sandbox root from ZZ_SANDBOX_ROOT made absolute against the working
// folder (unchanged when it is absolute or unset).
std::string AbsoluteSandboxRoot(const char* root, const std::string& workingFolder);

// "" when `<root>/Zazav.app/Data` is a folder; else the line that says
// which folder is missing ("no data folder at ...").
std::string MissingDataFolderMessage(const std::string& root);
