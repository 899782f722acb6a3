#pragma once

// The screen-space shadow pass: a directional light's cascaded shadow map
// turned into a screen-sized shadow mask ("Screenspace ShadowMap") with the
// graphics settings' built-in screen-space-shadows shader.

struct ShaderKeywordMask;
class Camera;
class RenderTexture;
class SharedLightData;

// Takes the shadow map `shadowMap` (returned to the pool unless the camera
// renders in stereo); the mask texture, a pooled render texture the caller
// releases, or null when the shader is missing (a warning, once per run).
RenderTexture* RenderScreenSpaceShadowMap(Camera& camera, RenderTexture* shadowMap, int shadowType, int splitMode,
                                          ShaderKeywordMask& keywords,
                                          const SharedLightData* light = nullptr);
// The sub-shader the mask draws with by its "ShadowmapFilter" tag; 0 when
// none matches.
int ChooseScreenSpaceShadowSubShader(int shadowType, bool needsInverseProjection);
// Drops the cached material (the module's clean-up).
void CleanupScreenSpaceShadows();
