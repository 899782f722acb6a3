// Feeds arbitrary bytes to the readers of materials, the shader name map
// and variant collections (plainly or byte-swapped), then runs what a load
// runs after reading: a material's after-load build, the map's lookups,
// and a shader's build into its runtime shader.
//
// Input: mode byte (low two bits: 0 material, 1 name map, 2 variant
// collection, 3 shader with its build; bit 2: swapped read), then data.
#include <cstdint>
#include <cstring>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

namespace
{
// One object of the chosen class is made per input, filled by Read, put through its after-load
// work and destroyed. SetUp runs once before the first input and leaves the registries, a null
// graphics device and the shader pass context in place for all later ones. The name map takes its
// own path: it is searched by name and gets no AfterLoad, while the other three classes do.
bool Quiet(int, const char*, va_list)
{
    return false;
}

// Classes are registered before TypeRegistry::Initialize, and the device is installed before the
// shader pass context is created.
void SetUp()
{
    SetConsoleHook(Quiet);
    InitializeObjectSystem();
    EditorExtension::RegisterClass();
    NamedObject::RegisterClass();
    GameManager::RegisterClass();
    Shader::RegisterClass();
    ScriptMapper::RegisterClass();
    Material::RegisterClass();
    ShaderVariantCollection::RegisterClass();
    RegisterBuiltinValueTypes();
    TypeRegistry::Initialize();
    FastPropertyName::InitializeRegistry();
    ShaderKeywordRegistry::Initialize();
    ShaderTagRegistry::Initialize();
    // Static because its address is handed out twice below and must stay valid after this function
    // returns.
    static NullGfxDevice device;
    device.SetRenderer(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    // The entry and the count below belong together: a count of 1 makes just slot 0 of the list
    // valid.
    GetGraphicsCaps().gles.acceptedProgramTypes[0] = 4;
    GetGraphicsCaps().gles.acceptedProgramTypeCount = 1;
    CreateGlobalShaderPassContext();
}

// Byte order comes from the Reader type alone, since both are constructed with 0. A failed read is
// not reported to the caller.
template <class Reader> void Read(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    Reader reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    object.VirtualRedirectTransfer(reader);
}

const TypeRecord* TypeOfMode(int mode)
{
    switch (mode)
    {
    case 0:
        return TypeOf<Material>();
    case 1:
        return TypeOf<ScriptMapper>();
    case 2:
        return TypeOf<ShaderVariantCollection>();
    // Mode is masked to 0-3 by the caller, so this case stands for 3.
    default:
        return TypeOf<Shader>();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size < 1)
        return 0;
    const int mode = data[0] & 3;
    // A first byte of 5 is mode 1 with a swapped read; 4 is a swapped material.
    const bool swapped = (data[0] & 4) != 0;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size - 1);
    // A one-byte input leaves the array empty, and the copy is skipped so that memcpy never gets a
    // pointer from an empty array.
    if (size > 1)
        std::memcpy(bytes.data(), data + 1, size - 1);
    Object* object = Object::CreateByType(TypeOfMode(mode), 0, kMemBaseObject, kCreateObjectDefault);
    if (swapped)
        Read<SwappedStreamReadTransfer>(*object, bytes);
    else
        Read<StreamReadTransfer>(*object, bytes);
    if (mode == 1)
    {
        ScriptMapper* mapper = static_cast<ScriptMapper*>(object);
        mapper->FindShader("Diffuse");
        // The names come from the input itself. FindShader runs during the iteration, so it must
        // not add or remove entries of this map.
        for (const auto& entry : mapper->GetShaders().m_ObjectToName)
            mapper->FindShader(entry.second.c_str());
    }
    else
        object->AfterLoad(0);
    if (mode == 0)
    {
        Material* material = static_cast<Material*>(object);
        // The checksum is taken over the material as loaded, before the keyword below changes it.
        material->ComputeCRC();
        material->EnableKeyword("FUZZ_KEYWORD");
    }
    DestroySingleObject(object);
    return 0;
}
