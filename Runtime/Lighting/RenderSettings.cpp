/*
 * Turns a scene's fog, ambient, skybox, halo and reflection settings into the state that shaders
 * read: built-in vectors of the device, properties and keywords of the global pass context, and a
 * final ambient probe. Transfer loads the fields and upgrades old data, CheckConsistency clamps
 * them, and Apply publishes the result after loading or a change of active scene, provided the
 * object sits in the manager slot. Setters store a value and rerun just the update it affects. The
 * class hooks at the end create the light, reflection probe and proxy volume managers that Apply
 * and other callers rely on, and tear them down again.
 */
#include "Runtime/Lighting/RenderSettings.h"

#include <cassert>

#include <algorithm>
#include <cmath>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Owned by the class hooks: created at class initialization, deleted and nulled at cleanup. It is
// null outside that span, so users test it first.
ReflectionProbeManager* g_ReflectionProbes = nullptr;

bool IsLinear()
{
    return GetActiveColorSpace() == 1;
}

// Converts only in linear colour space; in gamma space the authored colour passes through. Alpha
// is never converted.
ColorRGBAf Linearised(const ColorRGBAf& c)
{
    if (!IsLinear())
        return c;
    return ColorRGBAf(LightGammaToLinear(c.r), LightGammaToLinear(c.g), LightGammaToLinear(c.b), c.a);
}

// Unlike Linearised, ignores the active colour space: the ambient probe is accumulated in linear
// values in both.
ColorRGBAf AlwaysLinear(const ColorRGBAf& c)
{
    return ColorRGBAf(LightGammaToLinear(c.r), LightGammaToLinear(c.g), LightGammaToLinear(c.b), c.a);
}

int32_t FindSoftCookie()
{
    return GetBuiltinResourceManager().GetResourceInstanceID(TypeOf<Texture2D>(), "Soft.psd");
}

// A non-zero id can still name an object that cannot be found, so the id alone proves nothing.
bool Resolves(int32_t id)
{
    return id != 0 && PPtr<Object>::Dereference(id) != nullptr;
}

// Writes straight into the device's value array. Without a device, or for a name that is no
// built-in vector, the value is dropped and not kept for later, so it has to be sent again once a
// device exists.
void SetBuiltinVector(const char* name, const Vector4f& v)
{
    if (!IsGfxDevicePresent())
        return;
    int index = -1;
    if (FindBuiltinVectorParam(name, index))
        GetGfxDevice().GetBuiltinValues().vectors[index] = v;
}

// A null texture leaves the earlier binding in place; it does not clear it.
void SetGlobalTexture(const char* name, Texture* texture)
{
    ShaderPassContext* context = GetGlobalShaderPassContextPtr();
    if (context == nullptr || texture == nullptr)
        return;
    context->properties.SetTextureRaw(FastPropertyName(name).index, int(texture->GetTextureID()),
                                      texture->GetDimension(), 0);
}

void SetGlobalVector(const char* name, const Vector4f& v)
{
    ShaderPassContext* context = GetGlobalShaderPassContextPtr();
    if (context == nullptr)
        return;
    const float value[4] = {v.x, v.y, v.z, v.w};
    context->properties.SetVector(FastPropertyName(name).index, value);
}

// Does nothing until both the global context and the keyword registry exist.
void SetGlobalKeyword(const char* name, bool on)
{
    ShaderPassContext* context = GetGlobalShaderPassContextPtr();
    if (context == nullptr || !ShaderKeywordRegistry::IsInitialized())
        return;
    ShaderKeyword k = ShaderKeywordRegistry::GetOrCreate(name);
    if (on)
        context->keywords.Enable(k);
    else
        context->keywords.Disable(k);
}

// Version 1 kept a single ambient colour.
struct LegacyAmbient
{
    ColorRGBAf color{0.2f, 0.2f, 0.2f, 1.0f};
};
} // namespace

ReflectionProbeManager* GetReflectionProbeManagerPtr()
{
    return g_ReflectionProbes;
}

// Fraction of fog at a distance: 0 at the viewer, nearing 1 far away. With distance 100 and
// density 0.01, x is 1 and the result is 1 - e^-1, about 0.63.
float CalculateFogAmountExp2(float distance, float density)
{
    float x = distance * density;
    return 1.0f - std::exp(-(x * x));
}

RenderSettings::RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
    // Reset clears only the first of these, so the final probe gets its defined starting value
    // here.
    m_AmbientProbe.SetZero();
    m_AmbientProbeFinal.SetZero();
}

// The same body serves each kind of transfer, so the order of the calls and the Align calls fix
// the stored layout. A change to it needs a higher version and, where old values change meaning,
// an upgrade step below.
template <class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    LevelGameManager::Transfer(transfer);
    transfer.SetVersion(7);
    transfer.Transfer(m_Fog, "m_Fog");
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    // The members hold plain instance IDs. Wrapping them in PPtr temporaries lets the transfer
    // treat them as object references.
    PPtr<Object> skybox(m_SkyboxMaterial), halo(m_HaloTexture), cookie(m_SpotCookie), custom(m_CustomReflection),
        generated(m_GeneratedSkyboxReflection), sun(m_Sun);
    transfer.Transfer(skybox, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(halo, "m_HaloTexture");
    transfer.Transfer(cookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(custom, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(generated, "m_GeneratedSkyboxReflection");
    transfer.Transfer(sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");
    // The temporaries may have been changed by reading or remapping, so their IDs go back into the
    // members; other transfers leave the object as it was.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
    {
        m_SkyboxMaterial = skybox.GetInstanceID();
        m_HaloTexture = halo.GetInstanceID();
        m_SpotCookie = cookie.GetInstanceID();
        m_CustomReflection = custom.GetInstanceID();
        m_GeneratedSkyboxReflection = generated.GetInstanceID();
        m_Sun = sun.GetInstanceID();
    }
    // Upgrades run from oldest to newest and build on each other: version 1 data passes through
    // all four steps, version 5 data through the last two. Keep new steps at the end.
    if constexpr (std::is_same_v<TransferFunction, ConvertingReadTransfer>)
    {
        if (transfer.IsVersionSmallerOrEqual(1))
        {
            ColorRGBAf ambient = m_AmbientSkyColor;
            transfer.Transfer(ambient, "m_AmbientLight");
            // One colour for all directions is what flat mode means, so all three are filled and
            // the mode is set to match.
            m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
            m_AmbientMode = kAmbientFlat;
        }
        // Flat data up to version 4 kept its colour in the equator field, while UpdateAmbientProbe
        // reads the sky field for flat mode.
        if (transfer.IsVersionSmallerOrEqual(4) && m_AmbientMode == kAmbientFlat)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (transfer.IsVersionSmallerOrEqual(5))
        {
            // UpdateAmbientProbe passes the intensity through LightGammaToLinear, so a value
            // stored as linear is converted to gamma here to keep its strength.
            if (m_AmbientMode != kAmbientTrilight && IsLinear())
                m_AmbientIntensity = LightLinearToGamma(m_AmbientIntensity);
            m_ReflectionIntensity = LightLinearToGamma(m_ReflectionIntensity);
        }
        if (transfer.IsVersionSmallerOrEqual(6))
        {
            // UpdateAmbientProbe scales by intensity only in skybox mode, so for the colour modes
            // the factor is folded into the colours: 0.2 at intensity 1.5 becomes 0.3. This must
            // follow the previous step, since it uses the converted intensity.
            m_AmbientSkyColor = m_AmbientSkyColor * m_AmbientIntensity;
            m_AmbientEquatorColor = m_AmbientEquatorColor * m_AmbientIntensity;
            m_AmbientGroundColor = m_AmbientGroundColor * m_AmbientIntensity;
        }
    }
}

IMPLEMENT_OBJECT_SERIALIZE(RenderSettings)

void RenderSettings::Reset()
{
    LevelGameManager::Reset();
    m_Fog = false;
    m_FogColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = kFogExp2;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBAf(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBAf(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBAf(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = kAmbientSkybox;
    m_SkyboxMaterial = 0;
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture = 0;
    m_SpotCookie = FindSoftCookie();
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_CustomReflection = 0;
    // Only the source probe is cleared; the final one keeps its values until UpdateAmbientProbe
    // runs.
    m_AmbientProbe.SetZero();
    m_GeneratedSkyboxReflection = 0;
    m_Sun = 0;
    m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
}

void RenderSettings::CheckConsistency()
{
    LevelGameManager::CheckConsistency();
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = std::max(m_DefaultReflectionResolution, 2);
    // Keeps a positive range for linear fog: start 50 with end 20 gives end 50.01. The fog setters
    // do not come through here, so UpdateFog tests the range itself.
    m_LinearFogEnd = std::max(m_LinearFogEnd, m_LinearFogStart + 0.01f);
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

void RenderSettings::AfterLoad(int mode)
{
    LevelGameManager::AfterLoad(mode);
    // The published state is global, so settings loaded for a scene that is not installed must not
    // overwrite it. They are applied once they are in the slot and the active scene changes.
    if (GetManagerIfExists(kManagerRenderSettings) == this)
        Apply();
}

bool RenderSettings::SkyboxResolves() const
{
    return Resolves(m_SkyboxMaterial);
}

// Publishes everything except the device ambient vectors, which need a separate call to
// UpdateDeviceAmbient.
void RenderSettings::Apply()
{
    // Defined starting values for the per-light inputs, so that nothing from earlier settings
    // lingers in the shared properties.
    SetGlobalTexture("_LightTextureB0", GetBuiltinAttenuationTexture());
    SetGlobalTexture("_LightTexture0", GetBuiltinWhiteTexture());
    SetGlobalTexture("_ShadowMapTexture", GetBuiltinWhiteTexture());
    if (ShaderPassContext* context = GetGlobalShaderPassContextPtr())
        context->properties.SetFloat(FastPropertyName("_LightAsQuad").index, 0.0f);
    SetGlobalVector("_LightPos", Vector4f(0, 0, 0, 1));
    SetGlobalVector("_LightDir", Vector4f(0, 0, 1, 0));
    SetGlobalVector("_LightColor", Vector4f(0, 0, 0, 0));
    SetGlobalVector("zazav_Lightmap_HDR", Vector4f(0, 0, 0, 0));
    SetGlobalVector("zazav_DynamicLightmap_HDR", Vector4f(0, 0, 0, 0));
    // The fallback replaces the member itself, so a later save stores the built-in cookie's
    // reference.
    if (!Resolves(m_SpotCookie))
        m_SpotCookie = FindSoftCookie();
    UpdateAmbientProbe();
    UpdateFog();
    UpdateHaloTexture();
    if (LightManager* lights = GetLightManagerPtr())
        lights->OnRenderSettingsChanged(0);
    if (g_ReflectionProbes != nullptr)
    {
        // Mode 1 picks the custom reflection and any other value the generated one. The default is
        // set before the tables are rebuilt.
        g_ReflectionProbes->SetDefaultReflection(
            m_DefaultReflectionMode == 1 ? m_CustomReflection : m_GeneratedSkyboxReflection, m_ReflectionIntensity);
        g_ReflectionProbes->RebuildProbeTables();
    }
    UpdateIndirectSpecularColor();
}

// Chooses the final probe by mode: the scaled skybox probe, the custom probe as it is, or one
// built from colours. Skybox mode without a resolvable material falls through to the last case and
// acts like flat mode with the sky colour.
void RenderSettings::UpdateAmbientProbe()
{
    if (m_AmbientMode == kAmbientSkybox && SkyboxResolves())
    {
        // The intensity is stored as a gamma value while the coefficients are linear; 1 stays 1.
        float scale = LightGammaToLinear(m_AmbientIntensity);
        for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
            m_AmbientProbeFinal.sh[i] = m_AmbientProbe.sh[i] * scale;
        return;
    }
    if (m_AmbientMode == kAmbientCustom)
    {
        m_AmbientProbeFinal = m_AmbientProbe;
        return;
    }
    ColorRGBAf sky = AlwaysLinear(m_AmbientSkyColor);
    // In flat mode all three stay equal, so the two directional terms below add zero.
    ColorRGBAf top = sky, middle = sky, bottom = sky;
    if (m_AmbientMode == kAmbientTrilight)
    {
        middle = AlwaysLinear(m_AmbientEquatorColor);
        bottom = AlwaysLinear(m_AmbientGroundColor);
    }
    SphericalHarmonicsL2& sh = m_AmbientProbeFinal;
    // The Add calls accumulate, so the old contents have to go first.
    sh.SetZero();
    // The equator colour comes from all sides, then the poles add only their difference to it.
    // With linear sky 0.8, equator 0.5 and ground 0.2, the light from above adds 0.3 and the one
    // from below adds -0.3; negative values are expected.
    sh.AddAmbient(middle.r, middle.g, middle.b);
    sh.AddDirectionalLight(Vector3f(0, 1, 0), top.r - middle.r, top.g - middle.g, top.b - middle.b);
    sh.AddDirectionalLight(Vector3f(0, -1, 0), bottom.r - middle.r, bottom.g - middle.g, bottom.b - middle.b);
}

void RenderSettings::UpdateFog()
{
    FogState s;
    // Works on a fresh FogState, so with fog off the parameters fall back to its defaults and
    // nothing of the last mode survives.
    s.mode = m_Fog ? m_FogMode : kFogNone;
    if (s.mode != kFogNone)
    {
        s.start = m_LinearFogStart;
        s.end = m_LinearFogEnd;
        s.density = m_FogDensity;
        s.exp2Factor = s.density * 1.2011224f;
        s.expFactor = s.density * 1.442695f;
        float range = s.end - s.start;
        // distance * linearScale + linearOffset equals (end - distance) / range: 1 at the start, 0
        // at the end. Start 0 and end 300 give -1/300 and 1, hence 0.5 at distance 150. A range
        // near zero would blow up the division, so the defaults stay.
        if (s.mode == kFogLinear && std::fabs(range) > 0.0001f)
        {
            s.linearScale = -1.0f / range;
            s.linearOffset = s.end / range;
        }
    }
    s.color = Linearised(m_FogColor);
    m_FogState = s;
    SetBuiltinVector("zazav_FogStart", Vector4f(s.start, s.start, s.start, s.start));
    SetBuiltinVector("zazav_FogEnd", Vector4f(s.end, s.end, s.end, s.end));
    SetBuiltinVector("zazav_FogDensity", Vector4f(s.density, s.density, s.density, s.density));
    SetBuiltinVector("zazav_FogParams", Vector4f(s.exp2Factor, s.expFactor, s.linearScale, s.linearOffset));
    SetBuiltinVector("zazav_FogColor", Vector4f(s.color.r, s.color.g, s.color.b, s.color.a));
    // All three are written each time, so switching modes also turns the previous keyword off.
    SetGlobalKeyword("FOG_LINEAR", s.mode == kFogLinear);
    SetGlobalKeyword("FOG_EXP", s.mode == kFogExp);
    SetGlobalKeyword("FOG_EXP2", s.mode == kFogExp2);
}

void RenderSettings::UpdateHaloTexture()
{
    Object* halo = m_HaloTexture != 0 ? PPtr<Object>::Dereference(m_HaloTexture) : nullptr;
    // The stored ID may name an object that is not a texture, so the type is checked before the
    // cast; a mismatch falls back to the built-in halo.
    Texture* texture = halo != nullptr && halo->Is<Texture>() ? static_cast<Texture*>(halo) : nullptr;
    if (texture == nullptr)
        texture = GetBuiltinHaloTexture();
    m_AppliedHaloTexture = texture != nullptr ? texture->GetInstanceID() : 0;
    SetGlobalTexture("_HaloFalloff", texture);
}

// Derives the colour from the constant term of the unscaled source probe, so ambient intensity has
// no effect on it. This overwrites the serialized member, and the device sees the result only
// through UpdateDeviceAmbient.
void RenderSettings::UpdateIndirectSpecularColor()
{
    if (!SkyboxResolves())
    {
        m_IndirectSpecularColor = ColorRGBAf(0, 0, 0, 1);
        return;
    }
    ColorRGBAf c;
    for (int ch = 0; ch < 3; ++ch)
    {
        float v = m_AmbientProbe.GetCoefficient(ch, 0) * m_ReflectionIntensity;
        // Probe coefficients are linear, so gamma space needs the conversion back.
        c[ch] = IsLinear() ? v : LightLinearToGamma(v);
    }
    c.a = m_ReflectionIntensity;
    m_IndirectSpecularColor = c;
}

// Sends the three colours whatever the ambient mode is. Run UpdateIndirectSpecularColor first,
// since its stored result is sent along.
void RenderSettings::UpdateDeviceAmbient()
{
    ColorRGBAf sky = Linearised(m_AmbientSkyColor);
    ColorRGBAf equator = Linearised(m_AmbientEquatorColor);
    ColorRGBAf ground = Linearised(m_AmbientGroundColor);
    SetBuiltinVector("glstate_lightmodel_ambient", Vector4f(sky.r * 0.5f, sky.g * 0.5f, sky.b * 0.5f, sky.a * 0.5f));
    SetBuiltinVector("zazav_AmbientSky", Vector4f(sky.r, sky.g, sky.b, sky.a));
    SetBuiltinVector("zazav_AmbientEquator", Vector4f(equator.r, equator.g, equator.b, equator.a));
    SetBuiltinVector("zazav_AmbientGround", Vector4f(ground.r, ground.g, ground.b, ground.a));
    const ColorRGBAf& s = m_IndirectSpecularColor;
    SetBuiltinVector("zazav_IndirectSpecColor", Vector4f(s.r, s.g, s.b, s.a));
}

// Like the other fog setters, stores the value unclamped and republishes the whole fog state at
// once, without AfterLoad's check for the installed manager.
void RenderSettings::SetFogEnabled(bool on)
{
    m_Fog = on;
    UpdateFog();
}

void RenderSettings::SetFogMode(int mode)
{
    m_FogMode = mode;
    UpdateFog();
}

void RenderSettings::SetFogColor(const ColorRGBAf& color)
{
    m_FogColor = color;
    UpdateFog();
}

void RenderSettings::SetFogStart(float start)
{
    m_LinearFogStart = start;
    UpdateFog();
}

void RenderSettings::SetFogEnd(float end)
{
    m_LinearFogEnd = end;
    UpdateFog();
}

void RenderSettings::SetFogDensity(float density)
{
    m_FogDensity = density;
    UpdateFog();
}

// The colour shows only in modes that build the probe from colours; the device's sky vector
// follows at the next UpdateDeviceAmbient.
void RenderSettings::SetAmbientSkyColor(const ColorRGBAf& color)
{
    m_AmbientSkyColor = color;
    UpdateAmbientProbe();
}

void RenderSettings::SetSkyboxMaterial(int32_t materialInstanceID)
{
    m_SkyboxMaterial = materialInstanceID;
    // In mode 0 the default reflection comes from the skybox, so losing the skybox also drops that
    // reflection and the probe manager is told. A custom default is left alone.
    if (!SkyboxResolves() && m_DefaultReflectionMode == 0)
    {
        if (Resolves(m_GeneratedSkyboxReflection))
            m_GeneratedSkyboxReflection = 0;
        if (g_ReflectionProbes != nullptr)
        {
            g_ReflectionProbes->SetDefaultReflection(m_GeneratedSkyboxReflection, m_ReflectionIntensity);
            g_ReflectionProbes->RebuildProbeTables();
        }
    }
    // Tests the material assigned above, so it has to come after it; with no skybox the colour
    // turns black.
    UpdateIndirectSpecularColor();
}

// An assigned sun wins if it still resolves to a Light; otherwise the light manager picks the main
// light. The result can be null.
Light* RenderSettings::GetSun() const
{
    if (m_Sun != 0)
    {
        Object* o = PPtr<Object>::Dereference(m_Sun);
        if (o != nullptr && o->Is<Light>())
            return static_cast<Light*>(o);
    }
    LightManager* lights = GetLightManagerPtr();
    return lights != nullptr ? lights->FindMainLight(false) : nullptr;
}

RenderSettings* GetRenderSettingsPtr()
{
    GameManager* m = GetManagerIfExists(kManagerRenderSettings);
    return m != nullptr && m->Is<RenderSettings>() ? static_cast<RenderSettings*>(m) : nullptr;
}

// For callers that know settings are installed: the assert vanishes in NDEBUG builds, and an empty
// slot would then be dereferenced. Use GetRenderSettingsPtr where the slot may be empty.
RenderSettings& GetRenderSettings()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    assert(settings != nullptr && "no render settings installed");
    return *settings;
}

void SetRenderSettings(RenderSettings* settings)
{
    SetManagerInSlot(kManagerRenderSettings, settings);
}

// ---- class hooks ----

namespace
{
// Ignores the scene arguments and looks up the slot, so the new scene's settings must be installed
// before this callback runs.
void ApplyActiveRenderSettings(int, int)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
        settings->Apply();
}

// Leaves the outputs untouched when no settings are installed, so the caller must fill in defaults
// first.
void HaloAndFlareStrengths(float& halo, float& flare, float& fade)
{
    if (RenderSettings* settings = GetRenderSettingsPtr())
    {
        halo = settings->GetHaloStrength();
        flare = settings->GetFlareStrength();
        fade = settings->GetFlareFadeSpeed();
    }
}

void InitializeRenderSettingsClass()
{
    RegisterFieldRename("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    // Lets the version 1 upgrade in Transfer find the single ambient colour under its older field
    // name as well.
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    CreateLightManager();
    if (g_ReflectionProbes == nullptr)
        g_ReflectionProbes = new ReflectionProbeManager();
    LightProbeProxyVolumeManager::Create();
    InstallLightingServices();
    CallbackArrayT<int, int>& changed = GetGlobalCallbacks().activeSceneChanged;
    if (!changed.IsRegistered(&ApplyActiveRenderSettings))
        changed.Register(&ApplyActiveRenderSettings);
    // Edits a copy and hands it back whole, so the other services are kept, and a strengths
    // function someone already set is not replaced.
    LightHaloFlareServices services = GetLightHaloFlareServices();
    if (services.getStrengths == nullptr)
    {
        services.getStrengths = &HaloAndFlareStrengths;
        SetLightHaloFlareServices(services);
    }
}

// The built-in textures need the device: made once graphics started.
void PostInitializeRenderSettingsClass()
{
    CallbackArray& started = GetGlobalCallbacks().playerGraphicsStarted;
    if (!started.IsRegistered(&InitBuiltinTextures))
        started.Register(&InitBuiltinTextures);
}

void CleanupRenderSettingsClass()
{
    // Callbacks go first, so that none can reach a manager already destroyed. The managers then go
    // in the reverse order of their creation, and the nulled pointer lets a later initialization
    // create a new one.
    GetGlobalCallbacks().activeSceneChanged.Unregister(&ApplyActiveRenderSettings);
    GetGlobalCallbacks().playerGraphicsStarted.Unregister(&InitBuiltinTextures);
    RemoveLightingServices();
    LightProbeProxyVolumeManager::Destroy();
    delete g_ReflectionProbes;
    g_ReflectionProbes = nullptr;
    DestroyLightManager();
}
} // namespace

void RenderSettings::RegisterClass()
{
    RegisterObjectClass<RenderSettings, LevelGameManager>("RenderSettings", "", 104, false, false,
                                                           &InitializeRenderSettingsClass,
                                                           &PostInitializeRenderSettingsClass,
                                                           &CleanupRenderSettingsClass);
}
