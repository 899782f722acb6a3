#include "Runtime/Renderers/IntermediateRenderer.h"

#include <cmath>
#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Memory/PageAllocator.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/FixedBlockPool.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
FixedBlockPool* g_MeshPool = nullptr;

void CreatePools(void*)
{
    if (g_MeshPool == nullptr)
        g_MeshPool = NewWithLabel<FixedBlockPool>(kMemPoolAlloc, "MeshIntermediateRenderer",
                                                  uint32_t(sizeof(MeshIntermediateRenderer)), 64u * 1024u,
                                                  kMemPoolAlloc);
}

void DestroyPools(void*)
{
    if (RendererScene* scene = GetRendererScene())
        scene->GetIntermediateRenderers().Clear();
    DeleteObjectWithLabel(g_MeshPool, kMemPoolAlloc);
    g_MeshPool = nullptr;
}

RegisterInitializeCleanup s_PoolRecord(&CreatePools, &DestroyPools, -1);
} // namespace

IntermediateRenderer::IntermediateRenderer() : BaseRenderer(kRendererIntermediate) {}

IntermediateRenderer::~IntermediateRenderer()
{
    if (m_Properties != nullptr)
        m_Properties->Release(kMemShader);
    if (m_CustomProperties != nullptr)
        m_CustomProperties->Release(kMemShader);
    m_Properties = m_CustomProperties = nullptr;
    m_Flags &= ~uint32_t(kRendererVisibleBit);
}

void IntermediateRenderer::Initialize(const Matrix4x4f& worldMatrix, const AABB& localAABB, int32_t materialID,
                                      int layer, int castShadows, bool receiveShadows)
{
    m_Material = materialID;
    m_Layer = layer >= 0 && layer < 32 ? layer : 0;
    SetCastShadows(castShadows & 3);
    SetReceiveShadows(receiveShadows);
    m_TransformInfo.worldMatrix = worldMatrix;
    m_TransformInfo.transformType = uint32_t(ComputeScaleClass(worldMatrix, 1e-5f));
    m_TransformInfo.localAABB = localAABB;
    m_TransformInfo.worldAABB = TransformAABB(localAABB, worldMatrix);
    BecameVisible();
    ClearDirtyFlags();
}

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

void IntermediateRenderer::SetPropertyBlock(const ShaderPropertySheet& block)
{
    if (m_Properties == nullptr || block.GetFullHash() != m_Properties->GetFullHash())
        GetPropertySheet().CopyFrom(block);
    SetCustomProperties(m_Properties);
}

void IntermediateRenderer::SetCustomProperties(ShaderPropertySheet* sheet)
{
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
    CreatePools(nullptr);
    void* block = g_MeshPool->AllocateBlock();
    if (block == nullptr)
        return nullptr;
    MeshIntermediateRenderer* r = new (block) MeshIntermediateRenderer();
    AABB local(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    if (mesh != nullptr)
    {
        mesh->AddAssetUser(r);
        r->m_Mesh = mesh;
        if (subMeshIndex < 0 || subMeshIndex >= mesh->GetSubMeshCount())
            subMeshIndex = 0;
        local = mesh->GetBounds();
    }
    else
        subMeshIndex = 0;
    r->m_SubMeshIndex = subMeshIndex;
    r->Initialize(worldMatrix, local, materialID, layer, castShadows, receiveShadows);
    if (list != nullptr)
        AddIntermediateRenderer(*list, r);
    else
        AddIntermediateRenderer(GetRendererSceneChecked().GetIntermediateRenderers(), r);
    return r;
}

MeshIntermediateRenderer::~MeshIntermediateRenderer()
{
    if (m_Mesh != nullptr)
        m_Mesh->RemoveAssetUser(this);
    m_Mesh = nullptr;
}

void MeshIntermediateRenderer::ForgetAsset()
{
    m_Mesh = nullptr;
}

int MeshIntermediateRenderer::FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request)
{
    if (m_Mesh == nullptr)
        return -1;
    if (m_Mesh->GetChangeFlags() & (kMeshVerticesDirty | kMeshIndicesDirty))
        m_Mesh->UploadToGfxDevice();
    int index = BaseRenderer::FlattenToRenderNode(nodes, request);
    RenderNode& node = nodes[index];
    node.rendererData = m_Mesh->GetRenderID();
    node.firstSubMesh = uint16_t(m_SubMeshIndex);
    // One material entry of its own in place of the base step's.
    if (node.materials != nullptr)
        for (int i = 0; i < node.materialCount; ++i)
            if (node.materials[i].sharedData != nullptr)
                node.materials[i].sharedData->ReleaseReference();
    node.materials = ReserveRenderNodeMaterials(*request.materialBuffer, 1);
    node.materialCount = node.materials != nullptr ? 1 : 0;
    if (node.materials != nullptr)
    {
        Object* o = DereferenceInstanceID(m_Material);
        Material* material = o != nullptr && o->Is<Material>() ? static_cast<Material*>(o) : nullptr;
        SharedMaterialData* data = material != nullptr ? material->AcquireSharedMaterialData() : nullptr;
        node.materials[0].customRenderQueue = data != nullptr ? material->GetCustomRenderQueue() : -1;
        if (data == nullptr)
            if (Material* fallback = Material::GetDefaultMaterial())
                data = fallback->AcquireSharedMaterialData();
        node.materials[0].sharedData = data;
        node.materials[0].reserved = 0;
    }
    // The mesh renderers' draw data and functions.
    MeshNodeRenderData* record = nullptr;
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

void AddIntermediateRenderer(IntermediateRendererList& list, IntermediateRenderer* renderer)
{
    list.Add(renderer);
}

void DestroyIntermediateRenderer(IntermediateRenderer* renderer)
{
    if (renderer == nullptr)
        return;
    void* block = dynamic_cast<void*>(renderer);
    renderer->~IntermediateRenderer();
    if (g_MeshPool != nullptr)
        g_MeshPool->Deallocate(block);
}
