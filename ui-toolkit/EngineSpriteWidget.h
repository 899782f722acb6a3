#pragma once
// A widget that shows one engine sprite (a rectangle of a texture) as one
// quad among the toolkit's widgets: the texture from the sprite, the
// material from its own field or else a shader.
#include <cstdint>

#include "engine-api/Rect.h"
#include "ui-toolkit/UIWidget.h"

namespace ZazavEngine
{
class Sprite;
} // namespace ZazavEngine

namespace zz::ui
{
class UIZazav2DSprite : public UIWidget
{
public:
    static constexpr const char* kDefaultShader = "Kite/Transparent Colored";
    static constexpr const char* kPremultipliedMarker = "Premultiplied";

    ZazavEngine::Sprite* spriteValue = nullptr;
    ZazavEngine::Material* spriteMaterial = nullptr;
    ZazavEngine::Shader* spriteShader = nullptr;
    ZazavEngine::Sprite* pendingSprite = nullptr;
    int32_t pmaState = -1;

    ZazavEngine::Sprite* get_sprite() const { return spriteValue; }
    void set_sprite(ZazavEngine::Sprite* value);
    ZazavEngine::Material* get_material() override { return spriteMaterial; }
    void set_material(ZazavEngine::Material* value) override;
    ZazavEngine::Shader* get_shader() override;
    void set_shader(ZazavEngine::Shader* value) override;
    ZazavEngine::Texture* get_mainTexture() override;
    bool premultipliedAlpha();
    ZazavEngine::Vector4 drawRect() override;
    ZazavEngine::Rect uvRect();
    void OnRectUpdate() override;
    void SnapToPixels() override;
    void BuildGeometry(GrowableList<ZazavEngine::Vector3>* positions, GrowableList<ZazavEngine::Vector2>* texCoords,
                       GrowableList<ZazavEngine::Color32>* colors) override;

    // drawRect for a sprite of sw × sh pixels (the widget's size without sprite).
    static ZazavEngine::Vector4 DrawRectFor(ZazavEngine::Vector2 pivot, int32_t w, int32_t h, int32_t sw, int32_t sh,
                                            ZazavEngine::Vector4 region);
    // A sprite rectangle in texture coordinates of a texW × texH texture.
    static ZazavEngine::Rect TexCoordsFor(ZazavEngine::Rect pixels, int32_t texW, int32_t texH);
    // The even size MakePixelPerfect gives.
    static int32_t SnappedSize(float pixels);
    // The vertex colour: alpha replaced, premultiplied on request, truncated to bytes.
    static ZazavEngine::Color32 VertexColor(ZazavEngine::Color c, float alpha, bool premultiplied);
    static void RegisterMembers(script::ClassBuilder& b);
};
} // namespace zz::ui
