/*
 * Checks what a logged message turns into on its two ways out: the console line, recorded by a
 * hook, and the entry handed to log callbacks, recorded by LogCapture. A message's mode bits give
 * its type, the type's trace policy and an optional script provider give the trace, and the file
 * and line are then added for types that show them. Hook, provider and policies are shared by the
 * whole process, so the fixture sets them before each of its tests and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Logging/LogAssert.h"
#include "tests/support/LogCapture.h"

namespace
{
struct ConsoleLine
{
    int level;
    std::string text;
};

// Global because the console hook is a plain function pointer and can't carry any state. Nothing
// locks it, so the hook that fills it is for single-threaded tests.
std::vector<ConsoleLine> g_Console;

bool CaptureConsole(int level, const char* format, va_list args)
{
    // vsnprintf cuts off anything longer than the buffer; the longest line expected in these tests
    // is 1024 characters.
    char buffer[8192];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    g_Console.push_back({level, buffer});
    return false; // handled: nothing reaches standard output
}

class LoggingTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Console.clear();
        SetConsoleHook(&CaptureConsole);
        // Each policy is set explicitly, so a test starts from the same state whatever ran before
        // it. Plain logs start without a trace.
        SetStackTraceType(kLogTypeError, kStackTraceScriptOnly);
        SetStackTraceType(kLogTypeAssert, kStackTraceScriptOnly);
        SetStackTraceType(kLogTypeWarning, kStackTraceScriptOnly);
        SetStackTraceType(kLogTypeLog, kStackTraceNone);
        SetStackTraceType(kLogTypeException, kStackTraceScriptOnly);
    }
    void TearDown() override
    {
        SetConsoleHook(nullptr);
        SetScriptTraceProvider(nullptr);
        SetStackTraceTypeAll(kStackTraceScriptOnly);
        SetStackTraceType(kLogTypeLog, kStackTraceNone);
    }
};

// The mode is a set of bits and the type follows from a fixed precedence. The exception bit
// 0x20000 wins over error 0x1, error wins over assert 0x2, and a mode with no known bit counts as
// a plain log.
TEST_F(LoggingTest, LogTypeFromMode)
{
    struct Case
    {
        int mode;
        LogType type;
    } cases[] = {
        {0x1, kLogTypeError},      {0x11, kLogTypeError},         {0x100000, kLogTypeError},
        {0x2, kLogTypeAssert},     {0x200000, kLogTypeAssert},    {0x200, kLogTypeWarning},
        {0x80, kLogTypeWarning},   {0x1000, kLogTypeWarning},     {0x4, kLogTypeLog},
        {0, kLogTypeLog},          {0x20000 | 0x1, kLogTypeException}, {0x2 | 0x1, kLogTypeError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.type, GetLogTypeFromMode(c.mode)) << std::hex << c.mode;
}

TEST_F(LoggingTest, ConsoleForms)
{
    WriteLogMessage("plain", 0, "", 0, 0x4);
    ASSERT_EQ(1u, g_Console.size());
    // Console levels differ from log types: a plain message arrives at 3, a warning at 2 and an
    // error at 0.
    EXPECT_EQ(3, g_Console[0].level);
    EXPECT_EQ("plain\n", g_Console[0].text);

    // An error with an empty script trace still gains a line feed.
    WriteLogMessage("broken", 0, "file.cpp", 12, 0x1);
    ASSERT_EQ(2u, g_Console.size());
    EXPECT_EQ(0, g_Console[1].level);
    EXPECT_EQ("broken\n \n(Filename: file.cpp Line: 12)\n\n", g_Console[1].text);

    WriteLogMessage("broken", 5, "file.cpp", 12, 0x1);
    // A second argument other than 0 adds the "Error: 5" part; with 0 it is left out, as above.
    EXPECT_EQ("broken\n \n(Error: 5 Filename: file.cpp Line: 12)\n\n", g_Console[2].text);

    // A 0x200 warning takes the file-and-line form whatever its policy.
    SetStackTraceType(kLogTypeWarning, kStackTraceNone);
    WriteLogMessage("careful", 0, "", 3, 0x200);
    EXPECT_EQ(2, g_Console[3].level);
    // The empty file name leaves two spaces in a row. The location part is still printed, with its
    // line number.
    EXPECT_EQ("careful\n \n(Filename:  Line: 3)\n\n", g_Console[3].text);
}

// The player settings give every type a trace policy; the console still
// prints a plain message alone, and the location only for the other types.
TEST_F(LoggingTest, PlainMessagesCarryNoLocationWhateverTheirPolicy)
{
    SetScriptTraceProvider([](const char*, const char** trace, const char** consoleTrace, int, const char** file,
                              int* line, int, int) {
        *trace = "at Script.Update()";
        *consoleTrace = "at Script.Update()";
        *file = "Script.cs";
        *line = 7;
    });
    LogCapture capture;
    const struct
    {
        int mode;
        StackTraceLogType policy;
        const char* text;
    } cases[] = {
        {0x4, kStackTraceScriptOnly, "said\n"},
        {0x4 | 0x4000, kStackTraceScriptOnly, "said\n"},
        {0x400, kStackTraceFull, "said\n"},
        {0x1, kStackTraceScriptOnly, "said\nat Script.Update() \n(Filename: Script.cs Line: 7)\n\n"},
        {0x200, kStackTraceScriptOnly, "said\nat Script.Update() \n(Filename: Script.cs Line: 7)\n\n"},
        {0x20000 | 0x1, kStackTraceScriptOnly, "said\nat Script.Update() \n(Filename: Script.cs Line: 7)\n\n"},
    };
    for (const auto& c : cases)
    {
        // The policy is changed before each message because it is looked up when the message is
        // logged.
        SetStackTraceTypeAll(c.policy);
        g_Console.clear();
        WriteLogMessage("said", 0, "", 0, c.mode);
        ASSERT_EQ(1u, g_Console.size()) << std::hex << c.mode;
        EXPECT_EQ(c.text, g_Console[0].text) << std::hex << c.mode;
    }
    // The log callbacks still receive the trace of a plain message.
    SetStackTraceTypeAll(kStackTraceScriptOnly);
    WriteLogMessage("said", 0, "", 0, 0x4);
    // The same message printed just "said" on the console, so the trace is gathered under this
    // policy and left out when the console line is formed.
    EXPECT_EQ("at Script.Update()", capture.Entries().back().stackTrace);
}

// Locations name the file as the tree does, however the compiler was handed
// it: from a jumbo unit's folder, relative to the build folder, or absolute.
TEST_F(LoggingTest, LocationsNameTheFileAsTheTreeDoes)
{
    struct Case
    {
        std::string given;
        std::string shown;
    } cases[] = {
        {"Runtime/GfxDevice/OpenGLES/runtime_gfxdevice_opengles.unity/../../../../../../Runtime/GfxDevice/OpenGLES/"
         "ContextGLES.cpp",
         "Runtime/GfxDevice/OpenGLES/ContextGLES.cpp"},
        {"../../Runtime/Serialize/PersistentManager.cpp", "Runtime/Serialize/PersistentManager.cpp"},
        {"Classes/main.cpp", "Classes/main.cpp"},
        {"file.cpp", "file.cpp"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        g_Console.clear();
        // In the first case the path goes four folders down and six up, which ends two above where
        // it began. What follows the last ".." is the part inside the tree, and that is what gets
        // shown.
        WriteLogMessage("broken", 0, c.given.c_str(), 7, 0x1);
        ASSERT_EQ(1u, g_Console.size());
        EXPECT_EQ("broken\n \n(Filename: " + c.shown + " Line: 7)\n\n", g_Console[0].text) << c.given;
    }
    // An absolute path keeps its tree part only under the tree's own folder.
    g_Console.clear();
    // The path contains a "Runtime" folder but lies outside the tree, so it is shown whole.
    // Searching for a known folder name would wrongly shorten it.
    WriteLogMessage("broken", 0, "/elsewhere/Runtime/X.cpp", 7, 0x1);
    EXPECT_EQ("broken\n \n(Filename: /elsewhere/Runtime/X.cpp Line: 7)\n\n", g_Console[0].text);
}

TEST_F(LoggingTest, FullPolicyGivesUnsupportedTrace)
{
    ASSERT_TRUE(SetStackTraceTypeFromName("Full"));
    LogCapture capture;
    WriteLogMessage("x", 0, "", 0, 0x1);
    ASSERT_EQ(1u, capture.Entries().size());
    // A full trace can't be made here, so callbacks get this fixed sentence in place of an empty
    // trace.
    EXPECT_EQ("Stacktrace is not supported on this platform.", capture.Entries()[0].stackTrace);
    // An unknown name is refused and changes nothing: the policy is still the Full that was set at
    // the start.
    EXPECT_FALSE(SetStackTraceTypeFromName("Sometimes"));
    EXPECT_EQ(kStackTraceFull, GetStackTraceType(kLogTypeLog));
    ASSERT_TRUE(SetStackTraceTypeFromName("None"));
    EXPECT_EQ(kStackTraceNone, GetStackTraceType(kLogTypeError));
}

TEST_F(LoggingTest, NoStackTraceFlagAndProvider)
{
    // Static because a lambda that captures nothing is needed to form a function pointer. It is
    // set to 0 again below, so repeated runs in one process start afresh.
    static int calls = 0;
    calls = 0;
    SetScriptTraceProvider([](const char*, const char** trace, const char** consoleTrace, int, const char** file,
                              int* line, int, int) {
        ++calls;
        *trace = "at Script.Update()";
        *consoleTrace = "at Script.Update()";
        *file = "Script.cs";
        *line = 7;
    });
    LogCapture capture;
    WriteLogMessage("e", 0, "", 0, 0x1);
    EXPECT_EQ(1, calls);
    EXPECT_EQ("at Script.Update()", capture.Entries().back().stackTrace);
    EXPECT_EQ("e\nat Script.Update() \n(Filename: Script.cs Line: 7)\n\n", g_Console.back().text);
    // The 0x40000 flag overrides the policy for one message. The provider isn't even called, so
    // the count stays at 1 and the trace is empty.
    WriteLogMessage("e", 0, "", 0, 0x1 | 0x40000);
    EXPECT_EQ(1, calls);
    EXPECT_EQ("", capture.Entries().back().stackTrace);
}

// A callback that logs would otherwise call itself without end. The inner message is dropped
// altogether: it reaches neither the callback, so the depth stays 1, nor the console, which holds
// one line.
TEST_F(LoggingTest, LoggingFromACallbackIsDropped)
{
    static int depth = 0;
    LogMessageCallback cb = [](const char*, const char*, int, bool) {
        ++depth;
        WriteLogMessage("inner", 0, "", 0, 0x4);
    };
    depth = 0;
    ASSERT_TRUE(RegisterLogMessageCallback(cb));
    WriteLogMessage("outer", 0, "", 0, 0x4);
    // Unregistered before the checks, because a failing ASSERT leaves the test at once and would
    // leave the callback in place for later tests.
    UnregisterLogMessageCallback(cb);
    EXPECT_EQ(1, depth);
    ASSERT_EQ(1u, g_Console.size());
    EXPECT_EQ("outer\n", g_Console[0].text);
}

TEST_F(LoggingTest, CallbackRegistryIsBounded)
{
    // Distinct function pointers through a template.
    std::vector<LogMessageCallback> added;
    auto tryAdd = [&](LogMessageCallback cb) {
        // Refused callbacks are not kept, so the vector's size is the number of free places the
        // registry had.
        if (RegisterLogMessageCallback(cb))
            added.push_back(cb);
    };
// Each use writes out a new lambda with its own type, and so gives another function to register.
#define ZZ_CB(n) tryAdd([](const char*, const char*, int, bool) { (void)n; });
#define ZZ_CB8(n) ZZ_CB(n##0) ZZ_CB(n##1) ZZ_CB(n##2) ZZ_CB(n##3) ZZ_CB(n##4) ZZ_CB(n##5) ZZ_CB(n##6) ZZ_CB(n##7)
    // Digits are pasted together, so 1 gives 10 to 17 and 9 gives 90 to 97. That makes 9 × 8 = 72
    // attempts, eight more than the 64 that are accepted.
    ZZ_CB8(1) ZZ_CB8(2) ZZ_CB8(3) ZZ_CB8(4) ZZ_CB8(5) ZZ_CB8(6) ZZ_CB8(7) ZZ_CB8(8) ZZ_CB8(9)
#undef ZZ_CB8
#undef ZZ_CB
    EXPECT_EQ(64u, added.size());
    // Gives the places back, as later tests need to register callbacks of their own.
    for (LogMessageCallback cb : added)
        UnregisterLogMessageCallback(cb);
}

TEST_F(LoggingTest, PrintLongTextCutsPieces)
{
    std::string text(3000, 'a');
    PrintLongText(text.c_str(), -1);
    ASSERT_EQ(3u, g_Console.size());
    // Each piece holds up to 1023 characters of text plus an added line feed. 3000 splits into
    // 1023, 1023 and 954, so the sizes are 1024, 1024 and 955.
    EXPECT_EQ(1024u, g_Console[0].text.size());
    EXPECT_EQ(1024u, g_Console[1].text.size());
    EXPECT_EQ(955u, g_Console[2].text.size());
    EXPECT_EQ(5, g_Console[0].level);

    g_Console.clear();
    PrintLongText("\r\n\nfirst\r\n\r\nsecond\n", 100);
    // Carriage returns are removed and empty lines are skipped, at the start as well as between
    // the texts. The final line feed doesn't produce a third, empty piece.
    ASSERT_EQ(2u, g_Console.size());
    EXPECT_EQ("first\n", g_Console[0].text);
    EXPECT_EQ("second\n", g_Console[1].text);
}

TEST(LoggingThreads, ManyThreadsLogAtOnce)
{
    LogCapture capture;
    // Uses a hook that keeps nothing, since CaptureConsole would have four threads writing to one
    // unlocked vector.
    SetConsoleHook([](int, const char*, va_list) { return false; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i)
                WriteLogMessage("tick", 0, "", 0, 0x4);
        });
    // All threads must finish before the hook is removed and the entries are counted.
    for (auto& t : threads)
        t.join();
    SetConsoleHook(nullptr);
    // 4 × 200 messages, none lost. The rule that drops logging from inside a callback must
    // therefore not drop a message that another thread logs at the same moment.
    EXPECT_EQ(800u, capture.Count("tick"));
}
} // namespace
