#pragma once

// Verbose start-up and load details (the shell's -verbose, or ZZ_VERBOSE=1):
// the script fields of a loaded scene, the driver's extension list, each
// manager and game object a load reads. Off by default, so the console
// holds one line per step a user follows. Set once at start-up, read from
// any thread.

void SetVerboseLogging(bool verbose);
bool IsVerboseLogging();
