/*
 * Formats log messages for the engine, creates the default logger on demand and registers both
 * debug classes. A call on Debug goes to the shared Logger, which holds a DebugLogHandler, and the
 * handler makes the internal call. The logger lives in one static that both C++ callers and the
 * script class use.
 */
#include "engine-api/Debug.h"

#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "platform/scriptruntime/ScriptServices.h"

namespace ZazavEngine
{
DebugLogHandler* DebugLogHandler::New()
{
    return script::New<DebugLogHandler>();
}

void DebugLogHandler::LogFormat(LogType logType, ZazavEngine::Object* context, script::String* format,
                                script::ArrayOf<script::Object*> args)
{
    // The text is composed on this side, so the engine gets one finished string. Note the changed
    // order: context comes second in this method but last in the internal call.
    s_Internal_Log(logType, script::StringFormat(format, args.Get()), context);
}

void DebugLogHandler::LogException(script::Exception* exception, ZazavEngine::Object* context)
{
    s_Internal_LogException(exception, context);
}

Logger* Debug::get_logger()
{
    // C++ code may log before the script class's static constructor has run, so the logger is made
    // by whichever comes first. Later calls return the same one.
    if (s_Logger == nullptr)
        s_Logger = Logger::New(DebugLogHandler::New());
    return s_Logger;
}

void RegisterDebugLogHandler(script::ImageBuilder& image)
{
    image.Class<DebugLogHandler>("ZazavEngine", "DebugLogHandler")
        .Implements<ILogHandler>()
        .VirtualMethod("LogFormat", &DebugLogHandler::LogFormat)
        .VirtualMethod("LogException", &DebugLogHandler::LogException);
}

void RegisterDebug(script::ImageBuilder& image)
{
    using D = Debug;
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    using Args = script::ArrayOf<script::Object*>;
    // Registering again starts without a logger, so one made for an earlier registration is not
    // carried over; the next get_logger makes a new one.
    D::s_Logger = nullptr;
    // Overloaded names need a cast to say which C++ function is meant. Both script overloads of
    // Log, for example, share one name and differ only in their parameters.
    image.Class<Debug>("ZazavEngine", "Debug")
        .Sealed()
        .Static("s_Logger", &D::s_Logger, script::kFieldPrivate | script::kFieldStatic)
        .StaticConstructor([] { Debug::get_logger(); })
        .Property("logger", &D::get_logger)
        .Method("Log", static_cast<void (*)(script::Object*)>(&D::Log), kStatic)
        .Method("Log", static_cast<void (*)(script::Object*, ZazavEngine::Object*)>(&D::Log), kStatic)
        .Method("LogFormat", &D::LogFormat, kStatic)
        .Method("LogError", static_cast<void (*)(script::Object*)>(&D::LogError), kStatic)
        .Method("LogError", static_cast<void (*)(script::Object*, ZazavEngine::Object*)>(&D::LogError), kStatic)
        .Method("LogErrorFormat",
                static_cast<void (*)(ZazavEngine::Object*, script::String*, Args)>(&D::LogErrorFormat), kStatic)
        .Method("LogWarning", static_cast<void (*)(script::Object*)>(&D::LogWarning), kStatic)
        .Method("LogWarning", static_cast<void (*)(script::Object*, ZazavEngine::Object*)>(&D::LogWarning), kStatic)
        .Method("LogWarningFormat",
                static_cast<void (*)(ZazavEngine::Object*, script::String*, Args)>(&D::LogWarningFormat), kStatic)
        .Method("LogException", static_cast<void (*)(script::Exception*)>(&D::LogException), kStatic)
        .Method("LogException", static_cast<void (*)(script::Exception*, ZazavEngine::Object*)>(&D::LogException),
                kStatic)
        // DrawLine and DrawRay stay C++-only here: Color registers after Debug.
        .Method("Break", &D::Break, kStatic)
        .Property("isDebugBuild", &D::get_isDebugBuild);
}
} // namespace ZazavEngine
