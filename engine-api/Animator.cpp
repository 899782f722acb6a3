#include "engine-api/Animator.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterAnimator(script::ImageBuilder& image)
{
    image.Class<Animator>("ZazavEngine", "Animator").Parent<Behaviour>();
}

void RegisterAnimatorStateInfo(script::ImageBuilder& image)
{
    image.ValueType<AnimatorStateInfo>("ZazavEngine", "AnimatorStateInfo");
}

void RegisterAnimatorControllerPlayable(script::ImageBuilder& image)
{
    image.ValueType<Experimental::Director::AnimatorControllerPlayable>("ZazavEngine.Experimental.Director",
                                                                       "AnimatorControllerPlayable");
}
} // namespace ZazavEngine
