#pragma once

// The standard user defaults: a key-value store kept in one file,
// <sandbox root>/Library/Preferences/defaults.txt. Values are typed; a value
// that is not a string reads as the default through UserDefaultsGetString.
// Every change is written through at once (temporary file, then rename), so a
// crash never leaves a half-written store. Thread-safe.

#include <cstdint>
#include <string>

std::string UserDefaultsGetString(const char* key, const char* defaultValue);
void UserDefaultsSetString(const char* key, const char* value);

// Non-string values, as other parts of the system store them.
void UserDefaultsSetInteger(const char* key, int64_t value);
bool UserDefaultsGetInteger(const char* key, int64_t& out);

bool UserDefaultsHasKey(const char* key);
void UserDefaultsRemove(const char* key);

// Forgets what was read, so the next access reads the file again (after the
// sandbox root changed, or another process wrote the store).
void UserDefaultsReload();

// The store's file for the current sandbox root.
std::string UserDefaultsFilePath();
