#pragma once

// Yes/no and text settings kept in the platform's user defaults.

#include <string>

std::string GetStringSetting(const char* key, const char* defaultValue);
void SetStringSetting(const char* key, const char* value);
// True for the stored text "yes", false for "no" (exact comparison), else
// the default.
bool GetBoolSetting(const char* key, bool defaultValue);
void SetBoolSetting(const char* key, bool value);
