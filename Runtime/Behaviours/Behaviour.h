#pragma once

// Behaviour: a component that can be enabled. It takes part in the
// per-frame passes only while enabled and on a game object active in the
// hierarchy; whenever that changes it joins or leaves its managers' lists
// through AddToManager / RemoveFromManager, which concrete classes define.
//
// The update managers keep, per execution order, an `active` and a
// `pendingAdd` circular list. A pass merges the pending nodes, then walks
// each order's active list in place with a cursor: removing the node the
// cursor points at moves the cursor on, so removals take effect at once,
// and additions wait in `pendingAdd` for the next pass. Main thread only.

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Objects/GameObject.h"

class Behaviour;
struct BehaviourListNode;

// An update pass in progress over one active list. `next` is the node it
// calls next; a pass started from inside another one on the same list stops
// at the outer pass's cursor (the outer pass calls those nodes itself).
struct BehaviourListWalk
{
    BehaviourListNode* head = nullptr;
    BehaviourListNode* next = nullptr;
    BehaviourListWalk* outer = nullptr; // the enclosing walk of the same list
    BehaviourListWalk* link = nullptr;  // the walk started before this one
};

namespace behaviour_list_detail
{
// Innermost walk first; null outside update passes.
inline BehaviourListWalk* g_Walks = nullptr;
// Changes on every link and unlink of any list: a pass may walk a list from
// its array copy while this has not moved since the copy was taken.
inline uint64_t g_ListEpoch = 0;
// Moves every cursor that points at `node` to the node after it.
void AdvanceWalksPast(BehaviourListNode* node);
} // namespace behaviour_list_detail

// A behaviour's link in one manager list; unlinked when both pointers are null.
struct BehaviourListNode
{
    BehaviourListNode* prev = nullptr;
    BehaviourListNode* next = nullptr;
    Behaviour* owner = nullptr;

    explicit BehaviourListNode(Behaviour* b = nullptr) : owner(b) {}
    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        if (behaviour_list_detail::g_Walks != nullptr)
            behaviour_list_detail::AdvanceWalksPast(this);
        ++behaviour_list_detail::g_ListEpoch;
        prev->next = next;
        next->prev = prev;
        prev = nullptr;
        next = nullptr;
    }
    void InsertBefore(BehaviourListNode* where)
    {
        ++behaviour_list_detail::g_ListEpoch;
        prev = where->prev;
        next = where;
        where->prev->next = this;
        where->prev = this;
    }
};

class Behaviour : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(Behaviour)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit Behaviour(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Zazav::Component(label, mode)
    {
    }

    void AfterLoad(int mode) override;
    void Deactivate(int mode) override;
    bool CanBeEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool flag) override;

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}

    void UpdateEnabledState(bool activeInHierarchy);
    bool IsAddedToManager() const { return m_AddedToManager != 0; }

    static void RegisterClass();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Zazav::Component::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
        transfer.Align();
    }

private:
    uint8_t m_Enabled = 1;
    uint8_t m_AddedToManager = 0;
};

typedef void (Behaviour::*BehaviourSlot)();

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;
    virtual ~BaseBehaviourManager();
    virtual void Update() = 0;

    void AddToList(BehaviourListNode& node, int32_t executionOrder);
    static void RemoveFromList(BehaviourListNode& node) { node.Unlink(); }
    void MergePendingLists();
    void RunUpdatePass(BehaviourSlot slot);
    // Registered nodes (active and pending), for tests and tools.
    size_t CountRegistered() const;

private:
    template <class Call>
    void Walk(Call call);

    struct Heads
    {
        BehaviourListNode* active = nullptr;
        BehaviourListNode* pendingAdd = nullptr;
        // The active list's nodes and their behaviours in order, as of
        // list epoch `orderEpoch`.
        std::vector<std::pair<BehaviourListNode*, Behaviour*>> order;
        uint64_t orderEpoch = ~uint64_t(0);
    };
    std::map<int32_t, Heads> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { RunUpdatePass(&Behaviour::Update); }
};
class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { RunUpdatePass(&Behaviour::FixedUpdate); }
};
class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override { RunUpdatePass(&Behaviour::LateUpdate); }
};
class UpdateManager : public BaseBehaviourManager
{
public:
    void Update() override { RunUpdatePass(&Behaviour::Update); }
};

// Null outside the Behaviour class's lifetime.
BehaviourManager* GetBehaviourManager();
FixedBehaviourManager* GetFixedBehaviourManager();
LateBehaviourManager* GetLateBehaviourManager();
UpdateManager* GetUpdateManager();

// The player loop's behaviour steps, for its PlayerFrameServices entries
// behaviourUpdate, fixedBehaviourUpdate and lateBehaviourUpdate.
void RunBehaviourUpdatePass();
void RunFixedBehaviourUpdatePass();
void RunLateBehaviourUpdatePass();
