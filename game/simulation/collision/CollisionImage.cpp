/*
 * Describes the collision classes to the script image: their names, parents, fields and the
 * methods that can be found by name. The strings are the lookup keys, so renaming a C++ method
 * does not change them, and a changed string breaks whoever looks it up. Each class here is
 * registered after the parent it names.
 */
#include "game/simulation/collision/CollisionImage.h"

#include "game/simulation/collision/BoxCollisionBody.h"
#include "game/simulation/collision/OrientedBoxCollisionBody.h"
#include "game/simulation/collision/QueryColliders.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace zz::game
{
void RegisterCollisionClasses(script::ImageBuilder& image)
{
    using C = CollisionBody;
    // OnEnable and OnDisable are virtual, so these base pointers still reach a derived override.
    // Awake, Start and OnDestroy are not, though Start reaches each kind through the virtual
    // Initialize.
    image.Class<C>("", "CollisionBody")
        .Parent<TrackedBehaviour>()
        .Field(ZZ_MEMBER(C, layer))
        .Field(ZZ_MEMBER(C, side))
        .Field(ZZ_MEMBER(C, sideFilter))
        .Method("Awake", &C::Awake)
        .Method("Start", &C::Start)
        .Method("OnEnable", &C::OnEnable)
        .Method("OnDisable", &C::OnDisable)
        .Method("OnDestroy", &C::OnDestroy)
        .Method("SetSide", &C::SetSide)
        .Method("GetSide", &C::GetSide)
        .Method("SetSideFilter", &C::SetSideFilter)
        .Method("SetContactTag", &C::SetContactTag)
        .Method("GetContactTag", &C::GetContactTag)
        .Method("GetSideFilter", &C::GetSideFilter)
        .Method("ExitAll", &C::ExitAll)
        .Method("ClearContacts", &C::ClearContacts);

    using B = BoxCollisionBody;
    image.Class<B>("", "BoxCollisionBody").Parent<CollisionBody>().Method("SyncFromTransform", &B::SyncFromTransform);

    using O = OrientedBoxCollisionBody;
    // Registers an Awake of its own because the base one is not virtual and its pointer would not
    // lead to this class.
    image.Class<O>("", "OrientedBoxCollisionBody")
        .Parent<CollisionBody>()
        .Field(ZZ_MEMBER(O, following))
        .Method("Awake", &O::Awake)
        .Method("Reset", &O::Reset)
        .Method("UpdateShape", &O::UpdateShape);

    image.Class<QueryCollider>("", "QueryCollider").Parent<CollisionBody>();
    using Q = QueryBoxCollider;
    image.Class<Q>("", "QueryBoxCollider")
        .Parent<QueryCollider>()
        .Method("Setup", &Q::Setup)
        .Method("Rebuild", &Q::Rebuild);
    using QO = QueryOrientedBoxCollider;
    image.Class<QO>("", "QueryOrientedBoxCollider")
        .Parent<QueryCollider>()
        .Method("Setup", &QO::Setup)
        .Method("SyncFromTransform", &QO::SyncFromTransform);
}
} // namespace zz::game
