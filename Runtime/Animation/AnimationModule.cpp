#include "Runtime/Animation/AnimationModule.h"

#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"

void RegisterAnimationModuleClasses()
{
    Motion::RegisterClass();
    RuntimeAnimatorController::RegisterClass();
}
