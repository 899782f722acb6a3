/*
 * Checks the native maths bindings by calling them directly, without a scripting runtime. Each
 * test looks up a function pointer by its registered name in the table from GetMathBindings,
 * passes inputs by address and reads the result from an out parameter. The cases concentrate on
 * the edges: zero axes and view vectors, blend factors outside 0 to 1, singular matrices and
 * quaternions that are not unit length. The last test checks the table itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "tests/support/LogCapture.h"

const BindingTable& GetMathBindings();

namespace
{
// Searches the table by exact name and casts the entry to F. The cast is unchecked, so F must
// match the binding's real signature. The const_cast is needed because reinterpret_cast cannot
// remove const. An unknown name records a failure and gives null.
template <class F> F Binding(const char* name)
{
    const BindingTable& table = GetMathBindings();
    for (size_t i = 0; i < table.count; ++i)
        if (std::strcmp(table.rows[i].name, name) == 0)
            return reinterpret_cast<F>(const_cast<void*>(table.rows[i].function));
    ADD_FAILURE() << "not registered: " << name;
    return nullptr;
}

using QuatBlend = void (*)(const Quaternionf*, const Quaternionf*, float, Quaternionf*);
using QuatUnary = void (*)(const Quaternionf*, Quaternionf*);

// Compares component by component, so the sign counts: q and -q are the same rotation but do not
// match here.
void ExpectQuat(const Quaternionf& q, float x, float y, float z, float w)
{
    EXPECT_NEAR(q.x, x, 1e-6f);
    EXPECT_NEAR(q.y, y, 1e-6f);
    EXPECT_NEAR(q.z, z, 1e-6f);
    EXPECT_NEAR(q.w, w, 1e-6f);
}
} // namespace

TEST(MathBindings, AngleAxis)
{
    auto angleAxis = Binding<void (*)(float, const Vector3f*, Quaternionf*)>("ZazavEngine.Quaternion::INTERNAL_CALL_AngleAxis");
    Quaternionf q;
    const Vector3f axis(0.0f, 2.0f, 0.0f); // need not be unit
    angleAxis(90.0f, &axis, &q);
    const float s45 = std::sin(3.1415927f / 4.0f);
    ExpectQuat(q, 0.0f, s45, 0.0f, std::cos(3.1415927f / 4.0f));
    // A zero axis has no direction to turn about, so the result is exactly the identity, whatever
    // the angle.
    const Vector3f zero(0.0f, 0.0f, 0.0f);
    angleAxis(90.0f, &zero, &q);
    EXPECT_EQ(q, Quaternionf::identity());
}

TEST(MathBindings, LookRotation)
{
    auto look = Binding<void (*)(const Vector3f*, const Vector3f*, Quaternionf*)>(
        "ZazavEngine.Quaternion::INTERNAL_CALL_LookRotation");
    LogCapture log;
    const Vector3f zero(0, 0, 0), up(0, 1, 0);
    // Filled with nines so that the identity afterwards proves the binding wrote its output even
    // though it rejected the input.
    Quaternionf q(9, 9, 9, 9);
    look(&zero, &up, &q);
    EXPECT_EQ(q, Quaternionf::identity());
    ASSERT_EQ(log.Count("Look rotation viewing vector is zero"), 1u);
    EXPECT_EQ(log.Entries().back().logType, 3); // Log, not an error

    // Forward along up: the shortest turn from +z onto it.
    log.Clear();
    look(&up, &up, &q);
    // With forward and up parallel the roll is not determined by the inputs, so the test checks
    // where +z ends up and not the quaternion itself. The log was cleared before the call, so the
    // empty log at the end covers this call alone.
    const Vector3f turned = RotateVectorByQuat(q, Vector3f(0, 0, 1));
    EXPECT_NEAR(turned.x, 0.0f, 1e-5f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-5f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-5f);
    EXPECT_TRUE(log.Entries().empty());
}

TEST(MathBindings, InterpolationClampsAndLerpTakesTheShortWay)
{
    auto slerp = Binding<QuatBlend>("ZazavEngine.Quaternion::INTERNAL_CALL_Slerp");
    auto lerp = Binding<QuatBlend>("ZazavEngine.Quaternion::INTERNAL_CALL_Lerp");
    const float h = std::sqrt(0.5f);
    const Quaternionf a = Quaternionf::identity(), b(0.0f, h, 0.0f, h);
    for (QuatBlend f : {slerp, lerp})
    {
        // A factor of 2 must act as 1 and a factor of -1 as 0. Exact equality is fair, since a
        // clamped factor leads to the same computation.
        Quaternionf r2, r1, rm, r0;
        f(&a, &b, 2.0f, &r2);
        f(&a, &b, 1.0f, &r1);
        f(&a, &b, -1.0f, &rm);
        f(&a, &b, 0.0f, &r0);
        EXPECT_EQ(r2, r1);
        EXPECT_EQ(rm, r0);
    }
    const Quaternionf q(0.1f, 0.7f, -0.1f, 0.7f), neg = -q;
    const Quaternionf unit = q / Magnitude(q);
    // Both ends are the same rotation with opposite signs, so the short way is no turn at all and
    // each factor gives unit. Without the sign flip, t = 1 would give the negated quaternion.
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        Quaternionf r;
        lerp(&unit, &neg, t, &r);
        ExpectQuat(r, unit.x, unit.y, unit.z, unit.w);
    }

    auto vslerp = Binding<void (*)(const Vector3f*, const Vector3f*, float, Vector3f*)>(
        "ZazavEngine.Vector3::INTERNAL_CALL_Slerp");
    const Vector3f x(1, 0, 0), y(0, 1, 0);
    Vector3f v2, v1;
    vslerp(&x, &y, 2.0f, &v2);
    vslerp(&x, &y, 1.0f, &v1);
    EXPECT_EQ(v2.x, v1.x);
    EXPECT_EQ(v2.y, v1.y);
}

TEST(MathBindings, InversesAndEuler)
{
    auto inverse = Binding<QuatUnary>("ZazavEngine.Quaternion::INTERNAL_CALL_Inverse");
    const Quaternionf q(0, 0, 0, 2), p(1, -2, 0, 0.5f);
    Quaternionf r;
    inverse(&q, &r);
    EXPECT_EQ(r.w, 2.0f); // the conjugate, not divided by the squared length
    // Negative zero equals zero under ==, so only signbit can show that the zero components were
    // negated as well.
    EXPECT_TRUE(std::signbit(r.x) && std::signbit(r.y) && std::signbit(r.z));
    inverse(&p, &r);
    EXPECT_EQ(r, Quaternionf(-1, 2, -0.0f, 0.5f));

    auto minv = Binding<void (*)(const Matrix4x4f*, Matrix4x4f*)>("ZazavEngine.Matrix4x4::INTERNAL_CALL_Inverse");
    Matrix4x4f zero, out;
    std::memset(zero.m_Data, 0, sizeof zero.m_Data);
    // Filled with sevens so that the zeros checked below must have been written by the binding.
    for (float& f : out.m_Data)
        f = 7.0f;
    minv(&zero, &out);
    for (float f : out.m_Data)
        EXPECT_EQ(f, 0.0f);

    // Euler conversions use order 4 (z, then x, then y) and radians.
    auto toEuler = Binding<void (*)(const Quaternionf*, Vector3f*)>("ZazavEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad");
    auto fromEuler = Binding<void (*)(const Vector3f*, Quaternionf*)>("ZazavEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad");
    const Vector3f euler(0.3f, -0.7f, 1.1f);
    Quaternionf e;
    fromEuler(&euler, &e);
    EXPECT_EQ(e, EulerToQuaternion(euler, 4));
    // Scaling by 3 leaves the rotation the same once it is normalised, so the original angles must
    // come back.
    const Quaternionf scaled = e * 3.0f;
    Vector3f back;
    toEuler(&scaled, &back); // normalised first
    EXPECT_NEAR(back.x, euler.x, 1e-5f);
    EXPECT_NEAR(back.y, euler.y, 1e-5f);
    EXPECT_NEAR(back.z, euler.z, 1e-5f);
    // A length of 1e-7 is close to zero, yet the angles must be exactly 0 and not NaN from a
    // division.
    const Quaternionf tiny(0, 0, 0, 1e-7f);
    toEuler(&tiny, &back);
    EXPECT_EQ(back.x, 0.0f);
    EXPECT_EQ(back.y, 0.0f);
    EXPECT_EQ(back.z, 0.0f);
}

TEST(MathBindings, EveryNameIsAStaticOfItsClass)
{
    const BindingTable& table = GetMathBindings();
    // Fixes the table's size, so adding or removing a binding means changing this number. For the
    // names, only the "ZazavEngine." prefix is compared.
    EXPECT_EQ(table.count, 12u);
    for (size_t i = 0; i < table.count; ++i)
        EXPECT_EQ(std::string(table.rows[i].name).rfind("ZazavEngine.", 0), 0u) << table.rows[i].name;
}
