// Managed invocation, exception entries and the log's script trace provider.

#include <thread>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptionLog.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "tests/Runtime/Scripting/ManagedWorld.h"
#include "engine-api/StackTraceUtility.h"
#include "platform/scriptruntime/ScriptServices.h"

using ManagedInvocation = ManagedWorld;

TEST_F(ManagedInvocation, VoidMethodAnswersNullWithoutException)
{
    ScriptingInvocation invocation(TestMethod("Api", "Nothing"));
    // Invoke has to write null through the pointer even when nothing was raised, so a caller may
    // pass a variable still holding an old value.
    ScriptingObjectPtr exception = reinterpret_cast<ScriptingObjectPtr>(this); // stale value to be cleared
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(managed_test::GetCalls().nothingCalls, 1);
}

TEST_F(ManagedInvocation, RaisingMethodLogsOneExceptionEntryWithTheInstanceID)
{
    RecordCapture records;
    ScriptingInvocation invocation(TestMethod("Api", "Raise"));
    // This number is only passed along: it comes back as the instance ID of the logged entry,
    // which ties the entry to an object.
    invocation.objectInstanceIDContextForException = 4242;
    ScriptingObjectPtr exception = nullptr;
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(ScriptingClassGetName(ScriptingObjectGetClass(exception)), "ArgumentException");
    ASSERT_EQ(records.records.size(), 1u);
    const CapturedRecord& r = records.records[0];
    EXPECT_EQ(r.message, "ArgumentException: boom");
    // The entry carries two forms of the same trace. The console form keeps the raw frame. The
    // other drops "at", the code offset and the project folder, leaving "/Assets/Game.cs:12".
    EXPECT_EQ(r.consoleStackTrace, "  at Game.Update () [0x00001] in AOTTOBEIMPLEMENTED/Assets/Game.cs:12\n");
    EXPECT_EQ(r.stackTrace, "Game.Update () (at /Assets/Game.cs:12)\n");
    EXPECT_EQ(r.mode, 0x20104);
    EXPECT_EQ(r.file, "currently not available on aot");
    EXPECT_EQ(r.line, -1);
    EXPECT_EQ(r.errorNumber, 0);
    EXPECT_EQ(r.instanceID, 4242);
    EXPECT_EQ(GetLogTypeFromMode(r.mode), kLogTypeException);

    records.records.clear();
    // Turns off only the log entry. The exception is still caught and handed back, so a caller can
    // report it in its own way. The records were cleared first so that the final check covers this
    // call alone.
    invocation.logException = false;
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_TRUE(records.records.empty());
}

TEST_F(ManagedInvocation, ArgumentCountMustMatchUnlessAdjusted)
{
    ScriptingInvocation invocation(TestMethod("Api", "Record"));
    invocation.AddInt(7);
    invocation.AddInt(8);
    // Two arguments for a method that takes one: the call is skipped and answers null, which
    // recordCalls staying at 0 confirms.
    EXPECT_EQ(invocation.InvokeIfArgumentCountMatches(), nullptr);
    EXPECT_EQ(managed_test::GetCalls().recordCalls, 0);
    // Cuts the list to the method's parameter count and answers the new count. The surplus goes
    // from the end, so 7 is kept and 8 dropped.
    EXPECT_EQ(invocation.AdjustArgumentCount(), 1);
    EXPECT_EQ(invocation.Count(), 1);
    invocation.InvokeIfArgumentCountMatches();
    EXPECT_EQ(managed_test::GetCalls().recordCalls, 1);
    EXPECT_EQ(managed_test::GetCalls().lastRecorded, 7);
}

TEST_F(ManagedInvocation, TypedResultsAndRaisingTypedCalls)
{
    ScriptingInvocation add(TestMethod("Api", "Add"));
    add.AddInt(2);
    add.AddInt(3);
    EXPECT_EQ(add.InvokeInt(), 5);
    ScriptingInvocation positive(TestMethod("Api", "IsPositive"));
    positive.AddInt(4);
    EXPECT_TRUE(positive.InvokeBool());

    LogCapture log;
    ScriptingInvocation raising(TestMethod("Api", "RaiseInt"));
    ScriptingObjectPtr exception = nullptr;
    // A typed call that raises answers zero, which is also a valid result, so the caller has to
    // look at the exception to tell the two apart. The entry is still logged once, as with Invoke.
    EXPECT_EQ(raising.InvokeInt(&exception), 0);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(log.Count("InvalidOperationException: no int"), 1u);
}

TEST_F(ManagedInvocation, ArgumentsRecordTheirKinds)
{
    ScriptingArguments args;
    int32_t value = 0;
    ScriptingObjectPtr out = nullptr;
    args.AddBoolean(true);
    args.AddInt(1);
    args.AddFloat(2.0f);
    ScriptingStringPtr s = args.AddString("text");
    args.AddObject(nullptr);
    args.AddStruct(&value);
    args.AddArray(nullptr);
    args.AddEnum(3);
    args.AddInt64(4);
    args.AddIntPtr(&value);
    args.AddOutArgument(&out);
    // One number per Add call above, in the same order. The numbers 3 and 11 are skipped because
    // none of these calls produces them.
    const int32_t kinds[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 12};
    ASSERT_EQ(args.Count(), 11);
    for (int i = 0; i < args.Count(); ++i)
        EXPECT_EQ(args.KindAt(i), kinds[i]) << i;
    // What a slot holds depends on the kind. A boolean's slot points to a stored byte, a string's
    // slot is the string object itself, and a struct's or out argument's slot is the address the
    // caller passed in.
    EXPECT_EQ(*static_cast<uint8_t*>(args.InvokeArguments()[0]), 1);
    EXPECT_EQ(args.InvokeArguments()[3], s);
    EXPECT_EQ(args.InvokeArguments()[5], &value);
    EXPECT_EQ(args.InvokeArguments()[10], &out);
}

TEST_F(ManagedInvocation, InvocationByNameFindsTheMethod)
{
    ScriptingInvocation byAssembly("ManagedTest.dll", "ManagedTest", "Api", "Nothing");
    byAssembly.Invoke();
    ScriptingInvocation byClass(TestClass("Derived"), "OnlyInBase");
    EXPECT_EQ(byClass.InvokeInt(), 1);
    ScriptingInvocation unknown("ManagedTest.dll", "ManagedTest", "NoSuchClass", "Nothing");
    // A failed lookup leaves the method null, and invoking it then answers null without raising.
    // The count of 1 below comes from the first invocation in this test.
    EXPECT_EQ(unknown.method, nullptr);
    EXPECT_EQ(unknown.Invoke(), nullptr);
    EXPECT_EQ(managed_test::GetCalls().nothingCalls, 1);
}

// ---------------------------------------------------------------------------
// Exception entries

TEST_F(ManagedInvocation, FailedExtractionLogsOneErrorNamingTheSecondClass)
{
    // The extraction refuses an object that is not an exception.
    RecordCapture records;
    // Passes a managed string where an exception is expected. The extraction itself then raises,
    // and that second exception's class is the one named in the error.
    LogScriptingException(reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew("not an exception")), 0);
    ASSERT_EQ(records.records.size(), 2u); // the error, then the empty exception entry
    EXPECT_EQ(records.records[0].message,
              "Couldn't extract exception string from exception (another exception of class "
              "'ArgumentException' was thrown while processing the stack trace)");
    EXPECT_EQ(GetLogTypeFromMode(records.records[0].mode), kLogTypeError);
    // The exception entry follows even though nothing could be extracted. Its texts are empty but
    // its mode is the usual one for exceptions.
    EXPECT_EQ(records.records[1].message, "");
    EXPECT_EQ(records.records[1].stackTrace, "");
    EXPECT_EQ(records.records[1].mode, 0x20104);
}

TEST_F(ManagedInvocation, PrefixGoesBeforeTheMessage)
{
    ScriptingObjectPtr exception = nullptr;
    ScriptingInvocation invocation(TestMethod("Api", "Raise"));
    // Without this, Invoke would log the exception itself. The capture also starts after the call,
    // so the single record is the one from the direct call below.
    invocation.logException = false;
    invocation.Invoke(&exception);
    RecordCapture records;
    LogScriptingException(exception, 0, kWebRequestRedirectFailedPrefix);
    ASSERT_EQ(records.records.size(), 1u);
    EXPECT_EQ(records.records[0].message, "ZazavWebRequest redirect failed: ArgumentException: boom");
}

namespace
{
// Gives a null folder its own text, so that a failing comparison shows whether the field was null
// or empty.
std::string ProjectFolder()
{
    ScriptingStringPtr folder = reinterpret_cast<ScriptingStringPtr>(ZazavEngine::StackTraceUtility::projectFolder);
    return folder != nullptr ? std::string(ScriptingStringToUTF8(folder).c_str()) : "<null>";
}
} // namespace

// Uses the managed field as a probe: the first post-processing fills it, and later ones must leave
// whatever the test has put there.
TEST_F(ManagedInvocation, ProjectFolderIsSetOnceAndPostprocessFailureIsPrinted)
{
    EXPECT_EQ(ProjectFolder(), "");
    CoreString out("unchanged");
    PostprocessStackTrace("at Game.Update () [0x00001] in AOTTOBEIMPLEMENTED/Assets/Game.cs:12", out);
    // The folder is set as a side effect of the first trace that is processed.
    EXPECT_EQ(ProjectFolder(), "AOTTOBEIMPLEMENTED");
    EXPECT_EQ(out, "Game.Update () (at /Assets/Game.cs:12)\n");
    // Once per runtime: a changed folder stays.
    ZazavEngine::StackTraceUtility::projectFolder = script::StringNew("Project");
    PostprocessStackTrace("b", out);
    EXPECT_EQ(ProjectFolder(), "Project");

    // The hook lambda captures nothing, so it can reach only a static variable. That variable
    // outlives the test, which is why it is cleared before use.
    static std::string printed;
    printed.clear();
    SetConsoleHook(
        [](int, const char* format, va_list args)
        {
            char buffer[256];
            vsnprintf(buffer, sizeof buffer, format, args);
            printed += buffer;
            return false;
        });
    // The clean-up raises while the folder is empty.
    ZazavEngine::StackTraceUtility::projectFolder = script::StringNew("");
    out = "kept";
    // The one-time setting is already used up, so the empty folder is not replaced and the
    // clean-up raises. The failure is printed and the output keeps its old text.
    PostprocessStackTrace("c", out);
    // Taken out before the checks, so later console output no longer goes into the captured text.
    SetConsoleHook(nullptr);
    EXPECT_EQ(out, "kept");
    EXPECT_NE(printed.find("Failed to postprocess stacktrace\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// The trace provider

namespace
{
// The touched flag is kept apart from the texts, so a test can tell a hook that wrote nothing from
// one that wrote some other text.
struct HookResult
{
    std::string processed;
    std::string raw;
    bool touched = false;
};
HookResult RunHook(int mode, const char* file = "Game.cs", int line = 12)
{
    const char* processed = "untouched";
    const char* raw = "untouched";
    const char* f = file;
    int l = line;
    // The hook gets the addresses of the two text pointers and reports by redirecting them. If
    // they still point to "untouched" afterwards, it chose to add nothing. The results are copied
    // into strings before returning.
    LogStackTraceHook("message", &processed, &raw, 0, &f, &l, mode, 0);
    HookResult r;
    r.touched = std::string(processed) != "untouched" || std::string(raw) != "untouched";
    r.processed = processed;
    r.raw = raw;
    return r;
}
} // namespace

TEST_F(ManagedInvocation, TraceProviderFollowsTheModeFlags)
{
    // Puts a script frame with a file and line in place for the rest of the test. Without one the
    // provider has no trace to give, as the next test shows.
    script::FrameScope script(script::ClassGetMethodFromName(TestClass("Api"), "Nothing", 0), "Assets/Game.cs", 3);
    HookResult normal = RunHook(kLogModeLog);
    // The raw text adds the native file and line passed to the hook after a blank line. The
    // processed text has the script frames only.
    EXPECT_EQ(normal.raw, "ManagedTest.Api:Nothing() (at Assets/Game.cs:3)\n\n[Game.cs line 12]");
    EXPECT_EQ(normal.processed, "ManagedTest.Api:Nothing() (at Assets/Game.cs:3)\n");

    // With this flag the raw text loses the native location but keeps the script frames.
    HookResult bare = RunHook(kLogModeLog | 0x4000);
    EXPECT_EQ(bare.raw, "ManagedTest.Api:Nothing() (at Assets/Game.cs:3)\n");

    // With this flag neither text is changed, although a script frame is active.
    EXPECT_FALSE(RunHook(kLogModeLog | 0x40000).touched);
}

TEST_F(ManagedInvocation, TraceProviderLeavesBothTextsWithoutScriptFrames)
{
    EXPECT_FALSE(RunHook(kLogModeLog).touched);
}

TEST_F(ManagedInvocation, TraceProviderDoesNothingOnAnUnattachedThread)
{
    // Written by the worker and read only after join, so the two threads never use it at the same
    // time.
    HookResult result;
    std::thread worker([&] { result = RunHook(kLogModeLog); });
    worker.join();
    EXPECT_FALSE(result.touched);
}

// Goes the whole way: a managed method logs, and the entry's trace must name that method although
// the test never calls the hook itself.
TEST_F(ManagedInvocation, LogEntriesGetTheScriptTraceThroughTheInstalledProvider)
{
    LogCapture log;
    ScriptingInvocation invocation(TestMethod("Api", "LogFromScript"));
    invocation.Invoke();
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "script error");
    EXPECT_EQ(log.Entries()[0].stackTrace, "ManagedTest.Api:LogFromScript()\n");
}

TEST_F(ManagedInvocation, ProjectFolderIsSetOnceWhenAttachedThreadsRace)
{
    std::vector<std::thread> threads;
    // Each thread attaches before it processes a trace and detaches afterwards, since these
    // threads are not known to the runtime otherwise.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(
            []
            {
                ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingDomainGet());
                CoreString out;
                PostprocessStackTrace("x", out);
                ScriptingThreadDetach(thread);
            });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(ProjectFolder(), "AOTTOBEIMPLEMENTED");
    // A second setting would put the folder back.
    ZazavEngine::StackTraceUtility::projectFolder = script::StringNew("Project");
    // Runs on a new thread, so the one-time setting must hold for the whole runtime and not just
    // for the threads that raced.
    std::thread late(
        []
        {
            ScriptingThreadPtr thread = ScriptingThreadAttach(ScriptingDomainGet());
            CoreString out;
            PostprocessStackTrace("y", out);
            ScriptingThreadDetach(thread);
        });
    late.join();
    EXPECT_EQ(ProjectFolder(), "Project");
}
