#pragma once

// ShapeModule: where new particles start and in which direction (sphere,
// hemisphere, cone, box, disc arc, line or a mesh surface). A member of
// every system, on by default. Block version 3.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Mesh;
class MeshRenderer;
struct ParticleArrays;
class ParticleSystem;
class Matrix4x4f;
struct Vector3f;
class SharedMeshData;
struct SkinMeshInfo;
class SkinnedMeshRenderer;

// One triangle of the shape's source mesh: its area, corners and the
// ordinal of its sub-mesh among the sub-meshes emitted from.
struct ShapeMeshTriangle
{
    float area;
    uint16_t indices[3];
    uint16_t subMesh;
};

// The shape's node in its source mesh's user list. A copy starts unlinked:
// only the original is in a list.
struct ShapeMeshUserLink : MeshUserNode
{
    ShapeMeshUserLink() = default;
    ShapeMeshUserLink(const ShapeMeshUserLink&) : MeshUserNode() {}
    ShapeMeshUserLink& operator=(const ShapeMeshUserLink&) { return *this; }
    ~ShapeMeshUserLink() { Unlink(); }
};

// A reference held for one step: a copy of the module holds nothing, so
// the reference is released once.
template <class T> struct StepReference
{
    T* ptr = nullptr;
    StepReference() = default;
    StepReference(const StepReference&) {}
    StepReference& operator=(const StepReference&) { return *this; }
    StepReference& operator=(T* p)
    {
        ptr = p;
        return *this;
    }
    operator T*() const { return ptr; }
    T* operator->() const { return ptr; }
};

class ShapeModule : public ParticleSystemModule
{
public:
    // Shape kinds ("type").
    enum Type : int32_t
    {
        SphereVolume = 0,
        SphereSurface = 1,
        HemisphereVolume = 2,
        HemisphereSurface = 3,
        ConeBaseDisc = 4,
        BoxVolume = 5,
        FromMesh = 6,
        ConeBaseRim = 7,
        ConeVolume = 8,
        ConeSurface = 9,
        ArcDisc = 10,
        ArcRim = 11,
        Line = 12,
        FromMeshRenderer = 13,
        FromSkinnedMeshRenderer = 14,
        BoxSurface = 15,
        BoxEdges = 16,
    };

    ShapeModule();

    // Leaves the three source references and the generator alone.
    void Reset();
    void CheckConsistency();
    void SeedRandom(uint32_t seed) { random = SeedXorshift4(seed); }
    // Moves and aims the particles from `first` to the store's count: a
    // point and a direction of the shape, scaled by `shapeScale` and turned
    // by the emission frame (the particle core runs it).
    void Emit(const Vector3f& shapeScale, ParticleArrays& particles, const Matrix4x4f& frame, size_t first,
              bool setAxis);
    // What every shape shares for four particles from `first`: blends and
    // turns the directions p and d (rewritten), moves the particles, points
    // their velocities, aligns rotations and sets axes.
    void FinishEmission(const Matrix4x4f& frame, const Vector3f& shapeScale, ParticleArrays& particles, size_t first,
                        Vector3f p[4], Vector3f d[4], float randomAmount, bool setAxis);

    // The estimated box [lo, hi] of particles born on the shape (scaled per
    // axis) that travel between dmin and dmax along their start direction.
    void ComputeBounds(Vector3f& lo, Vector3f& hi, const Vector3f& scale, float dmin, float dmax) const;

    // ---- the mesh source cache (main thread) ----
    // Finds the kind's source mesh, links into its user list, clamps the
    // material index and rebuilds the triangle table.
    void ResolveMesh();
    void BuildTriangleTable();
    void FillSubmeshColors();
    // Before a step: checks the source still shows the cached mesh and holds
    // its vertex data (and a skinned renderer's snapshot) until ReleaseStep.
    void PrepareStep(const Matrix4x4f& emitterInverse);
    // Idempotent: a sub-emitter's shape is released by its parent and again
    // by its own completion.
    void ReleaseStep();
    void Unlink() { meshUser.Unlink(); }
    void SetOwner(ParticleSystem* system) { owner = system; }
    // The source mesh reports (through the system's message handlers).
    void OnMeshDestroyed();
    void OnMeshChanged() { BuildTriangleTable(); }
    // Mesh none, bounds zero, tables empty; what the step holds stays held.
    void DropMeshCache()
    {
        cachedMesh = nullptr;
        cachedSubMeshCount = 0;
        cachedBoundsCenter = cachedBoundsExtents = Vector3f(0.0f, 0.0f, 0.0f);
        totalArea = 0.0f;
        tableVertexCount = 0;
        triangles.clear();
        subMeshColors.clear();
    }
    bool IsMeshKind() const { return type == FromMesh || type == FromMeshRenderer || type == FromSkinnedMeshRenderer; }
    // Shapes the particles from `first` on the held mesh (update job).
    void EmitFromMesh(const Vector3f& shapeScale, ParticleArrays& particles, const Matrix4x4f& frame, size_t first,
                      bool setAxis);

    static const char* GetTypeString() { return "ShapeModule"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(3);
        TransferHeader(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(radius, "radius");
        transfer.Transfer(angle, "angle");
        transfer.Transfer(length, "length");
        transfer.Transfer(boxX, "boxX");
        transfer.Transfer(boxY, "boxY");
        transfer.Transfer(boxZ, "boxZ");
        transfer.Transfer(arc, "arc");
        transfer.Transfer(placementMode, "placementMode");
        transfer.Transfer(m_Mesh, "m_Mesh");
        transfer.Transfer(m_MeshRenderer, "m_MeshRenderer");
        transfer.Transfer(m_SkinnedMeshRenderer, "m_SkinnedMeshRenderer");
        transfer.Transfer(m_MeshMaterialIndex, "m_MeshMaterialIndex");
        transfer.Transfer(m_MeshNormalOffset, "m_MeshNormalOffset");
        transfer.Transfer(m_MeshScale, "m_MeshScale");
        transfer.Transfer(m_UseMeshMaterialIndex, "m_UseMeshMaterialIndex");
        transfer.Transfer(m_UseMeshColors, "m_UseMeshColors");
        transfer.Transfer(alignToDirection, "alignToDirection");
        transfer.Align();
        transfer.Transfer(randomDirectionAmount, "randomDirectionAmount");
        transfer.Transfer(sphericalDirectionAmount, "sphericalDirectionAmount");
        if constexpr (kIsConvertingRead<TransferFunction>)
            if (transfer.IsStoredVersionAtMost(2))
            {
                // Older data had an on/off random direction; absent means on.
                bool randomDirection = true;
                ReadStoredScalar(transfer, randomDirection, "randomDirection");
                randomDirectionAmount = randomDirection ? 1.0f : 0.0f;
            }
    }

    int32_t type = ConeBaseDisc;
    float radius = 1.0f;
    float angle = 25.0f;
    float length = 5.0f;
    float boxX = 1.0f, boxY = 1.0f, boxZ = 1.0f;
    float arc = 360.0f;
    int32_t placementMode = 0;
    PPtr<Mesh> m_Mesh;
    PPtr<MeshRenderer> m_MeshRenderer;
    PPtr<SkinnedMeshRenderer> m_SkinnedMeshRenderer;
    int32_t m_MeshMaterialIndex = 0;
    float m_MeshNormalOffset = 0.0f;
    float m_MeshScale = 1.0f;
    bool m_UseMeshMaterialIndex = false;
    bool m_UseMeshColors = true;
    bool alignToDirection = false;
    float randomDirectionAmount = 0.0f;
    float sphericalDirectionAmount = 0.0f;

    Xorshift128x4 random;
    // Sub-meshes of the cached source mesh (0 while none is cached).
    int32_t cachedSubMeshCount = 0;
    // The cached source mesh's box (zero while none is cached).
    Vector3f cachedBoundsCenter = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f cachedBoundsExtents = Vector3f(0.0f, 0.0f, 0.0f);
    Mesh* cachedMesh = nullptr;
    float totalArea = 0.0f;
    // Vertices of the mesh the table was built from: held data with fewer
    // (the mesh changed within the step) is not sampled.
    uint32_t tableVertexCount = 0;
    // Largest first.
    dynamic_array<ShapeMeshTriangle> triangles{kMemParticles};
    // One per included sub-mesh.
    dynamic_array<ColorRGBA32> subMeshColors{kMemParticles};
    // Held from PrepareStep to ReleaseStep.
    StepReference<SharedMeshData> heldVertexData;
    // The held data stores colours as bytes (else as floats).
    bool heldByteColors = false;
    StepReference<SkinMeshInfo> skinSnapshot;
    ShapeMeshUserLink meshUser;
    ParticleSystem* owner = nullptr;
};
