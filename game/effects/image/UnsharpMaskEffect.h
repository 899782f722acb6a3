#pragma once
// "Image Effects/Contrast Enhance (Unsharp Mask)": boosts local contrast by
// comparing the image with a quarter-size separable blur of it.
#include <cstdint>

#include "game/effects/image/CameraPostEffect.h"

namespace zz::game
{

// The family's separable blur and shared property names.
constexpr const char* kBlurOffsets = "offsets";
constexpr const char* kIntensity = "intensity";

class UnsharpMaskEffect : public CameraPostEffect
{
public:
    static constexpr const char* kBlurredTexture = "_MainTexBlurred";
    static constexpr const char* kThreshold = "threshold";
    // Larger strengths or spreads than these are refused as bad settings.
    static constexpr float kMaxIntensity = 64.0f;
    static constexpr float kMaxSpread = 1024.0f;

    float intensity = 0.5f;
    float threshold = 0.0f;
    ZazavEngine::Material* blurMaterial = nullptr;
    ZazavEngine::Material* compositeMaterial = nullptr;
    float blurSpread = 1.0f;
    ZazavEngine::Shader* blurShader = nullptr;
    ZazavEngine::Shader* compositeShader = nullptr;

    bool PrepareResources() override;
    void OnRenderImage(ZazavEngine::RenderTexture* source, ZazavEngine::RenderTexture* destination);
};

void RegisterUnsharpMaskClasses(script::ImageBuilder& image);
} // namespace zz::game
