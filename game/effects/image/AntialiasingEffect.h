#pragma once
// "Image Effects/Antialiasing (Fullscreen)": smooths the camera's image with
// one of seven techniques, each a shader and material of its own; the effect
// picks the material, hands it its parameters and blits through it.
#include <cstdint>

#include "game/effects/image/CameraPostEffect.h"

namespace zz::game
{

enum class AntialiasingTechnique : int32_t
{
    PlainA = 0,
    EdgeTuned = 1,
    AnisoSampled = 2,
    PlainB = 3,
    OffsetBlur = 4,
    PlainC = 5,
    TwoPass = 6,
};

class AntialiasingEffect : public CameraPostEffect
{
public:
    static constexpr const char* kThresholdLow = "_EdgeThresholdMin";
    static constexpr const char* kThresholdHigh = "_EdgeThreshold";
    static constexpr const char* kSharpness = "_EdgeSharpness";
    static constexpr const char* kSampleOffset = "_OffsetScale";
    static constexpr const char* kSampleRadius = "_BlurRadius";
    static constexpr int32_t kAnisoLevel = 4;

    int32_t technique = 1;
    bool alternatePass = false;
    float sampleOffset = 0.2f;
    float sampleRadius = 18.0f;
    float thresholdLow = 0.05f;
    float thresholdHigh = 0.2f;
    float sharpness = 4.0f;
    bool sharpSecondPass = false;
    // Techniques 5, 6, 4, 2, 3, 0, 1.
    ZazavEngine::Shader* shaderPlainC = nullptr;
    ZazavEngine::Material* materialPlainC = nullptr;
    ZazavEngine::Shader* shaderTwoPass = nullptr;
    ZazavEngine::Material* materialTwoPass = nullptr;
    ZazavEngine::Shader* shaderOffsetBlur = nullptr;
    ZazavEngine::Material* materialOffsetBlur = nullptr;
    ZazavEngine::Shader* shaderAnisoSampled = nullptr;
    ZazavEngine::Material* materialAnisoSampled = nullptr;
    ZazavEngine::Shader* shaderPlainB = nullptr;
    ZazavEngine::Material* materialPlainB = nullptr;
    ZazavEngine::Shader* shaderPlainA = nullptr;
    ZazavEngine::Material* materialPlainA = nullptr;
    ZazavEngine::Shader* shaderEdgeTuned = nullptr;
    ZazavEngine::Material* materialEdgeTuned = nullptr;

    virtual ZazavEngine::Material* CurrentMaterial();
    bool PrepareResources() override;
    void OnRenderImage(ZazavEngine::RenderTexture* source, ZazavEngine::RenderTexture* destination);

    // The technique's shader and material fields, or null outside 0 to 6.
    ZazavEngine::Shader** ShaderSlot(int32_t t);
    ZazavEngine::Material** MaterialSlot(int32_t t);
};

void RegisterAntialiasingEffectClasses(script::ImageBuilder& image);
} // namespace zz::game
