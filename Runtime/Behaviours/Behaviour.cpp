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
    ++behaviour_list_detail::g_ListEpoch;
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

// The innermost walk in progress over the list with this head, or null.
BehaviourListWalk* FindWalk(BehaviourListNode* head)
{
    for (BehaviourListWalk* w = behaviour_list_detail::g_Walks; w != nullptr; w = w->link)
        if (w->head == head)
            return w;
    return nullptr;
}

// Registers a walk for the duration of one list's pass.
struct WalkScope
{
    explicit WalkScope(BehaviourListWalk& w) : walk(w)
    {
        walk.link = behaviour_list_detail::g_Walks;
        behaviour_list_detail::g_Walks = &walk;
    }
    ~WalkScope() { behaviour_list_detail::g_Walks = walk.link; }
    BehaviourListWalk& walk;
};

// Moves every node of `from`, in order, to the end of `to` (just before
// the node `to`).
void Splice(BehaviourListNode* from, BehaviourListNode* to)
{
    if (from->next == from)
        return;
    ++behaviour_list_detail::g_ListEpoch;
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
    // During a pass over a list the merged nodes go just before its cursor:
    // after the nodes called already, before those still to call, and out
    // of that pass's reach.
    for (auto& entry : m_Lists)
    {
        BehaviourListWalk* walk = behaviour_list_detail::g_Walks != nullptr ? FindWalk(entry.second.active) : nullptr;
        Splice(entry.second.pendingAdd, walk != nullptr ? walk->next : entry.second.active);
    }
}

template <class Call>
void BaseBehaviourManager::Walk(Call call)
{
    MergePendingLists();
    for (auto& entry : m_Lists)
    {
        Heads& heads = entry.second;
        BehaviourListNode* head = heads.active;
        if (head->next == head)
            continue;
        BehaviourListWalk walk;
        walk.head = head;
        walk.outer = FindWalk(head);
        walk.next = head->next;
        WalkScope scope(walk);
        if (walk.outer == nullptr)
        {
            // The nodes live in their behaviours, all over the heap, and in
            // the list each one's address comes from the one before. While
            // no list changes, the array copy gives them all at once; on the
            // first change the walk goes on in the list from its cursor.
            const uint64_t epoch = behaviour_list_detail::g_ListEpoch;
            if (heads.orderEpoch != epoch)
            {
                heads.order.clear();
                for (BehaviourListNode* n = head->next; n != head; n = n->next)
                    heads.order.emplace_back(n, n->owner);
                heads.orderEpoch = epoch;
            }
            const std::pair<BehaviourListNode*, Behaviour*>* order = heads.order.data();
            const size_t count = heads.order.size();
            for (size_t i = 0; i < count && behaviour_list_detail::g_ListEpoch == epoch; ++i)
            {
                walk.next = i + 1 < count ? order[i + 1].first : head;
                call(order[i].second);
            }
        }
        for (;;)
        {
            BehaviourListNode* node = walk.next;
            if (node == (walk.outer != nullptr ? walk.outer->next : head))
                break;
            walk.next = node->next;
            call(node->owner);
        }
    }
}

void BaseBehaviourManager::RunUpdatePass(BehaviourSlot slot)
{
    // The three passes call their slot directly; any other slot goes
    // through the member pointer.
    if (slot == &Behaviour::Update)
        Walk([](Behaviour* b) { b->Update(); });
    else if (slot == &Behaviour::FixedUpdate)
        Walk([](Behaviour* b) { b->FixedUpdate(); });
    else if (slot == &Behaviour::LateUpdate)
        Walk([](Behaviour* b) { b->LateUpdate(); });
    else
        Walk([slot](Behaviour* b) { (b->*slot)(); });
}

void behaviour_list_detail::AdvanceWalksPast(BehaviourListNode* node)
{
    for (BehaviourListWalk* w = g_Walks; w != nullptr; w = w->link)
    {
        if (w->next == node)
            w->next = node->next;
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
