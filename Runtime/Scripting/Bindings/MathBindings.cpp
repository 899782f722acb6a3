// Native side of the maths value types' internal calls (Vector3,
// Quaternion, Matrix4x4) and of LayerMask.NameToLayer. Value arguments
// arrive by reference in their managed layouts, which match the engine's
// Vector3f, Quaternionf and Matrix4x4f; results go out through the last one.

#include <cmath>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Scripting/BindingTable.h"
#include "Runtime/Scripting/ScriptingAccess.h"

namespace
{
// Used by the interpolating calls to hold t at the ends: 1.5 acts as 1 and -0.2 as 0, so they do
// not extrapolate. A NaN fails both comparisons and comes back unchanged.
inline float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

inline float FlipSign(float f)
{
    // Toggles the sign bit of the IEEE float: 1.5 (0x3FC00000) becomes -1.5 (0xBFC00000), and 0
    // becomes -0. The memcpy pair reads the bits without breaking the aliasing rules.
    uint32_t b;
    std::memcpy(&b, &f, 4);
    b ^= 0x80000000u;
    std::memcpy(&f, &b, 4);
    return f;
}

void Vector3_INTERNAL_CALL_Slerp(const Vector3f* from, const Vector3f* to, float t, Vector3f* result)
{
    *result = Vector3Slerp(*from, *to, Clamp01(t));
}

void Vector3_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* normal, Vector3f* tangent, Vector3f* binormal)
{
    // All three vectors are input and output at once; unlike the other calls here, this one has no
    // separate result.
    OrthoNormalize3(normal, tangent, binormal);
}

void Quaternion_INTERNAL_CALL_AngleAxis(float angle, const Vector3f* axis, Quaternionf* result)
{
    const float length = std::sqrt(axis->x * axis->x + axis->y * axis->y + axis->z * axis->z);
    // An axis this short has no usable direction, and dividing by its length would blow up, so the
    // answer is no rotation.
    if (length > 0.000001f)
    {
        // Degrees to half the angle in radians: 90 gives 0.25, then 0.5, then about 1.5708, and
        // finally 0.7854.
        const float half = angle / 360.0f * 2.0f * 3.1415927f * 0.5f;
        // Dividing by the length here normalises the axis in the same step. For 90 degrees about
        // (0, 2, 0), s is about 0.3536, so y becomes 0.7071 and w is 0.7071.
        const float s = std::sin(half) / length;
        *result = Quaternionf(axis->x * s, axis->y * s, axis->z * s, std::cos(half));
    }
    else
        *result = Quaternionf::identity();
}

void Quaternion_INTERNAL_CALL_LookRotation(const Vector3f* forward, const Vector3f* up, Quaternionf* result)
{
    Quaternionf q = Quaternionf::identity();
    // A false return means that forward and up gave no rotation. The code below then tells a
    // usable forward from one that is nearly zero.
    if (!LookRotationToQuaternion(*forward, *up, &q))
    {
        const float length = std::sqrt(forward->x * forward->x + forward->y * forward->y + forward->z * forward->z);
        if (length > 0.00001f)
        {
            // The up vector is of no use here: the shortest turn onto forward.
            const Vector3f direction(forward->x / length, forward->y / length, forward->z / length);
            Matrix3x3f m;
            // Starts from +Z, the axis that the identity rotation looks along.
            m.SetFromToRotation(Vector3f(0.0f, 0.0f, 1.0f), direction);
            q = Matrix3x3ToQuaternion(m);
        }
        else
        {
            LogFormatted(kLogModeLog, 0, "Look rotation viewing vector is zero");
            q = Quaternionf::identity();
        }
    }
    *result = q;
}

void Quaternion_INTERNAL_CALL_Slerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    *result = QuaternionSlerp(*a, *b, Clamp01(t));
}

void Quaternion_INTERNAL_CALL_Lerp(const Quaternionf* a, const Quaternionf* b, float t, Quaternionf* result)
{
    t = Clamp01(t);
    Quaternionf to = *b;
    // q and -q are the same rotation. A negative dot product means the blend would take the long
    // way round, so the target is negated first.
    if (Dot(*a, to) < 0.0f)
        to = Quaternionf(FlipSign(to.x), FlipSign(to.y), FlipSign(to.z), FlipSign(to.w));
    // The blend of two unit quaternions is shorter than 1 and must be rescaled: halfway from
    // identity to 90 degrees about y gives (0, 0.3536, 0, 0.8536), whose length is about 0.924.
    const Quaternionf r(a->x + (to.x - a->x) * t, a->y + (to.y - a->y) * t, a->z + (to.z - a->z) * t,
                        a->w + (to.w - a->w) * t);
    *result = r / Magnitude(r);
}

// Negates the vector part and keeps w. This equals the inverse for a unit quaternion, which the
// caller has to supply.
void Quaternion_INTERNAL_CALL_Inverse(const Quaternionf* q, Quaternionf* result)
{
    *result = Quaternionf(FlipSign(q->x), FlipSign(q->y), FlipSign(q->z), q->w);
}

void Quaternion_INTERNAL_CALL_Internal_ToEulerRad(const Quaternionf* rotation, Vector3f* result)
{
    const float length = Magnitude(*rotation);
    // Scripts can pass a quaternion of any length. It is normalised for the angle formulas, and
    // one close to zero counts as identity instead of being divided by.
    const Quaternionf q = length < 0.00001f ? Quaternionf::identity() : *rotation / length;
    *result = QuaternionToEuler(q, kOrderZXY);
}

// Uses the same ZXY order as Internal_ToEulerRad; both must change together or angles would not
// survive a round trip.
void Quaternion_INTERNAL_CALL_Internal_FromEulerRad(const Vector3f* euler, Quaternionf* result)
{
    *result = EulerToQuaternion(*euler, kOrderZXY);
}

void Matrix4x4_INTERNAL_CALL_Inverse(const Matrix4x4f* m, Matrix4x4f* result)
{
    // Working on copies leaves the script's matrix alone and lets `result` point at the same
    // matrix as `m`.
    Matrix4x4f copy = *m;
    Matrix4x4f out;
    // A matrix without an inverse yields all zeros, not an exception or a half-finished result.
    if (!InvertMatrix4x4Full(copy.m_Data, out.m_Data))
        std::memset(out.m_Data, 0, sizeof out.m_Data);
    *result = out;
}

void Matrix4x4_INTERNAL_CALL_TRS(const Vector3f* position, const Quaternionf* rotation, const Vector3f* scale,
                                 Matrix4x4f* result)
{
    Matrix4x4f m;
    m.SetTRS(*position, *rotation, *scale);
    *result = m;
}

int32_t LayerMask_NameToLayer(ScriptingStringPtr layerName)
{
    if (layerName == nullptr)
        return -1; // no layer has a null name
    const CoreString name = ScriptingStringToUTF8(layerName);
    // The tag manager may not exist yet or any more; a name then resolves to -1, the same answer
    // as for a null name.
    const TagManager* tags = GetTagManagerIfExists();
    return tags != nullptr ? tags->LayerNameToIndex(name.c_str()) : -1;
}
} // namespace

// Rows by class, in the registration order of class names.
#define ZZ_MATH_BINDINGS(ROW)                                                                                          \
    ROW("ZazavEngine.LayerMask::NameToLayer", LayerMask_NameToLayer)                                                   \
    ROW("ZazavEngine.Matrix4x4::INTERNAL_CALL_Inverse", Matrix4x4_INTERNAL_CALL_Inverse)                               \
    ROW("ZazavEngine.Matrix4x4::INTERNAL_CALL_TRS", Matrix4x4_INTERNAL_CALL_TRS)                                       \
    ROW("ZazavEngine.Quaternion::INTERNAL_CALL_AngleAxis", Quaternion_INTERNAL_CALL_AngleAxis)                         \
    ROW("ZazavEngine.Quaternion::INTERNAL_CALL_LookRotation", Quaternion_INTERNAL_CALL_LookRotation)                   \
    ROW("ZazavEngine.Quaternion::INTERNAL_CALL_Slerp", Quaternion_INTERNAL_CALL_Slerp)                                 \
    ROW("ZazavEngine.Quaternion::INTERNAL_CALL_Lerp", Quaternion_INTERNAL_CALL_Lerp)                                   \
    ROW("ZazavEngine.Quaternion::INTERNAL_CALL_Inverse", Quaternion_INTERNAL_CALL_Inverse)                             \
    ROW("ZazavEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", Quaternion_INTERNAL_CALL_Internal_ToEulerRad)     \
    ROW("ZazavEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", Quaternion_INTERNAL_CALL_Internal_FromEulerRad) \
    ROW("ZazavEngine.Vector3::INTERNAL_CALL_Slerp", Vector3_INTERNAL_CALL_Slerp)                                       \
    ROW("ZazavEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3", Vector3_INTERNAL_CALL_Internal_OrthoNormalize3)

ZZ_DEFINE_BINDING_TABLE(GetMathBindings, ZZ_MATH_BINDINGS)
