#pragma once

// LightProbeProxyVolume: samples the scene's light probes on a grid of up to
// 32×32×32 cells over a box and keeps the SH in a 3D texture, so a large
// renderer (or a group of them) gets probe lighting that varies over its
// extent (persistent type id 259). The manager holds the enabled volumes,
// recomputes those that need it once per frame (two textures alternate, so
// the one written is never the one the render thread may still read) and
// publishes one render-data record per volume.

#include <cstdint>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class BaseRenderer;
struct BuiltinShaderValues;
class Texture3D;
struct LightProbeContext;

struct LightProbeProxyVolumeRenderData
{
    int32_t textureID = 0;
    float inverseWidth = 1.0f;
    Vector3f boxCenter{0, 0, 0};
    Vector3f boxExtents{0, 0, 0};
    Matrix4x4f worldToVolume = Matrix4x4f::identity;
    uint8_t local = 1;

    // The built-in 1×1×1 "ZazavDefault3D" texture, an infinite box.
    void SetDefault();
};

class LightProbeProxyVolume : public Behaviour
{
    DECLARE_OBJECT_CLASS(LightProbeProxyVolume)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit LightProbeProxyVolume(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LightProbeProxyVolume() override;

    static void RegisterClass();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void CleanupOnDestroy() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void InitializeCustomBounds();
    AABB CalculateLocalBounds();
    AABB CalculateWorldBounds();
    void UpdateBounds();
    void UpdateResolution();
    AABB GetTextureBox() const;
    Matrix4x4f GetBoxToWorldMatrix() const;
    Matrix4x4f GetWorldToBoxMatrix() const;
    void EnsureTextures();
    // False (once with a message) when the grid cannot be stored.
    bool ComputeCoefficients(const LightProbeContext& context);
    void UploadCoefficients();
    void FillRenderData(LightProbeProxyVolumeRenderData& out) const;
    // The cached probe cell of the first proxy renderer, -1 when none.
    int FindStartCell();

    // The automatic resolution of one axis from its size and density.
    static uint32_t CalculateAutomaticResolution(float size, float probesPerUnit);

    int GetBoundingBoxMode() const { return m_BoundingBoxMode; }
    void SetBoundingBoxMode(int mode) { m_BoundingBoxMode = mode; }
    void SetResolutionMode(int mode) { m_ResolutionMode = mode; }
    void SetRefreshMode(int mode) { m_RefreshMode = mode; }
    void SetProbePositionMode(int mode) { m_ProbePositionMode = mode; }
    void SetCustomResolution(uint32_t x, uint32_t y, uint32_t z)
    {
        m_ResolutionX = x;
        m_ResolutionY = y;
        m_ResolutionZ = z;
    }
    void SetProbesPerUnit(float d) { m_ResolutionProbesPerUnit = d; }
    void SetBoundingBox(const Vector3f& size, const Vector3f& origin)
    {
        m_BoundingBoxSize = size;
        m_BoundingBoxOrigin = origin;
    }
    const uint32_t* GetCustomResolution() const { return &m_ResolutionX; }
    float GetProbesPerUnit() const { return m_ResolutionProbesPerUnit; }
    const Vector3f& GetBoundingBoxSize() const { return m_BoundingBoxSize; }
    const Vector3f& GetBoundingBoxOrigin() const { return m_BoundingBoxOrigin; }
    const uint32_t* GetActualResolution() const { return m_ActualResolution; }
    const AABB& GetLocalBox() const { return m_LocalBox; }
    const AABB& GetWorldAABB() const { return m_WorldAABB; }
    int GetManagerIndex() const { return m_ManagerIndex; }
    void SetManagerIndex(int index) { m_ManagerIndex = int16_t(index); }
    bool IsDirty() const { return m_Dirty; }
    void SetDirty() { m_Dirty = true; }
    void ClearDirty() { m_Dirty = false; }
    int GetRefreshMode() const { return m_RefreshMode; }
    Texture3D* GetCurrentTexture() const;
    const float* GetCurrentPixels() const;

private:
    template <class F>
    void ForEachProxyRenderer(F f);

    int32_t m_BoundingBoxMode = 0;
    uint32_t m_ResolutionX = 2, m_ResolutionY = 2, m_ResolutionZ = 2;
    float m_ResolutionProbesPerUnit = 0.25f;
    Vector3f m_BoundingBoxSize;
    Vector3f m_BoundingBoxOrigin{0, 0, 0};
    int32_t m_ResolutionMode = 0;
    int32_t m_ProbePositionMode = 0;
    int32_t m_RefreshMode = 0;

    AABB m_LocalBox{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    AABB m_WorldAABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    uint32_t m_ActualResolution[3] = {1, 1, 1};
    int16_t m_ManagerIndex = -1;
    bool m_Dirty = true;
    bool m_ReportedStorage = false;
    int32_t m_Textures[2] = {0, 0};
    int m_CurrentTexture = 0;
};

class LightProbeProxyVolumeManager
{
public:
    static void Create();
    static void Destroy();
    static LightProbeProxyVolumeManager* Get();

    void Add(LightProbeProxyVolume& volume);
    void Remove(LightProbeProxyVolume& volume);
    void Update();
    void OnLightProbesUpdated();

    const dynamic_array<LightProbeProxyVolume*>& GetVolumes() const { return m_Volumes; }
    const dynamic_array<LightProbeProxyVolumeRenderData>& GetRenderData() const { return m_RenderData; }
    bool IsEnabled() const { return m_Enabled; }

private:
    dynamic_array<LightProbeProxyVolume*> m_Volumes{kMemDynamicArray};
    dynamic_array<LightProbeProxyVolumeRenderData> m_RenderData{kMemRenderer};
    bool m_Enabled = false;
};

// The device keeps 3D textures of four-float texels and shader level 40.
bool IsLightProbeProxyVolumeSupported();
// Probes exist: the active asset has at least one.
bool HasLightProbes();
// The render-data index of a renderer's volume (on its own game object or
// the one its override names), -1 when none is registered.
int GetLightProbeProxyVolumeIndex(GameObject* own, int32_t overrideGameObjectID);
// Binds a volume's record for a draw: the SH texture, the box minimum and
// half-inverse size (1, 1, 1 when not enabled or the box is empty), the
// world-to-box matrix and (enabled, local, inverse width, 0).
void SetLightProbeProxyVolumeShaderProperties(const LightProbeProxyVolumeRenderData& record, bool enabled,
                                              BuiltinShaderValues& values);
