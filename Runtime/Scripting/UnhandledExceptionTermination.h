#pragma once

// The end of the process on a managed exception no handler caught: on the
// main thread a fatal report, then the process ends; on other threads the
// runtime's own handling goes on and nothing happens here.

typedef void (*ProcessTerminateFunction)();

void HandleUnhandledManagedException();
// Tests stand in for the abort; null restores it.
void SetUnhandledExceptionTerminateFunction(ProcessTerminateFunction terminate);
