#include "Runtime/Objects/EventManager.h"

#include <atomic>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Utilities/FixedBlockPool.h"

namespace
{
// The "EventManager" pool: 32-byte blocks in 4096-byte pages. Created on
// first use under label Manager; entries are counted for leak checks.
FixedBlockPool* g_Pool = nullptr;
size_t g_LiveEntries = 0;

FixedBlockPool& Pool()
{
    if (g_Pool == nullptr)
        g_Pool = NewWithLabel<FixedBlockPool>(kMemManager, "EventManager", 32u, 4096u, kMemPoolAlloc);
    return *g_Pool;
}

void* AllocateEntry()
{
    ++g_LiveEntries;
    return Pool().AllocateBlock();
}

void FreeEntry(EventEntry* e)
{
    --g_LiveEntries;
    g_Pool->Deallocate(e);
}

void Retain(EventEntry* e)
{
    std::atomic_ref<int32_t>(e->refCount).fetch_add(1, std::memory_order_acq_rel);
}

void Release(EventEntry* e)
{
    if (std::atomic_ref<int32_t>(e->refCount).fetch_sub(1, std::memory_order_acq_rel) == 1)
        FreeEntry(e);
}
} // namespace

void EventManager::StaticInitialize()
{
    Pool();
}

void EventManager::StaticDestroy()
{
    // Entries still listed belong to objects that outlive the object model;
    // their memory goes with the pool.
    DeleteObjectWithLabel(g_Pool, kMemManager);
    g_Pool = nullptr;
    g_LiveEntries = 0;
}

size_t EventManager::GetLiveEntryCount()
{
    return g_LiveEntries;
}

void EventManager::AddListener(Object* object, EventCallback callback, void* userData)
{
    EventEntry* e = static_cast<EventEntry*>(AllocateEntry());
    e->userData = userData;
    e->callback = callback;
    e->refCount = 1;
    e->next = object->GetEventList();
    object->SetEventList(e);
}

void EventManager::RemoveListener(Object* object, EventCallback callback, void* userData)
{
    EventEntry* head = object->GetEventList();
    EventEntry* prev = nullptr;
    for (EventEntry* e = head; e != nullptr; prev = e, e = e->next)
    {
        if (e->callback != callback || e->userData != userData)
            continue;
        if (prev == nullptr)
            object->SetEventList(e->next);
        else
            prev->next = e->next;
        Release(e);
        return;
    }
}

bool EventManager::HasListener(const Object* object, EventCallback callback, void* userData)
{
    for (EventEntry* e = object->GetEventList(); e != nullptr; e = e->next)
        if (e->callback == callback && e->userData == userData)
            return true;
    return false;
}

void EventManager::Invoke(Object* object, int eventCode)
{
    // Take the entries that are listed now, each with one more reference, so
    // none can be freed during the callbacks. The walk goes over this
    // snapshot rather than the live links: a listener that unlinks a later
    // entry would otherwise make the walk miss it and leak its reference.
    EventEntry* stackEntries[16];
    EventEntry** entries = stackEntries;
    size_t count = 0;
    for (EventEntry* e = object->GetEventList(); e != nullptr; e = e->next)
        ++count;
    if (count == 0)
        return;
    if (count > 16)
        entries = static_cast<EventEntry**>(
            AllocateAligned(count * sizeof(EventEntry*), 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__));
    size_t n = 0;
    for (EventEntry* e = object->GetEventList(); e != nullptr; e = e->next)
    {
        Retain(e);
        entries[n++] = e;
    }
    for (size_t i = 0; i < n; ++i)
    {
        EventEntry* e = entries[i];
        // A count of 1 means the entry was removed meanwhile: only we hold it.
        if (std::atomic_ref<int32_t>(e->refCount).load(std::memory_order_acquire) > 1)
            e->callback(e->userData, object, eventCode);
        Release(e);
    }
    if (entries != stackEntries)
        FreeWithLabel(entries, kMemTempAlloc);
}

void EventManager::RemoveAllListeners(Object* object)
{
    EventEntry* e = object->GetEventList();
    object->SetEventList(nullptr);
    while (e != nullptr)
    {
        EventEntry* next = e->next;
        Release(e);
        e = next;
    }
}
