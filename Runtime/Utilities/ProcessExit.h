#pragma once

// Ending the process on purpose (not a crash): data the player cannot run
// with. By default `ExitProcess` calls std::exit. A host that runs the player
// inside a longer-lived process (a fuzzer, a test) installs a handler that
// returns instead; the request is then remembered, and the start-up stage
// that read the data stops as a failure.

typedef void (*ProcessExitHandler)(int status);

// Null restores std::exit.
void SetProcessExitHandler(ProcessExitHandler handler);

// Does not return under the default handler.
void ExitProcess(int status);

// True once `ExitProcess` returned since the last clear.
bool IsProcessExitRequested();
void ClearProcessExitRequest();
