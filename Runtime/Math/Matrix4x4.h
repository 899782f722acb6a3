#pragma once

// Column-major 4x4 float matrix: element (row r, column c) at r + 4c.
// Columns 0-2 are the transformed x, y, z axes, column 3 the translation.
// Serialized as "Matrix4x4f" with fields "e00" ... "e33" (row, column).

#include <cstddef>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

struct Quaternionf;
struct Matrix3x3f;

class Matrix4x4f
{
public:
    float m_Data[16];

    float& Get(int row, int column) { return m_Data[row + column * 4]; }
    const float& Get(int row, int column) const { return m_Data[row + column * 4]; }
    float& operator[](int i) { return m_Data[i]; }
    const float& operator[](int i) const { return m_Data[i]; }
    float* GetPtr() { return m_Data; }
    const float* GetPtr() const { return m_Data; }

    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetAxis(int c) const { return Vector3f(m_Data[c * 4], m_Data[c * 4 + 1], m_Data[c * 4 + 2]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }
    Vector4f GetColumn(int c) const
    {
        return Vector4f(m_Data[c * 4], m_Data[c * 4 + 1], m_Data[c * 4 + 2], m_Data[c * 4 + 3]);
    }
    void SetColumn(int c, const Vector4f& v)
    {
        m_Data[c * 4] = v.x;
        m_Data[c * 4 + 1] = v.y;
        m_Data[c * 4 + 2] = v.z;
        m_Data[c * 4 + 3] = v.w;
    }
    void SetPosition(const Vector3f& p)
    {
        m_Data[12] = p.x;
        m_Data[13] = p.y;
        m_Data[14] = p.z;
    }

    // Affine transforms (no perspective division).
    Vector3f MultiplyPoint3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z + m_Data[12],
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z + m_Data[13],
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z + m_Data[14]);
    }
    Vector3f MultiplyVector3(const Vector3f& v) const
    {
        return Vector3f(m_Data[0] * v.x + m_Data[4] * v.y + m_Data[8] * v.z,
                        m_Data[1] * v.x + m_Data[5] * v.y + m_Data[9] * v.z,
                        m_Data[2] * v.x + m_Data[6] * v.y + m_Data[10] * v.z);
    }
    // Full transform with division by w; false (and (0, 0, 0)) when |w| <= 1e-7.
    bool PerspectiveMultiplyPoint3(const Vector3f& v, Vector3f& out) const;

    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetZero();
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetTR(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetTRS(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
    Matrix4x4f& SetTRInverse(const Vector3f& position, const Quaternionf& rotation);
    Matrix4x4f& SetBasis(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisTransposed(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisAndTranslation(const Vector3f& position, const Vector3f& x, const Vector3f& y,
                                       const Vector3f& z);
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);
    // fovY in degrees.
    Matrix4x4f& SetPerspective(float fovY, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    // Note the argument order: the third is the top edge.
    Matrix4x4f& SetFrustum(float left, float right, float top, float bottom, float zNear, float zFar);
    // The third argument is the bottom edge.
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    void AdjustDepthRange(float oldNear, float newNear, float newFar);

    Matrix4x4f& Translate(const Vector3f& t); // m = m*T(t)
    Matrix4x4f& Scale(const Vector3f& s);     // m = m*S(s)
    Matrix4x4f& Transpose();

    float GetDeterminant() const; // in double precision
    float GetAxisXLength() const;

    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e10", "e20", "e30", "e01", "e11", "e21", "e31",
                                               "e02", "e12", "e22", "e32", "e03", "e13", "e23", "e33"};
        for (int i = 0; i < 16; ++i)
            transfer.Transfer(m_Data[i], kNames[i]);
    }

    static const Matrix4x4f identity;
};

// a = a*b; each column a fused multiply-add chain.
void MultiplyMatrix4x4InPlace(Matrix4x4f& a, const Matrix4x4f& b);
// out = a*b with the same operation order; out may be either operand.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// Product of the affine parts; row 3 of out is (0, 0, 0, 1).
void MultiplyMatrices3x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& out);
// General inverse; dst may be src. All zero and false when singular.
bool InvertMatrix4x4Full(const float* src, float* dst);
inline bool InvertMatrix4x4Full(const Matrix4x4f& src, Matrix4x4f& dst) { return InvertMatrix4x4Full(src.m_Data, dst.m_Data); }
// Inverse of an affine matrix; src and dst differ. All zero and false when
// the 3x3 part is near singular (det^2 < 1e-25).
bool InvertMatrix4x4Affine(const Matrix4x4f& src, Matrix4x4f& dst);
bool CompareApproximately(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

enum ScaleClass
{
    kNoScale = 0,
    kUniformScale = 1,
    kNonUniformScale = 2,
};
int ComputeScaleClass(const Matrix4x4f& m, float epsilon);
void CopyMatrix4x4(const float* src, float* dst);
void QuaternionToMatrix4x4(const Quaternionf& q, Matrix4x4f& out);

// Strided array transforms over interleaved vertex data; count <= 0 does nothing.
void TransformDirectionsStrided(const Matrix4x4f& m, const void* src, size_t srcStride, void* dst, size_t dstStride,
                                int count);
void TransformPointsStrided(const Matrix4x4f& m, const void* src, size_t srcStride, void* dst, size_t dstStride,
                            int count);
