/*
 * Checks the table of start-up and shutdown callbacks, the static objects created through it and
 * the once-only log set that depends on its walks. The recording callbacks append to one shared
 * string, so the order of calls becomes text that can be matched. Death tests run their block in a
 * child process and compare its exit code and stderr, which is why results are printed there
 * rather than checked with EXPECT macros inside the block. RunInitializeCallbacks has to come
 * before the steps that need created objects, and RunCleanupCallbacks takes those objects away
 * again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "Runtime/Utilities/StaticObject.h"
#include "tests/support/LogCapture.h"

// The record table is process-wide and never shrinks, so tests that run the
// start-up or shutdown walk do it in a child process.

namespace
{
// Grows through Note, which puts a space after each entry; the expected pattern therefore has a
// space before its closing bracket.
std::string g_Calls;

void Note(const char* what)
{
    g_Calls += what;
    g_Calls += ' ';
}

void InitA(void* data)
{
    Note(static_cast<const char*>(data));
}

// The "~" prefix tells a cleanup call from an initialise call made with the same data string.
void CleanupA(void* data)
{
    Note((std::string("~") + static_cast<const char*>(data)).c_str());
}

void InitAppending(void* data)
{
    Note(static_cast<const char*>(data));
    // Added during the walk: runs in this walk, after the others.
    AddInitializeCleanupRecord(&InitA, &CleanupA, -100, const_cast<char*>("late"));
}

// Death tests match stderr, so log text has to be routed there to be seen by the parent process.
void PrintToStderr(const char* message, const char*, int, bool)
{
    std::fprintf(stderr, "%s\n", message);
}
} // namespace

TEST(InitializeAndCleanup, InitializeByOrderCleanupInReverse)
{
    // The orders -1, 2, 3, 5 give "minus two five": "three" has no initialise callback and leaves
    // no mark. "late" is added by "minus" and runs at the end of that first walk. Cleanup goes
    // from the highest order down, 5, 3, -1, -100, and "two" is silent because it has no cleanup
    // callback.
    EXPECT_EXIT(
        {
            AddInitializeCleanupRecord(&InitA, &CleanupA, 5, const_cast<char*>("five"));
            AddInitializeCleanupRecord(&InitAppending, &CleanupA, -1, const_cast<char*>("minus"));
            AddInitializeCleanupRecord(nullptr, &CleanupA, 3, const_cast<char*>("three"));
            AddInitializeCleanupRecord(&InitA, nullptr, 2, const_cast<char*>("two"));
            RunInitializeCallbacks();
            // Done records do not run twice; this walk sorts "late" (-100) to the front.
            RunInitializeCallbacks();
            g_Calls += "| ";
            RunCleanupCallbacks();
            std::fprintf(stderr, "[%s]", g_Calls.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[minus two five late \\| ~five ~three ~minus ~late \\]");
}

TEST(InitializeAndCleanup, TheTableIsFullAt400)
{
    // The loop asks for 401 records, one more than fits even in an empty table. The expected
    // status 255 tells the table's own failure from the exit(0) that follows a loop that ran to
    // its end.
    EXPECT_EXIT(
        {
            RegisterLogMessageCallback(&PrintToStderr);
            for (int i = 0; i < 401; ++i)
                AddInitializeCleanupRecord(nullptr, nullptr, 0, nullptr);
            std::exit(0);
        },
        ::testing::ExitedWithCode(255), "Too many initialize/cleanup registrations: the table holds 400 records");
}

TEST(InitializeAndCleanup, StaticInitialisersHaveRegistered)
{
    // The message set and the pool list.
    EXPECT_GE(GetInitializeCleanupRecordCount(), 2);
}

namespace
{
bool CheckCreationModes()
{
    StaticObjectRecord now = {nullptr, kMemUtility, 16, {}, {}};
    StaticObjectRecord later = {nullptr, kMemUtility, 16, {}, {}};
    StaticObjectRecord never = {nullptr, kMemUtility, 16, {}, {}};
    RegisterStaticObject(&now, "Now", "0123456789012345678901234567890123456789", kStaticObjectCreateNow, 0);
    RegisterStaticObject(&later, "Later", nullptr, kStaticObjectCreateAtStartup, 0);
    // Mode 7 is neither of the two named modes, so this object must stay null both after
    // registration and after the initialise walk.
    RegisterStaticObject(&never, "Never", "", 7, 0);
    bool ok = now.object != nullptr && later.object == nullptr && never.object == nullptr;
    // The text passed in has 40 characters, so this also checks that the cut copy is terminated.
    ok = ok && std::string(now.secondName) == "0123456789012345678901234567890"; // 31 kept
    ok = ok && std::string(later.name) == "Later" && later.secondName[0] == '\0';
    RunInitializeCallbacks();
    ok = ok && now.object != nullptr && later.object != nullptr && never.object == nullptr;
    RunCleanupCallbacks();
    return ok && now.object == nullptr && later.object == nullptr;
}
} // namespace

TEST(StaticObject, CreationModes)
{
    // The child can hand back no more than an exit code, so the combined result is folded into 0
    // for success and 1 for failure.
    EXPECT_EXIT(std::exit(CheckCreationModes() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(LogMessageOnce, LogsEachTripleOnceUntilCleared)
{
    RunInitializeCallbacks(); // creates the set (nothing else is registered here)
    LogCapture log;
    LogMessageOnce("Shader is not supported", kLogWarning, 10);
    LogMessageOnce("Shader is not supported", kLogWarning, 10);
    LogMessageOnce("Shader is not supported", kLogWarning, 11); // another object
    LogMessageOnce("Shader is not supported", kLogError, 10);   // another mode
    LogMessageOnce("Shader is not supported!", kLogWarning, 10);
    // Five calls leave four entries. Three of them count here because the text ending in "!" is a
    // different message and is counted apart.
    EXPECT_EQ(log.Count("Shader is not supported"), 3u);
    EXPECT_EQ(log.Count("Shader is not supported!"), 1u);
    ASSERT_EQ(log.Entries().size(), 4u);
    EXPECT_EQ(log.Entries()[0].logType, GetLogTypeFromMode(kLogWarning));
    // Entries keep the order of the calls without the suppressed repeat: warning 10, warning 11,
    // error 10, then the "!" text. Index 2 is therefore the error.
    EXPECT_EQ(log.Entries()[2].logType, GetLogTypeFromMode(kLogError));

    // Once the set is emptied, the first of the next two calls logs and the second is dropped,
    // which takes the count from 3 to 4.
    ClearLogMessageOnceSet();
    LogMessageOnce("Shader is not supported", kLogWarning, 10);
    LogMessageOnce("Shader is not supported", kLogWarning, 10);
    EXPECT_EQ(log.Count("Shader is not supported"), 4u);
    ClearLogMessageOnceSet();
}

TEST(LogMessageOnce, WithoutTheSetEveryCallLogs)
{
    EXPECT_EXIT(
        {
            RunInitializeCallbacks();
            RunCleanupCallbacks(); // destroys the set
            RegisterLogMessageCallback(&PrintToStderr);
            LogMessageOnce("again and again", kLogMessage, 0);
            LogMessageOnce("again and again", kLogMessage, 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "again and again\nagain and again");
}
