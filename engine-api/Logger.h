#pragma once

// ZazavEngine.Logger: filters messages by log type and hands them, as a
// format text with arguments, to its ZazavEngine.ILogHandler. The filter runs
// before a message is turned into text, so a filtered message's ToString
// never runs.

#include <cstdint>

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace ZazavEngine
{
class Object;

// ZazavEngine.LogType (signed 32-bit).
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

// ZazavEngine.ILogHandler, as C++ classes implement it. A handler that
// implements it only in the metadata is called through the runtime.
class ILogHandler
{
public:
    virtual void LogFormat(LogType logType, ZazavEngine::Object* context, script::String* format,
                           script::ArrayOf<script::Object*> args) = 0;
    virtual void LogException(script::Exception* exception, ZazavEngine::Object* context) = 0;

protected:
    ~ILogHandler() = default;
};

class Logger : public script::Object
{
public:
    static constexpr const char* kNullMessage = "Null";
    static constexpr const char* kOneArgumentFormat = "{0}";
    static constexpr const char* kTagFormat = "{0}: {1}";

    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    script::Object* m_LogHandler = nullptr; // an ILogHandler
    bool m_LogEnabled = true;
    LogType m_FilterLogType = LogType::Log;

    // The managed constructor: handler stored, enabled, filter 3.
    void Construct(script::Object* logHandler);
    static Logger* New(script::Object* logHandler);

    script::Object* get_logHandler() const { return m_LogHandler; }
    void set_logHandler(script::Object* value) { m_LogHandler = value; }
    bool get_logEnabled() const { return m_LogEnabled; }
    void set_logEnabled(bool value) { m_LogEnabled = value; }
    LogType get_filterLogType() const { return m_FilterLogType; }
    void set_filterLogType(LogType value) { m_FilterLogType = value; }

    bool IsLogTypeAllowed(LogType logType) const
    {
        return m_LogEnabled && (logType == LogType::Exception ||
                                static_cast<int32_t>(logType) <= static_cast<int32_t>(m_FilterLogType));
    }
    // The null-message text for null, else the object's ToString.
    static script::String* GetString(script::Object* message);

    void Log(LogType logType, script::Object* message);
    void Log(LogType logType, script::Object* message, ZazavEngine::Object* context);
    void Log(script::Object* message) { Log(LogType::Log, message); }
    void Log(script::String* tag, script::Object* message) { LogTagged(LogType::Log, tag, message); }
    void LogWarning(script::String* tag, script::Object* message) { LogTagged(LogType::Warning, tag, message); }
    void LogError(script::String* tag, script::Object* message) { LogTagged(LogType::Error, tag, message); }
    // The caller's array goes to the handler unchanged.
    void LogFormat(LogType logType, script::String* format, script::ArrayOf<script::Object*> args);
    void LogFormat(LogType logType, ZazavEngine::Object* context, script::String* format,
                   script::ArrayOf<script::Object*> args);
    // Only the enabled flag applies: exceptions pass every type filter.
    void LogException(script::Exception* exception, ZazavEngine::Object* context);

private:
    void LogTagged(LogType logType, script::String* tag, script::Object* message);
    void HandlerLogFormat(LogType logType, ZazavEngine::Object* context, script::String* format,
                          script::ArrayOf<script::Object*> args);
};

void RegisterLogType(script::ImageBuilder& image);
void RegisterILogHandler(script::ImageBuilder& image);
void RegisterLogger(script::ImageBuilder& image);
} // namespace ZazavEngine
