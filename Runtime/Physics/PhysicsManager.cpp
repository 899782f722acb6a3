/*
 * Starts the physics kit, owns its scene and carries poses between the kit's actors and the
 * Transforms. Registering the manager class hands over InitializePhysics and CleanupPhysics, which
 * build and take down the kit objects and the player-loop hooks. A fixed step logs deferred
 * reports, records old poses, simulates, waits, writes the new poses and delivers reports.
 * InterpolateBodies then shows poses between steps, and RestoreSimulatedPoses undoes that when a
 * step is due. The kit objects are file globals that stay null without physics, hence the repeated
 * null checks.
 */
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/VehiclesModule.h"
#include "Runtime/Physics/WheelCollider.h"

// Sections: module objects and accessors; start-up and shutdown; the
// manager's settings; the fixed step; interpolation; the filter shader.

#include <algorithm>
#include <cmath>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Objects/ModuleInterfaces.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/ClothInterface.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ConstantForce.h"
#include "Runtime/Physics/Joint.h"
#include "Runtime/Physics/MeshCollider.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicMaterial.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SixAxisJoints.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace physx;

// ---- module objects and accessors ----
namespace
{
PxFoundation* g_Foundation = nullptr;
PxPhysics* g_Physics = nullptr;
PxCooking* g_Cooking = nullptr;
PxScene* g_Scene = nullptr;
PhysXRaycast* g_Raycast = nullptr;
bool g_KitDefaultMaterialCreated = false;
PxMaterial* g_KitDefaultMaterial = nullptr;

// The two codes are the bits 0x02 and 0x80; 0xFF less 0x82 leaves the low byte 0x7D. ErrorStream
// drops the same codes if they reach it by another way.
constexpr uint32_t kErrorLevel = 0xFFFFFF7Du; // all but codes 2 and 128

void RestoreSimulatedPosesHook()
{
    // Without a due step the Transforms keep their interpolated poses. Before a step they must
    // hold the simulated ones, because ApplyRigidbodyConstraints reads the old centre of mass from
    // the Transform.
    PhysicsManager* m = GetPhysicsManager();
    TimeManager* time = GetTimeManagerPtr();
    if (m != nullptr && GetLoopPlayModeFlag() && time != nullptr && time->IsFixedStepDue())
        m->RestoreSimulatedPoses();
}

void SimulateFixedStepHook()
{
    PhysicsManager* m = GetPhysicsManager();
    if (m != nullptr && GetLoopPlayModeFlag())
        m->SimulateFixedStep();
}

void InterpolateBodiesHook()
{
    PhysicsManager* m = GetPhysicsManager();
    if (m != nullptr && GetLoopPlayModeFlag() && m->interpolationEnabled)
        m->InterpolateBodies();
}

void RecreateSceneAfterUnload(int)
{
    if (PhysicsManager* m = GetPhysicsManager())
        m->RecreateSceneIfEmpty();
}
} // namespace

PxPhysics* GetPhysicsSDK()
{
    return g_Physics;
}
PxScene* GetPhysicsScene()
{
    return g_Scene;
}
PxCooking* GetPhysicsCooking()
{
    return g_Cooking;
}
PhysicsManager* GetPhysicsManager()
{
    // The slot holds a general GameManager, so the type is checked before the cast. Callers get
    // null both for an empty slot and for a manager of another type.
    GameManager* m = GetManagerIfExists(kManagerPhysicsManager);
    return m != nullptr && m->Is<PhysicsManager>() ? static_cast<PhysicsManager*>(m) : nullptr;
}

PxMaterial* GetKitDefaultMaterial()
{
    if (g_Physics == nullptr)
        return nullptr;
    // Asks for one material starting at index 0. This finds the default only while it is the first
    // in the kit's list, so it has to be created ahead of the others.
    PxMaterial* m = nullptr;
    return g_Physics->getMaterials(&m, 1, 0) == 1 ? m : nullptr;
}

// ---- start-up and shutdown ----
void CreatePhysicsScene(bool adaptiveForce, bool pcm)
{
    // Needs a live g_Physics; on failure g_Scene stays null. Gravity and the default material get
    // starting values here, so a scene made after the settings were loaded must be followed by the
    // manager's AfterLoad to bring its own values back.
    PxSceneDesc desc(g_Physics->getTolerancesScale());
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.filterShader = &PhysicsFilterShader;
    desc.cpuDispatcher = &GetPhysicsJobDispatcher();
    desc.flags = PxU32(PxSceneFlag::eENABLE_CCD) | (adaptiveForce ? PxU32(PxSceneFlag::eADAPTIVE_FORCE) : 0u) |
                 (pcm ? PxU32(PxSceneFlag::eENABLE_PCM) : 0u);
    g_Scene = g_Physics->createScene(desc);
    if (g_Scene == nullptr)
        return;
    TryConnectVisualDebugger(*g_Physics);
    g_Scene->setGravity(PxVec3(0, -9.81f, 0));
    if (IVehicles* vehicles = GetIVehicles())
        vehicles->SceneCreated();
    if (ICloth* cloth = GetICloth())
        cloth->ForgetClothScene();
    // The default material outlives the scene: it is created once and only set back to 1, 1 and
    // 0.01 for later scenes. If creation fails the flag stays false and the next scene tries
    // again.
    if (!g_KitDefaultMaterialCreated)
    {
        g_KitDefaultMaterial = g_Physics->createMaterial(1, 1, 0.01f);
        g_KitDefaultMaterialCreated = g_KitDefaultMaterial != nullptr;
    }
    else if (g_KitDefaultMaterial != nullptr)
    {
        g_KitDefaultMaterial->setStaticFriction(1);
        g_KitDefaultMaterial->setDynamicFriction(1);
        g_KitDefaultMaterial->setRestitution(0.01f);
    }
}

void ReleasePhysicsScene()
{
    // Everything that works on the scene lets go of it first, while g_Scene is still valid; the
    // scene itself is released last.
    ReleaseControllerManager();
    if (HasVisualDebuggerConnection())
        DisconnectVisualDebugger();
    if (IVehicles* vehicles = GetIVehicles())
        vehicles->SceneReleased();
    if (ICloth* cloth = GetICloth())
        cloth->ReleaseClothScene();
    if (g_Scene != nullptr)
        g_Scene->release();
    g_Scene = nullptr;
}

void ReleaseAllKitMaterials()
{
    // Collects ids and looks each one up again, so an id that no longer resolves is passed over.
    // The cast holds because the search is limited to PhysicMaterial and its derived types.
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<PhysicMaterial>(), ids, false);
    for (int32_t id : ids)
        if (Object* o = DereferenceInstanceID(id))
            static_cast<PhysicMaterial*>(o)->ReleaseKitMaterial();
}

void InitializePhysics()
{
    // The renames are registered before anything can fail, so settings stored under the older
    // names load even when the kit does not start.
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterFieldRename("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");

    g_Foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetPhysicsAllocator(), GetPhysicsErrorStream());
    if (g_Foundation == nullptr)
    {
        // Nothing below can run without the kit; the engine goes on without
        // physics (no ray-cast interface, no hooks).
        LogErrorF("%s", "Couldn't load physics");
        return;
    }
    g_Foundation->setErrorLevel(kErrorLevel);
    PxTolerancesScale scale;
    scale.length = 1;
    scale.mass = 1000;
    scale.speed = 10;
    g_Physics = PxCreatePhysics(PX_PHYSICS_VERSION, *g_Foundation, scale, false, nullptr);
    if (g_Physics == nullptr)
    {
        LogErrorF("%s", "Couldn't load physics");
        // The foundation goes too, so g_Physics and g_Foundation are either both set or both null.
        // CleanupPhysics relies on this when it tests g_Physics alone.
        g_Foundation->release();
        g_Foundation = nullptr;
        return;
    }
    PxRegisterHeightFields(*g_Physics);
    if (!PxInitExtensions(*g_Physics))
        LogErrorF("%s", "PxInitExtensions failed!");
    // Cooking gets the same scale as the physics object, so meshes are cooked for the tolerances
    // they are simulated with.
    PxCookingParams params(scale);
    params.targetPlatform = 2;
    g_Cooking = PxCreateCooking(PX_PHYSICS_VERSION, *g_Foundation, params);

    g_Raycast = new PhysXRaycast();
    SetIRaycast(g_Raycast);

    // The first scene is built from fixed choices and needs no manager. The loaded
    // m_EnableAdaptiveForce and m_EnablePCM take effect when RecreateSceneIfEmpty builds the next
    // scene.
    CreatePhysicsScene(false, true);
    if (IVehicles* vehicles = GetIVehicles())
        vehicles->Initialize();
    if (ICloth* cloth = GetICloth())
        cloth->Initialize();
    // CleanupPhysics clears the same three indices, so a change here has to be made there as well.
    PlayerLoopHooks[39] = &SimulateFixedStepHook;
    PlayerLoopHooks[43] = &InterpolateBodiesHook;
    PlayerLoopHooks[31] = &RestoreSimulatedPosesHook;
    GetGlobalCallbacks().sceneUnloaded.Register(&RecreateSceneAfterUnload);
}

void CleanupPhysics()
{
    if (g_Raycast != nullptr)
    {
        // The slot is emptied before the delete, so nobody can fetch a pointer to the deleted
        // object.
        SetIRaycast(nullptr);
        delete g_Raycast;
        g_Raycast = nullptr;
    }
    // A hook is removed only if it is still ours; one installed by other code in the meantime
    // stays. This part comes before the g_Physics test, so it also runs when physics did not
    // start.
    if (PlayerLoopHooks[39] == &SimulateFixedStepHook)
        PlayerLoopHooks[39] = nullptr;
    if (PlayerLoopHooks[43] == &InterpolateBodiesHook)
        PlayerLoopHooks[43] = nullptr;
    if (PlayerLoopHooks[31] == &RestoreSimulatedPosesHook)
        PlayerLoopHooks[31] = nullptr;
    GetGlobalCallbacks().sceneUnloaded.Unregister(&RecreateSceneAfterUnload);
    if (g_Physics == nullptr)
        return;
    // Must come while g_Physics is set, because ReleaseKitMaterial skips the kit's release call
    // without an SDK. Afterwards the materials hold null, and destroying them later touches no kit
    // object.
    ReleaseAllKitMaterials();
    if (g_Scene != nullptr)
        g_Scene->setSimulationEventCallback(nullptr, 0);
    ReleasePhysicsScene();
    if (g_Cooking != nullptr)
        g_Cooking->release();
    g_Cooking = nullptr;
    PxCloseExtensions();
    if (IVehicles* vehicles = GetIVehicles())
        vehicles->Shutdown();
    // The physics object goes after all that was made from it, and the foundation last, since
    // PhysX needs it until its other objects are gone. Clearing the default-material flag lets a
    // later start create that material anew.
    g_Physics->release();
    g_Physics = nullptr;
    g_KitDefaultMaterial = nullptr;
    g_KitDefaultMaterialCreated = false;
    g_Foundation->release();
    g_Foundation = nullptr;
}

// ---- the manager's settings ----
PhysicsQueryScratch::PhysicsQueryScratch()
{
    // The hit buffers are given real elements, so a query can write straight into them. The two
    // arrays below only reserve room and start empty.
    sweepHits.resize_initialized(128);
    rayHits.resize_initialized(128);
    overlapHits.resize_initialized(128);
    pointers.reserve(128);
    results.reserve(128);
}

PhysicsManager::PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode)
{
    // A set bit lets two layers collide, so all ones means that every layer meets every other.
    std::fill(m_LayerCollisionMatrix, m_LayerCollisionMatrix + kLayerCount, 0xFFFFFFFFu);
    if (g_Physics != nullptr)
    {
        UpdateDefaultMaterial();
        if (g_Scene != nullptr)
        {
            g_Scene->setSimulationEventCallback(nullptr, 0);
            g_Scene->setSimulationEventCallback(this, 0);
        }
        interpolationEnabled = !TypeOf<Rigidbody>()->moduleFlag;
    }
}

PhysicsManager::~PhysicsManager()
{
    // Another manager may have registered itself since, and its registration must survive this
    // one's end. CleanupOnDestroy makes the same test.
    if (g_Scene != nullptr && g_Scene->getSimulationEventCallback(0) == this)
        g_Scene->setSimulationEventCallback(nullptr, 0);
}

template <class TransferFunction> void PhysicsManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Gravity, "m_Gravity");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");
    // Goes through a local so that the field changes only on reading and only with physics
    // present; on writing, the local just carries the field's value. The contact offset and
    // iteration counts below work the same way.
    float sleep = m_SleepThreshold;
    transfer.Transfer(sleep, "m_SleepThreshold");
    float offset = m_DefaultContactOffset;
    transfer.Transfer(offset, "m_DefaultContactOffset");
    int32_t iterations = m_DefaultSolverIterations;
    transfer.Transfer(iterations, "m_DefaultSolverIterations");
    int32_t velocityIterations = m_DefaultSolverVelocityIterations;
    transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
    transfer.Transfer(m_QueriesHitBackfaces, "m_QueriesHitBackfaces");
    // Only a converting read can meet older data. Stored versions up to 1 kept this setting under
    // its former name.
    bool oldName = false;
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        oldName = transfer.IsStoredVersionAtMost(1);
    transfer.Transfer(m_QueriesHitTriggers, oldName ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Transfer(m_EnablePCM, "m_EnablePCM");
    transfer.Align();
    // The fixed array is stored as a variable-length one, so data with fewer rows than kLayerCount
    // can be read; the rows missing from it become all ones.
    dynamic_array<uint32_t> matrix(kMemTempAlloc);
    matrix.assign(m_LayerCollisionMatrix, m_LayerCollisionMatrix + kLayerCount);
    transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    if (TransferFunction::IsReading())
    {
        for (int i = 0; i < kLayerCount; ++i)
            m_LayerCollisionMatrix[i] = size_t(i) < matrix.size() ? matrix[i] : 0xFFFFFFFFu;
        if (g_Physics != nullptr)
        {
            m_SleepThreshold = sleep;
            // The counts are held between 1 and 255: a stored 0 becomes 1 and 300 becomes 255.
            m_DefaultSolverIterations = std::clamp(iterations, 1, 255);
            m_DefaultSolverVelocityIterations = std::clamp(velocityIterations, 1, 255);
        }
        // The setter does the checking, so a stored offset that is zero, negative or NaN is logged
        // and the old value kept.
        SetDefaultContactOffset(offset);
    }
}

IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)

void PhysicsManager::AfterLoad(int mode)
{
    GlobalGameManager::AfterLoad(mode);
    if (g_Scene == nullptr)
        return;
    g_Scene->setGravity(ToPxVec3(m_Gravity));
    g_Scene->setBounceThresholdVelocity(m_BounceThreshold);
    // The kit's default material is shared, so only the registered manager may write it; another
    // instance being loaded leaves it alone.
    if (GetManagerIfExists(kManagerPhysicsManager) == this)
        UpdateDefaultMaterial();
}

void PhysicsManager::Reset()
{
    GlobalGameManager::Reset();
    if (g_Physics == nullptr)
        return;
    m_Gravity = Vector3f(0, -9.81f, 0);
    m_BounceThreshold = 2;
    std::fill(m_LayerCollisionMatrix, m_LayerCollisionMatrix + kLayerCount, 0xFFFFFFFFu);
    m_DefaultSolverIterations = 6;
    m_DefaultSolverVelocityIterations = 1;
}

void PhysicsManager::CleanupOnDestroy()
{
    // The lists are emptied before the base class cleans up, so no body or report stays linked to
    // a manager that is going away.
    m_InterpolationList.Clear();
    for (PhysicsList<Rigidbody>& list : m_DepthLists)
        list.Clear();
    m_DeferredReports.Clear();
    if (g_Scene != nullptr && g_Scene->getSimulationEventCallback(0) == this)
        g_Scene->setSimulationEventCallback(nullptr, 0);
    GlobalGameManager::CleanupOnDestroy();
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    m_Gravity = gravity;
    if (g_Scene != nullptr)
        g_Scene->setGravity(ToPxVec3(gravity));
}

bool PhysicsManager::GetIgnoreLayerCollision(int layerA, int layerB) const
{
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31)
    {
        LogErrorF("layer numbers must be between 0 and %d", 31);
        return false;
    }
    return (m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0;
}

void PhysicsManager::IgnoreLayerCollision(int layerA, int layerB, bool ignore)
{
    if (layerA < 0 || layerA > 31 || layerB < 0 || layerB > 31)
    {
        LogErrorF("layer numbers must be between 0 and %d", 31);
        return;
    }
    // A cleared bit means ignored. When the pair is already in the wanted state this returns early
    // and saves the pass over all dynamic actors.
    if (((m_LayerCollisionMatrix[layerA] & (1u << layerB)) == 0) == ignore)
        return;
    if (ignore)
    {
        // Both rows must change, because the filter shader looks only at the row of whichever
        // shape comes first. For layers 3 and 5, row 3 loses bit 0x20 and row 5 loses bit 0x08.
        m_LayerCollisionMatrix[layerA] &= ~(1u << layerB);
        m_LayerCollisionMatrix[layerB] &= ~(1u << layerA);
    }
    else
    {
        m_LayerCollisionMatrix[layerA] |= 1u << layerB;
        m_LayerCollisionMatrix[layerB] |= 1u << layerA;
    }
    if (g_Scene == nullptr)
        return;
    // Dynamic actors are enough: two static ones are not simulated against each other, and in a
    // mixed pair the dynamic side has one of the two layers.
    const PxU32 count = g_Scene->getNbActors(PxActorTypeFlag::eRIGID_DYNAMIC);
    PxActor* stackActors[250];
    dynamic_array<PxActor*> heapActors(kMemTempAlloc);
    PxActor** actors = stackActors;
    // Up to 249 entries fit the stack array; from 250 on the temporary heap array is used. The
    // shapes of an actor follow the same rule.
    if (count >= 250)
    {
        heapActors.resize_uninitialized(count);
        actors = heapActors.data();
    }
    g_Scene->getActors(PxActorTypeFlag::eRIGID_DYNAMIC, actors, count, 0);
    for (PxU32 i = 0; i < count; ++i)
    {
        PxRigidActor& actor = static_cast<PxRigidActor&>(*actors[i]);
        const PxU32 shapeCount = actor.getNbShapes();
        PxShape* stackShapes[250];
        dynamic_array<PxShape*> heapShapes(kMemTempAlloc);
        PxShape** shapes = stackShapes;
        if (shapeCount >= 250)
        {
            heapShapes.resize_uninitialized(shapeCount);
            shapes = heapShapes.data();
        }
        actor.getShapes(shapes, shapeCount, 0);
        for (PxU32 s = 0; s < shapeCount; ++s)
        {
            // The data goes back unchanged, since the layer matrix lives in the manager and not in
            // the shape. The write itself matters: it makes the kit filter the shape's existing
            // pairs again, now against the new matrix.
            const PxFilterData data = shapes[s]->getSimulationFilterData();
            const int layer = int(data.word0 & 0xFF);
            if (layer == layerA || layer == layerB)
                shapes[s]->setSimulationFilterData(data);
        }
    }
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (g_Physics == nullptr)
        return;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(offset > 0))
    {
        LogErrorF("%s", "The default contact offset must be greater than zero");
        return;
    }
    m_DefaultContactOffset = offset;
}

void PhysicsManager::SetRigidbodyDepth(int depth, PhysicsDepthNode& node)
{
    // Depth decides the order in which poses are written after a step: a parent in a lower list is
    // placed before its child, whose world pose would otherwise be carried along by the parent's
    // move. Depths from the last index on share the last list, and negative ones go to list 0.
    if (depth >= kDepthListCount - 1)
    {
        LogErrorF("%s", "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange");
        depth = kDepthListCount - 1;
    }
    m_DepthLists[std::max(depth, 0)].PushBack(node.link);
}

int PhysicsManager::FindDepthOf(const PhysicsDepthNode& node) const
{
    // Searches the lists one by one and gives -1 for a node in none of them. The const_cast is
    // there because ForEach is not const; the lambda changes nothing.
    for (int d = 0; d < kDepthListCount; ++d)
    {
        bool found = false;
        const_cast<PhysicsList<Rigidbody>&>(m_DepthLists[d])
            .ForEach(
                [&](Rigidbody& b)
                {
                    if (&b.GetDepthNode() == &node)
                        found = true;
                });
        if (found)
            return d;
    }
    return -1;
}

void PhysicsManager::SetCollidersReceiveTransformChanges(bool receive)
{
    // The colliders' handler checks this flag: the message table keeps no
    // per-class switch to flip.
    collidersReceiveTransformChanges = receive;
}

void PhysicsManager::UpdateDefaultMaterial()
{
    // Set even when the kit has no default material, because PhysicMaterial::AfterLoad compares
    // itself with this pointer to decide whether to refresh the kit's default.
    m_ResolvedDefaultMaterial = m_DefaultMaterial;
    PxMaterial* kit = GetKitDefaultMaterial();
    if (kit == nullptr)
        return;
    if (m_ResolvedDefaultMaterial != nullptr)
        m_ResolvedDefaultMaterial->CopyMaterialToKit(kit);
    else
    {
        kit->setDynamicFriction(0.6f);
        kit->setStaticFriction(0.6f);
        kit->setRestitution(0);
    }
}

void PhysicsManager::QueueDeferredColliderReport(DeferredColliderReport& report)
{
    // A report already waiting is not linked twice. The queue stores the link and not a copy, so
    // the report and its collider must live until the next fixed step has logged it.
    if (report.link.IsLinked())
        return;
    report.link.owner = &report;
    m_DeferredReports.PushBack(report.link);
}

void PhysicsManager::RecreateSceneIfEmpty()
{
    if (g_Scene == nullptr)
        return;
    // Waits for a running simulation to end, as the scene may be neither inspected nor released
    // during one. If any dynamic or static actor is left, the scene stays as it is.
    g_Scene->fetchResults(true);
    if (g_Scene->getNbActors(PxActorTypeFlag::eRIGID_DYNAMIC | PxActorTypeFlag::eRIGID_STATIC) != 0)
        return;
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedInstanceIDs(TypeOf<PhysicMaterial>(), ids, false);
    // Materials drop their kit objects before the scene is replaced. Their ids were collected
    // above so that AfterLoad can give each of them a new one below.
    ReleaseAllKitMaterials();
    g_Scene->setSimulationEventCallback(nullptr, 0);
    ReleasePhysicsScene();
    CreatePhysicsScene(m_EnableAdaptiveForce, m_EnablePCM);
    if (g_Scene == nullptr)
        return;
    g_Scene->setSimulationEventCallback(this, 0);
    for (int32_t id : ids)
        if (Object* o = DereferenceInstanceID(id))
            o->AfterLoad(0);
    // Runs after the materials, so the default material is resolved last. It replaces the starting
    // gravity, bounce threshold and default material of the new scene with this manager's values.
    AfterLoad(0);
}

// ---- the fixed step ----
void PhysicsManager::RestoreSimulatedPoses()
{
    // Overwrites the poses that InterpolateBodies put into the Transforms with those of the
    // actors. Bodies without an actor and sleeping bodies are left alone.
    m_InterpolationList.ForEach(
        [](InterpolationNode& node)
        {
            PxRigidDynamic* actor = node.body->GetActor();
            if (actor == nullptr || actor->isSleeping())
                return;
            const PxTransform pose = actor->getGlobalPose();
            if (Transform* t = node.body->GetGameObject().GetTransform())
                t->SetPositionAndRotationSilently(ToVector3(pose.p), ToQuaternion(pose.q));
        });
}

void PhysicsManager::SimulateFixedStep()
{
    // Deferred collider reports first, each distinct one once.
    m_DeferredReports.ForEach(
        [this](DeferredColliderReport& report)
        {
            std::string text = report.message;
            text += " ";
            text += PhysicsObjectDescription(*report.collider);
            const int32_t id = report.collider->GetInstanceID();
            // The set remembers text, severity and collider id across steps, and insert reports
            // true only for a new entry. The same message from another collider is therefore still
            // logged.
            if (m_LoggedReports.insert(std::make_tuple(text, report.warning, id)).second)
                LogFormatted(report.warning ? kLogWarning : kLogError, id, "%s", text.c_str());
        });
    m_DeferredReports.Clear();
    if (g_Scene == nullptr)
        return;

    m_InterpolationList.ForEach(
        [](InterpolationNode& node)
        {
            // Cleared on every step, even one that returns early below. In interpolation mode 1
            // the node also takes the pose from before the step, the starting point that
            // InterpolateBodiesAt blends from.
            node.skip = false;
            if (node.body->GetInterpolation() == 1 && node.body->GetActor() != nullptr)
            {
                const PxTransform pose = node.body->GetActor()->getGlobalPose();
                node.position = ToVector3(pose.p);
                node.rotation = ToQuaternion(pose.q);
            }
        });

    PxSimulationStatistics stats;
    g_Scene->getSimulationStatistics(stats);
    IVehicles* vehicles = GetIVehicles();
    const bool vehicleWork = vehicles != nullptr && vehicles->NeedsUpdate();
    // With nothing to move, the step ends here: no simulation, no pose writing and no report
    // delivery. The deferred reports above have been logged by then.
    if (stats.nbDynamicBodies == 0 && !vehicleWork && !HasVisualDebuggerConnection())
        return;

    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetFixedDeltaTime() : 0.02f;
    if (vehicles != nullptr)
        vehicles->Update(dt);
    CompletionTask& task = GetPhysicsCompletionTask();
    // The order is fixed. Prepare leaves one reference, simulate attaches the task to the step,
    // and removeReference drops ours so that the task can run. Without that drop the flag would
    // never be set and Wait would loop for ever. Only then may fetchResults make the new state
    // visible.
    task.Prepare(*g_Scene);
    g_Scene->simulate(dt, &task, nullptr, 0, true);
    task.removeReference();
    task.Wait();
    g_Scene->fetchResults(true);

    // The poses written below come from the kit. With the flag off, the colliders' handler does
    // not treat them as moves to send back to it.
    SetCollidersReceiveTransformChanges(false);
    for (PhysicsList<Rigidbody>& list : m_DepthLists)
        list.ForEach(
            [](Rigidbody& body)
            {
                PxRigidDynamic* actor = body.GetActor();
                if (actor == nullptr || actor->isSleeping())
                    return;
                // Comes before the pose is read, because it may move the actor, and while the
                // body's own new pose has not been written, because it takes the old one from the
                // Transform.
                if (body.GetConstraints() != 0)
                    ApplyRigidbodyConstraints(body);
                // With this bit set the Transform keeps its pose and no velocity message goes out,
                // but the constraints above have already been applied.
                if ((body.GetStepFlags() & 1) != 0)
                    return;
                Transform* t = body.GetGameObject().GetTransform();
                if (t == nullptr)
                    return;
                const PxTransform pose = actor->getGlobalPose();
                // Bodies that interpolate take the silent write here, as InterpolateBodiesAt
                // writes the pose to be shown with the ordinary call.
                if (body.GetInterpolation() != 0)
                {
                    t->SetPositionAndRotationSilently(ToVector3(pose.p), ToQuaternion(pose.q));
                    t->MarkChanged(3);
                }
                else
                    t->SetPositionAndRotation(ToVector3(pose.p), ToQuaternion(pose.q));
                // Bit 32: a component listens for velocity changes.
                GameObject& go = body.GetGameObject();
                if ((go.GetSupportedMessages() & 32u) != 0)
                {
                    // The message carries the address of this local, so a handler must copy the
                    // vector if it wants it after the call returns.
                    Vector3f velocity = ToVector3(actor->getLinearVelocity());
                    MessageData data(TypeOf<Vector3f>(), reinterpret_cast<intptr_t>(&velocity));
                    go.SendMessageAny(kOnDidVelocityChange, data);
                }
            });
    // Switched on before delivery, so that Transforms moved by the report handlers do reach the
    // colliders. The queued trigger pairs are erased only after the reports have gone out.
    SetCollidersReceiveTransformChanges(true);
    DeliverReports();
    EraseQueuedTriggerPairs();
}

void ApplyRigidbodyConstraints(Rigidbody& body)
{
    PxRigidDynamic* actor = body.GetActor();
    Transform* t = body.GetGameObject().GetTransform();
    if (actor == nullptr || t == nullptr)
        return;
    const int32_t c = body.GetConstraints();
    const PxTransform pose = actor->getGlobalPose();
    const PxTransform mass = actor->getCMassLocalPose();
    // Positions are held at the centre of mass, not at the actor's origin, because a turning body
    // swings its origin around that centre. Both centres are in world space: the new one from the
    // actor, the old one from the Transform.
    PxVec3 newCentre = pose.transform(mass.p);
    const PxVec3 oldCentre = ToPxVec3(t->GetPosition()) + ToPxQuat(t->GetRotation()).rotate(mass.p);
    const bool kinematic = (actor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) != 0;
    if ((c & RigidbodyConstraints::FreezePosition) != 0)
    {
        PxVec3 v = actor->getLinearVelocity();
        for (int axis = 0; axis < 3; ++axis)
            if ((c & (RigidbodyConstraints::FreezePositionX << axis)) != 0)
            {
                // With only Y frozen, an old centre of (0, 1, 0) and a new one of (2, 0.9, 0) give
                // (2, 1, 0), and the Y velocity becomes 0. Velocities are not set on kinematic
                // bodies, which PhysX does not allow.
                newCentre[axis] = oldCentre[axis];
                v[axis] = 0;
            }
        if (!kinematic)
            actor->setLinearVelocity(v, false);
    }
    if ((c & RigidbodyConstraints::FreezeRotation) != 0)
    {
        PxVec3 tensor = actor->getMassSpaceInertiaTensor();
        bool changed = false;
        // PhysX takes a zero in the inertia tensor as infinite inertia, so no torque turns the
        // body about that axis. The test for a value above zero makes this happen once; later
        // steps find the zero and leave the rotation alone.
        for (int axis = 0; axis < 3; ++axis)
            if ((c & (RigidbodyConstraints::FreezeRotationX << axis)) != 0 && tensor[axis] > 0)
            {
                tensor[axis] = 0;
                changed = true;
            }
        if (changed)
        {
            actor->setMassSpaceInertiaTensor(tensor);
            if (!kinematic)
            {
                // The tensor's axes are those of the mass frame, while angular velocity is in
                // world space. The velocity is turned into that frame, loses its frozen components
                // and is turned back.
                const PxQuat frame = pose.q * mass.q;
                PxVec3 w = frame.rotateInv(actor->getAngularVelocity());
                for (int axis = 0; axis < 3; ++axis)
                    if ((c & (RigidbodyConstraints::FreezeRotationX << axis)) != 0)
                        w[axis] = 0;
                actor->setAngularVelocity(frame.rotate(w), true);
            }
        }
    }
    // The actor pose that puts the centre of mass where it belongs.
    const PxVec3 position = newCentre - pose.q.rotate(mass.p);
    // With a corrected centre of (2, 1, 0), no rotation and a local centre of (0, 0.5, 0), the
    // actor goes to (2, 0.5, 0). The last argument keeps this move from waking the body.
    actor->setGlobalPose(PxTransform(position, pose.q), false);
}

// ---- interpolation ----
void PhysicsManager::InterpolateBodies()
{
    TimeManager* time = GetTimeManagerPtr();
    double elapsed = 0;
    float dtFixed = 0.02f;
    if (time != nullptr)
    {
        // Seconds passed since the fixed clock's time. Without a time manager it stays 0, which
        // shows mode 1 bodies at their pose from before the last step.
        elapsed = time->GetCurTimeDouble() - time->GetFixedClock().currentTime;
        dtFixed = time->GetFixedDeltaTime();
    }
    InterpolateBodiesAt(elapsed, dtFixed);
}

void PhysicsManager::InterpolateBodiesAt(double elapsed, float dtFixed)
{
    // Both switches go off because the poses below are for display. If they reached the bodies or
    // colliders, the simulation would continue from a blended pose.
    SetCollidersReceiveTransformChanges(false);
    SetRigidbodiesReceiveTransformChanges(false);
    // The share of the step that has passed: 0.005 s into a step of 0.02 s gives 0.25. A step
    // length of zero or less counts as complete and avoids the division.
    float t = dtFixed > 0 ? float(elapsed / double(dtFixed)) : 1.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    m_InterpolationList.ForEach(
        [&](InterpolationNode& node)
        {
            PxRigidDynamic* actor = node.body->GetActor();
            if (node.skip || actor == nullptr || actor->isSleeping())
                return;
            Transform* tr = node.body->GetGameObject().GetTransform();
            if (tr == nullptr)
                return;
            const PxTransform pose = actor->getGlobalPose();
            Vector3f position;
            Quaternionf rotation;
            if (node.body->GetInterpolation() == 2)
            {
                // Mode 2 looks ahead from the last simulated pose. It uses the elapsed seconds and
                // not the clamped t: at 4 units per second, 0.005 s moves the body 0.02 units
                // ahead.
                position = ToVector3(pose.p) + ToVector3(actor->getLinearVelocity()) * float(elapsed);
                const Vector3f w = ToVector3(actor->getAngularVelocity());
                const float speed = Magnitude(w);
                rotation = ToQuaternion(pose.q);
                // The limit guards the division by speed. At 2 radians per second, 0.005 s gives
                // an angle of 0.01, so the quaternion is built from the half angle 0.005.
                if (speed > 0.00001f)
                {
                    const Vector3f axis = w / speed;
                    const float angle = speed * float(elapsed);
                    const float s = std::sin(angle * 0.5f);
                    Quaternionf q(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
                    const float length = Magnitude(q);
                    q = length < 0.00001f ? Quaternionf::identity() : q / length;
                    // The extra turn stands on the left because the angular velocity is in world
                    // space.
                    rotation = q * rotation;
                }
            }
            else if (node.body->GetInterpolation() == 1)
            {
                // Mode 1 blends from the pose before the last step to the one after it. With t at
                // 0.25 that is a quarter of the new pose and three quarters of the old, so the
                // body is shown behind its simulated pose until t reaches 1.
                position = ToVector3(pose.p) * t + node.position * (1.0f - t);
                rotation = QuaternionSlerp(node.rotation, ToQuaternion(pose.q), t);
            }
            else
                return;
            tr->SetPositionAndRotation(position, rotation);
        });
    SetRigidbodiesReceiveTransformChanges(true);
    SetCollidersReceiveTransformChanges(true);
}

// ---- the filter shader ----
Collider* ColliderFromFilterData(const PxFilterData& data)
{
    // The pointer is split over two words: 0x00007F1234567890 is kept as word1 0x34567890 and
    // word3 0x00007F12. It is used as a raw pointer, so the collider must live as long as a shape
    // carries this data.
    return reinterpret_cast<Collider*>(uintptr_t(data.word1) | (uintptr_t(data.word3) << 32));
}

bool ShouldIgnoreColliderPair(const PxFilterData& first, const PxFilterData& second)
{
    // Both colliders' lists hold the pair, so the first one's answers.
    Collider* c0 = ColliderFromFilterData(first);
    Collider* c1 = ColliderFromFilterData(second);
    return c0 != nullptr && c1 != nullptr && c0->IgnoresCollider(*c1);
}

PxFilterFlags PhysicsFilterShader(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                  PxPairFlags& pairFlags, const void*, PxU32)
{
    // PhysX may call the shader from several threads during a step, so it only reads shared state,
    // and the layer matrix and ignore lists must not change meanwhile. A killed pair is not looked
    // at again until its bounds separate and meet anew or its filtering is reset.
    pairFlags = 0;
    // Bodies that detect no collisions pair with nothing.
    if (((filterData0.word2 | filterData1.word2) & 16) != 0)
        return PxFilterFlag::eKILL;
    if (PhysicsManager* m = GetPhysicsManager())
    {
        // Bits 0 to 4 of word0 are enough for the 32 layers. Without a manager this test is
        // skipped and the layers do not keep anything apart.
        const int a = int(filterData0.word0 & 0x1F), b = int(filterData1.word0 & 0x1F);
        if ((m->GetLayerCollisionMask(a) & (1u << b)) == 0)
            return PxFilterFlag::eKILL;
    }
    if (ShouldIgnoreColliderPair(filterData0, filterData1))
        return PxFilterFlag::eKILL;
    // The contact reports both sides' handlers ask for, on top of solving
    // (or, for triggers, of the found and lost reports).
    pairFlags = (filterData0.word0 >> 8) | (filterData1.word0 >> 8);
    // With word0 values of 0x0403 and 0x0205, the layers are 3 and 5 and the requested flags 4 and
    // 2, together 6. A pair with a trigger gets touch reports in place of the contact solving
    // added for other pairs.
    if (((attributes0 | attributes1) & kFilterAttributeTrigger) != 0)
        pairFlags |=
            PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    else
        pairFlags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    // Bits 2 and up of one side are matched with bits 0 and up of the other, in both directions:
    // word2 values of 4 and 1 match, since 4 >> 2 is 1. Word3 holds half of the collider pointer,
    // and the mask 0x3FF3 keeps those bits out of the result.
    const uint64_t w2a = uint64_t(filterData0.word2) | (uint64_t(filterData0.word3) << 32);
    const uint64_t w2b = uint64_t(filterData1.word2) | (uint64_t(filterData1.word3) << 32);
    if ((((w2a >> 2) & w2b) | ((w2b >> 2) & w2a)) & 0x3FF3)
        pairFlags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_CCD_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

void PhysicsManager::RegisterClass()
{
    // InitializePhysics and CleanupPhysics are passed along with the class, so the kit's start and
    // end are tied to the registration of this type.
    RegisterObjectClass<PhysicsManager, GlobalGameManager>("PhysicsManager", "", 55, false, false, &InitializePhysics,
                                                           nullptr, &CleanupPhysics);
}

void RegisterPhysicsModuleClasses()
{
    // The module's interface for other modules comes with its classes.
    RegisterPhysicsModuleCallbacks();
    // The manager is registered last, after the classes its start-up and shutdown work with, such
    // as PhysicMaterial and Rigidbody.
    PhysicMaterial::RegisterClass();
    Collider::RegisterClass();
    BoxCollider::RegisterClass();
    SphereCollider::RegisterClass();
    CapsuleCollider::RegisterClass();
    MeshCollider::RegisterClass();
    CharacterController::RegisterClass();
    RegisterVehiclesModuleCallbacks();
    WheelCollider::RegisterClass();
    Rigidbody::RegisterClass();
    ConstantForce::RegisterClass();
    Zazav::Joint::RegisterClass();
    Zazav::HingeJoint::RegisterClass();
    Zazav::FixedJoint::RegisterClass();
    Zazav::SpringJoint::RegisterClass();
    Zazav::CharacterJoint::RegisterClass();
    Zazav::ConfigurableJoint::RegisterClass();
    PhysicsManager::RegisterClass();
}
