#pragma once

// ReflectionProbe (persistent type id 215): captures the surroundings of a
// point into a texture that nearby renderers sample for reflections. The
// probe system (beside the lighting module's record of the default
// reflection, which it reads) keeps the enabled probes, flattens them into the tables render
// loops read, picks and weights the two probes a renderer samples, and
// renders realtime probes (six cube faces or one flat face, then the mip
// filtering), spread over frames when time slicing asks for it.
// Main thread.
//
// Sections: the component; the manager; helpers the tests reach.

#include <cstdint>
#include <deque>
#include <string>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Serialize/ObjectTransfer.h"

class BaseRenderer;
class Camera;
class RenderTexture;
struct AABB;
class Texture;
struct RenderNode;

struct ProbeLayerMask
{
    uint32_t m_Bits = 0xffffffffu;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_Bits, "m_Bits", 0x400001);
    }
};

struct ProbePair;

class ReflectionProbe : public Behaviour
{
    DECLARE_OBJECT_CLASS(ReflectionProbe)
    DECLARE_OBJECT_SERIALIZE()
public:
    explicit ReflectionProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~ReflectionProbe() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void Reset() override;
    void CheckConsistency() override;
    void AfterLoad(int mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;

    int32_t GetTexture() const;
    Vector3f GetPosition() const;
    void GetBounds(Vector3f& center, Vector3f& extents) const;
    Vector4f GetDecodeValues() const;
    // Returns the render id; a disabled probe queues nothing.
    int ScheduleRender(int timeSlicingMode, RenderTexture* target);

    int GetType() const { return m_Type; }
    void SetType(int t) { m_Type = t; }
    int GetMode() const { return m_Mode; }
    void SetMode(int m) { m_Mode = m; }
    int GetRefreshMode() const { return m_RefreshMode; }
    void SetRefreshMode(int m) { m_RefreshMode = m; }
    int GetTimeSlicingMode() const { return m_TimeSlicingMode; }
    void SetTimeSlicingMode(int m) { m_TimeSlicingMode = m; }
    int GetResolution() const { return m_Resolution; }
    void SetResolution(int r) { m_Resolution = r; }
    float GetIntensityMultiplier() const { return m_IntensityMultiplier; }
    void SetIntensityMultiplier(float v) { m_IntensityMultiplier = v; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    int GetImportance() const { return m_Importance; }
    void SetImportance(int v) { m_Importance = int16_t(v); }
    const Vector3f& GetBoxSize() const { return m_BoxSize; }
    void SetBoxSize(const Vector3f& v) { m_BoxSize = v; }
    const Vector3f& GetBoxOffset() const { return m_BoxOffset; }
    void SetBoxOffset(const Vector3f& v) { m_BoxOffset = v; }
    bool GetBoxProjection() const { return m_BoxProjection; }
    float GetNearClip() const { return m_NearClip; }
    float GetFarClip() const { return m_FarClip; }
    float GetShadowDistance() const { return m_ShadowDistance; }
    float GetBlendDistance() const { return m_BlendDistance; }
    int GetUpdateFrequency() const { return m_UpdateFrequency; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    void SetClearFlags(uint32_t flags) { m_ClearFlags = flags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    bool GetUseOcclusionCulling() const { return m_UseOcclusionCulling; }
    int32_t GetBakedTextureID() const { return m_BakedTexture; }
    void SetBakedTextureID(int32_t id) { m_BakedTexture = id; }
    int32_t GetCustomBakedTextureID() const { return m_CustomBakedTexture; }
    void SetCustomBakedTextureID(int32_t id) { m_CustomBakedTexture = id; }

    bool IsRenderInProgress() const { return m_RenderInProgress; }
    bool IsRealtimeTextureValid() const { return m_RealtimeTextureValid; }
    RenderTexture* GetRealtimeTexture() const { return m_RealtimeTexture; }
    int GetLastRenderFrame() const { return m_LastRenderFrame; }
    int GetTableIndex() const { return m_TableIndex; }
    bool NeedsUpdate() const { return m_NeedsUpdate; }

private:
    friend class ReflectionProbeSystem;
    friend void RenderProbeFacesWithCamera(ReflectionProbe& probe, RenderTexture& texture, uint32_t faceMask);
    template <class TransferFunction> friend void TransferProbeFields(ReflectionProbe& p, TransferFunction& transfer);
    void ReleaseRealtimeTexture();
    RenderTexture* ResolvedTarget() const;

    int32_t m_Type = 0;
    int32_t m_Mode = 0;
    int32_t m_RefreshMode = 0;
    int32_t m_TimeSlicingMode = 0;
    int32_t m_Resolution = 128;
    int32_t m_UpdateFrequency = 0;
    int16_t m_Importance = 1;
    Vector3f m_BoxSize{10, 10, 10};
    Vector3f m_BoxOffset{0, 0, 0};
    float m_NearClip = 0.3f;
    float m_FarClip = 1000;
    float m_ShadowDistance = 100;
    ProbeLayerMask m_CullingMask;
    uint32_t m_ClearFlags = 1;
    ColorRGBAf m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    float m_IntensityMultiplier = 1;
    float m_BlendDistance = 1;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_RenderDynamicObjects = false;
    bool m_UseOcclusionCulling = true;
    int32_t m_BakedTexture = 0;
    int32_t m_CustomBakedTexture = 0;

    RenderTexture* m_RealtimeTexture = nullptr;
    bool m_RealtimeTextureValid = false;
    int32_t m_TargetTexture = 0;
    ProbePair* m_RenderTargets = nullptr;
    int m_TableIndex = -1;
    bool m_NeedsUpdate = false;
    bool m_RenderInProgress = false;
    int32_t m_RenderId = -1;
    int32_t m_LastRenderFrame = 0;
};

// The linear-to-gamma encoding old files' intensities get on reading.
float ConvertProbeIntensityToGamma(float v);

// Resolution clamped to [16, 2048], with the warnings naming the probe.
int ClampProbeResolution(int resolution, const char* probeName);

struct ProbeCandidate
{
    int probeIndex;
    float weight;
    int importance;
};
// True when a comes first (importance, then weight, then distance of the
// probe's box centre to `center`).
bool CompareProbeCandidates(const ProbeCandidate& a, const ProbeCandidate& b, const Vector3f* probeCenters,
                            const Vector3f& center);

struct ReflectionProbeSample
{
    Vector3f boxCenter{0, 0, 0};
    Vector3f boxExtents{0, 0, 0};
    int32_t textureID = 0;
    Vector4f decode{1, 1, 0, 0};
    Vector3f position{0, 0, 0};
    float boxProjection = 0;
};
struct ReflectionProbeBlendInfo
{
    ReflectionProbeSample samples[2];
    float blend = 1;
};

class ReflectionProbeSystem
{
public:
    ReflectionProbeSystem();
    ~ReflectionProbeSystem();

    struct CubeData
    {
        int32_t textureID;
        Vector4f decode;
        Vector3f position;
        float boxProjection;
        int32_t importance;
    };
    struct Box
    {
        Vector3f center, extents;
    };
    // What a step does: 0 render faces, 1 filter level 1, 2 filter the rest
    // and finish, 3 a full update.
    struct UpdateStep
    {
        ReflectionProbe* probe;
        uint32_t mask;
        int kind;
    };

    void UpdateRealtimeProbes();
    void RebuildTables();
    void ProcessUpdateQueue();
    // usage: the node's reflection-probe usage; the box the sampling box.
    ReflectionProbeBlendInfo GetBlendInfo(int usage, const Vector3f& boxCenter, const Vector3f& boxExtents,
                                          int fixedIndex, int fixedImportance) const;
    void ReleaseUnusedRenderTargets();

    void SetDefaultReflection(int32_t textureID, float intensity);
    const ReflectionProbeBlendInfo& GetDefaultSample() const { return m_DefaultSample; }
    int GetProbeCount() const { return int(m_Probes.size()); }
    const dynamic_array<Box>& GetCubeBoxes() const { return m_CubeBoxes; }
    const dynamic_array<CubeData>& GetCubeData() const { return m_CubeData; }
    int GetFlatProbeCount() const { return int(m_FlatTransforms.size()); }
    int GetPendingImmediateCount() const { return int(m_ImmediateUpdates.size()); }
    int GetPendingTimeSlicedCount() const { return int(m_TimeSlicedUpdates.size()); }
    int GetPoolSize() const { return int(m_Pool.size()); }

    // What renders a probe's faces into a cube (or flat) texture; tests and
    // the default camera renderer install one.
    typedef void (*FaceRenderer)(ReflectionProbe& probe, RenderTexture& texture, uint32_t faceMask);
    void SetFaceRenderer(FaceRenderer renderer) { m_FaceRenderer = renderer; }
    FaceRenderer GetFaceRenderer() const { return m_FaceRenderer; }

    // The hidden camera that renders probes, created on first use (on an
    // inactive game object, so the render manager never lists it).
    Camera* GetProbeCamera();
    void DestroyProbeCamera();

private:
    friend class ReflectionProbe;
    void Add(ReflectionProbe* probe);
    void Remove(ReflectionProbe* probe);
    void Queue(int kind, ReflectionProbe* probe, uint32_t mask);
    void RunStep(const UpdateStep& step);
    void RenderFaces(ReflectionProbe& probe, uint32_t mask);
    void Finish(ReflectionProbe& probe);
    void ReturnPair(ReflectionProbe& probe);
    ProbePair* AcquirePair(ReflectionProbe& probe);
    void RefreshEntry(ReflectionProbe& probe);
    bool Contains(const ReflectionProbe* probe) const;
    int CurrentFrame() const;

    int32_t m_DefaultReflection = 0;
    float m_DefaultIntensity = 1;
    int32_t m_ProbeCamera = 0;
    int32_t m_LastRealtimeSetting = -1;
    dynamic_array<ReflectionProbe*> m_Probes{kMemRenderer};
    dynamic_array<ProbePair*> m_Pool{kMemRenderer};
    dynamic_array<UpdateStep> m_ImmediateUpdates{kMemRenderer};
    std::deque<UpdateStep> m_TimeSlicedUpdates;
    dynamic_array<Box> m_CubeBoxes{kMemRenderer};
    dynamic_array<CubeData> m_CubeData{kMemRenderer};
    struct FlatTransform
    {
        Vector3f position, forward;
    };
    struct FlatData
    {
        Vector3f right, up;
        int32_t textureID;
        Vector4f decode;
    };
    dynamic_array<FlatTransform> m_FlatTransforms{kMemRenderer};
    dynamic_array<FlatData> m_FlatData{kMemRenderer};
    ReflectionProbeBlendInfo m_DefaultSample;
    FaceRenderer m_FaceRenderer = nullptr;
};

// The face renderer the module installs: the probe camera renders the cube
// faces (or the flat face) with the scene's render loop.
void RenderProbeFacesWithCamera(ReflectionProbe& probe, RenderTexture& texture, uint32_t faceMask);
// Non-zero while a reflection probe renders.
int GetReflectionProbeRenderCount();

// The box a renderer samples probes with and the probe it is fixed to: a
// cube probe in the tables on the renderer's probe anchor fixes that probe
// (its table index and importance) over the renderer's own box; another
// anchor moves the box to the anchor's position; without one the box stays.
// The indices are -1 unless fixed.
void GetProbeSamplingBounds(const BaseRenderer& renderer, const AABB& box, AABB& outBox, int& outIndex,
                            int& outImportance);

void CreateReflectionProbeSystem();
void DestroyReflectionProbeSystem();
ReflectionProbeSystem* GetReflectionProbeSystemPtr();
