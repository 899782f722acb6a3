#pragma once

// UI::Canvas (persistent type id 223, version 2): the root of canvas-based
// user interface. Nested canvases take render mode, camera, scale factor,
// reference pixels per unit and target display from their root, and sorting
// and pixel perfect from their parent unless they override them. A canvas is
// nowhere (not added), in the manager's top-level list, or in its parent's
// child list.

#include <cmath>
#include <cstdint>
#include <vector>

#include "Runtime/Behaviours/Behaviour.h"
#include "Runtime/Canvas/CanvasBatching.h"
#include "Runtime/Canvas/CanvasRenderRecords.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

class Camera;
class Material;
class Transform;

namespace UI
{
class CanvasRenderer;

enum CanvasRenderMode : int32_t
{
    kScreenSpaceOverlay = 0,
    kScreenSpaceCamera = 1,
    kWorldSpace = 2,
};

class Canvas : public Behaviour
{
    DECLARE_OBJECT_CLASS(Canvas)
    ZZ_DECLARE_OBJECT_TRANSFERS()
public:
    explicit Canvas(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Canvas() override;
    static void RegisterClass();
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    void CleanupOnDestroy() override;
    void AfterLoad(int mode) override;
    void CheckConsistency() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    virtual void ReleaseBatches();

    // Derived settings (walks over parent pointers, never cached).
    Canvas& GetRootCanvas();
    const Canvas& GetRootCanvas() const;
    const Canvas& GetSortingCanvas() const;
    const Canvas& GetPixelPerfectCanvas() const;
    int32_t GetRenderMode() const;
    Camera* GetWorldCamera() const;
    float GetScaleFactor() const { return GetRootCanvas().m_ScaleFactor; }
    float GetReferencePixelsPerUnit() const { return GetRootCanvas().m_ReferencePixelsPerUnit; }
    int32_t GetTargetDisplay() const { return GetRootCanvas().m_TargetDisplay; }
    int32_t GetSortingLayerID() const { return GetSortingCanvas().m_SortingLayerID; }
    int32_t GetSortingOrder() const { return GetSortingCanvas().m_SortingOrder; }
    bool GetPixelPerfect() const { return GetPixelPerfectCanvas().m_PixelPerfect; }
    bool IsRootCanvas() const { return m_ParentCanvas == nullptr; }
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    const std::vector<Canvas*>& GetChildCanvases() const { return m_ChildCanvases; }
    int16_t GetSortingLayerValue() const { return m_SortingLayerValue; }
    bool GetBoundsDirty() const { return m_BoundsDirty; }

    // Script setters.
    void SetScaleFactor(float x);
    void SetReferencePixelsPerUnit(float x);
    void SetOverrideSorting(bool v);
    void SetSortingOrder(int32_t v);
    void SetSortingLayerID(int32_t id);

    void UpdateParentCanvas();
    void ApplyPlaneDistance();
    void ApplyOverrideSorting();
    void AddChildCanvas(Canvas& child);
    void RemoveChildCanvas(Canvas& child);
    void OnTransformChanged(int changeWord);
    void OnCanvasHierarchyChanged();
    void RaiseFlags(uint16_t flags) { m_Records.flags |= flags; }
    void RecomputeCanvasMatrix();
    void RecomputeSortingLayerValue();

    // Fits a screen-space root canvas's RectTransform to the screen or its
    // camera; with `place`, a camera canvas also stands in front of it.
    void UpdateCanvasRectTransform(bool place);
    // Moves a camera canvas to its plane distance in front of the camera;
    // answers the transform change bits.
    int PlaceInFrontOfCamera();
    // The canvas's batching chain over its records, with the inputs the
    // canvas derives (group alpha, bucket sizes, cull switch).
    void ScheduleBatchJobs();
    // The per-frame update of this canvas and its child canvases: collect
    // the records again when flag 4 is set, synchronise the dirty
    // renderers, and start the batching chain when flag 2 is set.
    void UpdateBatches();
    void CollectRecords();
    // Flag 4, or a recollection of every canvas asked since the last one.
    bool NeedsRecollection() const;
    int32_t GetMinimumBucketSize() const;
    // The product of the canvas groups that multiplies the whole canvas.
    float GetGroupAlpha();
    CanvasBatchData& GetBatchData() { return m_BatchData; }
    const CanvasBatchData& GetBatchData() const { return m_BatchData; }

    // ---- drawing ----
    // Waits for the canvas's batch jobs and ends its geometry job: the
    // groups, batches and buffers are the main thread's afterwards.
    void CompleteBatchJobs();
    // Draws the canvas's groups, and its nested canvases in their places,
    // with the overlay matrices.
    void DrawOverlay();
    void DrawGroup(const CanvasDrawGroup& group);
    void SetOverlayMatrices();
    // Hands every drawing group (nested canvases in their places) to the
    // camera as a one-frame batch renderer; `counter` numbers them.
    void EmitGroupsForCamera(Camera& camera, int& counter, bool fromLoop);
    void EmitGroupRenderer(const CanvasDrawGroup& group, const Matrix4x4f& rootToWorld, int layer, Camera& camera,
                           int counter);
    // The draw bounds of this canvas and its nested canvases, in the root's
    // space; recomputed when batching or a parent change made them dirty.
    const float* GetHierarchyBounds();
    // (sorting layer value << 16, bit 31 inverted) | (sorting order + 0x8000)
    // of the sorting canvas: unsigned comparison puts negatives first.
    uint32_t GetSortingKey() const;
    static void GetScreenSize(int display, float& width, float& height);
    Matrix4x4f m_OverlayProjection;
    ObjectUserList& GetUserList() { return m_Users; }

    CanvasRenderRecordList m_Records;

    int32_t m_RenderMode = kWorldSpace;
    PPtr<Camera> m_Camera;
    float m_PlaneDistance = 100;
    bool m_PixelPerfect = false;
    bool m_ReceivesEvents = true;
    bool m_OverrideSorting = false;
    bool m_OverridePixelPerfect = false;
    float m_SortingBucketNormalizedSize = 0;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int8_t m_TargetDisplay = 0;

    float m_ScaleFactor = 1;
    float m_ReferencePixelsPerUnit = 100;
    float m_HierarchyOrder = -1;
    float m_HierarchyBounds[6] = {INFINITY, INFINITY, INFINITY, -INFINITY, -INFINITY, -INFINITY};

private:
    void SendToHierarchy(const struct MessageRecord& message);
    void MarkMovedRenderers(Transform* t);
    void SetBoundsDirtyUpward();
    void LeaveCurrentPlace();
    void ReleaseRecords();
    void EnsureRectTransform();
    void UpdateOwnBatches();
    void CollectHierarchy(Transform& root, int32_t& placeholders);
    // Registers the node's renderer or stands its nested canvas in; false
    // when the node's children belong to a nested canvas.
    bool VisitForCollection(Transform& node, int32_t& placeholders, CanvasRenderer*& registered);
    void AppendPlaceholder(Canvas& nested);
    void AssignDepths();

    Canvas* m_ParentCanvas = nullptr;
    bool m_BoundsDirty = true;
    float m_AppliedPlaneDistance = 100;
    bool m_AppliedPixelPerfect = false;
    bool m_AppliedOverrideSorting = false;
    float m_AppliedBucketSize = 0;
    int16_t m_SortingLayerValue = 0;
    uint32_t m_CollectedEpoch = 0;
    std::vector<Canvas*> m_ChildCanvases;
    CanvasBatchData m_BatchData;
    // Batch renderers drawing our groups; told first when we clean up.
    ObjectUserList m_Users;
};

// The screen size a canvas of this target display is fitted to.
void GetCanvasScreenSize(int display, float& width, float& height);

template <class TransferFunction> void Canvas::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", 1);
}

// The default UI materials: made once, on "UI/Default" ("UI/DefaultETC1"),
// or on the error shader when that shader is missing.
Material* GetDefaultCanvasMaterial();
Material* GetETC1SupportedCanvasMaterial();
} // namespace UI
