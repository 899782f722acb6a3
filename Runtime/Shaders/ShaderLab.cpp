#include "Runtime/Shaders/ShaderLab.h"

#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Player/ScriptStringToPropertyID.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GrabPass.h"
#include "Runtime/Shaders/GraphicsCapsChecks.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace ShaderLab
{
namespace
{
void DeleteSubProgramFromDevice(void* subProgram)
{
    delete static_cast<SubProgram*>(subProgram);
}

// The built-in time values exist from graphics start-up on.
void SetTimeGlobalsAtGraphicsStart()
{
    SetTimeGlobals(-1.0f);
}
} // namespace

void Initialize(void*)
{
    ShaderKeywordRegistry::Initialize();
    ShaderTagRegistry::Initialize();
    SetPropertyNameToIDFunction(&PropertyNameToID);
    InstallGraphicsCapsHooks();
    SetGfxSubProgramDeleter(&DeleteSubProgramFromDevice);
    CallbackArray& graphicsReady = GetGlobalCallbacks().initializedGraphics;
    if (!graphicsReady.IsRegistered(&SetTimeGlobalsAtGraphicsStart))
        graphicsReady.Register(&SetTimeGlobalsAtGraphicsStart);
}

void Shutdown(void*)
{
    RemoveGraphicsCapsHooks();
    GrabPass::Reset();
    GetGlobalCallbacks().initializedGraphics.Unregister(&SetTimeGlobalsAtGraphicsStart);
    SetPropertyNameToIDFunction(nullptr);
    ShaderKeywordRegistry::Shutdown();
    ShaderTagRegistry::Shutdown();
}
} // namespace ShaderLab

// The global pass context lives here, in the unit whose static initialiser
// registers the shader records: the graphics start-up that creates the
// context links that initialiser into the player.
namespace
{
ShaderPassContext* g_GlobalContext = nullptr;
} // namespace

void CreateGlobalShaderPassContext()
{
    if (g_GlobalContext != nullptr)
        return;
    void* block = ZZ_MALLOC(kMemShader, sizeof(ShaderPassContext));
    g_GlobalContext = new (block) ShaderPassContext();
}

void DestroyGlobalShaderPassContext()
{
    if (g_GlobalContext == nullptr)
        return;
    g_GlobalContext->~ShaderPassContext();
    ZZ_FREE(kMemShader, g_GlobalContext);
    g_GlobalContext = nullptr;
}

ShaderPassContext* GetGlobalShaderPassContextPtr()
{
    return g_GlobalContext;
}

ShaderPassContext& GetDefaultPassContext()
{
    CreateGlobalShaderPassContext();
    return *g_GlobalContext;
}

namespace
{
struct RegisterShaderLab
{
    RegisterShaderLab()
    {
        AddInitializeCleanupRecord(&FastPropertyName::InitializeRegistry, &FastPropertyName::CleanupRegistry, 0,
                                   nullptr);
        AddInitializeCleanupRecord(&ShaderLab::Initialize, &ShaderLab::Shutdown, 0, nullptr);
    }
} s_RegisterShaderLab;
} // namespace
