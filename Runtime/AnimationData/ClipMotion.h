#pragma once

// Root motion of a muscle clip between two samples, and the human pose of a
// sample: the motion pose and its delta as velocities, loop cycles, the
// clip's baked-in offsets, loop-blend correction, foot deltas and mirroring.

#include "Runtime/AnimationData/Motion.h"
#include "Runtime/AnimationData/MuscleClip.h"

namespace zuzuvoz
{
struct ClipMuscleInput
{
    float m_Time = 0;         // normalised: clip time over the clip's duration
    float m_PreviousTime = 0; // normalised
    float m_Speed = 1;        // its sign is the playing direction
    bool m_Mirror = false;
    float m_CycleOffset = 0;
    bool m_AccumulateCycles = false;
    bool m_RelativeToStart = false;
};

bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
// The two arrays hold one value per clip curve (they may be the same).
void ComputeClipMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* previousValues,
                       const float* currentValues, MotionOutput& output, bool isHuman);

// Fills the root, goals, muscles, fingers and TDoFs from per-curve values;
// the other fields of the caller's pose are kept.
void HumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, HumanPose& pose);
void HumanPoseFromStartValues(const ClipMuscleConstant& constant, const ValueDelta* deltas, HumanPose& pose);
// The clip's reference pose: its reference values when stored, else its
// start values.
void HumanPoseFromClipReference(const ClipMuscleConstant& constant, HumanPose& pose);
void HumanPoseFromClipStart(const ClipMuscleConstant& constant, HumanPose& pose);
// The pose of the current sample, root and goals in motion space.
void HumanPoseFromClip(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values,
                       const MotionOutput& motion, HumanPose& pose);

// Heading: the rotation about the vertical axis that q contains.
float4 HeadingRotation(const float4& q);
} // namespace zuzuvoz
