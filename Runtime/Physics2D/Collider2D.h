#pragma once

// Collider2D (abstract, type id 53) and its five kinds: BoxCollider2D (61),
// CircleCollider2D (58), CapsuleCollider2D (70), EdgeCollider2D (68) and
// PolygonCollider2D (60). A collider bakes its geometry, with its scale,
// rotation and position relative to its body, into library fixtures on the
// body of its own or its nearest ancestor's Rigidbody2D, else on the ground
// body. Every change of shape goes through destroy-then-create (Recreate);
// unusable geometry leaves the collider without fixtures, never aborts.

#include <cstdint>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class b2Body;
class b2Fixture;
class b2Shape;
struct b2FixtureDef;
class Rigidbody2D;

typedef std::vector<std::vector<Vector2f>> Polygon2DPaths;

class Collider2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Collider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit Collider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Collider2D() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void Deactivate(int operation) override;
    void CleanupOnDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // Builds the kind's shapes on the chosen body (CreateFixtures).
    virtual void Create(const Rigidbody2D*) {}
    virtual void SetPolygon(const Polygon2DPaths&) {}

    void Recreate(bool changed, const Rigidbody2D* excluded);
    void DestroyShapes(bool changed);
    // The body and the collider-to-body matrix.
    b2Body* GetBodyAndShapeMatrix(const Rigidbody2D* excluded, Matrix4x4f& matrix) const;
    // One fixture per shape (or the definition's own shape when `shapes` is
    // empty), then one mass reset.
    void CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body* body,
                        const b2Shape* const* shapes = nullptr, int shapeCount = 0);
    Rigidbody2D* GetAttachedRigidbody(bool search = true) const;
    void GetFrictionAndBounciness(float& friction, float& bounciness) const;
    void RefreshMaterial();
    void RefilterShapes();
    void WakeContactBodies();
    void SetOffset(const Vector2f& offset);
    bool OverlapPoint(const Vector2f& point) const;
    void TransformChanged(int flags);

    const dynamic_array<b2Fixture*>& GetFixtures() const { return m_Fixtures; }
    // The world is going away with the fixtures in it: drop the pointers.
    void ForgetFixtures() { m_Fixtures.clear(); }
    bool IsRegistered() const { return IsAddedToManager(); }
    // The world z of the collider's Transform (the queries' depth).
    float GetDepth() const;

    float m_Density = 1.0f;
    PPtr<PhysicsMaterial2D> m_Material;
    bool m_IsTrigger = false;
    bool m_UsedByEffector = false;
    Vector2f m_Offset{0, 0};

protected:
    // M applied to (x, y, 0, 1), keeping x and y.
    static Vector2f Apply(const Matrix4x4f& m, const Vector2f& p);

    dynamic_array<b2Fixture*> m_Fixtures;
    Matrix4x4f m_ShapeMatrix;
    Vector3f m_BodyScale{0, 0, 0};
};

class BoxCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(BoxCollider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit BoxCollider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Collider2D(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    // Fits the kind to the renderer's bounds (script reset).
    void ResetInEditMode() override;
    void Create(const Rigidbody2D* excluded) override;
    void SetPolygon(const Polygon2DPaths& polygon) override;
    void SetSize(const Vector2f& size);

    Vector2f m_Size{1, 1};
};

class CircleCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(CircleCollider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit CircleCollider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Collider2D(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    // Fits the kind to the renderer's bounds (script reset).
    void ResetInEditMode() override;
    void Create(const Rigidbody2D* excluded) override;

    float m_Radius = 0.5f;
};

class CapsuleCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(CapsuleCollider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit CapsuleCollider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Collider2D(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    // Fits the kind to the renderer's bounds (script reset).
    void ResetInEditMode() override;
    void Create(const Rigidbody2D* excluded) override;

    Vector2f m_Size{0.5f, 1.0f};
    int32_t m_Direction = 0; // 0 vertical, 1 horizontal
};

class EdgeCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(EdgeCollider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit EdgeCollider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    // Fits the kind to the renderer's bounds (script reset).
    void ResetInEditMode() override;
    void Create(const Rigidbody2D* excluded) override;
    void SetPolygon(const Polygon2DPaths& polygon) override;
    bool SetPoints(const Vector2f* points, int count);

    dynamic_array<Vector2f> m_Points;
};

class PolygonCollider2D : public Collider2D
{
    DECLARE_OBJECT_CLASS(PolygonCollider2D)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit PolygonCollider2D(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : Collider2D(label, mode)
    {
    }
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);
    void CheckConsistency() override;
    void Reset() override;
    // Fits the kind to the renderer's bounds (script reset).
    void ResetInEditMode() override;
    void Create(const Rigidbody2D* excluded) override;
    void SetPolygon(const Polygon2DPaths& polygon) override;
    const Polygon2DPaths& GetPolygon() const { return m_Paths; }
    void SetPaths(const Polygon2DPaths& paths);
    // One path through the shape matrix plus offset into x, y pairs, near
    // points welded; false (and nothing kept) for a path of fewer than 3
    // points, a non-finite or far point, or fewer than 3 kept points.
    static bool TransformPath(const std::vector<Vector2f>& path, const Matrix4x4f& m, const Vector2f& offset,
                              std::vector<float>& out);

    Polygon2DPaths m_Paths;
};

// The validity test box and polygon colliders share (3 to 8 points, welded,
// a convex hull of positive area).
bool IsValidPolygon2D(const Vector2f* points, int count);
