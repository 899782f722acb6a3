#pragma once
// "Image Effects/Color Correction (Curves, Saturation)": remaps each colour
// channel through a curve baked into small lookup textures, adjusts
// saturation, can blend toward a second set of curves by scene depth and can
// replace one selected colour by another.
#include <cstdint>

#include "engine-api/AnimationCurve.h"
#include "engine-api/Color.h"
#include "game/effects/image/CameraPostEffect.h"

namespace zz::game
{

class CurvesColorCorrectionEffect : public CameraPostEffect
{
public:
    static constexpr const char* kRgbCurveTexture = "_RgbTex";
    static constexpr const char* kDepthCurveTexture = "_ZCurve";
    static constexpr const char* kRgbDepthCurveTexture = "_RgbDepthTex";
    static constexpr const char* kSaturation = "_Saturation";
    static constexpr const char* kSelectiveFrom = "selColor";
    static constexpr const char* kSelectiveTo = "targetColor";
    static constexpr int32_t kCurveWidth = 256;
    static constexpr int32_t kArgb32 = 5;

    ZazavEngine::AnimationCurve* redCurve = nullptr;
    ZazavEngine::AnimationCurve* greenCurve = nullptr;
    ZazavEngine::AnimationCurve* blueCurve = nullptr;
    bool depthCorrection = false;
    ZazavEngine::AnimationCurve* depthCurve = nullptr;
    ZazavEngine::AnimationCurve* depthRedCurve = nullptr;
    ZazavEngine::AnimationCurve* depthGreenCurve = nullptr;
    ZazavEngine::AnimationCurve* depthBlueCurve = nullptr;
    ZazavEngine::Material* simpleMaterial = nullptr;
    ZazavEngine::Material* depthMaterial = nullptr;
    ZazavEngine::Material* selectiveMaterial = nullptr;
    ZazavEngine::Texture2D* rgbCurveTexture = nullptr;
    ZazavEngine::Texture2D* rgbDepthCurveTexture = nullptr;
    ZazavEngine::Texture2D* depthCurveTexture = nullptr;
    float saturation = 1.0f;
    bool selectiveEnabled = false;
    ZazavEngine::Color selectiveFrom{1.0f, 1.0f, 1.0f, 1.0f};
    ZazavEngine::Color selectiveTo{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t correctionMode = 0;
    bool refreshTextures = true;
    ZazavEngine::Shader* depthCurvesShader = nullptr;
    ZazavEngine::Shader* simpleCurvesShader = nullptr;
    ZazavEngine::Shader* selectiveShader = nullptr;
    bool rebuildPending = true;
    // Not serialized: the curves gave no usable values at the last bake.
    bool curvesUnusable = false;

    void Start() override;
    bool PrepareResources() override;
    void UpdateCurveTextures();
    void RefreshCurves() { UpdateCurveTextures(); }
    void OnRenderImage(ZazavEngine::RenderTexture* source, ZazavEngine::RenderTexture* destination);

private:
    ZazavEngine::Texture2D* MakeCurveTexture(int32_t height);
};

void RegisterCurvesColorCorrectionClasses(script::ImageBuilder& image);
} // namespace zz::game
