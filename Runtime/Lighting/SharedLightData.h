#pragma once

// Everything a light renders with, in one reference-counted record. Culling
// snapshots, shadow jobs and the render thread hold references to the record
// that was current when their frame was prepared; the owning Light makes the
// record private (copy on write) before every change, so a held record never
// changes under its readers.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/ThreadSharedObject.h"

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode : int32_t
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

struct ShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    int32_t m_CustomResolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_CustomResolution, "m_CustomResolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
        transfer.Transfer(m_NearPlane, "m_NearPlane");
    }
};

// The light as per-object lighting and the vertex-light constants see it.
struct PerObjectLightData
{
    Vector4f position{0, 0, 0, 1};
    Vector4f spotDirection{1, 0, 0, 0};
    Vector4f color{1, 1, 1, 1};
    float range = 10.0f;
    float attenuation = 0.25f;
    float spotAngle = -1.0f;
    int32_t type = kLightPoint;
};

// A command buffer attached at one of the light's events. The buffer module
// installs the reference counting; without it the lists hold plain ids.
enum
{
    kLightEventCount = 4,
    kMaxLightCommandBuffers = 8
};
struct LightCommandBufferList
{
    void* buffers[kMaxLightCommandBuffers] = {};
    int count = 0;
};
struct LightCommandBufferHooks
{
    void (*addRef)(void* buffer) = nullptr;
    void (*release)(void* buffer) = nullptr;
};
void SetLightCommandBufferHooks(const LightCommandBufferHooks& hooks);

class SharedLightData : public ThreadSharedObject
{
public:
    explicit SharedLightData(MemLabelIdentifier label);
    // A private copy: every field, the command-buffer lists duplicated.
    SharedLightData(const SharedLightData& other, MemLabelIdentifier label);
    ~SharedLightData() override;

    static SharedLightData* Create(MemLabelIdentifier label);
    static SharedLightData* Clone(const SharedLightData& other, MemLabelIdentifier label);
    void ReleaseReference() { Release(m_MemLabel); }

    void Reset();
    void CheckConsistency();
    void Precalc();
    void UpdateTransform(const Matrix4x4f& lightToWorldNoScale, const Matrix4x4f& worldToLightNoScale);
    int GetShadowResolution() const;
    void ReleaseCommandBuffers();

    Vector3f GetPosition() const { return m_LightToWorld.GetPosition(); }
    Vector3f GetForward() const { return m_LightToWorld.GetAxisZ(); }
    // The range culling and importance use: the area range for area lights.
    float GetEffectiveRange() const { return m_Type == kLightArea ? m_AreaRange : m_Range; }
    float GetLuminance() const { return m_Intensity * (0.3f * m_Color.r + 0.59f * m_Color.g + 0.11f * m_Color.b); }

    MemLabelIdentifier m_MemLabel;
    int32_t m_OwnerInstanceID = 0;
    ColorRGBAf m_Color{1, 1, 1, 1};
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    int32_t m_Type = kLightPoint;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    Vector2f m_AreaSize{1, 1};
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_CotanHalfSpotAngle = 3.7320508f;
    float m_InvCosHalfSpotAngle = 1.0352762f;
    int32_t m_RenderMode = kLightRenderModeAuto;
    int32_t m_Lightmapping = 4;
    bool m_HasCookie = false;
    bool m_DrawHalo = false;
    int32_t m_BakedIndex = -1;
    int32_t m_Cookie = 0; // instance id of a Texture
    ShadowSettings m_Shadows;
    PerObjectLightData m_PerObject;
    ColorRGBAf m_FinalColor{1, 1, 1, 1};
    float m_AreaRange = 7.053368f;
    LightCommandBufferList m_CommandBuffers[kLightEventCount];
    Matrix4x4f m_LightToWorld;
    Matrix4x4f m_WorldToLight;
};

// The colour conversions of the lighting code.
float LightGammaToLinear(float x);
// 1/2.2 above 1, the form the light's and render settings' upgrades use.
float LightLinearToGamma(float x);

// Fills `data.m_PerObject` from the rest of the record; a type above 3 logs
// "Unsupported light type" and writes colour, range and type only.
void CalculatePerObjectLightData(SharedLightData& data);
