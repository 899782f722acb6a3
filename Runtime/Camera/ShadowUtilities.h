#pragma once

// What the render loops and the shadow-map code share: the shadow keywords
// of a light pass, the shadow availability tests, and the size of a light's
// shadow map.

#include <cstdint>

struct ShaderKeywordMask;
struct ShadowCullData;

// The device and build facts the shadow code asks for beyond GraphicsCaps.
// Devices and tests may change them; the defaults are those of the OpenGL
// ES device on Mesa.
struct ShadowCapabilities
{
    // The device draws shadow maps at all (render textures, depth textures
    // and shadow-map sampling).
    bool shadows = true;
    bool pointLightShadows = true;
    // Point-light shadows must use render-texture format 0.
    bool pointLightShadowsUseFormat0 = false;
    // Native shadow maps may be sampled with bilinear filtering.
    bool filteredNativeShadowMaps = true;
    // Soft shadows (and the soft normal-bias rule) are vetoed.
    bool softShadowsExcluded = false;
    // The build's shadow switches.
    bool hasShadows = true;
    bool hasSoftShadows = true;
    // Workers that share jobified caster drawing; 0: the job system's.
    int drawWorkers = 0;
};
ShadowCapabilities& GetShadowCapabilities();

// "SHADOWS_DEPTH", "SHADOWS_SCREEN", "SHADOWS_CUBE", "SHADOWS_SOFT",
// "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE".
enum ShadowKeywordIndex
{
    kShadowKeywordDepth = 0,
    kShadowKeywordScreen,
    kShadowKeywordCube,
    kShadowKeywordSoft,
    kShadowKeywordSplitSpheres,
    kShadowKeywordSingleCascade,
    kShadowKeywordCount
};
int GetShadowKeyword(int index);

// Light types 0 spot, 1 directional, 2 point; shadow types 0 none, 1 hard,
// 2 soft.
void SetShadowKeywords(ShaderKeywordMask& keywords, int lightType, int shadowType, int splitSpheres,
                       bool screenSpace, bool softAllowed);
void ClearShadowKeywords(ShaderKeywordMask& keywords);

bool ShadowsAvailable(bool distanceTest);
bool SoftShadowsAvailable(bool buildFlagA, bool buildFlagB, int qualityShadows, float qualityShadowDistance);

// The projected size is two fractions of the view; an explicit size above
// 0 replaces the computed one.
struct ShadowMapSizeInput
{
    float targetWidth = 0, targetHeight = 0;
    float projectedX = 0, projectedY = 0;
    int resolutionShift = 0;
    int explicitSize = 0;
};
int CalculateShadowMapSize(const ShadowMapSizeInput& input, int lightType);
// The same from the shadow-culling camera record.
int CalculateShadowMapSize(const ShadowCullData& data, int lightType, float projectedX, float projectedY,
                           int resolutionShift, int explicitSize);
// The least power of two not below int(v); 0 for 0.
int ShadowPowerOfTwo(float v);
