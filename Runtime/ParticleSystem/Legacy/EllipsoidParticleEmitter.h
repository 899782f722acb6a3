#pragma once

// The two concrete older emitters: EllipsoidParticleEmitter spawns in an
// ellipsoid shell around the emitter (persistent type id 15),
// MeshParticleEmitter on the vertices or triangles of a mesh (87).

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleSystem/Legacy/ParticleEmitter.h"

class EllipsoidParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(EllipsoidParticleEmitter)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit EllipsoidParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void InitNewParticles(EmitterParticleList& particles, const Vector3f& emitterVelocity,
                          const Matrix3x3f& emissionMatrix, size_t first) override;
    void InitParticle(EmitterParticle& p, const Vector3f& emitterVelocity, const Matrix3x3f& emissionMatrix,
                      float dt) const;

    static XorshiftRandom& Random();

    Vector3f m_Ellipsoid = Vector3f(1, 1, 1);
    float m_MinEmitterRange = 0.0f;
};

class MeshParticleEmitter : public ParticleEmitter
{
    DECLARE_OBJECT_CLASS(MeshParticleEmitter)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit MeshParticleEmitter(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void Reset() override;

    void InitNewParticles(EmitterParticleList& particles, const Vector3f& emitterVelocity,
                          const Matrix3x3f& emissionMatrix, size_t first) override;

    // What one particle reads of the mesh: positions and (optional) normals
    // through strided pointers, sub-mesh 0's 16-bit indices.
    struct MeshView
    {
        const uint8_t* positions = nullptr;
        uint32_t positionStride = 0;
        const uint8_t* normals = nullptr;
        uint32_t normalStride = 0;
        uint32_t vertexCount = 0;
        const uint16_t* indices = nullptr;
        uint32_t indexCount = 0;
        Vector3f Position(uint32_t i) const;
        Vector3f Normal(uint32_t i) const;
    };
    // The frame of one emission: S4, the normal matrix and the path values.
    struct SpawnFrame
    {
        Matrix3x3f scale;
        Matrix3x3f normalMatrix;
        Matrix3x3f emission;
        Vector3f emitterVelocity;
        float dt;
    };
    void InitFromVertex(EmitterParticle& p, const MeshView& mesh, uint32_t vertex, const SpawnFrame& frame) const;
    void InitFromTriangle(EmitterParticle& p, const MeshView& mesh, uint32_t triangleCount,
                          const SpawnFrame& frame) const;
    // False (the particle left as it was) when the strip holds no whole,
    // non-degenerate triangle.
    bool InitFromStripTriangle(EmitterParticle& p, const MeshView& mesh, const SpawnFrame& frame) const;
    // "OnMeshFilterChanged": takes the mesh of the game object's MeshFilter.
    void FollowMeshFilter();

    static XorshiftRandom& Random();
    int32_t GetSystematicCounter() const { return systematicCounter; }

    bool m_InterpolateTriangles = false;
    bool m_Systematic = false;
    float m_MinNormalVelocity = 0.0f;
    float m_MaxNormalVelocity = 0.0f;
    PPtr<Mesh> m_Mesh;

private:
    void InitFromPoint(EmitterParticle& p, const Vector3f& point, const Vector3f& normal, bool hasNormal,
                       const SpawnFrame& frame) const;
    int32_t systematicCounter = 0;
};
