#pragma once

// ShapeModule: where new particles start and in which direction (sphere,
// hemisphere, cone, box, disc arc, line or a mesh surface). A member of
// every system, on by default. Block version 3.

#include <cstdint>

#include "Runtime/ParticleSystem/Modules/ParticleRandom.h"
#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Mesh;
class MeshRenderer;
struct ParticleArrays;
class Matrix4x4f;
struct Vector3f;
class SkinnedMeshRenderer;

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

    // The source mesh went away or changed: its cached data is stale.
    void OnMeshDestroyed() { DropMeshCache(); }
    void OnMeshChanged() { DropMeshCache(); }
    void DropMeshCache()
    {
        cachedSubMeshCount = 0;
        cachedBoundsCenter = cachedBoundsExtents = Vector3f(0.0f, 0.0f, 0.0f);
    }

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
};
