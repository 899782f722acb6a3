// Feeds arbitrary bytes to what reads outside mesh data: the Mesh reader in
// both byte orders and the compressed-mesh record with its decoder. The
// first byte picks the path; whatever loads is then uploaded to a null
// device, read back as triangles, bounded, skinned and written again.
#include <cstdint>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"

static bool Quiet(int, const char*, va_list)
{
    return false;
}

static void Exercise(Mesh& mesh)
{
    mesh.AfterLoad(0);
    std::vector<int32_t> triangles;
    mesh.GetTriangles(triangles);
    for (int32_t index : triangles)
        if (uint32_t(index) >= mesh.GetVertexCount())
            __builtin_trap();
    mesh.RecalculateBounds();
    mesh.GetBoneBounds();
    mesh.GetSkinData(2);
    dynamic_array<uint8_t> again(kMemTempAlloc);
    WriteObjectToBuffer(mesh, again, 0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static NullGfxDevice* device = []
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        TypeRegistry::Initialize();
        NullGfxDevice* d = new NullGfxDevice;
        SetGfxDevice(d);
        SetRealGfxDevice(d);
        return d;
    }();
    (void)device;
    if (size < 1)
        return 0;
    Mesh* mesh = static_cast<Mesh*>(Object::CreateByType(TypeOf<Mesh>(), 0, kMemBaseObject, kCreateObjectDefault));
    const uint8_t mode = data[0] % 3;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);
    MemoryCacheReader reader(bytes);
    if (mode == 0)
    {
        StreamReadTransfer transfer(0, mesh->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        mesh->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    else if (mode == 1)
    {
        SwappedStreamReadTransfer transfer(kSwapEndianess, mesh->GetMemoryLabel());
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        mesh->VirtualRedirectTransfer(transfer);
        transfer.GetCachedReader().End();
    }
    else
    {
        CompressedMesh compressed;
        StreamReadTransfer transfer(0);
        transfer.GetCachedReader().InitRead(reader, 0, bytes.size());
        transfer.Transfer(compressed, "m_CompressedMesh");
        transfer.GetCachedReader().End();
        // A record may claim millions of vertices its bytes cannot hold;
        // those are refused by the checks before anything is sized.
        compressed.Decompress(*mesh);
    }
    // Records of bit size 0 may claim millions of indices the decoder
    // accepts (up to 2^22); going over them all again is slow, not wrong.
    if (mesh->GetSharedMeshData()->GetIndexCount() <= (1u << 20))
        Exercise(*mesh);
    DestroySingleObject(mesh);
    return 0;
}
