#pragma once

// Device facts and platform paths the engine asks of the shell. Answers that
// cannot change while running are computed on first use and kept for the
// process as UTF-8 copies; a text query that yields nothing (null) is asked
// again at the next call. Main thread only, except GetProcessorCount.

#include <cstdint>

// The processor count (system control 6, 3), kept once above 0. Tests may
// pretend another count; 0 or negative returns to the device's own.
int32_t GetProcessorCount();
void SetProcessorCountOverride(int32_t count);

const char* GetBundlePathUTF8();
const char* GetDocumentsPath();
const char* GetLibraryPath();
const char* GetCachesPath();

// Writes (flag set) or removes the backup-exclusion attribute; true when the
// system call succeeds, so removing an attribute the path never had is false.
bool SetExcludeFromBackup(const char* path, bool exclude);

// The fallback font faces for the user's language, closed by a null entry.
const char* const* GetFallbackFontNames();

const char* GetDeviceModel();
// The generation code of the device model (0 unknown).
int32_t GetDeviceGeneration();
int32_t DeviceGenerationFromModel(const char* model);
bool IsLargeTabletGeneration();
// Dots per inch (0 for an unknown generation).
float GetDeviceDPI();
float DeviceDPIForGeneration(int32_t generation);

const char* GetDeviceName();
const char* GetSystemName();
const char* GetSystemVersion();
const char* GetVendorIdentifier();
const char* GetDeviceVendorId();
// The first of "AppleLanguages"; null (asked again) when there is none.
const char* GetPreferredLanguage();
// Null without the AdSupport kit.
const char* GetAdvertisingIdentifier();
bool IsAdvertisingTrackingEnabled();

// Forgets and frees every kept answer (tests that change the device
// profile; no earlier answer may be in use).
void ResetDeviceInfoCache();

// Physical memory in megabytes, found once; 0 when the system cannot tell.
int32_t GetSystemMemorySizeMB();
