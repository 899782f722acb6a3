/*
 * Puts arrays and block lists in memory behind the same cache interface as a file. The classes
 * keep only pointers, so the memory has to outlive them. The reader and writer over one array
 * count their outstanding locks, and the writer may move its array when a new block is locked.
 */
#pragma once

// Block sources over memory: a byte array read or written in 256-byte
// blocks, and a stream made of separately allocated blocks.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/CacheReaderBase.h"

// LockBlock casts constness away to fit the interface, so callers must not write through the
// pointers they get.
class MemoryCacheReader : public CacheReaderBase
{
public:
    enum { kBlockSize = 256 };
    // The array is not owned and must outlive the reader.
    explicit MemoryCacheReader(const dynamic_array<uint8_t>& data) : m_Data(&data) {}
    ~MemoryCacheReader() override;

    bool ReadDirect(void* destination, uint64_t position, uint64_t size) override;
    void LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) override;
    void UnlockBlock(int32_t blockIndex) override { --m_LockCount; }
    uint64_t BlockSize() const override { return kBlockSize; }
    const char* PathName() const override { return "MemoryStream"; }
    uint64_t FileLength() const override { return m_Data->size(); }
    // The array is contiguous, so the whole stream can be read from this address.
    const uint8_t* GetAddressOfMemory() override { return m_Data->data(); }
    int LockCount() const { return m_LockCount; }

private:
    const dynamic_array<uint8_t>* m_Data;
    int m_LockCount = 0;
};

// Pointers from an earlier lock go stale when locking a later block reallocates the array.
class MemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };
    explicit MemoryCacheWriter(dynamic_array<uint8_t>& data) : m_Data(&data) {}
    ~MemoryCacheWriter() override;

    bool FinishWriting(uint64_t size) override;
    void LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) override;
    void UnlockBlock(int32_t blockIndex) override { --m_LockCount; }
    uint64_t BlockSize() const override { return kBlockSize; }
    const char* PathName() const override { return "MemoryStream"; }
    int LockCount() const { return m_LockCount; }

private:
    dynamic_array<uint8_t>* m_Data;
    int m_LockCount = 0;
    // Set when a block cannot be provided and not cleared again, so later successful locks do not
    // hide the failure.
    bool m_Failed = false;
};

class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    // Neither the address array nor the blocks are owned.
    MemoryCacherReadBlocks(uint8_t** blocks, uint32_t length, uint64_t blockSize)
        : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
    {
    }
    ~MemoryCacherReadBlocks() override;

    bool ReadDirect(void* destination, uint64_t position, uint64_t size) override;
    void LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) override;
    // The blocks stay where they are, so there is nothing to release or count.
    void UnlockBlock(int32_t blockIndex) override {}
    uint64_t BlockSize() const override { return m_BlockSize; }
    const char* PathName() const override { return "none"; }
    uint64_t FileLength() const override { return m_Length; }
    // This is the first block alone; the next one may lie anywhere.
    const uint8_t* GetAddressOfMemory() override { return m_Blocks != nullptr ? m_Blocks[0] : nullptr; }

private:
    uint8_t** m_Blocks;
    uint32_t m_Length;
    uint64_t m_BlockSize;
};
