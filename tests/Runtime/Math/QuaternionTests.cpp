/*
 * Compares the quaternion functions with independent answers: rotation matrices multiplied axis by
 * axis, glm's results, and round trips through the inverse conversion. OrderMatrix supplies the
 * reference for the six Euler orders, and ToQ carries glm results over into Quaternionf. Where two
 * quaternions need only describe the same rotation, the tests check that the absolute dot product
 * is near 1, because q and -q rotate alike. The random generators have fixed seeds, so a failure
 * repeats with the same inputs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <random>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
const float kPi = 3.14159265f;

// Rotation matrices per axis, composed as the order table says: the
// first-applied axis is the right-most factor.
Matrix3x3f AxisMatrix(int axis, float angle)
{
    Matrix3x3f m;
    Vector3f a(axis == 0, axis == 1, axis == 2);
    return m.SetAxisAngle(a, angle);
}

Matrix3x3f OrderMatrix(const Vector3f& e, int order)
{
    // Row = order, columns = axes in the sequence they are applied. Row 4 is {2, 0, 1}: z first,
    // then x, then y, so the loop builds Y * X * Z.
    static const int kApply[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}};
    Matrix3x3f m = Matrix3x3f::identity;
    for (int i = 0; i < 3; ++i)
    {
        Matrix3x3f step = AxisMatrix(kApply[order][i], e[kApply[order][i]]);
        step.MultiplyInPlace(m);
        m = step;
    }
    return m;
}

Quaternionf ToQ(const glm::quat& g)
{
    // glm's constructor takes w first while Quaternionf takes it last; reading the members by name
    // keeps the two layouts apart.
    return Quaternionf(g.x, g.y, g.z, g.w);
}
} // namespace

TEST(Quaternion, EulerOrdersComposeAxisRotations)
{
    Vector3f e(0.4f, -0.9f, 1.3f);
    for (int order = 0; order < 6; ++order)
    {
        Matrix3x3f expected = OrderMatrix(e, order), got;
        QuaternionToMatrix3x3(EulerToQuaternion(e, order), got);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(got[i], expected[i], 1e-5f) << "order " << order;
    }
    // Order 4 is the convention of EulerToMatrix.
    Matrix3x3f m, q;
    EulerToMatrix(e, m);
    QuaternionToMatrix3x3(EulerToQuaternion(e, kOrderZXY), q);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(m[i], q[i], 1e-6f);
}

TEST(Quaternion, EulerRoundTripAllOrders)
{
    // Middle angle per order: the second-applied axis.
    static const int kMiddle[6] = {1, 2, 2, 0, 0, 1};
    std::mt19937 rng(3);
    // The middle angle stays short of pi/2 (about 1.571), where the outer two could no longer be
    // told apart, and the outer ones stay inside ±pi so that no angle comes back wrapped by a full
    // turn.
    std::uniform_real_distribution<float> outer(-3.0f, 3.0f), middle(-1.5f, 1.5f);
    for (int order = 0; order < 6; ++order)
        for (int i = 0; i < 200; ++i)
        {
            Vector3f e(outer(rng), outer(rng), outer(rng));
            e[kMiddle[order]] = middle(rng);
            Vector3f back = QuaternionToEuler(EulerToQuaternion(e, order), order);
            EXPECT_TRUE(CompareApproximately(back, e, 2e-3f))
                << "order " << order << " in " << e.x << "," << e.y << "," << e.z << " out " << back.x << ","
                << back.y << "," << back.z;
        }
}

TEST(Quaternion, EulerGimbalLockKeepsTheRotation)
{
    static const int kMiddle[6] = {1, 2, 2, 0, 0, 1};
    // First-applied axis per order, the first column of kApply as kMiddle is its second.
    static const int kFirst[6] = {0, 0, 1, 1, 2, 2};
    for (int order = 0; order < 6; ++order)
        for (float sign : {1.0f, -1.0f})
        {
            Vector3f e(0.3f, 0.7f, -0.5f);
            // With the middle angle at ±90 degrees the first and last axes line up, so many angle
            // pairs give one rotation. The expected choice is zero for the first angle, leaving
            // the last to carry the whole turn.
            e[kMiddle[order]] = sign * kPi / 2.0f;
            Quaternionf q = EulerToQuaternion(e, order);
            Vector3f back = QuaternionToEuler(q, order);
            EXPECT_EQ(back[kFirst[order]], 0.0f) << "order " << order;
            EXPECT_NEAR(std::fabs(back[kMiddle[order]]), kPi / 2.0f, 2e-3f);
            // The angles may differ from e, so the rotations are compared instead.
            Quaternionf again = EulerToQuaternion(back, order);
            EXPECT_NEAR(std::fabs(Dot(again, q)), 1.0f, 1e-5f) << "order " << order;
        }
}

TEST(Quaternion, MatrixConversionsMatchGlm)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < 100; ++i)
    {
        Quaternionf q = Normalize(Quaternionf(d(rng), d(rng), d(rng), d(rng)));
        glm::quat g(q.w, q.x, q.y, q.z);
        Matrix4x4f m;
        QuaternionToMatrix4x4(q, m);
        glm::mat4 gm = glm::mat4_cast(g);
        // glm indexes column first, hence gm[c][r] against Get(r, c).
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(m.Get(r, c), gm[c][r], 1e-6f);
        Quaternionf back = Matrix4x4ToQuaternion(m);
        EXPECT_NEAR(std::fabs(Dot(back, q)), 1.0f, 1e-5f);
        EXPECT_NEAR(Magnitude(back), 1.0f, 1e-6f);
    }
    // Negative trace takes the largest-diagonal branch.
    Matrix3x3f half;
    // A half turn has trace 1 + 2cos(180°) = -1 and w = 0, so w cannot serve as the divisor. The
    // expected axis is y.
    half.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    Quaternionf q = Matrix3x3ToQuaternion(half);
    EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-6f);
}

TEST(Quaternion, SlerpAngleAndProducts)
{
    std::mt19937 rng(6);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < 50; ++i)
    {
        Quaternionf a = Normalize(Quaternionf(d(rng), d(rng), d(rng), d(rng)));
        Quaternionf b = Normalize(Quaternionf(d(rng), d(rng), d(rng), d(rng)));
        glm::quat ga(a.w, a.x, a.y, a.z), gb(b.w, b.x, b.y, b.z);
        Quaternionf s = QuaternionSlerp(a, b, 0.3f);
        EXPECT_NEAR(std::fabs(Dot(s, ToQ(glm::slerp(ga, gb, 0.3f)))), 1.0f, 1e-4f);
        EXPECT_TRUE(CompareApproximately(MultiplyQuaternions3(a, b, a), ToQ(ga * gb * ga), 1e-5f));
        // fmin guards acos: rounding can lift the dot product just above 1, which would give NaN.
        EXPECT_NEAR(QuaternionAngle(a, b), 2.0f * std::acos(std::fmin(std::fabs(Dot(a, b)), 1.0f)), 1e-6f);
    }
    Quaternionf q = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    // -q is the same rotation as q, so the path between them has no length and q is expected even
    // at t = 1.
    for (float t : {0.0f, 0.25f, 0.5f, 1.0f})
        EXPECT_TRUE(CompareApproximately(QuaternionSlerp(q, -q, t), q, 1e-6f)) << t;
    // acos is steep near 1: a dot product short by 6e-8 already yields an angle of about 7e-4.
    EXPECT_NEAR(QuaternionAngle(q, q), 0.0f, 1e-3f);
}

TEST(Quaternion, FromToAndAngleHelpers)
{
    Quaternionf q = FromToQuaternion(Vector3f(0, 0, 1), Vector3f(1, 0, 0));
    EXPECT_TRUE(CompareApproximately(RotateVectorByQuat(q, Vector3f(0, 0, 1)), Vector3f(1, 0, 0), 1e-6f));
    // -1 times 2 is outside asin's domain; clamped to -1 it gives -pi/2.
    EXPECT_FLOAT_EQ(ScaledClampedAsin(-1.0f, 2.0f), -kPi / 2.0f);
    EXPECT_EQ(ZeroAngle(1.0f, 2.0f), 0.0f);
    EXPECT_EQ(IdentityFunction(4.5f), 4.5f);
    EXPECT_EQ(Atan2Angle(1.0f, 0.0f), std::atan2(1.0f, 0.0f));
}
