// The online-services settings manager and its records through every
// reader, the crash report payload, the old analytics id lookup, and the
// session tracker on a fake clock over the sandbox's preferences.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Connect/ZazavConnectService.h"
#include "Runtime/Connect/ZazavConnectSettings.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Serialize/AwakeQueue.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "platform/ios/SandboxFolders.h"
#include "platform/ios/UserDefaults.h"
#include "tests/Runtime/Serialize/ObjectRoundTrip.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/scratch/ScratchFolder.h"

namespace
{
// Gives each settings test its own object world. Classes are registered between the begin and
// finish calls, and the objects are destroyed while the world still exists, so a test can create
// settings with NewTestObject and leave their clean-up to TearDown.
class ConnectSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        // Its parents first: a class registered without them gets a type
        // index outside Object's range, so the clean-up's sweep missed the
        // settings the tests make (LeakSanitizer).
        GameManager::RegisterClass();
        ZazavConnectSettings::RegisterClass();
        FinishTestObjectWorld();
    }
    void TearDown() override
    {
        DestroyAllTestObjects();
        EndTestObjectWorld();
    }
};

// The settings as a file of an older version stores them: without the ads
// record.
struct SettingsWithoutAds
{
    bool enabled = true, testMode = true;
    std::string eventUrl = "http://e", configUrl = "http://c";
    CrashReportingSettings crash;
    ZazavPurchasingSettings purchasing;
    ZazavAnalyticsSettings analytics;
    // The names and their order stand for the older layout. They also go into the type tree built
    // from this struct, against which the settings are read, so a name spelled differently here
    // would no longer match its member.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "m_Enabled");
        transfer.Transfer(testMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(eventUrl, "m_TestEventUrl");
        transfer.Transfer(configUrl, "m_TestConfigUrl");
        transfer.Align();
        transfer.Transfer(crash, "CrashReportingSettings");
        transfer.Transfer(purchasing, "ZazavPurchasingSettings");
        transfer.Transfer(analytics, "ZazavAnalyticsSettings");
    }
};
} // namespace

TEST_F(ConnectSettingsTest, RoundTripsThroughEveryReaderWithoutTheCloudId)
{
    ZazavConnectSettings* s = NewTestObject<ZazavConnectSettings>();
    // The order of the records counts: crash reporting is first and ads last.
    ASSERT_EQ(s->GetRecords().size(), 4u);
    EXPECT_EQ(s->GetRecords()[0], &s->m_CrashReportingSettings);
    EXPECT_EQ(s->GetRecords()[3], &s->m_ZazavAdsSettings);
    EXPECT_EQ(s->m_ZazavAdsSettings.GetOwner(), s);
    s->m_Enabled = true;
    s->m_TestMode = true;
    s->m_TestEventUrl = "http://127.0.0.1:1/events";
    s->m_TestConfigUrl = "http://127.0.0.1:1/config";
    s->m_CrashReportingSettings.m_Enabled = true;
    s->m_CrashReportingSettings.m_EventUrl = "http://127.0.0.1:1/crash";
    s->m_ZazavAnalyticsSettings.m_TestEventUrl = "ae";
    // Four different bytes, so a reader that failed to swap them, or swapped them in the wrong
    // unit, would give another number.
    s->m_ZazavAdsSettings.m_EnabledPlatforms = 0x01020304u;
    s->m_ZazavAdsSettings.m_IosGameId = "ios-1";
    // Filled in only so that the empty string in the copy proves the member is not stored.
    s->m_CloudUserId = "not written";
    // The check ignores which reader made the copy, so the same expectations apply to all of them.
    ExpectObjectRoundTrips<ZazavConnectSettings>(*s, [](ZazavConnectSettings& copy, RoundTripReader) {
        EXPECT_TRUE(copy.m_TestMode);
        EXPECT_EQ(copy.m_TestConfigUrl, "http://127.0.0.1:1/config");
        EXPECT_TRUE(copy.m_CrashReportingSettings.m_Enabled);
        EXPECT_EQ(copy.m_CrashReportingSettings.m_EventUrl, "http://127.0.0.1:1/crash");
        EXPECT_EQ(copy.m_ZazavAnalyticsSettings.m_TestEventUrl, "ae");
        EXPECT_EQ(copy.m_ZazavAdsSettings.m_EnabledPlatforms, 0x01020304u) << "swapped as a word";
        EXPECT_EQ(copy.m_ZazavAdsSettings.m_IosGameId, "ios-1");
        EXPECT_EQ(copy.m_CloudUserId, "");
    });
}

TEST_F(ConnectSettingsTest, AFileWithoutTheAdsRecordKeepsItsConstructedValues)
{
    SettingsWithoutAds old;
    // Set away from its value after a reset, so that finding it true later shows the record was
    // read.
    old.crash.m_Enabled = true;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(old, "ZazavConnectSettings");
    // Completes the output before the size of the byte array is used for the read below.
    writer.GetCachedWriter().CompleteWriting();
    TypeTree tree;
    // The tree describes the old layout and is what tells the converting reader that the bytes
    // hold no ads record.
    BuildTypeTreeOf(old, "ZazavConnectSettings", tree, 0);
    ZazavConnectSettings* s = NewTestObject<ZazavConnectSettings>();
    // Changed before the read: if absent members were reset instead of left alone, this text would
    // be lost.
    s->m_ZazavAdsSettings.m_IosGameId = "kept";
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer transfer(source, 0, bytes.size(), tree.Root(), 0);
    s->VirtualRedirectTransfer(transfer);
    EXPECT_TRUE(s->m_Enabled);
    EXPECT_EQ(s->m_TestEventUrl, "http://e");
    EXPECT_TRUE(s->m_CrashReportingSettings.m_Enabled);
    // These two were not touched by the test, so they show the values the ads record was
    // constructed with.
    EXPECT_EQ(s->m_ZazavAdsSettings.m_EnabledPlatforms, 0xFFFFFFFFu);
    EXPECT_TRUE(s->m_ZazavAdsSettings.m_InitializeOnStartup);
    EXPECT_EQ(s->m_ZazavAdsSettings.m_IosGameId, "kept");
}

TEST_F(ConnectSettingsTest, ResetKeepsTheAddresses)
{
    ZazavConnectSettings* s = NewTestObject<ZazavConnectSettings>();
    s->m_Enabled = s->m_TestMode = true;
    s->m_TestEventUrl = "ev";
    s->m_CrashReportingSettings.m_Enabled = true;
    s->m_CrashReportingSettings.m_EventUrl = "crash";
    s->m_ZazavAnalyticsSettings.m_InitializeOnStartup = false;
    s->m_ZazavAnalyticsSettings.m_TestConfigUrl = "cfg";
    s->m_ZazavAdsSettings.m_EnabledPlatforms = 1;
    s->m_ZazavAdsSettings.m_IosGameId = "g";
    // Switches, platform bits and the game id go back to their construction values, while event
    // and configuration addresses stay. The game id is text as well, but it is no address and is
    // emptied.
    s->Reset();
    EXPECT_FALSE(s->m_Enabled);
    EXPECT_FALSE(s->m_TestMode);
    EXPECT_EQ(s->m_TestEventUrl, "ev");
    EXPECT_FALSE(s->m_CrashReportingSettings.m_Enabled);
    EXPECT_EQ(s->m_CrashReportingSettings.m_EventUrl, "crash");
    EXPECT_TRUE(s->m_ZazavAnalyticsSettings.m_InitializeOnStartup);
    EXPECT_EQ(s->m_ZazavAnalyticsSettings.m_TestConfigUrl, "cfg");
    EXPECT_EQ(s->m_ZazavAdsSettings.m_EnabledPlatforms, 0xFFFFFFFFu);
    EXPECT_EQ(s->m_ZazavAdsSettings.m_IosGameId, "");
}

TEST(CrashReportPayload, JsonMembersInOrderAndEscaped)
{
    CrashReportPayload p("proj", "say \"hi\"\n\x01", "at A()\tB");
    p.version = "1.0";
    p.counter = 3;
    // The whole text is compared, so member order matters too. Details that were not filled in are
    // written as empty strings, not left out.
    EXPECT_EQ(p.ToJson(), "{\"project_id\":\"proj\",\"message\":\"say \\\"hi\\\"\\n\\u0001\",\"stack_trace\":\"at "
                          "A()\\tB\",\"version\":\"1.0\",\"os\":\"\",\"cpu\":\"\",\"gfx\":\"\",\"counter\":3}");
    // A new report counts as one occurrence.
    EXPECT_EQ(CrashReportPayload("p", "m", "s").counter, 1u);
}

TEST(CrashReportPayload, LimitsAndFingerprint)
{
    const struct
    {
        // Lengths in bytes. The message keeps at most 255 and the stack trace at most 65535, so
        // 256 and 65536 each lose one byte.
        size_t message, stack, keptMessage, keptStack;
    } cases[] = {{255, 65535, 255, 65535}, {256, 65536, 255, 65535}, {300, 0, 255, 0}, {0, 70000, 0, 65535}};
    for (const auto& c : cases)
    {
        CrashReportPayload p("p", std::string(c.message, 'm'), std::string(c.stack, 's'));
        EXPECT_EQ(p.message.size(), c.keptMessage) << c.message;
        EXPECT_EQ(p.stackTrace.size(), c.keptStack) << c.stack;
    }
    // A two-byte character across byte 255 goes whole or not at all.
    const std::string split = std::string(254, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(CrashReportPayload("p", split, "").message, std::string(254, 'a'));
    // One letter fewer, and the character ends exactly at byte 255, so it stays.
    const std::string fits = std::string(253, 'a') + "\xC3\xA9" + "tail";
    EXPECT_EQ(CrashReportPayload("p", fits, "").message, std::string(253, 'a') + "\xC3\xA9");

    // Messages that differ only after byte 255 are cut to the same text and share a fingerprint.
    const std::string base(255, 'x');
    EXPECT_EQ(CrashReportPayload::Fingerprint(base + "one", "stack"), CrashReportPayload::Fingerprint(base + "two", "stack"));
    EXPECT_FALSE(CrashReportPayload::Fingerprint("a", "stack") == CrashReportPayload::Fingerprint("b", "stack"));
    // The fingerprint looks at just the first 4096 bytes of the stack trace, far fewer than the
    // report keeps, so traces that differ only deeper down count as the same crash.
    const std::string deep(4096, 's');
    EXPECT_EQ(CrashReportPayload::Fingerprint("m", deep + "1"), CrashReportPayload::Fingerprint("m", deep + "2"));
    EXPECT_FALSE(CrashReportPayload::Fingerprint("m", "s1") == CrashReportPayload::Fingerprint("m", "s2"));
}

TEST(ReadOldAnalyticsUserId, PathsAndPattern)
{
    ScratchFolder scratch("oldid");
    SetSandboxRoot(scratch.Path().c_str());
    // Read through the engine's file system, as the player has it.
    CreateFileSystem();
    std::string docs;
    ASSERT_TRUE(GetDocumentsFolder(docs));
    // No player settings: the project part is empty.
    const std::string a = docs + "/Zazav//Analytics", b = docs + "/Zazav//Cloud/Analytics";
    // With neither file there, the lookup gives an empty id.
    EXPECT_EQ(ReadOldAnalyticsUserId(), "");
    std::filesystem::create_directories(b);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // lookup.
    std::ofstream(b + "/values") << "{\"userid\":\"from-b\"}";
    EXPECT_EQ(ReadOldAnalyticsUserId(), "from-b") << "only the second path exists";
    // The id is the text between "userid":" and the next quote. Without a closing quote there is
    // no id, and a space after the colon already stops the match, so this is a plain text search
    // and not JSON parsing.
    const struct
    {
        const char* text;
        const char* id;
    } cases[] = {
        {"{\"x\":1,\"userid\":\"abc\",\"y\":\"z\"}", "abc"},
        {"{\"userid\":\"abc", ""},
        {"{\"userid\":\"", ""},
        {"{\"userid\": \"abc\"}", ""},
        {"", ""},
    };
    // The second file still holds "from-b" during these cases. The empty results therefore also
    // show that once the first file exists it decides alone, even if it has no id in it.
    std::filesystem::create_directories(a);
    for (const auto& c : cases)
    {
        std::ofstream(a + "/values", std::ios::trunc) << c.text;
        EXPECT_EQ(ReadOldAnalyticsUserId(), c.id) << c.text;
    }
    DestroyFileSystem();
    SetSandboxRoot(nullptr);
}

namespace
{
// The fake clocks are plain functions, so their times live in globals that the tests move by hand:
// wall time in milliseconds, monotonic time in nanoseconds.
uint64_t g_NowMs = 0;
uint64_t g_NowNs = 0;
uint64_t FakeWall()
{
    return g_NowMs;
}
uint64_t FakeMonotonic()
{
    return g_NowNs;
}

struct SessionEvent
{
    int32_t state;
    uint64_t id, elapsed;
};
// Filled by the registered callback. It outlives a single test, which is why SetUp clears it.
std::vector<SessionEvent> g_Events;
void RecordSession(int32_t state, uint64_t id, uint64_t elapsed)
{
    g_Events.push_back({state, id, elapsed});
}

// Each test gets its own scratch folder as sandbox, fake clocks and an empty event list. The
// preferences are reloaded after each change of the root, since values already in memory would
// otherwise belong to the previous folder.
class SessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetSandboxRoot(m_Scratch.Path().c_str());
        UserDefaultsReload();
        g_NowMs = 1700000000000ull;
        g_NowNs = 12345;
        ZazavConnectService::SetClocks(&FakeWall, &FakeMonotonic);
        GetSessionStateCallbacks().Register(&RecordSession);
        g_Events.clear();
    }
    void TearDown() override
    {
        // The callback list is shared by the whole process, so the recorder has to be taken out
        // again before other tests run.
        GetSessionStateCallbacks().Unregister(&RecordSession);
        ZazavConnectService::SetClocks(nullptr, nullptr);
        SetSandboxRoot(nullptr);
        UserDefaultsReload();
    }
    ScratchFolder m_Scratch{"session"};
};
} // namespace

TEST_F(SessionTest, PausesBeforeTheFirstSceneAreIgnoredAndSessionsStart)
{
    ZazavConnectService s;
    // With no session yet, pausing and resuming neither change the state nor notify anyone.
    s.ChangeSessionState(kSessionPaused);
    s.ChangeSessionState(kSessionResumed);
    s.ChangeSessionState(kSessionNone);
    EXPECT_EQ(s.GetSessionState(), kSessionNone);
    EXPECT_TRUE(g_Events.empty());
    s.ChangeSessionState(kSessionStarted);
    ASSERT_EQ(g_Events.size(), 1u);
    // Zero would mean no id, and a clear top bit lets the id fit a signed 64-bit number.
    EXPECT_NE(s.GetSessionId(), 0u);
    EXPECT_EQ(s.GetSessionId() >> 63, 0u);
    // The id is stored as decimal text at the start already, so it is there even if the session
    // never pauses.
    EXPECT_EQ(UserDefaultsGetString(kSessionIdKey, ""), std::to_string(s.GetSessionId()));
    s.ChangeSessionState(kSessionStarted);
    EXPECT_EQ(g_Events.size(), 1u) << "the same state again does nothing";
    g_NowMs += 2500;
    // Pausing adds the 2500 ms in the foreground to the elapsed time, and stores the sum together
    // with the wall time at which the application left.
    s.ChangeSessionState(kSessionPaused);
    EXPECT_EQ(s.GetElapsedTimeMs(), 2500u);
    EXPECT_EQ(UserDefaultsGetString(kSessionElapsedTimeKey, ""), "2500");
    EXPECT_EQ(UserDefaultsGetString(kSessionBackgroundTimeKey, ""), std::to_string(g_NowMs));
    ASSERT_EQ(g_Events.size(), 2u);
    EXPECT_EQ(g_Events[1].state, kSessionPaused);
    // The callback gets the elapsed time with the stretch that just ended already counted.
    EXPECT_EQ(g_Events[1].elapsed, 2500u);
}

TEST_F(SessionTest, BackgroundLimitAndRestarts)
{
    // Tries both sides of the limit: exactly the limit away, then one millisecond more.
    for (uint64_t away : {kSessionResumeLimitMs, kSessionResumeLimitMs + 1})
    {
        ZazavConnectService s;
        s.ChangeSessionState(kSessionStarted);
        const uint64_t first = s.GetSessionId();
        g_NowMs += 1000;
        s.ChangeSessionState(kSessionPaused);
        g_NowMs += away;
        g_NowNs += 977; // another id if one is made
        s.ChangeSessionState(kSessionResumed);
        if (away == kSessionResumeLimitMs)
        {
            EXPECT_EQ(s.GetSessionId(), first) << "exactly the limit keeps the session";
            // The time away is not counted: only the 1000 ms before the pause remain.
            EXPECT_EQ(s.GetElapsedTimeMs(), 1000u);
        }
        else
        {
            EXPECT_NE(s.GetSessionId(), first) << "one millisecond more starts one";
            EXPECT_EQ(s.GetElapsedTimeMs(), 0u);
        }
        // Without this the service of the next pass would find the stored id and could continue
        // this session instead of starting its own.
        UserDefaultsRemove(kSessionIdKey);
    }

    // A restart picks the stored session up; one whose elapsed time is 0
    // (it never left the foreground) starts a new one.
    uint64_t kept = 0;
    {
        ZazavConnectService run1;
        run1.ChangeSessionState(kSessionStarted);
        g_NowMs += 700;
        // Ending the session stores its 700 ms but leaves the id readable and in the preferences,
        // which is what the next run relies on.
        run1.ChangeSessionState(kSessionNone);
        kept = run1.GetSessionId();
    }
    g_NowMs += 5000;
    // Moves the clock so that a newly made id would differ from the kept one; equal ids then mean
    // the session was really picked up.
    g_NowNs += 31;
    {
        ZazavConnectService run2;
        run2.ChangeSessionState(kSessionStarted);
        EXPECT_EQ(run2.GetSessionId(), kept);
        // The elapsed time goes on from the stored 700, without the 5000 ms between the runs.
        EXPECT_EQ(run2.GetElapsedTimeMs(), 700u);
    }
    // The id stays stored, so the zero alone is what makes the next run start a new session.
    UserDefaultsSetString(kSessionElapsedTimeKey, "0");
    {
        ZazavConnectService run3;
        run3.ChangeSessionState(kSessionStarted);
        EXPECT_NE(run3.GetSessionId(), kept);
    }
    UserDefaultsSetString(kSessionIdKey, "garbage");
    // Not zero, so the new session below comes from the unreadable id and not from the elapsed
    // time.
    UserDefaultsSetString(kSessionElapsedTimeKey, "12");
    {
        ZazavConnectService run4;
        run4.ChangeSessionState(kSessionStarted);
        EXPECT_NE(run4.GetSessionId(), 0u) << "a stored text that is no number starts a session";
    }
}

TEST_F(SessionTest, EngineNotificationsDriveTheState)
{
    // Nothing calls the service directly in this test; its state changes only through the global
    // callbacks invoked below.
    ZazavConnectService s;
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    AwakeQueue awake;
    AwakeQueue* queue = &awake;
    // The first scene's unload arrives while the state is still 0; the
    // player loads that scene as a single load, which starts the session.
    callbacks.beforeAwakeOfLoadedScene.Invoke(1, *queue, 0);
    callbacks.afterAwakeOfLoadedScene.Invoke(1, *queue, 0);
    EXPECT_EQ(s.GetSessionState(), kSessionStarted);
    callbacks.playerQuit.Invoke();
    // The last argument is the load mode. After the quit the state is none, and from there mode 1
    // leaves it alone while mode 2 starts a session.
    callbacks.afterAwakeOfLoadedScene.Invoke(1, *queue, 1);
    EXPECT_EQ(s.GetSessionState(), kSessionNone) << "an additive load starts nothing";
    callbacks.afterAwakeOfLoadedScene.Invoke(1, *queue, 2);
    EXPECT_EQ(s.GetSessionState(), kSessionStarted);
    callbacks.playerPaused.Invoke(true);
    EXPECT_EQ(s.GetSessionState(), kSessionPaused);
    callbacks.playerPaused.Invoke(false);
    EXPECT_EQ(s.GetSessionState(), kSessionResumed);
    // A single load ends the session; its scene-loaded call starts none.
    callbacks.beforeAwakeOfLoadedScene.Invoke(2, *queue, 0);
    // Unlike at the first scene, a session was running when the unload came. The unload ends it,
    // and the mode 0 call after it leaves the state at none.
    callbacks.afterAwakeOfLoadedScene.Invoke(2, *queue, 0);
    EXPECT_EQ(s.GetSessionState(), kSessionNone);
    // Mode 4 starts a session from none, just as mode 2 did.
    callbacks.afterAwakeOfLoadedScene.Invoke(3, *queue, 4);
    EXPECT_EQ(s.GetSessionState(), kSessionStarted);
    callbacks.playerQuit.Invoke();
    EXPECT_EQ(s.GetSessionState(), kSessionNone);
}

TEST(GenerateSessionId, TopBitIsClearAndLowWordRepeats)
{
    // The ends of the 32-bit range, the top bit alone and an ordinary number.
    for (uint32_t n : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 123456789u})
    {
        const uint64_t id = GenerateSessionIdFrom(n);
        EXPECT_EQ(id >> 63, 0u) << n;
        // The upper half of an id repeats the lower half with its top bit cleared, which is also
        // why bit 63 is never set here.
        EXPECT_EQ(uint32_t(id >> 32), uint32_t(id) & 0x7FFFFFFFu) << n;
    }
    // The published steps for n = 0: c = 1900727103, t = 0.
    const uint32_t c = 1900727103u;
    // c >> 19 is 3625, which makes r 1900725526. That is below 2^31, so the mask changes nothing
    // and both halves of this id are the same number.
    const uint32_t r = c ^ (c >> 19);
    EXPECT_EQ(GenerateSessionIdFrom(0), (uint64_t(r & 0x7FFFFFFFu) << 32) | r);
}
