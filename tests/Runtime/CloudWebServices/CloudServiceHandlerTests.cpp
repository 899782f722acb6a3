// The cloud web services manager and its service handlers: kinds, folders,
// the update list and reference counts, downloads with their ETag check, the
// service's files, and a whole session against the run's online server.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Classes/Zazav/WWWConnection.h"
#include "Runtime/CloudWebServices/CloudServiceHandler.h"
#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/Files/DataFolders.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/iOSPlatform/iPhoneWWW.h"
#include "platform/ios/SandboxFolders.h"
#include "tests/support/http/LocalHttpServer.h"
#include "tests/support/objects/TestObjectWorld.h"
#include "tests/support/scratch/ScratchFolder.h"

using namespace ZazavEngine::CloudWebService;

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Notes each callback as one line of text, so a test can compare the name, the outcome and the
// order together. Reads arrive while the test thread merely waits and runs no frames, so they come
// from another thread and need the lock. Downloads are looked at between frames.
struct Listener : ICloudServiceHandlerListener
{
    void OnDownloadFinished(const std::string& name, const std::string& etag, bool changed, int32_t status) override
    {
        downloads.push_back(name + " " + etag + " " + (changed ? "changed" : "same") + " " + std::to_string(status));
    }
    void OnFileRead(const std::string& name, const std::string& contents, bool ok) override
    {
        std::lock_guard<std::mutex> guard(lock);
        // A failed read passes empty contents, which leaves two spaces in a row, as in
        // "missing.json  failed".
        reads.push_back(name + " " + contents + " " + (ok ? "ok" : "failed"));
    }
    std::vector<std::string> downloads;
    std::mutex lock;
    std::vector<std::string> reads;
};

// Fixture with one CloudWebServicesManager in its manager slot and a scratch folder as the
// sandbox, so the handlers' files land in a place that goes away with the test. Frame runs the
// manager's part of the player loop by hand.
class CloudServices : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        // Set before the manager and its handlers exist, since the service folders are built under
        // the persistent data folder of this sandbox.
        SetSandboxRoot(sandbox.Path().c_str());
        if (GetJobQueue() == nullptr)
            CreateJobQueue();
        BeginTestObjectWorld();
        GameManager::RegisterClass();
        CloudWebServicesManager::RegisterClass();
        FinishTestObjectWorld();
        manager = NewTestObject<CloudWebServicesManager>();
        SetManagerInSlot(kManagerCloudWebServicesManager, manager);
    }
    void TearDown() override
    {
        // The objects go first, while the file system and sandbox their handlers work in are still
        // there. The root is then cleared before the scratch folder itself is removed.
        DestroyAllTestObjects();
        EndTestObjectWorld();
        SetSandboxRoot(nullptr);
        DestroyFileSystem();
    }
    // Calls the hook without a null check. The hook is gone once the manager is destroyed, so no
    // frame may be run after that.
    void Frame() { PlayerLoopHooks[8](); }

    ScratchFolder sandbox{"zz-cloud-sandbox"};
    CloudWebServicesManager* manager = nullptr;
};
} // namespace

TEST_F(CloudServices, KindsFoldersAndTheUpdateList)
{
    ASSERT_NE(PlayerLoopHooks[8], nullptr); // the manager's hook
    // Kinds 0 and 3 lie just outside the two that exist, and a refused kind leaves no entry in the
    // map.
    EXPECT_EQ(manager->GetOrCreateHandler(0), nullptr);
    EXPECT_EQ(manager->GetOrCreateHandler(3), nullptr);
    EXPECT_EQ(manager->GetHandlerCount(), 0u);
    CloudServiceHandler* analytics = manager->GetOrCreateHandler(1);
    ASSERT_NE(analytics, nullptr);
    EXPECT_EQ(manager->GetServiceHandler(1), analytics);
    // This one reference is the manager's own. A client that wants to keep the handler has to add
    // another.
    EXPECT_EQ(analytics->GetRefCount(), 1);

    // Flags 3 delete the service folder and its archive first.
    const std::string service = GetPersistentDataFolder() + "/Zazav/app-1/Analytics";
    ASSERT_TRUE(CreateDirectoryRecursive(service + "/ArchivedEvents/123.00000000"));
    // Leftovers of an earlier run, a file and an archived block, which Initialize has to clear
    // away.
    std::ofstream(service + "/old.json") << "old";
    ASSERT_TRUE(analytics->Initialize("app-1", 3));
    // A handler that is already initialized refuses a second call, even with the same arguments.
    EXPECT_FALSE(analytics->Initialize("app-1", 3));
    EXPECT_EQ(analytics->GetServiceFolder(), service);
    std::set<std::string> entries;
    ASSERT_TRUE(GetFolderContents(service, entries, kFolderContentsRelativeToBase, service));
    // The single entry is the archive folder, made anew after the deletion. The old file is gone.
    EXPECT_EQ(entries.size(), 1u);
    // Assigning an empty set within the argument drops the first listing, whose entry would
    // otherwise make the check below fail.
    ASSERT_TRUE(GetFolderContents(analytics->GetArchiveFolder(), entries = {}, kFolderContentsRelativeToBase,
                                  analytics->GetArchiveFolder()));
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(manager->GetUpdateListSize(), 1u);
    Frame();
    EXPECT_EQ(manager->GetUpdateListSize(), 1u);

    // An editor handler leaves the list at its first update.
    CloudServiceHandler* editor = manager->GetOrCreateHandler(2);
    ASSERT_TRUE(editor->Initialize("app-1", 0));
    EXPECT_EQ(manager->GetUpdateListSize(), 2u);
    // One frame is enough to drop kind 2, while kind 1 stays listed for as long as it is
    // initialized.
    Frame();
    EXPECT_EQ(manager->GetUpdateListSize(), 1u);

    // The last release shuts down, unlists and leaves the map.
    analytics->AddRef();
    analytics->Release();
    EXPECT_TRUE(analytics->IsInitialized());
    analytics->Release();
    EXPECT_EQ(manager->GetUpdateListSize(), 0u);
    // What remains is the editor handler: leaving the update list did not remove it from the map.
    EXPECT_EQ(manager->GetHandlerCount(), 1u);
    // The manager's end releases the rest once; a handler the client still
    // holds survives it.
    editor->AddRef();
    // The count is 2 at this point, and the manager gives up just its own reference, so the one
    // added above keeps the handler alive.
    DestroySingleObject(manager);
    EXPECT_EQ(editor->GetRefCount(), 1);
    EXPECT_EQ(PlayerLoopHooks[8], nullptr);
    editor->Release();
    // The object is already destroyed, so the fixture must not keep pointing at it.
    manager = nullptr;
}

TEST_F(CloudServices, ServiceFilesAreSavedAndReadOnlyWhileInitialised)
{
    CloudServiceHandler* handler = manager->GetOrCreateHandler(1);
    // A marker to show that a failed read leaves the caller's string as it was.
    std::string contents = "untouched";
    EXPECT_FALSE(handler->SaveFile("a.json", "x"));
    EXPECT_FALSE(handler->ReadFile("a.json", contents));
    EXPECT_FALSE(handler->ReadFileAsync("a.json"));
    ASSERT_TRUE(handler->Initialize("app-2", 2));
    Listener listener;
    handler->SetListener(&listener);
    EXPECT_TRUE(handler->SaveFile("sub/a.json", "{\"v\":1}")); // makes the folder
    EXPECT_EQ(ReadAll(handler->GetServiceFolder() + "/sub/a.json"), "{\"v\":1}");
    EXPECT_TRUE(handler->ReadFile("sub/a.json", contents));
    EXPECT_EQ(contents, "{\"v\":1}");
    // Saving nothing succeeds, yet reading the file back counts as a failure, so a caller cannot
    // tell an empty file from a missing one.
    EXPECT_TRUE(handler->SaveFile("empty.json", ""));
    contents = "untouched";
    EXPECT_FALSE(handler->ReadFile("empty.json", contents));
    EXPECT_EQ(contents, "untouched");
    EXPECT_FALSE(handler->ReadFile("missing.json", contents));
    EXPECT_TRUE(handler->ReadFileAsync("sub/a.json"));
    // True means that the read was queued. That the file is missing comes out later, in the
    // callback.
    EXPECT_TRUE(handler->ReadFileAsync("missing.json"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;)
    {
        {
            // The guard ends with this inner block, before the sleep, so the reading thread can
            // take the lock and add its result.
            std::lock_guard<std::mutex> guard(listener.lock);
            if (listener.reads.size() == 2 || std::chrono::steady_clock::now() > deadline)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard<std::mutex> guard(listener.lock);
        // The results come in the order of the calls, the failed one included.
        EXPECT_EQ(listener.reads, (std::vector<std::string>{"sub/a.json {\"v\":1} ok", "missing.json  failed"}));
    }
    // The listener is a local variable, so the handler is shut down before it goes out of scope.
    ASSERT_TRUE(handler->Shutdown());
    EXPECT_FALSE(handler->ReadFileAsync("sub/a.json"));
    EXPECT_FALSE(handler->Shutdown());
}

namespace
{
// Adds the WWW client and a local online server to the fixture. The server keeps a record file in
// the scratch folder, and the session test reads it to see what really arrived.
class CloudServicesOnline : public CloudServices
{
protected:
    void SetUp() override
    {
        // The base comes first because it creates the file system and the job queue. TearDown
        // mirrors this by stopping the server before the base takes them down.
        CloudServices::SetUp();
        InstallWWWConnectionFunctionTable();
        InstallWWWPlatformFunctionsIPhone();
        record = files.File("record.jsonl");
        server = std::make_unique<LocalHttpServer>(files.Path(), false, ZZ_ONLINE_SERVER, true);
        ASSERT_TRUE(server->IsRunning()) << "python3 could not start the online server";
    }
    void TearDown() override
    {
        server.reset();
        CloudServices::TearDown();
    }
    // Runs frames until the condition holds and gives up after a minute. The condition is checked
    // first, so one that already holds costs no frame.
    bool FramesUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    ScratchFolder files{"zz-cloud-online"};
    std::string record;
    std::unique_ptr<LocalHttpServer> server;
};
} // namespace

TEST_F(CloudServicesOnline, DownloadsRunOneAtATimeWithTheirETagCheck)
{
    CloudServiceHandler* handler = manager->GetOrCreateHandler(1);
    ASSERT_TRUE(handler->Initialize("app-3", 2));
    Listener listener;
    handler->SetListener(&listener);
    // The server's current tag is "config-1". The first map names it and gets a 304, while the
    // second names an outdated one and gets the whole file again.
    WWWRestHeaderMap same = {{"If-None-Match", "\"config-1\""}}, other = {{"If-None-Match", "\"config-0\""}};
    ASSERT_TRUE(handler->DownloadFile("config.json", server->URL("/config"), nullptr));
    ASSERT_TRUE(handler->DownloadFile("config.json", server->URL("/config"), &same));
    ASSERT_TRUE(handler->DownloadFile("config.json", server->URL("/config"), &other));
    // No frame has run yet, so the three are still counted together.
    EXPECT_EQ(handler->GetDownloadCount(), 3u);
    ASSERT_TRUE(FramesUntil([&] { return listener.downloads.size() == 3; }));
    EXPECT_EQ(listener.downloads[0], "config.json \"config-1\" changed 200");
    EXPECT_EQ(listener.downloads[1], "config.json \"config-1\" same 304");
    EXPECT_EQ(listener.downloads[2], "config.json \"config-1\" changed 200");
    // The 304 left the file of the first answer whole.
    EXPECT_EQ(ReadAll(handler->GetServiceFolder() + "/config.json"), "{}");
    // A destination that cannot be written queues nothing.
    ASSERT_TRUE(CreateDirectoryRecursive(handler->GetServiceFolder() + "/taken"));
    // Here "taken" is a folder, so the failure shows at the call itself and not through the
    // listener. The count of 0 also confirms that the three finished downloads have left the
    // queue.
    EXPECT_FALSE(handler->DownloadFile("taken", server->URL("/config"), nullptr));
    EXPECT_EQ(handler->GetDownloadCount(), 0u);
}

TEST_F(CloudServicesOnline, ASessionsEventsReachTheServerAndLeaveTheArchiveEmpty)
{
    CloudServiceHandler* handler = manager->GetOrCreateHandler(1);
    handler->AddRef(); // the client's reference
    ASSERT_TRUE(handler->Initialize("app-4", 3));
    ASSERT_TRUE(handler->StartSession("{\"sessionid\":7}", 3, 60));
    // Apart from the address this keeps the defaults, under which a request carries one event.
    // That is why three events make three requests below.
    DispatchConfig config;
    config.jsonUrl = server->URL("/events");
    ASSERT_TRUE(handler->ApplyConfig(config, WWWRestHeaderMap{{"X-Client", "test"}}));
    for (int i = 0; i < 3; ++i)
    {
        QueuedEventRecord* event = NewEventRecord("{\"n\":" + std::to_string(i) + "}");
        EXPECT_TRUE(handler->QueueEvent(event));
        // The test lets go of its own reference as soon as the handler has been offered the event.
        ReleaseEventRecord(event);
    }
    // Opens the record anew at each call, because the server is a separate process that goes on
    // adding to it. Other requests are left out by looking for the quoted path.
    auto lines = [&]
    {
        std::vector<std::string> out;
        std::ifstream in(record);
        for (std::string line; std::getline(in, line);)
            if (line.find("\"/events\"") != std::string::npos)
                out.push_back(line);
        return out;
    };
    // A listing that fails counts as not empty, so the wait below goes on instead of ending too
    // early.
    auto archiveEmpty = [&]
    {
        std::set<std::string> entries;
        return GetFolderContents(handler->GetArchiveFolder(), entries, kFolderContentsRelativeToBase,
                                 handler->GetArchiveFolder()) &&
               entries.empty();
    };
    // Three lines alone are not the end: the server records a request before the client has its
    // answer and the archived block is deleted. The other two conditions wait for that.
    ASSERT_TRUE(FramesUntil([&] { return lines().size() == 3 && archiveEmpty() && handler->GetDispatcher().IsIdle(); }));
    const std::vector<std::string> sent = lines();
    for (int i = 0; i < 3; ++i)
    {
        // The record holds the body as a string inside JSON, so its quotes are escaped: the event
        // {"n":0} shows up as \"n\":0. Matching line i with event i checks the order as well.
        EXPECT_NE(sent[size_t(i)].find("\\\"n\\\":" + std::to_string(i)), std::string::npos) << sent[size_t(i)];
        EXPECT_NE(sent[size_t(i)].find("\"event_count\": \"1\""), std::string::npos) << sent[size_t(i)];
        EXPECT_NE(sent[size_t(i)].find("\"X-Client\": \"test\""), std::string::npos) << sent[size_t(i)];
        EXPECT_NE(sent[size_t(i)].find("\"POST\""), std::string::npos) << sent[size_t(i)];
    }
    // The client's sequence at the end: flush, stop, stop dispatching, release.
    EXPECT_TRUE(handler->Flush());
    EXPECT_TRUE(handler->StopEvents());
    EXPECT_TRUE(handler->StopDispatch());
    // Drops the reference added at the start of the test, which takes the count from 2 to 1.
    handler->Release();
    EXPECT_TRUE(handler->IsInitialized()); // the manager's reference holds it
}
