#pragma once

// Collider: the abstract component behind every 3D collider (persistent
// type id 56). An enabled collider on an active game object owns one kit
// shape, hung on the actor of the nearest active Rigidbody on or above its
// game object, or else on a static actor of its own. The shape classes
// supply the geometry, its scaling and the pose of their centre.

#include <cstdint>

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "platform/physics/PxPhysicsKit.h"

class PhysicMaterial;
class Rigidbody;
class Transform;

// Contact-report bits of filter word 0, by the supported-message mask.
uint32_t ContactReportBits(uint32_t supportedMessages);

class Collider : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(Collider)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit Collider(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Collider() override;

    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // Component slots.
    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void SupportedMessagesChanged(uint32_t mask) override { SupportedMessagesDidChange(mask); }
    void Deactivate(int mode) override;
    bool CanBeEnabled() const override { return SupportsEnabled(); }
    bool SupportsEnabled() const { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    // Collider slots.
    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    // The terrain collider's name for it: whether m_IsTrigger is stored.
    bool SerializesIsTrigger() const { return SupportsIsTrigger(); }
    virtual void SetIsTrigger(bool trigger);
    bool GetIsTrigger() const { return m_IsTrigger; }
    virtual Rigidbody* GetRigidbody() const;
    virtual AABB GetBounds() const;
    // The shape classes build their geometry here; the base has none.
    virtual void Create(Rigidbody*) {}
    virtual void ScaleChanged() {}
    virtual void ReleaseShape();
    virtual void Recreate();
    virtual void CreateIfNeeded();
    // "ForceRecreateCollider": a fresh shape when active and enabled.
    void ForceRecreate();
    virtual Matrix4x4f CalculateShapeMatrix(const Transform& transform) const;
    // The shape's matrix (position and rotation) relative to `relativeTo`'s
    // position and rotation; false, with the non-finite matrix error naming
    // the collider, when it is not finite.
    bool GetRelativeMatrix(const Transform& relativeTo, Matrix4x4f& out) const;
    virtual void TransformChanged(int flags);
    virtual void SetStaticActorPose();

    void SupportedMessagesDidChange(uint32_t mask);
    // Overlapping trigger pairs of this collider end without a message.
    void DropTriggerPairs();
    Rigidbody* FindNewAttachedRigidbody(Rigidbody* ignored) const;
    void FinalizeCreate(const physx::PxGeometry& geometry, Rigidbody* ignored);
    void CreateShape(const physx::PxGeometry& geometry, physx::PxRigidActor& actor, int collisionDetection,
                     bool noPairs);
    bool CalculateLocalPose(const Transform& bodyTransform, Matrix4x4f& out) const;
    void ApplyLocalPose(physx::PxShape& shape, physx::PxRigidActor& actor, const Matrix4x4f& pose);
    void UpdateRigidbodyMass();
    void SetMaterial(int32_t materialID);
    int32_t GetMaterial() const { return m_Material.GetInstanceID(); }
    physx::PxMaterial* GetKitMaterial() const;
    // Updates both colliders' lists, so the pair is ignored whichever comes
    // first in the kit's pair order, and neither keeps a destroyed partner.
    void SetIgnoreCollision(Collider& other, bool ignore);
    bool IgnoresCollider(const Collider& other) const;
    virtual void RefreshLayerFilter();
    void SetNoPairsFilterBit(bool noPairs);

    physx::PxShape* GetShape() const { return m_Shape; }
    float GetContactOffset() const { return m_ContactOffset; }
    size_t GetIgnoreCount() const { return m_IgnoreList.size(); }

protected:
    // The kit material a shape gets: the resolved material's, else slot 0.
    physx::PxMaterial* ChooseKitMaterial() const;
    // Runs the base transform rule (re-create on a new body) and, for the
    // shape classes, the re-pose and mass steps.
    void ShapeTransformChanged(int flags, bool massOnScaleOrSetter);

    PPtr<PhysicMaterial> m_Material;
    physx::PxShape* m_Shape = nullptr;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    dynamic_array<Collider*> m_IgnoreList{kMemPhysics};
    float m_ContactOffset = 0;

private:
    void InsertIgnore(Collider& other);
    void EraseIgnore(Collider& other);
    void ApplyShapeFlagRule(bool trigger);
    void RefilterShape();
};

template <class TransferFunction> void Collider::Transfer(TransferFunction& transfer)
{
    Zazav::Component::Transfer(transfer);
    transfer.SetVersion(1);
    if (SupportsMaterial())
        transfer.Transfer(m_Material, "m_Material");
    if (SupportsIsTrigger())
        transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_Enabled, "m_Enabled", 0x101);
    transfer.Align();
}

// "Scene hierarchy path" and the game object's path in double quotes, or
// empty for an object without one.
std::string PhysicsObjectDescription(const Zazav::Component& component);
