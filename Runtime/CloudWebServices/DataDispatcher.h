#pragma once

// Uploads one cloud service's data blocks, one POST at a time, and deletes
// each block once its events were accepted: blocks come straight from the
// producer when the dispatcher is idle, or from the archive on disk, so
// events survive crashes, restarts and outages. Failed requests are retried
// after the configured delays, long runs of requests pause, old blocks are
// dropped, and folders that cannot be deleted are marked and reported.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/CloudWebServices/CloudJobScheduler.h"
#include "Runtime/CloudWebServices/CloudRestClient.h"
#include "Runtime/CloudWebServices/DataBlock.h"
#include "Runtime/CloudWebServices/DataProducer.h"

namespace ZazavEngine
{
namespace CloudWebService
{
struct DispatchConfig
{
    int32_t format = 1; // 1 a JSON object, others lines
    int32_t maxEventsPerRequest = 1;
    int32_t expirySeconds = 2592000;
    int32_t continuousLimit = 20;
    int32_t continuousDelaySeconds = 60;
    std::string headerKey = "header";
    std::string commonKey = "common";
    std::string eventsKey = "events";
    std::string jsonUrl;
    std::string linesUrl;
    std::vector<int32_t> retryDelays;
};
// The online-service client's name for the record.
typedef DispatchConfig DispatcherConfig;

class DataDispatcher : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum State : int32_t
    {
        kStateStopped = 0,
        kStateRunning = 1,
        kStateReady = 3,
    };

    DataDispatcher();
    DataDispatcher(const DataDispatcher&) = delete;
    DataDispatcher& operator=(const DataDispatcher&) = delete;
    ~DataDispatcher() override;

    // The handler's REST client, set before Init.
    void SetRestClient(IRestClient* client) { restClient = client; }
    bool Init(const std::string& archive, char* buffer, uint64_t bufferSize, ICloudJobScheduler* jobs);
    bool Run(DispatchConfig* configuration);
    bool Stop();
    bool Halt();
    void Kick();
    void ResetRetry();
    // Main thread, every frame while running.
    void Tick();

    void OnBlockOpened(DataBlock* block) override;
    void OnBlockClosed(DataBlock* block) override;
    void OnRestDownloadDone(RestDownloader* done) override;

    int32_t GetState() const { return state.load(); }
    bool IsIdle() const { return idle.load(); }
    int32_t GetRetryDelay() const { return retryDelay.load(); }
    uint32_t GetContinuousCount() const { return continuousCount; }
    // Events whose requests were answered as accepted (2xx, or refused 4xx).
    uint64_t GetAcceptedEvents() const { return acceptedEvents.load(); }
    const std::map<std::string, int32_t>& GetDeleteFailures() const { return deleteFailures; }

    // The request bodies as the service reads them.
    static std::string JsonBody(const DispatchConfig& config, const std::string& header,
                                const std::vector<QueuedEventRecord*>& events, uint64_t count);
    static std::string LineBody(const DispatchConfig& config, const std::string& header,
                                const std::vector<QueuedEventRecord*>& events, uint64_t count);
    // 32 hex digits of the body's 128-bit hash (seeds 0), each half least
    // significant byte first.
    static std::string BlockIdOf(const std::string& body);

private:
    static void SendNextJob(void* dispatcher);
    static void RetryJob(void* dispatcher);
    static void BlockDoneJob(void* dispatcher);
    void Post(JobFunc fn);
    void SendNext();
    bool StartBlock(DataBlock& block);
    DataBlock* FindArchivedBlock();
    bool VisitArchived(const std::string& name, int64_t now, DataBlock*& found);
    bool IsExpired(uint32_t created, int64_t now) const;
    uint64_t PrepareRequest(DataBlock& block);
    void SetRequestHeaders();
    void SendRequest();
    void FinishBlock(DataBlock& block);
    bool DeleteSentBlock(DataBlock& block, bool withMarker);
    void ReportDeletionFailure(DataBlock& block);
    void ClearCurrent(DataBlock& block);

    std::atomic<int32_t> state{kStateStopped};
    DispatchConfig* config = nullptr;
    std::string archiveFolder;
    std::atomic<ICloudJobScheduler*> scheduler{nullptr};
    std::string fillingBlockName;
    std::atomic<bool> idle{true};
    char* readBuffer = nullptr;
    uint64_t readBufferSize = 0;
    uint64_t requestEventCount = 0;
    uint64_t retryCount = 0;
    std::atomic<uint64_t> retryIndex{0};
    std::atomic<int64_t> failureTime{0};
    std::atomic<int32_t> retryDelay{0};
    uint32_t continuousCount = 0;
    uint32_t expiredDropped = 0;
    IRestClient* restClient = nullptr;
    RestDownloader downloader;
    std::string body;
    std::atomic<DataBlock*> currentBlock{nullptr};
    DataBlock scratchBlock;
    std::map<std::string, int32_t> deleteFailures;
    std::atomic<uint64_t> acceptedEvents{0};
    // The worker prepares and sends requests while the main thread polls
    // the same client: one lock keeps the client's state whole.
    std::mutex clientLock;
};
} // namespace CloudWebService
} // namespace ZazavEngine
