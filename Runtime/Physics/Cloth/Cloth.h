#pragma once

// Zazav::Cloth (persistent type id 183): turns the mesh of the skinned
// renderer on its game object into a kit cloth in the cloth scene. Each
// welded vertex is one particle; particles with maxDistance 0 are pinned to
// the skinned pose. Every frame the renderer's skinned vertices are pushed
// in, the cloth scene steps, and the simulated positions (and normals) are
// written back into the same buffer. Main thread only; the kit cloth is
// solved on job threads while the main thread waits.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Physics/Cloth/ClothSolver.h"
#include "Runtime/Serialize/SerializeTraits.h"

class SkinnedMeshRenderer;
class SphereCollider;
class CapsuleCollider;
class Transform;

struct ClothConstrainCoefficients
{
    float maxDistance = 3.4028235e38f;
    float collisionSphereDistance = 3.4028235e38f;
    static const char* GetTypeString() { return "ClothConstrainCoefficients"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(maxDistance, "maxDistance");
        transfer.Transfer(collisionSphereDistance, "collisionSphereDistance");
    }
};

namespace Zazav
{
class alignas(16) Cloth : public Behaviour
{
    DECLARE_OBJECT_CLASS(Cloth)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    typedef SerializePair<PPtr<SphereCollider>, PPtr<SphereCollider>> SpherePair;

    explicit Cloth(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Cloth() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void AfterLoad(int mode) override;
    void SetEnabled(bool value) override;
    void LateUpdate() override;
    void AddToManager() override { AddToLateUpdateList(); }
    void RemoveFromManager() override { RemoveFromLateUpdateList(); }
    void AddToLateUpdateList();
    void RemoveFromLateUpdateList();

    // Setters: range check (an error and the bound), store, forward.
    void SetBendingStiffness(float value);
    void SetStretchingStiffness(float value);
    void SetUseTethers(bool value);
    void SetDamping(float value);
    void SetFriction(float value);
    void SetCollisionMassScale(float value);
    void SetUseVirtualParticles(bool value);
    void SetSolverFrequency(float value);
    void SetSleepThreshold(float value);
    void ApplyParameters();

    void Create();
    void Destroy();
    void SetupColliders();
    void UpdateColliderSpheres();
    // The push of the renderer's skinned vertices (root frame, world-sized).
    void SetSkinnedVertices(void* positions, void* normals, void* tangents, int stride);
    void WriteBackResults();
    void ComputeNormals();
    void SetSuspended(bool suspend);

    SkinnedMeshRenderer* GetSkinnedRenderer() const;
    Transform* GetRootTransform() const;
    KitCloth* GetKitCloth() const { return kitCloth; }
    ClothScene* GetClothSceneOfCloth() const { return clothScene; }
    bool HasFixedParticles() const { return hasFixedParticles; }
    uint32_t GetParticleCount() const { return particleCount; }
    uint32_t GetMeshVertexCount() const { return meshVertexCount; }
    const dynamic_array<uint16_t>& GetTriangles() const { return triangles; }
    const dynamic_array<uint16_t>& GetVertexToParticle() const { return vertexToParticle; }
    const dynamic_array<Vector3f>& GetParticlePositions() const { return particlePositions; }
    const dynamic_array<Vector3f>& GetParticleNormals() const { return particleNormals; }
    const dynamic_array<int32_t>& GetSphereColliderIds() const { return sphereColliderIds; }
    float GetFadeWeight() const { return fadeWeight; }
    int32_t GetSuspendCount() const { return suspendCount; }
    bool GetSleptByComponent() const { return sleptByComponent; }
    const Vector3f& GetBoundsCenter() const { return boundsCenter; }
    const Vector3f& GetBoundsExtents() const { return boundsExtents; }

    // Serialized settings.
    float m_StretchingStiffness = 1;
    float m_BendingStiffness = 0;
    bool m_UseTethers = true;
    bool m_UseGravity = true;
    float m_Damping = 0;
    Vector3f m_ExternalAcceleration{0, 0, 0};
    Vector3f m_RandomAcceleration{0, 0, 0};
    float m_WorldVelocityScale = 0.5f;
    float m_WorldAccelerationScale = 1;
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0;
    bool m_UseContinuousCollision = true;
    bool m_UseVirtualParticles = true;
    float m_SolverFrequency = 120;
    float m_SleepThreshold = 0.1f;
    dynamic_array<ClothConstrainCoefficients> m_Coefficients;
    dynamic_array<PPtr<CapsuleCollider>> m_CapsuleColliders;
    dynamic_array<SpherePair> m_SphereColliders;

private:
    void SetDefaults();
    void UpdateBounds();
    void UpdateTethers();

    dynamic_array<int32_t> sphereColliderIds;
    dynamic_array<ClothSphere> collisionSpheres;
    KitCloth* kitCloth = nullptr;
    ClothScene* clothScene = nullptr;
    int32_t meshId = 0;
    uint32_t particleCount = 0;
    uint32_t meshVertexCount = 0;
    dynamic_array<uint16_t> vertexToParticle;
    dynamic_array<uint16_t> triangles;
    dynamic_array<Vector3f> particlePositions;
    dynamic_array<Vector3f> particleNormals;
    uint8_t* pushedPositions = nullptr;
    uint8_t* pushedNormals = nullptr;
    int pushedStride = 0;
    float fadeWeight = 0;
    float fadeTarget = 1;
    float fadeTime = 0.1f;
    int32_t suspendCount = 0;
    bool sleptByComponent = false;
    bool wakeOnNextUpdate = false;
    bool resetParticles = true;
    bool hasFixedParticles = false;
    Vector3f previousRootPosition{0, 0, 0};
    Vector3f boundsCenter{0, 0, 0};
    Vector3f boundsExtents{0, 0, 0};
    BehaviourListNode m_LateNode{this};
};
} // namespace Zazav

// The cloth lock: held while a cloth is destroyed and while the cloth
// scene is released (recursive).
void LockCloth();
void UnlockCloth();

// The module's xorshift-128 generator: reseeded, the next value in [0, 1],
// and the draws so far.
void SeedClothRandom();
float NextClothRandom();
uint64_t GetClothRandomDrawCount();

template <class TransferFunction> void Zazav::Cloth::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_StretchingStiffness, "m_StretchingStiffness");
    transfer.Transfer(m_BendingStiffness, "m_BendingStiffness");
    transfer.Transfer(m_UseTethers, "m_UseTethers");
    transfer.Transfer(m_UseGravity, "m_UseGravity");
    transfer.Align();
    transfer.Transfer(m_Damping, "m_Damping");
    transfer.Transfer(m_ExternalAcceleration, "m_ExternalAcceleration", 0x200000);
    transfer.Transfer(m_RandomAcceleration, "m_RandomAcceleration", 0x200000);
    transfer.Transfer(m_WorldVelocityScale, "m_WorldVelocityScale");
    transfer.Transfer(m_WorldAccelerationScale, "m_WorldAccelerationScale");
    transfer.Transfer(m_Friction, "m_Friction");
    transfer.Transfer(m_CollisionMassScale, "m_CollisionMassScale");
    transfer.Transfer(m_UseContinuousCollision, "m_UseContinuousCollision");
    transfer.Transfer(m_UseVirtualParticles, "m_UseVirtualParticles");
    transfer.Align();
    transfer.Transfer(m_SolverFrequency, "m_SolverFrequency", 0x800000);
    transfer.Transfer(m_SleepThreshold, "m_SleepThreshold");
    transfer.Transfer(m_Coefficients, "m_Coefficients", 1);
    transfer.Align();
    transfer.Transfer(m_CapsuleColliders, "m_CapsuleColliders");
    transfer.Transfer(m_SphereColliders, "m_SphereColliders");
}
