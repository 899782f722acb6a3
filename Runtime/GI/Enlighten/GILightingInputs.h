#pragma once

// The engine's side of the lighting-input hashes: the records of
// LightingInputs.h filled from the render settings, lights and materials,
// the gathering of the lights that take part in GI, and typed lookups by
// instance id (exactly the named class, no derived ones).

#include <cstdint>
#include <vector>

#include "Runtime/GI/Enlighten/LightingInputs.h"

class Light;
class Material;
class MeshRenderer;
class Object;
class Terrain;

// From the installed render settings; zero without them.
Hash128 ComputeEnvironmentHash();
Hash128 ComputeSkyboxEnvironmentHash(const Material& skybox);
// Null gives (0, 0).
Hash128 ComputeMaterialHash(const Material* material);
Hash128 ComputeLightHash(const Light& light);

// Appends the scene lights (enabled, active, not assets) whose kind lies in
// the mask, in the light manager's order; answers how many were added.
int GatherGILights(std::vector<Light*>& out, int32_t lightmappingMask);

// Live objects only: GI never loads an object to look at it.
Object* FindObjectByInstanceID(int32_t instanceID);
MeshRenderer* FindMeshRendererByInstanceID(int32_t instanceID);
Light* FindLightByInstanceID(int32_t instanceID);
Terrain* FindTerrainByInstanceID(int32_t instanceID);

// The last "META" pass of the material's shader (the error shader's without
// one) in its active sub-shader, or -1.
int FindMetaPassIndex(const Material& material);
// (m_LightmapFlags AND 5) = 1 and (m_LightmapFlags AND 6) = 2.
bool MaterialLightmapFlagsTestA(const Material& material);
bool MaterialLightmapFlagsTestB(const Material& material);
