#include "Runtime/Objects/EventManager.h"

#include <atomic>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"

namespace
{
// Stand-in for the engine's FixedBlockPool until it lands in
// Runtime/Utilities: 32-byte blocks carved from 4096-byte pages, a free list,
// pages kept until the pool is destroyed.
class EntryPool
{
public:
    static constexpr size_t kBlockSize = 32;
    static constexpr size_t kPageSize = 4096;

    void* Allocate()
    {
        if (m_Free == nullptr)
            AddPage();
        FreeBlock* b = m_Free;
        m_Free = b->next;
        ++m_Live;
        return b;
    }
    void Deallocate(void* p)
    {
        FreeBlock* b = static_cast<FreeBlock*>(p);
        b->next = m_Free;
        m_Free = b;
        --m_Live;
    }
    size_t Live() const { return m_Live; }
    void FreeAll()
    {
        while (m_Pages != nullptr)
        {
            Page* next = m_Pages->next;
            FreeWithLabel(m_Pages, kMemPoolAlloc);
            m_Pages = next;
        }
        m_Free = nullptr;
        m_Live = 0;
    }

private:
    struct FreeBlock
    {
        FreeBlock* next;
    };
    struct Page
    {
        Page* next;
    };

    void AddPage()
    {
        char* raw = static_cast<char*>(AllocateAligned(kPageSize, 16, kMemPoolAlloc, kAllocateOptionNone, "", 0));
        Page* page = reinterpret_cast<Page*>(raw);
        page->next = m_Pages;
        m_Pages = page;
        // The first block holds the page link.
        for (size_t off = kBlockSize; off + kBlockSize <= kPageSize; off += kBlockSize)
        {
            FreeBlock* b = reinterpret_cast<FreeBlock*>(raw + off);
            b->next = m_Free;
            m_Free = b;
        }
    }

    FreeBlock* m_Free = nullptr;
    Page* m_Pages = nullptr;
    size_t m_Live = 0;
};

EntryPool g_Pool;

void Retain(EventEntry* e)
{
    std::atomic_ref<int32_t>(e->refCount).fetch_add(1, std::memory_order_acq_rel);
}

void Release(EventEntry* e)
{
    if (std::atomic_ref<int32_t>(e->refCount).fetch_sub(1, std::memory_order_acq_rel) == 1)
        g_Pool.Deallocate(e);
}
} // namespace

void EventManager::StaticInitialize() {}

void EventManager::StaticDestroy()
{
    g_Pool.FreeAll();
}

size_t EventManager::GetLiveEntryCount()
{
    return g_Pool.Live();
}

void EventManager::AddListener(Object* object, EventCallback callback, void* userData)
{
    EventEntry* e = static_cast<EventEntry*>(g_Pool.Allocate());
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
