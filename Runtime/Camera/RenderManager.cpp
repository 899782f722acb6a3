/*
 * Keeps the enabled cameras in two depth-sorted lists of instance ids and drives their cull and
 * render passes. A pass walks a snapshot of one list, resolves each id to a camera, makes it
 * current, renders it, then drops its intermediate renderers and applies pending scene removals.
 * Cameras added or removed while the pass flag is set go into two queues, which
 * ApplyDelayedChanges drains once the flag is cleared. The same object also keeps sorted
 * projectors and the behaviours called on object rendering, and passes screen and surface events
 * on to the cameras.
 */
#include "Runtime/Camera/RenderManager.h"

#include <cmath>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraCulling.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Renderers/RendererScene.h"

namespace
{
RenderManager* g_RenderManager = nullptr;
// Lives outside the manager, so an installed invoker outlasts destroying and recreating it.
void (*g_OnRenderObject)(Behaviour*) = nullptr;

// Yields null both for an id that no longer resolves and for one that names an object of another
// type, so callers need just one check.
Camera* Resolve(int32_t id)
{
    Object* o = DereferenceInstanceID(id);
    return o != nullptr && o->Is<Camera>() ? static_cast<Camera*>(o) : nullptr;
}

void RemoveAll(std::list<int32_t>& list, int32_t id)
{
    list.remove(id);
}

void PrepareScene()
{
    if (RendererScene* scene = GetRendererScene())
        scene->PrepareForCamera();
}

void ApplySceneRemovals()
{
    if (RendererScene* scene = GetRendererScene())
        scene->ApplyPendingRemovals();
}
} // namespace

namespace
{
// The camera ids a pass walks, copied without touching the heap for the
// usual handful of cameras (a pass may run inside another one's callback).
class CameraIdSnapshot
{
public:
    // Up to 16 ids stay in the local array; 17 or more go to the vector. An empty m_Heap is what
    // tells begin() to use the local array, so the two are not mixed.
    explicit CameraIdSnapshot(const std::list<int32_t>& ids)
    {
        if (ids.size() > kLocal)
            m_Heap.assign(ids.begin(), ids.end());
        else
            for (int32_t id : ids)
                m_Local[m_Count++] = id;
        if (!m_Heap.empty())
            m_Count = m_Heap.size();
    }
    const int32_t* begin() const { return m_Heap.empty() ? m_Local : m_Heap.data(); }
    const int32_t* end() const { return begin() + m_Count; }

private:
    static const size_t kLocal = 16;
    int32_t m_Local[kLocal];
    size_t m_Count = 0;
    std::vector<int32_t> m_Heap;
};
} // namespace

RenderManager::RenderManager() = default;
RenderManager::~RenderManager() = default;

// Also serves to re-sort a listed camera: the id is taken out of both lists first, then filed
// again by its present target texture and depth.
void RenderManager::AddCamera(Camera* camera)
{
    const int32_t id = camera != nullptr ? camera->GetInstanceID() : 0;
    if (m_InsideRenderOrCull)
    {
        // Cancels a queued removal, so the later request wins. A repeated id in the add queue does
        // no harm, since applying it removes the earlier entry first.
        RemoveAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(id);
        return;
    }
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    RemoveAll(m_Cameras, id);
    RemoveAll(m_OffscreenCameras, id);
    if (camera == nullptr)
        return;
    std::list<int32_t>& list = camera->GetTargetTexture() != nullptr ? m_OffscreenCameras : m_Cameras;
    const float depth = camera->GetDepth();
    // A depth that is not a number goes last.
    if (!std::isnan(depth))
        for (auto it = list.begin(); it != list.end(); ++it)
        {
            Camera* other = Resolve(*it);
            // Strictly greater keeps equal depths in the order added: with depths 0, 1, 1, 3
            // listed, a new 1 stops at the 3 and lands after both existing ones.
            if (other != nullptr && other->GetDepth() > depth)
            {
                list.insert(it, id);
                return;
            }
        }
    list.push_back(id);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    const int32_t id = camera != nullptr ? camera->GetInstanceID() : 0;
    RemoveAll(m_CamerasToAdd, id);
    RemoveAll(m_CamerasToRemove, id);
    // During a pass the id stays listed and is just queued; the queued add dropped above would
    // otherwise bring the camera back after the pass.
    if (m_InsideRenderOrCull)
        m_CamerasToRemove.push_back(id);
    else
    {
        RemoveAll(m_Cameras, id);
        RemoveAll(m_OffscreenCameras, id);
    }
    if (m_CurrentCamera != 0 && m_CurrentCamera == id)
        m_CurrentCamera = m_Cameras.empty() ? 0 : m_Cameras.front();
}

// Expects m_InsideRenderOrCull to be false already; otherwise AddCamera and RemoveCamera would put
// the requests straight back in the queues.
void RenderManager::ApplyDelayedChanges()
{
    std::list<int32_t> removals;
    // The queue is emptied into a local list first because RemoveCamera edits m_CamerasToRemove,
    // which would disturb a loop over it.
    removals.swap(m_CamerasToRemove);
    for (int32_t id : removals)
    {
        Camera* camera = Resolve(id);
        if (camera != nullptr)
            RemoveCamera(camera);
        else
        {
            // The camera object is gone, so its id is erased directly instead of going through
            // RemoveCamera, which needs a pointer.
            RemoveAll(m_Cameras, id);
            RemoveAll(m_OffscreenCameras, id);
        }
    }
    std::list<int32_t> additions;
    additions.swap(m_CamerasToAdd);
    for (int32_t id : additions)
        if (Camera* camera = Resolve(id))
            AddCamera(camera);
}

Camera* RenderManager::GetCurrentCamera() const
{
    return Resolve(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

void RenderManager::RenderOneCamera(Camera& camera, bool)
{
    CameraCullResults results;
    if (camera.IsActiveAndEnabled())
        camera.Cull(results, 0);
    // Tested again because the camera may have been disabled during the cull; its results are then
    // dropped unrendered.
    if (camera.IsActiveAndEnabled())
    {
        camera.UpdateVelocity();
        camera.Render(results, kRenderFlagSetRenderTarget);
    }
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderOrCull = true;
    // A copy: callbacks may queue changes, which apply after the pass.
    const CameraIdSnapshot ids(m_OffscreenCameras);
    for (int32_t id : ids)
    {
        // Runs for each camera, so scene changes made while the previous one rendered are taken in
        // before the next cull.
        PrepareScene();
        Camera* camera = Resolve(id);
        if (camera != nullptr)
        {
            m_CurrentCamera = id;
            RenderOneCamera(*camera, true);
            camera->ClearIntermediateRenderers(0);
        }
        else
            m_CurrentCamera = 0;
        ApplySceneRemovals();
    }
    // Reflection probes update here once they exist.
    m_InsideRenderOrCull = false;
    ApplyDelayedChanges();
}

void RenderManager::RenderCameras(int displayIndex, void (*callback)())
{
    m_InsideRenderOrCull = true;
    const CameraIdSnapshot ids(m_Cameras);
    // Only display 0 exists on this platform.
    if (displayIndex == 0)
        for (int32_t id : ids)
        {
            Camera* camera = Resolve(id);
            // Skipped before m_CurrentCamera is touched, so the previous current camera stays in
            // place, unlike in the off-screen pass, which resets it to 0.
            if (camera == nullptr || camera->GetTargetDisplay() != displayIndex)
                continue;
            PrepareScene();
            m_CurrentCamera = id;
            // No VR device renders stereo here: every camera takes the mono path.
            RenderOneCamera(*camera, false);
            camera->ClearIntermediateRenderers(0);
            ApplySceneRemovals();
            if (callback != nullptr)
                callback();
        }
    m_InsideRenderOrCull = false;
    ApplyDelayedChanges();
}

void RenderManager::AddProjector(Projector* projector, int32_t sortKey)
{
    // Adding a projector again moves it to its new key rather than listing it twice.
    RemoveProjector(projector);
    auto it = m_Projectors.begin();
    // Passing equal keys keeps insertion order: with 2000, 2501, 3000 listed, a new 2501 goes just
    // before 3000.
    while (it != m_Projectors.end() && it->first <= sortKey)
        ++it;
    m_Projectors.insert(it, std::make_pair(sortKey, projector));
}

void RenderManager::RemoveProjector(Projector* projector)
{
    m_Projectors.remove_if([&](const std::pair<int32_t, Projector*>& e) { return e.second == projector; });
}

void RenderManager::AddOnRenderObject(Behaviour* behaviour)
{
    RemoveOnRenderObject(behaviour);
    m_OnRenderObjectBehaviours.push_back(behaviour);
}

void RenderManager::RemoveOnRenderObject(Behaviour* behaviour)
{
    m_OnRenderObjectBehaviours.remove(behaviour);
}

void RenderManager::SetOnRenderObjectInvoker(void (*invoke)(Behaviour*))
{
    g_OnRenderObject = invoke;
}

void RenderManager::InvokeOnRenderObject()
{
    if (m_OnRenderObjectBehaviours.empty())
        return;
    std::list<Behaviour*> pending;
    pending.swap(m_OnRenderObjectBehaviours);
    while (!pending.empty())
    {
        Behaviour* b = pending.front();
        // Moved back before its call, so a behaviour that unregisters itself in the callback is
        // found in the member list. One newly registered there is not in pending and waits for the
        // next invocation.
        m_OnRenderObjectBehaviours.splice(m_OnRenderObjectBehaviours.end(), pending, pending.begin());
        if (g_OnRenderObject != nullptr)
            g_OnRenderObject(b);
    }
}

bool RenderManager::AnyCameraNeedsMotionVectors() const
{
    for (const std::list<int32_t>* list : {&m_Cameras, &m_OffscreenCameras})
        for (int32_t id : *list)
            if (Camera* c = Resolve(id))
                if (c->IsActiveAndEnabled() && (c->GetDepthTextureMode() & 4) != 0)
                    return true;
    return false;
}

void RenderManager::StorePreviousViewProjections()
{
    for (const std::list<int32_t>* list : {&m_Cameras, &m_OffscreenCameras})
        for (int32_t id : *list)
            if (Camera* c = Resolve(id))
                c->StorePreviousViewProjection();
}

void RenderManager::UpdateAfterRendering()
{
    if (RendererScene* scene = GetRendererScene())
        scene->UpdateDirtyBounds();
    for (const std::list<int32_t>* list : {&m_OffscreenCameras, &m_Cameras})
        for (int32_t id : *list)
            if (Camera* c = Resolve(id))
                c->ClearIntermediateRenderers(0);
}

void RenderManager::UpdateSceneBeforeRendering()
{
    // Particles and proxy volumes join here once they exist.
    Renderer::ProcessPendingRenderers(true);
}

void RenderManager::OnScreenSizeChanged()
{
    for (int32_t id : m_Cameras)
        if (Camera* c = Resolve(id))
            c->OnScreenSizeChanged();
}

void RenderManager::OnRenderSurfaceReleased(RenderSurfaceBase* surface)
{
    for (const std::list<int32_t>* list : {&m_OffscreenCameras, &m_Cameras})
        for (int32_t id : std::list<int32_t>(*list))
            if (Camera* c = Resolve(id))
                c->OnTargetSurfaceReleased(surface);
}

void RenderManager::OnRenderTextureDestroyed(RenderTexture* texture)
{
    // Only this list is searched, since AddCamera files cameras with a target texture here.
    for (int32_t id : std::list<int32_t>(m_OffscreenCameras))
        if (Camera* c = Resolve(id))
            c->OnTargetTextureReleased(texture);
}

void RenderManager::ClearOneFrameRenderers()
{
    if (RendererScene* scene = GetRendererScene())
        scene->GetIntermediateRenderers().Clear();
    for (const std::list<int32_t>* list : {&m_OffscreenCameras, &m_Cameras})
        for (int32_t id : *list)
            if (Camera* c = Resolve(id))
                c->ClearIntermediateRenderers(0);
}

int RenderManager::GetAllCameras(Camera** out, int capacity) const
{
    int n = 0;
    for (const std::list<int32_t>* list : {&m_Cameras, &m_OffscreenCameras})
        for (int32_t id : *list)
            if (n < capacity)
                out[n++] = Resolve(id);
    for (int i = n; i < capacity; ++i)
        out[i] = nullptr;
    return n;
}

RenderManager* GetRenderManagerPtr()
{
    return g_RenderManager;
}

// Creates the manager on demand, even after DestroyRenderManager; use GetRenderManagerPtr to look
// without creating.
RenderManager& GetRenderManager()
{
    if (g_RenderManager == nullptr)
        CreateRenderManager();
    return *g_RenderManager;
}

void CreateRenderManager()
{
    if (g_RenderManager == nullptr)
        g_RenderManager = NewWithLabel<RenderManager>(kMemRenderer);
}

void DestroyRenderManager()
{
    if (g_RenderManager != nullptr)
        DeleteObjectWithLabel(g_RenderManager, kMemRenderer);
    g_RenderManager = nullptr;
}
