// Character controllers of the kit stand-in: an upright capsule on a
// kinematic actor, moved by collide-and-slide over the scene's sweeps. Each
// pass sweeps the rest of the displacement, stops the contact offset short
// of what it meets, reports the shape, and keeps only the part of the
// displacement along the surface. Surfaces facing up within the slope limit
// are ground, facing down are ceiling, the rest sides.

#include "platform/physics/PxPhysicsKit.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace physx
{
namespace
{
// Each pass deals with one surface, so a corner takes several. Whatever displacement is left after
// the last pass is dropped.
constexpr int kPasses = 4;
// X (the kit capsule's axis) turned onto Y.
const PxQuat kUpright(0, 0, 0.70710678f, 0.70710678f);

PxVec3 ToVec(const PxExtendedVec3& p)
{
    return PxVec3(float(p.x), float(p.y), float(p.z));
}
PxExtendedVec3 ToExtended(const PxVec3& p)
{
    return PxExtendedVec3{p.x, p.y, p.z};
}

class ControllerManagerImpl;

// Holds the position that moves start from; the actor is made to follow it. The manager keeps the
// list of controllers, and release is what ends one.
class CapsuleControllerImpl final : public PxController
{
public:
    CapsuleControllerImpl(ControllerManagerImpl& manager, const PxCapsuleControllerDesc& desc, PxRigidDynamic& actor)
        : mManager(manager), mDesc(desc), mActor(actor), mPosition(desc.position)
    {
    }
    void release() override;
    PxU32 move(const PxVec3& displacement, float minDistance, float elapsedTime,
               const PxControllerFilters& filters) override;
    const PxExtendedVec3& getPosition() const override { return mPosition; }
    bool setPosition(const PxExtendedVec3& position) override
    {
        mPosition = position;
        // A jump without any sweep. The actor's pose carries no upright turn, since that sits in
        // the shape's local pose.
        mActor.setGlobalPose(PxTransform(ToVec(position), PxQuat()), true);
        return true;
    }
    bool setRadius(float radius) override
    {
        mDesc.radius = radius;
        return Reshape();
    }
    bool setHeight(float height) override
    {
        // The position is the capsule's centre and stays put, so going from height 1 to 2 lowers
        // the foot by 0.5 and raises the top as much.
        mDesc.height = height;
        return Reshape();
    }
    float getRadius() const override { return mDesc.radius; }
    float getHeight() const override { return mDesc.height; }
    PxRigidDynamic* getActor() const override { return &mActor; }
    void* getUserData() const override { return mDesc.userData; }

    PxShape* Shape() const
    {
        PxShape* shape = nullptr;
        mActor.getShapes(&shape, 1);
        return shape;
    }

private:
    bool Reshape()
    {
        PxShape* shape = Shape();
        if (shape == nullptr)
            return false;
        // The height is the straight part between the round ends: radius 0.3 and height 1.2 give a
        // half height of 0.6 and 1.8 overall.
        shape->setGeometry(PxCapsuleGeometry(mDesc.radius, mDesc.height * 0.5f));
        return true;
    }

    ControllerManagerImpl& mManager;
    PxCapsuleControllerDesc mDesc;
    PxRigidDynamic& mActor;
    PxExtendedVec3 mPosition;
};

class ControllerManagerImpl final : public PxControllerManager
{
public:
    explicit ControllerManagerImpl(PxScene& scene) : mScene(scene) {}
    ~ControllerManagerImpl() override
    {
        // Each release takes its controller out of the list through Forget, which ends the loop
        // and would upset an iterator over it.
        while (!mControllers.empty())
            mControllers.back()->release();
    }
    void release() override { delete this; }
    PxController* createController(const PxCapsuleControllerDesc& desc) override
    {
        if (!desc.isValid())
            return nullptr;
        PxRigidDynamic* actor = mScene.getPhysics().createRigidDynamic(PxTransform(ToVec(desc.position), PxQuat()));
        if (actor == nullptr)
            return nullptr;
        actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
        PxShape* shape = actor->createShape(PxCapsuleGeometry(desc.radius, desc.height * 0.5f), *desc.material,
                                            PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
        if (shape == nullptr)
        {
            // The actor has not joined the scene yet, so releasing it undoes everything so far.
            actor->release();
            return nullptr;
        }
        // The same turn that move gives its sweeps, so the swept capsule and the actor's shape
        // coincide.
        shape->setLocalPose(PxTransform(PxVec3(), kUpright));
        mScene.addActor(*actor);
        auto* controller = new CapsuleControllerImpl(*this, desc, *actor);
        mControllers.push_back(controller);
        return controller;
    }
    PxU32 getNbControllers() const override { return PxU32(mControllers.size()); }
    PxController* getController(PxU32 index) const override
    {
        return index < mControllers.size() ? mControllers[index] : nullptr;
    }
    PxScene& getScene() const override { return mScene; }
    void Forget(CapsuleControllerImpl* c)
    {
        mControllers.erase(std::remove(mControllers.begin(), mControllers.end(), c), mControllers.end());
    }

private:
    PxScene& mScene;
    std::vector<CapsuleControllerImpl*> mControllers;
};

void CapsuleControllerImpl::release()
{
    // The manager must forget the controller while it still exists, and deletion comes last
    // because both calls use members.
    mManager.Forget(this);
    mActor.release();
    delete this;
}

PxU32 CapsuleControllerImpl::move(const PxVec3& displacement, float minDistance, float,
                                  const PxControllerFilters& filters)
{
    PxU32 flags = 0;
    PxVec3 position = ToVec(mPosition);
    PxVec3 remaining = displacement;
    const PxCapsuleGeometry capsule(mDesc.radius, mDesc.height * 0.5f);
    const PxQueryFilterData filterData(filters.mFilterData != nullptr ? *filters.mFilterData : PxFilterData(),
                                       filters.mFilterFlags);
    PxScene& scene = mManager.getScene();
    for (int pass = 0; pass < kPasses; ++pass)
    {
        const float length = remaining.magnitude();
        // The negated test also ends the loop on a NaN length.
        if (!(length > minDistance))
            break;
        const PxVec3 dir = remaining * (1.0f / length);
        PxSweepBuffer hit;
        const bool blocked =
            scene.sweep(capsule, PxTransform(position, kUpright), dir, length + mDesc.contactOffset, hit,
                        PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE, filterData,
                        filters.mFilterCallback) &&
            hit.hasBlock;
        // Nothing within the contact offset beyond the end either, so the rest is taken whole.
        if (!blocked)
        {
            position = position + remaining;
            break;
        }
        // The sweep ran the contact offset too far, to notice surfaces just past the end. With
        // length 1 and offset 0.1, a hit at 0.6 allows 0.5 and one at 1.05 allows 0.95; a hit at
        // 0.05 is clamped to 0 rather than pushing back.
        const float travel = std::clamp(hit.block.distance - mDesc.contactOffset, 0.0f, length);
        position = position + dir * travel;
        const PxVec3 n = hit.block.normal;
        // The cosine between the normal and up, so slopeLimit is a cosine too. With a limit of
        // 0.7, 0.8 is ground, while 0.6 and -0.3 are sides. Flags add up over the passes.
        const float up = n.dot(mDesc.upDirection);
        if (up >= mDesc.slopeLimit && up > 0)
            flags |= PxControllerCollisionFlag::eCOLLISION_DOWN;
        else if (up <= -0.5f)
            flags |= PxControllerCollisionFlag::eCOLLISION_UP;
        else
            flags |= PxControllerCollisionFlag::eCOLLISION_SIDES;
        // The callback runs in mid-move: getPosition still gives the starting place, and a
        // setPosition made here is overwritten at the end. It must not release this controller,
        // whose members the loop goes on using.
        if (mDesc.reportCallback != nullptr)
        {
            PxControllerShapeHit report;
            report.controller = this;
            report.shape = hit.block.shape;
            report.actor = hit.block.actor;
            report.worldPos = ToExtended(hit.block.position);
            report.worldNormal = n;
            report.dir = dir;
            report.length = length;
            mDesc.reportCallback->onShapeHit(report);
        }
        // What is left slides along the surface.
        remaining = remaining - dir * travel;
        // Takes out the part along the normal: (1, -1, 0) left over on a floor with normal (0, 1,
        // 0) becomes (1, 0, 0).
        remaining = remaining - n * remaining.dot(n);
    }
    // Stored only after the last pass, and even when no pass moved anything, so the actor is
    // brought back to the controller's position.
    mPosition = ToExtended(position);
    mActor.setKinematicTarget(PxTransform(position, PxQuat()));
    mActor.setGlobalPose(PxTransform(position, PxQuat()), true);
    return flags;
}
} // namespace

PxControllerManager* PxCreateControllerManager(PxScene& scene)
{
    // The caller owns the manager and ends it with release, which also releases its remaining
    // controllers.
    return new ControllerManagerImpl(scene);
}
} // namespace physx
