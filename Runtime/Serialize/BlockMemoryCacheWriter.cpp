#include "Runtime/Serialize/BlockMemoryCacheWriter.h"

#include "Runtime/Memory/MemoryManager.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelIdentifier label) : m_Label(label), m_Blocks(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    ResizeChain(0);
    m_Blocks.FreeData();
}

void BlockMemoryCacheWriter::ResizeChain(size_t count)
{
    for (size_t i = count; i < m_Blocks.size(); ++i)
        FreeWithLabel(m_Blocks[i], m_Label);
    size_t old = m_Blocks.size();
    if (count > old)
    {
        if (m_Blocks.capacity() < count)
        {
            size_t grown = m_Blocks.capacity() * 2;
            m_Blocks.reserve(grown < count ? count : grown);
        }
        m_Blocks.resize_uninitialized(count);
        // The cursor cannot accept a missing block: allocation failure is fatal.
        for (size_t i = old; i < count; ++i)
            m_Blocks[i] = static_cast<uint8_t*>(AllocateAligned(kBlockSize, 16, m_Label, kAllocateOptionNone, "", 0));
    }
    else
        m_Blocks.resize_uninitialized(count);
}

bool BlockMemoryCacheWriter::FinishWriting(uint64_t size)
{
    m_Size = size;
    ResizeChain(size_t(size / kBlockSize + 1));
    return true;
}

void BlockMemoryCacheWriter::LockBlock(int32_t blockIndex, uint8_t** start, uint8_t** end)
{
    ++m_LockCount;
    if (blockIndex < 0)
    {
        *start = *end = nullptr;
        return;
    }
    if (m_Blocks.size() < size_t(blockIndex) + 1)
        ResizeChain(size_t(blockIndex) + 1);
    *start = m_Blocks[size_t(blockIndex)];
    *end = *start + kBlockSize;
}
