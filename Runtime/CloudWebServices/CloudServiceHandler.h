#pragma once

// Everything one cloud service needs on the device: a folder of its own
// under the persistent data ("<base>/Zazav/<app id>/<kind>"), the event
// archive with its producer, the dispatcher that uploads it, a REST client,
// a queue of file downloads and small file operations, and a private job
// scheduler. The online-service client is its user, on the main thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CloudWebServices/CloudJobScheduler.h"
#include "Runtime/CloudWebServices/CloudRestClient.h"
#include "Runtime/CloudWebServices/DataBlock.h"
#include "Runtime/CloudWebServices/DataDispatcher.h"
#include "Runtime/CloudWebServices/DataProducer.h"

namespace ZazavEngine
{
namespace CloudWebService
{
enum CloudServiceKind : int
{
    kCloudServiceUnknownType = 0,
    kCloudServiceAnalytics = 1,
    kCloudServiceEditor = 2,
    kCloudServiceKindCount = 3,
};
// "UnknownType", "Analytics", "Editor"; empty past the list.
const char* CloudServiceKindName(int kind);

class ICloudServiceHandlerListener
{
public:
    // A queued download ended; `changed` is false only when the answer's
    // ETag equals the request's "If-None-Match".
    virtual void OnDownloadFinished(const std::string& fileName, const std::string& etag, bool changed,
                                    int32_t status) = 0;
    // On the handler's worker thread.
    virtual void OnFileRead(const std::string& fileName, const std::string& contents, bool ok) = 0;
    virtual ~ICloudServiceHandlerListener() = default;
    void OnCachedFileRead(const std::string& fileName, const std::string& contents, bool ok)
    {
        OnFileRead(fileName, contents, ok);
    }
};

class CloudServiceHandler
{
public:
    static constexpr size_t kReadBufferSize = 2048;

    CloudServiceHandler();
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;
    ~CloudServiceHandler();

    void AddRef();
    // The last release shuts down and frees the handler.
    void Release();
    // flags bit 1 deletes the service folder first, bit 0 the archive.
    bool Initialize(const std::string& appIdValue, uint32_t flags);
    // The worker's file reads load it: a client may clear it at its stop.
    void SetListener(ICloudServiceHandlerListener* l) { listener.store(l); }
    bool StartSession(const std::string& sessionHeader, int32_t maxEventsPerBlock, int32_t flushIntervalSeconds);
    bool PauseEvents(bool closeCurrentBlock);
    bool StopEvents();
    bool ApplyConfig(const DispatchConfig& configuration, const WWWRestHeaderMap& requestHeaders);
    bool StopDispatch();
    void ResetRetry();
    bool QueueEvent(QueuedEventRecord* event);
    bool Flush();
    bool DownloadFile(const std::string& fileName, const std::string& url, const WWWRestHeaderMap* headers);
    bool SaveFile(const std::string& fileName, const std::string& data);
    bool ReadFile(const std::string& fileName, std::string& contents) const;
    bool ReadFileAsync(const std::string& fileName);
    // Once a frame through the manager; true takes the handler off its list.
    bool Update();
    bool Shutdown();

    // The online-service client's names for the same calls.
    bool SetCommonHeader(const std::string& header, int32_t maxEvents, int32_t flushSeconds)
    {
        return StartSession(header, maxEvents, flushSeconds);
    }
    bool SetDispatcherConfig(const DispatchConfig& c, const WWWRestHeaderMap& h) { return ApplyConfig(c, h); }
    void StartNewSession() { ResetRetry(); }
    bool PauseSession(bool closeBlock) { return PauseEvents(closeBlock); }
    bool StopSession() { return StopEvents(); }
    bool StopDispatcher() { return StopDispatch(); }

    bool IsInitialized() const { return initialized.load() == 1; }
    int32_t GetRefCount() const { return refCount.load(); }
    const std::string& GetServiceFolder() const { return serviceFolder; }
    const std::string& GetArchiveFolder() const { return archiveFolder; }
    DataProducer& GetProducer() { return producer; }
    DataDispatcher& GetDispatcher() { return dispatcher; }
    WWWRestClient& GetRestClient() { return restClient; }
    size_t GetDownloadCount() const { return downloads.size(); }

    int kind = kCloudServiceUnknownType;
    std::string appId;
    std::string kindName;

private:
    struct ReadRequest
    {
        std::string fileName;
        CloudServiceHandler* handler;
        std::atomic<int32_t> refCount{1};
    };
    static void ReadFileJob(void* request);
    void PollDownloads();
    std::string PathOf(const std::string& fileName) const;

    std::string serviceFolder;
    std::string archiveFolder;
    DispatchConfig config;
    CloudJobScheduler scheduler;
    DataProducer producer;
    DataDispatcher dispatcher;
    WWWRestClient restClient;
    char* readBuffer = nullptr;
    std::atomic<int> initialized{0};
    std::atomic<int32_t> refCount{1};
    std::vector<WWWFileDownloader*> downloads;
    std::atomic<ICloudServiceHandlerListener*> listener{nullptr};
};
} // namespace CloudWebService
} // namespace ZazavEngine
