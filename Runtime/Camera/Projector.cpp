/*
 * Draws a material over the renderers that lie inside a projector's volume. A projector registers
 * with the render manager under a sort key. FillProjectorNodes appends a callback node for each
 * one that has receivers, and keeps its matrices and receiver list in paged storage. DrawNode then
 * repeats the receivers' geometry with the projector's passes, and ReleaseNode gives the material
 * data back. Records point into the pages and name receivers by queue index, so the pages must
 * live, and the renderer nodes keep their places, until the nodes are drawn and cleaned up.
 */
#include "Runtime/Camera/Projector.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Meshes/MeshDraw.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/RenderNode.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Serialize/RemapReferencesTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The device's built-in projector matrices, in the built-in matrix table.
enum
{
    kBuiltinMatrixProjector = 11,
    kBuiltinMatrixProjectorDistance = 12,
    kBuiltinMatrixProjectorClip = 13,
};

const uint32_t kMinimumPageBytes = 32768;

// Room for `bytes` (rounded up to 8) in the fill's pages; a new page when
// the current one is full. Null only when the page allocator refuses.
void* ReserveInPages(PagedBuffer& storage, size_t bytes)
{
    // A request for 12 bytes takes 16. One larger than the minimum page gets a page of its own
    // size, so the second reservation fits.
    bytes = (bytes + 7) & ~size_t(7);
    void* p = storage.Reserve(bytes);
    if (p == nullptr && storage.AllocatePage(std::max<size_t>(bytes, kMinimumPageBytes)))
        p = storage.Reserve(bytes);
    return p;
}

float KeepAwayFromZero(float v)
{
    // The sign is kept: -1e-9 becomes -1e-8, while 0 becomes +1e-8.
    if (std::fabs(v) < 1e-8f)
        return v < 0 ? -1e-8f : 1e-8f;
    return v;
}

Matrix4x4f Scale(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetScale(Vector3f(x, y, z));
    return m;
}

Matrix4x4f Translate(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Products read right to left: Product({A, B, C}) = A * B * C.
Matrix4x4f Product(std::initializer_list<Matrix4x4f> factors)
{
    Matrix4x4f out = Matrix4x4f::identity;
    // Each factor is multiplied on the right, so the last one in the list is the first to act on a
    // point.
    for (const Matrix4x4f& f : factors)
        MultiplyMatrix4x4InPlace(out, f);
    return out;
}

// Copies z into x: rows (0, 0, 1, 0), (0, 1, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1).
Matrix4x4f DepthToX()
{
    Matrix4x4f m;
    m.SetZero();
    m.Get(0, 2) = 1;
    m.Get(1, 1) = 1;
    m.Get(2, 2) = 1;
    m.Get(3, 3) = 1;
    return m;
}
} // namespace

IMPLEMENT_OBJECT_SERIALIZE(Projector)

Projector::Projector(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) {}

void Projector::Reset()
{
    Behaviour::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 10.0f;
    m_Material = PPtr<Material>();
    m_IgnoreLayers.m_Bits = 0;
}

void Projector::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // An orthographic volume may start behind the projector or run backwards, so only a near-empty
    // range is widened, in its own direction: near 5 and far 5 give far 5.01. A perspective one
    // needs a positive near plane with the far plane beyond it: 0 and 0 become 0.01 and 0.02.
    // Either way the divisor far - near in CalculateMatrices stays away from zero.
    if (m_Orthographic)
    {
        const float range = m_FarClipPlane - m_NearClipPlane;
        if (std::fabs(range) < 0.01f)
            m_FarClipPlane = m_NearClipPlane + (range < 0 ? -0.01f : 0.01f);
    }
    else
    {
        if (m_NearClipPlane < 0.01f)
            m_NearClipPlane = 0.01f;
        if (m_FarClipPlane < m_NearClipPlane + 0.01f)
            m_FarClipPlane = m_NearClipPlane + 0.01f;
    }
    m_FieldOfView = KeepAwayFromZero(m_FieldOfView);
    m_AspectRatio = KeepAwayFromZero(m_AspectRatio);
    m_OrthographicSize = KeepAwayFromZero(m_OrthographicSize);
}

Material* Projector::GetMaterial() const
{
    return m_Material;
}

void Projector::SetMaterial(Material* material)
{
    m_Material = PPtr<Material>(material != nullptr ? material->GetInstanceID() : 0);
}

int32_t Projector::GetSortKey() const
{
    // A missing material and one in queue 2000 both give 2501, and other queues pass unchanged. A
    // projector without a material is thus still registered, but AddRenderNode makes no node for
    // it.
    Material* material = GetMaterial();
    if (material == nullptr)
        return 2501;
    const int queue = material->GetActualRenderQueue();
    return queue == 2000 ? 2501 : queue;
}

void Projector::AddToManager()
{
    // The key is taken now: a material changed later does not move it.
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->AddProjector(this, GetSortKey());
}

void Projector::RemoveFromManager()
{
    if (RenderManager* manager = GetRenderManagerPtr())
        manager->RemoveProjector(this);
}

Matrix4x4f Projector::GetProjectionMatrix() const
{
    Matrix4x4f m;
    if (m_Orthographic)
    {
        // The size is half the height: size 10 with aspect 2 spans -20 to 20 across and -10 to 10
        // upwards.
        const float w = m_OrthographicSize * m_AspectRatio;
        m.SetOrtho(-w, w, -m_OrthographicSize, m_OrthographicSize, m_NearClipPlane, m_FarClipPlane);
    }
    else
        m.SetPerspective(m_FieldOfView, m_AspectRatio, m_NearClipPlane, m_FarClipPlane);
    return m;
}

void Projector::CalculateMatrices(ProjectorRecord& record) const
{
    Matrix4x4f w = Matrix4x4f::identity;
    // Without a game object or transform the matrix stays identity, which places the projector at
    // the world origin.
    if (GetGameObjectPtr() != nullptr)
        if (Transform* t = GetGameObject().GetTransform())
            t->GetWorldToLocalMatrixNoScale(w);
    const Matrix4x4f p = GetProjectionMatrix();
    // The projector looks along its local +z, while the projection expects the view along -z, so z
    // is negated between the two.
    const Matrix4x4f flip = Scale(1, 1, -1);
    const float nearPlane = m_NearClipPlane, farPlane = m_FarClipPlane;
    // Maps the projected square to texture coordinates: an edge at -1 is halved to -0.5 and moved
    // to 0, and one at 1 ends at 1. The offset is scaled by w, so it is still 0.5 after the
    // perspective divide.
    record.projectorMatrix = Product({Translate(0.5f, 0.5f, 0), p, flip, Scale(0.5f, 0.5f, 1), w});
    // Depth as a fraction of the far distance, delivered in x: with far 100, a point 25 ahead
    // gives 0.25.
    const float f = 1.0f / farPlane;
    record.distanceMatrix = Product({DepthToX(), Scale(f, f, f), w});
    // Depth as a fraction of the way from near to far, also in x: with near 10 and far 60, a point
    // 35 ahead gives (35 - 10) / 50 = 0.5.
    const float b = 1.0f / (farPlane - nearPlane);
    record.clipMatrix = Product({DepthToX(), Scale(b, b, b), Translate(-nearPlane, -nearPlane, -nearPlane), w});
    // World space to clip space without the texture offset; AddRenderNode takes the culling planes
    // from it.
    record.viewProjection = Product({p, flip, w});
}

int Projector::AddRenderNode(int32_t sortKey, int nodeIndex, Projector& projector, RenderNodeQueue& queue,
                             PagedBuffer& storage)
{
    Material* material = projector.GetMaterial();
    if (material == nullptr || projector.GetGameObjectPtr() == nullptr)
        return 0;
    Camera* camera = GetRenderManagerPtr() != nullptr ? GetRenderManager().GetCurrentCamera() : nullptr;
    // With no current camera both tests are skipped. Otherwise the projector's own layer must be
    // in the culling mask, and a camera with a replacement shader gets no projector nodes.
    if (camera != nullptr)
    {
        const uint32_t layerBit = 1u << (projector.GetGameObject().GetLayer() & 31);
        if ((camera->GetCullingMask() & layerBit) == 0 || camera->GetReplacementShader() != nullptr)
            return 0;
    }

    ProjectorRecord record;
    std::memset(&record, 0, sizeof record);
    projector.CalculateMatrices(record);
    Plane planes[6];
    ExtractProjectionPlanesNormalized(record.viewProjection, planes);

    // Receivers are renderer nodes only: callback nodes have no geometry.
    const int rendererCount = std::min(queue.GetRendererNodeCount(), nodeIndex);
    const uint32_t ignore = projector.GetIgnoreLayers();
    dynamic_array<int32_t> receivers(kMemTempAlloc);
    for (int i = 0; i < rendererCount; ++i)
    {
        // `i` stays below nodeIndex, so the still uninitialised slot meant for this projector is
        // not read as a receiver.
        const RenderNode& node = queue.GetNode(i);
        if ((ignore & (1u << (node.layer & 31))) != 0)
            continue;
        if (IntersectAABBFrustum(node.worldAABB, planes))
            receivers.push_back(i);
    }
    if (receivers.empty())
        return 0;

    // The receiver list is copied into the pages because the temporary array ends with this
    // function, while the node is drawn later.
    int32_t* receiverStorage = static_cast<int32_t*>(ReserveInPages(storage, receivers.size() * sizeof(int32_t)));
    ProjectorRecord* stored = static_cast<ProjectorRecord*>(ReserveInPages(storage, sizeof(ProjectorRecord)));
    // Nothing has been acquired yet, so this exit has no reference to give back. That is why the
    // material data is taken only after both reservations.
    if (receiverStorage == nullptr || stored == nullptr)
        return 0;
    std::memcpy(receiverStorage, receivers.data(), receivers.size() * sizeof(int32_t));
    Shader* shader = material->GetShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    record.material = material;
    record.subShaderIndex = 0;
    // Only the first subshader is used. Without a runtime shader the count is 0.
    record.passCount =
        runtime != nullptr && !runtime->subShaders.empty() ? int32_t(runtime->subShaders[0]->passes.size()) : 0;
    record.receiverCount = int32_t(receivers.size());
    record.receivers = receiverStorage;
    // This reference keeps the material data alive until ReleaseNode, even if the material goes
    // away before the draw.
    record.materialData = material->AcquireSharedMaterialData();
    *stored = record;

    RenderNode& node = queue.GetNode(nodeIndex);
    // The caller grew the array without initialising it, so the whole node is cleared before its
    // fields are set.
    std::memset(&node, 0, sizeof node);
    node.reserved1 = kRenderNodeKindCallback;
    // In this callback node the layer field carries the sort key, such as 2501, and not a game
    // object layer.
    node.layer = sortKey;
    node.typeRecord = stored;
    node.SetCallback(&Projector::DrawNode);
    node.cleanupFunction = &Projector::ReleaseNode;
    return 1;
}

void Projector::DrawNode(RenderNodeQueue& queue, uint32_t nodeIndex, ShaderPassContext& context)
{
    const RenderNode& self = queue.GetNode(int(nodeIndex));
    const ProjectorRecord* record = static_cast<const ProjectorRecord*>(self.typeRecord);
    if (record == nullptr || record->materialData == nullptr)
        return;
    SharedMaterialData& material = *record->materialData;
    Shader* shader = material.shader;
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return;
    ShaderLab::SubShader& sub = *runtime->subShaders[size_t(record->subShaderIndex)];
    // Taking the smaller count keeps the pass index in range if the shader has fewer passes now
    // than when the node was made.
    const int passCount = std::min<int>(record->passCount, int(sub.passes.size()));

    GfxDevice& device = GetGfxDevice();
    // The loop replaces the world matrix for each receiver, so the device's matrices are saved
    // here and put back for the nodes that follow.
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    for (int r = 0; r < record->receiverCount; ++r)
    {
        const RenderNode& receiver = queue.GetNode(record->receivers[r]);
        Matrix4x4f* builtins = device.GetBuiltinValues().matrices;
        // The record's matrices start from world space. Multiplying by the receiver's world matrix
        // makes them start from its object space, and they are set before any pass is applied for
        // that receiver.
        MultiplyMatrices4x4(record->projectorMatrix, receiver.worldMatrix, builtins[kBuiltinMatrixProjector]);
        MultiplyMatrices4x4(record->distanceMatrix, receiver.worldMatrix, builtins[kBuiltinMatrixProjectorDistance]);
        MultiplyMatrices4x4(record->clipMatrix, receiver.worldMatrix, builtins[kBuiltinMatrixProjectorClip]);
        device.SetWorldMatrixAndType(receiver.worldMatrix, int(receiver.transformType));
        if (receiver.drawFunction == nullptr)
            continue;
        for (int p = 0; p < passCount; ++p)
        {
            // The material's keywords count only while this pass is applied. They are restored
            // before the null check, so a pass that fails does not leak them into the next draw.
            const ShaderKeywordMask savedKeywords = context.keywords;
            context.keywords |= material.shaderKeywords;
            const ShaderLab::ChannelAssigns* assigned = Material::ApplyPassWithSharedData(
                material, context, shader, sub.passes[size_t(p)], p, nullptr, nullptr);
            context.keywords = savedKeywords;
            if (assigned == nullptr)
                continue;
            ChannelAssigns channels;
            channels.channelMask = assigned->sourceMap;
            const int staticCount = receiver.staticBatchInfo.subMeshCount;
            for (int i = 0; i < receiver.materialCount; ++i)
            {
                // A slot whose shader ignores projectors is left out, while the receiver's other
                // slots are still drawn. A slot without a shader does not opt out.
                const SharedMaterialData* slot = receiver.materials != nullptr ? receiver.materials[i].sharedData
                                                                               : nullptr;
                const Shader* slotShader = slot != nullptr ? slot->shader : nullptr;
                if (slotShader != nullptr && slotShader->GetRuntimeShader() != nullptr &&
                    slotShader->GetRuntimeShader()->ignoreProjector)
                    continue;
                // In a static batch the slots map to the batch's own submeshes, with surplus slots
                // repeating the last: first 4 and count 2 send slots 0, 1, 2 to 4, 5, 5. Outside a
                // batch the slot is the subset.
                const int subset = staticCount > 0 ? receiver.staticBatchInfo.firstSubMesh + std::min(i, staticCount - 1)
                                                   : i;
                receiver.drawFunction(receiver, channels, subset);
            }
        }
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void Projector::ReleaseNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(int(nodeIndex));
    ProjectorRecord* record = static_cast<ProjectorRecord*>(node.typeRecord);
    if (record != nullptr && record->materialData != nullptr)
    {
        // Clearing the pointer makes a second call harmless and lets DrawNode return early. The
        // record itself belongs to the pages and is not freed here.
        record->materialData->ReleaseReference();
        record->materialData = nullptr;
    }
}

int FillProjectorNodes(RenderNodeQueue& queue, PagedBuffer& storage)
{
    RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr || manager->GetProjectorCount() == 0)
        return 0;
    dynamic_array<RenderNode>& nodes = queue.GetNodeArray();
    int made = 0;
    for (const auto& entry : manager->GetProjectors())
    {
        // The slot is added first so that AddRenderNode can fill it, and taken back when it makes
        // no node. With 10 nodes and three projectors of which the second is refused, the others
        // land at 10 and 11 and the result is 2. Growing may move the array, so no node reference
        // may be kept across iterations.
        const int index = int(nodes.size());
        nodes.resize_uninitialized(size_t(index) + 1);
        if (Projector::AddRenderNode(entry.first, index, *entry.second, queue, storage) == 0)
            nodes.resize_uninitialized(size_t(index));
        else
            ++made;
    }
    return made;
}

void Projector::RegisterClass()
{
    RegisterObjectClass<Projector, Behaviour>("Projector", "", 119, false);
}

void RegisterProjectorClasses()
{
    Projector::RegisterClass();
}
