#pragma once
// "Image Effects/Color Correction (3D Lookup Texture)": recolours the image
// through an N x N x N colour table converted from a 2D strip (N tiles of
// N x N side by side, tile z the slice of blue index z).
#include <cstdint>

#include "engine-api/Texture.h"
#include "game/effects/image/CameraPostEffect.h"

namespace zz::game
{

constexpr const char* kMissingStripError = "The lookup strip is missing: nothing was converted.";
constexpr const char* kBadStripLead = "The texture ";
constexpr const char* kBadStripTail = " cannot be used as a lookup strip: it must be N x N tiles of N pixels side by side.";
// The largest table side a strip may give (N^3 colours are held at once).
constexpr int32_t kMaxLookupSide = 128;

class LookupTexture3DEffect : public CameraPostEffect
{
public:
    static constexpr const char* kScale = "_Scale";
    static constexpr const char* kOffset = "_Offset";
    static constexpr const char* kLookupTexture = "_ClutTex";
    static constexpr int32_t kIdentitySide = 16;
    static constexpr int32_t kArgb32 = 5;

    ZazavEngine::Shader* shader = nullptr;
    ZazavEngine::Material* lookupMaterial = nullptr;
    ZazavEngine::Texture3D* lookup3D = nullptr;
    script::String* lookupSourceName = nullptr;

    bool PrepareResources() override;
    // Release steps: the material on disable, the table on destroy.
    void OnDisable();
    void OnDestroy();
    void SetIdentityLookup();
    bool IsValidStrip(ZazavEngine::Texture2D* texture);
    void ConvertStrip(ZazavEngine::Texture2D* texture, script::String* name);
    void OnRenderImage(ZazavEngine::RenderTexture* source, ZazavEngine::RenderTexture* destination);
};

// Whether a texture is a usable strip: height N = floor(sqrt(width)) with
// width exactly N x N (another width would misplace every row), N from 1 to
// kMaxLookupSide.
bool IsLookupStrip(ZazavEngine::Texture2D* texture);

void RegisterLookupTexture3DClasses(script::ImageBuilder& image);
} // namespace zz::game
