#pragma once

// ZazavEngine.Matrix4x4: sixteen floats column by column; the element in row
// r and column c is flat index r + 4c, so the translation is flat 12, 13, 14.
// Products and point transforms are computed here, each element's sum left
// to right; the inverse and TRS go to the engine.

#include "engine-api/Quaternion.h"
#include "engine-api/Vector4.h"

namespace ZazavEngine
{
struct Matrix4x4;

// clang-format off
#define ZZ_MATRIX4X4_INTERNAL_CALLS(ICALL)                                                                             \
    ICALL(s_INTERNAL_CALL_Inverse,                                                                                     \
          "ZazavEngine.Matrix4x4::INTERNAL_CALL_Inverse(ZazavEngine.Matrix4x4&,ZazavEngine.Matrix4x4&)",               \
          void(Matrix4x4*, Matrix4x4*))                                                                                \
    ICALL(s_INTERNAL_CALL_TRS,                                                                                         \
          "ZazavEngine.Matrix4x4::INTERNAL_CALL_TRS(ZazavEngine.Vector3&,ZazavEngine.Quaternion&,ZazavEngine.Vector3&,ZazavEngine.Matrix4x4&)", \
          void(Vector3*, Quaternion*, Vector3*, Matrix4x4*))
// clang-format on

struct Matrix4x4
{
    float m00, m10, m20, m30;
    float m01, m11, m21, m31;
    float m02, m12, m22, m32;
    float m03, m13, m23, m33;

    ZZ_INTERNAL_CALLS(ZZ_MATRIX4X4_INTERNAL_CALLS)

    // Unchecked element access for the computations below.
    float E(int r, int c) const { return (&m00)[r + 4 * c]; }

    static Matrix4x4 get_identity()
    {
        return {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    }
    // Any index outside 0..15 raises the index error.
    float get_Item(int32_t index) const;
    void set_Item(int32_t index, float value);
    // The flat access at row + column·4 (32-bit wrap-around), nothing more.
    float get_Item(int32_t row, int32_t column) const { return get_Item(FlatIndex(row, column)); }
    void set_Item(int32_t row, int32_t column, float value) { set_Item(FlatIndex(row, column), value); }
    Vector4 GetColumn(int32_t i) const;
    // Stores flat i, i+4, i+8, i+12 in that order; an index out of range
    // raises at its store, after the earlier ones.
    void SetRow(int32_t i, Vector4 v);

    static Matrix4x4 op_Multiply(const Matrix4x4& a, const Matrix4x4& b)
    {
        Matrix4x4 c;
        float* out = &c.m00;
        for (int k = 0; k < 4; ++k)
            for (int r = 0; r < 4; ++r)
                out[r + 4 * k] =
                    ((a.E(r, 0) * b.E(0, k) + a.E(r, 1) * b.E(1, k)) + a.E(r, 2) * b.E(2, k)) + a.E(r, 3) * b.E(3, k);
        return c;
    }
    static Vector4 op_Multiply(const Matrix4x4& m, Vector4 v)
    {
        Vector4 o;
        float* out = &o.x;
        for (int r = 0; r < 4; ++r)
            out[r] = ((m.E(r, 0) * v.x + m.E(r, 1) * v.y) + m.E(r, 2) * v.z) + m.E(r, 3) * v.w;
        return o;
    }
    Vector3 MultiplyPoint(Vector3 p) const
    {
        float t0 = m03 + ((m00 * p.x + m01 * p.y) + m02 * p.z);
        float t1 = m13 + ((m10 * p.x + m11 * p.y) + m12 * p.z);
        float t2 = m23 + ((m20 * p.x + m21 * p.y) + m22 * p.z);
        float w = m33 + ((m30 * p.x + m31 * p.y) + m32 * p.z);
        float k = 1.0f / w; // a w of 0 gives infinities or NaN, unchecked
        return {t0 * k, t1 * k, t2 * k};
    }
    Vector3 MultiplyPointAffine(Vector3 p) const
    {
        return {m03 + ((m00 * p.x + m01 * p.y) + m02 * p.z), m13 + ((m10 * p.x + m11 * p.y) + m12 * p.z),
                m23 + ((m20 * p.x + m21 * p.y) + m22 * p.z)};
    }
    Vector3 MultiplyVector(Vector3 v) const
    {
        return {(m00 * v.x + m01 * v.y) + m02 * v.z, (m10 * v.x + m11 * v.y) + m12 * v.z,
                (m20 * v.x + m21 * v.y) + m22 * v.z};
    }

    static Matrix4x4 Inverse(Matrix4x4 m);
    Matrix4x4 get_inverse() const { return Inverse(*this); }
    static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);
    void SetTRS(Vector3 position, Quaternion rotation, Vector3 scale) { *this = TRS(position, rotation, scale); }

    bool Equals(script::Object* other) const;
    bool Equals(const Matrix4x4& o) const;
    int32_t GetHashCode() const;
    script::String* ToString() const;

private:
    static int32_t FlatIndex(int32_t row, int32_t column)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(row) + static_cast<uint32_t>(column) * 4u);
    }
};

inline Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b)
{
    return Matrix4x4::op_Multiply(a, b);
}
inline Vector4 operator*(const Matrix4x4& m, Vector4 v)
{
    return Matrix4x4::op_Multiply(m, v);
}

void RegisterMatrix4x4(script::ImageBuilder& image);
} // namespace ZazavEngine
