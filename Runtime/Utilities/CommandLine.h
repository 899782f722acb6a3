#pragma once

// The process arguments the shell hands to the engine at start-up, the
// start-up flags derived from them (unattended runs, test runs, the log's
// stack-trace policy), option values, and the application's identity as the
// online services report it.

#include <string>
#include <vector>

// Keeps the arguments (argv[0] is the program) and derives the flags; the
// shell's process entry calls it before any flag is read. Calling again
// replaces both.
void ParseStartupArguments(int argc, const char* const* argv);

// True when some argument equals "-" followed by the name, compared ASCII
// case-insensitively over the whole argument ("-BatchMode" matches
// "batchmode"; "--batchmode" and "-batchmode=1" do not).
bool HasCommandLineArgument(const char* name);
// The argument after the switch, or null when the switch is absent or last.
const char* GetCommandLineArgumentValue(const char* name);
// The arguments after the option's first occurrence, up to the next one
// that starts with "-" and has more after it ("-" alone is a value).
std::vector<std::string> GetCommandLineArgumentValues(const char* name);
// The first of those, or empty.
std::string GetFirstCommandLineArgumentValue(const char* name);

bool IsBatchMode();
void SetBatchMode(bool batchMode);
bool IsTestRun();
bool IsAutomatedRun();
// Neither started in batch mode nor automated. It reads the start-up flags,
// not the batch flag SetBatchMode changes later, so an unattended run stays
// unattended.
bool IsInteractiveSession();

// Read from the main bundle once, then cached.
namespace ApplicationIdentity
{
std::string GetBundleIdentifier();
// "CFBundleShortVersionString", else "CFBundleVersion".
std::string GetShortVersion();
void SetBundleIdentifier(const char* identifier);
void SetShortVersion(const char* version);
} // namespace ApplicationIdentity
