/*
 * Registers the lighting classes and links the module into the player's frame and into the
 * renderers. Installing puts LightingHook73 in a frame service slot and remembers the function
 * found there, so each frame runs that function first and then updates the proxy volumes. Removing
 * puts the remembered function back and clears the lookup functions.
 */
#include "Runtime/Lighting/LightingModule.h"

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbeGroup.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderSettings.h"

void RegisterLightingModuleClasses()
{
    Light::RegisterClass();
    RenderSettings::RegisterClass();
    LightProbes::RegisterClass();
    LightProbeGroup::RegisterClass();
    LightProbeProxyVolume::RegisterClass();
}

#include "Runtime/Player/PlayerFrameHooks.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/Renderer.h"

namespace
{
void (*g_PreviousHook73)() = nullptr;

void LightingHook73()
{
    if (g_PreviousHook73 != nullptr)
        g_PreviousHook73();
    if (LightProbeProxyVolumeManager* manager = LightProbeProxyVolumeManager::Get())
        manager->Update();
}

int ProxyVolumeIndexOf(const BaseRenderer& renderer)
{
    // A BaseRenderer that is not a Renderer has no game object to look up, so it gets −1.
    const Renderer* r = dynamic_cast<const Renderer*>(&renderer);
    if (r == nullptr)
        return -1;
    return GetLightProbeProxyVolumeIndex(r->GetGameObjectPtr(), renderer.GetLightProbeVolumeOverride());
}
} // namespace

void RunLightingFrameUpdate()
{
    LightingHook73();
}

void InstallLightingServices()
{
    PlayerFrameServices& services = GetPlayerFrameServices();
    // Without this test a second install would save LightingHook73 as its own predecessor, and the
    // hook would call itself without end.
    if (services.particlesAndPendingRenderers != &LightingHook73)
    {
        g_PreviousHook73 = services.particlesAndPendingRenderers;
        services.particlesAndPendingRenderers = &LightingHook73;
    }
    InstallLightProbeSampling();
    SetLightProbeProxyVolumeIndexFunction(&ProxyVolumeIndexOf);
}

void RemoveLightingServices()
{
    PlayerFrameServices& services = GetPlayerFrameServices();
    // The slot is restored only while it still holds this hook, so a function installed on top
    // later is not overwritten.
    if (services.particlesAndPendingRenderers == &LightingHook73)
        services.particlesAndPendingRenderers = g_PreviousHook73;
    g_PreviousHook73 = nullptr;
    SetLightProbeSamplingFunction(nullptr);
    SetLightProbeProxyVolumeIndexFunction(nullptr);
}
