// The generation pass the worker runs for one snapshot: outputs from the
// cache when it has them all, otherwise changed inputs and the outputs to
// compute go to the kit, and the results back to the cache. Worker only;
// object data comes from the snapshot, texture pixels through the
// texture-input handshake.

#include <cstring>
#include <new>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/Procedural/ProceduralCache.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/SubstanceSystem.h"

namespace
{
// Working state of one Generate run, handed to ApplyInputs and ApplyOutputs. The snapshot, the
// system and the handle are borrowed, so a Pass must not outlive the call that built it.
struct Pass
{
    ProceduralMaterialData& s;
    SubstanceSystem& system;
    proctex::EngineHandle* handle;
    // Whether the kit has work to do. Both helpers raise it and ApplyOutputs lowers it when no
    // output is left to push, so it is meaningful only after the last ApplyOutputs call.
    bool changed = false;
    // Package ids, not linked ids: filled from the inputs' altered-texture lists, from outputs
    // that are not usable and from a forced run.
    std::set<uint32_t> toGenerate;
};

bool IsFixedInput(const SubstanceInput& in)
{
    return in.name == "$outputsize" || in.name == "$randomseed";
}

// A fetched 3-channel image as the kit asked for it: one grey channel (8 bits
// in a new image, 16 bits in the buffer) or every channel widened to 16 bits.
// 8-bit images of 3 or 4 channels are used as they are.
void ConvertTextureInput(SubstanceTextureInput& record, int channels, bool wide)
{
    Image& image = *record.image;
    const int width = image.GetWidth(), height = image.GetHeight();
    if (channels != 4)
    {
        if (channels == 1 && !wide)
        {
            // A one-channel image replaces the fetched one.
            void* p = AllocateAligned(sizeof(Image), alignof(Image), kMemSubstance, kAllocateOptionNone, __FILE__,
                                      __LINE__);
            Image* gray = new (p) Image(width, height, 1);
            // The fetched rows hold three bytes a pixel and the mean loses its fraction: 10, 20
            // and 40 give 70 / 3 = 23.
            for (int y = 0; y < height; ++y)
            {
                const uint8_t* src = image.GetRowPtr(y);
                uint8_t* dst = gray->GetRowPtr(y);
                for (int x = 0; x < width; ++x)
                    dst[x] = uint8_t((int(src[x * 3]) + src[x * 3 + 1] + src[x * 3 + 2]) / 3);
            }
            // The fetched image was built with placement new, so it is destroyed and freed by
            // hand. desc.pixels has to move along or it would point into freed memory. As the
            // record now holds a one-channel image, the next ApplyTextureInput finds a different
            // format and builds a new one.
            record.image->~Image();
            FreeWithLabel(record.image, kMemSubstance);
            record.image = gray;
            record.desc.pixels = gray->GetImageData();
        }
        else if (channels == 1)
        {
            // The buffer is packed, with width samples to a row, while image rows are reached
            // through GetRowPtr. Multiplying before dividing keeps the thirds: a sum of 70 gives
            // 17920 / 3 = 5973, not 23 * 256 = 5888.
            uint16_t* dst = reinterpret_cast<uint16_t*>(record.buffer);
            for (int y = 0; y < height; ++y)
            {
                const uint8_t* src = image.GetRowPtr(y);
                for (int x = 0; x < width; ++x)
                    dst[size_t(y) * size_t(width) + size_t(x)] =
                        uint16_t(((int(src[x * 3]) + src[x * 3 + 1] + src[x * 3 + 2]) * 256) / 3);
            }
        }
        else if (wide)
        {
            // Times 257 spreads a byte over the whole 16-bit range: 128 becomes 32896 and 255
            // becomes 65535. The inner loop counts samples, hence width * 3.
            uint16_t* dst = reinterpret_cast<uint16_t*>(record.buffer);
            for (int y = 0; y < height; ++y)
            {
                const uint8_t* src = image.GetRowPtr(y);
                for (int x = 0; x < width * 3; ++x)
                    dst[size_t(y) * size_t(width) * 3 + size_t(x)] = uint16_t(src[x] * 257);
            }
        }
    }
    else if (wide)
    {
        uint16_t* dst = reinterpret_cast<uint16_t*>(record.buffer);
        for (int y = 0; y < height; ++y)
        {
            const uint8_t* src = image.GetRowPtr(y);
            for (int x = 0; x < width * 4; ++x)
                dst[size_t(y) * size_t(width) * 4 + size_t(x)] = uint16_t(src[x] * 257);
        }
    }
}

// Pass 0 pushes values and gathers the outputs they alter; pass 1 pushes hints and clears the
// flags that pass 0 relied on. imageIndex counts the image inputs met so far and must stay in step
// with textureInputs, even for inputs that are passed over.
void ApplyInputs(Pass& p, int pass)
{
    size_t imageIndex = 0;
    for (SubstanceInput& in : p.s.m_Inputs)
    {
        const bool image = in.internalType == 5;
        bool skipPush = false;
        if ((p.s.m_Flags & kProceduralFixedSizeAndSeed) && IsFixedInput(in))
        {
            if ((in.flags & kInputMustSend) == 0)
            {
                if (image)
                    ++imageIndex;
                continue;
            }
            // A fixed input that must be sent still marks its outputs for computing and has its
            // flag cleared in pass 1, but its value is not pushed.
            skipPush = true;
        }
        if (in.flags & kInputMustSend)
            p.changed = true;
        if (pass == 1)
        {
            if (in.flags & (kInputValueChanged | kInputHintPending))
            {
                // kInputNoHint suppresses the push alone; the run still counts as changed.
                // kInputHintPending is not cleared here.
                if ((in.flags & kInputNoHint) == 0)
                    if (int r = proctex::EnginePushInput(p.handle, proctex::kPushHint, in.internalIndex,
                                                         uint32_t(in.internalType), nullptr))
                        p.system.PostError(p.s.materialInstanceID, "Failed to apply substance input as hint",
                                           uint32_t(r));
                p.changed = true;
                in.flags &= ~uint32_t(kInputValueChanged);
            }
            if (in.flags & kInputMustSend)
            {
                p.changed = true;
                in.flags &= ~uint32_t(kInputMustSend);
            }
        }
        else if ((in.flags & (kInputMustSend | kInputValueChanged)) || image)
        {
            // Image inputs come here in pass 0 whatever their flags say, so the outputs they alter
            // are gathered in each run. That by itself does not raise changed.
            if (!skipPush)
            {
                int r = 0;
                const int type = in.internalType;
                if (type >= 0 && type <= 3)
                    r = proctex::EnginePushInput(p.handle, 0, in.internalIndex, uint32_t(type), in.value.scalar);
                else if (IsSubstanceIntegerType(type))
                {
                    // Values are stored as floats whatever the input's type, so integer inputs are
                    // converted into a local array before the push.
                    const int32_t v[4] = {proctex::FloatToInt(in.value.scalar[0]), proctex::FloatToInt(in.value.scalar[1]),
                                          proctex::FloatToInt(in.value.scalar[2]), proctex::FloatToInt(in.value.scalar[3])};
                    r = proctex::EnginePushInput(p.handle, 0, in.internalIndex, uint32_t(type), v);
                }
                else if (type == 5)
                {
                    if (imageIndex >= p.s.textureInputs.size())
                        p.system.PostError(p.s.materialInstanceID, "Failed to apply substance input image", 0);
                    else
                        r = proctex::EnginePushInput(p.handle, 0, in.internalIndex, 5,
                                                     &p.s.textureInputs[imageIndex].desc);
                }
                else
                    p.system.PostError(p.s.materialInstanceID, "Unsupported substance input type", 0);
                if (r != 0)
                    p.system.PostError(p.s.materialInstanceID, "Failed to apply substance input", 0);
            }
            for (uint32_t id : in.alteredTexturesUID.values)
                p.toGenerate.insert(id);
        }
        if (image)
            ++imageIndex;
    }
}

// Builds the list of outputs for the kit from toGenerate, leaving out those without a texture and
// those the cache already delivered.
void ApplyOutputs(Pass& p, int pass, const std::set<uint32_t>& cached)
{
    if (pass == 0)
        for (const ProceduralTextureDesc& out : p.s.outputs)
            if (out.textureInstanceID != 0 && !out.usable)
            {
                p.toGenerate.insert(out.PackageID());
                p.changed = true;
            }
    // The map belongs to the system and leads from a linked id back to its descriptor. It is
    // rebuilt on each call, so entries of an earlier material do not linger.
    std::map<uint32_t, ProceduralTextureDesc>& map = p.system.GetOutputMap();
    map.clear();
    std::vector<uint32_t> list;
    for (const ProceduralTextureDesc& out : p.s.outputs)
        if (out.textureInstanceID != 0 && p.toGenerate.count(out.PackageID()) != 0 &&
            cached.count(out.PackageID()) == 0)
        {
            map[out.LinkedID()] = out;
            list.push_back(out.LinkedID());
        }
    // Nothing left to compute: clearing changed lets Generate skip the computation, even if an
    // input had raised it. A forced run raises it again afterwards.
    if (list.empty())
    {
        p.toGenerate.clear();
        p.changed = false;
        return;
    }
    // Both passes push the same list, because pass 1 adds nothing to toGenerate; the second push
    // follows the hints and has 2048 added to its flags.
    const uint32_t flags = pass == 0 ? 2u : 2050u;
    if (int r = proctex::EnginePushOutputs(p.handle, flags, list.data(), uint32_t(list.size()), nullptr))
        p.system.PostError(p.s.materialInstanceID, "Failed to apply substance texture outputs", uint32_t(r));
}
} // namespace

// Returns true when the run is finished with the snapshot being broken, served from the cache or
// computed, and false when there was nothing to compute.
bool ProceduralMaterial::Generate(ProceduralMaterialData& s, std::map<int32_t, proctex::OutputRecord>& buffers)
{
    if (s.IsBroken())
        return true;
    SubstanceSystem* system = SubstanceSystem::Get();
    std::set<uint32_t> cached;
    if (ProceduralCache::Read(s, buffers, cached))
    {
        // The kit saw none of these values. kInputValueChanged therefore stays set, so that a
        // later run which does reach the kit still pushes them.
        for (SubstanceInput& in : s.m_Inputs)
            in.flags &= ~uint32_t(kInputMustSend);
        s.m_Flags &= ~uint32_t(kProceduralRegenerateAll);
        return true;
    }
    // Without a kit handle nothing can be computed, but outputs that the cache did deliver still
    // count as a result.
    if (system == nullptr || s.linkedData == nullptr || s.linkedData->handle == nullptr)
        return !buffers.empty();
    system->SelectBudgetHolder(s.linkedData);
    Pass p{s, *system, s.linkedData->handle};
    // Has to be read before the next line clears one of its two flags. A readable material is
    // forced on each run.
    const bool force = (s.m_Flags & (kProceduralRegenerateAll | kProceduralReadable)) != 0;
    s.m_Flags &= ~uint32_t(kProceduralRegenerateAll);
    // The order matters: the forced outputs must be in toGenerate before the first ApplyOutputs,
    // and the input flags must survive until pass 1 has used them.
    ApplyInputs(p, 0);
    if (force)
        for (const ProceduralTextureDesc& out : s.outputs)
            p.toGenerate.insert(out.PackageID());
    ApplyOutputs(p, 0, cached);
    ApplyInputs(p, 1);
    ApplyOutputs(p, 1, cached);
    if (force)
        p.changed = true;
    if ((s.m_Flags & kProceduralReadable) || p.changed)
    {
        if (int r = proctex::EngineCompute(p.handle, 0))
            system->PostError(s.materialInstanceID, "Failed to start substance computation", uint32_t(r));
        proctex::EngineFlush(p.handle);
        ProceduralCache::Write(s, buffers, cached);
        return true;
    }
    // Inputs and perhaps outputs have been pushed by now, so the handle is flushed on this path
    // too, although nothing was computed.
    proctex::EngineFlush(p.handle);
    return false;
}

// Prepares the pixels of one image input in the size and format the kit names. The record keeps
// its image and buffer between calls, so an unchanged request can reuse them.
void ProceduralMaterial::ApplyTextureInput(ProceduralMaterialData& s, uint32_t inputIndex, int width, int height,
                                           int f)
{
    SubstanceSystem* system = SubstanceSystem::Get();
    if (system == nullptr)
        return;
    // i ends as the number of image inputs before the wanted one, which is its place in
    // textureInputs. With inputs float, image, float, image, the last one gets i = 1.
    size_t i = 0;
    SubstanceInput* input = nullptr;
    for (SubstanceInput& in : s.m_Inputs)
    {
        if (in.internalIndex == inputIndex)
        {
            input = &in;
            break;
        }
        if (in.internalType == 5)
            ++i;
    }
    if (input == nullptr || i >= s.textureInputs.size())
    {
        system->PostError(s.materialInstanceID, "Failed to push Substance texture input : unexpected error", 0);
        return;
    }
    SubstanceTextureInput& record = s.textureInputs[i];
    int channels;
    // The codes come in pairs that differ by 16, the bit tested below for 16-bit channels: 8 is
    // three channels of 8 bits and 24 is three of 16.
    switch (f)
    {
    case 0:
    case 16: channels = 4; break;
    case 8:
    case 24: channels = 3; break;
    case 12:
    case 28: channels = 1; break;
    default:
        LogFormatted(kLogError, s.materialInstanceID,
                     "Failed to push Substance texture input : unsupported format %d for input %s", f,
                     input->name.c_str());
        return;
    }
    const bool wide = (f & 0x10) != 0;
    // One-channel requests are fetched as RGB24 as well; ConvertTextureInput averages them
    // afterwards.
    const int fetchChannels = channels == 4 ? 4 : 3;
    const int fetchFormat = fetchChannels == 4 ? 4 : 3; // RGBA32 / RGB24
    const size_t bytesPerPixel = size_t(channels) * (wide ? 2 : 1);
    // The limits also bound the buffer: 4096 * 4096 pixels of 8 bytes are 128 MiB.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
    {
        system->PostError(s.materialInstanceID, "Failed to push Substance texture input : unexpected error", 0);
        return;
    }
    if (record.desc.width != width || record.desc.height != height || record.desc.pixelFormat != f ||
        record.image == nullptr || record.image->GetFormat() != fetchFormat)
    {
        record.FreeBuffers();
        record.desc.width = width;
        record.desc.height = height;
        record.desc.pixelFormat = f;
        void* p = AllocateAligned(sizeof(Image), alignof(Image), kMemSubstance, kAllocateOptionNone, __FILE__, __LINE__);
        record.image = new (p) Image(width, height, fetchFormat);
        if (wide)
        {
            record.buffer = static_cast<uint8_t*>(AllocateAligned(bytesPerPixel * size_t(width) * size_t(height), 16,
                                                                  kMemSubstance, kAllocateOptionReturnNullIfOutOfMemory,
                                                                  __FILE__, __LINE__));
            if (record.buffer == nullptr)
            {
                system->PostError(s.materialInstanceID,
                                  "Could not allocate memory for textureInput.buffer (ApplyTextureInput)", 0);
                return;
            }
            // For 16-bit formats the kit reads the buffer, and the image merely holds the fetched
            // 8-bit pixels.
            record.desc.pixels = record.buffer;
        }
        else
            record.desc.pixels = record.image->GetImageData();
    }
    Image& image = *record.image;
    if (record.textureInstanceID != 0)
    {
        // The conversion reads the image at once, so the request has to come first.
        system->RequestTextureInput(s.materialInstanceID, record.textureInstanceID, &image);
        ConvertTextureInput(record, channels, wide);
    }
    else
    {
        // An input without a texture is handed over as zeros. The conversion is skipped, so a
        // 16-bit buffer needs clearing of its own.
        ImageReference ref(image.GetWidth(), image.GetHeight(), image.GetRowBytes(), image.GetFormat(),
                           image.GetImageData());
        ref.Clear(0, 15);
        if (record.buffer != nullptr)
            std::memset(record.buffer, 0, bytesPerPixel * size_t(width) * size_t(height));
    }
    // Reports the material as a user of the kit handle; ProceduralMaterial::ReleaseLinkedData
    // removes that user again.
    SubstanceCommand c;
    c.kind = kSubstanceAddHandleUser;
    c.pointer = s.linkedData != nullptr ? s.linkedData->handle : nullptr;
    c.id = s.materialInstanceID;
    system->PostResult(c, true);
}
