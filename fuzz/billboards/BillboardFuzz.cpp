// Feeds arbitrary bytes to the BillboardAsset reader in both byte orders
// (the first byte picks one), then uses what loaded the way the renderer
// does: bounds, the property sheet, and a batch of billboards written into
// the dynamic vertex buffer of a null device, and a write. Every index that
// survives loading must address an outline vertex.
#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Graphics/Billboard.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NullGfxDevice* device = []
    {
        SetConsoleHook(Quiet);
        FastPropertyName::InitializeRegistry();
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        BillboardAsset::RegisterClass();
        TypeRegistry::Initialize();
        NullGfxDevice* d = new NullGfxDevice;
        SetGfxDevice(d);
        SetRealGfxDevice(d);
        return d;
    }();
    (void)device;
    if (size < 1)
        return 0;
    BillboardAsset* asset = static_cast<BillboardAsset*>(
        Object::CreateByType(TypeOf<BillboardAsset>(), 0, kMemBaseObject, kCreateObjectDefault));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    MemoryCacheReader reader(bytes);
    if (data[0] & 1)
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess, asset->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        asset->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        StreamReadTransfer transfer(0, asset->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        asset->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    const SharedBillboardData& shared = asset->GetData();
    for (uint16_t index : shared.indices)
        if (index >= shared.vertices.size())
            __builtin_trap();
    asset->AfterLoad(0);
    asset->GetBounds();
    ShaderPropertySheet sheet(kMemTempAlloc);
    FillBillboardProperties(sheet, shared);
    if (shared.vertices.size() * shared.indices.size() < 100000)
    {
        const BillboardInstance instances[3] = {{&shared, Vector3f(0, 0, 0), {1, 1, 0, 0}},
                                                {&shared, Vector3f(1, 0, 0), {1, 1, 1, 0}},
                                                {&shared, Vector3f(2, 0, 0), {2, 2, 2, 0}}};
        DrawBillboardInstances(instances, 3, 25);
    }
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToBuffer(*asset, again, 0);
    DestroySingleObject(asset);
    return 0;
}
