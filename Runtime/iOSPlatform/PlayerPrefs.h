#pragma once

// The preferences store: typed values kept between runs in the platform's
// standard user defaults, with no cache or file of its own. Keys are UTF-8;
// every "@" in a key becomes "_" on the platform. Values are read back
// strictly by kind: an integer never reads as a float, nor a float as an
// integer, nor either as a string. Main thread only.

#include "Runtime/Strings/CoreString.h"

namespace PlayerPrefs
{
// The setters answer false when the platform store could not write its file
// (the value is still held for this run). A key or string that is not valid
// UTF-8 is not stored (the answer is still true).
bool SetInt(const CoreString& key, int value);
bool SetFloat(const CoreString& key, float value);
bool SetString(const CoreString& key, const CoreString& value);
int GetInt(const CoreString& key, int defaultValue = 0);
float GetFloat(const CoreString& key, float defaultValue = 0.0f);
CoreString GetString(const CoreString& key, const CoreString& defaultValue = CoreString());
bool HasKey(const CoreString& key);
void DeleteKey(const CoreString& key);
// Removes every key of the user defaults, including other components'.
void DeleteAll();
// Asks the platform to write to storage now.
void Sync();
} // namespace PlayerPrefs
