#include "Runtime/Threads/PerThreadPointerSlot.h"

namespace
{
// A C++ thread-local needs no key: it exists for every thread from its start
// to its end, for the whole life of the process.
thread_local void* t_Slot = nullptr;
} // namespace

void* PerThreadPointerSlot::Get()
{
    return t_Slot;
}

void PerThreadPointerSlot::Set(void* value)
{
    t_Slot = value;
}
