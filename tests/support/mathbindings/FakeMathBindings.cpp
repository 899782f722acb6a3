/*
 * Stands in for the native side of the managed maths calls with cheap, predictable results.
 * InstallFakeMathBindings ties the functions to their full names; each call then notes its name
 * and inputs in g_Calls, which tests reach through FakeMath() to read arguments or to set results
 * beforehand. The bindings share the argument slots and do not clear them, so after a call only
 * the slots that binding writes are fresh.
 */
#include "tests/support/mathbindings/FakeMathBindings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine-api/LayerMask.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace test_support
{
using ZazavEngine::Matrix4x4;
using ZazavEngine::Quaternion;
using ZazavEngine::Vector2;
using ZazavEngine::Vector3;

namespace
{
// No lock guards this record, so bindings and test code must not use it from several threads at
// once.
FakeMathCalls g_Calls;

// Slerp followed by Lerp leaves calls at 2 and lastCall naming Lerp, since the name is replaced
// while the count grows.
void Record(const char* name)
{
    g_Calls.lastCall = name;
    ++g_Calls.calls;
}

// With t 0.25, from (1, 0, 0) and to (0, 1, 0) the result is (0.75, 0.25, 0): a straight blend
// that does not keep unit length.
void Vector3Slerp(Vector3* from, Vector3* to, float t, Vector3* result)
{
    Record("ZazavEngine.Vector3::INTERNAL_CALL_Slerp");
    g_Calls.vectors[0] = *from;
    g_Calls.vectors[1] = *to;
    g_Calls.t = t;
    g_Calls.addresses[0] = from;
    g_Calls.addresses[1] = to;
    g_Calls.addresses[2] = result;
    // Read before the result is written, so a test can check what the caller had left in it.
    g_Calls.resultSeen = *result;
    // The plain blend is enough for a fake.
    *result = Vector3::op_Addition(Vector3::op_Multiply(*from, 1.0f - t), Vector3::op_Multiply(*to, t));
}

// The inputs are copied first because the vectors are then changed in place. Each one is only
// scaled to unit length, not turned to be perpendicular to the others.
void Vector3OrthoNormalize(Vector3* normal, Vector3* tangent, Vector3* binormal)
{
    Record("ZazavEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3");
    g_Calls.vectors[0] = *normal;
    g_Calls.vectors[1] = *tangent;
    g_Calls.vectors[2] = *binormal;
    g_Calls.addresses[0] = normal;
    g_Calls.addresses[1] = tangent;
    g_Calls.addresses[2] = binormal;
    normal->Normalize();
    tangent->Normalize();
    binormal->Normalize();
}

// The angle shares the t slot with the blend factors. The result ignores the inputs, and its four
// different components make a swapped or lost one easy to spot.
void QuaternionAngleAxis(float angle, Vector3* axis, Quaternion* result)
{
    Record("ZazavEngine.Quaternion::INTERNAL_CALL_AngleAxis");
    g_Calls.t = angle;
    g_Calls.vectors[0] = *axis;
    g_Calls.addresses[0] = axis;
    g_Calls.addresses[1] = result;
    *result = Quaternion{1.0f, 2.0f, 3.0f, 4.0f};
}

// The result is the identity whatever the directions are, so only the record tells two calls
// apart.
void QuaternionLookRotation(Vector3* forward, Vector3* upwards, Quaternion* result)
{
    Record("ZazavEngine.Quaternion::INTERNAL_CALL_LookRotation");
    g_Calls.vectors[0] = *forward;
    g_Calls.vectors[1] = *upwards;
    g_Calls.addresses[0] = forward;
    g_Calls.addresses[1] = upwards;
    g_Calls.addresses[2] = result;
    *result = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
}

// Common to Slerp and Lerp, which differ only in the recorded name. The result is b for any t,
// even 0.
void RecordBlend(const char* name, Quaternion* a, Quaternion* b, float t, Quaternion* result)
{
    Record(name);
    g_Calls.quaternions[0] = *a;
    g_Calls.quaternions[1] = *b;
    g_Calls.t = t;
    g_Calls.addresses[0] = a;
    g_Calls.addresses[1] = b;
    g_Calls.addresses[2] = result;
    *result = *b;
}
void QuaternionSlerp(Quaternion* a, Quaternion* b, float t, Quaternion* result)
{
    RecordBlend("ZazavEngine.Quaternion::INTERNAL_CALL_Slerp", a, b, t, result);
}
void QuaternionLerp(Quaternion* a, Quaternion* b, float t, Quaternion* result)
{
    RecordBlend("ZazavEngine.Quaternion::INTERNAL_CALL_Lerp", a, b, t, result);
}

// Negates the vector part, which is the true inverse only at unit length: (0, 0, 0, 2) comes back
// with w 2, not 0.5.
void QuaternionInverse(Quaternion* q, Quaternion* result)
{
    Record("ZazavEngine.Quaternion::INTERNAL_CALL_Inverse");
    g_Calls.quaternions[0] = *q;
    g_Calls.addresses[0] = q;
    g_Calls.addresses[1] = result;
    *result = Quaternion{-q->x, -q->y, -q->z, q->w};
}

void QuaternionFromEulerRad(Vector3* euler, Quaternion* result)
{
    Record("ZazavEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad");
    g_Calls.vectors[0] = *euler;
    g_Calls.addresses[0] = euler;
    g_Calls.addresses[1] = result;
    *result = Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
}

// The answer is whatever the test stored in eulerRadians before the call; the quaternion is only
// recorded.
void QuaternionToEulerRad(Quaternion* q, Vector3* result)
{
    Record("ZazavEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad");
    g_Calls.quaternions[0] = *q;
    g_Calls.addresses[0] = q;
    g_Calls.addresses[1] = result;
    *result = g_Calls.eulerRadians;
}

void MatrixInverse(Matrix4x4* m, Matrix4x4* result)
{
    Record("ZazavEngine.Matrix4x4::INTERNAL_CALL_Inverse");
    g_Calls.matrix = *m;
    g_Calls.addresses[0] = m;
    g_Calls.addresses[1] = result;
    *result = Matrix4x4::get_identity();
}

void MatrixTRS(Vector3* position, Quaternion* rotation, Vector3* scale, Matrix4x4* result)
{
    Record("ZazavEngine.Matrix4x4::INTERNAL_CALL_TRS");
    g_Calls.vectors[0] = *position;
    g_Calls.quaternions[0] = *rotation;
    g_Calls.vectors[1] = *scale;
    g_Calls.addresses[0] = position;
    g_Calls.addresses[1] = rotation;
    g_Calls.addresses[2] = scale;
    g_Calls.addresses[3] = result;
    // Scale on the diagonal, the position in flat 12..14.
    Matrix4x4 m = Matrix4x4::get_identity();
    // The rotation is recorded but plays no part in the matrix. Position (5, 6, 7) with scale (2,
    // 3, 4) gives the diagonal 2, 3, 4, 1 and the last column 5, 6, 7, 1.
    m.m00 = scale->x;
    m.m11 = scale->y;
    m.m22 = scale->z;
    m.m03 = position->x;
    m.m13 = position->y;
    m.m23 = position->z;
    *result = m;
}

float RandomValue()
{
    Record("ZazavEngine.Random::get_value");
    return g_Calls.randomValue;
}

float RandomRange(float min, float max)
{
    Record("ZazavEngine.Random::Range");
    g_Calls.floats[0] = min;
    g_Calls.floats[1] = max;
    // The random value weights min, not max: 1 gives min and 0 gives max. With 0.25 over the range
    // 0 to 10 the result is 7.5.
    float u = g_Calls.randomValue;
    return u * min + (1.0f - u) * max;
}

// The bounds are recorded but not applied, so a scripted randomInt outside them is returned as it
// is.
int32_t RandomRangeInt(int32_t min, int32_t max)
{
    Record("ZazavEngine.Random::RandomRangeInt");
    g_Calls.ints[0] = min;
    g_Calls.ints[1] = max;
    return g_Calls.randomInt;
}

void RandomInsideUnitSphere(Vector3* result)
{
    Record("ZazavEngine.Random::INTERNAL_get_insideUnitSphere");
    g_Calls.addresses[0] = result;
    g_Calls.resultSeen = *result;
    *result = g_Calls.insideSphere;
}

void RandomSetSeed(int32_t seed)
{
    Record("ZazavEngine.Random::set_seed");
    // The seed becomes the scripted integer, so after a seed of 42 RandomRangeInt returns 42 until
    // randomInt is changed or reset.
    FakeMath().randomInt = seed;
}

void RandomUnitCircle(Vector2* result)
{
    Record("ZazavEngine.Random::GetRandomUnitCircle");
    g_Calls.addresses[0] = result;
    // Widened with a z of 0 to fit the slot that the three-component results use.
    g_Calls.resultSeen = Vector3{result->x, result->y, 0.0f};
    *result = g_Calls.insideCircle;
}

// Names pile up in the record until a reset. The match is exact, so "ui" gives -1, as does a null
// name, which is looked up as "<null>".
int32_t NameToLayer(script::String* name)
{
    Record("ZazavEngine.LayerMask::NameToLayer");
    char* text = script::StringToCString(name);
    std::string s = text != nullptr ? text : "<null>";
    std::free(text);
    g_Calls.layerNames.push_back(s);
    static const struct
    {
        const char* name;
        int32_t layer;
    } kLayers[] = {{"Default", 0}, {"TransparentFX", 1}, {"Water", 4}, {"UI", 5}, {"Units", 8}, {"Top", 31}};
    for (const auto& l : kLayers)
        if (s == l.name)
            return l.layer;
    return -1;
}
} // namespace

FakeMathCalls& FakeMath()
{
    return g_Calls;
}

// Scripted results go back to their defaults along with the record, so set them after the reset.
void ResetFakeMath()
{
    g_Calls = FakeMathCalls{};
}

// Each name is the same string that its function passes to Record, so tests can compare lastCall
// with it; change both together.
void InstallFakeMathBindings()
{
    script::AddInternalCall("ZazavEngine.Vector3::INTERNAL_CALL_Slerp", &Vector3Slerp);
    script::AddInternalCall("ZazavEngine.Vector3::INTERNAL_CALL_Internal_OrthoNormalize3", &Vector3OrthoNormalize);
    script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_AngleAxis", &QuaternionAngleAxis);
    script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_LookRotation", &QuaternionLookRotation);
    script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_Slerp", &QuaternionSlerp);
    script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_Lerp", &QuaternionLerp);
    script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_Inverse", &QuaternionInverse);
    script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_Internal_FromEulerRad", &QuaternionFromEulerRad);
    script::AddInternalCall("ZazavEngine.Quaternion::INTERNAL_CALL_Internal_ToEulerRad", &QuaternionToEulerRad);
    script::AddInternalCall("ZazavEngine.Matrix4x4::INTERNAL_CALL_Inverse", &MatrixInverse);
    script::AddInternalCall("ZazavEngine.Matrix4x4::INTERNAL_CALL_TRS", &MatrixTRS);
    script::AddInternalCall("ZazavEngine.Random::get_value", &RandomValue);
    script::AddInternalCall("ZazavEngine.Random::Range", &RandomRange);
    script::AddInternalCall("ZazavEngine.Random::RandomRangeInt", &RandomRangeInt);
    script::AddInternalCall("ZazavEngine.Random::INTERNAL_get_insideUnitSphere", &RandomInsideUnitSphere);
    script::AddInternalCall("ZazavEngine.Random::GetRandomUnitCircle", &RandomUnitCircle);
    script::AddInternalCall("ZazavEngine.Random::set_seed", &RandomSetSeed);
    script::AddInternalCall("ZazavEngine.LayerMask::NameToLayer", &NameToLayer);
}
} // namespace test_support
