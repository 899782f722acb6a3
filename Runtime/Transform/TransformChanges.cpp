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

// The descendants of one node that have the message bit, in list order, and
// what delivering to them takes, as a pass over that node found them. Valid
// while the storage's layoutVersion and the receivers version are the ones
// it was made with: then it is exactly what collecting them again would
// give. Passes that walk a list hold a reference, so a nested pass may
// replace the storage's list (or the storage may go) under them.
//
// The calls (nodes with receivers) are in runs of one handler, so that a
// handler with a batch form gets a whole run in one call.
struct ChangeReceiverNode
{
    Transform* transform;
    uint32_t position; // of the single receiver in the component list
};
struct ChangeReceiverRun
{
    MessageHandlerFunction function; // null: each node has several receivers, full walk
    MessageBatchFunction batch;      // null: one call per receiver
    uint32_t end;                    // one past the run's last call
};
struct ChangeReceiverList
{
    uint32_t references;
    uint32_t callCapacity, runCapacity, nodeCapacity; // of the block
    int32_t node;
    uint32_t count; // subtree size of node
    uint32_t callCount;
    uint32_t runCount;
    uint32_t nodeCount;
    uint64_t receiversVersion;
    uint64_t layoutVersion;
    Object** receivers;        // per call
    uint32_t* callNodes;       // per call, into `nodes`
    ChangeReceiverRun* runs;
    ChangeReceiverNode* nodes; // every node with the bit
};

// A storage's lists, replaced in turn, and the large subtrees passed over
// once without a list: a list is made on the next pass over one of them
// while nothing moved, so that passes that do not repeat never pay for one.
struct ChangeReceiverLists
{
    enum
    {
        kSlots = 4
    };
    struct Candidate
    {
        int32_t node;
        uint64_t layoutVersion;
        uint64_t receiversVersion;
    };
    ChangeReceiverList* lists[kSlots];
    uint32_t nextList;
    Candidate candidates[kSlots];
    uint32_t nextCandidate;
};

namespace
{
void ReleaseChangeReceiverList(ChangeReceiverList* list)
{
    if (list != nullptr && --list->references == 0)
        FreeWithLabel(list, kMemDefault);
}
} // namespace

void DestroyChangeReceiverLists(ChangeReceiverLists* lists)
{
    if (lists == nullptr)
        return;
    for (ChangeReceiverList* list : lists->lists)
        ReleaseChangeReceiverList(list);
    FreeWithLabel(lists, kMemDefault);
}

namespace
{
const uint32_t kUnresolved = ~0u;
const uint32_t kSeveralReceivers = ~0u - 1;
// Below this many descendants the per-node cache is as quick as a list.
const uint32_t kListMinimumNodes = 32;

// One node to tell. The receiver is resolved from the cache when the
// entry is made; position kUnresolved (not known) or kSeveralReceivers sends
// it through the full walk.
struct PendingMessage
{
    Transform* transform;
    Zazav::Component* receiver;
    MessageHandlerFunction function;
    int32_t flags;
    uint32_t position;
    int32_t node;
};
enum
{
    kStackMessageEntries = 124
};

inline PendingMessage MakeEntry(const CachedChangeReceiver* cache, uint64_t version, Transform* t, int32_t node,
                                int32_t flags)
{
    if (cache != nullptr)
    {
        const CachedChangeReceiver& c = cache[node];
        if (c.version == version && c.transform == t)
            return PendingMessage{t, c.receiver, c.function, flags, c.position, node};
    }
    return PendingMessage{t, nullptr, nullptr, flags, kUnresolved, node};
}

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

struct Delivery
{
    const MessageHandlerFunction* row;
    uint32_t classCount;
    int index;
    const TypeRecord* intType;
    uint64_t passVersion;

    bool VersionHolds() const { return GetMessageReceiversVersion() == passVersion; }
    void Walk(Transform* t, size_t from, int32_t flags) const
    {
        MessageData data(intType, intptr_t(flags));
        uint32_t position = 0;
        Zazav::Component* receiver = nullptr;
        MessageHandlerFunction function = nullptr;
        DeliverChange(t, from, row, classCount, index, data, &position, &receiver, &function);
    }

    // Each entry gets the delivery of GameObject::SendMessageAny. While the
    // version holds, an entry the cache resolved goes straight to its
    // receiver without walking the component list; when a call changes what
    // the game object's list would reach, the walk goes on after it. Entries
    // that took the full walk with the version holding are resolved in place
    // and fill the cache.
    void Entries(PendingMessage* entries, size_t used, CachedChangeReceiver* fill) const
    {
        size_t e = 0;
        while (e < used)
        {
            // The version only grows: once it moved, every later entry takes
            // the general step.
            if (VersionHolds())
            {
                for (; e < used; ++e)
                {
                    const PendingMessage& m = entries[e];
                    if (m.position >= kSeveralReceivers)
                        break;
                    if (m.receiver == nullptr)
                        continue;
                    MessageData data(intType, intptr_t(m.flags));
                    m.function(m.receiver, index, data);
                    if (!VersionHolds())
                    {
                        Walk(m.transform, size_t(m.position) + 1, m.flags);
                        ++e;
                        break;
                    }
                }
                if (e == used)
                    break;
            }

            // The general step, for a node the cache did not answer for or
            // a pass whose version moved: the whole walk of the game
            // object's list.
            PendingMessage& m = entries[e++];
            uint64_t version = GetMessageReceiversVersion();
            MessageData data(intType, intptr_t(m.flags));
            uint32_t position = 0;
            Zazav::Component* receiver = nullptr;
            MessageHandlerFunction function = nullptr;
            uint32_t found =
                DeliverChange(m.transform, 0, row, classCount, index, data, &position, &receiver, &function);
            // Only a pass that changed nothing on the way says who the
            // receivers are.
            if (version == passVersion && GetMessageReceiversVersion() == version)
            {
                if (found <= 1)
                {
                    if (fill != nullptr)
                        fill[m.node] = CachedChangeReceiver{m.transform, receiver, function, version, position};
                    m.receiver = receiver;
                    m.function = function;
                    m.position = position;
                }
                else
                    m.position = kSeveralReceivers;
            }
        }
    }

    // The same delivery from a list, every node with the same flags.
    void List(const ChangeReceiverList& list, int32_t flags) const
    {
        Object* const* receivers = list.receivers;
        const uint32_t* callNodes = list.callNodes;
        const ChangeReceiverNode* nodes = list.nodes;
        uint32_t k = 0; // calls made
        bool moved = !VersionHolds();
        for (uint32_t r = 0; r < list.runCount && !moved; ++r)
        {
            const ChangeReceiverRun& run = list.runs[r];
            if (run.function == nullptr)
            {
                while (k < run.end && !moved)
                {
                    Walk(nodes[callNodes[k++]].transform, 0, flags);
                    moved = !VersionHolds();
                }
                continue;
            }
            if (run.batch != nullptr)
            {
                MessageData data(intType, intptr_t(flags));
                uint32_t made = run.batch(receivers + k, run.end - k, index, data, passVersion);
                moved = !VersionHolds();
                k = moved ? k + (made != 0 ? made : 1) : run.end;
            }
            else
                while (k < run.end && !moved)
                {
                    MessageData data(intType, intptr_t(flags));
                    run.function(receivers[k++], index, data);
                    moved = !VersionHolds();
                }
            // The call that moved the version: the rest of its game object's
            // list gets the message as SendMessageAny would give it.
            if (moved)
            {
                const ChangeReceiverNode& n = nodes[callNodes[k - 1]];
                Walk(n.transform, size_t(n.position) + 1, flags);
            }
        }
        if (!moved)
            return;
        // Every node after the last call made takes the full walk, those
        // without a receiver before included.
        for (uint32_t n = k == 0 ? 0 : callNodes[k - 1] + 1; n < list.nodeCount; ++n)
            Walk(nodes[n].transform, 0, flags);
    }
};

// A list of the resolved entries, in the block of `reuse` when nobody else
// holds it and it is large enough (reuse is released otherwise); null when
// an entry is not resolved.
ChangeReceiverList* MakeList(const MessageHandler& handler, const PendingMessage* entries, size_t used, int32_t node,
                             uint32_t count, uint64_t receiversVersion, uint64_t layoutVersion,
                             ChangeReceiverList* reuse)
{
    uint32_t calls = 0, runs = 0;
    MessageHandlerFunction previous = nullptr;
    for (size_t e = 0; e < used; ++e)
    {
        const PendingMessage& m = entries[e];
        if (m.position == kUnresolved)
        {
            ReleaseChangeReceiverList(reuse);
            return nullptr;
        }
        if (m.position != kSeveralReceivers && m.receiver == nullptr)
            continue;
        MessageHandlerFunction f = m.position == kSeveralReceivers ? nullptr : m.function;
        runs += calls == 0 || f != previous ? 1u : 0u;
        previous = f;
        ++calls;
    }
    ChangeReceiverList* list = reuse;
    if (list == nullptr || list->references != 1 || list->callCapacity < calls || list->runCapacity < runs ||
        list->nodeCapacity < used)
    {
        ReleaseChangeReceiverList(reuse);
        auto align = [](size_t n) { return (n + 15) & ~size_t(15); };
        size_t offReceivers = align(sizeof(ChangeReceiverList));
        size_t offCallNodes = offReceivers + align(sizeof(Object*) * calls);
        size_t offRuns = offCallNodes + align(sizeof(uint32_t) * calls);
        size_t offNodes = offRuns + align(sizeof(ChangeReceiverRun) * runs);
        size_t size = offNodes + sizeof(ChangeReceiverNode) * used;
        char* block =
            static_cast<char*>(AllocateAligned(size, 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
        list = reinterpret_cast<ChangeReceiverList*>(block);
        list->references = 1;
        list->callCapacity = calls;
        list->runCapacity = runs;
        list->nodeCapacity = uint32_t(used);
        list->receivers = reinterpret_cast<Object**>(block + offReceivers);
        list->callNodes = reinterpret_cast<uint32_t*>(block + offCallNodes);
        list->runs = reinterpret_cast<ChangeReceiverRun*>(block + offRuns);
        list->nodes = reinterpret_cast<ChangeReceiverNode*>(block + offNodes);
    }
    list->node = node;
    list->count = count;
    list->callCount = calls;
    list->runCount = runs;
    list->nodeCount = uint32_t(used);
    list->receiversVersion = receiversVersion;
    list->layoutVersion = layoutVersion;
    ChangeReceiverNode* nodes = list->nodes;
    Object** receivers = list->receivers;
    uint32_t* callNodes = list->callNodes;
    ChangeReceiverRun* run = list->runs - 1;
    uint32_t k = 0;
    for (size_t e = 0; e < used; ++e)
    {
        const PendingMessage& m = entries[e];
        nodes[e] = ChangeReceiverNode{m.transform, m.position};
        if (m.position != kSeveralReceivers && m.receiver == nullptr)
            continue;
        MessageHandlerFunction f = m.position == kSeveralReceivers ? nullptr : m.function;
        if (k == 0 || f != run->function)
            *++run = ChangeReceiverRun{f, f != nullptr ? handler.FindBatchForm(f) : nullptr, 0};
        receivers[k] = m.receiver;
        callNodes[k] = uint32_t(e);
        run->end = ++k;
    }
    return list;
}
// True, and the node noted, when no pass over it went before with the same
// layout and receivers.
bool FirstPassOver(ChangeReceiverLists* lists, int32_t node, uint64_t layoutVersion, uint64_t receiversVersion)
{
    for (ChangeReceiverLists::Candidate& c : lists->candidates)
        if (c.node == node && c.layoutVersion == layoutVersion && c.receiversVersion == receiversVersion)
        {
            c.node = -1;
            return false;
        }
    lists->candidates[lists->nextCandidate++ % ChangeReceiverLists::kSlots] =
        ChangeReceiverLists::Candidate{node, layoutVersion, receiversVersion};
    return true;
}

ChangeReceiverLists* EnsureReceiverLists(HierarchyStorage* storage)
{
    if (storage->receiverLists == nullptr)
    {
        storage->receiverLists = NewWithLabel<ChangeReceiverLists>(kMemDefault);
        ChangeReceiverLists& l = *storage->receiverLists;
        for (uint32_t k = 0; k < ChangeReceiverLists::kSlots; ++k)
        {
            l.lists[k] = nullptr;
            l.candidates[k] = ChangeReceiverLists::Candidate{-1, 0, 0};
        }
        l.nextList = 0;
        l.nextCandidate = 0;
    }
    return storage->receiverLists;
}

// Made on the first pass that has receivers to tell.
CachedChangeReceiver* EnsureReceiverCache(HierarchyStorage* storage)
{
    if (storage->receiverCache == nullptr)
    {
        storage->receiverCache = static_cast<CachedChangeReceiver*>(AllocateAligned(
            sizeof(CachedChangeReceiver) * storage->capacity, 16, kMemDefault, kAllocateOptionNone, "", __LINE__));
        for (uint32_t k = 0; k < storage->capacity; ++k)
            storage->receiverCache[k].version = 0;
    }
    return storage->receiverCache;
}
} // namespace

namespace
{
// The pass over a node with descendants; apart from the leaf case so that
// single changes do not carry the stack list in their frame.
__attribute__((noinline)) void SendSubtreeMessages(HierarchyStorage* storage, int32_t node, int flags, bool own,
                                                   const Delivery& delivery)
{
    uint32_t count = storage->subtreeSize[node];
    uint8_t* pending = storage->pendingMessageFlags;
    const int32_t* parent = storage->parentIndex;
    const uint32_t* bits = storage->messageBits;
    Transform* const* transforms = storage->transforms;
    const MessageHandler& handler = GetMessageHandler();
    const bool sends = delivery.row != nullptr;
    const uint64_t layoutVersion = storage->layoutVersion;
    const CachedChangeReceiver* cache = sends ? storage->receiverCache : nullptr;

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

    // The receivers below the node as the last pass over it found them,
    // when nothing they depend on moved since: no walk at all.
    ChangeReceiverList* list = nullptr;
    if (storage->receiverLists != nullptr)
        for (ChangeReceiverList* l : storage->receiverLists->lists)
            if (l != nullptr && l->node == node)
                list = l;
    if (sends && !below && list != nullptr && list->node == node && list->count == count &&
        list->layoutVersion == layoutVersion && list->receiversVersion == delivery.passVersion)
    {
        PendingMessage self;
        if (own)
            self = MakeEntry(cache, delivery.passVersion, transforms[node], node, int32_t(flags | pending[node]));
        const int32_t v = int32_t(flags | uint8_t(pending[node] | 0x11));
        pending[node] = 0;
        if (node == 0)
            storage->mayHavePending = false;
        ++list->references;
        if (own)
            delivery.Entries(&self, 1, storage->receiverCache);
        delivery.List(*list, v);
        ReleaseChangeReceiverList(list);
        return;
    }

    PendingMessage stackEntries[kStackMessageEntries];
    PendingMessage* entries = stackEntries;
    if (count > kStackMessageEntries)
        entries = static_cast<PendingMessage*>(
            AllocateAligned(sizeof(PendingMessage) * count, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__));

    // One walk does the pending bytes and the receivers: a node's byte is
    // final once its parent's is, and parents come first. The bytes are
    // cleared after the walk, when no child needs its parent's any more.
    size_t used = 0;
    if (own)
        entries[used++] =
            MakeEntry(cache, delivery.passVersion, transforms[node], node, int32_t(flags | pending[node]));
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
                    entries[used++] = MakeEntry(cache, delivery.passVersion, transforms[i], i, v);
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
                        entries[used++] =
                            MakeEntry(cache, delivery.passVersion, transforms[i], i, int32_t(flags | v));
                }
            });
        storage->ForEachIndexRun(node, count, [&](int32_t begin, int32_t end) {
            std::memset(pending + begin, 0, size_t(end - begin));
        });
    }
    // The whole tree's bytes are clear now.
    if (node == 0)
        storage->mayHavePending = false;

    // Receivers may change transforms; the walk above is already done.
    if (sends && used != 0)
    {
        delivery.Entries(entries, used, EnsureReceiverCache(storage));
        // A pass that nothing disturbed leaves its receivers for the next
        // one over the same node. The storage is alive while the version
        // holds.
        size_t first = own ? 1 : 0;
        if (!below && count - 1 >= kListMinimumNodes && delivery.VersionHolds() &&
            storage->layoutVersion == layoutVersion &&
            !FirstPassOver(EnsureReceiverLists(storage), node, layoutVersion, delivery.passVersion))
        {
            // The node's own slot, else a free one, else each in turn.
            const uint32_t slots = ChangeReceiverLists::kSlots;
            ChangeReceiverList** lists = storage->receiverLists->lists;
            uint32_t slot = slots;
            for (uint32_t k = 0; k < slots; ++k)
                if (lists[k] != nullptr && lists[k]->node == node)
                    slot = k;
            for (uint32_t k = 0; k < slots && slot == slots; ++k)
                if (lists[k] == nullptr)
                    slot = k;
            if (slot == slots)
                slot = storage->receiverLists->nextList++ % slots;
            lists[slot] = MakeList(handler, entries + first, used - first, node, count, delivery.passVersion,
                                   layoutVersion, lists[slot]);
        }
    }
    if (entries != stackEntries)
        FreeWithLabel(entries, kMemTempAlloc);
}
} // namespace

void HierarchyStorage::SendChangeMessages(HierarchyStorage* storage, int32_t node, int flags)
{
    uint32_t count = storage->subtreeSize[node];
    uint8_t* pending = storage->pendingMessageFlags;
    const uint32_t* bits = storage->messageBits;
    Transform* const* transforms = storage->transforms;

    const MessageHandler& handler = GetMessageHandler();
    // A storage is only destroyed with a change of the version, so what the
    // caches say holds while the version is the one the pass started with.
    const Delivery delivery{handler.GetReceiverRow(kOnTransformChanged.messageId), handler.GetClassCount(),
                            kOnTransformChanged.messageId, TypeOf<int>(), GetMessageReceiversVersion()};
    const bool sends = delivery.row != nullptr;
    const CachedChangeReceiver* cache = sends ? storage->receiverCache : nullptr;

    pending[node] |= uint8_t(flags & 0x1f);
    const bool own = ((bits[node >> 5] >> (node & 31)) & 1u) != 0;
    // A node without descendants (most single changes): its own entry alone.
    if (count == 1)
    {
        PendingMessage self;
        if (own)
            self = MakeEntry(cache, delivery.passVersion, transforms[node], node, int32_t(flags | pending[node]));
        pending[node] = 0;
        if (node == 0)
            storage->mayHavePending = false;
        if (own && sends)
            delivery.Entries(&self, 1, EnsureReceiverCache(storage));
        return;
    }
    SendSubtreeMessages(storage, node, flags, own, delivery);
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
