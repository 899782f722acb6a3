#pragma once

// FileCacherRead: blocks of a file on disk, two cache slots, each filled by
// an asynchronous read request; locking block i also starts reading block
// i + 1 into the other slot.
//
// The requests go through an AsyncBlockReader. The default one reads
// synchronously through the file-system layer; the asynchronous read manager
// plugs in through the same interface.

#include <cstdint>
#include <string>

#include "Runtime/Serialize/CacheReaderBase.h"

struct AsyncBlockRequest
{
    enum Status : int32_t
    {
        kDone = 0,
        kPending = 1,
        kFailed = 2,
        kNotIssued = 3,
    };
    std::string path;
    void* buffer = nullptr;
    uint64_t length = 0;
    uint64_t offset = 0;
    int32_t status = kNotIssued;
};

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

class FileCacherRead : public CacheReaderBase
{
public:
    // blockCount is accepted for the callers' sake; there are always two slots.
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
