#pragma once

// The render manager: the process-wide registry of enabled cameras (an
// off-screen list for cameras with a target texture and an on-screen list,
// each in ascending depth, equal depths in the order added), the projector
// set, the behaviours that receive "OnRenderObject", and the current camera.
// Once a frame it culls and renders the off-screen cameras, then per display
// the on-screen ones. Changes requested while it renders are queued and
// applied when the pass ends (removals first). Lists hold instance ids: an
// id that no longer resolves is skipped. Main thread only.

#include <cstdint>
#include <list>

class Camera;
class Projector;
class Behaviour;
struct RenderSurfaceBase;
class RenderTexture;

class RenderManager
{
public:
    RenderManager();
    ~RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void RenderOffscreenCameras();
    void RenderCameras(int displayIndex, void (*callback)() = nullptr);
    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);
    int32_t GetCurrentCameraID() const { return m_CurrentCamera; }

    // Sort key: the material's render queue (2000 becomes 2501; 2501 for
    // none); equal keys keep insertion order.
    void AddProjector(Projector* projector, int32_t sortKey);
    void RemoveProjector(Projector* projector);
    int GetProjectorCount() const { return int(m_Projectors.size()); }
    const std::list<std::pair<int32_t, Projector*>>& GetProjectors() const { return m_Projectors; }

    void AddOnRenderObject(Behaviour* behaviour);
    void RemoveOnRenderObject(Behaviour* behaviour);
    // Calls "OnRenderObject" on the registered behaviours; the invoker is
    // the scripting layer's (none: nothing runs).
    void InvokeOnRenderObject();
    static void SetOnRenderObjectInvoker(void (*invoke)(Behaviour* behaviour));

    bool AnyCameraNeedsMotionVectors() const;
    void StorePreviousViewProjections();
    void UpdateAfterRendering();
    void UpdateSceneBeforeRendering();
    void OnScreenSizeChanged();
    void OnRenderSurfaceReleased(RenderSurfaceBase* surface);
    void OnRenderTextureDestroyed(RenderTexture* texture);
    // Clears the one-frame renderers of the scene and of every camera.
    void ClearOneFrameRenderers();

    // On-screen cameras first, then off-screen, each in order; slots past
    // the filled ones (and unresolvable ids) are null. The count written.
    int GetCameraCount() const { return int(m_Cameras.size() + m_OffscreenCameras.size()); }
    int GetAllCameras(Camera** out, int capacity) const;
    const std::list<int32_t>& GetOnscreenCameraIDs() const { return m_Cameras; }
    const std::list<int32_t>& GetOffscreenCameraIDs() const { return m_OffscreenCameras; }
    bool IsInsideRenderOrCull() const { return m_InsideRenderOrCull; }

private:
    void ApplyDelayedChanges();
    void RenderOneCamera(Camera& camera, bool offscreen);

    int32_t m_CurrentCamera = 0;
    std::list<int32_t> m_Cameras;
    std::list<int32_t> m_OffscreenCameras;
    std::list<int32_t> m_CamerasToAdd;
    std::list<int32_t> m_CamerasToRemove;
    bool m_InsideRenderOrCull = false;
    std::list<std::pair<int32_t, Projector*>> m_Projectors;
    std::list<Behaviour*> m_OnRenderObjectBehaviours;
};

// Null outside the module's lifetime.
RenderManager* GetRenderManagerPtr();
RenderManager& GetRenderManager();
void CreateRenderManager();
void DestroyRenderManager();
