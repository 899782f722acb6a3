#pragma once

// TerrainCollider (persistent type id 154): a collider whose shape is its
// terrain data's height field, at the collider transform's position (the
// terrain is never rotated) and scaled by the heightmap's scale. It is a
// user of the heightmap while it has a shape, so it is rebuilt whenever the
// height field is; "OnTerrainChanged" with 256 releases it.

#include <cstdint>

#include "Runtime/Physics/Collider.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TerrainData.h"

class TerrainCollider : public Collider, public HeightmapUser
{
    DECLARE_OBJECT_CLASS(TerrainCollider)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit TerrainCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TerrainCollider() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    bool SupportsIsTrigger() const override { return false; }
    void SetIsTrigger(bool trigger) override;
    void Create(Rigidbody* body) override;
    void ScaleChanged() override {}
    void ReleaseShape() override;
    Matrix4x4f CalculateShapeMatrix(const Transform& transform) const override;
    void RebuildShape(Heightmap& heightmap) override;
    void TransformChanged(int flags) override;

    // One static actor per grid cell of about 64 trees; null for a cell without trees.
    void CreateTreeColliders();
    void ReleaseTreeColliders();
    const dynamic_array<physx::PxRigidStatic*>& GetTreeActors() const { return m_TreeActors; }

    TerrainData* GetTerrainData() const;
    void SetTerrainData(int32_t terrainDataID) { m_TerrainData = PPtr<TerrainData>(terrainDataID); }
    int32_t GetTerrainDataID() const { return m_TerrainData.GetInstanceID(); }

    bool m_EnableTreeColliders = true;

private:
    PPtr<TerrainData> m_TerrainData;
    Vector3f m_ReciprocalSize{1, 1, 1};
    dynamic_array<physx::PxRigidStatic*> m_TreeActors{kMemTerrainPhysics};
};

// Trees go into a square grid of about 64 a cell: the side for n trees,
// every step in single precision as the collider computes it.
int TreeColliderGridSide(int treeCount);

template <class TransferFunction> void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.Transfer(m_TerrainData, "m_TerrainData");
    transfer.Transfer(m_EnableTreeColliders, "m_EnableTreeColliders");
}
