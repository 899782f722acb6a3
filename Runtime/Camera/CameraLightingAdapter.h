#pragma once

// Fills the camera's lighting interface with the lighting module: light
// culling per cull, per-object light lists and the forward passes' light
// constants. Shadow maps are not drawn yet, so no shadow casters are culled.
void InstallCameraLighting();
// Empties it again; culling results still alive release their records.
void UninstallCameraLighting();

struct CullResults;
struct LightCullResults;
// The light culling of a camera's culling results; null when the cull did
// not cull lights.
const LightCullResults* GetCameraLightCullResults(const CullResults& results);
