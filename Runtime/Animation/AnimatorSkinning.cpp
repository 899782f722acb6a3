/*
 * Turns an Animator's pose into one matrix per bone. The whole pose is converted to node matrices
 * once, then each bone picks its node by index. Unless raw output is asked for, the result is made
 * relative to the root node and combined with the bone's bind pose.
 */
#include "Runtime/Animation/AnimatorSkinning.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/AnimationData/Maths.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "Runtime/Logging/LogAssert.h"

using namespace zuzuvoz;
using namespace zuzuvoz::animmath;

namespace
{
// Copies columns into column-major storage, so translation lands in elements 12 to 14. The fourth
// component of each column is set to 0, 0, 0, 1 and not read from the source.
Matrix4x4f ToMatrix(const float4x4& m)
{
    Matrix4x4f out;
    for (int c = 0; c < 4; ++c)
    {
        out.m_Data[c * 4 + 0] = m.c[c].x;
        out.m_Data[c * 4 + 1] = m.c[c].y;
        out.m_Data[c * 4 + 2] = m.c[c].z;
        out.m_Data[c * 4 + 3] = c == 3 ? 1.0f : 0.0f;
    }
    return out;
}

Matrix4x4f Multiply(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
        {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.Get(row, k) * b.Get(k, col);
            r.Get(row, col) = s;
        }
    return r;
}

Matrix4x4f Identity()
{
    Matrix4x4f m;
    // Multiples of 5 (0, 5, 10, 15) are the diagonal of a 4x4 matrix.
    for (int i = 0; i < 16; ++i)
        m.m_Data[i] = i % 5 == 0 ? 1.0f : 0.0f;
    return m;
}
} // namespace

void SkinMatricesJob(SkinMatricesJobData* d)
{
    SkeletonPose* release = nullptr;
    Animator* animator =
        d->animator != nullptr && d->animator->Is<Animator>() ? static_cast<Animator*>(d->animator) : nullptr;
    const SkeletonPose* pose = animator != nullptr ? animator->GetSkinningPose(release) : nullptr;
    if (pose == nullptr)
    {
        LogErrorF("no animated pose. thread failure.");
        // The output is filled even without a pose, so no bone is left with undefined contents.
        for (int i = 0; i < d->boneCount; ++i)
            d->out[i] = Identity();
        return;
    }
    memory::ZuzuvozAllocator temp(kMemTempAlloc);
    SkeletonMatrixPose matrices;
    matrices.m_Count = pose->m_Count;
    float4x4* storage = static_cast<float4x4*>(temp.Allocate(sizeof(float4x4) * pose->m_Count, alignof(float4x4)));
    for (uint32_t i = 0; i < pose->m_Count; ++i)
        new (&storage[i]) float4x4();
    matrices.m_X.Set(storage);
    SkeletonPoseToMatrices(*pose, matrices);

    // Relative to the root node: its inverse rotation and position.
    Matrix4x4f toRoot = Identity();
    // The sign is tested before the cast, since a negative index would turn into a huge unsigned
    // one. Without a valid root, toRoot stays identity.
    if (!d->raw && d->rootNode >= 0 && uint32_t(d->rootNode) < pose->m_Count)
    {
        const xform& root = pose->m_X[d->rootNode];
        xform inverse;
        inverse.q = QuatConj(root.q);
        // The inverse of rotate-then-translate moves by the negated position, turned by the
        // inverse rotation. An unrotated root at (2,0,0) gives (-2,0,0), so a node at (5,0,0) ends
        // at (3,0,0). Root scale is not undone.
        inverse.t = QuatRotate(inverse.q, animmath::Scale(root.t, -1.0f));
        inverse.s = float3(1, 1, 1);
        SkeletonPose one;
        one.m_Count = 1;
        one.m_X.Set(&inverse);
        float4x4 m;
        SkeletonMatrixPose single;
        single.m_Count = 1;
        single.m_X.Set(&m);
        SkeletonPoseToMatrices(one, single);
        toRoot = ToMatrix(m);
    }
    for (int i = 0; i < d->boneCount; ++i)
    {
        const int node = d->boneNodes[i];
        if (node < 0 || uint32_t(node) >= pose->m_Count)
        {
            d->out[i] = Identity();
            continue;
        }
        Matrix4x4f m = ToMatrix(storage[node]);
        if (!d->raw)
        {
            // The product is toRoot * node * bind pose, so a vertex meets the bind pose first.
            // Bind poses are indexed by bone, matrices by node.
            m = Multiply(toRoot, m);
            if (d->bindposes != nullptr)
                m = Multiply(m, d->bindposes[i]);
        }
        // Elements 3, 7, 11 and 15 form the bottom row; fixing it to 0, 0, 0, 1 keeps the matrix
        // affine whatever the bind pose held there.
        m.m_Data[3] = m.m_Data[7] = m.m_Data[11] = 0.0f;
        m.m_Data[15] = 1.0f;
        d->out[i] = m;
    }
    temp.Deallocate(storage);
    // Comes last because the pose is read up to this point.
    Animator::ReleaseSkinningPose(release);
}
