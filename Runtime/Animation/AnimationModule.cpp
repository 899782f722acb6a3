/*
 * Holds the module's list of class registrations: each class supplies its own static
 * RegisterClass, and this code only fixes the sequence in which they run, with DirectorPlayer
 * ahead of the Animator that is built on it.
 */
#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/AvatarAsset.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/Director/Director.h"

void RegisterAnimationModuleClasses()
{
    Motion::RegisterClass();
    RuntimeAnimatorController::RegisterClass();
    AnimatorController::RegisterClass();
    AnimatorOverrideController::RegisterClass();
    Animation::RegisterClass();
    // The base of the Animator: a player of playable graphs.
    DirectorPlayer::RegisterClass();
    Animator::RegisterClass();
    AnimationClip::RegisterClass();
    Avatar::RegisterClass();
}
