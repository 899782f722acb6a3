/*
 * Turns managed exceptions into log records and supplies script stack traces to ordinary log
 * entries. An exception goes from LogScriptingException through ExtractExceptionStrings and
 * PostprocessStackTrace to DispatchLogRecord, while the installed hook extracts the current trace
 * itself and joins the same post-processing. Both paths run managed code in the middle of logging,
 * so a failed extraction or post-processing is reported on the console or as a plain error instead
 * of going back through exception logging. The project folder flag is shared by both paths and
 * cleared when the hook is removed.
 */
#include "Runtime/Scripting/ScriptingExceptionLog.h"

#include <atomic>
#include <cstdio>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

const char kWebRequestRedirectFailedPrefix[] = "ZazavWebRequest redirect failed: ";

namespace
{
const char kNoFileOnAot[] = "currently not available on aot";
const int kExceptionLogMode = 0x20104;
const int kModeNoScriptTrace = 0x40000;
const int kModeBareScriptTrace = 0x4000;

// The project folder is set once per process; the trace provider runs on
// any attached thread, so the flag is taken atomically.
std::atomic<bool> g_ProjectFolderSet{false};

// The provider hands out pointers that stay valid until the next log entry
// on the same thread.
thread_local CoreString t_ProcessedTrace;
thread_local CoreString t_RawTrace;
} // namespace

void PostprocessStackTrace(const char* stackTrace, CoreString& out)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    // The exchange takes the flag before the call runs. If setFolder raises, Invoke logs that and
    // comes back here through LogScriptingException, and the taken flag stops a second attempt.
    if (!g_ProjectFolderSet.exchange(true) && common.stackTraceUtilitySetProjectFolder != nullptr)
    {
        ScriptingInvocation setFolder(common.stackTraceUtilitySetProjectFolder);
        setFolder.AddString("AOTTOBEIMPLEMENTED");
        setFolder.Invoke();
    }
    if (common.postprocessStacktrace == nullptr)
        return;
    ScriptingInvocation invocation(common.postprocessStacktrace);
    invocation.AddString(stackTrace);
    invocation.AddBoolean(true);
    // With logging on, a raise here would enter LogScriptingException, which calls this function
    // again and could recurse without end.
    invocation.logException = false;
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    if (exception != nullptr)
    {
        PrintConsole("Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result));
}

void ExtractExceptionStrings(ScriptingObjectPtr exception, ScriptingExceptionStrings& out)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    if (common.extractStringFromExceptionInternal != nullptr)
    {
        ScriptingObjectPtr message = nullptr;
        ScriptingObjectPtr stackTrace = nullptr;
        ScriptingInvocation invocation(common.extractStringFromExceptionInternal);
        invocation.AddObject(exception);
        // The callee writes its two strings straight into these locals, so they must live until
        // Invoke has returned.
        invocation.AddOutArgument(&message);
        invocation.AddOutArgument(&stackTrace);
        invocation.logException = false;
        ScriptingObjectPtr second = nullptr;
        invocation.Invoke(&second);
        // Nothing has been written to out yet, so LogScriptingException still dispatches its
        // record, with an empty message or the bare prefix.
        if (second != nullptr)
        {
            const char* className = ScriptingClassGetName(ScriptingObjectGetClass(second));
            // clang-format off
            LogErrorF("Couldn't extract exception string from exception (another exception of class '%s' was thrown while processing the stack trace)",
                      className != nullptr ? className : "");
            // clang-format on
            return;
        }
        if (message != nullptr)
            out.message = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(message));
        if (stackTrace != nullptr)
            out.rawStackTrace = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(stackTrace));
    }
    PostprocessStackTrace(out.rawStackTrace.c_str(), out.stackTrace);
    out.errorNumber = 0;
    out.file = kNoFileOnAot;
    out.line = -1;
}

void LogScriptingException(ScriptingObjectPtr exception, int32_t instanceID, const char* prefix)
{
    ScriptingExceptionStrings strings;
    ExtractExceptionStrings(exception, strings);
    if (prefix != nullptr)
    {
        CoreString prefixed(prefix);
        prefixed.append(strings.message);
        strings.message = prefixed;
    }
    // The record borrows its text from strings, so the prefix goes on first: changing
    // strings.message after c_str() was taken could leave the record with a dangling pointer.
    LogRecord record{};
    record.message = strings.message.c_str();
    record.stackTrace = strings.stackTrace.c_str();
    record.consoleStackTrace = strings.rawStackTrace.c_str();
    record.errorNumber = 0;
    record.file = kNoFileOnAot;
    record.line = -1;
    record.mode = kExceptionLogMode;
    record.instanceID = instanceID;
    DispatchLogRecord(record);
}

// Early returns leave the caller's trace pointers as they were, so the caller must set them
// beforehand.
void LogStackTraceHook(const char* message, const char** stackTrace, const char** rawStackTrace, int errorNumber,
                       const char** file, int* line, int mode, int instanceID)
{
    if ((mode & kModeNoScriptTrace) != 0)
        return;
    if (ScriptingThreadCurrent() == nullptr)
        return;
    ScriptingClassPtr utility = GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "StackTraceUtility");
    ScriptingMethodPtr extract = utility != nullptr ? FindMethod(utility, "ExtractStackTrace", 0, 0) : nullptr;
    if (extract == nullptr)
        return;
    ScriptingObjectPtr exception = nullptr;
    // Invoked directly because ScriptingInvocation logs a raise by default, which would start
    // another exception entry from inside this one.
    ScriptingObjectPtr result = ScriptingMethodInvoke(extract, nullptr, nullptr, &exception);
    if (exception != nullptr)
    {
        PrintConsole("Failed to extract aot stacktrace from Log message\n");
        return;
    }
    CoreString raw = ScriptingStringToUTF8(reinterpret_cast<ScriptingStringPtr>(result));
    if (raw.empty())
        return;
    if ((mode & kModeBareScriptTrace) == 0)
    {
        const char* fileName = file != nullptr && *file != nullptr ? *file : "";
        int lineNumber = line != nullptr ? *line : 0;
        int length = std::snprintf(nullptr, 0, "%s\n[%s line %d]", raw.c_str(), fileName, lineNumber);
        CoreString withLine;
        withLine.resize(size_t(length));
        // The first call measured the text without its terminator. Passing the bare length here
        // would cut off the closing bracket.
        std::snprintf(withLine.data(), size_t(length) + 1, "%s\n[%s line %d]", raw.c_str(), fileName, lineNumber);
        raw = withLine;
    }
    t_RawTrace = raw;
    // PostprocessStackTrace may leave its output untouched, and without this reset the previous
    // entry's trace would be handed out again.
    t_ProcessedTrace = CoreString();
    PostprocessStackTrace(t_RawTrace.c_str(), t_ProcessedTrace);
    if (rawStackTrace != nullptr)
        *rawStackTrace = t_RawTrace.c_str();
    if (stackTrace != nullptr)
        *stackTrace = t_ProcessedTrace.c_str();
}

void InstallLogStackTraceHook()
{
    SetScriptTraceProvider(&LogStackTraceHook);
}

void RemoveLogStackTraceHook()
{
    // Unhooked before the flag is cleared: in the other order, an entry logged in between could
    // take the flag for the outgoing runtime.
    SetScriptTraceProvider(nullptr);
    // The managed project folder goes with the runtime: a runtime started
    // later needs it set again.
    g_ProjectFolderSet.store(false);
}
