#pragma once

// Where the shared helpers report what they survive: a listener's exception
// (the listener set) and a warning (the path helpers). Both default to the
// engine's Debug; the game flow points them at its own log wrappers once its
// event bus exists. Main thread only, like every caller.

#include <string_view>

namespace script
{
class Object;
}

namespace zz::game
{
// exception: a managed exception object (never null).
using ExceptionSink = void (*)(script::Object* exception);
using WarningSink = void (*)(std::string_view message);

// Null restores the default.
void SetExceptionSink(ExceptionSink sink);
void SetWarningSink(WarningSink sink);
void ReportException(script::Object* exception);
void ReportWarning(std::string_view message);

// The managed exception a caught C++ exception stands for: the carried
// object of a managed one, else a System.Exception with its text.
script::Object* ManagedExceptionFromCurrent();
} // namespace zz::game
