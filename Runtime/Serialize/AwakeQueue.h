#pragma once

// AwakeQueue: objects that come into existence together, sorted into
// fourteen queues by class, wake (Object::AfterLoad) queue by queue: managers,
// game objects, transforms, textures, shaders, materials, terrain data, other
// assets, canvases, rigidbodies, 2D colliders, other components, animators,
// script behaviours.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"

class Object;
struct TypeRecord;

struct AwakeQueueItem
{
    Object* object;
    int32_t instanceID;
    const TypeRecord* type;
};

class AwakeQueue
{
public:
    enum { kQueueCount = 14 };

    explicit AwakeQueue(MemLabelIdentifier label = kMemTempAlloc);
    ~AwakeQueue();
    AwakeQueue(const AwakeQueue&) = delete;
    AwakeQueue& operator=(const AwakeQueue&) = delete;

    // Queues 1 to 13; queue 0 (managers) grows as needed.
    void Reserve(size_t count);
    void Add(Object& object);
    // Enters every queued object into the live id registry, under the object mutex.
    void RegisterInstanceIDs();
    // Each queue sorted by instance id, then woken with `mode`. With
    // checkConsistency every queued object is repaired first (game objects
    // and transforms before the rest), so that no wake sees what a file
    // got wrong.
    void AwakeAll(int mode, bool checkConsistency = false);
    // Behaviours by execution order; the other queues in insertion order.
    void AwakeInScriptOrder(int mode, bool checkConsistency);
    void Clear();

    const dynamic_array<AwakeQueueItem>& Queue(int index) const { return m_Queues[index]; }
    static int QueueIndexForType(const TypeRecord* type);

private:
    dynamic_array<AwakeQueueItem> m_Queues[kQueueCount];
    // Queue indices of the types added last: the classes cannot change
    // while a queue is filled, and finding them by name for every object
    // was most of Add's cost.
    enum { kTypeCacheSize = 8 };
    const TypeRecord* m_CachedTypes[kTypeCacheSize] = {};
    int m_CachedQueues[kTypeCacheSize] = {};
    unsigned m_NextCacheSlot = 0;
};

// The execution order of a script behaviour's script; the scripting layer
// installs it. Without one every behaviour has order 0.
typedef int (*ScriptExecutionOrderFunction)(Object* behaviour);
void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function);
