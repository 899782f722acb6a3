/*
 * Copies lighting state from live engine objects into plain records and passes those to the hash
 * overloads in LightingInputs.h. The hashes nest: the skybox material's hash is joined with the
 * sun direction, and that result goes into the environment hash. Beside this it looks up objects
 * by instance id, selects the lights for GI and finds a shader's meta pass.
 */
#include "Runtime/GI/Enlighten/GILightingInputs.h"

#include <cstring>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ZazavPropertySheet.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Comparing the type index for equality, instead of asking Is<T>, is what keeps derived types out;
// it also makes the static_cast valid.
template <class T>
T* FindExactly(int32_t instanceID)
{
    Object* object = FindObjectByInstanceID(instanceID);
    if (object == nullptr || object->GetRuntimeTypeIndex() != TypeOf<T>()->typeIndex)
        return nullptr;
    return static_cast<T*>(object);
}
} // namespace

Object* FindObjectByInstanceID(int32_t instanceID)
{
    // Zero stands for no object, so it is answered without a lookup.
    if (instanceID == 0)
        return nullptr;
    return instance_id_map_detail::FindLive(instanceID);
}

MeshRenderer* FindMeshRendererByInstanceID(int32_t instanceID)
{
    return FindExactly<MeshRenderer>(instanceID);
}

Light* FindLightByInstanceID(int32_t instanceID)
{
    return FindExactly<Light>(instanceID);
}

Terrain* FindTerrainByInstanceID(int32_t instanceID)
{
    return FindExactly<Terrain>(instanceID);
}

Hash128 ComputeMaterialHash(const Material* material)
{
    if (material == nullptr)
        return Hash128();
    MaterialHashInputs inputs;
    const ZazavPropertySheet& sheet = material->GetSavedProperties();
    // Ids are replaced by property names, so the hash depends on the name and not on the number
    // behind it. Of a texture slot only scale and offset go in, not the texture itself.
    for (const auto& [id, env] : sheet.m_TexEnvs)
        inputs.texEnvs.push_back({PropertyNameOf(id), {env.m_Scale.x, env.m_Scale.y}, {env.m_Offset.x, env.m_Offset.y}});
    for (const auto& [id, value] : sheet.m_Floats)
        inputs.floats.push_back({PropertyNameOf(id), value});
    for (const auto& [id, value] : sheet.m_Colors)
        inputs.colors.push_back({PropertyNameOf(id), value});
    inputs.lightmapFlags = material->GetLightmapFlags();
    inputs.shaderKeywords = material->GetShaderKeywords();
    return ComputeMaterialHash(inputs);
}

Hash128 ComputeSkyboxEnvironmentHash(const Material& skybox)
{
    // Without a sun, or when it has no transform, the direction stays (0, 0, -1). Otherwise that
    // vector is turned by the sun's rotation; half a turn about the y axis gives (0, 0, 1).
    Vector3f sun(0, 0, -1);
    RenderSettings* settings = GetRenderSettingsPtr();
    if (Light* light = settings != nullptr ? settings->GetSun() : nullptr)
        if (Transform* transform = light->GetGameObject().GetTransform())
            sun = RotateVectorByQuat(transform->GetRotation(), sun);
    return ComputeSkyboxEnvironmentHash(ComputeMaterialHash(&skybox), sun.x, sun.y, sun.z);
}

Hash128 ComputeEnvironmentHash()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return Hash128();
    EnvironmentHashInputs inputs;
    inputs.ambientMode = settings->GetAmbientMode();
    inputs.skyColor = settings->GetAmbientSkyColor();
    inputs.equatorColor = settings->GetAmbientEquatorColor();
    inputs.groundColor = settings->GetAmbientGroundColor();
    inputs.ambientIntensity = settings->GetAmbientIntensity();
    // The skybox counts in mode 0 only. If it is missing or not a material, hasSkybox stays as it
    // was and the hash falls back to the sky color.
    if (inputs.ambientMode == 0)
    {
        Object* skybox = DereferenceInstanceID(settings->GetSkyboxMaterial());
        if (skybox != nullptr && skybox->Is<Material>())
        {
            inputs.hasSkybox = true;
            inputs.skyboxHash = ComputeSkyboxEnvironmentHash(*static_cast<Material*>(skybox));
        }
    }
    return ComputeEnvironmentHash(inputs);
}

Hash128 ComputeLightHash(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    LightHashInputs inputs;
    inputs.type = data.m_Type;
    // The size comes from the record's array, so the matrix source must supply at least that many
    // bytes.
    std::memcpy(inputs.lightToWorld, data.m_LightToWorld.GetPtr(), sizeof(inputs.lightToWorld));
    inputs.range = data.GetEffectiveRange();
    inputs.spotAngle = data.m_SpotAngle;
    inputs.color = data.m_Color;
    inputs.intensity = data.m_Intensity;
    inputs.bounceIntensity = light.GetBounceIntensity();
    inputs.shadowType = data.m_Shadows.m_Type;
    return ComputeLightHash(inputs);
}

// The vector is not cleared, so lights from several calls can be collected in it and only the
// return value tells what this call added. The pointers are borrowed and must not be kept beyond
// the life of the lights.
int GatherGILights(std::vector<Light*>& out, int32_t lightmappingMask)
{
    LightManager* manager = GetLightManagerPtr();
    if (manager == nullptr)
        return 0;
    int added = 0;
    manager->ForEach([&](Light& light) {
        if (light.IsPersistent() || !light.GetEnabled() || !light.IsActiveInHierarchy())
            return;
        const SharedLightData& data = light.GetLightData();
        if (!IsGILightSelected(data.m_Type, data.m_Lightmapping, lightmappingMask))
            return;
        out.push_back(&light);
        ++added;
    });
    return added;
}

int FindMetaPassIndex(const Material& material)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr)
        shader = GetErrorShader();
    if (shader == nullptr || shader->GetRuntimeShader() == nullptr)
        return -1;
    const ShaderLab::RuntimeShader& runtime = *shader->GetRuntimeShader();
    // The index is checked against both ends before use, and the sub-shader may be null as well;
    // each case means there is no meta pass.
    int index = shader->GetActiveSubShaderIndex();
    if (index < 0 || index >= static_cast<int>(runtime.subShaders.size()) || runtime.subShaders[index] == nullptr)
        return -1;
    const ShaderLab::SubShader& subShader = *runtime.subShaders[index];
    // Walking down from the end makes the first hit the last matching pass: with meta passes at 1
    // and 3 the answer is 3. Null passes are skipped.
    for (int pass = static_cast<int>(subShader.passes.size()) - 1; pass >= 0; --pass)
        if (subShader.passes[pass] != nullptr && subShader.passes[pass]->state.lightMode == ShaderLab::kLightModeMeta)
            return pass;
    return -1;
}

// True when bit 1 is set and bit 4 is clear; bit 2 is ignored. Flags 1 and 3 pass, 5 does not.
bool MaterialLightmapFlagsTestA(const Material& material)
{
    return (material.GetLightmapFlags() & 5) == 1;
}

// The same test for bit 2: flags 2 and 3 pass, 6 does not. A set bit 4 makes both tests fail.
bool MaterialLightmapFlagsTestB(const Material& material)
{
    return (material.GetLightmapFlags() & 6) == 2;
}
