/*
 * Queues listeners for the advertising identifier and answers them once the platform source has
 * been asked. Request appends under the mutex, calls the source unlocked, then locks again to
 * store the result and empty the queue. The list is created on first use and lives until Destroy.
 */
#include "Runtime/Objects/AdsIdListenerList.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"

struct AdsIdListenerList::Waiting
{
    IAdsIdListener* listener;
    Waiting* prev;
    Waiting* next;
};

struct AdsIdListenerList::Impl
{
    Mutex mutex;
};

namespace
{
AdsIdListenerList* g_List = nullptr;
AdvertisingIdentifierSource g_Source = nullptr;
} // namespace

AdsIdListenerList& AdsIdListenerList::Get()
{
    if (g_List == nullptr)
    {
        g_List = NewWithLabel<AdsIdListenerList>(kMemManager);
        g_List->m_Impl = NewWithLabel<Impl>(kMemManager);
    }
    return *g_List;
}

void AdsIdListenerList::Destroy()
{
    if (g_List == nullptr)
        return;
    // Listeners still waiting are dropped without an answer; only their nodes are freed, not the
    // listeners.
    for (Waiting* w = g_List->m_First; w != nullptr;)
    {
        Waiting* next = w->next;
        DeleteObjectWithLabel(w, kMemManager);
        w = next;
    }
    DeleteObjectWithLabel(g_List->m_Impl, kMemManager);
    DeleteObjectWithLabel(g_List, kMemManager);
    g_List = nullptr;
}

void AdsIdListenerList::SetPlatformSource(AdvertisingIdentifierSource source)
{
    g_Source = source;
}

bool AdsIdListenerList::Request(AdsIdListenerList& list, IAdsIdListener* listener)
{
    {
        Mutex::AutoLock lock(list.m_Impl->mutex);
        Waiting* w = NewWithLabel<Waiting>(kMemManager, Waiting{listener, list.m_Last, nullptr});
        if (list.m_Last != nullptr)
            list.m_Last->next = w;
        else
            list.m_First = w;
        list.m_Last = w;
        ++list.m_Length;
    }
    // Without a source, listeners get an empty identifier and tracking off.
    CoreString id;
    bool tracking = false;
    if (g_Source != nullptr)
        g_Source(id, tracking);
    Mutex::AutoLock lock(list.m_Impl->mutex);
    list.m_AdvertisingId = id;
    list.m_TrackingEnabled = tracking;
    // With overlapping requests, whichever locks first here answers all queued listeners, and the
    // other may find the queue empty.
    Waiting* w = list.m_First;
    list.m_First = list.m_Last = nullptr;
    list.m_Length = 0;
    while (w != nullptr)
    {
        // Read before the node is freed below.
        Waiting* next = w->next;
        w->listener->OnAdvertisingIdentifier(list.m_AdvertisingId, list.m_TrackingEnabled, list.m_Error);
        DeleteObjectWithLabel(w, kMemManager);
        w = next;
    }
    return true;
}
