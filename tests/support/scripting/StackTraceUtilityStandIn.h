#pragma once

// A stand-in for ZazavEngine.StackTraceUtility (the managed engine API's
// stack-trace helper) until that class lands: registered into
// "ZazavEngine.dll" after the engine API's own classes, with knobs for tests.
//
// ExtractStringFromExceptionInternal gives the exception's message and
// "trace of <message>"; an exception whose message is "fail extraction"
// makes it raise System.InvalidOperationException. PostprocessStacktrace
// gives "processed(" text ")" or raises when failPostprocess is set.
// ExtractStackTrace gives `currentTrace`. SetProjectFolder counts its calls
// over the whole process (ResetKnobs keeps them).
// UnhandledExceptionHandler.RegisterUECatcher counts its calls too.

#include <atomic>
#include <string>

namespace stack_trace_stand_in
{
struct Knobs
{
    std::string currentTrace = "at Game.Update()";
    bool failPostprocess = false;
    bool failExtractStackTrace = false;
    std::atomic<int> setProjectFolderCalls{0};
    std::string lastProjectFolder;
    std::atomic<int> registerUECatcherCalls{0};
};
Knobs& GetKnobs();
void ResetKnobs();

// Adds the registrar once; call before the runtime opens "ZazavEngine.dll".
void AddStackTraceUtilityStandIn();
} // namespace stack_trace_stand_in
