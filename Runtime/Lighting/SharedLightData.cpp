/*
 * Keeps one light's settings and works out from them the final colour, the spot cone factors, the
 * area range and the per-object light data. CheckConsistency brings the settings into range and
 * UpdateTransform stores the light's matrices; Precalc builds on both, so it belongs after them.
 * Command buffers attached to a light are reference-counted through process-wide hooks, which are
 * called when a light is copied or destroyed.
 */
#include "Runtime/Lighting/SharedLightData.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"

namespace
{
LightCommandBufferHooks g_CommandBufferHooks;

Texture* ResolveCookie(int32_t id)
{
    if (id == 0)
        return nullptr;
    Object* o = PPtr<Object>(id);
    return o != nullptr && o->Is<Texture>() ? static_cast<Texture*>(o) : nullptr;
}
} // namespace

void SetLightCommandBufferHooks(const LightCommandBufferHooks& hooks)
{
    g_CommandBufferHooks = hooks;
}

float LightGammaToLinear(float x)
{
    if (x <= 0.04045f)
        return x / 12.92f;
    if (x < 1.0f)
        return std::pow((x + 0.055f) / 1.055f, 2.4f);
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 2.2f);
}

float LightLinearToGamma(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    if (x <= 0.0031308f)
        return 12.92f * x;
    if (x < 1.0f)
        return 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f;
    if (x == 1.0f)
        return 1.0f;
    return std::pow(x, 1.0f / 2.2f);
}

SharedLightData::SharedLightData(MemLabelIdentifier label) : m_MemLabel(label)
{
    m_LightToWorld.SetIdentity();
    m_WorldToLight.SetIdentity();
}

// Copies field by field under the new label, so a new member must be added here too. The buffer
// lists are copied as pointers, and each buffer gets a further reference because both lights will
// release it.
SharedLightData::SharedLightData(const SharedLightData& other, MemLabelIdentifier label) : m_MemLabel(label)
{
    m_OwnerInstanceID = other.m_OwnerInstanceID;
    m_Color = other.m_Color;
    m_CullingMask = other.m_CullingMask;
    m_Type = other.m_Type;
    m_Intensity = other.m_Intensity;
    m_Range = other.m_Range;
    m_AreaSize = other.m_AreaSize;
    m_SpotAngle = other.m_SpotAngle;
    m_CookieSize = other.m_CookieSize;
    m_CotanHalfSpotAngle = other.m_CotanHalfSpotAngle;
    m_InvCosHalfSpotAngle = other.m_InvCosHalfSpotAngle;
    m_RenderMode = other.m_RenderMode;
    m_Lightmapping = other.m_Lightmapping;
    m_HasCookie = other.m_HasCookie;
    m_DrawHalo = other.m_DrawHalo;
    m_BakedIndex = other.m_BakedIndex;
    m_Cookie = other.m_Cookie;
    m_Shadows = other.m_Shadows;
    m_PerObject = other.m_PerObject;
    m_FinalColor = other.m_FinalColor;
    m_AreaRange = other.m_AreaRange;
    for (int e = 0; e < kLightEventCount; ++e)
    {
        m_CommandBuffers[e] = other.m_CommandBuffers[e];
        if (g_CommandBufferHooks.addRef != nullptr)
            for (int i = 0; i < m_CommandBuffers[e].count; ++i)
                g_CommandBufferHooks.addRef(m_CommandBuffers[e].buffers[i]);
    }
    m_LightToWorld = other.m_LightToWorld;
    m_WorldToLight = other.m_WorldToLight;
}

SharedLightData::~SharedLightData()
{
    ReleaseCommandBuffers();
}

// The object is built in place in a labelled block aligned to 16 bytes, so its owner must call the
// destructor and free the block through the same allocator, not with plain delete.
SharedLightData* SharedLightData::Create(MemLabelIdentifier label)
{
    void* block = AllocateWithLabel(sizeof(SharedLightData), label, 16, "", __LINE__);
    return new (block) SharedLightData(label);
}

SharedLightData* SharedLightData::Clone(const SharedLightData& other, MemLabelIdentifier label)
{
    void* block = AllocateWithLabel(sizeof(SharedLightData), label, 16, "", __LINE__);
    return new (block) SharedLightData(other, label);
}

// Derived fields get what Precalc works out for these defaults: a 30 degree spot angle has a half
// angle of 15, whose cotangent is 3.732.
void SharedLightData::Reset()
{
    m_Color = ColorRGBAf(1, 1, 1, 1);
    m_Type = kLightPoint;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_AreaSize = Vector2f(1, 1);
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    m_CotanHalfSpotAngle = 3.7320508f;
    m_InvCosHalfSpotAngle = 1.0352762f;
    m_RenderMode = kLightRenderModeAuto;
    m_Lightmapping = 4;
    m_HasCookie = false;
    m_DrawHalo = false;
    m_CullingMask = 0xFFFFFFFFu;
    m_Shadows = ShadowSettings();
    m_FinalColor = ColorRGBAf(1, 1, 1, 1);
    m_AreaRange = 7.053368f;
}

void SharedLightData::CheckConsistency()
{
    // A cookie id that doesn't resolve is left alone. Point lights accept only cubemaps and the
    // other types only textures that aren't cubemaps.
    if (Texture* cookie = ResolveCookie(m_Cookie))
    {
        bool isCube = cookie->GetTypeRecord() == TypeOf<Cubemap>();
        bool keep = m_Type == kLightPoint ? isCube : !cookie->Is<Cubemap>();
        if (!keep)
            m_Cookie = 0;
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            LogErrorObjectF(m_OwnerInstanceID, "Spotlight cookies must be square (width and height must be equal)");
            m_Cookie = 0;
        }
    }
    m_Type = std::clamp<int32_t>(m_Type, kLightSpot, kLightArea);
    if (m_Lightmapping != 1 && m_Lightmapping != 2 && m_Lightmapping != 4)
        m_Lightmapping = 4;
    m_Range = std::max(m_Range, 0.0f);
    m_AreaSize.x = std::max(m_AreaSize.x, 0.0f);
    m_AreaSize.y = std::max(m_AreaSize.y, 0.0f);
    m_CookieSize = std::max(m_CookieSize, 0.0f);
    m_SpotAngle = std::min(m_SpotAngle, 179.0f);
    // Staying within 1 to 179 degrees keeps the half angle off 0 and 90, where Precalc would
    // divide by a zero sine or cosine.
    m_SpotAngle = std::max(m_SpotAngle, 1.0f);
    m_Shadows.m_Bias = std::clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = std::clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    m_Shadows.m_Strength = std::clamp(m_Shadows.m_Strength, 0.0f, 1.0f);
    // Must follow the clamp of m_Range. A range of 5 gives a minimum of 0.05, and from 10 upwards
    // it stays at 0.1.
    float minNear = std::min(m_Range * 0.01f, 0.1f);
    if (m_Shadows.m_NearPlane < minNear)
        m_Shadows.m_NearPlane = minNear;
    else
        m_Shadows.m_NearPlane = std::min(m_Shadows.m_NearPlane, 10.0f);
}

void SharedLightData::Precalc()
{
    m_HasCookie = ResolveCookie(m_Cookie) != nullptr;
    // Intensity is applied before the curve: intensity 2 and colour 0.5 give 1, not twice 0.214.
    // Alpha is only scaled.
    m_FinalColor.r = LightGammaToLinear(m_Intensity * m_Color.r);
    m_FinalColor.g = LightGammaToLinear(m_Intensity * m_Color.g);
    m_FinalColor.b = LightGammaToLinear(m_Intensity * m_Color.b);
    m_FinalColor.a = m_Intensity * m_Color.a;
    float h = m_SpotAngle * 0.5f * float(M_PI / 180.0);
    m_CotanHalfSpotAngle = std::cos(h) / std::sin(h);
    m_InvCosHalfSpotAngle = 1.0f / std::cos(h);
    CalculatePerObjectLightData(*this);
    // Below 0.005 the formula's root has a negative argument: such a light
    // reaches nothing.
    float q = m_Intensity / 0.005f - 1.0f;
    // Intensity 1 and a 1 by 1 area give sqrt(199) * 0.5 = 7.05, the default in Reset.
    m_AreaRange = q > 0.0f ? std::sqrt(q) * std::max(m_AreaSize.x, m_AreaSize.y) * 0.5f : 0.0f;
}

// The two matrices must be inverses of each other. m_PerObject keeps the old position and
// direction until CalculatePerObjectLightData runs again.
void SharedLightData::UpdateTransform(const Matrix4x4f& lightToWorldNoScale, const Matrix4x4f& worldToLightNoScale)
{
    m_LightToWorld = lightToWorldNoScale;
    m_WorldToLight = worldToLightNoScale;
}

// A stored -1 means the light takes the current quality level's resolution; without quality
// settings the result is then 0.
int SharedLightData::GetShadowResolution() const
{
    if (m_Shadows.m_Resolution != -1)
        return m_Shadows.m_Resolution;
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality != nullptr ? quality->GetCurrent().shadowResolution : 0;
}

void SharedLightData::ReleaseCommandBuffers()
{
    for (LightCommandBufferList& list : m_CommandBuffers)
    {
        if (g_CommandBufferHooks.release != nullptr)
            for (int i = 0; i < list.count; ++i)
                g_CommandBufferHooks.release(list.buffers[i]);
        // Emptying the list means a second call, such as the destructor's, releases nothing twice.
        list = LightCommandBufferList();
    }
}

// Colour is converted only when the active colour space is 1, while Precalc converts m_FinalColor
// in every case. An area light gets colour, type and range, and its other fields keep their
// earlier values.
void CalculatePerObjectLightData(SharedLightData& data)
{
    PerObjectLightData& out = data.m_PerObject;
    bool linear = GetActiveColorSpace() == 1;
    ColorRGBAf c = data.m_Color * data.m_Intensity;
    c.a = data.m_Color.a * data.m_Intensity;
    if (linear)
    {
        c.r = LightGammaToLinear(c.r);
        c.g = LightGammaToLinear(c.g);
        c.b = LightGammaToLinear(c.b);
    }
    out.color = Vector4f(c.r, c.g, c.b, c.a);
    out.type = data.m_Type;
    if (data.m_Type == kLightArea)
    {
        out.range = data.m_AreaRange;
        return;
    }
    out.range = data.m_Range;
    if (data.m_Type < kLightSpot || data.m_Type > kLightArea)
    {
        LogErrorObjectF(data.m_OwnerInstanceID, "Unsupported light type");
        return;
    }
    Vector3f position = data.GetPosition();
    Vector3f forward = data.GetForward();
    // A range of 10 gives 0.25; a range of 0 gives 0 instead of a division by zero.
    float atten = data.m_Range > 0.0f ? 25.0f / (data.m_Range * data.m_Range) : 0.0f;
    switch (data.m_Type)
    {
    case kLightSpot:
        out.position = Vector4f(position.x, position.y, position.z, 1);
        out.spotDirection = Vector4f(forward.x, forward.y, forward.z, 0);
        out.attenuation = atten;
        out.spotAngle = data.m_SpotAngle;
        break;
    case kLightDirectional:
        // The fourth component is 0 for a direction and 1 for a position. Directional and point
        // lights have no cone and get a spot angle of -1.
        out.position = Vector4f(forward.x, forward.y, forward.z, 0);
        out.spotDirection = Vector4f(1, 0, 0, 0);
        out.attenuation = 0.0f;
        out.spotAngle = -1.0f;
        break;
    default:
        out.position = Vector4f(position.x, position.y, position.z, 1);
        out.spotDirection = Vector4f(1, 0, 0, 0);
        out.attenuation = atten;
        out.spotAngle = -1.0f;
        break;
    }
}
