// Feeds arbitrary bytes to what reads outside texture data: the PNG and
// JPEG decoders (through the texture loader, as downloads reach them) and
// the Texture2D reader in both byte orders. The first byte picks the path;
// whatever loads is then uploaded to a null device and its mips rebuilt.
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/ImageDecoders.h"
#include "Runtime/Textures/Texture2D.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

// The storage a Texture2D read would make: m_CompleteImageSize x
// m_ImageCount (up to 2 GB for a readable texture, as the format allows).
// The harness skips claims above 16 MB so that it stays fast.
static bool ClaimsLargeStorage(const dynamic_array<uint8_t>& bytes, bool swapped)
{
    auto read = [&](size_t at, uint32_t& v)
    {
        if (at + 4 > bytes.size())
            return false;
        std::memcpy(&v, bytes.data() + at, 4);
        if (swapped)
            v = __builtin_bswap32(v);
        return true;
    };
    uint32_t nameLength = 0, imageSize = 0, imageCount = 0;
    if (!read(0, nameLength) || nameLength > bytes.size())
        return false;
    const size_t fields = (4 + size_t(nameLength) + 3) & ~size_t(3);
    if (!read(fields + 8, imageSize) || !read(fields + 24, imageCount))
        return false;
    return uint64_t(int32_t(imageSize) < 0 ? 0 : imageSize) * uint64_t(int32_t(imageCount) < 0 ? 0 : imageCount) >
           (16u << 20);
}

static void Exercise(Texture2D& texture)
{
    SharedTextureData* data = texture.GetTextureData();
    if (data != nullptr && data->GetData() != nullptr && data->GetAllocatedSize() < data->GetDataSize())
        __builtin_trap();
    ImageReference level = texture.GetImageReference(0, 0);
    if (level.HasData())
    {
        // The view must lie inside the storage.
        const uint8_t* end = level.GetRowPtr(level.GetHeight() - 1) + level.GetRowBytes();
        if (end > data->GetData() + data->GetAllocatedSize())
            __builtin_trap();
    }
    // Rebuilding the mips of thousands of images is slow, not wrong: such
    // inputs would spend the run's time on one unit.
    if (data == nullptr || (data->GetDataSize() <= (4u << 20) && data->GetImageCount() <= 16))
        texture.Apply(true, false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NullGfxDevice* device = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        TypeRegistry::Initialize();
        InitializeTextureState();
        GetGraphicsCaps().maxTextureSize = 4096;
        NullGfxDevice* d = new NullGfxDevice;
        SetGfxDevice(d);
        SetRealGfxDevice(d);
        return d;
    }();
    (void)device;
    if (size < 1)
        return 0;
    Texture2D* texture =
        static_cast<Texture2D*>(Object::CreateByType(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    const uint8_t mode = data[0] & 3;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    if (mode == 0 || mode == 1)
    {
        // Mode 1 reads the bytes as a JPEG whatever their first byte.
        if (mode == 1 && !bytes.empty())
            bytes[0] = 0xFF;
        // Headers may claim up to 16384 x 16384, which the loader honours;
        // the harness keeps to small pictures so that it runs fast.
        if (!bytes.empty() && (bytes[0] == 0xFF || bytes[0] == 0x89))
        {
            uint32_t w = 0, h = 0;
            if (bytes[0] == 0xFF)
            {
                JpegDecoder header;
                header.SetMemorySource(bytes.data(), bytes.size());
                w = header.GetWidth();
                h = header.GetHeight();
            }
            else
            {
                PngDecoder header;
                header.SetMemorySource(bytes.data(), bytes.size());
                w = header.GetWidth();
                h = header.GetHeight();
            }
            if (uint64_t(w) * h > 512 * 512)
            {
                DestroySingleObject(texture);
                return 0;
            }
        }
        LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false, false);
        Exercise(*texture);
    }
    else
    {
        if (ClaimsLargeStorage(bytes, mode == 3))
        {
            DestroySingleObject(texture);
            return 0;
        }
        MemoryCacheReader reader(bytes);
        if (mode == 2)
        {
            StreamReadTransfer transfer(0, texture->GetMemoryLabel());
            transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
            texture->VirtualRedirectTransfer(transfer);
        }
        else
        {
            SwappedStreamReadTransfer transfer(kSwapEndianess, texture->GetMemoryLabel());
            transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
            texture->VirtualRedirectTransfer(transfer);
        }
        texture->CheckConsistency();
        Exercise(*texture);
    }
    DestroySingleObject(texture);
    return 0;
}
