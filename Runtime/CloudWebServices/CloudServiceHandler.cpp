/*
 * Ties together one service's folder, event upload, downloads and file access. Initialize builds
 * the folders, starts the worker and connects producer, dispatcher and scheduler; until then the
 * file and download calls refuse. Events enter through the producer, which has the dispatcher as
 * its listener, and the dispatcher uses the handler's own REST client. Update drives downloads,
 * producer and dispatcher from the manager's list, while asynchronous reads run as scheduler jobs.
 * Shutdown takes this apart again and also runs from the destructor.
 */
#include "Runtime/CloudWebServices/CloudServiceHandler.h"

#include <cstdio>

#include "Runtime/CloudWebServices/CloudWebServicesManager.h"
#include "Runtime/Files/DataFolders.h"
#include "Runtime/Files/EngineFileUtilities.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Memory/MemoryManager.h"

namespace ZazavEngine
{
namespace CloudWebService
{
const char* CloudServiceKindName(int kind)
{
    switch (kind)
    {
    case kCloudServiceUnknownType: return "UnknownType";
    case kCloudServiceAnalytics: return "Analytics";
    case kCloudServiceEditor: return "Editor";
    default: return "";
    }
}

CloudServiceHandler::CloudServiceHandler()
{
    // Uploads use this client; each download brings its own, so the two can be in flight together.
    dispatcher.SetRestClient(&restClient);
}

CloudServiceHandler::~CloudServiceHandler()
{
    // Does nothing when the handler was never initialized or is already shut down.
    Shutdown();
    // The client goes first and resets its receiver as it goes: not the
    // dispatcher's, which is destroyed by then.
    restClient.SetDownloader(nullptr);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->ForgetHandler(this);
    downloads.clear();
}

void CloudServiceHandler::AddRef()
{
    refCount.fetch_add(1, std::memory_order_seq_cst);
}

void CloudServiceHandler::Release()
{
    // fetch_sub returns the count before the decrement. The creator holds the first reference, so
    // after one AddRef the first Release sees 2 and the second sees 1 and deletes. The handler
    // must therefore have been allocated under the same memory label.
    if (refCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        DeleteObjectWithLabel(this, kMemCloudService);
}

std::string CloudServiceHandler::PathOf(const std::string& fileName) const
{
    return serviceFolder + "/" + fileName;
}

bool CloudServiceHandler::Initialize(const std::string& appIdValue, uint32_t flags)
{
    // A second call is refused until Shutdown. kindName must be set beforehand, since it becomes
    // the last part of the folder.
    if (initialized.load() != 0)
        return false;
    appId = appIdValue;
    std::string base = GetPersistentDataFolder();
    if (base.empty())
        base = GetTemporaryCacheFolder();
    char folder[2048];
    std::snprintf(folder, sizeof folder, "%s%c%s%c%s%c%s", base.c_str(), '/', "Zazav", '/', appId.c_str(), '/',
                  kindName.c_str());
    serviceFolder = folder;
    // Deleting comes before the archive folder is made. Flags 1 drops only the archived events, 2
    // drops the saved files and the archive with them, and 3 has the same effect as 2.
    if ((flags & 2) != 0)
        DeleteFileOrDirectory(serviceFolder, true);
    archiveFolder = serviceFolder + "/ArchivedEvents";
    if ((flags & 1) != 0)
        DeleteFileOrDirectory(archiveFolder, true);
    if (!IsDirectoryCreated(archiveFolder))
        CreateDirectoryRecursive(archiveFolder);
    // The scheduler and the read buffer must exist before the dispatcher is given their addresses
    // below.
    scheduler.Start();
    readBuffer = static_cast<char*>(ZZ_MALLOC(kMemCloudService, kReadBufferSize));
    producer.Init(archiveFolder, &scheduler);
    dispatcher.Init(archiveFolder, readBuffer, kReadBufferSize, &scheduler);
    producer.SetListener(&dispatcher);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->AddToUpdateList(this);
    // Raised last, so a call that checks it finds folders, worker and buffer ready.
    initialized.store(1);
    return true;
}

bool CloudServiceHandler::StartSession(const std::string& sessionHeader, int32_t maxEventsPerBlock,
                                       int32_t flushIntervalSeconds)
{
    return producer.StartSession(sessionHeader, maxEventsPerBlock, flushIntervalSeconds);
}

bool CloudServiceHandler::PauseEvents(bool closeCurrentBlock)
{
    return producer.Pause(closeCurrentBlock);
}

bool CloudServiceHandler::StopEvents()
{
    return producer.Stop();
}

bool CloudServiceHandler::ApplyConfig(const DispatchConfig& c, const WWWRestHeaderMap& requestHeaders)
{
    config.format = c.format;
    config.maxEventsPerRequest = c.maxEventsPerRequest;
    config.expirySeconds = c.expirySeconds;
    config.continuousLimit = c.continuousLimit;
    config.continuousDelaySeconds = c.continuousDelaySeconds;
    config.headerKey = c.headerKey;
    config.commonKey = c.commonKey;
    config.eventsKey = c.eventsKey;
    config.jsonUrl = c.jsonUrl;
    config.linesUrl = c.linesUrl;
    // A caller may pass the handler's own config or header map back in; the address checks skip
    // copying those onto themselves.
    if (&c != &config)
        config.retryDelays = c.retryDelays;
    if (&requestHeaders != &restClient.GetRequestHeaders())
        restClient.GetRequestHeaders() = requestHeaders;
    // The dispatcher gets the address of the member, not of the caller's struct, so the caller's
    // may go away after this call.
    return dispatcher.Run(&config);
}

bool CloudServiceHandler::StopDispatch()
{
    return dispatcher.Stop();
}

void CloudServiceHandler::ResetRetry()
{
    dispatcher.ResetRetry();
}

bool CloudServiceHandler::QueueEvent(QueuedEventRecord* event)
{
    return producer.QueueEvent(event);
}

bool CloudServiceHandler::Flush()
{
    if (initialized.load() == 0)
        return false;
    dispatcher.Kick();
    producer.Flush();
    return true;
}

// ---- downloads and files ----

bool CloudServiceHandler::DownloadFile(const std::string& fileName, const std::string& url,
                                       const WWWRestHeaderMap* headers)
{
    if (initialized.load() == 0)
        return false;
    WWWFileDownloader* download = NewWithLabel<WWWFileDownloader>(kMemCloudService);
    download->client.SetUrl(url);
    download->client.SetDownloader(download);
    // The target file is prepared before queueing; a download whose path cannot be written never
    // enters the queue and is freed here.
    if (!download->SetDestination(fileName, PathOf(fileName)))
    {
        DeleteObjectWithLabel(download, kMemCloudService);
        return false;
    }
    if (headers != nullptr)
        download->client.GetRequestHeaders() = *headers;
    downloads.push_back(download);
    // Only the front of the queue runs. With three queued, the second starts when PollDownloads
    // has finished the first.
    if (downloads.size() == 1)
        download->client.Start();
    return true;
}

void CloudServiceHandler::PollDownloads()
{
    if (downloads.empty())
        return;
    WWWFileDownloader* download = downloads.front();
    download->client.Poll();
    // Asks the receiver, not the client, whose own IsDone turns false once its WWW is released.
    if (!download->IsDone())
        return;
    download->changed = true;
    // Header names are stored in upper case; the lookup tries "ETag" first and then "ETAG".
    if (const std::string* etag = download->client.GetResponseHeader("ETag"))
    {
        download->etag = *etag;
        // With "If-None-Match" and ETag both "abc", changed becomes false. If either is absent it
        // stays true.
        if (const std::string* previous = download->client.GetRequestHeader("If-None-Match"))
            download->changed = *previous != download->etag;
    }
    // Taken off the queue first: the listener may queue the next download.
    downloads.erase(downloads.begin());
    if (ICloudServiceHandlerListener* l = listener.load())
        l->OnDownloadFinished(download->fileName, download->etag, download->changed, download->client.GetStatusCode());
    // Freed only after the listener returns, as the listener is handed the download's own strings.
    DeleteObjectWithLabel(download, kMemCloudService);
    // If the listener queued a download into the emptied queue, DownloadFile has already started
    // it. Starting it again would reset the client and drop that transfer.
    if (!downloads.empty() && !downloads.front()->client.IsRunning())
        downloads.front()->client.Start();
}

bool CloudServiceHandler::SaveFile(const std::string& fileName, const std::string& data)
{
    if (initialized.load() == 0)
        return false;
    RestFileDownloader writer;
    if (!writer.SetDestination(PathOf(fileName)))
        return false;
    // OnData returns 0 for no bytes whether or not the file opened, so the comparison below could
    // not show a failure; OpenFailed does.
    if (data.empty())
    {
        // Replaces the file with nothing: open and close it.
        writer.OnData(data.data(), 0);
        return !writer.OpenFailed();
    }
    // A short write counts as failure. The writer's destructor closes the file.
    return writer.OnData(data.data(), data.size()) == data.size();
}

bool CloudServiceHandler::ReadFile(const std::string& fileName, std::string& contents) const
{
    if (initialized.load() == 0)
        return false;
    File file;
    const std::string path = PathOf(fileName);
    if (!FileExists(path) || !file.Open(path, kFileOpenRead))
        return false;
    const uint64_t size = file.GetLength();
    // An empty file is reported as a failed read. contents changes only on success, and a short
    // read is cut to the bytes received.
    if (size == 0 || size > uint64_t(SIZE_MAX / 2))
    {
        file.Close();
        return false;
    }
    std::string read(size_t(size), '\0');
    const uint64_t got = file.Read(&read[0], size);
    file.Close();
    if (got == 0)
        return false;
    read.resize(size_t(got));
    contents.swap(read);
    return true;
}

bool CloudServiceHandler::ReadFileAsync(const std::string& fileName)
{
    if (initialized.load() == 0)
        return false;
    ReadRequest* request = NewWithLabel<ReadRequest>(kMemCloudService);
    request->fileName = fileName;
    request->handler = this;
    // Once scheduled, the request belongs to the job, which frees it, so it must not be touched
    // here afterwards. True means only that the read is queued; the outcome goes to the listener.
    if (!scheduler.ScheduleJob(&ReadFileJob, request))
    {
        DeleteObjectWithLabel(request, kMemCloudService);
        return false;
    }
    return true;
}

void CloudServiceHandler::ReadFileJob(void* data)
{
    ReadRequest* request = static_cast<ReadRequest*>(data);
    CloudServiceHandler* handler = request->handler;
    // A job that runs after Shutdown has begun frees its request without telling the listener. A
    // failed read does reach it, with ok false and empty contents.
    if (handler->initialized.load() != 0)
    {
        std::string contents;
        const bool ok = handler->ReadFile(request->fileName, contents);
        // Loaded once, so the pointer tested is the pointer called even if SetListener changes it
        // meanwhile.
        if (ICloudServiceHandlerListener* l = handler->listener.load())
            l->OnFileRead(request->fileName, contents, ok);
    }
    if (request->refCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        DeleteObjectWithLabel(request, kMemCloudService);
}

// ---- life cycle ----

bool CloudServiceHandler::Update()
{
    // True takes the handler off the manager's list, so an editor handler never polls downloads or
    // ticks its producer and dispatcher.
    if (initialized.load() == 0 || kind == kCloudServiceEditor)
        return true;
    PollDownloads();
    producer.Tick();
    dispatcher.Tick();
    return false;
}

bool CloudServiceHandler::Shutdown()
{
    if (initialized.load() == 0)
        return false;
    // Lowered first, so that file calls and read jobs refuse while the parts below are taken down.
    initialized.store(0);
    if (CloudWebServicesManager* manager = GetCloudWebServicesManager())
        manager->RemoveFromUpdateList(this);
    producer.Reset();
    dispatcher.Halt();
    scheduler.Stop();
    // The dispatcher was given this buffer, so it is freed only after the dispatcher is halted and
    // the scheduler stopped.
    FreeWithLabel(readBuffer, kMemCloudService);
    readBuffer = nullptr;
    for (WWWFileDownloader* download : downloads)
    {
        download->client.Cancel();
        DeleteObjectWithLabel(download, kMemCloudService);
    }
    downloads.clear();
    return true;
}
} // namespace CloudWebService
} // namespace ZazavEngine
