#pragma once

// Lens flares: the Flare asset (an atlas and its elements), the LensFlare
// component that puts one at a game object, the FlareLayer that lets a
// camera draw them, and the process-wide FlareManager that fades each flare
// per camera by whether it is on screen, and draws them after the halos.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/NamedObject.h"

class Camera;
class Texture;

struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f;
    float m_Size = 0.5f;
    ColorRGBAf m_Color{1, 1, 1, 0};
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex");
        transfer.Transfer(m_Position, "m_Position");
        transfer.Transfer(m_Size, "m_Size");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
    }
};

class Flare : public NamedObject
{
    DECLARE_OBJECT_CLASS(Flare)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit Flare(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    void Reset() override;
    static void RegisterClass();

    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog = true;

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_FlareTexture, "m_FlareTexture");
        transfer.Transfer(m_TextureLayout, "m_TextureLayout");
        transfer.Transfer(m_Elements, "m_Elements");
        transfer.Transfer(m_UseFog, "m_UseFog");
        transfer.Align();
    }
};

struct FlareEntry
{
    ColorRGBAf color{1, 1, 1, 1};
    Vector3f position{0, 0, 0}; // the forward direction of a directional flare
    int32_t flareInstanceID = 0;
    uint32_t layerMask = 0xFFFFFFFFu;
    uint32_t ignoreLayers = 0xFFFFFFFFu;
    float brightness = 0.0f;
    float fadeSpeed = 3.0f;
    bool directional = false;
    bool used = true;
};

class FlareManager
{
public:
    int AddFlare();
    void UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional, const ColorRGBAf& color,
                     uint32_t layerMask, uint32_t ignoreLayers, float brightness, float fadeSpeed);
    void ReleaseFlare(int handle);
    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    // The brightness factors of a camera, null when it has none.
    std::vector<float>* GetCameraFactors(Camera* camera);

    void UpdateVisibility(Camera& camera, float deltaTime);
    void RenderFlares(const Matrix4x4f& worldToCamera);

    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }
    // Per drawn flare of the last RenderFlares, in draw order: its vertex count.
    const std::vector<uint32_t>& GetLastDrawnFlares() const { return m_LastDrawn; }

private:
    std::vector<FlareEntry> m_Entries;
    std::map<Camera*, std::vector<float>> m_Factors;
    std::vector<uint32_t> m_LastDrawn;
};

// Made at first use.
FlareManager& GetFlareManager();
void DestroyFlareManager();

// The image rectangle (u_min, v_min, u_max, v_max) of image `index` of an
// atlas in `layout`, inset by the half texel (hx, hy).
void FlareImageRect(int layout, uint32_t index, float hx, float hy, float out[4]);
// The fade step of one frame: towards `target` by `step`, out at half speed.
float FlareFadeStep(float value, float target, float step);

class LensFlare : public Behaviour
{
    DECLARE_OBJECT_CLASS(LensFlare)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit LensFlare(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void Reset() override;
    void AfterLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void UpdateManagerEntry();

    int GetHandle() const { return m_Handle; }
    void SetFlare(Flare* flare) { m_Flare = PPtr<Flare>(flare != nullptr ? flare->GetInstanceID() : 0); }
    void SetColor(const ColorRGBAf& c) { m_Color = c; }
    void SetDirectional(bool d) { m_Directional = d; }
    void SetFadeSpeed(float s) { m_FadeSpeed = s; }

    static void RegisterClass();

    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Flare, "m_Flare");
        transfer.Transfer(m_Color, "m_Color");
        transfer.Transfer(m_Brightness, "m_Brightness");
        transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
        transfer.Transfer(m_Directional, "m_Directional");
        transfer.Align();
    }

private:
    struct LayerBits
    {
        uint32_t m_Bits = 6;
        static const char* GetTypeString() { return "BitField"; }
        template <class TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(2);
            transfer.Transfer(m_Bits, "m_Bits");
        }
    };
    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color{1, 1, 1, 0};
    float m_Brightness = 1.0f;
    float m_FadeSpeed = 3.0f;
    LayerBits m_IgnoreLayers;
    bool m_Directional = false;
    int32_t m_Handle = -1;
};

class FlareLayer : public Behaviour
{
    DECLARE_OBJECT_CLASS(FlareLayer)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    using Behaviour::Behaviour;
    void AddToManager() override;
    void RemoveFromManager() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Behaviour::Transfer(transfer); }
};

// The camera's flare step: draws the flares when its game object has an
// enabled FlareLayer.
void RenderCameraFlares(Camera& camera, const Matrix4x4f& worldToCamera);

void RegisterLensFlareClasses();
