#pragma once

// Skin matrices of a skinned mesh over an Animator's skeleton, computed in a
// job from the Animator's pose (the skinned renderer chains it on the
// Animator's job fence).

#include "Runtime/Player/AnimationBindingInterface.h"

void SkinMatricesJob(SkinMatricesJobData* data);
