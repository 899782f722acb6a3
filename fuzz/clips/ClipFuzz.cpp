// Reads arbitrary bytes as an AnimationClip: the first byte picks the reader
// (plain, byte-swapped, converting over the current type tree, converting
// over swapped data). A clip that reads must load, answer its range, write
// again and read back from what it wrote.
#include <cstdint>
#include <cstdlib>

#include "Runtime/Animation/AnimationClip.h"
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
