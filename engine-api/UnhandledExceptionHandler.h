#pragma once

// ZazavEngine.UnhandledExceptionHandler: hooks the domain's unhandled-exception
// event. Every exception that escapes all managed handlers is logged with its
// chain of inner exceptions, outermost first; then the engine's native
// handler decides whether the process goes on (on the main thread it ends).
// Runs on the failing thread.

#include "engine-api/InternalCallSlots.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace script
{
class UnhandledExceptionEventArgs;
}

namespace ZazavEngine
{
#define ZZ_UNHANDLED_EXCEPTION_HANDLER_INTERNAL_CALLS(ICALL)                                                           \
    ICALL(s_NativeUnhandledExceptionHandler,                                                                           \
          "ZazavEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()", void())

class UnhandledExceptionHandler : public script::Object
{
public:
    ZZ_INTERNAL_CALLS(ZZ_UNHANDLED_EXCEPTION_HANDLER_INTERNAL_CALLS)

    // The engine calls it once at script start-up: subscribes the cached
    // handler delegate to the current domain's event (a second call would
    // subscribe it twice).
    static void RegisterUECatcher();
    static void HandleUnhandledException(script::Object* sender, script::UnhandledExceptionEventArgs* args);
    // Logs the exception, then each inner one; the title is not printed.
    static void PrintException(script::String* title, script::Exception* e);
    static void NativeUnhandledExceptionHandler() { s_NativeUnhandledExceptionHandler(); }

    static inline script::Delegate* s_Handler = nullptr; // null until registration
};

void RegisterUnhandledExceptionHandler(script::ImageBuilder& image);
} // namespace ZazavEngine
