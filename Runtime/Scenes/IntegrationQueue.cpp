/*
 * Hands fixed-size entries from a producer to a consumer through linked buffers, using memory
 * ordering in place of a lock. Push copies an entry and then raises the buffer's written count;
 * Peek reads that count before touching the bytes, and Pop moves the read position. The producer
 * owns the tail and the consumer owns the head and the read position, so the two sides meet only
 * in the head pointer and the buffer headers.
 */
#include "Runtime/Scenes/IntegrationQueue.h"

#include <cstring>

#include "Runtime/Memory/MemoryManager.h"

struct IntegrationQueue::Buffer
{
    std::atomic<Buffer*> next;
    std::atomic<size_t> written;
    // Entries follow the 16-byte header.
    uint8_t* Data() { return reinterpret_cast<uint8_t*>(this) + 16; }
};
// Data() starts at a fixed 16 bytes, so a larger header would overlap the first entry.
static_assert(sizeof(std::atomic<void*>) + sizeof(std::atomic<size_t>) <= 16, "header fits 16 bytes");

IntegrationQueue::IntegrationQueue(size_t entrySize, size_t entriesPerBuffer) : m_EntrySize(entrySize)
{
    size_t want = entrySize * (entriesPerBuffer != 0 ? entriesPerBuffer : 1);
    size_t capacity = 1;
    // Doubles until the request fits: 1024 entries of 12 bytes want 12288 bytes and get 16384,
    // enough for 1365 entries with 4 bytes left over.
    while (capacity < want)
        capacity <<= 1;
    m_Capacity = capacity;
}

IntegrationQueue::~IntegrationQueue()
{
    Free();
}

IntegrationQueue::Buffer* IntegrationQueue::NewBuffer()
{
    void* p = AllocateAligned(16 + m_Capacity, 16, kMemSerialization, kAllocateOptionNone, "", __LINE__);
    Buffer* b = new (p) Buffer;
    b->next.store(nullptr, std::memory_order_relaxed);
    b->written.store(0, std::memory_order_relaxed);
    m_BufferCount.fetch_add(1, std::memory_order_relaxed);
    return b;
}

void IntegrationQueue::Push(const void* entry)
{
    if (m_Tail == nullptr)
    {
        // The first buffer is published to the consumer through m_Head; the
        // consumer only reads m_Head after the first Push returned when it is
        // handed over by a barrier (the operation's status).
        Buffer* b = NewBuffer();
        m_Tail = b;
        __atomic_store_n(&m_Head, b, __ATOMIC_RELEASE);
    }
    size_t w = m_Tail->written.load(std::memory_order_relaxed);
    // With 12-byte entries in 16384 bytes, w stops at 16380 and the last 4 bytes cannot hold an
    // entry. Raising written to the full capacity tells Peek that this buffer gets no more
    // entries. Linking next is the producer's last access to the old buffer, which is why the
    // consumer may free it once it sees the link.
    if (m_Capacity - w < m_EntrySize)
    {
        Buffer* b = NewBuffer();
        m_Tail->written.store(m_Capacity, std::memory_order_release);
        m_Tail->next.store(b, std::memory_order_release);
        m_Tail = b;
        w = 0;
    }
    std::memcpy(m_Tail->Data() + w, entry, m_EntrySize);
    // The release store comes after the copy, so a consumer that sees the new count also sees the
    // entry's bytes.
    m_Tail->written.store(w + m_EntrySize, std::memory_order_release);
}

bool IntegrationQueue::Peek(void* out)
{
    Buffer* head = __atomic_load_n(&m_Head, __ATOMIC_ACQUIRE);
    for (;;)
    {
        if (head == nullptr)
            return false;
        if (m_Capacity - m_ReadPos < m_EntrySize)
        {
            // The producer stepped over this remainder; move on once the next
            // buffer is linked.
            if (head->written.load(std::memory_order_acquire) < m_Capacity)
                return false;
            Buffer* next = head->next.load(std::memory_order_acquire);
            if (next == nullptr)
                return false;
            head->~Buffer();
            FreeWithLabel(head, kMemSerialization);
            m_BufferCount.fetch_sub(1, std::memory_order_relaxed);
            head = next;
            __atomic_store_n(&m_Head, head, __ATOMIC_RELAXED);
            m_ReadPos = 0;
            continue;
        }
        size_t w = head->written.load(std::memory_order_acquire);
        if (m_ReadPos + m_EntrySize > w)
        {
            if (w < m_Capacity)
                return false;
            // Full and read past the last entry: step over the remainder.
            m_ReadPos = m_Capacity;
            continue;
        }
        // The read position stays put, so repeated calls give the same entry; a null out makes
        // this a plain test for emptiness.
        if (out != nullptr)
            std::memcpy(out, head->Data() + m_ReadPos, m_EntrySize);
        return true;
    }
}

void IntegrationQueue::Pop()
{
    // Unchecked: it relies on the preceding Peek having placed m_ReadPos on an entry of the head
    // buffer.
    m_ReadPos += m_EntrySize;
}

void IntegrationQueue::Free()
{
    // Unread entries are discarded as raw bytes. Resetting both ends and the read position leaves
    // an empty queue that a later Push can start again.
    Buffer* b = __atomic_load_n(&m_Head, __ATOMIC_ACQUIRE);
    while (b != nullptr)
    {
        Buffer* next = b->next.load(std::memory_order_acquire);
        b->~Buffer();
        FreeWithLabel(b, kMemSerialization);
        b = next;
    }
    m_BufferCount.store(0, std::memory_order_relaxed);
    __atomic_store_n(&m_Head, static_cast<Buffer*>(nullptr), __ATOMIC_RELEASE);
    m_Tail = nullptr;
    m_ReadPos = 0;
}
