#pragma once

// FileCacherRead: blocks of a file on disk, two cache slots, each filled by
// an asynchronous read request; locking block i also starts reading block
// i + 1 into the other slot.
//
// The requests go through an AsyncBlockReader: by default the process's
// asynchronous read manager, or, before one exists, synchronous reads
// through the file-system layer.

#include <cstdint>
#include <string>

#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Serialize/CacheReaderBase.h"

// A block request is the asynchronous read manager's command: path,
// buffer, length, offset and status (3 not issued, 1 pending, 0 done, 2 failed).
typedef AsyncReadCommand AsyncBlockRequest;

class AsyncBlockReader
{
public:
    virtual ~AsyncBlockReader();
    virtual void Request(AsyncBlockRequest& request) = 0;
    virtual void WaitForCompletion(AsyncBlockRequest& request) = 0;
    virtual void CloseCachedFile(const char* path) = 0;
};

// Reads at Request time through FileAccessor; requests complete at once.
AsyncBlockReader& GetSynchronousBlockReader();
// The asynchronous read manager's reader when one exists, else the synchronous one.
AsyncBlockReader& GetDefaultBlockReader();

class FileCacherRead : public CacheReaderBase
{
public:
    // blockCount is accepted for the callers' sake; there are always two slots.
    // A null reader means GetDefaultBlockReader().
    FileCacherRead(const char* path, uint64_t blockSize, int blockCount, AsyncBlockReader* reader = nullptr);
    ~FileCacherRead() override;
    FileCacherRead(const FileCacherRead&) = delete;
    FileCacherRead& operator=(const FileCacherRead&) = delete;

    bool ReadDirect(void* destination, uint64_t position, uint64_t size) override;
    void LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) override;
    void UnlockBlock(int32_t blockIndex) override;
    uint64_t BlockSize() const override { return m_BlockSize; }
    const char* PathName() const override { return m_Path.c_str(); }
    uint64_t FileLength() const override { return m_FileSize; }

    // For tests: which block a slot holds (-1 when empty).
    int32_t SlotBlock(int slot) const { return m_Slots[slot].block; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int32_t block = -1;
        bool locked = false;
        AsyncBlockRequest request;
    };
    void RequestBlock(Slot& slot, int32_t block);

    uint64_t m_BlockSize;
    uint64_t m_FileSize = 0;
    std::string m_Path;
    AsyncBlockReader* m_Reader;
    Slot m_Slots[2];
    AsyncBlockRequest m_Direct;
};
