#pragma once

// Reader-writer lock: one 64-bit word of three counts and two semaphores.
// Readers never wait for each other; a waiting writer blocks new readers;
// not recursive. Uncontended, a lock or unlock is one compare-and-swap.
//
// Word: bits 0-20 active readers, 21-41 waiting readers, 42-62 writers (the
// holder and those waiting).

#include <cstdint>

#include "Runtime/Threads/Semaphore.h"

class ReadWriteLock
{
public:
    ReadWriteLock() = default;
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

    // Writers holding or waiting for the lock (for diagnostics and tests).
    int GetWriterCount() const { return static_cast<int>((__atomic_load_n(&m_Status, __ATOMIC_SEQ_CST) >> 42) & 0x1FFFFF); }

    class AutoReadLock
    {
    public:
        explicit AutoReadLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.ReadLock(); }
        ~AutoReadLock() { m_Lock.ReadUnlock(); }
        AutoReadLock(const AutoReadLock&) = delete;
        AutoReadLock& operator=(const AutoReadLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

    class AutoWriteLock
    {
    public:
        explicit AutoWriteLock(ReadWriteLock& lock) : m_Lock(lock) { m_Lock.WriteLock(); }
        ~AutoWriteLock() { m_Lock.WriteUnlock(); }
        AutoWriteLock(const AutoWriteLock&) = delete;
        AutoWriteLock& operator=(const AutoWriteLock&) = delete;

    private:
        ReadWriteLock& m_Lock;
    };

private:
    int64_t m_Status = 0;
    Semaphore m_ReadSemaphore;
    Semaphore m_WriteSemaphore;
};
