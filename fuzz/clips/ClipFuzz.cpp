// Reads arbitrary bytes as an AnimationClip: the first byte picks the reader
// (plain, byte-swapped, converting over the current type tree, converting
// over swapped data). A clip that reads must load, answer its range, write
// again and read back from what it wrote; its muscle clip is sampled as the
// clip playable samples it (curve values, root motion, the human pose), so
// a count or index the reader let through shows as a read past the values.
#include <cstdint>
#include <cstdlib>

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/AnimationData/Allocator.h"
#include "Runtime/AnimationData/ClipCurves.h"
#include "Runtime/AnimationData/ClipMotion.h"
#include "Runtime/AnimationData/HumanPose.h"
#include "Runtime/AnimationData/NameTables.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

namespace
{
bool Read(AnimationClip& clip, const dynamic_array<uint8_t>& bytes, int reader, TypeTree& tree)
{
    MemoryCacheReader cache(bytes);
    if (reader == 0)
    {
        StreamReadTransfer t(0);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        clip.VirtualRedirectTransfer(t);
        const bool ok = !t.GetCachedReader().IsOutOfBounds();
        t.GetCachedReader().End();
        return ok;
    }
    if (reader == 1)
    {
        SwappedStreamReadTransfer t(kSwapEndianess);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        clip.VirtualRedirectTransfer(t);
        const bool ok = !t.GetCachedReader().IsOutOfBounds();
        t.GetCachedReader().End();
        return ok;
    }
    ConvertingReadTransfer t(cache, 0, bytes.size(), tree.Root(), reader == 3 ? uint32_t(kSwapEndianess) : 0u);
    clip.VirtualRedirectTransfer(t);
    const bool ok = !t.GetCachedReader().IsOutOfBounds();
    t.End();
    return ok;
}

// Samples the clip at its start, middle and end, with the motion and pose
// the playable asks for. Clips of many curves are left out: their value
// arrays are large, not wrong.
void Sample(const zuzuvoz::ClipMuscleConstant& muscle)
{
    using namespace zuzuvoz;
    if (muscle.m_Clip.IsNull() || GetClipCurveCount(muscle) > 4096)
        return;
    const Clip& clip = *muscle.m_Clip;
    memory::ChainedAllocator arena;
    ClipMemory* memory = CreateClipMemory(clip, GetClipCurveCount(muscle), arena);
    ClipOutput* before = CreateClipOutput(clip, arena);
    ClipOutput* current = CreateClipOutput(clip, arena);
    if (memory == nullptr || before == nullptr || current == nullptr)
        return;
    const float span = muscle.m_StopTime - muscle.m_StartTime;
    float previous = 0.0f;
    for (float n : {0.0f, 0.5f, 1.0f})
    {
        EvaluateClip(clip, muscle.m_StartTime + previous * span, *memory, *before);
        EvaluateClip(clip, muscle.m_StartTime + n * span, *memory, *current);
        ClipMuscleInput input;
        input.m_Time = n;
        input.m_PreviousTime = previous;
        MotionOutput motion;
        ResetMotionOutput(motion);
        ComputeClipMotion(muscle, input, before->m_Values, current->m_Values, motion, true);
        HumanPose pose;
        HumanPoseFromClip(muscle, input, current->m_Values, motion, pose);
        HumanPoseFromClipReference(muscle, pose);
        previous = n;
    }
}

AnimationClip* NewClip()
{
    return static_cast<AnimationClip*>(
        Object::CreateByType(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* trees = []
    {
        SetConsoleHook(Quiet);
        zuzuvoz::human::BuildHumanCurveNames();
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        Motion::RegisterClass();
        AnimationClip::RegisterClass();
        TypeRegistry::Initialize();
        TypeRegistry::CallInitializeClass();
        // The stored trees of a plain and a compressed clip.
        TypeTree* t = new TypeTree[2];
        for (int compressed = 0; compressed < 2; ++compressed)
        {
            AnimationClip* clip = NewClip();
            clip->SetCompressed(compressed != 0);
            TypeTreeBuildTransfer build(t[compressed], 0);
            clip->VirtualRedirectTransfer(build);
            DestroySingleObject(clip);
        }
        return t;
    }();
    if (size < 1)
        return 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    const int reader = data[0] & 3;
    AnimationClip* clip = NewClip();
    if (Read(*clip, bytes, reader, trees[(data[0] >> 2) & 1]))
    {
        clip->AfterLoad(0);
        clip->GetClipRange();
        clip->IsHumanMotion();
        if (const zuzuvoz::ClipMuscleConstant* muscle = clip->GetMuscleClip())
            Sample(*muscle);
        dynamic_array<uint8_t> again(kMemTempAlloc);
        WriteObjectToBuffer(*clip, again, 0);
        AnimationClip* copy = NewClip();
        if (!Read(*copy, again, 0, trees[0]))
            std::abort();
        DestroySingleObject(copy);
    }
    DestroySingleObject(clip);
    return 0;
}
