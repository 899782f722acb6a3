#pragma once

// GameObject and Zazav::Component: scene entities and the objects attached
// to them.
//
// A game object owns an ordered list of (type index, component) pairs and an
// active flag; "active in the hierarchy" also depends on the parents, which
// live in the transform module above this one. That module reaches back in
// through GameObjectHierarchyHooks, installed when its class registers; until
// then every game object counts as a root.
//
// Activation passes walk a hierarchy children first and wake the components
// of every object only once the whole hierarchy has its new state. While a
// pass runs on an object (activationState low bits set) a second pass on it
// is refused. Main thread only: nothing here is locked.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Strings/ConstantString.h"

struct MessageRecord;
struct MessageData;
class GameObject;
class Transform;

namespace Zazav
{
class Component;
}

struct ComponentPair
{
    uint32_t typeIndex;
    Zazav::Component* component; // null only while loading

    // Only the reference is stored; reading and remapping refresh the type
    // index from the component.
    static const char* GetTypeString() { return "ComponentPair"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The name classes outside the object model declare their entry points with.
#define ZZ_DECLARE_OBJECT_TRANSFERS() DECLARE_OBJECT_SERIALIZE()

enum GameObjectActivationState : uint32_t
{
    kActivatingTowardsActive = 1,
    kActivatingComponentsActive = 2,
    kActivatingTowardsInactive = 4,
    kActivatingComponentsInactive = 8,
    kActivationPassMask = 0xf,
    kGameObjectBeingDestroyed = 0x10,
};

enum : uint8_t
{
    kActiveCacheUnknown = 255,
};

// Activation, after-load and destruction modes used by this module.
enum : int
{
    kAfterLoadFromLoadingThread = 3,
    kAfterLoadAddComponent = 8, // component added to an active game object
    kAwakeFromActivation = 8,
};

// Link of a game object in one of the two global lists of active objects;
// unlinked when both pointers are null. The lists' sentinel heads have no owner.
struct GameObjectListNode
{
    GameObjectListNode* prev = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsLinked() const { return next != nullptr; }
    void Unlink();
    void InsertBefore(GameObjectListNode* where);
};

struct GameObjectLists
{
    GameObjectListNode tagged;   // active game objects with a tag other than 0
    GameObjectListNode untagged; // active game objects with tag 0
};

// Null before GameObject's class initialisation and after its cleanup.
GameObjectLists* GetGameObjectLists();

// What the transform module tells the game objects about the hierarchy.
struct GameObjectHierarchyHooks
{
    // The game object of the transform's parent; null for a root or a parent
    // without a game object.
    GameObject* (*parentGameObject)(Zazav::Component* transform);
    int (*childCount)(Zazav::Component* transform);
    // The game object of the child at the index (may be null).
    GameObject* (*childGameObject)(Zazav::Component* transform, int index);
    // Merges one transform into another for EnsureUniqueTransform: the
    // destination takes over the source's place in the tree and its children
    // (and, with copyLocalValues, its local position, rotation and scale).
    // The caller removes and destroys the source.
    void (*mergeTransform)(Zazav::Component* source, Zazav::Component* destination, bool copyLocalValues);
};
void SetGameObjectHierarchyHooks(const GameObjectHierarchyHooks* hooks);

// Classes that may not share a game object with a class (component
// requirement tables, owned by the player); none until one is installed.
typedef const int32_t* (*ConflictingClassesFunction)(int32_t persistentTypeId, int* count);
void SetConflictingClassesFunction(ConflictingClassesFunction function);

// Tells caches of resolved message receivers that a component list or a
// component's game object changed (MessageHandler.h).
void InvalidateMessageReceivers();

// The unused-asset collector's marking entry.
typedef void (*MarkInstanceIDFunction)(int32_t instanceID, void* collector);

class GameObject : public EditorExtension
{
    DECLARE_OBJECT_CLASS(GameObject)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    typedef dynamic_array<ComponentPair> Container;

    explicit GameObject(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~GameObject() override;

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    void SetHideFlags(int flags) override;

    static void RegisterClass();

    // Components.
    void AddComponentInternal(Zazav::Component* component);
    // The same at a position of the list: a transform woken as it is added
    // must already be the object's first component. Without `wake` the
    // component is not woken here (a loaded one is woken by its load).
    void InsertComponentInternal(Zazav::Component* component, size_t index, bool wake = true);
    void AddComponentNoNotify(Zazav::Component* component);
    void RemoveComponentAtIndex(int index);
    int GetComponentIndex(const Zazav::Component* component) const;
    Zazav::Component* QueryComponentByType(const TypeRecord* type) const;
    Zazav::Component* QueryComponentExactType(const TypeRecord* type) const;
    template <class T>
    T* QueryComponent() const
    {
        return static_cast<T*>(QueryComponentByType(TypeOf<T>()));
    }
    Transform* GetTransform() const;
    int CountDerivedComponents(int32_t persistentTypeId) const;
    Zazav::Component* FindConflictingComponent(int32_t persistentTypeId) const;
    int GetComponentCount() const { return int(m_Component.size()); }
    // Keeps exactly one Transform, at the front of the component list: a
    // surplus one is merged into the kept one and destroyed; a missing one is
    // added. Answers how many were found before any change. With
    // allowOnPersistent false a persistent game object with several is left
    // unchanged.
    int EnsureUniqueTransform(bool preferLater, bool allowOnPersistent);
    Zazav::Component* GetComponentAtIndex(int index) const { return m_Component[index].component; }
    const Container& GetComponentContainer() const { return m_Component; }
    // Whoever edits the list directly gets the receiver caches dropped first.
    Container& GetComponentContainerInternal()
    {
        InvalidateMessageReceivers();
        return m_Component;
    }

    // Active state.
    bool IsActive() const;
    bool IsSelfActive() const { return m_IsActive != 0; }
    bool IsActiveInHierarchyUncached() const;
    void Activate();
    void Deactivate(int mode = 0);
    void SetActive(bool flag);
    void ActivateAwakeRecursively(int mode = 0);
    void UpdateActiveAfterParentChange();
    void UpdateActiveNode();
    void WillDestroy();
    uint32_t GetActivationState() const { return m_ActivationState; }
    bool IsBeingDestroyed() const { return (m_ActivationState & kGameObjectBeingDestroyed) != 0; }
    bool IsInActivationPass() const { return (m_ActivationState & kActivationPassMask) != 0; }
    bool IsInActiveList() const { return m_ListNode.IsLinked(); }
    // Loading and the serialized form set the flag directly.
    void SetSelfActiveFlagInternal(bool flag) { m_IsActive = flag ? 1 : 0; }

    // Layer, tag, name, messages.
    uint32_t GetLayer() const { return m_Layer; }
    void SetLayer(uint32_t layer);
    uint16_t GetTag() const { return m_Tag; }
    void SetTag(uint16_t tag);
    uint32_t GetSupportedMessages() const { return m_SupportedMessages; }
    void UpdateSupportedMessages();
    void CopyFieldsFrom(const GameObject& source);
    void SendMessageAny(const MessageRecord& message, MessageData& data);
    bool WillHandleMessage(const MessageRecord& message) const;
    void MarkDependencies(MarkInstanceIDFunction mark, void* collector) const;

    // The managed "isStatic": always false here; writes are ignored.
    bool GetIsStatic() const { return false; }
    void SetIsStatic(bool) {}

    // Serialized fields in stream order (version 5): components (skipped
    // under transfer flag 0x4000), layer, name, tag, active flag. Instantiated
    // for the six backends in GameObject.cpp.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void ActivateAwakeRecursivelyInternal(int mode, struct ActivationAwakeQueue& queue);
    bool IsActiveSlow() const;

    Container m_Component;
    uint32_t m_Layer = 0;
    uint16_t m_Tag = 0;
    uint8_t m_IsActive = 0;
    mutable uint8_t m_ActiveCache = kActiveCacheUnknown;
    uint32_t m_ActivationState = 0;
    uint32_t m_SupportedMessages = 0;
    ConstantString m_Name;
    GameObjectListNode m_ListNode;
};

namespace Zazav
{
class Component : public EditorExtension
{
    DECLARE_OBJECT_CLASS(Component)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit Component(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : EditorExtension(label, mode)
    {
    }
    // A cached receiver must not outlive its component.
    ~Component() override { InvalidateMessageReceivers(); }

    void AfterLoad(int) override {}
    // A game object that does not list this component gets it back.
    void CheckConsistency() override;
    const char* GetName() const override;
    void SetName(const char* name) override;

    // Slots added by components.
    virtual uint32_t SupportedMessageMask() const { return 0; }
    virtual void SupportedMessagesChanged(uint32_t) {}
    virtual void WillDestroyWithGameObject() {}
    virtual void Deactivate(int) {}
    virtual bool CanBeEnabled() const { return false; }
    virtual bool GetEnabled() const { return true; }
    virtual void SetEnabled(bool flag);

    static void RegisterClass();

    GameObject* GetGameObjectPtr() const { return m_GameObject; }
    GameObject& GetGameObject() const { return *m_GameObject; }
    void SetGameObjectInternal(GameObject* gameObject)
    {
        m_GameObject = gameObject;
        InvalidateMessageReceivers();
    }
    bool IsActiveInHierarchy() const { return m_GameObject != nullptr && m_GameObject->IsActive(); }

    void SendMessageAny(const MessageRecord& message, MessageData& data);
    void SendMessageToSelf(const MessageRecord& message, MessageData& data);
    void MarkDependencies(MarkInstanceIDFunction mark, void* collector) const;

    // The game object ties the component to its place: a copy between live
    // objects (transfer flag 0x4000) leaves it out.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if ((transfer.GetFlags() & 0x4000u) == 0)
            transfer.Transfer(m_GameObject, "m_GameObject", 0x41);
    }

private:
    GameObject* m_GameObject = nullptr;
};
} // namespace Zazav
