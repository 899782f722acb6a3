#pragma once

// ZazavEngine.UI.Mask: limits the maskable graphics below it to the shape of
// the graphic on its own object, through the stencil buffer. That graphic
// draws first with a material that writes the mask's stencil bit; the
// children test it; after them the canvas renderer's pop material clears
// the bit again, so later siblings are not masked. Eight nested masks are
// the limit: a deeper one logs and draws its graphic unmasked.
//
// The two stencil materials come from StencilMaterial and are owned here
// (one reference each), swapped at every material rebuild of the graphic.

#include "engine-api/UI/ICanvasRaycastFilter.h"
#include "engine-api/UI/IMeshModifier.h"
#include "engine-api/UI/UIBehaviour.h"

namespace script
{
class ImageBuilder;
}

namespace ZazavEngine
{
class Material;
class RectTransform;
} // namespace ZazavEngine

namespace ZazavEngine::UI
{
class Graphic;

class Mask : public UIBehaviour, public ICanvasRaycastFilter, public IMaterialModifier
{
public:
    static constexpr const char* kTooDeep =
        "Attempting to use a stencil mask with depth > 8: masks nest at most eight deep, this one draws unmasked";
    static constexpr int32_t kMaxDepth = 8;

    bool m_ShowMaskGraphic = true; // serialized

    RectTransform* m_RectTransform = nullptr;
    Graphic* m_Graphic = nullptr;
    Material* m_MaskMaterial = nullptr;
    Material* m_UnmaskMaterial = nullptr;

    RectTransform* get_rectTransform();
    Graphic* get_graphic();
    bool get_showMaskGraphic() { return m_ShowMaskGraphic; }
    void set_showMaskGraphic(bool value);

    virtual bool MaskEnabled();
    // Obsolete: does nothing.
    virtual void OnSiblingGraphicEnabledDisabled() {}
    bool IsRaycastLocationValid(Vector2 sp, Camera* eventCamera) override;
    Material* GetModifiedMaterial(Material* baseMaterial) override;

    void OnEnable() override;
    void OnDisable() override;

private:
    void ReleaseMaterials();
};

void RegisterMask(script::ImageBuilder& image);
} // namespace ZazavEngine::UI
