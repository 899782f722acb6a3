#include "Runtime/Serialize/AwakeQueue.h"

#include <algorithm>

#include "Runtime/Objects/Object.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/PerThreadPointerSlot.h"

namespace
{
ScriptExecutionOrderFunction gExecutionOrder = nullptr;

struct QueueClasses
{
    const TypeRecord* transform;
    const TypeRecord* monoBehaviour;
    const TypeRecord* gameObject;
    const TypeRecord* terrainData;
    const TypeRecord* animator;
    const TypeRecord* rigidbody;
    const TypeRecord* rigidbody2D;
    const TypeRecord* collider2D;
    const TypeRecord* canvas;
    const TypeRecord* component;
    const TypeRecord* gameManager;
    const TypeRecord* material;
    const TypeRecord* shader;
    const TypeRecord* texture;
};

// Looked up by name: a class that is not registered matches nothing.
QueueClasses FindQueueClasses()
{
    auto find = [](const char* name) { return TypeRegistry::FindTypeByName(name); };
    return {find("Transform"), find("MonoBehaviour"), find("GameObject"), find("TerrainData"),
            find("Animator"),  find("Rigidbody"),     find("Rigidbody2D"), find("Collider2D"),
            find("Canvas"),    find("Component"),     find("GameManager"), find("Material"),
            find("Shader"),    find("Texture")};
}

bool Derived(const TypeRecord* type, const TypeRecord* base)
{
    return base != nullptr && IsDerivedFrom(type, base);
}

// The object of an id still alive, or null; never loads.
Object* StillAlive(const AwakeQueueItem& item)
{
    return instance_id_map_detail::FindLive(item.instanceID);
}

// Objects of a large load are spread over more memory than the caches hold;
// the queue knows which comes next. Only a hint: the pointer is not used
// before its item's turn, when it is looked up again by id.
const size_t kPrefetchAhead = 8;
void PrefetchAhead(const dynamic_array<AwakeQueueItem>& q, size_t k)
{
    if (k + kPrefetchAhead < q.size())
    {
        __builtin_prefetch(q[k + kPrefetchAhead].object);
        instance_id_map_detail::PrefetchBucket(q[k + kPrefetchAhead].instanceID);
    }
}

int ExecutionOrder(const AwakeQueueItem& item, const TypeRecord* monoBehaviour)
{
    Object* object = StillAlive(item);
    if (object == nullptr || gExecutionOrder == nullptr || !Derived(object->GetTypeRecord(), monoBehaviour))
        return 0;
    return gExecutionOrder(object);
}
} // namespace

void SetScriptExecutionOrderFunction(ScriptExecutionOrderFunction function)
{
    gExecutionOrder = function;
}

int AwakeQueue::QueueIndexForType(const TypeRecord* type)
{
    QueueClasses c = FindQueueClasses();
    if (Derived(type, c.transform))
        return 2;
    if (type == c.monoBehaviour && type != nullptr)
        return 13;
    if (type == c.gameObject && type != nullptr)
        return 1;
    if (type == c.terrainData && type != nullptr)
        return 6;
    if (type == c.animator && type != nullptr)
        return 12;
    if (type != nullptr && (type == c.rigidbody || type == c.rigidbody2D))
        return 9;
    if (Derived(type, c.collider2D))
        return 10;
    if (type == c.canvas && type != nullptr)
        return 8;
    if (Derived(type, c.component))
        return 11;
    if (Derived(type, c.gameManager))
        return 0;
    if (type == c.material && type != nullptr)
        return 5;
    if (type == c.shader && type != nullptr)
        return 4;
    if (Derived(type, c.texture))
        return 3;
    return 7;
}

AwakeQueue::AwakeQueue(MemLabelIdentifier label)
{
    for (auto& q : m_Queues)
        q.set_memory_label(label);
}

AwakeQueue::~AwakeQueue() = default;

void AwakeQueue::Reserve(size_t count)
{
    for (int i = 1; i < kQueueCount; ++i)
        m_Queues[i].reserve(count);
}

void AwakeQueue::Add(Object& object)
{
    const TypeRecord* type = object.GetTypeRecord();
    int queue = -1;
    for (int i = 0; i < kTypeCacheSize; ++i)
        if (m_CachedTypes[i] == type && type != nullptr)
        {
            queue = m_CachedQueues[i];
            break;
        }
    if (queue < 0)
    {
        queue = QueueIndexForType(type);
        unsigned slot = m_NextCacheSlot++ % kTypeCacheSize;
        m_CachedTypes[slot] = type;
        m_CachedQueues[slot] = queue;
    }
    m_Queues[queue].push_back(AwakeQueueItem{&object, object.GetInstanceID(), type});
}

void AwakeQueue::RegisterInstanceIDs()
{
    Mutex::AutoLock lock(GetObjectMutex());
    size_t count = 0;
    for (auto& q : m_Queues)
        count += q.size();
    Object::ReserveInstanceIDMap(count);
    // The type was taken from the object when it was queued.
    for (auto& q : m_Queues)
        for (size_t k = 0; k < q.size(); ++k)
        {
            if (k + kPrefetchAhead < q.size())
            {
                __builtin_prefetch(q[k + kPrefetchAhead].object, 1);
                instance_id_map_detail::PrefetchBucket(q[k + kPrefetchAhead].instanceID);
            }
            Object::RegisterWithTypeIndex(q[k].object, q[k].type);
        }
}

namespace
{
// Ascending instance id. A whole file's objects arrive in hash order, and a
// comparison sort of 10^5 items was a tenth of the load: large queues take
// three passes of a stable radix sort on the id (sign flipped so negative
// ids come first), after a check whether they already are in order.
void SortByInstanceID(dynamic_array<AwakeQueueItem>& q)
{
    auto less = [](const AwakeQueueItem& a, const AwakeQueueItem& b) { return a.instanceID < b.instanceID; };
    const size_t n = q.size();
    if (n < 1024)
    {
        std::sort(q.begin(), q.end(), less);
        return;
    }
    if (std::is_sorted(q.begin(), q.end(), less))
        return;
    auto key = [](const AwakeQueueItem& item) { return uint32_t(item.instanceID) ^ 0x80000000u; };
    dynamic_array<AwakeQueueItem> scratch(kMemTempAlloc);
    scratch.resize_uninitialized(n);
    AwakeQueueItem* from = q.data();
    AwakeQueueItem* to = scratch.data();
    const int kBits = 11;
    const uint32_t kMask = (1u << kBits) - 1;
    for (int shift = 0; shift < 32; shift += kBits)
    {
        size_t counts[kMask + 1] = {};
        for (size_t i = 0; i < n; ++i)
            ++counts[(key(from[i]) >> shift) & kMask];
        size_t sum = 0;
        for (size_t& c : counts)
        {
            size_t here = c;
            c = sum;
            sum += here;
        }
        for (size_t i = 0; i < n; ++i)
            to[counts[(key(from[i]) >> shift) & kMask]++] = from[i];
        std::swap(from, to);
    }
    // Three passes: the sorted items sit in the scratch array.
    if (from != q.data())
        std::copy(from, from + n, q.data());
}
} // namespace

void AwakeQueue::AwakeAll(int mode, bool checkConsistency)
{
    for (dynamic_array<AwakeQueueItem>& q : m_Queues)
        SortByInstanceID(q);
    if (checkConsistency)
    {
        // A repair may destroy an object (a surplus transform) or add one
        // (a missing transform, woken as it is added).
        static const int kCheckOrder[kQueueCount] = {1, 2, 0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        for (int i : kCheckOrder)
            for (size_t k = 0; k < m_Queues[i].size(); ++k)
            {
                PrefetchAhead(m_Queues[i], k);
                if (Object* object = StillAlive(m_Queues[i][k]))
                    object->CheckConsistency();
            }
    }
    for (int i = 0; i < kQueueCount; ++i)
    {
        dynamic_array<AwakeQueueItem>& q = m_Queues[i];
        int previous = 0;
        if (i == 1)
            previous = SetDisableImmediateDestroy(4);
        for (size_t k = 0; k < q.size(); ++k)
        {
            PrefetchAhead(q, k);
            if (Object* object = StillAlive(q[k]))
            {
                // The persistent manager's loads wake objects here.
                PerThreadPointerSlotClearScope slot;
                object->AfterLoad(mode);
            }
        }
        if (i == 1)
            SetDisableImmediateDestroy(previous);
    }
}

void AwakeQueue::AwakeInScriptOrder(int mode, bool checkConsistency)
{
    if (checkConsistency)
        for (int i = 1; i <= 2; ++i)
            for (size_t k = 0; k < m_Queues[i].size(); ++k)
                if (Object* object = StillAlive(m_Queues[i][k]))
                    object->CheckConsistency();
    const TypeRecord* monoBehaviour = TypeRegistry::FindTypeByName("MonoBehaviour");
    for (int i = 0; i < kQueueCount; ++i)
    {
        dynamic_array<AwakeQueueItem>& q = m_Queues[i];
        if (i == 13)
        {
            // Orders are looked up once: an earlier wake may destroy an object.
            struct Keyed
            {
                int order;
                AwakeQueueItem item;
            };
            dynamic_array<Keyed> keyed(kMemTempAlloc);
            keyed.reserve(q.size());
            for (const AwakeQueueItem& item : q)
                keyed.push_back(Keyed{ExecutionOrder(item, monoBehaviour), item});
            std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
                if (a.order != b.order)
                    return a.order < b.order;
                return a.item.instanceID > b.item.instanceID;
            });
            for (size_t k = 0; k < q.size(); ++k)
                q[k] = keyed[k].item;
        }
        if (checkConsistency && i != 1 && i != 2)
            for (size_t k = 0; k < q.size(); ++k)
                if (Object* object = StillAlive(q[k]))
                    object->CheckConsistency();
        for (size_t k = 0; k < q.size(); ++k)
            if (Object* object = StillAlive(q[k]))
                object->AfterLoad(mode);
    }
}

void AwakeQueue::Clear()
{
    for (auto& q : m_Queues)
        q.FreeData();
}
