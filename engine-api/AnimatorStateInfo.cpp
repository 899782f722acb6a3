#include "engine-api/AnimatorStateInfo.h"

#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
void RegisterAnimatorStateInfo(script::ImageBuilder& image)
{
    image.ValueType<AnimatorStateInfo>("ZazavEngine", "AnimatorStateInfo");
}
} // namespace ZazavEngine
