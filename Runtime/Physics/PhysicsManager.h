#pragma once

// The physics spine: the kit's process-wide objects (foundation, physics,
// cooking, the one scene), the project settings in PhysicsManager (the
// global game manager of manager-context slot 9, persistent type id 55),
// and the three player-loop hooks: 31 restores simulated poses before the
// fixed steps, 39 steps the scene and writes poses back, 43 interpolates.
// Main thread only; the kit's step tasks run as engine jobs between the
// start of a step and the completion task's flag.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics/CollisionReports.h"
#include "Runtime/Physics/RaycastHit.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "platform/physics/PxPhysicsKit.h"

struct MessageRecord;

class Collider;
class PhysicMaterial;
class Rigidbody;

// An intrusive list link; the list head is a sentinel whose owner is null.
template <class T> struct PhysicsListNode
{
    PhysicsListNode* prev = nullptr;
    PhysicsListNode* next = nullptr;
    T* owner = nullptr;

    PhysicsListNode() = default;
    PhysicsListNode(const PhysicsListNode&) = delete;
    PhysicsListNode& operator=(const PhysicsListNode&) = delete;
    // A node dies unlinked, whoever owns the list.
    ~PhysicsListNode() { Unlink(); }
    bool IsLinked() const { return next != nullptr; }
    void Unlink()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

template <class T> class PhysicsList
{
public:
    PhysicsList() { m_Head.prev = m_Head.next = &m_Head; }
    PhysicsList(const PhysicsList&) = delete;
    PhysicsList& operator=(const PhysicsList&) = delete;
    ~PhysicsList() { Clear(); }
    void PushBack(PhysicsListNode<T>& node)
    {
        node.Unlink();
        node.prev = m_Head.prev;
        node.next = &m_Head;
        m_Head.prev->next = &node;
        m_Head.prev = &node;
    }
    bool Empty() const { return m_Head.next == &m_Head; }
    // Unlinks every node (the nodes belong to their owners).
    void Clear()
    {
        while (!Empty())
            m_Head.next->Unlink();
    }
    template <class F> void ForEach(F&& f)
    {
        for (PhysicsListNode<T>* n = m_Head.next; n != &m_Head;)
        {
            PhysicsListNode<T>* next = n->next;
            f(*n->owner);
            n = next;
        }
    }
    size_t Size() const
    {
        size_t count = 0;
        for (const PhysicsListNode<T>* n = m_Head.next; n != &m_Head; n = n->next)
            ++count;
        return count;
    }

private:
    PhysicsListNode<T> m_Head;
};

// One per rigid body whose interpolation mode is not None.
struct InterpolationNode
{
    PhysicsListNode<InterpolationNode> link;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    Rigidbody* body = nullptr;
    bool skip = true;
};

struct PhysicsDepthNode
{
    PhysicsListNode<Rigidbody> link;
};

// A message a collider queues; logged (once per text, mode and object) by
// the next fixed step with the collider's description.
struct DeferredColliderReport
{
    PhysicsListNode<DeferredColliderReport> link;
    DeferredColliderReport* self = this;
    const char* message = "";
    Collider* collider = nullptr;
    bool warning = true;
};

// Scratch of the scene queries, reused by every call: kit sweep, ray and
// overlap hits (128 each), pointers and the all-hits result records (room
// for 128).
struct PhysicsQueryScratch
{
    PhysicsQueryScratch();
    dynamic_array<physx::PxSweepHit> sweepHits{kMemPhysics};
    dynamic_array<physx::PxRaycastHit> rayHits{kMemPhysics};
    dynamic_array<physx::PxOverlapHit> overlapHits{kMemPhysics};
    dynamic_array<void*> pointers{kMemPhysics};
    dynamic_array<RaycastHit> results{kMemPhysics};
};

class PhysicsManager : public GlobalGameManager, public physx::PxSimulationEventCallback
{
    DECLARE_OBJECT_CLASS(PhysicsManager)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum
    {
        kDepthListCount = 64,
        kLayerCount = 32,
    };

    explicit PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~PhysicsManager() override;

    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Awake from load: gravity, bounce threshold and the default material
    // into the kit.
    void AfterLoad(int mode) override;
    void Reset() override;
    // Unlinks every list and detaches the event callback.
    void CleanupOnDestroy() override;

    // Kit event callbacks (contacts and triggers arrive during fetch).
    void onTrigger(physx::PxTriggerPair* pairs, physx::PxU32 count) override;
    void onContact(const physx::PxContactPairHeader& header, const physx::PxContactPair* pairs,
                   physx::PxU32 count) override;
    void onConstraintBreak(physx::PxConstraintInfo* constraints, physx::PxU32 count) override;
    void onWake(physx::PxActor**, physx::PxU32) override {}
    void onSleep(physx::PxActor**, physx::PxU32) override {}

    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore);
    void SetDefaultContactOffset(float offset);
    void SetRigidbodyDepth(int depth, PhysicsDepthNode& node);
    void SetCollidersReceiveTransformChanges(bool receive);
    void UpdateDefaultMaterial();
    void QueueDeferredColliderReport(DeferredColliderReport& report);
    void AddInterpolationNode(InterpolationNode& node) { m_InterpolationList.PushBack(node.link); }

    // The hooks' bodies.
    void RestoreSimulatedPoses();
    void SimulateFixedStep();
    void InterpolateBodies();
    // elapsed: seconds since the last fixed step.
    void InterpolateBodiesAt(double elapsed, float fixedDeltaTime);
    void RecreateSceneIfEmpty();

    const Vector3f& GetGravity() const { return m_Gravity; }
    void SetGravity(const Vector3f& gravity);
    float GetSleepThreshold() const { return m_SleepThreshold; }
    float GetDefaultContactOffset() const { return m_DefaultContactOffset; }
    float GetBounceThreshold() const { return m_BounceThreshold; }
    bool GetQueriesHitTriggers() const { return m_QueriesHitTriggers; }
    bool GetQueriesHitBackfaces() const { return m_QueriesHitBackfaces; }
    bool GetEnableAdaptiveForce() const { return m_EnableAdaptiveForce; }
    bool GetEnablePCM() const { return m_EnablePCM; }
    void SetEnableAdaptiveForce(bool v) { m_EnableAdaptiveForce = v; }
    void SetEnablePCM(bool v) { m_EnablePCM = v; }
    int GetDefaultSolverIterations() const { return m_DefaultSolverIterations; }
    int GetDefaultSolverVelocityIterations() const { return m_DefaultSolverVelocityIterations; }
    uint32_t GetLayerCollisionMask(int layer) const { return m_LayerCollisionMatrix[layer & 31]; }
    PhysicMaterial* GetResolvedDefaultMaterial() const { return m_ResolvedDefaultMaterial; }
    void SetDefaultMaterial(int32_t instanceID) { m_DefaultMaterial = PPtr<PhysicMaterial>(instanceID); }
    bool GetCollidersReceiveTransformChanges() const { return collidersReceiveTransformChanges; }
    bool GetInterpolationEnabled() const { return interpolationEnabled; }
    void SetInterpolationEnabled(bool enabled) { interpolationEnabled = enabled; }
    size_t GetDeferredReportCount() const { return m_DeferredReports.Size(); }
    size_t GetDepthListSize(int depth) const { return m_DepthLists[depth].Size(); }
    // Which depth list holds the node, or -1.
    int FindDepthOf(const PhysicsDepthNode& node) const;

    PhysicsQueryScratch& GetQueryScratch() { return m_QueryScratch; }

    // Sends the step's trigger, stay and collision messages (immediate
    // destruction forbidden meanwhile), then the joint breaks.
    void DeliverReports();
    // "OnJointBreak" to each broken joint's active object, then the joint
    // goes; the vector is emptied.
    void ProcessJointBreaks();
    // Erases the pairs queued for erasure; after delivery only.
    void EraseQueuedTriggerPairs();
    // A collider or body whose objects now handle "OnTriggerStay": its
    // overlapping pairs get the message from the next step on.
    void MoveColliderPairsToStay(const Collider& collider);
    void MoveBodyPairsToStay(const Rigidbody& body);
    // Disabled or deactivated: the pairs go without "OnTriggerExit".
    void DropColliderPairs(const Collider& collider);
    void DropBodyPairs(const Rigidbody& body);
    size_t GetStayPairCount() const { return m_StayPairs.size(); }
    size_t GetOtherPairCount() const { return m_OtherPairs.size(); }
    void SetQueriesHitTriggers(bool hit) { m_QueriesHitTriggers = hit; }
    void SetQueriesHitBackfaces(bool hit) { m_QueriesHitBackfaces = hit; }

    bool collidersReceiveTransformChanges = true;
    bool interpolationEnabled = false;

private:
    Vector3f m_Gravity{0, -9.81f, 0};
    float m_SleepThreshold = 0.005f;
    float m_DefaultContactOffset = 0.01f;
    float m_BounceThreshold = 2.0f;
    bool m_QueriesHitTriggers = true;
    bool m_EnableAdaptiveForce = false;
    PPtr<PhysicMaterial> m_DefaultMaterial;
    PhysicMaterial* m_ResolvedDefaultMaterial = nullptr;
    int32_t m_DefaultSolverIterations = 6;
    int32_t m_DefaultSolverVelocityIterations = 1;
    PhysicsList<InterpolationNode> m_InterpolationList;
    PhysicsList<Rigidbody> m_DepthLists[kDepthListCount];
    PhysicsList<DeferredColliderReport> m_DeferredReports;
    uint32_t m_LayerCollisionMatrix[kLayerCount];
    bool m_EnablePCM = true;
    bool m_QueriesHitBackfaces = false;
    // (text, mode, instance id) of deferred reports already logged.
    std::set<std::tuple<std::string, bool, int32_t>> m_LoggedReports;
    PhysicsQueryScratch m_QueryScratch;

    void MarkRemoved(const TriggerPairKey& key);
    void SendTriggerMessage(const MessageRecord& message, Collider& trigger, Collider& other);
    std::vector<TriggerRecord> m_TriggerRecords;
    std::vector<Collision> m_CollisionRecords;
    std::vector<int32_t> m_BrokenJoints;
    std::map<TriggerPairKey, TriggerPairEntry> m_StayPairs;
    std::map<TriggerPairKey, TriggerPairEntry> m_OtherPairs;
    std::vector<TriggerPairKey> m_StayErase;
    std::vector<TriggerPairKey> m_OtherErase;
};

// The kit objects; null before start-up, after shutdown and after a failed
// start-up.
physx::PxPhysics* GetPhysicsSDK();
physx::PxScene* GetPhysicsScene();
physx::PxCooking* GetPhysicsCooking();
PhysicsManager* GetPhysicsManager();
// The kit's default material (slot 0), or null.
physx::PxMaterial* GetKitDefaultMaterial();

// The class callbacks of PhysicsManager: start-up and shutdown.
void InitializePhysics();
void CleanupPhysics();
void CreatePhysicsScene(bool adaptiveForce, bool pcm);
void ReleasePhysicsScene();
// Every PhysicMaterial drops its kit material.
void ReleaseAllKitMaterials();

// Frozen axes of a body, on its centre of mass.
void ApplyRigidbodyConstraints(Rigidbody& body);

// The scene's filter: layer matrix and the colliders' ignore lists.
physx::PxFilterFlags PhysicsFilterShader(physx::PxFilterObjectAttributes attributes0, physx::PxFilterData filterData0,
                                         physx::PxFilterObjectAttributes attributes1, physx::PxFilterData filterData1,
                                         physx::PxPairFlags& pairFlags, const void* constantBlock,
                                         physx::PxU32 constantBlockSize);

// True when the colliders behind two shapes' filter data ignore each other.
bool ShouldIgnoreColliderPair(const physx::PxFilterData& first, const physx::PxFilterData& second);

// The collider of a shape's filter words 1 and 3.
Collider* ColliderFromFilterData(const physx::PxFilterData& data);

// The physics module's classes: the manager, materials, colliders, bodies.
void RegisterPhysicsModuleClasses();
