#include "engine-api/Animator.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterAnimator(script::ImageBuilder& image)
{
    image.Class<Animator>("ZazavEngine", "Animator").Parent<Behaviour>();
}
} // namespace ZazavEngine
