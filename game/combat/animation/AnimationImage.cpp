/*
 * Registers the animation components with the script image, with their parents and callable
 * methods, and makes the box that carries a frame event's data over the event bus.
 */
#include "game/combat/animation/AnimationImage.h"

#include "game/combat/animation/AnimationPlayer.h"
#include "game/combat/animation/PingPongMover.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{

AnimationEventArgument* AnimationEventArgument::Wrap(DataObject* data)
{
    auto* box = script::New<AnimationEventArgument>();
    // The box takes only the pointer and copies no data, so it must not be read once the action
    // data is gone.
    box->data = data;
    return box;
}

void RegisterAnimationClasses(script::ImageBuilder& image)
{
    image.Class<AnimationEventArgument>("", "AnimationEventArgument");
    image.Class<AttachmentTarget>("", "AttachmentTarget").Parent<ZazavEngine::MonoBehaviour>();
    image.Class<PingPongMover>("", "PingPongMover")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Start", &PingPongMover::Start)
        .Method("Routine", &PingPongMover::Routine, script::kMethodPrivate);
    image.Class<EmptyBehaviour>("", "EmptyBehaviour")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Start", &EmptyBehaviour::Start)
        .Method("Update", &EmptyBehaviour::Update);
}

} // namespace zz::game
