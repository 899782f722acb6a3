#pragma once

// ZazavEngine.Application: the application's folders, platform, language,
// version and reachability, frame rate, quitting and URL opening, each asked
// of the engine on every call. It also keeps the managed log handlers: the
// engine's forwarder calls CallLogCallback for every message once a handler
// was added; handlers run on the main thread only, in the order added, and a
// raising handler stops the later ones for that message.

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
#define ZZ_APPLICATION_INTERNAL_CALLS(ICALL)                                                                           \
    ICALL(s_Quit, "ZazavEngine.Application::Quit()", void())                                                           \
    ICALL(s_get_isPlaying, "ZazavEngine.Application::get_isPlaying()", int32_t())                                      \
    ICALL(s_get_isEditor, "ZazavEngine.Application::get_isEditor()", int32_t())                                        \
    ICALL(s_get_platform, "ZazavEngine.Application::get_platform()", int32_t())                                        \
    ICALL(s_get_dataPath, "ZazavEngine.Application::get_dataPath()", script::String*())                                \
    ICALL(s_get_streamingAssetsPath, "ZazavEngine.Application::get_streamingAssetsPath()", script::String*())          \
    ICALL(s_get_persistentDataPath, "ZazavEngine.Application::get_persistentDataPath()", script::String*())            \
    ICALL(s_get_temporaryCachePath, "ZazavEngine.Application::get_temporaryCachePath()", script::String*())            \
    ICALL(s_get_zazavVersion, "ZazavEngine.Application::get_zazavVersion()", script::String*())                        \
    ICALL(s_get_cloudProjectId, "ZazavEngine.Application::get_cloudProjectId()", script::String*())                    \
    ICALL(s_OpenURL, "ZazavEngine.Application::OpenURL(System.String)", void(script::String*))                         \
    ICALL(s_set_targetFrameRate, "ZazavEngine.Application::set_targetFrameRate(System.Int32)", void(int32_t))          \
    ICALL(s_get_systemLanguage, "ZazavEngine.Application::get_systemLanguage()", int32_t())                            \
    ICALL(s_get_internetReachability, "ZazavEngine.Application::get_internetReachability()", int32_t())                \
    ICALL(s_SetLogCallbackDefined, "ZazavEngine.Application::SetLogCallbackDefined(System.Boolean)", void(int32_t))

class Application : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_APPLICATION_INTERNAL_CALLS)

    static void Quit() { s_Quit(); }
    static bool get_isPlaying() { return s_get_isPlaying() != 0; }
    static bool get_isEditor() { return s_get_isEditor() != 0; }
    static int32_t get_platform() { return s_get_platform(); }
    static script::String* get_dataPath() { return s_get_dataPath(); }
    static script::String* get_streamingAssetsPath() { return s_get_streamingAssetsPath(); }
    static script::String* get_persistentDataPath() { return s_get_persistentDataPath(); }
    static script::String* get_temporaryCachePath() { return s_get_temporaryCachePath(); }
    static script::String* get_zazavVersion() { return s_get_zazavVersion(); }
    static script::String* get_cloudProjectId() { return s_get_cloudProjectId(); }
    static void OpenURL(script::String* url) { s_OpenURL(url); }
    static void set_targetFrameRate(int32_t fps) { s_set_targetFrameRate(fps); }
    static int32_t get_systemLanguage() { return s_get_systemLanguage(); }
    static int32_t get_internetReachability() { return s_get_internetReachability(); }

    // ZazavEngine.Application/LogHandler (message, stack trace, log type).
    static void AddLogHandler(script::Delegate* handler);
    static void RemoveLogHandler(script::Delegate* handler);
    // Called by the engine only.
    static void CallLogCallback(script::String* message, script::String* stackTrace, int32_t type, bool isMainThread);

    static script::Delegate* s_LogCallbackHandler; // the main-thread handler list
    static script::Class* s_LogHandlerClass;
};

void RegisterApplication(script::ImageBuilder& image);
} // namespace ZazavEngine
