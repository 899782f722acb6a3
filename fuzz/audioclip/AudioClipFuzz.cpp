// Arbitrary bytes as audio: the first byte picks the target. Even: the bytes
// are an AudioClip's serialized data (bits 1-2 pick the reader: plain,
// byte-swapped, converting, converting over swapped data); a clip that reads
// must write again and read back from what it wrote. Odd: the bytes are an
// encoded sound the kit opens from memory (WAV, AIFF, FLAC, Ogg Vorbis),
// asks about and plays for a block.
#include <cstdint>
#include <cstdlib>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "platform/audio/AudioKit.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

namespace
{
bool Read(AudioClip& clip, const dynamic_array<uint8_t>& bytes, int reader, TypeTree& tree)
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

AudioClip* NewClip()
{
    return static_cast<AudioClip*>(Object::CreateByType(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
}

void OpenSound(FMOD::System* system, const uint8_t* data, size_t size)
{
    FMOD::CREATESOUNDEXINFO info{};
    info.cbsize = int(sizeof info);
    info.length = unsigned(size);
    FMOD::Sound* sound = nullptr;
    const FMOD::MODE mode = FMOD::OPENMEMORY | FMOD::SOFTWARE | FMOD::LOOP_OFF | ((data[0] & 2) ? FMOD::CREATESTREAM : FMOD::CREATESAMPLE);
    if (system->createSound(reinterpret_cast<const char*>(data + 1), mode, &info, &sound) != FMOD::OK)
        return;
    unsigned length = 0;
    float frequency = 0;
    int channels = 0;
    sound->getLength(&length, FMOD::TIMEUNIT_PCM);
    sound->getDefaults(&frequency, nullptr, nullptr, nullptr);
    sound->getFormat(nullptr, nullptr, &channels, nullptr);
    if (frequency <= 0 || channels <= 0)
        std::abort(); // an open sound always has a rate and channels
    FMOD::Channel* channel = nullptr;
    if (system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel) == FMOD::OK)
        zzaudio::MixFrames(system, 256);
    sound->release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* tree = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        SampleClip::RegisterClass();
        AudioClip::RegisterClass();
        TypeRegistry::Initialize();
        TypeRegistry::CallInitializeClass();
        auto* t = new TypeTree;
        AudioClip* clip = NewClip();
        TypeTreeBuildTransfer build(*t, 0);
        clip->VirtualRedirectTransfer(build);
        DestroySingleObject(clip);
        return t;
    }();
    static FMOD::System* system = []
    {
        FMOD::System* s = nullptr;
        if (FMOD::System_Create(&s) != FMOD::OK || s->setOutput(FMOD::OUTPUTTYPE_NOSOUND) != FMOD::OK || s->init(32, 0, nullptr) != FMOD::OK)
            std::abort();
        return s;
    }();
    if (size < 1)
        return 0;
    if ((data[0] & 1) != 0)
    {
        if (size > 1)
            OpenSound(system, data, size - 1);
        return 0;
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    AudioClip* clip = NewClip();
    // No audio manager here: the clip reads and writes without touching a kit.
    if (Read(*clip, bytes, (data[0] >> 1) & 3, *tree))
    {
        clip->GetKitMode();
        clip->GetHandleFlags();
        dynamic_array<uint8_t> again(kMemTempAlloc);
        WriteObjectToBuffer(*clip, again, 0);
        AudioClip* copy = NewClip();
        if (!Read(*copy, again, 0, *tree))
            std::abort();
        DestroySingleObject(copy);
    }
    DestroySingleObject(clip);
    return 0;
}
