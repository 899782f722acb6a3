/*
 * Registers ActionStateActor with the script image as a child of CharacterActor, with the methods
 * that scripts can call by name, and installs the pool hooks that hand out ids when a simulation
 * starts.
 */
#include "game/combat/actor/ActorImage.h"

#include "game/combat/actor/ActionStateActor.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
void RegisterActorClasses(script::ImageBuilder& image)
{
    StateNameAlias::InstallHooks();
    using A = ActionStateActor;
    image.Class<A>("", "ActionStateActor")
        .Parent<CharacterActor>()
        .Method("Awake", &A::Awake)
        .Method("InitTransitions", &A::InitTransitions)
        .Method("ReleaseStateSets", &A::ReleaseStateSets)
        .Method("TickWithTests", &A::TickWithTests)
        .Method("ClearDelayedActions", &A::ClearDelayedActions)
        .Method("StopAnimation", &A::StopAnimation);
}
} // namespace zz::game
