/*
 * Builds rotation matrices from an axis and angle, a pair of directions, Euler angles, a view and
 * up direction or a quaternion, and scales, multiplies, transposes and inverts 3x3 matrices.
 * Vectors are columns on the right of the matrix, so the right-hand factor of a product acts
 * first. The inverse widens the matrix to 4x4, runs the general elimination there and takes the
 * upper block back. SetAxisAngle, SetFromToRotation and QuaternionToMatrix3x3 expect unit input
 * and do not normalise it.
 */
#include "Runtime/Math/Matrix3x3.h"

#include <cmath>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

const Matrix3x3f Matrix3x3f::identity = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetZero()
{
    for (float& f : m_Data)
        f = 0.0f;
    return *this;
}

Matrix3x3f& Matrix3x3f::FromMatrix4x4(const Matrix4x4f& m)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) = m.Get(r, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::ScaleColumns(const Vector3f& v)
{
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            Get(r, c) *= v[c];
    return *this;
}

// Computes this * b, so b acts on a vector first. Only the left operand is copied; b is read while
// results are written and must be a different matrix.
Matrix3x3f& Matrix3x3f::MultiplyInPlace(const Matrix3x3f& b)
{
    Matrix3x3f a = *this;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            Get(r, c) = a.Get(r, 0) * b.Get(0, c) + a.Get(r, 1) * b.Get(1, c) + a.Get(r, 2) * b.Get(2, c);
    return *this;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    // Starting at c = r + 1 visits each off-diagonal pair once; a full loop would swap the pairs
    // back.
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c)
        {
            float t = Get(r, c);
            Get(r, c) = Get(c, r);
            Get(c, r) = t;
        }
    return *this;
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m;
    m.FromMatrix3x3(*this);
    bool ok = InvertMatrix4x4Full(m, m);
    FromMatrix4x4(m);
    return ok;
}

// The inverse transpose keeps normals perpendicular to surfaces under uneven scale: diagonal (2,
// 1, 1) becomes (0.5, 1, 1).
bool Matrix3x3f::InvertTranspose()
{
    bool ok = Invert();
    Transpose();
    return ok;
}

Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& a, float angle)
{
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    Get(0, 0) = c + t * a.x * a.x;
    Get(1, 1) = c + t * a.y * a.y;
    Get(2, 2) = c + t * a.z * a.z;
    Get(0, 1) = t * a.x * a.y - s * a.z;
    Get(1, 0) = t * a.x * a.y + s * a.z;
    Get(0, 2) = t * a.x * a.z + s * a.y;
    Get(2, 0) = t * a.x * a.z - s * a.y;
    Get(1, 2) = t * a.y * a.z - s * a.x;
    Get(2, 1) = t * a.y * a.z + s * a.x;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetFromToRotation(const Vector3f& from, const Vector3f& to)
{
    float e = Dot(from, to);
    if (e > 0.999999f)
        return SetIdentity();
    if (e < -0.999999f)
    {
        // Half turn about an axis perpendicular to from.
        Vector3f p = Cross(from, Vector3f(1.0f, 0.0f, 0.0f));
        // A from close to the x axis makes the first cross product vanish, so the y axis replaces
        // it before normalising.
        if (from.y * from.y + from.z * from.z < 1e-6f)
            p = Cross(from, Vector3f(0.0f, 1.0f, 0.0f));
        p = Normalize(p);
        Vector3f u = Cross(p, from);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                Get(r, c) = 2.0f * u[r] * u[c] - (r == c ? 1.0f : 0.0f);
        return *this;
    }
    Vector3f v = Cross(from, to);
    // For unit inputs Dot(v, v) is 1 - e * e, so h equals 1 / (1 + e) and no angle is needed. The
    // early returns keep this division away from a zero v.
    float h = (1.0f - e) / Dot(v, v);
    Get(0, 0) = e + h * v.x * v.x;
    Get(1, 1) = e + h * v.y * v.y;
    Get(2, 2) = e + h * v.z * v.z;
    Get(0, 1) = h * v.x * v.y - v.z;
    Get(1, 0) = h * v.x * v.y + v.z;
    Get(0, 2) = h * v.x * v.z + v.y;
    Get(2, 0) = h * v.x * v.z - v.y;
    Get(1, 2) = h * v.y * v.z - v.x;
    Get(2, 1) = h * v.y * v.z + v.x;
    return *this;
}

void EulerToMatrix(const Vector3f& e, Matrix3x3f& out)
{
    float cx = std::cos(e.x), sx = std::sin(e.x);
    float cy = std::cos(e.y), sy = std::sin(e.y);
    float cz = std::cos(e.z), sz = std::sin(e.z);
    // Ry * Rx * Rz.
    out.Get(0, 0) = cy * cz + sx * sy * sz;
    out.Get(0, 1) = cz * sx * sy - cy * sz;
    out.Get(0, 2) = cx * sy;
    out.Get(1, 0) = cx * sz;
    out.Get(1, 1) = cx * cz;
    out.Get(1, 2) = -sx;
    out.Get(2, 0) = -cz * sy + cy * sx * sz;
    out.Get(2, 1) = cy * cz * sx + sy * sz;
    out.Get(2, 2) = cx * cy;
}

bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out)
{
    float viewLength = Magnitude(view);
    if (viewLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    Vector3f z = view / viewLength;
    // up need be neither unit nor perpendicular to view; a zero up or one parallel to view gives a
    // near-zero cross product and is rejected below.
    Vector3f x = Cross(up, z);
    float xLength = Magnitude(x);
    if (xLength < 1e-5f)
    {
        out->SetIdentity();
        return false;
    }
    x /= xLength;
    Vector3f y = Cross(z, x);
    if (std::fabs(Dot(y, y) - 1.0f) > 1e-6f)
        return false;
    out->SetColumn(0, x);
    out->SetColumn(1, y);
    out->SetColumn(2, z);
    return true;
}

void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& m)
{
    float x = q.x, y = q.y, z = q.z, w = q.w;
    m.Get(0, 0) = 1.0f - 2.0f * (y * y + z * z);
    m.Get(0, 1) = 2.0f * (x * y - w * z);
    m.Get(0, 2) = 2.0f * (x * z + w * y);
    m.Get(1, 0) = 2.0f * (x * y + w * z);
    m.Get(1, 1) = 1.0f - 2.0f * (x * x + z * z);
    m.Get(1, 2) = 2.0f * (y * z - w * x);
    m.Get(2, 0) = 2.0f * (x * z - w * y);
    m.Get(2, 1) = 2.0f * (y * z + w * x);
    m.Get(2, 2) = 1.0f - 2.0f * (x * x + y * y);
}

void TransformDirections3x3(const Matrix3x3f& m, const Vector3f* src, Vector3f* dst, int count)
{
    // The product is complete before it is stored, so dst may be the same array as src.
    for (int i = 0; i < count; ++i)
        dst[i] = m.MultiplyVector3(src[i]);
}
