#include "Runtime/CloudWebServices/DataDispatcher.h"

#include <cstdio>
#include <set>

#include "Runtime/CloudWebServices/CloudClock.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Math/Hash.h"
#include "Runtime/Strings/JsonText.h"
#include "Runtime/Strings/StringUtilities.h"

namespace ZazavEngine
{
namespace CloudWebService
{
namespace
{
std::string Number(uint64_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(value));
    return text;
}

// A member name or string value: the keys come from the remote configuration.
std::string Quoted(const std::string& text)
{
    std::string out;
    AppendJsonString(out, text);
    return out;
}

int32_t SelectorFormat(const std::string& selector)
{
    int32_t value = 0;
    for (char c : selector)
    {
        if (c < '0' || c > '9' || value > 100000000)
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}
} // namespace

DataDispatcher::DataDispatcher()
{
    downloader.SetListener(this);
}

// The client is its owner's and may already be gone: the owner detaches
// the receiver (CloudServiceHandler's destructor).
DataDispatcher::~DataDispatcher() = default;

void DataDispatcher::Post(JobFunc fn)
{
    if (ICloudJobScheduler* jobs = scheduler.load())
        jobs->ScheduleJob(fn, this);
}

bool DataDispatcher::Init(const std::string& archive, char* buffer, uint64_t bufferSize, ICloudJobScheduler* jobs)
{
    if (state.load() != kStateStopped)
        return false;
    readBuffer = buffer;
    readBufferSize = bufferSize;
    scheduler.store(jobs);
    currentBlock.store(nullptr);
    archiveFolder = archive;
    scratchBlock.Reset();
    scratchBlock.folder = archive;
    fillingBlockName.clear();
    if (restClient != nullptr)
        restClient->SetDownloader(&downloader);
    state.store(kStateReady);
    return true;
}

bool DataDispatcher::Run(DispatchConfig* configuration)
{
    const int32_t s = state.load();
    if (s == kStateStopped)
        return false;
    if (s == kStateRunning)
        return true;
    config = configuration;
    if (restClient != nullptr)
    {
        std::lock_guard<std::mutex> guard(clientLock);
        restClient->SetRequestHeader("Accept", "*/*");
        restClient->SetRequestHeader("Content-Type", "application/json");
    }
    state.store(kStateRunning);
    if (currentBlock.load() == nullptr)
        Post(&SendNextJob);
    return true;
}

bool DataDispatcher::Stop()
{
    int32_t running = kStateRunning;
    return state.compare_exchange_strong(running, kStateReady);
}

bool DataDispatcher::Halt()
{
    if (state.load() == kStateStopped)
        return false;
    state.store(kStateStopped);
    scheduler.store(nullptr);
    return true;
}

void DataDispatcher::Kick()
{
    if (state.load() != kStateStopped)
        Post(&SendNextJob);
}

void DataDispatcher::ResetRetry()
{
    retryIndex.store(0);
    if (retryDelay.load() != 0)
        retryDelay.store(config != nullptr && !config->retryDelays.empty() ? config->retryDelays[0] : 60);
}

void DataDispatcher::Tick()
{
    if (state.load() != kStateRunning || restClient == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(clientLock);
        if (restClient->IsAvailable())
            restClient->Poll();
    }
    const int32_t delay = retryDelay.load();
    if (delay != 0 && CloudNowSeconds() - failureTime.load() >= delay)
    {
        retryDelay.store(0);
        Post(&RetryJob);
    }
}

void DataDispatcher::OnBlockOpened(DataBlock* block)
{
    fillingBlockName = block->name;
}

void DataDispatcher::OnBlockClosed(DataBlock* block)
{
    fillingBlockName.clear();
    if (idle.load())
        StartBlock(*block);
}

void DataDispatcher::OnRestDownloadDone(RestDownloader*)
{
    if (state.load() != kStateRunning)
        return;
    const int32_t code = restClient->GetStatusCode();
    // A 4xx answer refuses the events for good, except a time-out (408) or
    // a throttle (429), which say "later".
    const bool refused = code >= 400 && code <= 499 && code != 408 && code != 429;
    if (!downloader.IsFailed() || refused)
    {
        retryDelay.store(0);
        retryIndex.store(0);
        Post(&BlockDoneJob);
        return;
    }
    if (config == nullptr)
        return;
    const std::vector<int32_t>& delays = config->retryDelays;
    uint64_t index = retryIndex.load();
    if (index + 1 < delays.size())
        retryIndex.store(++index);
    failureTime.store(CloudNowSeconds());
    retryDelay.store(delays.empty() ? 60 : delays[size_t(index < delays.size() ? index : delays.size() - 1)]);
}

// ---- worker ----

void DataDispatcher::SendNextJob(void* data)
{
    static_cast<DataDispatcher*>(data)->SendNext();
}

void DataDispatcher::SendNext()
{
    while (currentBlock.load() == nullptr)
    {
        DataBlock* found = state.load() == kStateRunning ? FindArchivedBlock() : nullptr;
        if (found == nullptr)
        {
            idle.store(true);
            continuousCount = 0;
            return;
        }
        StartBlock(*found);
    }
}

bool DataDispatcher::StartBlock(DataBlock& block)
{
    if (state.load() != kStateRunning)
        return false;
    idle.store(false);
    block.taken = true;
    block.inUse = true;
    currentBlock.store(&block);
    if (PrepareRequest(block) > 0)
        return true;
    block.DeleteFolder(block.name);
    ClearCurrent(block);
    return false;
}

void DataDispatcher::ClearCurrent(DataBlock& block)
{
    block.Reset();
    currentBlock.store(nullptr);
    idle.store(true);
}

bool DataDispatcher::IsExpired(uint32_t created, int64_t now) const
{
    if (config == nullptr || config->expirySeconds == 0 || created < 1 || int64_t(created) > now)
        return false;
    return now - int64_t(created) >= config->expirySeconds;
}

// Whether the search ends here; `found` is set when the block was loaded.
bool DataDispatcher::VisitArchived(const std::string& name, int64_t now, DataBlock*& found)
{
    if (name == fillingBlockName)
        return true;
    if (deleteFailures.find(name) == deleteFailures.end())
    {
        const uint32_t created = uint32_t(DataBlock::IdFromName(name) / 100000u);
        if (IsExpired(created, now))
            ++expiredDropped;
        else if (!scratchBlock.HasDeletedMarker(name) && scratchBlock.Load(name, readBuffer, size_t(readBufferSize)))
        {
            found = &scratchBlock;
            return true;
        }
    }
    if (scratchBlock.DeleteFolder(name))
        deleteFailures.erase(name);
    else
        ++deleteFailures[name];
    scratchBlock.Reset();
    return false;
}

DataBlock* DataDispatcher::FindArchivedBlock()
{
    const int64_t now = CloudNowSeconds();
    for (int pass = 0; pass < 2; ++pass)
    {
        std::set<std::string> entries;
        if (!GetFolderContents(archiveFolder, entries, kFolderContentsRelativeToBase, archiveFolder) ||
            entries.empty())
            return nullptr;
        for (const std::string& entry : entries)
        {
            if (state.load() != kStateRunning)
                return nullptr;
            const size_t slash = entry.find_last_of('/');
            const std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
            if (!IsDirectoryCreated(archiveFolder + "/" + name))
                continue;
            DataBlock* found = nullptr;
            if (VisitArchived(name, now, found))
                return found;
        }
    }
    return nullptr;
}

std::string DataDispatcher::JsonBody(const DispatchConfig& c, const std::string& header,
                                     const std::vector<QueuedEventRecord*>& events, uint64_t count)
{
    std::string out = "{";
    if (!header.empty())
        out += Quoted(c.headerKey) + ":" + header + ",";
    out += Quoted(c.eventsKey) + ":[";
    bool first = true;
    for (uint64_t i = 0; i < count && i < events.size(); ++i)
    {
        if (events[size_t(i)]->text.empty())
            continue;
        if (!first)
            out += ",";
        out += events[size_t(i)]->text;
        first = false;
    }
    out += "]}";
    return out;
}

std::string DataDispatcher::LineBody(const DispatchConfig& c, const std::string& header,
                                     const std::vector<QueuedEventRecord*>& events, uint64_t count)
{
    std::string out;
    if (!header.empty())
        out += "{" + Quoted(c.commonKey) + ":" + header + "}\n";
    for (uint64_t i = 0; i < count && i < events.size(); ++i)
        if (!events[size_t(i)]->text.empty())
            out += events[size_t(i)]->text + "\n";
    return out;
}

std::string DataDispatcher::BlockIdOf(const std::string& text)
{
    uint64_t first = 0, second = 0;
    const Hash128Pair hash = ComputeHash128(text.data(), text.size(), &first, &second);
    uint8_t bytes[16];
    for (int b = 0; b < 8; ++b)
    {
        bytes[b] = uint8_t(hash.first >> (8 * b));
        bytes[8 + b] = uint8_t(hash.second >> (8 * b));
    }
    return BytesToHexString(bytes, sizeof bytes);
}

uint64_t DataDispatcher::PrepareRequest(DataBlock& block)
{
    if (config == nullptr || restClient == nullptr)
        return 0;
    uint64_t count = block.EventCount();
    // 0 (or a negative value) sets no limit.
    if (config->maxEventsPerRequest > 0 && uint64_t(config->maxEventsPerRequest) < count)
        count = uint64_t(config->maxEventsPerRequest);
    requestEventCount = count;
    if (count == 0)
        return 0;
    const int32_t format = block.selector.empty() ? config->format : SelectorFormat(block.selector);
    std::string address;
    if (format == 3)
    {
        const size_t bar = block.selector.find('|');
        const std::string after = bar == std::string::npos ? std::string() : block.selector.substr(bar + 1);
        address = after.empty() ? block.selector : after;
        body = block.events[0]->text;
        requestEventCount = 1;
    }
    else if (format == 1)
    {
        address = config->jsonUrl;
        body = JsonBody(*config, block.sessionHeader, block.events, requestEventCount);
    }
    else
    {
        address = config->linesUrl;
        body = LineBody(*config, block.sessionHeader, block.events, requestEventCount);
    }
    std::lock_guard<std::mutex> guard(clientLock);
    restClient->SetUrl(address);
    SetRequestHeaders();
    ++continuousCount;
    if (config->continuousLimit != 0 && continuousCount > uint32_t(config->continuousLimit) &&
        config->continuousDelaySeconds != 0)
    {
        failureTime.store(CloudNowSeconds());
        retryDelay.store(config->continuousDelaySeconds);
        continuousCount = 1;
        return requestEventCount;
    }
    SendRequest();
    return requestEventCount;
}

void DataDispatcher::SetRequestHeaders()
{
    retryCount = 0;
    restClient->SetRequestHeader("event_count", Number(requestEventCount));
    restClient->SetPostData(body.data(), body.size());
    restClient->SetRequestHeader("data_block_id", BlockIdOf(body));
    restClient->SetRequestHeader("expired_session_dropped", Number(expiredDropped));
    expiredDropped = 0;
}

void DataDispatcher::SendRequest()
{
    ++retryCount;
    restClient->SetRequestHeader("data_retry_count", Number(retryCount));
    restClient->SetRequestHeader("continuous_request", Number(continuousCount));
    restClient->Send();
}

void DataDispatcher::RetryJob(void* data)
{
    DataDispatcher* d = static_cast<DataDispatcher*>(data);
    DataBlock* block = d->currentBlock.load();
    if (block == nullptr || d->state.load() != kStateRunning)
        return;
    if (d->IsExpired(block->createdTime, CloudNowSeconds()))
    {
        ++d->expiredDropped;
        if (d->DeleteSentBlock(*block, true))
            d->SendNext();
        return;
    }
    std::lock_guard<std::mutex> guard(d->clientLock);
    d->SendRequest();
}

void DataDispatcher::BlockDoneJob(void* data)
{
    DataDispatcher* d = static_cast<DataDispatcher*>(data);
    if (DataBlock* block = d->currentBlock.load())
    {
        d->acceptedEvents.fetch_add(d->requestEventCount);
        block->RemoveFirstEvents(size_t(d->requestEventCount));
        if (d->state.load() != kStateRunning)
        {
            d->FinishBlock(*block);
            return;
        }
        if (d->PrepareRequest(*block) > 0)
            return;
        if (!d->DeleteSentBlock(*block, true))
            return;
    }
    d->SendNext();
}

void DataDispatcher::FinishBlock(DataBlock& block)
{
    if (block.dirty)
    {
        if (block.EventCount() == 0)
            block.DeleteFolder(block.name);
        else
            block.SaveEvents();
    }
    ClearCurrent(block);
}

bool DataDispatcher::DeleteSentBlock(DataBlock& block, bool withMarker)
{
    if (!block.DeleteFolder(block.name) && withMarker)
    {
        block.WriteDeletedMarker(block.name);
        ReportDeletionFailure(block);
        return false;
    }
    ClearCurrent(block);
    return true;
}

void DataDispatcher::ReportDeletionFailure(DataBlock& block)
{
    deleteFailures[block.name] = 1;
    const DispatchConfig& c = *config;
    std::string report = "{";
    if (!block.sessionHeader.empty())
        report += Quoted(c.headerKey) + ":" + block.sessionHeader + ",";
    auto flag = [](bool value) { return value ? "1" : "0"; };
    report += Quoted(c.eventsKey) + ":[{\"type\":\"error\",\"name\":\"delete_failed\",\"custom_params\":{\"path\":" +
              Quoted(block.folder) + ",\"folder\":" + Quoted(block.name) + ",\"files\":[{\"name\":\"e\",\"result\":" +
              flag(block.eventsDeleted) + ",\"locked\":" + flag(block.eventsLocked) +
              "},{\"name\":\"s\",\"result\":" + flag(block.headerDeleted) + ",\"locked\":" + flag(block.headerLocked) +
              "}]}}]}";
    body = report;
    requestEventCount = 1;
    ClearCurrent(block);
    std::lock_guard<std::mutex> guard(clientLock);
    SetRequestHeaders();
    SendRequest();
}
} // namespace CloudWebService
} // namespace ZazavEngine
