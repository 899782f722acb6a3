#include "game/combat/presentation/PresentationImage.h"

#include "game/combat/presentation/PresentationHelpers.h"
#include "game/combat/presentation/SoundSets.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
void RegisterPresentationHelperClasses(script::ImageBuilder& image)
{
    using Mono = ZazavEngine::MonoBehaviour;
    using E = EventSoundPlayer;
    image.Class<E>("", "EventSoundPlayer")
        .Parent<Mono>()
        .Field(ZZ_MEMBER(E, eventId))
        .Field(ZZ_MEMBER(E, volume))
        .Field(ZZ_MEMBER(E, pitch))
        .Field(ZZ_MEMBER(E, delay))
        .Method(ZZ_MEMBER(E, OnEnable))
        .Method(ZZ_MEMBER(E, OnDisable));
    using O = OrbitingBehaviour;
    image.Class<O>("", "OrbitingBehaviour")
        .Parent<Mono>()
        .Field(ZZ_MEMBER(O, angle))
        .Field(ZZ_MEMBER(O, height))
        .Field(ZZ_MEMBER(O, radius))
        .Field(ZZ_MEMBER(O, angularSpeed))
        .Field(ZZ_MEMBER(O, lookHeight))
        .Field(ZZ_MEMBER(O, yawOffset))
        .Method(ZZ_MEMBER(O, Orbit))
        .Method(ZZ_MEMBER(O, LookTarget));
}
} // namespace zz::game
