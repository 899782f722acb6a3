/*
 * Evaluates a graph of animation nodes into blend buffers. Memory is set up first by
 * AllocateMemoryTree; a prepare pass then clears change flags and lets pose nodes capture, and
 * Evaluate pulls results from the inputs up to the top node. A buffer's mask tells its reader
 * which values were written, so stale values can stay in place. FinishOutput closes the frame by
 * filling unwritten values with defaults and scaling root motion. Calls that a node has no work of
 * its own for are simply forwarded to its resolved inputs.
 */
#include "Runtime/Animation/AnimationPlayable.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/AnimationData/HumanPose.h"


using namespace zuzuvoz;

namespace
{
PlayableScriptClass g_Classes[kAnimationPlayableClassCount] = {};

// Lets code that takes a memory::Allocator draw from the temporary heap. An instance must outlive
// its blocks, since they are handed back through it.
struct TempAllocator final : memory::Allocator
{
    memory::ZuzuvozAllocator heap{kMemTempAlloc};
    void* Allocate(size_t size, size_t alignment) override { return heap.Allocate(size, alignment); }
    void Deallocate(void* p) override { heap.Deallocate(p); }
};

// Resets only the parts that the context asks for and the buffer has. Values and mask are not
// touched, so callers deal with the mask themselves.
void ResetMotion(const AnimatorEvaluationContext& context, BlendBuffer& buffer)
{
    if (context.NeedsMotion() && buffer.motion != nullptr)
        ResetMotionOutput(*buffer.motion);
    if (context.human && buffer.humanPose != nullptr)
        ResetHumanPose(*buffer.humanPose);
}

// Marks every value as unwritten without touching the values, which therefore may still be those
// of an earlier evaluation.
void ClearMask(BlendBuffer& buffer)
{
    if (buffer.mask != nullptr)
        FillValueArrayMask(*buffer.mask, false);
}

// Built on first use. C++ guarantees that a function's static is initialised once even when
// several job workers get here together, and it is only read afterwards.
const HumanPoseMask& FullMask()
{
    static const HumanPoseMask mask = [] {
        HumanPoseMask m;
        m.word0 = m.word1 = m.word2 = 0xFFFFFFFFu;
        return m;
    }();
    return mask;
}
} // namespace

void SetAnimationPlayableScriptClass(AnimationPlayableClass which, PlayableScriptClass klass)
{
    g_Classes[which] = klass;
}

PlayableScriptClass GetAnimationPlayableScriptClass(AnimationPlayableClass which) { return g_Classes[which]; }

// The context decides which parts exist, so a part may be null because it is not needed or because
// its allocation failed. Users of a buffer test each part before they use it.
BlendBuffer* CreateBlendBuffer(const AnimatorEvaluationContext& context, memory::Allocator& allocator)
{
    void* p = allocator.Allocate(sizeof(BlendBuffer), alignof(BlendBuffer));
    if (p == nullptr)
        return nullptr;
    // All parts start as null so that DestroyBlendBuffer can tell what was never created.
    BlendBuffer* b = new (p) BlendBuffer{nullptr, nullptr, nullptr, nullptr};
    if (context.valueConstant != nullptr)
    {
        b->values = CreateValueArray(context.valueConstant, allocator);
        b->mask = CreateValueArrayMask(context.valueConstant, allocator);
    }
    if (context.NeedsMotion())
    {
        void* m = allocator.Allocate(sizeof(MotionOutput), alignof(MotionOutput));
        if (m != nullptr)
            b->motion = new (m) MotionOutput();
    }
    if (context.human)
    {
        void* h = allocator.Allocate(sizeof(HumanPose), alignof(HumanPose));
        if (h != nullptr)
        {
            b->humanPose = new (h) HumanPose();
            ResetHumanPose(*b->humanPose);
        }
    }
    return b;
}

// Needs the same allocator that created the buffer. The buffer itself goes last because the
// pointers to its parts are read from it.
void DestroyBlendBuffer(BlendBuffer* b, memory::Allocator& allocator)
{
    if (b == nullptr)
        return;
    FreeBlock(b->values, allocator);
    DestroyValueArrayMask(b->mask, allocator);
    allocator.Deallocate(b->motion);
    allocator.Deallocate(b->humanPose);
    allocator.Deallocate(b);
}

// Copies the parts that both buffers have; a part missing on either side leaves the destination's
// as it was.
void CopyBlendBuffer(const BlendBuffer& source, BlendBuffer& destination)
{
    if (source.values != nullptr && destination.values != nullptr)
        CopyValueArray(*source.values, *destination.values);
    // Mind the argument order: the mask and pose copies take the destination first, while
    // CopyValueArray takes the source first.
    if (source.mask != nullptr && destination.mask != nullptr)
        CopyValueArrayMask(*destination.mask, *source.mask);
    if (source.motion != nullptr && destination.motion != nullptr)
        *destination.motion = *source.motion;
    if (source.humanPose != nullptr && destination.humanPose != nullptr)
        CopyHumanPose(*destination.humanPose, *source.humanPose, false);
}

// ---------------------------------------------------------------------------

AnimationPlayable::AnimationPlayable() : Playable(int32_t(kPlayableKindAnimation)) {}

AnimationPlayable::~AnimationPlayable() = default;

bool AnimationPlayable::SetInput(Playable* node, int index)
{
    // Raised before the base call, so even a refused connection counts as a change until the next
    // PrepareWithContext.
    m_InputsChanged = true;
    return Playable::SetInput(node, index);
}

// Also runs on nodes that live on, through ReleaseMemoryTree. Dropping m_MemoryReady lets a later
// AllocateMemory build the memory again.
void AnimationPlayable::OnDestroyNode()
{
    m_MemoryReady = false;
    Playable::OnDestroyNode();
}

PlayableScriptClass AnimationPlayable::GetScriptClass() const { return g_Classes[kAnimationPlayableClass]; }

// A node matches its own class or the general animation class. The null test comes first because
// uninstalled entries are null too and would otherwise match a null argument.
bool AnimationPlayable::IsCompatibleClass(PlayableScriptClass klass) const
{
    return klass != nullptr && (klass == GetScriptClass() || klass == g_Classes[kAnimationPlayableClass]);
}

// The kind is tested again after the loop, since the walk can also stop on null or on the guard.
// The guard of 4096 steps ends the walk if nodes of other kinds form a ring. The cast relies on
// the kind alone.
AnimationPlayable* AnimationPlayable::ResolveInput(int index) const
{
    if (index < 0 || index >= GetInputCount())
        return nullptr;
    Playable* node = GetInput(index);
    // Nodes of other kinds pass through by their first input.
    for (int guard = 0; node != nullptr && node->GetKind() != kPlayableKindAnimation && guard < 4096; ++guard)
        node = node->GetInputCount() > 0 ? node->GetInput(0) : nullptr;
    return node != nullptr && node->GetKind() == kPlayableKindAnimation ? static_cast<AnimationPlayable*>(node)
                                                                         : nullptr;
}

void AnimationPlayable::AllocateMemory(const AnimatorEvaluationContext&) { m_MemoryReady = true; }

void AnimationPlayable::Evaluate(const AnimatorEvaluationContext& context, const AnimationEvaluationSettings& settings,
                                 AnimationEvaluationOutput& output)
{
    // Every input gets the same output and no weights are applied, so blending is left to the
    // mixers.
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
            input->Evaluate(context, settings, output);
}

void AnimationPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
            input->CollectClips(clips);
}

void AnimationPlayable::PrepareWithContext(const AnimatorEvaluationContext& context, const BlendBuffer* buffer)
{
    // Resets what HasChanges reports for this node; the inputs reset theirs as the call travels
    // down.
    m_InputsChanged = false;
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
            input->PrepareWithContext(context, buffer);
}

// Weights multiply along the path: a call with 0.5 through an input of weight 0.25 passes on
// 0.125. Inputs of weight zero are still visited here, unlike in the layer mixer.
void AnimationPlayable::CollectEvents(dynamic_array<AnimationEventRange>& ranges, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
            input->CollectEvents(ranges, weight * GetInputWeight(i));
}

void AnimationPlayable::CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& list)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
            input->CollectControllerPlayables(list);
}

void AnimationPlayable::ReleaseBehaviours()
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
            input->ReleaseBehaviours();
}

void AnimationPlayable::AddControllerUsers(UserList& users)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
            input->AddControllerUsers(users);
}

bool AnimationPlayable::QueryFlag() const
{
    bool any = false;
    // The call stands left of the || so that every input is asked; with the operands swapped, the
    // first true would skip the rest.
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
            any = input->QueryFlag() || any;
    return any;
}

bool AnimationPlayable::CreateBehaviours(Animator* animator)
{
    bool any = false;
    // The order of the || matters more here than in QueryFlag: skipping the call would leave the
    // remaining inputs without their behaviours.
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
            any = input->CreateBehaviours(animator) || any;
    return any;
}

void AnimationPlayable::ReleaseMemory()
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
            input->ReleaseMemory();
}

bool AnimationPlayable::HasChanges() const
{
    bool changed = m_InputsChanged;
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
            changed = input->HasChanges() || changed;
    return changed;
}

void AnimationPlayable::DestroyTree(memory::Allocator& allocator)
{
    for (int i = 0; i < GetInputCount(); ++i)
        if (AnimationPlayable* input = ResolveInput(i))
        {
            // The link is cut while both nodes still exist, because the input's memory is released
            // by the next call.
            Playable::Disconnect(this, i);
            input->DestroyTree(allocator);
        }
    DestroySelf(allocator);
}

void AnimationPlayable::DestroySelf(memory::Allocator& allocator)
{
    // Called before the destructor so that the derived override runs; inside the base destructor a
    // virtual call would no longer reach it.
    OnDestroyNode();
    this->~AnimationPlayable();
    // The allocator must not be this node's own m_Allocator, which has been destroyed by now.
    // Callers must not use the node after this.
    allocator.Deallocate(this);
}

// ---------------------------------------------------------------------------

PlayableScriptClass AnimationMixerPlayable::GetScriptClass() const { return g_Classes[kAnimationMixerPlayableClass]; }

// Takes one of three paths: no active input clears the output, a single input at full weight
// writes straight into it, and anything else is summed through a scratch buffer and then finished
// with the total weight.
void AnimationMixerPlayable::Evaluate(const AnimatorEvaluationContext& context,
                                      const AnimationEvaluationSettings& settings, AnimationEvaluationOutput& output)
{
    BlendBuffer& out = *output.buffer;
    struct Weighted
    {
        AnimationPlayable* node;
        float weight;
    };
    dynamic_array<Weighted> inputs(kMemTempAlloc);
    for (int i = 0; i < GetInputCount(); ++i)
    {
        // Only positive weights take part; the comparison is also false for NaN, which drops such
        // an input.
        const float w = GetInputWeight(i);
        AnimationPlayable* node = w > 0.0f ? ResolveInput(i) : nullptr;
        if (node != nullptr)
            inputs.push_back({node, w});
    }
    if (inputs.empty())
    {
        ClearMask(out);
        ResetMotion(context, out);
        return;
    }
    // The weight must be exactly 1. A lone input at 0.4 goes through the accumulation below, so
    // that its weight takes effect.
    if (inputs.size() == 1 && inputs[0].weight == 1.0f)
    {
        inputs[0].node->Evaluate(context, settings, output);
        return;
    }
    if (out.values == nullptr || out.mask == nullptr || context.valueConstant == nullptr)
        return;

    // Declared ahead of the weights and the scratch buffer, which are both freed through it on
    // every way out.
    TempAllocator temp;
    ValueArrayWeights* weights = CreateValueArrayWeights(context.valueConstant, temp);
    BlendBuffer* scratch = CreateBlendBuffer(context, temp);
    if (weights == nullptr || scratch == nullptr)
    {
        DestroyValueArrayWeights(weights, temp);
        DestroyBlendBuffer(scratch, temp);
        return;
    }
    // The sums start from nothing: weights at zero, no value marked, motion and pose cleared.
    // Anything left from an earlier evaluation would otherwise be added in.
    FillValueArrayWeights(*weights, 0.0f);
    ClearMask(out);
    if (context.NeedsMotion() && out.motion != nullptr)
        ClearMotionOutputForAccumulation(*out.motion);
    const bool poses = context.human && out.humanPose != nullptr && scratch->humanPose != nullptr;
    if (poses)
        ZeroHumanPose(*out.humanPose);
    float total = 0.0f;
    for (const Weighted& in : inputs)
    {
        total += in.weight;
        // One scratch buffer serves all inputs in turn, so the marks of the previous input must go
        // or its values would be counted again under this weight.
        ClearMask(*scratch);
        // The flags start at zero for each input and are merged into the caller's, so a flag
        // raised by one input is not lost to the next.
        AnimationEvaluationOutput partial{scratch, 0};
        in.node->Evaluate(context, settings, partial);
        output.resultFlags |= partial.resultFlags;
        AccumulateValueArray(*out.values, *weights, *out.mask, *scratch->values, *scratch->mask, in.weight);
        if (context.NeedsMotion() && out.motion != nullptr && scratch->motion != nullptr)
            AccumulateMotionOutput(*out.motion, *scratch->motion, context.rootMotion, context.human, FullMask(),
                                   in.weight);
        if (poses)
            AccumulateHumanPose(*out.humanPose, *scratch->humanPose, in.weight);
    }
    // The weights need not add up to 1: inputs of 0.5 and 0.25 give a total of 0.75, which the
    // motion and pose steps below receive. Defaults are withheld for an additive evaluation.
    FinishValueArrayAccumulation(*out.values, *out.mask, *weights, settings.additive ? nullptr : context.defaultValues);
    if (context.NeedsMotion() && out.motion != nullptr)
        FinishMotionOutputAccumulation(*out.motion, context.rootMotion, context.human, FullMask(), total);
    if (poses)
        NormalizeAccumulatedHumanPose(*out.humanPose, total);
    DestroyBlendBuffer(scratch, temp);
    DestroyValueArrayWeights(weights, temp);
}

// ---------------------------------------------------------------------------

AnimationLayerMixerPlayable::~AnimationLayerMixerPlayable() { FreeBuffers(); }

PlayableScriptClass AnimationLayerMixerPlayable::GetScriptClass() const
{
    return g_Classes[kAnimationLayerMixerPlayableClass];
}

// Keeps at least one layer record per input, because Evaluate indexes m_Layers by input without a
// check. New records override without a mask of their own; existing ones keep their settings, and
// the list never shrinks.
bool AnimationLayerMixerPlayable::SetInput(Playable* node, int index)
{
    const bool ok = AnimationPlayable::SetInput(node, index);
    while (m_Layers.size() < size_t(GetInputCount()))
        m_Layers.push_back(LayerRecord{false, nullptr});
    return ok;
}

void AnimationLayerMixerPlayable::FreeBuffers()
{
    for (BlendBuffer* b : m_Buffers)
        DestroyBlendBuffer(b, m_Allocator);
    // Emptying the list makes a second call harmless, as when the destructor follows
    // OnDestroyNode.
    m_Buffers.clear();
}

void AnimationLayerMixerPlayable::OnDestroyNode()
{
    if (m_MemoryReady)
        FreeBuffers();
    AnimationPlayable::OnDestroyNode();
}

void AnimationLayerMixerPlayable::AllocateMemory(const AnimatorEvaluationContext& context)
{
    // Once the memory is ready, a changed number of inputs is not noticed here; OnDestroyNode has
    // to drop the flag first.
    if (!m_PerLayerBuffers || m_MemoryReady)
        return;
    if (m_Buffers.size() != size_t(GetInputCount()))
    {
        FreeBuffers();
        for (int i = 0; i < GetInputCount(); ++i)
            m_Buffers.push_back(CreateBlendBuffer(context, m_Allocator));
    }
    // Seeds the layers with defaults, so a value that a layer's input never writes still holds
    // something meaningful when the layer is read as base values.
    for (BlendBuffer* b : m_Buffers)
        if (b != nullptr && b->values != nullptr && context.defaultValues != nullptr)
            CopyValueArray(*context.defaultValues, *b->values);
    m_MemoryReady = true;
}

void AnimationLayerMixerPlayable::Evaluate(const AnimatorEvaluationContext& context,
                                           const AnimationEvaluationSettings& settings,
                                           AnimationEvaluationOutput& output)
{
    BlendBuffer& out = *output.buffer;
    // Starts from the caller's settings and replaces what the layer defines; a layer without a
    // body mask keeps the caller's. Base values point at layer 0's buffer, which later layers see
    // filled because inputs are evaluated in ascending order.
    auto layerSettings = [&](int i) {
        AnimationEvaluationSettings s = settings;
        const LayerRecord& layer = m_Layers[size_t(i)];
        s.additive = layer.additive;
        if (layer.bodyMask != nullptr)
            s.bodyMask = layer.bodyMask;
        s.baseValues = !m_Buffers.empty() && m_Buffers[0] != nullptr ? m_Buffers[0]->values : settings.baseValues;
        return s;
    };
    const int count = GetInputCount();
    // A single input bypasses the layer blend and its weight is not consulted. The result is
    // copied into buffer 0 afterwards, which keeps the base values current.
    if (count == 1)
    {
        if (AnimationPlayable* input = ResolveInput(0))
            input->Evaluate(context, layerSettings(0), output);
        if (!m_Buffers.empty() && m_Buffers[0] != nullptr)
            CopyBlendBuffer(out, *m_Buffers[0]);
        return;
    }
    if (out.mask == nullptr || out.values == nullptr)
        return;
    // Here a set flag means no layer has written the value yet.
    FillValueArrayMask(*out.mask, true);
    // Gives the layers a defined state to blend over, and is what remains if no layer contributes
    // motion or a pose.
    ResetMotion(context, out);
    for (int i = 0; i < count; ++i)
    {
        const float w = GetInputWeight(i);
        AnimationPlayable* input = w > 0.0f ? ResolveInput(i) : nullptr;
        BlendBuffer* layer = size_t(i) < m_Buffers.size() ? m_Buffers[size_t(i)] : nullptr;
        if (input == nullptr || layer == nullptr || layer->values == nullptr || layer->mask == nullptr)
            continue;
        // Only the marks are cleared; values from the previous evaluation stay, and the blend must
        // go by the mask.
        ClearMask(*layer);
        AnimationEvaluationOutput partial{layer, 0};
        input->Evaluate(context, layerSettings(i), partial);
        output.resultFlags |= partial.resultFlags;
        const bool additive = m_Layers[size_t(i)].additive;
        if (context.defaultValues != nullptr)
            BlendValueArrayLayer(*context.defaultValues, *layer->values, *layer->mask, additive, *out.values,
                                 *out.mask, w);
        // Additive layers add no root motion; only override layers blend theirs in.
        if (!additive && context.NeedsMotion() && out.motion != nullptr && layer->motion != nullptr)
            BlendMotionOutput(*out.motion, *layer->motion, context.rootMotion, context.human, FullMask(), w);
        if (context.human && out.humanPose != nullptr && layer->humanPose != nullptr)
        {
            // Falls back from the layer's mask to the caller's and then to the full mask. The
            // settings are temporary copies, but the reference binds to the mask they point at, so
            // it stays valid.
            const HumanPoseMask& mask = layerSettings(i).bodyMask != nullptr ? *layerSettings(i).bodyMask : FullMask();
            if (additive)
                AddHumanPoseMasked(*out.humanPose, *layer->humanPose, mask, w);
            else
                BlendHumanPoseMasked(*out.humanPose, *layer->humanPose, mask, w);
        }
    }
    // Returns to the usual meaning of the mask. A value that a layer wrote has its flag off during
    // the loop and ends up on; an untouched one goes from on to off and is later filled by
    // FinishOutput.
    InvertValueArrayMask(*out.mask);
}

void AnimationLayerMixerPlayable::CollectEvents(dynamic_array<AnimationEventRange>& ranges, float weight)
{
    for (int i = 0; i < GetInputCount(); ++i)
    {
        const float w = weight * GetInputWeight(i);
        // Silent layers are left out entirely, so clips below them report no events.
        if (w <= 0.0f)
            continue;
        if (AnimationPlayable* input = ResolveInput(i))
            input->CollectEvents(ranges, w);
    }
}

// ---------------------------------------------------------------------------

AnimationPosePlayable::~AnimationPosePlayable() { DestroyBlendBuffer(m_Buffer, m_Allocator); }

void AnimationPosePlayable::OnDestroyNode()
{
    DestroyBlendBuffer(m_Buffer, m_Allocator);
    // Without this the destructor would free the buffer a second time.
    m_Buffer = nullptr;
    AnimationPlayable::OnDestroyNode();
}

void AnimationPosePlayable::AllocateMemory(const AnimatorEvaluationContext& context)
{
    // An existing buffer is kept along with its captured pose, so repeated calls do not lose it.
    if (m_Buffer == nullptr)
        m_Buffer = CreateBlendBuffer(context, m_Allocator);
    m_MemoryReady = true;
}

void AnimationPosePlayable::PrepareWithContext(const AnimatorEvaluationContext& context, const BlendBuffer* buffer)
{
    // Copies the buffer passed to the prepare call, so the capture sees a pose made before this
    // frame's evaluation. The node's own buffer must already be allocated.
    if (m_Capture && buffer != nullptr && m_Buffer != nullptr)
    {
        CopyBlendBuffer(*buffer, *m_Buffer);
        // A finished output holds every value (defaults included): the pose
        // replays all of them.
        if (m_Buffer->mask != nullptr)
            FillValueArrayMask(*m_Buffer->mask, true);
    }
    // Cleared whether or not a copy was made: a request holds for one prepare only.
    m_Capture = false;
    AnimationPlayable::PrepareWithContext(context, buffer);
}

void AnimationPosePlayable::Evaluate(const AnimatorEvaluationContext& context, const AnimationEvaluationSettings&,
                                     AnimationEvaluationOutput& output)
{
    // Without memory there is no pose to replay, so the output is reported as having nothing
    // written.
    if (m_Buffer == nullptr)
    {
        ClearMask(*output.buffer);
        ResetMotion(context, *output.buffer);
        return;
    }
    CopyBlendBuffer(*m_Buffer, *output.buffer);
}

// ---------------------------------------------------------------------------

void AllocateMemoryTree(AnimationPlayable* node, const AnimatorEvaluationContext& context)
{
    if (node == nullptr)
        return;
    // A node reached by two paths is visited twice. The overrides here allow that: the layer mixer
    // returns once ready and the pose node keeps its buffer.
    node->AllocateMemory(context);
    for (int i = 0; i < node->GetInputCount(); ++i)
        AllocateMemoryTree(node->ResolveInput(i), context);
}

void ReleaseMemoryTree(AnimationPlayable* node)
{
    if (node == nullptr)
        return;
    // Inputs are released first, while this node is still intact and its links can be followed.
    for (int i = 0; i < node->GetInputCount(); ++i)
        ReleaseMemoryTree(node->ResolveInput(i));
    node->OnDestroyNode();
}

// Leaves an output in which nothing is written; a FinishOutput after it then takes every value
// from the defaults, if there are any.
void ClearOutput(const AnimatorEvaluationContext& context, AnimationEvaluationOutput& output)
{
    ClearMask(*output.buffer);
    ResetMotion(context, *output.buffer);
}

void FinishOutput(const AnimatorEvaluationContext& context, const AnimationEvaluationSettings& settings,
                  AnimationEvaluationOutput& output)
{
    BlendBuffer& out = *output.buffer;
    if (out.mask != nullptr && out.values != nullptr)
    {
        // After the inversion a set flag means unwritten, which selects the values to take from
        // the defaults. The mask stays inverted, so a second call on the same output would replace
        // the animated values with defaults.
        InvertValueArrayMask(*out.mask);
        if (context.defaultValues != nullptr)
            CopyValueArrayMasked(*context.defaultValues, *out.values, *out.mask);
    }
    if (!context.NeedsMotion() || out.motion == nullptr || settings.input == nullptr)
        return;
    MotionOutput& m = *out.motion;
    const float dt = settings.input->deltaTime;
    m.m_DeltaTime = dt;
    if (!settings.input->linearVelocityBlending)
    {
        // Turns the frame's movement into a rate: with a step of 0.02 the factor is 50, and a
        // movement of 0.1 becomes a velocity of 5. A zero step gives zero velocity instead of a
        // division by zero.
        const float inv = dt != 0.0f ? 1.0f / dt : 0.0f;
        m.m_Velocity = float3(m.m_Velocity.x * inv, m.m_Velocity.y * inv, m.m_Velocity.z * inv);
        m.m_AngularVelocity =
            float3(m.m_AngularVelocity.x * inv, m.m_AngularVelocity.y * inv, m.m_AngularVelocity.z * inv);
    }
}
