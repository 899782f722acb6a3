#pragma once

// A real-time light carried by one particle: a copy of the template light's
// shared data, placed, coloured and sized by its particle every step.

#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/SharedLightData.h"

class ParticleLightNode : public SharedLightData
{
public:
    explicit ParticleLightNode(const SharedLightData& lightTemplate);
    static ParticleLightNode* Create(const SharedLightData& lightTemplate);
    // Drops the module's reference; the renderer may still hold others.
    void ReleaseNode() { Release(kMemParticles); }
};

// The light gathering's callback over every listed system with lights.
void AddVisibleParticleLights(const LightCullingParameters& view, LightCullResults& results, ActiveLights& lights,
                              int& count, int lightType);
// Registered once a system with lights has completed an update.
void RegisterParticleLightCulling();
void UnregisterParticleLightCulling();
