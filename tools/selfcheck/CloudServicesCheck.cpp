/*
 * Takes one cloud service handler through its whole life against a server. It brings up the file
 * system, the sandbox folder and, if needed, a job queue, then queues three events and pumps the
 * handler until the archive folder is empty or a minute has passed. The archive folder is the
 * measure of success: blocks still in it at the end make the status 1. Teardown runs from the
 * handler back to the file system, which has to outlive it.
 */
#include "tools/selfcheck/CloudServicesCheck.h"

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>

#include "Classes/Zazav/WWWConnection.h"
#include "Runtime/CloudWebServices/CloudServiceHandler.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/iOSPlatform/iPhoneWWW.h"
#include "platform/ios/SandboxFolders.h"

using namespace ZazavEngine::CloudWebService;

namespace
{
// Counts the entries of the folder by name. A listing that fails counts as 0, the same as an empty
// folder.
size_t ArchivedBlocks(const std::string& archive)
{
    std::set<std::string> entries;
    return GetFolderContents(archive, entries, kFolderContentsRelativeToBase, archive) ? entries.size() : 0;
}
} // namespace

int RunCloudServicesCheck(const char* onlineURL, const char* sandbox)
{
    std::string url = onlineURL;
    // Lets the caller give the address with or without the last slash, as "events" is appended to
    // it below.
    if (!url.empty() && url.back() != '/')
        url += '/';
    CreateFileSystem();
    if (!CreateDirectoryRecursive(sandbox))
    {
        std::fprintf(stderr, "self-check: cloud services: cannot make the folder %s\n", sandbox);
        DestroyFileSystem();
        return 1;
    }
    SetSandboxRoot(sandbox);
    // The queue is destroyed at the end only if it was created here; one that was already running
    // belongs to someone else.
    const bool ownQueue = GetJobQueue() == nullptr;
    if (ownQueue)
        CreateJobQueue();
    InstallWWWConnectionFunctionTable();
    InstallWWWPlatformFunctionsIPhone();

    CloudServiceHandler* handler = NewWithLabel<CloudServiceHandler>(kMemCloudService);
    handler->kind = kCloudServiceAnalytics;
    handler->kindName = CloudServiceKindName(kCloudServiceAnalytics);
    int status = 0;
    // The archive is kept: what a killed check left goes out first.
    if (!handler->Initialize("selfcheck", 0))
        status = 1;
    // Counted before this run queues anything, so the number covers only blocks that were there
    // already.
    const size_t leftBlocks = ArchivedBlocks(handler->GetArchiveFolder());
    handler->StartSession("{\"selfcheck\":1}", 3, 60);
    DispatchConfig config;
    config.jsonUrl = url + "events";
    handler->ApplyConfig(config, WWWRestHeaderMap{});
    int queued = 0;
    for (int i = 0; i < 3; ++i)
    {
        QueuedEventRecord* event = NewEventRecord("{\"check\":" + std::to_string(i) + "}");
        // Only events the handler accepts are counted, and the wait below is for that number. The
        // reference from NewEventRecord is given back either way.
        queued += handler->QueueEvent(event) ? 1 : 0;
        ReleaseEventRecord(event);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    DataDispatcher& dispatcher = handler->GetDispatcher();
    while (std::chrono::steady_clock::now() < deadline)
    {
        handler->Update();
        // The folder is listed last, so the disk is read only once the two cheap tests pass.
        // Waiting for an empty folder also covers blocks left by an earlier run.
        if (dispatcher.GetAcceptedEvents() >= uint64_t(queued) && dispatcher.IsIdle() &&
            ArchivedBlocks(handler->GetArchiveFolder()) == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The loop ends on success and on the deadline alike, so the folder is counted afresh to tell
    // the two apart.
    const size_t remaining = ArchivedBlocks(handler->GetArchiveFolder());
    const unsigned long long sent = static_cast<unsigned long long>(dispatcher.GetAcceptedEvents());
    if (leftBlocks > 0)
        LogFormatted(kLogMessage, 0, "self-check: cloud services: %zu block(s) a previous check left", leftBlocks);
    if (remaining == 0)
        LogFormatted(kLogMessage, 0, "cloud services: %d events archived, %llu sent, archive empty", queued, sent);
    else
    {
        LogFormatted(kLogMessage, 0, "cloud services: %d events archived, %llu sent, %zu block(s) left", queued, sent,
                     remaining);
        status = 1;
    }
    // The dispatcher reference belongs to the handler and must not be used after Release. The job
    // queue and the file system go down only after that.
    handler->Flush();
    handler->StopEvents();
    handler->StopDispatch();
    handler->Release();
    if (ownQueue)
        DestroyJobQueue();
    SetSandboxRoot(nullptr);
    DestroyFileSystem();
    return status;
}
