#pragma once

// ZazavEngine.Debug: the engine's debug log, forwarding to its default
// Logger, which sends to a ZazavEngine.DebugLogHandler; the handler formats
// the message and hands it to the engine's log.

#include "engine-api/Logger.h"

namespace ZazavEngine
{
class Object;

#define ZZ_DEBUG_LOG_HANDLER_INTERNAL_CALLS(ICALL)                                                                     \
    ICALL(s_Internal_Log,                                                                                              \
          "ZazavEngine.DebugLogHandler::Internal_Log(ZazavEngine.LogType,System.String,ZazavEngine.Object)",           \
          void(LogType, script::String*, ZazavEngine::Object*))                                                        \
    ICALL(s_Internal_LogException,                                                                                     \
          "ZazavEngine.DebugLogHandler::Internal_LogException(System.Exception,ZazavEngine.Object)",                   \
          void(script::Exception*, ZazavEngine::Object*))

class DebugLogHandler : public script::Object, public ILogHandler
{
public:
    ZZ_INTERNAL_CALLS(ZZ_DEBUG_LOG_HANDLER_INTERNAL_CALLS)

    static DebugLogHandler* New();

    // The composite format of format and args, then the engine's log.
    void LogFormat(LogType logType, ZazavEngine::Object* context, script::String* format,
                   script::ArrayOf<script::Object*> args) override;
    void LogException(script::Exception* exception, ZazavEngine::Object* context) override;
};

class Debug : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    // The default logger, made by the class's static initialisation.
    static Logger* get_logger();

    static void Log(script::Object* message) { get_logger()->Log(LogType::Log, message); }
    static void Log(script::Object* message, ZazavEngine::Object* context)
    {
        get_logger()->Log(LogType::Log, message, context);
    }
    static void LogFormat(script::String* format, script::ArrayOf<script::Object*> args)
    {
        get_logger()->LogFormat(LogType::Log, format, args);
    }
    static void LogError(script::Object* message) { get_logger()->Log(LogType::Error, message); }
    static void LogError(script::Object* message, ZazavEngine::Object* context)
    {
        get_logger()->Log(LogType::Error, message, context);
    }
    static void LogErrorFormat(ZazavEngine::Object* context, script::String* format,
                               script::ArrayOf<script::Object*> args)
    {
        get_logger()->LogFormat(LogType::Error, context, format, args);
    }
    static void LogWarning(script::Object* message) { get_logger()->Log(LogType::Warning, message); }
    static void LogWarning(script::Object* message, ZazavEngine::Object* context)
    {
        get_logger()->Log(LogType::Warning, message, context);
    }
    static void LogWarningFormat(ZazavEngine::Object* context, script::String* format,
                                 script::ArrayOf<script::Object*> args)
    {
        get_logger()->LogFormat(LogType::Warning, context, format, args);
    }
    static void LogException(script::Exception* exception) { get_logger()->LogException(exception, nullptr); }
    static void LogException(script::Exception* exception, ZazavEngine::Object* context)
    {
        get_logger()->LogException(exception, context);
    }

    static inline Logger* s_Logger = nullptr; // a registered static: the collector sees it
};

void RegisterDebugLogHandler(script::ImageBuilder& image);
void RegisterDebug(script::ImageBuilder& image);
} // namespace ZazavEngine
