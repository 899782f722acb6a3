#pragma once

// Lays several arrays into one allocation: a header structure (entry 0,
// written to a local pointer) followed by arrays whose pointers live inside
// that header. A stack value; Commit makes the single allocation.

#include <cstddef>

#include "Runtime/Memory/MemoryLabels.h"

class BatchAllocator
{
public:
    static const int kMaxEntries = 32;

    // `destination` is the address of the pointer slot when parentIndex is
    // -1, else the byte offset of the slot inside entry parentIndex's array.
    // False when the table is full or the arguments are unusable.
    bool AddArray(void* destination, int parentIndex, size_t elementSize, size_t count, size_t alignment);
    template <class T>
    bool Allocate(T*& destination, size_t count = 1)
    {
        return AddArray(&destination, -1, sizeof(T), count, alignof(T));
    }
    // A pointer of type T* inside the array of entry parentIndex.
    template <class T>
    bool AllocateField(int parentIndex, size_t fieldOffset, size_t count)
    {
        return AddArray(reinterpret_cast<void*>(fieldOffset), parentIndex, sizeof(T), count, alignof(T));
    }

    // One allocation under `label`; every slot receives its array's address.
    void* Commit(MemLabelIdentifier label);

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetMaxAlignment() const { return m_MaxAlignment; }

private:
    struct Entry
    {
        int parentIndex;
        size_t offset;
        size_t byteSize;
        void* destination;
    };

    size_t m_TotalSize = 0;
    int m_EntryCount = 0;
    size_t m_MaxAlignment = 4;
    Entry m_Entries[kMaxEntries];
};
