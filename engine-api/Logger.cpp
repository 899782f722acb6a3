/*
 * Filters log calls by type, turns messages into text and passes them to the logger's handler. The
 * Log overloads and the tagged form pack their text into an argument array with a fixed format and
 * end in HandlerLogFormat, as do the LogFormat overloads with the caller's own format and array.
 * LogException has its own path to the handler. Both paths try a C++ virtual call first and fall
 * back to CallHandler, which invokes the method through the runtime.
 */
#include "engine-api/Logger.h"

#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
namespace
{
// A lookup by name alone is enough because ILogHandler registers one LogFormat and one
// LogException. An overload added to the interface would make this ambiguous.
script::Method* InterfaceMethod(const char* name)
{
    return script::ClassGetMethodFromName(script::ClassOf<ILogHandler>(), name, -1);
}

// The handler's implementation of an ILogHandler method: C++ classes
// dispatch virtually, others through the runtime.
void CallHandler(script::Object* handler, const char* name, void** args)
{
    // Maps the interface method to the override that belongs to the handler's own class.
    script::Method* method = script::ObjectGetVirtualMethod(handler, InterfaceMethod(name));
    // No override means the object does not implement ILogHandler, so the caller gets an
    // invalid-cast error naming both classes. The handler field is a plain Object, so nothing
    // earlier has checked this.
    if (method == nullptr)
        script::RaiseInvalidCast(script::ObjectGetClass(handler), script::ClassOf<ILogHandler>());
    // The invoke reports a managed exception through this pointer. It is raised again below so
    // that it reaches the code that logged, as it would from a direct virtual call.
    script::Object* exception = nullptr;
    script::MethodInvoke(method, handler, args, &exception);
    if (exception != nullptr)
        script::Raise(exception);
}
} // namespace

// Sets every field explicitly, so the state after construction does not rest on the C++ member
// initialisers having run.
void Logger::Construct(script::Object* logHandler)
{
    m_LogHandler = logHandler;
    m_LogEnabled = true;
    m_FilterLogType = LogType::Log;
}

// Creates a logger from C++: the object is allocated first, then the same Construct that scripts
// reach as .ctor is run on it.
Logger* Logger::New(script::Object* logHandler)
{
    auto* logger = script::New<Logger>();
    logger->Construct(logHandler);
    return logger;
}

script::String* Logger::GetString(script::Object* message)
{
    return message != nullptr ? script::ObjectToString(message) : script::StringNew(kNullMessage);
}

void Logger::HandlerLogFormat(LogType logType, ZazavEngine::Object* context, script::String* format,
                              script::ArrayOf<script::Object*> args)
{
    // Checked only after the callers have applied the filter, so a logger without a handler raises
    // only for messages that would have been delivered.
    if (m_LogHandler == nullptr)
        script::RaiseNullReference("");
    // Succeeds for handlers whose C++ class derives from ILogHandler; these skip the runtime
    // lookup.
    if (auto* handler = dynamic_cast<ILogHandler*>(m_LogHandler))
        return handler->LogFormat(logType, context, format, args);
    // The invoke convention differs by kind: the enum is a value, so its address is passed, while
    // references are passed as they are. The address is that of the local parameter, which stays
    // alive until CallHandler returns.
    void* callArgs[] = {&logType, context, format, args.Get()};
    CallHandler(m_LogHandler, "LogFormat", callArgs);
}

void Logger::Log(LogType logType, script::Object* message)
{
    // With the filter at Warning (2), Error (0), Assert (1) and Warning pass, Log (3) is dropped,
    // and Exception (4) passes although its number is higher. Returning here also saves the array
    // allocation.
    if (!IsLogTypeAllowed(logType))
        return;
    auto args = script::ArrayOf<script::Object*>::New(1);
    args[0] = GetString(message);
    // The message travels as an argument rather than as the format, so braces in its text are not
    // read as placeholders.
    HandlerLogFormat(logType, nullptr, script::StringNew(kOneArgumentFormat), args);
}

void Logger::Log(LogType logType, script::Object* message, ZazavEngine::Object* context)
{
    if (!IsLogTypeAllowed(logType))
        return;
    // Same steps as the overload above, except that the context object is handed on instead of
    // null.
    auto args = script::ArrayOf<script::Object*>::New(1);
    args[0] = GetString(message);
    HandlerLogFormat(logType, context, script::StringNew(kOneArgumentFormat), args);
}

// Shared by the tagged Log, LogWarning and LogError. Tag "Net" and message "lost" reach the
// handler as "{0}: {1}" with two arguments, which format to "Net: lost".
void Logger::LogTagged(LogType logType, script::String* tag, script::Object* message)
{
    if (!IsLogTypeAllowed(logType))
        return;
    auto args = script::ArrayOf<script::Object*>::New(2);
    // A null tag is stored as null; only the message gets the null-message text.
    args[0] = tag;
    args[1] = GetString(message);
    HandlerLogFormat(logType, nullptr, script::StringNew(kTagFormat), args);
}

void Logger::LogFormat(LogType logType, script::String* format, script::ArrayOf<script::Object*> args)
{
    // The arguments are not converted to text here; that is left to the handler.
    if (IsLogTypeAllowed(logType))
        HandlerLogFormat(logType, nullptr, format, args);
}

void Logger::LogFormat(LogType logType, ZazavEngine::Object* context, script::String* format,
                       script::ArrayOf<script::Object*> args)
{
    if (IsLogTypeAllowed(logType))
        HandlerLogFormat(logType, context, format, args);
}

void Logger::LogException(script::Exception* exception, ZazavEngine::Object* context)
{
    // Tested before the handler, so a disabled logger returns quietly even when its handler is
    // null.
    if (!m_LogEnabled)
        return;
    if (m_LogHandler == nullptr)
        script::RaiseNullReference("");
    if (auto* handler = dynamic_cast<ILogHandler*>(m_LogHandler))
        return handler->LogException(exception, context);
    // Both parameters are references, so neither needs its address taken.
    void* callArgs[] = {exception, context};
    CallHandler(m_LogHandler, "LogException", callArgs);
}

void RegisterLogType(script::ImageBuilder& image)
{
    // The values must equal those of the C++ enum, and their order matters too: the filter
    // compares them as numbers.
    image.Enum<LogType>("ZazavEngine", "LogType")
        .Constant("Error", 0)
        .Constant("Assert", 1)
        .Constant("Warning", 2)
        .Constant("Log", 3)
        .Constant("Exception", 4);
}

void RegisterILogHandler(script::ImageBuilder& image)
{
    // The method names must stay the same as the strings CallHandler is given, since the lookup
    // goes by name.
    image.Interface<ILogHandler>("ZazavEngine", "ILogHandler")
        .AbstractMethod<void(LogType, ZazavEngine::Object*, script::String*, script::ArrayOf<script::Object*>)>(
            "LogFormat")
        .AbstractMethod<void(script::Exception*, ZazavEngine::Object*)>("LogException");
}

void RegisterLogger(script::ImageBuilder& image)
{
    using L = Logger;
    // Constructor flags: the two special-name bits mark .ctor as a method the runtime treats
    // specially.
    constexpr uint32_t kCtor =
        script::kMethodPublic | script::kMethodHideBySig | script::kMethodSpecialName | script::kMethodRTSpecialName;
    constexpr uint32_t kStatic = script::kMethodPublic | script::kMethodHideBySig | script::kMethodStatic;
    // The fields carry the names a C# compiler gives to auto-property storage. Log and LogFormat
    // are overloaded, so each row casts to the exact signature it registers. LogTagged and
    // HandlerLogFormat have no row and stay internal to C++.
    image.Class<Logger>("ZazavEngine", "Logger")
        .Field("<logHandler>k__BackingField", &L::m_LogHandler, script::kFieldPrivate)
        .Field("<logEnabled>k__BackingField", &L::m_LogEnabled, script::kFieldPrivate)
        .Field("<filterLogType>k__BackingField", &L::m_FilterLogType, script::kFieldPrivate)
        .Method(".ctor", &L::Construct, kCtor)
        .Property("logHandler", &L::get_logHandler, &L::set_logHandler)
        .Property("logEnabled", &L::get_logEnabled, &L::set_logEnabled)
        .Property("filterLogType", &L::get_filterLogType, &L::set_filterLogType)
        .Method("IsLogTypeAllowed", &L::IsLogTypeAllowed)
        .Method("GetString", &L::GetString, script::kMethodPrivate | kStatic)
        .Method("Log", static_cast<void (L::*)(LogType, script::Object*)>(&L::Log))
        .Method("Log", static_cast<void (L::*)(LogType, script::Object*, ZazavEngine::Object*)>(&L::Log))
        .Method("Log", static_cast<void (L::*)(script::Object*)>(&L::Log))
        .Method("Log", static_cast<void (L::*)(script::String*, script::Object*)>(&L::Log))
        .Method("LogWarning", &L::LogWarning)
        .Method("LogError", &L::LogError)
        .Method("LogFormat",
                static_cast<void (L::*)(LogType, script::String*, script::ArrayOf<script::Object*>)>(&L::LogFormat))
        .Method(
            "LogFormat",
            static_cast<void (L::*)(LogType, ZazavEngine::Object*, script::String*, script::ArrayOf<script::Object*>)>(
                &L::LogFormat))
        .Method("LogException", &L::LogException);
}
} // namespace ZazavEngine
