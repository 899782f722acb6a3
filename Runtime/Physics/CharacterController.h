#pragma once

// CharacterController (persistent type id 143): moves its game object as an
// upright capsule that slides along what it meets, without being a
// simulated body. It wraps a capsule controller of the kit, filters what the
// capsule meets (its own object and descendants, layers the matrix
// separates, ignored pairs pass) and tells scripts of each hit with
// "OnControllerColliderHit".

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Physics/Collider.h"

class CharacterController;

// Whether two kit controllers collide. The kit stand-in's move knows no
// controller pairs of its own, so a controller's sweep asks the filter it
// was given whenever the shape it meets is another controller's.
class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() = default;
    virtual bool filter(const physx::PxController& a, const physx::PxController& b) = 0;
};

// The one filter every move passes: false when the matrix separates the
// controllers' game-object layers or their shapes' layers, or when either
// ignores the other.
class ControllerFilterCallback final : public PxControllerFilterCallback
{
public:
    bool filter(const physx::PxController& a, const physx::PxController& b) override;
};
ControllerFilterCallback& GetControllerFilterCallback();

// The query filter of a controller's sweeps.
class ControllerContactFilter final : public physx::PxQueryFilterCallback
{
public:
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& filterData, const physx::PxShape* shape,
                                          const physx::PxRigidActor* actor, physx::PxHitFlags& flags) override;
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData&, const physx::PxQueryHit&) override
    {
        return physx::PxQueryHitType::eBLOCK;
    }
    physx::PxShape* ownShape = nullptr;
    CharacterController* owner = nullptr;
    // Set for the duration of a move.
    PxControllerFilterCallback* pairFilter = nullptr;
};

class CharacterController : public Collider
{
    DECLARE_OBJECT_CLASS(CharacterController)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    // Collision flags of a move.
    enum : int32_t
    {
        kCollidedSides = 1,
        kCollidedAbove = 2,
        kCollidedBelow = 4,
    };

    explicit CharacterController(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CharacterController() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    // Fits radius and height to the renderer's bounds when added from code.
    void ResetInEditMode() override { SmartReset(); }
    void SmartReset();
    void AfterLoad(int mode) override;
    void SetIsTrigger(bool trigger) override;
    void Create(Rigidbody* ignored) override;
    void ReleaseShape() override;
    void ScaleChanged() override;
    void TransformChanged(int flags) override;
    AABB GetBounds() const override;

    // The collision flags; 0 without a kit controller.
    int32_t Move(const Vector3f& displacement);
    // Root motion from the Animator ("OnAnimatorMoveBuiltin").
    void AnimatorMove(struct RootMotionRecord& motion);

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    void SetStepOffset(float offset) { m_StepOffset = offset; }
    void SetSlopeLimit(float degrees) { m_SlopeLimit = degrees; }
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetStepOffset() const { return m_StepOffset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }
    int32_t GetCollisionFlags() const { return m_CollisionFlags; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    float GetFallSpeed() const { return m_FallSpeed; }
    void SetFallSpeed(float speed) { m_FallSpeed = speed; }
    physx::PxController* GetKitController() const { return m_Controller; }
    // The kit controller went with its manager.
    void ForgetKitController()
    {
        m_Controller = nullptr;
        m_Shape = nullptr;
        m_ContactFilter.ownShape = nullptr;
    }

    // The scaled capsule: radius, and the kit height between the hemispheres.
    void GetScaledCapsule(float& radius, float& kitHeight) const;

private:
    Vector3f WorldCenter() const;
    void Validate();

    physx::PxController* m_Controller = nullptr;
    ControllerContactFilter m_ContactFilter;
    float m_MinMoveDistance = 0.001f;
    float m_SkinWidth = 0.08f;
    float m_SlopeLimit = 45;
    float m_StepOffset = 0.3f;
    float m_Height = 2;
    float m_Radius = 0.3f;
    Vector3f m_Center{0, 0, 0};
    bool m_DetectCollisions = true;
    float m_FallSpeed = 0;
    Vector3f m_Velocity{0, 0, 0};
    int32_t m_CollisionFlags = 0;
    double m_LastMoveTime = 0;
    bool m_WritingTransform = false;
};

// Who makes the managed ControllerColliderHit of a hit: the scripting layer
// installs it while the script runtime runs (null uninstalls).
struct ControllerHitRecord
{
    CharacterController* controller = nullptr;
    Collider* collider = nullptr;
    Vector3f point{0, 0, 0};
    Vector3f normal{0, 0, 0};
    Vector3f moveDirection{0, 0, 0};
    float moveLength = 0;
};
typedef void* (*ManagedControllerHitBuilder)(const ControllerHitRecord& hit);
void SetManagedControllerHitBuilder(ManagedControllerHitBuilder builder);
// The kit's controller manager for the current scene (made on first use).
physx::PxControllerManager* GetControllerManager();
void ReleaseControllerManager();
