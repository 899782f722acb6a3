/*
 * Renders reflection probes into textures and picks, for a renderer's box, the probes it should
 * reflect. ScheduleRender and the load and add paths put steps into two queues of the system, one
 * for whole updates and one for sliced work; ProcessUpdateQueue feeds them to RunStep, which draws
 * the faces, filters them and lets Finish publish the result. RebuildTables copies the registered
 * probes into flat tables, which GetBlendInfo reads and RefreshEntry patches. A probe's
 * m_TableIndex is a row in those tables, so it holds only until the next rebuild. Steps and tables
 * work only for probes that Add has registered.
 */
#include "Runtime/Camera/ReflectionProbe.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Player/GameObjectDestruction.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Renderers/BaseRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"

// Two render targets lent to one probe while it renders. The faces are drawn into first, Finish
// copies out of first, and the filter calls need both. The probe holds the pair through
// m_RenderTargets from its first face step until Finish or Remove gives it back.
struct ProbePair
{
    // Hashes of the settings the textures were made with; AcquirePair reuses a free pair only when
    // both match.
    uint64_t key[2] = {0, 0};
    // Starts false because a new pair already belongs to the probe that asked for it.
    bool free = false;
    RenderTexture* first = nullptr;
    RenderTexture* second = nullptr;
    // Tells whether the textures die with the pair.
    bool owned = true;
};

namespace
{
// Null before CreateReflectionProbeSystem and after DestroyReflectionProbeSystem, so users of the
// getter test it first.
ReflectionProbeSystem* g_Manager = nullptr;
constexpr int kProbeHideFlags = 61;
// Above zero while RenderProbeFacesWithCamera is drawing; it goes up and down around the camera
// calls.
int g_ProbeRenderCount = 0;

// Turns an instance id into an object of type T. Id 0, an id that no longer resolves and an object
// of another type all give null, which is why textures and the camera are kept as ids here and
// looked up at each use.
template <class T> T* Find(int32_t id)
{
    Object* o = id != 0 ? DereferenceInstanceID(id) : nullptr;
    return o != nullptr && o->Is<T>() ? static_cast<T*>(o) : nullptr;
}

// Only the first decode value carries the intensity. With no texture the values for format 0 come
// back unscaled, whatever intensity was passed.
Vector4f DecodeValues(int32_t textureID, float intensity)
{
    float v[4];
    Texture* t = Find<Texture>(textureID);
    GetTextureDecodeValues(t != nullptr ? t->GetLightmapFormat() : 0, 0, v);
    if (t != nullptr)
        v[0] *= intensity;
    return Vector4f(v[0], v[1], v[2], v[3]);
}

// Folds v into the running hash h. The order of the calls matters, so the same numbers mixed in
// another order give another key in general.
uint64_t Mix(uint64_t h, uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h;
}

// With no graphics device there are no caps to ask, and the answer is yes.
bool WantsMips()
{
    if (!IsGfxDevicePresent())
        return true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasMipMappedRenderTargets;
}

// Takes half sizes, hence the 8: extents (1, 2, 3) are a box of 2 x 4 x 6 = 48.
float BoxVolume(const Vector3f& e)
{
    return 8.0f * e.x * e.y * e.z;
}

// Volume shared by two boxes given as center and half size. On one axis, centers 0 and 1.5 with
// extents 1 and 1 overlap from 0.5 to 1, a factor of 0.5. Boxes that merely touch, or a box with a
// zero extent, give 0 and so never become candidates in GetBlendInfo.
float OverlapVolume(const Vector3f& ca, const Vector3f& ea, const Vector3f& cb, const Vector3f& eb)
{
    float v = 1.0f;
    for (int i = 0; i < 3; ++i)
    {
        const float lo = std::max((&ca.x)[i] - (&ea.x)[i], (&cb.x)[i] - (&eb.x)[i]);
        const float hi = std::min((&ca.x)[i] + (&ea.x)[i], (&cb.x)[i] + (&eb.x)[i]);
        if (hi <= lo)
            return 0.0f;
        v *= hi - lo;
    }
    return v;
}

// True when box b lies within box a on every axis; shared faces count as inside.
bool BoxContains(const Vector3f& ca, const Vector3f& ea, const Vector3f& cb, const Vector3f& eb)
{
    for (int i = 0; i < 3; ++i)
        if ((&cb.x)[i] - (&eb.x)[i] < (&ca.x)[i] - (&ea.x)[i] || (&cb.x)[i] + (&eb.x)[i] > (&ca.x)[i] + (&ea.x)[i])
            return false;
    return true;
}

// Widens the sample's box to the smallest one that holds both it and the given box, then goes back
// to center and half size. On one axis, -1..1 joined with 0..3 becomes -1..3: center 1, extent 2.
void GrowToContain(ReflectionProbeSample& s, const Vector3f& c, const Vector3f& e)
{
    for (int i = 0; i < 3; ++i)
    {
        const float lo = std::min((&s.boxCenter.x)[i] - (&s.boxExtents.x)[i], (&c.x)[i] - (&e.x)[i]);
        const float hi = std::max((&s.boxCenter.x)[i] + (&s.boxExtents.x)[i], (&c.x)[i] + (&e.x)[i]);
        (&s.boxCenter.x)[i] = (lo + hi) * 0.5f;
        (&s.boxExtents.x)[i] = (hi - lo) * 0.5f;
    }
}
} // namespace

// ---- conversions and helpers ----

float ConvertProbeIntensityToGamma(float v)
{
    // The sRGB curve from linear to gamma, with a plain 1/2.2 power above 1 because intensities
    // may exceed 1. Negative input gives 0, 1 stays 1, and 4 becomes about 1.88.
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 1.0f / 2.2f);
}

// Keeps the size within 16 to 2048 and logs when it had to change it: 8 becomes 16, 4096 becomes
// 2048.
int ClampProbeResolution(int resolution, const char* probeName)
{
    if (resolution < 16)
    {
        LogWarningF("The minimum cubemap resolution is %d. The reflection probe '%s' will use this resolution "
                    "instead when baking the cubemap.",
                    16, probeName);
        return 16;
    }
    if (resolution > 2048)
    {
        LogWarningF("The maximum cubemap resolution is %d. The reflection probe '%s' will use this resolution "
                    "instead when baking the cubemap.",
                    2048, probeName);
        return 2048;
    }
    return resolution;
}

// Sort order for candidates, best first: higher importance, then larger overlap, then the nearer
// box center. centers is indexed by table row, not by position in the candidate list.
bool CompareProbeCandidates(const ProbeCandidate& a, const ProbeCandidate& b, const Vector3f* centers,
                            const Vector3f& center)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    const float d = a.weight - b.weight;
    // Weights closer than about 0.003 (the square root of 1e-5) count as equal, so distance
    // decides between probes that cover the receiver almost alike.
    if (d * d > 1e-5f)
        return a.weight > b.weight;
    const Vector3f da = centers[a.probeIndex] - center, db = centers[b.probeIndex] - center;
    return Dot(da, da) < Dot(db, db);
}

// ---- the component ----

ReflectionProbe::ReflectionProbe(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

ReflectionProbe::~ReflectionProbe() = default;

// One field list for reading and writing. The order and names make up the serialized layout, so
// changing them changes how stored data is read.
template <class TransferFunction> void TransferProbeFields(ReflectionProbe& p, TransferFunction& transfer)
{
    transfer.Transfer(p.m_Type, "m_Type");
    transfer.Transfer(p.m_Mode, "m_Mode");
    transfer.Transfer(p.m_RefreshMode, "m_RefreshMode");
    transfer.Transfer(p.m_TimeSlicingMode, "m_TimeSlicingMode");
    transfer.Transfer(p.m_Resolution, "m_Resolution");
    transfer.Transfer(p.m_UpdateFrequency, "m_UpdateFrequency");
    transfer.Transfer(p.m_BoxSize, "m_BoxSize", 0x200000);
    transfer.Transfer(p.m_BoxOffset, "m_BoxOffset", 0x200000);
    transfer.Transfer(p.m_NearClip, "m_NearClip");
    transfer.Transfer(p.m_FarClip, "m_FarClip");
    transfer.Transfer(p.m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(p.m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(p.m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(p.m_CullingMask, "m_CullingMask");
    transfer.Transfer(p.m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(p.m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(p.m_HDR, "m_HDR");
    transfer.Transfer(p.m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(p.m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(p.m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Transfer(p.m_Importance, "m_Importance");
    // Restores alignment after the run of small fields above, before the texture references.
    transfer.Align();
    // The probe keeps plain instance ids, while the stream holds object references. The ids are
    // wrapped for the transfer and copied back afterwards, which is how a read reaches the
    // members.
    PPtr<Texture> custom(p.m_CustomBakedTexture), baked(p.m_BakedTexture);
    transfer.Transfer(custom, "m_CustomBakedTexture");
    transfer.Transfer(baked, "m_BakedTexture");
    p.m_CustomBakedTexture = custom.GetInstanceID();
    p.m_BakedTexture = baked.GetInstanceID();
}

template <class TransferFunction> void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(2);
    TransferProbeFields(*this, transfer);
    // Data of version 1 has its intensity converted once, on reading; version 2 data is taken as
    // it is.
    if (transfer.IsReading() && transfer.IsVersionSmallerOrEqual(1))
        m_IntensityMultiplier = ConvertProbeIntensityToGamma(m_IntensityMultiplier);
}

IMPLEMENT_OBJECT_SERIALIZE(ReflectionProbe)

void ReflectionProbe::RegisterClass()
{
    RegisterObjectClass<ReflectionProbe, Behaviour>("ReflectionProbe", "", 215, false);
}

// Restores the settings to their defaults. Texture ids, the realtime texture and the table index
// are left as they are.
void ReflectionProbe::Reset()
{
    Behaviour::Reset();
    m_Type = 0;
    m_Mode = 0;
    m_RefreshMode = 0;
    m_TimeSlicingMode = 0;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_BoxSize = Vector3f(10, 10, 10);
    m_BoxOffset = Vector3f(0, 0, 0);
    m_NearClip = 0.3f;
    m_FarClip = 1000;
    m_ShadowDistance = 100;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_CullingMask.m_Bits = 0xffffffffu;
    m_IntensityMultiplier = 1;
    m_BlendDistance = 1;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
    m_Importance = 1;
    // No render has been scheduled yet; later values are frame numbers.
    m_RenderId = -1;
}

void ReflectionProbe::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // This floor is lower than the one for rendering: a value from 2 to 15 passes here and is
    // raised to 16 when AcquirePair makes textures.
    m_Resolution = std::max(m_Resolution, 2);
    m_UpdateFrequency = std::max(m_UpdateFrequency, 0);
    // The negated test also catches NaN, for which every comparison is false.
    if (!(m_NearClip > 0.01f))
        m_NearClip = 0.01f;
    m_ShadowDistance = std::max(m_ShadowDistance, 0.0f);
    // Needs the near plane already corrected, since the bound is built from it: near 0 and far 0
    // end up as 0.01 and 0.01001.
    if (!(m_FarClip >= m_NearClip + 0.00001f))
        m_FarClip = m_NearClip + 0.00001f;
    m_IntensityMultiplier = std::max(m_IntensityMultiplier, 0.0f);
    m_BlendDistance = std::max(m_BlendDistance, 0.0f);
    m_Importance = std::max<int16_t>(m_Importance, 0);
}

void ReflectionProbe::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    // Loaded settings may differ from what was last rendered, so any earlier result counts as
    // stale.
    m_NeedsUpdate = true;
    ReflectionProbeSystem* manager = GetReflectionProbeSystemPtr();
    if (GetPlayModeFlag())
    {
        // In play mode a load renders just realtime probes with refresh mode 0. Those with refresh
        // mode 1 are queued by Add and UpdateRealtimeProbes. Queue ignores a probe that is not
        // registered yet.
        if (manager != nullptr && m_Mode == 1 && m_RefreshMode == 0)
            manager->Queue(3, this, 63);
    }
    else
    {
        // Outside play mode the old capture is dropped first, so that RefreshEntry puts the
        // texture GetTexture now falls back to into the table instead of a destroyed one.
        ReleaseRealtimeTexture();
        if (manager != nullptr)
        {
            manager->RefreshEntry(*this);
            manager->Queue(3, this, 63);
        }
    }
    if (m_Mode == 1 && m_HDR && IsGfxDevicePresent())
    {
        const int format = GetGfxDevice().GetDefaultHDRRenderTextureFormat();
        // The range test comes first because format indexes the support table. Switching HDR off
        // here still reaches the update queued above, since queued steps run later, in
        // ProcessUpdateQueue.
        if (format < 0 || format >= 23 || !GetGraphicsCaps().renderTextureFormatSupport[format])
        {
            LogWarningF("HDR Render Texture not supported, disabling HDR on reflection probe.");
            m_HDR = false;
        }
    }
}

void ReflectionProbe::AddToManager()
{
    if (ReflectionProbeSystem* manager = GetReflectionProbeSystemPtr())
        manager->Add(this);
}

// The system's Remove releases the realtime texture as well; without a system the probe has to do
// it itself.
void ReflectionProbe::RemoveFromManager()
{
    if (ReflectionProbeSystem* manager = GetReflectionProbeSystemPtr())
        manager->Remove(this);
    else
        ReleaseRealtimeTexture();
}

// Clears pointer and flag along with the texture, so repeated calls do nothing more and GetTexture
// falls back to the baked texture.
void ReflectionProbe::ReleaseRealtimeTexture()
{
    if (m_RealtimeTexture != nullptr)
        DestroySingleObject(m_RealtimeTexture);
    m_RealtimeTexture = nullptr;
    m_RealtimeTextureValid = false;
}

// Resolved at each call, so a target that no longer exists reads as null and the probe goes back
// to its own realtime texture.
RenderTexture* ReflectionProbe::ResolvedTarget() const
{
    return Find<RenderTexture>(m_TargetTexture);
}

// Id of the texture the probe shows now. Mode 2 gives the custom texture and mode 0 the baked one.
// Mode 1 prefers the caller's target, then its own finished capture, then the baked texture. An
// unknown mode is logged and gives 0.
int32_t ReflectionProbe::GetTexture() const
{
    switch (m_Mode)
    {
    case 2:
        return m_CustomBakedTexture;
    case 1:
        if (RenderTexture* target = ResolvedTarget())
            return target->GetInstanceID();
        // The valid flag is set by Finish, so a probe that has not completed a render shows its
        // baked texture.
        if (m_RealtimeTexture != nullptr && m_RealtimeTextureValid)
            return m_RealtimeTexture->GetInstanceID();
        return m_BakedTexture;
    case 0:
        return m_BakedTexture;
    default:
        LogErrorF("Unknown probe mode: %d", m_Mode);
        return 0;
    }
}

// Center of the influence box, not the capture point. The offset is added in world space,
// untouched by the object's rotation and scale. Without a transform the origin is used.
Vector3f ReflectionProbe::GetPosition() const
{
    const GameObject* go = GetGameObjectPtr();
    const Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    const Vector3f p = t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
    return p + m_BoxOffset;
}

// Half sizes in world axes; a negative size counts by its magnitude, so (10, -4, 2) gives (5, 2,
// 1).
void ReflectionProbe::GetBounds(Vector3f& center, Vector3f& extents) const
{
    center = GetPosition();
    extents = Vector3f(std::fabs(m_BoxSize.x) * 0.5f, std::fabs(m_BoxSize.y) * 0.5f, std::fabs(m_BoxSize.z) * 0.5f);
}

Vector4f ReflectionProbe::GetDecodeValues() const
{
    return DecodeValues(GetTexture(), m_IntensityMultiplier);
}

// Queues a render and returns its id, the frame it was scheduled in. A probe that is not
// registered, or whose sliced render is still running, returns the id it already has.
int ReflectionProbe::ScheduleRender(int timeSlicingMode, RenderTexture* target)
{
    ReflectionProbeSystem* manager = GetReflectionProbeSystemPtr();
    if (manager == nullptr || !manager->Contains(this))
    {
        LogWarningObjectF(GetInstanceID(), "Attempting to update a disabled Reflection Probe. Action will be ignored.");
        return m_RenderId;
    }
    // Tested before the target is stored, so a running sliced render keeps the target it started
    // with.
    if (m_RenderInProgress)
        return m_RenderId;
    // A null target clears one set by an earlier call, and the result goes to the probe's own
    // texture.
    m_TargetTexture = target != nullptr ? target->GetInstanceID() : 0;
    m_NeedsUpdate = true;
    // Mode 2 does the whole update in one step. It leaves m_RenderInProgress alone, because Queue
    // already drops a second whole update for the same probe.
    if (timeSlicingMode == 2)
    {
        manager->Queue(3, this, 63);
        m_RenderId = manager->CurrentFrame();
        return m_RenderId;
    }
    // Mode 1 queues one step per face, so with the two filter steps it takes 8 steps; the other
    // mode draws all six faces in one step and takes 3. ProcessUpdateQueue runs one sliced step
    // per call. The order matters: the filters need the drawn faces, and step 2 finishes the
    // render.
    if (timeSlicingMode == 1)
        for (int face = 0; face < 6; ++face)
            manager->Queue(0, this, 1u << face);
    else
        manager->Queue(0, this, 63);
    manager->Queue(1, this, 63);
    manager->Queue(2, this, 63);
    // Blocks further requests until Finish or Remove clears it; otherwise UpdateRealtimeProbes
    // would add the same steps again on its next call.
    m_RenderInProgress = true;
    m_RenderId = manager->CurrentFrame();
    return m_RenderId;
}

// ---- the manager ----

ReflectionProbeSystem::ReflectionProbeSystem()
{
    // Fills the default sample, so GetBlendInfo has something to return before any table is built.
    SetDefaultReflection(0, 1.0f);
}

ReflectionProbeSystem::~ReflectionProbeSystem()
{
    // Probes can outlive the system, so their pointers into the pool are cleared before the pairs
    // are deleted.
    for (ReflectionProbe* p : m_Probes)
    {
        p->m_TableIndex = -1;
        p->m_RenderTargets = nullptr;
    }
    for (ProbePair* pair : m_Pool)
    {
        if (pair->owned)
        {
            if (pair->first != nullptr)
                DestroySingleObject(pair->first);
            if (pair->second != nullptr)
                DestroySingleObject(pair->second);
        }
        DeleteObjectWithLabel(pair, kMemRenderer);
    }
}

// Reads 0 while there is no time manager.
int ReflectionProbeSystem::CurrentFrame() const
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Both slots get the same sample with full weight on the first, and infinite extents, so the
// default reaches everywhere. GetBlendInfo returns it whole or uses its second slot beside a lone
// probe.
void ReflectionProbeSystem::SetDefaultReflection(int32_t textureID, float intensity)
{
    m_DefaultReflection = textureID;
    m_DefaultIntensity = intensity;
    ReflectionProbeSample s;
    const float inf = std::numeric_limits<float>::infinity();
    s.boxExtents = Vector3f(inf, inf, inf);
    s.textureID = textureID;
    s.decode = DecodeValues(textureID, intensity);
    m_DefaultSample.samples[0] = m_DefaultSample.samples[1] = s;
    m_DefaultSample.blend = 1.0f;
}

// Compares addresses and never looks into the probe, so it can also be asked about one that is
// already gone.
bool ReflectionProbeSystem::Contains(const ReflectionProbe* probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), probe) != m_Probes.end();
}

// Adding twice keeps a single entry. The probe must be in the list before Queue is called, since
// Queue drops unregistered probes. It has no table row until RebuildTables runs.
void ReflectionProbeSystem::Add(ReflectionProbe* probe)
{
    if (!Contains(probe))
        m_Probes.push_back(probe);
    probe->m_NeedsUpdate = true;
    if (probe->m_Mode == 1 && probe->m_RefreshMode == 1)
        Queue(3, probe, 63);
}

// Takes out everything that refers to the probe: list entry, queued steps, borrowed pair and
// realtime texture. Steps hold raw pointers, so one left behind would later run on a dead probe.
// Its table row stays until the next RebuildTables.
void ReflectionProbeSystem::Remove(ReflectionProbe* probe)
{
    const bool inTables = probe->m_TableIndex >= 0;
    probe->m_TableIndex = -1;
    auto found = std::find(m_Probes.begin(), m_Probes.end(), probe);
    // The last probe moves into the gap, so the order of m_Probes is not stable. Table rows do not
    // depend on it until the next rebuild.
    if (found != m_Probes.end())
        m_Probes.erase_swap_back(found);
    auto keep = [probe](const UpdateStep& s) { return s.probe != probe; };
    dynamic_array<UpdateStep> immediate(kMemRenderer);
    for (const UpdateStep& s : m_ImmediateUpdates)
        if (keep(s))
            immediate.push_back(s);
    m_ImmediateUpdates.swap(immediate);
    m_TimeSlicedUpdates.erase(std::remove_if(m_TimeSlicedUpdates.begin(), m_TimeSlicedUpdates.end(),
                                             [probe](const UpdateStep& s) { return s.probe == probe; }),
                              m_TimeSlicedUpdates.end());
    ReturnPair(*probe);
    probe->ReleaseRealtimeTexture();
    probe->m_RenderInProgress = false;
    (void)inTables;
}

// Kind 0 draws the faces in mask, 1 runs the first filter pass, 2 runs the remaining one and
// finishes, and 3 does all of it at once. Kind 3 goes to the immediate list, the others to the end
// of the sliced queue.
void ReflectionProbeSystem::Queue(int kind, ReflectionProbe* probe, uint32_t mask)
{
    if (!Contains(probe))
        return;
    if (kind == 3)
    {
        // One pending whole update per probe is enough: it reads the settings when it runs, so it
        // picks up later changes too.
        for (const UpdateStep& s : m_ImmediateUpdates)
            if (s.probe == probe && s.kind == 3)
                return;
        m_ImmediateUpdates.push_back(UpdateStep{probe, mask, kind});
        return;
    }
    m_TimeSlicedUpdates.push_back(UpdateStep{probe, mask, kind});
}

// Requests a new render for realtime probes with refresh mode 1. Calling it again while a sliced
// render is running adds nothing, because ScheduleRender returns early.
void ReflectionProbeSystem::UpdateRealtimeProbes()
{
    for (size_t i = 0; i < m_Probes.size(); ++i)
    {
        ReflectionProbe* p = m_Probes[i];
        if (p->m_Mode == 1 && p->m_RefreshMode == 1)
            p->ScheduleRender(p->m_TimeSlicingMode, nullptr);
    }
}

void ReflectionProbeSystem::ProcessUpdateQueue()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    const bool realtime = quality != nullptr && quality->GetCurrent().realtimeReflectionProbes;
    m_LastRealtimeSetting = realtime ? 1 : 0;
    // With realtime probes switched off the steps are kept, not dropped, and run once the setting
    // is back on.
    if (!realtime)
        return;
    dynamic_array<UpdateStep> steps(kMemTempAlloc);
    // Works on a copy, because a step may queue or remove updates while it runs. What is queued
    // meanwhile waits for the next call, and Contains skips a probe removed by an earlier step.
    steps.assign(m_ImmediateUpdates.begin(), m_ImmediateUpdates.end());
    m_ImmediateUpdates.clear();
    for (const UpdateStep& s : steps)
        if (Contains(s.probe))
            RunStep(s);
    if (!m_TimeSlicedUpdates.empty())
    {
        const UpdateStep s = m_TimeSlicedUpdates.front();
        // Must leave the queue before it runs: Finish searches the queue for this probe, and would
        // find its own step and leave m_RenderInProgress set.
        m_TimeSlicedUpdates.pop_front();
        RunStep(s);
    }
}

// Lends the probe a free pair with matching keys or makes a new one. The caller stores it in
// m_RenderTargets and gives it back through ReturnPair.
ProbePair* ReflectionProbeSystem::AcquirePair(ReflectionProbe& probe)
{
    RenderTexture* target = probe.ResolvedTarget();
    // A target decides the capture size; the probe's own resolution counts only without one.
    const int resolution = target != nullptr ? target->GetWidth() : probe.m_Resolution;
    const int hdrFormat = IsGfxDevicePresent() ? GetGfxDevice().GetDefaultHDRRenderTextureFormat() : 0;
    // Everything that shapes the textures has to enter the keys; a setting left out would let a
    // probe receive a pair made for other settings. The resolution goes in unclamped, so 4096 and
    // 2048 get separate pairs of the same size.
    uint64_t key0 = Mix(Mix(uint64_t(hdrFormat), uint64_t(probe.m_Type)), uint64_t(resolution));
    uint64_t key1 = Mix(uint64_t(probe.m_HDR ? 1 : 0), 0);
    for (ProbePair* pair : m_Pool)
        if (pair->free && pair->key[0] == key0 && pair->key[1] == key1)
        {
            pair->free = false;
            return pair;
        }
    // Clamped only when a pair is made, so reusing one logs no warning.
    const int size = ClampProbeResolution(resolution, probe.GetName());
    auto make = [&]() -> RenderTexture*
    {
        auto* t = static_cast<RenderTexture*>(
            Object::CreateByType(TypeOf<RenderTexture>(), 0, kMemRenderer, kCreateObjectDefault));
        // Creation may fail, so a pair can hold null textures. The drawing, filter and copy steps
        // test for that.
        if (t == nullptr)
            return nullptr;
        t->SetHideFlags(kProbeHideFlags);
        t->SetName(probe.GetName());
        t->SetWidth(size);
        t->SetHeight(size);
        t->SetDepthFormat(0);
        if (IsGfxDevicePresent())
            t->SetColorFormat(probe.m_HDR ? GetGfxDevice().GetDefaultHDRRenderTextureFormat()
                                          : GetGfxDevice().GetDefaultRenderTextureFormat());
        // A type 0 probe is drawn by RenderToCubemap and needs a different texture dimension from
        // a flat one.
        t->SetDimension(probe.m_Type == 0 ? 4 : 2);
        const bool mips = WantsMips();
        t->SetMipMap(mips);
        t->SetAutoGenerateMips(false);
        if (mips)
            t->SetFilterMode(2);
        t->Create();
        return t;
    };
    auto* pair = NewWithLabel<ProbePair>(kMemRenderer);
    pair->key[0] = key0;
    pair->key[1] = key1;
    pair->first = make();
    pair->second = make();
    pair->owned = true;
    m_Pool.push_back(pair);
    return pair;
}

// Keeps the textures in the pool for the next probe with the same keys. Calling it with no pair
// held does nothing.
void ReflectionProbeSystem::ReturnPair(ReflectionProbe& probe)
{
    if (probe.m_RenderTargets != nullptr)
        probe.m_RenderTargets->free = true;
    probe.m_RenderTargets = nullptr;
}

// Deletes the pairs nobody holds. Busy ones must stay, as a probe still points at them between its
// sliced steps.
void ReflectionProbeSystem::ReleaseUnusedRenderTargets()
{
    dynamic_array<ProbePair*> kept(kMemRenderer);
    for (ProbePair* pair : m_Pool)
    {
        if (!pair->free)
        {
            kept.push_back(pair);
            continue;
        }
        if (pair->owned)
        {
            if (pair->first != nullptr)
                DestroySingleObject(pair->first);
            if (pair->second != nullptr)
                DestroySingleObject(pair->second);
        }
        DeleteObjectWithLabel(pair, kMemRenderer);
    }
    m_Pool.swap(kept);
}

// Draws the masked faces into the first texture of the pair, through the installed face renderer.
// Across sliced steps the probe keeps the same pair, so the faces collect in one texture.
void ReflectionProbeSystem::RenderFaces(ReflectionProbe& probe, uint32_t mask)
{
    RenderSettings* settings = GetRenderSettingsPtr();
    const int bounces = settings != nullptr ? settings->GetReflectionBounces() : 1;
    // With a single bounce a capture must not show other probes' reflections, so the cube rows
    // lose their textures while the faces are drawn. With more bounces they stay, and each pass
    // picks up the result of the one before.
    if (bounces == 1)
        for (size_t i = 0; i < m_CubeData.size(); ++i)
            m_CubeData[i].textureID = 0;
    if (probe.m_RenderTargets == nullptr)
        probe.m_RenderTargets = AcquirePair(probe);
    // A flat probe has one image, so its mask is 1 whatever was queued.
    if (probe.m_RenderTargets->first != nullptr && m_FaceRenderer != nullptr &&
        (probe.m_Type == 0 || probe.m_Type == 1))
        m_FaceRenderer(probe, *probe.m_RenderTargets->first, probe.m_Type == 0 ? mask : 1u);
    // Brings back the texture ids cleared above.
    if (bounces == 1)
        RebuildTables();
}

// Publishes the filtered capture, to the caller's target if there is one and else to the probe's
// own texture, then gives the pair back. It must come after the filters.
void ReflectionProbeSystem::Finish(ReflectionProbe& probe)
{
    ProbePair* pair = probe.m_RenderTargets;
    RenderTexture* source = pair != nullptr ? pair->first : nullptr;
    RenderTexture* destination = probe.ResolvedTarget();
    // The target replaces the probe's own texture, so keeping both would waste memory.
    if (destination != nullptr)
        probe.ReleaseRealtimeTexture();
    else
    {
        // Made on the first finish and kept for later ones. It takes size, format, dimension and
        // mips from the source, so the copy below fits.
        if (probe.m_RealtimeTexture == nullptr && source != nullptr)
        {
            auto* t = static_cast<RenderTexture*>(
                Object::CreateByType(TypeOf<RenderTexture>(), 0, kMemRenderer, kCreateObjectDefault));
            if (t != nullptr)
            {
                t->SetHideFlags(kProbeHideFlags);
                t->SetName(probe.GetName());
                t->SetWidth(source->GetWidth());
                t->SetHeight(source->GetHeight());
                t->SetDepthFormat(0);
                t->SetColorFormat(source->GetColorFormat());
                t->SetDimension(source->GetDimension());
                t->SetMipMap(source->GetMipMap());
                t->SetAutoGenerateMips(false);
                t->Create();
            }
            probe.m_RealtimeTexture = t;
        }
        destination = probe.m_RealtimeTexture;
    }
    // Blending the source with itself amounts to a copy.
    if (source != nullptr && destination != nullptr)
        CubemapBlend(source, source, destination, 1.0f);
    probe.m_RealtimeTextureValid = true;
    // A full update finishing while a sliced render is queued leaves that
    // render in progress: clearing it would queue the same faces again.
    bool sliced = false;
    for (const UpdateStep& s : m_TimeSlicedUpdates)
        sliced = sliced || s.probe == &probe;
    if (!sliced)
        probe.m_RenderInProgress = false;
    probe.m_LastRenderFrame = CurrentFrame();
    // Comes after the valid flag is set, as GetTexture would otherwise still put the baked texture
    // into the table.
    RefreshEntry(probe);
    probe.m_NeedsUpdate = false;
    // Last, because the source belongs to the pair and may be lent to another probe once it is
    // free.
    ReturnPair(probe);
}

// Carries out one queued step. The filter is split into two passes so that sliced updates can
// spread it over two calls; kind 3 runs both in a row.
void ReflectionProbeSystem::RunStep(const UpdateStep& step)
{
    ReflectionProbe& probe = *step.probe;
    auto filterFirst = [&]
    {
        if (ProbePair* pair = probe.m_RenderTargets)
            if (pair->first != nullptr && pair->second != nullptr)
                CubemapFilter(pair->first, pair->second, 1, 63, 1, 1, false);
    };
    auto filterRest = [&]
    {
        if (ProbePair* pair = probe.m_RenderTargets)
            if (pair->first != nullptr && pair->second != nullptr)
                CubemapFilter(pair->first, pair->second, 1, 63, 2, ~0u, true);
    };
    switch (step.kind)
    {
    case 0:
        RenderFaces(probe, step.mask);
        break;
    case 1:
        filterFirst();
        break;
    case 2:
        filterRest();
        Finish(probe);
        break;
    case 3:
    {
        RenderSettings* settings = GetRenderSettingsPtr();
        // At least one pass runs, whatever the settings say. With 3 bounces the probe is drawn,
        // filtered and published three times, and each Finish puts the new texture into the table
        // for the next pass to reflect.
        const int bounces = std::max(1, settings != nullptr ? settings->GetReflectionBounces() : 1);
        for (int b = 0; b < bounces; ++b)
        {
            RenderFaces(probe, 63);
            filterFirst();
            filterRest();
            Finish(probe);
        }
        break;
    }
    default:
        break;
    }
}

// Patches texture and decode values of the probe's row, without a rebuild. Box, position and
// importance change only in RebuildTables.
void ReflectionProbeSystem::RefreshEntry(ReflectionProbe& probe)
{
    const int i = probe.m_TableIndex;
    // The probe has no row yet, or was removed.
    if (i < 0)
        return;
    // The index counts within the table of the probe's own type, and the size test guards against
    // one that no longer fits.
    if (probe.m_Type == 0 && i < int(m_CubeData.size()))
    {
        m_CubeData[size_t(i)].textureID = probe.GetTexture();
        m_CubeData[size_t(i)].decode = probe.GetDecodeValues();
    }
    else if (probe.m_Type == 1 && i < int(m_FlatData.size()))
    {
        m_FlatData[size_t(i)].textureID = probe.GetTexture();
        m_FlatData[size_t(i)].decode = probe.GetDecodeValues();
    }
}

// Rebuilds the rows from the registered probes. m_CubeBoxes and m_CubeData run in parallel, as do
// m_FlatTransforms and m_FlatData, so every push into one needs its partner.
void ReflectionProbeSystem::RebuildTables()
{
    // The render settings keep the default reflection in the lighting
    // module's record.
    if (const ReflectionProbeManager* defaults = GetReflectionProbeManagerPtr())
        if (defaults->GetDefaultReflection() != m_DefaultReflection ||
            defaults->GetDefaultIntensity() != m_DefaultIntensity)
            SetDefaultReflection(defaults->GetDefaultReflection(), defaults->GetDefaultIntensity());
    m_CubeBoxes.clear();
    m_CubeData.clear();
    m_FlatTransforms.clear();
    m_FlatData.clear();
    for (ReflectionProbe* p : m_Probes)
    {
        // Stays -1 for a probe whose type is neither 0 nor 1, so it is not used as a row.
        p->m_TableIndex = -1;
        const GameObject* go = p->GetGameObjectPtr();
        const Transform* t = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
        const Vector3f position = t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
        if (p->m_Type == 0)
        {
            Box box;
            p->GetBounds(box.center, box.extents);
            m_CubeBoxes.push_back(box);
            // Stores the transform's position without the box offset, which is where the cube
            // faces are captured; the box itself is centered with the offset.
            m_CubeData.push_back(CubeData{p->GetTexture(), p->GetDecodeValues(), position,
                                          p->m_BoxProjection ? 1.0f : 0.0f, p->m_Importance});
            p->m_TableIndex = int(m_CubeBoxes.size()) - 1;
        }
        else if (p->m_Type == 1)
        {
            Matrix4x4f m = Matrix4x4f::identity;
            if (t != nullptr)
                t->GetLocalToWorldMatrix(m);
            const Vector3f right(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0));
            const Vector3f up(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
            const Vector3f forward(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
            // The floor avoids a division by zero for a collapsed axis. An axis of length 2 comes
            // out at length 1, one of length 0.005 at 0.5.
            const float sx = std::max(Magnitude(right), 0.01f), sy = std::max(Magnitude(up), 0.01f);
            m_FlatTransforms.push_back(FlatTransform{position, forward});
            m_FlatData.push_back(FlatData{right / sx, up / sy, p->GetTexture(), p->GetDecodeValues()});
            p->m_TableIndex = int(m_FlatTransforms.size()) - 1;
        }
    }
}

// Picks up to two cube probes for the box with center c and half size e. In the result, blend is
// the share of samples[0], and samples[1] gets the rest. fixedIndex names one row to use instead
// of searching, with -1 for none.
ReflectionProbeBlendInfo ReflectionProbeSystem::GetBlendInfo(int usage, const Vector3f& c, const Vector3f& e,
                                                             int fixedIndex, int fixedImportance) const
{
    if (usage == 0)
        return m_DefaultSample;
    dynamic_array<ProbeCandidate> candidates(kMemTempAlloc);
    if (fixedIndex != -1)
    {
        // A fixed row needs no overlap, as the anchor has already chosen it. One outside the table
        // leaves the list empty, and the default sample is returned.
        if (fixedIndex >= 0 && fixedIndex < int(m_CubeBoxes.size()))
            candidates.push_back(ProbeCandidate{fixedIndex, 1.0f, fixedImportance});
        usage = 3;
    }
    else
        for (size_t i = 0; i < m_CubeBoxes.size(); ++i)
        {
            const float v = OverlapVolume(m_CubeBoxes[i].center, m_CubeBoxes[i].extents, c, e);
            // The small floor keeps the weights above zero, so w0 + w1 can be divided by later.
            if (v > 0.0f)
                candidates.push_back(ProbeCandidate{int(i), std::max(v, 0.00001f), m_CubeData[i].importance});
        }
    if (candidates.empty())
        return m_DefaultSample;
    dynamic_array<Vector3f> centers(kMemTempAlloc);
    // One entry for each table row, since the comparison looks centers up by probeIndex.
    for (const Box& b : m_CubeBoxes)
        centers.push_back(b.center);
    std::sort(candidates.begin(), candidates.end(),
              [&](const ProbeCandidate& a, const ProbeCandidate& b)
              { return CompareProbeCandidates(a, b, centers.data(), c); });
    ReflectionProbeBlendInfo info;
    auto fill = [&](ReflectionProbeSample& s, int index)
    {
        const CubeData& d = m_CubeData[size_t(index)];
        s.boxCenter = m_CubeBoxes[size_t(index)].center;
        s.boxExtents = m_CubeBoxes[size_t(index)].extents;
        s.textureID = d.textureID;
        s.decode = d.decode;
        s.position = d.position;
        s.boxProjection = d.boxProjection;
    };
    fill(info.samples[0], candidates[0].probeIndex);
    // A lone probe is paired with the default reflection, which shows wherever blend is below 1.
    if (candidates.size() > 1)
        fill(info.samples[1], candidates[1].probeIndex);
    else
        info.samples[1] = m_DefaultSample.samples[1];
    if (usage == 3)
        info.blend = 1.0f;
    else
    {
        // Volume of the receiver's box, kept above zero because the shares below divide by it.
        const float V = std::max(BoxVolume(e), 0.00001f);
        const float w0 = candidates[0].weight;
        // Usage 2 fades a lone probe into the default by coverage: 2 of 8 units inside gives 0.25.
        // Otherwise the lone probe counts in full.
        if (candidates.size() == 1)
            info.blend = usage == 2 ? std::min(std::max(w0 / V, 0.0f), 1.0f) : 1.0f;
        else
        {
            const float w1 = candidates[1].weight;
            const int i0 = candidates[0].importance, i1 = candidates[1].importance;
            const Box& b0 = m_CubeBoxes[size_t(candidates[0].probeIndex)];
            const Box& b1 = m_CubeBoxes[size_t(candidates[1].probeIndex)];
            // A more important first probe takes the share of the receiver it covers, and the
            // second fills the rest: 6 of 8 units gives 0.75.
            if (i1 < i0)
                info.blend = w0 / V;
            else if (i0 == i1)
            {
                // When neither box holds the other, the two overlaps are weighed against each
                // other: 6 and 2 give 6 / (6 + 2) = 0.75.
                if (BoxContains(b0.center, b0.extents, b1.center, b1.extents))
                    info.blend = w0 / V;
                else if (BoxContains(b1.center, b1.extents, b0.center, b0.extents))
                    info.blend = 1.0f - w1 / V;
                else
                    info.blend = w0 / (w0 + w1);
            }
            else
                info.blend = 1.0f - w1 / V;
        }
    }
    // Box projection works from points inside the box, so the box is grown to hold the whole
    // receiver. The weights above were taken from the boxes as they were.
    for (ReflectionProbeSample& s : info.samples)
        if (s.boxProjection != 0.0f)
            GrowToContain(s, c, e);
    return info;
}

// One hidden camera serves all probes. It is made on first use and found again by id, so if
// something else destroys it the next call builds a new one. Returns null when an object cannot be
// created.
Camera* ReflectionProbeSystem::GetProbeCamera()
{
    if (Camera* camera = Find<Camera>(m_ProbeCamera))
        return camera;
    auto create = [](const TypeRecord* type) { return Object::CreateByType(type, 0, kMemBaseObject, kCreateObjectDefault); };
    auto* go = static_cast<GameObject*>(create(TypeOf<GameObject>()));
    auto* transform = static_cast<Transform*>(create(TypeOf<Transform>()));
    auto* camera = static_cast<Camera*>(create(TypeOf<Camera>()));
    // All three objects or none: whatever was created is destroyed again, and the id stays unset
    // so a later call can retry.
    if (go == nullptr || transform == nullptr || camera == nullptr)
    {
        for (Object* o : {static_cast<Object*>(camera), static_cast<Object*>(transform), static_cast<Object*>(go)})
            if (o != nullptr)
                DestroySingleObject(o);
        return nullptr;
    }
    go->SetHideFlags(kProbeHideFlags);
    go->SetName("Reflection Probes Camera");
    transform->Reset();
    camera->Reset();
    transform->SetHideFlags(kProbeHideFlags);
    camera->SetHideFlags(kProbeHideFlags);
    go->AddComponentInternal(transform);
    go->AddComponentInternal(camera);
    m_ProbeCamera = camera->GetInstanceID();
    return camera;
}

// Destroys the whole game object, not just the camera component; the cleared id lets
// GetProbeCamera start afresh.
void ReflectionProbeSystem::DestroyProbeCamera()
{
    if (Camera* camera = Find<Camera>(m_ProbeCamera))
        DestroyGameObjectHierarchy(camera->GetGameObject());
    m_ProbeCamera = 0;
}

// Lets other code see whether a probe is being drawn right now.
int GetReflectionProbeRenderCount()
{
    return g_ProbeRenderCount;
}

// Draws a probe with the shared hidden camera: a type 0 probe into the masked cube faces, a type 1
// probe as one flat orthographic image that ignores the mask. Because the camera is shared, its
// settings are written anew for each probe. Without a camera or a probe transform it draws
// nothing.
void RenderProbeFacesWithCamera(ReflectionProbe& probe, RenderTexture& texture, uint32_t faceMask)
{
    ReflectionProbeSystem* system = GetReflectionProbeSystemPtr();
    Camera* camera = system != nullptr ? system->GetProbeCamera() : nullptr;
    Transform* cameraTransform = camera != nullptr ? camera->GetGameObject().GetTransform() : nullptr;
    const GameObject* probeObject = probe.GetGameObjectPtr();
    const Transform* probeTransform = probeObject != nullptr ? probeObject->QueryComponent<Transform>() : nullptr;
    if (cameraTransform == nullptr || probeTransform == nullptr)
        return;
    const ColorRGBAf& b = probe.m_BackGroundColor;
    // Rounds a channel to the nearest of 256 steps, so 0.5 becomes 128/255, about 0.502.
    auto byte = [](float v) { return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f; };
    camera->SetBackgroundColor(ColorRGBAf(byte(b.r), byte(b.g), byte(b.b), 1.0f));
    camera->SetNear(probe.m_NearClip);
    camera->SetFar(probe.m_FarClip);
    camera->SetClearFlags(probe.m_ClearFlags);
    camera->SetCullingMask(probe.m_CullingMask.m_Bits);
    camera->SetOcclusionCulling(probe.m_UseOcclusionCulling);
    QualitySettings* quality = GetQualitySettingsPtr();
    // The quality setting is shared by all rendering, so the probe's shadow distance replaces it
    // just for this draw and the old value is put back at the end. An early return added in
    // between would leave it changed, and the render count too high.
    const float shadowDistance = quality != nullptr ? quality->GetCurrent().shadowDistance : 0.0f;
    if (quality != nullptr)
        quality->GetCurrentMutable().shadowDistance = probe.m_ShadowDistance;
    ++g_ProbeRenderCount;
    if (probe.m_Type == 0)
    {
        // No rotation, so the faces follow the world axes however the probe is turned.
        cameraTransform->SetPositionAndRotation(probeTransform->GetPosition(), Quaternionf::identity());
        camera->SetOrthographic(false);
        camera->SetAspect(1.0f);
        camera->RenderToCubemap(&texture, faceMask);
    }
    else if (probe.m_Type == 1)
    {
        Matrix4x4f m = Matrix4x4f::identity;
        probeTransform->GetLocalToWorldMatrix(m);
        const Vector3f right(m.Get(0, 0), m.Get(1, 0), m.Get(2, 0));
        const Vector3f up(m.Get(0, 1), m.Get(1, 1), m.Get(2, 1));
        const Vector3f forward = Normalize(Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2)));
        Quaternionf rotation = Quaternionf::identity();
        LookRotationToQuaternion(-forward, -Normalize(up), &rotation);
        // The camera looks back along -forward and stands one near distance in front, which puts
        // its near plane on the probe itself. For a probe at z = 5 facing +z with near 0.3, the
        // camera is at 5.3 and the near plane at 5.
        cameraTransform->SetPositionAndRotation(probeTransform->GetPosition() + forward * probe.m_NearClip, rotation);
        CameraRect viewport;
        camera->SetNormalizedViewportRect(viewport);
        // Orthographic size is half the view height, so the view covers one axis length to each
        // side. Axis lengths of 4 for right and 2 for up give size 2 and aspect 2. The floor keeps
        // the division valid for a collapsed axis.
        const float size = std::max(Magnitude(up), 0.01f);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(size);
        camera->SetAspect(std::max(Magnitude(right), 0.01f) / size);
        camera->SetTargetTexture(&texture);
        camera->StandaloneRender(kRenderFlagSetRenderTarget, nullptr, std::string());
        // The camera outlives this call, so it must not hold on to a texture that belongs to a
        // pooled pair.
        camera->SetTargetTexture(nullptr);
    }
    --g_ProbeRenderCount;
    if (quality != nullptr)
        quality->GetCurrentMutable().shadowDistance = shadowDistance;
}

// A second call keeps the existing system and its probes.
void CreateReflectionProbeSystem()
{
    if (g_Manager == nullptr)
        g_Manager = NewWithLabel<ReflectionProbeSystem>(kMemRenderer);
}

// The camera goes first, as the destructor does not destroy it. The pointer is cleared last, and
// calling this with no system does nothing.
void DestroyReflectionProbeSystem()
{
    if (g_Manager != nullptr)
        g_Manager->DestroyProbeCamera();
    if (g_Manager != nullptr)
        DeleteObjectWithLabel(g_Manager, kMemRenderer);
    g_Manager = nullptr;
}

ReflectionProbeSystem* GetReflectionProbeSystemPtr()
{
    return g_Manager;
}

// Chooses which box a renderer samples probes with. Without an anchor it is its own box and
// outIndex is -1, the value GetBlendInfo takes as no fixed probe. The outputs are filled first, so
// every return leaves them set.
void GetProbeSamplingBounds(const BaseRenderer& renderer, const AABB& box, AABB& outBox, int& outIndex,
                            int& outImportance)
{
    outBox = box;
    outIndex = -1;
    outImportance = -1;
    Object* o = renderer.GetProbeAnchor() != 0 ? DereferenceInstanceID(renderer.GetProbeAnchor()) : nullptr;
    Transform* anchor = o != nullptr && o->Is<Transform>() ? static_cast<Transform*>(o) : nullptr;
    if (anchor == nullptr)
        return;
    GameObject* go = anchor->GetGameObjectPtr();
    ReflectionProbe* probe = go != nullptr ? go->QueryComponent<ReflectionProbe>() : nullptr;
    // The table index of a flat probe counts flat probes, so only a cube one fixes.
    if (probe != nullptr && probe->GetType() == 0 && probe->GetTableIndex() >= 0)
    {
        // An anchor carrying a cube probe fixes that probe, wherever the renderer is. The row is
        // good only until the next RebuildTables.
        outIndex = probe->GetTableIndex();
        outImportance = probe->GetImportance();
        return;
    }
    // An anchor without such a probe just moves the sampling point: the box keeps its size and is
    // centered on the anchor, so renderers of equal size sharing an anchor get the same probes.
    outBox = AABB(anchor->GetPosition(), box.extent);
}
