/*
 * Passes text settings straight through to the platform's user defaults and stores yes/no settings
 * there as the words "yes" and "no".
 */
#include "Runtime/Utilities/UserSettings.h"

#include "platform/ios/UserDefaults.h"

std::string GetStringSetting(const char* key, const char* defaultValue)
{
    return UserDefaultsGetString(key, defaultValue);
}

void SetStringSetting(const char* key, const char* value)
{
    UserDefaultsSetString(key, value);
}

bool GetBoolSetting(const char* key, bool defaultValue)
{
    // A sentinel that "yes" and "no" can never equal tells "missing" apart.
    std::string text = UserDefaultsGetString(key, "\x01");
    // Matching is exact, so a stored "YES" or "1" gives the default.
    if (text == "yes")
        return true;
    if (text == "no")
        return false;
    return defaultValue;
}

void SetBoolSetting(const char* key, bool value)
{
    UserDefaultsSetString(key, value ? "yes" : "no");
}
