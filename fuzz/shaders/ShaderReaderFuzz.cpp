// Feeds arbitrary bytes to the shader readers: a stored Shader object read
// plainly or byte-swapped (its parsed form, the program block of the running
// platform and its decompression), every sub-program of the read made from
// the program table; or one compiled-program entry parsed directly.
//
// Input: mode byte (0 plain read, 1 swapped read, 2 one entry), then data.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBlobEntry.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"

namespace
{
// Each input runs against process-wide state that SetUp builds once: the silenced console, the
// registered classes, the name, keyword and tag registries, and a null device set to the GLES 3
// renderer. For a stored shader, the entry point copies the data, ReadShader fills a fresh Shader
// from it, and MakeSubPrograms works on the parsed form that the read left. Entry mode creates no
// Shader and gives the raw range to ShaderBlobEntry.
bool Quiet(int, const char*, va_list)
{
    return false;
}

void SetUp()
{
    SetConsoleHook(Quiet);
    InitializeObjectSystem();
    EditorExtension::RegisterClass();
    NamedObject::RegisterClass();
    Shader::RegisterClass();
    RegisterBuiltinValueTypes();
    TypeRegistry::Initialize();
    FastPropertyName::InitializeRegistry();
    ShaderKeywordRegistry::Initialize();
    ShaderTagRegistry::Initialize();
    // Static because the two setters below take its address, and later inputs run after SetUp has
    // returned.
    static NullGfxDevice device;
    device.SetRenderer(kGfxRendererOpenGLES3x);
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    // The list is filled by hand, so the count has to match the slots written: one entry, in slot
    // 0.
    GetGraphicsCaps().gles.acceptedProgramTypes[0] = 4;
    GetGraphicsCaps().gles.acceptedProgramTypeCount = 1;
}

template <class Reader> void ReadShader(Shader& shader, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    Reader reader(0);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    shader.VirtualRedirectTransfer(reader);
}

// Each sub-program is destroyed as soon as it is made, so none outlives its loop step. One
// property list is passed to all the creations, and an empty parsed form makes nothing.
void MakeSubPrograms(Shader& shader)
{
    ShaderLab::PropertyIdList used;
    for (SerializedSubShader& sub : shader.GetParsedForm().m_SubShaders)
        for (SerializedPass& pass : sub.m_Passes)
            for (SerializedProgram& program : pass.m_Programs)
                for (SerializedSubProgram& s : program.m_SubPrograms)
                    ShaderLab::DestroySubProgram(ShaderLab::CreateSubProgram(s, used, shader));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The comma expression runs SetUp during the first call only, ahead of the size check, so even
    // an empty first input triggers it.
    static bool ready = (SetUp(), true);
    (void)ready;
    if (size < 1)
        return 0;
    const uint8_t mode = data[0] % 3;
    if (mode == 2)
    {
        // The caller owns the parsed entry, and deleting a null result does nothing. A lone mode
        // byte gives an empty range, since both pointers are then data + 1.
        delete ShaderBlobEntry::Parse(data + 1, data + size);
        ShaderBlobEntry::PeekProgramType(data + 1, data + size);
        return 0;
    }
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.resize_uninitialized(size - 1);
    // With no data after the mode byte the copy is skipped, as memcpy needs valid pointers even
    // for zero bytes.
    if (size > 1)
        std::memcpy(bytes.data(), data + 1, size - 1);
    Shader* shader =
        static_cast<Shader*>(Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (mode == 0)
        ReadShader<StreamReadTransfer>(*shader, bytes);
    else
        ReadShader<SwappedStreamReadTransfer>(*shader, bytes);
    MakeSubPrograms(*shader);
    DestroySingleObject(shader);
    return 0;
}
