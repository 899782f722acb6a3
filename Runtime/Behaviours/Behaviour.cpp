#include "Runtime/Behaviours/Behaviour.h"

#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace
{
BehaviourManager* g_Behaviour = nullptr;
FixedBehaviourManager* g_Fixed = nullptr;
LateBehaviourManager* g_Late = nullptr;
UpdateManager* g_Update = nullptr;

void InitializeBehaviourClass()
{
    if (g_Behaviour != nullptr)
        return;
    g_Behaviour = new BehaviourManager;
    g_Fixed = new FixedBehaviourManager;
    g_Late = new LateBehaviourManager;
    g_Update = new UpdateManager;
}

void CleanupBehaviourClass()
{
    delete g_Behaviour;
    delete g_Fixed;
    delete g_Late;
    delete g_Update;
    g_Behaviour = nullptr;
    g_Fixed = nullptr;
    g_Late = nullptr;
    g_Update = nullptr;
}

BehaviourListNode* NewHead()
{
    BehaviourListNode* head = new BehaviourListNode;
    head->prev = head;
    head->next = head;
    return head;
}

// Unlinks every node so that behaviours outliving their manager see
// themselves unlinked instead of touching the freed heads.
void ClearAndFree(BehaviourListNode* head)
{
    if (head == nullptr)
        return;
    BehaviourListNode* n = head->next;
    while (n != head)
    {
        BehaviourListNode* next = n->next;
        n->prev = nullptr;
        n->next = nullptr;
        n = next;
    }
    delete head;
}

// Moves every node of `from`, in order, to the end of `to`.
void Splice(BehaviourListNode* from, BehaviourListNode* to)
{
    if (from->next == from)
        return;
    BehaviourListNode* first = from->next;
    BehaviourListNode* last = from->prev;
    first->prev = to->prev;
    to->prev->next = first;
    last->next = to;
    to->prev = last;
    from->next = from;
    from->prev = from;
}
} // namespace

BehaviourManager* GetBehaviourManager()
{
    return g_Behaviour;
}
FixedBehaviourManager* GetFixedBehaviourManager()
{
    return g_Fixed;
}
LateBehaviourManager* GetLateBehaviourManager()
{
    return g_Late;
}
UpdateManager* GetUpdateManager()
{
    return g_Update;
}

void RunBehaviourUpdatePass()
{
    if (g_Behaviour)
        g_Behaviour->Update();
}
void RunFixedBehaviourUpdatePass()
{
    if (g_Fixed)
        g_Fixed->Update();
}
void RunLateBehaviourUpdatePass()
{
    if (g_Late)
        g_Late->Update();
}

// ---------------------------------------------------------------------------
// Behaviour

IMPLEMENT_OBJECT_SERIALIZE(Behaviour)

void Behaviour::RegisterClass()
{
    RegisterObjectClass<Behaviour, Zazav::Component>("Behaviour", "", 8, true, false, &InitializeBehaviourClass,
                                                     nullptr, &CleanupBehaviourClass);
}

void Behaviour::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    UpdateEnabledState(IsActiveInHierarchy());
}

void Behaviour::Deactivate(int)
{
    if (m_AddedToManager)
    {
        m_AddedToManager = 0;
        RemoveFromManager();
    }
}

void Behaviour::SetEnabled(bool flag)
{
    if (flag == (m_Enabled != 0))
        return;
    m_Enabled = flag ? 1 : 0;
    UpdateEnabledState(IsActiveInHierarchy());
}

void Behaviour::UpdateEnabledState(bool activeInHierarchy)
{
    bool should = activeInHierarchy && m_Enabled != 0;
    if (should && !m_AddedToManager)
    {
        m_AddedToManager = 1;
        AddToManager();
    }
    else if (!should && m_AddedToManager)
    {
        m_AddedToManager = 0;
        RemoveFromManager();
    }
}

// ---------------------------------------------------------------------------
// Managers

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
    {
        ClearAndFree(entry.second.active);
        ClearAndFree(entry.second.pendingAdd);
    }
    m_Lists.clear();
}

void BaseBehaviourManager::AddToList(BehaviourListNode& node, int32_t executionOrder)
{
    Heads& heads = m_Lists[executionOrder];
    if (heads.active == nullptr)
    {
        heads.active = NewHead();
        heads.pendingAdd = NewHead();
    }
    node.Unlink();
    node.InsertBefore(heads.pendingAdd);
}

void BaseBehaviourManager::MergePendingLists()
{
    for (auto& entry : m_Lists)
        Splice(entry.second.pendingAdd, entry.second.active);
}

void BaseBehaviourManager::RunUpdatePass(BehaviourSlot slot)
{
    MergePendingLists();
    for (auto& entry : m_Lists)
    {
        BehaviourListNode* active = entry.second.active;
        BehaviourListNode temp;
        temp.prev = &temp;
        temp.next = &temp;
        Splice(active, &temp);
        while (temp.next != &temp)
        {
            BehaviourListNode* node = temp.next;
            node->Unlink();
            node->InsertBefore(active);
            (node->owner->*slot)();
        }
    }
}

size_t BaseBehaviourManager::CountRegistered() const
{
    size_t n = 0;
    for (const auto& entry : m_Lists)
        for (BehaviourListNode* head : {entry.second.active, entry.second.pendingAdd})
            for (BehaviourListNode* p = head->next; p != head; p = p->next)
                ++n;
    return n;
}
