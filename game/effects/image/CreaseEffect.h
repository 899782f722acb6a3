#pragma once
// "Image Effects/Crease": darkens depth creases by comparing the scene's
// depth with a blurred copy of it.
#include <cstdint>

#include "game/effects/image/CameraPostEffect.h"

namespace zz::game
{

class CreaseEffect : public CameraPostEffect
{
public:
    static constexpr const char* kDepthHigh = "_HrDepthTex";
    static constexpr const char* kDepthLow = "_LrDepthTex";
    // More blur iterations than this are refused as a bad setting.
    static constexpr int32_t kMaxSoftness = 64;
    static constexpr float kMaxSpread = 1024.0f;

    float intensity = 0.5f;
    int32_t softness = 1;
    float spread = 1.0f;
    ZazavEngine::Shader* blurShader = nullptr;
    ZazavEngine::Material* blurMaterial = nullptr;
    ZazavEngine::Shader* depthFetchShader = nullptr;
    ZazavEngine::Material* depthFetchMaterial = nullptr;
    ZazavEngine::Shader* applyShader = nullptr;
    ZazavEngine::Material* applyMaterial = nullptr;

    bool PrepareResources() override;
    void OnRenderImage(ZazavEngine::RenderTexture* source, ZazavEngine::RenderTexture* destination);
};

void RegisterCreaseClasses(script::ImageBuilder& image);
} // namespace zz::game
