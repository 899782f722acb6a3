// Feeds arbitrary bytes to the readers of the texture kinds as files in
// downloaded bundles reach them: Texture2DArray, CubemapArray, Texture3D,
// SparseTexture and Cubemap, in both byte orders. Byte 0 picks the kind
// (bits 0-2) and the byte order (bit 3); whatever loads is uploaded to a
// null device, its mips rebuilt and its first image extracted.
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
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureArrays.h"
#include "Runtime/Textures/TextureKinds.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

// A Cubemap reads the Texture2D fields first: a readable one allocates its
// stored image size x count (up to 2 GB, as the format allows) even with no
// bytes. The harness skips claims above 16 MB so that it stays fast.
static bool CubeClaimsLargeStorage(const dynamic_array<uint8_t>& bytes, bool swapped)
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
        RegisterTextureKindClasses();
        TypeRegistry::Initialize();
        InitializeTextureState();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.maxTextureSize = 4096;
        caps.has2DArrayTextures = caps.hasCubeArrayTextures = caps.has3DTextures = true;
        caps.maxTextureArraySlices = 256;
        NullGfxDevice* d = new NullGfxDevice;
        SetGfxDevice(d);
        SetRealGfxDevice(d);
        return d;
    }();
    (void)device;
    if (size < 1)
        return 0;
    const TypeRecord* kinds[5] = {TypeOf<Texture2DArray>(), TypeOf<CubemapArray>(), TypeOf<Texture3D>(),
                                  TypeOf<SparseTexture>(), TypeOf<Cubemap>()};
    const TypeRecord* kind = kinds[(data[0] & 7) % 5];
    const bool swapped = (data[0] & 8) != 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    if (kind == TypeOf<Cubemap>() && CubeClaimsLargeStorage(bytes, swapped))
        return 0;
    Texture* texture = static_cast<Texture*>(Object::CreateByType(kind, 0, kMemBaseObject, kCreateObjectDefault));
    MemoryCacheReader reader(bytes);
    if (swapped)
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess, texture->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        texture->VirtualRedirectTransfer(transfer);
    }
    else
    {
        StreamReadTransfer transfer(0, texture->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        texture->VirtualRedirectTransfer(transfer);
    }
    texture->CheckConsistency();
    texture->AfterLoad(0);
    if (texture->Is<TextureArrayBase>())
        static_cast<TextureArrayBase*>(texture)->Apply(true);
    else if (texture->Is<Texture3D>())
        static_cast<Texture3D*>(texture)->Apply(true);
    else if (texture->Is<Cubemap>())
    {
        Cubemap* cube = static_cast<Cubemap*>(texture);
        SharedTextureData* shared = cube->GetTextureData();
        if (shared == nullptr || shared->GetDataSize() <= (4u << 20))
            cube->Apply(true, false);
    }
    Image image(4, 4, 4);
    texture->ExtractImage(&image, 0);
    DestroySingleObject(texture);
    return 0;
}
