#pragma once

// A single-producer single-consumer queue of fixed-size entries: the loading
// thread writes, the main thread reads, no lock. A chain of buffers with
// atomic byte counters; the producer writes an entry only into contiguous
// space of the tail buffer, stepping over a remainder too small for an entry
// (counted as used) and appending a new buffer once the tail is full. The
// consumer frees a buffer once it has read all of it and a next one exists.
// Buffers come from the label Serialization, 16-byte aligned.

#include <atomic>
#include <cstddef>
#include <cstdint>

class IntegrationQueue
{
public:
    // Buffer capacity: the smallest power of two not below
    // entriesPerBuffer * entrySize bytes.
    IntegrationQueue(size_t entrySize, size_t entriesPerBuffer);
    ~IntegrationQueue();
    IntegrationQueue(const IntegrationQueue&) = delete;
    IntegrationQueue& operator=(const IntegrationQueue&) = delete;

    // Producer.
    void Push(const void* entry);
    // Consumer: copies the front entry without taking it; false when empty.
    bool Peek(void* out);
    // Consumer: takes the front entry (after a successful Peek).
    void Pop();
    bool IsEmpty() { return !Peek(nullptr); }
    // Frees every buffer. Neither side may use the queue concurrently.
    void Free();

    size_t GetBufferCapacity() const { return m_Capacity; }
    size_t GetBufferCount() const { return m_BufferCount.load(std::memory_order_relaxed); }

private:
    struct Buffer;
    Buffer* NewBuffer();

    size_t m_EntrySize;
    size_t m_Capacity;
    Buffer* m_Head = nullptr; // consumer
    size_t m_ReadPos = 0;     // consumer
    Buffer* m_Tail = nullptr; // producer
    std::atomic<size_t> m_BufferCount{0};
};

template <class T>
class TypedIntegrationQueue : public IntegrationQueue
{
public:
    explicit TypedIntegrationQueue(size_t entriesPerBuffer) : IntegrationQueue(sizeof(T), entriesPerBuffer) {}
    void Push(const T& entry) { IntegrationQueue::Push(&entry); }
    bool Peek(T& out) { return IntegrationQueue::Peek(&out); }
};
