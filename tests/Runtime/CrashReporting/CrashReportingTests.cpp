// The crash reporter's counting and flushing with a recording sender, its
// manager following the session, and the callback arrays' limit.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Connect/ZazavConnectService.h"
#include "Runtime/Connect/ZazavConnectSettings.h"
#include "Runtime/CrashReporting/CrashReportManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/CoreClasses.h"
#include "Runtime/Player/PlayerSettings.h"
#include "tests/support/LogCapture.h"

namespace
{
struct Sent
{
    std::string url;
    std::string json;
};
// Guards g_Sent, since the sender may be called on whichever thread logged the exception. Tests
// that read g_Sent directly do so while no other thread is logging.
std::mutex g_Lock;
std::vector<Sent> g_Sent;

void Record(const std::string& url, const std::string& json)
{
    std::lock_guard<std::mutex> guard(g_Lock);
    g_Sent.push_back({url, json});
}

// Reads the counters in the order the reports were sent. A report without a counter fails its
// expectation and adds a 0, so the positions of the others stay right.
std::vector<uint32_t> Counters()
{
    std::lock_guard<std::mutex> guard(g_Lock);
    std::vector<uint32_t> counters;
    // The payload's own suite checks the whole text; the counter is last.
    for (const Sent& s : g_Sent)
    {
        const size_t at = s.json.rfind(",\"counter\":");
        EXPECT_NE(at, std::string::npos) << s.json;
        EXPECT_EQ(s.json.back(), '}') << s.json;
        // The key with its comma, quotes and colon is 11 characters long, so the number starts at
        // at + 11. From "2}" stoul takes 2 and stops at the brace.
        counters.push_back(at != std::string::npos ? uint32_t(std::stoul(s.json.substr(at + 11))) : 0);
    }
    return counters;
}

void LogException(const std::string& message, const char* stack = "at Sample.Update ()")
{
    LogRecord r{};
    // The record holds a bare pointer into message, so it may be used only while this call lasts.
    r.message = message.c_str();
    r.stackTrace = stack;
    r.file = "";
    r.mode = kLogModeException | kLogModeNoStackTrace;
    DispatchLogRecord(r);
}

class CrashReporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CrashReporter::SetReportSender(&Record);
        // The list is global and would still hold the reports of the test before.
        g_Sent.clear();
    }
    void TearDown() override { CrashReporter::SetReportSender(nullptr); }
};
} // namespace

TEST_F(CrashReporterTest, RepeatsAreCountedAndSentAtTheFlush)
{
    CrashReporter reporter("http://127.0.0.1:1/crash", "proj");
    EXPECT_EQ(reporter.GetUrl(), "http://127.0.0.1:1/crash/proj");
    // The first of the three is sent at once with counter 1. The other two are only counted, and
    // the flush sends them as one report with counter 2.
    for (int i = 0; i < 3; i++)
        LogException("InvalidOperationException: boom");
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(g_Sent[0].url, "http://127.0.0.1:1/crash/proj");
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the JSON begins with this text.
    EXPECT_EQ(g_Sent[0].json.rfind("{\"project_id\":\"proj\",\"message\":\"InvalidOperationException: boom\","
                                   "\"stack_trace\":\"at Sample.Update ()\",",
                                   0),
              0u)
        << g_Sent[0].json;
    EXPECT_EQ(reporter.Flush(), 1);
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(reporter.Flush(), 0) << "the map is empty after a flush";
    LogException("InvalidOperationException: boom");
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{1, 2, 1})) << "after a flush it is new again";

    // Other log types are not looked at.
    WriteLogMessage("a warning", 0, "", 0, kLogWarning);
    WriteLogMessage("an error", 0, "", 0, kLogError);
    EXPECT_EQ(Counters().size(), 3u);
}

TEST_F(CrashReporterTest, TheHundredAndFirstDistinctExceptionTurnsTheReporterOff)
{
    CrashReporter reporter("http://h/crash", "p");
    LogException("exception 0");
    LogException("exception 0"); // one repeat, pending
    // Exceptions 0 to 99 make 100 distinct ones, each reported once, and the repeat of "exception
    // 0" is still held back.
    for (int i = 1; i < 100; i++)
        LogException("exception " + std::to_string(i));
    EXPECT_TRUE(reporter.IsActive());
    EXPECT_EQ(Counters().size(), 100u);
    // The 101st is still sent and then switches the reporter off, which also flushes the repeat:
    // 100 + 1 + 1 = 102 reports.
    LogException("exception 100");
    EXPECT_FALSE(reporter.IsActive());
    std::vector<uint32_t> counters = Counters();
    ASSERT_EQ(counters.size(), 102u) << "the 101st report, then the pending repeat";
    EXPECT_EQ(counters[100], 1u);
    EXPECT_EQ(counters[101], 1u);
    EXPECT_EQ(reporter.GetPendingCount(), 0u);
    LogException("exception 101");
    EXPECT_EQ(Counters().size(), 102u) << "a reporter that is off stays off";
}

TEST_F(CrashReporterTest, ExceptionsFromManyThreadsCountOnce)
{
    CrashReporter reporter("http://h/crash", "p");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++)
        threads.emplace_back([] {
            for (int i = 0; i < 50; i++)
                LogException("shared");
        });
    for (std::thread& t : threads)
        t.join();
    reporter.Flush();
    // Four threads log 50 times each. Whichever comes first is sent with counter 1, and the flush
    // after the joins carries the other 199; a lost update would make that number smaller.
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{1, 199}));
}

TEST(CallbackArray, ASixtyFifthRegistrationIsRefusedWithItsError)
{
    SessionStateCallbacks callbacks;
    // The callback has no capture and so counts in a static, which is set back to zero for a
    // repeated run.
    static int calls = 0;
    calls = 0;
    auto count = [](const void*, int32_t, uint64_t, uint64_t) { ++calls; };
    // The second argument differs for each registration, so the array is filled by 64 distinct
    // pairs and not by one pair given again.
    for (uintptr_t i = 0; i < 64; i++)
        ASSERT_TRUE(callbacks.Register(count, reinterpret_cast<const void*>(i + 1)));
    LogCapture log;
    EXPECT_FALSE(callbacks.Register(count, reinterpret_cast<const void*>(65)));
    EXPECT_EQ(log.Count("Callback registration failed. Increase kMaxCallback."), 1u);
    // The refused registration leaves the array as it was: the 64 callbacks are called once each
    // and the 65th not at all.
    callbacks.Invoke(1, 2, 3);
    EXPECT_EQ(calls, 64);
}

namespace
{
class CrashReportManagerTest : public CrashReporterTest
{
protected:
    void SetUp() override
    {
        // The base comes first, so the recording sender is in place before a manager exists.
        // Classes are registered before TypeRegistry::Initialize, and the player and connect
        // settings are in their slots before the crash report manager is made.
        CrashReporterTest::SetUp();
        InitializeObjectSystem();
        RegisterCoreClasses();
        ZazavConnectSettings::RegisterClass();
        CrashReportManager::RegisterClass();
        TypeRegistry::Initialize();
        ClearManagerContext();
        FillManagerContext();
        m_Player = New<PlayerSettings>();
        SetManagerInSlot(kManagerPlayerSettings, m_Player);
        m_Settings = New<ZazavConnectSettings>();
        SetManagerInSlot(kManagerZazavConnectSettings, m_Settings);
        m_Manager = New<CrashReportManager>();
        SetManagerInSlot(kManagerCrashReportManager, m_Manager);
    }
    void TearDown() override
    {
        // The crash report manager goes before the settings it works from. A slot is emptied right
        // after its object is destroyed, so no dangling pointer stays in the manager context.
        for (int slot : {kManagerCrashReportManager, kManagerZazavConnectSettings, kManagerPlayerSettings})
        {
            DestroySingleObject(GetManagerIfExists(slot));
            SetManagerInSlot(slot, nullptr);
        }
        // The recorder is taken away last, so a report sent while the manager is destroyed would
        // still go to it and not to the real sender.
        CrashReporterTest::TearDown();
    }
    template <class T> static T* New()
    {
        return static_cast<T*>(Object::CreateByType(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    }
    PlayerSettings* m_Player = nullptr;
    ZazavConnectSettings* m_Settings = nullptr;
    CrashReportManager* m_Manager = nullptr;
};
} // namespace

TEST_F(CrashReportManagerTest, FollowsTheSession)
{
    // The test doesn't register the manager with this shared array; the manager has to have done
    // so itself for the calls below to reach it.
    SessionStateCallbacks& session = GetSessionStateCallbacks();
    session.Invoke(kSessionStarted, 1, 0);
    EXPECT_EQ(m_Manager->GetReporter(), nullptr) << "no project id, reporting off";
    // The conditions are met one at a time: a project id alone still gives no reporter, and it
    // takes the enabled setting as well.
    m_Player->cloudProjectId = CoreString("proj");
    session.Invoke(kSessionStarted, 1, 0);
    EXPECT_EQ(m_Manager->GetReporter(), nullptr) << "crash reporting disabled";
    m_Settings->m_CrashReportingSettings.m_Enabled = true;
    m_Settings->m_CrashReportingSettings.m_EventUrl = "http://h/crash";
    session.Invoke(kSessionStarted, 1, 0);
    CrashReporter* reporter = m_Manager->GetReporter();
    ASSERT_NE(reporter, nullptr);
    EXPECT_EQ(reporter->GetUrl(), "http://h/crash/proj");
    session.Invoke(kSessionStarted, 1, 0);
    EXPECT_EQ(m_Manager->GetReporter(), reporter) << "a second start keeps the reporter";

    // One report goes out at once and two repeats wait. The resume leaves them waiting; the pause
    // sends them as a single report with counter 2.
    LogException("boom");
    LogException("boom");
    LogException("boom");
    session.Invoke(kSessionResumed, 1, 0);
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{1}));
    session.Invoke(kSessionPaused, 1, 0);
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{1, 2})) << "the pause flushes";
    // The pause emptied the counts, so this is a new exception with counter 1 again, and its one
    // repeat waits until the session ends.
    LogException("boom");
    LogException("boom");
    session.Invoke(kSessionNone, 1, 0);
    EXPECT_EQ(m_Manager->GetReporter(), nullptr);
    EXPECT_EQ(Counters(), (std::vector<uint32_t>{1, 2, 1, 1})) << "the end sends the pending repeat";
    LogException("boom");
    EXPECT_EQ(Counters().size(), 4u) << "no reporter, nothing is looked at";
}
