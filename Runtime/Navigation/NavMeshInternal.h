#pragma once

// Pool growth shared by the container's three pools.

#include <cstring>
#include <new>

#include "Runtime/Navigation/NavAlloc.h"
#include "Runtime/Navigation/NavMesh.h"

template <class T> inline void NavInitRecord(T& record)
{
    std::memset(static_cast<void*>(&record), 0, sizeof(T));
    if constexpr (requires { record.salt; })
        record.salt = 1;
    if constexpr (requires { record.firstLink; })
        record.firstLink = -1;
}

// Index of a taken record, or -1 when the pool cannot grow (it stays as it
// was). The taken record's next field is 0; its other fields are as freed.
template <class T> inline int32_t NavPoolTake(NavPool<T>& pool, int32_t maxCapacity)
{
    if (pool.firstFree < 0)
    {
        int64_t grown = pool.capacity == 0 ? 4 : int64_t(pool.capacity) * 2;
        if (grown > maxCapacity)
            grown = maxCapacity;
        if (grown <= pool.capacity)
            return -1;
        void* moved = navReallocate(pool.records, size_t(grown) * sizeof(T));
        if (moved == nullptr)
            return -1;
        pool.records = static_cast<T*>(moved);
        for (int64_t i = pool.capacity; i < grown; ++i)
        {
            NavInitRecord(pool.records[i]);
            pool.records[i].next = i + 1 < grown ? int32_t(i + 1) : -1;
        }
        pool.firstFree = pool.capacity;
        pool.capacity = int32_t(grown);
    }
    int32_t index = pool.firstFree;
    pool.firstFree = pool.records[index].next;
    pool.records[index].next = 0;
    return index;
}

template <class T> inline void NavPoolFree(NavPool<T>& pool, int32_t index)
{
    pool.records[index].next = pool.firstFree;
    pool.firstFree = index;
}

template <class T> inline void NavPoolRelease(NavPool<T>& pool)
{
    navRelease(pool.records);
    pool = NavPool<T>();
}

enum : int32_t
{
    kNavMaxTileSlots = 0x10000000,
    kNavMaxConnections = 0x10000,
    kNavMaxLinks = 0x7FFFFFFF,
};
