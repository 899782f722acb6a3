// Feeds arbitrary bytes to the Sprite reader in both byte orders (the first
// byte picks one), then uses what loaded the way renderers and 2D physics
// do: bounds, the UV queries, the UV refresh, the polygon outline, and a
// write. Every index that survives loading must address a vertex.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Textures/Sprite.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

// Each input fills a fresh Sprite through one of two stream readers, which differ only in byte
// order, and both paths join again at the index check. That check looks at the render data as the
// transfer left it, before AfterLoad runs. The queries and the final write then work on the same
// object, which is destroyed at the end. Class registration and the null device are set up once,
// on the first call.
static bool Quiet(int, const char*, va_list)
{
    return false;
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
        RegisterSpriteClasses();
        TypeRegistry::Initialize();
        NullGfxDevice* d = new NullGfxDevice;
        SetGfxDevice(d);
        SetRealGfxDevice(d);
        return d;
    }();
    (void)device;
    if (size < 1)
        return 0;
    Sprite* sprite =
        static_cast<Sprite*>(Object::CreateByType(TypeOf<Sprite>(), 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    MemoryCacheReader reader(bytes);
    // Only the lowest bit counts: a byte of 3 reads swapped, a byte of 2 plainly.
    if (data[0] & 1)
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess, sprite->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        sprite->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        StreamReadTransfer transfer(0, sprite->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        sprite->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    const SharedSpriteRenderData& shared = *sprite->GetSharedRenderData();
    // With four vertices, index 3 passes and index 4 traps; with no vertices, any index traps. The
    // trap stops the process, so a bad index cannot pass unnoticed while the console is silenced.
    for (uint16_t index : shared.indices)
        if (index >= shared.vertices.size())
            __builtin_trap();
    sprite->AfterLoad(0);
    sprite->GetBounds(true, false);
    sprite->GetOuterUV();
    sprite->GetInnerUV();
    sprite->GetPadding();
    // Forced on after the read, so the outline request below runs with the flag set whatever the
    // input stored.
    sprite->m_IsPolygon = true;
    dynamic_array<dynamic_array<Vector2f>> paths(kMemTempAlloc);
    sprite->GetPhysicsShape(200, true, paths, 0, 0.25f);
    dynamic_array<uint8_t> again(kMemTempAlloc);
    // Written last, so what is stored has already been through AfterLoad and the queries. The
    // buffer is not compared with the input; the point is that the write itself runs.
    WriteObjectToBuffer(*sprite, again, 0);
    DestroySingleObject(sprite);
    return 0;
}
