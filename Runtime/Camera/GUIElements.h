#pragma once

// Screen-space pictures placed by their transform in a camera's viewport:
// the GUI element base, GUI textures (with an optional nine-slice border),
// the camera's GUI layer that draws and hit-tests them, and the textured
// quad drawing the immediate GUI and Graphics.DrawTexture share.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/Object.h"

class Material;
class Shader;
class ShaderPropertySheet;
class Texture;
struct ShaderPassContext;

// A rectangle in pixels, x and y at its lower left.
struct GUIRect
{
    float x = 0, y = 0, width = 0, height = 0;
    static const char* GetTypeString() { return "Rectf"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

class GUIElement : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUIElement)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    using Behaviour::Behaviour;

    // Entering and leaving the registry goes through its pending list, so a
    // layer walking the set is never changed under it.
    void AddToManager() override;
    void RemoveFromManager() override;

    virtual void Draw(const GUIRect& cameraRect, ShaderPassContext& context) = 0;
    virtual GUIRect GetScreenRect(const GUIRect& cameraRect) = 0;
    bool HitTest(const Vector2f& point, const GUIRect& cameraRect);

    static void RegisterClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Behaviour::Transfer(transfer); }
};

class GUITexture : public GUIElement
{
    DECLARE_OBJECT_CLASS(GUITexture)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit GUITexture(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~GUITexture() override;

    void Reset() override;
    void AfterLoad(int mode) override;
    void Draw(const GUIRect& cameraRect, ShaderPassContext& context) override;
    GUIRect GetScreenRect(const GUIRect& cameraRect) override;

    void SetTexture(Texture* texture);
    Texture* GetTexture() const;
    void SetColor(const ColorRGBAf& c) { m_Color = c; }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetPixelInset(const GUIRect& r) { m_PixelInset = r; }
    const GUIRect& GetPixelInset() const { return m_PixelInset; }
    void SetBorders(int left, int right, int top, int bottom);
    const ShaderPropertySheet* GetPropertySheet() const { return m_Sheet; }

    static void RegisterClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        GUIElement::Transfer(transfer);
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_PixelInset, "m_PixelInset");
        transfer.Transfer(m_LeftBorder, "m_LeftBorder");
        transfer.Transfer(m_RightBorder, "m_RightBorder");
        transfer.Transfer(m_TopBorder, "m_TopBorder");
        transfer.Transfer(m_BottomBorder, "m_BottomBorder");
    }

private:
    void BuildPropertySheet();
    void ReleasePropertySheet();

    int32_t m_LeftBorder = 0, m_RightBorder = 0, m_TopBorder = 0, m_BottomBorder = 0;
    PPtr<Texture> m_Texture;
    ColorRGBAf m_Color{0.5f, 0.5f, 0.5f, 0.5f};
    GUIRect m_PixelInset;
    ShaderPropertySheet* m_Sheet = nullptr;
    int32_t m_CachedWidth = 0, m_CachedHeight = 0;
    int32_t m_CachedMipShift = 0;
};

class GUILayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(GUILayer)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    using Behaviour::Behaviour;

    // The camera's GUI pass: every element on a layer in the culling mask,
    // by the local z of its transform, smallest first.
    void Render(uint32_t cullingMask, ShaderPassContext& context, const GUIRect& cameraRect);
    // The element under a screen position, or null.
    GUIElement* HitTest(const Vector2f& screenPosition);

    static void RegisterClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Behaviour::Transfer(transfer); }
};

// Draws `texture` into a pixel rectangle (y up) with a source rectangle in
// texture space, optional borders, a packed colour and a material (null:
// the shared GUI material); pass -1 draws every pass.
void DrawGUITexture(const GUIRect& screenRect, Texture* texture, const GUIRect& sourceRect, int leftBorder,
                    int rightBorder, int topBorder, int bottomBorder, ColorRGBA32 color, float borderScale,
                    Material* material, int pass);
void DrawGUITexture(const GUIRect& screenRect, Texture* texture, ColorRGBA32 color, Material* material = nullptr,
                    int pass = -1);
void DrawGUITexture(const GUIRect& screenRect, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                    int bottomBorder, ColorRGBA32 color, Material* material = nullptr, int pass = -1);

// DrawGUITexture in screen pixels (y up) under a pixel matrix of its own;
// the splash's watermark draws through it.
void DrawScreenPixelGUITexture(const GUIRect& screenRect, Texture& texture, ColorRGBA32 color);

// The material every GUI texture draws with ("Hidden/Internal-GUITexture"),
// made on first use; null while that shader cannot be found.
Material* GetGUITextureMaterial();
// The "_MainTex" scale of a texture drawn by the GUI: below 1 where the
// device holds it padded.
Vector2f GUITextureScale(const Texture& texture, int mipShift);

// Draws the GUI layer of `camera`'s game object when it has an enabled one.
void RenderCameraGUILayer(Camera& camera, ShaderPassContext& context);

void RegisterGUIElementClasses();
