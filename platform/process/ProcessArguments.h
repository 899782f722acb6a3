#pragma once

// The process command line, stored once by the process entry so that every
// layer can consult it (the memory manager reads "-debugallocator" before any
// engine module is up).

// Copies the arguments; argv[0] is the program. Calling again replaces them.
void SetProcessArguments(int argc, const char* const* argv);
int GetProcessArgumentCount();
// Null past the end.
const char* GetProcessArgument(int index);

// A switch matches when an argument equals "-" followed by the name, compared
// ASCII case-insensitively ("-BatchMode" matches "batchmode"; "--batchmode"
// does not).
bool HasProcessSwitch(const char* name);
// The argument after the switch, or null when the switch is absent or last.
const char* GetProcessSwitchValue(const char* name);
