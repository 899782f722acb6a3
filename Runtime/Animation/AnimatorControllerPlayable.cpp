#include "Runtime/Animation/AnimatorControllerPlayable.h"

#include <cstring>
#include <new>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/ClipBindingSets.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationData/StateMachine.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"

namespace zz = zuzuvoz;

namespace
{
::Playable* Native(zz::Playable* p) { return reinterpret_cast<::Playable*>(p); }
zz::Playable* Opaque(::Playable* p) { return reinterpret_cast<zz::Playable*>(p); }

AnimationClipPlayable* AsClipNode(zz::Playable* p)
{
    return p != nullptr ? dynamic_cast<AnimationClipPlayable*>(Native(p)) : nullptr;
}

void ClearInputsChanged(::Playable* node)
{
    if (node != nullptr && node->GetKind() == kPlayableKindAnimation)
        static_cast<AnimationPlayable*>(node)->m_InputsChanged = false;
}

const uint8_t kInternalNodeAccess = kPlayableInputsLocked | kPlayableWeightsLocked | kPlayableDestroyLocked;
} // namespace

AnimatorControllerPlayable::AnimatorControllerPlayable()
{
    SetAccessFlags(kPlayableInputsLocked | kPlayableWeightsLocked);
    m_Sender.sender = this;
}

AnimatorControllerPlayable::~AnimatorControllerPlayable()
{
    ReleaseRuntimeMemory();
}

PlayableScriptClass AnimatorControllerPlayable::GetScriptClass() const
{
    return GetAnimationPlayableScriptClass(kAnimatorControllerPlayableClass);
}

void AnimatorControllerPlayable::ConnectInternal(::Playable* source, ::Playable* target, int sourceOutput,
                                                 int targetInput)
{
    ::Playable::Connect(source, target, sourceOutput, targetInput);
    ClearInputsChanged(source);
    ClearInputsChanged(target);
}

void AnimatorControllerPlayable::DisconnectInternal(::Playable* node, int input)
{
    ::Playable::Disconnect(node, input);
    ClearInputsChanged(node);
}

void AnimatorControllerPlayable::SetController(RuntimeAnimatorController* controller)
{
    if (controller == m_Controller)
        return;
    m_Controller = controller;
    BindController();
    m_CanRunInJob = controller != nullptr && controller->GetMultiThreadedStateMachine();
}

const ClipBindings* AnimatorControllerPlayable::ControllerClipBindings() const
{
    return m_Controller != nullptr ? static_cast<const ClipBindings*>(m_Controller->GetClipBindings()) : nullptr;
}

void AnimatorControllerPlayable::ReleaseRuntimeMemory()
{
    m_PendingMessages.clear();
    zz::DestroyControllerInput(m_Memory.layerData, m_NodeAllocator);
    if (m_Memory.compactedSize != 0)
        m_NodeAllocator.Deallocate(m_Memory.controllerMemory);
    else
        zz::DestroyControllerMemory(m_Memory.controllerMemory, m_NodeAllocator);
    zz::DestroyControllerWorkspace(m_Memory.workspace, m_NodeAllocator);
    m_Memory = Memory();
    for (uint32_t i = 0; i < m_MotionSetMixerCount; ++i)
        m_NodeAllocator.Deallocate(m_MotionSetMixers[i].mixers);
    m_NodeAllocator.Deallocate(m_MotionSetMixers);
    m_MotionSetMixers = nullptr;
    m_MotionSetMixerCount = 0;
}

void AnimatorControllerPlayable::DestroyInternalTree()
{
    for (int i = ::Playable::GetInputCount() - 1; i >= 0; --i)
    {
        ::Playable* node = ::Playable::GetInput(i);
        if (node == nullptr)
            continue;
        DisconnectInternal(this, i);
        if (node->GetKind() == kPlayableKindAnimation)
        {
            AnimationPlayable* top = static_cast<AnimationPlayable*>(node);
            ReleaseMemoryTree(top);
            top->DestroyTree(m_NodeAllocator);
        }
    }
}

template <class T> T* AnimatorControllerPlayable::MakeNode()
{
    void* p = m_NodeAllocator.Allocate(sizeof(T), alignof(T));
    T* node = new (p) T();
    node->SetAccessFlags(node->GetAccessFlags() | kInternalNodeAccess);
    return node;
}

void AnimatorControllerPlayable::BuildInternalTree()
{
    const zz::ControllerConstant* c = m_Memory.constant;
    if (c == nullptr)
        return;
    AnimationLayerMixerPlayable* layers = MakeNode<AnimationLayerMixerPlayable>();
    layers->m_PerLayerBuffers = true;
    if (::Playable::GetInputCount() == 0)
        ::Playable::SetInput(nullptr, -1);
    ConnectInternal(layers, this, 0, 0);

    m_MotionSetMixerCount = c->m_StateMachineCount;
    m_MotionSetMixers = zz::memory::ZeroedArray<MotionSetMixers>(m_MotionSetMixerCount, m_NodeAllocator);
    if (m_MotionSetMixers == nullptr)
        m_MotionSetMixerCount = 0;
    for (uint32_t s = 0; s < m_MotionSetMixerCount; ++s)
    {
        const zz::StateMachineConstant* sm = c->m_StateMachineArray[s].Get();
        const uint32_t sets = sm != nullptr ? sm->m_MotionSetCount : 0;
        m_MotionSetMixers[s].mixers = zz::memory::ZeroedArray<::Playable*>(sets, m_NodeAllocator);
        m_MotionSetMixers[s].count = m_MotionSetMixers[s].mixers != nullptr ? sets : 0;
    }
    for (uint32_t l = 0; l < c->m_LayerCount; ++l)
    {
        const zz::LayerConstant* layer = c->m_LayerArray[l].Get();
        AnimationMixerPlayable* m = MakeNode<AnimationMixerPlayable>();
        layers->SetInput(nullptr, -1);
        ConnectInternal(m, layers, 0, int(l));
        layers->SetInputWeight(int(l), l == 0 ? 1.0f : 0.0f);
        const zz::StateMachineConstant* sm =
            layer != nullptr && layer->m_StateMachineIndex < c->m_StateMachineCount
                ? c->m_StateMachineArray[layer->m_StateMachineIndex].Get()
                : nullptr;
        const uint32_t states = sm != nullptr ? sm->m_StateConstantCount : 0;
        for (int side = 0; side < 2; ++side)
        {
            AnimationMixerPlayable* sideMixer = MakeNode<AnimationMixerPlayable>();
            m->SetInput(nullptr, -1);
            ConnectInternal(sideMixer, m, 0, side);
            m->SetInputWeight(side, side == 0 ? 1.0f : 0.0f);
            for (uint32_t k = 0; k <= states; ++k)
            {
                AnimationPlayable* leaf = k < states ? static_cast<AnimationPlayable*>(MakeNode<AnimationClipPlayable>())
                                                     : MakeNode<AnimationPosePlayable>();
                if (k < states)
                    leaf->Playable::SetPlayState(0);
                sideMixer->SetInput(nullptr, -1);
                ConnectInternal(leaf, sideMixer, 0, int(k));
                sideMixer->SetInputWeight(int(k), 0.0f);
            }
        }
        AnimationPosePlayable* pose = MakeNode<AnimationPosePlayable>();
        m->SetInput(nullptr, -1);
        ConnectInternal(pose, m, 0, 2);
        m->SetInputWeight(2, 0.0f);
        if (layer != nullptr && layer->m_StateMachineIndex < m_MotionSetMixerCount &&
            layer->m_StateMachineMotionSetIndex < m_MotionSetMixers[layer->m_StateMachineIndex].count)
            m_MotionSetMixers[layer->m_StateMachineIndex].mixers[layer->m_StateMachineMotionSetIndex] = m;
    }
    // Wire the state machines' outputs to the mixers and this graph.
    zz::ControllerWorkspace* w = m_Memory.workspace;
    for (uint32_t s = 0; w != nullptr && s < w->m_StateMachineCount && s < m_MotionSetMixerCount; ++s)
    {
        if (zz::StateMachineOutput* out = w->m_StateMachineOutput[s])
        {
            out->m_MotionSetPlayables = reinterpret_cast<zz::Playable**>(m_MotionSetMixers[s].mixers);
            out->m_Graph = this;
        }
        if (zz::StateMachineWorkspace* smw = w->m_StateMachineWorkspace[s])
        {
            smw->m_Values = m_Memory.constant->m_Values.Get();
            smw->m_TriggerResetFlags = w->m_TriggerResetFlags;
        }
    }
}

void AnimatorControllerPlayable::BindController()
{
    ReleaseRuntimeMemory();
    if (m_Controller != nullptr)
    {
        const zz::ControllerConstant* c = static_cast<const zz::ControllerConstant*>(m_Controller->GetAsset(true));
        if (c != nullptr)
        {
            m_Memory.constant = c;
            m_Memory.layerData = zz::CreateControllerInput(*c, m_NodeAllocator);
            m_Memory.controllerMemory = zz::CreateControllerMemory(*c, m_NodeAllocator);
            m_Memory.workspace = zz::CreateControllerWorkspace(*c, m_NodeAllocator);
            m_Memory.compactedSize = 0;
        }
        else
            LogWarningObjectF(m_Controller->GetInstanceID(),
                              "The Animator Controller (%s) you have used is not valid. Animations will not play",
                              m_Controller->GetName());
    }
    DestroyInternalTree();
    BuildInternalTree();
}

AnimationLayerMixerPlayable* AnimatorControllerPlayable::GetLayerMixer() const
{
    if (::Playable::GetInputCount() == 0)
        return nullptr;
    return dynamic_cast<AnimationLayerMixerPlayable*>(::Playable::GetInput(0));
}

void AnimatorControllerPlayable::CompactMemory()
{
    if (m_Memory.controllerMemory == nullptr || m_Memory.compactedSize != 0)
        return;
    dynamic_array<uint8_t> image(kMemTempAlloc);
    zz::BlobWrite(*m_Memory.controllerMemory, image);
    void* block = m_NodeAllocator.Allocate(image.size(), 16);
    if (block == nullptr)
        return;
    std::memcpy(block, image.data(), image.size());
    zz::DestroyControllerMemory(m_Memory.controllerMemory, m_NodeAllocator);
    m_Memory.controllerMemory = static_cast<zz::ControllerMemory*>(block);
    m_Memory.compactedSize = image.size();
}

void AnimatorControllerPlayable::RestoreMemory(const zz::ControllerMemory& saved)
{
    dynamic_array<uint8_t> image(kMemTempAlloc);
    zz::BlobWrite(saved, image);
    const uint64_t size = (uint64_t(image.size()) + 15) & ~uint64_t(15);
    if (m_Memory.controllerMemory == nullptr || m_Memory.compactedSize == 0 || size > m_Memory.compactedSize)
    {
        void* block = m_NodeAllocator.Allocate(size_t(size), 16);
        if (block == nullptr)
            return;
        if (m_Memory.compactedSize != 0)
            m_NodeAllocator.Deallocate(m_Memory.controllerMemory);
        else
            zz::DestroyControllerMemory(m_Memory.controllerMemory, m_NodeAllocator);
        m_Memory.controllerMemory = static_cast<zz::ControllerMemory*>(block);
        m_Memory.compactedSize = size;
    }
    std::memcpy(m_Memory.controllerMemory, image.data(), image.size());
    m_Memory.controllerMemory->m_InPlayback = true;
}

// --- parameters -------------------------------------------------------------

int32_t AnimatorControllerPlayable::ParameterIndex(uint32_t id) const
{
    return m_Memory.constant != nullptr ? zz::FindValueIndex(m_Memory.constant->m_Values.Get(), id) : -1;
}

bool AnimatorControllerPlayable::DrivenByCurve(int32_t index) const
{
    const ClipBindings* bindings = ControllerClipBindings();
    const zz::ClipBindingSet* set = bindings != nullptr ? bindings->clipBindingRecord : nullptr;
    return set != nullptr && index >= 0 && uint32_t(index) < set->controllerValueCount && set->valueMap[index] >= 0;
}

namespace
{
template <class Fn> int32_t Access(const zz::ControllerMemory* memory, const zz::ControllerConstant* constant,
                                   int32_t index, Fn fn)
{
    if (memory == nullptr || constant == nullptr)
        return kParameterNotValid;
    if (index < 0)
        return kParameterUnknown;
    const zz::ValueConstant& v = constant->m_Values->m_ValueArray[index];
    return fn(v, *memory->m_Values);
}
} // namespace

int32_t AnimatorControllerPlayable::GetFloat(uint32_t id, float& value) const
{
    value = 0;
    return Access(m_Memory.controllerMemory, m_Memory.constant, ParameterIndex(id),
                  [&](const zz::ValueConstant& v, zz::ValueArray& a) {
                      if (v.m_Type != zz::kFloatType || v.m_Index >= a.m_FloatCount)
                          return int32_t(kParameterTypeMismatch);
                      value = a.m_FloatValues[v.m_Index];
                      return int32_t(kParameterDone);
                  });
}

int32_t AnimatorControllerPlayable::SetFloat(uint32_t id, float value)
{
    const int32_t index = ParameterIndex(id);
    return Access(m_Memory.controllerMemory, m_Memory.constant, index,
                  [&](const zz::ValueConstant& v, zz::ValueArray& a) {
                      if (DrivenByCurve(index))
                          return int32_t(kParameterDrivenByCurve);
                      if (v.m_Type != zz::kFloatType || v.m_Index >= a.m_FloatCount)
                          return int32_t(kParameterTypeMismatch);
                      a.m_FloatValues[v.m_Index] = value;
                      return int32_t(kParameterDone);
                  });
}

int32_t AnimatorControllerPlayable::GetInteger(uint32_t id, int32_t& value) const
{
    value = 0;
    return Access(m_Memory.controllerMemory, m_Memory.constant, ParameterIndex(id),
                  [&](const zz::ValueConstant& v, zz::ValueArray& a) {
                      if (v.m_Type != zz::kInt32Type || v.m_Index >= a.m_IntCount)
                          return int32_t(kParameterTypeMismatch);
                      value = a.m_IntValues[v.m_Index];
                      return int32_t(kParameterDone);
                  });
}

int32_t AnimatorControllerPlayable::SetInteger(uint32_t id, int32_t value)
{
    const int32_t index = ParameterIndex(id);
    return Access(m_Memory.controllerMemory, m_Memory.constant, index,
                  [&](const zz::ValueConstant& v, zz::ValueArray& a) {
                      if (DrivenByCurve(index))
                          return int32_t(kParameterDrivenByCurve);
                      if (v.m_Type != zz::kInt32Type || v.m_Index >= a.m_IntCount)
                          return int32_t(kParameterTypeMismatch);
                      a.m_IntValues[v.m_Index] = value;
                      return int32_t(kParameterDone);
                  });
}

int32_t AnimatorControllerPlayable::GetBool(uint32_t id, bool& value) const
{
    value = false;
    return Access(m_Memory.controllerMemory, m_Memory.constant, ParameterIndex(id),
                  [&](const zz::ValueConstant& v, zz::ValueArray& a) {
                      if ((v.m_Type != zz::kBoolType && v.m_Type != zz::kTriggerType) || v.m_Index >= a.m_BoolCount)
                          return int32_t(kParameterTypeMismatch);
                      value = a.m_BoolValues[v.m_Index];
                      return int32_t(kParameterDone);
                  });
}

int32_t AnimatorControllerPlayable::SetBool(uint32_t id, bool value)
{
    const int32_t index = ParameterIndex(id);
    return Access(m_Memory.controllerMemory, m_Memory.constant, index,
                  [&](const zz::ValueConstant& v, zz::ValueArray& a) {
                      if (DrivenByCurve(index))
                          return int32_t(kParameterDrivenByCurve);
                      if ((v.m_Type != zz::kBoolType && v.m_Type != zz::kTriggerType) || v.m_Index >= a.m_BoolCount)
                          return int32_t(kParameterTypeMismatch);
                      a.m_BoolValues[v.m_Index] = value;
                      return int32_t(kParameterDone);
                  });
}

// --- layers and states -------------------------------------------------------

int32_t AnimatorControllerPlayable::GetLayerCount() const
{
    return m_Memory.controllerMemory != nullptr && m_Memory.constant != nullptr ? int32_t(m_Memory.constant->m_LayerCount)
                                                                                : 0;
}

bool AnimatorControllerPlayable::CheckLayerIndex(int32_t index) const
{
    if (m_Memory.controllerMemory == nullptr)
        return false;
    if (index >= 0 && index < GetLayerCount())
        return true;
    LogWarningObjectF(m_Controller != nullptr ? m_Controller->GetInstanceID() : 0, "Invalid Layer Index '%d'", index);
    return false;
}

float AnimatorControllerPlayable::GetLayerWeight(int32_t layer) const
{
    if (!CheckLayerIndex(layer))
        return 0;
    return m_Memory.controllerMemory->m_LayerWeights[layer];
}

void AnimatorControllerPlayable::SetLayerWeight(int32_t layer, float weight)
{
    if (CheckLayerIndex(layer))
        m_Memory.controllerMemory->m_LayerWeights[layer] = weight;
}

bool AnimatorControllerPlayable::GetStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& out) const
{
    return FillStateInfo(layer, which, -1, out);
}

bool AnimatorControllerPlayable::GetStateInfoOfState(int32_t layer, uint32_t stateIndex, AnimatorStateInfo& out) const
{
    return FillStateInfo(layer, 2, int64_t(stateIndex), out);
}

// `index` -1 takes the state `which` names; else that state, its entries
// chosen by whether it is the current or the next one.
bool AnimatorControllerPlayable::FillStateInfo(int32_t layer, int32_t which, int64_t forced,
                                               AnimatorStateInfo& out) const
{
    out = AnimatorStateInfo{};
    if (!CheckLayerIndex(layer))
        return false;
    const zz::LayerConstant* lc = m_Memory.constant->m_LayerArray[layer].Get();
    const zz::StateMachineConstant* sm = lc != nullptr && lc->m_StateMachineIndex < m_Memory.constant->m_StateMachineCount
                                             ? m_Memory.constant->m_StateMachineArray[lc->m_StateMachineIndex].Get()
                                             : nullptr;
    const zz::StateMachineMemory* mem =
        sm != nullptr ? m_Memory.controllerMemory->m_StateMachineMemory[lc->m_StateMachineIndex].Get() : nullptr;
    if (mem == nullptr)
        return false;
    uint32_t index = 0;
    if (forced >= 0)
    {
        index = uint32_t(forced);
        which = index == mem->m_CurrentStateIndex ? 0 : (mem->m_InTransition && index == mem->m_NextStateIndex ? 1 : 2);
    }
    else if (which == 0)
        index = mem->m_CurrentStateIndex;
    else if (which == 1)
    {
        if (!mem->m_InTransition)
            return false;
        index = mem->m_NextStateIndex;
    }
    else
        index = mem->m_ExitStateIndex;
    if (index >= sm->m_StateConstantCount)
        return false;
    const zz::StateConstant& s = *sm->m_StateConstantArray[index];
    out.nameHash = int32_t(s.m_NameID);
    out.pathHash = int32_t(s.m_PathID);
    out.fullPathHash = int32_t(s.m_FullPathID);
    out.speed = s.m_Speed;
    out.tagHash = int32_t(s.m_TagID);
    out.loop = s.m_Loop ? 1 : 0;
    if (which == 0)
    {
        out.normalizedTime = mem->m_CurrentStatePreviousTime;
        out.length = mem->m_CurrentStateDuration;
        out.speedMultiplier = mem->m_CurrentStateSpeedModifier;
    }
    else if (which == 1)
    {
        out.normalizedTime = mem->m_NextStatePreviousTime;
        out.length = mem->m_NextStateDuration;
        out.speedMultiplier = mem->m_NextStateSpeedModifier;
    }
    else
    {
        out.normalizedTime = 1.0f;
        out.length = mem->m_ExitStateDuration;
        out.speedMultiplier = mem->m_ExitStateSpeedModifier;
    }
    return true;
}

namespace
{
constexpr uint32_t kNoState = 0xFFFFFFFFu;
constexpr uint32_t kWhileActive = kOnStateUpdate | kOnStateMove | kOnStateIK;
} // namespace

void AnimatorControllerPlayable::UpdatePendingMessages(uint32_t s, uint32_t beforeCurrent, uint32_t beforeNext,
                                                       const zz::StateMachineMemory& after)
{
    if (s >= m_PendingMessages.size())
        return;
    PendingStateMessages& p = m_PendingMessages[s];
    const bool started = p.started;
    auto wasActive = [&](uint32_t index) { return started && (index == beforeCurrent || index == beforeNext); };
    const uint32_t primary = after.m_InTransition ? after.m_NextStateIndex : after.m_CurrentStateIndex;
    // An enter not yet delivered stays due while its state does.
    const uint32_t undelivered = p.state[0] == primary ? (p.bits[0] & kOnStateEnter) : 0u;
    p.state[0] = primary;
    p.bits[0] = kWhileActive | undelivered | (wasActive(primary) ? 0u : uint32_t(kOnStateEnter));
    p.state[1] = kNoState;
    p.bits[1] = 0;
    if (after.m_InTransition)
    {
        // The state being left keeps running until the transition ends.
        p.state[1] = after.m_CurrentStateIndex;
        p.bits[1] = kWhileActive | (wasActive(after.m_CurrentStateIndex) ? 0u : uint32_t(kOnStateEnter));
    }
    else if (started)
    {
        for (uint32_t previous : {beforeCurrent, beforeNext})
            if (previous != kNoState && previous != primary)
            {
                p.state[1] = previous;
                p.bits[1] = kOnStateExit;
                break;
            }
    }
    p.started = true;
}

bool AnimatorControllerPlayable::DeliverStateMessages(uint32_t kinds, bool (*stillValid)(void*), void* user)
{
    const zz::ControllerConstant* c = m_Memory.constant;
    bool received = false;
    for (uint32_t s = 0; s < m_PendingMessages.size() && c != nullptr && s < c->m_StateMachineCount; ++s)
    {
        PendingStateMessages& p = m_PendingMessages[s];
        for (int side = 0; side < 2; ++side)
        {
            const uint32_t due = p.bits[side] & kinds;
            if (due == 0 || p.state[side] == kNoState)
                continue;
            for (uint32_t l = 0; l < c->m_LayerCount; ++l)
            {
                if (c->m_LayerArray[l]->m_StateMachineIndex != s)
                    continue;
                AnimatorStateInfo info;
                for (uint32_t bit = 1; bit <= kOnStateIK; bit <<= 1)
                {
                    if ((due & bit) == 0 || !stillValid(user) || m_Memory.controllerMemory == nullptr)
                        continue;
                    if (!GetStateInfoOfState(int32_t(l), p.state[side], info))
                        break;
                    received = SendStateMessage(m_Sender, info, int32_t(l), bit) || received;
                }
            }
            if (s < m_PendingMessages.size())
                m_PendingMessages[s].bits[side] &= ~due;
        }
    }
    return received;
}

bool AnimatorControllerPlayable::IsInTransition(int32_t layer) const
{
    if (!CheckLayerIndex(layer))
        return false;
    const zz::LayerConstant* lc = m_Memory.constant->m_LayerArray[layer].Get();
    const zz::StateMachineMemory* mem =
        lc != nullptr && lc->m_StateMachineIndex < m_Memory.controllerMemory->m_StateMachineCount
            ? m_Memory.controllerMemory->m_StateMachineMemory[lc->m_StateMachineIndex].Get()
            : nullptr;
    return mem != nullptr && mem->m_InTransition;
}

// --- frame ------------------------------------------------------------------

void AnimatorControllerPlayable::PrepareFrame(const FrameInfo& info)
{
    if (m_PlayStateOnly == 1)
        PrepareFrameForced(info, false);
}

void AnimatorControllerPlayable::PrepareFrameForced(const FrameInfo& info, bool forced)
{
    if (m_Memory.controllerMemory == nullptr || ::Playable::GetInputCount() == 0 || ::Playable::GetInput(0) == nullptr)
        return;
    if (m_Controller != nullptr && m_Controller->GetAsset(true) != m_Memory.constant)
    {
        BindController();
        if (m_Memory.controllerMemory == nullptr)
            return;
    }
    if (!forced && m_Memory.controllerMemory->m_InPlayback)
        return;
    const float dt = float(info.time - info.lastTime);
    if (m_Memory.controllerMemory->m_FirstEval == 0 && dt != 0.0f)
        m_Memory.controllerMemory->m_FirstEval = 1;
    StepStateMachines(dt);
    if (m_IsWalkRoot)
        return;
    // Hand the flags to the nearest animation ancestor that tops a graph.
    ::Playable* node = GetOutputCount() > 0 ? ::Playable::GetOutput(0) : nullptr;
    while (node != nullptr)
    {
        if (node->GetOutputCount() >= 2)
            return;
        ::Playable* up = node->GetOutputCount() > 0 ? node->GetOutput(0) : nullptr;
        if (node->GetKind() == kPlayableKindAnimation && (up == nullptr || up->GetKind() != kPlayableKindAnimation))
        {
            AnimationPlayable* top = static_cast<AnimationPlayable*>(node);
            top->m_NeedsPrepare = top->m_NeedsPrepare || m_NeedsPrepare;
            top->m_NeedsMemory = top->m_NeedsMemory || m_NeedsMemory;
            return;
        }
        node = up;
    }
}

void AnimatorControllerPlayable::StepStateMachines(float dt)
{
    m_NeedsPrepare = false;
    m_NeedsMemory = false;
    const zz::ControllerConstant* c = m_Memory.constant;
    zz::ControllerMemory* memory = m_Memory.controllerMemory;
    zz::ControllerWorkspace* w = m_Memory.workspace;
    if (memory == nullptr || c == nullptr || w == nullptr || m_Memory.layerData == nullptr)
        return;
    const ClipBindings* bindings = ControllerClipBindings();
    const zz::ClipBindingSet* clips = bindings != nullptr ? bindings->clipBindingRecord : nullptr;
    for (uint32_t b = 0; b < w->m_TriggerResetCount; ++b)
        w->m_TriggerResetFlags[b] = 0;
    if (m_PendingMessages.size() != c->m_StateMachineCount)
        m_PendingMessages.resize_initialized(c->m_StateMachineCount, PendingStateMessages{});
    for (uint32_t s = 0; s < c->m_StateMachineCount && s < w->m_StateMachineCount; ++s)
    {
        const zz::StateMachineConstant* sm = c->m_StateMachineArray[s].Get();
        zz::StateMachineMemory* smMemory = s < memory->m_StateMachineCount ? memory->m_StateMachineMemory[s].Get() : nullptr;
        zz::StateMachineOutput* out = w->m_StateMachineOutput[s];
        zz::StateMachineWorkspace* smw = w->m_StateMachineWorkspace[s];
        if (sm == nullptr || smMemory == nullptr || out == nullptr || smw == nullptr)
            continue;
        int32_t owner = -1;
        for (uint32_t i = 0; i < w->m_MotionSetWeightCount; ++i)
            w->m_MotionSetWeights[i] = 0;
        for (uint32_t l = 0; l < c->m_LayerCount; ++l)
        {
            const zz::LayerConstant& layer = *c->m_LayerArray[l];
            if (layer.m_StateMachineIndex != s || layer.m_StateMachineMotionSetIndex >= w->m_MotionSetWeightCount)
                continue;
            if (layer.m_StateMachineMotionSetIndex == 0)
            {
                owner = int32_t(l);
                w->m_MotionSetWeights[0] = 1.0f;
            }
            else
                w->m_MotionSetWeights[layer.m_StateMachineMotionSetIndex] =
                    layer.m_SyncedLayerAffectsTiming ? memory->m_LayerWeights[l] : 0.0f;
        }
        zz::StateMachineInput input;
        input.m_DeltaTime = dt;
        input.m_ClipOverrides = m_Controller != nullptr ? m_Controller->GetClipOverrides() : nullptr;
        input.m_ClipBindings = clips;
        input.m_Speed = m_Memory.layerData->m_Speed;
        input.m_Values = memory->m_Values.Get();
        input.m_MotionSetWeights = w->m_MotionSetWeights;
        input.m_GotoState = owner >= 0 && uint32_t(owner) < m_Memory.layerData->m_GotoStateInfoCount
                                ? &m_Memory.layerData->m_GotoStateInfos[owner]
                                : nullptr;
        input.m_FirstEval = memory->m_FirstEval;
        input.m_Sender = this;
        input.m_LayerIndex = owner;
        const uint32_t beforeCurrent = smMemory->m_CurrentStateIndex;
        const uint32_t beforeNext = smMemory->m_InTransition ? smMemory->m_NextStateIndex : kNoState;
        zz::EvaluateStateMachine(*sm, input, *out, *smMemory, *smw);
        if (m_Memory.controllerMemory == nullptr)
            return;
        // Messages are due from the first evaluation on.
        if (memory->m_FirstEval != 0)
            UpdatePendingMessages(s, beforeCurrent, beforeNext, *smMemory);
        // A state change or a rebuilt mixer asks for a prepare and fresh memory.
        if (smMemory->m_ResetPlayableGraph || out->m_ClipsAssigned)
        {
            m_NeedsPrepare = true;
            m_NeedsMemory = true;
        }
        out->m_ClipsAssigned = false;
        smMemory->m_ResetPlayableGraph = false;
        if (m_Memory.controllerMemory == nullptr)
            return;
    }
    zz::ValueArray& values = *memory->m_Values;
    for (uint32_t b = 0; b < w->m_TriggerResetCount && b < values.m_BoolCount; ++b)
        if (w->m_TriggerResetFlags[b])
            values.m_BoolValues[b] = false;
    AnimationLayerMixerPlayable* layers = GetLayerMixer();
    for (uint32_t l = 0; layers != nullptr && l < c->m_LayerCount && int(l) < layers->GetInputCount(); ++l)
    {
        const zz::LayerConstant& layer = *c->m_LayerArray[l];
        float weight = 1.0f;
        if (l != 0)
        {
            const zz::StateMachineMemory* smMemory = layer.m_StateMachineIndex < memory->m_StateMachineCount
                                                         ? memory->m_StateMachineMemory[layer.m_StateMachineIndex].Get()
                                                         : nullptr;
            const float automatic =
                smMemory != nullptr && layer.m_StateMachineMotionSetIndex < smMemory->m_MotionSetCount
                    ? smMemory->m_MotionSetAutoWeightArray[layer.m_StateMachineMotionSetIndex]
                    : 0.0f;
            weight = memory->m_LayerWeights[l] * automatic;
        }
        layers->SetInputWeight(int(l), weight);
        layers->GetLayerRecord(int(l)).additive = layer.m_LayerBlendingMode == 1;
    }
}

void AnimatorControllerPlayable::PrepareWithContext(const AnimatorEvaluationContext& context, const BlendBuffer*)
{
    AnimationLayerMixerPlayable* layers = GetLayerMixer();
    if (m_Memory.controllerMemory == nullptr || layers == nullptr)
        return;
    m_InputsChanged = false;
    layers->m_InputsChanged = false;
    for (int i = 0; i < layers->GetInputCount(); ++i)
    {
        AnimationPlayable* node = layers->ResolveInput(i);
        if (node == nullptr)
            continue;
        const BlendBuffer* buffer = size_t(i) < layers->m_Buffers.size() ? layers->m_Buffers[size_t(i)] : nullptr;
        node->PrepareWithContext(context, buffer);
        if (uint32_t(i) < m_Memory.constant->m_LayerCount)
            layers->GetLayerRecord(i).bodyMask = &m_Memory.constant->m_LayerArray[i]->m_BodyMask;
    }
    m_NeedsPrepare = false;
}

void AnimatorControllerPlayable::Evaluate(const AnimatorEvaluationContext& context,
                                          const AnimationEvaluationSettings& settings, AnimationEvaluationOutput& output)
{
    AnimationPlayable::Evaluate(context, settings, output);
    if (m_Memory.controllerMemory == nullptr || output.buffer == nullptr || output.buffer->values == nullptr)
        return;
    // Parameters driven by clip curves take the evaluated values.
    const ClipBindings* bindings = ControllerClipBindings();
    const zz::ClipBindingSet* set = bindings != nullptr ? bindings->clipBindingRecord : nullptr;
    const zz::ValueArrayConstant* params = m_Memory.constant->m_Values.Get();
    zz::ValueArray& values = *m_Memory.controllerMemory->m_Values;
    const zz::ValueArray& evaluated = *output.buffer->values;
    for (uint32_t k = 0; set != nullptr && params != nullptr && k < set->controllerValueCount && k < params->m_Count; ++k)
    {
        const int32_t slot = set->valueMap[k];
        if (slot < 0 || uint32_t(slot) >= evaluated.m_FloatCount)
            continue;
        const zz::ValueConstant& v = params->m_ValueArray[k];
        if (v.m_Type == zz::kFloatType && v.m_Index < values.m_FloatCount)
            values.m_FloatValues[v.m_Index] = evaluated.m_FloatValues[slot];
    }
}

void AnimatorControllerPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Memory.controllerMemory == nullptr || m_Controller == nullptr)
        return;
    for (int32_t id : m_Controller->GetAnimationClips())
    {
        Object* o = DereferenceInstanceID(id);
        if (o != nullptr && o->Is<AnimationClip>())
            clips.push_back(static_cast<AnimationClip*>(o));
    }
}

void AnimatorControllerPlayable::ReleaseMemory()
{
    if (m_Controller != nullptr && m_Controller->GetAsset(true) != m_Memory.constant)
        BindController();
    AnimationPlayable::ReleaseMemory();
}

void AnimatorControllerPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& list)
{
    list.push_back(this);
    AnimationPlayable::CollectControllerPlayables(list);
}

void AnimatorControllerPlayable::AddControllerUsers(UserList& users)
{
    if (m_Controller != nullptr)
        m_Controller->GetUsers().AddUser(users);
    AnimationPlayable::AddControllerUsers(users);
}

void AnimatorControllerPlayable::OnDestroyNode()
{
    if (m_MemoryReady && m_Controller != nullptr)
    {
        m_Controller = nullptr;
        BindController();
        m_CanRunInJob = false;
    }
    AnimationPlayable::OnDestroyNode();
}

void AnimatorControllerPlayable::DestroySelf(zuzuvoz::memory::Allocator& allocator)
{
    DestroyInternalTree();
    ReleaseRuntimeMemory();
    this->~AnimatorControllerPlayable();
    allocator.Deallocate(this);
}

void AnimatorControllerPlayable::SendStateMachineMessage(uint32_t pathID, int32_t layerIndex, uint32_t message)
{
    // The step's enter and exit codes are the message kinds' bits.
    ::SendStateMachineMessage(m_Sender, int32_t(pathID), layerIndex, message);
}

const StateMachineBehaviourVectorDescription* AnimatorControllerPlayable::GetBehaviourDescription() const
{
    return m_Controller != nullptr ? static_cast<const StateMachineBehaviourVectorDescription*>(
                                         m_Controller->GetStateMachineBehaviourVectorDescription())
                                   : nullptr;
}

bool AnimatorControllerPlayable::CreateBehaviours(Animator* animator)
{
    if (m_Memory.controllerMemory == nullptr || !m_BehaviourIDs.empty())
        return true;
    const auto* behaviours = m_Controller != nullptr ? static_cast<const dynamic_array<MonoBehaviourReference>*>(
                                                           m_Controller->GetStateMachineBehaviours())
                                                     : nullptr;
    m_Sender.animator = animator;
    m_Sender.playable = this;
    IStateMachineBehaviourInvoker* invoker = GetStateMachineBehaviourInvoker();
    for (size_t i = 0; behaviours != nullptr && i < behaviours->size(); ++i)
    {
        const int32_t id = (*behaviours)[i].instanceID;
        m_BehaviourIDs.push_back(invoker != nullptr ? invoker->InstantiateForAnimator(id) : id);
    }
    return !m_BehaviourIDs.empty() ? true : AnimationPlayable::CreateBehaviours(animator);
}

void AnimatorControllerPlayable::ReleaseBehaviours()
{
    if (IStateMachineBehaviourInvoker* invoker = GetStateMachineBehaviourInvoker())
        for (int32_t id : m_BehaviourIDs)
            invoker->ReleaseForAnimator(id);
    m_BehaviourIDs.clear();
}

// --- the state machine's view of the internal tree ---------------------------

uint32_t AnimatorControllerPlayable::GetInputCount(zz::Playable* p)
{
    return p != nullptr ? uint32_t(Native(p)->GetInputCount()) : 0;
}

zz::Playable* AnimatorControllerPlayable::GetInput(zz::Playable* p, uint32_t i)
{
    return p != nullptr && i < uint32_t(Native(p)->GetInputCount()) ? Opaque(Native(p)->GetInput(int(i))) : nullptr;
}

float AnimatorControllerPlayable::GetInputWeight(zz::Playable* p, uint32_t i)
{
    return p != nullptr && i < uint32_t(Native(p)->GetInputCount()) ? Native(p)->GetInputWeight(int(i)) : -1.0f;
}

void AnimatorControllerPlayable::SetInputWeight(zz::Playable* p, uint32_t i, float w)
{
    if (p != nullptr && w >= 0 && i < uint32_t(Native(p)->GetInputCount()))
        Native(p)->SetInputWeight(int(i), w);
}

void AnimatorControllerPlayable::ConnectPlayables(zz::Playable* source, zz::Playable* target, uint32_t out,
                                                  uint32_t in)
{
    if (target == nullptr)
        return;
    if (source == nullptr)
    {
        DisconnectInternal(Native(target), int(in));
        return;
    }
    ConnectInternal(Native(source), Native(target), int(out), int(in));
}

void AnimatorControllerPlayable::DisconnectPlayableInput(zz::Playable* p, uint32_t i)
{
    if (p != nullptr && i < uint32_t(Native(p)->GetInputCount()))
        DisconnectInternal(Native(p), int(i));
}

void AnimatorControllerPlayable::SetEvaluationFlag(zz::Playable* p)
{
    // A pose node freezes what was evaluated last.
    if (AnimationPosePlayable* pose = p != nullptr ? dynamic_cast<AnimationPosePlayable*>(Native(p)) : nullptr)
    {
        pose->m_Capture = true;
        m_NeedsPrepare = true;
    }
}

bool AnimatorControllerPlayable::HoldsAnimationClip(zz::Playable* p)
{
    AnimationClipPlayable* clip = AsClipNode(p);
    return clip != nullptr && clip->GetClip() != nullptr;
}

const void* AnimatorControllerPlayable::GetClip(zz::Playable* p)
{
    AnimationClipPlayable* clip = AsClipNode(p);
    return clip != nullptr ? clip->GetClip() : nullptr;
}

void AnimatorControllerPlayable::SetClip(zz::Playable* p, const void* clip)
{
    AnimationClipPlayable* node = AsClipNode(p);
    if (node == nullptr)
        return;
    AnimationClip* c = static_cast<AnimationClip*>(const_cast<void*>(clip));
    if (node->GetClip() != c)
    {
        node->SetClip(c);
        node->m_MemoryReady = false;
        m_NeedsMemory = true;
    }
}

uint32_t AnimatorControllerPlayable::GetEventCode(zz::Playable* p)
{
    AnimationClipPlayable* node = AsClipNode(p);
    return node != nullptr ? node->m_EventCode : zz::kStateEventNone;
}

void AnimatorControllerPlayable::SetEventCode(zz::Playable* p, uint32_t code)
{
    if (AnimationClipPlayable* node = AsClipNode(p))
        node->m_EventCode = code;
}

void AnimatorControllerPlayable::SetBlendSettings(zz::Playable* p, const zz::ClipBlendSettings& s)
{
    AnimationClipPlayable* node = AsClipNode(p);
    if (node == nullptr)
        return;
    node->m_Mirror = s.mirror;
    node->m_CycleOffset = s.cycleOffset;
    node->m_Direction = s.speed < 0 ? -1.0f : 1.0f;
    node->m_StateInfo.nameHash = int32_t(s.nameID);
    node->m_StateInfo.pathHash = int32_t(s.pathID);
    node->m_StateInfo.fullPathHash = int32_t(s.fullPathID);
    node->m_StateInfo.tagHash = int32_t(s.tagID);
    node->m_StateInfo.loop = s.loop ? 1 : 0;
}

void AnimatorControllerPlayable::SetTimeSettings(zz::Playable* p, const zz::ClipTimeSettings& s)
{
    AnimationClipPlayable* node = AsClipNode(p);
    if (node == nullptr)
        return;
    node->m_PreviousTime = s.previousTime;
    node->m_Time = s.time;
    node->m_UseContextDefaults = s.writeDefaultValues;
    node->m_StateInfo.normalizedTime = s.normalizedTime;
    node->m_StateInfo.length = s.duration;
    node->m_StateInfo.speed = s.stateSpeed;
    node->m_StateInfo.speedMultiplier = s.speedModifier;
    // The state machine steps these nodes itself: its first step counts as
    // the node's first, so events at the start time fire.
    if (node->m_StepState == 0)
    {
        node->m_StepState = 1;
        node->SetStepFlags(kClipStepFirst);
    }
    else
    {
        node->m_StepState = 2;
        node->SetStepFlags(kClipStepPrepared);
    }
}

float AnimatorControllerPlayable::GetClipLength(const void* clip)
{
    return clip != nullptr ? static_cast<AnimationClip*>(const_cast<void*>(clip))->GetLength() : 0.0f;
}

const void* AnimatorControllerPlayable::OverrideClip(const void*, const void* clip) { return clip; }
