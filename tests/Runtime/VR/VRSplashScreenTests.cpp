/*
 * Checks the splash screen against a fake scene and a clock moved by hand. Each Update call
 * advances the splash by what the clock and the load operation say, and returns true while more
 * updates are needed. The image must stay up for its full time and until the load is ready; scene
 * activation is allowed after that, in a separate update. The fixture hands the fake scene and
 * clock to the code through the VR services, and the overlay callbacks count their calls.
 */
#include "Runtime/VR/VRSplashScreen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRModule.h"

// Gives a body to the type the scene interface uses as a handle. The plain fields let a test read
// back what the splash set and turn the camera by hand.
struct VRSplashScene::Object
{
    std::string name;
    Vector3f position = Vector3f::zero();
    Quaternionf rotation = Quaternionf::identity();
    Vector3f scale = Vector3f::zero();
    float color[4] = {};
    bool active = true;
    bool alive = true;
    bool vrTracking = true;
};
// The test sets status and done to act as the loader, while allowActivation and released are
// written by the calls under test.
struct VRSplashScene::LoadOperation
{
    int status = 0;
    bool allowActivation = true;
    bool done = false;
    bool released = false;
};

namespace
{
// Time moves only when a test assigns it, so the duration checks do not depend on how fast the
// test runs.
double g_Now = 0;
double Now() { return g_Now; }

Quaternionf YawDegrees(float degrees)
{
    // EulerToQuaternion is given radians, so 90 degrees goes in as about 1.5708, on the y axis.
    return EulerToQuaternion(Vector3f(0.0f, degrees * 3.14159265358979f / 180.0f, 0.0f));
}

class FakeSplashScene final : public VRSplashScene
{
public:
    Object* CreateCamera(const Vector3f& p, const float c[4]) override
    {
        camera.name = "camera";
        camera.position = p;
        std::memcpy(camera.color, c, sizeof(camera.color));
        return &camera;
    }
    Object* CreateRoot(const Vector3f& p) override
    {
        root.name = "SplashRootObject";
        root.position = p;
        return &root;
    }
    bool IsAlive(Object* o) override { return o->alive; }
    Vector3f GetPosition(Object* o) override { return o->position; }
    Quaternionf GetRotation(Object* o) override { return o->rotation; }
    void SetPose(Object* o, const Vector3f& p, const Quaternionf& r) override
    {
        o->position = p;
        o->rotation = r;
    }
    void Deactivate(Object* o) override { o->active = false; }
    void ClearCameraVRTracking(Object* c) override { c->vrTracking = false; }
    Object* CreateQuad(Object*, void*, const Vector3f& local, const Vector3f& scale) override
    {
        // The returned pointer refers to an element of the vector and would dangle if it grew past
        // its capacity; the fixture reserves room for 8 quads to prevent that.
        quads.push_back({"Quad", local, Quaternionf::identity(), scale});
        return &quads.back();
    }
    void* GetSplashTexture() override { return texture; }
    int GetTextureWidth(void*) override { return width; }
    int GetTextureHeight(void*) override { return height; }
    LoadOperation* LoadFirstSceneAsync() override
    {
        loadsStarted++;
        return &load;
    }
    void SetAllowSceneActivation(LoadOperation* op, bool allow) override { op->allowActivation = allow; }
    int GetStatus(LoadOperation* op) override { return op->status; }
    // A load whose data is ready still does not finish until activation is allowed, so the splash
    // cannot get its final answer while it holds the scene back.
    bool IsDone(LoadOperation* op) override { return op->done && op->allowActivation; }
    void Release(LoadOperation* op) override { op->released = true; }
    // Both synchronous calls go into one list so that their order can be checked, not just that
    // they happened.
    void UnloadCurrentSceneObjects() override { syncLoads.push_back("unload"); }
    void LoadFirstSceneSync() override { syncLoads.push_back("load"); }

    Object camera, root;
    std::vector<Object> quads;
    LoadOperation load;
    int loadsStarted = 0;
    std::vector<std::string> syncLoads;
    // The fake never reads through this pointer. Setting it to null stands for a project without a
    // splash image.
    void* texture = this; // any non-null handle
    int width = 1024, height = 512;
};

int g_OverlayShows = 0, g_OverlayHides = 0;
// Decides the answer of the overlay callback; a true answer makes the splash use a narrower quad.
bool g_OverlayAccepts = false;

struct Splash : ::testing::Test
{
    Splash() : device(MakeDescriptor())
    {
        g_Now = 0;
        g_OverlayShows = g_OverlayHides = 0;
        g_OverlayAccepts = false;
        GetVRServices().getTimeSinceStartup = &Now;
        GetVRServices().splashScene = &scene;
        GetVRSettings() = VRSettings();
        // Reserved before a quad is made, because CreateQuad hands out pointers into this vector.
        scene.quads.reserve(8);
        device.GetState().showOverlay = [](VRDeviceState*, void*, const Vector3f&, const Vector3f&) {
            g_OverlayShows++;
            return g_OverlayAccepts;
        };
        device.GetState().hideOverlay = [](VRDeviceState*) { g_OverlayHides++; };
    }
    ~Splash() override
    {
        // The services hold pointers to this fixture's scene, so they are cleared before the scene
        // is destroyed.
        GetVRServices() = VRServices();
        GetVRSettings() = VRSettings();
    }
    static VRDeviceDescriptor MakeDescriptor()
    {
        VRDeviceDescriptor d;
        std::memset(&d, 0, sizeof(d));
        std::strcpy(d.deviceName, "Fake");
        return d;
    }
    VRSplashScreen Make(bool loadScene, bool follow = false)
    {
        // 77/255 is about 0.30196, the camera colour expected when the settings name no texture.
        // The 4.5 is the number of seconds the image has to stay up.
        const float grey = 77.0f / 255.0f;
        return VRSplashScreen(scene, device, loadScene, follow, {0, 0, 0}, 4.5, grey, grey, grey, 1.0f, 1.0f);
    }

    FakeSplashScene scene;
    VRDevice device;
};
} // namespace

TEST(VRSplashQuad, AspectInFloatingPoint)
{
    struct
    {
        int w, h;
        // At 1024x768 the height stays 1 and the width becomes 4/3, while 2048x512 keeps the width
        // at 1 and drops the height to 1/4. A height of 0 or below falls back to a 1 by 1 quad, so
        // there is no division by zero.
        float x, y;
    } cases[] = {{1024, 768, 4.0f / 3.0f, 1}, {768, 1024, 0.75f, 1}, {512, 512, 1, 1}, {2048, 512, 1, 0.25f},
                 {2048, 1024, 1, 0.5f},      {100, 0, 1, 1},       {100, -1, 1, 1}};
    for (const auto& c : cases)
    {
        float x, y;
        ComputeSplashQuadSize(c.w, c.h, x, y);
        EXPECT_FLOAT_EQ(x, c.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(y, c.y) << c.w << "x" << c.h;
    }
}

TEST_F(Splash, SceneNeverActivatesBeforeTheDuration)
{
    VRSplashScreen splash = Make(true);
    EXPECT_FLOAT_EQ(scene.camera.color[0], 0.3019608f);
    EXPECT_FLOAT_EQ(scene.camera.color[3], 1.0f);

    EXPECT_TRUE(splash.Update(nullptr, nullptr)); // image up, load started
    ASSERT_EQ(scene.quads.size(), 1u);
    EXPECT_FLOAT_EQ(scene.quads[0].scale.x, 1.0f); // 2:1 gives (1, 0.5)
    EXPECT_FLOAT_EQ(scene.quads[0].scale.y, 0.5f);
    EXPECT_FLOAT_EQ(scene.quads[0].position.z, 1.0f);
    EXPECT_EQ(scene.loadsStarted, 1);
    // Activation is held back as soon as the load starts, since a quick load could otherwise
    // replace the splash before its time is over.
    EXPECT_FALSE(scene.load.allowActivation);

    scene.load.status = 1; // loaded early
    scene.load.done = true;
    // Steps of 0.5 are exact in floating point, so the loop checks 0.5 to 4.0 and stops exactly at
    // 4.5.
    for (g_Now = 0.5; g_Now < 4.5; g_Now += 0.5)
    {
        EXPECT_TRUE(splash.Update(nullptr, nullptr));
        EXPECT_FALSE(scene.load.allowActivation) << g_Now;
        EXPECT_TRUE(scene.root.active);
    }
    g_Now = 4.5;
    // The image goes down in one update and activation is allowed in the next, so the scene does
    // not start while the image is still up.
    EXPECT_TRUE(splash.Update(nullptr, nullptr)); // image down
    EXPECT_FALSE(scene.root.active);
    EXPECT_FALSE(scene.load.allowActivation);
    EXPECT_FALSE(splash.Update(nullptr, nullptr)); // activation allowed and done
    EXPECT_TRUE(scene.load.allowActivation);
    EXPECT_TRUE(scene.load.released);
    EXPECT_EQ(g_OverlayHides, 1);
}

TEST_F(Splash, WaitsForTheLoadAfterTheDuration)
{
    VRSplashScreen splash = Make(true);
    splash.Update(nullptr, nullptr);
    // Well past 4.5 seconds, yet the status is still 0, so time alone must not end the splash.
    g_Now = 10;
    EXPECT_TRUE(splash.Update(nullptr, nullptr));
    EXPECT_TRUE(splash.IsShowing()); // the load has not reached status 1
    scene.load.status = 1;
    EXPECT_TRUE(splash.Update(nullptr, nullptr));
    EXPECT_FALSE(splash.IsShowing());
    // The image is already down, but updates have to go on until the load reports done; the
    // operation is still in use until then.
    EXPECT_TRUE(splash.Update(nullptr, nullptr)); // allowed, not done yet
    scene.load.done = true;
    EXPECT_FALSE(splash.Update(nullptr, nullptr));
}

TEST_F(Splash, NoTextureShowsNothingButTimesAndLoadsSynchronously)
{
    scene.texture = nullptr;
    VRSplashScreen splash = Make(false);
    EXPECT_TRUE(splash.Update(nullptr, nullptr));
    EXPECT_TRUE(scene.quads.empty());
    EXPECT_EQ(g_OverlayShows, 0);
    EXPECT_EQ(scene.loadsStarted, 0);
    // Without an image the timing still applies. The first update past 4.5 ends the wait, and the
    // second unloads the current objects, loads the scene and returns false.
    g_Now = 4.6;
    EXPECT_TRUE(splash.Update(nullptr, nullptr));
    EXPECT_FALSE(splash.Update(nullptr, nullptr));
    EXPECT_EQ(scene.syncLoads, (std::vector<std::string>{"unload", "load"}));
}

TEST_F(Splash, SettingsTextureClearsToTransparentAndOverlayHalvesTheQuad)
{
    // Any non-null address serves as the texture handle; the image size still comes from the fake
    // scene. Naming a texture in the settings changes the clear colour from grey to zero in every
    // channel checked.
    int texture = 0;
    GetVRSettings().vrSplashTexture = &texture;
    g_OverlayAccepts = true;
    scene.width = 768;
    scene.height = 1024;
    VRSplashScreen splash = Make(true);
    EXPECT_EQ(scene.camera.color[0], 0.0f);
    EXPECT_EQ(scene.camera.color[3], 0.0f);
    splash.Update(nullptr, nullptr);
    ASSERT_EQ(scene.quads.size(), 1u);
    // 768/1024 = 0.75, and half of that is 0.375. The height stays 1, so just the width is halved.
    EXPECT_FLOAT_EQ(scene.quads[0].scale.x, 0.375f); // portrait 0.75 wide, halved for the overlay
    EXPECT_FLOAT_EQ(scene.quads[0].scale.y, 1.0f);
    EXPECT_FALSE(scene.camera.vrTracking);
}

TEST_F(Splash, SmallTurnsDecayLargeTurnsFollowSlowly)
{
    VRSplashScreen splash = Make(true, true);
    splash.Update(nullptr, nullptr);

    struct Pose
    {
        int calls = 0;
        Vector3f velocity = Vector3f::zero();
    } pose;
    // Converts to a plain function pointer because it captures nothing; the test's state travels
    // through the user argument instead.
    auto callback = [](const Quaternionf&, const Vector3f&, const Vector3f& v, void* user) {
        Pose* p = static_cast<Pose*>(user);
        p->calls++;
        p->velocity = v;
    };

    g_Now = 0.1;
    splash.Update(callback, &pose); // first follow step: straight at the camera
    EXPECT_FLOAT_EQ(scene.root.position.z, 1.0f);
    EXPECT_EQ(pose.velocity.z, 0.0f);

    // A 5 degree turn: the rate goes negative, the amount stays at 0.
    scene.camera.rotation = YawDegrees(5);
    for (int i = 0; i < 10; i++)
    {
        // Ten steps of a tenth of a second must not build up any movement, so the root's x stays
        // at 0 below.
        g_Now += 0.1;
        splash.Update(callback, &pose);
        EXPECT_EQ(splash.GetFollowAmount(), 0.0f);
    }
    EXPECT_NEAR(scene.root.position.x, 0.0f, 1e-6f);

    // A 90 degree turn: the quad swings after the head, at most 5% per step.
    scene.camera.rotation = YawDegrees(90);
    float lastAngle = 90;
    for (int i = 0; i < 20; i++)
    {
        // A full second per step would allow a large jump, so the limit of 0.05 is what holds the
        // quad back. From 90 degrees the first step may reach 85.5 at the least, and the angle may
        // never grow; 1e-3 covers rounding.
        g_Now += 1.0;
        splash.Update(callback, &pose);
        EXPECT_LE(splash.GetFollowAmount(), 0.05f);
        const float angle = AngleBetweenDegrees(Forward(scene.camera.rotation), Forward(scene.root.rotation));
        EXPECT_LE(angle, lastAngle + 1e-3f);
        EXPECT_GE(angle, lastAngle * 0.95f - 1e-3f);
        lastAngle = angle;
    }
    // The bounds in the loop would also hold for a quad that never moved; this shows that it did
    // turn.
    EXPECT_LT(lastAngle, 89.0f);
    EXPECT_GT(pose.calls, 20);
    // The quad moves around the camera on a circle of radius 1 instead of cutting straight across.
    EXPECT_NEAR(Magnitude(scene.root.position), 1.0f, 1e-5f);
}

TEST_F(Splash, DeviceStartsTheDefaultSplashAndDeletesItWhenFinished)
{
    EXPECT_TRUE(device.ShouldShowSplash()); // "m_ShowZazavSplashScreen" defaults to on
    GetVRSettings().showZazavSplashScreen = false;
    EXPECT_FALSE(device.ShouldShowSplash());

    device.StartSplash();
    ASSERT_NE(device.GetSplash(), nullptr);
    // The first update starts the load. At 4.5 seconds the second takes the image down and the
    // third finishes the load, after which the device must have dropped its splash.
    device.UpdateSplash();
    EXPECT_EQ(scene.loadsStarted, 1);
    scene.load.status = 1;
    scene.load.done = true;
    g_Now = 4.5;
    device.UpdateSplash();
    device.UpdateSplash();
    EXPECT_EQ(device.GetSplash(), nullptr);
}
