#pragma once

// AnimatorController (persistent type id 91): the state-machine blob in the
// controller's own arena, the text of its name ids, the clips its motions
// use and which state-machine behaviours belong to which state. Here: the
// serialized form, so that scenes and bundles holding controllers load and
// save; the run-time side joins it later.

#include <cstdint>
#include <map>
#include <new>
#include <utility>
#include <vector>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationData/Controller.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/SerializeTraitsMap.h"
#include "Runtime/Strings/CoreString.h"

// A reference to a script component: this module sits below the scripting
// one, so the reference is kept by instance id under its stored type name.
struct MonoBehaviourReference
{
    int32_t instanceID = 0;
};

template <>
struct SerializeTraits<MonoBehaviourReference>
{
    static constexpr SerializeKind kKind = kSerializeReference;
    static const char* GetTypeString() { return "PPtr<MonoBehaviour>"; }
    static int32_t GetInstanceID(const MonoBehaviourReference& p) { return p.instanceID; }
    template <class TF> static void SetInstanceID(MonoBehaviourReference& p, int32_t id, TF&) { p.instanceID = id; }
};

struct StateKey
{
    uint32_t m_StateID = 0;
    int32_t m_LayerIndex = -1;
    static const char* GetTypeString() { return "StateKey"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(m_StateID, "m_StateID");
        t.Transfer(m_LayerIndex, "m_LayerIndex");
    }
    bool operator<(const StateKey& o) const
    {
        return m_StateID != o.m_StateID ? m_StateID < o.m_StateID : m_LayerIndex < o.m_LayerIndex;
    }
};

struct StateRange
{
    uint32_t m_StartIndex = 0;
    uint32_t m_Count = 0;
    static const char* GetTypeString() { return "StateRange"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(m_StartIndex, "m_StartIndex");
        t.Transfer(m_Count, "m_Count");
    }
};

// Sorted by key when built; reading keeps the stored order.
struct StateRangeList : std::vector<std::pair<StateKey, StateRange>>
{
};

template <>
struct SerializeTraits<StateRangeList>
{
    static constexpr SerializeKind kKind = kSerializeMap;
    typedef SerializePair<StateKey, StateRange> value_type;
    static const char* GetTypeString() { return "map"; }
    static void Clear(StateRangeList& c) { c.clear(); }
    static void Insert(StateRangeList& c, value_type& entry) { c.emplace_back(entry.first, entry.second); }
};

struct StateMachineBehaviourVectorDescription
{
    StateRangeList m_StateMachineBehaviourRanges;
    dynamic_array<uint32_t> m_StateMachineBehaviourIndices{kMemDynamicArray};
    static const char* GetTypeString() { return "StateMachineBehaviourVectorDescription"; }
    template <class TF> void Transfer(TF& t)
    {
        t.Transfer(m_StateMachineBehaviourRanges, "m_StateMachineBehaviourRanges");
        t.Transfer(m_StateMachineBehaviourIndices, "m_StateMachineBehaviourIndices");
    }
    // The behaviour positions of a state; none when its key is absent
    // (binary search: unsorted stored ranges make lookups miss).
    std::pair<const uint32_t*, uint32_t> Find(const StateKey& key) const;
    void Clear();
};

struct ClipBindings;

class AnimatorController : public RuntimeAnimatorController
{
    DECLARE_OBJECT_CLASS(AnimatorController)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit AnimatorController(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AnimatorController() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    // Builds the clip bindings once, when there is a blob.
    void AfterLoad(int mode) override;
    const void* GetAsset(bool) override { return m_Controller; }
    void* GetClipBindings() override { return m_ClipBindings; }
    dynamic_array<int32_t> GetDependencyClips() const override { return GetAnimationClips(); }
    dynamic_array<int32_t> GetAnimationClips() const override;
    const void* GetStateMachineBehaviours() const override { return &m_StateMachineBehaviours; }
    const char* StringFromID(uint32_t id) const override;
    bool GetMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    const void* GetStateMachineBehaviourVectorDescription() const override { return &m_Description; }

    zuzuvoz::ControllerConstant* GetController() const { return m_Controller; }
    // A blob built in GetAllocator()'s arena (writers); clip bindings follow at AfterLoad.
    void SetController(zuzuvoz::ControllerConstant* controller) { m_Controller = controller; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    void SetControllerSize(uint32_t size) { m_ControllerSize = size; }
    std::map<uint32_t, CoreString>& GetTOS() { return m_TOS; }
    dynamic_array<PPtr<AnimationClip>>& GetClips() { return m_AnimationClips; }
    StateMachineBehaviourVectorDescription& GetDescription() { return m_Description; }
    dynamic_array<MonoBehaviourReference>& GetBehaviours() { return m_StateMachineBehaviours; }
    zuzuvoz::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    // Drops the blob, the texts and the lists (cleanup); the size stays.
    void ReleaseData();

    bool m_MultiThreadedStateMachine = true;

private:
    zuzuvoz::ControllerConstant* EnsureController(uint64_t remainingBytes);
    void DropController();

    zuzuvoz::memory::ChainedAllocator m_Allocator{zuzuvoz::memory::ChainedAllocator::kDefaultBlockSize};
    zuzuvoz::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    ClipBindings* m_ClipBindings = nullptr; // in the arena
    std::map<uint32_t, CoreString> m_TOS;
    dynamic_array<PPtr<AnimationClip>> m_AnimationClips{kMemDynamicArray};
    StateMachineBehaviourVectorDescription m_Description;
    dynamic_array<MonoBehaviourReference> m_StateMachineBehaviours{kMemDynamicArray};
};

template <class TransferFunction> void AnimatorController::Transfer(TransferFunction& transfer)
{
    RuntimeAnimatorController::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Align();
    void* previous = transfer.GetUserData();
    zuzuvoz::SetTransferAllocator(transfer, &m_Allocator);
    transfer.Transfer(m_ControllerSize, "m_ControllerSize");
    if constexpr (!zuzuvoz::kIsRemapTransfer<TransferFunction>) // no references in the blob
    {
        if constexpr (zuzuvoz::kIsTypeTreeTransfer<TransferFunction>)
        {
            zuzuvoz::ControllerConstant local;
            zuzuvoz::TransferBlockField(transfer, local, "m_Controller");
        }
        else
        {
            uint64_t remaining = uint64_t(m_ControllerSize);
            if constexpr (zuzuvoz::kIsStreamReadTransfer<TransferFunction>)
                remaining = transfer.GetCachedReader().RemainingBytes();
            else if constexpr (zuzuvoz::kIsConvertingTransfer<TransferFunction>)
            {
                const uint64_t at = transfer.GetCurrentPosition(), limit = transfer.GetCachedReader().GetMaxPosition();
                remaining = at < limit ? limit - at : 0;
            }
            if (zuzuvoz::ControllerConstant* root = EnsureController(remaining))
                zuzuvoz::TransferBlockField(transfer, *root, "m_Controller");
            else
                zuzuvoz::RefuseStoredData(transfer);
            // Refused data (a count the bytes left cannot hold) leave no blob.
            if (zuzuvoz::StoredDataRefused(transfer))
                DropController();
        }
    }
    // The first of two equal ids stays.
    std::multimap<uint32_t, CoreString> stored;
    if (!transfer.IsReading())
        for (const auto& entry : m_TOS)
            stored.emplace(entry.first, entry.second);
    transfer.Transfer(stored, "m_TOS");
    if (transfer.IsReading())
    {
        m_TOS.clear();
        for (auto& entry : stored)
            m_TOS.emplace(entry.first, std::move(entry.second));
    }
    transfer.Transfer(m_AnimationClips, "m_AnimationClips");
    transfer.Transfer(m_Description, "m_StateMachineBehaviourVectorDescription");
    transfer.Transfer(m_StateMachineBehaviours, "m_StateMachineBehaviours");
    transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine", 1);
    transfer.Align();
    transfer.SetUserData(previous);
}
