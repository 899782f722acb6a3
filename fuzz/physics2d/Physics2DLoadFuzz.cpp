// Feeds arbitrary bytes to the readers of the 2D settings, materials, rigid
// bodies, the five collider kinds, the nine joint kinds, the five effector
// kinds and the constant force. The first byte picks the class (low
// bits) and the byte order (bit 7); the rest is the stored object. A lone
// selector byte round-trips the class's defaults. Whatever loads must come
// out of its consistency check clamped (checked here) and write again.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ConstantForce2D.h"
#include "Runtime/Physics2D/Effectors/Effector2D.h"
#include "Runtime/Physics2D/Joints/Joint2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Transform/Transform.h"

// Loads one object per input and holds it to the limits its class promises. The entry point picks
// a type from a table, creates the object, reads the bytes into it and runs CheckConsistency.
// CheckClamped then dispatches on the runtime type, with helpers for joints and effectors, and any
// broken limit ends in Require, which aborts the process. The order is essential: raw data can
// hold any value, so the limits mean something only after CheckConsistency. The object is finally
// written out and destroyed.
static bool Quiet(int, const char*, va_list)
{
    return false;
}

// Aborts so that the fuzzer records the input as a crash. Unlike assert, it still works in builds
// that define NDEBUG.
static void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// Both ends are included. NaN fails either comparison, so it is rejected without a separate test,
// and with finite bounds infinity is rejected too.
static bool InRange(float v, float low, float high)
{
    return v >= low && v <= high;
}

// For vectors that have no fixed limits but must not hold NaN or infinity.
static bool Finite(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// The tests are separate ifs, not a chain, so an object goes through each check its type
// satisfies, including those for base classes. The first cast is unchecked and relies on
// CheckClamped having tested for Joint2D.
static void CheckJointClamped(Object& object)
{
    const auto& j = static_cast<Joint2D&>(object);
    // There is no upper limit, so infinity passes, while NaN and negative values abort.
    Require(j.m_BreakForce >= 0 && j.m_BreakTorque >= 0);
    if (object.Is<AnchoredJoint2D>())
    {
        const auto& a = static_cast<AnchoredJoint2D&>(object);
        Require(Finite(a.m_Anchor) && Finite(a.m_ConnectedAnchor));
    }
    if (object.Is<DistanceJoint2D>())
        Require(InRange(static_cast<DistanceJoint2D&>(object).m_Distance, 0.005f, 1000000.0f));
    if (object.Is<SpringJoint2D>())
    {
        const auto& s = static_cast<SpringJoint2D&>(object);
        Require(InRange(s.m_Distance, 0.005f, 1000000.0f) && InRange(s.m_DampingRatio, 0, 1) &&
                InRange(s.m_Frequency, 0, 1000000.0f));
    }
    if (object.Is<HingeJoint2D>())
    {
        // Each angle is bounded on its own; the lower and upper angles are not compared with each
        // other.
        const auto& h = static_cast<HingeJoint2D&>(object);
        Require(InRange(h.m_Motor.m_MotorSpeed, -1000000.0f, 1000000.0f) &&
                InRange(h.m_AngleLimits.m_LowerAngle, -1000000.0f, 1000000.0f) &&
                InRange(h.m_AngleLimits.m_UpperAngle, -1000000.0f, 1000000.0f));
    }
    if (object.Is<SliderJoint2D>())
    {
        const auto& s = static_cast<SliderJoint2D&>(object);
        // Only the order of the translation limits is checked. Equal limits pass, lower 2 with
        // upper 1 aborts, and so does NaN on either side.
        Require(InRange(s.m_Angle, -1000000.0f, 1000000.0f) &&
                s.m_TranslationLimits.m_UpperTranslation >= s.m_TranslationLimits.m_LowerTranslation);
    }
    if (object.Is<RelativeJoint2D>())
    {
        const auto& r = static_cast<RelativeJoint2D&>(object);
        Require(Finite(r.m_LinearOffset) && std::isfinite(r.m_AngularOffset) && InRange(r.m_CorrectionScale, 0, 1));
    }
    if (object.Is<TargetJoint2D>())
    {
        const auto& t = static_cast<TargetJoint2D&>(object);
        // A connected body read from the data must be gone after the consistency check, whatever
        // reference was stored.
        Require(Finite(t.m_Anchor) && Finite(t.m_Target) && t.m_ConnectedRigidBody.IsNull());
    }
}

// Like the joint checks, these are independent tests on the runtime type.
static void CheckEffectorClamped(Object& object)
{
    if (object.Is<AreaEffector2D>())
    {
        const auto& a = static_cast<AreaEffector2D&>(object);
        // The cast to unsigned lets one comparison reject negative values as well: -1 becomes
        // 4294967295, which is above 1, so only 0 and 1 pass.
        Require(InRange(a.m_ForceAngle, -360, 360) && InRange(a.m_ForceMagnitude, -1000000.0f, 1000000.0f) &&
                InRange(a.m_Drag, 0, 1000000.0f) && uint32_t(a.m_ForceTarget) <= 1);
    }
    if (object.Is<PointEffector2D>())
    {
        const auto& p = static_cast<PointEffector2D&>(object);
        // The lowest distance scale is 0.0001, so zero and negative scales are refused.
        Require(InRange(p.m_DistanceScale, 0.0001f, 1000000.0f) && uint32_t(p.m_ForceMode) <= 2 &&
                uint32_t(p.m_ForceSource) <= 1 && uint32_t(p.m_ForceTarget) <= 1);
    }
    if (object.Is<PlatformEffector2D>())
    {
        const auto& p = static_cast<PlatformEffector2D&>(object);
        Require(InRange(p.m_SurfaceArc, 0, 360) && InRange(p.m_SideArc, 0, 180) &&
                InRange(p.m_RotationalOffset, -360, 360));
    }
    if (object.Is<SurfaceEffector2D>())
    {
        const auto& s = static_cast<SurfaceEffector2D&>(object);
        Require(InRange(s.m_Speed, -1000000.0f, 1000000.0f) && InRange(s.m_ForceScale, 0, 1));
    }
    if (object.Is<BuoyancyEffector2D>())
    {
        const auto& b = static_cast<BuoyancyEffector2D&>(object);
        Require(InRange(b.m_Density, 0, 1000000.0f) && InRange(b.m_SurfaceLevel, -1000000.0f, 1000000.0f) &&
                InRange(b.m_FlowAngle, -360, 360));
    }
}

// Types without a branch of their own get only the checks of a base class that matches.
// CapsuleCollider2D and PolygonCollider2D, for instance, are held just to the common collider
// limits.
static void CheckClamped(Object& object)
{
    if (object.Is<Joint2D>())
        CheckJointClamped(object);
    else if (object.Is<Effector2D>())
        CheckEffectorClamped(object);
    else if (object.Is<ConstantForce2D>())
    {
        const auto& f = static_cast<ConstantForce2D&>(object);
        Require(Finite(f.m_Force) && Finite(f.m_RelativeForce) && std::isfinite(f.m_Torque));
    }
    if (object.Is<Physics2DSettings>())
    {
        const auto& s = static_cast<Physics2DSettings&>(object);
        // At least one iteration of each kind must remain; no upper limit is required.
        Require(s.m_VelocityIterations >= 1 && s.m_PositionIterations >= 1);
        Require(InRange(s.m_MinPenetrationForPenalty, 0.0001f, 1.0f));
        Require(InRange(s.m_VelocityThreshold, 0.0001f, 1000000.0f));
        Require(std::isfinite(s.m_Gravity.x) && std::isfinite(s.m_Gravity.y));
    }
    else if (object.Is<PhysicsMaterial2D>())
    {
        const auto& m = static_cast<PhysicsMaterial2D&>(object);
        // Friction is bounded on both sides, bounciness only from below.
        Require(InRange(m.friction, 0, 100000) && m.bounciness >= 0);
    }
    else if (object.Is<Rigidbody2D>())
    {
        const auto& rb = static_cast<Rigidbody2D&>(object);
        Require(InRange(rb.m_Mass, 0.0001f, 1000000.0f) && InRange(rb.m_LinearDrag, 0, 1000000.0f));
        Require(uint32_t(rb.m_BodyType) <= 3 && uint32_t(rb.m_Interpolate) <= 2);
    }
    else if (object.Is<Collider2D>())
    {
        const auto& c = static_cast<Collider2D&>(object);
        Require(InRange(c.m_Density, 0, 1000000.0f));
        Require(std::isfinite(c.m_Offset.x) && std::isfinite(c.m_Offset.y));
        if (object.Is<CircleCollider2D>())
            Require(InRange(static_cast<CircleCollider2D&>(object).m_Radius, 0.0001f, 1000000.0f));
        if (object.Is<BoxCollider2D>())
            Require(static_cast<BoxCollider2D&>(object).m_Size.x >= 0.0001f);
        // Every point is checked, and an empty list passes.
        if (object.Is<EdgeCollider2D>())
            for (const Vector2f& p : static_cast<EdgeCollider2D&>(object).m_Points)
                Require(std::isfinite(p.x) && std::isfinite(p.y));
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs on the first input only; the registrations last for the whole process.
    static bool started = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        GameObject::RegisterClass();
        Transform::RegisterClass();
        Behaviour::RegisterClass();
        GameManager::RegisterClass();
        RegisterPhysics2DModuleClasses();
        TypeRegistry::Initialize();
        return true;
    }();
    (void)started;
    if (size < 1)
        return 0;
    // The position in this table is part of the input format, so reordering it would make saved
    // inputs load other classes. The length counts too: with 23 entries selector 23 wraps to index
    // 0, but one more entry would give it that new class.
    const TypeRecord* types[] = {TypeOf<Physics2DSettings>(), TypeOf<PhysicsMaterial2D>(), TypeOf<Rigidbody2D>(),
                                 TypeOf<BoxCollider2D>(),     TypeOf<CircleCollider2D>(),  TypeOf<CapsuleCollider2D>(),
                                 TypeOf<EdgeCollider2D>(),    TypeOf<PolygonCollider2D>(),
                                 // Appended, so the older selectors keep their classes.
                                 TypeOf<DistanceJoint2D>(), TypeOf<SpringJoint2D>(), TypeOf<FixedJoint2D>(),
                                 TypeOf<FrictionJoint2D>(), TypeOf<HingeJoint2D>(), TypeOf<SliderJoint2D>(),
                                 TypeOf<WheelJoint2D>(), TypeOf<RelativeJoint2D>(), TypeOf<TargetJoint2D>(),
                                 TypeOf<AreaEffector2D>(), TypeOf<PointEffector2D>(), TypeOf<PlatformEffector2D>(),
                                 TypeOf<SurfaceEffector2D>(), TypeOf<BuoyancyEffector2D>(), TypeOf<ConstantForce2D>()};
    // Bit 7 is left out of the index. For example 0x8C gives 12, HingeJoint2D, read with swapped
    // bytes.
    const TypeRecord* type = types[(data[0] & 0x7F) % (sizeof(types) / sizeof(types[0]))];
    Object* object = Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // With no data after the selector, the object is reset and its own output becomes the stored
    // data, so the read below still has something to load.
    if (size == 1)
    {
        object->Reset();
        WriteObjectToBuffer(*object, bytes, 0);
    }
    else
        bytes.assign(data + 1, data + size);
    MemoryCacheReader reader(bytes);
    // The two branches differ only in the transfer class, which fixes the byte order.
    if (data[0] & 0x80)
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess, object->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        object->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        StreamReadTransfer transfer(0, object->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        object->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    // Must come before CheckClamped, because it is what brings the freshly read values into range.
    object->CheckConsistency();
    CheckClamped(*object);
    // The writer runs on the repaired state, and its output is not compared with the input.
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToBuffer(*object, again, 0);
    DestroySingleObject(object);
    return 0;
}
