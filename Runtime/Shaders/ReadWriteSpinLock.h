/*
 * Guards short critical sections with one atomic word that compare-and-swap loops move between
 * free, reading and writing. AutoRead and AutoWrite tie the lock to a scope. It is not recursive:
 * a thread that asks for the write lock while it holds a read lock spins forever.
 */
#pragma once

// One word: 0 free, n readers inside, kWriter one writer inside. Nobody
// sleeps; used where the critical sections are a map search or an insert.

#include <atomic>
#include <cstdint>

class ReadWriteSpinLock
{
public:
    static constexpr uint64_t kWriter = 0xFFFFFFF1u;

    void ReadLock()
    {
        // A failed exchange loads the current word into expected: with 2 readers inside, the next
        // try writes 3. For kWriter it goes back to 0, or the reader would add 1 to the writer
        // mark.
        uint64_t expected = 0;
        while (
            !m_Word.compare_exchange_weak(expected, expected + 1, std::memory_order_acquire, std::memory_order_relaxed))
        {
            if (expected == kWriter)
                expected = 0;
        }
    }
    void ReadUnlock() { m_Word.fetch_sub(1, std::memory_order_release); }
    void WriteLock()
    {
        // Must return to 0 after a failure, or the retry would match the reader count and break
        // in.
        uint64_t expected = 0;
        while (!m_Word.compare_exchange_weak(expected, kWriter, std::memory_order_acquire, std::memory_order_relaxed))
            expected = 0;
    }
    void WriteUnlock() { m_Word.store(0, std::memory_order_release); }
    // Valid while nobody is inside, since it discards held locks.
    void Reset() { m_Word.store(0, std::memory_order_relaxed); }
    uint64_t Peek() const { return m_Word.load(std::memory_order_relaxed); }

    class AutoRead
    {
    public:
        explicit AutoRead(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoRead() { m_Lock.ReadUnlock(); }
        AutoRead(const AutoRead&) = delete;
        AutoRead& operator=(const AutoRead&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };
    class AutoWrite
    {
    public:
        explicit AutoWrite(ReadWriteSpinLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWrite() { m_Lock.WriteUnlock(); }
        AutoWrite(const AutoWrite&) = delete;
        AutoWrite& operator=(const AutoWrite&) = delete;

    private:
        ReadWriteSpinLock& m_Lock;
    };

private:
    std::atomic<uint64_t> m_Word{0};
};

// Byte-wise ordering of zero-terminated texts (strcmp).
struct CStringLess
{
    bool operator()(const char* a, const char* b) const;
};
