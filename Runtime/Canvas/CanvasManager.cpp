/*
 * Keeps the list of top-level canvases and, per canvas, the set of renderers waiting to be
 * synchronised, and connects both to the engine's frame. RegisterCanvasModuleClasses installs
 * small hook functions that forward to the single manager from GetCanvasManager, and
 * CleanupCanvasModule takes them out again. Canvases and renderers are held as plain pointers, so
 * they must be removed before they are destroyed. Adding a canvas places it only roughly; the full
 * order holds after SortTopLevelCanvases.
 */
#include "Runtime/Canvas/CanvasManager.h"

#include <algorithm>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGroup.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceCallbacks.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Objects/GlobalCallbacks.h"
#include "Runtime/Player/PlayerLoop.h"

namespace UI
{
// Render mode decides first. Within camera mode the greater plane distance goes first, so 100
// precedes 50; within overlay mode the lower sorting order goes first. What is still equal, and
// any other mode, falls to the instance ID, so two different canvases do not tie.
bool CompareTopLevelCanvases(const Canvas* x, const Canvas* y)
{
    const int32_t mx = x->GetRenderMode(), my = y->GetRenderMode();
    if (mx != my)
        return mx < my;
    if (mx == kScreenSpaceCamera && x->m_PlaneDistance != y->m_PlaneDistance)
        return x->m_PlaneDistance > y->m_PlaneDistance;
    if (mx == kScreenSpaceOverlay && x->GetSortingOrder() != y->GetSortingOrder())
        return x->GetSortingOrder() < y->GetSortingOrder();
    return x->GetInstanceID() < y->GetInstanceID();
}

void CanvasManager::AddCanvas(Canvas& canvas)
{
    // A second add changes nothing, not even the position; a new sorting order takes effect
    // through SortTopLevelCanvases.
    if (Contains(canvas))
        return;
    if (canvas.GetRenderMode() != kScreenSpaceOverlay)
    {
        m_TopLevel.push_back(&canvas);
        return;
    }
    const int32_t a = canvas.GetSortingOrder();
    // The strict comparison puts a canvas behind those of equal order: adding 3 to 1, 3, 5 inserts
    // it just before the 5. Members of other modes are compared by their sorting order too, so an
    // overlay canvas can land among them until the next sort.
    auto at = std::find_if(m_TopLevel.begin(), m_TopLevel.end(),
                           [a](const Canvas* member) { return member->GetSortingOrder() > a; });
    m_TopLevel.insert(at, &canvas);
}

void CanvasManager::RemoveCanvas(Canvas& canvas)
{
    auto it = std::find(m_TopLevel.begin(), m_TopLevel.end(), &canvas);
    if (it != m_TopLevel.end())
        m_TopLevel.erase(it);
    // Done even when the canvas was not in the list, since a canvas that is not top-level can have
    // a set as well.
    RemoveDirtyRenderers(canvas);
}

void CanvasManager::SortTopLevelCanvases()
{
    std::stable_sort(m_TopLevel.begin(), m_TopLevel.end(), &CompareTopLevelCanvases);
}

// The canvas's index in the list; one that is not listed gets the list's size, which is not a
// valid index.
size_t CanvasManager::GetRenderOrder(const Canvas& canvas) const
{
    auto it = std::find(m_TopLevel.begin(), m_TopLevel.end(), &canvas);
    return size_t(it - m_TopLevel.begin());
}

bool CanvasManager::Contains(const Canvas& canvas) const
{
    return std::find(m_TopLevel.begin(), m_TopLevel.end(), &canvas) != m_TopLevel.end();
}

void CanvasManager::MarkAllForRecollection()
{
    // Every listed canvas and its children collect again at their next
    // update. A new epoch says so at once: a hierarchy message reaching every
    // canvas of a deep nesting would otherwise walk all of them each time.
    ++m_RecollectEpoch;
}

void CanvasManager::AddDirtyRenderer(Canvas& canvas, CanvasRenderer& renderer)
{
    // The first change of a canvas creates its set here. The search below keeps a renderer that
    // changes several times in the set once, at its first position.
    std::vector<CanvasRenderer*>& list = m_DirtyRenderers[&canvas];
    if (std::find(list.begin(), list.end(), &renderer) == list.end())
        list.push_back(&renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas& canvas, CanvasRenderer& renderer)
{
    auto it = m_DirtyRenderers.find(&canvas);
    if (it == m_DirtyRenderers.end())
        return;
    std::vector<CanvasRenderer*>& list = it->second;
    // The entry stays in the map even when its set becomes empty, so GetDirtyRenderers can return
    // an empty set as well as null.
    list.erase(std::remove(list.begin(), list.end(), &renderer), list.end());
}

void CanvasManager::RemoveDirtyRenderers(Canvas& canvas)
{
    m_DirtyRenderers.erase(&canvas);
}

// The pointer goes straight into the map: adding sets for other canvases leaves it valid, while
// RemoveDirtyRenderers or RemoveCanvas for this canvas ends its life.
const std::vector<CanvasRenderer*>* CanvasManager::GetDirtyRenderers(const Canvas& canvas) const
{
    auto it = m_DirtyRenderers.find(&canvas);
    return it != m_DirtyRenderers.end() ? &it->second : nullptr;
}

void CanvasManager::SynchroniseDirtyRenderers(Canvas& canvas)
{
    auto it = m_DirtyRenderers.find(&canvas);
    if (it == m_DirtyRenderers.end())
        return;
    // Synchronising never enters a renderer again; the set is taken whole.
    std::vector<CanvasRenderer*> renderers;
    renderers.swap(it->second);
    for (CanvasRenderer* renderer : renderers)
        renderer->SynchroniseRecords();
    // Looked up again because an erase during the loop would have left the old iterator dangling.
    // A set that gained renderers meanwhile is kept as it is, for the next call.
    it = m_DirtyRenderers.find(&canvas);
    if (it != m_DirtyRenderers.end() && it->second.empty())
    {
        // Keep the set's storage for the next frame.
        renderers.clear();
        it->second.swap(renderers);
    }
}

void CanvasManager::UpdateCanvases()
{
    // A canvas's update never adds or removes top-level canvases; indexed,
    // so a frame copies nothing.
    for (size_t i = 0; i < m_TopLevel.size(); ++i)
        m_TopLevel[i]->UpdateBatches();
}

CanvasManager& GetCanvasManager()
{
    // Created at the first call and never deleted, so it can still be reached while static objects
    // are being destroyed.
    static CanvasManager* manager = new CanvasManager();
    return *manager;
}

namespace
{
// Player-loop slots of the early (first group, before input) and the late
// (after the scripts' LateUpdate) rect-transform updates.
constexpr int kEarlyRectTransformSlot = 22;
constexpr int kLateRectTransformSlot = 64;

void UpdateRectTransformsHook()
{
    GetCanvasManager().UpdateRectTransforms();
}
void PlaceCameraCanvasesHook()
{
    GetCanvasManager().PlaceCameraCanvases();
}
void WillRenderCanvasesHook()
{
    GetCanvasManager().WillRenderCanvases();
}
void OffscreenCamerasHook()
{
    GetCanvasManager().EmitCanvasesForCameraLists(true);
}
void OnscreenCamerasHook()
{
    GetCanvasManager().EmitCanvasesForCameraLists(false);
}
void OverlayHook(int display)
{
    GetCanvasManager().DrawOverlayCanvases(display);
}
void ScriptRenderedCamera(Camera& camera)
{
    GetCanvasManager().EmitCanvasesForCamera(camera);
}
} // namespace

void ReleaseAllCanvasBatches()
{
    dynamic_array<Object*> canvases(kMemTempAlloc);
    // Searches the Canvas objects themselves instead of m_TopLevel, so nested canvases and those
    // not in the manager's list release their buffers too.
    Object::FindAllDerivedObjects(TypeOf<Canvas>(), canvases, false);
    for (Object* object : canvases)
        static_cast<Canvas*>(object)->ReleaseBatches();
}

void RegisterCanvasModuleClasses()
{
    GetCanvasManager();
    ResolveCanvasPropertyNames();
    PlayerLoopHooks[kEarlyRectTransformSlot] = &UpdateRectTransformsHook;
    PlayerLoopHooks[kLateRectTransformSlot] = &UpdateRectTransformsHook;
    CanvasUpdateForCameraHook = &PlaceCameraCanvasesHook;
    CanvasWillRenderHook = &WillRenderCanvasesHook;
    CanvasOffscreenCamerasHook = &OffscreenCamerasHook;
    CanvasOnscreenCamerasHook = &OnscreenCamerasHook;
    CanvasOverlayHook = &OverlayHook;
    CallbackArrayT<Camera&>& callbacks = GetCameraScriptRenderCallbacks();
    // The hook pointers above can simply be assigned again, but a callback array is asked first,
    // so that a repeated call does not register the same function twice. The two arrays below
    // follow the same rule.
    if (!callbacks.IsRegistered(&ScriptRenderedCamera))
        callbacks.Register(&ScriptRenderedCamera);
    CallbackArray& device = GetGfxDeviceCallbacks().beforeResourcesReleased;
    if (!device.IsRegistered(&ReleaseAllCanvasBatches))
        device.Register(&ReleaseAllCanvasBatches);
    CallbackArray& cleanup = GetGlobalCallbacks().engineCleanupBegin;
    if (!cleanup.IsRegistered(&CleanupCanvasModule))
        cleanup.Register(&CleanupCanvasModule);
    Canvas::RegisterClass();
    CanvasGroup::RegisterClass();
    CanvasRenderer::RegisterClass();
}

// Each hook is cleared only while it still holds this module's function, so one that something
// else installed later survives. The manager and the registered classes stay.
void CleanupCanvasModule()
{
    if (PlayerLoopHooks[kEarlyRectTransformSlot] == &UpdateRectTransformsHook)
        PlayerLoopHooks[kEarlyRectTransformSlot] = nullptr;
    if (PlayerLoopHooks[kLateRectTransformSlot] == &UpdateRectTransformsHook)
        PlayerLoopHooks[kLateRectTransformSlot] = nullptr;
    if (CanvasUpdateForCameraHook == &PlaceCameraCanvasesHook)
        CanvasUpdateForCameraHook = nullptr;
    if (CanvasWillRenderHook == &WillRenderCanvasesHook)
        CanvasWillRenderHook = nullptr;
    if (CanvasOffscreenCamerasHook == &OffscreenCamerasHook)
        CanvasOffscreenCamerasHook = nullptr;
    if (CanvasOnscreenCamerasHook == &OnscreenCamerasHook)
        CanvasOnscreenCamerasHook = nullptr;
    if (CanvasOverlayHook == &OverlayHook)
        CanvasOverlayHook = nullptr;
    GetCameraScriptRenderCallbacks().Unregister(&ScriptRenderedCamera);
    GetGfxDeviceCallbacks().beforeResourcesReleased.Unregister(&ReleaseAllCanvasBatches);
    // This function is itself an engineCleanupBegin callback, so when it is called from there it
    // removes itself while that array is being invoked.
    GetGlobalCallbacks().engineCleanupBegin.Unregister(&CleanupCanvasModule);
}
} // namespace UI
