/*
 * Answers controller queries by forwarding them to a base controller, and puts its own clip list
 * in place of the base's. The asset, strings, behaviours and threading flag pass straight through,
 * with a neutral result when there is no base. Clip bindings are a cache: built from the base's
 * constant and the effective clips, dropped when a change message arrives, and built again on the
 * next request. Clip lists stay parallel to the base's list, so an entry's position means the same
 * in both.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"

#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/AnimationData/Controller.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

IMPLEMENT_OBJECT_SERIALIZE(AnimatorOverrideController)

namespace
{
// Clears before notifying, so a user that asks for bindings while handling the message gets newly
// built ones. The forwarded message lets a controller stacked on this one drop its own bindings in
// turn.
void OnBaseOrClipChanged(Object* receiver, int, MessageData&)
{
    auto* controller = static_cast<AnimatorOverrideController*>(receiver);
    controller->ClearClipBindings();
    controller->SendToUsers(kOnDidModifyAnimatorController);
}

void InitializeOverrideControllerClass()
{
    MessageHandler& handler = GetMessageHandler();
    // A non-zero class count means the handler already has its class table, so callbacks added now
    // need another resolve to take effect.
    const bool resolved = handler.GetClassCount() != 0;
    const TypeRecord* type = TypeOf<AnimatorOverrideController>();
    handler.RegisterMessageCallback(type, kOnDidModifyAnimatorController, &OnBaseOrClipChanged, nullptr);
    handler.RegisterMessageCallback(type, kOnDidModifyMotion, &OnBaseOrClipChanged, nullptr);
    handler.RegisterMessageCallback(type, kOnDidDeleteMotion, &OnBaseOrClipChanged, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}

// Gives null for id 0, for an id that yields no object, and for an object that is not an
// AnimationClip.
AnimationClip* LiveClip(int32_t id)
{
    Object* object = id != 0 ? PPtr<Object>::Dereference(id) : nullptr;
    return object != nullptr && object->Is<AnimationClip>() ? static_cast<AnimationClip*>(object) : nullptr;
}
} // namespace

AnimatorOverrideController::AnimatorOverrideController(MemLabelIdentifier label, ObjectCreationMode mode)
    : RuntimeAnimatorController(label, mode), m_Allocator(label), m_BaseLink(this)
{
}

// A virtual call in a destructor stops at this class, so a subclass's ClearClipBindings is not
// reached from here.
AnimatorOverrideController::~AnimatorOverrideController()
{
    ClearClipBindings();
}

void AnimatorOverrideController::RegisterClass()
{
    RegisterObjectClass<AnimatorOverrideController, RuntimeAnimatorController>(
        "AnimatorOverrideController", "", 221, false, false, [] { InitializeOverrideControllerClass(); });
}

// The type check guards the cast. The comparison with this keeps a controller that names itself as
// base from forwarding each query to itself without end.
RuntimeAnimatorController* AnimatorOverrideController::GetBaseController() const
{
    Object* object = m_Controller.GetInstanceID() != 0 ? PPtr<Object>::Dereference(m_Controller.GetInstanceID()) : nullptr;
    return object != nullptr && object->Is<RuntimeAnimatorController>() && object != this
               ? static_cast<RuntimeAnimatorController*>(object)
               : nullptr;
}

void AnimatorOverrideController::CleanupOnDestroy()
{
    m_BaseLink.Clear();
    ClearClipBindings();
    RuntimeAnimatorController::CleanupOnDestroy();
}

void AnimatorOverrideController::AfterLoad(int mode)
{
    RuntimeAnimatorController::AfterLoad(mode);
    if (RuntimeAnimatorController* base = GetBaseController())
        base->GetUsers().AddUser(m_BaseLink);
    SendToUsers(kOnDidModifyAnimatorController);
    // A user handling the message above may already have called GetClipBindings, which builds
    // them; the test avoids doing that work twice.
    if (m_ClipBindings == nullptr)
        BuildClipBindings();
}

const void* AnimatorOverrideController::GetAsset(bool create)
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetAsset(create) : nullptr;
}

// Can still return null: without a usable base nothing is built, and the next call tries again.
void* AnimatorOverrideController::GetClipBindings()
{
    if (m_ClipBindings == nullptr)
        BuildClipBindings();
    return m_ClipBindings;
}

// Yields one entry per base clip, in base order with duplicates kept. With base clips 10, 20, 10
// and a pair 20 to 35, the result is 10, 35, 10 if clip 35 is loaded, and 10, 20, 10 if not.
dynamic_array<int32_t> AnimatorOverrideController::GetAnimationClips() const
{
    RuntimeAnimatorController* base = GetBaseController();
    const dynamic_array<int32_t> baseClips = base != nullptr ? base->GetAnimationClips()
                                                            : dynamic_array<int32_t>(kMemDynamicArray);
    m_EffectiveClips.clear();
    m_EffectiveClips.reserve(baseClips.size());
    for (int32_t id : baseClips)
    {
        int32_t result = id;
        for (const AnimationClipOverride& pair : m_Clips)
            if (pair.m_OriginalClip.GetInstanceID() == id)
            {
                // An override that is not loaded plays the original.
                if (LiveClip(pair.m_OverrideClip.GetInstanceID()) != nullptr)
                    result = pair.m_OverrideClip.GetInstanceID();
                // The first pair for an original decides, even when its override is not loaded;
                // later pairs for the same original are ignored.
                break;
            }
        m_EffectiveClips.push_back(result);
    }
    return m_EffectiveClips;
}

// Unlike GetAnimationClips, takes the override id without checking that the clip is loaded. The
// pair 20 to 35 gives 35 either way, and a pair with an empty override gives 0.
dynamic_array<int32_t> AnimatorOverrideController::GetDependencyClips() const
{
    RuntimeAnimatorController* base = GetBaseController();
    const dynamic_array<int32_t> baseClips = base != nullptr ? base->GetAnimationClips()
                                                            : dynamic_array<int32_t>(kMemDynamicArray);
    dynamic_array<int32_t> result(kMemDynamicArray);
    result.reserve(baseClips.size());
    for (int32_t id : baseClips)
    {
        int32_t clip = id;
        for (const AnimationClipOverride& pair : m_Clips)
            if (pair.m_OriginalClip.GetInstanceID() == id)
            {
                clip = pair.m_OverrideClip.GetInstanceID();
                break;
            }
        result.push_back(clip);
    }
    return result;
}

const char* AnimatorOverrideController::StringFromID(uint32_t id) const
{
    RuntimeAnimatorController* base = GetBaseController();
    // Falls back to an empty string, not null, so the result can be read as text without a base.
    return base != nullptr ? base->StringFromID(id) : "";
}

const void* AnimatorOverrideController::GetStateMachineBehaviours() const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetStateMachineBehaviours() : nullptr;
}

const void* AnimatorOverrideController::GetStateMachineBehaviourVectorDescription() const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr ? base->GetStateMachineBehaviourVectorDescription() : nullptr;
}

bool AnimatorOverrideController::GetMultiThreadedStateMachine() const
{
    RuntimeAnimatorController* base = GetBaseController();
    return base != nullptr && base->GetMultiThreadedStateMachine();
}

void AnimatorOverrideController::BuildClipBindings()
{
    // Frees the previous bindings first; this also leaves the pointer null on the early return
    // below, so stale bindings never outlive their base.
    ClearClipBindings();
    RuntimeAnimatorController* base = GetBaseController();
    const auto* constant =
        base != nullptr ? static_cast<const zuzuvoz::ControllerConstant*>(base->GetAsset(true)) : nullptr;
    // Without a usable base the overrides are kept: a later load of the base
    // rebuilds from them, and a save still writes them.
    if (constant == nullptr)
        return;
    RegisterClipDependencies();
    const dynamic_array<int32_t> clips = GetAnimationClips();
    // Uses the loaded-only list, so a missing override binds the original clip.
    m_ClipBindings = CreateClipBindings(*constant, clips.data(), uint32_t(clips.size()), m_Allocator);
}

// Runs from rebuilds, messages, cleanup and the destructor, often with nothing built. Resetting
// the pointer keeps a later call from destroying the same bindings again.
void AnimatorOverrideController::ClearClipBindings()
{
    DestroyClipBindings(m_ClipBindings, m_Allocator);
    m_ClipBindings = nullptr;
}
