// Clip-local times, values from sampled curves and clip deltas, root
// transforms from curve slots and loop-cycle accumulation (against glm).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "tools/datawriter/CountingAllocator.h"
#include "Runtime/AnimationData/ClipValues.h"
#include "Runtime/AnimationData/Maths.h"

using namespace zuzuvoz;

namespace
{
// The tests follow a clip from play time to values: first the local time and cycle count, then
// curves turned into typed values, then root transforms carried over whole loops. A binding maps
// each typed value to its first curve, and a mask records which values the clip supplied.
// ValuesFromClipOutput reads sampled curves, while ValuesFromClipDeltas reads the clip's start and
// stop numbers through the same binding. Rotations and transforms are compared with glm, either up
// to quaternion sign or as matrices.
glm::quat ToGlm(const float4& q) { return glm::quat(q.w, q.x, q.y, q.z); }
// Scale is left out, so this suits transforms of unit scale. Matrices also remove the sign
// ambiguity of quaternions from the comparison.
glm::mat4 Matrix(const xform& x)
{
    return glm::translate(glm::mat4(1), glm::vec3(x.t.x, x.t.y, x.t.z)) * glm::mat4_cast(ToGlm(x.q));
}
} // namespace

TEST(ClipValues, LocalTime)
{
    struct Case
    {
        bool loop;
        bool addOneCycle;
        float time, offset, direction;
        float normalized;
        int32_t cycles;
    };
    // Looping 2.25 gives 0.25 in cycle 2, and direction -1 mirrors that to 0.75. Without looping,
    // 1.7 and -3 clamp to 1 and 0. Offsets are added before wrapping, so 0.75 + 0.5 becomes 0.25
    // in cycle 1, and a direction of -0.0 counts as forward.
    const Case cases[] = {
        {true, false, 2.25f, 0, 1, 0.25f, 2},      {true, true, -1.25f, 0, 1, 0.75f, -1},
        {false, false, 1.7f, 0, 1, 1.0f, 0},       {false, false, -3.0f, 0, 1, 0.0f, 0},
        {true, false, 2.25f, 0, -1, 0.75f, 2},     {false, false, 0.25f, 0.5f, -0.0f, 0.75f, 0},
        {true, false, 0.75f, 0.5f, 1, 0.25f, 1},
    };
    for (const Case& c : cases)
    {
        // The value -9 matches no expected result, so an output the call failed to write would be
        // noticed.
        float normalized = -9;
        int32_t cycles = -9;
        ClipTime t = ClipLocalTime(c.loop, normalized, cycles, c.addOneCycle, c.time, 1.0f, 3.0f, c.offset,
                                   c.direction);
        EXPECT_FLOAT_EQ(normalized, c.normalized) << c.time;
        EXPECT_EQ(cycles, c.cycles) << c.time;
        // The clip runs from 1 to 3, so a normalised 0.25 lands at 1.5.
        EXPECT_FLOAT_EQ(t.clipTime, 1.0f + 2.0f * c.normalized) << c.time;
        EXPECT_FLOAT_EQ(t.duration, 2.0f);
    }
}

TEST(ClipValues, EulerOrdersMatchGlm)
{
    const float ax = 30, ay = -50, az = 110;
    const float r = 3.14159265f / 180;
    const glm::quat qx = glm::angleAxis(ax * r, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(ay * r, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(az * r, glm::vec3(0, 0, 1));
    // The first-named axis is applied first.
    const glm::quat expected[6] = {qz * qy * qx, qy * qz * qx, qx * qz * qy, qz * qx * qy, qy * qx * qz, qx * qy * qz};
    // The orders 0 to 5 stand for XYZ, XZY, YZX, YXZ, ZXY and ZYX, as read from the products'
    // right-hand ends. The function takes degrees, while glm was given radians.
    for (int order = 0; order < 6; ++order)
    {
        const float4 q = EulerToQuaternion(ax, ay, az, order);
        const float sign = glm::dot(ToGlm(q), expected[order]) < 0 ? -1.0f : 1.0f;
        EXPECT_NEAR(q.x * sign, expected[order].x, 2e-5f) << order;
        EXPECT_NEAR(q.y * sign, expected[order].y, 2e-5f) << order;
        EXPECT_NEAR(q.z * sign, expected[order].z, 2e-5f) << order;
        EXPECT_NEAR(q.w * sign, expected[order].w, 2e-5f) << order;
    }
    // 7.5 and -20 lie beyond a full turn, so they test how the angle is brought into range as well
    // as the approximation itself.
    for (float a : {0.0f, 0.3f, -1.2f, 3.0f, 7.5f, -20.0f})
    {
        EXPECT_NEAR(ClipSin(a), std::sin(a), 2e-6f) << a;
        EXPECT_NEAR(ClipCos(a), std::cos(a), 2e-6f) << a;
    }
}

TEST(ClipValues, ValuesFromOutputAndDeltas)
{
    CountingAllocator heap;
    ValueArrayConstant* d = CreateValueArrayConstant(kQuaternionType, 6, heap);
    // The last number is an index within the value's own type, so entry 3 is quaternion 1. The
    // entries must be complete before the arrays and the mask are created from them.
    d->m_ValueArray[0] = {1, kPositionType, 0};
    d->m_ValueArray[1] = {2, kPositionType, 1};
    d->m_ValueArray[3] = {4, kQuaternionType, 1};
    d->m_ValueArray[4] = {5, kFloatType, 0};
    d->m_ValueArray[5] = {6, kInt32Type, 0};
    d->m_ValueArray[2] = {3, kQuaternionType, 0};
    ValueArray* defaults = CreateValueArray(d, heap);
    ValueArray* values = CreateValueArray(d, heap);
    ValueArrayMask* mask = CreateValueArrayMask(d, heap);
    // Defaults of 7, 8, 9 and 42 do not occur among the curves, so a fallback is easy to
    // recognise.
    defaults->m_PositionValues[1] = float3(7, 8, 9);
    defaults->m_IntValues[0] = 42;

    // Curves: position 0 at 0..2; rotation 0 both quaternion (3..6) and
    // Euler (7..9); rotation 1 Euler only (7..9); float at 10; int at 11.
    ClipOutput* out = CreateClipOutput(12, heap);
    const float curves[12] = {1, 2, 3, 0, 0.6f, 0, 0.8f, 90, 0, 0, 2.5f, 1};
    std::memcpy(out->m_Values, curves, sizeof curves);
    // -1 means that no curve is bound. Position 1 then takes its default, while rotation 1 falls
    // through to its Euler curves.
    const int16_t positions[] = {0, -1}, rotations[] = {3, -1}, eulers[] = {7, 7}, floats[] = {10}, ints[] = {11},
                  orders[] = {0, 0};
    const int32_t remap[4] = {100, 0, 200, 0}; // stride 8: rows 100 and 200
    ClipValueBinding b;
    b.m_PositionCurves = positions;
    b.m_RotationCurves = rotations;
    b.m_EulerCurves = eulers;
    b.m_FloatCurves = floats;
    b.m_IntCurves = ints;
    b.m_RotationOrders = orders;
    // The table is passed as bytes because the caller gives the row size, here 8 bytes for two
    // integers, and the value is read from the start of a row.
    b.m_IntegerRemap = reinterpret_cast<const uint8_t*>(remap);
    b.m_IntegerRemapRows = 2;
    for (bool defaultMask : {false, true})
    {
        ValuesFromClipOutput(*defaults, nullptr, *out, b, 8, *values, *mask, defaultMask);
        EXPECT_EQ(values->m_PositionValues[0].z, 3);
        EXPECT_EQ(mask->m_PositionValues[0], 1);
        EXPECT_EQ(values->m_PositionValues[1].x, 7);
        // The flag passed last decides whether a value filled from the defaults is marked in the
        // mask; the value itself is 7 either way.
        EXPECT_EQ(mask->m_PositionValues[1], defaultMask ? 1 : 0);
        EXPECT_EQ(values->m_QuaternionValues[0].y, 0.6f); // the quaternion wins, as stored
        // Euler (90, 0, 0) is a quarter turn about x, whose x component is the sine of 45 degrees.
        EXPECT_NEAR(values->m_QuaternionValues[1].x, std::sqrt(0.5f), 1e-5f);
        EXPECT_EQ(values->m_FloatValues[0], 2.5f);
        // Curve 11 holds 1, which selects row 1 of the table and so 200, not the number 1 itself.
        EXPECT_EQ(values->m_IntValues[0], 200);
    }
    // An integer row past the table keeps the default.
    out->m_Values[11] = 5;
    ValuesFromClipOutput(*defaults, nullptr, *out, b, 8, *values, *mask, false);
    EXPECT_EQ(values->m_IntValues[0], 42);
    EXPECT_EQ(mask->m_IntValues[0], 0);

    // Deltas: start/stop per curve, no reference pose (reference = start).
    ClipMuscleConstant muscle;
    std::vector<ValueDelta> deltas(12);
    for (int i = 0; i < 12; ++i)
        deltas[i] = {float(i), float(10 + i)};
    // Curves 7 to 9 are the Euler angles of rotation 1, so it turns from 0 to 90 degrees about x
    // between start and stop.
    deltas[7] = {0, 90};
    deltas[8] = deltas[9] = {0, 0};
    muscle.m_ValueArrayDeltaCount = 12;
    muscle.m_ValueArrayDelta.Set(deltas.data());
    ValueArray* start = CreateValueArray(d, heap);
    ValueArray* stop = CreateValueArray(d, heap);
    ValueArray* reference = CreateValueArray(d, heap);
    // The mask is an input this time, and the previous call left entries cleared. It is filled
    // first, then the float is excluded on its own.
    FillValueArrayMask(*mask, true);
    mask->m_FloatValues[0] = 0;
    ValuesFromClipDeltas(muscle, b, *mask, *start, *stop, *reference);
    EXPECT_EQ(start->m_PositionValues[0].y, 1);
    EXPECT_EQ(stop->m_PositionValues[0].y, 11);
    EXPECT_EQ(reference->m_PositionValues[0].y, 1);
    // Rotation 0 begins at curve 3, so w is curve 6 with a stop value of 10 + 6. Quaternion curves
    // are copied without being normalised.
    EXPECT_EQ(stop->m_QuaternionValues[0].w, 16);
    EXPECT_NEAR(stop->m_QuaternionValues[1].x, std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(start->m_QuaternionValues[1].w, 1, 1e-5f);
    EXPECT_EQ(start->m_FloatValues[0], 0); // masked out: untouched
    EXPECT_EQ(start->m_PositionValues[1].x, 0); // no curve: untouched

    for (auto* v : {defaults, values, start, stop, reference})
        FreeBlock(v, heap);
    DestroyValueArrayMask(mask, heap);
    DestroyClipOutput(out, heap);
    DestroyValueArrayConstant(d, heap);
    EXPECT_TRUE(heap.live.empty());
}

TEST(ClipValues, RootTransformsAndLoopCycles)
{
    ClipMuscleConstant muscle;
    xform none = ClipStartX(muscle, 7);
    // With no slot bound the transform is the identity.
    EXPECT_EQ(none.q.w, 1);
    EXPECT_EQ(none.t.x, 0);

    std::vector<ValueDelta> deltas(7);
    const float startValues[7] = {1, 0, 0, 0, 0, 0.2f, 1};
    const float stopValues[7] = {3, 1, 0, 0, 0.5f, 0, 1};
    for (int i = 0; i < 7; ++i)
    {
        deltas[i] = {startValues[i], stopValues[i]};
        muscle.m_IndexArray[7 + i] = 6 - i; // slots read curves in reverse order
    }
    // Slot 7 + i reads curve 6 - i, so the deltas are reversed to match: slot 7 reads curve 6,
    // which now holds the x translation going from 1 to 3.
    std::reverse(deltas.begin(), deltas.end());
    muscle.m_ValueArrayDeltaCount = 7;
    muscle.m_ValueArrayDelta.Set(deltas.data());
    const xform start = ClipStartX(muscle, 7);
    const xform stop = ClipStopX(muscle, 7);
    EXPECT_EQ(start.t.x, 1);
    EXPECT_EQ(stop.t.x, 3);
    // The stored start rotation (0, 0, 0.2, 1) has a squared length of 1.04, so the reader must
    // have rescaled it.
    EXPECT_NEAR(animmath::Dot(start.q, start.q), 1, 1e-6f); // normalised
    float values[7];
    for (int i = 0; i < 7; ++i)
        values[i] = deltas[i].m_Stop;
    const xform fromValues = XFromCurveValues(muscle, values, 7);
    // The sampled values equal the stop values, so reading them through the slots must give the
    // same transform as ClipStopX.
    EXPECT_EQ(fromValues.t.y, stop.t.y);

    xform x = animmath::MakeXform(float3(0.5f, 0, -1), animmath::QuatNormalize(float4(0, 0.3f, 0, 1)), float3(1, 1, 1));
    // One cycle moves from the start pose to the stop pose. The factor goes on the left of x, so n
    // cycles multiply it in n times.
    const glm::mat4 perCycle = Matrix(stop) * glm::inverse(Matrix(start));
    struct Case
    {
        int32_t n;
        float time;
        glm::mat4 expected;
    };
    const glm::mat4 back = glm::inverse(perCycle);
    // The sign of time combines with that of n: -2 cycles at time 1 undo two cycles, while at time
    // -1 they add two. A count of 0 returns x unchanged.
    const Case cases[] = {{2, 1.0f, perCycle * perCycle * Matrix(x)},
                          {-2, 1.0f, back * back * Matrix(x)},
                          {-2, -1.0f, perCycle * perCycle * Matrix(x)},
                          {0, 1.0f, Matrix(x)}};
    for (const Case& c : cases)
    {
        const xform r = AccumulateLoopCycles(x, start, stop, c.n, c.time);
        const glm::mat4 m = Matrix(r);
        // The bottom row of such a matrix is constant, so three rows of each column are enough.
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 3; ++row)
                EXPECT_NEAR(m[col][row], c.expected[col][row], 1e-5f) << c.n << " " << c.time;
    }
    // A negative repeat count yields no movement instead of the inverse one, although stop moves 3
    // along x.
    EXPECT_EQ(RepeatDeltaX(stop, -3).t.x, 0);
}
