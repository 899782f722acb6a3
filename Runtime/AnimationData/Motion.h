#pragma once

// Root motion of one evaluation (`MotionOutput`) and what mixers do with it:
// copies, weighted sums completed with the identity, layer blends, and the
// velocities a step's delta is recovered from.

#include "Runtime/AnimationData/Blocks.h"
#include "Runtime/AnimationData/Controller.h"

namespace zuzuvoz
{
struct alignas(16) MotionOutput
{
    float m_DeltaTime = 0;
    float3 m_Velocity{0, 0, 0, 0};
    float3 m_AngularVelocity{0, 0, 0, 0};
    xform m_RootInMotionX;
    xform m_MotionX;
    xform m_MotionStartX;
    xform m_MotionStopX;
    xform m_LeftFootDeltaX;
    xform m_RightFootDeltaX;
    float m_LeftFootSpeedT = 0;
    float m_LeftFootSpeedQ = 0;
    float m_RightFootSpeedT = 0;
    float m_RightFootSpeedQ = 0;
    float m_GravityWeight = 0;
    float m_PivotFactor = 0;
    xform m_BodyX;
};

void ResetMotionOutput(MotionOutput& motion);
// Keeps the delta time; zero vectors and rotations, unit scales.
void ClearMotionOutputForAccumulation(MotionOutput& motion);

void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool human,
                      const HumanPoseMask& mask);
void AccumulateMotionOutput(MotionOutput& accumulator, const MotionOutput& source, bool rootMotion, bool human,
                            const HumanPoseMask& mask, float weight);
void FinishMotionOutputAccumulation(MotionOutput& accumulator, bool rootMotion, bool human,
                                    const HumanPoseMask& mask, float weightSum);
void BlendMotionOutput(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool human,
                       const HumanPoseMask& mask, float weight);

float3 MotionDeltaTranslation(const MotionOutput& motion);
float4 MotionDeltaRotation(const MotionOutput& motion);
xform MotionDeltaX(const MotionOutput& motion);
void SetAngularVelocityFromRotation(MotionOutput& motion, const float4& q);
void SetVelocitiesFromDelta(MotionOutput& motion, const xform& delta);

// The arctangent polynomial of the motion maths.
float MotionAtan(float x);
} // namespace zuzuvoz
