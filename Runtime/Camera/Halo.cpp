/*
 * Keeps the process-wide list of halos and draws those the current camera can see as one triangle
 * strip. A Halo gets a handle when it is added, and under that handle passes on its position,
 * colour, size and layer when its transform changes or its data is loaded again. RenderHalos culls
 * the list and copies the survivors into a job block, which geometry jobs turn into vertices
 * through HaloFadedColor and BuildHaloStrip. The manager must exist before components are added,
 * since a Halo added without one stays unregistered.
 */
#include "Runtime/Camera/Halo.h"

#include <cmath>

#include "Runtime/RenderLoops/BuiltinShaderMaterial.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Renderers/GraphicsSettings.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"

namespace
{
HaloManager* g_HaloManager = nullptr;
PPtr<Material> g_HaloMaterial;

// RenderHalos names these fields by byte offset (0, 12 and 16) in its channel layout, so moving
// one means changing both places.
struct HaloVertex
{
    Vector3f position;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(HaloVertex) == kHaloVertexStride, "halo vertices are 24 bytes");

// What the geometry jobs read: the visible halos, 64 per chunk.
// One allocation the device frees after the jobs ran (a threaded device runs
// them after RenderHalos returned): the header first, then what it points at.
struct HaloJobData
{
    DynamicVBOGeometryJobHeader header;
    dynamic_array<HaloEntry> halos{kMemTempJobAlloc};
    dynamic_array<DynamicVBOGeometryJobRecord> records{kMemTempJobAlloc};
    bool linear = false;
};

// Job `index` fills chunk `index`. With 70 visible halos the records hold 1344 and 126 vertices,
// so job 1 starts at halo 64 and writes 126 / 21 = 6 of them. It reads the copies in the job
// block, because the manager's list may have changed by the time it runs.
void BuildHaloGeometry(void* userData, unsigned index)
{
    // The device hands each job the header; the halos hang off its user data.
    const DynamicVBOGeometryJobHeader& header = *static_cast<const DynamicVBOGeometryJobHeader*>(userData);
    const HaloJobData& data = *static_cast<const HaloJobData*>(header.userData);
    const DynamicVBOGeometryJobRecord& record = header.records[index];
    if (record.vertexData == nullptr)
        return;
    uint8_t* out = static_cast<uint8_t*>(record.vertexData);
    const size_t first = size_t(index) * kHalosPerChunk;
    const size_t count = record.vertexCount / kHaloVertexCount;
    for (size_t i = 0; i < count; ++i)
    {
        const HaloEntry& h = data.halos[first + i];
        const uint32_t color = HaloFadedColor(h.color, h.cameraPosition.z, h.size, data.linear);
        BuildHaloStrip(h.cameraPosition, h.size, color, out + i * kHaloVertexCount * kHaloVertexStride);
    }
}

void FreeHaloJob(void* userData)
{
    const DynamicVBOGeometryJobHeader& header = *static_cast<const DynamicVBOGeometryJobHeader*>(userData);
    DeleteObjectWithLabel(static_cast<HaloJobData*>(header.userData), kMemTempJobAlloc);
}

void OnHaloTransformChanged(Object* receiver, int, MessageData&)
{
    Halo* halo = static_cast<Halo*>(receiver);
    if (halo->GetHandle() != 0)
        halo->UpdateManagerEntry();
}

void InitializeHaloClass()
{
    MessageHandler& handler = GetMessageHandler();
    // A class count above zero is taken to mean that callbacks were resolved before this one
    // existed, so they are resolved again to include it.
    const bool resolved = handler.GetClassCount() != 0;
    RegisterMessageCallback<&OnHaloTransformChanged>(handler, TypeOf<Halo>(), kOnTransformChanged, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

// ---- colour and geometry ----

uint32_t HaloFadedColor(uint32_t c, float z, float a, bool linear)
{
    // Between two radii and one, the factor e runs from 256 down to 1. At z = -1.5a it is
    // floor(382.5 - 255 + 0.5) + 1 = 129, and a channel of 255 becomes 255 * 129 >> 8 = 128.
    // Callers must keep z at or below -a, as the cull in RenderHalos does; much nearer, e would go
    // below zero and wrap as unsigned.
    if (z > -2.0f * a)
    {
        const uint32_t e = uint32_t(int(std::floor(-255.0f * z / a - 255.0f + 0.5f)) + 1);
        // Two channels are scaled per multiplication: the masks leave eight free bits above each,
        // so the products cannot run into one another. Alpha fades along with the colour.
        c = (((e * (c & 0x00FF00FFu)) >> 8) & 0x00FF00FFu) | ((e * ((c >> 8) & 0x00FF00FFu)) & 0xFF00FF00u);
    }
    if (linear)
    {
        // Converted after the fade, which therefore works on gamma values; alpha is left as it is.
        ColorRGBA32 packed;
        packed.SetUInt32(c);
        packed.r = NormalizedToByte(GammaToLinearSpace(packed.r / 255.0f));
        packed.g = NormalizedToByte(GammaToLinearSpace(packed.g / 255.0f));
        packed.b = NormalizedToByte(GammaToLinearSpace(packed.b / 255.0f));
        c = packed.GetUInt32();
    }
    return c;
}

void BuildHaloStrip(const Vector3f& p, float a, uint32_t color, void* out)
{
    HaloVertex* v = static_cast<HaloVertex*>(out);
    // Visible depths are negative, so adding a third of the radius lifts the centre towards the
    // camera.
    const Vector3f centre(p.x, p.y, p.z + 0.333f * a);
    // The ring starts at the left edge and goes round through the corners.
    const float ring[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0},  {1, 0, 1, 0.5f},
                              {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},  {-1, 0, 0, 0.5f}};
    auto centreAt = [&](int i) { v[i] = HaloVertex{centre, color, 0.5f, 0.5f}; };
    // The doubled centres at both ends give triangles without area where one halo's strip meets
    // the next, so many halos can share a strip. In between, ring points take places 2, 4 and so
    // on to 18 with centres at the odd places, which leaves eight visible triangles.
    centreAt(0);
    centreAt(1);
    for (int k = 0; k < 9; ++k)
    {
        v[2 + 2 * k] = HaloVertex{Vector3f(p.x + ring[k][0] * a, p.y + ring[k][1] * a, p.z), color, ring[k][2],
                                  ring[k][3]};
        centreAt(3 + 2 * k);
    }
    centreAt(20);
}

// ---- the manager ----

HaloManager::HaloManager() : m_Halos(kMemDefault), m_LastChunks(kMemDefault) {}

int HaloManager::AddHalo()
{
    HaloEntry entry;
    // Handles start at 1, leaving 0 to mean unregistered. Entries stay in rising order, so the
    // last plus one is unique among the live ones. After 1, 2, 3 and a delete of 3 the next is 3
    // again, so a handle must be dropped once deleted.
    entry.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(entry);
    return entry.handle;
}

void HaloManager::DeleteHalo(int handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
        if (m_Halos[i].handle == handle)
        {
            // Erasing in place keeps the rising order AddHalo counts on; swapping in the last
            // entry would break it.
            m_Halos.erase(m_Halos.begin() + i);
            return;
        }
}

HaloEntry* HaloManager::FindHalo(int handle)
{
    for (HaloEntry& h : m_Halos)
        if (h.handle == handle)
            return &h;
    return nullptr;
}

void HaloManager::UpdateHalo(int handle, const Vector3f& position, uint32_t color, float size, uint32_t layerMask)
{
    if (HaloEntry* h = FindHalo(handle))
    {
        h->position = position;
        h->color = color;
        h->size = size;
        h->layerMask = layerMask;
    }
}

void HaloManager::RenderHalos(bool replacementShader, ShaderPropertySheet& properties,
                              const Matrix4x4f& worldToCamera)
{
    // Cleared ahead of the early returns, so a call that draws nothing leaves no counts from the
    // call before.
    m_LastChunks.clear();
    if (m_Halos.empty() || replacementShader || !IsGfxDevicePresent())
        return;
    GraphicsSettings* settings = GetGraphicsSettingsPtr();
    if (settings == nullptr)
        return;
    Material* material =
        EnsureBuiltinShaderMaterial(settings->GetBuiltinShaderSettings(kBuiltinShaderLightHalo), g_HaloMaterial, 1);
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (material == nullptr || camera == nullptr)
        return;
    const uint32_t cullingMask = camera->GetCullingMask();

    HaloJobData* job = NewWithLabel<HaloJobData>(kMemTempJobAlloc);
    HaloJobData& data = *job;
    data.linear = GetActiveColorSpace() == 1;
    for (HaloEntry& h : m_Halos)
    {
        h.cameraPosition = worldToCamera.MultiplyPoint3(h.position);
        // Dropping halos nearer than one radius also keeps HaloFadedColor inside its valid range.
        if (h.cameraPosition.z > -h.size || (h.layerMask & cullingMask) == 0)
            continue;
        if (data.halos.size() % kHalosPerChunk == 0)
        {
            DynamicVBOGeometryJobRecord r;
            r.stride = kHaloVertexStride;
            data.records.push_back(r);
        }
        data.halos.push_back(h);
        data.records.back().vertexCount += kHaloVertexCount;
    }
    if (data.records.empty())
    {
        // The device never received this block, so it is freed here and not by FreeHaloJob.
        DeleteObjectWithLabel(job, kMemTempJobAlloc);
        return;
    }
    for (const DynamicVBOGeometryJobRecord& r : data.records)
        m_LastChunks.push_back(r.vertexCount);

    // Summed before scheduling, because the records may be freed along with the job block
    // afterwards.
    uint32_t vertexCount = 0;
    for (const DynamicVBOGeometryJobRecord& r : data.records)
        vertexCount += r.vertexCount;
    GfxDevice& device = GetGfxDevice();
    DynamicVBOGeometryJobHeader& header = data.header;
    header.fence = device.CreateGeometryJobFence();
    header.records = data.records.data();
    header.count = int(data.records.size());
    header.userData = job;
    // The job data is the device's from here on.
    const GeometryJobFence fence = header.fence;
    DynamicVBOChunkHandle chunk;
    device.ScheduleDynamicVBOGeometryJobs(&BuildHaloGeometry, &FreeHaloJob, header, kPrimitiveTriangleStrip, &chunk);
    device.EndGeometryJob(fence);
    chunk.vertexCount = vertexCount;
    chunk.indexCount = 0;

    // The vertices are already in camera space, so view and world are identity for this draw and
    // put back after it; the projection stays.
    const Matrix4x4f view = device.GetViewMatrix(), world = device.GetWorldMatrix();
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
    if (material->SetPass(0, GetDefaultPassContext()) != nullptr && !chunk.IsEmpty())
    {
        device.SetShaderPropertiesCopied(properties);
        VertexChannelLayout layout = {};
        // The mask 0x0D passed to DrawChunk is bits 0, 2 and 3, the three channels filled here.
        layout.channels[0] = ChannelInfo{0, 0, 0, 3};
        layout.channels[2] = ChannelInfo{0, 12, 2, 4};
        layout.channels[3] = ChannelInfo{0, 16, 0, 2};
        DynamicVBOChunkRange range;
        range.stride = kHaloVertexStride;
        range.vertexCount = vertexCount;
        device.GetDynamicVBO().DrawChunk(chunk, 0x0D, device.GetVertexDeclaration(layout), &range, 1);
    }
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}

HaloManager* GetHaloManager()
{
    return g_HaloManager;
}

void CreateHaloManager()
{
    if (g_HaloManager == nullptr)
        g_HaloManager = NewWithLabel<HaloManager>(kMemDefault);
}

void DestroyHaloManager()
{
    if (g_HaloManager != nullptr)
        DeleteObjectWithLabel(g_HaloManager, kMemDefault);
    g_HaloManager = nullptr;
    g_HaloMaterial = PPtr<Material>();
}

// ---- the component ----

IMPLEMENT_OBJECT_SERIALIZE(Halo)

Halo::Halo(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void Halo::Reset()
{
    Behaviour::Reset();
    m_Color = ColorRGBA32(128, 128, 128, 255);
    m_Size = 5.0f;
}

void Halo::AfterLoad(int mode)
{
    Behaviour::AfterLoad(mode);
    if (m_Handle != 0 && (mode & 1) == 0)
        UpdateManagerEntry();
}

void Halo::AddToManager()
{
    if (g_HaloManager == nullptr)
        return;
    m_Handle = g_HaloManager->AddHalo();
    UpdateManagerEntry();
}

void Halo::RemoveFromManager()
{
    if (g_HaloManager != nullptr)
        g_HaloManager->DeleteHalo(m_Handle);
    m_Handle = 0;
}

// SetColor and SetSize change just the component; the drawn halo follows when this runs next. With
// handle 0 no entry matches and nothing is written.
void Halo::UpdateManagerEntry()
{
    if (g_HaloManager == nullptr || GetGameObjectPtr() == nullptr)
        return;
    Transform* t = GetGameObject().GetTransform();
    const Vector3f position = t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
    // Masking with 31 keeps the shift within 32 bits. Layer 8 gives 256, the bit tested against
    // the camera's culling mask.
    g_HaloManager->UpdateHalo(m_Handle, position, m_Color.GetUInt32(), m_Size,
                              1u << (GetGameObject().GetLayer() & 31));
}

void Halo::RegisterClass()
{
    RegisterObjectClass<Halo, Behaviour>("Halo", "", 122, false, false, &InitializeHaloClass);
}

IMPLEMENT_OBJECT_SERIALIZE(HaloLayer)

void HaloLayer::RegisterClass()
{
    RegisterObjectClass<HaloLayer, Behaviour>("HaloLayer", "", 125, false);
}

void RegisterHaloClasses()
{
    Halo::RegisterClass();
    HaloLayer::RegisterClass();
}
