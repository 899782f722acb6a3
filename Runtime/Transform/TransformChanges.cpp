#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"

namespace
{
TransformChangeDispatch* g_Dispatch = nullptr;
int32_t g_HasChangedSystem = -1;
} // namespace

TransformChangeDispatch::TransformChangeDispatch()
    : m_QueuedStorages(kMemDynamicArray), m_InterestByKind{}, m_RegisteredSystems(0), m_NonQueuingSystems(0)
{
}

TransformChangeDispatch::~TransformChangeDispatch()
{
    // Storages that outlive the dispatch must not point into its queue.
    for (size_t i = 0; i < m_QueuedStorages.size(); ++i)
        m_QueuedStorages[i]->dispatchIndex = -1;
}

int32_t TransformChangeDispatch::RegisterSystem(uint32_t kinds)
{
    for (int32_t i = 0; i < 32; ++i)
    {
        uint32_t bit = 1u << i;
        if (m_RegisteredSystems & bit)
            continue;
        m_RegisteredSystems |= bit;
        for (int k = 0; k < kChangeKindCount; ++k)
            if (kinds & (1u << k))
                m_InterestByKind[k] |= bit;
        return i;
    }
    LogErrorF("Only up to 32 subystems are supported in TransformChangeDispatch");
    return -1;
}

void TransformChangeDispatch::QueueStorage(HierarchyStorage* storage)
{
    if (storage->dispatchIndex != -1 || (storage->combinedChanged & ~m_NonQueuingSystems) == 0)
        return;
    storage->dispatchIndex = int32_t(m_QueuedStorages.size());
    m_QueuedStorages.push_back(storage);
}

void TransformChangeDispatch::RemoveFromQueue(HierarchyStorage* storage)
{
    int32_t index = storage->dispatchIndex;
    if (index < 0 || size_t(index) >= m_QueuedStorages.size())
        return;
    HierarchyStorage* last = m_QueuedStorages.back();
    m_QueuedStorages[index] = last;
    last->dispatchIndex = index;
    m_QueuedStorages.pop_back();
    storage->dispatchIndex = -1;
}

TransformChangeDispatch* GetTransformChangeDispatch()
{
    return g_Dispatch;
}

void CreateTransformChangeDispatch()
{
    if (g_Dispatch != nullptr)
        return;
    g_Dispatch = NewWithLabel<TransformChangeDispatch>(kMemDefault);
    g_HasChangedSystem = g_Dispatch->RegisterSystem(7);
    g_Dispatch->SetNonQueuingSystems(GetHasChangedMask());
}

void DestroyTransformChangeDispatch()
{
    if (g_Dispatch == nullptr)
        return;
    DeleteObjectWithLabel(g_Dispatch, kMemDefault);
    g_Dispatch = nullptr;
    g_HasChangedSystem = -1;
}

uint32_t GetHasChangedMask()
{
    return g_HasChangedSystem < 0 ? 0u : 1u << g_HasChangedSystem;
}

uint32_t GetTransformInterest(int kind)
{
    return g_Dispatch != nullptr ? g_Dispatch->GetInterest(kind) : 0u;
}

// ---------------------------------------------------------------------------
// Messages

namespace
{
struct PendingMessage
{
    Transform* transform;
    int32_t flags; // 16-byte entries
    int32_t node;
};
enum
{
    kStackMessageEntries = 124
};

// Delivers "OnTransformChanged" to the game object of t exactly as
// GameObject::SendMessageAny does: components in list order, the length read
// again after each delivery, from position `from` on. Returns the number of
// receivers met; the first one's position, component and function go to the
// out-parameters.
uint32_t DeliverChange(Transform* t, size_t from, const MessageHandlerFunction* row, uint32_t classCount, int index,
                       MessageData& data, uint32_t* position, Zazav::Component** receiver,
                       MessageHandlerFunction* function)
{
    GameObject* go = t->GetGameObjectPtr();
    if (go == nullptr)
        return 0;
    uint32_t found = 0;
    const GameObject::Container& pairs = go->GetComponentContainer();
    for (size_t c = from; c < pairs.size(); ++c)
    {
        uint32_t typeIndex = pairs[c].typeIndex;
        if (typeIndex >= classCount)
            continue;
        MessageHandlerFunction f = row[typeIndex];
        if (f == nullptr)
            continue;
        if (found++ == 0)
        {
            *position = uint32_t(c);
            *receiver = pairs[c].component;
            *function = f;
        }
        f(pairs[c].component, index, data);
    }
    return found;
}
} // namespace

// What the message pass of a node found the last time, valid while the node
// holds the same transform and nothing that decides the receivers changed
// (GetMessageReceiversVersion). Only game objects with at most one receiver
// are kept; the others take the full walk every time.
struct CachedChangeReceiver
{
    const Transform* transform;
    Zazav::Component* receiver; // null: the game object has none
    MessageHandlerFunction function;
    uint64_t version;
    uint32_t position;
};

void HierarchyStorage::SendChangeMessages(HierarchyStorage* storage, int32_t node, int flags)
{
    uint32_t count = storage->subtreeSize[node];
    uint8_t* pending = storage->pendingMessageFlags;
    const int32_t* parent = storage->parentIndex;
    const uint32_t* bits = storage->messageBits;
    Transform* const* transforms = storage->transforms;

    PendingMessage stackEntries[kStackMessageEntries];
    PendingMessage* entries = stackEntries;
    if (count > kStackMessageEntries)
        entries = static_cast<PendingMessage*>(
            AllocateAligned(sizeof(PendingMessage) * count, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__));

    // One walk does the pending bytes and the receivers: a node's byte is
    // final once its parent's is, and parents come first. The bytes are
    // cleared after the walk, when no child needs its parent's any more.
    size_t used = 0;
    pending[node] |= uint8_t(flags & 0x1f);
    if ((bits[node >> 5] >> (node & 31)) & 1u)
        entries[used++] = PendingMessage{transforms[node], int32_t(flags | pending[node]), node};
    // Nothing pending below the node (the usual case) gives every
    // descendant the same byte, the node's own with 0x11: the walk then only
    // collects the receivers from the bit words. A storage no deferred
    // setter touched has nothing pending anywhere.
    bool below = false;
    if (count > 1 && storage->mayHavePending)
        storage->ForEachIndexRun(storage->next[node], count - 1, [&](int32_t begin, int32_t end) {
            uint8_t any = 0;
            for (int32_t i = begin; i < end; ++i)
                any |= pending[i];
            below = below || any != 0;
        });
    if (count > 1 && !below)
    {
        const int32_t v = int32_t(flags | uint8_t(pending[node] | 0x11));
        storage->ForEachIndexRun(storage->next[node], count - 1, [&](int32_t begin, int32_t end) {
            for (int32_t w = begin >> 5, last = (end - 1) >> 5; w <= last; ++w)
            {
                uint32_t word = bits[w];
                if (w == begin >> 5)
                    word &= ~0u << (begin & 31);
                if (w == last && (end & 31) != 0)
                    word &= ~0u >> (32 - (end & 31));
                while (word != 0)
                {
                    int32_t i = (w << 5) + __builtin_ctz(word);
                    word &= word - 1;
                    entries[used++] = PendingMessage{transforms[i], v, i};
                }
            }
        });
        pending[node] = 0;
    }
    else
    {
        if (count > 1)
            storage->ForEachIndexRun(storage->next[node], count - 1, [&](int32_t begin, int32_t end) {
                for (int32_t i = begin; i < end; ++i)
                {
                    uint8_t a = pending[i];
                    uint8_t v = uint8_t(a | pending[parent[i]] | 0x11);
                    v = a != 0 ? uint8_t(v & ~0x10) : v;
                    pending[i] = v;
                    if ((bits[i >> 5] >> (i & 31)) & 1u)
                        entries[used++] = PendingMessage{transforms[i], int32_t(flags | v), i};
                }
            });
        storage->ForEachIndexRun(node, count, [&](int32_t begin, int32_t end) {
            std::memset(pending + begin, 0, size_t(end - begin));
        });
    }
    // The whole tree's bytes are clear now.
    if (node == 0)
        storage->mayHavePending = false;

    // Receivers may change transforms; the walk above is already done. Each
    // entry gets the delivery of GameObject::SendMessageAny; the receiver
    // row is looked up once, and a node whose single receiver is known goes
    // to it without walking the component list. When that call changes what
    // the game object's list would reach, the walk goes on after it.
    const MessageHandler& handler = GetMessageHandler();
    int index = kOnTransformChanged.messageId;
    const MessageHandlerFunction* row = used != 0 ? handler.GetReceiverRow(index) : nullptr;
    if (row != nullptr && storage->receiverCache == nullptr)
    {
        storage->receiverCache = static_cast<CachedChangeReceiver*>(AllocateAligned(
            sizeof(CachedChangeReceiver) * storage->capacity, 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
        for (uint32_t k = 0; k < storage->capacity; ++k)
            storage->receiverCache[k].version = 0;
    }
    uint32_t classCount = handler.GetClassCount();
    // A storage is only destroyed with a change of the version, so the cache
    // is used while the version is the one the pass started with.
    const uint64_t passVersion = GetMessageReceiversVersion();
    CachedChangeReceiver* cache = storage->receiverCache;
    const TypeRecord* intType = TypeOf<int>();
    size_t e = 0;
    while (row != nullptr && e < used)
    {
        // While the version holds, entries the cache answers for go straight
        // to their receiver. The version only grows: once it moved, every
        // later entry takes the general step.
        while (e < used && GetMessageReceiversVersion() == passVersion)
        {
            const PendingMessage& m = entries[e];
            const CachedChangeReceiver& c = cache[m.node];
            if (c.version != passVersion || c.transform != m.transform)
                break;
            ++e;
            Zazav::Component* r = c.receiver;
            if (r == nullptr)
                continue;
            size_t after = size_t(c.position) + 1;
            MessageData data(intType, intptr_t(m.flags));
            c.function(r, index, data);
            if (GetMessageReceiversVersion() != passVersion)
            {
                uint32_t position = 0;
                Zazav::Component* receiver = nullptr;
                MessageHandlerFunction function = nullptr;
                DeliverChange(m.transform, after, row, classCount, index, data, &position, &receiver, &function);
            }
        }
        if (e == used)
            break;

        // The general step, for a node the cache does not answer for or a
        // pass whose version moved: the whole walk of the game object's
        // list, which fills the cache when the version held through it.
        uint64_t version = GetMessageReceiversVersion();
        Transform* t = entries[e].transform;
        MessageData data(intType, intptr_t(entries[e].flags));
        CachedChangeReceiver* cached = version == passVersion ? &cache[entries[e].node] : nullptr;
        uint32_t position = 0;
        Zazav::Component* receiver = nullptr;
        MessageHandlerFunction function = nullptr;
        ++e;
        uint32_t found = DeliverChange(t, 0, row, classCount, index, data, &position, &receiver, &function);
        // Only a pass that changed nothing on the way says who the receivers are.
        if (cached != nullptr && found <= 1 && GetMessageReceiversVersion() == version)
            *cached = CachedChangeReceiver{t, receiver, function, version, position};
    }
    if (entries != stackEntries)
        FreeWithLabel(entries, kMemTempAlloc);
}

bool Transform::GetHasChanged() const
{
    if (m_Storage == nullptr)
        return true;
    return (m_Storage->changed[m_NodeIndex] & GetHasChangedMask()) != 0;
}

void Transform::SetHasChanged(bool flag)
{
    EnsureStorage();
    uint32_t bit = GetHasChangedMask();
    if (flag)
    {
        m_Storage->changed[m_NodeIndex] |= bit;
        m_Storage->combinedChanged |= bit;
    }
    else
        m_Storage->changed[m_NodeIndex] &= ~bit;
}

void Transform::MarkChanged(int flags)
{
    HierarchyStorage::SendChangeMessages(m_Storage, int32_t(m_NodeIndex), flags);
    if (g_Dispatch != nullptr)
        g_Dispatch->QueueStorage(m_Storage);
}

void Transform::NotifyHierarchyChange(int flags)
{
    if (m_Storage != nullptr)
        HierarchyStorage::SendChangeMessages(m_Storage, int32_t(m_NodeIndex), flags);
    if (flags & kParentChanged)
    {
        if (GameObject* go = GetGameObjectPtr())
            go->UpdateActiveAfterParentChange();
        MessageData none;
        SendMessageToSubtree(kOnTransformParentChanged, none);
    }
    else if ((flags & kSiblingOrderChanged) && m_Father != nullptr)
    {
        MessageData none;
        m_Father->SendMessageAny(kOnTransformChildrenChanged, none);
    }
}

void Transform::FlushPendingChanges()
{
    if (m_Storage == nullptr)
        return;
    HierarchyStorage* s = m_Storage;
    if (g_Dispatch != nullptr)
        g_Dispatch->QueueStorage(s);
    uint32_t count = s->subtreeSize[m_NodeIndex];
    int32_t i = int32_t(m_NodeIndex);
    uint32_t k = 0;
    while (k < count)
    {
        uint8_t p = s->pendingMessageFlags[i];
        if (p != 0)
        {
            uint32_t n = s->subtreeSize[i];
            int32_t last = s->RunLast(i);
            int32_t after = s->next[last];
            HierarchyStorage::SendChangeMessages(s, i, p);
            k += n;
            i = after;
        }
        else
        {
            ++k;
            i = s->next[i];
        }
    }
}

void Transform::SendMessageToSubtree(const MessageRecord& message, MessageData& data)
{
    if (m_Storage == nullptr)
    {
        SendMessageAny(message, data);
        return;
    }
    // Collected first: receivers may reshape the tree.
    uint32_t count = m_Storage->subtreeSize[m_NodeIndex];
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(count);
    int32_t i = int32_t(m_NodeIndex);
    for (uint32_t k = 0; k < count; ++k, i = m_Storage->next[i])
        if (GameObject* go = m_Storage->transforms[i]->GetGameObjectPtr())
            ids.push_back(go->GetInstanceID());
    for (size_t k = 0; k < ids.size(); ++k)
        if (Object* o = instance_id_map_detail::FindLive(ids[k]))
            static_cast<GameObject*>(o)->SendMessageAny(message, data);
}
