#pragma once

// The canvas manager: the ordered list of top-level canvases (added root
// canvases and added nested canvases that override sorting) and the
// renderers whose state changed since the last frame, per canvas.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class Camera;

namespace UI
{
class Canvas;
class CanvasRenderer;

class CanvasManager
{
public:
    // Overlay canvases go before the first member of a greater sorting
    // order; the other modes are appended.
    void AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);
    void SortTopLevelCanvases();
    size_t GetRenderOrder(const Canvas& canvas) const;
    bool Contains(const Canvas& canvas) const;
    void MarkAllForRecollection();
    // Raised by MarkAllForRecollection; a canvas that collected under an
    // older one collects again.
    uint32_t GetRecollectEpoch() const { return m_RecollectEpoch; }

    void AddDirtyRenderer(Canvas& canvas, CanvasRenderer& renderer);
    void RemoveDirtyRenderer(Canvas& canvas, CanvasRenderer& renderer);
    void RemoveDirtyRenderers(Canvas& canvas);
    const std::vector<CanvasRenderer*>* GetDirtyRenderers(const Canvas& canvas) const;
    // Each renderer of the canvas's set copies its state into its records,
    // in set order; then the set is empty.
    void SynchroniseDirtyRenderers(Canvas& canvas);
    // Canvas::UpdateBatches for every top-level canvas, in list order.
    void UpdateCanvases();

    // ---- the frame, in its order ----
    // Fits every screen-space root to its screen or camera (no placement).
    void UpdateRectTransforms();
    // Camera canvases stand in front of their cameras.
    void PlaceCameraCanvases();
    // The scripts' "SendWillRenderCanvases", then every canvas's update.
    void WillRenderCanvases();
    // Camera and world canvases to the cameras of one of the render
    // manager's lists (inactive cameras get nothing).
    void EmitCanvasesForCameraLists(bool offscreen);
    // The same for one camera a script renders.
    void EmitCanvasesForCamera(Camera& camera);
    // The overlay canvases of one display, over its cameras.
    void DrawOverlayCanvases(int display);

    const std::vector<Canvas*>& GetTopLevelCanvases() const { return m_TopLevel; }

private:
    std::vector<Canvas*> m_TopLevel;
    std::map<const Canvas*, std::vector<CanvasRenderer*>> m_DirtyRenderers;
    uint32_t m_RecollectEpoch = 0;
};

// Whether x goes before y in the top-level list; a total order.
bool CompareTopLevelCanvases(const Canvas* x, const Canvas* y);

CanvasManager& GetCanvasManager();

void RegisterCanvasModuleClasses();
// Undoes the hooks and the camera callback the registration installed.
void CleanupCanvasModule();
// Every canvas in memory lets go of its batches and shared device buffers
// (the device's release notification); each rebuilds them at its next update.
void ReleaseAllCanvasBatches();

// How the manager reaches the scripts' static "SendWillRenderCanvases" (the
// bindings install it; the invocation logs an exception and returns).
void SetWillRenderCanvasesScript(void (*send)());

// What the drawing did (tests and benchmarks).
struct CanvasDrawCounters
{
    int64_t overlayCanvases = 0;
    int64_t overlayDraws = 0;
    int64_t cameraRenderers = 0;
};
CanvasDrawCounters& GetCanvasDrawCounters();
} // namespace UI
