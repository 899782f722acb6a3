/*
 * Runs the VR splash as a small state machine advanced by Update. The constructor makes the camera
 * and root; the first Update puts the picture up and may start the first scene's load with
 * activation held back. Later calls turn the root after the head, hide it once the duration has
 * passed, then let the scene activate and answer false. Object and loading work goes through the
 * scene interface, held by reference like the device, so both must outlive the splash.
 */
#include "Runtime/VR/VRSplashScreen.h"

#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRModule.h"

namespace
{
double Now()
{
    const VRServices& s = GetVRServices();
    return s.getTimeSinceStartup != nullptr ? s.getTimeSinceStartup() : 0.0;
}

const float kFollowAngleDegrees = 7.5f;
const float kFollowLimit = 0.05f;
} // namespace

void ComputeSplashQuadSize(int width, int height, float& x, float& y)
{
    // The aspect in floating point: a whole-number division showed 4:3 as a
    // square and gave portrait images no width.
    if (width <= 0 || height <= 0)
    {
        x = 1;
        y = 1;
        return;
    }
    // 1024 x 768 has aspect 1.33 and gives (1.33, 1); 1024 x 512 has aspect 2 and gives (1, 0.5).
    const float aspect = float(width) / float(height);
    if (aspect < 2.0f)
    {
        x = aspect;
        y = 1;
    }
    else
    {
        x = 1;
        y = 1 / aspect;
    }
}

VRSplashScreen::VRSplashScreen(VRSplashScene& scene, IVRDevice& device, bool loadScene, bool followHead,
                               const Vector3f& cameraPosition, double duration, float r, float g, float b, float a,
                               float distance)
    : m_Scene(scene), m_Device(device), m_LoadScene(loadScene), m_Duration(duration), m_Distance(distance),
      m_FollowHead(followHead)
{
    float color[4] = {r, g, b, a};
    if (GetVRSettings().vrSplashTexture != nullptr)
        color[0] = color[1] = color[2] = color[3] = 0;
    m_Camera = m_Scene.CreateCamera(cameraPosition, color);
    m_Root = m_Scene.CreateRoot(cameraPosition);
}

VRSplashScreen::~VRSplashScreen()
{
    // Deleted early (device shutdown): the load still goes on without us.
    if (m_Load != nullptr)
    {
        // The first Update held activation back, so it has to be allowed here, before the handle
        // is given up.
        m_Scene.SetAllowSceneActivation(m_Load, true);
        m_Scene.Release(m_Load);
    }
}

// Drops the pointers without destroying the objects. The null camera also makes any later Update
// answer false at once.
void VRSplashScreen::Forget()
{
    m_Camera = nullptr;
    m_Root = nullptr;
}

bool VRSplashScreen::Update(PoseCallback pose, void* poseUserData)
{
    if (m_Camera == nullptr || !m_Scene.IsAlive(m_Camera))
        return false;

    const double now = Now();
    if (!m_Started)
    {
        PutImageUp(nullptr, 1.0f);
        if (m_LoadScene)
        {
            m_Load = m_Scene.LoadFirstSceneAsync();
            if (m_Load != nullptr)
                m_Scene.SetAllowSceneActivation(m_Load, false);
        }
        // The time was read before the picture and the load were set up, so that work counts
        // towards the duration.
        m_StartTime = now;
        m_Started = true;
        return true;
    }

    if (m_Showing && m_FollowHead)
        FollowStep(pose, poseUserData);
    if (now < m_StartTime + m_Duration)
        return true;

    if (m_Showing)
    {
        // Past the duration the picture still stays until the load is ready to activate. Hiding it
        // takes a call of its own, so activation comes one Update later at the earliest.
        if (!m_LoadScene || m_Load == nullptr || m_Scene.GetStatus(m_Load) == 1)
        {
            m_Scene.Deactivate(m_Root);
            m_Showing = false;
        }
        return true;
    }

    if (m_LoadScene && m_Load != nullptr)
    {
        m_Scene.SetAllowSceneActivation(m_Load, true);
        if (!m_Scene.IsDone(m_Load))
            return true;
        Forget();
        m_Device.HideSplashOverlay();
        m_Scene.Release(m_Load);
        m_Load = nullptr;
        return false;
    }
    // Reached without a load handle: no load was asked for, or the asynchronous one gave null. The
    // first scene is then loaded within this call.
    Forget();
    m_Device.HideSplashOverlay();
    m_Scene.UnloadCurrentSceneObjects();
    m_Scene.LoadFirstSceneSync();
    return false;
}

void VRSplashScreen::PutImageUp(void* texture, float scale)
{
    if (texture == nullptr)
        texture = m_Scene.GetSplashTexture();
    if (texture == nullptr)
        return;
    float x, y;
    ComputeSplashQuadSize(m_Scene.GetTextureWidth(texture), m_Scene.GetTextureHeight(texture), x, y);
    x *= scale;
    y *= scale;
    const Vector3f localPosition = {0, 0, m_Distance};
    if (m_Device.ShowSplashOverlay(texture, {0, 0, 3}, {x, y, 1}))
    {
        m_Scene.CreateQuad(m_Root, texture, localPosition, {x / 2, y, 1});
        m_Scene.ClearCameraVRTracking(m_Camera);
    }
    else
        m_Scene.CreateQuad(m_Root, texture, localPosition, {x, y, 1});
}

void VRSplashScreen::FollowStep(PoseCallback pose, void* poseUserData)
{
    const double now = Now();
    // m_LastTime starts at 0, so the first step's dt is meaningless; that step snaps to the
    // camera's rotation and reports zero velocity instead of using it.
    const float dt = float(now - m_LastTime);
    m_LastTime = now;

    const Vector3f cameraPosition = m_Scene.GetPosition(m_Camera);
    const Quaternionf cameraRotation = m_Scene.GetRotation(m_Camera);
    const Vector3f rootBefore = m_Scene.GetPosition(m_Root);
    const bool first = !m_FollowStarted;

    Quaternionf target = cameraRotation;
    if (first)
        m_FollowStarted = true;
    else
    {
        const Quaternionf rootRotation = m_Scene.GetRotation(m_Root);
        const float angle = AngleBetweenDegrees(Forward(cameraRotation), Forward(rootRotation));
        // From 7.5 degrees apart the rate grows, below that it falls in proportion to the angle.
        // With dt 0.02, 10 degrees adds 0.001 and 5 degrees takes off 0.02 * 0.25 = 0.005.
        m_FollowRate += dt * (angle < kFollowAngleDegrees ? -kFollowLimit * angle : kFollowLimit);
        m_FollowRate = m_FollowRate < -kFollowLimit ? -kFollowLimit : (m_FollowRate > kFollowLimit ? kFollowLimit : m_FollowRate);
        m_FollowAmount += dt * m_FollowRate;
        if (m_FollowAmount < 0)
        {
            m_FollowAmount = 0;
            m_FollowRate = 0;
        }
        else if (m_FollowAmount > kFollowLimit)
            m_FollowAmount = kFollowLimit;
        // The amount is a fraction per call, at most 0.05, so one step covers up to a twentieth of
        // the remaining turn.
        target = QuaternionSlerp(rootRotation, cameraRotation, m_FollowAmount);
    }
    target = RemoveRoll(target);

    const Vector3f offset = Forward(target) * m_Distance;
    m_Scene.SetPose(m_Root, cameraPosition + offset, target);

    if (pose != nullptr)
    {
        Vector3f velocity = Vector3f::zero();
        // The camera position cancels out: this is the root's world displacement in this step
        // divided by dt.
        if (!first && dt > 0)
            velocity = (offset - (rootBefore - cameraPosition)) * (1.0f / dt);
        pose(cameraRotation, offset, velocity, poseUserData);
    }
}
