#pragma once

// Intermediate renderers: renderers that live for one frame only, made by
// code that wants something drawn this frame (terrain patches, canvas
// batches) and appended to a camera's or the scene-wide one-frame list.
// They are BaseRenderers without a component (renderer type 9); clearing
// the list destroys them. Main thread only.

#include <cstdint>

#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/BaseRenderer.h"

class FixedBlockPool;
class IntermediateRendererList;
class ShaderPropertySheet;

class IntermediateRenderer : public BaseRenderer
{
public:
    IntermediateRenderer();
    ~IntermediateRenderer() override;

    void Initialize(const Matrix4x4f& worldMatrix, const AABB& localAABB, int32_t materialID, int layer,
                    int castShadows, bool receiveShadows);

    void BecameVisible() override { m_Flags |= kRendererVisibleBit; }
    void BecameInvisible() override { m_Flags &= ~uint32_t(kRendererVisibleBit); }
    int GetLayer() const override { return m_Layer; }
    int GetMaterialCount() const override { return 1; }
    int32_t GetMaterial(int) const override { return m_Material; }
    void UpdateTransformInfo() override {}
    uint32_t GetLayerMask() const { return 1u << m_Layer; }
    virtual int ReleaseAssetData() { return 0; }
    virtual void ForgetAsset() {}
    // A renderer whose storage comes from a pool of another module names it
    // here, so that clearing the list gives the block back to that pool.
    virtual FixedBlockPool* GetOwningPool() const { return nullptr; }

    ShaderPropertySheet& GetPropertySheet();
    void SetPropertyBlock(const ShaderPropertySheet& block);
    void SetCustomProperties(ShaderPropertySheet* sheet);

protected:
    int32_t m_Material = 0;
    ShaderPropertySheet* m_Properties = nullptr;
    int32_t m_Layer = 0;
};

class MeshIntermediateRenderer final : public IntermediateRenderer, public AssetUser
{
public:
    // The local box is the mesh's (zero without a mesh); the renderer goes
    // to `list` (a camera's), or to the renderer scene's list when null.
    static MeshIntermediateRenderer* Create(const Matrix4x4f& worldMatrix, Mesh* mesh, int32_t materialID, int layer,
                                            int castShadows, bool receiveShadows, int subMeshIndex,
                                            IntermediateRendererList* list);
    // The same, in no list: the caller hands it to a camera.
    static MeshIntermediateRenderer* CreateUnlisted(const Matrix4x4f& worldMatrix, Mesh* mesh, int32_t materialID,
                                                    int layer, int castShadows, bool receiveShadows,
                                                    int subMeshIndex);
    ~MeshIntermediateRenderer() override;

    int GetSubsetIndex(int) const override { return m_SubMeshIndex; }
    int ReleaseAssetData() override { return 1; }
    void ForgetAsset() override;
    int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request) override;
    void AssetDeleted() override { ForgetAsset(); }
    void AssetBoundsChanged() override {}

    Mesh* GetMesh() const { return m_Mesh; }
    int GetSubMeshIndex() const { return m_SubMeshIndex; }

private:
    MeshIntermediateRenderer() = default;
    Mesh* m_Mesh = nullptr;
    int32_t m_SubMeshIndex = 0;
};

void AddIntermediateRenderer(IntermediateRendererList& list, IntermediateRenderer* renderer);
void DestroyIntermediateRenderer(IntermediateRenderer* renderer);

// ---- canvas batches ----

class GfxBuffer;
class VertexDeclaration;
struct DrawBuffersRange;
class CanvasBatchIntermediateRenderer;

// A device buffer shared with the render thread by reference count (a
// canvas's batches, a skinned mesh's output): the last reference deletes the
// device buffer through the device, when there is one. Whoever made it
// releases with the label it was made under.
class SharedGfxBuffer : public ThreadSharedObject
{
public:
    SharedGfxBuffer() = default;
    explicit SharedGfxBuffer(GfxBuffer* deviceBuffer) : buffer(deviceBuffer) {}
    ~SharedGfxBuffer() override;
    GfxBuffer* GetBuffer() const { return buffer; }
    // The canvas's buffers live under the renderer label.
    void ReleaseReference() { Release(kMemRenderer); }

    GfxBuffer* buffer = nullptr;
    int usage = 0;
};
// The canvas's name for it.
using CanvasSharedBuffer = SharedGfxBuffer;

// The canvas's list of batch renderers drawing from its data; the canvas
// calls ReleaseAll when its data goes away.
class CanvasBatchUsers
{
public:
    ~CanvasBatchUsers() { ReleaseAll(); }
    void Add(CanvasBatchIntermediateRenderer* user);
    void Remove(CanvasBatchIntermediateRenderer* user);
    void ReleaseAll();
    int Count() const { return int(m_Users.size()); }

private:
    dynamic_array<CanvasBatchIntermediateRenderer*> m_Users{kMemRenderer};
};
// The canvas's name for it.
using ObjectUserList = CanvasBatchUsers;

class CanvasBatchIntermediateRenderer final : public IntermediateRenderer
{
public:
    static CanvasBatchIntermediateRenderer* Create(CanvasBatchUsers* canvas, CanvasSharedBuffer* vertexData,
                                                   VertexDeclaration* declaration, int vertexStride,
                                                   CanvasSharedBuffer* indexData, const Matrix4x4f& worldMatrix,
                                                   int sortingValue, const AABB& localAABB, int32_t materialID,
                                                   uint64_t layerAndCastShadows, uint32_t receiveShadows,
                                                   IntermediateRendererList* list);
    // The same, in no list: the caller hands it to a camera.
    static CanvasBatchIntermediateRenderer* CreateUnlisted(CanvasBatchUsers* canvas, CanvasSharedBuffer* vertexData,
                                                           VertexDeclaration* declaration, int vertexStride,
                                                           CanvasSharedBuffer* indexData,
                                                           const Matrix4x4f& worldMatrix, int sortingValue,
                                                           const AABB& localAABB, int32_t materialID,
                                                           uint64_t layerAndCastShadows, uint32_t receiveShadows);
    ~CanvasBatchIntermediateRenderer() override;
    // The canvas's 32-bit sorting key (layer value and order).
    void SetSortingKey(uint32_t key) { m_SortingKey = key; }
    uint32_t GetSortingKey() const { return m_SortingKey; }
    int GetSortingValue() const { return m_SortingValue; }
    CanvasSharedBuffer* GetIndexData() const { return m_IndexData; }

    void AddDraw(const DrawBuffersRange& range, ShaderPropertySheet* properties);
    int ReleaseAssetData() override;
    void OnAssetDeleted() { ReleaseAssetData(); }
    int FlattenToRenderNode(RenderNode* nodes, const RenderNodeFlattenRequest& request) override;
    int GetDrawCount() const { return int(m_Draws.size()); }
    CanvasSharedBuffer* GetVertexData() const { return m_VertexData; }

private:
    friend class CanvasBatchUsers;
    CanvasBatchIntermediateRenderer() = default;
    void ReleaseBatchData();

    CanvasBatchUsers* m_Canvas = nullptr;
    CanvasSharedBuffer* m_VertexData = nullptr;
    CanvasSharedBuffer* m_IndexData = nullptr;
    int32_t m_VertexStride = 0;
    VertexDeclaration* m_VertexDeclaration = nullptr;
    int32_t m_SortingValue = 0;
    uint32_t m_SortingKey = 0;
    struct Draw;
    // A batch renderer lives one frame: its first draws go to storage of
    // its own (the pool's block), so a steady frame allocates nothing.
    static constexpr size_t kInlineDraws = 4;
    static constexpr size_t kDrawBytes = 40;
    alignas(8) unsigned char m_InlineDraws[kInlineDraws * kDrawBytes];
    dynamic_array<Draw> m_Draws{kMemDynamicArray};
};

// How a canvas draw applies its property sheet before the device draw (the
// shader module installs it; none applies nothing).
void SetCanvasDrawPropertiesFunction(void (*apply)(const ShaderPropertySheet& sheet));
