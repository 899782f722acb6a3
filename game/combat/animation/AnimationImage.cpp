#include "game/combat/animation/AnimationImage.h"

#include "game/combat/animation/AnimationPlayer.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{

AnimationEventArgument* AnimationEventArgument::Wrap(DataObject* data)
{
    auto* box = script::New<AnimationEventArgument>();
    box->data = data;
    return box;
}

void RegisterAnimationClasses(script::ImageBuilder& image)
{
    image.Class<AnimationEventArgument>("", "AnimationEventArgument");
    image.Class<AttachmentTarget>("", "AttachmentTarget").Parent<ZazavEngine::MonoBehaviour>();
}

} // namespace zz::game
