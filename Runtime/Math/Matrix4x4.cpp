/*
 * Builds affine and projection matrices, multiplies and inverts them, and applies them to arrays
 * of points or directions. Storage is column-major with vectors on the right, so the translation
 * sits in elements 12 to 14 and a post-multiplied step acts first. The projections look down
 * negative z and map near and far to -1 and +1 after division by w. Multiplication picks an FMA or
 * portable routine on first use, while inversion offers a general elimination and a cheaper form
 * for matrices whose bottom row is (0, 0, 0, 1).
 */
#include "Runtime/Math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <immintrin.h>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"

// Index: constants; construction and projection; algebra; inverses; array
// transforms.

const Matrix4x4f Matrix4x4f::identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// Takes the element by row and column from column-major storage, for member functions only; it is
// undefined again after the last of them.
#define M(r, c) m_Data[(r) + (c) * 4]

bool Matrix4x4f::PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const
{
    float x = M(0, 0) * v.x + M(0, 1) * v.y + M(0, 2) * v.z + M(0, 3);
    float y = M(1, 0) * v.x + M(1, 1) * v.y + M(1, 2) * v.z + M(1, 3);
    float z = M(2, 0) * v.x + M(2, 1) * v.y + M(2, 2) * v.z + M(2, 3);
    float w = M(3, 0) * v.x + M(3, 1) * v.y + M(3, 2) * v.z + M(3, 3);
    // A point whose w is nearly zero has no finite image, so it yields the zero vector and false
    // instead of a huge quotient. Callers must check the result, since zero is also a valid image.
    if (std::fabs(w) > 1.0e-7f)
    {
        float inv = 1.0f / w;
        out = Vector3f(x * inv, y * inv, z * inv);
        return true;
    }
    out = Vector3f(0.0f, 0.0f, 0.0f);
    return false;
}

Matrix4x4f& Matrix4x4f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTranslate(const Vector3f& t)
{
    SetIdentity();
    SetPosition(t);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetScale(const Vector3f& s)
{
    SetZero();
    M(0, 0) = s.x;
    M(1, 1) = s.y;
    M(2, 2) = s.z;
    M(3, 3) = 1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTR(const Vector3f& position, const Quaternionf& rotation)
{
    // The conversion resets the whole matrix, including its last column, so the position has to be
    // written after it.
    QuaternionToMatrix4x4(rotation, *this);
    SetPosition(position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    SetTR(position, rotation);
    // Scaling the columns of the rotation gives T * R * S: a point is scaled along its local axes,
    // then rotated, then moved. The translation column is left unscaled.
    for (int j = 0; j < 3; ++j)
        for (int r = 0; r < 3; ++r)
            M(r, j) *= scale[j];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetTRInverse(const Vector3f& position, const Quaternionf& rotation)
{
    // The inverse of T * R is R^-1 * T(-position), and for a unit quaternion the conjugate is
    // R^-1. Translate post-multiplies, so the offset is removed before the rotation is undone.
    QuaternionToMatrix4x4(Conjugate(rotation), *this);
    Translate(-position);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    return SetBasisAndTranslation(Vector3f(0.0f, 0.0f, 0.0f), x, y, z);
}

Matrix4x4f& Matrix4x4f::SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    SetIdentity();
    const Vector3f* rows[3] = {&x, &y, &z};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            M(r, c) = (*rows[r])[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::SetBasisAndTranslation(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                                const Vector3f& z)
{
    SetColumn(0, Vector4f(x.x, x.y, x.z, 0.0f));
    SetColumn(1, Vector4f(y.x, y.y, y.z, 0.0f));
    SetColumn(2, Vector4f(z.x, z.y, z.z, 0.0f));
    SetColumn(3, Vector4f(position.x, position.y, position.z, 1.0f));
    return *this;
}

Matrix4x4f& Matrix4x4f::FromMatrix3x3(const Matrix3x3f& m)
{
    SetIdentity();
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            M(r, c) = m.Get(r, c);
    return *this;
}

Matrix4x4f& Matrix4x4f::SetPerspective(float fovY, float aspect, float zNear, float zFar)
{
    // fovY is the full vertical angle in degrees, and theta is half of it in radians. A fovY of 90
    // gives 45 degrees and a cotangent of 1.
    float theta = fovY * 0.5f / 360.0f * 2.0f * 3.1415927f;
    float cotangent = std::cos(theta) / std::sin(theta);
    SetZero();
    M(0, 0) = cotangent / aspect;
    M(1, 1) = cotangent;
    // depth is negative for zNear < zFar. With near 1 and far 3 the z row is (-2, -3): z = -1
    // gives -1 over w = 1, and z = -3 gives 3 over w = 3, so the range is -1 to +1.
    float depth = zNear - zFar;
    M(2, 2) = (zNear + zFar) / depth;
    M(2, 3) = 2.0f * zNear * zFar / depth;
    M(3, 2) = -1.0f;
    return *this;
}

// Equals SetPerspective with an aspect of 1, for callers that already have the cotangent of the
// half angle.
Matrix4x4f& Matrix4x4f::SetPerspectiveCotan(float cotangent, float zNear, float zFar)
{
    SetZero();
    M(0, 0) = cotangent;
    M(1, 1) = cotangent;
    float depth = zNear - zFar;
    M(2, 2) = (zNear + zFar) / depth;
    M(2, 3) = 2.0f * zNear * zFar / depth;
    M(3, 2) = -1.0f;
    return *this;
}

// The window edges are measured on the near plane. Here top comes before bottom, whereas SetOrtho
// takes bottom first; swapping them flips the image vertically.
Matrix4x4f& Matrix4x4f::SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar)
{
    SetZero();
    float width = right - left;
    float height = top - bottom;
    float depth = zFar - zNear;
    M(0, 0) = 2.0f * zNear / width;
    // Shifts an off-centre window. With left -1, right 3 and near 1, both x terms are 0.5, so at z
    // = -1 the edge x = 3 maps to 1.5 - 0.5 = 1 and x = -1 maps to -1.
    M(0, 2) = (right + left) / width;
    M(1, 1) = 2.0f * zNear / height;
    M(1, 2) = (top + bottom) / height;
    M(2, 2) = -(zFar + zNear) / depth;
    M(2, 3) = -2.0f * zFar * zNear / depth;
    M(3, 2) = -1.0f;
    return *this;
}

Matrix4x4f& Matrix4x4f::SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    SetZero();
    float width = right - left;
    float height = top - bottom;
    float depth = zFar - zNear;
    M(0, 0) = 2.0f / width;
    M(0, 3) = -(left + right) / width;
    M(1, 1) = 2.0f / height;
    M(1, 3) = -(bottom + top) / height;
    M(2, 2) = -2.0f / depth;
    M(2, 3) = -(zNear + zFar) / depth;
    // The bottom row stays (0, 0, 0, 1), so w is 1 and depth is linear. AdjustDepthRange
    // recognises an orthographic matrix by exactly this row.
    M(3, 3) = 1.0f;
    return *this;
}

// Replaces the depth range of an existing projection while keeping its view window. oldNear must
// be the near distance the perspective matrix was built with, because the window is recovered from
// it; the orthographic branch ignores it.
void Matrix4x4f::AdjustDepthRange(float oldNear, float newNear, float newFar)
{
    if (M(3, 0) == 0.0f && M(3, 1) == 0.0f && M(3, 2) == 0.0f && M(3, 3) == 1.0f)
    {
        M(2, 2) = -2.0f / (newFar - newNear);
        M(2, 3) = -(newNear + newFar) / (newFar - newNear);
        return;
    }
    // Undoes SetFrustum: xs is right / width and xs - 1 is left / width. With M(0, 0) = 0.5, M(0,
    // 2) = 0.5 and oldNear = 1, the width is 4 and xs is 0.75, which gives right = 3 and left =
    // -1.
    float width = 2.0f * oldNear / M(0, 0);
    float height = 2.0f * oldNear / M(1, 1);
    float xs = (M(0, 2) + 1.0f) * 0.5f;
    float ys = (M(1, 2) + 1.0f) * 0.5f;
    float right = width * xs;
    float top = height * ys;
    float left = float(double(width) * (double(xs) - 1.0));
    float bottom = float(double(height) * (double(ys) - 1.0));
    // The window grows in proportion to the near distance, so the view angles stay the same:
    // moving near from 1 to 2 turns edges -1 and 3 into -2 and 6.
    float scale = newNear / oldNear;
    SetFrustum(left * scale, right * scale, top * scale, bottom * scale, newNear, newFar);
}

// Post-multiplies by a translation, so t is in the space the matrix maps from. Row 3 is included,
// which keeps the result right for projections too.
Matrix4x4f& Matrix4x4f::Translate(const Vector3f& t)
{
    for (int r = 0; r < 4; ++r)
        M(r, 3) = M(r, 3) + M(r, 0) * t.x + M(r, 1) * t.y + M(r, 2) * t.z;
    return *this;
}

// Post-multiplies by a scale: whole columns are multiplied, and the translation column keeps its
// value.
Matrix4x4f& Matrix4x4f::Scale(const Vector3f& s)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            M(r, c) *= s[c];
    return *this;
}

Matrix4x4f& Matrix4x4f::Transpose()
{
    for (int r = 0; r < 4; ++r)
        for (int c = r + 1; c < 4; ++c)
        {
            float t = M(r, c);
            M(r, c) = M(c, r);
            M(c, r) = t;
        }
    return *this;
}

float Matrix4x4f::GetDeterminant() const
{
    // Works in double so that cancellation between the products costs less precision before the
    // final rounding to float.
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = M(r, c);
    // Expansion along row 0 with 2x2 minors of rows 2 and 3.
    double s01 = m[2][0] * m[3][1] - m[2][1] * m[3][0];
    double s02 = m[2][0] * m[3][2] - m[2][2] * m[3][0];
    double s03 = m[2][0] * m[3][3] - m[2][3] * m[3][0];
    double s12 = m[2][1] * m[3][2] - m[2][2] * m[3][1];
    double s13 = m[2][1] * m[3][3] - m[2][3] * m[3][1];
    double s23 = m[2][2] * m[3][3] - m[2][3] * m[3][2];
    double c0 = m[1][1] * s23 - m[1][2] * s13 + m[1][3] * s12;
    double c1 = m[1][0] * s23 - m[1][2] * s03 + m[1][3] * s02;
    double c2 = m[1][0] * s13 - m[1][1] * s03 + m[1][3] * s01;
    double c3 = m[1][0] * s12 - m[1][1] * s02 + m[1][2] * s01;
    return float(m[0][0] * c0 - m[0][1] * c1 + m[0][2] * c2 - m[0][3] * c3);
}

float Matrix4x4f::GetAxisXLength() const
{
    return std::sqrt(M(0, 0) * M(0, 0) + M(1, 0) * M(1, 0) + M(2, 0) * M(2, 0));
}

#undef M

// Column j of a*b: fma(a.col3, b3j, fma(a.col2, b2j, fma(a.col1, b1j, a.col0*b0j))).
// Both variants round identically; the FMA one keeps whole columns in
// registers, and both read all of a and b before writing out.
namespace
{
void MultiplyPortable(const float* A, const float* B, float* out)
{
    // Results gather in a local array because out may be the same matrix as A or B.
    float O[16];
    for (int j = 0; j < 4; ++j)
    {
        const float b0 = B[4 * j], b1 = B[4 * j + 1], b2 = B[4 * j + 2], b3 = B[4 * j + 3];
        for (int r = 0; r < 4; ++r)
            O[4 * j + r] = std::fma(A[12 + r], b3, std::fma(A[8 + r], b2, std::fma(A[4 + r], b1, A[r] * b0)));
    }
    std::memcpy(out, O, sizeof(O));
}

// The attribute enables FMA instructions for this function alone, so the rest of the file still
// runs on processors without them. Call it only after the check in ChooseMultiply. The unaligned
// loads and stores put no alignment demand on the matrices.
__attribute__((target("fma"))) void MultiplyFma(const float* A, const float* B, float* out)
{
    const __m128 c0 = _mm_loadu_ps(A), c1 = _mm_loadu_ps(A + 4), c2 = _mm_loadu_ps(A + 8), c3 = _mm_loadu_ps(A + 12);
    __m128 r[4];
    for (int j = 0; j < 4; ++j)
    {
        __m128 t = _mm_mul_ps(c0, _mm_set1_ps(B[4 * j]));
        t = _mm_fmadd_ps(c1, _mm_set1_ps(B[4 * j + 1]), t);
        t = _mm_fmadd_ps(c2, _mm_set1_ps(B[4 * j + 2]), t);
        r[j] = _mm_fmadd_ps(c3, _mm_set1_ps(B[4 * j + 3]), t);
    }
    for (int j = 0; j < 4; ++j)
        _mm_storeu_ps(out + 4 * j, r[j]);
}

typedef void (*MultiplyFn)(const float*, const float*, float*);
MultiplyFn ChooseMultiply()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("fma") ? &MultiplyFma : &MultiplyPortable;
}
} // namespace

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    // The processor is queried once, on the first call; later calls go straight through the stored
    // pointer.
    static const MultiplyFn multiply = ChooseMultiply();
    multiply(a.m_Data, b.m_Data, out.m_Data);
}

void MultiplyMatrix4x4InPlace(Matrix4x4f& a, const Matrix4x4f& b)
{
    MultiplyMatrices4x4(a, b, a); // reads both operands before writing
}

// Product of two affine matrices. Neither bottom row is read and (0, 0, 0, 1) is written, so a
// projection must go through MultiplyMatrices4x4. The local result lets out be one of the
// operands.
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out)
{
    Matrix4x4f res;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            res.Get(i, j) = a.Get(i, 0) * b.Get(0, j) + a.Get(i, 1) * b.Get(1, j) + a.Get(i, 2) * b.Get(2, j);
        res.Get(i, 3) =
            a.Get(i, 3) + (a.Get(i, 0) * b.Get(0, 3) + a.Get(i, 1) * b.Get(1, 3) + a.Get(i, 2) * b.Get(2, 3));
    }
    res.Get(3, 0) = 0.0f;
    res.Get(3, 1) = 0.0f;
    res.Get(3, 2) = 0.0f;
    res.Get(3, 3) = 1.0f;
    out = res;
}

// Gauss-Jordan style inverse of any 4x4 matrix: eliminate below the diagonal, then substitute back
// on the right half. src is copied in full first and dst written last, so both may be the same
// array. A singular input zeroes dst and returns false.
bool InvertMatrix4x4Full(const float* src, float* dst)
{
    // Augmented rows [m(r, 0..3) | e_r], reordered by swapping row pointers.
    float rows[4][8];
    float* r[4];
    for (int i = 0; i < 4; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            rows[i][c] = src[i + 4 * c];
            rows[i][4 + c] = i == c ? 1.0f : 0.0f;
        }
        r[i] = rows[i];
    }

    for (int k = 0; k < 4; ++k)
    {
        // One bubble pass from the bottom lifts the entry of largest magnitude to row k: 1, 2, 4,
        // 3 becomes 4, 1, 2, 3. Large pivots keep the multipliers at 1 or below and limit rounding
        // error.
        for (int i = 3; i > k; --i)
            if (std::fabs(r[i][k]) > std::fabs(r[i - 1][k]))
            {
                float* t = r[i];
                r[i] = r[i - 1];
                r[i - 1] = t;
            }
        // The test is for exact zero, so a nearly singular matrix still returns true, with very
        // large elements.
        if (r[k][k] == 0.0f)
        {
            for (int i = 0; i < 16; ++i)
                dst[i] = 0.0f;
            return false;
        }
        for (int i = k + 1; i < 4; ++i)
        {
            float m = r[i][k] / r[k][k];
            // Column k below the pivot is not cleared, since nothing reads it again.
            for (int c = k + 1; c < 4; ++c)
                r[i][c] -= m * r[k][c];
            for (int c = 4; c < 8; ++c)
                if (r[k][c] != 0.0f)
                    r[i][c] -= m * r[k][c];
        }
    }

    // Back-substitution: row k is scaled by its pivot after the row below
    // has been folded in; rows further up lose column k right away.
    for (int k = 3; k >= 0; --k)
    {
        float s = 1.0f / r[k][k];
        if (k == 3)
        {
            for (int c = 4; c < 8; ++c)
                r[k][c] *= s;
        }
        else
        {
            float mk = r[k][k + 1];
            for (int c = 4; c < 8; ++c)
                r[k][c] = s * (r[k][c] - r[k + 1][c] * mk);
        }
        // Row k - 1 is left out because it folds in row k on its own turn. For k = 3, rows 0 and 1
        // drop column 3 here and row 2 does so in the next pass.
        for (int i = 0; i < k - 1; ++i)
        {
            float mi = r[i][k];
            for (int c = 4; c < 8; ++c)
                r[i][c] -= r[k][c] * mi;
        }
    }

    // Reading through the row pointers picks up the pivoted order; the rows array itself may still
    // be in the original order.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            dst[i + 4 * c] = r[i][4 + c];
    return true;
}

// Inverts the 3x3 part by cofactors and derives the translation from it, ignoring the bottom row
// of in. out is written while in is still being read, so they must be different matrices.
bool InvertMatrix4x4Affine(const Matrix4x4f& in, Matrix4x4f& out)
{
#define I(r, c) in.m_Data[(r) + (c) * 4]
#define O(r, c) out.m_Data[(r) + (c) * 4]
    // Summing the triple products by sign keeps the cancellation in one place.
    float pos = 0.0f, neg = 0.0f, t;
    t = I(0, 0) * I(1, 1) * I(2, 2);
    (t >= 0.0f ? pos : neg) += t;
    t = I(1, 0) * I(2, 1) * I(0, 2);
    (t >= 0.0f ? pos : neg) += t;
    t = I(2, 0) * I(0, 1) * I(1, 2);
    (t >= 0.0f ? pos : neg) += t;
    t = -I(2, 0) * I(1, 1) * I(0, 2);
    (t >= 0.0f ? pos : neg) += t;
    t = -I(1, 0) * I(0, 1) * I(2, 2);
    (t >= 0.0f ? pos : neg) += t;
    t = -I(0, 0) * I(2, 1) * I(1, 2);
    (t >= 0.0f ? pos : neg) += t;
    float det = pos + neg;

    // Squaring drops the sign, so mirrored matrices pass. The limit is a determinant of about
    // 3.2e-13 in magnitude: a uniform scale of 1e-4 passes, and 5e-5 gives zero and false.
    if (double(det) * double(det) < 1e-25)
    {
        out.SetZero();
        return false;
    }

    O(0, 0) = (I(1, 1) * I(2, 2) - I(2, 1) * I(1, 2)) / det;
    O(0, 1) = -(I(0, 1) * I(2, 2) - I(2, 1) * I(0, 2)) / det;
    O(0, 2) = (I(0, 1) * I(1, 2) - I(1, 1) * I(0, 2)) / det;
    O(1, 0) = -(I(1, 0) * I(2, 2) - I(2, 0) * I(1, 2)) / det;
    O(1, 1) = (I(0, 0) * I(2, 2) - I(2, 0) * I(0, 2)) / det;
    O(1, 2) = -(I(0, 0) * I(1, 2) - I(1, 0) * I(0, 2)) / det;
    O(2, 0) = (I(1, 0) * I(2, 1) - I(2, 0) * I(1, 1)) / det;
    O(2, 1) = -(I(0, 0) * I(2, 1) - I(2, 0) * I(0, 1)) / det;
    O(2, 2) = (I(0, 0) * I(1, 1) - I(1, 0) * I(0, 1)) / det;

    // The new translation is the inverted 3x3 part applied to the negated old one, so it must
    // follow the block above. Scale 2 with offset 6 inverts to scale 0.5 with offset -3.
    O(0, 3) = -(I(0, 3) * O(0, 0) + I(1, 3) * O(0, 1) + I(2, 3) * O(0, 2));
    O(1, 3) = -(I(0, 3) * O(1, 0) + I(1, 3) * O(1, 1) + I(2, 3) * O(1, 2));
    O(2, 3) = -(I(0, 3) * O(2, 0) + I(1, 3) * O(2, 1) + I(2, 3) * O(2, 2));

    O(3, 0) = 0.0f;
    O(3, 1) = 0.0f;
    O(3, 2) = 0.0f;
    O(3, 3) = 1.0f;
#undef I
#undef O
    return true;
}

bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon)
{
    for (int i = 0; i < 16; ++i)
        if (!(std::fabs(a.m_Data[i] - b.m_Data[i]) <= epsilon))
            return false;
    return true;
}

// Classifies by the lengths of the three axes only, so mirroring and shear go unnoticed: a scale
// of (-1, 1, 1) is still kNoScale.
int ComputeScaleClass(const Matrix4x4f& m, float epsilon)
{
    float l0 = SqrMagnitude(m.GetAxisX());
    float l1 = SqrMagnitude(m.GetAxisY());
    float l2 = SqrMagnitude(m.GetAxisZ());
    float minL = std::fmin(std::fmin(l0, l1), l2);
    float maxL = std::fmax(std::fmax(l0, l1), l2);
    // These are squared lengths, so epsilon bounds the square here, while the uniform test below
    // compares true lengths. Axes of length 2, 2, 2 have ratio 1 and are uniform; 2, 2, 3 have
    // ratio 1.5 and are not. A zero axis skips the division and ends as non-uniform.
    if (minL >= 1.0f - epsilon && maxL <= 1.0f + epsilon)
        return kNoScale;
    if (minL != 0.0f && std::sqrt(maxL) / std::sqrt(minL) < 1.0f + epsilon)
        return kUniformScale;
    return kNonUniformScale;
}

void CopyMatrix4x4(const float* src, float* dst)
{
    // memmove keeps the copy correct when the two ranges overlap.
    std::memmove(dst, src, 16 * sizeof(float));
}

void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    out.FromMatrix3x3(m);
}

namespace
{
// The coefficients are copied out first: the destination may alias nothing
// the compiler can prove, and reloading the matrix per point is costly.
template <bool kTranslate>
void TransformStrided(const Matrix4x4f& m, const void* src, size_t srcStride, void* dst, size_t dstStride, int count)
{
    const float m00 = m.m_Data[0], m10 = m.m_Data[1], m20 = m.m_Data[2];
    const float m01 = m.m_Data[4], m11 = m.m_Data[5], m21 = m.m_Data[6];
    const float m02 = m.m_Data[8], m12 = m.m_Data[9], m22 = m.m_Data[10];
    // kTranslate is fixed at compile time, so directions ignore the translation column. The bottom
    // row is not used and nothing is divided by w, so projections need PerspectiveMultiplyPoint3.
    const float t0 = kTranslate ? m.m_Data[12] : 0.0f, t1 = kTranslate ? m.m_Data[13] : 0.0f,
                t2 = kTranslate ? m.m_Data[14] : 0.0f;
    if (srcStride == sizeof(Vector3f) && dstStride == sizeof(Vector3f))
    {
        // Packed arrays: the same arithmetic in a loop the compiler can vectorise.
        const float* s = static_cast<const float*>(src);
        float* d = static_cast<float*>(dst);
        for (int i = 0; i < count; ++i, s += 3, d += 3)
        {
            const float x = s[0], y = s[1], z = s[2];
            float r0 = m00 * x + m01 * y + m02 * z, r1 = m10 * x + m11 * y + m12 * z, r2 = m20 * x + m21 * y + m22 * z;
            if (kTranslate)
            {
                r0 = r0 + t0;
                r1 = r1 + t1;
                r2 = r2 + t2;
            }
            d[0] = r0;
            d[1] = r1;
            d[2] = r2;
        }
        return;
    }
    // Strides count bytes from one element's start to the next. With a stride of 32, vectors are
    // written at 0, 32 and 64, and the other 20 bytes of each element stay untouched.
    const unsigned char* s = static_cast<const unsigned char*>(src);
    unsigned char* d = static_cast<unsigned char*>(dst);
    for (int i = 0; i < count; ++i, s += srcStride, d += dstStride)
    {
        float v[3];
        // Copying through a local array avoids any alignment demand on the element and reads the
        // whole vector before writing, so transforming in place with equal strides works.
        std::memcpy(v, s, sizeof(v));
        float r[3] = {m00 * v[0] + m01 * v[1] + m02 * v[2], m10 * v[0] + m11 * v[1] + m12 * v[2],
                      m20 * v[0] + m21 * v[1] + m22 * v[2]};
        if (kTranslate)
        {
            r[0] = r[0] + t0;
            r[1] = r[1] + t1;
            r[2] = r[2] + t2;
        }
        std::memcpy(d, r, sizeof(r));
    }
}
} // namespace

void TransformDirectionsStrided(const Matrix4x4f& m, const void* src, size_t srcStride, void* dst, size_t dstStride,
                                int count)
{
    TransformStrided<false>(m, src, srcStride, dst, dstStride, count);
}

void TransformPointsStrided(const Matrix4x4f& m, const void* src, size_t srcStride, void* dst, size_t dstStride,
                            int count)
{
    TransformStrided<true>(m, src, srcStride, dst, dstStride, count);
}
