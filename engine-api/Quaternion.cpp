/*
 * Bridges the quaternion operations that need the engine, and converts between the degrees callers
 * use and the radians the engine calls use for Euler angles. Euler scales its input and goes
 * through Internal_FromEulerRad; get_eulerAngles runs the other way through Internal_ToEulerRad,
 * scales back and then wraps each angle. The rest of the code handles boxed comparison, text and
 * registration.
 */
#include "engine-api/Quaternion.h"

#include "engine-api/ValueText.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace ZazavEngine
{
// Each engine call gets copies of its value arguments and fills a zeroed
// result local.

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis)
{
    Quaternion result{};
    // The angle goes to the engine as given; the degree conversion done in Euler is not applied
    // here.
    s_INTERNAL_CALL_AngleAxis(angle, &axis, &result);
    return result;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 upwards)
{
    Quaternion result{};
    s_INTERNAL_CALL_LookRotation(&forward, &upwards, &result);
    return result;
}

Quaternion Quaternion::LookRotation(Vector3 forward)
{
    // World up settles the roll about forward, which one direction alone leaves open.
    return LookRotation(forward, Vector3::get_up());
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    Quaternion result{};
    // Neither t nor the inputs are clamped or normalised on this side.
    s_INTERNAL_CALL_Slerp(&a, &b, t, &result);
    return result;
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t)
{
    Quaternion result{};
    s_INTERNAL_CALL_Lerp(&a, &b, t, &result);
    return result;
}

Quaternion Quaternion::Inverse(Quaternion q)
{
    Quaternion result{};
    s_INTERNAL_CALL_Inverse(&q, &result);
    return result;
}

Quaternion Quaternion::Euler(float x, float y, float z)
{
    // Degrees to radians: Euler(0, 90, 0) passes about (0, 1.5708, 0) on.
    return Internal_FromEulerRad(Vector3::op_Multiply(Vector3{x, y, z}, kDegToRad));
}

Quaternion Quaternion::Euler(Vector3 angles)
{
    return Internal_FromEulerRad(Vector3::op_Multiply(angles, kDegToRad));
}

Quaternion Quaternion::Internal_FromEulerRad(Vector3 euler)
{
    Quaternion result{};
    s_INTERNAL_CALL_Internal_FromEulerRad(&euler, &result);
    return result;
}

Vector3 Quaternion::Internal_ToEulerRad(Quaternion rotation)
{
    Vector3 result{};
    s_INTERNAL_CALL_Internal_ToEulerRad(&rotation, &result);
    return result;
}

Vector3 Quaternion::get_eulerAngles() const
{
    // Scaling must come before wrapping, because the wrap limits are in degrees. A raw angle of
    // -1.5708 radians becomes -90 and then 270.
    return Internal_MakePositive(Vector3::op_Multiply(Internal_ToEulerRad(*this), kRadToDeg));
}

// Angles just below zero (down to -0.0057 degrees) stay negative rather than
// turning into nearly 360; each component wraps at most once.
Vector3 Quaternion::Internal_MakePositive(Vector3 euler)
{
    // Walks x, y and z as an array, so Vector3 must keep them as three adjacent floats. The
    // parameter is a copy, so the caller's vector is untouched.
    float* c = &euler.x;
    for (int i = 0; i < 3; ++i)
    {
        // -90 becomes 270, and 359.995 becomes about -0.005, so values near a full turn land near
        // zero. With a single wrap, -400 ends at -40. NaN fails both tests and passes through.
        if (c[i] < kLowerWrapLimit)
            c[i] = c[i] + 360.0f;
        else if (c[i] > kUpperWrapLimit)
            c[i] = c[i] - 360.0f;
    }
    return euler;
}

bool Quaternion::Equals(script::Object* other) const
{
    // The class must match before Unbox, because the cast below treats the boxed data as a
    // Quaternion. Null gives false.
    if (other == nullptr || script::ObjectGetClass(other) != script::ClassOf<Quaternion>())
        return false;
    return Equals(*static_cast<const Quaternion*>(script::Unbox(other)));
}

script::String* Quaternion::ToString() const
{
    // Reads four floats starting at x, so the order and adjacency of the fields fix the text.
    return engine_api::FormatFloatList(&x, 4);
}
script::String* Quaternion::ToString(script::String* format) const
{
    return engine_api::FormatFloatList(&x, 4, format);
}

void RegisterQuaternion(script::ImageBuilder& image)
{
    using Q = Quaternion;
    // The Internal_ helpers are registered as private for scripts although C++ code can call them.
    // The typed Equals is not registered, so scripts compare through the boxed form.
    image.ValueType<Q>("ZazavEngine", "Quaternion")
        .Field(ZZ_MEMBER(Q, x))
        .Field(ZZ_MEMBER(Q, y))
        .Field(ZZ_MEMBER(Q, z))
        .Field(ZZ_MEMBER(Q, w))
        .Method(".ctor", &Q::New)
        .Method(ZZ_MEMBER(Q, get_identity))
        .Method("op_Multiply", static_cast<Q (*)(Q, Q)>(&Q::op_Multiply))
        .Method("op_Multiply", static_cast<Vector3 (*)(Q, Vector3)>(&Q::op_Multiply))
        .Method(ZZ_MEMBER(Q, Dot))
        .Method(ZZ_MEMBER(Q, op_Inequality))
        .Method(ZZ_MEMBER(Q, AngleAxis))
        .Method("LookRotation", static_cast<Q (*)(Vector3, Vector3)>(&Q::LookRotation))
        .Method("LookRotation", static_cast<Q (*)(Vector3)>(&Q::LookRotation))
        .Method(ZZ_MEMBER(Q, Slerp))
        .Method(ZZ_MEMBER(Q, Lerp))
        .Method(ZZ_MEMBER(Q, Inverse))
        .Method("Euler", static_cast<Q (*)(float, float, float)>(&Q::Euler))
        .Method("Euler", static_cast<Q (*)(Vector3)>(&Q::Euler))
        .Method(ZZ_MEMBER(Q, Internal_FromEulerRad), script::kMethodPrivate | script::kMethodHideBySig)
        .Method(ZZ_MEMBER(Q, Internal_ToEulerRad), script::kMethodPrivate | script::kMethodHideBySig)
        .Method(ZZ_MEMBER(Q, get_eulerAngles))
        .Method(ZZ_MEMBER(Q, Internal_MakePositive), script::kMethodPrivate | script::kMethodHideBySig)
        .Method("Equals", static_cast<bool (Q::*)(script::Object*) const>(&Q::Equals))
        .Method(ZZ_MEMBER(Q, GetHashCode))
        .Method("ToString", static_cast<script::String* (Q::*)() const>(&Q::ToString))
        .Method("ToString", static_cast<script::String* (Q::*)(script::String*) const>(&Q::ToString));
}
} // namespace ZazavEngine
