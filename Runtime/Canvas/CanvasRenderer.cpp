/*
 * Holds what one UI element wants drawn and copies the changed parts into records in its canvas's
 * list. Most setters store a value and call Raise, which collects dirty bits and queues the
 * renderer with the canvas manager; SynchroniseRecords later turns those bits into copies and
 * clears them. Changes to which records exist go another way, through kCanvasRecollect on the
 * canvas or its list. Nothing is copied until RegisterWithCanvas has given the renderer a main
 * slot.
 */
#include "Runtime/Canvas/CanvasRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageRegistry.h"
#include "Runtime/Serialize/ConvertingReadTransfer.h"
#include "Runtime/Serialize/StreamTransfers.h"
#include "Runtime/Serialize/TypeTreeBuildTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"

namespace UI
{
IMPLEMENT_OBJECT_SERIALIZE(CanvasRenderer)

CanvasRenderer::CanvasRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Zazav::Component(label, mode), m_Submeshes(kMemDynamicArray), m_Materials(kMemDynamicArray),
      m_PopMaterials(kMemDynamicArray)
{
}

CanvasRenderer::~CanvasRenderer()
{
    // The canvas's table must not keep pointing at our slots; the workers
    // may still read the records.
    if (m_MainSlot.list != nullptr || m_PopSlot.list != nullptr)
        if (Canvas* canvas = GetCanvas())
            CompleteCanvasBatchJobs(canvas->GetBatchData());
    ReleaseSlots();
    LeaveDirtySet();
    ReleaseMesh();
}

void CanvasRenderer::ReleaseSlots()
{
    // RegisterWithCanvas fills one slot per call, so either may be unset.
    if (m_PopSlot.list != nullptr)
        m_PopSlot.list->ReleaseSlot(m_PopSlot);
    if (m_MainSlot.list != nullptr)
        m_MainSlot.list->ReleaseSlot(m_MainSlot);
}

Canvas* CanvasRenderer::GetCanvas() const
{
    // Resolved from the stored id on each call, so the result can turn null between calls and
    // callers must test it.
    return m_Canvas;
}

void CanvasRenderer::Raise(uint16_t bits)
{
    // The bits are kept even when no canvas can be told; they add up until SynchroniseRecords
    // clears them.
    m_Dirty |= bits;
    Canvas* canvas = GetCanvas();
    if (canvas == nullptr)
        return;
    GameObject* go = canvas->GetGameObjectPtr();
    if (go != nullptr && go->IsActive())
        GetCanvasManager().AddDirtyRenderer(*canvas, *this);
}

void CanvasRenderer::LeaveDirtySet()
{
    // Finds the set through m_Canvas, so call this before m_Canvas is changed or reset.
    if (Canvas* canvas = GetCanvas())
        GetCanvasManager().RemoveDirtyRenderer(*canvas, *this);
}

void CanvasRenderer::ReleaseMesh()
{
    // Gives up only the renderer's own reference; a record that shares the data holds another.
    if (m_MeshData != nullptr)
        m_MeshData->Release(kMemVertexData);
    m_MeshData = nullptr;
}

void CanvasRenderer::SetColor(const float rgba[4])
{
    // Always raised: scripts rely on a re-sent colour refreshing the record.
    std::memcpy(m_Color, rgba, sizeof m_Color);
    // kDirtyColor with kDirtyRequestsRebuild.
    Raise(0x840);
}

void CanvasRenderer::EnableRectClipping(const float rect[4])
{
    // The stored rectangle counts only while clipping is on: after a disable, the same rectangle
    // must raise the bits again.
    if (m_Clipping && std::memcmp(rect, m_ClipRect, sizeof m_ClipRect) == 0)
        return;
    m_Clipping = true;
    std::memcpy(m_ClipRect, rect, sizeof m_ClipRect);
    Raise(0x810);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_Clipping)
        return;
    m_Clipping = false;
    Raise(0x810);
}

void CanvasRenderer::SetHasPopInstruction(bool v)
{
    if (v == m_HasPopInstruction)
        return;
    m_HasPopInstruction = v;
    // No dirty bit is needed: when the canvas registers the renderer again, RegisterWithCanvas
    // raises the bits that recompute the doubled contributions.
    if (Canvas* canvas = GetCanvas())
        canvas->RaiseFlags(kCanvasRecollect);
}

void CanvasRenderer::SetCount(dynamic_array<int32_t>& list, int count)
{
    // A negative count would be a huge resize: ignored.
    if (count < 0 || size_t(count) == list.size())
        return;
    // Serves the main and the pop list alike. New entries hold id 0, meaning no material;
    // shrinking drops the tail.
    list.resize_initialized(size_t(count), 0);
    Raise(0x808);
}

void CanvasRenderer::SetMaterialAt(dynamic_array<int32_t>& list, Material* material, int index)
{
    // The cast folds two checks into one: an index of -1 becomes 4294967295 and fails like one
    // past the end.
    if (uint32_t(index) >= list.size())
    {
        LogErrorObjectF(GetInstanceID(), "%s", "Failed setting material. Index is out of bounds.");
        return;
    }
    // Looked up before the entry is overwritten. The new id is stored in any case, but the bits go
    // up only if the object differs.
    Object* held = PPtr<Object>::Dereference(list[size_t(index)]);
    list[size_t(index)] = material != nullptr ? material->GetInstanceID() : 0;
    if (held != static_cast<Object*>(material))
        Raise(0x808);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    TextureID id = 0;
    bool alphaOnly = false;
    float info[4] = {0, 0, 0, 0};
    if (texture != nullptr)
    {
        // The info array holds texel width, texel height, data width and data height, and stays
        // all zero without a texture.
        id = texture->GetTextureID();
        const Vector2f texel = texture->GetTexelSize();
        info[0] = texel.x;
        info[1] = texel.y;
        info[2] = float(texture->GetDataWidth());
        info[3] = float(texture->GetDataHeight());
        // The type records must be identical, which makes the cast valid; a class derived from
        // Texture2D does not count as alpha-only.
        alphaOnly = texture->GetTypeRecord() == TypeOf<Texture2D>() &&
                    static_cast<Texture2D*>(texture)->GetTextureFormat() == 1;
    }
    std::memcpy(m_TextureInfo, info, sizeof m_TextureInfo);
    if (id == m_TextureID && alphaOnly == m_AlphaOnlyTexture)
        return;
    m_TextureID = id;
    m_AlphaOnlyTexture = alphaOnly;
    Raise(0x808);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const TextureID id = texture != nullptr ? texture->GetTextureID() : 0;
    if (id == m_AlphaTextureID)
        return;
    m_AlphaTextureID = id;
    Raise(0x808);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    ReleaseMesh();
    m_Submeshes.clear();
    // Minimum above maximum marks an empty box, the same state a new renderer starts with.
    const float empty[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};
    std::memcpy(m_LocalBounds, empty, sizeof m_LocalBounds);
    if (mesh != nullptr)
    {
        // Takes a reference that ReleaseMesh gives back.
        m_MeshData = mesh->AcquireSharedMeshData();
        const Vector3f lo = mesh->GetBounds().GetMin(), hi = mesh->GetBounds().GetMax();
        const float bounds[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
        std::memcpy(m_LocalBounds, bounds, sizeof m_LocalBounds);
        const int count = mesh->GetSubMeshCount();
        if (count > kMaxSubmeshes)
            LogWarningObjectF(mesh->GetInstanceID(), "Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                              mesh->GetName(), kMaxSubmeshes);
        // Submeshes past the limit are stored too; each reader applies kMaxSubmeshes itself. With
        // 10 submeshes the list holds 10, but UpdateContributions adds up 8.
        for (int i = 0; i < count; ++i)
            m_Submeshes.push_back(mesh->GetSubMesh(i));
    }
    // Mesh, local bounds and canvas bounds, with a rebuild request. Raised without a comparison,
    // so sending the same mesh again copies it again.
    Raise(0x825);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    const float white[4] = {1, 1, 1, 1};
    std::memcpy(m_Color, white, sizeof m_Color);
    m_Materials.clear();
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    // Includes kDirtyEvenInactive, so the cleared state reaches the records even while the game
    // object is inactive.
    Raise(0xC6D);
}

void CanvasRenderer::SetCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    Raise(0xA00);
}

int CanvasRenderer::GetDrawCount() const
{
    // A submesh without a material entry is not drawn: 10 submeshes and 3 materials give 3. An
    // entry with id 0 still counts.
    return int(std::min({m_Submeshes.size(), m_Materials.size(), size_t(kMaxSubmeshes)}));
}

void CanvasRenderer::UpdateContributions(uint32_t& vertexTotal, uint32_t& indexTotal)
{
    // Works out the new share, then corrects the running totals by the difference from the last
    // share. A total of 500 with an old share of 100 and a new one of 40 becomes 440; the unsigned
    // subtraction wraps, and the addition wraps it back. A culled renderer contributes 0.
    uint32_t vertices = 0, indices = 0;
    if (!m_Cull)
    {
        const size_t n = std::min(m_Submeshes.size(), size_t(kMaxSubmeshes));
        for (size_t i = 0; i < n; ++i)
        {
            vertices += m_Submeshes[i].vertexCount;
            indices += m_Submeshes[i].indexCount;
        }
    }
    if (m_HasPopInstruction)
    {
        vertices <<= 1;
        indices <<= 1;
    }
    vertexTotal += vertices - uint32_t(m_VertexContribution);
    indexTotal += indices - uint32_t(m_IndexContribution);
    m_VertexContribution = int32_t(vertices);
    m_IndexContribution = int32_t(indices);
}

// Walks up from the renderer's own transform to the first game object with a Canvas, then flags
// every list the change affects. It only asks for a recollection; it creates no record itself.
Canvas* CanvasRenderer::FindCanvas()
{
    Canvas* found = nullptr;
    GameObject* go = GetGameObjectPtr();
    for (Transform* t = go != nullptr ? go->GetTransform() : nullptr; t != nullptr && found == nullptr; t = t->GetParent())
        if (GameObject* tgo = t->GetGameObjectPtr())
            found = static_cast<Canvas*>(tgo->QueryComponentExactType(TypeOf<Canvas>()));
    // Must come before the assignment below, or the renderer would stay in the old canvas's dirty
    // set.
    if (found != GetCanvas())
        LeaveDirtySet();
    m_Canvas = PPtr<Canvas>(found);
    if (found == nullptr)
    {
        // The slot still sits in the former canvas's list, which has to drop it.
        if (m_MainSlot.list != nullptr)
            m_MainSlot.list->flags |= kCanvasRecollect;
        return nullptr;
    }
    found->RaiseFlags(kCanvasRecollect);
    if (m_MainSlot.list != nullptr && m_MainSlot.list != &found->m_Records)
        m_MainSlot.list->flags |= kCanvasRecollect;
    // Up to the first enclosing canvas that already holds records: that one
    // collects everything below it again.
    for (Canvas* c = found; c != nullptr; c = c->GetParentCanvas())
    {
        c->RaiseFlags(kCanvasRecollect);
        if (!c->m_Records.records.empty())
            break;
    }
    return found;
}

// Chooses the cheapest sufficient reaction to a transform change: refresh the record in place,
// have the canvas recollect, or raise a full move with a rebuild request.
void CanvasRenderer::OnTransformChanged(int changeWord)
{
    if (m_CanvasMoved)
    {
        // Used up by the first change after SetCanvasMoved, whichever path follows.
        m_CanvasMoved = false;
        Canvas* canvas = GetCanvas();
        const bool pixelPerfect =
            canvas != nullptr && canvas->GetRenderMode() != kWorldSpace && canvas->GetPixelPerfect();
        if ((changeWord & 0x10) && !pixelPerfect)
        {
            // Transform, canvas bounds and clipping without kDirtyRequestsRebuild:
            // SynchroniseRecord updates the values and leaves the batches alone.
            Raise(0x013);
            return;
        }
    }
    bool full = true;
    // The bits are needed here only if there is neither a canvas nor a slot. Otherwise a
    // recollection was requested, and registering raises 0xBFF, which contains 0x813.
    if (changeWord & 0x40)
        full = FindCanvas() == nullptr && m_MainSlot.list == nullptr;
    if ((changeWord & 0x100) && m_MainSlot.list != nullptr)
    {
        m_MainSlot.list->flags |= kCanvasRecollect;
        full = false;
    }
    // Fetched again because FindCanvas may have replaced it.
    Canvas* canvas = GetCanvas();
    if ((changeWord & 0x00B) && canvas != nullptr && canvas->GetRenderMode() != kWorldSpace &&
        canvas->GetPixelPerfect())
    {
        MessageData none;
        // The result of PixelAdjustRect depends on the element's matrix as well as its rect, so
        // listeners are told as if the size had changed.
        GetGameObject().SendMessageAny(kOnRectTransformDimensionsChange, none);
    }
    if (full)
        Raise(0x813);
}

void CanvasRenderer::OnCanvasHierarchyChanged()
{
    Canvas* canvas = GetCanvas();
    if (canvas == nullptr)
        return;
    // Starts at the parent; the renderer's own canvas is not flagged here.
    for (Canvas* c = canvas->GetParentCanvas(); c != nullptr; c = c->GetParentCanvas())
    {
        c->RaiseFlags(kCanvasRecollect);
        if (!c->m_Records.records.empty())
            break;
    }
    LeaveDirtySet();
    // Until a canvas is found or registers the renderer again, Raise only collects bits.
    m_Canvas = PPtr<Canvas>();
}

void CanvasRenderer::AfterLoad(int mode)
{
    Zazav::Component::AfterLoad(mode);
    // A renderer that already has a main slot is in a list and needs no search.
    if ((mode & 1) == 0 && IsActiveInHierarchy() && m_MainSlot.list == nullptr)
        FindCanvas();
}

void CanvasRenderer::WillDestroyWithGameObject()
{
    LeaveDirtySet();
    m_Canvas = PPtr<Canvas>();
}

void CanvasRenderer::CleanupOnDestroy()
{
    Canvas* canvas = GetCanvas();
    if (canvas != nullptr && (m_MainSlot.list != nullptr || m_PopSlot.list != nullptr))
        CompleteCanvasBatchJobs(canvas->GetBatchData()); // the workers read the records
    // Only after the jobs have finished, since this takes the records away from under them.
    ReleaseSlots();
    Clear();
    // Needed after Clear, whose Raise calls can put the renderer back into the dirty set.
    LeaveDirtySet();
    Zazav::Component::CleanupOnDestroy();
}

void CanvasRenderer::CheckConsistency()
{
    Zazav::Component::CheckConsistency();
    if (m_MainSlot.list != nullptr)
        m_MainSlot.list->flags |= kCanvasRecollect;
}

// ---- records ----

void CanvasRenderer::RegisterWithCanvas(Canvas* canvas, bool pop)
{
    if (canvas == nullptr)
        return;
    if (canvas != GetCanvas())
    {
        LeaveDirtySet();
        m_Canvas = PPtr<Canvas>(canvas);
    }
    canvas->m_Records.AddSlot(pop ? m_PopSlot : m_MainSlot);
    // The list's totals do not include this renderer yet, so the next UpdateContributions must add
    // its whole share, not a difference.
    m_VertexContribution = m_IndexContribution = 0;
    Raise(0xBFF);
}

void CanvasRenderer::SynchroniseRecords()
{
    // The main slot's list receives the contributions of both records. Without that slot the dirty
    // bits stay set for a later call.
    CanvasRenderRecordList* list = m_MainSlot.list;
    if (list == nullptr || m_Dirty == 0)
        return;
    // An inactive renderer also keeps its bits, unless kDirtyEvenInactive forces the copy.
    GameObject* go = GetGameObjectPtr();
    if ((go == nullptr || !go->IsActive()) && (m_Dirty & kDirtyEvenInactive) == 0)
        return;
    // Contributions count both records (a pop instruction doubles them).
    if (m_Dirty & (kDirtyCull | kDirtyMesh))
        UpdateContributions(list->vertexTotal, list->indexTotal);
    if (CanvasRenderRecord* main = list->RecordOf(m_MainSlot))
        SynchroniseRecord(*main, *list, false);
    if (m_PopSlot.list != nullptr)
        if (CanvasRenderRecord* pop = m_PopSlot.list->RecordOf(m_PopSlot))
            SynchroniseRecord(*pop, *m_PopSlot.list, true);
    // Only after both records, because SynchroniseRecord reads m_Dirty for each of them.
    m_Dirty = 0;
}

void CanvasRenderer::SynchroniseRecord(CanvasRenderRecord& r, CanvasRenderRecordList& list, bool pop)
{
    const uint16_t d = m_Dirty;
    // Decides for transform, canvas bounds and clipping whether the batches are rebuilt; the other
    // bits handled below always ask for it.
    const bool rebuildOnMove = (d & kDirtyRequestsRebuild) != 0;
    uint16_t listFlags = 0;
    const dynamic_array<int32_t>& materials = pop ? m_PopMaterials : m_Materials;
    // Counted per record: 4 submeshes with 3 materials and 1 pop material give 3 for the main
    // record and 1 for the pop record.
    const int drawCount = int(std::min({m_Submeshes.size(), materials.size(), size_t(kMaxSubmeshes)}));
    if (d & kDirtyRecordIndex)
        listFlags |= kCanvasRebuildBatches;
    if (d & kDirtyTransform)
    {
        Matrix4x4f toWorld;
        GetGameObject().GetTransform()->GetLocalToWorldMatrix(toWorld);
        MultiplyMatrices3x4(list.canvasMatrix, toWorld, r.matrix);
        if (rebuildOnMove)
            listFlags |= kCanvasRebuildBatches;
    }
    if (d & kDirtyCull)
    {
        r.cull = m_Cull;
        listFlags |= kCanvasRebuildBatches;
    }
    if (d & kDirtyMesh)
    {
        // The record gets its own reference, so its geometry survives a later SetMesh until the
        // next synchronisation.
        if (m_MeshData != nullptr)
            m_MeshData->AddRef();
        r.ReleaseMeshData();
        r.meshData = m_MeshData;
        const size_t n = std::min(m_Submeshes.size(), size_t(kMaxSubmeshes));
        // Entries past the count are reset, or a smaller mesh would leave old submeshes behind.
        for (size_t i = 0; i < size_t(kMaxSubmeshes); ++i)
            r.submeshes[i] = i < n ? m_Submeshes[i] : SubMesh();
        r.drawCount = drawCount;
        listFlags |= kCanvasRebuildBatches;
    }
    if (d & kDirtyLocalBounds)
    {
        std::memcpy(r.localBounds, m_LocalBounds, sizeof r.localBounds);
        listFlags |= kCanvasRebuildBatches;
    }
    if (d & kDirtyCanvasBounds)
    {
        // Comes after the matrix and local bounds steps so that the record already holds their new
        // values.
        r.UpdateCanvasBounds();
        if (rebuildOnMove)
            listFlags |= kCanvasRebuildBatches;
    }
    if (d & kDirtyClipping)
    {
        r.clipping = m_Clipping;
        std::memcpy(r.clipRect, m_ClipRect, sizeof r.clipRect);
        if (rebuildOnMove)
            listFlags |= kCanvasRebuildBatches;
    }
    if (d & kDirtyColor)
    {
        std::memcpy(r.color, m_Color, sizeof r.color);
        listFlags |= kCanvasRebuildBatches;
    }
    if (d & kDirtyInheritedAlpha)
    {
        Canvas* canvas = GetCanvas();
        GameObject* cgo = canvas != nullptr ? canvas->GetGameObjectPtr() : nullptr;
        r.inheritedAlpha = GetCanvasGroupAlpha(GetGameObject().GetTransform(),
                                               cgo != nullptr ? cgo->GetTransform() : nullptr, 1);
        listFlags |= kCanvasRebuildBatches;
    }
    if (d & kDirtyMaterials)
    {
        for (size_t i = 0; i < size_t(kMaxSubmeshes); ++i)
            r.materialIDs[i] = i < materials.size() ? materials[i] : 0;
        // Set here as well as in the mesh step, because either list can change the minimum.
        r.drawCount = drawCount;
        r.textureID = m_TextureID;
        r.alphaTextureID = m_AlphaTextureID;
        std::memcpy(r.textureInfo, m_TextureInfo, sizeof r.textureInfo);
        r.alphaOnlyTexture = m_AlphaOnlyTexture;
        listFlags |= kCanvasRebuildBatches;
    }
    // Added with OR to keep flags others have set, such as kCanvasRecollect.
    list.flags |= listFlags;
}

namespace
{
void OnRendererTransformChanged(Object* receiver, int, MessageData& data)
{
    // The message carries the change word in its data field. The cast holds because the callback
    // is registered for CanvasRenderer.
    static_cast<CanvasRenderer*>(receiver)->OnTransformChanged(int(data.data));
}
void OnRendererGroupChanged(Object* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasGroupChanged();
}
void OnRendererHierarchyChanged(Object* receiver, int, MessageData&)
{
    static_cast<CanvasRenderer*>(receiver)->OnCanvasHierarchyChanged();
}

void InitializeCanvasRendererClass()
{
    MessageHandler& handler = GetMessageHandler();
    // Read before registering. If the handler already has classes, the callbacks added here need a
    // further ResolveCallbacks to take effect.
    const bool resolved = handler.GetClassCount() != 0;
    const TypeRecord* self = TypeOf<CanvasRenderer>();
    RegisterMessageCallback<&OnRendererTransformChanged>(handler, self, kOnTransformChanged, TypeOf<int>());
    handler.RegisterMessageCallback(self, kOnCanvasGroupChanged, &OnRendererGroupChanged, nullptr);
    handler.RegisterMessageCallback(self, kOnCanvasHierarchyChanged, &OnRendererHierarchyChanged, nullptr);
    if (resolved)
        handler.ResolveCallbacks();
}
} // namespace

void CanvasRenderer::RegisterClass()
{
    // The initialiser is passed as a pointer, so the message callbacks are registered when it is
    // called, not here.
    RegisterObjectClass<CanvasRenderer, Zazav::Component>("CanvasRenderer", "UI", 222, false, false,
                                                          &InitializeCanvasRendererClass);
}
} // namespace UI
