#include "Runtime/CloudWebServices/DataBlock.h"

#include <climits>
#include <cstdio>
#include <set>

#include "Runtime/CloudWebServices/CloudClock.h"
#include "Runtime/Files/EngineFileUtilities.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/FileUtilities.h"
#include "Runtime/Math/Hash.h"
#include "Runtime/Memory/MemoryManager.h"

namespace ZazavEngine
{
namespace CloudWebService
{
namespace
{
// Shared by every producer of the process; wraps.
std::atomic<uint16_t> g_BlockCounter{0};

// Replaces the file's content; marked as excluded from device backups.
bool WriteWholeFile(const std::string& path, const std::string& content)
{
    File file;
    if (!file.Open(path, kFileOpenWrite))
        return false;
    SetFileFlags(path, 10, 10);
    const bool wrote = content.empty() || file.Write(content.data(), content.size());
    return file.Close() && wrote;
}

bool ReadWholeFile(const std::string& path, std::string& out)
{
    if (!FileExists(path))
        return false;
    return ReadTextFile(out, path);
}

// "(<flags>)<text>": the flags and the text after the first ")"; otherwise
// the whole line with flags 0.
void SplitFlaggedLine(const std::string& line, uint32_t& flags, std::string& text)
{
    flags = 0;
    text = line;
    if (line.empty() || line[0] != '(')
        return;
    const size_t close = line.find(')');
    if (close == std::string::npos)
        return;
    size_t at = 1;
    while (at < close && (line[at] == ' ' || line[at] == '\t'))
        ++at;
    if (at == close)
        return;
    uint64_t value = 0;
    for (size_t i = at; i < close; ++i)
    {
        if (line[i] < '0' || line[i] > '9')
            return;
        value = value * 10 + uint64_t(line[i] - '0');
        if (value > UINT32_MAX)
            return;
    }
    flags = uint32_t(value);
    text = line.substr(close + 1);
}
} // namespace

QueuedEventRecord* NewEventRecord(const std::string& text, uint32_t flags, int32_t type, const std::string& destination)
{
    QueuedEventRecord* record = NewWithLabel<QueuedEventRecord>(kMemCloudService);
    record->text = text;
    record->flags = flags;
    record->type = type;
    record->destination = destination;
    return record;
}

void AddRefEventRecord(QueuedEventRecord* record)
{
    record->refCount.fetch_add(1, std::memory_order_seq_cst);
}

void ReleaseEventRecord(QueuedEventRecord* record)
{
    if (record != nullptr && record->refCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        DeleteObjectWithLabel(record, kMemCloudService);
}

DataBlock::~DataBlock()
{
    for (QueuedEventRecord* e : events)
        ReleaseEventRecord(e);
}

void DataBlock::Reset()
{
    name.clear();
    selector.clear();
    sessionHeader.clear();
    for (QueuedEventRecord* e : events)
        ReleaseEventRecord(e);
    events.clear();
    flaggedCount = 0;
    taken = dirty = inUse = false;
    timerArmed.store(false);
    timerFired.store(false);
    id = 0;
    createdTime = 0;
    counter = 0;
}

void DataBlock::AssignId()
{
    createdTime = uint32_t(CloudNowSeconds());
    counter = g_BlockCounter.fetch_add(1, std::memory_order_relaxed);
    id = uint64_t(createdTime) * 100000u + counter;
}

void DataBlock::AddEvent(QueuedEventRecord* record)
{
    AddRefEventRecord(record);
    events.push_back(record);
    if ((record->flags & 1) != 0)
        ++flaggedCount;
    if (events.size() == 1 && id == 0)
        AssignId();
    dirty = true;
}

void DataBlock::RemoveFirstEvents(size_t n)
{
    if (events.empty())
        return;
    const size_t count = n < events.size() ? n : events.size();
    for (size_t i = 0; i < count; ++i)
    {
        if ((events[i]->flags & 1) != 0 && flaggedCount > 0)
            --flaggedCount;
        ReleaseEventRecord(events[i]);
    }
    events.erase(events.begin(), events.begin() + std::ptrdiff_t(count));
    dirty = true;
}

std::string DataBlock::MakeName(uint64_t blockId, const std::string& header)
{
    uint64_t first = 0x12345678, second = 0x12345678;
    const Hash128Pair hash = ComputeHash128(header.data(), header.size(), &first, &second);
    char text[48];
    std::snprintf(text, sizeof text, "%llu.%08x", static_cast<unsigned long long>(blockId),
                  static_cast<unsigned>(hash.first & 0xFFFFFFFFu));
    return text;
}

uint64_t DataBlock::IdFromName(const std::string& blockName)
{
    uint64_t value = 0;
    for (char c : blockName)
    {
        if (c < '0' || c > '9')
            break;
        const uint64_t digit = uint64_t(c - '0');
        if (value > (UINT64_MAX - digit) / 10)
            return UINT64_MAX;
        value = value * 10 + digit;
    }
    return value;
}

bool DataBlock::WriteEvents() const
{
    std::string text;
    for (const QueuedEventRecord* e : events)
    {
        if (e->flags == 0)
            text += e->text;
        else
        {
            char prefix[16];
            std::snprintf(prefix, sizeof prefix, "(%u)", e->flags);
            text += prefix;
            text += e->text;
        }
        text += '\n';
    }
    return WriteWholeFile(FolderPath(name) + "/e", text);
}

bool DataBlock::Save()
{
    if (name.empty())
    {
        if (id == 0)
            AssignId();
        name = MakeName(id, sessionHeader);
    }
    if (!CreateDirectoryAt(FolderPath(name), false))
        return false;
    const bool wroteEvents = WriteEvents();
    const bool wroteHeader = WriteWholeFile(FolderPath(name) + "/s", sessionHeader);
    if (!selector.empty())
        WriteWholeFile(FolderPath(name) + "/g", selector);
    if (!wroteEvents && !wroteHeader)
        return false;
    dirty = false;
    return true;
}

bool DataBlock::SaveEvents()
{
    if (!dirty)
        return true;
    if (name.empty())
        return Save();
    if (!WriteEvents())
        return false;
    dirty = false;
    return true;
}

bool DataBlock::Load(const std::string& blockName, char* buffer, size_t bufferSize)
{
    Reset();
    name = blockName;
    id = IdFromName(blockName);
    createdTime = uint32_t(id / 100000u);
    counter = uint16_t(id % 100000u);
    const std::string path = FolderPath(blockName);
    bool readEvents = false;
    File file;
    if (buffer != nullptr && bufferSize > 0 && FileExists(path + "/e") && file.Open(path + "/e", kFileOpenRead))
    {
        readEvents = true;
        std::string carry;
        for (;;)
        {
            const uint64_t got = file.Read(buffer, bufferSize);
            if (got == 0)
                break;
            size_t start = 0;
            for (size_t i = 0; i < got; ++i)
            {
                if (buffer[i] != '\n')
                    continue;
                carry.append(buffer + start, i - start);
                start = i + 1;
                if (!carry.empty())
                {
                    QueuedEventRecord* record = NewEventRecord(std::string());
                    SplitFlaggedLine(carry, record->flags, record->text);
                    events.push_back(record);
                    if ((record->flags & 1) != 0)
                        ++flaggedCount;
                }
                carry.clear();
            }
            carry.append(buffer + start, size_t(got) - start);
        }
        file.Close();
    }
    const bool readHeader = ReadWholeFile(path + "/s", sessionHeader);
    ReadWholeFile(path + "/g", selector);
    if (!readEvents && !readHeader)
        return false;
    dirty = false;
    return true;
}

bool DataBlock::HasDeletedMarker(const std::string& blockName) const
{
    return FileExists(FolderPath(blockName) + "/d");
}

bool DataBlock::WriteDeletedMarker(const std::string& blockName) const
{
    return WriteWholeFile(FolderPath(blockName) + "/d", std::string());
}

bool DataBlock::DeleteFolder(const std::string& blockName)
{
    folderLocked = eventsDeleted = eventsLocked = headerDeleted = headerLocked = false;
    const std::string path = FolderPath(blockName);
    auto gone = [&] { return !IsDirectoryCreated(path); };
    DeleteFileOrDirectory(path, true);
    if (gone())
        return true;
    DeleteFileOrDirectory(path, true);
    if (gone())
        return true;
    if (PathExists(path))
    {
        std::set<std::string> entries;
        if (GetFolderContents(path, entries, kFolderContentsFullPath))
            for (const std::string& entry : entries)
                folderLocked = folderLocked || IsFileLocked(entry);
    }
    auto diagnose = [&](const char* file, bool& deleted, bool& locked)
    {
        const std::string filePath = path + "/" + file;
        if (FileExists(filePath) && !DeleteFileOrDirectory(filePath, false))
        {
            locked = IsFileLocked(filePath);
            WriteWholeFile(filePath, "\n");
            DeleteFileOrDirectory(filePath, false);
        }
        deleted = !FileExists(filePath);
    };
    diagnose("e", eventsDeleted, eventsLocked);
    diagnose("s", headerDeleted, headerLocked);
    DeleteFileOrDirectory(path, true);
    return gone();
}
} // namespace CloudWebService
} // namespace ZazavEngine
