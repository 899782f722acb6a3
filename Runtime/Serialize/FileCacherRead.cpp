#include "Runtime/Serialize/FileCacherRead.h"

#include <cstring>

#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"

AsyncBlockReader::~AsyncBlockReader() = default;

namespace
{
// Reads on the calling thread. The last file read stays open until its
// cacher closes it (CloseCachedFile): opening and closing the file for every
// block was most of the cost of reading a whole file this way. One cached
// file for all threads, under a lock (the reads of two threads are not
// ordered anyway; the lock only keeps the handle whole).
class SynchronousBlockReader : public AsyncBlockReader
{
public:
    void Request(AsyncBlockRequest& request) override
    {
        Mutex::AutoLock lock(m_Lock);
        uint64_t got = 0;
        bool ok = OpenCached(request.path) &&
                  m_File->ReadAt(request.offset, request.length, request.buffer, &got) && got == request.length;
        if (!ok)
            CloseCached();
        request.status = ok ? kAsyncReadDone : kAsyncReadFailed;
    }
    void WaitForCompletion(AsyncBlockRequest&) override {}
    void CloseCachedFile(const char* path) override
    {
        Mutex::AutoLock lock(m_Lock);
        if (m_File != nullptr && m_Path == path)
            CloseCached();
    }

private:
    bool OpenCached(const std::string& path)
    {
        if (m_File != nullptr && m_Path == path)
            return true;
        CloseCached();
        // Never destroyed with the reader: a file left open at exit is
        // closed by the system, not through handlers already gone.
        m_File = new FileAccessor();
        if (!m_File->OpenPath(path.c_str(), kFileOpenRead))
        {
            CloseCached();
            return false;
        }
        m_Path = path;
        return true;
    }
    void CloseCached()
    {
        if (m_File == nullptr)
            return;
        m_File->Close();
        delete m_File;
        m_File = nullptr;
        m_Path.clear();
    }

    Mutex m_Lock;
    FileAccessor* m_File = nullptr;
    std::string m_Path;
};

class ManagerBlockReader : public AsyncBlockReader
{
public:
    void Request(AsyncBlockRequest& request) override { GetAsyncReadManager()->Request(&request); }
    void WaitForCompletion(AsyncBlockRequest& request) override { GetAsyncReadManager()->WaitForCompletion(&request); }
    void CloseCachedFile(const char* path) override { GetAsyncReadManager()->CloseCachedFile(path); }
};

void LogFailedRead(const AsyncBlockRequest& request)
{
    LogFormatted(kLogErrorOutOfMemory, 0, "Could not read %llu bytes at offset %llu of file '%s'",
                 (unsigned long long)request.length, (unsigned long long)request.offset, request.path.c_str());
}
} // namespace

AsyncBlockReader& GetSynchronousBlockReader()
{
    static SynchronousBlockReader reader;
    return reader;
}

AsyncBlockReader& GetDefaultBlockReader()
{
    static ManagerBlockReader manager;
    if (GetAsyncReadManager() != nullptr)
        return manager;
    return GetSynchronousBlockReader();
}

FileCacherRead::FileCacherRead(const char* path, uint64_t blockSize, int, AsyncBlockReader* reader)
    : m_BlockSize(blockSize), m_Reader(reader != nullptr ? reader : &GetDefaultBlockReader())
{
    FileSystem* fs = GetFileSystem();
    m_Path = fs != nullptr ? fs->ToAbsolutePath(path) : std::string(path);
    FileEntry entry(m_Path.c_str());
    m_FileSize = entry.Size();
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(AllocateAligned(size_t(blockSize), 16, kMemFile, kAllocateOptionNone,
                                                            __FILE__, __LINE__));
}

FileCacherRead::~FileCacherRead()
{
    for (Slot& slot : m_Slots)
    {
        m_Reader->WaitForCompletion(slot.request);
        FreeWithLabel(slot.buffer, kMemFile);
    }
    m_Reader->CloseCachedFile(m_Path.c_str());
}

void FileCacherRead::RequestBlock(Slot& slot, int32_t block)
{
    uint64_t offset = uint64_t(block) * m_BlockSize;
    if (offset >= m_FileSize)
        return;
    slot.request.path = m_Path;
    slot.request.buffer = slot.buffer;
    slot.request.length = std::min(m_BlockSize, m_FileSize - offset);
    slot.request.offset = offset;
    slot.block = block;
    m_Reader->Request(slot.request);
}

void FileCacherRead::LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end)
{
    *start = *end = nullptr;
    if (blockIndex < 0)
        return;
    int chosen = -1;
    for (int i = 0; i < 2; ++i)
        if (m_Slots[i].block == blockIndex)
            chosen = i;
    if (chosen < 0)
    {
        for (int i = 0; i < 2; ++i)
            if (m_Slots[i].request.GetStatus() != kAsyncReadPending)
                chosen = i;
        if (chosen < 0)
        {
            m_Reader->WaitForCompletion(m_Slots[0].request);
            chosen = 0;
        }
        m_Slots[chosen].block = -1;
        RequestBlock(m_Slots[chosen], blockIndex);
    }
    Slot& other = m_Slots[1 - chosen];
    if (other.request.GetStatus() != kAsyncReadPending && other.block != blockIndex + 1)
        RequestBlock(other, blockIndex + 1);

    Slot& slot = m_Slots[chosen];
    if (slot.block != blockIndex)
        return; // past the end of the file
    m_Reader->WaitForCompletion(slot.request);
    if (slot.request.GetStatus() != kAsyncReadDone)
    {
        // A failed read leaves the buffer partly written: hand back no bytes
        // (the cursor reports the stream as corrupt) and forget the block so
        // a later lock asks again.
        LogFailedRead(slot.request);
        slot.block = -1;
        slot.request.status = kAsyncReadNotIssued;
        return;
    }
    slot.locked = true;
    *start = slot.buffer;
    *end = slot.buffer + slot.request.length;
}

void FileCacherRead::UnlockBlock(int32_t blockIndex)
{
    for (Slot& slot : m_Slots)
        if (slot.block == blockIndex && slot.locked)
        {
            slot.locked = false;
            return;
        }
}

bool FileCacherRead::ReadDirect(void* destination, uint64_t position, uint64_t size)
{
    if (m_FileSize < position || m_FileSize - position < size)
        LogFormatted(kLogErrorOutOfMemory, 0, "m_FileSize - position < size");
    m_Direct.path = m_Path;
    m_Direct.buffer = destination;
    m_Direct.length = size;
    m_Direct.offset = position;
    m_Reader->Request(m_Direct);
    m_Reader->WaitForCompletion(m_Direct);
    if (m_Direct.GetStatus() != kAsyncReadDone)
    {
        LogFailedRead(m_Direct);
        std::memset(destination, 0, size_t(size));
        return false;
    }
    return true;
}
