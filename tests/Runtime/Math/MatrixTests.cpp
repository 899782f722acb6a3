/*
 * Checks the matrix and rotation code against GLM, exact expected values and algebraic identities.
 * FromGlm and ToGlm carry matrices between the two libraries, so the same operation can be run in
 * both and the results compared within a tolerance. Random inputs come from generators with fixed
 * seeds, which makes a failure repeatable. Where the order of operations, an in-place call or the
 * output after a failure matters, the comparison is exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/euler_angles.hpp>
#include <random>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

namespace
{
Matrix4x4f FromGlm(const glm::mat4& g)
{
    Matrix4x4f m;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            m.Get(r, c) = g[c][r]; // glm is column-major too: g[column][row]
    return m;
}

glm::mat4 ToGlm(const Matrix4x4f& m)
{
    glm::mat4 g;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            g[c][r] = m.Get(r, c);
    return g;
}

Matrix4x4f RandomMatrix(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-2.0f, 2.0f);
    Matrix4x4f m;
    for (float& f : m.m_Data)
        f = d(rng);
    return m;
}

// Overwrites the bottom row with 0 0 0 1, the form that the 3x4 product and the affine inverse are
// tested on.
Matrix4x4f RandomAffine(std::mt19937& rng)
{
    Matrix4x4f m = RandomMatrix(rng);
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

Quaternionf RandomRotation(std::mt19937& rng)
{
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    // Four random components rarely have length 1, and a rotation quaternion must, hence the
    // normalisation.
    return Normalize(Quaternionf(d(rng), d(rng), d(rng), d(rng)));
}

Matrix4x4f Diagonal(float a, float b, float c)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(a, b, c));
    return m;
}
} // namespace

TEST(Matrix4x4, LayoutIsColumnMajor)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(m[12], 1.0f);
    EXPECT_EQ(m[13], 2.0f);
    EXPECT_EQ(m[14], 3.0f);
    EXPECT_EQ(m.Get(3, 3), 1.0f);
    // Row 1, column 2 is element 1 + 4 * 2 = 9.
    EXPECT_EQ(&m.Get(1, 2), &m[1 + 4 * 2]);
}

TEST(Matrix4x4, ProductMatchesGlmAndUsesFusedChain)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 50; ++i)
    {
        Matrix4x4f a = RandomMatrix(rng), b = RandomMatrix(rng);
        // The product replaces its left operand, so a is copied first and stays available for the
        // exact check below.
        Matrix4x4f p = a;
        MultiplyMatrix4x4InPlace(p, b);
        EXPECT_TRUE(CompareApproximately(p, FromGlm(ToGlm(a) * ToGlm(b)), 1e-5f));
        // Exact: the column chain of fused multiply-adds.
        for (int j = 0; j < 4; ++j)
            for (int r = 0; r < 4; ++r)
            {
                // Column 0 is a plain product and columns 1, 2 and 3 are fused on in that order.
                // Each fma rounds once, so another order or a separate multiply and add can change
                // the last bit and fail the equality.
                float e = std::fma(a.Get(r, 3), b.Get(3, j),
                                   std::fma(a.Get(r, 2), b.Get(2, j),
                                            std::fma(a.Get(r, 1), b.Get(1, j), a.Get(r, 0) * b.Get(0, j))));
                EXPECT_EQ(p.Get(r, j), e);
            }
    }
}

TEST(Matrix4x4, AffineProductMatchesFull)
{
    std::mt19937 rng(8);
    Matrix4x4f a = RandomAffine(rng), b = RandomAffine(rng), p, q;
    MultiplyMatrices3x4(a, b, p);
    MultiplyMatrices4x4(a, b, q);
    EXPECT_TRUE(CompareApproximately(p, q, 1e-5f));
    EXPECT_EQ(p.Get(3, 3), 1.0f);
}

TEST(Matrix4x4, TRSAgainstGlm)
{
    std::mt19937 rng(9);
    for (int i = 0; i < 20; ++i)
    {
        Quaternionf q = RandomRotation(rng);
        Vector3f t(1.5f, -2.0f, 0.25f), s(2.0f, 0.5f, 3.0f);
        Matrix4x4f m;
        m.SetTRS(t, q, s);
        // This GLM constructor takes w first, while Quaternionf takes it last.
        glm::quat gq(q.w, q.x, q.y, q.z);
        // Scale is applied first, then rotation, then translation, as column vectors read the
        // product from right to left.
        glm::mat4 g = glm::translate(glm::mat4(1.0f), glm::vec3(t.x, t.y, t.z)) * glm::mat4_cast(gq) *
                      glm::scale(glm::mat4(1.0f), glm::vec3(s.x, s.y, s.z));
        EXPECT_TRUE(CompareApproximately(m, FromGlm(g), 1e-5f));

        Matrix4x4f inv, tr;
        inv.SetTRInverse(t, q);
        tr.SetTR(t, q);
        // tr becomes tr * inv, which must be the identity if SetTRInverse undoes SetTR.
        MultiplyMatrix4x4InPlace(tr, inv);
        EXPECT_TRUE(CompareApproximately(tr, Matrix4x4f::identity, 1e-5f));
    }
}

TEST(Matrix4x4, TranslateAndScaleMultiplyOnTheRight)
{
    std::mt19937 rng(10);
    // A general matrix, not an affine one, so the bottom row is also checked.
    Matrix4x4f m = RandomMatrix(rng), t, expected;
    Matrix4x4f moved = m;
    moved.Translate(Vector3f(1, 2, 3));
    t.SetTranslate(Vector3f(1, 2, 3));
    MultiplyMatrices4x4(m, t, expected);
    EXPECT_TRUE(CompareApproximately(moved, expected, 1e-5f));

    Matrix4x4f scaled = m;
    scaled.Scale(Vector3f(2, 3, 4));
    MultiplyMatrices4x4(m, Diagonal(2, 3, 4), expected);
    EXPECT_TRUE(CompareApproximately(scaled, expected, 1e-5f));
}

TEST(Matrix4x4, ProjectionsMatchGlm)
{
    Matrix4x4f p;
    p.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(p, FromGlm(glm::perspective(glm::radians(60.0f), 1.5f, 0.3f, 1000.0f)), 1e-5f));
    EXPECT_EQ(p.Get(3, 3), 0.0f);

    p.SetFrustum(-1.0f, 2.0f, 1.5f, -0.5f, 0.5f, 50.0f); // top before bottom
    EXPECT_TRUE(CompareApproximately(p, FromGlm(glm::frustum(-1.0f, 2.0f, -0.5f, 1.5f, 0.5f, 50.0f)), 1e-5f));

    p.SetOrtho(-4.0f, 2.0f, -1.0f, 3.0f, 0.1f, 20.0f); // bottom before top
    EXPECT_TRUE(CompareApproximately(p, FromGlm(glm::ortho(-4.0f, 2.0f, -1.0f, 3.0f, 0.1f, 20.0f)), 1e-5f));

    Matrix4x4f c;
    // The cotangent is of half the vertical field of view: 60 degrees gives cot 30, about 1.732.
    float cot = 1.0f / std::tan(glm::radians(30.0f));
    c.SetPerspectiveCotan(cot, 0.3f, 1000.0f);
    EXPECT_NEAR(c.Get(1, 1), cot, 1e-6f);
    // Field of view and aspect do not enter this depth term, so the two setters must agree on it
    // exactly.
    EXPECT_EQ(c.Get(2, 2), p.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f).Get(2, 2));
}

TEST(Matrix4x4, AdjustDepthRange)
{
    Matrix4x4f p, expected;
    p.SetFrustum(-1.0f, 2.0f, 1.5f, -0.5f, 0.5f, 50.0f);
    p.AdjustDepthRange(0.5f, 1.0f, 10.0f);
    // Moving the near plane from 0.5 to 1 doubles the side extents of the same view: -1 to -2, 2
    // to 4, 1.5 to 3 and -0.5 to -1. The expected frustum therefore has the same x and y scales
    // and differs in the depth terms.
    expected.SetFrustum(-2.0f, 4.0f, 3.0f, -1.0f, 1.0f, 10.0f);
    EXPECT_TRUE(CompareApproximately(p, expected, 1e-5f));

    Matrix4x4f o;
    o.SetOrtho(-4.0f, 2.0f, -1.0f, 3.0f, 0.1f, 20.0f);
    Matrix4x4f before = o;
    o.AdjustDepthRange(0.1f, 1.0f, 5.0f);
    // An orthographic view has parallel sides, so its extents stay as they are when near and far
    // move.
    expected.SetOrtho(-4.0f, 2.0f, -1.0f, 3.0f, 1.0f, 5.0f);
    EXPECT_TRUE(CompareApproximately(o, expected, 1e-6f));
    EXPECT_EQ(o.Get(0, 0), before.Get(0, 0));
}

TEST(Matrix4x4, FullInverse)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 50; ++i)
    {
        Matrix4x4f m = RandomMatrix(rng), inv;
        ASSERT_TRUE(InvertMatrix4x4Full(m, inv));
        glm::mat4 g = glm::inverse(ToGlm(m));
        Matrix4x4f gm = FromGlm(g);
        // Relative tolerance: random matrices may be poorly conditioned.
        float scale = 0.0f;
        // The largest entry of the reference inverse sets the tolerance: an entry of 50 allows an
        // error of 0.005.
        for (float f : gm.m_Data)
            scale = std::fmax(scale, std::fabs(f));
        EXPECT_TRUE(CompareApproximately(inv, gm, 1e-4f * std::fmax(scale, 1.0f)));
        Matrix4x4f same = m;
        ASSERT_TRUE(InvertMatrix4x4Full(same, same)); // dst may be src
        EXPECT_TRUE(CompareApproximately(same, inv, 0.0f));
    }

    Matrix4x4f zeroRow = Matrix4x4f::identity, out;
    zeroRow.Get(2, 0) = zeroRow.Get(2, 1) = zeroRow.Get(2, 2) = zeroRow.Get(2, 3) = 0.0f;
    // Starting from the identity proves that a failed inversion clears the output instead of
    // leaving it alone.
    out.SetIdentity();
    EXPECT_FALSE(InvertMatrix4x4Full(zeroRow, out));
    for (float f : out.m_Data)
        EXPECT_EQ(f, 0.0f);

    // A permutation matrix needs row swaps; its inverse is its transpose.
    Matrix4x4f perm;
    perm.SetZero();
    // The top left element is 0, so elimination cannot begin without exchanging rows. The entries
    // are 0 and 1, which lets the comparison be exact.
    perm.Get(0, 2) = perm.Get(1, 0) = perm.Get(2, 3) = perm.Get(3, 1) = 1.0f;
    ASSERT_TRUE(InvertMatrix4x4Full(perm, out));
    Matrix4x4f t = perm;
    t.Transpose();
    EXPECT_TRUE(CompareApproximately(out, t, 0.0f));
}

TEST(Matrix4x4, AffineInverseAndThreshold)
{
    std::mt19937 rng(12);
    for (int i = 0; i < 30; ++i)
    {
        Matrix4x4f m = RandomAffine(rng), inv, full;
        ASSERT_TRUE(InvertMatrix4x4Affine(m, inv));
        InvertMatrix4x4Full(m, full);
        // The two inverses take different arithmetic paths, so they agree within a tolerance, not
        // bit for bit.
        EXPECT_TRUE(CompareApproximately(inv, full, 2e-3f));
        EXPECT_EQ(inv.Get(3, 3), 1.0f);
    }
    Matrix4x4f out;
    out.SetIdentity();
    // Together with the 1e-12 case below, this brackets the limit on the squared determinant
    // between 1e-26 and 1e-24. A singular result returns false and zeroes the output, translation
    // included.
    Matrix4x4f tiny = Diagonal(1e-13f, 1.0f, 1.0f); // det^2 = 1e-26
    tiny.SetPosition(Vector3f(1, 2, 3));
    EXPECT_FALSE(InvertMatrix4x4Affine(tiny, out));
    for (float f : out.m_Data)
        EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(InvertMatrix4x4Affine(Diagonal(1e-12f, 1.0f, 1.0f), out)); // det^2 = 1e-24
    // The tolerance looks large but is one part in a million of 1e12.
    EXPECT_NEAR(out.Get(0, 0), 1e12f, 1e6f);
}

TEST(Matrix4x4, DeterminantInDouble)
{
    std::mt19937 rng(13);
    for (int i = 0; i < 20; ++i)
    {
        Matrix4x4f m = RandomMatrix(rng);
        EXPECT_NEAR(m.GetDeterminant(), glm::determinant(ToGlm(m)), 1e-4f);
    }
    EXPECT_EQ(Diagonal(2, 3, 4).GetDeterminant(), 24.0f);
}

TEST(Matrix4x4, ScaleClass)
{
    Matrix4x4f r;
    // The translation must not influence the class, which depends on the axis lengths.
    r.SetTR(Vector3f(5, 6, 7), EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f)));
    EXPECT_EQ(ComputeScaleClass(r, 1e-5f), kNoScale);
    EXPECT_EQ(ComputeScaleClass(Diagonal(2, 2, 2), 1e-5f), kUniformScale);
    EXPECT_EQ(ComputeScaleClass(Diagonal(1, 1, 2), 1e-5f), kNonUniformScale);
    // An axis scaled to zero counts as non-uniform, not as a separate class.
    EXPECT_EQ(ComputeScaleClass(Diagonal(1, 0, 1), 1e-5f), kNonUniformScale);
    EXPECT_FLOAT_EQ(Diagonal(3, 1, 1).GetAxisXLength(), 3.0f);
}

TEST(Matrix4x4, BasisSetters)
{
    // The axes are a quarter turn about z. They are orthonormal, so the transpose is the inverse,
    // and entries of 0 and 1 in magnitude make the product exact.
    Vector3f x(0, 1, 0), y(-1, 0, 0), z(0, 0, 1);
    Matrix4x4f b, bt, p;
    b.SetBasis(x, y, z);
    bt.SetBasisTransposed(x, y, z);
    MultiplyMatrices4x4(b, bt, p);
    EXPECT_TRUE(CompareApproximately(p, Matrix4x4f::identity, 0.0f));
    b.SetBasisAndTranslation(Vector3f(1, 2, 3), x, y, z);
    // The point (1, 0, 0) maps to the x axis (0, 1, 0), plus the translation (1, 2, 3): (1, 3, 3).
    EXPECT_EQ(b.MultiplyPoint3(Vector3f(1, 0, 0)), Vector3f(1, 3, 3));
}

TEST(Matrix4x4, StridedTransforms)
{
    // The padding makes the source stride larger than a packed vector, so a transform that ignored
    // the stride would read the 7s. position comes first, so the array address is also that of the
    // first position.
    struct Vertex
    {
        Vector3f position;
        float pad[2];
    };
    Vertex src[3] = {{{1, 0, 0}, {7, 7}}, {{0, 1, 0}, {7, 7}}, {{0, 0, 1}, {7, 7}}};
    Vector3f points[3], dirs[3];
    Matrix4x4f m;
    m.SetTRS(Vector3f(10, 20, 30), Quaternionf::identity(), Vector3f(2, 2, 2));
    TransformPointsStrided(m, src, sizeof(Vertex), points, sizeof(Vector3f), 3);
    TransformDirectionsStrided(m, src, sizeof(Vertex), dirs, sizeof(Vector3f), 3);
    // (0, 1, 0) doubled is (0, 2, 0), and adding (10, 20, 30) gives (10, 22, 30). Directions take
    // the scale but not the translation.
    EXPECT_EQ(points[1], Vector3f(10, 22, 30));
    EXPECT_EQ(dirs[2], Vector3f(0, 0, 2));
    TransformPointsStrided(m, src, sizeof(Vertex), points, sizeof(Vector3f), 0); // nothing
    EXPECT_EQ(points[1], Vector3f(10, 22, 30));
}

TEST(Matrix3x3, InverseAndTranspose)
{
    Matrix3x3f m;
    EulerToMatrix(Vector3f(0.2f, 0.5f, 0.9f), m);
    // Unequal column scales make the inverse differ from the transpose, so a plain transpose would
    // not pass.
    m.ScaleColumns(Vector3f(2, 3, 4));
    Matrix3x3f inv = m;
    ASSERT_TRUE(inv.Invert());
    Matrix3x3f p = m;
    p.MultiplyInPlace(inv);
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(p[i], Matrix3x3f::identity[i], 1e-5f);

    Matrix3x3f singular = Matrix3x3f::identity;
    // A zero column makes the determinant 0; InvertTranspose must then return false and clear the
    // matrix.
    singular.SetColumn(1, Vector3f(0, 0, 0));
    Matrix3x3f it = singular;
    EXPECT_FALSE(it.InvertTranspose());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(it[i], 0.0f);
}

TEST(Matrix3x3, EulerMatchesGlmYXZ)
{
    Vector3f e(0.3f, -1.2f, 2.1f);
    Matrix3x3f m;
    EulerToMatrix(e, m);
    // The product is Y * X * Z, so a column vector is turned about z first, then x, then y.
    glm::mat4 g = glm::eulerAngleYXZ(e.y, e.x, e.z);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.Get(r, c), g[c][r], 1e-6f);
}

TEST(Matrix3x3, AxisAngleMatchesGlm)
{
    // glm::rotate normalises its axis itself; passing a unit vector gives both sides the same
    // input.
    Vector3f axis = Normalize(Vector3f(1, 2, -3));
    Matrix3x3f m;
    m.SetAxisAngle(axis, 0.7f);
    glm::mat4 g = glm::rotate(glm::mat4(1.0f), 0.7f, glm::vec3(axis.x, axis.y, axis.z));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.Get(r, c), g[c][r], 1e-6f);
}

TEST(Matrix3x3, FromToRotation)
{
    // Expected results are diagonal, so three numbers describe them. Opposite vectors have no
    // unique rotation axis, and these rows pin the one chosen: x to -x turns about y, and z to -z
    // turns about x.
    struct Case
    {
        Vector3f from, to;
        float diag[3];
    } cases[] = {
        {{1, 0, 0}, {-1, 0, 0}, {-1, 1, -1}},
        {{0, 0, 1}, {0, 0, -1}, {1, -1, -1}},
        {{0, 1, 0}, {0, 1, 0}, {1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        Matrix3x3f m;
        m.SetFromToRotation(c.from, c.to);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(m.Get(r, k), r == k ? c.diag[r] : 0.0f, 1e-6f);
    }
    Vector3f from = Normalize(Vector3f(1, 2, 3)), to = Normalize(Vector3f(-2, 0.5f, 1));
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    EXPECT_TRUE(CompareApproximately(m.MultiplyVector3(from), to, 1e-6f));
}

TEST(Matrix3x3, LookRotation)
{
    Matrix3x3f m;
    // Zeroing first shows that the identity found after the failure was written by the call.
    m.SetZero();
    // Forward and up are parallel, so they define no sideways axis.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 1, 0), Vector3f(0, 2, 0), &m));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(m[i], Matrix3x3f::identity[i]);
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &m));

    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f(0, 1, 0), &m));
    EXPECT_TRUE(CompareApproximately(m.GetColumn(2), Vector3f(1, 0, 0), 1e-6f));
    EXPECT_TRUE(CompareApproximately(m.GetColumn(1), Vector3f(0, 1, 0), 1e-6f));
    // Column 0 is up cross forward: (0, 1, 0) x (1, 0, 0) = (0, 0, -1).
    EXPECT_TRUE(CompareApproximately(m.GetColumn(0), Vector3f(0, 0, -1), 1e-6f));

    // Unlike the matrix version, a failed call leaves the output as it was; the 9s make a write
    // visible.
    Quaternionf q(9, 9, 9, 9);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 0, 0), Vector3f(0, 1, 0), &q));
    EXPECT_EQ(q, Quaternionf(9, 9, 9, 9));
    // The left-handed GLM variant is used because it puts +z along forward, matching column 2
    // above. It expects a unit direction, whereas our function is given the unnormalised (1, 0,
    // 1).
    glm::quat g = glm::quatLookAtLH(glm::vec3(1, 0, 1) / std::sqrt(2.0f), glm::vec3(0, 1, 0));
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 1), Vector3f(0, 1, 0), &q));
    // q and -q are the same rotation, so the absolute value of the dot product is compared with 1.
    EXPECT_NEAR(std::fabs(Dot(q, Quaternionf(g.x, g.y, g.z, g.w))), 1.0f, 1e-6f);
}
