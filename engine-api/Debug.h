/*
 * Offers static logging and line drawing to scripts and to C++ code. The log methods pick a
 * LogType, fetch the shared logger through get_logger and pass the message on; the logger's
 * handler, a DebugLogHandler, ends in an internal call. Drawing, Break and isDebugBuild skip the
 * logger and call the engine directly. The shorter overloads only fill in defaults for the longer
 * ones.
 */
#pragma once

// ZazavEngine.Debug: the engine's debug log, forwarding to its default
// Logger, which sends to a ZazavEngine.DebugLogHandler; the handler formats
// the message and hands it to the engine's log.

#include "engine-api/Color.h"
#include "engine-api/Logger.h"
#include "engine-api/Vector3.h"

namespace ZazavEngine
{
// Pointers to Object are enough here, so a declaration does. The classes below spell it
// ZazavEngine::Object because inside them the bare name would find their base, script::Object.
class Object;

// An entry gives the slot's name, the script signature it is bound by, and the C++ function type.
// The parameters in the signature and in the function type must stay in step, since the text is
// not checked against the type by the C++ compiler.
#define ZZ_DEBUG_LOG_HANDLER_INTERNAL_CALLS(ICALL)                                                                     \
    ICALL(s_Internal_Log,                                                                                              \
          "ZazavEngine.DebugLogHandler::Internal_Log(ZazavEngine.LogType,System.String,ZazavEngine.Object)",           \
          void(LogType, script::String*, ZazavEngine::Object*))                                                        \
    ICALL(s_Internal_LogException,                                                                                     \
          "ZazavEngine.DebugLogHandler::Internal_LogException(System.Exception,ZazavEngine.Object)",                   \
          void(script::Exception*, ZazavEngine::Object*))

// The last stage of the log path on this side. It keeps no state of its own, so one instance can
// serve the default logger for as long as that lives.
class DebugLogHandler : public script::Object, public ILogHandler
{
public:
    ZZ_INTERNAL_CALLS(ZZ_DEBUG_LOG_HANDLER_INTERNAL_CALLS)

    static DebugLogHandler* New();

    // The composite format of format and args, then the engine's log.
    void LogFormat(LogType logType, ZazavEngine::Object* context, script::String* format,
                   script::ArrayOf<script::Object*> args) override;
    // The exception goes over as an object, with no text made from it here, unlike LogFormat.
    void LogException(script::Exception* exception, ZazavEngine::Object* context) override;
};

// An ampersand in the script signature stands for a parameter passed by reference, which is a
// pointer in the function type; a System.Boolean travels as int32_t.
#define ZZ_DEBUG_INTERNAL_CALLS(ICALL)                                                                                 \
    ICALL(s_INTERNAL_CALL_DrawLine,                                                                                    \
          "ZazavEngine.Debug::INTERNAL_CALL_DrawLine(ZazavEngine.Vector3&,ZazavEngine.Vector3&,ZazavEngine.Color&,System.Single,System.Boolean)", \
          void(const Vector3*, const Vector3*, const Color*, float, int32_t))                                          \
    ICALL(s_Break, "ZazavEngine.Debug::Break()", void())                                                               \
    ICALL(s_get_isDebugBuild, "ZazavEngine.Debug::get_isDebugBuild()", int32_t())

class Debug : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_DEBUG_INTERNAL_CALLS)

    static void DrawLine(const Vector3& start, const Vector3& end, const Color& color, float duration, bool depthTest)
    {
        // The addresses are those of the caller's values, and the flag becomes exactly 1 or 0.
        s_INTERNAL_CALL_DrawLine(&start, &end, &color, duration, depthTest ? 1 : 0);
    }
    static void DrawLine(const Vector3& start, const Vector3& end, const Color& color)
    {
        // The defaults are a duration of 0 and depth testing on.
        DrawLine(start, end, color, 0.0f, true);
    }
    // A line from start to start + direction.
    static void DrawRay(const Vector3& start, const Vector3& direction, const Color& color, float duration,
                        bool depthTest)
    {
        // The engine call takes two end points, so the direction is added first: start (1, 2, 3)
        // with direction (0, 5, 0) ends at (1, 7, 3). The direction's length is therefore the
        // length of the line.
        Vector3 end{start.x + direction.x, start.y + direction.y, start.z + direction.z};
        DrawLine(start, end, color, duration, depthTest);
    }
    static void DrawRay(const Vector3& start, const Vector3& direction, const Color& color)
    {
        DrawRay(start, direction, color, 0.0f, true);
    }
    static void Break() { s_Break(); }
    // Any nonzero answer counts as true.
    static bool get_isDebugBuild() { return s_get_isDebugBuild() != 0; }

    // The default logger, made by the class's static initialisation.
    static Logger* get_logger();

    // Going through get_logger rather than s_Logger matters, as the static may still be null on
    // the first call.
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
    // The context comes first here, whereas in LogError it follows the message.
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
    // Passes a null context, meaning that the exception is tied to no object.
    static void LogException(script::Exception* exception) { get_logger()->LogException(exception, nullptr); }
    static void LogException(script::Exception* exception, ZazavEngine::Object* context)
    {
        get_logger()->LogException(exception, context);
    }

    // Null until get_logger first fills it, and set back to null by RegisterDebug.
    static inline Logger* s_Logger = nullptr; // a registered static: the collector sees it
};

void RegisterDebugLogHandler(script::ImageBuilder& image);
void RegisterDebug(script::ImageBuilder& image);
} // namespace ZazavEngine
