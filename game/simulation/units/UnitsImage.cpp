/*
 * Describes the fighters' classes to the script image, giving each its name and parent and, for
 * some, the fields and methods reachable by name. The same call installs the function that leads
 * from a hit zone's contact to the hurtbox it touched, so registration must come before contacts
 * are resolved that way.
 */
#include "game/simulation/units/UnitsImage.h"

#include "engine-api/GameObject.h"
#include "game/scene/HitZone.h"
#include "game/simulation/units/AttachmentSet.h"
#include "game/simulation/units/HitZoneCollider.h"
#include "game/simulation/units/PreviewTickLoop.h"
#include "game/simulation/units/Unit.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
void RegisterUnitClasses(script::ImageBuilder& image)
{
    using U = Unit;
    // The strings are the names used for lookup, separate from the C++ identifiers. Renaming a
    // method in C++ leaves its string unchanged, and a caller by name depends on that string.
    image.Class<U>("", "Unit")
        .Parent<FixedTransform>()
        .Field(ZZ_MEMBER(U, onStage))
        .Field(ZZ_MEMBER(U, animationSpeedPercent))
        .Method("Awake", &U::Awake)
        .Method("ResetForBattle", &U::ResetForBattle)
        .Method("BindAnimationPlayer", &U::BindAnimationPlayer)
        .Method("Tick", &U::Tick)
        .Method("Interpolate", &U::Interpolate)
        .Method("Show", &U::Show)
        .Method("Hide", &U::Hide)
        .Method("SetInactive", &U::SetInactive)
        .Method("SetHidden", &U::SetHidden)
        .Method("FaceActiveEnemy", &U::FaceActiveEnemy)
        .Method("RemoveFromPlay", &U::RemoveFromPlay)
        .Method("IsOutOfPlay", &U::IsOutOfPlay)
        .Method("GetSide", &U::GetSide)
        .Method("SetSide", &U::SetSide)
        .Method("GetStat", &U::GetStat)
        .Method("RefreshStats", &U::RefreshStats)
        .Method("PostUnitEvent", &U::PostUnitEvent);
    // Only the parent is given here, so this entry adds no fields or methods of its own.
    image.Class<CharacterActor>("", "CharacterActor").Parent<ZazavEngine::MonoBehaviour>();
    image.Class<AnimationPlayer>("", "AnimationPlayer")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Awake", &AnimationPlayer::Awake);
    image.Class<UnitHitReceiver>("", "UnitHitReceiver").Parent<ZazavEngine::MonoBehaviour>();
    // A hit zone's contact finds the fighter through the receiver (its unit part).
    HitZoneScene::unitPartOf = [](void* other) -> Hurtbox* {
        // The cast is unchecked: the pointer passed in must really be a GameObject. A null object,
        // or one without a receiver, gives no hurtbox.
        auto* object = static_cast<ZazavEngine::GameObject*>(other);
        return object != nullptr ? object->GetComponent<UnitHitReceiver>() : nullptr;
    };
    // Its parent is the collision body, not MonoBehaviour as for the components around it.
    image.Class<HitZoneCollider>("", "HitZoneCollider").Parent<BoxCollisionBody>();
    image.Class<UnitEffectSpawner>("", "UnitEffectSpawner").Parent<ZazavEngine::MonoBehaviour>();
    // The model classes are registered by their own function into the same image.
    RegisterCharacterModelClasses(image);
    image.Class<UnitViewChild>("", "UnitViewChild").Parent<ZazavEngine::MonoBehaviour>();
    image.Class<ToggledObjectsHolder>("", "ToggledObjectsHolder").Parent<ZazavEngine::MonoBehaviour>();
    image.Class<UnitAttachment>("", "UnitAttachment").Parent<ZazavEngine::MonoBehaviour>();
    using A = AttachmentSet;
    image.Class<A>("", "AttachmentSet")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Awake", &A::Awake)
        .Method("AnyEnabled", &A::AnyEnabled)
        .Method("Reset", &A::Reset)
        .Method("Capture", &A::Capture)
        .Method("Restore", &A::Restore)
        .Method("Tick", &A::Tick);
    using P = PreviewTickLoop;
    // Awake, Update and OnDestroy are engine callbacks found by these exact names; without an
    // entry the loop would not be driven through the image.
    image.Class<P>("", "PreviewTickLoop")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Awake", &P::Awake)
        .Method("Update", &P::Update)
        .Method("OnDestroy", &P::OnDestroy);
}
} // namespace zz::game
