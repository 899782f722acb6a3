// The frame's feeds of the GI manager: the environment (ambient), the
// realtime lights, and the surfaces' albedo and emission.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GILightingInputs.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Renderers/GraphicsBridges.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/Renderer.h"
#include "platform/gi/GeoCore.h"

namespace
{
uint8_t Quantize8(float v)
{
    // The clamp comes first because the result must fit a byte: 1.2 would otherwise reach 306. In
    // range, adding 0.5 rounds to nearest, so 0.5 gives 127.5 + 0.5 = 128.
    v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
    return uint8_t(v * 255.0f + 0.5f);
}

// One uniform 8-bit A, R, G, B face through the face conversion.
void FillUniformFace(EnvironmentFaceBuffer& buffer, const ColorRGBAf& color, int face, std::vector<uint8_t>& scratch)
{
    const int32_t size = buffer.size;
    // The caller passes the same scratch for each face, so after the first face the size is
    // already right and nothing is allocated.
    scratch.resize(size_t(size) * size_t(size) * 4);
    // Alpha goes first because the bytes must lie in the A, R, G, B order that
    // kEnvironmentFaceARGB32 names below.
    const uint8_t texel[4] = {Quantize8(color.a), Quantize8(color.r), Quantize8(color.g), Quantize8(color.b)};
    for (size_t i = 0; i < scratch.size(); i += 4)
        std::memcpy(&scratch[i], texel, 4);
    EnvironmentFaceImage image;
    image.format = kEnvironmentFaceARGB32;
    image.size = size;
    image.rowStride = size_t(size) * 4;
    image.texels = scratch.data();
    ConvertEnvironmentFace(buffer, image, face, true);
}
} // namespace

// Fills m_EnvironmentBuffer from the ambient settings and tells whether it holds a usable
// environment. The buffer must already be sized for m_EnvironmentResolution, which
// UpdateEnvironment sees to before the call. On false the caller clears the kit's environment
// instead of sending the buffer.
bool EnlightenRuntimeManager::CaptureEnvironment()
{
    RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr || m_EnvironmentBuffer == nullptr)
        return false;
    EnvironmentFaceBuffer buffer;
    buffer.texels = m_EnvironmentBuffer;
    buffer.size = m_EnvironmentResolution;
    // Six square faces in one run of texels, each of four floats.
    const size_t texels = size_t(m_EnvironmentResolution) * size_t(m_EnvironmentResolution) * 6;
    switch (settings->GetAmbientMode())
    {
    case kAmbientSkybox:
        // The sky's faces are drawn by the device's cube capture, which
        // this player does not have: the kit's environment is cleared.
        return false;
    case kAmbientTrilight:
    {
        std::vector<uint8_t> scratch;
        // In the usual cube order of +X, -X, +Y, -Y, +Z, -Z, only the up face takes the sky colour
        // and the down face the ground colour; the four sides share the equator colour.
        const ColorRGBAf faces[6] = {settings->GetAmbientEquatorColor(), settings->GetAmbientEquatorColor(),
                                     settings->GetAmbientSkyColor(),     settings->GetAmbientGroundColor(),
                                     settings->GetAmbientEquatorColor(), settings->GetAmbientEquatorColor()};
        for (int face = 0; face < 6; ++face)
            FillUniformFace(buffer, faces[face], face, scratch);
        return true;
    }
    // Modes other than skybox and trilight end here and give one colour in every direction.
    default:
    {
        const ColorRGBAf& sky = settings->GetAmbientSkyColor();
        // This path writes the float texels itself without the face conversion, so the colour is
        // made linear here. Alpha is copied as it is.
        const float linear[4] = {GammaToLinearGI(sky.r), GammaToLinearGI(sky.g), GammaToLinearGI(sky.b), sky.a};
        for (size_t i = 0; i < texels; ++i)
            std::memcpy(m_EnvironmentBuffer + i * 4, linear, sizeof(linear));
        return true;
    }
    }
}

// Sends the environment only when its stamp differs from the one last sent. A zero stamp means
// that no realtime environment is wanted, and it takes the clearing path below.
void EnlightenRuntimeManager::UpdateEnvironment()
{
    Hash128 stamp;
    LightmapSettings* lightmaps = GetLightmapSettingsPtr();
    const GISettings* gi = lightmaps != nullptr ? &lightmaps->GetGISettings() : nullptr;
    // The hash is computed only with realtime lightmaps on, and then only if the lighting mode is
    // 0 or baked lightmaps are off. In the other cases the stamp stays zero.
    if (gi != nullptr && gi->m_EnableRealtimeLightmaps &&
        (gi->m_EnvironmentLightingMode == 0 || !gi->m_EnableBakedLightmaps))
        stamp = ComputeEnvironmentHash();
    if (stamp == m_EnvironmentStamp || m_UpdateManager == nullptr)
        return;
    if (stamp.IsZero())
    {
        m_UpdateManager->ClearEnvironment(m_EnvironmentId);
        m_UpdateManager->EnvironmentCommit();
        m_EnvironmentCleared = true;
        // Keeping the zero stamp makes the following frames return at the comparison above, so the
        // clear is committed once.
        m_EnvironmentStamp = stamp;
        return;
    }
    // Bytes for 6 faces of 4 floats of 4 bytes, which is 96 per texel position: a resolution of 8
    // needs 96 * 64 = 6144.
    const int32_t size = 96 * m_EnvironmentResolution * m_EnvironmentResolution;
    if (size != m_EnvironmentBufferSize || m_EnvironmentBuffer == nullptr)
    {
        if (m_EnvironmentBuffer != nullptr)
            FreeWithLabel(m_EnvironmentBuffer, kMemGI);
        // The old contents are not carried over, since a successful capture writes the faces anew.
        m_EnvironmentBuffer = static_cast<float*>(AllocateWithLabel(size_t(size), kMemGI, 16, __FILE__, __LINE__));
        m_EnvironmentBufferSize = size;
    }
    const bool captured = CaptureEnvironment();
    // A failed capture is tried again next frame rather than leaving the
    // scene unlit until the environment changes; the kit is told only once.
    if (!captured && m_EnvironmentCleared)
        return;
    if (captured)
        m_UpdateManager->UpdateEnvironment(m_EnvironmentId, m_EnvironmentResolution, m_EnvironmentBuffer);
    else
        m_UpdateManager->ClearEnvironment(m_EnvironmentId);
    m_UpdateManager->EnvironmentCommit();
    m_EnvironmentCleared = !captured;
    // After a failure the old stamp stays, so the comparison at the top still finds a difference
    // on the next frame and the capture is reached again.
    if (captured)
        m_EnvironmentStamp = stamp;
}

// Brings the kit's lights in line with the scene's. Each key is computed afresh from the light,
// and there is no separate path for a change: a light whose key differs from last frame is removed
// under the old key and added under the new one.
void EnlightenRuntimeManager::UpdateLights()
{
    if (m_UpdateManager == nullptr)
        return;
    m_GatheredLights.clear();
    GatherGILights(m_GatheredLights, 4);
    // Sorted here with an unstable sort: the keys are unique hashes, and a
    // stable sort would take a buffer from the heap every frame.
    auto& now = m_NewLights.entries;
    now.clear();
    // The entry keeps the instance ID and not the pointer; SendLight looks the light up again from
    // it.
    for (Light* light : m_GatheredLights)
        now.push_back(GILightEntry{ComputeLightHash(*light), light->GetInstanceID()});
    std::sort(now.begin(), now.end(), [](const GILightEntry& a, const GILightEntry& b) { return a.key < b.key; });
    // Equal keys stand next to each other after the sort, so this leaves one entry per key. The
    // merge walk below relies on that.
    now.erase(std::unique(now.begin(), now.end(),
                          [](const GILightEntry& a, const GILightEntry& b) { return a.key == b.key; }),
              now.end());
    // The entries were filled and sorted directly, past the set's own Add and Sort, so both flags
    // are set by hand. Without hashChanged, the hash of an earlier frame could be compared.
    m_NewLights.needsSorting = false;
    m_NewLights.hashChanged = true;
    m_Lights.Sort();
    // The usual way out when no light changed; the size test is cheap and spares the hashes when
    // the counts differ.
    if (now.size() == m_Lights.entries.size() && GetSortedIdSetHash(m_NewLights) == GetSortedIdSetHash(m_Lights))
        return;

    m_AddedLights.clear();
    m_RemovedLights.clear();
    size_t i = 0, j = 0;
    const auto& held = m_Lights.entries;
    // Both lists ascend by key, so one pass splits them. With now {1, 3} and held {2, 3}, 1 is
    // added, 2 is removed, and 3 is in both and just steps over.
    while (i < now.size() || j < held.size())
    {
        if (j == held.size() || (i < now.size() && now[i].key < held[j].key))
            m_AddedLights.push_back(now[i++]);
        else if (i == now.size() || held[j].key < now[i].key)
            m_RemovedLights.push_back(held[j++].key);
        else
        {
            ++i;
            ++j;
        }
    }
    // Removals reach the kit before the additions, so a changed light's old record is taken out
    // before its new one goes in.
    for (const Hash128& id : m_RemovedLights)
        m_UpdateManager->RemoveLight(ToGeoGuid(id));
    if (!m_RemovedLights.empty())
    {
        auto& e = m_Lights.entries;
        e.erase(std::remove_if(e.begin(), e.end(),
                               [&](const GILightEntry& x) {
                                   // The walk above pushed the removed keys in ascending order,
                                   // which is what the binary search needs.
                                   return std::binary_search(m_RemovedLights.begin(), m_RemovedLights.end(), x.key);
                               }),
                e.end());
        m_Lights.hashChanged = true;
    }
    for (const GILightEntry& entry : m_AddedLights)
    {
        // The entry is held even if SendLight decides to send nothing, so a light without bounce
        // is not looked at again each frame, only when its key changes.
        m_Lights.Add(entry);
        SendLight(entry);
    }
    m_Lights.Sort();
}

namespace
{
struct LightBasis
{
    float color[4];
    float position[4];
    float direction[4];
};

// Gathers what the three record makers below share, so that colour and direction are worked out
// the same way for each light type.
LightBasis BasisOf(const Light& light)
{
    const SharedLightData& data = light.GetLightData();
    const float scale = data.m_Intensity * light.GetBounceIntensity();
    LightBasis b;
    // Intensity and bounce multiply the colour before the conversion, so the product goes through
    // the gamma curve, not the colour alone. Moving the scale outside would change the brightness
    // of every light whose scale is not 1.
    b.color[0] = GammaToLinearGI(data.m_Color.r * scale);
    b.color[1] = GammaToLinearGI(data.m_Color.g * scale);
    b.color[2] = GammaToLinearGI(data.m_Color.b * scale);
    b.color[3] = data.m_Color.a * scale;
    Vector3f forward = data.GetForward();
    const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z);
    // A zero vector is left as it is, since dividing by its length would put NaNs into the light
    // record.
    if (length > 0.0f)
        forward = Vector3f(forward.x / length, forward.y / length, forward.z / length);
    const Vector3f position = data.GetPosition();
    // The fourth component is 1 for a position and 0 for a direction, as usual for homogeneous
    // vectors.
    const float p[4] = {position.x, position.y, position.z, 1.0f};
    const float d[4] = {forward.x, forward.y, forward.z, 0.0f};
    std::memcpy(b.position, p, sizeof(p));
    std::memcpy(b.direction, d, sizeof(d));
    return b;
}
} // namespace

// The record keeps the selector as a bare pointer, so the selector must outlive the records made
// here.
Enlighten::Spotlight MakeGISpotlight(const Light& light, const Geo::GeoGuid& id,
                                     const Enlighten::LightMethodSelector* selector)
{
    const LightBasis b = BasisOf(light);
    Enlighten::Spotlight record;
    std::memcpy(record.position, b.position, sizeof(b.position));
    std::memcpy(record.direction, b.direction, sizeof(b.direction));
    std::memcpy(record.color, b.color, sizeof(b.color));
    record.range = light.GetLightData().m_Range;
    // The light's angle is the full cone in degrees and the record takes radians: 90 becomes about
    // 1.571.
    record.outerAngle = light.GetLightData().m_SpotAngle * (2.0f * 3.14159265f / 360.0f);
    // The inner cone's half-angle tangent is 0.71875 of the outer one's. For an outer cone of 90
    // degrees, tan 45 is 1 and atan 0.71875 is about 0.623, so the inner cone is about 1.246
    // radians, or 71.4 degrees. The outer angle must stay below 180 degrees, where the tangent has
    // no finite value.
    record.innerAngle = float(2.0 * std::atan(0.71875 * std::tan(double(record.outerAngle) / 2.0)));
    record.selector = selector;
    record.id = id;
    return record;
}

// Needs no position, range or selector; only the direction, the colour and the id go into the
// record.
Enlighten::DirectionalLight MakeGIDirectionalLight(const Light& light, const Geo::GeoGuid& id)
{
    const LightBasis b = BasisOf(light);
    Enlighten::DirectionalLight record;
    std::memcpy(record.direction, b.direction, sizeof(b.direction));
    std::memcpy(record.color, b.color, sizeof(b.color));
    record.id = id;
    return record;
}

// Like the spotlight, but without direction and cone angles.
Enlighten::PointLight MakeGIPointLight(const Light& light, const Geo::GeoGuid& id,
                                       const Enlighten::LightMethodSelector* selector)
{
    const LightBasis b = BasisOf(light);
    Enlighten::PointLight record;
    std::memcpy(record.position, b.position, sizeof(b.position));
    std::memcpy(record.color, b.color, sizeof(b.color));
    record.range = light.GetLightData().m_Range;
    record.selector = selector;
    record.id = id;
    return record;
}

// Turns one held entry into the kit's record for its light type and queues it. UpdateLights has
// already checked m_UpdateManager, which is used here without a test.
void EnlightenRuntimeManager::SendLight(const GILightEntry& entry)
{
    Light* light = FindLightByInstanceID(entry.instanceID);
    // A light with zero bounce intensity would have a black colour, so it is not sent at all.
    if (light == nullptr || light->GetBounceIntensity() == 0.0f)
        return;
    // Made at the first light that is sent and then shared by the spot and point records. The
    // manager owns it and frees it in its destructor, after the update manager is gone.
    if (m_LightSelector == nullptr)
    {
        void* memory = Geo::GeoAlloc(sizeof(Enlighten::LightMethodSelector), 16, "LightMethodSelector");
        if (memory == nullptr)
            return;
        m_LightSelector = new (memory) Enlighten::LightMethodSelector();
    }
    // The key doubles as the kit's id, which is how UpdateLights can remove the light later from
    // the key alone.
    const Geo::GeoGuid id = ToGeoGuid(entry.key);
    switch (light->GetLightData().m_Type)
    {
    case kLightSpot:
        m_UpdateManager->EnqueueCommand(
            Enlighten::UpdateLightCommandGeneric<Enlighten::Spotlight>(MakeGISpotlight(*light, id, m_LightSelector)));
        break;
    case kLightDirectional:
        m_UpdateManager->EnqueueCommand(
            Enlighten::UpdateLightCommandGeneric<Enlighten::DirectionalLight>(MakeGIDirectionalLight(*light, id)));
        break;
    case kLightPoint:
        m_UpdateManager->EnqueueCommand(
            Enlighten::UpdateLightCommandGeneric<Enlighten::PointLight>(MakeGIPointLight(*light, id, m_LightSelector)));
        break;
    // Other light types have no record here and are not sent.
    default:
        break;
    }
}

// The result tells Update whether the system has a new capture: only on true does it queue the
// system for IssueAlbedoUpdate.
bool EnlightenRuntimeManager::CaptureMaterials(const Hash128&, bool)
{
    // Albedo and emission are drawn with the materials' meta pass, which
    // this player does not draw yet: systems keep the kit's white albedo.
    return false;
}

bool EnlightenRuntimeManager::IssueAlbedoUpdate(const Hash128&)
{
    return false;
}

bool EnlightenRuntimeManager::SetEmissive(Renderer* renderer, const ColorRGBAf&)
{
    LightmapSettings* settings = GetLightmapSettingsPtr();
    const int32_t id = renderer != nullptr ? renderer->GetInstanceID() : 0;
    if (settings == nullptr || settings->GetSceneMapping().FindRenderer(id) == nullptr)
        return false;
    // The emission buffer is made by the albedo capture, which is not drawn
    // yet: nothing to change.
    return false;
}
