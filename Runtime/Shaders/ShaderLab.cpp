#include "Runtime/Shaders/ShaderLab.h"

#include "Runtime/Player/ScriptStringToPropertyID.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace ShaderLab
{
void Initialize(void*)
{
    ShaderKeywordRegistry::Initialize();
    ShaderTagRegistry::Initialize();
    SetPropertyNameToIDFunction(&PropertyNameToID);
}

void Shutdown(void*)
{
    SetPropertyNameToIDFunction(nullptr);
    ShaderKeywordRegistry::Shutdown();
    ShaderTagRegistry::Shutdown();
}
} // namespace ShaderLab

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
