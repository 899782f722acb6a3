// Clip root motion between two samples (loop cycles, baked-in options,
// mirroring) against glm's transform products, and the human pose of a
// clip sample.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/AnimationData/ClipMotion.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/AnimationData/Maths.h"

using namespace zuzuvoz;

namespace
{
// The tests feed ComputeClipMotion curve values for a previous and a current sample and compare
// the motion with products of rigid transforms held in G. MotionClip ties seven curves to a run of
// seven slots, with the clip's start and stop poses as their deltas, and Values lays out a sample
// in the same curve order. MotionDeltaX then turns the output record back into a transform for the
// comparison. The last test follows values and motion into a HumanPose, where loop blending and
// mirroring change muscles.
struct G
{
    glm::vec3 t;
    glm::quat q;
};
// The product applies b first and then a, so b's translation is turned by a before the two are
// added.
G operator*(const G& a, const G& b) { return {a.t + a.q * b.t, a.q * b.q}; }
G Inverse(const G& a)
{
    // The conjugate is the inverse only for a unit quaternion, which Axis guarantees by
    // normalising its axis.
    const glm::quat c = glm::conjugate(a.q);
    return {c * -a.t, c};
}
G Axis(glm::vec3 t, glm::vec3 axis, float angle) { return {t, glm::angleAxis(angle, glm::normalize(axis))}; }

// Seven curve values (translation, rotation x y z w) of a transform.
void Put(std::vector<float>& v, size_t at, const G& g)
{
    // Curves store w last, while glm's quaternion constructor takes it first, so the components
    // are written by name.
    const float f[7] = {g.t.x, g.t.y, g.t.z, g.q.x, g.q.y, g.q.z, g.q.w};
    for (int i = 0; i < 7; ++i)
        v[at + i] = f[i];
}

struct MotionClip
{
    ClipMuscleConstant c;
    std::vector<ValueDelta> deltas;
    // Curves 0-6 drive slots first..first+6.
    MotionClip(int firstSlot, const G& start, const G& stop) : deltas(7)
    {
        // Slots outside this run keep their defaults. Starting at 0 supplies motion curves, and
        // starting at 7 supplies root curves from which the motion has to be derived.
        for (int i = 0; i < 7; ++i)
            c.m_IndexArray[firstSlot + i] = i;
        std::vector<float> a(7), b(7);
        Put(a, 0, start);
        Put(b, 0, stop);
        for (int i = 0; i < 7; ++i)
            deltas[i] = ValueDelta{a[i], b[i]};
        c.m_ValueArrayDeltaCount = 7;
        c.m_ValueArrayDelta.Set(deltas.data());
        c.m_StartTime = 0;
        // The clip lasts 2 seconds, so a normalised step of 0.05 is 0.1 s.
        c.m_StopTime = 2;
        c.m_KeepOriginalPositionY = false;
    }
    // The clip refers to the storage of deltas. A copied object would have a vector of its own
    // while its clip still referred to the first one's.
    MotionClip(const MotionClip&) = delete;
};

std::vector<float> Values(const G& g)
{
    std::vector<float> v(7);
    Put(v, 0, g);
    return v;
}

// Both times are normalised to the clip's length, and the values passed along with them must
// belong to the same two samples.
ClipMuscleInput Input(float prev, float time, float speed = 1)
{
    ClipMuscleInput in;
    in.m_PreviousTime = prev;
    in.m_Time = time;
    in.m_Speed = speed;
    return in;
}

void ExpectSameRotation(const float4& a, const glm::quat& b, float tol)
{
    const float s = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, tol);
    EXPECT_NEAR(a.y, s * b.y, tol);
    EXPECT_NEAR(a.z, s * b.z, tol);
    EXPECT_NEAR(a.w, s * b.w, tol);
}
} // namespace

TEST(ClipMotion, ClipsWithoutMotionOnAGenericAvatarLeaveTheResetRecord)
{
    ClipMuscleConstant c;
    MotionOutput out;
    // A velocity of 5 is planted so that the zero expected below proves the call resets the record
    // instead of leaving it alone.
    out.m_Velocity = float3(5, 5, 5);
    const float v[1] = {0};
    ComputeClipMotion(c, Input(0.1f, 0.5f), v, v, out, false);
    EXPECT_EQ(out.m_Velocity.x, 0.0f);
    EXPECT_EQ(out.m_DeltaTime, 0.0f);
    EXPECT_EQ(out.m_MotionX.q.w, 1.0f);
    EXPECT_EQ(out.m_PivotFactor, 0.0f);
}

TEST(ClipMotion, DeltaBetweenSamplesAndAcrossTheLoopMatchesGlm)
{
    const G start = Axis({0, 0, 0}, {0, 1, 0}, 0.0f);
    const G stop = Axis({2, 0, 1}, {0, 1, 0}, 0.8f);
    MotionClip clip(0, start, stop);
    MotionOutput out;
    const G p = Axis({1.8f, 0.1f, 0.9f}, {0, 1, 0.1f}, 0.7f);
    const std::vector<float> vp = Values(p);
    // Equal times make a step of zero length, and the velocities must come out as 0 rather than as
    // a division by zero.
    ComputeClipMotion(clip.c, Input(0.4f, 0.4f), vp.data(), vp.data(), out, false);
    EXPECT_EQ(out.m_DeltaTime, 0.0f);
    EXPECT_EQ(out.m_Velocity.x, 0.0f);
    EXPECT_EQ(out.m_AngularVelocity.y, 0.0f);

    // Non-looping: the plain relative motion.
    const G c = Axis({1.0f, 0.0f, 0.4f}, {0.2f, 1, 0}, 0.3f);
    const std::vector<float> vc = Values(c);
    ComputeClipMotion(clip.c, Input(0.9f, 0.95f), vp.data(), vc.data(), out, false);
    EXPECT_NEAR(out.m_DeltaTime, 0.1f, 1e-6f);
    G expect = Inverse(p) * c;
    // The step is rebuilt from the output record alone, so this checks that the record carries the
    // whole motion and not just its parts.
    xform d = MotionDeltaX(out);
    EXPECT_NEAR(d.t.x, expect.t.x, 1e-4f);
    EXPECT_NEAR(d.t.z, expect.t.z, 1e-4f);
    ExpectSameRotation(d.q, expect.q, 2e-4f);

    // Looping 0.9 -> 1.1: to the stop pose, then from the start pose on.
    clip.c.m_LoopTime = true;
    ComputeClipMotion(clip.c, Input(0.9f, 1.1f), vp.data(), vc.data(), out, false);
    // The normalised step of 0.2 across the loop point is 0.4 s of a 2 second clip; it must not
    // turn into a backward step.
    EXPECT_NEAR(out.m_DeltaTime, 0.4f, 1e-5f);
    expect = Inverse(p) * stop * Inverse(start) * c;
    d = MotionDeltaX(out);
    EXPECT_NEAR(d.t.x, expect.t.x, 1e-4f);
    EXPECT_NEAR(d.t.y, expect.t.y, 1e-4f);
    EXPECT_NEAR(d.t.z, expect.t.z, 1e-4f);
    ExpectSameRotation(d.q, expect.q, 2e-4f);
    // m_MotionX holds the current sample's pose itself, not the change since the previous one.
    EXPECT_NEAR(out.m_MotionX.t.x, c.t.x, 1e-6f);

    // Negative speed: the time runs back and the step length uses |speed|.
    clip.c.m_LoopTime = false;
    ComputeClipMotion(clip.c, Input(0.5f, 0.3f, -2.0f), vp.data(), vc.data(), out, false);
    // The normalised step is -0.2, or -0.4 s of clip, and a speed of 2 halves it to -0.2 s.
    // Dividing by the signed speed would make it positive.
    EXPECT_NEAR(out.m_DeltaTime, (0.3f - 0.5f) * 2.0f / 2.0f, 1e-6f);
}

TEST(ClipMotion, RootDerivedMotionHonoursTheLoopBlendOptions)
{
    const G start = Axis({0, 0, 0}, {0, 1, 0}, 0.1f);
    const G stop = Axis({0.5f, 0, 3}, {0, 1, 0}, 0.6f);
    MotionClip clip(7, start, stop);
    // Both root rotations are tilted away from the y axis, so any pitch or roll passed on to the
    // motion would show in the x and z checks below.
    const G p = Axis({0.2f, 0.95f, 1.0f}, {0.3f, 1, 0.2f}, 0.4f);
    const G c = Axis({0.3f, 1.0f, 1.5f}, {0.1f, 1, -0.3f}, 0.9f);
    const std::vector<float> vp = Values(p), vc = Values(c);
    MotionOutput out;
    ComputeClipMotion(clip.c, Input(0.2f, 0.3f), vp.data(), vc.data(), out, false);
    EXPECT_EQ(out.m_PivotFactor, 1.0f);
    // Only the heading turns: the delta rotation is about y.
    xform d = MotionDeltaX(out);
    EXPECT_NEAR(d.q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(d.q.z, 0.0f, 1e-6f);
    EXPECT_GT(std::fabs(d.q.y), 0.01f);

    clip.c.m_LoopBlendOrientation = true;
    clip.c.m_LoopBlendPositionXZ = true;
    ComputeClipMotion(clip.c, Input(0.2f, 0.3f), vp.data(), vc.data(), out, false);
    d = MotionDeltaX(out);
    // With orientation and horizontal position both baked in, the delta has no turn and no x or z
    // movement, and the pivot factor drops from 1 to 0.
    EXPECT_EQ(out.m_PivotFactor, 0.0f);
    EXPECT_EQ(d.q.y, 0.0f);
    EXPECT_EQ(d.q.w, 1.0f);
    EXPECT_EQ(d.t.x, 0.0f);
    EXPECT_EQ(d.t.z, 0.0f);
    // Vertical movement has an option of its own, so the rise from 0.95 to 1.0 remains in the
    // delta.
    EXPECT_NE(d.t.y, 0.0f);
}

TEST(ClipMotion, HalfTurnDeltaStaysFinite)
{
    MotionClip clip(0, Axis({0, 0, 0}, {0, 1, 0}, 0), Axis({1, 0, 0}, {0, 1, 0}, 0));
    const std::vector<float> vp = Values(Axis({0, 0, 0}, {1, 0, 0}, 0.0f));
    // A half turn leaves the quaternion's w near zero, where forming an angle from xyz over w
    // would grow without bound.
    const std::vector<float> vc = Values(Axis({0, 0, 1}, {1, 0, 0}, 3.14159265f));
    MotionOutput out;
    ComputeClipMotion(clip.c, Input(0.1f, 0.2f), vp.data(), vc.data(), out, true);
    EXPECT_TRUE(std::isfinite(out.m_AngularVelocity.x));
    // Velocity times duration must give back the half turn: the step is 0.2 s, so about 15.7 rad/s
    // are expected.
    EXPECT_NEAR(out.m_AngularVelocity.x * out.m_DeltaTime, 3.14159265f, 1e-3f);
    EXPECT_TRUE(std::isfinite(out.m_LeftFootSpeedQ));
}

TEST(ClipMusclePose, SlotsDefaultsLoopBlendAndMirroring)
{
    ClipMuscleConstant c;
    HumanPose pose;
    // The goal scale and look-at weight are set to marked values first, so the checks can tell
    // fields left alone from fields rewritten with defaults.
    pose.m_GoalArray[2].m_X.s = float3(2, 2, 2);
    pose.m_LookAtWeight = float4(1, 1, 1, 1);
    const float none[1] = {0};
    HumanPoseFromValues(c, none, pose);
    EXPECT_EQ(pose.m_RootX.q.w, 1.0f);
    EXPECT_EQ(pose.m_RootX.t.x, 0.0f);
    EXPECT_EQ(pose.m_GoalArray[2].m_X.s.x, 2.0f); // goal scale not written
    EXPECT_EQ(pose.m_LookAtWeight.x, 1.0f);

    // Muscle 1 (a left-right muscle) from curve 0, muscle 0 from curve 1.
    c.m_IndexArray[43] = 0;
    // Muscle slots begin at 42, so slot 43 is muscle 1. Crossing the two curves shows that values
    // are found through the slot table and not by position.
    c.m_IndexArray[42] = 1;
    c.m_IndexArray[134] = 2; // TDoF 0 x
    const float values[3] = {0.5f, 0.2f, 0.1f};
    // Muscle 0 gets a loop correction of 1 that is added in proportion to n: 0.2 + 0.25 = 0.45
    // forward and 0.2 + 0.75 = 0.95 in reverse. Muscle 1 has no correction and stays at 0.5.
    c.m_DeltaPose.m_DoFArray[0] = 1.0f;
    MotionOutput motion;
    motion.m_RootInMotionX.t = float3(0, 1, 0);
    struct Case
    {
        bool loopTime, loopBlend, clipMirror, inputMirror;
        float speed, muscle0, muscle1;
    };
    const Case cases[] = {
        {false, false, false, false, 1, 0.2f, 0.5f},
        {false, true, false, false, 1, 0.2f, 0.5f},    // loop blend needs loop time
        {true, true, false, false, 1, 0.45f, 0.5f},    // n = 0.25
        {true, true, false, false, -1, 0.95f, 0.5f},   // n = 1 - 0.25
        {false, false, true, true, 1, 0.2f, 0.5f},     // both mirror: none
        {false, false, true, false, 1, 0.2f, -0.5f},   // mirrored
    };
    for (const Case& k : cases)
    {
        c.m_LoopTime = k.loopTime;
        c.m_LoopBlend = k.loopBlend;
        c.m_Mirror = k.clipMirror;
        ClipMuscleInput in = Input(0.0f, 0.25f, k.speed);
        // The clip's flag and the input's flag cancel each other when both are set. With one set,
        // the left-right muscle 1 changes sign and muscle 0 stays the same.
        in.m_Mirror = k.inputMirror;
        HumanPose p;
        HumanPoseFromClip(c, in, values, motion, p);
        EXPECT_NEAR(p.m_DoFArray[0], k.muscle0, 1e-6f);
        EXPECT_EQ(p.m_DoFArray[1], k.muscle1);
        // The root height of 1 comes from the motion record, as no root curve is bound in this
        // clip.
        EXPECT_EQ(p.m_RootX.t.y, 1.0f);
        EXPECT_EQ(p.m_GoalArray[1].m_X.t.y, 1.0f); // goals in motion space
    }

    // The reference pose comes from the start values when none are stored.
    std::vector<ValueDelta> deltas{{0.5f, 0.0f}, {0.25f, 0.0f}, {0.0f, 0.0f}};
    c.m_ValueArrayDeltaCount = 3;
    c.m_ValueArrayDelta.Set(deltas.data());
    HumanPose ref;
    HumanPoseFromClipReference(c, ref);
    // Muscle 1 reads curve 0 and muscle 0 reads curve 1, so the start values 0.5 and 0.25 appear
    // in swapped places.
    EXPECT_EQ(ref.m_DoFArray[1], 0.5f);
    EXPECT_EQ(ref.m_DoFArray[0], 0.25f);
    float stored[3] = {0.7f, 0.1f, 0.0f};
    c.m_ValueArrayReferencePoseCount = 3;
    c.m_ValueArrayReferencePose.Set(stored);
    HumanPoseFromClipReference(c, ref);
    // Once a reference pose is stored it takes precedence, so muscle 1 reads 0.7 instead of the
    // start value 0.5.
    EXPECT_EQ(ref.m_DoFArray[1], 0.7f);
}
