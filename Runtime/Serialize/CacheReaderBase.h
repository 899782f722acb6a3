#pragma once

// Block sources behind the stream cursors. A source sees its stream as
// equally sized blocks; a cursor locks one block at a time.

#include <cstddef>
#include <cstdint>

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase();
    // Copies `size` bytes at an absolute position, bypassing the blocks.
    // False when not all of them could be had (the rest is zero-filled).
    virtual bool ReadDirect(void* destination, uint64_t position, uint64_t size) = 0;
    // [start, end) of the block's valid bytes; start may be null past the end.
    virtual void LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockBlock(int32_t blockIndex) = 0;
    virtual uint64_t BlockSize() const = 0;
    virtual const char* PathName() const = 0;
    virtual uint64_t FileLength() const = 0;
    // Only sources that hold the whole stream in one piece answer non-null.
    virtual const uint8_t* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase();
    // Told the final stream size; false on failure.
    virtual bool FinishWriting(uint64_t size) = 0;
    virtual int ReservedQuery() { return 0; }
    virtual void LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockBlock(int32_t blockIndex) = 0;
    virtual uint64_t BlockSize() const = 0;
    virtual const char* PathName() const = 0;
    virtual uint8_t* GetAddressOfMemory();
};
