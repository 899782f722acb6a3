#pragma once

// The log entry. Every engine diagnostic goes through WriteLogMessage; the
// mode flags decide the log type, whether a stack trace is gathered, and how
// the console prints the line. Callable from any thread.

#include <cstdarg>
#include <cstdint>

// Mode flags (combinable).
enum LogModeFlags : int
{
    kLogModeError = 0x1,
    kLogModeAssert = 0x2,
    kLogModeLog = 0x4,
    kLogModeFatal = 0x10,
    kLogModeImportError = 0x40,
    kLogModeImportWarning = 0x80,
    kLogModeScriptingError = 0x100,
    kLogModeScriptingWarning = 0x200,
    kLogModeScriptingLog = 0x400,
    kLogModeCompileError = 0x800,
    kLogModeCompileWarning = 0x1000,
    kLogModeStickyError = 0x2000,
    kLogModeFromScript = 0x4000, // a managed Debug call
    kLogModeOutOfMemory = 0x8000,
    kLogModeException = 0x20000,
    kLogModeNoStackTrace = 0x40000,
    kLogModeGraphError = 0x100000,
    kLogModeScriptingAssert = 0x200000,
};

// The modes the engine's own reports use.
enum : int
{
    kLogError = kLogModeError,                                   // 0x1
    kLogErrorMemory = kLogModeError | kLogModeFatal,             // 0x11
    kLogErrorOutOfMemory = kLogErrorMemory | kLogModeOutOfMemory, // 0x8011
    kLogWarning = kLogModeScriptingWarning,                      // 0x200
    kLogMessage = kLogModeLog,                                   // 0x4
};

enum LogType : int
{
    kLogTypeError = 0,
    kLogTypeAssert = 1,
    kLogTypeWarning = 2,
    kLogTypeLog = 3,
    kLogTypeException = 4,
    kLogTypeCount = 6, // the policy table has one entry more than there are types
};

enum StackTraceLogType : int
{
    kStackTraceNone = 0,
    kStackTraceScriptOnly = 1,
    kStackTraceFull = 2,
};

struct LogRecord
{
    const char* message;
    const char* stackTrace;        // for the log callbacks
    const char* consoleStackTrace; // appended to the console text; may be null
    int errorNumber;
    const char* file;
    int line;
    int mode;
    int instanceID;
    int identifier;
    uint64_t extra;
};

LogType GetLogTypeFromMode(int mode);

void WriteLogMessage(const char* message, int errorNumber, const char* file, int line, int mode, int instanceID = 0,
                     int identifier = 0, uint64_t extra = 0);

// Delivers a record that already carries its traces (the scripting layer).
void DispatchLogRecord(const LogRecord& record);

// Sees every record that is delivered, before the callbacks (tools and
// tests that need the whole record: mode, file, line, instance id).
typedef void (*LogRecordObserver)(const LogRecord& record);
void SetLogRecordObserver(LogRecordObserver observer);

// Formats, then logs with error number 0, an empty file and line 0.
void LogFormatted(int mode, int instanceID, const char* format, ...) __attribute__((format(printf, 3, 4)));
void LogFormattedV(int mode, int instanceID, const char* format, va_list args);

#define LogErrorF(...) LogFormatted(kLogError, 0, __VA_ARGS__)
#define LogWarningF(...) LogFormatted(kLogWarning, 0, __VA_ARGS__)
#define LogMessageF(...) LogFormatted(kLogMessage, 0, __VA_ARGS__)
#define LogErrorObjectF(instanceID, ...) LogFormatted(kLogError, (instanceID), __VA_ARGS__)
#define LogWarningObjectF(instanceID, ...) LogFormatted(kLogWarning, (instanceID), __VA_ARGS__)

// Stack-trace policy per log type.
void SetStackTraceType(int logType, StackTraceLogType policy);
void SetStackTraceTypeAll(StackTraceLogType policy);
StackTraceLogType GetStackTraceType(int logType);
// The command-line option "stackTraceLogType": "None", "ScriptOnly" or "Full".
// Unknown values change nothing and answer false.
bool SetStackTraceTypeFromName(const char* value);

// Console hook of the application shell: false means the text was handled.
typedef bool (*ConsoleHook)(int level, const char* format, va_list args);
void SetConsoleHook(ConsoleHook hook);

// Script-trace provider of the scripting layer; it may replace file and line.
// The trace strings it hands back must stay valid until the next call on the
// same thread.
typedef void (*ScriptTraceProvider)(const char* message, const char** stackTrace, const char** consoleStackTrace,
                                    int errorNumber, const char** file, int* line, int mode, int instanceID);
void SetScriptTraceProvider(ScriptTraceProvider provider);

// Log callbacks (how scripts receive log messages); called in registration
// order. At most 64; answers false when full or already registered.
typedef void (*LogMessageCallback)(const char* message, const char* stackTrace, int logType, bool isMainThread);
bool RegisterLogMessageCallback(LogMessageCallback callback);
void UnregisterLogMessageCallback(LogMessageCallback callback);

void ConsolePrintV(int level, const char* format, va_list args);
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Prints a long text in pieces of at most maxLineLength characters (1,023
// for -1), cut at line breaks.
void PrintLongText(const char* text, int maxLineLength);
