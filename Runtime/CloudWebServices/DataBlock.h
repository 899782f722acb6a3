#pragma once

// The event archive's units: queued event records, and the data block that
// groups them and lives on disk as a folder of the archive ("e" the events,
// one per line; "s" the session header; "g" the dispatch selector; "d" the
// marker of a folder that could not be deleted after it was sent).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ZazavEngine
{
namespace CloudWebService
{
class DataProducer;

// One event on its way to the archive; reference counted (1 at creation).
struct QueuedEventRecord
{
    std::string text;        // one line of JSON
    std::string destination; // the address of a type-3 event
    uint32_t flags = 0;      // bit 0 closes the block, bit 1 saves it at once
    DataProducer* producer = nullptr;
    int32_t type = 0;        // 2 and 3 select a dispatch format
    std::atomic<int32_t> refCount{1};
};
QueuedEventRecord* NewEventRecord(const std::string& text, uint32_t flags = 0, int32_t type = 0,
                                  const std::string& destination = std::string());
void AddRefEventRecord(QueuedEventRecord* record);
// Frees the record when its count reaches 0.
void ReleaseEventRecord(QueuedEventRecord* record);

class DataBlock
{
public:
    DataBlock() = default;
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;
    ~DataBlock();

    void Reset();
    void AddEvent(QueuedEventRecord* record);
    void RemoveFirstEvents(size_t n);
    // Writes "e", "s" and "g" (when a selector is set) into the block's
    // folder, naming the block first when it has no name.
    bool Save();
    bool SaveEvents();
    // Reads a block folder of the archive; true when "e" or "s" was read.
    bool Load(const std::string& blockName, char* buffer, size_t bufferSize);
    bool HasDeletedMarker(const std::string& blockName) const;
    bool WriteDeletedMarker(const std::string& blockName) const;
    // With diagnostics in the five flags below; true when the folder is gone.
    bool DeleteFolder(const std::string& blockName);

    std::string FolderPath(const std::string& blockName) const { return folder + "/" + blockName; }
    size_t EventCount() const { return events.size(); }

    // The folder name of a block: "<id>.<low 32 bits of the header hash>".
    static std::string MakeName(uint64_t id, const std::string& sessionHeader);
    // The id at the start of a folder name (0 when there is none).
    static uint64_t IdFromName(const std::string& blockName);

    std::string folder;
    std::string name;
    DataProducer* owner = nullptr;
    std::string selector;
    std::string sessionHeader;
    std::vector<QueuedEventRecord*> events;
    uint64_t flaggedCount = 0;
    bool taken = false;
    bool dirty = false;
    bool inUse = false;
    // Set by the main thread's flush timer, read by the worker's jobs.
    std::atomic<bool> timerArmed{false};
    std::atomic<bool> timerFired{false};
    uint64_t id = 0;
    uint16_t slot = 0;
    uint32_t createdTime = 0;
    uint16_t counter = 0;
    bool folderLocked = false, eventsDeleted = false, eventsLocked = false, headerDeleted = false,
         headerLocked = false;

private:
    void AssignId();
    bool WriteEvents() const;
};
} // namespace CloudWebService
} // namespace ZazavEngine
