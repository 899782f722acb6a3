#pragma once

// Managed exceptions and script stack traces in the engine's log. An
// exception that escapes an invocation becomes one exception entry with its
// message and stack trace; log entries whose policy asks for a script stack
// trace get the current one through the log's trace provider. Both go through
// static methods of ZazavEngine.StackTraceUtility.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"
#include "Runtime/Strings/CoreString.h"

struct ScriptingExceptionStrings
{
    CoreString message;
    CoreString stackTrace;    // processed
    CoreString rawStackTrace; // as extracted
    int32_t errorNumber = 0;
    const char* file = "currently not available on aot";
    int32_t line = -1;
};

// The exception's message and stack traces; left empty when extracting them
// raised (that is logged as one error naming the second exception's class).
void ExtractExceptionStrings(ScriptingObjectPtr exception, ScriptingExceptionStrings& out);
// The managed post-processing of a stack trace; out is left as it is when
// there is none or it raised.
void PostprocessStackTrace(const char* stackTrace, CoreString& out);
// One exception entry (mode 0x20104) with the instance id; the prefix, when
// given, goes before the message.
void LogScriptingException(ScriptingObjectPtr exception, int32_t instanceID, const char* prefix = nullptr);

// The log's trace provider: installed by the scripting manager's after-load,
// removed at its destruction and at runtime shut-down.
void LogStackTraceHook(const char* message, const char** stackTrace, const char** rawStackTrace, int errorNumber,
                       const char** file, int* line, int mode, int instanceID);
void InstallLogStackTraceHook();
void RemoveLogStackTraceHook();

// The only prefix in use: a web request whose redirect raised.
extern const char kWebRequestRedirectFailedPrefix[];
