#include "Runtime/iOSPlatform/PlayerPrefsScripting.h"

#include "Runtime/Player/ScriptingPlatformServices.h"
#include "Runtime/iOSPlatform/PlatformQueries.h"
#include "Runtime/iOSPlatform/PlayerEntryPoints.h"
#include "Runtime/iOSPlatform/PlayerPrefs.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"

void InstallScriptingPlatformServicesIPhone()
{
    ScriptingPlatformServices s = GetScriptingPlatformServices(); // keeps what others installed
    s.internetReachability = [] { return GetInternetReachability(); };
    s.systemLanguage = [] { return GetSystemLanguage(); };
    s.openURL = [](const char* url) { OpenURLExternally(url); };
    s.operatingSystem = [] { return GetOperatingSystemText(); };
    s.prefsSetInt = [](const char* key, int32_t value) { return PlayerPrefs::SetInt(key, value); };
    s.prefsSetFloat = [](const char* key, float value) { return PlayerPrefs::SetFloat(key, value); };
    s.prefsSetString = [](const char* key, const char* value) { return PlayerPrefs::SetString(key, value); };
    s.prefsGetInt = [](const char* key, int32_t defaultValue)
    { return int32_t(PlayerPrefs::GetInt(key, defaultValue)); };
    s.prefsGetFloat = [](const char* key, float defaultValue) { return PlayerPrefs::GetFloat(key, defaultValue); };
    s.prefsGetString = [](const char* key, const char* defaultValue)
    {
        CoreString text = PlayerPrefs::GetString(key, defaultValue);
        return std::string(text.c_str(), text.size());
    };
    s.prefsHasKey = [](const char* key) { return PlayerPrefs::HasKey(key); };
    s.prefsDeleteKey = [](const char* key) { PlayerPrefs::DeleteKey(key); };
    s.prefsDeleteAll = [] { PlayerPrefs::DeleteAll(); };
    s.prefsSync = [] { PlayerPrefs::Sync(); };
    InstallScriptingPlatformServices(s);
}
