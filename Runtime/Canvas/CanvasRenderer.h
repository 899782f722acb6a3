#pragma once

// UI::CanvasRenderer (persistent type id 222): the state a UI element's
// script hands over (mesh, materials, textures, colour, clipping, cull) and
// the 16-bit dirty set that tells the enclosing canvas what to copy into the
// element's render records. Every setter that raises bits enters the
// renderer into its canvas's dirty-renderer set. Stores no fields of its own.

#include <cmath>
#include <cstdint>

#include "Runtime/Canvas/CanvasRenderRecords.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"

class Material;
class Texture;

namespace UI
{
class Canvas;

enum CanvasRendererDirty : uint16_t
{
    kDirtyCanvasBounds = 0x001,
    kDirtyTransform = 0x002,
    kDirtyLocalBounds = 0x004,
    kDirtyMaterials = 0x008,
    kDirtyClipping = 0x010,
    kDirtyMesh = 0x020,
    kDirtyColor = 0x040,
    kDirtyInheritedAlpha = 0x080,
    kDirtyRecordIndex = 0x100,
    kDirtyCull = 0x200,
    kDirtyEvenInactive = 0x400,
    kDirtyRequestsRebuild = 0x800,
};

class CanvasRenderer : public Zazav::Component
{
    DECLARE_OBJECT_CLASS(CanvasRenderer)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    static constexpr int kMaxSubmeshes = 8;

    explicit CanvasRenderer(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~CanvasRenderer() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { Zazav::Component::Transfer(transfer); }

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void WillDestroyWithGameObject() override;

    // Script operations.
    void SetColor(const float rgba[4]);
    const float* GetColor() const { return m_Color; }
    void EnableRectClipping(const float rect[4]);
    void DisableRectClipping();
    void SetHasPopInstruction(bool v);
    bool GetHasPopInstruction() const { return m_HasPopInstruction; }
    int GetMaterialCount() const { return int(m_Materials.size()); }
    void SetMaterialCount(int count) { SetCount(m_Materials, count); }
    void SetMaterial(Material* material, int index) { SetMaterialAt(m_Materials, material, index); }
    int GetPopMaterialCount() const { return int(m_PopMaterials.size()); }
    void SetPopMaterialCount(int count) { SetCount(m_PopMaterials, count); }
    void SetPopMaterial(Material* material, int index) { SetMaterialAt(m_PopMaterials, material, index); }
    int32_t GetMaterialID(int index) const { return m_Materials[size_t(index)]; }
    void SetTexture(Texture* texture);
    void SetAlphaTexture(Texture* texture);
    void SetMesh(Mesh* mesh);
    void Clear();
    bool GetCull() const { return m_Cull; }
    void SetCull(bool cull);
    int32_t GetAbsoluteDepth() const { return m_MainSlot.list != nullptr ? m_MainSlot.absoluteDepth : -1; }
    bool GetHasMoved() const { return (m_Dirty & 0x407) != 0; }

    // For the canvas.
    void UpdateContributions(uint32_t& vertexTotal, uint32_t& indexTotal);
    Canvas* FindCanvas();
    Canvas* GetCanvas() const;
    void SetCanvasMoved() { m_CanvasMoved = true; }
    void OnTransformChanged(int changeWord);
    void OnCanvasGroupChanged() { Raise(0x880); }
    void OnCanvasHierarchyChanged();
    // A record of the given kind in the canvas's list; raises every dirty
    // bit but 0x400, so the next synchronisation fills it.
    void RegisterWithCanvas(Canvas* canvas, bool pop);
    // Copies the dirty state into the main record (and the pop record) and
    // clears the flags; list flag 2 where batches must be rebuilt.
    void SynchroniseRecords();
    const CanvasRenderSlot& GetMainSlot() const { return m_MainSlot; }
    const CanvasRenderSlot& GetPopSlot() const { return m_PopSlot; }
    void SetAbsoluteDepth(int32_t depth) { m_MainSlot.absoluteDepth = depth; }

    uint16_t GetDirtyFlags() const { return m_Dirty; }
    void ClearDirtyFlags() { m_Dirty = 0; }
    const dynamic_array<SubMesh>& GetSubmeshes() const { return m_Submeshes; }
    // min(submesh count, material count, 8): what the main record draws.
    int GetDrawCount() const;
    SharedMeshData* GetMeshData() const { return m_MeshData; }
    TextureID GetTextureID() const { return m_TextureID; }
    const float* GetTextureInfo() const { return m_TextureInfo; }
    bool GetAlphaOnlyTexture() const { return m_AlphaOnlyTexture; }
    int32_t GetVertexContribution() const { return m_VertexContribution; }
    int32_t GetIndexContribution() const { return m_IndexContribution; }

private:
    void Raise(uint16_t bits);
    void LeaveDirtySet();
    void ReleaseMesh();
    void SetCount(dynamic_array<int32_t>& list, int count);
    void SetMaterialAt(dynamic_array<int32_t>& list, Material* material, int index);
    void SynchroniseRecord(CanvasRenderRecord& record, CanvasRenderRecordList& list, bool pop);
    void ReleaseSlots();

    float m_Color[4] = {1, 1, 1, 1};
    SharedMeshData* m_MeshData = nullptr;
    float m_LocalBounds[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    dynamic_array<SubMesh> m_Submeshes;
    dynamic_array<int32_t> m_Materials;
    dynamic_array<int32_t> m_PopMaterials;
    TextureID m_TextureID = 0;
    TextureID m_AlphaTextureID = 0;
    float m_TextureInfo[4] = {0, 0, 0, 0};
    bool m_AlphaOnlyTexture = false;
    uint16_t m_Dirty = 0;
    bool m_Cull = false;
    bool m_Clipping = false;
    float m_ClipRect[4] = {0, 0, 0, 0};
    bool m_HasPopInstruction = false;
    // By id: a canvas destroyed while disabled sends no notification.
    PPtr<Canvas> m_Canvas;
    int32_t m_VertexContribution = 0;
    int32_t m_IndexContribution = 0;
    bool m_CanvasMoved = false;
    CanvasRenderSlot m_MainSlot;
    CanvasRenderSlot m_PopSlot;
};
} // namespace UI
