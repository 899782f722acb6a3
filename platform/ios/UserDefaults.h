#pragma once

// The standard user defaults: a key-value store kept in one file,
// <sandbox root>/Library/Preferences/defaults.txt. Values are typed; a value
// that is not a string reads as the default through UserDefaultsGetString.
// Every change is written through at once (temporary file, then rename), so a
// crash never leaves a half-written store. A setter answers false when the
// file could not be written (the value is still held for this run).
// Thread-safe.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ios/HostObjects.h"

std::string UserDefaultsGetString(const char* key, const char* defaultValue);
bool UserDefaultsSetString(const char* key, const char* value);

// Non-string values, as other parts of the system store them.
bool UserDefaultsSetInteger(const char* key, int64_t value);
bool UserDefaultsGetInteger(const char* key, int64_t& out);

// Numbers that keep their type code: one of "cCiIsSlLqQ" (integers, held
// in `integer`) or "f" / "d" (held in `real`). False for an unknown code or
// a failed write.
bool UserDefaultsSetNumber(const char* key, char code, int64_t integer, double real);
bool UserDefaultsGetNumber(const char* key, char& code, int64_t& integer, double& real);

bool UserDefaultsHasKey(const char* key);
// Every stored key, in key order.
std::vector<std::string> UserDefaultsKeys();
void UserDefaultsRemove(const char* key);

// Forgets what was read, so the next access reads the file again (after the
// sandbox root changed, or another process wrote the store).
void UserDefaultsReload();

// The store's file for the current sandbox root.
std::string UserDefaultsFilePath();

// NSUserDefaults standardUserDefaults over the store above: strings come
// back as NSString, numbers as NSNumber with the code they were stored with.
class NSUserDefaults
{
public:
    static NSUserDefaults& standardUserDefaults();

    bool setInteger(int64_t value, const std::string& key);
    bool setFloat(float value, const std::string& key);
    bool setDouble(double value, const std::string& key);
    bool setBool(bool value, const std::string& key);
    // NSString or NSNumber; anything else is not stored (false).
    bool setObject(const id& value, const std::string& key);
    id valueForKey(const std::string& key);
    id objectForKey(const std::string& key) { return valueForKey(key); }
    void removeObjectForKey(const std::string& key);
    std::shared_ptr<NSDictionary> dictionaryRepresentation();
    // The setters answer false when the store's file could not be written.
    // The store writes through; this counts the requests.
    bool synchronize();
    int SynchronizeCount() const { return m_Synchronized; }

private:
    int m_Synchronized = 0;
};
