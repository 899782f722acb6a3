#pragma once

// Device facts the engine asks of the shell.

#include <cstdint>

// The number of processors of the device. Tests may pretend another count.
int32_t GetProcessorCount();
// 0 or negative returns to the machine's own count.
void SetProcessorCountOverride(int32_t count);
