#pragma once

// RenderSettings: the per-scene manager of fog, ambient light, the default
// reflection, the skybox material, halos, flares, the default spot cookie and
// the sun (persistent type id 104, manager slot 25). It derives the ambient
// probe, the fog values and the indirect specular colour and writes them into
// the device's built-in state and the global shader properties and keywords.
// Its class hooks own the process-wide light manager, the light-probe proxy
// volume manager and the reflection-probe manager.

#include <cstdint>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class Light;

enum FogMode : int32_t
{
    kFogNone = 0,
    kFogLinear = 1,
    kFogExp = 2,
    kFogExp2 = 3,
};

enum AmbientMode : int32_t
{
    kAmbientSkybox = 0,
    kAmbientTrilight = 1,
    kAmbientFlat = 3,
    kAmbientCustom = 4,
};

// The fog values last written to the device.
struct FogState
{
    int mode = 0;
    float start = 10000.0f, end = 20000.0f, density = 0.0f;
    float exp2Factor = 0.0f, expFactor = 0.0f;
    float linearScale = 0.0f, linearOffset = 0.0f;
    ColorRGBAf color{0, 0, 0, 0};
};

// The default reflection the reflection probes fall back to. The probes
// themselves come with the reflection-probe module; until then the manager
// only keeps the default and counts table rebuilds.
class ReflectionProbeManager
{
public:
    void SetDefaultReflection(int32_t cubemapInstanceID, float intensity)
    {
        m_DefaultReflection = cubemapInstanceID;
        m_DefaultIntensity = intensity;
    }
    void RebuildProbeTables() { ++m_Rebuilds; }
    int32_t GetDefaultReflection() const { return m_DefaultReflection; }
    float GetDefaultIntensity() const { return m_DefaultIntensity; }
    int GetRebuildCount() const { return m_Rebuilds; }

private:
    int32_t m_DefaultReflection = 0;
    float m_DefaultIntensity = 1.0f;
    int m_Rebuilds = 0;
};
ReflectionProbeManager* GetReflectionProbeManagerPtr();

class RenderSettings : public LevelGameManager
{
    DECLARE_OBJECT_CLASS(RenderSettings)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(int mode) override;

    void Apply();
    void UpdateAmbientProbe();
    void UpdateFog();
    void UpdateHaloTexture();
    void UpdateIndirectSpecularColor();
    // The device's built-in ambient values (the render loops call it).
    void UpdateDeviceAmbient();

    void SetFogEnabled(bool on);
    void SetFogMode(int mode);
    void SetFogColor(const ColorRGBAf& color);
    void SetFogStart(float start);
    void SetFogEnd(float end);
    void SetFogDensity(float density);
    void SetAmbientSkyColor(const ColorRGBAf& color);
    void SetAmbientEquatorColor(const ColorRGBAf& color) { m_AmbientEquatorColor = color; UpdateAmbientProbe(); }
    void SetAmbientGroundColor(const ColorRGBAf& color) { m_AmbientGroundColor = color; UpdateAmbientProbe(); }
    void SetAmbientMode(int mode) { m_AmbientMode = mode; UpdateAmbientProbe(); }
    void SetAmbientIntensity(float v) { m_AmbientIntensity = v; UpdateAmbientProbe(); }
    void SetAmbientProbe(const SphericalHarmonicsL2& sh) { m_AmbientProbe = sh; UpdateAmbientProbe(); }
    void SetSkyboxMaterial(int32_t materialInstanceID);
    void SetSun(int32_t lightInstanceID) { m_Sun = lightInstanceID; }
    void SetHaloTexture(int32_t id) { m_HaloTexture = id; UpdateHaloTexture(); }

    Light* GetSun() const;
    int32_t GetSpotCookie() const { return m_SpotCookie; }
    const ColorRGBAf& GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    const ColorRGBAf& GetAmbientEquatorColor() const { return m_AmbientEquatorColor; }
    const ColorRGBAf& GetAmbientGroundColor() const { return m_AmbientGroundColor; }
    int GetAmbientMode() const { return m_AmbientMode; }
    float GetAmbientIntensity() const { return m_AmbientIntensity; }
    float GetReflectionIntensity() const { return m_ReflectionIntensity; }
    int GetReflectionBounces() const { return m_ReflectionBounces; }
    int GetDefaultReflectionResolution() const { return m_DefaultReflectionResolution; }
    bool GetFogEnabled() const { return m_Fog; }
    int GetFogMode() const { return m_FogMode; }
    float GetFogDensity() const { return m_FogDensity; }
    float GetFogStart() const { return m_LinearFogStart; }
    float GetFogEnd() const { return m_LinearFogEnd; }
    const ColorRGBAf& GetFogColor() const { return m_FogColor; }
    float GetHaloStrength() const { return m_HaloStrength; }
    float GetFlareStrength() const { return m_FlareStrength; }
    float GetFlareFadeSpeed() const { return m_FlareFadeSpeed; }
    const SphericalHarmonicsL2& GetAmbientProbe() const { return m_AmbientProbe; }
    const SphericalHarmonicsL2& GetAmbientProbeFinal() const { return m_AmbientProbeFinal; }
    const ColorRGBAf& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    const FogState& GetFogState() const { return m_FogState; }
    // The texture "_HaloFalloff" was last set to (an instance id).
    int32_t GetAppliedHaloTexture() const { return m_AppliedHaloTexture; }
    int32_t GetSkyboxMaterial() const { return m_SkyboxMaterial; }

private:
    bool SkyboxResolves() const;

    bool m_Fog = false;
    ColorRGBAf m_FogColor{0.5f, 0.5f, 0.5f, 1.0f};
    int32_t m_FogMode = kFogExp2;
    float m_FogDensity = 0.01f;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    ColorRGBAf m_AmbientSkyColor{0.212f, 0.227f, 0.259f, 1.0f};
    ColorRGBAf m_AmbientEquatorColor{0.114f, 0.125f, 0.133f, 1.0f};
    ColorRGBAf m_AmbientGroundColor{0.047f, 0.043f, 0.035f, 1.0f};
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = kAmbientSkybox;
    int32_t m_SkyboxMaterial = 0;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    int32_t m_HaloTexture = 0;
    int32_t m_SpotCookie = 0;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    float m_ReflectionIntensity = 1.0f;
    int32_t m_CustomReflection = 0;
    SphericalHarmonicsL2 m_AmbientProbe;
    int32_t m_GeneratedSkyboxReflection = 0;
    int32_t m_Sun = 0;
    ColorRGBAf m_IndirectSpecularColor{0, 0, 0, 1};

    SphericalHarmonicsL2 m_AmbientProbeFinal;
    FogState m_FogState;
    int32_t m_AppliedHaloTexture = 0;
};

RenderSettings* GetRenderSettingsPtr();
// The installed render settings, which must exist.
RenderSettings& GetRenderSettings();
void SetRenderSettings(RenderSettings* settings);

// Lens-flare fog: 1 − e^(−(distance × density)²).
float CalculateFogAmountExp2(float distance, float density);
