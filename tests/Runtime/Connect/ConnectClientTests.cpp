// The online-services client: its state table and session reactions on a
// client without a handler (its events then wait where a test can read
// them), the configuration read on a worker and applied at the main
// thread's drain, the bounded waiting list, and two runs against the run's
// online server over one sandbox.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Classes/Zazav/WWWConnection.h"
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/Connect/JsonObjectReader.h"
#include "Runtime/Connect/MainThreadCallbackQueue.h"
#include "Runtime/Connect/ZazavConnectClient.h"
#include "Runtime/Connect/ZazavConnectService.h"
#include "Runtime/Connect/ZazavConnectSettings.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/iOSPlatform/iPhoneWWW.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/support/LogCapture.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/scratch/ScratchFolder.h"

using namespace ZazavEngine::Connect;

namespace
{
// A client whose handler the test chooses (none by default).
class TestClient : public BaseZazavConnectClient
{
public:
    TestClient() { SetPersistentValues(&values); }
    ~TestClient() override { StopClient(); }
    Handler* CreateCloudServiceHandler() override { return handler; }

    Handler* handler = nullptr;
    PersistentValues values;
};

// The "type" of each waiting event line.
std::vector<std::string> PendingTypes(BaseZazavConnectClient& client)
{
    std::vector<std::string> types;
    for (const std::string& text : client.GetPendingEventTexts())
    {
        JsonObjectReader reader(text);
        std::string type;
        reader.Transfer(type, "type");
        types.push_back(type);
    }
    return types;
}

// Reads a configuration on another thread, as the handler's worker does.
void ReadOnWorker(BaseZazavConnectClient& client, const std::string& text, bool ok = true)
{
    std::thread worker([&] { client.OnFileRead(kConfigFileName, text, ok); });
    worker.join();
}

class ConnectClient : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        SetSandboxRoot(sandbox.Path().c_str());
    }
    void TearDown() override
    {
        DrainMainThreadCallbackQueue();
        SetSandboxRoot(nullptr);
        DestroyFileSystem();
    }
    ScratchFolder sandbox{"zz-connect-client"};
};
} // namespace

TEST_F(ConnectClient, ARunningRequestGoesThroughConfiguringAndResumesFollowTheSession)
{
    TestClient client;
    EXPECT_FALSE(client.RequestStateChange(kClientRunning)) << "none takes only initialized";
    EXPECT_TRUE(client.StartClient("", "loc-1", 0));
    EXPECT_EQ(client.GetState(), kClientInitialized);
    EXPECT_EQ(client.GetAppId(), "local.loc-1");
    const CommonHeader& header = client.GetCommonHeader();
    EXPECT_EQ(header.appid, "local.loc-1");
    EXPECT_EQ(header.sdkVersion, "u5.5.1p4");
    EXPECT_EQ(header.platform, "iPhonePlayer");
    EXPECT_EQ(header.platformid, 8u);
    EXPECT_EQ(header.localProjectId, "loc-1");
    EXPECT_FALSE(client.RequestStateChange(kClientPaused));
    EXPECT_FALSE(client.RequestStateChange(kClientInitialized)) << "the current state";

    client.OnSessionStateChanged(kSessionStarted, 7, 0);
    EXPECT_EQ(client.GetState(), kClientConfiguring);
    client.ApplyConfig();
    EXPECT_EQ(client.GetState(), kClientRunning);
    EXPECT_EQ(client.GetProtocolVersion(), 0) << "the default -1 keeps 0";
    EXPECT_EQ(client.GetCommonHeader().sessionid, 7u);

    // A pause sends appRunning; below a second of session nothing.
    client.OnSessionStateChanged(kSessionPaused, 7, 999);
    EXPECT_EQ(client.GetState(), kClientPaused);
    EXPECT_EQ(client.GetPendingEventCount(), 0u);
    client.OnSessionStateChanged(kSessionResumed, 7, 999);
    EXPECT_EQ(client.GetState(), kClientRunning) << "same session, configuration applied";
    client.OnSessionStateChanged(kSessionPaused, 7, 2500);
    ASSERT_EQ(PendingTypes(client), (std::vector<std::string>{"appRunning"}));
    JsonObjectReader running(client.GetPendingEventTexts()[0]);
    uint32_t duration = 0;
    running.Transfer(duration, "duration");
    EXPECT_EQ(duration, 2u);
    EXPECT_TRUE(running.HasMember("local_time_offset"));

    // A new session after the pause configures again.
    client.OnSessionStateChanged(kSessionResumed, 8, 0);
    EXPECT_EQ(client.GetState(), kClientConfiguring);
    EXPECT_FALSE(client.IsConfigApplied());

    // No handler: nothing to stop.
    EXPECT_FALSE(client.StopClient());
}

TEST_F(ConnectClient, DisabledWhileConfiguringPausesDropsTheWaitingEventsAndStillTriesAppRunning)
{
    for (const uint64_t elapsed : {uint64_t(999), uint64_t(4200)})
    {
        TestClient client;
        client.StartClient("cloud-1", "loc-1", 0);
        EXPECT_EQ(client.GetAppId(), "cloud-1");
        client.OnSessionStateChanged(kSessionStarted, 7, elapsed);
        ASSERT_EQ(client.GetState(), kClientConfiguring);
        AppStartEvent early;
        client.QueueEvent(early, BaseZazavConnectClient::kServiceName, 0, false);
        ASSERT_EQ(client.GetPendingEventCount(), 1u);

        client.GetConfigListenerRegistry().DispatchConfigSections(
            R"({"connect":{"enabled":false,"protocol_version":-1}})");
        client.ApplyConfig();
        EXPECT_EQ(client.GetState(), kClientPaused) << elapsed;
        EXPECT_EQ(client.GetProtocolVersion(), 0);
        EXPECT_EQ(PendingTypes(client),
                  elapsed < 1000 ? std::vector<std::string>{} : std::vector<std::string>{"appRunning"})
            << "the early event is dropped; appRunning is tried on entering paused";
    }
}

TEST_F(ConnectClient, WaitingEventsAreBoundedByTheQueueLimitOldestDroppedWithOneWarning)
{
    TestClient client;
    client.StartClient("", "loc-1", 0);
    client.GetConfigListenerRegistry().DispatchConfigSections(
        R"({"connect":{"session":{"grouping":{"max_num_in_queue":"3"}}}})");
    LogCapture log;
    for (uint32_t i = 1; i <= 5; ++i)
    {
        AppRunningEvent event(i, 0, 0, 0);
        EXPECT_TRUE(client.QueueEvent(event, BaseZazavConnectClient::kServiceName, 0, false));
    }
    std::vector<uint32_t> kept;
    for (const std::string& text : client.GetPendingEventTexts())
    {
        JsonObjectReader reader(text);
        uint32_t duration = 0;
        reader.Transfer(duration, "duration");
        kept.push_back(duration);
    }
    EXPECT_EQ(kept, (std::vector<uint32_t>{3, 4, 5}));
    size_t warnings = 0;
    for (const LogCapture::Entry& e : log.Entries())
        warnings += e.message.find("dropping the oldest") != std::string::npos ? 1 : 0;
    EXPECT_EQ(warnings, 1u);
}

TEST_F(ConnectClient, AConfigurationReadOnTheWorkerReachesItsListenersOnlyAtTheMainThreadsDrain)
{
    ZazavConnectClient client; // no cloud services manager: no handler
    client.StartClient("", "loc-1", 0);
    client.RequestStateChange(kClientRunning);
    ASSERT_EQ(client.GetState(), kClientConfiguring);
    const std::string text =
        R"({"connect":{"protocol_version":2,"session":{"grouping":{"max_num_in_group":5}}},"prefs":{"k":1,"s":"v"}})";

    ReadOnWorker(client, text);
    EXPECT_EQ(client.GetConnectConfig().session.grouping.maxNumInGroup, 30u) << "not before the drain";
    EXPECT_EQ(client.GetRemoteSettings().Count(), 0u);
    DrainMainThreadCallbackQueue();
    EXPECT_EQ(client.GetConnectConfig().session.grouping.maxNumInGroup, 5u);
    EXPECT_EQ(client.GetRemoteSettings().Count(), 2u);
    EXPECT_EQ(client.GetState(), kClientConfiguring) << "the first read is followed by a download";

    ReadOnWorker(client, text);
    EXPECT_EQ(client.GetState(), kClientConfiguring);
    DrainMainThreadCallbackQueue();
    EXPECT_EQ(client.GetState(), kClientRunning);
    EXPECT_EQ(client.GetProtocolVersion(), 2);
    DrainMainThreadCallbackQueue(); // the scripts' update: none are loaded
}

TEST_F(ConnectClient, BadConfigurationTextsKeepThePreviousConfiguration)
{
    ZazavConnectClient client;
    client.StartClient("", "loc-1", 0);
    client.RequestStateChange(kClientRunning);
    const std::string good = R"({"connect":{"session":{"grouping":{"max_num_in_group":5}}},"prefs":{"k":1}})";
    ReadOnWorker(client, good);
    DrainMainThreadCallbackQueue();
    ReadOnWorker(client, good);
    DrainMainThreadCallbackQueue();
    ASSERT_EQ(client.GetState(), kClientRunning);
    ASSERT_EQ(client.GetConnectConfig().session.grouping.maxNumInGroup, 5u);

    const std::string huge = "{\"connect\":{\"padding\":\"" + std::string(10u << 20, 'x') + "\"}}";
    struct Case
    {
        std::string text;
        bool ok;
        bool parseError;
    };
    const Case cases[] = {
        {R"({"connect":{"session":{"grouping":{"max_num_in_gr)", true, true},
        {"not json at all", true, true},
        {"", true, true},
        {huge, true, true},
        {R"({"connect":{"session":[1,2],"app_running_event_timeout_in_sec":{}},"prefs":[1]})", true, false},
        {R"({"connect":{"session":{"grouping":{"max_num_in_group":9}}}})", false, false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        client.RequestStateChange(kClientPaused);
        ASSERT_TRUE(client.RequestStateChange(kClientConfiguring)); // downloads, then reads again
        ReadOnWorker(client, c.text, c.ok);
        DrainMainThreadCallbackQueue();
        const std::string shown = c.text.substr(0, 40);
        EXPECT_EQ(client.GetConnectConfig().session.grouping.maxNumInGroup, 5u) << shown;
        EXPECT_EQ(client.GetRemoteSettings().Count(), 1u) << shown;
        EXPECT_EQ(log.Contains("JSON parse error: "), c.parseError) << shown;
        EXPECT_EQ(client.GetState(), kClientRunning) << "applied on the values as they stand: " << shown;
    }
    EXPECT_EQ(client.GetConnectConfig().appRunningEventTimeoutInSec, 0u) << "an object where a number belongs";
}

TEST_F(ConnectClient, TheSessionStartsTheClientOnlyWithEnabledSettingsAndOutsideBatchModeUnlessTesting)
{
    BeginTestObjectWorld();
    GameManager::RegisterClass();
    ZazavConnectSettings::RegisterClass();
    FinishTestObjectWorld();
    struct Case
    {
        bool settings;
        bool enabled;
        bool testMode;
        bool batch;
        int32_t state;
    };
    const Case cases[] = {
        {false, false, false, false, kClientNone},
        {true, false, true, false, kClientNone},
        {true, true, false, true, kClientNone},
        {true, true, true, true, kClientConfiguring},
        {true, true, false, false, kClientConfiguring},
    };
    for (const Case& c : cases)
    {
        ZazavConnectSettings* settings = nullptr;
        if (c.settings)
        {
            settings = NewTestObject<ZazavConnectSettings>();
            settings->m_Enabled = c.enabled;
            settings->m_TestMode = c.testMode;
            settings->m_TestConfigUrl = "http://127.0.0.1:1/cfg";
            settings->m_TestEventUrl = "http://127.0.0.1:1/v1/events";
            SetManagerInSlot(kManagerZazavConnectSettings, settings);
        }
        const char* batchArgs[] = {"zazav", "-batchmode"};
        ParseStartupArguments(c.batch ? 2 : 1, batchArgs);
        {
            TestClient client;
            client.OnSessionStateChanged(kSessionStarted, 11, 0);
            EXPECT_EQ(client.GetState(), c.state) << c.settings << c.enabled << c.testMode << c.batch;
            const bool overridden = c.enabled && c.testMode;
            EXPECT_EQ(client.GetConfigUrlOverride(), overridden ? "http://127.0.0.1:1/cfg" : "");
            EXPECT_EQ(client.GetEventUrlOverride(), overridden ? "http://127.0.0.1:1/v1/events" : "");
        }
        ParseStartupArguments(1, batchArgs);
        SetManagerInSlot(kManagerZazavConnectSettings, nullptr);
        if (settings != nullptr)
            DestroyAllTestObjects();
    }
    EndTestObjectWorld();
}

TEST(ConnectClientHelpers, TheAppInfoHashIsKeptWhileTheValuesOrTheHashStayTheSame)
{
    AppInfoSnapshot snapshot;
    DeviceInfoEvent event;
    event.osVersion = "os 1";
    event.appVersion = "1.0";
    event.engineVersion = "5.5.1p4";
    event.ComputeHash();
    // A new run: the snapshot is empty, but the stored hash is the event's.
    EXPECT_EQ(UpdateAppInfoHash(snapshot, event, event.deviceInfoHash), event.deviceInfoHash);
    EXPECT_TRUE(event.model.empty()) << "no details collected";
    EXPECT_EQ(snapshot.osVersion, "os 1");

    DeviceInfoEvent changed;
    changed.osVersion = "os 2";
    changed.appVersion = "1.0";
    changed.engineVersion = "5.5.1p4";
    changed.ComputeHash();
    const uint32_t stored = event.deviceInfoHash;
    EXPECT_EQ(UpdateAppInfoHash(snapshot, changed, stored), changed.deviceInfoHash);
    EXPECT_NE(changed.deviceInfoHash, stored);
    EXPECT_EQ(changed.platformId, 8u) << "details collected";
    // The same values again within the run keep whatever is stored.
    EXPECT_EQ(UpdateAppInfoHash(snapshot, changed, 1234u), 1234u);
}

TEST(ConnectClientHelpers, TheLocalTimeOffsetIsNegativeEastOfUtc)
{
    const char* old = getenv("TZ");
    const std::string saved = old != nullptr ? old : "";
    const time_t winter = 1700000000; // November 2023
    for (const auto& [zone, offset] : {std::pair<const char*, int32_t>{"UTC0", 0}, {"CET-1", -3600000},
                                      {"EST5", 5 * 3600000}})
    {
        setenv("TZ", zone, 1);
        tzset();
        EXPECT_EQ(LocalTimeOffsetMs(winter), offset) << zone;
    }
    if (old != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// ---- against the run's online server ----

namespace
{
struct Request
{
    std::string path;
    std::string ifNoneMatch;
    std::string platform, platformId, sdkVersion;
    std::vector<std::string> eventNames;
};

// Event names of a batch body: each "type" less its prefix and ".vN".
std::vector<std::string> EventNames(const std::string& body)
{
    std::vector<std::string> names;
    const std::string key = "\"type\":\"";
    for (size_t at = body.find(key); at != std::string::npos; at = body.find(key, at + 1))
    {
        const size_t start = at + key.size();
        std::string type = body.substr(start, body.find('"', start) - start);
        const size_t v = type.rfind(".v");
        if (v != std::string::npos)
            type.resize(v);
        names.push_back(type.substr(type.rfind('.') + 1));
    }
    return names;
}

std::vector<Request> ReadRecord(const std::string& path)
{
    std::vector<Request> requests;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        JsonObjectReader reader(line);
        Request r;
        std::string body;
        reader.Transfer(r.path, "path");
        reader.Transfer(body, "body");
        reader.TransferObject("headers", nullptr, [&r](JsonObjectReader& h) {
            h.Transfer(r.ifNoneMatch, "If-None-Match");
            h.Transfer(r.platform, "platform");
            h.Transfer(r.platformId, "platformid");
            h.Transfer(r.sdkVersion, "sdk_ver");
        });
        if (r.path == "/v1/events")
            r.eventNames = EventNames(body);
        requests.push_back(r);
    }
    return requests;
}

class ConnectClientOnline : public ConnectClient
{
protected:
    void SetUp() override
    {
        ConnectClient::SetUp();
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        InstallWWWConnectionFunctionTable();
        InstallWWWPlatformFunctionsIPhone();
        BeginTestObjectWorld();
        GameManager::RegisterClass();
        CloudWebServicesManager::RegisterClass();
        FinishTestObjectWorld();
        record = files.File("record.jsonl");
        server = std::make_unique<LocalHttpServer>(files.Path(), false, ZZ_ONLINE_SERVER, true);
        ASSERT_TRUE(server->IsRunning()) << "python3 could not start the online server";
    }
    void TearDown() override
    {
        server.reset();
        DestroyAllTestObjects();
        EndTestObjectWorld();
        ConnectClient::TearDown();
    }
    // One run of the program: a fresh manager (the handler's archive stays
    // in the sandbox), a started session, frames until `done`, then the
    // session's end after `elapsedMs`.
    // `then`, when given, runs once `done` holds; the run goes on until
    // `thenDone` holds as well.
    bool Run(uint64_t elapsedAtStart, uint64_t elapsedAtEnd, const std::function<bool()>& done,
             const std::function<void(ZazavConnectClient&)>& then = nullptr,
             const std::function<bool()>& thenDone = nullptr)
    {
        CloudWebServicesManager* manager = NewTestObject<CloudWebServicesManager>();
        SetManagerInSlot(kManagerCloudWebServicesManager, manager);
        bool reached = false;
        {
            ZazavConnectClient client;
            client.SetUrlOverrides(server->URL(""), server->URL("/v1/events"));
            client.StartClient("cloud-1", "loc-1", 0);
            client.OnSessionStateChanged(kSessionStarted, 42, elapsedAtStart);
            reached = FramesUntil([&] {
                lastState = client.GetState();
                // Idle: every answer handled, so nothing sent goes again.
                return lastState == kClientRunning && done() && client.GetHandler() != nullptr &&
                       client.GetHandler()->GetDispatcher().IsIdle();
            });
            if (reached && then)
            {
                then(client);
                reached = FramesUntil([&] {
                    lastState = client.GetState();
                    return lastState == kClientRunning && thenDone() &&
                           client.GetHandler()->GetDispatcher().IsIdle();
                });
            }
            etag = client.GetPersistentValues().configEtag;
            client.OnSessionStateChanged(kSessionNone, 42, elapsedAtEnd);
            EXPECT_EQ(client.GetState(), kClientStopped);
        }
        SetManagerInSlot(kManagerCloudWebServicesManager, nullptr);
        DestroyAllTestObjects();
        return reached;
    }
    bool FramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            DrainMainThreadCallbackQueue();
            PlayerLoopHooks[8]();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    std::vector<std::string> Names(size_t from)
    {
        std::vector<std::string> names;
        const std::vector<Request> requests = ReadRecord(record);
        for (size_t i = from; i < requests.size(); ++i)
            names.insert(names.end(), requests[i].eventNames.begin(), requests[i].eventNames.end());
        return names;
    }
    // For failure messages.
    std::string RecordText() const
    {
        std::ifstream in(record);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return "state " + std::to_string(lastState) + ", record:\n" + text;
    }
    static bool Has(const std::vector<std::string>& names, const char* name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    ScratchFolder files{"zz-connect-online"};
    std::string record;
    std::string etag;
    int32_t lastState = 0;
    std::unique_ptr<LocalHttpServer> server;
};
} // namespace

TEST_F(ConnectClientOnline, TheFirstRunInstallsTheSecondRevalidatesAndCarriesTheFirstRunsEnd)
{
    // A pause sends appRunning; the resume of the same session starts none.
    ASSERT_TRUE(Run(
        0, 3000,
        [&] {
            const std::vector<std::string> n = Names(0);
            return Has(n, "appStart") && Has(n, "appInstall") && Has(n, "deviceInfo");
        },
        [](ZazavConnectClient& client) {
            client.OnSessionStateChanged(kSessionPaused, 42, 1500);
            EXPECT_EQ(client.GetState(), kClientPaused);
            client.OnSessionStateChanged(kSessionResumed, 42, 1500);
            EXPECT_EQ(client.GetState(), kClientRunning) << "same session, configuration applied";
        },
        [&] { return Has(Names(0), "appRunning"); }))
        << RecordText();
    const std::vector<Request> first = ReadRecord(record);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first[0].path, "/cloud-1.json");
    EXPECT_EQ(first[0].ifNoneMatch, "") << "no ETag stored yet";
    EXPECT_EQ(first[0].platform, "iPhonePlayer");
    EXPECT_EQ(first[0].platformId, "8");
    EXPECT_EQ(first[0].sdkVersion, "u5.5.1p4");
    EXPECT_EQ(etag, "\"config-1\"");
    const std::vector<std::string> firstNames = Names(0);
    ASSERT_GE(firstNames.size(), 3u);
    EXPECT_EQ(firstNames, (std::vector<std::string>{"appStart", "appInstall", "deviceInfo", "appRunning"}));

    const size_t from = first.size();
    ASSERT_TRUE(Run(3000, 6000, [&] {
        const std::vector<std::string> n = Names(0);
        return Has(n, "appRunning") && Has(n, "appStop") && Has(Names(from), "appStart");
    })) << RecordText();
    const std::vector<Request> all = ReadRecord(record);
    ASSERT_GT(all.size(), from);
    EXPECT_EQ(all[from].path, "/cloud-1.json");
    EXPECT_EQ(all[from].ifNoneMatch, "\"config-1\"");
    const std::vector<std::string> names = Names(0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "appInstall"), 1) << "installed once";
    EXPECT_EQ(std::count(names.begin(), names.end(), "appStart"), 2) << "one a run";
    EXPECT_EQ(std::count(names.begin(), names.end(), "deviceInfo"), 1) << "the device did not change" << RecordText();
}
