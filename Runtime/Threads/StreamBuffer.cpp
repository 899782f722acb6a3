/*
 * Writes and reads take aligned room at a running offset and compare its end with a cached limit.
 * Past that limit, GetWriteSpace and GetReadData look at the other side's published position and
 * wrap, grow, fail or wait. PublishWrite shows data to the reader and PublishRead returns room to
 * the writer, so single values need WriteSubmitData or ReadReleaseData after them. Both sides must
 * make matching calls with equal sizes, alignments and chunk sizes, since offsets are recomputed
 * and not stored.
 */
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

StreamBuffer::StreamBuffer() = default;

StreamBuffer::~StreamBuffer()
{
    Destroy();
}

void StreamBuffer::Create(Mode mode, uint32_t size)
{
    Destroy();
    m_Shared.mode = mode;
    m_Shared.bufferSize = size;
    if (size != 0)
        m_Shared.buffer =
            static_cast<char*>(AllocateAligned(size, 64, kMemUtility, kAllocateOptionNone, __FILE__, __LINE__));
    ResetReadPosition();
    if (mode == kModeThreaded)
    {
        m_Shared.writerSemaphore = new Semaphore();
        m_Shared.readerSemaphore = new Semaphore();
    }
}

void StreamBuffer::CreateReadOnly(const void* data, uint32_t size)
{
    Destroy();
    m_Shared.mode = kModeReadOnly;
    // The memory stays the caller's and must outlive this view: Destroy does not free it in
    // read-only mode.
    m_Shared.buffer = static_cast<char*>(const_cast<void*>(data));
    m_Shared.bufferSize = size;
    ResetReadPosition();
    m_Reader.readLimit = size;
}

void StreamBuffer::Destroy()
{
    // The mode is tested before it is reset below, because it tells an owned buffer from a
    // borrowed one. Neither thread may still be using the stream.
    if (m_Shared.mode != kModeReadOnly && m_Shared.buffer != nullptr)
        FreeWithLabel(m_Shared.buffer, kMemUtility);
    delete m_Shared.writerSemaphore;
    delete m_Shared.readerSemaphore;
    m_Shared.writerSemaphore = nullptr;
    m_Shared.readerSemaphore = nullptr;
    m_Shared.buffer = nullptr;
    m_Shared.bufferSize = 0;
    m_Shared.mode = kModeReadOnly;
    m_Shared.writerWaitSeconds = 0;
    m_Shared.readerWaitSeconds = 0;
    ResetReadPosition();
}

// Touches both sides' private state without synchronisation, so neither side may be active. In
// growable mode it also drops the recording, because the write offset is its length.
void StreamBuffer::ResetReadPosition()
{
    m_Reader.readOffset = 0;
    m_Reader.readLimit = 0;
    m_Reader.readBase = 0;
    m_Writer.writeOffset = 0;
    m_Writer.writeBase = 0;
    m_Reader.readFailed = false;
    __atomic_store_n(&m_ReadPosition, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_WritePosition, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_Shared.writerWaiting, 0, __ATOMIC_SEQ_CST);
    __atomic_store_n(&m_Shared.readerWaiting, 0, __ATOMIC_SEQ_CST);
    m_Writer.writeLimit = m_Shared.bufferSize;
    if (m_Shared.mode == kModeReadOnly)
        m_Reader.readLimit = m_Shared.bufferSize;
}

uint32_t StreamBuffer::GetCurrentSize() const
{
    return m_Shared.mode == kModeGrowable ? m_Writer.writeOffset : m_Shared.bufferSize;
}

// Take a 1024-byte ring with 600 bytes written and a request for 700: it wraps, and the room in
// the new lap equals the read position, which cannot pass 600, so the writer would wait forever. A
// chunk size of 0 becomes 1, as a step of 0 would never finish the copy loops.
uint32_t StreamBuffer::ChunkSizeFor(uint32_t chunkSize) const
{
    // A ring request larger than half the ring could never be granted.
    if (m_Shared.mode == kModeThreaded && chunkSize > GetMaxChunkSize())
        chunkSize = GetMaxChunkSize();
    return chunkSize == 0 ? 1 : chunkSize;
}

bool StreamBuffer::RunIdle()
{
    bool worked = false;
    if (m_Shared.readerIdleCallback != nullptr && m_Shared.readerIdleCallback())
        worked = true;
    if (m_Shared.readerIdleCallbackWithData != nullptr &&
        m_Shared.readerIdleCallbackWithData(m_Shared.readerIdleUserData))
        worked = true;
    return worked;
}

void StreamBuffer::WakeReader()
{
    int32_t expected = 1;
    if (__atomic_compare_exchange_n(&m_Shared.readerWaiting, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        m_Shared.readerSemaphore->Signal();
}

void StreamBuffer::WakeWriter()
{
    int32_t expected = 1;
    if (__atomic_compare_exchange_n(&m_Shared.writerWaiting, &expected, 0, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST))
        m_Shared.writerSemaphore->Signal();
}

// The barrier before the store keeps the bytes ahead of the position that announces them; a reader
// that saw the position first could copy stale data.
void StreamBuffer::PublishWrite()
{
    FullBarrier();
    __atomic_store_n(&m_WritePosition, m_Writer.writeBase + m_Writer.writeOffset, __ATOMIC_SEQ_CST);
    FullBarrier();
}

void StreamBuffer::PublishRead()
{
    FullBarrier();
    __atomic_store_n(&m_ReadPosition, m_Reader.readBase + m_Reader.readOffset, __ATOMIC_SEQ_CST);
    FullBarrier();
}

uint32_t StreamBuffer::GetWriteSpace(uint32_t offset, uint32_t end)
{
    if (m_Shared.mode == kModeGrowable)
    {
        while (end > m_Shared.bufferSize)
        {
            // Grows by the request or the grow step, whichever is larger: 8192 bytes with a step
            // of 8192, offset 8000 and end 8400 become 16384. The loop can run again when
            // alignment has put offset past the old size.
            uint32_t grow = end - offset > m_Shared.growStep ? end - offset : m_Shared.growStep;
            m_Shared.bufferSize += grow;
        }
        // The block may move, so a pointer from an earlier GetWritePointer must not be used after
        // another write call.
        m_Shared.buffer = static_cast<char*>(ReallocateAligned(m_Shared.buffer, m_Shared.bufferSize, 16, kMemUtility,
                                                               kAllocateOptionNone, __FILE__, __LINE__));
        m_Writer.writeLimit = m_Shared.bufferSize;
        return offset;
    }
    if (m_Shared.mode != kModeThreaded)
    {
        LogErrorF("StreamBuffer: write to a read-only stream");
        return offset;
    }
    // With 1024 bytes, offset 1000 and end 1064, the request moves to 0..64 of the next lap and
    // the last 24 bytes of this one stay unused.
    if (end > m_Shared.bufferSize)
    {
        end -= offset;
        offset = 0;
        m_Writer.writeOffset = 0;
        m_Writer.writeBase += m_Shared.bufferSize;
    }
    uint32_t spins = 0;
    bool published = false;
    for (;;)
    {
        uint64_t readPosition = __atomic_load_n(&m_ReadPosition, __ATOMIC_SEQ_CST);
        // In the second lap of a 1024-byte ring (writeBase 1024) with readPosition 300, offsets
        // below 300 may be written. Wrapping again to writeBase 2048 while the reader is at 900
        // gives -124, so nothing is free yet.
        int64_t free = int64_t(m_Shared.bufferSize) + int64_t(readPosition) - int64_t(m_Writer.writeBase);
        if (free < 0)
            free = 0;
        m_Writer.writeLimit = free < int64_t(m_Shared.bufferSize) ? uint32_t(free) : m_Shared.bufferSize;
        if (m_Writer.writeLimit >= end)
            return offset;
        // A ring full of writes nobody published would wait forever: the
        // reader can only free what it may read.
        if (!published)
        {
            // Everything up to the write offset becomes readable here, so room from
            // GetWritePointer has to be filled before the next write call.
            published = true;
            PublishWrite();
            WakeReader();
            continue;
        }
        if (spins < m_Shared.spinCount)
        {
            ++spins;
            CpuYield();
            continue;
        }
        spins = 0;
        // The flag goes up before the position is read again. In the other order the reader could
        // publish between the two steps, see no flag and send no signal, and the writer would
        // sleep although there is room.
        __atomic_store_n(&m_Shared.writerWaiting, 1, __ATOMIC_SEQ_CST);
        FullBarrier();
        if (__atomic_load_n(&m_ReadPosition, __ATOMIC_SEQ_CST) != readPosition)
            WakeWriter(); // the reader moved meanwhile: do not sleep for long
        WakeReader();
        if (m_Shared.writerWaitHook != nullptr)
            m_Shared.writerWaitHook(1, 0, 0);
        double start = NowSeconds();
        m_Shared.writerSemaphore->WaitForSignal();
        double previous = m_Shared.writerWaitSeconds;
        m_Shared.writerWaitSeconds += NowSeconds() - start;
        if (m_Shared.writerWaitHook != nullptr)
            m_Shared.writerWaitHook(0, m_Shared.writerWaitSeconds, previous);
    }
}

bool StreamBuffer::GetReadData(uint32_t& offset, uint32_t end)
{
    if (m_Shared.mode != kModeThreaded)
    {
        uint32_t available = m_Shared.mode == kModeGrowable ? m_Writer.writeOffset : m_Shared.bufferSize;
        if (end > available)
        {
            m_Reader.readFailed = true;
            return false;
        }
        m_Reader.readLimit = available;
        return true;
    }
    if (end > m_Shared.bufferSize)
    {
        end -= offset;
        offset = 0;
        m_Reader.readOffset = 0;
        m_Reader.readBase += m_Shared.bufferSize;
    }
    uint32_t spins = 0;
    for (;;)
    {
        uint64_t writePosition = __atomic_load_n(&m_WritePosition, __ATOMIC_SEQ_CST);
        // With readBase 1024 and writePosition 1500, 476 bytes of this lap are readable. A reader
        // that wrapped ahead of the writer, say at writePosition 1000, gets -24 and so nothing; a
        // writer already in the next lap leaves the whole lap readable.
        int64_t available = int64_t(writePosition) - int64_t(m_Reader.readBase);
        if (available < 0)
            available = 0;
        m_Reader.readLimit = available < int64_t(m_Shared.bufferSize) ? uint32_t(available) : m_Shared.bufferSize;
        if (m_Reader.readLimit >= end)
            return true;
        if (m_Shared.readerIdleCallback != nullptr || m_Shared.readerIdleCallbackWithData != nullptr)
        {
            if (RunIdle())
            {
                spins = 0;
                continue;
            }
            ThreadSleep(0);
        }
        if (spins < m_Shared.spinCount)
        {
            ++spins;
            CpuYield();
            continue;
        }
        spins = 0;
        __atomic_store_n(&m_Shared.readerWaiting, 1, __ATOMIC_SEQ_CST);
        FullBarrier();
        // Work posted just before the flag went up finds no sleeper to wake:
        // look once more, and take back the flag (one signal, one wait).
        if (__atomic_load_n(&m_WritePosition, __ATOMIC_SEQ_CST) != writePosition || RunIdle())
            WakeReader();
        WakeWriter();
        if (m_Shared.readerWaitHook != nullptr)
            m_Shared.readerWaitHook(1, 0, 0);
        double start = NowSeconds();
        m_Shared.readerSemaphore->WaitForSignal();
        double previous = m_Shared.readerWaitSeconds;
        m_Shared.readerWaitSeconds += NowSeconds() - start;
        if (m_Shared.readerWaitHook != nullptr)
            m_Shared.readerWaitHook(0, m_Shared.readerWaitSeconds, previous);
    }
}

// With writeOffset 12, size 6 and alignment 8 the room starts at 16 and the offset ends at 24.
// GetWriteSpace may move the start to 0, so the end is computed again after it.
void* StreamBuffer::GetWritePointer(uint32_t size, uint32_t alignment)
{
    uint32_t align = alignment > 4 ? alignment : 4;
    uint32_t offset = AlignUp(m_Writer.writeOffset, align);
    uint32_t end = offset + AlignUp(size, 4);
    if (end > m_Writer.writeLimit)
        offset = GetWriteSpace(offset, end);
    end = offset + AlignUp(size, 4);
    m_Writer.writeOffset = end;
    return m_Shared.buffer + offset;
}

// In the ring the bytes stay in place until the reader publishes past them with ReadReleaseData or
// a later ReadData, so the pointer must not be used after that. When null is returned the read
// offset has not moved.
const void* StreamBuffer::GetReadPointer(uint32_t size, uint32_t alignment)
{
    uint32_t align = alignment > 4 ? alignment : 4;
    uint32_t offset = AlignUp(m_Reader.readOffset, align);
    uint32_t end = offset + AlignUp(size, 4);
    if (end > m_Reader.readLimit && !GetReadData(offset, end))
        return nullptr;
    m_Reader.readOffset = offset + AlignUp(size, 4);
    return m_Shared.buffer + offset;
}

// The stream holds the length, then each chunk padded and followed by its marker. Ten bytes at
// alignment 4 in chunks of 4 take 4 + (4 + 4) + (4 + 4) + (4 + 4) = 28 bytes.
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
        uint32_t offset = alignment > 4 ? AlignUp(m_Writer.writeOffset, alignment) : m_Writer.writeOffset;
        uint32_t end = offset + AlignUp(n, pad);
        if (end > m_Writer.writeLimit)
            offset = GetWriteSpace(offset, end);
        std::memcpy(m_Shared.buffer + offset, src, n);
        m_Writer.writeOffset = offset + AlignUp(n, pad);
        WriteValue<uint32_t>(kChunkMarker);
        src += n;
        remaining -= n;
        if (m_Shared.mode == kModeThreaded)
        {
            // Publishing after each chunk lets the reader free room while the copy goes on, so a
            // block larger than the ring can pass through.
            PublishWrite();
            WakeReader();
        }
    }
    // With size 0 the loop publishes nothing, so the length goes out here.
    if (m_Shared.mode == kModeThreaded)
    {
        PublishWrite();
        WakeReader();
    }
}

void StreamBuffer::WriteSubmitData()
{
    PublishWrite();
    if (m_Shared.mode == kModeThreaded)
        WakeReader();
}

// The stored length is only stepped over: size, alignment and chunkSize must equal those given to
// WriteData, or markers and data are taken from the wrong offsets.
void StreamBuffer::ReadData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    ReadValue<uint32_t>();
    char* dst = static_cast<char*>(destination);
    const uint32_t step = ChunkSizeFor(chunkSize);
    const uint32_t pad = alignment > 4 ? alignment : 4;
    uint32_t remaining = size;
    while (remaining > 0 && !m_Reader.readFailed)
    {
        uint32_t n = remaining < step ? remaining : step;
        uint32_t offset = alignment > 4 ? AlignUp(m_Reader.readOffset, alignment) : m_Reader.readOffset;
        uint32_t end = offset + AlignUp(n, pad);
        if (end > m_Reader.readLimit && !GetReadData(offset, end))
            break;
        if (dst != nullptr)
        {
            std::memcpy(dst, m_Shared.buffer + offset, n);
            dst += n;
        }
        m_Reader.readOffset = offset + AlignUp(n, pad);
        ReadValue<uint32_t>(); // the chunk marker
        remaining -= n;
        if (m_Shared.mode == kModeThreaded)
        {
            PublishRead();
            WakeWriter();
        }
    }
}

void StreamBuffer::ReadReleaseData()
{
    PublishRead();
    if (m_Shared.mode == kModeThreaded)
        WakeWriter();
}
