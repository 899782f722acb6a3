// Feeds arbitrary bytes to the compute shader reader: a stored ComputeShader
// read plainly or byte-swapped, then prepared for a device as a load does
// (variant choice, binding tables, shadow block) and released.
//
// Input: mode byte (even: plain read, odd: swapped read; bit 1: a Metal
// device instead of OpenGL ES 3 at level 3; bit 2: read through the class's
// type tree, as a converted file is), then the object's bytes.
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/FastPropertyName.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

NullGfxDevice* g_Device = nullptr;

void SetUp()
{
    SetConsoleHook(Quiet);
    InitializeObjectSystem();
    EditorExtension::RegisterClass();
    NamedObject::RegisterClass();
    ComputeShader::RegisterClass();
    RegisterBuiltinValueTypes();
    TypeRegistry::Initialize();
    FastPropertyName::InitializeRegistry();
    static NullGfxDevice device;
    g_Device = &device;
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    GetGraphicsCaps().openGLLevel = 3;
}

template <class Reader> void Read(ComputeShader& shader, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    Reader reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    shader.VirtualRedirectTransfer(reader);
}
void ReadConverted(ComputeShader& shader, const dynamic_array<uint8_t>& bytes, bool swapped)
{
    TypeTree tree;
    BuildTypeTree(shader, tree, 0);
    MemoryCacheReader source(bytes);
    ConvertingReadTransfer reader(source, 0, bytes.size(), tree.Root(), swapped ? uint32_t(kSwapEndianess) : 0u);
    shader.VirtualRedirectTransfer(reader);
    reader.End();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    g_Device->SetRenderer((mode & 2) != 0 ? kGfxRendererMetal : kGfxRendererOpenGLES3x);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size - 1);
    if (size > 1)
        std::memcpy(bytes.data(), data + 1, size - 1);
    ComputeShader* shader = static_cast<ComputeShader*>(
        Object::CreateByType(TypeOf<ComputeShader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if ((mode & 4) != 0)
        ReadConverted(*shader, bytes, (mode & 1) != 0);
    else if ((mode & 1) == 0)
        Read<StreamReadTransfer>(*shader, bytes);
    else
        Read<SwappedStreamReadTransfer>(*shader, bytes);
    shader->AfterLoad(0);
    shader->Cleanup();
    DestroySingleObject(shader);
    return 0;
}
