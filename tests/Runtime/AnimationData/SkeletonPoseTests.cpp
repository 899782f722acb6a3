// Skeleton pose operations against glm's quaternions and transform
// composition.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#define GLM_FORCE_XYZW_ONLY
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "tools/datawriter/CountingAllocator.h"
#include "Runtime/AnimationData/Maths.h"
#include "Runtime/AnimationData/Skeleton.h"

using namespace zuzuvoz;

namespace
{
using HeapAllocator = CountingAllocator;

// Checks skeleton pose composition by computing the same poses a second time with glm and
// comparing them node by node. RandomSkeleton supplies a hierarchy and a local pose, a test runs
// the conversion under test, and the ExpectNear overloads compare the result with the reference.
// Parents come before their children in the node order, so one ascending pass is enough to build a
// reference. Further tests use small poses set by hand, where the expected numbers can be worked
// out directly. The ToGlm helpers bridge the two libraries; glm's quaternion constructor takes w
// first.
glm::quat ToGlm(const float4& q) { return glm::quat(q.w, q.x, q.y, q.z); }
glm::vec3 ToGlm(const float3& v) { return glm::vec3(v.x, v.y, v.z); }

// Owns a skeleton of n nodes and two poses for it. The constructor fills the local pose only; the
// global one is for the test to compute or set.
struct RandomSkeleton
{
    HeapAllocator heap;
    Skeleton* skeleton;
    SkeletonPose* local;
    SkeletonPose* global;
    explicit RandomSkeleton(uint32_t n, uint32_t seed)
    {
        skeleton = CreateSkeleton(n, 0, heap);
        local = CreateSkeletonPose(skeleton, heap);
        global = CreateSkeletonPose(skeleton, heap);
        std::mt19937 rng(seed);
        // Scales stay between 0.5 and 1.5, away from zero and positive, so a global pose can be
        // divided back into its locals and no mirroring comes into play.
        std::uniform_real_distribution<float> u(-1, 1), sc(0.5f, 1.5f);
        for (uint32_t i = 0; i < n; ++i)
        {
            // A parent is drawn from the nodes before it, so node 1 always hangs on node 0. The
            // root is handled apart, which also avoids a modulo by zero.
            skeleton->m_Node[i].m_ParentId = i == 0 ? -1 : int32_t(rng() % i);
            skeleton->m_ID[i] = 100 + i;
            float4 q(u(rng), u(rng), u(rng), u(rng));
            local->m_X[i] = animmath::MakeXform(float3(u(rng), u(rng), u(rng)), animmath::QuatNormalize(q),
                                                float3(sc(rng), sc(rng), sc(rng)));
        }
    }
    // The poses were created from the skeleton, so they go first. The heap member outlives this
    // body.
    ~RandomSkeleton()
    {
        DestroySkeletonPose(global, heap);
        DestroySkeletonPose(local, heap);
        DestroySkeleton(skeleton, heap);
    }
};

void ExpectNear(const float3& a, const glm::vec3& b, float tol, int node)
{
    EXPECT_NEAR(a.x, b.x, tol) << node;
    EXPECT_NEAR(a.y, b.y, tol) << node;
    EXPECT_NEAR(a.z, b.z, tol) << node;
}
// Compares component by component, so a result of opposite sign fails even though q and -q are the
// same rotation. The code under test has to keep the sign that glm's products give.
void ExpectNear(const float4& a, const glm::quat& b, float tol, int node)
{
    EXPECT_NEAR(a.x, b.x, tol) << node;
    EXPECT_NEAR(a.y, b.y, tol) << node;
    EXPECT_NEAR(a.z, b.z, tol) << node;
    EXPECT_NEAR(a.w, b.w, tol) << node;
}
} // namespace

TEST(SkeletonPose, LocalToGlobalMatchesGlmAndInverts)
{
    RandomSkeleton r(60, 7);
    LocalToGlobalPose(*r.skeleton, *r.local, *r.global);

    // glm reference: translation through the parent's affine matrix,
    // rotations by quaternion products, scales per component.
    std::vector<glm::mat4> m(60);
    std::vector<glm::quat> q(60);
    std::vector<glm::vec3> s(60);
    for (int i = 0; i < 60; ++i)
    {
        const xform& l = r.local->m_X[i];
        const int p = r.skeleton->m_Node[i].m_ParentId;
        if (p == -1)
        {
            q[i] = ToGlm(l.q);
            s[i] = ToGlm(l.s);
            m[i] = glm::translate(glm::mat4(1), ToGlm(l.t)) * glm::mat4_cast(q[i]) * glm::scale(glm::mat4(1), s[i]);
        }
        else
        {
            // The w of 1 lets the parent's translation take part, besides its rotation and scale.
            const glm::vec3 t = glm::vec3(m[p] * glm::vec4(ToGlm(l.t), 1));
            // The parent stands on the left; quaternion products do not commute.
            q[i] = q[p] * ToGlm(l.q);
            s[i] = s[p] * ToGlm(l.s);
            // Rebuilt from its three parts instead of multiplying the parent's matrix by the local
            // one. That product would carry shear from an uneven parent scale, which a transform
            // with three scale factors cannot hold.
            m[i] = glm::translate(glm::mat4(1), t) * glm::mat4_cast(q[i]) * glm::scale(glm::mat4(1), s[i]);
        }
        ExpectNear(r.global->m_X[i].t, glm::vec3(m[i][3]), 1e-5f, i);
        ExpectNear(r.global->m_X[i].q, q[i], 1e-5f, i);
        ExpectNear(r.global->m_X[i].s, s[i], 1e-5f, i);
    }

    SkeletonPose* back = CreateSkeletonPose(r.skeleton, r.heap);
    GlobalToLocalPose(*r.skeleton, *r.global, *back);
    for (int i = 0; i < 60; ++i)
    {
        // Ten times looser than above, since the rounding of both conversions adds up here.
        ExpectNear(back->m_X[i].t, ToGlm(r.local->m_X[i].t), 1e-4f, i);
        ExpectNear(back->m_X[i].q, ToGlm(r.local->m_X[i].q), 1e-4f, i);
        ExpectNear(back->m_X[i].s, ToGlm(r.local->m_X[i].s), 1e-4f, i);
    }

    // Matrices of the locals multiplied as affine matrices, as glm does.
    SkeletonMatrixPose* lm = CreateSkeletonMatrixPose(r.skeleton, r.heap);
    SkeletonMatrixPose* gm = CreateSkeletonMatrixPose(r.skeleton, r.heap);
    SkeletonPoseToMatrices(*r.local, *lm);
    LocalToGlobalMatrices(*r.skeleton, *lm, *gm);
    std::vector<glm::mat4> affine(60);
    for (int i = 0; i < 60; ++i)
    {
        const xform& l = r.local->m_X[i];
        const glm::mat4 lmat = glm::translate(glm::mat4(1), ToGlm(l.t)) * glm::mat4_cast(ToGlm(l.q)) *
                               glm::scale(glm::mat4(1), ToGlm(l.s));
        const int p = r.skeleton->m_Node[i].m_ParentId;
        // Here the full matrices are multiplied and shear is kept, so this reference is separate
        // from the one above.
        affine[i] = p == -1 ? lmat : affine[p] * lmat;
        for (int c = 0; c < 4; ++c)
        {
            // The index c runs over columns, with the translation in column 3. The bottom row is
            // not compared.
            EXPECT_NEAR(gm->m_X[i].c[c].x, affine[i][c].x, 1e-4f) << i;
            EXPECT_NEAR(gm->m_X[i].c[c].y, affine[i][c].y, 1e-4f) << i;
            EXPECT_NEAR(gm->m_X[i].c[c].z, affine[i][c].z, 1e-4f) << i;
        }
    }
    DestroySkeletonMatrixPose(gm, r.heap);
    DestroySkeletonMatrixPose(lm, r.heap);
    DestroySkeletonPose(back, r.heap);
}

TEST(SkeletonPose, TinyParentScaleDividesByOne)
{
    RandomSkeleton r(2, 1);
    r.global->m_X[0] = animmath::MakeXform(float3(1, 2, 3), float4(0, 0, 0, 1), float3(0, 1e-10f, 2));
    r.global->m_X[1] = animmath::MakeXform(float3(3, 4, 5), float4(0, 0, 0, 1), float3(4, 5, 6));
    // The range 1 to 1 converts node 1 alone. The parent's x and y scales, 0 and 1e-10, are
    // replaced by 1, while z divides by 2: the translation is (3-1)/1 = 2, (4-2)/1 = 2, (5-3)/2 =
    // 1 and the scale 4, 5, 6/2 = 3.
    GlobalToLocalChain(*r.skeleton, *r.global, *r.local, 1, 1);
    const xform& l = r.local->m_X[1];
    EXPECT_FLOAT_EQ(l.t.x, 2);
    EXPECT_FLOAT_EQ(l.t.y, 2);
    EXPECT_FLOAT_EQ(l.t.z, 1);
    EXPECT_FLOAT_EQ(l.s.x, 4);
    EXPECT_FLOAT_EQ(l.s.y, 5);
    EXPECT_FLOAT_EQ(l.s.z, 3);
}

TEST(SkeletonPose, ChainsStopWhereTold)
{
    // 0 <- 1 <- 2 <- 3
    HeapAllocator heap;
    Skeleton* sk = CreateSkeleton(4, 0, heap);
    for (int i = 1; i < 4; ++i)
        sk->m_Node[i].m_ParentId = i - 1;
    SkeletonPose* local = CreateSkeletonPose(sk, heap);
    SkeletonPose* global = CreateSkeletonPose(sk, heap);
    for (int i = 0; i < 4; ++i)
        local->m_X[i].t = float3(1, 0, 0);
    // Each local offset is 1 along x, so a global x tells how many nodes were composed and whether
    // the chain started from a stale value or from the root.
    const float sentinel = 99;
    for (int i = 0; i < 4; ++i)
        global->m_X[i].t = float3(sentinel, 0, 0);

    LocalToGlobalChain(*sk, *local, *global, 3, 3); // only node 3, from its parent's stale global
    EXPECT_FLOAT_EQ(global->m_X[3].t.x, sentinel + 1);
    EXPECT_FLOAT_EQ(global->m_X[2].t.x, sentinel);

    // Node 2 starts from the stale 99 of node 1 and gets 100; node 3 then builds on the new node 2
    // and gets 101. Going from child to parent would give a different result for node 3.
    LocalToGlobalChain(*sk, *local, *global, 3, 2); // 2 and 3
    EXPECT_FLOAT_EQ(global->m_X[2].t.x, sentinel + 1);
    EXPECT_FLOAT_EQ(global->m_X[3].t.x, sentinel + 2);
    EXPECT_FLOAT_EQ(global->m_X[1].t.x, sentinel);

    LocalToGlobalChain(*sk, *local, *global, 3, 7); // not an ancestor: to the root
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(global->m_X[i].t.x, float(i + 1));

    DestroySkeletonPose(global, heap);
    DestroySkeletonPose(local, heap);
    DestroySkeleton(sk, heap);
}

TEST(SkeletonPose, NodesMapsAndNegativeScale)
{
    HeapAllocator heap;
    Skeleton* a = CreateSkeleton(3, 2, heap);
    Skeleton* b = CreateSkeleton(4, 0, heap);
    // Entry 1 is read rather than entry 0, to show that the defaults reach past the first element.
    EXPECT_FLOAT_EQ(a->m_AxesArray[1].m_Limit.m_Min.x, 1);
    EXPECT_FLOAT_EQ(a->m_AxesArray[1].m_Limit.m_Max.w, -1);
    EXPECT_EQ(a->m_AxesArray[1].m_Type, 3u);
    uint32_t aIds[] = {5, 6, 7}, bIds[] = {6, 9, 6, 5};
    for (int i = 0; i < 3; ++i)
        a->m_ID[i] = aIds[i];
    for (int i = 0; i < 4; ++i)
        b->m_ID[i] = bIds[i];
    // Id 6 occurs at 0 and 2 in b; the first match wins.
    EXPECT_EQ(FindSkeletonNode(*b, 6), 0);
    EXPECT_EQ(FindSkeletonNode(*b, 7), -1);
    int32_t map[3], reverse[4];
    MapSkeletonIndices(map, *a, *b);
    // The map is indexed by nodes of a and holds nodes of b: id 5 is at 3, id 6 at 0, and id 7
    // does not occur in b.
    EXPECT_EQ(map[0], 3);
    EXPECT_EQ(map[1], 0);
    EXPECT_EQ(map[2], -1);
    // Works from the finished map, so the mapping has to run first. Node 1 of b has id 9, which a
    // lacks, and gets -1.
    BuildReverseIndexArray(reverse, map, *a, *b);
    EXPECT_EQ(reverse[0], 1);
    EXPECT_EQ(reverse[1], -1);
    EXPECT_EQ(reverse[3], 0);

    // Child under a parent of scale (-1, 1, 1): y and z negated first.
    b->m_Node[1].m_ParentId = 0;
    SkeletonPose* pose = CreateSkeletonPose(b, heap);
    pose->m_X[0].s = float3(-1, 1, 1);
    pose->m_X[0].q = animmath::QuatNormalize(float4(0.1f, 0.2f, 0.3f, 0.9f));
    pose->m_X[1].q = float4(0.5f, 0.5f, 0.5f, 0.5f);
    float4 r = NodeGlobalRotation(*b, *pose, 1);
    // With w first, this is the child's rotation with y and z negated. Mirroring along x reverses
    // turns about y and z but leaves those about x alone.
    glm::quat expect = ToGlm(pose->m_X[0].q) * glm::quat(0.5f, 0.5f, -0.5f, -0.5f);
    ExpectNear(r, expect, 1e-6f, 1);

    DestroySkeletonPose(pose, heap);
    DestroySkeleton(b, heap);
    DestroySkeleton(a, heap);
}
