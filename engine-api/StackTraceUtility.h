#pragma once

// ZazavEngine.StackTraceUtility: turns the runtime's stack traces and
// exception chains into the text the engine prints with log messages. The
// engine calls it by name: ExtractStackTrace for a log message's stack,
// PostprocessStacktrace (strip on) to clean a raw trace,
// ExtractStringFromExceptionInternal for a logged exception, and once, before
// the first clean-up, SetProjectFolder.

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class StackTrace;
}

namespace ZazavEngine
{
class StackTraceUtility : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_NO_INTERNAL_CALLS)

    static inline script::String* projectFolder = nullptr; // "" after the class's static initialisation

    // Backslashes become slashes. NullReferenceException for null.
    static void SetProjectFolder(script::String* folder);
    // The caller's formatted stack, with file information.
    static script::String* ExtractStackTrace();
    // InvalidCastException for an argument that is not a text.
    static bool IsSystemStacktraceType(script::Object* name);
    static script::String* ExtractFormattedStackTrace(script::StackTrace* stackTrace);
    // ArgumentException while the project folder is still empty, for any line
    // that survives the filters: the engine sets it first.
    static script::String* PostprocessStacktrace(script::String* oldString, bool stripEngineInternalInformation);
    // ArgumentException for null or a non-exception.
    static void ExtractStringFromExceptionInternal(script::Object* exceptionObject, script::String*& message,
                                                   script::String*& stackTrace);
};

void RegisterStackTraceUtility(script::ImageBuilder& image);
} // namespace ZazavEngine
