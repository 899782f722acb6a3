/*
 * Builds and takes apart the engine state that each rendering binding test runs in. SetUp goes
 * from device and capabilities to native classes, then managers, then the scripting runtime,
 * because each stage uses the ones before it; TearDown destroys the native objects while the
 * runtime is still up and restores the global capability record last. The helpers then make
 * shaders, materials and managed objects inside that world, so they need a finished SetUp. A
 * global test environment runs the engine's initialise and cleanup callbacks around the whole
 * suite.
 */
#include "tests/Runtime/Scripting/Bindings/Rendering/RenderingBindingsWorld.h"

#include <cstdlib>
#include <mutex>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderLab.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "engine-api/EngineApi.h"
#include "engine-api/Object.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace RenderingTest
{
struct Shader : ZazavEngine::Object
{
};
struct Material : ZazavEngine::Object
{
};
struct Texture : ZazavEngine::Object
{
};
struct Texture2D : Texture
{
};
struct Texture3D : Texture
{
};
struct RenderTexture : Texture
{
};
struct Mesh : ZazavEngine::Object
{
};
struct Camera : ZazavEngine::Object
{
};

// Looks the name up in the image under construction and declares the class just when the lookup
// finds none, so a class the engine API already defines keeps its own definition.
template <class T, class P> void AddIfMissing(script::ImageBuilder& b, const char* name)
{
    if (script::ClassFromName(b.GetImage(), "ZazavEngine", name) == nullptr)
        b.Class<T>("ZazavEngine", name).template Parent<P>();
}

// An image registrar for "ZazavEngine.dll". The empty structs above serve as type tags for the
// builder, and base classes come before the classes derived from them.
void RegisterEngineAdditions(script::ImageBuilder& b)
{
    AddIfMissing<Shader, ZazavEngine::Object>(b, "Shader");
    AddIfMissing<Material, ZazavEngine::Object>(b, "Material");
    AddIfMissing<Texture, ZazavEngine::Object>(b, "Texture");
    AddIfMissing<Texture2D, Texture>(b, "Texture2D");
    AddIfMissing<Texture3D, Texture>(b, "Texture3D");
    AddIfMissing<RenderTexture, Texture>(b, "RenderTexture");
    AddIfMissing<Mesh, ZazavEngine::Object>(b, "Mesh");
    AddIfMissing<Camera, ZazavEngine::Object>(b, "Camera");
}

// The start-up steps the player runs (the property-name and tag registries
// among them), once for the whole suite.
class ShaderEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // Taking the address links the unit whose static initialiser
        // registers the shader records.
        volatile auto keep = &ShaderLab::Initialize;
        (void)keep;
        // Must come before the check below, which expects the property-name registry to exist once
        // the callbacks have run.
        RunInitializeCallbacks();
        EXPECT_TRUE(FastPropertyName::IsRegistryCreated());
    }
    void TearDown() override { RunCleanupCallbacks(); }
};
// Static initialisation registers the environment before the tests start. The test framework takes
// ownership of the object, so nothing here deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ShaderEnvironment);
} // namespace RenderingTest

void RenderingBindingsWorld::SetUp()
{
    // Copied before the first change below. The record is global, and TearDown writes this copy
    // back so that limits and flags set by one test do not reach the next.
    savedCaps = GetGraphicsCaps();
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.maxRenderTextureSize = 1024;
    // AFailedCreationRaisesAndLeavesNoTexture depends on this limit: it asks for a width of 16385,
    // one more than allowed.
    caps.maxTextureSize = 16384;
    for (bool& f : caps.renderTextureFormatSupport)
        f = true;
    caps.gles.acceptedProgramTypes[0] = 4;
    caps.gles.acceptedProgramTypeCount = 1;
    SetGfxDevice(&device);
    SetRealGfxDevice(&device);
    // Static because the device is handed their addresses, which have to stay valid after SetUp
    // returns.
    static RenderSurfaceBase color = {}, depth = {};
    color.colorSurface = 1;
    device.SetBackBufferColorDepthSurface(&color, &depth);

    // Class registration sits between the Begin and Finish calls, with Texture ahead of the
    // texture classes derived from it.
    BeginTestObjectWorld();
    NamedObject::RegisterClass();
    GameManager::RegisterClass();
    Texture::RegisterClass();
    Texture2D::RegisterClass();
    Texture3D::RegisterClass();
    RenderTexture::RegisterClass();
    Shader::RegisterClass();
    ScriptMapper::RegisterClass();
    Material::RegisterClass();
    Mesh::RegisterClass();
    TagManager::RegisterClass();
    ::Camera::RegisterClass();
    RegisterScriptingEngineClasses();
    FinishTestObjectWorld();
    InitializeTextureState();
    SetGlobalMaximumLOD(INT_MAX);
    CreateGlobalShaderPassContext();
    RenderTexture::SetActive(nullptr);

    mapper = NewTestObject<ScriptMapper>();
    // Shader::Find resolves names through the mapper in this slot, which is the same one NewShader
    // adds its shaders to.
    SetManagerInSlot(kManagerScriptMapper, mapper);
    TagManager* tags = NewTestObject<TagManager>();
    tags->ResetToDefaults();
    SetManagerInSlot(kManagerTagManager, tags);

    // SetUp runs once per test, but the registrars are to be added once per process. The engine
    // API's registrar goes in first, so that AddIfMissing can find the classes it defines.
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       engine_api::AddEngineApiImageRegistrar();
                       script::AddImageRegistrar("ZazavEngine.dll", &RenderingTest::RegisterEngineAdditions);
                   });
    const char* argv[] = {""};
    // A failure here leaves SetUp at once with manager still null. The test body is then skipped,
    // but TearDown still runs.
    ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
    manager = NewTestObject<MonoManager>();
    manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
    {
        LogCapture quiet;
        manager->AfterLoad(0);
        GetCommonScriptingClasses();
    }
}

// The order matters: manager slots are emptied before their objects are destroyed, objects go
// before the runtime that holds their wrappers, and the device pointers are cleared before the
// fixture, which owns the device, goes away.
void RenderingBindingsWorld::TearDown()
{
    // Cleared so that the next test starts with shaderInstanceID 0, which the SetPass test relies
    // on when it checks that a refused pass records nothing.
    GetScriptingLastSetPass() = ScriptingLastSetPass();
    {
        LogCapture quiet;
        CleanupRenderBufferManager();
        RenderTexture::SetActive(nullptr);
        ClearShaderPendingLists();
        Shader::ReleaseErrorRuntime();
        SetManagerInSlot(kManagerScriptMapper, nullptr);
        SetManagerInSlot(kManagerTagManager, nullptr);
        DestroyAllTestObjects();
    }
    // The manager was made with NewTestObject and went with the other test objects above, so the
    // pointer must not outlive that call.
    manager = nullptr;
    CleanupScriptingRuntime();
    EndTestObjectWorld();
    CleanupTextureState();
    DestroyGlobalShaderPassContext();
    SetGfxDevice(nullptr);
    SetRealGfxDevice(nullptr);
    GetGraphicsCaps() = savedCaps;
}

ScriptingObjectPtr RenderingBindingsWorld::Wrapper(Object* object)
{
    // A missing wrapper is recorded as a failure, yet the test goes on and the caller receives
    // null.
    ScriptingObjectPtr w = ScriptingWrapperFor(object);
    EXPECT_NE(w, nullptr);
    return w;
}

ScriptingObjectPtr RenderingBindingsWorld::NewManaged(const char* className)
{
    script::Class* klass =
        script::ClassFromName(script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll"), "ZazavEngine", className);
    EXPECT_NE(klass, nullptr) << className;
    return script::ObjectNew(klass);
}

// The parsed form has to be in place before PrepareForParse and AfterLoad work on it. The mapper
// entry comes last and makes the finished shader findable by name.
Shader* RenderingBindingsWorld::NewShader(const char* name)
{
    using namespace shader_asset_fixture;
    Shader* shader = NewTestObject<Shader>();
    shader->GetParsedForm() = OnePassShader(name);
    shader->PrepareForParse();
    shader->AfterLoad(0);
    mapper->AddShader(shader->GetInstanceID(), name);
    return shader;
}

Material* RenderingBindingsWorld::NewMaterial(Shader* shader)
{
    return Material::CreateMaterial(shader, 0);
}

// Builds "Class: message", with "?" or "<null>" standing in for a missing part. An empty message
// leaves the trailing space, as in "System.NullReferenceException: ".
std::string ExceptionTextOf(script::Object* exception)
{
    if (exception == nullptr)
        return "<none>";
    char* klass = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(exception)));
    char* text = script::StringToCString(script::ExceptionGetMessage(exception));
    std::string s = std::string(klass != nullptr ? klass : "?") + ": " + (text != nullptr ? text : "<null>");
    // Both C strings belong to the caller and are released once their text has been copied into s.
    // Freeing a null pointer does nothing, so the fallback cases need no check.
    std::free(klass);
    std::free(text);
    return s;
}

script::String* ManagedString(const char* text)
{
    return script::StringNew(text);
}
