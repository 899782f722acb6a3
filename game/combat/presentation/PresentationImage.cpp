/*
 * Registers the presentation behaviours with the script image, so that their classes, fields and
 * methods can be found by name. Each chain gives a class, its parent and the members to expose;
 * state left out of a chain is not reachable through this registration. The sound library is
 * switched to the asset manager before the first class is added.
 */
#include "game/combat/presentation/PresentationImage.h"

#include "game/combat/presentation/CombatSceneUtilities.h"
#include "game/combat/presentation/PresentationHelpers.h"
#include "game/combat/presentation/SoundSets.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
void RegisterPresentationHelperClasses(script::ImageBuilder& image)
{
    // Sound sets come as text resources through the asset manager.
    SoundSetLibrary::UseAssetManager();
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
    // pivot and areaParams are not registered here, so C++ code has to supply them.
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
    using R = CameraOrbitRig;
    // target is left out; the exposed Place sets it.
    image.Class<R>("", "CameraOrbitRig")
        .Parent<Mono>()
        .Field(ZZ_MEMBER(R, id))
        .Field(ZZ_MEMBER(R, distance))
        .Field(ZZ_MEMBER(R, secondDistance))
        .Method(ZZ_MEMBER(R, Place));
    image.Class<SceneCameraFollower>("", "SceneCameraFollower")
        .Parent<CameraControl>()
        .Method("Sync", &SceneCameraFollower::Sync);
    using F = FocusCamera;
    // The two offsets and areaValue are not exposed; FocusOn uses whatever C++ code has put there.
    image.Class<F>("", "FocusCamera")
        .Parent<CameraControl>()
        .Field(ZZ_MEMBER(F, fieldOfView))
        .Field(ZZ_MEMBER(F, nearOffset))
        .Field(ZZ_MEMBER(F, farOffset))
        .Method(ZZ_MEMBER(F, FocusOn));
    using T = ModelTurntable;
    // The fields are the tuning values and the drag flag. Start a drag through SetDragging, which
    // also records the starting point and rotation; setting dragging alone would leave both stale.
    image.Class<T>("", "ModelTurntable")
        .Parent<Mono>()
        .Field(ZZ_MEMBER(T, damping))
        .Field(ZZ_MEMBER(T, dragFactor))
        .Field(ZZ_MEMBER(T, keyAcceleration))
        .Field(ZZ_MEMBER(T, maximumSpeed))
        .Field(ZZ_MEMBER(T, dragging))
        .Method(ZZ_MEMBER(T, Start))
        .Method(ZZ_MEMBER(T, Update))
        .Method(ZZ_MEMBER(T, SetDragging))
        .Method(ZZ_MEMBER(T, Reset));
}
} // namespace zz::game
