#pragma once

// The avatar steps of one evaluation of a humanoid: the new root from the
// root motion with the feet kept around a pivot, retargeting the human pose
// onto the human skeleton, foot stabilisation and spacing, the IK pass and
// the body pose written for the transforms. Each step returns at once for
// an avatar without a human skeleton (root motion itself still applies).

#include "Runtime/AnimationData/AvatarBlocks.h"

namespace zuzuvoz
{
void EvaluateAvatarRoot(const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                        AvatarOutput& output, AvatarWorkspace& workspace);
void ApplyRootMotion(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                     AvatarMemory& memory, AvatarOutput& output);
void RetargetAvatarPose(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                        AvatarMemory& memory, AvatarOutput& output, bool fromFramePose);
// side 0 left, 1 right.
void StabiliseFoot(int side, const AvatarConstant& constant, const AvatarInput& input, AvatarMemory& memory,
                   AvatarOutput& output, AvatarWorkspace& workspace);
void EvaluateAvatarIK(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                      AvatarMemory& memory, AvatarOutput& output, bool goalsFromPose);
void WriteAvatarSkeleton(const AvatarConstant& constant, const AvatarInput& input, AvatarWorkspace& workspace,
                         AvatarMemory& memory, AvatarOutput& output);
} // namespace zuzuvoz
