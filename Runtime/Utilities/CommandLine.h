#pragma once

// Command-line switches of the arguments the shell handed to the engine.

// True when some argument equals "-" followed by the name, compared ASCII
// case-insensitively over the whole argument ("-BatchMode" matches
// "batchmode"; "--batchmode" and "-batchmode=1" do not).
bool HasCommandLineArgument(const char* name);
// The argument after the switch, or null when the switch is absent or last.
const char* GetCommandLineArgumentValue(const char* name);
