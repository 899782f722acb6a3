// Native side of ZazavEngine.Debug and its DebugLogHandler: a managed log
// call becomes one entry of the engine's log, its log type turned into the
// entry's mode flags (every one marked as coming from a script), with the
// context's instance id when it is safe to read. The line drawing and the
// pause request do nothing in the player.

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Threads/ThreadUtility.h"

namespace
{
constexpr const char kLogFile[] = "DebugBindings.cpp";
constexpr int kLogLine = 51;

// The managed log type's mode flags; values outside the five types are
// asserts.
int ModeForLogType(int32_t type)
{
    int mode;
    switch (type)
    {
    case 0:
        mode = kLogModeScriptingError;
        break;
    case 2:
        mode = kLogModeScriptingWarning;
        break;
    case 3:
        mode = kLogModeScriptingLog;
        break;
    case 4:
        mode = kLogModeException;
        break;
    default:
        mode = kLogModeScriptingAssert;
        break;
    }
    return mode | kLogModeFromScript;
}

// The context's id, read only on the main thread; 0 for none or a destroyed one.
int32_t ContextInstanceID(ScriptingObjectPtr context)
{
    if (context == nullptr || !CurrentThreadIsMainThread())
        return 0;
    const Object* native = static_cast<const Object*>(ScriptingObjectGetCachedPtr(context));
    return native != nullptr ? native->GetInstanceID() : 0;
}

void DebugLogHandler_Internal_Log(int32_t logType, ScriptingStringPtr message, ScriptingObjectPtr context)
{
    ManagedStringArg text(message);
    const int mode = ModeForLogType(logType);
    const int32_t instanceID = ContextInstanceID(context);
    WriteLogMessage(text.ToUTF8().c_str(), 0, kLogFile, kLogLine, mode, instanceID);
}

void DebugLogHandler_Internal_LogException(ScriptingObjectPtr exception, ScriptingObjectPtr context)
{
    LogScriptingException(exception, ContextInstanceID(context));
}

void Debug_INTERNAL_CALL_DrawLine(const void* /*start*/, const void* /*end*/, const void* /*color*/, float /*duration*/,
                                  ScriptingBool /*depthTest*/)
{
}

void Debug_Break() {}

ScriptingBool Debug_get_isDebugBuild()
{
    const BuildSettings* settings = GetBuildSettingsIfExists();
    return ScriptingBoolFromNative(settings != nullptr && settings->IsDebugBuild());
}
} // namespace

#define ZZ_DEBUG_BINDINGS(ROW)                                                                                         \
    ROW("ZazavEngine.Debug::INTERNAL_CALL_DrawLine", Debug_INTERNAL_CALL_DrawLine)                                     \
    ROW("ZazavEngine.Debug::Break", Debug_Break)                                                                       \
    ROW("ZazavEngine.Debug::get_isDebugBuild", Debug_get_isDebugBuild)                                                 \
    ROW("ZazavEngine.DebugLogHandler::Internal_Log", DebugLogHandler_Internal_Log)                                     \
    ROW("ZazavEngine.DebugLogHandler::Internal_LogException", DebugLogHandler_Internal_LogException)

ZZ_DEFINE_BINDING_TABLE(GetDebugBindings, ZZ_DEBUG_BINDINGS)
