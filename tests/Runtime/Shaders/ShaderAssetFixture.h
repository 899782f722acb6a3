/*
 * Makes small shaders in memory and gives each test an object world in which they load like
 * assets. Free helpers compose a SerializedShader whose passes carry the same variant in both
 * program slots; Load turns it into a live Shader, and Register also enters that shader in the
 * name map used for by-name lookups. SetUp registers the classes before the world is finished and
 * puts device, caps and pass context in place before a shader loads. TearDown clears the queues,
 * the error runtime and the manager slot while the test objects still exist, then destroys them.
 */
#pragma once

// Shaders built from parsed forms on the recording device, for the shader
// asset and material suites: drawable passes, loading, an error shader and
// a name map in its manager slot.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderBuilding.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"
#include "tests/Runtime/Shaders/ShaderTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/objects/TestObjectWorld.h"


using namespace ShaderLab;

namespace shader_asset_fixture
{
inline ShaderTag Tag(const char* name)
{
    return ShaderTagRegistry::GetOrCreate(name);
}

inline SerializedSubProgram InlineVariant(uint8_t code, const std::vector<const char*>& keywords = {})
{
    SerializedSubProgram sub;
    // Must equal the accepted program type that SetUp writes to the caps; with another value the
    // variant would not match that list.
    sub.m_GpuProgramType = 4;
    sub.m_Code = {code, 1, 2, 3};
    for (const char* k : keywords)
        sub.m_KeywordSet.Enable(ShaderKeywordRegistry::GetOrCreate(k));
    return sub;
}

// A pass with vertex and fragment programs that the test device runs.
inline SerializedPass DrawablePass(const char* name, const char* lightMode = nullptr, uint8_t code = 1)
{
    SerializedPass pass;
    pass.m_State.m_Name = name;
    if (lightMode != nullptr)
        pass.m_State.m_Tags.tags[kShaderTagLightMode] = Tag(lightMode);
    // Bits 1 and 2, together 6, stand for the two m_Programs slots filled next, so mask and slots
    // have to change together.
    pass.m_ProgramMask = (1u << 1) | (1u << 2);
    pass.m_Programs[1].m_SubPrograms.push_back(InlineVariant(code));
    pass.m_Programs[2].m_SubPrograms.push_back(InlineVariant(code));
    return pass;
}

inline SerializedShader OnePassShader(const char* name, const char* lightMode = nullptr)
{
    SerializedShader s;
    s.m_Name = name;
    s.m_SubShaders.resize(1);
    s.m_SubShaders[0].m_Passes.push_back(DrawablePass("FIRST", lightMode));
    return s;
}

class ShaderAssetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Shader::RegisterClass();
        ScriptMapper::RegisterClass();
        Material::RegisterClass();
        ShaderVariantCollection::RegisterClass();
        FinishTestObjectWorld();
        SetGlobalMaximumLOD(INT_MAX);
        // The caps are global, so the old values are kept here before the two writes below and put
        // back by TearDown.
        savedCaps = GetGraphicsCaps().gles;
        GetGraphicsCaps().gles.acceptedProgramTypes[0] = 4;
        GetGraphicsCaps().gles.acceptedProgramTypeCount = 1;
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        CreateGlobalShaderPassContext();
        mapper = NewTestObject<ScriptMapper>();
        SetManagerInSlot(kManagerScriptMapper, mapper);
    }
    void TearDown() override
    {
        ClearShaderPendingLists();
        // Also runs in tests that never made an error shader, or that released its runtime
        // themselves.
        Shader::ReleaseErrorRuntime();
        SetManagerInSlot(kManagerScriptMapper, nullptr);
        DestroyAllTestObjects();
        EndTestObjectWorld();
        DestroyGlobalShaderPassContext();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        GetGraphicsCaps().gles = savedCaps;
    }

    // A shader as a load leaves it: read, then after-load.
    Shader* Load(const SerializedShader& parsed, bool baked = false, std::vector<Shader*> references = {})
    {
        Shader* shader = NewTestObject<Shader>();
        // Form, baked flag and references all have to be in place before AfterLoad, which builds
        // the runtime and looks up the fallback from them.
        shader->GetParsedForm() = parsed;
        shader->SetBaked(baked);
        for (Shader* r : references)
            shader->GetDependencies().push_back(PPtr<Shader>(r->GetInstanceID()));
        shader->PrepareForParse();
        shader->AfterLoad(0);
        return shader;
    }
    Shader* Register(const SerializedShader& parsed)
    {
        // The name is entered only after the load, so a fallback has to be registered before the
        // shader that names it is loaded.
        Shader* shader = Load(parsed);
        mapper->AddShader(shader->GetInstanceID(), parsed.m_Name.c_str());
        return shader;
    }
    // The error shader: magenta, its runtime shared by unusable shaders.
    Shader* MakeErrorShader()
    {
        Shader* error = Load(OnePassShader("Hidden/InternalErrorShader"));
        SetErrorShader(error);
        return error;
    }

    ShaderRecordingDevice device{kGfxRendererOpenGLES3x};
    GraphicsCapsGLES savedCaps;
    ScriptMapper* mapper = nullptr;
};
} // namespace shader_asset_fixture
