#include "Runtime/CloudWebServices/DataProducer.h"

#include <cstdio>

#include "Runtime/CloudWebServices/CloudClock.h"
#include "Runtime/Logging/LogAssert.h"

namespace ZazavEngine
{
namespace CloudWebService
{
namespace
{
uint64_t Marker(const DataBlock& block)
{
    return uint64_t(block.createdTime) << 16 | block.slot;
}
} // namespace

DataProducer::DataProducer()
{
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        blocks[i].slot = uint16_t(i);
        blocks[i].owner = this;
        timerJobs[i] = TimerJob{this, i};
    }
}

DataProducer::~DataProducer()
{
    ReportDrops();
}

bool DataProducer::Init(const std::string& archiveFolder, ICloudJobScheduler* jobs)
{
    if (state.load() != kStateNone)
        return false;
    scheduler = jobs;
    currentBlock.store(kNoBlock);
    for (int32_t i = 0; i < kSlotCount; ++i)
    {
        blocks[i].Reset();
        blocks[i].slot = uint16_t(i);
        blocks[i].owner = this;
        blocks[i].folder = archiveFolder;
    }
    state.store(kStateReady);
    return true;
}

bool DataProducer::StartSession(const std::string& header, int32_t maxEvents, int32_t flushSeconds)
{
    const int32_t s = state.load();
    if (s == kStateNone)
        return false;
    if (s == kStateInSession)
        return true;
    {
        // A paused session's append jobs may still be reading it.
        std::lock_guard<std::mutex> guard(slotMutex);
        sessionHeader = header;
    }
    maxEventsPerBlock.store(maxEvents);
    flushIntervalSeconds = flushSeconds;
    flushTimerArmed.store(0);
    armedMarker.store(0);
    seenMarker = 0;
    state.store(kStateInSession);
    return true;
}

bool DataProducer::Pause(bool closeCurrentBlock)
{
    if (state.load() != kStateInSession)
        return false;
    state.store(kStatePaused);
    if (closeCurrentBlock && scheduler != nullptr)
        scheduler->ScheduleJob(&CloseCurrentBlockJob, this);
    return true;
}

bool DataProducer::Stop()
{
    const int32_t s = state.load();
    if (s != kStateInSession && s != kStatePaused)
        return false;
    state.store(kStateReady);
    flushTimerArmed.store(0);
    const int32_t current = currentBlock.load();
    if (pendingEvents.load() == 0 && current != kNoBlock)
        CloseBlock(blocks[current], false);
    return true;
}

bool DataProducer::Flush()
{
    if (state.load() == kStateNone || scheduler == nullptr)
        return false;
    scheduler->ScheduleJob(&CloseCurrentBlockJob, this);
    return true;
}

bool DataProducer::QueueEvent(QueuedEventRecord* record)
{
    const int32_t s = state.load();
    if (record == nullptr || (s != kStateInSession && s != kStatePaused) || scheduler == nullptr)
        return false;
    pendingEvents.fetch_add(1);
    record->producer = this;
    AddRefEventRecord(record);
    if (!scheduler->ScheduleJob(&AppendEventJob, record))
    {
        pendingEvents.fetch_sub(1);
        ReleaseEventRecord(record);
        return false;
    }
    return true;
}

bool DataProducer::Reset()
{
    if (state.load() == kStateNone)
        return false;
    state.store(kStateNone);
    ReportDrops();
    return true;
}

void DataProducer::AppendEventJob(void* data)
{
    QueuedEventRecord* record = static_cast<QueuedEventRecord*>(data);
    DataProducer* producer = record->producer;
    producer->AppendEvent(record);
    ReleaseEventRecord(record);
    producer->pendingEvents.fetch_sub(1);
}

void DataProducer::ReportDrops()
{
    if (droppedRun == 0)
        return;
    LogWarningF("Cloud services: %llu events were dropped while all %d data blocks were held.",
                static_cast<unsigned long long>(droppedRun), int(kSlotCount));
    droppedRun = 0;
}

void DataProducer::AppendEvent(QueuedEventRecord* record)
{
    for (;;)
    {
        if (currentBlock.load() == kNoBlock)
        {
            int32_t chosen = kNoBlock;
            {
                std::lock_guard<std::mutex> guard(slotMutex);
                for (int32_t i = 0; i < kSlotCount && chosen == kNoBlock; ++i)
                    if (!blocks[i].taken)
                    {
                        blocks[i].taken = true;
                        blocks[i].sessionHeader = sessionHeader;
                        chosen = i;
                    }
            }
            currentBlock.store(chosen);
            if (chosen == kNoBlock)
            {
                ++droppedRun;
                ++droppedTotal;
                return;
            }
            ReportDrops();
        }
        DataBlock& block = blocks[currentBlock.load()];
        std::string selector;
        if (record->type == 2)
            selector = "2";
        else if (record->type == 3)
        {
            selector = "3|";
            selector += record->destination;
        }
        if (!selector.empty() || !block.selector.empty())
        {
            if (!block.events.empty())
            {
                if (selector != block.selector || record->type == 3)
                {
                    CloseBlock(block, false);
                    continue;
                }
            }
            else
                block.selector = selector;
        }
        block.AddEvent(record);
        // Sign-extended: 0 fills at once, a negative limit never does.
        bool full = uint64_t(block.events.size()) >= uint64_t(int64_t(maxEventsPerBlock.load()));
        const int32_t s = state.load();
        if (s == kStateInSession || s == kStatePaused)
        {
            if ((record->flags & 1) != 0)
                full = true;
            else if ((record->flags & 2) != 0)
            {
                block.Save();
                if (block.events.size() == 1 && listener != nullptr)
                    listener->OnBlockOpened(&block);
            }
            if (!full && !block.timerArmed)
            {
                armedMarker.store(Marker(block));
                block.timerArmed.store(true);
                block.timerFired.store(false);
                flushTimerArmed.store(1);
            }
            if (full)
                CloseBlock(block, false);
        }
        else if (full || pendingEvents.load() == 1)
            CloseBlock(block, false);
        return;
    }
}

void DataProducer::CloseBlock(DataBlock& block, bool fromTimer)
{
    if (!fromTimer)
        flushTimerArmed.store(0);
    if (currentBlock.load() == int32_t(block.slot))
        currentBlock.store(kNoBlock);
    block.timerArmed.store(false);
    block.timerFired.store(false);
    if (block.dirty)
        block.Save();
    const int32_t s = state.load();
    if (listener != nullptr && (s == kStateInSession || s == kStatePaused))
        listener->OnBlockClosed(&block);
    if (block.inUse)
        return;
    std::lock_guard<std::mutex> guard(slotMutex);
    block.Reset();
}

void DataProducer::CloseCurrentBlockJob(void* data)
{
    DataProducer* producer = static_cast<DataProducer*>(data);
    const int32_t current = producer->currentBlock.load();
    if (current == kNoBlock)
        return;
    producer->flushTimerArmed.store(0);
    producer->CloseBlock(producer->blocks[current], false);
}

void DataProducer::TimerCloseJob(void* data)
{
    TimerJob* job = static_cast<TimerJob*>(data);
    DataProducer* producer = job->producer;
    DataBlock& block = producer->blocks[job->slot];
    const int32_t s = producer->state.load();
    if (block.timerArmed && block.timerFired && (s == kStateInSession || s == kStatePaused))
        producer->CloseBlock(block, true);
}

void DataProducer::Tick()
{
    if (state.load() != kStateInSession || flushTimerArmed.load() != 1 || scheduler == nullptr)
        return;
    const int64_t now = CloudNowSeconds();
    const uint64_t armed = armedMarker.load();
    if (armed != seenMarker)
    {
        seenMarker = armed;
        seenTime = now;
    }
    if (now - seenTime < flushIntervalSeconds)
        return;
    flushTimerArmed.store(0);
    const int32_t slot = int32_t(seenMarker & 0xFFFF) % kSlotCount;
    blocks[slot].timerFired.store(true);
    scheduler->ScheduleJob(&TimerCloseJob, &timerJobs[slot]);
}
} // namespace CloudWebService
} // namespace ZazavEngine
