#pragma once

// The VR splash: its own camera and a textured quad floating in front of the
// viewer, shown for a fixed time while the first scene loads behind it. The
// quad turns after the viewer's head lazily. Owned and advanced by the VR
// device, which deletes it once Update answers false.

#include "Runtime/VR/VRMath.h"

// The scene side the splash works through: game objects, textures, the
// first-scene load. The object model and scene loading implement it when
// they land; tests use a fake. Handles are opaque.
class VRSplashScene
{
public:
    struct Object;
    struct LoadOperation;

    virtual ~VRSplashScene() = default;

    // "camera" with Transform and Camera, clear flags 2 and the colour.
    virtual Object* CreateCamera(const Vector3f& position, const float backgroundColor[4]) = 0;
    // "SplashRootObject" with a Transform.
    virtual Object* CreateRoot(const Vector3f& position) = 0;
    virtual bool IsAlive(Object* object) = 0;
    virtual Vector3f GetPosition(Object* object) = 0;
    virtual Quaternionf GetRotation(Object* object) = 0;
    virtual void SetPose(Object* object, const Vector3f& position, const Quaternionf& rotation) = 0;
    virtual void Deactivate(Object* object) = 0;
    virtual void ClearCameraVRTracking(Object* camera) = 0;
    // "Quad" with the built-in quad mesh (vertex colours 0.5), a material of
    // "Hidden/Internal-GUITexture" with the texture as "_MainTex"; a child of
    // the root keeping its world position, then given the local pose.
    virtual Object* CreateQuad(Object* root, void* texture, const Vector3f& localPosition,
                               const Vector3f& localScale) = 0;

    // The player settings' splash texture, else the built-in
    // "ZazavSplash-cube.png"; null when neither exists.
    virtual void* GetSplashTexture() = 0;
    virtual int GetTextureWidth(void* texture) = 0;
    virtual int GetTextureHeight(void* texture) = 0;

    virtual LoadOperation* LoadFirstSceneAsync() = 0;
    virtual void SetAllowSceneActivation(LoadOperation* op, bool allow) = 0;
    virtual int GetStatus(LoadOperation* op) = 0; // 1: loaded, waiting to activate
    virtual bool IsDone(LoadOperation* op) = 0;
    virtual void Release(LoadOperation* op) = 0;
    virtual void UnloadCurrentSceneObjects() = 0;
    virtual void LoadFirstSceneSync() = 0;
};

class IVRDevice;

class VRSplashScreen
{
public:
    typedef void (*PoseCallback)(const Quaternionf& cameraRotation, const Vector3f& offset,
                                 const Vector3f& velocity, void* userData);

    // The background is cleared to (0, 0, 0, 0) instead when the player
    // settings name a VR splash texture.
    VRSplashScreen(VRSplashScene& scene, IVRDevice& device, bool loadScene, bool followHead,
                   const Vector3f& cameraPosition, double duration, float r, float g, float b, float a,
                   float distance);
    virtual ~VRSplashScreen();

    // Once per frame; false when finished.
    bool Update(PoseCallback pose, void* poseUserData);

    bool IsStarted() const { return m_Started; }
    bool IsShowing() const { return m_Showing; }
    float GetFollowAmount() const { return m_FollowAmount; }
    float GetFollowRate() const { return m_FollowRate; }

private:
    void PutImageUp(void* texture, float scale);
    void FollowStep(PoseCallback pose, void* poseUserData);
    void Forget();

    VRSplashScene& m_Scene;
    IVRDevice& m_Device;
    VRSplashScene::Object* m_Camera = nullptr;
    VRSplashScene::Object* m_Root = nullptr;
    VRSplashScene::LoadOperation* m_Load = nullptr;
    bool m_Started = false;
    bool m_Showing = true;
    bool m_LoadScene;
    double m_StartTime = 0;
    double m_Duration;
    float m_Distance;
    bool m_FollowHead;
    bool m_FollowStarted = false;
    float m_FollowAmount = 0;
    float m_FollowRate = 0;
    double m_LastTime = 0;
};

// The quad's (x, y) size for a texture, in floating point: (aspect, 1) below
// an aspect of 2, else (1, 1 / aspect); (1, 1) for a texture without size.
void ComputeSplashQuadSize(int width, int height, float& x, float& y);
