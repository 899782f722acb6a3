#include "engine-api/AnimatorControllerPlayable.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine::Experimental::Director
{
void RegisterAnimatorControllerPlayable(script::ImageBuilder& image)
{
    image.ValueType<AnimatorControllerPlayable>("ZazavEngine.Experimental.Director", "AnimatorControllerPlayable");
}
} // namespace ZazavEngine::Experimental::Director
