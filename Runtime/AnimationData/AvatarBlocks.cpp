#include "Runtime/AnimationData/AvatarBlocks.h"

#include <new>

#include "Runtime/AnimationData/HumanPose.h"

namespace zuzuvoz
{
namespace
{
template <class T> void Free(T* block, memory::Allocator& allocator)
{
    if (block != nullptr)
        block->~T();
    allocator.Deallocate(block);
}

int32_t* NewIndexArray(uint32_t count, memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    int32_t* a = static_cast<int32_t*>(allocator.Allocate(count * sizeof(int32_t), alignof(int32_t)));
    if (a != nullptr)
        for (uint32_t i = 0; i < count; ++i)
            a[i] = 0;
    return a;
}

uint32_t Nodes(const Skeleton* s) { return s != nullptr ? s->m_Count : 0; }
const Skeleton* HumanSkeleton(const AvatarConstant* c)
{
    return c != nullptr && c->m_Human ? c->m_Human->m_Skeleton.Get() : nullptr;
}
} // namespace

AvatarConstant* CreateRuntimeAvatarConstant(Skeleton* skeleton, SkeletonPose* skeletonPose, SkeletonPose* defaultPose,
                                            Human* human, Skeleton* rootMotionSkeleton, int32_t rootMotionBoneIndex,
                                            const xform& rootMotionX, memory::Allocator& allocator)
{
    AvatarConstant* c = NewBlock<AvatarConstant>(allocator);
    if (c == nullptr)
        return nullptr;
    c->m_AvatarSkeleton.Set(skeleton);
    c->m_AvatarSkeletonPose.Set(skeletonPose);
    c->m_DefaultPose.Set(defaultPose);
    c->m_Human.Set(human);
    c->m_RootMotionSkeleton.Set(rootMotionSkeleton);
    c->m_RootMotionBoneIndex = rootMotionBoneIndex;
    c->m_RootMotionBoneX = rootMotionX;
    const Skeleton* humanSkeleton = human != nullptr ? human->m_Skeleton.Get() : nullptr;
    if (human != nullptr)
    {
        const uint32_t n = Nodes(humanSkeleton), m = Nodes(skeleton);
        int32_t* map = NewIndexArray(n, allocator);
        int32_t* reverse = NewIndexArray(m, allocator);
        if (map != nullptr)
        {
            if (skeleton != nullptr)
                MapSkeletonIndices(map, *humanSkeleton, *skeleton);
            else
                for (uint32_t i = 0; i < n; ++i)
                    map[i] = -1;
        }
        if (reverse != nullptr)
        {
            if (map != nullptr)
                BuildReverseIndexArray(reverse, map, *humanSkeleton, *skeleton);
            else
                for (uint32_t j = 0; j < m; ++j)
                    reverse[j] = -1;
        }
        c->m_HumanSkeletonIndexCount = map != nullptr ? n : 0;
        c->m_HumanSkeletonIndexArray.Set(map);
        c->m_HumanSkeletonReverseIndexCount = reverse != nullptr ? m : 0;
        c->m_HumanSkeletonReverseIndexArray.Set(reverse);
    }
    else if (rootMotionBoneIndex != -1 && rootMotionSkeleton != nullptr)
    {
        const uint32_t n = Nodes(rootMotionSkeleton);
        int32_t* map = NewIndexArray(n, allocator);
        if (map != nullptr)
        {
            if (skeleton != nullptr)
                MapSkeletonIndices(map, *rootMotionSkeleton, *skeleton);
            else
                for (uint32_t i = 0; i < n; ++i)
                    map[i] = -1;
        }
        c->m_RootMotionSkeletonIndexCount = map != nullptr ? n : 0;
        c->m_RootMotionSkeletonIndexArray.Set(map);
    }
    return c;
}

void DestroyRuntimeAvatarConstant(AvatarConstant* c, memory::Allocator& allocator)
{
    if (c == nullptr)
        return;
    allocator.Deallocate(c->m_HumanSkeletonIndexArray.Get());
    allocator.Deallocate(c->m_HumanSkeletonReverseIndexArray.Get());
    allocator.Deallocate(c->m_RootMotionSkeletonIndexArray.Get());
    Free(c, allocator);
}

AvatarInput* CreateAvatarInput(const AvatarConstant*, memory::Allocator& allocator)
{
    return NewBlock<AvatarInput>(allocator);
}
void DestroyAvatarInput(AvatarInput* input, memory::Allocator& allocator) { Free(input, allocator); }

AvatarMemory* CreateAvatarMemory(const AvatarConstant*, memory::Allocator& allocator)
{
    return NewBlock<AvatarMemory>(allocator);
}
void DestroyAvatarMemory(AvatarMemory* memory, memory::Allocator& allocator) { Free(memory, allocator); }

void ClearAvatarFirstEvaluation(AvatarMemory& memory, float deltaTime)
{
    memory.m_FirstEval = memory.m_FirstEval && deltaTime == 0.0f;
}

AvatarOutput* CreateAvatarOutput(const AvatarConstant* constant, memory::Allocator& allocator)
{
    AvatarOutput* output = NewBlock<AvatarOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    const Skeleton* humanSkeleton = HumanSkeleton(constant);
    if (Nodes(humanSkeleton) > 0 && constant->m_AvatarSkeleton)
    {
        output->m_HumanPose1 = CreateSkeletonPose(humanSkeleton, allocator);
        output->m_HumanPose2 = CreateSkeletonPose(humanSkeleton, allocator);
        output->m_HumanPose3 = CreateSkeletonPose(humanSkeleton, allocator);
    }
    return output;
}

void DestroyAvatarOutput(AvatarOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    DestroySkeletonPose(output->m_HumanPose3, allocator);
    DestroySkeletonPose(output->m_HumanPose2, allocator);
    DestroySkeletonPose(output->m_HumanPose1, allocator);
    Free(output, allocator);
}

AvatarWorkspace* CreateAvatarWorkspace(const AvatarConstant* constant, bool humanOnly, memory::Allocator& allocator)
{
    AvatarWorkspace* w = NewBlock<AvatarWorkspace>(allocator);
    if (w == nullptr || constant == nullptr)
        return w;
    const Skeleton* body = constant->m_AvatarSkeleton.Get();
    const bool hasHuman = bool(constant->m_Human);
    if (Nodes(body) > 0 && (!humanOnly || hasHuman))
    {
        w->m_BodySkeletonPose = CreateSkeletonPose(body, allocator);
        if (!humanOnly)
            w->m_BodyMatrices = CreateSkeletonMatrixPose(body, allocator);
    }
    if (hasHuman)
    {
        w->m_HumanPose = NewBlock<HumanPose>(allocator);
        w->m_RetargetPose = NewBlock<HumanPose>(allocator);
    }
    return w;
}

ValueArrayMask* CreateAvatarWorkspaceControllerPart(AvatarWorkspace* w, bool needsMotion,
                                                    const ValueArrayConstant* values, memory::Allocator& allocator)
{
    if (needsMotion)
        w->m_Motion = NewBlock<MotionOutput>(allocator);
    w->m_Values = CreateValueArray(values, allocator);
    w->m_ValueMask = CreateValueArrayMask(values, allocator);
    return w->m_ValueMask;
}

void DestroyAvatarWorkspaceControllerPart(AvatarWorkspace* w, memory::Allocator& allocator)
{
    if (w == nullptr)
        return;
    Free(w->m_Motion, allocator);
    FreeBlock(w->m_Values, allocator);
    DestroyValueArrayMask(w->m_ValueMask, allocator);
    w->m_Motion = nullptr;
    w->m_Values = nullptr;
    w->m_ValueMask = nullptr;
}

void DestroyAvatarWorkspace(AvatarWorkspace* w, memory::Allocator& allocator)
{
    if (w == nullptr)
        return;
    FreeBlock(w->m_Values, allocator);
    DestroyValueArrayMask(w->m_ValueMask, allocator);
    DestroySkeletonPose(w->m_BodySkeletonPose, allocator);
    DestroySkeletonMatrixPose(w->m_BodyMatrices, allocator);
    Free(w->m_Motion, allocator);
    Free(w->m_RetargetPose, allocator);
    Free(w->m_HumanPose, allocator);
    Free(w, allocator);
}

EvaluationOutput* CreateEvaluationOutput(const ValueArrayConstant* values, bool hasMotion, bool isHuman,
                                         bool noSecondPose, memory::Allocator& allocator)
{
    EvaluationOutput* o = NewBlock<EvaluationOutput>(allocator);
    if (o == nullptr)
        return nullptr;
    o->m_Values = CreateValueArray(values, allocator);
    o->m_ValueMask = CreateValueArrayMask(values, allocator);
    if (hasMotion || isHuman)
        o->m_Motion = NewBlock<MotionOutput>(allocator);
    if (isHuman)
    {
        o->m_HumanPose = NewBlock<HumanPose>(allocator);
        if (!noSecondPose)
            o->m_SecondHumanPose = NewBlock<HumanPose>(allocator);
    }
    return o;
}

void DestroyEvaluationOutput(EvaluationOutput* o, memory::Allocator& allocator)
{
    if (o == nullptr)
        return;
    if (o->m_Values != nullptr)
        FreeBlock(o->m_Values, allocator);
    if (o->m_ValueMask != nullptr)
        DestroyValueArrayMask(o->m_ValueMask, allocator);
    Free(o->m_Motion, allocator);
    Free(o->m_HumanPose, allocator);
    Free(o->m_SecondHumanPose, allocator);
    Free(o, allocator);
}

void CopyEvaluationOutput(const EvaluationOutput& s, EvaluationOutput& d, bool hasMotion, bool isHuman,
                          const HumanPoseMask& mask)
{
    if (s.m_Values != nullptr && d.m_Values != nullptr)
        CopyValueArray(*s.m_Values, *d.m_Values);
    if (s.m_ValueMask != nullptr && d.m_ValueMask != nullptr)
        CopyValueArrayMask(*d.m_ValueMask, *s.m_ValueMask);
    if (s.m_Motion != nullptr && d.m_Motion != nullptr)
        CopyMotionOutput(*d.m_Motion, *s.m_Motion, hasMotion, isHuman, mask);
    if (!isHuman)
        return;
    if (s.m_HumanPose != nullptr && d.m_HumanPose != nullptr)
        CopyHumanPoseMasked(*d.m_HumanPose, *s.m_HumanPose, mask);
    if (s.m_SecondHumanPose != nullptr && d.m_SecondHumanPose != nullptr)
        CopyHumanPoseMasked(*d.m_SecondHumanPose, *s.m_SecondHumanPose, mask);
}
} // namespace zuzuvoz
