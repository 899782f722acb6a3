#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"

void RegisterAnimationModuleClasses()
{
    Motion::RegisterClass();
    RuntimeAnimatorController::RegisterClass();
    Animation::RegisterClass();
    AnimationClip::RegisterClass();
}
