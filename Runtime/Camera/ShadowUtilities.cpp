/*
 * Chooses a light's shadow keywords, tests whether shadows can be drawn, and works out shadow-map
 * sizes. Keyword changes go through Put, which takes its ids from GetShadowKeyword, so the names
 * are registered on first use. Both availability tests read the one g_ShadowCapabilities record,
 * so a change made through GetShadowCapabilities affects the next call. Sizes are rounded up to a
 * power of two, then bounded by light type, video memory and device limits.
 */
#include "Runtime/Camera/ShadowUtilities.h"

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
// The order must match ShadowKeywordIndex, because GetShadowKeyword uses the enum value as the
// index into this table.
const char* const kShadowKeywordNames[kShadowKeywordCount] = {"SHADOWS_DEPTH", "SHADOWS_SCREEN",
                                                              "SHADOWS_CUBE",  "SHADOWS_SOFT",
                                                              "SHADOWS_SPLIT_SPHERES", "SHADOWS_SINGLE_CASCADE"};
ShadowCapabilities g_ShadowCapabilities;

void Put(ShaderKeywordMask& keywords, int index, bool on)
{
    const ShaderKeyword k = GetShadowKeyword(index);
    if (on)
        keywords.Enable(k);
    else
        keywords.Disable(k);
}
} // namespace

ShadowCapabilities& GetShadowCapabilities()
{
    return g_ShadowCapabilities;
}

// The ids are fetched from the registry once and kept in a static array. An index out of range is
// clamped, so -1 yields the depth keyword and 99 the single-cascade one.
int GetShadowKeyword(int index)
{
    static ShaderKeyword ids[kShadowKeywordCount];
    static bool registered = false;
    if (!registered)
    {
        for (int i = 0; i < kShadowKeywordCount; ++i)
            ids[i] = ShaderKeywordRegistry::GetOrCreate(kShadowKeywordNames[i]);
        registered = true;
    }
    return ids[std::clamp(index, 0, kShadowKeywordCount - 1)];
}

// Leaves SHADOWS_SINGLE_CASCADE as it finds it; ClearShadowKeywords is what turns that one off.
void SetShadowKeywords(ShaderKeywordMask& keywords, int lightType, int shadowType, int splitSpheres,
                       bool screenSpace, bool softAllowed)
{
    Put(keywords, kShadowKeywordSoft, shadowType == 2 && softAllowed);
    Put(keywords, kShadowKeywordSplitSpheres, splitSpheres == 1 && shadowType != 0 && lightType == kLightDirectional);
    // The three map keywords exclude each other, so all are switched off first; otherwise a mask
    // reused from another light could keep two of them on. Screen space wins over the light type:
    // a point light with screenSpace set gets SHADOWS_SCREEN, not SHADOWS_CUBE.
    Put(keywords, kShadowKeywordDepth, false);
    Put(keywords, kShadowKeywordScreen, false);
    Put(keywords, kShadowKeywordCube, false);
    if (screenSpace)
        Put(keywords, kShadowKeywordScreen, true);
    else if (lightType == kLightPoint)
        Put(keywords, kShadowKeywordCube, true);
    else
        Put(keywords, kShadowKeywordDepth, true);
}

void ClearShadowKeywords(ShaderKeywordMask& keywords)
{
    for (int i = 0; i < kShadowKeywordCount; ++i)
        Put(keywords, i, false);
}

bool ShadowsAvailable(bool distanceTest)
{
    const ShadowCapabilities& c = g_ShadowCapabilities;
    if (!c.hasShadows || !c.shadows)
        return false;
    QualitySettings* quality = GetQualitySettingsPtr();
    if (quality == nullptr || quality->GetCurrent().shadows == 0)
        return false;
    // With distanceTest false, a shadow distance of 0 still counts as available.
    return quality->GetCurrent().shadowDistance > 0.0f || !distanceTest;
}

// The quality values come in as arguments, unlike in ShadowsAvailable, which reads the current
// settings itself.
bool SoftShadowsAvailable(bool buildFlagA, bool buildFlagB, int qualityShadows, float qualityShadowDistance)
{
    return buildFlagA && buildFlagB && !g_ShadowCapabilities.softShadowsExcluded && qualityShadows > 1 &&
           qualityShadowDistance > 0.0f;
}

// The fraction is dropped before rounding up: 1024.9 gives 1024, while 1025 gives 2048. Doubling
// stops at 2^30 so that the result fits an int.
int ShadowPowerOfTwo(float v)
{
    const long n = long(v);
    if (n <= 0)
        return 0;
    long p = 1;
    while (p < n && p < (1L << 30))
        p <<= 1;
    return int(p);
}

int CalculateShadowMapSize(const ShadowMapSizeInput& in, int lightType)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool lowMemory = caps.videoMemoryMB < 480.0f;
    // Keeps the right shifts below defined for an int, whatever the caller passes.
    const int shift = std::clamp(in.resolutionShift, 0, 30);
    const bool computed = in.explicitSize <= 0;
    const float W = in.targetWidth, H = in.targetHeight;
    int n, limit, minimum;
    switch (lightType)
    {
    case kLightSpot:
        // Example: a 1920x1080 target with projected size 0.25 by 0.5 gives max(480, 540) * 2 =
        // 1080, rounded up to 2048; a shift of 1 halves that to 1024. An explicit size is rounded
        // up too but not shifted.
        n = computed ? ShadowPowerOfTwo(2.0f * std::max(in.projectedX * W, in.projectedY * H)) >> shift
                     : ShadowPowerOfTwo(float(in.explicitSize));
        limit = std::min(lowMemory ? 1024 : 2048, int(caps.maxRenderTextureSize));
        minimum = 16;
        break;
    case kLightDirectional:
        // Uses the whole target, not the projected size: a width of 1920 gives 7296, rounded up to
        // 8192 and then cut to 4096 when shift is 0 and memory and device allow it.
        n = computed ? ShadowPowerOfTwo(3.8f * float(int(std::max(W, H)))) >> shift
                     : ShadowPowerOfTwo(float(in.explicitSize));
        // A non-zero shift lowers the ceiling as well as the size, and it does so for explicit
        // sizes too.
        limit = std::min(lowMemory ? 1024 : (shift != 0 ? 2048 : 4096), int(caps.maxRenderTextureSize));
        minimum = 32;
        break;
    case kLightPoint:
        n = computed ? ShadowPowerOfTwo(std::max(in.projectedX * W, in.projectedY * H)) >> shift
                     : ShadowPowerOfTwo(float(in.explicitSize));
        // Point lights render to a cube map, so the cube-map limit of the device applies here.
        limit = std::min(lowMemory ? 512 : 1024, int(caps.maxCubeMapSize));
        minimum = 16;
        break;
    default:
        return 128;
    }
    // The minimum is tested first and wins over the limit; a projected size of 0 therefore still
    // yields a usable map of 16 or 32.
    return n < minimum ? minimum : std::min(n, limit);
}

int CalculateShadowMapSize(const ShadowCullData& data, int lightType, float projectedX, float projectedY,
                           int resolutionShift, int explicitSize)
{
    ShadowMapSizeInput in;
    in.targetWidth = data.targetWidth;
    in.targetHeight = data.targetHeight;
    in.projectedX = projectedX;
    in.projectedY = projectedY;
    in.resolutionShift = resolutionShift;
    in.explicitSize = explicitSize;
    return CalculateShadowMapSize(in, lightType);
}
