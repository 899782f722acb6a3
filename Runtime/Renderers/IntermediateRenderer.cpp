/*
 * Creates, flattens and destroys one-frame renderers for meshes and canvas batches. Each kind is
 * built in a block from its own pool, initialized, and either put in a list or handed to the
 * caller. Flattening turns a renderer into a render node whose extra data sits in paged memory
 * and, for canvas batches, holds its own references, so the node does not depend on the renderer
 * staying alive. Destruction runs the destructor and gives the block back to the pool it came
 * from. Meshes and canvases keep track of their renderers, so a renderer can drop data that goes
 * away first.
 */
#include "Runtime/Renderers/IntermediateRenderer.h"

#include <cmath>
#include <new>

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RenderNodeQueue.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/FixedBlockPool.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
FixedBlockPool* g_MeshPool = nullptr;

// Runs at start-up and again from each mesh renderer creation; the null test makes repeated calls
// harmless and brings the pool back if it was destroyed.
void CreatePools(void*)
{
    if (g_MeshPool == nullptr)
        g_MeshPool = NewWithLabel<FixedBlockPool>(kMemPoolAlloc, "MeshIntermediateRenderer",
                                                  uint32_t(sizeof(MeshIntermediateRenderer)), 64u * 1024u,
                                                  kMemPoolAlloc);
}

// Returns a reference to the pointer itself, so creation and DestroyPools work on the same
// variable.
FixedBlockPool*& CanvasPoolSlot()
{
    static FixedBlockPool* pool = nullptr;
    return pool;
}

FixedBlockPool* CanvasPool()
{
    return CanvasPoolSlot();
}

void DestroyPools(void*)
{
    // The scene's renderers live in blocks of these pools, so the list is emptied before the pools
    // are deleted; the other order would run destructors on freed memory.
    if (RendererScene* scene = GetRendererScene())
        scene->GetIntermediateRenderers().Clear();
    DeleteObjectWithLabel(g_MeshPool, kMemPoolAlloc);
    g_MeshPool = nullptr;
    DeleteObjectWithLabel(CanvasPoolSlot(), kMemPoolAlloc);
    CanvasPoolSlot() = nullptr;
}

RegisterInitializeCleanup s_PoolRecord(&CreatePools, &DestroyPools, -1);
} // namespace

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}

IntermediateRenderer::~IntermediateRenderer()
{
    // The two pointers may name the same sheet, as after SetPropertyBlock. Each holds its own
    // reference, so both are released.
    if (m_Properties != nullptr)
        m_Properties->Release(kMemShader);
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release(kMemShader);
    m_Properties = m_CustomProperties = nullptr;
    m_Flags &= ~uint32_t(kRendererVisibleBit);
}

// Fills in all transform data at once, since UpdateTransformInfo does nothing for these renderers:
// a later change of matrix or box needs another call.
void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localAABB, int32_t materialID,
                                      int layer, int castShadows, bool receiveShadows)
{
    m_Material = materialID;
    // GetLayerMask shifts 1u by this value, so it has to stay within 0..31; layer 32 or -1 becomes
    // 0.
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    // Keeps the low two bits: 5 is stored as 1, and 4 as 0.
    SetCastShadows(castShadows & 3);
    SetReceiveShadows(receiveShadows);
    m_TransformInfo.worldMatrix = worldMatrix;
    m_TransformInfo.transformType = uint32_t(ComputeScaleClass(worldMatrix, 1e-5f));
    m_TransformInfo.localAABB = localAABB;
    m_TransformInfo.worldAABB = TransformAABB(localAABB, worldMatrix);
    BecameVisible();
    ClearDirtyFlags();
}

// Gives a sheet that is free to be written. A sheet with other holders is copied first and this
// renderer's reference moves to the copy, so the others keep seeing the old values.
ShaderPropertySheet& IntermediateRenderer::GetPropertySheet()
{
    if (m_Properties == nullptr)
        m_Properties = NewWithLabel<ShaderPropertySheet>(kMemShader, kMemRenderer);
    else if (m_Properties->GetRefCount() != 1)
    {
        ShaderPropertySheet* copy = NewWithLabel<ShaderPropertySheet>(kMemShader, kMemRenderer, *m_Properties);
        m_Properties->Release(kMemShader);
        m_Properties = copy;
    }
    return *m_Properties;
}

// An equal hash skips the copy and keeps the current sheet. Otherwise GetPropertySheet supplies a
// sheet nobody else holds. Since m_CustomProperties then takes a second reference, the next
// differing block goes into a new copy rather than over this one.
void IntermediateRenderer::SetPropertyBlock(const ShaderPropertySheet& block)
{
    if (m_Properties == nullptr || block.GetFullHash() != m_Properties->GetFullHash())
        GetPropertySheet().CopyFrom(block);
    SetCustomProperties(m_Properties);
}

void IntermediateRenderer::SetCustomProperties(ShaderPropertySheet* sheet)
{
    // The early return also keeps the sheet from being released and then referenced again when
    // this was its last reference.
    if (sheet == m_CustomProperties)
        return;
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release(kMemShader);
    m_CustomProperties = sheet;
    if (sheet != nullptr)
        sheet->AddRef();
}

MeshIntermediateRenderer* MeshIntermediateRenderer::Create(const Matrix4x4f& worldMatrix, Mesh* mesh,
                                                           int32_t materialID, int layer, int castShadows,
                                                           bool receiveShadows, int subMeshIndex,
                                                           IntermediateRendererList* list)
{
    MeshIntermediateRenderer* r =
        CreateUnlisted(worldMatrix, mesh, materialID, layer, castShadows, receiveShadows, subMeshIndex);
    if (r == nullptr)
        return nullptr;
    // Without a list the renderer scene must exist, as its list is used instead.
    if (list != nullptr)
        AddIntermediateRenderer(*list, r);
    else
        AddIntermediateRenderer(GetRendererSceneChecked().GetIntermediateRenderers(), r);
    return r;
}

MeshIntermediateRenderer* MeshIntermediateRenderer::CreateUnlisted(const Matrix4x4f& worldMatrix, Mesh* mesh,
                                                                   int32_t materialID, int layer, int castShadows,
                                                                   bool receiveShadows, int subMeshIndex)
{
    // Makes the pool if start-up has not done so yet.
    CreatePools(nullptr);
    void* block = g_MeshPool->AllocateBlock();
    if (block == nullptr)
        return nullptr;
    MeshIntermediateRenderer* r = new (block) MeshIntermediateRenderer();
    AABB local(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (mesh != nullptr)
    {
        // Being a user of the mesh means that AssetDeleted clears m_Mesh if the mesh goes first.
        mesh->AddAssetUser(r);
        r->m_Mesh = mesh;
        // An index outside the mesh falls back to the first submesh: with 3 submeshes, 3 and -1
        // both give 0.
        if (subMeshIndex < 0 || subMeshIndex >= mesh->GetSubMeshCount())
            subMeshIndex = 0;
        local = mesh->GetBounds();
    }
    else
        subMeshIndex = 0;
    r->m_SubMeshIndex = subMeshIndex;
    r->Initialize(worldMatrix, local, materialID, layer, castShadows, receiveShadows);
    return r;
}

MeshIntermediateRenderer::~MeshIntermediateRenderer()
{
    // ForgetAsset has already cleared the pointer if the mesh was deleted, so a dead mesh is not
    // called here.
    if (m_Mesh != nullptr)
        m_Mesh->RemoveAssetUser(this);
    m_Mesh = nullptr;
}

void MeshIntermediateRenderer::ForgetAsset()
{
    m_Mesh = nullptr;
}

// Returns the node's index, or -1 without writing a node when there is no mesh. The base step
// fills the common fields; the rest replaces its material entries and adds the mesh's draw data.
int MeshIntermediateRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    if (m_Mesh == nullptr)
        return -1;
    // Changed vertices or indices are uploaded before the node takes the mesh's render id.
    if (m_Mesh->GetChangeFlags() & (kMeshVerticesDirty | kMeshIndicesDirty))
        m_Mesh->UploadToGfxDevice();
    int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    RenderNode& node = nodes[index];
    node.rendererData = m_Mesh->GetRenderID();
    node.staticBatchInfo.firstSubMesh = uint16_t(m_SubMeshIndex);
    // One material entry of its own in place of the base step's.
    if (node.materials != nullptr)
        for (int i = 0; i < node.materialCount; ++i)
            if (node.materials[i].sharedData != nullptr)
                node.materials[i].sharedData->ReleaseReference();
    // The base step's references were released above because this assignment drops the only
    // pointer to its entries. If no memory is left, the node carries zero materials.
    node.materials = ReserveRenderNodeMaterials(*request.materialBuffer, 1);
    node.materialCount = node.materials != nullptr ? 1 : 0;
    if (node.materials != nullptr)
    {
        // The id may name a destroyed object or one that is not a material; both count as having
        // no material.
        Object* o = DereferenceInstanceID(m_Material);
        Material* material = o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
        SharedMaterialData* data = material != nullptr ? material->AcquireSharedMaterialData() : nullptr;
        // The queue comes from the renderer's own material only; when the default material stands
        // in, it stays -1.
        node.materials[0].customRenderQueue = data != nullptr ? material->GetCustomRenderQueue() : -1;
        if (data == nullptr)
            if (Material* fallback = Material::GetDefaultMaterial())
                data = fallback->AcquireSharedMaterialData();
        node.materials[0].sharedData = data;
        node.materials[0].reserved = 0;
    }
    // The mesh renderers' draw data and functions.
    MeshNodeRenderData* record = nullptr;
    // Tries the current page, then once more after adding a page of 0x8000 bytes. If both fail,
    // the record stays null and the node is still returned.
    if (void* p = request.materialBuffer->Reserve(sizeof(MeshNodeRenderData)))
        record = new (p) MeshNodeRenderData();
    else if (request.materialBuffer->AllocatePage(0x8000))
        if (void* q = request.materialBuffer->Reserve(sizeof(MeshNodeRenderData)))
            record = new (q) MeshNodeRenderData();
    if (record != nullptr)
        record->Fill(*m_Mesh, nullptr, 0);
    node.typeRecord = record;
    SetMeshRendererNodeFunctions(node);
    node.batchFlag = 3;
    return index;
}

// The list destroys its renderers when it is cleared, so the caller must not destroy a listed one
// as well.
void AddIntermediateRenderer(IntermediateRendererList& list, IntermediateRenderer* renderer)
{
    list.Add(renderer);
}

void DestroyIntermediateRenderer(IntermediateRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    // The cast to void gives the address of the complete object, which is where the pool's block
    // starts, whichever base the pointer refers to. This and the pool lookup need the dynamic
    // type, so both come before the destructor.
    void* block = dynamic_cast<void*>(renderer);
    FixedBlockPool* pool = renderer->GetOwningPool();
    // Any renderer that names no pool and is not a canvas batch goes to the mesh pool, so a type
    // from elsewhere has to override GetOwningPool.
    if (pool == nullptr)
        pool = dynamic_cast<CanvasBatchIntermediateRenderer*>(renderer) != nullptr ? CanvasPool() : g_MeshPool;
    renderer->~IntermediateRenderer();
    if (pool != nullptr)
        pool->Deallocate(block);
}

// ---- canvas batches ----

namespace
{
void (*g_ApplyCanvasProperties)(const ShaderPropertySheet&) = nullptr;

// The per-node record a canvas batch node carries to the render thread.
struct CanvasNodeRecord
{
    CanvasSharedBuffer* vertexData;
    CanvasSharedBuffer* indexData;
    int32_t vertexStride;
    VertexDeclaration* declaration;
    int32_t drawCount;
    struct Draw
    {
        DrawBuffersRange range;
        ShaderPropertySheet* properties;
    }* draws;
};

// Issues one device call per draw, in the order they were added, applying the draw's sheet just
// before it. All draws share one vertex stream and index buffer.
void DrawCanvasNode(const RenderNode& node, const ChannelAssigns&, int)
{
    const CanvasNodeRecord* r = static_cast<const CanvasNodeRecord*>(node.typeRecord);
    GfxDevice* device = GetGfxDeviceUnchecked();
    if (r == nullptr || device == nullptr)
        return;
    VertexStreamSource stream;
    stream.buffer = r->vertexData != nullptr ? r->vertexData->buffer : nullptr;
    stream.stride = uint32_t(r->vertexStride);
    for (int i = 0; i < r->drawCount; ++i)
    {
        if (r->draws[i].properties != nullptr && g_ApplyCanvasProperties != nullptr)
            g_ApplyCanvasProperties(*r->draws[i].properties);
        device->DrawBuffers(r->indexData != nullptr ? r->indexData->buffer : nullptr, &stream, 1,
                            &r->draws[i].range, 1, r->declaration);
    }
}

// Gives back the references taken in FlattenToRenderNode. Clearing typeRecord makes a second call
// do nothing; the record's bytes belong to the pages and are not freed here.
void ReleaseCanvasNode(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNode(int(nodeIndex));
    CanvasNodeRecord* r = static_cast<CanvasNodeRecord*>(node.typeRecord);
    if (r == nullptr)
        return;
    if (r->vertexData != nullptr)
        r->vertexData->ReleaseReference();
    if (r->indexData != nullptr)
        r->indexData->ReleaseReference();
    for (int i = 0; i < r->drawCount; ++i)
        if (r->draws[i].properties != nullptr)
            r->draws[i].properties->Release(kMemShader);
    node.typeRecord = nullptr;
}

// Reserves from the current page, or from a new one when it does not fit. A page has at least
// 0x8000 (32768) bytes: a request for 100 gets that size, one for 40000 gets a page of 40000.
// Returns null if no page can be had.
void* TakePageBytes(PagedBuffer& pages, size_t bytes)
{
    void* p = pages.Reserve(bytes);
    if (p == nullptr && pages.AllocatePage(bytes > 0x8000 ? bytes : 0x8000))
        p = pages.Reserve(bytes);
    return p;
}
} // namespace

// One queued draw, holding a reference to its sheet if it has one. It must fit the kDrawBytes
// slots of the inline storage, which CreateUnlisted asserts.
struct CanvasBatchIntermediateRenderer::Draw
{
    DrawBuffersRange range;
    ShaderPropertySheet* properties;
};

void SetCanvasDrawPropertiesFunction(void (*apply)(const ShaderPropertySheet& sheet))
{
    g_ApplyCanvasProperties = apply;
}

void CanvasBatchUsers::Add(CanvasBatchIntermediateRenderer* user)
{
    m_Users.push_back(user);
}

void CanvasBatchUsers::Remove(CanvasBatchIntermediateRenderer* user)
{
    // Drops the first match and keeps the order of the rest; a renderer that is not listed changes
    // nothing.
    for (size_t i = 0; i < m_Users.size(); ++i)
        if (m_Users[i] == user)
        {
            m_Users.erase(m_Users.begin() + i);
            return;
        }
}

// The renderers stay alive but lose their buffers and draws, so they flatten to nothing from then
// on. Clearing m_Canvas keeps their destructors from calling Remove on a list that may be gone.
void CanvasBatchUsers::ReleaseAll()
{
    for (CanvasBatchIntermediateRenderer* user : m_Users)
    {
        user->ReleaseAssetData();
        user->m_Canvas = nullptr;
    }
    m_Users.clear();
}

SharedGfxBuffer::~SharedGfxBuffer()
{
    if (buffer != nullptr)
        if (GfxDevice* device = GetGfxDeviceUnchecked())
            device->DeleteBuffer(buffer);
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::Create(
    CanvasBatchUsers* canvas, CanvasSharedBuffer* vertexData, VertexDeclaration* declaration, int vertexStride,
    CanvasSharedBuffer* indexData, const Matrix4x4f& worldMatrix, int sortingValue, const AABB& localAABB,
    int32_t materialID, uint64_t layerAndCastShadows, uint32_t receiveShadows, IntermediateRendererList* list)
{
    CanvasBatchIntermediateRenderer* r = CreateUnlisted(canvas, vertexData, declaration, vertexStride, indexData,
                                                        worldMatrix, sortingValue, localAABB, materialID,
                                                        layerAndCastShadows, receiveShadows);
    if (r != nullptr)
        AddIntermediateRenderer(list != nullptr ? *list : GetRendererSceneChecked().GetIntermediateRenderers(), r);
    return r;
}

CanvasBatchIntermediateRenderer* CanvasBatchIntermediateRenderer::CreateUnlisted(
    CanvasBatchUsers* canvas, CanvasSharedBuffer* vertexData, VertexDeclaration* declaration, int vertexStride,
    CanvasSharedBuffer* indexData, const Matrix4x4f& worldMatrix, int sortingValue, const AABB& localAABB,
    int32_t materialID, uint64_t layerAndCastShadows, uint32_t receiveShadows)
{
    // The canvas pool is made on first use, unlike the mesh pool, which is also made at start-up.
    FixedBlockPool*& g_CanvasPool = CanvasPoolSlot();
    if (g_CanvasPool == nullptr)
        g_CanvasPool = NewWithLabel<FixedBlockPool>(kMemPoolAlloc, "CanvasBatchIntermediateRenderer",
                                                    uint32_t(sizeof(CanvasBatchIntermediateRenderer)), 64u * 1024u,
                                                    kMemPoolAlloc);
    void* block = g_CanvasPool->AllocateBlock();
    if (block == nullptr)
        return nullptr;
    CanvasBatchIntermediateRenderer* r = new (block) CanvasBatchIntermediateRenderer();
    static_assert(sizeof(Draw) <= kDrawBytes && alignof(Draw) <= 8);
    // The draw list is set over the renderer's own 4 slots of 40 bytes, then cleared so that it
    // starts with no draws.
    r->m_Draws = dynamic_array<Draw>(reinterpret_cast<Draw*>(r->m_InlineDraws), kInlineDraws, kMemDynamicArray);
    r->m_Draws.clear();
    r->m_Canvas = canvas;
    if (canvas != nullptr)
        canvas->Add(r);
    // Narrowed to 16 bits, the width the render node stores: 40000 becomes -25536.
    r->m_SortingValue = int16_t(sortingValue);
    // The renderer takes its own reference to each buffer and the caller keeps its own. The
    // declaration is not counted and has to outlive the renderer.
    r->m_VertexData = vertexData;
    r->m_IndexData = indexData;
    if (vertexData != nullptr)
        vertexData->AddRef();
    if (indexData != nullptr)
        indexData->AddRef();
    r->m_VertexDeclaration = declaration;
    r->m_VertexStride = vertexStride;
    // The low 32 bits are the layer and the high 32 the shadow mode: 0x0000000100000005 means
    // layer 5, mode 1. Only the low byte of receiveShadows counts, so 0x100 reads as false.
    r->Initialize(worldMatrix, localAABB, materialID, int(uint32_t(layerAndCastShadows)),
                  int(uint32_t(layerAndCastShadows >> 32)), (receiveShadows & 0xff) != 0);
    return r;
}

CanvasBatchIntermediateRenderer::~CanvasBatchIntermediateRenderer()
{
    ReleaseBatchData();
    m_Draws.clear();
    if (m_Canvas != nullptr)
        m_Canvas->Remove(this);
}

// Takes a reference to the sheet, so the caller may release its own right after the call.
void CanvasBatchIntermediateRenderer::AddDraw(const DrawBuffersRange& range, ShaderPropertySheet* properties)
{
    if (properties != nullptr)
        properties->AddRef();
    m_Draws.push_back(Draw{range, properties});
}

// Pointers are cleared as they are released, because this can run twice: once from ReleaseAll and
// again from the destructor.
void CanvasBatchIntermediateRenderer::ReleaseBatchData()
{
    for (Draw& d : m_Draws)
        if (d.properties != nullptr)
        {
            d.properties->Release(kMemShader);
            d.properties = nullptr;
        }
    if (m_VertexData != nullptr)
        m_VertexData->ReleaseReference();
    if (m_IndexData != nullptr)
        m_IndexData->ReleaseReference();
    m_VertexData = m_IndexData = nullptr;
}

int CanvasBatchIntermediateRenderer::ReleaseAssetData()
{
    ReleaseBatchData();
    m_Draws.clear();
    return 0;
}

int CanvasBatchIntermediateRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    // A batch without draws, or one whose canvas has released it, makes no node.
    if (m_Draws.empty())
        return -1;
    int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    RenderNode& node = nodes[index];
    node.subsetIndexOffset = int16_t(m_SortingValue);
    PagedBuffer& pages = *request.materialBuffer;
    CanvasNodeRecord* record = static_cast<CanvasNodeRecord*>(TakePageBytes(pages, sizeof(CanvasNodeRecord)));
    CanvasNodeRecord::Draw* draws = static_cast<CanvasNodeRecord::Draw*>(
        TakePageBytes(pages, sizeof(CanvasNodeRecord::Draw) * m_Draws.size()));
    // Both blocks are obtained before any reference is taken, so leaving here has no counts to
    // undo.
    if (record == nullptr || draws == nullptr)
        return index;
    record->vertexData = m_VertexData;
    record->indexData = m_IndexData;
    // The node's own references keep buffers and sheets alive after this renderer is destroyed;
    // ReleaseCanvasNode, set below as the cleanup function, gives them back.
    if (m_VertexData != nullptr)
        m_VertexData->AddRef();
    if (m_IndexData != nullptr)
        m_IndexData->AddRef();
    record->vertexStride = m_VertexStride;
    record->declaration = m_VertexDeclaration;
    record->drawCount = int32_t(m_Draws.size());
    record->draws = draws;
    for (size_t i = 0; i < m_Draws.size(); ++i)
    {
        draws[i].range = m_Draws[i].range;
        draws[i].properties = m_Draws[i].properties;
        if (draws[i].properties != nullptr)
            draws[i].properties->AddRef();
    }
    node.typeRecord = record;
    node.drawFunction = &DrawCanvasNode;
    node.cleanupFunction = &ReleaseCanvasNode;
    return index;
}
