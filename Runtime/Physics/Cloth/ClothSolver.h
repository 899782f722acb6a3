#pragma once

// The cloth kit: fabrics cooked from a triangle mesh, cloths of particles
// solved by position-based dynamics, and the cloth scene that steps them as
// one task each on the physics dispatcher. Particles live in the cloth's
// local frame (its pose); every other vector handed in is in world space
// unless said otherwise. A cloth is touched by the main thread only while
// no step of its scene runs.

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "platform/physics/PxPhysicsKit.h"

class ClothScene;

// Position and inverse mass (0 pins the particle), 16 bytes.
struct ClothParticle
{
    float x = 0, y = 0, z = 0, invMass = 0;
};

// A sphere: collision sphere, motion constraint (the particle stays inside)
// or separation constraint (the particle stays outside).
struct ClothSphere
{
    float x = 0, y = 0, z = 0, radius = 0;
};

enum ClothPhaseType : int
{
    kClothPhaseInvalid = 0,
    kClothPhaseVertical = 1,
    kClothPhaseHorizontal = 2,
    kClothPhaseBending = 3,
    kClothPhaseShearing = 4,
    kClothPhaseTypeCount = 5,
};

struct ClothStretchConfig
{
    float stiffness = 1;
    float stiffnessMultiplier = 1;
    float compressionLimit = 1;
    float stretchLimit = 1;
};

struct ClothTetherConfig
{
    float stiffness = 1;
    float stretchLimit = 1;
};

// The mesh a fabric is cooked from: points with their inverse mass in the
// fourth float, 16-bit triangle indices.
struct ClothMeshDesc
{
    const ClothParticle* points = nullptr;
    uint32_t pointCount = 0;
    const uint16_t* triangles = nullptr;
    uint32_t triangleCount = 0;
    Vector3f gravityDirection{0, -1, 0};
    bool geodesicTethers = true;
};

struct ClothDistanceConstraint
{
    uint32_t a, b;
    float restLength;
};

class ClothFabric
{
public:
    // Null for no points or a triangle naming a point that does not exist.
    static ClothFabric* Cook(const ClothMeshDesc& desc);
    void release();

    uint32_t GetParticleCount() const { return m_ParticleCount; }
    // Constraints of each phase type (index = ClothPhaseType).
    const std::vector<ClothDistanceConstraint>& GetPhase(ClothPhaseType type) const { return m_Phases[type]; }
    // The anchor of every particle (itself when it has none) and its
    // distance along the mesh.
    const std::vector<uint32_t>& GetTetherAnchors() const { return m_TetherAnchors; }
    const std::vector<float>& GetTetherLengths() const { return m_TetherLengths; }

    static uint32_t LiveCount();

private:
    ClothFabric() = default;
    ~ClothFabric();
    uint32_t m_ParticleCount = 0;
    std::vector<ClothDistanceConstraint> m_Phases[kClothPhaseTypeCount];
    std::vector<uint32_t> m_TetherAnchors;
    std::vector<float> m_TetherLengths;
};

namespace ClothFlag
{
enum Enum : uint32_t
{
    eGPU = 1,
    eSWEPT_CONTACT = 2,
};
}

class KitCloth
{
public:
    // Null without a registered cloth feature, a fabric or particles of
    // the fabric's count.
    static KitCloth* Create(const physx::PxTransform& pose, ClothFabric& fabric, const ClothParticle* particles,
                            uint32_t flags);
    // Leaves its scene first; the fabric stays with the caller.
    void release();

    ClothFabric& getFabric() const { return *m_Fabric; }
    uint32_t getNbParticles() const { return uint32_t(m_Particles.size()); }
    ClothScene* getScene() const { return m_Scene; }

    // Direct access to the current and previous particles until unlock.
    struct ParticleData
    {
        ClothParticle* particles = nullptr;
        ClothParticle* previousParticles = nullptr;
    };
    ParticleData lockParticleData();
    void unlockParticleData();
    bool isParticleDataLocked() const { return m_Locked; }
    // Current and previous positions (inverse masses from `current`).
    void setParticles(const ClothParticle* current, const ClothParticle* previous);

    physx::PxTransform getGlobalPose() const { return m_Pose; }
    void setGlobalPose(const physx::PxTransform& pose);
    // The pose the next step moves to; the frame's motion drags the
    // particles by the inertia scales.
    void setTargetPose(const physx::PxTransform& pose);
    // The next step starts from the current shapes and constraints.
    void clearInterpolation() { m_Teleported = true; }

    ClothStretchConfig getStretchConfig(ClothPhaseType type) const { return m_StretchConfigs[type]; }
    void setStretchConfig(ClothPhaseType type, const ClothStretchConfig& config) { m_StretchConfigs[type] = config; }
    ClothTetherConfig getTetherConfig() const { return m_Tether; }
    void setTetherConfig(const ClothTetherConfig& config) { m_Tether = config; }
    void setDampingCoefficient(const Vector3f& d) { m_Damping = d; }
    Vector3f getDampingCoefficient() const { return m_Damping; }
    void setFrictionCoefficient(float f) { m_Friction = f; }
    float getFrictionCoefficient() const { return m_Friction; }
    void setCollisionMassScale(float s) { m_CollisionMassScale = s; }
    float getCollisionMassScale() const { return m_CollisionMassScale; }
    void setSolverFrequency(float f) { m_SolverFrequency = f; }
    float getSolverFrequency() const { return m_SolverFrequency; }
    void setSleepLinearVelocity(float v) { m_SleepVelocity = v; }
    float getSleepLinearVelocity() const { return m_SleepVelocity; }
    void setLinearInertiaScale(const Vector3f& s) { m_LinearInertia = s; }
    Vector3f getLinearInertiaScale() const { return m_LinearInertia; }
    void setAngularInertiaScale(const Vector3f& s) { m_AngularInertia = s; }
    Vector3f getAngularInertiaScale() const { return m_AngularInertia; }
    void setExternalAcceleration(const Vector3f& a) { m_ExternalAcceleration = a; }
    Vector3f getExternalAcceleration() const { return m_ExternalAcceleration; }
    void setActorFlag(physx::PxActorFlag::Enum flag, bool value);
    uint32_t getActorFlags() const { return m_ActorFlags; }
    void setClothFlag(ClothFlag::Enum flag, bool value);
    uint32_t getClothFlags() const { return m_ClothFlags; }

    // Virtual particles: four indices each (three particles and a weight
    // row), and the weight rows.
    void setVirtualParticles(uint32_t count, const uint32_t* indices, uint32_t weightCount, const Vector3f* weights);
    uint32_t getNbVirtualParticles() const { return uint32_t(m_VirtualParticles.size() / 4); }
    uint32_t getNbVirtualParticleWeights() const { return uint32_t(m_VirtualWeights.size()); }

    // One per particle, in the local frame; null or 0 removes them.
    void setMotionConstraints(const ClothSphere* constraints);
    bool getMotionConstraints(ClothSphere* out) const;
    uint32_t getNbMotionConstraints() const { return uint32_t(m_Motion.size()); }
    void setSeparationConstraints(const ClothSphere* constraints);
    uint32_t getNbSeparationConstraints() const { return uint32_t(m_Separation.size()); }
    const std::vector<ClothSphere>& GetSeparationConstraints() const { return m_Separation; }

    // Local-frame spheres; capsules join two of them by index. Capsules
    // naming a sphere the list no longer has are left out of the solve.
    void setCollisionSpheres(const ClothSphere* spheres, uint32_t count);
    uint32_t getNbCollisionSpheres() const { return uint32_t(m_Spheres.size()); }
    const std::vector<ClothSphere>& GetCollisionSpheres() const { return m_Spheres; }
    void addCollisionCapsule(uint32_t first, uint32_t second);
    uint32_t getNbCollisionCapsules() const { return uint32_t(m_Capsules.size() / 2); }

    // World box of the particles, scaled about its centre.
    physx::PxBounds3 getWorldBounds(float inflation = 1.01f) const;

    bool isSleeping() const { return m_Sleeping; }
    void putToSleep() { m_Sleeping = true; }
    void wakeUp();

    // One step of dt under the scene's gravity (the scene calls it).
    void Simulate(float dt, const Vector3f& gravity);
    uint64_t GetStepCount() const { return m_StepCount; }

    void* userData = nullptr;

private:
    friend class ClothScene;
    KitCloth() = default;
    ~KitCloth() = default;
    void SolveIteration(float h, const Vector3f& acceleration, float damping);
    void Collide(float friction);

    ClothFabric* m_Fabric = nullptr;
    ClothScene* m_Scene = nullptr;
    std::vector<ClothParticle> m_Particles;
    std::vector<ClothParticle> m_Previous;
    physx::PxTransform m_Pose;
    physx::PxTransform m_TargetPose;
    ClothStretchConfig m_StretchConfigs[kClothPhaseTypeCount];
    ClothTetherConfig m_Tether;
    Vector3f m_Damping{0, 0, 0};
    float m_Friction = 0;
    float m_CollisionMassScale = 0;
    float m_SolverFrequency = 60;
    float m_SleepVelocity = 0;
    Vector3f m_LinearInertia{1, 1, 1};
    Vector3f m_AngularInertia{1, 1, 1};
    Vector3f m_ExternalAcceleration{0, 0, 0};
    uint32_t m_ActorFlags = 0;
    uint32_t m_ClothFlags = 0;
    std::vector<uint32_t> m_VirtualParticles;
    std::vector<Vector3f> m_VirtualWeights;
    std::vector<ClothSphere> m_Motion;
    std::vector<ClothSphere> m_Separation;
    std::vector<ClothSphere> m_Spheres;
    std::vector<uint32_t> m_Capsules;
    bool m_Locked = false;
    bool m_Sleeping = false;
    bool m_Teleported = true;
    uint32_t m_QuietSteps = 0;
    uint64_t m_StepCount = 0;
};

// The kit's cloth feature must be registered with the physics object
// before cloths can be created.
void RegisterClothFeature(physx::PxPhysics& physics);
void UnregisterClothFeature();
bool IsClothFeatureRegistered();

class ClothScene
{
public:
    // Tasks go to the dispatcher (null runs them on the caller).
    static ClothScene* Create(const Vector3f& gravity, physx::PxCpuDispatcher* dispatcher);
    // Waits for a running step; the cloths still in it are left outside
    // any scene (their owners release them).
    void release();

    void addActor(KitCloth& cloth);
    void removeActor(KitCloth& cloth);
    uint32_t getNbCloths() const { return uint32_t(m_Cloths.size()); }
    uint32_t getCloths(KitCloth** buffer, uint32_t size) const;
    void setGravity(const Vector3f& g) { m_Gravity = g; }
    Vector3f getGravity() const { return m_Gravity; }
    physx::PxTaskManager* getTaskManager() { return &m_TaskManager; }

    // Starts one step: one task per awake cloth; the completion task's
    // reference drops once all of them ran.
    void simulate(float dt, physx::PxBaseTask* completionTask);
    // Waits (block) for the started step; false while it runs otherwise.
    bool fetchResults(bool block);
    uint64_t getStepCount() const { return m_StepCount; }

    static uint32_t LiveCount();

private:
    ClothScene(const Vector3f& gravity, physx::PxCpuDispatcher* dispatcher);
    ~ClothScene();
    class SolveTask;

    std::vector<KitCloth*> m_Cloths;
    std::vector<SolveTask*> m_Tasks;
    Vector3f m_Gravity;
    physx::PxTaskManager m_TaskManager;
    std::atomic<int32_t> m_Running{0};
    uint64_t m_StepCount = 0;
};
