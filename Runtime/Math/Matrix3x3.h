#pragma once

// Column-major 3x3 float matrix: element (row r, column c) at r + 3c.

#include "Runtime/Math/Vector3.h"

struct Quaternionf;
class Matrix4x4f;

struct Matrix3x3f
{
    float m_Data[9];

    float& Get(int row, int column) { return m_Data[row + column * 3]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 3]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }

    Matrix3x3f& SetIdentity();
    Matrix3x3f& SetZero();
    Matrix3x3f& FromMatrix4x4(const Matrix4x4f& m);
    Matrix3x3f& ScaleColumns(const Vector3f& v);
    Matrix3x3f& MultiplyInPlace(const Matrix3x3f& b);
    Matrix3x3f& Transpose();
    // Through the general 4x4 inverse; all zero when singular.
    bool Invert();
    // Transposes whether or not the inverse succeeded.
    bool InvertTranspose();
    Matrix3x3f& SetAxisAngle(const Vector3f& unitAxis, float angle);
    Matrix3x3f& SetFromToRotation(const Vector3f& unitFrom, const Vector3f& unitTo);

    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                        m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                        m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
    }
    Vector3f GetColumn(int c) const { return Vector3f(m_Data[c * 3], m_Data[c * 3 + 1], m_Data[c * 3 + 2]); }
    void SetColumn(int c, const Vector3f& v)
    {
        m_Data[c * 3] = v.x;
        m_Data[c * 3 + 1] = v.y;
        m_Data[c * 3 + 2] = v.z;
    }

    static const Matrix3x3f identity;
};

// Ry(e.y)*Rx(e.x)*Rz(e.z): z applies first, then x, then y.
void EulerToMatrix(const Vector3f& euler, Matrix3x3f& out);
// False with the identity for a degenerate view or up, false with out
// untouched when the basis comes out not orthonormal.
bool LookRotationToMatrix(const Vector3f& view, const Vector3f& up, Matrix3x3f* out);
void QuaternionToMatrix3x3(const Quaternionf& q, Matrix3x3f& out);
void TransformDirections3x3(const Matrix3x3f& m, const Vector3f* src, Vector3f* dst, int count);
