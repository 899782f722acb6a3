/*
 * Converts rotations between Euler angles, matrices and quaternions, and interpolates, compares
 * and chains quaternions. Matrix input, whether 4x4, look or from-to, is funnelled through
 * Matrix3x3ToQuaternion, which normalises its result. Euler angles are in radians, and the order
 * given to EulerToQuaternion must also be given to QuaternionToEuler to get an equivalent rotation
 * back. The functions keep no state, and the extraction and interpolation formulas assume unit
 * quaternions.
 */
#include "Runtime/Math/Quaternion.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"

float Atan2Angle(float y, float x)
{
    return std::atan2(y, x);
}

// The clamp absorbs rounding: 1.0000001 yields scale * pi/2 where asin alone would yield NaN. A
// NaN value fails both comparisons and passes through.
float ScaledClampedAsin(float scale, float value)
{
    double v = value < -1.0f ? -1.0 : (value > 1.0f ? 1.0 : double(value));
    return scale * float(std::asin(v));
}

float ZeroAngle(float, float)
{
    return 0.0f;
}

float IdentityFunction(float value)
{
    return value;
}

// Sine and cosine take half angles, so a lone x of pi/2 gives (0.7071, 0, 0, 0.7071).
Quaternionf EulerToQuaternion(const Vector3f& e, int order)
{
    float hx = e.x * 0.5f, hy = e.y * 0.5f, hz = e.z * 0.5f;
    Quaternionf qx(std::sin(hx), 0.0f, 0.0f, std::cos(hx));
    Quaternionf qy(0.0f, std::sin(hy), 0.0f, std::cos(hy));
    Quaternionf qz(0.0f, 0.0f, std::sin(hz), std::cos(hz));
    switch (order)
    {
        case kOrderXYZ: return (qz * qy) * qx;
        case kOrderXZY: return (qy * qz) * qx;
        case kOrderYZX: return (qx * qz) * qy;
        case kOrderYXZ: return (qz * qx) * qy;
        case kOrderZYX: return (qx * qy) * qz;
        case kOrderZXY:
        default: return (qy * qx) * qz;
    }
}

// In each order t is half the sine of the middle angle, up to sign, so 2 * t goes to the arcsine,
// with scale -1 where the sign is negative. The outer two angles come from arctangents of matrix
// elements written out in quaternion terms.
Vector3f QuaternionToEuler(const Quaternionf& q, int order)
{
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float xx = x * x, yy = y * y, zz = z * z, ww = w * w;
    // Corresponds to a sine of 0.999998, a middle angle of about 89.9 degrees. Beyond it both
    // arguments of the usual arctangents approach zero and the outer angles can't be told apart.
    const float kLock = 0.499999f;
    Vector3f r;
    float t;
    switch (order)
    {
        case kOrderXYZ:
            t = x * z - y * w;
            r.y = ScaledClampedAsin(-1.0f, 2.0f * t);
            if (std::fabs(t) < kLock)
            {
                r.x = Atan2Angle(2.0f * (y * z + x * w), ww - xx - yy + zz);
                r.z = Atan2Angle(2.0f * (x * y + z * w), ww + xx - yy - zz);
            }
            else
            {
                // At the lock only a combination of the outer angles is determined. In every order
                // the angle applied first is set to zero and the one applied last carries the
                // whole turn.
                r.x = ZeroAngle(0.0f, 0.0f);
                r.z = Atan2Angle(t * (x * w - y * z) + (y * z + x * w) * (x * z + y * w),
                                 (y * z + x * w) * (x * w - y * z) - t * (x * z + y * w));
            }
            break;
        case kOrderXZY:
            t = x * y + z * w;
            r.z = ScaledClampedAsin(1.0f, 2.0f * t);
            if (std::fabs(t) < kLock)
            {
                r.x = Atan2Angle(2.0f * (x * w - y * z), ww - xx + yy - zz);
                r.y = Atan2Angle(2.0f * (y * w - x * z), ww + xx - yy - zz);
            }
            else
            {
                r.x = ZeroAngle(0.0f, 0.0f);
                r.y = Atan2Angle(t * (y * z + x * w) + (x * w - y * z) * (x * y - z * w),
                                 (x * w - y * z) * (y * z + x * w) - t * (x * y - z * w));
            }
            break;
        case kOrderYZX:
            t = x * y - z * w;
            r.z = ScaledClampedAsin(-1.0f, 2.0f * t);
            if (std::fabs(t) < kLock)
            {
                r.x = Atan2Angle(2.0f * (y * z + x * w), ww - xx + yy - zz);
                r.y = Atan2Angle(2.0f * (x * z + y * w), ww + xx - yy - zz);
            }
            else
            {
                r.y = ZeroAngle(0.0f, 0.0f);
                r.x = Atan2Angle(t * (y * w - x * z) + (x * z + y * w) * (x * y + z * w),
                                 (x * z + y * w) * (y * w - x * z) - t * (x * y + z * w));
            }
            break;
        case kOrderYXZ:
            t = y * z + x * w;
            r.x = ScaledClampedAsin(1.0f, 2.0f * t);
            if (std::fabs(t) < kLock)
            {
                r.y = Atan2Angle(2.0f * (y * w - x * z), ww - xx - yy + zz);
                r.z = Atan2Angle(2.0f * (z * w - x * y), ww - xx + yy - zz);
            }
            else
            {
                r.y = ZeroAngle(0.0f, 0.0f);
                r.z = Atan2Angle(t * (x * z + y * w) + (y * w - x * z) * (y * z - x * w),
                                 (y * w - x * z) * (x * z + y * w) - t * (y * z - x * w));
            }
            break;
        case kOrderZYX:
            t = x * z + y * w;
            r.y = ScaledClampedAsin(1.0f, 2.0f * t);
            if (std::fabs(t) < kLock)
            {
                r.x = Atan2Angle(2.0f * (x * w - y * z), ww - xx - yy + zz);
                r.z = Atan2Angle(2.0f * (z * w - x * y), ww + xx - yy - zz);
            }
            else
            {
                r.z = ZeroAngle(0.0f, 0.0f);
                r.x = Atan2Angle(t * (x * y + z * w) + (z * w - x * y) * (x * z - y * w),
                                 (z * w - x * y) * (x * y + z * w) - t * (x * z - y * w));
            }
            break;
        case kOrderZXY:
        default:
            // For a quarter turn about x, q is (0.7071, 0, 0, 0.7071), t is -0.5 and r.x becomes
            // +pi/2; the lock branch then gives zero for y and z.
            t = y * z - x * w;
            r.x = ScaledClampedAsin(-1.0f, 2.0f * t);
            if (std::fabs(t) < kLock)
            {
                r.y = Atan2Angle(2.0f * (x * z + y * w), ww - xx - yy + zz);
                r.z = Atan2Angle(2.0f * (x * y + z * w), ww - xx + yy - zz);
            }
            else
            {
                r.z = ZeroAngle(0.0f, 0.0f);
                r.y = Atan2Angle((x * y + z * w) * (y * z + x * w) + (x * w - y * z) * (x * y - z * w),
                                 (x * w - y * z) * (y * z + x * w) - (x * y + z * w) * (x * y - z * w));
            }
            break;
    }
    return r;
}

// Expects a pure rotation; scale in the matrix would distort the square roots and differences,
// which the final normalisation can't undo in general.
Quaternionf Matrix3x3ToQuaternion(const Matrix3x3f& m)
{
    Quaternionf q;
    float trace = m.Get(0, 0) + m.Get(1, 1) + m.Get(2, 2);
    if (trace > 0.0f)
    {
        // For a rotation s is 2w and exceeds 1, so the division is well conditioned. Identity has
        // trace 3, giving s = 2, w = 1 and f = 0.25.
        float s = std::sqrt(trace + 1.0f);
        q.w = s * 0.5f;
        float f = 0.5f / s;
        q.x = f * (m.Get(2, 1) - m.Get(1, 2));
        q.y = f * (m.Get(0, 2) - m.Get(2, 0));
        q.z = f * (m.Get(1, 0) - m.Get(0, 1));
    }
    else
    {
        // With w small, start from the largest diagonal element so that s stays well away from
        // zero. A half turn about x has diagonal (1, -1, -1): i = 0, s = 2, x = 1, w = 0.
        static const int kNext[3] = {1, 2, 0};
        int i = m.Get(1, 1) > m.Get(0, 0) ? 1 : 0;
        if (m.Get(2, 2) > m.Get(i, i))
            i = 2;
        int j = kNext[i];
        int k = kNext[j];
        float s = std::sqrt(m.Get(i, i) - m.Get(j, j) - m.Get(k, k) + 1.0f);
        // Indexing from x relies on x, y and z being adjacent floats in that order.
        float* v = &q.x;
        v[i] = s * 0.5f;
        float f = 0.5f / s;
        q.w = f * (m.Get(k, j) - m.Get(j, k));
        v[j] = f * (m.Get(j, i) + m.Get(i, j));
        v[k] = f * (m.Get(k, i) + m.Get(i, k));
    }
    return Normalize(q);
}

Quaternionf Matrix4x4ToQuaternion(const Matrix4x4f& m)
{
    Matrix3x3f m3;
    m3.FromMatrix4x4(m);
    return Matrix3x3ToQuaternion(m3);
}

bool LookRotationToQuaternion(const Vector3f& view, const Vector3f& up, Quaternionf* out)
{
    Matrix3x3f m;
    if (!LookRotationToMatrix(view, up, &m))
        return false;
    *out = Matrix3x3ToQuaternion(m);
    return true;
}

Quaternionf FromToQuaternion(const Vector3f& from, const Vector3f& to)
{
    Matrix3x3f m;
    m.SetFromToRotation(from, to);
    return Matrix3x3ToQuaternion(m);
}

// Constant-speed interpolation for unit inputs; t isn't clamped, so values outside 0 to 1
// extrapolate.
Quaternionf QuaternionSlerp(const Quaternionf& q1, const Quaternionf& q2In, float t)
{
    Quaternionf q2 = q2In;
    float d = Dot(q1, q2);
    // q and -q are the same rotation; flipping one operand takes the shorter arc and keeps d
    // non-negative.
    if (d < 0.0f)
    {
        q2 = -q2;
        d = -d;
    }
    // Near-parallel inputs would divide by a sine close to zero, so from 0.95 up (about 18 degrees
    // between the quaternions, 36 of rotation) a normalised linear blend is used.
    if (d < 0.95f)
    {
        float angle = std::acos(d);
        float sinA = std::sin(angle);
        return (q1 * std::sin((1.0f - t) * angle) + q2 * std::sin(t * angle)) / sinA;
    }
    return Normalize(q1 + (q2 - q1) * t);
}

// Radians from 0 to pi. The absolute value makes q and -q compare as equal, and the minimum keeps
// rounding from pushing acos out of its domain. A dot of 0.7071 gives pi/2.
float QuaternionAngle(const Quaternionf& q1, const Quaternionf& q2)
{
    return 2.0f * std::acos(std::min(std::fabs(Dot(q1, q2)), 1.0f));
}

// As a rotation, q3 applies first and q1 last.
Quaternionf MultiplyQuaternions3(const Quaternionf& q1, const Quaternionf& q2, const Quaternionf& q3)
{
    return (q1 * q2) * q3;
}
