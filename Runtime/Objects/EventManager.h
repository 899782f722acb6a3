#pragma once

// Per-object event listeners. Entries come from one fixed-size pool
// ("EventManager", 32-byte blocks in 4096-byte pages, label PoolAlloc) and are
// reference counted, so that a listener may add or remove listeners (also
// itself) while the object's listeners are being invoked. Main thread only.

#include <cstddef>
#include <cstdint>

class Object;

typedef void (*EventCallback)(void* userData, Object* sender, int eventCode);

struct EventEntry
{
    void* userData;
    EventEntry* next;
    EventCallback callback;
    int32_t refCount; // 1 while the entry is in a list
};
static_assert(sizeof(EventEntry) == 32, "one pool block per entry");

class EventManager
{
public:
    static void AddListener(Object* object, EventCallback callback, void* userData);
    static void RemoveListener(Object* object, EventCallback callback, void* userData);
    static bool HasListener(const Object* object, EventCallback callback, void* userData);
    // Calls every listener that is in the list when the call starts and has
    // not been removed before its turn; listeners added meanwhile wait for
    // the next invocation.
    static void Invoke(Object* object, int eventCode);
    // Releases every entry of the object's list and clears its head.
    static void RemoveAllListeners(Object* object);

    // Entries taken from the pool and not yet returned.
    static size_t GetLiveEntryCount();

    static void StaticInitialize();
    static void StaticDestroy();
};
