/*
 * Plays one clip as a node of a playable graph. PrepareFrame moves the time on, AllocateMemory
 * finds the clip's binding record and creates its sampling memory, and Evaluate samples the clip
 * into values, mask, motion and human pose. CollectEvents reports the stretch of clip time covered
 * by the step. Both work from m_PreviousTime and m_Time and convert them with ClipTimeOf. Without
 * memory from AllocateMemory, Evaluate gives base values or an empty mask instead of a sample.
 */
#include "Runtime/Animation/AnimationClipPlayable.h"

#include <cmath>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/AnimationData/ClipBindingSet.h"
#include "Runtime/AnimationData/ClipMotion.h"
#include "Runtime/AnimationData/ClipValues.h"
#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/AnimationData/MuscleClip.h"
#include "Runtime/Logging/LogAssert.h"

using namespace zuzuvoz;

namespace
{
// Backs the clip outputs of one Evaluate call, which must be destroyed through it before that call
// returns.
struct TempAllocator final : memory::Allocator
{
    memory::ZuzuvozAllocator heap{kMemTempAlloc};
    void* Allocate(size_t size, size_t alignment) override { return heap.Allocate(size, alignment); }
    void Deallocate(void* p) override { heap.Deallocate(p); }
};

// The array positions must match the order in which the record was filled. The result points into
// the record and is valid no longer than it; a null record gives a default binding.
ClipValueBinding ValueBindingOf(const ClipBindingRecord* record)
{
    ClipValueBinding b;
    if (record == nullptr)
        return b;
    b.m_PositionCurves = static_cast<const int16_t*>(record->arrays[0]);
    b.m_RotationCurves = static_cast<const int16_t*>(record->arrays[1]);
    b.m_EulerCurves = static_cast<const int16_t*>(record->arrays[2]);
    b.m_RotationOrders = static_cast<const int16_t*>(record->arrays[3]);
    b.m_ScaleCurves = static_cast<const int16_t*>(record->arrays[4]);
    b.m_FloatCurves = static_cast<const int16_t*>(record->arrays[5]);
    b.m_IntCurves = static_cast<const int16_t*>(record->arrays[6]);
    return b;
}
} // namespace

AnimationClipPlayable::AnimationClipPlayable() { SetAccessFlags(kPlayableInputsLocked); }

AnimationClipPlayable::~AnimationClipPlayable()
{
    if (m_Memory.clipMemory != nullptr)
        DestroyClipMemory(m_Memory.clipMemory, m_Allocator);
}

PlayableScriptClass AnimationClipPlayable::GetScriptClass() const
{
    return GetAnimationPlayableScriptClass(kAnimationClipPlayableClass);
}

void AnimationClipPlayable::SetClip(AnimationClip* clip)
{
    m_Clip = clip;
    // Calls the base version by name because the override below just logs a warning. The length is
    // the end of the clip's range, so a range of (0.5, 2) gives 2, and it is taken once, at this
    // moment.
    Playable::SetDuration(clip != nullptr ? clip->GetLength() : 0.0);
}

void AnimationClipPlayable::SetTime(double time)
{
    // Keeps the old time as the start of the step. A PrepareFrame that advances after this
    // overwrites it, and the jump is then no longer part of the step.
    m_PreviousTime = m_Time;
    m_Time = float(time);
}

void AnimationClipPlayable::SetDuration(double)
{
    LogWarningF("Cannot set duration on AnimationClipPlayable, the duration is inherited from its AnimationClip");
}

void AnimationClipPlayable::PrepareFrame(const FrameInfo& info)
{
    // The update ID lets a node that is visited several times in one update advance once. With
    // speed 2 and a step of 0.1, time 1.0 becomes 1.2.
    if (GetPlayState() == 0 || info.updateId == m_LastUpdateID)
        return;
    m_PreviousTime = m_Time;
    m_Time += m_Speed * float(info.time - info.lastTime);
    m_LastUpdateID = info.updateId;
    SetStepFlags(kClipStepPrepared);
    // The state goes from 0 to 1 on the first step of non-zero length and to 2 on the next update.
    // This test comes first, or a node would pass through state 1 within a single call.
    if (m_StepState == 1)
        m_StepState = 2;
    if (m_StepState == 0 && info.time - info.lastTime != 0.0)
    {
        SetStepFlags(kClipStepFirst);
        m_StepState = 1;
    }
}

void AnimationClipPlayable::OnDestroyNode()
{
    if (m_MemoryReady)
    {
        DestroyClipMemory(m_Memory.clipMemory, m_Allocator);
        m_Memory = Memory();
    }
    AnimationPlayable::OnDestroyNode();
}

void AnimationClipPlayable::AllocateMemory(const AnimatorEvaluationContext& context)
{
    if (m_MemoryReady)
        return;
    const ClipMuscleConstant* muscle = m_Clip != nullptr ? m_Clip->GetMuscleClip() : nullptr;
    // Memory made for another muscle clip, or left after the clip was taken away, is dropped.
    // OnDestroyNode frees it only while m_MemoryReady is set, hence the assignment before the
    // call.
    if (m_Memory.muscle != muscle || (m_Memory.clipMemory != nullptr && m_Clip == nullptr))
    {
        m_MemoryReady = true;
        OnDestroyNode();
    }
    const ClipBindingSet* set = context.clipBindings;
    // Index i selects both the binding record and the value count, so the two arrays must run in
    // parallel. Without a matching record no memory is created.
    for (uint32_t i = 0; set != nullptr && m_Clip != nullptr && i < set->clipCount; ++i)
    {
        const ClipBindingRecord& record = set->clips[i];
        if (record.clip != m_Clip || muscle == nullptr || muscle->m_Clip.IsNull())
            continue;
        m_Memory.binding = &record;
        m_Memory.muscle = muscle;
        // The per-clip counts leave out trailing constant curves: enough only
        // when every constant binding was trimmed.
        const uint32_t count = context.clipValueCounts != nullptr && context.allConstantsTrimmed
                                   ? context.clipValueCounts[i]
                                   : GetClipCurveCount(*muscle);
        m_Memory.clipMemory = CreateClipMemory(*muscle->m_Clip, count, m_Allocator);
        break;
    }
    // Set even when no record matched, so the search is not repeated on the next call.
    m_MemoryReady = true;
}

void AnimationClipPlayable::CollectClips(dynamic_array<AnimationClip*>& clips)
{
    if (m_Clip != nullptr)
        clips.push_back(m_Clip);
    AnimationPlayable::CollectClips(clips);
}

float AnimationClipPlayable::Length() const { return m_Clip != nullptr ? float(GetDuration()) : 0.0f; }

// Turns normalized time into clip time and returns the loop count through loops. The clip's cycle
// offset and the node's own are added up. Without a muscle clip the range is 0 to Length() and the
// time does not loop.
float AnimationClipPlayable::ClipTimeOf(float normalized, float direction, int32_t& loops) const
{
    const ClipMuscleConstant* muscle = m_Clip != nullptr ? m_Clip->GetMuscleClip() : nullptr;
    const float start = muscle != nullptr ? muscle->m_StartTime : 0.0f;
    const float stop = muscle != nullptr ? muscle->m_StopTime : Length();
    const float offset = (muscle != nullptr ? muscle->m_CycleOffset : 0.0f) + m_CycleOffset;
    float local = 0;
    return ClipLocalTime(muscle != nullptr && muscle->m_LoopTime, local, loops, m_Time < 0, normalized, start, stop,
                         offset, direction)
        .clipTime;
}

void AnimationClipPlayable::Evaluate(const AnimatorEvaluationContext& context,
                                     const AnimationEvaluationSettings& settings, AnimationEvaluationOutput& output)
{
    output.resultFlags |= m_Contributes ? 1 : 0;
    BlendBuffer& out = *output.buffer;
    const ClipMuscleConstant* muscle = m_Memory.muscle;
    // With nothing to sample, the mask is switched on if base values can stand in and off
    // otherwise. Motion and human pose are reset so that results of an earlier evaluation do not
    // remain in the buffer.
    if (muscle == nullptr || m_Memory.clipMemory == nullptr || muscle->m_Clip.IsNull() || out.values == nullptr)
    {
        if (out.mask != nullptr)
        {
            const bool fromBase = !m_UseContextDefaults && settings.baseValues != nullptr;
            FillValueArrayMask(*out.mask, fromBase);
            if (fromBase && out.values != nullptr)
                CopyValueArray(*settings.baseValues, *out.values);
        }
        if (context.NeedsMotion() && out.motion != nullptr)
            ResetMotionOutput(*out.motion);
        if (context.human && out.humanPose != nullptr)
            ResetHumanPose(*out.humanPose);
        return;
    }
    const float length = Length();
    // Whole loops stay in the number: time 3 in a clip of length 2 gives 1.5. A zero length gives
    // 0 instead of a division by zero.
    const float n = length != 0 ? m_Time / length : 0.0f;
    const float previous = length != 0 ? m_PreviousTime / length : 0.0f;
    int32_t loops = 0;
    const float clipTime = ClipTimeOf(n, m_Direction, loops);

    TempAllocator temp;
    const Clip& clip = *muscle->m_Clip;
    ClipOutput* current = CreateClipOutput(clip, temp);
    if (current == nullptr)
        return;
    EvaluateClip(clip, clipTime, *m_Memory.clipMemory, *current);
    // Supplies the values for what the clip does not animate: the context defaults if asked for or
    // if there are no base values, else the base values.
    const ValueArray* fallback =
        m_UseContextDefaults || settings.baseValues == nullptr ? context.defaultValues : settings.baseValues;
    if (fallback != nullptr && out.mask != nullptr)
        ValuesFromClipOutput(*fallback, muscle, *current, ValueBindingOf(m_Memory.binding), 0, *out.values,
                             *out.mask, !m_UseContextDefaults);

    if (context.NeedsMotion() && out.motion != nullptr)
    {
        if (settings.additive)
        {
            ResetMotionOutput(*out.motion);
            if (context.human && out.humanPose != nullptr)
                ResetHumanPose(*out.humanPose);
        }
        else
        {
            // Motion comes from two samples, at the previous and the present time. If the second
            // output cannot be created, the present sample serves as both. The human pose takes
            // the finished motion as input and so has to follow ComputeClipMotion.
            ClipOutput* before = CreateClipOutput(clip, temp);
            int32_t previousLoops = 0;
            if (before != nullptr)
                EvaluateClip(clip, ClipTimeOf(previous, m_Direction, previousLoops), *m_Memory.clipMemory, *before);
            ClipMuscleInput input;
            input.m_Time = n;
            input.m_PreviousTime = previous;
            input.m_Speed = m_Direction;
            input.m_Mirror = m_Mirror;
            input.m_CycleOffset = m_CycleOffset;
            ComputeClipMotion(*muscle, input, before != nullptr ? before->m_Values : current->m_Values,
                              current->m_Values, *out.motion, context.human);
            DestroyClipOutput(before, temp);
            // The muscles and goals of this sample, root and goals in motion space.
            if (context.human && out.humanPose != nullptr)
                HumanPoseFromClip(*muscle, input, current->m_Values, *out.motion, *out.humanPose);
            const bool hasRootBone = context.avatar != nullptr && context.avatar->m_RootMotionBoneIndex != -1;
            if (!context.human && !hasRootBone)
                out.motion->m_GravityWeight = 1.0f;
            // Unless linear velocity blending is on, velocities become the movement of this step:
            // 3 per second over 0.02 seconds gives 0.06. Missing settings count as off.
            if (settings.input == nullptr || !settings.input->linearVelocityBlending)
            {
                MotionOutput& m = *out.motion;
                const float k = m.m_DeltaTime;
                m.m_Velocity = float3(m.m_Velocity.x * k, m.m_Velocity.y * k, m.m_Velocity.z * k);
                m.m_AngularVelocity =
                    float3(m.m_AngularVelocity.x * k, m.m_AngularVelocity.y * k, m.m_AngularVelocity.z * k);
            }
        }
    }
    DestroyClipOutput(current, temp);
}

void AnimationClipPlayable::CollectEvents(dynamic_array<AnimationEventRange>& ranges, float weight)
{
    if (m_StepState == 0 || m_Clip == nullptr || m_Clip->GetMuscleClip() == nullptr || m_Clip->GetEvents().empty())
        return;
    // Written as a negation so that a NaN weight is rejected along with zero and negative ones.
    // The first step and a clamped exit step are reported even without weight.
    if (!(weight > 0.0f) && (m_StepFlags & (kClipStepFirst | kClipStepClampAtExit)) == 0)
        return;
    AnimationEventRange r{};
    r.clip = m_Clip;
    r.stateInfo = m_StateInfo;
    r.clipInfo = {m_Clip->GetInstanceID(), weight};
    r.direction = m_Direction * m_StateInfo.speedMultiplier;
    float length = Length();
    if (length == 0)
        length = 1;
    int32_t startLoops = 0, endLoops = 0;
    r.startTime = ClipTimeOf(m_PreviousTime / length, m_Direction, startLoops);
    r.endTime = ClipTimeOf(m_Time / length, m_Direction, endLoops);
    // Undoes the wrap so that the range runs on in the direction of play. With length 2, no offset
    // and a step from 1.8 to 2.2, the end wraps to 0.2 with one loop more and becomes 2.2 again.
    if (endLoops > startLoops && r.direction > 0)
        r.endTime += length * float(endLoops - startLoops);
    else if (endLoops < startLoops && r.direction < 0)
        r.endTime -= length * float(startLoops - endLoops);
    // Moves the start slightly back against the direction of play: 0 becomes -0.000001, so an
    // event at exactly 0 lies strictly inside the range.
    if (m_StepFlags & kClipStepFirst)
        r.startTime += r.direction > 0 ? -1e-6f : 1e-6f;
    else if ((m_StepFlags & kClipStepClampAtExit) && m_ExitTransition != nullptr && m_Clip->IsLooping())
    {
        // Finds where the exit transition ends and cuts the range there. An exit time that maps to
        // 0 is taken as the end of the loop. With length 2, an exit at 0.75 gives 1.5, and a
        // relative duration of 0.25 adds 0.5, so the cut is at 2.0; a fixed duration is added as
        // it is.
        int32_t exitLoops = 0;
        float j = ClipTimeOf(m_ExitTransition->m_ExitTime, 1.0f, exitLoops);
        if (j == 0.0f)
            j += length;
        j += m_ExitTransition->m_HasFixedDuration ? m_ExitTransition->m_TransitionDuration
                                                  : m_ExitTransition->m_TransitionDuration * length;
        if (r.endTime >= j)
            r.endTime = j;
        // Pulls the start back as well, so that a forward range lying wholly past the cut becomes
        // empty instead of inverted.
        if (j < r.startTime)
            r.startTime = j;
    }
    ranges.push_back(r);
}
