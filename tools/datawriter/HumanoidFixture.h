/*
 * Builds a complete rig in one constructor and takes it apart in one destructor. The constructor
 * first collects the human nodes in parallel vectors, parents before children, then copies them
 * into a skeleton and reference pose, lays the Human block over those, derives the avatar skeleton
 * from the same vectors, and last creates the avatar constant and the blocks made from it. The
 * blocks are allocated from the fixture's own counting heap, which must therefore outlive them.
 * Bones are looked up by number through a table that holds -1 for the ones left out.
 */
#pragma once

// A humanoid rig for the sample data and the evaluation suites: a human
// skeleton (root node, then the 24 bones, optional ones left out on request, and five fingers of
// three phalanges on each hand) in a slightly bent reference pose, every
// bone with axes (pre/post rotations, signs, limits, lengths, the three
// limited types), the Human block over it, and an avatar skeleton holding
// the same nodes under two extra ancestors plus a prop node, with the
// avatar constant and evaluation blocks built from them.

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/AnimationData/AvatarBlocks.h"
#include "Runtime/AnimationData/Human.h"
#include "Runtime/AnimationData/Maths.h"
#include "Runtime/AnimationData/Skeleton.h"
#include "tools/datawriter/CountingAllocator.h"

namespace datawriter
{
using namespace zuzuvoz;

struct HumanoidOptions
{
    bool chest = true;
    bool neck = true;
    bool leftShoulder = true;
    bool rightShoulder = true;
    // The two hand switches only set flags on the Human block. The finger nodes and both Hand
    // blocks are built either way, so node indices don't depend on them.
    bool leftHand = true;  // fingers
    bool rightHand = true; // fingers
    int eyes = 2;          // 0, 1 (left only) or 2
    float proportions = 1; // length of every bone
    float scale = 1;       // "m_Scale"
    bool tdof = false;
    bool avatarLacksLeftToes = false; // a human node missing from the avatar
};

// Gives a quaternion as x, y, z, w. The axis may have any length but zero, since it is divided by
// its length: axis (0, 0, 2) with angle pi gives l = 2, s = 0.5 and the result (0, 0, 1, 0).
inline float4 AxisAngle(float x, float y, float z, float angle)
{
    const float l = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(angle * 0.5f) / l;
    return float4(x * s, y * s, z * s, std::cos(angle * 0.5f));
}

struct Humanoid
{
    // Building the fixture already raises the allocation count, so a check that an operation
    // allocates nothing has to compare with the count taken after construction.
    CountingAllocator heap;
    Skeleton* skeleton = nullptr;
    SkeletonPose* reference = nullptr;
    Human* human = nullptr;
    Skeleton* avatarSkeleton = nullptr;
    SkeletonPose* avatarPose = nullptr;
    AvatarConstant* avatar = nullptr;
    AvatarInput* input = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarOutput* output = nullptr;
    AvatarWorkspace* workspace = nullptr;
    // Human node index by bone number, -1 for a bone left out.
    int32_t boneNode[human::kBoneCount];
    // The three vectors run in parallel, one entry for each human node. Fingers and the root have
    // -1 in boneOfNode.
    std::vector<int32_t> parents;
    std::vector<xform> locals;
    std::vector<int32_t> boneOfNode;

    explicit Humanoid(const HumanoidOptions& o = HumanoidOptions())
    {
        using namespace human;
        for (int32_t& n : boneNode)
            n = -1;
        const float k = o.proportions;
        // Appends one node and returns its index, which is the vector size before the push. A
        // parent must be added before its children; the first-child search and the avatar's parent
        // lookup below both rely on that order.
        auto add = [&](int32_t bone, int32_t parent, float x, float y, float z) {
            const int32_t node = int32_t(parents.size());
            parents.push_back(parent);
            xform l;
            l.t = float3(x * k, y * k, z * k);
            locals.push_back(l);
            boneOfNode.push_back(bone);
            if (bone >= 0)
                boneNode[bone] = node;
            return node;
        };
        // The root has to come first, because the hips name their parent by the literal index 0.
        add(-1, -1, 0, 0, 0); // root
        const int32_t hips = add(kHips, 0, 0, 1.0f, 0);
        for (int side = 0; side < 2; ++side)
        {
            const float sx = side == 0 ? -1.0f : 1.0f;
            // Side 0 is the left and lies at negative x. The small z offsets bend the knee
            // forward, so thigh and shin are not in one straight line.
            const int32_t ul = add(side == 0 ? kLeftUpperLeg : kRightUpperLeg, hips, 0.1f * sx, -0.05f, 0);
            const int32_t ll = add(side == 0 ? kLeftLowerLeg : kRightLowerLeg, ul, 0, -0.42f, 0.03f);
            const int32_t ft = add(side == 0 ? kLeftFoot : kRightFoot, ll, 0, -0.42f, -0.03f);
            add(side == 0 ? kLeftToes : kRightToes, ft, 0, -0.05f, 0.12f);
        }
        const int32_t spine = add(kSpine, hips, 0, 0.1f, 0);
        // Without a chest the variable stands for the spine, so neck and shoulders hang from the
        // spine. Its 0.15 is not made up for, and everything above sits that much lower.
        const int32_t chest = o.chest ? add(kChest, spine, 0, 0.15f, 0.01f) : spine;
        const int32_t neck = o.neck ? add(kNeck, chest, 0, 0.22f, 0) : chest;
        // The head takes over the missing neck's offset, 0.22 + 0.1 = 0.32, and so keeps its
        // height.
        const int32_t head = add(kHead, neck, 0, o.neck ? 0.1f : 0.32f, 0.01f);
        if (o.eyes >= 1)
            add(kLeftEye, head, -0.03f, 0.06f, 0.08f);
        if (o.eyes >= 2)
            add(kRightEye, head, 0.03f, 0.06f, 0.08f);
        add(kJaw, head, 0, 0.01f, 0.05f);
        int32_t handNode[2] = {-1, -1};
        for (int side = 0; side < 2; ++side)
        {
            const float sx = side == 0 ? -1.0f : 1.0f;
            const bool shoulder = side == 0 ? o.leftShoulder : o.rightShoulder;
            const int32_t sh = shoulder ? add(side == 0 ? kLeftShoulder : kRightShoulder, chest, 0.05f * sx, 0.17f, 0)
                                        : chest;
            // Without a shoulder the arm starts from the chest at 0.05 + 0.12 = 0.17 sideways and
            // 0.17 up, the same place as with one.
            const int32_t ua = add(side == 0 ? kLeftUpperArm : kRightUpperArm, sh, (shoulder ? 0.12f : 0.17f) * sx,
                                   shoulder ? 0.0f : 0.17f, 0);
            const int32_t la = add(side == 0 ? kLeftLowerArm : kRightLowerArm, ua, 0.28f * sx, 0, -0.03f);
            handNode[side] = add(side == 0 ? kLeftHand : kRightHand, la, 0.25f * sx, 0, 0.03f);
        }
        // The fingers come after all the bones, so they never shift a bone's index. With default
        // options there are 1 root, 24 bones and 30 phalanges, 55 nodes in all.
        int32_t fingers[2][15];
        for (int side = 0; side < 2; ++side)
            for (int f = 0; f < 5; ++f)
            {
                int32_t parent = handNode[side];
                for (int p = 0; p < 3; ++p)
                {
                    const float sx = side == 0 ? -1.0f : 1.0f;
                    // Each phalanx becomes the parent of the next. The z step repeats on all
                    // three, so the fingers fan out: finger 0 ends at 3 * -0.04 = -0.12 and finger
                    // 4 at 0.12 from the hand, before proportions.
                    parent = add(-1, parent, (p == 0 ? 0.08f : 0.03f) * sx, 0, 0.02f * (f - 2));
                    fingers[side][f * 3 + p] = parent;
                }
            }

        const uint32_t n = uint32_t(parents.size());
        // One axes entry for each node, so node i can use axes i. The root's entry is filled too
        // but stays unreferenced, as its m_AxesId is -1.
        skeleton = CreateSkeleton(n, n, heap);
        reference = CreateSkeletonPose(skeleton, heap);
        for (uint32_t i = 0; i < n; ++i)
        {
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = 1000 + i;
            reference->m_X[i] = locals[i];
            Axes& a = skeleton->m_AxesArray[i];
            // Varied frames, signs, limits and types; the root has none.
            const float f = float(i);
            a.m_PreQ = AxisAngle(1, 0.3f * std::sin(f), 0.2f, 0.1f + 0.05f * f);
            // The twist axis (x after the post rotation) runs along the bone
            // to its first child, as on a real rig.
            a.m_PostQ = AxisAngle(0.2f, 1, 0.4f * std::cos(f), 0.15f + 0.03f * f);
            for (uint32_t c = i + 1; c < n; ++c)
                if (parents[c] == int32_t(i))
                {
                    // The first child by index decides the direction. The extra turn is about x
                    // itself and is applied first, so it varies the frame without moving x off the
                    // bone. Nodes without children keep the free rotation set above.
                    a.m_PostQ = animmath::QuatMul(animmath::ShortestArc(float3(1, 0, 0), locals[c].t),
                                                  AxisAngle(1, 0, 0, 0.2f + 0.02f * f));
                    break;
                }
            // Node 3 gets signs (-1, -1, 1), node 4 gets (1, 1, 1).
            a.m_Sgn = float3(i % 2 ? -1.0f : 1.0f, i % 3 ? 1.0f : -1.0f, 1, 1);
            // Each minimum is negative and each maximum positive, so the zero angle stays inside
            // the limits for every node.
            a.m_Limit.m_Min = float3(-0.7f - 0.01f * f, -0.6f, -0.9f, 0);
            a.m_Limit.m_Max = float3(0.8f, 0.5f + 0.01f * f, 1.1f, 0);
            a.m_Length = 0.1f * k;
            a.m_Type = i % 3;
            skeleton->m_Node[i].m_AxesId = i == 0 ? -1 : int32_t(i);
        }
        human = CreateHuman(skeleton, reference, 0, 0, heap);
        for (int b = 0; b < kBoneCount; ++b)
            human->m_HumanBoneIndex[b] = boneNode[b];
        human->m_Scale = o.scale;
        human->m_HasTDoF = o.tdof;
        human->m_HasLeftHand = o.leftHand;
        human->m_HasRightHand = o.rightHand;
        Hand* hands[2] = {CreateHand(heap), CreateHand(heap)};
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < 15; ++i)
                hands[side]->m_HandBoneIndex[i] = fingers[side][i];
        human->m_LeftHand.Set(hands[0]);
        human->m_RightHand.Set(hands[1]);

        // The avatar: two ancestors, the human nodes (ids kept), a prop.
        std::vector<int32_t> avatarNodes;
        for (uint32_t i = 0; i < n; ++i)
            if (!(o.avatarLacksLeftToes && boneOfNode[i] == kLeftToes))
                avatarNodes.push_back(int32_t(i));
        const uint32_t m = uint32_t(avatarNodes.size()) + 3;
        avatarSkeleton = CreateSkeleton(m, 0, heap);
        avatarPose = CreateSkeletonPose(avatarSkeleton, heap);
        avatarSkeleton->m_Node[0].m_ParentId = -1;
        avatarSkeleton->m_ID[0] = 1;
        avatarSkeleton->m_Node[1].m_ParentId = 0;
        avatarSkeleton->m_ID[1] = 2;
        avatarPose->m_X[1].t = float3(0, 0.02f, 0);
        // Human node index to avatar node index, -1 for a node left out.
        std::vector<int32_t> avatarOf(n, -1);
        for (size_t j = 0; j < avatarNodes.size(); ++j)
        {
            const int32_t i = avatarNodes[j];
            // Avatar nodes 0 and 1 are the added ancestors, so the hips, human node 1, become
            // avatar node 3.
            const uint32_t a = uint32_t(j) + 2;
            avatarOf[i] = int32_t(a);
            const int32_t p = parents[i];
            // Parents come earlier in the list, so their avatar index is already known. The human
            // root has no parent and hangs from ancestor 1.
            int32_t ap = p >= 0 ? avatarOf[p] : 1;
            // A node whose parent is left out hangs from that parent's parent.
            for (int32_t q = p; ap < 0 && q >= 0; q = parents[q])
                ap = q >= 0 && parents[q] >= 0 ? avatarOf[parents[q]] : 1;
            avatarSkeleton->m_Node[a].m_ParentId = ap;
            avatarSkeleton->m_ID[a] = 1000 + i;
            avatarPose->m_X[a] = locals[i];
        }
        avatarSkeleton->m_Node[m - 1].m_ParentId = 1;
        avatarSkeleton->m_ID[m - 1] = 7;
        avatarPose->m_X[m - 1].t = float3(0.5f, 0, 0);

        // Skeleton, pose and Human must be filled in by now, and the evaluation blocks below are
        // created from this constant.
        avatar = CreateRuntimeAvatarConstant(avatarSkeleton, avatarPose, avatarPose, human, nullptr, -1, xform(), heap);
        input = CreateAvatarInput(avatar, heap);
        input->m_FeetPass = false;
        memory = CreateAvatarMemory(avatar, heap);
        output = CreateAvatarOutput(avatar, heap);
        workspace = CreateAvatarWorkspace(avatar, false, heap);
        // The motion block is allocated here separately, so the destructor also frees it
        // separately.
        workspace->m_Motion = NewBlock<MotionOutput>(heap);
    }
    // Releases in the reverse order of creation, with the extra poses before the skeleton they
    // were made from.
    ~Humanoid()
    {
        for (SkeletonPose* p : extraPoses)
            DestroySkeletonPose(p, heap);
        heap.Deallocate(workspace->m_Motion);
        // Cleared so that destroying the workspace doesn't meet a pointer that is already freed.
        workspace->m_Motion = nullptr;
        DestroyAvatarWorkspace(workspace, heap);
        DestroyAvatarOutput(output, heap);
        DestroyAvatarMemory(memory, heap);
        DestroyAvatarInput(input, heap);
        DestroyRuntimeAvatarConstant(avatar, heap);
        DestroySkeletonPose(avatarPose, heap);
        DestroySkeleton(avatarSkeleton, heap);
        DestroyHuman(human, heap);
        DestroySkeletonPose(reference, heap);
        DestroySkeleton(skeleton, heap);
    }
    // A copy would hold the same raw pointers and free them a second time.
    Humanoid(const Humanoid&) = delete;
    Humanoid& operator=(const Humanoid&) = delete;

    // The bone must be below kBoneCount. The result is -1 for a bone left out, so check it before
    // using it as an index.
    int32_t Node(int32_t bone) const { return boneNode[bone]; }
    std::vector<SkeletonPose*> extraPoses;
    // A pose of the human skeleton, freed with the fixture.
    SkeletonPose* NewPose()
    {
        extraPoses.push_back(CreateSkeletonPose(skeleton, heap));
        return extraPoses.back();
    }
};
} // namespace datawriter
