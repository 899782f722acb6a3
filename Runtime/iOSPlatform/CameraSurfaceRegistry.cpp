#include "Runtime/iOSPlatform/CameraSurfaceRegistry.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/iOSPlatform/DisplaySurfaceHooks.h"

// The display surfaces see the render manager's cameras: a surface that goes
// away detaches the cameras rendering into it, and a resized back buffer
// recomputes every automatic aspect ratio. Each query reads the manager's
// list anew, so cameras added or removed between calls are seen.
namespace
{
constexpr int kMaxCameras = 256;

class CameraSurfaceRegistry final : public SurfaceCameraRegistry
{
public:
    int CameraCount() const override { return Gather(); }
    RenderSurfaceBase* TargetColorBuffer(int camera) const override
    {
        Camera* c = At(camera);
        return c != nullptr ? c->GetTargetColorBuffer(0) : nullptr;
    }
    RenderSurfaceBase* TargetDepthBuffer(int camera) const override
    {
        Camera* c = At(camera);
        return c != nullptr ? c->GetTargetDepthBuffer() : nullptr;
    }
    void ResetCameraTargetBuffers(int camera) override
    {
        if (Camera* c = At(camera))
            c->SetTargetTexture(nullptr);
    }
    void RecomputeCameraAspects() override
    {
        const int count = Gather();
        for (int i = 0; i < count; ++i)
            if (m_Cameras[i] != nullptr && m_Cameras[i]->HasImplicitAspect())
                m_Cameras[i]->ResetAspect();
    }

private:
    int Gather() const
    {
        RenderManager* manager = GetRenderManagerPtr();
        m_Count = manager != nullptr ? manager->GetAllCameras(m_Cameras, kMaxCameras) : 0;
        if (m_Count > kMaxCameras)
            m_Count = kMaxCameras;
        return m_Count;
    }
    Camera* At(int camera) const
    {
        if (camera < 0 || camera >= m_Count)
            return nullptr;
        return m_Cameras[camera];
    }

    mutable Camera* m_Cameras[kMaxCameras] = {};
    mutable int m_Count = 0;
};

CameraSurfaceRegistry g_Registry;
} // namespace

SurfaceCameraRegistry* InstallCameraSurfaceRegistry()
{
    SetSurfaceCameraRegistry(&g_Registry);
    return &g_Registry;
}
