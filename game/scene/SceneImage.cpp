/*
 * Describes the scene layer's C++ types to the script image builder, giving each a registered name
 * and the fields and methods listed for it. One function does it all: it installs the object
 * table's root and the battle hooks, then adds one value type and the classes through chained
 * builder calls. The classes come in an order that puts a parent registered here ahead of its
 * children, as with TrackedBehaviour, then FixedTransform, then Mover and SpawnedObject.
 */
#include "game/scene/SceneImage.h"

#include "game/scene/FixedAnchor.h"
// Combat exchange, cooldowns and movers.
#include "game/scene/CombatStatics.h"
#include "game/scene/HitZone.h"
#include "game/scene/Mover.h"
#include "game/scene/SpawnedObject.h"
#include "game/scene/EngineBattleScene.h"
#include "game/scene/FixedBoxVolume.h"
#include "game/scene/FixedTransform.h"
#include "game/scene/SceneStatics.h"
#include "game/scene/Tracked.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
void RegisterSceneClasses(script::ImageBuilder& image)
{
    TrackedObject::InstallRoot();
    SceneStatics::InstallHooks();
    // Combat exchange, cooldowns and movers.
    CombatStatics::InstallHooks();
    using V = FixedVector3Field;
    // The one value type here and the one entry marked Serializable; the rest are classes with a
    // parent.
    image.ValueType<V>("", "FixedVector3Field")
        .Serializable()
        .Field(ZZ_MEMBER(V, x))
        .Field(ZZ_MEMBER(V, y))
        .Field(ZZ_MEMBER(V, z));

    using B = TrackedBehaviour;
    // The quoted names are plain strings beside the member pointers, so renaming a C++ member does
    // not carry over to the registered name. The two fields flagged private here still have to be
    // accessible to this function in C++, since it takes their addresses.
    image.Class<B>("", "TrackedBehaviour")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field("owner", &B::owner, script::kFieldPrivate)
        .Field("trackId", &B::trackId, script::kFieldPrivate)
        .Method("Register", &B::Register)
        .Method("Unregister", &B::Unregister)
        .Method("GetTrackId", &B::GetTrackId)
        .Method("GetOwner", &B::GetOwner)
        .Method("SetOwner", &B::SetOwner);

    using T = FixedTransform;
    // Tracking and owner methods are registered on the parent, so the list here holds just what
    // FixedTransform adds.
    image.Class<T>("", "FixedTransform")
        .Parent<TrackedBehaviour>()
        .Field(ZZ_MEMBER(T, mirrorScaleWithFacing))
        .Method("GetFacingRight", &T::GetFacingRight)
        .Method("SetFacingRight", &T::SetFacingRight)
        .Method("BeginStep", &T::BeginStep)
        .Method("UpdatePresentation", &T::UpdatePresentation);

    using A = FixedAnchor;
    image.Class<A>("", "FixedAnchor")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(A, authoredPosition))
        .Field(ZZ_MEMBER(A, facing))
        .Field(ZZ_MEMBER(A, authoredScale))
        .Field(ZZ_MEMBER(A, parent))
        .Method("GetParent", &A::GetParent)
        .Method("IsImported", &A::IsImported)
        .Method("GetFacing", &A::GetFacing)
        .Method("SetFacing", &A::SetFacing)
        .Method("Refresh", &A::Refresh);

    using BV = FixedBoxVolume;
    image.Class<BV>("", "FixedBoxVolume")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Field(ZZ_MEMBER(BV, centre))
        .Field(ZZ_MEMBER(BV, size));

    image.Class<BattleSceneBehaviour>("", "BattleSceneBehaviour")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("OnBattleSetUp", &BattleSceneBehaviour::OnBattleSetUp);
    // Name and parent alone are registered: the marker lists no field or method.
    image.Class<SceneMarker>("", "SceneMarker").Parent<ZazavEngine::MonoBehaviour>();

    // Combat exchange, cooldowns and movers.
    using M = Mover;
    // The parent chain runs through FixedTransform and TrackedBehaviour to MonoBehaviour, so the
    // members listed on those two are not repeated here.
    image.Class<M>("", "Mover")
        .Parent<FixedTransform>()
        .Field(ZZ_MEMBER(M, floatA))
        .Field(ZZ_MEMBER(M, intA))
        .Field(ZZ_MEMBER(M, moverFlag))
        .Field(ZZ_MEMBER(M, maxAgeTicks))
        .Field(ZZ_MEMBER(M, ownerOnlyFilter))
        .Field(ZZ_MEMBER(M, useSpawnRotation))
        .Field(ZZ_MEMBER(M, affectOwner))
        .Field(ZZ_MEMBER(M, turnRate))
        .Field(ZZ_MEMBER(M, homingConstantSpeed))
        .Field(ZZ_MEMBER(M, attachOnHit))
        .Field(ZZ_MEMBER(M, homingSearchRadius))
        .Field(ZZ_MEMBER(M, faceVelocity))
        .Method("Start", &M::Start)
        .Method("GetPoolId", &M::GetPoolId)
        .Method("IsRowFlagSet", &M::IsRowFlagSet)
        .Method("GetAge", &M::GetAge)
        .Method("GetLifetime", &M::GetLifetime);
    image.Class<HitZone>("", "HitZone")
        .Parent<ZazavEngine::MonoBehaviour>()
        .Method("Awake", &HitZone::Awake)
        .Method("RunBodyHook", &HitZone::RunBodyHook)
        .Method("UnregisterBody", &HitZone::UnregisterBody)
        .Method("ResolveAttack", &HitZone::ResolveAttack);
    image.Class<SpawnedObject>("", "SpawnedObject")
        .Parent<FixedTransform>()
        .Field(ZZ_MEMBER(SpawnedObject, sideValue))
        .Field(ZZ_MEMBER(SpawnedObject, orientFlag))
        .Field(ZZ_MEMBER(SpawnedObject, spawnCounter))
        .Method("get_SideValue", &SpawnedObject::get_SideValue)
        .Method("get_InheritFlag", &SpawnedObject::get_InheritFlag);
}
} // namespace zz::game
