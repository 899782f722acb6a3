#pragma once

// The primitive colliders: box (65), sphere (135) and capsule (136). Each
// bakes the transform's lossy world scale into its kit geometry, so every
// scale change rebuilds the geometry; the pose never carries scale.

#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"

class BoxCollider : public Collider
{
    DECLARE_OBJECT_CLASS(BoxCollider)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit BoxCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~BoxCollider() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void ReleaseShape() override;
    void AfterLoad(int mode) override;
    void Reset() override;
    // Fits the collider to the renderer's bounds when added from code.
    void ResetInEditMode() override { SmartReset(); }
    void SmartReset();
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    Matrix4x4f CalculateShapeMatrix(const Transform& transform) const override;
    void TransformChanged(int flags) override;
    void SetStaticActorPose() override;

    void SetSize(const Vector3f& size);
    const Vector3f& GetSize() const { return m_Size; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    // Absolute, at least the float epsilon; queues the negative-scale
    // warning when a shape exists and an axis was negative.
    Vector3f GetWorldHalfExtents();
    // |size x the transform's lossy scale x extra| / 2 per axis, each at
    // least 2^-23 (the terrain's tree shapes).
    Vector3f GetScaledHalfExtents(const Vector3f& extraScale) const;
    Vector3f GetWorldCenter() const;
    bool IsNegativeScaleReportQueued() const { return m_NegativeScaleReport.link.IsLinked(); }

private:
    Vector3f m_Center{0, 0, 0};
    Vector3f m_Size{1, 1, 1};
    DeferredColliderReport m_NegativeScaleReport;
    DeferredColliderReport m_StaticBatchReport;
};

class SphereCollider : public Collider
{
    DECLARE_OBJECT_CLASS(SphereCollider)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit SphereCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void Reset() override;
    void ResetInEditMode() override { SmartReset(); }
    void SmartReset();
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    Matrix4x4f CalculateShapeMatrix(const Transform& transform) const override;
    void TransformChanged(int flags) override;
    void SetStaticActorPose() override;
    AABB GetBounds() const override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    float GetWorldRadius() const;
    // The radius by the greatest axis of the lossy scale times extra, at
    // least 1e-5.
    float GetScaledRadius(const Vector3f& extraScale) const;
    Vector3f GetWorldCenter() const;

private:
    float m_Radius = 0.5f;
    Vector3f m_Center{0, 0, 0};
};

class CapsuleCollider : public Collider
{
    DECLARE_OBJECT_CLASS(CapsuleCollider)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit CapsuleCollider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void Reset() override;
    void ResetInEditMode() override { SmartReset(); }
    void SmartReset();
    void Create(Rigidbody* ignored) override;
    void ScaleChanged() override;
    Matrix4x4f CalculateShapeMatrix(const Transform& transform) const override;
    void TransformChanged(int flags) override;
    void SetStaticActorPose() override;
    AABB GetBounds() const override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    void SetDirection(int direction) { m_Direction = direction; }
    int GetDirection() const { return m_Direction; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    // Radius and cylinder length; a direction outside 0..2 counts as x.
    void GetWorldRadiusAndLength(float& radius, float& length) const;
    // Radius and the cylinder's height between the caps, scaled by the lossy
    // scale times extra as GetWorldRadiusAndLength scales by the lossy scale
    // (half the height is the kit's half height); each at least 1e-5.
    void GetScaledRadiusAndHeight(const Vector3f& extraScale, float& radius, float& height) const;
    Vector3f GetWorldCenter() const;
    Matrix4x4f GetWorldMatrix() const;
    // The rotation laying the kit's x axis along the direction.
    static Quaternionf AxisRotation(int direction);

private:
    float m_Radius = 0.5f;
    float m_Height = 1;
    int32_t m_Direction = 1;
    Vector3f m_Center{0, 0, 0};
};
