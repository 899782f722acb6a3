/*
 * Gathers a response body into one block that grows as chunks arrive, and serves a request body
 * from a private copy. An announced length may reserve space before the first chunk; appended
 * chunks then extend the block until one would pass the limit, after which the buffer refuses
 * more. Progress is worked out from the size, capacity and announced length. Uploads move a read
 * position through their copy.
 */
#include "Runtime/WebRequest/DownloadHandler.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"

void DownloadHandler::Release(DownloadHandler* handler)
{
    // fetch_sub returns the count before the subtraction, so 1 means this call gave up the last
    // reference.
    if (handler != nullptr && handler->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete handler;
}

DownloadHandlerBuffer::~DownloadHandlerBuffer()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemWebRequest);
}

bool DownloadHandlerBuffer::Grow(uint64_t capacity)
{
    void* grown = ReallocateAligned(m_Data, size_t(capacity), 16, kMemWebRequest, kAllocateOptionReturnNullIfOutOfMemory,
                                    __FILE__, __LINE__);
    // On failure m_Data and m_Capacity keep their old values, so the recorded capacity still
    // describes the recorded block.
    if (grown == nullptr)
        return false;
    m_Data = static_cast<uint8_t*>(grown);
    m_Capacity.store(capacity, std::memory_order_release);
    return true;
}

namespace
{
std::atomic<uint64_t> g_DefaultLimit{DownloadHandlerBuffer::kDefaultLimit};
}

void DownloadHandlerBuffer::SetDefaultLimit(uint64_t bytes)
{
    g_DefaultLimit.store(bytes != 0 ? bytes : kDefaultLimit, std::memory_order_relaxed);
}

uint64_t DownloadHandlerBuffer::GetDefaultLimit()
{
    return g_DefaultLimit.load(std::memory_order_relaxed);
}

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Limit(GetDefaultLimit()) {}

size_t DownloadHandlerBuffer::AppendData(const void* bytes, size_t length)
{
    if (HasExceededLimit())
        return 0;
    const uint64_t size = m_Size.load(std::memory_order_relaxed);
    const uint64_t needed = size + length;
    // The second test catches a 64-bit sum that wrapped round to a small number and would pass the
    // limit test.
    if (needed > m_Limit || needed < size)
    {
        m_Exceeded.store(true, std::memory_order_release);
        return 0;
    }
    const uint64_t capacity = m_Capacity.load(std::memory_order_relaxed);
    if (needed > capacity)
    {
        // Doubles only up to half the limit, so the target cannot overshoot: under a 256 MiB limit
        // a full 4 MiB block goes to 8 MiB, a 200 MiB one straight to 256 MiB. From capacity 0
        // doubling gives 0, and needed decides.
        uint64_t target = capacity > m_Limit / 2 ? m_Limit : capacity * 2;
        if (target < needed)
            target = needed;
        if (!Grow(target))
            return 0;
    }
    if (length > 0)
        std::memcpy(m_Data + size, bytes, length);
    m_Size.store(needed, std::memory_order_release);
    m_ReceivedBytes.fetch_add(length, std::memory_order_acq_rel);
    return length;
}

void DownloadHandlerBuffer::ReserveForLength(uint64_t length)
{
    if (length > m_Announced.load(std::memory_order_relaxed))
        m_Announced.store(length, std::memory_order_release);
    if (length > m_Limit)
    {
        m_Exceeded.store(true, std::memory_order_release);
        return;
    }
    // An announced 10 MiB reserves 4 MiB, 1 MiB reserves 1 MiB. If Grow fails here, AppendData
    // tries again when bytes come.
    const uint64_t ahead = length < kReserveAhead ? length : kReserveAhead;
    if (m_Capacity.load(std::memory_order_relaxed) >= ahead)
        return;
    Grow(ahead);
}

uint64_t DownloadHandlerBuffer::GetContentLength() const
{
    const uint64_t announced = m_Announced.load(std::memory_order_acquire);
    const uint64_t capacity = m_Capacity.load(std::memory_order_acquire);
    return announced > capacity ? announced : capacity;
}

float DownloadHandlerBuffer::GetProgress() const
{
    // Tested first so that a completed empty body reports 1 instead of 0.
    if (IsDone())
        return 1.0f;
    const uint64_t capacity = GetContentLength();
    if (capacity == 0)
        return 0.0f;
    const float p = float(GetDataLength()) / float(capacity);
    return p > 1.0f ? 1.0f : p;
}

void UploadHandler::AddRef(UploadHandler* handler)
{
    if (handler != nullptr)
        handler->m_RefCount.fetch_add(1, std::memory_order_acq_rel);
}

void UploadHandler::Release(UploadHandler* handler)
{
    if (handler != nullptr && handler->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete handler;
}

UploadHandlerRaw::UploadHandlerRaw(const void* bytes, size_t length)
{
    if (bytes == nullptr || length == 0)
        return;
    m_Data = static_cast<uint8_t*>(AllocateWithLabel(length, kMemWebRequest, 16, __FILE__, __LINE__));
    std::memcpy(m_Data, bytes, length);
    m_Size = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    if (m_Data != nullptr)
        FreeWithLabel(m_Data, kMemWebRequest);
    m_Size = 0;
    m_Position = 0;
}

uint64_t UploadHandlerRaw::Read(void* destination, size_t elementSize, size_t count)
{
    if (m_Data == nullptr || m_Size == 0)
        return 0xFFFFFFFFu;
    if (m_Position >= m_Size)
        return 0;
    uint64_t n = uint64_t(elementSize) * count;
    // Cuts the request to what is left: at position 8 of 10, asking for 4 bytes copies 2, and the
    // next call returns 0.
    if (n > m_Size - m_Position)
        n = m_Size - m_Position;
    std::memcpy(destination, m_Data + m_Position, size_t(n));
    m_Position += n;
    return n;
}
