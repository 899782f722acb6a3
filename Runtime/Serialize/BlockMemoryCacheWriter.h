#pragma once

// BlockMemoryCacheWriter: a write target made of separately allocated
// 256-byte blocks, so that an object of any size is written without growing
// and copying one buffer. Block i holds stream bytes [256 i, 256 i + 256).
// The chain is reused from one object to the next; it only grows for the
// largest. Read the written stream back with MemoryCacherReadBlocks over
// GetBlocks() and GetSize().

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/CacheReaderBase.h"

class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    enum { kBlockSize = 256 };

    explicit BlockMemoryCacheWriter(MemLabelIdentifier label);
    ~BlockMemoryCacheWriter() override;
    BlockMemoryCacheWriter(const BlockMemoryCacheWriter&) = delete;
    BlockMemoryCacheWriter& operator=(const BlockMemoryCacheWriter&) = delete;

    bool FinishWriting(uint64_t size) override;
    void LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) override;
    void UnlockBlock(int32_t blockIndex) override { --m_LockCount; }
    uint64_t BlockSize() const override { return kBlockSize; }
    const char* PathName() const override { return "MemoryStream"; }

    // Stream length given by the last FinishWriting.
    uint64_t GetSize() const { return m_Size; }
    uint8_t** GetBlocks() { return m_Blocks.data(); }
    size_t GetBlockCount() const { return m_Blocks.size(); }
    int32_t GetLockCount() const { return m_LockCount; }

private:
    void ResizeChain(size_t count);

    uint64_t m_Size = 0;
    int32_t m_LockCount = 0;
    MemLabelIdentifier m_Label;
    dynamic_array<uint8_t*> m_Blocks;
};
