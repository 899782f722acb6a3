/*
 * Routes exception and warning reports through two replaceable function pointers, which start at
 * the engine's log and are never null, so the report functions call them unchecked. It also turns
 * the C++ exception being handled into a managed object fit for such a report.
 */
#include "game/shared/DiagnosticSinks.h"

#include <exception>
#include <string>

#include "engine-api/Debug.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace zz::game
{
namespace
{
void DebugException(script::Object* exception)
{
    ZazavEngine::Debug::LogException(static_cast<script::Exception*>(exception));
}
void DebugWarning(std::string_view message)
{
    ZazavEngine::Debug::LogWarning(script::StringNewLength(message.data(), message.size()));
}
ExceptionSink g_ExceptionSink = &DebugException;
WarningSink g_WarningSink = &DebugWarning;
} // namespace

void SetExceptionSink(ExceptionSink sink)
{
    g_ExceptionSink = sink != nullptr ? sink : &DebugException;
}
void SetWarningSink(WarningSink sink)
{
    g_WarningSink = sink != nullptr ? sink : &DebugWarning;
}
void ReportException(script::Object* exception)
{
    g_ExceptionSink(exception);
}
void ReportWarning(std::string_view message)
{
    g_WarningSink(message);
}

script::Object* ManagedExceptionFromCurrent()
{
    // The bare throw raises the current exception again so that its type can be sorted out here.
    // Call this only from within a catch handler: with no exception active, the throw ends in
    // std::terminate.
    try
    {
        throw;
    }
    catch (const script::ManagedException& managed)
    {
        return managed.object;
    }
    catch (const std::exception& e)
    {
        return script::ExceptionFromName(script::GetCorlib(), "System", "Exception", e.what());
    }
    catch (...)
    {
        return script::ExceptionFromName(script::GetCorlib(), "System", "Exception", nullptr);
    }
}
} // namespace zz::game
