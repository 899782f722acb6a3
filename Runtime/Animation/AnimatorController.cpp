/*
 * Keeps the state-machine blob in the controller's own arena and answers lookups on the data
 * loaded with it. Transfer obtains the blob's root from EnsureController, or discards it through
 * DropController when the stored data is refused. AfterLoad then builds the clip bindings in the
 * same arena, so blob and bindings live and die together. When a clip is modified or deleted, a
 * message callback passes the news on to the controller's users.
 */
#include "Runtime/Animation/AnimatorController.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(AnimatorController)

std::pair<const uint32_t*, uint32_t> StateMachineBehaviourVectorDescription::Find(const StateKey& key) const
{
    auto it = std::lower_bound(m_StateMachineBehaviourRanges.begin(), m_StateMachineBehaviourRanges.end(), key,
                               [](const std::pair<StateKey, StateRange>& e, const StateKey& k) { return e.first < k; });
    // Equality is tested as neither key being less. Keys order by state id, then layer: with (5,
    // 0) and (5, 2) stored, a search for (5, 1) stops at (5, 2) and finds nothing.
    if (it == m_StateMachineBehaviourRanges.end() || key < it->first || it->first < key)
        return {nullptr, 0};
    // The end is summed in 64 bits because start 4294967295 with count 2 would wrap to 1 in 32
    // bits and pass the check.
    const StateRange& range = it->second;
    // A range beyond the index list names nothing.
    if (uint64_t(range.m_StartIndex) + range.m_Count > m_StateMachineBehaviourIndices.size())
        return {nullptr, 0};
    return {m_StateMachineBehaviourIndices.data() + range.m_StartIndex, range.m_Count};
}

void StateMachineBehaviourVectorDescription::Clear()
{
    // Swapping with an empty temporary gives up the storage too, which clear() would keep.
    StateRangeList().swap(m_StateMachineBehaviourRanges);
    m_StateMachineBehaviourIndices = dynamic_array<uint32_t>(kMemDynamicArray);
}

AnimatorController::AnimatorController(MemLabelIdentifier label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode)
{
}

// The blob goes with the arena's blocks.
AnimatorController::~AnimatorController() = default;

namespace
{
// A clip it uses changed: its Animators rebuild their bindings.
void OnClipChanged(Object* receiver, int, MessageData&)
{
    static_cast<AnimatorController*>(receiver)->SendToUsers(kOnDidModifyAnimatorController);
}

void InitializeAnimatorControllerClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before registering: callbacks added once the handler has classes need another resolve
    // to take effect.
    const bool resolved = handler.GetClassCount() != 0;
    handler.RegisterMessageCallback(TypeOf<AnimatorController>(), kOnDidModifyMotion, &OnClipChanged, nullptr);
    handler.RegisterMessageCallback(TypeOf<AnimatorController>(), kOnDidDeleteMotion, &OnClipChanged, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void AnimatorController::RegisterClass()
{
    RegisterObjectClass<AnimatorController, RuntimeAnimatorController>("AnimatorController", "", 91, false, false,
                                                                       [] { InitializeAnimatorControllerClass(); });
}

void AnimatorController::AfterLoad(int mode)
{
    RuntimeAnimatorController::AfterLoad(mode);
    // A repeated call keeps the existing bindings, and without a blob no clip dependencies are
    // registered either.
    if (m_ClipBindings != nullptr || m_Controller == nullptr)
        return;
    RegisterClipDependencies();
    const dynamic_array<int32_t> clips = GetAnimationClips();
    m_ClipBindings = CreateClipBindings(*m_Controller, clips.data(), uint32_t(clips.size()), m_Allocator);
}

// Writing comes through here as well as reading, so a controller without a blob gains an empty
// root. Null means the arena gave no memory.
zuzuvoz::ControllerConstant* AnimatorController::EnsureController(uint64_t remainingBytes)
{
    if (m_Controller != nullptr)
        return m_Controller;
    // The stored size only sizes the arena: one the data left could never
    // fill is not reserved.
    const uint64_t bound = remainingBytes * 4 + sizeof(zuzuvoz::ControllerConstant) + 4096;
    // With 1000 bytes left the bound is 8096 plus the root's size: a stored size of 5000 is
    // reserved, one of a billion is not. The root is allocated either way.
    if (m_ControllerSize != 0 && uint64_t(m_ControllerSize) <= bound)
        m_Allocator.Reserve(m_ControllerSize);
    void* memory = m_Allocator.Allocate(sizeof(zuzuvoz::ControllerConstant), 8);
    if (memory != nullptr)
    {
        std::memset(memory, 0, sizeof(zuzuvoz::ControllerConstant));
        m_Controller = new (memory) zuzuvoz::ControllerConstant();
    }
    return m_Controller;
}

void AnimatorController::DropController()
{
    // Both pointers lead into the arena and would dangle after the release. The names and clip
    // list stay, as Transfer still goes on to them.
    m_Controller = nullptr;
    m_ClipBindings = nullptr;
    m_Allocator.Release();
}

dynamic_array<int32_t> AnimatorController::GetAnimationClips() const
{
    dynamic_array<int32_t> clips(kMemDynamicArray);
    clips.reserve(m_AnimationClips.size());
    // One id per entry in stored order, repeats included, so positions match m_AnimationClips.
    for (const PPtr<AnimationClip>& clip : m_AnimationClips)
        clips.push_back(clip.GetInstanceID());
    return clips;
}

const char* AnimatorController::StringFromID(uint32_t id) const
{
    auto it = m_TOS.find(id);
    // An unknown id gives an empty text, not null. A found text belongs to the map and lasts only
    // until its entry is removed.
    return it != m_TOS.end() ? it->second.c_str() : "";
}

void AnimatorController::ReleaseData()
{
    m_Controller = nullptr;
    m_ClipBindings = nullptr; // its memory goes with the arena
    m_TOS.clear();
    m_Allocator.Release();
    m_AnimationClips = dynamic_array<PPtr<AnimationClip>>(kMemDynamicArray);
    m_StateMachineBehaviours = dynamic_array<MonoBehaviourReference>(kMemDynamicArray);
    m_Description.Clear();
    m_MultiThreadedStateMachine = true;
}

void AnimatorController::CleanupOnDestroy()
{
    ReleaseData();
    RuntimeAnimatorController::CleanupOnDestroy();
}
