/*
 * Turns diagnostics into log records and delivers them to an observer, a table of callbacks and
 * the console. Formatted text enters through LogFormattedV, WriteLogMessage adds the source path
 * and stack trace, and DispatchLogRecord delivers the result; a caller with ready-made traces can
 * start at that last step. Mode bits choose the log type, which selects the trace policy, and
 * separately the console level. Hooks, policies and callback slots are process-wide atomics, so
 * dispatch takes no lock here, while a per-thread flag keeps it from re-entering itself. Console
 * text ends in ConsolePrintV, where an installed hook can keep it from stdout.
 */
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/VerboseLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/threads/PlatformThread.h"

namespace
{
const int kMaxLogCallbacks = 64;

// Indexed by LogType. Plain log entries start with no trace, the other entries with the script
// trace only.
std::atomic<int> g_StackTracePolicy[kLogTypeCount] = {1, 1, 1, 0, 1, 1};
std::atomic<ConsoleHook> g_ConsoleHook{nullptr};
std::atomic<ScriptTraceProvider> g_ScriptTraceProvider{nullptr};
std::atomic<LogRecordObserver> g_LogRecordObserver{nullptr};

// Slots are changed on the main thread during start-up; a removal clears its
// slot at once so a walk in progress skips it without skipping anyone else.
std::atomic<LogMessageCallback> g_LogCallbacks[kMaxLogCallbacks];
std::atomic<int> g_LogCallbackCount{0};

// Per thread, so a message from another thread is still delivered while this one is dispatching.
thread_local bool t_Dispatching = false;

std::atomic<bool> g_VerboseLogging{false};

// The start of a compiler's source path as the tree names the file. Jumbo
// units include their files by a path relative to the unit's folder and the
// compiler cache hands out paths relative to the build folder, so __FILE__
// reads "Runtime/X/x.unity/../../../../Runtime/X/File.cpp" or
// "../../Runtime/X/File.cpp": the tree's name follows the last "../". An
// absolute path loses the tree's folder, known from this file's own path.
const char* SkipParentSteps(const char* path)
{
    const char* name = path;
    for (const char* p = path; (p = std::strstr(p, "../")) != nullptr; p += 3)
        name = p + 3;
    return name;
}

// Returns a pointer into the given path, never a new string, so the result lives as long as its
// argument. A path that matches no rule comes back whole.
const char* TreeRelativeSourcePath(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return path;
    const char* name = SkipParentSteps(path);
    if (name != path || path[0] != '/')
        return name;
    // Computed once, on the first absolute path. If this file is
    // "/src/Runtime/Logging/LogAssert.cpp" the length is 5, and "/src/Runtime/X/File.cpp" becomes
    // "Runtime/X/File.cpp". Zero means the root is unknown and nothing is cut.
    static const size_t rootLength = []
    {
        const char* own = SkipParentSteps(__FILE__);
        const char* tail = std::strstr(own, "Runtime/Logging/LogAssert.cpp");
        return own[0] == '/' && tail != nullptr ? size_t(tail - own) : size_t(0);
    }();
    if (rootLength != 0 && std::strncmp(path, SkipParentSteps(__FILE__), rootLength) == 0)
        return path + rootLength;
    return path;
}

// The first match wins, so a mode with both a log bit and an assert bit prints at level 3. Modes
// that match no test, plain errors among them, get level 0.
int ConsoleLevelFromMode(int mode)
{
    if (mode & (0x4 | 0x400))
        return 3;
    if (mode & (0x80 | 0x200))
        return 2;
    if (mode & (0x2 | 0x200000))
        return 1;
    return 0;
}

void ConsolePrintAt(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ConsolePrintAt(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsolePrintV(level, format, args);
    va_end(args);
}
} // namespace

// Tests run from exception down to warning, so the more severe type wins when bits are combined:
// 0x201 has an error and a warning bit and counts as an error. The no-trace and from-script flags
// are in no mask and leave the type unchanged.
LogType GetLogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return kLogTypeException;
    if (mode & 0x102951)
        return kLogTypeError;
    if (mode & 0x200002)
        return kLogTypeAssert;
    if (mode & 0x1280)
        return kLogTypeWarning;
    return kLogTypeLog;
}

void SetStackTraceType(int logType, StackTraceLogType policy)
{
    // An index outside the table is ignored here, and GetStackTraceType answers None for it, so
    // callers can pass an unchecked type.
    if (logType >= 0 && logType < kLogTypeCount)
        g_StackTracePolicy[logType].store(policy, std::memory_order_relaxed);
}

void SetStackTraceTypeAll(StackTraceLogType policy)
{
    for (auto& p : g_StackTracePolicy)
        p.store(policy, std::memory_order_relaxed);
}

StackTraceLogType GetStackTraceType(int logType)
{
    if (logType < 0 || logType >= kLogTypeCount)
        return kStackTraceNone;
    return static_cast<StackTraceLogType>(g_StackTracePolicy[logType].load(std::memory_order_relaxed));
}

bool SetStackTraceTypeFromName(const char* value)
{
    if (value == nullptr)
        return false;
    // Names are matched with exact case, and a match overwrites the policy of every type,
    // including plain log entries.
    if (std::strcmp(value, "None") == 0)
        SetStackTraceTypeAll(kStackTraceNone);
    else if (std::strcmp(value, "ScriptOnly") == 0)
        SetStackTraceTypeAll(kStackTraceScriptOnly);
    else if (std::strcmp(value, "Full") == 0)
        SetStackTraceTypeAll(kStackTraceFull);
    else
        return false;
    return true;
}

void SetConsoleHook(ConsoleHook hook)
{
    g_ConsoleHook.store(hook);
}

void SetLogRecordObserver(LogRecordObserver observer)
{
    g_LogRecordObserver.store(observer);
}

void SetScriptTraceProvider(ScriptTraceProvider provider)
{
    g_ScriptTraceProvider.store(provider);
}

// The duplicate scan has to cover all slots before any is filled; stopping at the first free slot
// could register a callback twice when it also sits further along.
bool RegisterLogMessageCallback(LogMessageCallback callback)
{
    if (callback == nullptr)
        return false;
    int count = g_LogCallbackCount.load();
    for (int i = 0; i < count; ++i)
        if (g_LogCallbacks[i].load() == callback)
            return false;
    // Reuse a slot freed by an earlier removal before growing.
    for (int i = 0; i < count; ++i)
    {
        LogMessageCallback expected = nullptr;
        if (g_LogCallbacks[i].compare_exchange_strong(expected, callback))
            return true;
    }
    if (count >= kMaxLogCallbacks)
        return false;
    // The slot is filled before the count grows, so a dispatch that sees the new count also finds
    // the callback.
    g_LogCallbacks[count].store(callback);
    g_LogCallbackCount.store(count + 1);
    return true;
}

void UnregisterLogMessageCallback(LogMessageCallback callback)
{
    int count = g_LogCallbackCount.load();
    for (int i = 0; i < count; ++i)
    {
        LogMessageCallback expected = callback;
        if (g_LogCallbacks[i].compare_exchange_strong(expected, nullptr))
            break;
    }
    // Only empty slots at the end are given back; moving later entries down could make a running
    // walk skip one. With A, B, C registered, removing B leaves the count at 3, and removing C
    // then drops it to 1.
    while (count > 0 && g_LogCallbacks[count - 1].load() == nullptr)
        --count;
    g_LogCallbackCount.store(count);
}

void WriteLogMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceID,
                     int identifier, uint64_t extra)
{
    // The record borrows its strings, so receivers that need them after the call must copy them.
    LogRecord record;
    record.message = message != nullptr ? message : "";
    record.stackTrace = "";
    record.consoleStackTrace = "";
    record.errorNumber = errorNumber;
    record.file = file != nullptr ? TreeRelativeSourcePath(file) : "";
    record.line = line;
    record.mode = mode;
    record.instanceID = instanceID;
    record.identifier = identifier;
    record.extra = extra;

    int type = GetLogTypeFromMode(mode);
    int policy = GetStackTraceType(type);
    // The trace is gathered before dispatch because the provider may also replace the file and
    // line that the observer and console will see.
    if ((mode & kLogModeNoStackTrace) == 0 && policy != kStackTraceNone)
    {
        if (policy == kStackTraceScriptOnly)
        {
            ScriptTraceProvider provider = g_ScriptTraceProvider.load();
            if (provider != nullptr)
            {
                provider(record.message, &record.stackTrace, &record.consoleStackTrace, errorNumber, &record.file,
                         &record.line, mode, instanceID);
                // The provider may clear these pointers, so they are made empty strings again. The
                // console trace may stay null, which dispatch reads as no trace.
                if (record.stackTrace == nullptr)
                    record.stackTrace = "";
                if (record.file == nullptr)
                    record.file = "";
            }
        }
        else if (policy == kStackTraceFull)
        {
            record.stackTrace = "Stacktrace is not supported on this platform.";
            record.consoleStackTrace = "Stacktrace is not supported on this platform.";
        }
    }
    DispatchLogRecord(record);
}

void SetVerboseLogging(bool verbose)
{
    g_VerboseLogging.store(verbose, std::memory_order_relaxed);
}

bool IsVerboseLogging()
{
    return g_VerboseLogging.load(std::memory_order_relaxed);
}

void DispatchLogRecord(const LogRecord& record)
{
    // A message logged while this thread is still dispatching one is dropped.
    if (t_Dispatching)
        return;
    // Every path below has to reach the reset at the end; a return in between would silence this
    // thread for good.
    t_Dispatching = true;
    if (LogRecordObserver observer = g_LogRecordObserver.load())
        observer(record);

    const char* message = record.message != nullptr ? record.message : "";
    int type = GetLogTypeFromMode(record.mode);
    bool isMain = PlatformCurrentThreadIsMain();
    // The count is read once, so a callback appended during the walk first hears the next message.
    int count = g_LogCallbackCount.load();
    for (int i = 0; i < count; ++i)
    {
        LogMessageCallback cb = g_LogCallbacks[i].load();
        if (cb != nullptr)
            cb(message, record.stackTrace != nullptr ? record.stackTrace : "", type, isMain);
    }

    int level = ConsoleLevelFromMode(record.mode);
    // Plain log entries print their message alone, whatever their trace
    // policy (the player settings give them one): the console names a file
    // and line, and a trace, only for errors, asserts, warnings and exceptions.
    if (type != kLogTypeLog && (GetStackTraceType(type) != kStackTraceNone || (record.mode & (0x100 | 0x200)) != 0))
    {
        // text = message, then "\n" and the console trace when there is one.
        size_t messageLength = std::strlen(message);
        const char* trace = record.consoleStackTrace;
        size_t traceLength = trace != nullptr ? std::strlen(trace) : 0;
        char stackText[1024];
        char* text = stackText;
        // One byte for the line feed and, below, one for the terminator: a 1,000-character message
        // with a 30-character trace needs 1,032 bytes and goes to the heap. If that allocation
        // fails, only the console line is lost, since the callbacks have already run.
        size_t textLength = messageLength + (trace != nullptr ? 1 + traceLength : 0);
        if (textLength + 1 > sizeof(stackText))
            text = static_cast<char*>(std::malloc(textLength + 1));
        if (text != nullptr)
        {
            std::memcpy(text, message, messageLength);
            size_t at = messageLength;
            if (trace != nullptr)
            {
                text[at++] = '\n';
                std::memcpy(text + at, trace, traceLength);
                at += traceLength;
            }
            text[at] = '\0';

            char errorText[32] = "";
            if (record.errorNumber != 0)
                std::snprintf(errorText, sizeof(errorText), "Error: %i ", record.errorNumber);
            // An empty but non-null trace still adds a line feed, so the text counts as
            // multi-line. Message "bad" with an empty trace prints "bad", then the parenthesised
            // file and line on a later line and a blank line after it; with a null trace
            // everything stays on one line.
            bool hasLineFeed = std::strchr(text, '\n') != nullptr;
            ConsolePrintAt(level, "%s %s(%sFilename: %s Line: %i)%s", text, hasLineFeed ? "\n" : "", errorText,
                           record.file != nullptr ? record.file : "", record.line, hasLineFeed ? "\n\n" : "\n");
            if (text != stackText)
                std::free(text);
        }
    }
    else
        ConsolePrintAt(level, "%s\n", message);

    t_Dispatching = false;
}

void LogFormattedV(int mode, int instanceID, const char* format, va_list args)
{
    char stackBuffer[1024];
    // Formatting uses up an argument list, so the measuring pass works on a copy and leaves args
    // intact for the second pass.
    va_list copy;
    va_copy(copy, args);
    int needed = std::vsnprintf(stackBuffer, sizeof(stackBuffer), format, copy);
    va_end(copy);
    if (needed < 0)
        return;
    // The needed length excludes the terminator: 1,023 characters still fit, 1,024 go to the heap.
    if (static_cast<size_t>(needed) < sizeof(stackBuffer))
    {
        WriteLogMessage(stackBuffer, 0, "", 0, mode, instanceID);
        return;
    }
    char* heap = static_cast<char*>(std::malloc(size_t(needed) + 1));
    if (heap == nullptr)
    {
        // Without heap memory the message is logged cut to its first 1,023 characters rather than
        // dropped.
        WriteLogMessage(stackBuffer, 0, "", 0, mode, instanceID);
        return;
    }
    std::vsnprintf(heap, size_t(needed) + 1, format, args);
    WriteLogMessage(heap, 0, "", 0, mode, instanceID);
    std::free(heap);
}

void LogFormatted(int mode, int instanceID, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    LogFormattedV(mode, instanceID, format, args);
    va_end(args);
}

void ConsolePrintV(int level, const char* format, va_list args)
{
    ConsoleHook hook = g_ConsoleHook.load();
    if (hook != nullptr)
    {
        // The hook gets its own copy because it may read the arguments and still ask for the
        // normal print, which needs them unread.
        va_list copy;
        va_copy(copy, args);
        bool goOn = hook(level, format, copy);
        va_end(copy);
        if (!goOn)
            return;
    }
    std::vfprintf(stdout, format, args);
    std::fflush(stdout);
}

void PrintConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ConsolePrintV(5, format, args);
    va_end(args);
}

void PrintLongText(const char* text, int maxLineLength)
{
    if (text == nullptr)
        return;
    // Zero and negative limits also fall back to 1,023, so each pass below takes at least one
    // character and the loop ends.
    size_t maxLength = maxLineLength == -1 ? 1023 : (maxLineLength > 0 ? size_t(maxLineLength) : 1023);
    char* piece = static_cast<char*>(std::malloc(maxLength + 1));
    if (piece == nullptr)
        return;
    const char* p = text;
    while (*p == '\r' || *p == '\n')
        ++p;
    // Runs of line breaks are skipped together, so blank lines vanish. With a limit of 4,
    // "abcdef", two line feeds and "gh" print as "abcd", "ef" and "gh".
    while (*p != '\0')
    {
        size_t n = 0;
        while (p[n] != '\0' && p[n] != '\r' && p[n] != '\n' && n < maxLength)
            ++n;
        std::memcpy(piece, p, n);
        piece[n] = '\0';
        // The piece is passed as an argument, not as the format, so percent signs in the text
        // print as they are.
        ConsolePrintAt(5, "%s\n", piece);
        p += n;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
    std::free(piece);
}
