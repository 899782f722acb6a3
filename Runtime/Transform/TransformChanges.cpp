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
    int64_t flags; // 16-byte entries
};
enum
{
    kStackMessageEntries = 124
};
} // namespace

void HierarchyStorage::SendChangeMessages(HierarchyStorage* storage, int32_t node, int flags)
{
    uint32_t count = storage->subtreeSize[node];
    uint8_t* pending = storage->pendingMessageFlags;
    pending[node] |= uint8_t(flags & 0x1f);
    int32_t i = storage->next[node];
    for (uint32_t k = 1; k < count; ++k, i = storage->next[i])
    {
        uint8_t a = pending[i];
        uint8_t p = pending[storage->parentIndex[i]];
        uint8_t v = uint8_t(a | p | 0x11);
        if (a != 0)
            v &= uint8_t(~0x10);
        pending[i] = v;
    }

    PendingMessage stackEntries[kStackMessageEntries];
    PendingMessage* entries = stackEntries;
    if (count > kStackMessageEntries)
        entries = static_cast<PendingMessage*>(
            AllocateAligned(sizeof(PendingMessage) * count, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__));
    size_t used = 0;
    i = node;
    for (uint32_t k = 0; k < count; ++k, i = storage->next[i])
    {
        if (storage->GetMessageBit(i))
            entries[used++] = PendingMessage{storage->transforms[i], int64_t(flags | pending[i])};
        pending[i] = 0;
    }
    // Receivers may change transforms; the walk above is already done.
    for (size_t e = 0; e < used; ++e)
    {
        MessageData data(TypeOf<int>(), intptr_t(entries[e].flags));
        entries[e].transform->SendMessageAny(kOnTransformChanged, data);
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
