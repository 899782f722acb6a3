// The humanoid avatar body evaluation (retargeting 24 bones and 30 finger
// phalanges, the feet and hands IK, twist and the body pose) against a plain
// glm loop doing the same limited conversions, global pose, two-bone solves,
// twists and copies (see the baseline); accumulating 4
// human poses against a plain float loop over the same values.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "Runtime/AnimationData/AvatarBody.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "tools/datawriter/HumanoidFixture.h"

using namespace zuzuvoz;

namespace
{
HumanPose BenchPose(float phase)
{
    HumanPose p;
    for (int i = 0; i < 52; ++i)
        p.m_DoFArray[i] = 0.3f * std::sin(1.3f * i + phase);
    for (int i = 0; i < 20; ++i)
        p.m_LeftHandPose.m_DoFArray[i] = p.m_RightHandPose.m_DoFArray[i] = 0.2f * std::cos(float(i) + phase);
    p.m_RootX.t = float3(0, 0.95f, 0);
    p.m_RootX.q = datawriter::AxisAngle(0, 1, 0, phase);
    for (int g = 0; g < 4; ++g)
    {
        p.m_GoalArray[g].m_X.t = float3(g % 2 ? 0.15f : -0.15f, g < 2 ? 0.1f : 1.0f, 0.1f);
        p.m_GoalArray[g].m_WeightT = 1;
    }
    return p;
}

void BM_AvatarBodyEvaluation(benchmark::State& state)
{
    datawriter::Humanoid h;
    h.output->m_IKPass = true;
    const HumanPose pose = BenchPose(0.3f);
    for (auto _ : state)
    {
        *h.workspace->m_RetargetPose = pose;
        RetargetAvatarPose(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, true);
        for (int g = 0; g < 4; ++g)
            h.workspace->m_RetargetPose->m_GoalArray[g].m_WeightT = 1;
        EvaluateAvatarIK(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output, false);
        WriteAvatarSkeleton(*h.avatar, *h.input, *h.workspace, *h.memory, *h.output);
        benchmark::DoNotOptimize(h.workspace->m_BodySkeletonPose->m_X[5]);
    }
}
BENCHMARK(BM_AvatarBodyEvaluation);

// The baseline: the same work written directly in glm over plain arrays:
// the 24 body bones' and 30 finger phalanges' muscle-to-rotation conversions,
// the global pose of the whole skeleton, the 4 two-bone solves, the 8 twist
// distributions and the copy of every bone into the avatar's pose. Each
// conversion does the engine's per-axis work too: the muscle scaled by the
// bone's limit on its side, the angle wrapped to [-pi, pi] and its half
// clamped short of a quarter turn, the half-angle tangent signed by the
// axis, and the twist-first quaternion of the three tangents. What it
// leaves out is the missing-bone rules and the pose bookkeeping around the
// steps.
void BM_AvatarBodyGlmBaseline(benchmark::State& state)
{
    struct Bone
    {
        glm::quat pre, post;
        glm::vec3 m;
        int parent;
        glm::vec3 t;
        glm::vec3 lo = glm::vec3(-1.4f, -0.9f, -0.7f), hi = glm::vec3(1.2f, 0.8f, 0.6f);
        glm::vec3 sign = glm::vec3(1.0f, -1.0f, 1.0f);
    };
    const float pi = 3.14159265f;
    auto limited = [](float m, float lo, float hi)
    { return m < 0.0f ? (lo < 0.0f ? m * -lo : 0.0f) : (hi > 0.0f ? m * hi : 0.0f); };
    auto halfTan = [pi](float a)
    {
        float y = std::fabs(a) + pi;
        y = std::copysign(y - std::trunc(y / (2.0f * pi)) * (2.0f * pi) - pi, a);
        return std::tan(glm::clamp(y * 0.5f, -1.5707954f, 1.5707954f));
    };
    constexpr int kBody = 24, kFingers = 30, kBones = kBody + kFingers;
    std::vector<Bone> bones(kBones);
    for (int i = 0; i < kBones; ++i)
        bones[i] = {glm::angleAxis(0.1f * i, glm::normalize(glm::vec3(1, 0.3f, 0.2f))),
                    glm::angleAxis(0.05f * i, glm::normalize(glm::vec3(0.2f, 1, 0.4f))),
                    glm::vec3(0.3f * std::sin(1.3f * i), 0.2f, -0.1f),
                    // The body as a tree of short chains, the fingers in threes on the hands.
                    i == 0 ? -1 : i < kBody ? (i % 4 == 1 ? 0 : i - 1) : ((i - kBody) % 3 == 0 ? 17 + (i - kBody) / 15 : i - 1),
                    glm::vec3(0.02f * i, 0.1f, 0.01f)};
    std::vector<glm::quat> out(kBones), global(kBones), avatar(kBones);
    std::vector<glm::vec3> globalT(kBones), avatarT(kBones);
    const glm::vec3 targets[4] = {{-0.15f, 0.1f, 0.1f}, {0.15f, 0.1f, 0.1f}, {-0.3f, 1.0f, 0.1f}, {0.3f, 1.0f, 0.1f}};
    for (auto _ : state)
    {
        for (int i = 0; i < kBones; ++i)
        {
            const Bone& b = bones[i];
            glm::vec3 t;
            for (int a = 0; a < 3; ++a)
                t[a] = b.sign[a] * halfTan(limited(b.m[a], b.lo[a], b.hi[a]));
            const glm::quat r = glm::normalize(glm::quat(1, t.x, t.y + t.x * t.z, t.z - t.x * t.y));
            out[i] = glm::normalize(bones[i].pre * r * glm::conjugate(bones[i].post));
        }
        for (int i = 0; i < kBones; ++i)
        {
            const int p = bones[i].parent;
            global[i] = p < 0 ? out[i] : global[p] * out[i];
            globalT[i] = p < 0 ? bones[i].t : globalT[p] + global[p] * bones[i].t;
        }
        for (int g = 0; g < 4; ++g)
        {
            glm::vec3 T(0, 1, 0), M = T + out[g] * glm::vec3(0, -0.42f, 0.03f);
            glm::vec3 E = M + out[g + 4] * glm::vec3(0, -0.42f, -0.03f);
            const float a = glm::length(M - T), b = glm::length(E - M);
            const float cur = std::acos(glm::clamp((a * a + b * b - glm::dot(E - T, E - T)) / (2 * a * b), -1.f, 1.f));
            const glm::vec3 d = targets[g] - T;
            const float want = std::acos(glm::clamp((a * a + b * b - glm::dot(d, d)) / (2 * a * b), -1.f, 1.f));
            const glm::vec3 n = glm::normalize(glm::cross(M - T, E - M));
            const glm::quat bend = glm::angleAxis(cur - want, n);
            E = M + bend * (E - M);
            const glm::vec3 u = glm::normalize(E - T), v = glm::normalize(d);
            const glm::quat aim = glm::normalize(glm::quat(1 + glm::dot(u, v), glm::cross(u, v)));
            out[g] = glm::normalize(aim * out[g]);
            out[g + 4] = glm::normalize(bend * out[g + 4]);
        }
        for (int i = 0; i < 8; ++i)
        {
            // Part of the child's twist about its bone axis moves to the parent.
            glm::quat& child = out[8 + 2 * i];
            glm::quat& parent = out[8 + 2 * i + 1];
            const float twist = 2.0f * std::atan2(child.x, child.w);
            const glm::quat share = glm::angleAxis(0.5f * twist, glm::vec3(1, 0, 0));
            parent = glm::normalize(parent * share);
            child = glm::normalize(glm::conjugate(share) * child);
        }
        for (int i = 0; i < kBones; ++i)
        {
            avatar[i] = out[i];
            avatarT[i] = bones[i].t;
        }
        benchmark::DoNotOptimize(avatar.data());
        benchmark::DoNotOptimize(avatarT.data());
        benchmark::DoNotOptimize(globalT.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_AvatarBodyGlmBaseline);

void BM_AccumulateFourHumanPoses(benchmark::State& state)
{
    const HumanPose in[4] = {BenchPose(0.1f), BenchPose(0.7f), BenchPose(1.3f), BenchPose(2.1f)};
    const float w[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    HumanPose acc;
    for (auto _ : state)
    {
        ZeroHumanPose(acc);
        for (int i = 0; i < 4; ++i)
            AccumulateHumanPose(acc, in[i], w[i]);
        NormalizeAccumulatedHumanPose(acc, 1.0f);
        benchmark::DoNotOptimize(acc);
    }
}
BENCHMARK(BM_AccumulateFourHumanPoses);

// The baseline: the same 5 transforms (t, q) and 52 + 40 + 21 values as
// plain float arrays, with the same sign test and normalisation.
void BM_AccumulateFourPlainLoop(benchmark::State& state)
{
    constexpr int kValues = 52 + 40 + 21;
    float values[4][kValues], q[4][5][4], t[4][5][3];
    for (int i = 0; i < 4; ++i)
    {
        for (int k = 0; k < kValues; ++k)
            values[i][k] = std::sin(float(i * kValues + k));
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c)
            {
                q[i][x][c] = 0.5f;
                if (c < 3)
                    t[i][x][c] = float(c);
            }
    }
    const float w[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    float av[kValues], aq[5][4], at[5][3];
    for (auto _ : state)
    {
        for (int k = 0; k < kValues; ++k)
            av[k] = 0;
        for (int x = 0; x < 5; ++x)
            for (int c = 0; c < 4; ++c)
            {
                aq[x][c] = 0;
                if (c < 3)
                    at[x][c] = 0;
            }
        for (int i = 0; i < 4; ++i)
        {
            for (int k = 0; k < kValues; ++k)
                av[k] += w[i] * values[i][k];
            for (int x = 0; x < 5; ++x)
            {
                float dot = 0;
                for (int c = 0; c < 4; ++c)
                    dot += aq[x][c] * q[i][x][c];
                const float s = dot < 0 ? -w[i] : w[i];
                for (int c = 0; c < 4; ++c)
                    aq[x][c] += s * q[i][x][c];
                for (int c = 0; c < 3; ++c)
                    at[x][c] += w[i] * t[i][x][c];
            }
        }
        for (int x = 0; x < 5; ++x)
        {
            const float l = 1.0f / std::sqrt(aq[x][0] * aq[x][0] + aq[x][1] * aq[x][1] + aq[x][2] * aq[x][2] +
                                             aq[x][3] * aq[x][3]);
            for (int c = 0; c < 4; ++c)
                aq[x][c] *= l;
        }
        benchmark::DoNotOptimize(av);
        benchmark::DoNotOptimize(aq);
        benchmark::DoNotOptimize(at);
    }
}
BENCHMARK(BM_AccumulateFourPlainLoop);
} // namespace
