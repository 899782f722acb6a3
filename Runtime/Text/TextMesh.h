#pragma once

// TextMesh (persistent id 102, "TextMesh" in namespace
// "TextRenderingPrivate"): a string shown in the 3D scene. It owns a mesh
// filled from a text mesh cache entry scaled into object units (y up), which
// the GameObject's MeshRenderer draws with the font's material. Regenerated
// after loading and after every rebuild of a dynamic font's texture.
// Main thread only.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Strings/CoreString.h"

class Font;
class Mesh;

namespace TextRenderingPrivate
{
class TextMesh : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(TextMesh)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit TextMesh(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~TextMesh() override;
    static void RegisterClass();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AfterLoad(int mode) override;
    void Reset() override;
    void CleanupOnDestroy() override;

    Mesh* GetMesh();
    Font* GetFont() const;
    void SetupMeshRenderer();
    void ApplyToMesh();

    // Regenerates every live TextMesh (after a font texture rebuild).
    static void RefreshAll();

    CoreString m_Text;
    float m_OffsetZ = 0;
    float m_CharacterSize = 1;
    float m_LineSpacing = 1;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    float m_TabSize = 4;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_RichText = true;
    PPtr<Font> m_Font;
    ColorRGBA32 m_Color{255, 255, 255, 255};

private:
    // By id: a world torn down wholesale may destroy the mesh first.
    int32_t m_MeshID = 0;
};
} // namespace TextRenderingPrivate
