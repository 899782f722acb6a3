#include "Runtime/Threads/StreamBuffer.h"

#include <ctime>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/ThreadUtility.h"

namespace
{
uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) & ~(alignment - 1);
}

double NowSeconds()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void FullBarrier()
{
    PlatformMemoryBarrier();
}
} // namespace

StreamBuffer::StreamBuffer()
    : m_Mode(kModeReadOnly), m_Buffer(nullptr), m_BufferSize(0), m_GrowStep(0x2000), m_SpinCount(10000),
      m_WriterSemaphore(nullptr), m_ReaderSemaphore(nullptr), m_WriterWaitHook(nullptr), m_ReaderWaitHook(nullptr),
      m_ReaderIdleCallback(nullptr), m_ReaderIdleCallbackWithData(nullptr), m_ReaderIdleUserData(nullptr),
      m_WriterWaiting(0), m_ReaderWaiting(0), m_ReadPosition(0), m_WritePosition(0),
      m_ReadOffset(0), m_ReadLimit(0), m_ReadBase(0), m_ReaderWaitSeconds(0), m_ReadFailed(false), m_WriteOffset(0),
      m_WriteLimit(0), m_WriteBase(0), m_WriterWaitSeconds(0)
{
}

StreamBuffer::~StreamBuffer()
{
    Destroy();
}

void StreamBuffer::Create(Mode mode, uint32_t size)
{
    Destroy();
    m_Mode = mode;
    m_BufferSize = size;
    if (size != 0)
        m_Buffer = static_cast<char*>(AllocateAligned(size, 64, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__));
    ResetReadPosition();
    if (mode == kModeThreaded)
    {
        m_WriterSemaphore = new Semaphore();
        m_ReaderSemaphore = new Semaphore();
    }
}

void StreamBuffer::CreateReadOnly(const void* data, uint32_t size)
{
    Destroy();
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<char*>(const_cast<void*>(data));
    m_BufferSize = size;
    ResetReadPosition();
    m_ReadLimit = size;
}

void StreamBuffer::Destroy()
{
    if (m_Mode != kModeReadOnly && m_Buffer != nullptr)
        FreeWithLabel(m_Buffer, kMemUtility);
    delete m_WriterSemaphore;
    delete m_ReaderSemaphore;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_Buffer = nullptr;
    m_BufferSize = 0;
    m_Mode = kModeReadOnly;
    m_WriterWaitSeconds = 0;
    m_ReaderWaitSeconds = 0;
    ResetReadPosition();
}

void StreamBuffer::ResetReadPosition()
{
    m_ReadOffset = 0;
    m_ReadLimit = 0;
    m_ReadBase = 0;
    m_WriteOffset = 0;
    m_WriteBase = 0;
    m_ReadFailed = false;
    __atomic_store_n(&m_ReadPosition, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_WritePosition, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_WriterWaiting, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_ReaderWaiting, 0, __ATOMIC_SEQ_CST);
    m_WriteLimit = m_BufferSize;
    if (m_Mode == kModeReadOnly)
        m_ReadLimit = m_BufferSize;
}

uint32_t StreamBuffer::GetCurrentSize() const
{
    return m_Mode == kModeGrowable ? m_WriteOffset : m_BufferSize;
}

uint32_t StreamBuffer::ChunkSizeFor(uint32_t chunkSize) const
{
    // A ring request larger than half the ring could never be granted.
    if (m_Mode == kModeThreaded && chunkSize > GetMaxChunkSize())
        chunkSize = GetMaxChunkSize();
    return chunkSize == 0 ? 1 : chunkSize;
}

bool StreamBuffer::RunIdle()
{
    bool worked = false;
    if (m_ReaderIdleCallback != nullptr && m_ReaderIdleCallback())
        worked = true;
    if (m_ReaderIdleCallbackWithData != nullptr && m_ReaderIdleCallbackWithData(m_ReaderIdleUserData))
        worked = true;
    return worked;
}

void StreamBuffer::WakeReader()
{
    int32_t expected = 1;
    if (__atomic_compare_exchange_n(&m_ReaderWaiting, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        m_ReaderSemaphore->Signal();
}

void StreamBuffer::WakeWriter()
{
    int32_t expected = 1;
    if (__atomic_compare_exchange_n(&m_WriterWaiting, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        m_WriterSemaphore->Signal();
}

void StreamBuffer::PublishWrite()
{
    FullBarrier();
    __atomic_store_n(&m_WritePosition, m_WriteBase + m_WriteOffset, __ATOMIC_SEQ_CST);
    FullBarrier();
}

void StreamBuffer::PublishRead()
{
    FullBarrier();
    __atomic_store_n(&m_ReadPosition, m_ReadBase + m_ReadOffset, __ATOMIC_SEQ_CST);
    FullBarrier();
}

uint32_t StreamBuffer::GetWriteSpace(uint32_t offset, uint32_t end)
{
    if (m_Mode == kModeGrowable)
    {
        while (end > m_BufferSize)
        {
            uint32_t grow = end - offset > m_GrowStep ? end - offset : m_GrowStep;
            m_BufferSize += grow;
        }
        m_Buffer = static_cast<char*>(
            ReallocateAligned(m_Buffer, m_BufferSize, 16, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__));
        m_WriteLimit = m_BufferSize;
        return offset;
    }
    if (m_Mode != kModeThreaded)
    {
        LogErrorF("StreamBuffer: write to a read-only stream");
        return offset;
    }
    if (end > m_BufferSize)
    {
        end -= offset;
        offset = 0;
        m_WriteOffset = 0;
        m_WriteBase += m_BufferSize;
    }
    uint32_t spins = 0;
    bool published = false;
    for (;;)
    {
        uint64_t readPosition = __atomic_load_n(&m_ReadPosition, __ATOMIC_SEQ_CST);
        int64_t free = int64_t(m_BufferSize) + int64_t(readPosition) - int64_t(m_WriteBase);
        if (free < 0)
            free = 0;
        m_WriteLimit = free < int64_t(m_BufferSize) ? uint32_t(free) : m_BufferSize;
        if (m_WriteLimit >= end)
            return offset;
        // A ring full of writes nobody published would wait forever: the
        // reader can only free what it may read.
        if (!published)
        {
            published = true;
            PublishWrite();
            WakeReader();
            continue;
        }
        if (spins < m_SpinCount)
        {
            ++spins;
            CpuYield();
            continue;
        }
        spins = 0;
        __atomic_store_n(&m_WriterWaiting, 1, __ATOMIC_SEQ_CST);
        FullBarrier();
        if (__atomic_load_n(&m_ReadPosition, __ATOMIC_SEQ_CST) != readPosition)
            WakeWriter(); // the reader moved meanwhile: do not sleep for long
        WakeReader();
        if (m_WriterWaitHook != nullptr)
            m_WriterWaitHook(1, 0, 0);
        double start = NowSeconds();
        m_WriterSemaphore->WaitForSignal();
        double previous = m_WriterWaitSeconds;
        m_WriterWaitSeconds += NowSeconds() - start;
        if (m_WriterWaitHook != nullptr)
            m_WriterWaitHook(0, m_WriterWaitSeconds, previous);
    }
}

bool StreamBuffer::GetReadData(uint32_t& offset, uint32_t end)
{
    if (m_Mode != kModeThreaded)
    {
        uint32_t available = m_Mode == kModeGrowable ? m_WriteOffset : m_BufferSize;
        if (end > available)
        {
            m_ReadFailed = true;
            return false;
        }
        m_ReadLimit = available;
        return true;
    }
    if (end > m_BufferSize)
    {
        end -= offset;
        offset = 0;
        m_ReadOffset = 0;
        m_ReadBase += m_BufferSize;
    }
    uint32_t spins = 0;
    for (;;)
    {
        uint64_t writePosition = __atomic_load_n(&m_WritePosition, __ATOMIC_SEQ_CST);
        int64_t available = int64_t(writePosition) - int64_t(m_ReadBase);
        if (available < 0)
            available = 0;
        m_ReadLimit = available < int64_t(m_BufferSize) ? uint32_t(available) : m_BufferSize;
        if (m_ReadLimit >= end)
            return true;
        if (m_ReaderIdleCallback != nullptr || m_ReaderIdleCallbackWithData != nullptr)
        {
            if (RunIdle())
            {
                spins = 0;
                continue;
            }
            ThreadSleep(0);
        }
        if (spins < m_SpinCount)
        {
            ++spins;
            CpuYield();
            continue;
        }
        spins = 0;
        __atomic_store_n(&m_ReaderWaiting, 1, __ATOMIC_SEQ_CST);
        FullBarrier();
        // Work posted just before the flag went up finds no sleeper to wake:
        // look once more, and take back the flag (one signal, one wait).
        if (__atomic_load_n(&m_WritePosition, __ATOMIC_SEQ_CST) != writePosition || RunIdle())
            WakeReader();
        WakeWriter();
        if (m_ReaderWaitHook != nullptr)
            m_ReaderWaitHook(1, 0, 0);
        double start = NowSeconds();
        m_ReaderSemaphore->WaitForSignal();
        double previous = m_ReaderWaitSeconds;
        m_ReaderWaitSeconds += NowSeconds() - start;
        if (m_ReaderWaitHook != nullptr)
            m_ReaderWaitHook(0, m_ReaderWaitSeconds, previous);
    }
}

void* StreamBuffer::GetWritePointer(uint32_t size, uint32_t alignment)
{
    uint32_t align = alignment > 4 ? alignment : 4;
    uint32_t offset = AlignUp(m_WriteOffset, align);
    uint32_t end = offset + AlignUp(size, 4);
    if (end > m_WriteLimit)
        offset = GetWriteSpace(offset, end);
    end = offset + AlignUp(size, 4);
    m_WriteOffset = end;
    return m_Buffer + offset;
}

const void* StreamBuffer::GetReadPointer(uint32_t size, uint32_t alignment)
{
    uint32_t align = alignment > 4 ? alignment : 4;
    uint32_t offset = AlignUp(m_ReadOffset, align);
    uint32_t end = offset + AlignUp(size, 4);
    if (end > m_ReadLimit && !GetReadData(offset, end))
        return nullptr;
    m_ReadOffset = offset + AlignUp(size, 4);
    return m_Buffer + offset;
}

void StreamBuffer::WriteData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    WriteValue<uint32_t>(size);
    const char* src = static_cast<const char*>(data);
    const uint32_t step = ChunkSizeFor(chunkSize);
    const uint32_t pad = alignment > 4 ? alignment : 4;
    uint32_t remaining = size;
    while (remaining > 0)
    {
        uint32_t n = remaining < step ? remaining : step;
        uint32_t offset = alignment > 4 ? AlignUp(m_WriteOffset, alignment) : m_WriteOffset;
        uint32_t end = offset + AlignUp(n, pad);
        if (end > m_WriteLimit)
            offset = GetWriteSpace(offset, end);
        std::memcpy(m_Buffer + offset, src, n);
        m_WriteOffset = offset + AlignUp(n, pad);
        WriteValue<uint32_t>(kChunkMarker);
        src += n;
        remaining -= n;
        if (m_Mode == kModeThreaded)
        {
            PublishWrite();
            WakeReader();
        }
    }
    if (m_Mode == kModeThreaded)
    {
        PublishWrite();
        WakeReader();
    }
}

void StreamBuffer::WriteSubmitData()
{
    PublishWrite();
    if (m_Mode == kModeThreaded)
        WakeReader();
}

void StreamBuffer::ReadData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    ReadValue<uint32_t>();
    char* dst = static_cast<char*>(destination);
    const uint32_t step = ChunkSizeFor(chunkSize);
    const uint32_t pad = alignment > 4 ? alignment : 4;
    uint32_t remaining = size;
    while (remaining > 0 && !m_ReadFailed)
    {
        uint32_t n = remaining < step ? remaining : step;
        uint32_t offset = alignment > 4 ? AlignUp(m_ReadOffset, alignment) : m_ReadOffset;
        uint32_t end = offset + AlignUp(n, pad);
        if (end > m_ReadLimit && !GetReadData(offset, end))
            break;
        if (dst != nullptr)
        {
            std::memcpy(dst, m_Buffer + offset, n);
            dst += n;
        }
        m_ReadOffset = offset + AlignUp(n, pad);
        ReadValue<uint32_t>(); // the chunk marker
        remaining -= n;
        if (m_Mode == kModeThreaded)
        {
            PublishRead();
            WakeWriter();
        }
    }
}

void StreamBuffer::ReadReleaseData()
{
    PublishRead();
    if (m_Mode == kModeThreaded)
        WakeWriter();
}
