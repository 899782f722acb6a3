#pragma once
// "Image Effects/Color Correction (2D Lookup Texture)": the game's own
// lookup effect. It keeps two 256 x 256 atlases (16 x 16 tiles of 16 x 16
// pixels, tile i + 16 j the blue slice, a tile's column and row the red and
// green indices) and blends from A to B by a factor, so the game's colour
// grading can fade from one grade to another.
#include <cstdint>

#include "engine-api/Texture.h"
#include "game/effects/image/CameraPostEffect.h"

namespace zz::game
{

class LookupTexture2DEffect : public CameraPostEffect
{
public:
    static constexpr const char* kShaderName = "Hidden/ZazavFx/Lookup2DBlend";
    static constexpr const char* kTileScale = "_TileScale";
    static constexpr const char* kTileCount = "_TileCount";
    static constexpr const char* kOffset = "_Offset"; // the 3D effect's too
    static constexpr const char* kBlend = "_Blend";
    static constexpr const char* kLookupA = "_LutA";
    static constexpr const char* kLookupB = "_LutB";
    static constexpr int32_t kAtlasSide = 256;
    static constexpr int32_t kTiles = 16;
    static constexpr int32_t kArgb32 = 5;

    ZazavEngine::Shader* shader = nullptr;
    ZazavEngine::Material* lookupMaterial = nullptr;
    ZazavEngine::Texture2D* sourceA = nullptr;
    ZazavEngine::Texture2D* sourceB = nullptr;
    ZazavEngine::Texture2D* lookupA = nullptr;
    ZazavEngine::Texture2D* lookupB = nullptr;
    script::String* lookupNameA = nullptr;
    script::String* lookupNameB = nullptr;
    float blend = 0.0f;

    // EnsureShader runs on wake, before Start.
    void Awake() { EnsureShader(); }
    void EnsureShader();
    bool PrepareResources() override;
    // Release steps: the atlases on destroy, the material on disable.
    void OnDestroy();
    void OnDisable();
    bool IsValid2DStrip(ZazavEngine::Texture2D* texture);
    ZazavEngine::Texture2D* ConvertToAtlas(ZazavEngine::Texture2D* texture);
    ZazavEngine::Texture2D* MakeIdentityAtlas();
    void SetLookup(ZazavEngine::Texture2D* texture);
    void TransitionTo(ZazavEngine::Texture2D* texture);
    void SetBlend(float value) { blend = value; }
    void OnRenderImage(ZazavEngine::RenderTexture* source, ZazavEngine::RenderTexture* destination);

private:
    ZazavEngine::Texture2D* NewAtlas(script::ArrayOf<ZazavEngine::Color> pixels);
};

void RegisterLookupTexture2DClasses(script::ImageBuilder& image);
} // namespace zz::game
