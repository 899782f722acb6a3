/*
 * Keeps the script log handlers as one combined delegate and passes engine log messages to it,
 * besides registering the application class. Adding a handler updates the list and then tells the
 * engine that a callback is defined; the engine then enters through CallLogCallback. The delegate
 * class recorded at registration is what later additions and removals are checked against, so
 * registration has to come first.
 */
#include "engine-api/Application.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
script::Delegate* Application::s_LogCallbackHandler = nullptr;
script::Class* Application::s_LogHandlerClass = nullptr;

namespace
{
// The runtime's cast of a combined value back to LogHandler.
script::Delegate* AsLogHandler(script::Delegate* value)
{
    // Null passes, as removing the last handler leaves no delegate. Other values need exactly this
    // class.
    if (value != nullptr && script::ObjectGetClass(value) != Application::s_LogHandlerClass)
        script::RaiseInvalidCast(script::ObjectGetClass(value), Application::s_LogHandlerClass);
    return value;
}
} // namespace

void Application::AddLogHandler(script::Delegate* handler)
{
    // The list is stored before the engine is told, so a message arriving right after the switch
    // already finds the handler.
    s_LogCallbackHandler = AsLogHandler(script::DelegateCombine(s_LogCallbackHandler, handler));
    s_SetLogCallbackDefined(1);
}

void Application::RemoveLogHandler(script::Delegate* handler)
{
    // The engine's forwarder stays: its later calls find an empty list.
    s_LogCallbackHandler = AsLogHandler(script::DelegateRemove(s_LogCallbackHandler, handler));
}

void Application::CallLogCallback(script::String* message, script::String* stackTrace, int32_t type, bool isMainThread)
{
    if (!isMainThread)
        return;
    // Read once, so the null test and the invocation use the same list even if a handler adds or
    // removes one meanwhile.
    script::Delegate* handlers = s_LogCallbackHandler;
    if (handlers == nullptr)
        return;
    // Reference arguments go in as the object pointers themselves, the integer by its address.
    void* args[] = {message, stackTrace, &type};
    script::Object* exception = nullptr;
    script::DelegateInvoke(handlers, args, &exception);
    if (exception != nullptr)
        script::Raise(exception); // for the engine's invocation, which logs it
}

void RegisterApplication(script::ImageBuilder& image)
{
    using A = Application;
    script::ClassBuilder app = image.Class<A>("ZazavEngine", "Application").Sealed();
    // Recorded here for AsLogHandler; while it is null, every non-null handler would fail the
    // cast.
    A::s_LogHandlerClass =
        image.Delegate<void(script::String*, script::String*, int32_t)>("ZazavEngine", "Application/LogHandler").Get();
    app.Static("s_LogCallbackHandler", &A::s_LogCallbackHandler, script::kFieldPrivate | script::kFieldStatic)
        .Method("Quit", &A::Quit)
        .Property("isPlaying", &A::get_isPlaying)
        .Property("isEditor", &A::get_isEditor)
        .Property("platform", &A::get_platform)
        .Property("dataPath", &A::get_dataPath)
        .Property("streamingAssetsPath", &A::get_streamingAssetsPath)
        .Property("persistentDataPath", &A::get_persistentDataPath)
        .Property("temporaryCachePath", &A::get_temporaryCachePath)
        .Property("zazavVersion", &A::get_zazavVersion)
        .Property("cloudProjectId", &A::get_cloudProjectId)
        .Method("OpenURL", &A::OpenURL)
        .Method("set_targetFrameRate", &A::set_targetFrameRate)
        .Property("systemLanguage", &A::get_systemLanguage)
        .Property("internetReachability", &A::get_internetReachability)
        .Method("AddLogHandler", &A::AddLogHandler)
        .Method("RemoveLogHandler", &A::RemoveLogHandler)
        .Method("CallLogCallback", &A::CallLogCallback, script::kMethodPrivate | script::kMethodStatic);
}
} // namespace ZazavEngine
