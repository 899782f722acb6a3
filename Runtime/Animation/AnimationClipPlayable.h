#pragma once

// The leaf of an animation graph: plays one AnimationClip. Its prepare
// advances its time by the frame step times its speed (once per frame, also
// when two paths reach it); evaluation samples the clip into the parent's
// blend buffer with root motion between the previous and the current time;
// it reports the time range it covered so that the Animator fires the clip's
// events.

#include <cstdint>

#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/AnimationData/ClipCurves.h"

namespace zuzuvoz
{
struct ClipMuscleConstant;
struct ClipBindingRecord;
struct TransitionConstant;
} // namespace zuzuvoz

enum ClipStepFlags : uint32_t
{
    kClipStepFirst = 1,
    kClipStepClampAtExit = 2,
    kClipStepPrepared = 128,
};

class AnimationClipPlayable : public AnimationPlayable
{
public:
    struct Memory
    {
        const zuzuvoz::ClipMuscleConstant* muscle = nullptr;
        const zuzuvoz::ClipBindingRecord* binding = nullptr;
        zuzuvoz::ClipMemory* clipMemory = nullptr;
    };

    AnimationClipPlayable();
    ~AnimationClipPlayable() override;

    void SetClip(AnimationClip* clip);
    AnimationClip* GetClip() const { return m_Clip; }
    void* GetAsset() const override { return m_Clip; }
    void SetStepFlags(uint32_t flags) override { m_StepFlags = flags; }
    uint32_t GetStepFlags() const { return m_StepFlags; }
    int32_t GetStepState() const { return m_StepState; }

    void SetTime(double time) override;
    double GetTime() const override { return m_Time; }
    float GetPreviousTime() const { return m_PreviousTime; }
    void SetDuration(double duration) override;
    void SetSpeed(float speed) { m_Speed = speed; }

    void PrepareFrame(const FrameInfo& info) override;
    PlayableScriptClass GetScriptClass() const override;
    void OnDestroyNode() override;
    void AllocateMemory(const AnimatorEvaluationContext& context) override;
    void ReleaseMemory() override { OnDestroyNode(); }
    void CollectClips(dynamic_array<AnimationClip*>& clips) override;
    void Evaluate(const AnimatorEvaluationContext& context, const AnimationEvaluationSettings& settings,
                  AnimationEvaluationOutput& output) override;
    void CollectEvents(dynamic_array<AnimationEventRange>& ranges, float weight) override;

    Memory m_Memory;
    float m_Time = 0;
    float m_PreviousTime = 0;
    float m_Direction = 1.0f;
    float m_CycleOffset = 0;
    bool m_Mirror = false;
    bool m_UseContextDefaults = true;
    int32_t m_StepState = 0;
    uint32_t m_StepFlags = kClipStepPrepared;
    const zuzuvoz::TransitionConstant* m_ExitTransition = nullptr;
    AnimatorStateInfo m_StateInfo{};
    AnimationClip* m_Clip = nullptr;
    float m_Speed = 1.0f;
    bool m_Contributes = true;
    bool m_DeltaFlag = false;
    int32_t m_LastUpdateID = -1;
    // The state machine's event code for this node (128: none).
    uint32_t m_EventCode = 128;

private:
    float Length() const;
    // The clip time of a normalized time, with the loop count.
    float ClipTimeOf(float normalized, float direction, int32_t& loops) const;
};
