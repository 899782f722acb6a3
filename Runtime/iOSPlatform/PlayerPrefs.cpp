#include "Runtime/iOSPlatform/PlayerPrefs.h"

#include <cstring>

#include "platform/ios/UserDefaults.h"

namespace
{
// Null for a key that is not valid UTF-8.
std::shared_ptr<NSString> PlatformKey(const CoreString& key)
{
    auto text = NSString::stringWithUTF8String(key.c_str());
    return text ? text->stringByReplacingOccurrencesOfString("@", "_") : nullptr;
}

NSUserDefaults& Defaults()
{
    return NSUserDefaults::standardUserDefaults();
}
} // namespace

namespace PlayerPrefs
{
bool SetInt(const CoreString& key, int value)
{
    if (auto k = PlatformKey(key))
        return Defaults().setInteger(int64_t(value), k->str());
    return true;
}

bool SetFloat(const CoreString& key, float value)
{
    if (auto k = PlatformKey(key))
        return Defaults().setFloat(value, k->str());
    return true;
}

bool SetString(const CoreString& key, const CoreString& value)
{
    auto k = PlatformKey(key);
    auto text = NSString::stringWithUTF8String(value.c_str());
    if (k && text)
        return Defaults().setObject(text, k->str());
    return true;
}

int GetInt(const CoreString& key, int defaultValue)
{
    auto k = PlatformKey(key);
    auto number = k ? As<NSNumber>(Defaults().valueForKey(k->str())) : nullptr;
    if (!number || std::strchr("cCiIsSlLqQ", number->objCType()[0]) == nullptr)
        return defaultValue;
    return number->intValue();
}

float GetFloat(const CoreString& key, float defaultValue)
{
    auto k = PlatformKey(key);
    auto number = k ? As<NSNumber>(Defaults().valueForKey(k->str())) : nullptr;
    if (!number || (std::strcmp(number->objCType(), "f") != 0 && std::strcmp(number->objCType(), "d") != 0))
        return defaultValue;
    return number->floatValue();
}

CoreString GetString(const CoreString& key, const CoreString& defaultValue)
{
    auto k = PlatformKey(key);
    auto text = k ? As<NSString>(Defaults().valueForKey(k->str())) : nullptr;
    return text ? CoreString(text->UTF8String()) : defaultValue;
}

bool HasKey(const CoreString& key)
{
    auto k = PlatformKey(key);
    return k && Defaults().valueForKey(k->str()) != nullptr;
}

void DeleteKey(const CoreString& key)
{
    if (auto k = PlatformKey(key))
        Defaults().removeObjectForKey(k->str());
}

void DeleteAll()
{
    // The keys exactly as listed: the "@" rule is not applied.
    auto keys = Defaults().dictionaryRepresentation()->allKeys();
    for (size_t i = 0; i < keys->count(); ++i)
        if (auto k = As<NSString>(keys->objectAtIndex(i)))
            Defaults().removeObjectForKey(k->str());
}

void Sync()
{
    Defaults().synchronize();
}
} // namespace PlayerPrefs
