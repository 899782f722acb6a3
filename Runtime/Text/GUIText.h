#pragma once

// GUIText (persistent id 132, "GUIText" in namespace "TextRenderingPrivate"):
// screen text placed by its transform's position in viewport units, drawn
// over the camera image by the camera's GUI layer and hit-tested through its
// screen rectangle. It keeps no generated data: each draw and each hit test
// asks the text mesh cache for its entry, which keeps that entry alive while
// the element is drawn. Main thread only.

#include <cstdint>

#include "Runtime/Camera/GUIElements.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Strings/CoreString.h"

class Font;
class Material;

namespace TextRendering
{
class TextMeshGenerator;
}

namespace TextRenderingPrivate
{
class GUIText : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUIText)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit GUIText(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    // Needs GUIElement registered (the camera module's classes) first.
    static void RegisterClass();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void Draw(const GUIRect& cameraRect, ShaderPassContext& context) override;
    GUIRect GetScreenRect(const GUIRect& cameraRect) override;

    // The font and material to draw with, the built-in font's standing in
    // for missing ones; false (after the log line) when those are missing too.
    bool GetFontAndMaterial(Font*& font, Material*& material);
    // The cache entry both the draw and the screen rectangle use.
    TextRendering::TextMeshGenerator* GetEntry(Font& font);

    CoreString m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset{0, 0};
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_PixelCorrect = true;
    bool m_RichText = true;
};
} // namespace TextRenderingPrivate
