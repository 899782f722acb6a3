/*
 * Fades lens flares in and out per camera and draws them as textured quads. LensFlare components
 * copy their state into numbered manager entries, and FlareLayer gives its camera a list of fade
 * factors under the same numbering; a camera without that list draws no flares. A render call ray
 * casts on the calling thread, steps the fades in jobs and waits for them, then copies what is
 * still visible into one heap job. Geometry jobs write the quads into device memory, the device
 * frees the job, and runs of flares sharing a texture become single draws.
 */
#include "Runtime/Camera/LensFlare.h"

#include <algorithm>
#include <cmath>

#include "Runtime/RenderLoops/BuiltinShaderMaterial.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Player/RaycastInterface.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Made on first use by GetFlareManager. Code that must not bring a destroyed manager back tests
// this pointer instead of calling that function.
FlareManager* g_FlareManager = nullptr;
PPtr<Material> g_FlareMaterial;

enum
{
    kFlareBatchSize = 10,
    kFlareVertexStride = 24,
};

// Position takes bytes 0 to 11, colour 12 to 15 and u, v 16 to 23. RenderFlares gives the offsets
// 0, 12 and 16 to the vertex declaration, so a change here must be made there too.
struct FlareVertex
{
    Vector3f position;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == kFlareVertexStride, "flare vertices are 24 bytes");

// ---- visibility jobs ----

struct VisibilityItem
{
    const FlareEntry* entry;
    // Points at this flare's slot in the camera's factor list. Items have distinct slots, so
    // batches can write in parallel without a lock.
    float* factor;
    Vector3f viewport;
    bool occluded;
};
struct VisibilityBatch
{
    VisibilityItem items[kFlareBatchSize];
    int count = 0;
};
struct VisibilityJob
{
    std::vector<VisibilityBatch> batches;
    float farClip = 0.0f;
    float deltaTime = 1.0f;
};

// A point exactly on a viewport edge counts as off screen. Directional flares skip the far clip
// test because they have a direction, not a distance.
bool FlareOnScreen(const FlareEntry& e, const Vector3f& viewport, float farClip)
{
    const bool inFront = e.directional || viewport.z < farClip;
    return inFront && viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f;
}

// Ray casts may run on the main thread only: they are made here, before the
// fade jobs. A collider of a layer the flare does not ignore hides it.
bool FlareOccluded(IRaycast& raycast, const FlareEntry& e, const Vector3f& cameraPosition)
{
    Ray ray;
    ray.origin = cameraPosition;
    float distance;
    if (e.directional)
    {
        // The position of a directional entry is the transform's forward axis, the way the light
        // travels, so the ray runs against it.
        ray.direction = -e.position;
        distance = 10000.0f;
    }
    else
    {
        ray.direction = e.position - cameraPosition;
        distance = Magnitude(ray.direction);
    }
    const float length = Magnitude(ray.direction);
    // A flare at the camera's own position leaves no direction to normalise and counts as not
    // hidden. Written as a negated test, it catches NaN lengths as well.
    if (!(length > 0.0f))
        return false;
    ray.direction = ray.direction / length;
    RaycastHit hit;
    // The mask names the layers to hit, so the ignored ones are inverted: with ignoreLayers 6
    // (bits 1 and 2), colliders on layers 1 and 2 let the flare show through.
    return raycast.Raycast(ray, int32_t(~e.ignoreLayers), 0, hit, distance);
}

void UpdateVisibilityBatch(void* userData, unsigned index)
{
    const VisibilityJob& job = *static_cast<const VisibilityJob*>(userData);
    const VisibilityBatch& batch = job.batches[index];
    for (int i = 0; i < batch.count; ++i)
    {
        const VisibilityItem& item = batch.items[i];
        const Vector3f& p = item.viewport;
        // The target is either 0 or 1; the gradual change comes from FlareFadeStep, which moves
        // the stored factor a little on each update.
        const float target = FlareOnScreen(*item.entry, p, job.farClip) && !item.occluded ? 1.0f : 0.0f;
        *item.factor = FlareFadeStep(*item.factor, target, item.entry->fadeSpeed * job.deltaTime);
    }
}

// ---- geometry jobs ----

struct FlareRecord
{
    // Held by value, since the jobs may run after the caller's matrix is gone.
    Matrix4x4f worldToCamera;
    float brightness;
    ColorRGBAf color;
    int32_t layout;
    float fogDensity;
    float directionalDepth;
    bool directional;
    bool useFog;
    bool linear;
    Vector3f position;
    float halfTexelX, halfTexelY;
    // The flare's elements, copied into the job: a threaded device runs the
    // jobs after the flare may have been destroyed.
    uint32_t firstElement, elementCount;
    // Lets RenderFlares merge neighbouring flares into one draw; the geometry job does not read
    // it.
    int32_t textureInstanceID;
};
// One allocation the device frees after the jobs ran (a threaded device runs
// them after RenderFlares returned): the header first, then its records.
struct FlareGeometryJob
{
    DynamicVBOGeometryJobHeader header;
    std::vector<FlareRecord> records;
    std::vector<FlareElement> elements;
    std::vector<DynamicVBOGeometryJobRecord> vboRecords;
};

// Turns one gamma-encoded byte into its linear value; 128, about 0.502, becomes about 0.216, or
// byte 55.
uint8_t LinearByte(uint8_t c)
{
    return NormalizedToByte(GammaToLinearSpace(float(c) / 255.0f));
}

// Writes four vertices per element for one flare, in camera space. Each index has its own record
// and its own vertex memory, so the jobs share nothing they write to.
void BuildFlareGeometry(void* userData, unsigned index)
{
    // The device hands each job the header; the records hang off its user data.
    const DynamicVBOGeometryJobHeader& header = *static_cast<const DynamicVBOGeometryJobHeader*>(userData);
    const FlareGeometryJob& job = *static_cast<const FlareGeometryJob*>(header.userData);
    const FlareRecord& r = job.records[index];
    const DynamicVBOGeometryJobRecord& target = job.vboRecords[index];
    // Without vertex memory there is nowhere to write, so this flare is left out.
    if (target.vertexData == nullptr)
        return;
    FlareVertex* out = static_cast<FlareVertex*>(target.vertexData);

    Vector3f p;
    // A direction is rotated without the camera's translation, then placed at directionalDepth; a
    // positional flare goes through the full transform.
    if (r.directional)
        p = r.worldToCamera.MultiplyVector3(-r.position * r.directionalDepth);
    else
        p = r.worldToCamera.MultiplyPoint3(r.position);
    const float x = p.x, y = p.y, d = p.z;
    const float len = std::sqrt(x * x + y * y);
    // The unit vector from the view centre to the flare, used by rotating elements. A flare at the
    // centre would divide by zero, so it falls back to the x axis.
    const Vector2f dir = len > 0.00001f ? Vector2f(x / len, y / len) : Vector2f(1, 0);
    float b = r.brightness;
    if (r.useFog)
    {
        // Squared exponential fog: density 0.05 at depth 10 gives f = 0.5 and a factor of
        // exp(-0.25), about 0.78. Squaring drops the sign of d, and density 0 leaves b unchanged.
        const float f = r.fogDensity * d;
        b *= std::exp(-(f * f));
    }
    // Colours are scaled by the gamma-encoded brightness g, while zooming elements below use the
    // linear b for their size.
    const float g = b <= 0.0f ? 0.0f : LinearToGammaSpace(b);

    for (uint32_t k = 0; k < r.elementCount; ++k)
    {
        const FlareElement& e = job.elements[r.firstElement + k];
        float rect[4];
        FlareImageRect(r.layout, e.m_ImageIndex, r.halfTexelX, r.halfTexelY, rect);
        const float uMin = rect[0], vMin = rect[1], uMax = rect[2], vMax = rect[3];
        // Size is a percentage of the depth, which cancels the perspective divide and keeps the
        // flare equally large on screen at different depths. s also takes the sign of d: with d =
        // -10 and size 1 it is -0.1, so the corners swap sides.
        const float s = d * e.m_Size * (e.m_Zoom ? b * 0.01f : 0.01f);
        float hp = s, hq = s;
        // A rotating quad stands on a corner that points along dir. The factor 1.4 approximates
        // the square root of 2, so corners stay as far from the centre as in the unrotated quad;
        // dir (1, 0) puts them at (-1.4s, 0), (0, -1.4s), (1.4s, 0) and (0, 1.4s).
        if (e.m_Rotate)
        {
            hp = 1.4f * s * dir.x;
            hq = 1.4f * s * dir.y;
        }
        ColorRGBAf c = e.m_Color;
        // Elements tinted by the light's colour dim with brightness if they ask to fade; untinted
        // elements dim regardless of m_Fade.
        if (e.m_UseLightColor)
        {
            c = ColorRGBAf(c.r * r.color.r, c.g * r.color.g, c.b * r.color.b, c.a * r.color.a);
            if (e.m_Fade)
                c = ColorRGBAf(c.r * g, c.g * g, c.b * g, c.a * g);
        }
        else
            c = ColorRGBAf(c.r * g, c.g * g, c.b * g, c.a * g);
        ColorRGBA32 packed = ColorToRGBA32(c);
        // In linear colour space the red, green and blue bytes are decoded after packing; alpha
        // stays as it is.
        if (r.linear)
        {
            packed.r = LinearByte(packed.r);
            packed.g = LinearByte(packed.g);
            packed.b = LinearByte(packed.b);
        }
        const uint32_t color = packed.GetUInt32();
        // Elements lie on the line from the flare through the view centre: t = 0 is on the flare,
        // 1 at the centre and 2 mirrored beyond it. With x = 4, t = 0.5 gives 2 and t = 2 gives
        // -4.
        const float t = e.m_Position;
        const Vector3f centre(x * (1.0f - t), y * (1.0f - t), d);
        // v is flipped here, so the rows of FlareImageRect that start at 0 sample near v = 1.
        out[0] = FlareVertex{Vector3f(centre.x - hp, centre.y - hq, centre.z), color, uMax, 1.0f - vMin};
        out[1] = FlareVertex{Vector3f(centre.x + hq, centre.y - hp, centre.z), color, uMin, 1.0f - vMin};
        out[2] = FlareVertex{Vector3f(centre.x + hp, centre.y + hq, centre.z), color, uMin, 1.0f - vMax};
        out[3] = FlareVertex{Vector3f(centre.x - hq, centre.y + hp, centre.z), color, uMax, 1.0f - vMax};
        out += 4;
    }
}

// Deletes the whole allocation through the back pointer in its header. The label must match the
// one RenderFlares allocated with.
void FreeFlareJob(void* userData)
{
    const DynamicVBOGeometryJobHeader& header = *static_cast<const DynamicVBOGeometryJobHeader*>(userData);
    DeleteObjectWithLabel(static_cast<FlareGeometryJob*>(header.userData), kMemTempJobAlloc);
}

// One draw: a run of flares sharing a texture.
struct FlareDraw
{
    int textureInstanceID;
    uint32_t vertexCount;
};

void OnLensFlareTransformChanged(Object* receiver, int, MessageData&)
{
    LensFlare* flare = static_cast<LensFlare*>(receiver);
    // A handle of -1 means the flare is not registered, so there is no entry to refresh;
    // AddToManager sends the position later.
    if (flare->GetHandle() != -1)
        flare->UpdateManagerEntry();
}

void InitializeLensFlareClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before registering: a handler that already counts classes has built its tables, so the
    // new callback needs another resolve to take effect.
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnLensFlareTransformChanged>(handler, TypeOf<LensFlare>(), kOnTransformChanged, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

// ---- shared routines ----

void FlareImageRect(int layout, uint32_t m, float hx, float hy, float out[4])
{
    float r[4];
    if (layout == 0)
    {
        if (m == 0)
            r[0] = hx, r[1] = hy, r[2] = 1 - hx, r[3] = 0.5f - hy;
        else
        {
            // Below the large image lies a grid of two columns and two rows for images 1 to 4.
            // Image 4 gives k = 1 and w = 1, so u runs from 0.5 to 1 and v from 0.75 to 1 before
            // the inset.
            const float k = float((m - 1) % 2), w = float((m - 1) / 2);
            r[0] = 0.5f * k + hx, r[1] = 0.5f + 0.25f * w + hy, r[2] = 0.5f * (k + 1) - hx,
            r[3] = 0.5f + 0.25f * (w + 1) - hy;
        }
    }
    else if (layout == 1)
    {
        if (m == 0)
            r[0] = 0, r[1] = 0, r[2] = 1 - hx, r[3] = 0.5f - hy;
        else if (m == 1)
            r[0] = 0, r[1] = 0.5f, r[2] = 0.5f - hx, r[3] = 0.75f - hy;
        else if (m == 2)
            r[0] = 0, r[1] = 0.75f, r[2] = 0.5f - hx, r[3] = 1 - hy;
        else
        {
            // The small images from 3 on fill the lower right quarter in two columns and four
            // rows. Image 10 gives k = 1 and w = 3: u from 0.75 to 1 and v from 0.875 to 1 before
            // the inset.
            const float k = float((m - 3) % 2), w = float((m - 3) / 2);
            r[0] = 0.5f + 0.25f * k + hx, r[1] = 0.5f + 0.125f * w + hy, r[2] = 0.5f + 0.25f * (k + 1) - hx,
            r[3] = 0.5f + 0.125f * (w + 1) - hy;
        }
    }
    else
    {
        // Rows wrap inside the grid, so an index past its last image stays
        // on the atlas (with one image, every index shows the whole texture).
        const uint32_t n = uint32_t(layout - 1);
        const float c = float(m % n), w = float((m / n) % n);
        const float nf = float(n);
        r[0] = c / nf + hx, r[1] = w / nf + hy, r[2] = (c + 1) / nf - hx, r[3] = (w + 1) / nf - hy;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = r[i];
}

// Fades in at the full step and out at half of it, clamped to 0..1. With speed 3 and a frame of
// 0.02 s the step is 0.06: a rise from 0 takes 17 updates and a fall from 1 takes 34.
float FlareFadeStep(float value, float target, float step)
{
    if (target > value)
        return std::min(value + step, 1.0f);
    if (target < value)
        return std::max(value - step * 0.5f, 0.0f);
    return value;
}

// ---- the manager ----

FlareManager& GetFlareManager()
{
    if (g_FlareManager == nullptr)
        g_FlareManager = NewWithLabel<FlareManager>(kMemRenderer);
    return *g_FlareManager;
}

void DestroyFlareManager()
{
    if (g_FlareManager != nullptr)
        DeleteObjectWithLabel(g_FlareManager, kMemRenderer);
    // Cleared so that a later GetFlareManager builds a new manager instead of returning the
    // deleted one.
    g_FlareManager = nullptr;
    g_FlareMaterial = PPtr<Material>();
}

// The returned handle indexes m_Entries and every camera's factor list, so these must keep the
// same length. A freed slot is taken first, and its fields stay stale until UpdateFlare fills
// them.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (!m_Entries[i].used)
        {
            m_Entries[i].used = true;
            // The previous owner may have left a factor above 0; without this reset the new flare
            // would appear at once instead of fading in.
            for (auto& camera : m_Factors)
                camera.second[i] = 0.0f;
            return int(i);
        }
    m_Entries.push_back(FlareEntry());
    for (auto& camera : m_Factors)
        camera.second.push_back(0.0f);
    return int(m_Entries.size() - 1);
}

void FlareManager::UpdateFlare(int handle, Flare* flare, const Vector3f& position, bool directional,
                               const ColorRGBAf& color, uint32_t layerMask, uint32_t ignoreLayers, float brightness,
                               float fadeSpeed)
{
    if (handle < 0 || size_t(handle) >= m_Entries.size())
        return;
    FlareEntry& e = m_Entries[size_t(handle)];
    // Kept as an ID, not a pointer, so that RenderFlares looks the asset up again and skips the
    // flare if it is gone.
    e.flareInstanceID = flare != nullptr ? flare->GetInstanceID() : 0;
    e.position = position;
    e.directional = directional;
    e.color = color;
    e.layerMask = layerMask;
    e.ignoreLayers = ignoreLayers;
    e.brightness = brightness;
    e.fadeSpeed = fadeSpeed;
}

void FlareManager::ReleaseFlare(int handle)
{
    // The slot is marked free but not erased, because erasing would shift the handles of later
    // flares. A handle of -1 is ignored.
    if (handle >= 0 && size_t(handle) < m_Entries.size())
        m_Entries[size_t(handle)].used = false;
}

void FlareManager::AddCamera(Camera* camera)
{
    // Sized to the current entries to keep the numbering in step. Adding a camera again restarts
    // its fades from 0.
    m_Factors[camera] = std::vector<float>(m_Entries.size(), 0.0f);
}

void FlareManager::RemoveCamera(Camera* camera)
{
    m_Factors.erase(camera);
}

std::vector<float>* FlareManager::GetCameraFactors(Camera* camera)
{
    auto it = m_Factors.find(camera);
    return it != m_Factors.end() ? &it->second : nullptr;
}

void FlareManager::UpdateVisibility(Camera& camera, float deltaTime)
{
    std::vector<float>* factors = GetCameraFactors(&camera);
    if (factors == nullptr)
        return;
    VisibilityJob job;
    job.farClip = camera.GetFar();
    job.deltaTime = deltaTime;
    const Vector3f cameraPosition = camera.GetPosition();
    IRaycast* raycast = GetIRaycast();
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const FlareEntry& e = m_Entries[i];
        if (!e.used)
            continue;
        // A directional entry holds a direction, so adding the camera position turns it into a
        // point that can be projected.
        const Vector3f point = e.directional ? cameraPosition + e.position : e.position;
        // Opens a new batch when the last one is full: 23 flares make batches of 10, 10 and 3.
        // Growth may move the batches, so the reference below is taken afresh for each flare.
        if (job.batches.empty() || job.batches.back().count == kFlareBatchSize)
            job.batches.emplace_back();
        VisibilityBatch& batch = job.batches.back();
        const Vector3f viewport = camera.WorldToViewportPoint(point);
        // The ray is cast last, which spares flares that are already off screen.
        const bool occluded = raycast != nullptr && FlareOnScreen(e, viewport, job.farClip) &&
                              FlareOccluded(*raycast, e, cameraPosition);
        batch.items[batch.count++] = VisibilityItem{&e, &(*factors)[i], viewport, occluded};
    }
    if (job.batches.empty())
        return;
    JobFence fence;
    ScheduleJobForEach(fence, &UpdateVisibilityBatch, &job, int(job.batches.size()));
    // The job lives on this stack frame and its items point into m_Entries and the factor list, so
    // the wait must come before returning or changing either.
    SyncJobFence(fence);
}

void FlareManager::RenderFlares(const Matrix4x4f& worldToCamera)
{
    // Cleared before the early returns, so a call that draws nothing reports no counts.
    m_LastDrawn.clear();
    if (!IsGfxDevicePresent())
        return;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (settings == nullptr)
        return;
    Material* material =
        EnsureBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLensFlare), g_FlareMaterial, 1);
    if (material == nullptr || camera == nullptr)
        return;
    float fogDensity = 0.0f;
    if (const RenderSettings* rs = GetRenderSettingsPtr())
        fogDensity = rs->GetFogEnabled() ? rs->GetFogDensity() : 0.0f;
    // Twice the near distance puts directional flares in front of the near plane's cut. Their size
    // scales with depth, so the choice does not alter how large they look.
    const float directionalDepth = 2.0f * camera->GetNear();
    TimeManager* time = GetTimeManagerPtr();
    // Must run before the factors are read below. Without a time manager the step is a whole
    // second, enough at the default speed of 3 to finish a fade in one call.
    UpdateVisibility(*camera, time != nullptr ? time->GetDeltaTime() : 1.0f);
    std::vector<float>* factors = GetCameraFactors(camera);
    if (m_Entries.empty() || factors == nullptr)
        return;

    FlareGeometryJob* owned = NewWithLabel<FlareGeometryJob>(kMemTempJobAlloc);
    FlareGeometryJob& job = *owned;
    const bool linear = GetActiveColorSpace() == 1;
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        const FlareEntry& e = m_Entries[i];
        if (!e.used || (*factors)[i] <= 0.0f)
            continue;
        Object* o = PPtr<Flare>::Dereference(e.flareInstanceID);
        // The ID may no longer belong to a Flare, so the class is checked before the cast; the
        // texture gets the same check.
        const Flare* flare =
            o != nullptr && IsDerivedFrom(o->GetRuntimeTypeIndex(), TypeOf<Flare>()) ? static_cast<const Flare*>(o) : nullptr;
        Texture* texture = flare != nullptr ? static_cast<Texture*>(flare->m_FlareTexture) : nullptr;
        if (flare == nullptr || texture == nullptr || !IsDerivedFrom(texture->GetRuntimeTypeIndex(), TypeOf<Texture>()))
            continue;
        FlareRecord r;
        r.worldToCamera = worldToCamera;
        r.brightness = e.brightness * (*factors)[i];
        r.color = e.color;
        r.layout = flare->m_TextureLayout;
        r.fogDensity = fogDensity;
        r.directionalDepth = directionalDepth;
        r.directional = e.directional;
        r.useFog = flare->m_UseFog;
        r.linear = linear;
        r.position = e.position;
        const Vector2f texel = texture->GetTexelSize();
        r.halfTexelX = texel.x * 0.5f;
        r.halfTexelY = texel.y * 0.5f;
        // An index stays valid while the shared element list grows, where a pointer would not. If
        // the first flare has 5 elements, the second starts at 5.
        r.firstElement = uint32_t(job.elements.size());
        r.elementCount = uint32_t(flare->m_Elements.size());
        job.elements.insert(job.elements.end(), flare->m_Elements.begin(), flare->m_Elements.end());
        r.textureInstanceID = texture->GetInstanceID();
        job.records.push_back(r);
        DynamicVBOGeometryJobRecord v;
        v.stride = kFlareVertexStride;
        v.vertexCount = 4 * r.elementCount;
        job.vboRecords.push_back(v);
    }
    if (job.records.empty())
    {
        DeleteObjectWithLabel(owned, kMemTempJobAlloc);
        return;
    }
    for (const DynamicVBOGeometryJobRecord& v : job.vboRecords)
        m_LastDrawn.push_back(v.vertexCount);
    // What the draws need, kept here: the job is the device's once scheduled.
    dynamic_array<FlareDraw> draws(kMemTempAlloc);
    uint32_t total = 0;
    for (size_t i = 0; i < job.records.size(); ++i)
    {
        const uint32_t count = job.vboRecords[i].vertexCount;
        // Only neighbours with the same texture merge, which keeps the flares in entry order.
        // Textures A, A, B with 2, 1 and 3 elements give two draws of 12 vertices each.
        if (draws.empty() || draws.back().textureInstanceID != job.records[i].textureInstanceID)
            draws.push_back(FlareDraw{job.records[i].textureInstanceID, 0});
        draws.back().vertexCount += count;
        total += count;
    }

    GfxDevice& device = GetGfxDevice();
    job.header.fence = device.CreateGeometryJobFence();
    // The header points into the job's own vectors, so nothing may be added to them from here on.
    job.header.records = job.vboRecords.data();
    job.header.count = int(job.vboRecords.size());
    job.header.userData = owned;
    // Copied out first, since the device may free the job, header included, as soon as it is
    // scheduled.
    const GeometryJobFence fence = job.header.fence;
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(&BuildFlareGeometry, &FreeFlareJob, job.header, kPrimitiveQuads, &chunk);
    device.EndGeometryJob(fence);
    chunk.vertexCount = total;
    chunk.indexCount = 0;

    // The vertices are already in camera space, so view and world become identity for the draws
    // and are put back at the end.
    const Matrix4x4f view = device.GetViewMatrix(), world = device.GetWorldMatrix();
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    VertexChannelLayout layout = {};
    layout.channels[0] = ChannelInfo{0, 0, 0, 3};
    layout.channels[2] = ChannelInfo{0, 12, 2, 4};
    layout.channels[3] = ChannelInfo{0, 16, 0, 2};
    VertexDeclaration* declaration = device.GetVertexDeclaration(layout);
    ShaderPassContext& context = GetDefaultPassContext();
    const int flareTexture = PropertyNameToID("_FlareTexture");
    uint32_t first = 0;
    for (const FlareDraw& draw : draws)
    {
        ShaderTextureInfo info;
        const bool found = ResolveShaderTexture(draw.textureInstanceID, info);
        context.properties.SetTexture(flareTexture, found ? &info : nullptr);
        if (material->SetPass(0, context) != nullptr && !chunk.IsEmpty() && draw.vertexCount > 0)
        {
            DynamicVBOChunkRange range;
            range.stride = kFlareVertexStride;
            range.firstVertex = first;
            range.vertexCount = draw.vertexCount;
            // The mask 0x0D has bits 0, 2 and 3 set, matching the three channels filled in the
            // layout above.
            device.GetDynamicVBO().DrawChunk(chunk, 0x0D, declaration, &range, 1);
        }
        // Advances even when a draw was skipped, so that later ranges still start at their own
        // vertices.
        first += draw.vertexCount;
    }
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

void RenderCameraFlares(Camera& camera, const Matrix4x4f& worldToCamera)
{
    // Tests the pointer directly, so a scene without flares does not create a manager just by
    // rendering.
    if (camera.GetGameObjectPtr() == nullptr || g_FlareManager == nullptr)
        return;
    FlareLayer* layer = camera.GetGameObject().QueryComponent<FlareLayer>();
    if (layer == nullptr || !layer->GetEnabled())
        return;
    g_FlareManager->RenderFlares(worldToCamera);
}

// ---- Flare ----

IMPLEMENT_OBJECT_SERIALIZE(Flare)

Flare::Flare(MemLabelIdentifier label, ObjectCreationMode mode) : NamedObject(label, mode) {}

void Flare::Reset()
{
    NamedObject::Reset();
    m_FlareTexture = PPtr<Texture>();
    m_TextureLayout = 0;
    m_Elements.assign(1, FlareElement());
    m_UseFog = true;
}

void Flare::RegisterClass()
{
    RegisterObjectClass<Flare, NamedObject>("Flare", "", 121, false);
}

// ---- LensFlare ----

IMPLEMENT_OBJECT_SERIALIZE(LensFlare)

LensFlare::LensFlare(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void LensFlare::Reset()
{
    Behaviour::Reset();
    m_Color = ColorRGBAf(1, 1, 1, 0);
    m_Brightness = 1.0f;
    m_FadeSpeed = 3.0f;
    m_IgnoreLayers.m_Bits = 6;
    m_Directional = false;
}

// Sends freshly loaded fields to the entry of a flare that is already registered, unless bit 0 of
// mode is set.
void LensFlare::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    if (m_Handle != -1 && (mode & 1) == 0)
        UpdateManagerEntry();
}

void LensFlare::AddToManager()
{
    // The handle must be stored before the update, which writes to the entry it names.
    m_Handle = GetFlareManager().AddFlare();
    UpdateManagerEntry();
}

void LensFlare::RemoveFromManager()
{
    GetFlareManager().ReleaseFlare(m_Handle);
    m_Handle = -1;
}

void LensFlare::UpdateManagerEntry()
{
    if (GetGameObjectPtr() == nullptr)
        return;
    Transform* t = GetGameObject().GetTransform();
    Vector3f position(0, 0, 0);
    // The same field holds a direction or a place: the forward axis for directional flares, else
    // the world position. Readers must check the directional flag first.
    if (t != nullptr)
        position = m_Directional ? t->TransformDirection(Vector3f(0, 0, 1)) : t->GetPosition();
    GetFlareManager().UpdateFlare(m_Handle, m_Flare, position, m_Directional, m_Color,
                                  1u << (GetGameObject().GetLayer() & 31), m_IgnoreLayers.m_Bits, m_Brightness,
                                  m_FadeSpeed);
}

void LensFlare::RegisterClass()
{
    // The initializer hooks up the transform message, without which a moving flare would keep its
    // old position in the manager.
    RegisterObjectClass<LensFlare, Behaviour>("LensFlare", "", 123, false, false, &InitializeLensFlareClass);
}

// ---- FlareLayer ----

IMPLEMENT_OBJECT_SERIALIZE(FlareLayer)

void FlareLayer::AddToManager()
{
    // The layer serves the camera on its own game object; without one there is nothing to
    // register.
    if (GetGameObjectPtr() != nullptr)
        if (Camera* camera = GetGameObject().QueryComponent<Camera>())
            GetFlareManager().AddCamera(camera);
}

void FlareLayer::RemoveFromManager()
{
    // Uses the pointer rather than GetFlareManager, so that removing a layer after shutdown does
    // not create a new manager.
    if (GetGameObjectPtr() != nullptr && g_FlareManager != nullptr)
        if (Camera* camera = GetGameObject().QueryComponent<Camera>())
            g_FlareManager->RemoveCamera(camera);
}

void FlareLayer::RegisterClass()
{
    RegisterObjectClass<FlareLayer, Behaviour>("FlareLayer", "", 124, false);
}

void RegisterLensFlareClasses()
{
    Flare::RegisterClass();
    LensFlare::RegisterClass();
    FlareLayer::RegisterClass();
}
