#pragma once

// Playable nodes that produce animation: each writes animated values and
// root motion into a blend buffer its parent supplies. The base walks its
// inputs; the mixer sums its inputs by weight, the layer mixer applies
// layers over each other (override or additive), the pose node replays a
// pose it captured. An Animator evaluates the top of its graph once per
// frame, on the job worker that handles that Animator.

#include <cstdint>

#include "Runtime/AnimationData/Allocator.h"
#include "Runtime/AnimationData/Avatar.h"
#include "Runtime/AnimationData/Motion.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/AnimationData/ValueArrayOps.h"
#include "Runtime/Director/Playable.h"
#include "Runtime/Memory/DynamicArray.h"

namespace zuzuvoz
{
struct ClipBindingSet;
}

// Written values (mask set = written) and the root-motion record.
struct BlendBuffer
{
    zuzuvoz::ValueArray* values;
    zuzuvoz::ValueArrayMask* mask;
    zuzuvoz::MotionOutput* motion; // when the context needs root motion or is human
    zuzuvoz::HumanPose* humanPose;  // when the context is human
};

// What an Animator hands every node of its graph; all zero without
// controller bindings.
struct AnimatorEvaluationContext
{
    const zuzuvoz::ValueArrayConstant* valueConstant;
    const zuzuvoz::ValueArray* defaultValues;
    const zuzuvoz::TransformBinding* skeletonSlots;
    const zuzuvoz::AvatarConstant* avatar;
    const zuzuvoz::ClipBindingSet* clipBindings;
    const uint32_t* clipValueCounts;
    int32_t gravityWeightIndex;
    int32_t secondIndex;
    bool allConstantsTrimmed;
    bool rootMotion; // generic avatar with a root-motion record
    bool human;
    bool skipFullBodyPose;

    bool NeedsMotion() const { return rootMotion || human; }
};

struct AvatarStepInput
{
    float deltaTime;
    bool linearVelocityBlending;
};

struct AnimationEvaluationSettings
{
    const AvatarStepInput* input;
    bool additive;
    const zuzuvoz::HumanPoseMask* bodyMask;
    const zuzuvoz::ValueArray* baseValues;
};

struct AnimationEvaluationOutput
{
    BlendBuffer* buffer;
    uint8_t resultFlags;
};

BlendBuffer* CreateBlendBuffer(const AnimatorEvaluationContext& context, zuzuvoz::memory::Allocator& allocator);
void DestroyBlendBuffer(BlendBuffer* buffer, zuzuvoz::memory::Allocator& allocator);
void CopyBlendBuffer(const BlendBuffer& source, BlendBuffer& destination);

// A state's information as controllers report it and events receive it.
struct AnimatorStateInfo
{
    int32_t nameHash;
    int32_t pathHash;
    int32_t fullPathHash;
    float normalizedTime;
    float length;
    float speed;
    float speedMultiplier;
    int32_t tagHash;
    uint8_t loop;
};

struct AnimatorClipInfo
{
    int32_t clipInstanceID;
    float weight;
};

class AnimationClip;
class Animator;
class AnimatorControllerPlayable;
class UserList;

// The time range a clip node covered, from which the Animator fires events.
struct AnimationEventRange
{
    AnimationClip* clip;
    float endTime;
    float startTime;
    AnimatorStateInfo stateInfo;
    AnimatorClipInfo clipInfo;
    float direction;
};

class AnimationPlayable : public Playable
{
public:
    AnimationPlayable();
    ~AnimationPlayable() override;

    bool SetInput(Playable* node, int index) override;
    void OnDestroyNode() override;
    PlayableScriptClass GetScriptClass() const override;
    bool IsCompatibleClass(PlayableScriptClass klass) const override;

    virtual void AllocateMemory(const AnimatorEvaluationContext& context);
    virtual void Evaluate(const AnimatorEvaluationContext& context, const AnimationEvaluationSettings& settings,
                          AnimationEvaluationOutput& output);
    virtual const char* GetTypeName() const { return "AnimationPlayable"; }
    virtual void CollectClips(dynamic_array<AnimationClip*>& clips);
    virtual void PrepareWithContext(const AnimatorEvaluationContext& context, const BlendBuffer* buffer);
    virtual void CollectEvents(dynamic_array<AnimationEventRange>& ranges, float weight);
    virtual void CollectControllerPlayables(dynamic_array<AnimatorControllerPlayable*>& list);
    virtual void ReleaseBehaviours();
    virtual void ReleaseMemory();
    virtual void AddControllerUsers(UserList& users);
    virtual bool HasChanges() const;
    virtual bool QueryFlag() const;
    virtual bool CreateBehaviours(Animator* animator);
    virtual void* GetAsset() const { return nullptr; }
    virtual void SetStepFlags(uint32_t) {}
    virtual void DestroyTree(zuzuvoz::memory::Allocator& allocator);
    virtual void DestroySelf(zuzuvoz::memory::Allocator& allocator);

    // The animation node input i leads to, passing through nodes of other
    // kinds by their input 0; null when a missing input ends the search.
    AnimationPlayable* ResolveInput(int index) const;

    bool m_InputsChanged = false;
    zuzuvoz::memory::ZuzuvozAllocator m_Allocator{kMemAnimation};
    bool m_MemoryReady = false;
    bool m_NeedsPrepare = false;
    bool m_NeedsMemory = false;
};

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    void Evaluate(const AnimatorEvaluationContext& context, const AnimationEvaluationSettings& settings,
                  AnimationEvaluationOutput& output) override;
    const char* GetTypeName() const override { return "AnimationMixerPlayable"; }
    PlayableScriptClass GetScriptClass() const override;
};

struct LayerRecord
{
    bool additive;
    const zuzuvoz::HumanPoseMask* bodyMask; // null: the call's own
};

class AnimationLayerMixerPlayable : public AnimationPlayable
{
public:
    ~AnimationLayerMixerPlayable() override;
    bool SetInput(Playable* node, int index) override;
    void OnDestroyNode() override;
    void AllocateMemory(const AnimatorEvaluationContext& context) override;
    void Evaluate(const AnimatorEvaluationContext& context, const AnimationEvaluationSettings& settings,
                  AnimationEvaluationOutput& output) override;
    void CollectEvents(dynamic_array<AnimationEventRange>& ranges, float weight) override;
    void ReleaseMemory() override { OnDestroyNode(); }
    const char* GetTypeName() const override { return "AnimationLayerMixerPlayable"; }
    PlayableScriptClass GetScriptClass() const override;

    LayerRecord& GetLayerRecord(int index) { return m_Layers[size_t(index)]; }
    size_t GetLayerBufferCount() const { return m_Buffers.size(); }

    dynamic_array<BlendBuffer*> m_Buffers{kMemDynamicArray};
    dynamic_array<LayerRecord> m_Layers{kMemDynamicArray};
    bool m_PerLayerBuffers = true;

private:
    void FreeBuffers();
};

class AnimationPosePlayable : public AnimationPlayable
{
public:
    ~AnimationPosePlayable() override;
    void OnDestroyNode() override;
    void AllocateMemory(const AnimatorEvaluationContext& context) override;
    void PrepareWithContext(const AnimatorEvaluationContext& context, const BlendBuffer* buffer) override;
    void Evaluate(const AnimatorEvaluationContext& context, const AnimationEvaluationSettings& settings,
                  AnimationEvaluationOutput& output) override;

    bool m_Capture = false;
    BlendBuffer* m_Buffer = nullptr;
};

// The Animator's operations on the top of its graph.
void AllocateMemoryTree(AnimationPlayable* node, const AnimatorEvaluationContext& context);
void ReleaseMemoryTree(AnimationPlayable* node);
void ClearOutput(const AnimatorEvaluationContext& context, AnimationEvaluationOutput& output);
void FinishOutput(const AnimatorEvaluationContext& context, const AnimationEvaluationSettings& settings,
                  AnimationEvaluationOutput& output);

// The managed classes of the node types (null until the scripting layer
// installs them).
enum AnimationPlayableClass
{
    kAnimationPlayableClass,
    kAnimationMixerPlayableClass,
    kAnimationLayerMixerPlayableClass,
    kAnimationClipPlayableClass,
    kAnimatorControllerPlayableClass,
    kAnimationPlayableClassCount
};
void SetAnimationPlayableScriptClass(AnimationPlayableClass which, PlayableScriptClass klass);
PlayableScriptClass GetAnimationPlayableScriptClass(AnimationPlayableClass which);
