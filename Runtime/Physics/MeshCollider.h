#pragma once

// MeshCollider (persistent type id 64): the collision shape of a Mesh,
// either its convex hull (m_Convex) or its triangles. Shapes use the mesh's
// shared kit meshes with the kit applying the scale, or a private kit mesh
// cooked with the scale (or skew, or inflation) baked in and owned here. A
// concave collider cannot be a trigger nor sit on a non-kinematic body.

#include <string>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

class MeshCollider : public Collider
{
    DECLARE_OBJECT_CLASS(MeshCollider)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit MeshCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MeshCollider() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void SetIsTrigger(bool trigger) override;
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    void ReleaseShape() override;
    void TransformChanged(int flags) override;

    void SetConvex(bool convex);
    bool GetConvex() const { return m_Convex; }
    void SetMesh(int32_t meshID);
    int32_t GetMesh() const { return m_Mesh.GetInstanceID(); }
    void SetSkinWidth(float width);
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetInflateMesh(bool inflate) { m_InflateMesh = inflate; }
    bool GetInflateMesh() const { return m_InflateMesh; }
    bool UsesSharedMesh() const { return m_UsesSharedMesh; }

    // The kit mesh the shape should use and the kit scale to use it with.
    void* GetCollisionMesh(Vector3f& scale);
    // A non-uniform scale with skew or a negative factor is baked into a
    // private mesh; a uniform one, even negative, never is.
    bool NeedsBakedScale() const;
    // The private kit mesh the shape holds, or null.
    void* GetOwnedKitMesh() const;
    void CreateShapeWithMesh(void* kitMesh, Rigidbody* ignored, const Vector3f& scale);
    void MarkMeshModified() { m_MeshModified = true; }

    // A rigid body's list of the concave colliders that found it.
    PhysicsListNode<MeshCollider>& GetBodyLink() { return m_BodyLink; }

private:
    void UnlinkAll();
    void WorldScale(Matrix3x3f& out, uint32_t& kind) const;
    void Rebuild();

    bool m_Convex = false;
    bool m_UsesSharedMesh = false;
    PPtr<Mesh> m_Mesh;
    int32_t m_BuiltMeshID = 0;
    MeshUserNode m_MeshUser;
    PhysicsListNode<MeshCollider> m_BodyLink;
    DeferredColliderReport m_Report;
    std::string m_ReportText;
    bool m_MeshModified = true;
    bool m_InflateMesh = false;
    float m_SkinWidth = 0.01f;
    float m_CookedSkinWidth = 0;
};

template <class TransferFunction> void MeshCollider::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Convex, "m_Convex");
    transfer.Transfer(m_InflateMesh, "m_InflateMesh");
    transfer.Align();
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_Mesh, "m_Mesh");
}
