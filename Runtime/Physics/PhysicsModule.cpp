/*
 * Puts the engine's physics interface on top of colliders, rigid bodies, scene queries and mesh
 * cooking, and installs it for other modules. Registered callbacks create one module object,
 * publish it through SetIPhysics and hand the mesh code a set of hooks; the cleanup callback takes
 * these back in turn. Most methods pass straight through to a component or to a free function of
 * the same name, while describing a collider's shape and gathering colliders from a hierarchy are
 * worked out here. The release hooks go through g_Module, so they may run only between creation
 * and destruction.
 */
#include "Runtime/Physics/PhysicsModule.h"

#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ModuleCallbackRegistry.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Transform/Transform.h"

namespace
{
PhysicsModule* g_Module = nullptr;
ManagedCollisionBuilder g_CollisionBuilder = nullptr;

// Walks depth first, an object's own colliders before those of its children. Without
// includeInactive, an inactive object ends the walk for its whole subtree. Results are appended;
// out is not cleared.
void CollectColliders(Transform& transform, bool includeInactive, dynamic_array<Collider*>& out)
{
    GameObject& go = transform.GetGameObject();
    if (!includeInactive && !go.IsActive())
        return;
    for (int i = 0, n = go.GetComponentCount(); i < n; ++i)
        if (Zazav::Component* c = go.GetComponentAtIndex(i))
            if (c->Is(TypeOf<Collider>()))
                out.push_back(static_cast<Collider*>(c));
    for (int i = 0, n = transform.GetChildCount(); i < n; ++i)
        CollectColliders(*transform.GetChild(i), includeInactive, out);
}

void NoModuleStep() {}

// The meshes' shared kit meshes: untransformed, not inflated (kind 1 convex,
// 0 triangles).
void* CookSharedMesh(Mesh& mesh, int kind)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    return ::CookMesh(mesh, kind == 1, false, identity, kCookNoTransform, 0.0f);
}
void* CreateSharedMeshFromBakedData(int kind, const uint8_t* bytes, uint32_t length)
{
    return ::CreateMeshFromCookedData(kind == 1, bytes, length);
}
void ReleaseSharedTriangleMesh(void* kitMesh)
{
    // No null check: the hook is installed after g_Module is set and replaced before it is
    // cleared.
    g_Module->ReleaseTriangleMesh(kitMesh);
}
void ReleaseSharedConvexMesh(void* kitMesh)
{
    g_Module->ReleaseConvexMesh(kitMesh);
}
} // namespace

// Null is accepted and makes ConvertCollision return null.
void SetManagedCollisionBuilder(ManagedCollisionBuilder builder)
{
    g_CollisionBuilder = builder;
}

void PhysicsModule::OverlapBox(const Vector3f& centre, const Vector3f& halfExtents, const Quaternionf& rotation,
                               int32_t layerMask, int queryTriggerInteraction, OverlapCollector& collector)
{
    PhysicsQuery::OverlapBox(centre, halfExtents, rotation, layerMask, queryTriggerInteraction, collector);
}

// Returns false for null, for an object that is no collider, for a collider type not handled below
// and for a mesh collider without a mesh. In the last two cases collider, mesh and rotation have
// already been written, so out counts only when the result is true.
bool PhysicsModule::GetColliderShapeData(Object* object, ColliderShapeData& out)
{
    if (object == nullptr || !object->Is(TypeOf<Collider>()))
        return false;
    auto* collider = static_cast<Collider*>(object);
    const Transform& t = *collider->GetGameObject().GetTransform();
    out.collider = collider;
    out.mesh = nullptr;
    out.rotation = t.GetRotation();
    if (object->Is(TypeOf<BoxCollider>()))
    {
        auto* box = static_cast<BoxCollider*>(collider);
        out.kind = ColliderShapeData::kBox;
        out.position = t.TransformPoint(box->GetCenter());
        // Sizes are full extents: half extents of (0.5, 1, 2) are stored as (1, 2, 4).
        out.size = box->GetWorldHalfExtents() * 2.0f;
        return true;
    }
    if (object->Is(TypeOf<SphereCollider>()))
    {
        auto* sphere = static_cast<SphereCollider*>(collider);
        out.kind = ColliderShapeData::kSphere;
        out.position = t.TransformPoint(sphere->GetCenter());
        const float d = sphere->GetWorldRadius() * 2.0f;
        out.size = Vector3f(d, d, d);
        return true;
    }
    // Direction 0 turns Y onto X and 2 turns Y onto Z; any other value keeps the object's
    // rotation. The turn is multiplied on the right, so it acts in the collider's own space before
    // the object's rotation.
    if (object->Is(TypeOf<CapsuleCollider>()))
    {
        auto* capsule = static_cast<CapsuleCollider*>(collider);
        out.kind = ColliderShapeData::kCapsule;
        out.position = t.TransformPoint(capsule->GetCenter());
        float r = 0, length = 0;
        capsule->GetWorldRadiusAndLength(r, length);
        // The record's capsule stands along Y.
        if (capsule->GetDirection() == 0)
            out.rotation = out.rotation * FromToQuaternion(Vector3f(0, 1, 0), Vector3f(1, 0, 0));
        else if (capsule->GetDirection() == 2)
            out.rotation = out.rotation * FromToQuaternion(Vector3f(0, 1, 0), Vector3f(0, 0, 1));
        // Length leaves out the round caps, so a radius is added at each end: r = 0.5 and length =
        // 1 give (1, 2, 1).
        out.size = Vector3f(2 * r, length + 2 * r, 2 * r);
        return true;
    }
    if (object->Is(TypeOf<MeshCollider>()))
    {
        // The collider keeps an instance ID, which has to resolve to a mesh before there is a
        // shape to describe.
        Mesh* mesh = PPtr<Mesh>(static_cast<MeshCollider*>(collider)->GetMesh());
        if (mesh == nullptr)
            return false;
        out.kind = ColliderShapeData::kMesh;
        out.position = t.GetPosition();
        Matrix4x4f m;
        t.GetLocalToWorldMatrix(m);
        out.size = Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
        out.mesh = mesh;
        return true;
    }
    return false;
}

void PhysicsModule::GetCollidersInChildren(GameObject& gameObject, bool includeInactive, bool includeDisabled,
                                           dynamic_array<Collider*>& out)
{
    if (Transform* t = gameObject.GetTransform())
        CollectColliders(*t, includeInactive, out);
    if (includeDisabled)
        return;
    // Removes disabled colliders from the whole array, including entries the caller had in it
    // before the call.
    for (size_t i = 0; i < out.size();)
    {
        if (out[i]->GetEnabled())
        {
            ++i;
            continue;
        }
        // The last entry fills the gap and i stays put, because the moved entry has not been
        // tested yet. Order is lost: with A disabled, A B C becomes C B.
        out[i] = out.back();
        out.pop_back();
    }
}

void PhysicsModule::SetRigidbodyState(Rigidbody& body, const RigidbodyState& state)
{
    body.SetPosition(state.position);
    body.SetRotation(state.rotation);
    body.SetVelocity(state.velocity);
    body.SetAngularVelocity(state.angularVelocity);
}

void PhysicsModule::GetRigidbodyState(Rigidbody& body, RigidbodyState& out)
{
    physx::PxRigidDynamic* actor = body.GetActor();
    // Without a kit actor out keeps whatever the caller put in it.
    if (actor == nullptr)
        return;
    // The pose is the kit's simulated one; the transform may hold an interpolated pose between
    // fixed steps.
    const physx::PxTransform pose = actor->getGlobalPose();
    out.position = Vector3f(pose.p.x, pose.p.y, pose.p.z);
    out.rotation = ToQuaternion(pose.q);
    out.velocity = body.GetVelocity();
    out.angularVelocity = body.GetAngularVelocity();
}

Vector3f PhysicsModule::GetRigidbodyVelocity(Rigidbody& body)
{
    return body.GetVelocity();
}

Vector3f PhysicsModule::GetGravity()
{
    PhysicsManager* manager = GetPhysicsManager();
    // Without a manager gravity is zero, not the manager's default.
    return manager != nullptr ? manager->GetGravity() : Vector3f(0, 0, 0);
}

bool PhysicsModule::IsRigidbodyKinematic(Rigidbody& body)
{
    return body.GetIsKinematic();
}

void PhysicsModule::SetCapsuleHeight(CapsuleCollider& capsule, float height)
{
    capsule.SetHeight(height);
}

void* PhysicsModule::ConvertCollision(const Collision& collision)
{
    return g_CollisionBuilder != nullptr ? g_CollisionBuilder(collision) : nullptr;
}

int32_t PhysicsModule::GetMeshColliderMeshID(MeshCollider& collider)
{
    return collider.GetMesh();
}

int32_t PhysicsModule::GetInstanceID(Object* object)
{
    // 0 stands for no object.
    return object != nullptr ? object->GetInstanceID() : 0;
}

void* PhysicsModule::CookMesh(const Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix,
                              int transformKind, float skinWidth)
{
    // The leading :: selects the free function. Without it the name would find this method first
    // and recurse without end; the forwarders below rely on the same thing.
    return ::CookMesh(mesh, convex, inflate, matrix, transformKind, skinWidth);
}

void PhysicsModule::CookMeshToMemory(const Mesh& mesh, bool convex, bool inflate, bool otherTarget,
                                     dynamic_array<uint8_t>& out)
{
    ::CookMeshToMemory(mesh, convex, inflate, otherTarget, out);
}

void* PhysicsModule::CreateMeshFromCookedData(bool convex, const uint8_t* bytes, uint32_t length)
{
    return ::CreateMeshFromCookedData(convex, bytes, length);
}

void* PhysicsModule::CreateHeightField(const HeightFieldDesc& desc)
{
    return ::CreateHeightField(desc);
}

void PhysicsModule::ReleaseHeightField(void* heightField)
{
    ::ReleaseHeightField(heightField);
}

void PhysicsModule::ReleaseKitMesh(void* kitMesh, bool convex)
{
    ::ReleaseKitMesh(kitMesh, convex);
}

void PhysicsModule::FreeBlock(void* block)
{
    // For blocks allocated under kMemDefault; the module object itself lives under kMemPhysics.
    if (block != nullptr)
        ZZ_FREE(kMemDefault, block);
}

void CreatePhysicsModule()
{
    if (g_Module != nullptr)
        return;
    // Placement new into labelled memory means plain delete must not be used: DestroyPhysicsModule
    // runs the destructor and frees under the same label.
    void* p = ZZ_MALLOC_ALIGNED(kMemPhysics, sizeof(PhysicsModule), 16);
    g_Module = new (p) PhysicsModule();
    SetIPhysics(g_Module);
    MeshPhysicsHooks hooks;
    hooks.CookMesh = &CookSharedMesh;
    hooks.CreateMeshFromBakedData = &CreateSharedMeshFromBakedData;
    hooks.ReleaseTriangleMesh = &ReleaseSharedTriangleMesh;
    hooks.ReleaseConvexMesh = &ReleaseSharedConvexMesh;
    SetMeshPhysicsHooks(hooks);
}

void DestroyPhysicsModule()
{
    if (g_Module == nullptr)
        return;
    // An implementation installed later by someone else stays in place.
    if (GetIPhysics() == g_Module)
        SetIPhysics(nullptr);
    // Must come before the module is destroyed, since the old release hooks dereference g_Module.
    SetMeshPhysicsHooks(MeshPhysicsHooks());
    g_Module->~PhysicsModule();
    ZZ_FREE(kMemPhysics, g_Module);
    g_Module = nullptr;
}

void RegisterPhysicsModuleCallbacks()
{
    ModuleCallbackRegistry& registry = ModuleCallbackRegistry::Get();
    // The create callback stands for all three, so a repeated call registers nothing twice.
    if (registry.initializeModule.IsRegistered(&CreatePhysicsModule))
        return;
    registry.initializeModule.Register(&CreatePhysicsModule);
    registry.registerModuleClasses.Register(&NoModuleStep);
    registry.cleanupModule.Register(&DestroyPhysicsModule);
}
