#pragma once

// What the Application, SystemInfo, Display and PlayerPrefs bindings need of
// the platform layer that sits above the scripting module (reachability, the
// system language, URL opening, the preference store, display sizes). The
// iOS layer installs its side at process entry; until then every query
// answers its empty value and every preference write fails. Main thread only.

#include <cstdint>
#include <string>

struct ScriptingPlatformServices
{
    int (*internetReachability)() = nullptr;
    int32_t (*systemLanguage)() = nullptr;
    void (*openURL)(const char* url) = nullptr;
    std::string (*operatingSystem)() = nullptr;

    // Display sizes by native handle.
    void (*displaySystemSize)(void* display, int32_t* width, int32_t* height) = nullptr;
    void (*displayRenderingSize)(void* display, int32_t* width, int32_t* height) = nullptr;

    // The preference store: setters answer false when the value was not kept.
    bool (*prefsSetInt)(const char* key, int32_t value) = nullptr;
    bool (*prefsSetFloat)(const char* key, float value) = nullptr;
    bool (*prefsSetString)(const char* key, const char* value) = nullptr;
    int32_t (*prefsGetInt)(const char* key, int32_t defaultValue) = nullptr;
    float (*prefsGetFloat)(const char* key, float defaultValue) = nullptr;
    std::string (*prefsGetString)(const char* key, const char* defaultValue) = nullptr;
    bool (*prefsHasKey)(const char* key) = nullptr;
    void (*prefsDeleteKey)(const char* key) = nullptr;
    void (*prefsDeleteAll)() = nullptr;
    void (*prefsSync)() = nullptr;
};

void InstallScriptingPlatformServices(const ScriptingPlatformServices& services);
const ScriptingPlatformServices& GetScriptingPlatformServices();
