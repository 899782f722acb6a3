#pragma once

// The event archive's writer: groups a service's queued events into data
// blocks (four slots), writes each block to a folder of the archive on the
// service's worker, and tells its listener (the dispatcher) when a block is
// complete. A flush timer closes a block that stays open too long.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "Runtime/CloudWebServices/CloudJobScheduler.h"
#include "Runtime/CloudWebServices/DataBlock.h"

namespace ZazavEngine
{
namespace CloudWebService
{
class IDataProducerListener
{
public:
    virtual void OnBlockOpened(DataBlock* block) = 0;
    virtual void OnBlockClosed(DataBlock* block) = 0;
    virtual ~IDataProducerListener() = default;
};

class DataProducer
{
public:
    enum State : int32_t
    {
        kStateNone = 0,
        kStateInSession = 1,
        kStatePaused = 2,
        kStateReady = 3,
    };
    static constexpr int32_t kSlotCount = 4;
    static constexpr int32_t kNoBlock = 4;

    DataProducer();
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;
    ~DataProducer();

    bool Init(const std::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool StartSession(const std::string& header, int32_t maxEvents, int32_t flushSeconds);
    bool Pause(bool closeCurrentBlock);
    bool Stop();
    bool Flush();
    // The caller keeps its own reference either way.
    bool QueueEvent(QueuedEventRecord* record);
    // Main thread, every frame: the flush timer.
    void Tick();
    bool Reset();

    void SetListener(IDataProducerListener* l) { listener = l; }
    int32_t GetState() const { return state.load(); }
    DataBlock& GetBlock(int32_t slot) { return blocks[slot]; }
    int32_t GetCurrentBlock() const { return currentBlock.load(); }
    int32_t GetPendingEvents() const { return pendingEvents.load(); }
    // Events dropped while every slot was held, over the producer's life.
    uint64_t GetDroppedEvents() const { return droppedTotal; }

private:
    struct TimerJob
    {
        DataProducer* producer;
        int32_t slot;
    };
    static void AppendEventJob(void* record);
    static void CloseCurrentBlockJob(void* producer);
    static void TimerCloseJob(void* timerJob);
    void AppendEvent(QueuedEventRecord* record);
    void CloseBlock(DataBlock& block, bool fromTimer);
    void ReportDrops();

    std::atomic<int32_t> state{kStateNone};
    std::atomic<int32_t> maxEventsPerBlock{0}; // read by the append jobs
    int32_t flushIntervalSeconds = 0;
    std::string sessionHeader;
    std::mutex slotMutex;
    ICloudJobScheduler* scheduler = nullptr;
    IDataProducerListener* listener = nullptr;
    DataBlock blocks[kSlotCount];
    std::atomic<int32_t> currentBlock{kNoBlock};
    std::atomic<int32_t> pendingEvents{0};
    std::atomic<int32_t> flushTimerArmed{0};
    std::atomic<uint64_t> armedMarker{0};
    uint64_t seenMarker = 0;
    int64_t seenTime = 0;
    TimerJob timerJobs[kSlotCount];
    // A run of drops is reported once, when it ends.
    uint64_t droppedRun = 0;
    uint64_t droppedTotal = 0;
};
} // namespace CloudWebService
} // namespace ZazavEngine
