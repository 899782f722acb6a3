// A warm Material::SetPass on the null device against applying the same
// pass directly (what the material adds: keyword merge, build check, state
// key). Loading 500 stored shaders with their runtime build against reading
// the same bytes alone.

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "tools/datawriter/shaders/ShaderFixtureWriter.h"

namespace
{
bool Quiet(int, const char*, va_list)
{
    return false;
}

// Builds the smallest shader these benchmarks need: one property, one subshader and one pass, with
// a program for stages 1 and 2. BM_PassApplyDirect relies on subshader 0 and pass 0 being there.
SerializedShader DrawableShader(const char* name)
{
    SerializedShader s;
    s.m_Name = name;
    SerializedProperty color;
    color.m_Name = "_Color";
    color.m_Type = kSerializedPropertyColor;
    color.m_DefValue[0] = color.m_DefValue[3] = 1.0f;
    s.m_PropInfo.m_Props.push_back(color);
    s.m_SubShaders.resize(1);
    SerializedPass pass;
    pass.m_State.m_Name = "P";
    // One bit for each stage that has a program, 2 | 4 = 6. It must agree with the stages filled
    // in the loop below.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    for (int stage : {1, 2})
    {
        SerializedSubProgram sub;
        // Must be a type the device caps accept; World lists this same value in
        // acceptedProgramTypes.
        sub.m_GpuProgramType = 4;
        sub.m_Code = {1, 2, 3, 4};
        pass.m_Programs[stage].m_SubPrograms.push_back(sub);
    }
    s.m_SubShaders[0].m_Passes.push_back(pass);
    return s;
}

struct World
{
    // The device setters receive the address of this member, so the world has to outlive all
    // drawing; GetWorld keeps it in a static.
    NullGfxDevice device;
    // Classes are registered after the object system starts and before TypeRegistry::Initialize.
    // The name, keyword and tag registries follow, and the global pass context is created last,
    // once the device and its caps are set.
    World()
    {
        SetConsoleHook(Quiet);
        InitializeObjectSystem();
        EditorExtension::RegisterClass();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Shader::RegisterClass();
        ScriptMapper::RegisterClass();
        Material::RegisterClass();
        RegisterBuiltinValueTypes();
        TypeRegistry::Initialize();
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        device.SetRenderer(kGfxRendererOpenGLES3x);
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        // Makes the program type used by DrawableShader the single accepted one. The count below
        // must cover the entries filled here.
        GetGraphicsCaps().gles.acceptedProgramTypes[0] = 4;
        GetGraphicsCaps().gles.acceptedProgramTypeCount = 1;
        CreateGlobalShaderPassContext();
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

// Creates a shader object and fills it from the stored bytes; AfterLoad then does the runtime
// build, only when asked. Callers that set or apply a pass need build to be true. The caller
// destroys the result.
Shader* LoadShader(const dynamic_array<uint8_t>& bytes, bool build)
{
    Shader* shader =
        static_cast<Shader*>(Object::CreateByType(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    ReadObjectFromBuffer(*shader, bytes, 0);
    if (build)
        shader->AfterLoad(0);
    return shader;
}

// The block argument is default-constructed; the program bytes travel in m_Code of each
// subprogram.
dynamic_array<uint8_t> StoredShaderBytes()
{
    SerializedShader parsed = DrawableShader("Bench/Unlit");
    return WriteStoredShader("Bench/Unlit", parsed, StoredProgramBlocks());
}

void BM_MaterialSetPassWarm(benchmark::State& state)
{
    GetWorld();
    Shader* shader = LoadShader(StoredShaderBytes(), true);
    Material* material = Material::CreateMaterial(shader, 0);
    // Gives the material a keyword of its own, so SetPass has something to merge with those of the
    // context.
    material->EnableKeyword("BENCH_MATERIAL_KW");
    ShaderPassContext& context = *GetGlobalShaderPassContextPtr();
    // The first call does the one-time work outside the timing, so the loop measures only repeated
    // calls with nothing changed.
    material->SetPass(0, context, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(material->SetPass(0, context, 0));
    // The material goes before the shader it was created from.
    DestroySingleObject(material);
    DestroySingleObject(shader);
}
BENCHMARK(BM_MaterialSetPassWarm);

// Baseline: the pass applied with the material's built data, no material.
void BM_PassApplyDirect(benchmark::State& state)
{
    GetWorld();
    Shader* shader = LoadShader(StoredShaderBytes(), true);
    Material* material = Material::CreateMaterial(shader, 0);
    // Takes a reference that must be given back with ReleaseReference after the loop. Until then
    // the state key and properties passed to ApplyPass stay valid.
    SharedMaterialData* data = material->AcquireSharedMaterialData();
    ShaderLab::Pass* pass = shader->GetRuntimeShader()->subShaders[0]->passes[0];
    ShaderPassContext& context = *GetGlobalShaderPassContextPtr();
    ShaderLab::SubProgram* programs[kShaderTypeCount] = {};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            pass->ApplyPass(int32_t(data->stateKey), &data->properties, context, shader, 0, nullptr, programs));
    data->ReleaseReference();
    DestroySingleObject(material);
    DestroySingleObject(shader);
}
BENCHMARK(BM_PassApplyDirect);

// Each timed pass creates and fills 500 shaders from one byte array written beforehand, so the
// reported time is for all 500. With build false the same steps run except AfterLoad, so the
// difference between the two benchmarks is the build.
void LoadMany(benchmark::State& state, bool build)
{
    GetWorld();
    const dynamic_array<uint8_t> bytes = StoredShaderBytes();
    std::vector<Shader*> shaders(500);
    for (auto _ : state)
    {
        for (Shader*& s : shaders)
            s = LoadShader(bytes, build);
        // Destruction is kept out of the timing, but it has to happen on every pass or the objects
        // would pile up from one to the next.
        state.PauseTiming();
        for (Shader* s : shaders)
            DestroySingleObject(s);
        state.ResumeTiming();
    }
}

void BM_Load500ShadersWithBuild(benchmark::State& state)
{
    LoadMany(state, true);
}
BENCHMARK(BM_Load500ShadersWithBuild)->Unit(benchmark::kMillisecond);

// Baseline: the same objects made and their bytes read, nothing built.
void BM_Read500ShaderBytes(benchmark::State& state)
{
    LoadMany(state, false);
}
BENCHMARK(BM_Read500ShaderBytes)->Unit(benchmark::kMillisecond);
} // namespace
