// Feeds arbitrary bytes to the stream readers of procedural materials,
// procedural textures and substance archives (plainly or byte-swapped),
// runs their after-load step and writes them back.
//
// Input: mode byte (low two bits: 0 material, 1 texture, 2 archive; bit 2:
// swapped read), then data.
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Procedural/ProceduralMaterial.h"
#include "Runtime/Shaders/Procedural/ProceduralTexture.h"
#include "Runtime/Shaders/Procedural/SubstanceArchive.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

// Runs once, before any object is created. Texture is registered ahead of Texture2D, and
// TypeRegistry::Initialize follows the last registration.
void SetUp()
{
    SetConsoleHook(Quiet);
    InitializeObjectSystem();
    EditorExtension::RegisterClass();
    NamedObject::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    Shader::RegisterClass();
    Material::RegisterClass();
    // Registered without the system: reading and waking need no worker.
    SubstanceArchive::RegisterClass();
    ProceduralTexture::RegisterClass();
    // Names Material as the base class explicitly, so it stays after Material's own registration.
    RegisterObjectClass<ProceduralMaterial, Material>("ProceduralMaterial", "", 185, false);
    RegisterBuiltinValueTypes();
    TypeRegistry::Initialize();
    FastPropertyName::InitializeRegistry();
    ShaderKeywordRegistry::Initialize();
    ShaderTagRegistry::Initialize();
    // Static, because both setters below receive its address and the device must outlive this
    // function.
    static NullGfxDevice device;
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
}

// One body serves both reader classes. The source and reader exist only for this call, so the
// object is filled by the time it returns.
template <class Reader> void Read(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    Reader reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
}

// Modes 2 and 3 both give an archive, so every two-bit value has a type.
const TypeRecord* TypeOfMode(int mode)
{
    switch (mode)
    {
    case 0: return TypeOf<ProceduralMaterial>();
    case 1: return TypeOf<ProceduralTexture>();
    default: return TypeOf<SubstanceArchive>();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression turns the void call into an initialiser, which runs on the first input
    // only.
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size < 1)
        return 0;
    // For example, 5 is binary 101: mode 1, a texture, with the swapped read.
    const int mode = data[0] & 3;
    const bool swapped = (data[0] & 4) != 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    // The bytes need no clearing because the copy below fills them all. With only a mode byte the
    // buffer stays empty and the copy is skipped.
    bytes.resize_uninitialized(size - 1);
    if (size > 1)
        std::memcpy(bytes.data(), data + 1, size - 1);
    Object* object = Object::CreateByType(TypeOfMode(mode), 0, kMemBaseObject, kCreateObjectDefault);
    if (swapped)
        Read<SwappedStreamReadTransfer>(*object, bytes);
    else
        Read<StreamReadTransfer>(*object, bytes);
    object->AfterLoad(0);
    // The cast holds because TypeOfMode creates a ProceduralTexture for mode 1. The image is
    // extracted only after AfterLoad has run.
    if (mode == 1)
    {
        Image image(4, 4, 4);
        static_cast<ProceduralTexture*>(object)->ExtractImage(&image);
    }
    dynamic_array<uint8_t> back(kMemTempAlloc);
    WriteObjectToBuffer(*object, back, 0);
    DestroySingleObject(object);
    return 0;
}
