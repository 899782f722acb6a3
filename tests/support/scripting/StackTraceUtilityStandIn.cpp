/*
 * Registers two native-backed classes under the managed names the script runtime looks up, with
 * behaviour that tests steer and observe. Everything shared sits in the single Knobs object: tests
 * set its flags and trace text, the class methods read them, and the counters record calls.
 * AddStackTraceUtilityStandIn only queues Register, which binds the methods when the image is
 * built.
 */
#include "tests/support/scripting/StackTraceUtilityStandIn.h"

#include <cstdlib>
#include <mutex>

#include "platform/scriptruntime/ScriptRegistration.h"

namespace stack_trace_stand_in
{
namespace
{
std::string TextOf(script::String* s)
{
    // The C string is owned here and released with free; a null one gives empty text.
    char* text = script::StringToCString(s);
    std::string out = text != nullptr ? text : "";
    std::free(text);
    return out;
}

class StackTraceUtility : public script::Object
{
public:
    static void ExtractStringFromExceptionInternal(script::Object* exception, script::String*& message,
                                                   script::String*& stackTrace)
    {
        std::string text = TextOf(script::ExceptionGetMessage(exception));
        // Raised before either output is assigned. Otherwise a message "boom" gives "boom" and
        // "trace of boom".
        if (text == "fail extraction")
            script::RaiseInvalidOperation("extraction failed");
        message = script::StringNew(text.c_str());
        stackTrace = script::StringNew(("trace of " + text).c_str());
    }
    static script::String* PostprocessStacktrace(script::String* text, bool)
    {
        if (GetKnobs().failPostprocess)
            script::RaiseInvalidOperation("postprocess failed");
        return script::StringNew(("processed(" + TextOf(text) + ")").c_str());
    }
    static void SetProjectFolder(script::String* folder)
    {
        // An atomic add, so calls from several threads are all counted; the folder itself is a
        // plain string holding the latest value.
        GetKnobs().setProjectFolderCalls.fetch_add(1);
        GetKnobs().lastProjectFolder = TextOf(folder);
    }
    static script::String* ExtractStackTrace()
    {
        if (GetKnobs().failExtractStackTrace)
            script::RaiseInvalidOperation("no trace");
        return script::StringNew(GetKnobs().currentTrace.c_str());
    }
};

class UnhandledExceptionHandler : public script::Object
{
public:
    static void RegisterUECatcher() { GetKnobs().registerUECatcherCalls.fetch_add(1); }
};

void Register(script::ImageBuilder& image)
{
    // The strings are the namespace, class and method names that managed lookups must match; the
    // C++ names beside them play no part in that.
    image.Class<StackTraceUtility>("ZazavEngine", "StackTraceUtility")
        .Method("ExtractStringFromExceptionInternal", &StackTraceUtility::ExtractStringFromExceptionInternal)
        .Method("PostprocessStacktrace", &StackTraceUtility::PostprocessStacktrace)
        .Method("SetProjectFolder", &StackTraceUtility::SetProjectFolder)
        .Method("ExtractStackTrace", &StackTraceUtility::ExtractStackTrace);
    image.Class<UnhandledExceptionHandler>("ZazavEngine", "UnhandledExceptionHandler")
        .Method("RegisterUECatcher", &UnhandledExceptionHandler::RegisterUECatcher);
}
} // namespace

Knobs& GetKnobs()
{
    // Built on first use, so it is ready whichever of the tests or the class methods asks first.
    static Knobs knobs;
    return knobs;
}

void ResetKnobs()
{
    Knobs& k = GetKnobs();
    // The same text as the member's initial value, so a reset test starts like the first one.
    k.currentTrace = "at Game.Update()";
    k.failPostprocess = false;
    k.failExtractStackTrace = false;
    // The project folder is set once per process: its record stays.
    k.registerUECatcherCalls = 0;
}

void AddStackTraceUtilityStandIn()
{
    static std::once_flag once;
    // Several fixtures may call this in one process; call_once keeps the classes from being
    // registered twice.
    std::call_once(once, [] { script::AddImageRegistrar("ZazavEngine.dll", &Register); });
}
} // namespace stack_trace_stand_in
