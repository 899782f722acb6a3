/*
 * Drives a capsule controller of the physics kit on behalf of a game object. Create builds it from
 * the serialized sizes and the transform, and ReleaseShape or the release of the shared manager
 * takes it away; while it is missing, Move does nothing. A move sweeps the capsule through the
 * contact filter, collects hits in a global report, sends them to scripts afterwards and finally
 * writes the transform. Outside changes go the other way, through TransformChanged, with a flag
 * that keeps Move's own write from coming back.
 */
#include "Runtime/Physics/CharacterController.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Physics/PhysicsRendererQueries.h"
#include "Runtime/Physics/PhysicsKitGlue.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Transform/Transform.h"

using namespace physx;

namespace
{
// clang-format off
const char kNoTrigger[] = "A Character Controller cannot be a trigger.";
const char kSlopeTooSteep[] = "Slope Limit must be smaller than 90 degrees.";
const char kSlopeNegative[] = "Slope Limit should be positive or zero, clamping to zero.";
const char kSkinNotPositive[] = "Skin Width must be positive.";
const char kStepNotPositive[] = "Step Offset must be positive.";
const char kStepTooHigh[] = "Step Offset must be less or equal to <scaled Height> + <scaled Radius> * 2";
const char kUncaught[] = "Uncaught error";
// clang-format on

ManagedControllerHitBuilder g_HitBuilder = nullptr;
PxControllerManager* g_Manager = nullptr;

// The hits the kit reports during one move.
class ControllerHitReport final : public PxUserControllerHitReport
{
public:
    void onShapeHit(const PxControllerShapeHit& hit) override
    {
        // Called in the middle of a kit move, so hits are only recorded here; scripts hear of them
        // once the move has returned. Objects that do not handle the message cost no record.
        auto* controller = static_cast<CharacterController*>(hit.controller->getUserData());
        if (controller == nullptr || !controller->GetGameObject().WillHandleMessage(kOnControllerColliderHit))
            return;
        ControllerHitRecord r;
        r.controller = controller;
        r.collider = hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr;
        r.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
        r.normal = Vector3f(hit.worldNormal.x, hit.worldNormal.y, hit.worldNormal.z);
        r.moveDirection = Vector3f(hit.dir.x, hit.dir.y, hit.dir.z);
        r.moveLength = hit.length;
        records.push_back(r);
    }
    std::vector<ControllerHitRecord> records;
};
ControllerHitReport g_HitReport;
ControllerFilterCallback g_ControllerFilter;

Vector3f AbsScale(const Transform& t)
{
    const Vector3f s = t.GetWorldScaleLossy();
    return Vector3f(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
}

bool IsSelfOrDescendant(const GameObject& candidate, const GameObject& self)
{
    for (const Transform* t = candidate.GetTransform(); t != nullptr; t = t->GetParent())
        if (t->GetGameObjectPtr() == &self)
            return true;
    return false;
}
} // namespace

ControllerFilterCallback& GetControllerFilterCallback()
{
    return g_ControllerFilter;
}

// True means that the two controllers collide, which is also the answer when a controller or the
// physics manager is missing. Layers are compared twice, from the game objects and from the low 8
// bits of the shapes' filter data, and one ignored pair is enough to let them pass through each
// other.
bool ControllerFilterCallback::filter(const PxController& a, const PxController& b)
{
    auto* ca = static_cast<CharacterController*>(a.getUserData());
    auto* cb = static_cast<CharacterController*>(b.getUserData());
    PhysicsManager* manager = GetPhysicsManager();
    if (ca == nullptr || cb == nullptr || manager == nullptr)
        return true;
    if (ca->GetGameObjectPtr() != nullptr && cb->GetGameObjectPtr() != nullptr &&
        manager->GetIgnoreLayerCollision(int(ca->GetGameObject().GetLayer()), int(cb->GetGameObject().GetLayer())))
        return false;
    const PxShape* sa = ca->GetShape();
    const PxShape* sb = cb->GetShape();
    if (sa != nullptr && sb != nullptr &&
        manager->GetIgnoreLayerCollision(int(sa->getQueryFilterData().word0 & 0xFF),
                                         int(sb->getQueryFilterData().word0 & 0xFF)))
        return false;
    return !(ca->IgnoresCollider(*cb) || cb->IgnoresCollider(*ca));
}

PxQueryHitType::Enum ControllerContactFilter::preFilter(const PxFilterData& filterData, const PxShape* shape,
                                                        const PxRigidActor*, PxHitFlags&)
{
    // The capsule's own shape sits inside its sweep, so without this test the controller could
    // block itself.
    if (shape == ownShape)
        return PxQueryHitType::eNONE;
    if (shape == nullptr || owner == nullptr)
        return PxQueryHitType::eBLOCK;
    auto* other = static_cast<Collider*>(shape->userData);
    // Another controller: the pair filter decides first.
    if (pairFilter != nullptr && other != nullptr && other->Is(TypeOf<CharacterController>()))
    {
        const PxController* mine = owner->GetKitController();
        const PxController* theirs = static_cast<CharacterController*>(other)->GetKitController();
        if (mine != nullptr && theirs != nullptr && !pairFilter->filter(*mine, *theirs))
            return PxQueryHitType::eNONE;
    }
    PhysicsManager* manager = GetPhysicsManager();
    const int ownLayer = int(filterData.word0 & 0xFF);
    const int otherLayer = int(shape->getQueryFilterData().word0 & 0xFF);
    if (manager != nullptr && manager->GetIgnoreLayerCollision(ownLayer, otherLayer))
        return PxQueryHitType::eNONE;
    if (other != nullptr && (owner->IgnoresCollider(*other) || other->IgnoresCollider(*owner)))
        return PxQueryHitType::eNONE;
    // Colliders on the controller's own object or below it in the hierarchy must not stop it,
    // since they move along with it.
    if (other != nullptr && other->GetGameObjectPtr() != nullptr &&
        IsSelfOrDescendant(other->GetGameObject(), owner->GetGameObject()))
        return PxQueryHitType::eNONE;
    return PxQueryHitType::eBLOCK;
}

void SetManagedControllerHitBuilder(ManagedControllerHitBuilder builder)
{
    g_HitBuilder = builder;
}

PxControllerManager* GetControllerManager()
{
    PxScene* scene = GetPhysicsScene();
    if (scene == nullptr)
        return nullptr;
    // A new scene gets a manager of its own.
    if (g_Manager != nullptr && &g_Manager->getScene() != scene)
        ReleaseControllerManager();
    if (g_Manager == nullptr)
        g_Manager = PxCreateControllerManager(*scene);
    return g_Manager;
}

void ReleaseControllerManager()
{
    if (g_Manager == nullptr)
        return;
    // Releasing the manager destroys its controllers, so their owners drop their pointers first;
    // otherwise a later Move would use freed memory.
    for (PxU32 i = 0; i < g_Manager->getNbControllers(); ++i)
        if (auto* owner = static_cast<CharacterController*>(g_Manager->getController(i)->getUserData()))
            owner->ForgetKitController();
    g_Manager->release();
    g_Manager = nullptr;
}

CharacterController::CharacterController(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode)
{
    m_ContactFilter.owner = this;
}

CharacterController::~CharacterController()
{
    // The kit controller and its shape carry this object in userData, so they must not outlive it.
    if (m_Controller != nullptr)
        ReleaseShape();
}

template <class TransferFunction> void CharacterController::Transfer(TransferFunction& transfer)
{
    Collider::Transfer(transfer);
    // The version number lets the step at the end tell old data apart: a stored limit of 60
    // degrees becomes 45, one of 30 stays. Only ConvertingReadTransfer applies the cap.
    transfer.SetVersion(2);
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit");
    transfer.Transfer(m_StepOffset, "m_StepOffset");
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    // Older data knew no slopes above 45 degrees.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
        if (!transfer.IsCurrentVersion())
            m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
}

IMPLEMENT_OBJECT_SERIALIZE(CharacterController)

namespace
{
void OnControllerAnimatorMove(Object* receiver, int, MessageData& data)
{
    if (data.data != 0)
        static_cast<CharacterController*>(receiver)->AnimatorMove(*reinterpret_cast<RootMotionRecord*>(data.data));
}

void InitializeCharacterControllerClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Asked before registering: if classes are already known, the callbacks may have been
    // resolved, and they must be resolved again to include the new one.
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnControllerAnimatorMove>(handler, TypeOf<CharacterController>(), kOnAnimatorMoveBuiltin,
                                                       TypeOf<RootMotionData>());
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void CharacterController::RegisterClass()
{
    RegisterObjectClass<CharacterController, Collider>("CharacterController", "", 143, false, true,
                                                       &InitializeCharacterControllerClass);
}

// The vertical part falls with gravity in the share w of the gravity weight.
void CharacterController::AnimatorMove(RootMotionRecord& motion)
{
    if (!GetEnabled())
        return;
    TimeManager* time = GetTimeManagerPtr();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    PhysicsManager* manager = GetPhysicsManager();
    m_FallSpeed += dt * (manager != nullptr ? manager->GetGravity().y : 0.0f);
    const float w = std::clamp(motion.gravityWeight, 0.0f, 1.0f);
    // Gravity and animation are blended by weight: with w at 0.25, a dt of 0.02, a fall speed of
    // -5 and an animated rise of 0.1, the requested height change is -0.025 + 0.075 = 0.05.
    const Vector3f displacement(motion.deltaPosition[0], dt * m_FallSpeed * w + motion.deltaPosition[1] * (1.0f - w),
                                motion.deltaPosition[2]);
    Move(displacement);
    if (Transform* t = GetGameObject().GetTransform())
        t->SetRotation(Quaternionf(motion.rotation[0], motion.rotation[1], motion.rotation[2], motion.rotation[3]));
    motion.handled = 1;
}

void CharacterController::Reset()
{
    Collider::Reset();
    m_Height = 2;
    m_Radius = 0.3f;
    m_SlopeLimit = 45;
    m_StepOffset = 0.3f;
    m_SkinWidth = 0.08f;
    m_MinMoveDistance = 0.001f;
    m_Center = Vector3f(0, 0, 0);
}

void CharacterController::SmartReset()
{
    AABB bounds;
    if (GetGameObjectPtr() != nullptr && GetRendererLocalBounds(GetGameObject(), bounds))
    {
        const Vector3f& c = bounds.center;
        const Vector3f& e = bounds.extent;
        // Sizes reach from the local origin to the box's positive faces: a centre of (0,1,0) with
        // extents of (0.5,1,0.4) gives a radius of 0.5 and a height of 4. The setters also resize
        // a live capsule.
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2 * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2);
}

void CharacterController::AfterLoad(int mode)
{
    GameObject* go = GetGameObjectPtr();
    if (go != nullptr && go->IsActive() && GetPhysicsScene() != nullptr)
        Create(nullptr);
    Collider::AfterLoad(mode);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    m_IsTrigger = false;
    if (trigger)
        LogFormatted(kLogError, GetInstanceID(), "%s", kNoTrigger);
}

void CharacterController::GetScaledCapsule(float& radius, float& kitHeight) const
{
    const Vector3f s = AbsScale(*GetGameObject().GetTransform());
    // The kit's height is only the straight part between the two half spheres. Height 2 and radius
    // 0.3 give 1.4 at unit scale; at scale (2,1,1) the radius is 0.6 and the straight part 0.8.
    // When the half spheres use up the whole height, the floor of 1e-5 keeps the value positive,
    // as the kit demands.
    radius = std::max(m_Radius * std::max(s.x, s.z), 1e-5f);
    const float h = std::max(std::fabs(m_Height * s.y), 1e-5f);
    kitHeight = std::max(h - 2 * radius, 1e-5f);
}

Vector3f CharacterController::WorldCenter() const
{
    return GetGameObject().GetTransform()->TransformPoint(m_Center);
}

void CharacterController::Create(Rigidbody*)
{
    PxCapsuleControllerDesc desc;
    const Vector3f c = WorldCenter();
    desc.position = PxExtendedVec3{c.x, c.y, c.z};
    desc.upDirection = PxVec3(0, 1, 0);
    // The kit wants the cosine of the limit: 45 degrees become about 0.707. A limit with a
    // negative cosine, such as 120 degrees, is held at 0.
    desc.slopeLimit = std::max(std::cos(m_SlopeLimit * 2.0f * float(M_PI) / 360.0f), 0.0f);
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.density = 10;
    desc.scaleCoeff = 0.8f;
    desc.volumeGrowth = 1.5f;
    desc.reportCallback = &g_HitReport;
    desc.material = GetKitDefaultMaterial();
    desc.userData = this;
    GetScaledCapsule(desc.radius, desc.height);
    // The old controller goes before the new description is tested, so an invalid one leaves the
    // component without a controller, and Validate only logs the reason.
    ReleaseShape();
    PxControllerManager* manager = GetControllerManager();
    if (!desc.isValid() || manager == nullptr)
    {
        Validate();
        return;
    }
    m_Controller = manager->createController(desc);
    if (m_Controller == nullptr)
        return;
    PxShape* shape = nullptr;
    m_Controller->getActor()->getShapes(&shape, 1);
    m_Shape = shape;
    // The hit report and preFilter read this pointer back to get from a kit shape to its collider.
    if (m_Shape != nullptr)
        m_Shape->userData = this;
    RefreshLayerFilter();
    SetNoPairsFilterBit(!m_DetectCollisions);
    m_ContactFilter.ownShape = m_Shape;
}

void CharacterController::Validate()
{
    float r = 0, h = 0;
    GetScaledCapsule(r, h);
    bool reported = false;
    auto report = [&](int mode, const char* text)
    {
        LogFormatted(mode, GetInstanceID(), "%s", text);
        reported = true;
    };
    if (m_SlopeLimit > 90)
        report(kLogError, kSlopeTooSteep);
    if (m_SlopeLimit < 0)
        report(kLogWarning, kSlopeNegative);
    if (m_SkinWidth <= 0)
        report(kLogError, kSkinNotPositive);
    if (m_StepOffset <= 0)
        report(kLogError, kStepNotPositive);
    // h is the straight part, so h + 2 * r is the full capsule: 1.4 + 0.6 = 2 for the sizes set by
    // Reset at unit scale.
    if (m_StepOffset > h + 2 * r)
        report(kLogError, kStepTooHigh);
    if (!reported)
        LogFormatted(kLogError, GetInstanceID(), "%s", kUncaught);
}

void CharacterController::ReleaseShape()
{
    if (m_Controller != nullptr)
    {
        m_Controller->release();
        m_Controller = nullptr;
    }
    m_Shape = nullptr;
    m_ContactFilter.ownShape = nullptr;
}

void CharacterController::ScaleChanged()
{
    if (m_Controller == nullptr)
        return;
    float r = 0, h = 0;
    GetScaledCapsule(r, h);
    m_Controller->setRadius(r);
    m_Controller->setHeight(h);
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ScaleChanged();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ScaleChanged();
}

void CharacterController::TransformChanged(int flags)
{
    // m_WritingTransform is set while Move writes the position. Without this test that write could
    // place the capsule again and zero the fall speed at the end of a move.
    if (m_Controller == nullptr || m_WritingTransform)
        return;
    if ((flags & 8) != 0)
        ScaleChanged();
    if ((flags & 1) != 0)
    {
        // setPosition places the capsule without sweeping it. Such a jump also ends the fall, so
        // speed gathered before it does not carry over.
        const Vector3f c = WorldCenter();
        m_Controller->setPosition(PxExtendedVec3{c.x, c.y, c.z});
        m_FallSpeed = 0;
    }
}

AABB CharacterController::GetBounds() const
{
    if (m_Controller == nullptr)
        return Collider::GetBounds();
    float r = 0, h = 0;
    GetScaledCapsule(r, h);
    // Half the height is the radius plus half the straight part: 0.3 + 0.7 = 1 for a capsule 2
    // high. Rotation does not enter the extents because the capsule stays upright.
    return AABB(WorldCenter(), Vector3f(r, r + h * 0.5f, r));
}

int32_t CharacterController::Move(const Vector3f& displacement)
{
    if (m_Controller == nullptr)
        return 0;
    const PxExtendedVec3 before = m_Controller->getPosition();
    // The filters hold only a pointer to this copy, so it must live until the kit call returns;
    // preFilter reads the controller's own layer from it.
    const PxFilterData own = m_Shape != nullptr ? m_Shape->getQueryFilterData() : PxFilterData();
    PxControllerFilters filters;
    filters.mFilterData = &own;
    filters.mFilterCallback = &m_ContactFilter;
    filters.mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    TimeManager* time = GetTimeManagerPtr();
    const double now = time != nullptr ? double(time->GetFixedTime()) : 0.0;
    // Measured in fixed time, so it is zero for the first move and for a second one within the
    // same fixed step.
    const float elapsed = m_LastMoveTime > 0 ? float(now - m_LastMoveTime) : 0.0f;
    m_LastMoveTime = now;
    g_HitReport.records.clear();
    m_ContactFilter.pairFilter = &g_ControllerFilter;
    const int32_t flags =
        int32_t(m_Controller->move(PxVec3(displacement.x, displacement.y, displacement.z), m_MinMoveDistance, elapsed,
                                   filters));
    m_ContactFilter.pairFilter = nullptr;

    // Hits go to scripts in order; a script that takes the controller away
    // ends the move there.
    std::vector<ControllerHitRecord> hits;
    // A script told of a hit may call Move again, which clears the shared list; the local copy
    // keeps this loop valid.
    hits.swap(g_HitReport.records);
    {
        // Immediate destruction is refused while scripts are told.
        const int previous = SetDisableImmediateDestroy(1);
        for (const ControllerHitRecord& hit : hits)
        {
            void* managed = g_HitBuilder != nullptr ? g_HitBuilder(hit) : nullptr;
            if (managed == nullptr)
                continue;
            MessageData data(TypeOf<MonoObject>(), reinterpret_cast<intptr_t>(managed));
            GetGameObject().SendMessageAny(kOnControllerColliderHit, data);
            if (m_Controller == nullptr)
            {
                // The early return must restore the earlier setting too. Collision flags, velocity
                // and transform are not updated on this path, since there is no capsule left to
                // read a position from.
                SetDisableImmediateDestroy(previous);
                return flags;
            }
        }
        SetDisableImmediateDestroy(previous);
    }

    m_CollisionFlags = flags;
    // Landing ends a fall; otherwise AnimatorMove would keep adding gravity to the speed while the
    // controller stands. A positive speed is kept.
    if ((flags & kCollidedBelow) != 0 && m_FallSpeed < 0)
        m_FallSpeed = 0;
    const PxExtendedVec3 after = m_Controller->getPosition();
    // Velocity comes from the distance really covered, after obstacles, and the frame time: 0.1 at
    // an inverse step of 50 gives 5. Without a time manager it is zero.
    const float inv = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    m_Velocity = Vector3f(float(after.x - before.x), float(after.y - before.y), float(after.z - before.z)) * inv;
    // The transform follows the capsule; its own change message is not for us.
    Transform& t = *GetGameObject().GetTransform();
    // The capsule is placed by its centre, the transform by its origin. With m_Center at (0,1,0),
    // no rotation and unit scale, a capsule at height 1.08 puts the transform at 0.08.
    const Vector3f offset = t.TransformPoint(m_Center) - t.GetPosition();
    m_WritingTransform = true;
    t.SetPosition(Vector3f(float(after.x), float(after.y), float(after.z)) - offset);
    m_WritingTransform = false;
    return flags;
}
