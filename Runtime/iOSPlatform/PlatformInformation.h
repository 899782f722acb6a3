#pragma once

// Fixed answers about the platform the engine runs on, and the two-letter
// code of an engine system-language number. Nothing here asks the device:
// the online services put these into the device description they send.

#include <cstdint>
#include <string>

constexpr int32_t kRuntimePlatformIPhone = 8;

int32_t GetRuntimePlatform();
int32_t GetOperatingSystemFamily();
// "iPhonePlayer".
std::string GetRuntimePlatformName();

// Bit values 2 and 4 of the hardware report's sensor word.
bool SupportsSensorBit1();
bool SupportsSensorBit2();

// The ISO 639-1 code of a system-language number 0..39, in the engine's
// number order; every other number (the Chinese script variants 40 and 41,
// unknown 42, negatives) gives "".
std::string SystemLanguageToCode(int32_t language);

// Hands the system language's code to the online services, which sit
// beneath this layer. Called once at start-up.
void InstallOnlineServicesPlatformInfo();
