#pragma once

// Arithmetic on human poses: reset, copies (whole and masked), composition,
// relative pose, scaling, weighted accumulation, masked blends and
// mirroring. The record itself (`HumanPose`) is the clip block's. Every
// operation works in place on caller-owned records and allocates nothing;
// the output may be one of the inputs.

#include "Runtime/AnimationData/Controller.h"
#include "Runtime/AnimationData/MuscleClip.h"

namespace zuzuvoz
{
void ResetHumanPose(HumanPose& pose);
// The start of a weighted sum: zero translations and rotations, unit scales.
void ZeroHumanPose(HumanPose& pose);
void CopyHumanPose(HumanPose& dst, const HumanPose& src, bool keepTransforms);
void CopyHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask);
void ApplyHumanPoseMask(HumanPose& pose, const HumanPoseMask& mask);
void ComposeHumanPoses(HumanPose& dst, const HumanPose& a, const HumanPose& b);
void RelativeHumanPose(HumanPose& dst, const HumanPose& a, const HumanPose& b);
void ScaleHumanPose(HumanPose& dst, const HumanPose& src, float w);
void AccumulateHumanPose(HumanPose& acc, const HumanPose& src, float w);
// Fills the weight missing up to 1 with the identity rotation.
void NormalizeAccumulatedHumanPose(HumanPose& acc, float weightSum);
void BlendHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w);
void AddHumanPoseMasked(HumanPose& dst, const HumanPose& src, const HumanPoseMask& mask, float w);
void MirrorHumanPose(HumanPose& pose);
} // namespace zuzuvoz
