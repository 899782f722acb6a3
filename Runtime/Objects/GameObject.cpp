/*
 * Keeps a game object's component list together with the state derived from it: the mask of
 * supported messages, the cached active state and the node in the global tagged or untagged list.
 * On load, Transfer fills the list, the consistency checks repair it, and AfterLoad then computes
 * the derived state. Changes of the active flag run a pass over the object and its children that
 * deactivates components at once but queues those to wake until the whole subtree is settled.
 * Parents and children are reached through installed hierarchy hooks, without which an object is
 * treated as having neither. Code that shifts positions in the component list must also invalidate
 * the message receivers.
 */
#include "Runtime/Objects/GameObject.h"

#include <algorithm>
#include <type_traits>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

namespace UI
{
class RectTransform;
}

// Sections: list nodes and global lists - hooks - construction and slots -
// components - active state and activation - layer, tag, messages -
// serialized form - consistency repairs - Zazav::Component - registration.

namespace
{
// Null before the class is initialized and again after its cleanup, so users have to test it.
GameObjectLists* g_Lists = nullptr;
// Unlike a copied table, the caller's struct is referenced directly and must stay alive while it
// is installed.
const GameObjectHierarchyHooks* g_Hierarchy = nullptr;
ConflictingClassesFunction g_ConflictingClasses = nullptr;

// An empty list is a head that points at itself, so inserting and unlinking need no special case
// for the ends. The null owner tells the head from a game object's node.
void InitHead(GameObjectListNode& head)
{
    head.prev = &head;
    head.next = &head;
    head.owner = nullptr;
}

void ClearList(GameObjectListNode& head)
{
    GameObjectListNode* n = head.next;
    while (n != &head)
    {
        // Read before the links are cleared, or the walk would lose the rest of the list.
        GameObjectListNode* next = n->next;
        n->prev = nullptr;
        n->next = nullptr;
        n = next;
    }
    InitHead(head);
}

void InitializeGameObjectClass()
{
    if (g_Lists != nullptr)
        return;
    g_Lists = NewWithLabel<GameObjectLists>(kMemBaseObject);
    InitHead(g_Lists->tagged);
    InitHead(g_Lists->untagged);
}

void CleanupGameObjectClass()
{
    if (g_Lists == nullptr)
        return;
    // Objects that outlive the lists must not unlink through freed heads.
    ClearList(g_Lists->tagged);
    ClearList(g_Lists->untagged);
    DeleteObjectWithLabel(g_Lists, kMemBaseObject);
    g_Lists = nullptr;
}
} // namespace

void GameObjectListNode::Unlink()
{
    // Null links mark a node that is in no list, which makes a second Unlink harmless.
    if (next == nullptr)
        return;
    prev->next = next;
    next->prev = prev;
    prev = nullptr;
    next = nullptr;
}

void GameObjectListNode::InsertBefore(GameObjectListNode* where)
{
    prev = where->prev;
    next = where;
    where->prev->next = this;
    where->prev = this;
}

GameObjectLists* GetGameObjectLists()
{
    return g_Lists;
}

void SetGameObjectHierarchyHooks(const GameObjectHierarchyHooks* hooks)
{
    g_Hierarchy = hooks;
}

void SetConflictingClassesFunction(ConflictingClassesFunction function)
{
    g_ConflictingClasses = function;
}

// ---------------------------------------------------------------------------
// Construction and slots

GameObject::GameObject(MemLabelIdentifier label, ObjectCreationMode mode)
    : EditorExtension(label, mode), m_Component(label)
{
    // Leads from a node met in a global list back to its game object.
    m_ListNode.owner = this;
}

GameObject::~GameObject()
{
    InvalidateMessageReceivers();
    m_ListNode.Unlink();
    m_Name.Release();
    // Members are destroyed after this body, so the released name is put back into a valid empty
    // state first.
    m_Name.InitEmpty();
}

void GameObject::AfterLoad(int mode)
{
    // Drops an active state worked out earlier, so that UpdateActiveNode below evaluates it
    // afresh.
    if (mode == kAfterLoadFromLoadingThread)
        m_ActiveCache = kActiveCacheUnknown;
    UpdateSupportedMessages();
    UpdateActiveNode();
}

void GameObject::Reset()
{
    m_Layer = 0;
    m_Tag = 0;
}

void GameObject::SetName(const char* name)
{
    m_Name.Assign(name != nullptr ? name : "", GetMemoryLabel());
}

void GameObject::SetHideFlags(int flags)
{
    EditorExtension::SetHideFlags(flags);
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Zazav::Component* c = m_Component[i].component)
            c->SetHideFlags(flags);
}

// ---------------------------------------------------------------------------
// Components

void GameObject::AddComponentInternal(Zazav::Component* component)
{
    InsertComponentInternal(component, m_Component.size());
}

void GameObject::InsertComponentInternal(Zazav::Component* component, size_t index, bool wake)
{
    // An index past the end means append: with 3 components, index 7 becomes 3.
    index = std::min(index, m_Component.size());
    const bool atEnd = index == m_Component.size();
    // The type index is stored beside the pointer, so type queries can scan the list without
    // touching the components.
    m_Component.insert(m_Component.begin() + index, ComponentPair{component->GetRuntimeTypeIndex(), component});
    // Inserting before the end shifts the pairs behind it; appending leaves existing positions as
    // they were.
    if (!atEnd)
        InvalidateMessageReceivers();
    component->SetGameObjectInternal(this);
    component->SetHideFlags(GetHideFlags());
    UpdateSupportedMessages();
    // Comes last, so that the component wakes with its owner, hide flags and the object's message
    // mask in place.
    if (wake)
        component->AfterLoad(IsActive() ? kAfterLoadAddComponent : 0);
}

// Leaves out the hide flags, the message mask and the wake-up. The mask lacks the new component
// until UpdateSupportedMessages runs, for instance from AfterLoad.
void GameObject::AddComponentNoNotify(Zazav::Component* component)
{
    m_Component.push_back(ComponentPair{component->GetRuntimeTypeIndex(), component});
    component->SetGameObjectInternal(this);
}

// Detaches the component without destroying it. The pair is erased before the message goes out, so
// the remaining components are told of the removal and the removed one is not. An index out of
// range does nothing.
void GameObject::RemoveComponentAtIndex(int index)
{
    if (index < 0 || size_t(index) >= m_Component.size())
        return;
    Zazav::Component* removed = m_Component[index].component;
    m_Component.erase(m_Component.begin() + index);
    InvalidateMessageReceivers();
    if (removed != nullptr)
        removed->SetGameObjectInternal(nullptr);
    // The pointer travels as an integer and is 0 when the erased pair held no component.
    MessageData data(TypeOf<Zazav::Component>(), reinterpret_cast<intptr_t>(removed));
    SendMessageAny(kOnDidRemoveComponent, data);
    UpdateSupportedMessages();
}

// The answer -1 also serves as a membership test, as in Component::CheckConsistency.
int GameObject::GetComponentIndex(const Zazav::Component* component) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component == component)
            return int(i);
    return -1;
}

// Returns the first match in list order. It relies on the type index stored in each pair, which
// CheckConsistency refreshes from the components.
Zazav::Component* GameObject::QueryComponentByType(const TypeRecord* type) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (IsDerivedFrom(m_Component[i].typeIndex, type))
            return m_Component[i].component;
    return nullptr;
}

Zazav::Component* GameObject::QueryComponentExactType(const TypeRecord* type) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].typeIndex == type->typeIndex)
            return m_Component[i].component;
    return nullptr;
}

Transform* GameObject::GetTransform() const
{
    return reinterpret_cast<Transform*>(QueryComponentByType(TypeOf<Transform>()));
}

int GameObject::CountDerivedComponents(int32_t persistentTypeId) const
{
    const TypeIndexRange* range = GetTypeIndexRangeByPersistentID(persistentTypeId);
    if (range == nullptr)
        return 0;
    int count = 0;
    // A class and its subclasses occupy consecutive type indices. For a range that starts at 10
    // and holds 3, index 12 counts (12 - 10 = 2) and 13 does not (13 - 10 = 3).
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].typeIndex - range->typeIndex < range->typeIndexCount)
            ++count;
    return count;
}

// With several conflicts the earliest component in the list wins, whatever the order of the
// conflicting classes. Without an installed function nothing conflicts.
Zazav::Component* GameObject::FindConflictingComponent(int32_t persistentTypeId) const
{
    if (g_ConflictingClasses == nullptr)
        return nullptr;
    int count = 0;
    const int32_t* conflicts = g_ConflictingClasses(persistentTypeId, &count);
    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        for (int k = 0; k < count; ++k)
        {
            const TypeIndexRange* range = GetTypeIndexRangeByPersistentID(conflicts[k]);
            if (range != nullptr && m_Component[i].typeIndex - range->typeIndex < range->typeIndexCount)
                return m_Component[i].component;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Active state and activation

bool GameObject::IsActive() const
{
    if (m_ActiveCache != kActiveCacheUnknown)
        return m_ActiveCache != 0;
    return IsActiveSlow();
}

// Works out the state and caches it. An object is active when its own flag is set, it is not
// persistent and its parent is active. Asking the parent goes through the parent's cache, so one
// call on a deep child fills the caches of the ancestors it has to visit.
bool GameObject::IsActiveSlow() const
{
    bool own = m_IsActive != 0 && !IsPersistent();
    // Stored before the parent is consulted, so that the early returns below leave a valid cache
    // behind.
    m_ActiveCache = own ? 1 : 0;
    Zazav::Component* transform = QueryComponentByType(TypeOf<Transform>());
    if (transform == nullptr || g_Hierarchy == nullptr)
        return own;
    GameObject* parent = g_Hierarchy->parentGameObject(transform);
    if (parent == nullptr || !own)
        return own;
    bool active = parent->IsActive();
    m_ActiveCache = active ? 1 : 0;
    return active;
}

// Walks the stored flags up to the root and neither reads nor writes a cache. Unlike IsActive it
// does not look at persistence, so a persistent object whose flags are set up to the root answers
// true here and false there.
bool GameObject::IsActiveInHierarchyUncached() const
{
    const GameObject* go = this;
    while (go != nullptr)
    {
        if (go->m_IsActive == 0)
            return false;
        Zazav::Component* transform = go->QueryComponentByType(TypeOf<Transform>());
        if (transform == nullptr || g_Hierarchy == nullptr)
            return true;
        go = g_Hierarchy->parentGameObject(transform);
    }
    return true;
}

// The components woken after an activation pass, by instance id so that an
// object destroyed by an earlier awake is skipped. Transforms wake before the
// other components, each group in the order the pass queued them.
struct ActivationAwakeQueue
{
    dynamic_array<int32_t> transforms{kMemTempAlloc};
    dynamic_array<int32_t> others{kMemTempAlloc};

    void Add(Zazav::Component* component)
    {
        if (component->Is(TypeOf<Transform>()))
            transforms.push_back(component->GetInstanceID());
        else
            others.push_back(component->GetInstanceID());
    }
    static void Wake(const dynamic_array<int32_t>& ids, int mode)
    {
        for (size_t i = 0; i < ids.size(); ++i)
            if (Object* o = instance_id_map_detail::FindLive(ids[i]))
                o->AfterLoad(mode);
    }
};

// Runs in two phases. The pass first settles the state of the whole subtree and queues components;
// the wake-ups follow, so a component that wakes finds the caches of its relatives up to date. The
// mode reaches only the components being deactivated.
void GameObject::ActivateAwakeRecursively(int mode)
{
    ActivationAwakeQueue queue;
    ActivateAwakeRecursivelyInternal(mode, queue);
    ActivationAwakeQueue::Wake(queue.transforms, kAwakeFromActivation);
    ActivationAwakeQueue::Wake(queue.others, kAwakeFromActivation);
}

// Handles one object in a fixed order: its new state, then its children, then its own components.
// Children's components are therefore deactivated, or queued for waking, ahead of the parent's.
void GameObject::ActivateAwakeRecursivelyInternal(int mode, ActivationAwakeQueue& queue)
{
    // Reached when a component's Deactivate switches this same object again. A nested pass would
    // overwrite the state of the one in progress.
    if (IsInActivationPass())
    {
        LogErrorObjectF(GetInstanceID(), "GameObject is already being activated or deactivated.");
        return;
    }
    bool newState;
    bool changed;
    // No earlier state is known, so the object counts as changed and its components are handled
    // whatever the result.
    if (m_ActiveCache == kActiveCacheUnknown)
    {
        newState = IsActive();
        changed = true;
    }
    else
    {
        bool old = m_ActiveCache != 0;
        // Must be cleared first, or IsActive would just return the old value. The parent's cache
        // was already renewed by the step above this one in the recursion.
        m_ActiveCache = kActiveCacheUnknown;
        newState = IsActive();
        changed = old != newState;
    }
    // Set before the children are visited, so that an attempt to switch this object from below is
    // refused too.
    m_ActivationState = newState ? kActivatingTowardsActive : kActivatingTowardsInactive;

    if (g_Hierarchy != nullptr)
    {
        if (Zazav::Component* transform = QueryComponentByType(TypeOf<Transform>()))
        {
            // The hierarchy cannot change during the pass (re-parenting is
            // refused), but the count is read each time all the same.
            for (int i = 0; i < g_Hierarchy->childCount(transform); ++i)
                if (GameObject* child = g_Hierarchy->childGameObject(transform, i))
                    child->ActivateAwakeRecursivelyInternal(mode, queue);
        }
    }

    // A child that was switched off itself stays inactive when its parent is switched off: old and
    // new are both false, and its components are not deactivated a second time. Its own children
    // have been visited all the same.
    if (changed)
    {
        m_ActivationState = newState ? kActivatingComponentsActive : kActivatingComponentsInactive;
        for (size_t i = 0; i < m_Component.size(); ++i)
        {
            Zazav::Component* c = m_Component[i].component;
            if (c == nullptr)
                continue;
            if (newState)
            {
                c->SetGameObjectInternal(this);
                queue.Add(c);
            }
            else
                c->Deactivate(mode);
        }
        // The global lists hold active objects, so the node joins or leaves together with the
        // state.
        if (newState)
            UpdateActiveNode();
        else
            m_ListNode.Unlink();
    }
    // Clears just the bits of the pass; others in the state survive.
    m_ActivationState &= ~uint32_t(kActivationPassMask);
}

// Under an inactive parent this sets the flag and wakes nothing: the state is false before and
// after, so the pass sees no change. The flag takes effect once the parent becomes active.
void GameObject::Activate()
{
    if (IsActive())
        return;
    if (IsBeingDestroyed())
    {
        LogErrorObjectF(GetInstanceID(), "GameObjects can not be made active when they are being destroyed.");
        return;
    }
    m_IsActive = 1;
    ActivateAwakeRecursively(0);
}

void GameObject::Deactivate(int mode)
{
    if (IsActive())
    {
        m_IsActive = 0;
        // The flag is already 0 here, so the pass evaluates the object as inactive and carries
        // that down to the children.
        ActivateAwakeRecursively(mode);
    }
    else
        m_IsActive = 0;
}

void GameObject::SetActive(bool flag)
{
    if (flag)
        Activate();
    else
        Deactivate(0);
}

// With an unknown cache there is no earlier state to correct; the next IsActive evaluates it under
// the new parent.
void GameObject::UpdateActiveAfterParentChange()
{
    if (m_ActiveCache != kActiveCacheUnknown)
        ActivateAwakeRecursively(0);
}

// Unlinks first in any case, because the tag may have changed lists or the object may have become
// inactive. An active object is put back at the tail of the list that matches its tag.
void GameObject::UpdateActiveNode()
{
    m_ListNode.Unlink();
    if (g_Lists == nullptr || !IsActive())
        return;
    m_ListNode.InsertBefore(m_Tag != 0 ? &g_Lists->tagged : &g_Lists->untagged);
}

void GameObject::WillDestroy()
{
    // Replaces the whole state and is set before the components are told, so they already see an
    // object that is being destroyed.
    m_ActivationState = kGameObjectBeingDestroyed;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Zazav::Component* c = m_Component[i].component)
            c->WillDestroyWithGameObject();
}

// ---------------------------------------------------------------------------
// Layer, tag, name, messages

void GameObject::SetLayer(uint32_t layer)
{
    if (layer >= 32)
    {
        LogErrorF("A game object can only be in one layer. The layer needs to be in the range [0...31]");
        return;
    }
    m_Layer = layer;
    MessageData none;
    SendMessageAny(kOnLayersChanged, none);
}

void GameObject::SetTag(uint16_t tag)
{
    m_Tag = tag;
    // A change between zero and nonzero moves an active object to the other global list. This
    // precedes the message, so receivers find it in the right one.
    UpdateActiveNode();
    MessageData none;
    // Tag changes are announced with the same message as layer changes.
    SendMessageAny(kOnLayersChanged, none);
}

// The mask is the union of what the components support: masks 0x1 and 0x4 give 0x5. Components are
// told only when the union differs from the old one.
void GameObject::UpdateSupportedMessages()
{
    uint32_t old = m_SupportedMessages;
    // Cleared before the early return, so an object being destroyed ends up supporting no
    // messages.
    m_SupportedMessages = 0;
    if (IsBeingDestroyed())
        return;
    uint32_t mask = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Zazav::Component* c = m_Component[i].component)
            mask |= c->SupportedMessageMask();
    m_SupportedMessages = mask;
    if (mask != old)
        for (size_t i = 0; i < m_Component.size(); ++i)
            if (Zazav::Component* c = m_Component[i].component)
                c->SupportedMessagesChanged(mask);
}

// Leaves the components, the message mask and the list node alone. The active flag may differ from
// before, so the cached state is dropped; UpdateActiveNode has to run for the node to follow.
void GameObject::CopyFieldsFrom(const GameObject& source)
{
    m_Layer = source.m_Layer;
    m_Tag = source.m_Tag;
    m_IsActive = source.m_IsActive;
    m_ActiveCache = kActiveCacheUnknown;
    m_Name = source.m_Name;
}

void GameObject::SendMessageAny(const MessageRecord& message, MessageData& data)
{
    SendMessageToComponentPairs(m_Component, message, data);
}

bool GameObject::WillHandleMessage(const MessageRecord& message) const
{
    return WillComponentPairsHandleMessage(m_Component, message);
}

// Reports one id per pair, with 0 standing for an empty one.
void GameObject::MarkDependencies(MarkInstanceIDFunction mark, void* collector) const
{
    for (size_t i = 0; i < m_Component.size(); ++i)
        mark(m_Component[i].component != nullptr ? m_Component[i].component->GetInstanceID() : 0, collector);
}

// ---------------------------------------------------------------------------
// Serialized form

namespace
{
// The active flag is a one-byte "bool" in the stream but stays a byte in
// memory, so that a stored value other than 0 and 1 reads back unchanged.
struct StoredBool
{
    uint8_t value;
};

// The component list of stored version 4 and older: (class id, component);
// the class id is ignored.
struct LegacyComponentPair
{
    int32_t first = 0;
    Zazav::Component* second = nullptr;
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}

// An unknown type gives an empty string, so the result can go straight into a formatted message.
const char* ClassNameOfTypeIndex(uint32_t typeIndex)
{
    const TypeRecord* type = GetTypeRecordByTypeIndex(typeIndex);
    return type != nullptr && type->className != nullptr ? type->className : "";
}
} // namespace

// Makes the wrapper appear in the serialized form as a plain scalar named "bool" instead of a
// struct.
template <>
struct SerializeTraits<StoredBool>
{
    static constexpr SerializeKind kKind = kSerializeScalar;
    static const char* GetTypeString() { return "bool"; }
};

template <class TransferFunction>
void ComponentPair::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(component, "component");
    // The type index is not part of the stored data. It is derived again whenever the transfer may
    // have replaced the component pointer.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        typeIndex = component != nullptr ? component->GetRuntimeTypeIndex() : 0;
}

template <class TransferFunction>
void GameObject::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(5);
    // Dependency tracking for unloading passes over the component list and visits the remaining
    // fields.
    if ((transfer.GetFlags() & kPerformUnloadDependencyTracking) == 0)
    {
        // Done before the list is touched and once more after it, so that no cached receiver
        // refers to the old contents.
        InvalidateMessageReceivers();
        // Only the converting read compares versions here; the other transfers use the current
        // layout without a test.
        bool legacy = false;
        if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
            legacy = transfer.IsVersionSmallerOrEqual(4);
        if (legacy)
        {
            dynamic_array<LegacyComponentPair> old(kMemTempAlloc);
            transfer.Transfer(old, "m_Component", kHideInEditorMask | kStrongPPtrMask);
            // Entries without a component are dropped, and the type index comes from the component
            // itself instead of the stored class id.
            for (size_t i = 0; i < old.size(); ++i)
                if (Zazav::Component* c = old[i].second)
                    m_Component.push_back(ComponentPair{c->GetRuntimeTypeIndex(), c});
        }
        else
            transfer.Transfer(m_Component, "m_Component", kHideInEditorMask | kStrongPPtrMask);
        InvalidateMessageReceivers();
    }
    transfer.Transfer(m_Layer, "m_Layer");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Tag, "m_Tag");
    StoredBool active{m_IsActive};
    transfer.Transfer(active, "m_IsActive");
    if constexpr (TransferFunction::IsReading())
    {
        m_IsActive = active.value;
        // Data of that age stored prefab game objects as inactive.
        if (transfer.IsVersionSmallerOrEqual(3) && IsPersistent())
            m_IsActive = 1;
        // The flag has just been read, so an active state cached before the read no longer counts.
        m_ActiveCache = kActiveCacheUnknown;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(GameObject)

namespace Zazav
{
IMPLEMENT_OBJECT_SERIALIZE(Component)
}

// ---------------------------------------------------------------------------
// Consistency repairs

void GameObject::CheckConsistency()
{
    EditorExtension::CheckConsistency();
    const int32_t id = GetInstanceID();
    const char* className = GetTypeRecord()->className;

    for (size_t i = 0; i < m_Component.size(); ++i)
    {
        // Empty pairs all have id 0, so they count as duplicates of each other and shrink to one.
        int32_t componentID = InstanceIDOf(m_Component[i].component);
        for (size_t j = i + 1; j < m_Component.size();)
        {
            if (InstanceIDOf(m_Component[j].component) != componentID)
            {
                ++j;
                continue;
            }
            LogErrorObjectF(id, "Object %s (named '%s') has multiple entries of the same %s component. Removing it!",
                            className, GetName(), ClassNameOfTypeIndex(m_Component[j].typeIndex));
            // The index j stays where it is, because the next pair has moved into its place.
            m_Component.erase(m_Component.begin() + j);
            InvalidateMessageReceivers();
        }
    }

    for (size_t i = 0; i < m_Component.size();)
    {
        if (IsObjectLoadedOrAvailable(InstanceIDOf(m_Component[i].component)))
        {
            ++i;
            continue;
        }
        LogErrorObjectF(id, "Component could not be loaded when loading game object. Cleaning up!");
        m_Component.erase(m_Component.begin() + i);
        InvalidateMessageReceivers();
    }

    for (size_t i = 0; i < m_Component.size(); ++i)
        if (Zazav::Component* c = m_Component[i].component)
            m_Component[i].typeIndex = c->GetRuntimeTypeIndex();
    InvalidateMessageReceivers();

    for (size_t i = 0; i < m_Component.size();)
    {
        Zazav::Component* c = m_Component[i].component;
        if (c != nullptr && c->GetGameObjectPtr() == this)
        {
            ++i;
            continue;
        }
        // A component without an owner is adopted. One that names another game object falls
        // through and is dropped from this list, while its own reference stays as it is.
        if (c != nullptr && c->GetGameObjectPtr() == nullptr)
        {
            LogErrorObjectF(id, "Component (%s) has a broken GameObject reference. Fixing!",
                            c->GetTypeRecord()->className);
            c->SetGameObjectInternal(this);
            ++i;
            continue;
        }
        LogErrorObjectF(id, "Failed to load component (%s)! Removing it!",
                        c != nullptr ? c->GetTypeRecord()->className : ClassNameOfTypeIndex(m_Component[i].typeIndex));
        if (c != nullptr)
            c->SetHideFlags(61);
        m_Component.erase(m_Component.begin() + i);
        InvalidateMessageReceivers();
    }

    // The result is the number found before the repair, so a merge that left one transform is
    // still reported. On a persistent object nothing was merged.
    if (EnsureUniqueTransform(false, false) > 1)
    {
        if (IsPersistent())
            LogErrorObjectF(id, "Prefab has multiple Transform components! Removing them automatically would not be safe.");
        else
            LogErrorObjectF(id, "GameObject has multiple Transform components! Merged into single one.");
    }
}

// Leaves one transform, at the front of the list, and returns how many there were before. Of two
// with the same class the earlier stays. Of a plain and a rect transform, the rect one stays,
// unless preferLater is set and the plain one comes later. Example without preferLater: for plain
// A, rect B, plain C, A is merged into B, then C into B, and the result is 3.
int GameObject::EnsureUniqueTransform(bool preferLater, bool allowOnPersistent)
{
    const TypeRecord* transformType = TypeOf<Transform>();
    const TypeRecord* rectType = TypeOf<UI::RectTransform>();
    int found = 0;
    for (size_t i = 0; i < m_Component.size(); ++i)
        if (m_Component[i].component != nullptr && IsDerivedFrom(m_Component[i].typeIndex, transformType))
            ++found;

    // Several transforms on a persistent object are left untouched unless the caller allows the
    // merge; the caller can tell from the count.
    if (found > 1 && !allowOnPersistent && IsPersistent())
        return found;

    // Without a hook the surplus transforms are still removed and destroyed, just with nothing
    // merged.
    void (*merge)(Zazav::Component*, Zazav::Component*, bool) =
        g_Hierarchy != nullptr ? g_Hierarchy->mergeTransform : nullptr;
    Zazav::Component* kept = nullptr;
    bool crossClassMerged = false;
    for (size_t i = 0; i < m_Component.size();)
    {
        Zazav::Component* c = m_Component[i].component;
        if (c == nullptr || !IsDerivedFrom(m_Component[i].typeIndex, transformType))
        {
            ++i;
            continue;
        }
        if (kept == nullptr || c == kept)
        {
            kept = c;
            ++i;
            continue;
        }
        Zazav::Component* removed = c;
        // After one merge across classes the survivor is settled, and any further transform goes
        // into it whatever its class.
        if (c->GetRuntimeTypeIndex() == kept->GetRuntimeTypeIndex() || crossClassMerged)
        {
            if (merge != nullptr)
                merge(c, kept, false);
        }
        else
        {
            bool keptIsRect = kept->GetRuntimeTypeIndex() == rectType->typeIndex;
            crossClassMerged = true;
            if (keptIsRect && !preferLater)
            {
                if (merge != nullptr)
                    merge(c, kept, true);
            }
            else
            {
                // The newcomer stays; the one kept so far goes.
                if (merge != nullptr)
                    merge(kept, c, true);
                removed = kept;
                kept = c;
            }
        }
        // Looked up again because the one to remove may be the transform kept so far, which is not
        // at i.
        int at = GetComponentIndex(removed);
        m_Component.erase(m_Component.begin() + at);
        InvalidateMessageReceivers();
        // Detached before it is destroyed, so that it no longer names this object as its owner.
        removed->SetGameObjectInternal(nullptr);
        DestroySingleObject(removed);
        i = 0; // positions moved; the scan restarts past the kept one
    }

    // No transform was listed, so a default one is created. If the class has no factory or the
    // creation fails, the object stays without a transform and the answer is 0.
    if (kept == nullptr)
    {
        LogErrorObjectF(GetInstanceID(), "Transform component could not be found on game object. Adding one!");
        Object* created = transformType->factory != nullptr
                              ? Object::CreateByType(transformType, 0, kMemBaseObject, kCreateObjectDefault)
                              : nullptr;
        if (created == nullptr)
            return found;
        created->Reset();
        InsertComponentInternal(static_cast<Zazav::Component*>(created), 0);
        kept = static_cast<Zazav::Component*>(created);
    }

    // The transform moves to the front while the other components keep their relative order. If it
    // is already first, nothing shifts and the receivers stay valid.
    int at = GetComponentIndex(kept);
    if (at > 0)
    {
        ComponentPair pair = m_Component[size_t(at)];
        m_Component.erase(m_Component.begin() + at);
        m_Component.insert(m_Component.begin(), pair);
        InvalidateMessageReceivers();
    }
    return found;
}

// ---------------------------------------------------------------------------
// Zazav::Component

namespace Zazav
{
// A component goes by the name of its game object, and by its class name while it has no owner.
const char* Component::GetName() const
{
    if (m_GameObject != nullptr)
        return m_GameObject->GetName();
    return GetTypeRecord()->className;
}

void Component::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
}

// The counterpart of GameObject::CheckConsistency: that one repairs listed components whose owner
// is wrong, this one a component whose owner does not list it.
void Component::CheckConsistency()
{
    EditorExtension::CheckConsistency();
    if (m_GameObject == nullptr || m_GameObject->GetComponentIndex(this) >= 0)
        return;
    GameObject* owner = m_GameObject;
    LogErrorObjectF(owner->GetInstanceID(), "CheckConsistency: GameObject does not reference component %s. Fixing.",
                    GetTypeRecord()->className);
    // Repairs run before anything of the load wakes: this component wakes
    // with the rest of it, when the object's transform is in place.
    if (!Is(TypeOf<Transform>()))
    {
        owner->InsertComponentInternal(this, owner->GetComponentCount(), false);
        return;
    }
    // A transform the object does not list: the object may hold another one
    // by now (its own repair adds one when none was listed). This one goes to
    // the front and the other is merged into it, so the object ends with
    // exactly one transform (also while it is still a file's object: two
    // would leave its hierarchy ambiguous) and this one, whose check is
    // running, is never the one destroyed. Against a transform of the other
    // class (a rect transform) the merge could destroy this one: it is left
    // out of the object instead.
    const Zazav::Component* current = owner->QueryComponentByType(TypeOf<Transform>());
    if (current != nullptr && current->GetRuntimeTypeIndex() != GetRuntimeTypeIndex())
    {
        SetGameObjectInternal(nullptr);
        return;
    }
    // At the front it is the first transform the scan in EnsureUniqueTransform meets, which makes
    // it the one that is kept.
    owner->InsertComponentInternal(this, 0, false);
    if (owner->EnsureUniqueTransform(false, true) > 1)
        LogErrorObjectF(owner->GetInstanceID(), "GameObject has multiple Transform components! Merged into single one.");
}

// Logs a warning and changes nothing.
void Component::SetEnabled(bool)
{
    LogFormatted(kLogWarning, 0,
                 "Component of class '%s' does not support SetEnabled calls. Do not call SetEnabled on this class.",
                 GetTypeRecord()->className);
}

// Reaches the components of the owner, this one included if it is listed. Without an owner the
// message is dropped.
void Component::SendMessageAny(const MessageRecord& message, MessageData& data)
{
    if (m_GameObject != nullptr)
        m_GameObject->SendMessageAny(message, data);
}

void Component::SendMessageToSelf(const MessageRecord& message, MessageData& data)
{
    SendMessageToComponent(this, message, data);
}

void Component::MarkDependencies(MarkInstanceIDFunction mark, void* collector) const
{
    mark(m_GameObject != nullptr ? m_GameObject->GetInstanceID() : 0, collector);
}

void Component::RegisterClass()
{
    RegisterObjectClass<Component, EditorExtension>("Component", "Zazav", 2, false);
}
} // namespace Zazav

// The global lists are created and freed by the class callbacks passed here, so their lifetime
// follows that of the registered class.
void GameObject::RegisterClass()
{
    RegisterObjectClass<GameObject, EditorExtension>("GameObject", "", 1, false, false, &InitializeGameObjectClass,
                                                     nullptr, &CleanupGameObjectClass);
}
