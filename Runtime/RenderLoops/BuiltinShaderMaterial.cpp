/*
 * Checks the active sub-shader's pass count, then creates the slot's material or switches its
 * shader. Each earlier exit returns whatever the slot already resolves to.
 */
#include "Runtime/RenderLoops/BuiltinShaderMaterial.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

Material* EnsureBuiltinShaderMaterial(const BuiltinShaderSettings& setting, PPtr<Material>& slot, int minimumPasses)
{
    Shader* shader = setting.m_Shader;
    Material* material = slot;
    if (shader == nullptr)
        return material;
    ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
    int passes = 0;
    if (runtime != nullptr && !runtime->subShaders.empty())
    {
        // A negative active index falls back to sub-shader 0. An index past the end leaves passes
        // at 0, which fails every positive minimum.
        const size_t active = size_t(runtime->activeSubShader < 0 ? 0 : runtime->activeSubShader);
        if (active < runtime->subShaders.size())
            passes = runtime->subShaders[active]->passCount;
    }
    if (passes < minimumPasses)
    {
        LogErrorObjectF(shader->GetInstanceID(), "This custom render path shader needs to have at least %i passes.",
                        minimumPasses);
        return material;
    }
    if (material == nullptr)
    {
        material = Material::CreateMaterial(shader, 61);
        // A failed creation stores id 0, so the slot names no material and null is returned.
        slot = PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0);
    }
    else if (material->GetShader() != shader)
        material->SetShader(shader);
    return material;
}
