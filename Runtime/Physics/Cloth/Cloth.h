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
    KitCloth* GetKitCloth() const { return m_KitCloth; }
    ClothScene* GetClothSceneOfCloth() const { return m_ClothScene; }
    bool HasFixedParticles() const { return m_HasFixedParticles; }
    uint32_t GetParticleCount() const { return m_ParticleCount; }
    uint32_t GetMeshVertexCount() const { return m_MeshVertexCount; }
    const dynamic_array<uint16_t>& GetTriangles() const { return m_Triangles; }
    const dynamic_array<uint16_t>& GetVertexToParticle() const { return m_VertexToParticle; }
    const dynamic_array<Vector3f>& GetParticlePositions() const { return m_ParticlePositions; }
    const dynamic_array<Vector3f>& GetParticleNormals() const { return m_ParticleNormals; }
    const dynamic_array<int32_t>& GetSphereColliderIds() const { return m_SphereColliderIds; }
    float GetFadeWeight() const { return m_FadeWeight; }
    int32_t GetSuspendCount() const { return m_SuspendCount; }
    bool GetSleptByComponent() const { return m_SleptByComponent; }
    const Vector3f& GetBoundsCenter() const { return m_BoundsCenter; }
    const Vector3f& GetBoundsExtents() const { return m_BoundsExtents; }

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

    dynamic_array<int32_t> m_SphereColliderIds;
    dynamic_array<ClothSphere> m_CollisionSpheres;
    KitCloth* m_KitCloth = nullptr;
    ClothScene* m_ClothScene = nullptr;
    int32_t m_MeshId = 0;
    uint32_t m_ParticleCount = 0;
    uint32_t m_MeshVertexCount = 0;
    dynamic_array<uint16_t> m_VertexToParticle;
    dynamic_array<uint16_t> m_Triangles;
    dynamic_array<Vector3f> m_ParticlePositions;
    dynamic_array<Vector3f> m_ParticleNormals;
    uint8_t* m_PushedPositions = nullptr;
    uint8_t* m_PushedNormals = nullptr;
    int m_PushedStride = 0;
    float m_FadeWeight = 0;
    float m_FadeTarget = 1;
    float m_FadeTime = 0.1f;
    int32_t m_SuspendCount = 0;
    bool m_SleptByComponent = false;
    bool m_WakeOnNextUpdate = false;
    bool m_ResetParticles = true;
    bool m_HasFixedParticles = false;
    Vector3f m_PreviousRootPosition{0, 0, 0};
    Vector3f m_BoundsCenter{0, 0, 0};
    Vector3f m_BoundsExtents{0, 0, 0};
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
