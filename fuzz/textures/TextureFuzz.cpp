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
    texture.Apply(true, false);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NullGfxDevice* device = [] {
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
        LoadImageIntoTexture(*texture, bytes.data(), bytes.size(), false, false);
        Exercise(*texture);
    }
    else
    {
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
