// The managed mouse dispatch run frame by frame: scripted mouse input, and
// cameras whose picking answers per camera, behind fake bindings. Each case
// lists the messages every frame sends, as "target.Message".

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine-api/Camera.h"
#include "engine-api/GUILayer.h"
#include "engine-api/SendMouseEvents.h"
#include "engine-api/Texture.h"
#include "tests/engine-api/EngineApiFixture.h"

namespace
{
using ZazavEngine::Camera;
using ZazavEngine::GameObject;
using ZazavEngine::SendMouseEvents;

// One scripted camera. The fakes find it by its Camera pointer and answer from these fields, so a
// test sets only what it varies. The defaults let it take part in picking: the rect holds the
// default mouse position (100, 100), both masks have every bit set, and it does not render to a
// texture.
struct FakeCamera
{
    Camera* camera = nullptr;
    float rect[4] = {0, 0, 800, 600};
    int32_t eventMask = -1, cullingMask = -1, clearFlags = 1;
    bool rendersToTexture = false;
    float rayZ = 1; // the direction's z
    ZazavEngine::GUILayer* guiLayer = nullptr;
    ZazavEngine::GUIElement* guiHit = nullptr;
    GameObject* hit3D = nullptr;
    GameObject* hit2D = nullptr;
};

// The scripted input together with the record of what the dispatcher did. Frame clears only sent.
// The distances, masks and raycasts keep growing over a test's frames, so a test indexes them by
// frame or resets them itself.
struct World
{
    float mouse[3] = {100, 100, 0};
    bool down = false, held = false;
    std::vector<FakeCamera> cameras;
    std::map<script::Object*, std::string> names;
    std::map<ZazavEngine::Component*, GameObject*> owners;
    std::vector<std::string> sent;
    std::vector<float> distances;
    std::vector<int32_t> masks;
    int raycasts = 0;
    ZazavEngine::RenderTexture* texture = nullptr;
    std::function<void(GameObject*, const std::string&)> onMessage;
};
// The bindings are plain functions with no context argument, so they reach the running test's
// World through this pointer. It is set in SetUp and null between tests.
World* g_World = nullptr;

// Finds a camera's script by address. An unknown camera fails the test but still yields the first
// entry, because the fakes need a reference to answer from; that fallback relies on at least one
// camera having been added.
FakeCamera& Of(Camera* camera)
{
    for (FakeCamera& c : g_World->cameras)
        if (c.camera == camera)
            return c;
    ADD_FAILURE() << "unknown camera";
    return g_World->cameras.front();
}

void FakeMousePosition(ZazavEngine::Vector3* out)
{
    *out = ZazavEngine::Vector3{g_World->mouse[0], g_World->mouse[1], g_World->mouse[2]};
}
int32_t FakeButton(int32_t button)
{
    return button == 0 && g_World->held ? 1 : 0;
}
int32_t FakeButtonDown(int32_t button)
{
    return button == 0 && g_World->down ? 1 : 0;
}
int32_t FakeCameraCount()
{
    return int32_t(g_World->cameras.size());
}
// Fills every slot of the caller's array, with null past the last camera, and returns the full
// camera count whatever the array's length. With two cameras and three slots it writes both
// cameras and a null, and returns 2.
int32_t FakeGetAllCameras(script::ArrayOf<Camera*> out)
{
    for (int32_t i = 0; i < out.Length(); ++i)
        out[i] = i < int32_t(g_World->cameras.size()) ? g_World->cameras[size_t(i)].camera : nullptr;
    return int32_t(g_World->cameras.size());
}
ZazavEngine::RenderTexture* FakeTargetTexture(Camera* c)
{
    return Of(c).rendersToTexture ? g_World->texture : nullptr;
}
void FakePixelRect(Camera* c, ZazavEngine::Rect* out)
{
    const float* r = Of(c).rect;
    *out = ZazavEngine::Rect{r[0], r[1], r[2], r[3]};
}
int32_t FakeEventMask(Camera* c)
{
    return Of(c).eventMask;
}
int32_t FakeCullingMask(Camera* c)
{
    return Of(c).cullingMask;
}
int32_t FakeClearFlags(Camera* c)
{
    return Of(c).clearFlags;
}
// Together with the far plane at 11 this gives a depth of 10, the number that the ray length test
// divides by the ray's z.
float FakeNear(Camera*)
{
    return 1;
}
float FakeFar(Camera*)
{
    return 11;
}
// The ray starts at the mouse position and points along z only, so rayZ alone decides how far it
// must reach to cover the camera's depth.
void FakeScreenPointToRay(Camera* c, ZazavEngine::Vector3* p, ZazavEngine::Ray* out)
{
    *out = ZazavEngine::Ray{{p->x, p->y, 0}, {0, 0, Of(c).rayZ}};
}
// Logs the distance and mask before answering, so a cast that hits nothing is recorded too. Only
// this 3D cast is counted; the 2D one leaves raycasts unchanged.
GameObject* FakeRaycastTry(Camera* c, ZazavEngine::Ray*, float distance, int32_t mask,
                           ZazavEngine::QueryTriggerInteraction mode)
{
    EXPECT_EQ(int32_t(mode), 0);
    ++g_World->raycasts;
    g_World->distances.push_back(distance);
    g_World->masks.push_back(mask);
    return Of(c).hit3D;
}
GameObject* FakeRaycastTry2D(Camera* c, ZazavEngine::Ray*, float, int32_t)
{
    return Of(c).hit2D;
}
// The result travels through memory, not the return value: the caller passes an address one
// pointer past its result slot, hence the index -1. A camera without a GUI layer stores null
// there. The cast holds only while the component asked is a Camera.
script::Object* FakeGetComponentFastPath(ZazavEngine::Component* self, script::Object*, void* oneFurther)
{
    static_cast<void**>(oneFurther)[-1] = Of(static_cast<Camera*>(self)).guiLayer;
    return nullptr;
}
// Works back from the layer to the camera that owns it, so each camera in a test needs a GUI layer
// of its own.
ZazavEngine::GUIElement* FakeHitTest(ZazavEngine::GUILayer* layer, ZazavEngine::Vector3*)
{
    for (FakeCamera& c : g_World->cameras)
        if (c.guiLayer == layer)
            return c.guiHit;
    return nullptr;
}
// A component with no registered owner gives null, since the map's operator[] inserts an empty
// entry.
GameObject* FakeGameObjectOf(ZazavEngine::Component* component)
{
    return g_World->owners[component];
}
// Every send is checked to carry no value and to tolerate a missing receiver. A target that was
// never named would be logged as ".Message", with nothing before the dot.
void FakeSendMessage(GameObject* target, script::String* name, script::Object* value,
                     ZazavEngine::SendMessageOptions options)
{
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(options, ZazavEngine::SendMessageOptions::DontRequireReceiver);
    const std::string message = engine_api_test::Utf8(name);
    g_World->sent.push_back(g_World->names[target] + "." + message);
    // Runs after the message is logged, so a handler that destroys its target still leaves the
    // triggering message in the record.
    if (g_World->onMessage)
        g_World->onMessage(target, message);
}

class SendMouseEventsTest : public engine_api_test::EngineApiTest
{
protected:
    void SetUp() override
    {
        EngineApiTest::SetUp();
        // Must be set before any frame runs, because every fake reads through it.
        g_World = &world;
        const std::string c = "ZazavEngine.Camera::";
        script::AddInternalCall("ZazavEngine.Input::INTERNAL_get_mousePosition", &FakeMousePosition);
        script::AddInternalCall("ZazavEngine.Input::GetMouseButton", &FakeButton);
        script::AddInternalCall("ZazavEngine.Input::GetMouseButtonDown", &FakeButtonDown);
        script::AddInternalCall((c + "get_allCamerasCount").c_str(), &FakeCameraCount);
        script::AddInternalCall((c + "GetAllCameras").c_str(), &FakeGetAllCameras);
        script::AddInternalCall((c + "get_targetTexture").c_str(), &FakeTargetTexture);
        script::AddInternalCall((c + "INTERNAL_get_pixelRect").c_str(), &FakePixelRect);
        script::AddInternalCall((c + "get_eventMask").c_str(), &FakeEventMask);
        script::AddInternalCall((c + "get_cullingMask").c_str(), &FakeCullingMask);
        script::AddInternalCall((c + "get_clearFlags").c_str(), &FakeClearFlags);
        script::AddInternalCall((c + "get_nearClipPlane").c_str(), &FakeNear);
        script::AddInternalCall((c + "get_farClipPlane").c_str(), &FakeFar);
        script::AddInternalCall((c + "INTERNAL_CALL_ScreenPointToRay").c_str(), &FakeScreenPointToRay);
        script::AddInternalCall((c + "INTERNAL_CALL_RaycastTry").c_str(), &FakeRaycastTry);
        script::AddInternalCall((c + "INTERNAL_CALL_RaycastTry2D").c_str(), &FakeRaycastTry2D);
        script::AddInternalCall("ZazavEngine.Component::GetComponentFastPath", &FakeGetComponentFastPath);
        script::AddInternalCall("ZazavEngine.Component::get_gameObject", &FakeGameObjectOf);
        script::AddInternalCall("ZazavEngine.GUILayer::INTERNAL_CALL_HitTest", &FakeHitTest);
        script::AddInternalCall("ZazavEngine.GameObject::SendMessage", &FakeSendMessage);
        // The dispatcher's state starts fresh in every test.
        SendMouseEvents::StaticConstruct();
        world.texture = Alive<ZazavEngine::RenderTexture>();
    }
    void TearDown() override
    {
        // The World is a member of the fixture and dies with it, so the pointer is dropped first
        // and cannot dangle into the next test.
        g_World = nullptr;
        EngineApiTest::TearDown();
    }

    // Creates a managed object that counts as alive. A test destroys it later by setting
    // m_NativePtr back to null.
    template <class T> T* Alive()
    {
        T* object = NewObject<T>();
        object->m_NativePtr = object; // any non-null address: alive
        return object;
    }
    GameObject* Target(const char* name)
    {
        GameObject* go = Alive<GameObject>();
        world.names[go] = std::string(name);
        return go;
    }
    // The reference points into a vector, so the next AddCamera may invalidate it. Tests with
    // several cameras go through world.cameras[i] instead of keeping it.
    FakeCamera& AddCamera()
    {
        FakeCamera c;
        c.camera = Alive<Camera>();
        world.cameras.push_back(c);
        return world.cameras.back();
    }
    // One frame with the button as given; the messages it sent.
    std::string Frame(bool down, bool held)
    {
        world.down = down;
        world.held = held;
        world.sent.clear();
        // A managed exception becomes a test failure naming its class and text. The messages sent
        // before it are still returned, which shows how far the frame got.
        try
        {
            // The argument 1 makes the dispatcher leave out cameras that render to a texture; 0
            // would keep them in.
            SendMouseEvents::DoSendMouseEvents(1);
        }
        catch (const script::ManagedException& e)
        {
            ADD_FAILURE() << engine_api_test::ClassNameOf(e.object) << ": " << engine_api_test::MessageOf(e.object);
        }
        std::string all;
        for (const std::string& s : world.sent)
            all += (all.empty() ? "" : " ") + s;
        return all;
    }

    World world;
};

struct FrameStep
{
    const char* hit; // "A", "B" or "" over camera 0's 3D layer
    bool down, held;
    bool mouseUsed; // SetMouseMoved before the frame
    const char* expected;
};
struct DispatchCase
{
    const char* name;
    std::vector<FrameStep> frames;
};

// Within a frame the button messages come before the hover messages. OnMouseUpAsButton needs the
// release to land on the pressed object, so pressing A and releasing over B gives A only
// OnMouseUp. A drag also stays with the pressed object, even when the mouse is over B.
TEST_F(SendMouseEventsTest, ButtonAndHoverMessagesFollowTheHitsFrameByFrame)
{
    const DispatchCase cases[] = {
        {"press then release over one object",
         {{"A", true, true, false, "A.OnMouseDown A.OnMouseEnter A.OnMouseOver"},
          {"A", false, false, false, "A.OnMouseUpAsButton A.OnMouseUp A.OnMouseOver"}}},
        {"release over another object",
         {{"A", true, true, false, "A.OnMouseDown A.OnMouseEnter A.OnMouseOver"},
          {"B", false, false, false, "A.OnMouseUp A.OnMouseExit B.OnMouseEnter B.OnMouseOver"}}},
        {"holding drags",
         {{"A", true, true, false, "A.OnMouseDown A.OnMouseEnter A.OnMouseOver"},
          {"B", false, true, false, "A.OnMouseDrag A.OnMouseExit B.OnMouseEnter B.OnMouseOver"}}},
        {"hovering",
         {{"A", false, false, false, "A.OnMouseEnter A.OnMouseOver"},
          {"A", false, false, false, "A.OnMouseOver"},
          {"", false, false, false, "A.OnMouseExit"},
          {"", false, false, false, ""}}},
        {"the GUI used the mouse",
         {{"A", true, true, false, "A.OnMouseDown A.OnMouseEnter A.OnMouseOver"},
          {"A", false, false, true, "A.OnMouseUp A.OnMouseExit"}}},
    };
    FakeCamera& cam = AddCamera();
    // All cases share one camera, so each starts by resetting the dispatcher and making new
    // targets; otherwise a hover left by one case would add an OnMouseExit to the next.
    for (const DispatchCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        SendMouseEvents::StaticConstruct();
        world.names.clear();
        GameObject* a = Target("A");
        GameObject* b = Target("B");
        int frame = 0;
        for (const FrameStep& f : c.frames)
        {
            SCOPED_TRACE(frame++);
            // For the empty string hit[0] is the terminating zero, which matches neither letter
            // and gives no hit.
            world.cameras[0].hit3D = f.hit[0] == 'A' ? a : f.hit[0] == 'B' ? b : nullptr;
            // The flag has to be raised before the frame that it affects. That frame then behaves
            // as if nothing were hit: in the last case A is still under the mouse, yet it gets
            // OnMouseUp without OnMouseUpAsButton, and then OnMouseExit.
            if (f.mouseUsed)
                SendMouseEvents::SetMouseMoved();
            EXPECT_EQ(Frame(f.down, f.held), f.expected);
            // The frame lowers the flag itself, so one SetMouseMoved suppresses one frame and no
            // more.
            EXPECT_FALSE(SendMouseEvents::mouseUsedThisFrame);
        }
    }
    (void)cam;
}

// Camera 0 hits A and camera 1, which comes later, hits nothing. With clear flags 1 or 2 the later
// camera wipes A's hit; with 3 or 4 the hit survives.
TEST_F(SendMouseEventsTest, ALaterCameraClearingTheScreenDecidesTheLayer)
{
    struct Case
    {
        int32_t clearFlags;
        const char* expected;
    };
    const Case cases[] = {{1, ""}, {2, ""}, {3, "A.OnMouseEnter A.OnMouseOver"}, {4, "A.OnMouseEnter A.OnMouseOver"}};
    AddCamera().hit3D = Target("A");
    AddCamera();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.clearFlags);
        // Without the reset, the case for flags 4 would find A already hovered from flags 3 and
        // send OnMouseOver alone.
        SendMouseEvents::StaticConstruct();
        world.cameras[1].clearFlags = c.clearFlags;
        EXPECT_EQ(Frame(false, false), c.expected);
    }
    // A later camera that hits something wins whatever its flags.
    world.cameras[1].clearFlags = 3;
    // Flags 3 kept A's hit above, so B replacing it here can only come from camera 1's own hit.
    world.cameras[1].hit3D = Target("B");
    // A is still hovered from the last case; without the reset its OnMouseExit would come first.
    SendMouseEvents::StaticConstruct();
    EXPECT_EQ(Frame(false, false), "B.OnMouseEnter B.OnMouseOver");
}

TEST_F(SendMouseEventsTest, RayLengthMaskAndSkippedCameras)
{
    FakeCamera& cam = AddCamera();
    cam.cullingMask = 0x0F;
    // The ray's mask is the bits that both masks share: 0x0F & 0x3C = 0x0C.
    cam.eventMask = 0x3C;
    cam.rayZ = 0.5f;
    Frame(false, false);
    // An assertion, not an expectation, because the next lines index element 0.
    ASSERT_EQ(world.distances.size(), 1u);
    EXPECT_FLOAT_EQ(world.distances[0], 20.0f); // |(11 - 1) / 0.5|
    EXPECT_EQ(world.masks[0], 0x0C);

    world.cameras[0].rayZ = 0; // approximately 0: unlimited
    Frame(false, false);
    // Index 1 is this second frame, since the distances accumulate.
    EXPECT_TRUE(std::isinf(world.distances[1]) && world.distances[1] > 0);

    // Render-texture cameras and those whose pixel rect misses the mouse.
    world.raycasts = 0;
    // The camera now has something to hit, so each empty result below comes from the camera being
    // skipped, not from a ray that missed.
    world.cameras[0].hit3D = Target("A");
    world.cameras[0].rendersToTexture = true;
    EXPECT_EQ(Frame(false, false), "");
    world.cameras[0].rendersToTexture = false;
    world.cameras[0].rect[0] = 100.5f; // mouse x 100 lies left of it
    EXPECT_EQ(Frame(false, false), "");
    world.cameras[0].rect[0] = 0;
    world.cameras[0].rect[2] = 100; // x < x + width fails at the edge
    EXPECT_EQ(Frame(false, false), "");
    // One count covers all three frames: the cameras were ruled out before the 3D ray was cast.
    EXPECT_EQ(world.raycasts, 0);
    world.cameras[0].rect[2] = 101;
    // With width 101 the test 100 < 0 + 101 passes. The OnMouseEnter also shows that A was not
    // hovered in the skipped frames.
    EXPECT_EQ(Frame(false, false), "A.OnMouseEnter A.OnMouseOver");
    // Skip 0 keeps render-texture cameras in.
    world.cameras[0].rendersToTexture = true;
    world.sent.clear();
    // Frame passes 1, so this calls the dispatcher directly, with the log cleared by hand and the
    // buttons still up from the last Frame. A is hovered already, which is why only OnMouseOver
    // follows.
    SendMouseEvents::DoSendMouseEvents(0);
    EXPECT_EQ(world.sent, std::vector<std::string>{"A.OnMouseOver"});
}

TEST_F(SendMouseEventsTest, EventMaskZeroStillTestsTheGUILayerButCastsNoRay)
{
    FakeCamera& cam = AddCamera();
    cam.eventMask = 0;
    // Bait: if a ray were cast despite the zero mask, A's messages would appear in the result.
    cam.hit3D = Target("A");
    try
    {
        cam.guiLayer = Alive<ZazavEngine::GUILayer>();
        cam.guiHit = Alive<ZazavEngine::GUITexture>();
    }
    catch (const script::ManagedException& e)
    {
        FAIL() << engine_api_test::MessageOf(e.object);
    }
    GameObject* g = Target("G");
    // The messages go to the game object that owns the GUI element, not to the element itself.
    world.owners[cam.guiHit] = g;
    EXPECT_EQ(Frame(false, false), "G.OnMouseEnter G.OnMouseOver");
    EXPECT_EQ(world.raycasts, 0);
    // The element goes away: the layer's hit is cleared.
    world.cameras[0].guiHit = nullptr;
    EXPECT_EQ(Frame(false, false), "G.OnMouseExit");
}

TEST_F(SendMouseEventsTest, DestroyedTargetsGetNothingAndTheDispatchCompletes)
{
    FakeCamera& cam = AddCamera();
    GameObject* a = Target("A");
    cam.hit3D = a;
    EXPECT_EQ(Frame(false, false), "A.OnMouseEnter A.OnMouseOver");
    // A was hovered, so losing the hit would normally send OnMouseExit; the dead object must not
    // receive it.
    a->m_NativePtr = nullptr; // destroyed while in lastHits
    world.cameras[0].hit3D = nullptr;
    EXPECT_EQ(Frame(false, false), "");

    // A handler that destroys its object at once: no send to the dead
    // object, and the later layers are still served.
    SendMouseEvents::StaticConstruct();
    GameObject* b = Target("B");
    GameObject* s = Target("S");
    world.cameras[0].hit3D = b;
    // The 3D and 2D hits are tracked separately, so both objects get a full set of messages in one
    // frame, the 3D one first.
    world.cameras[0].hit2D = s;
    EXPECT_EQ(Frame(true, true), "B.OnMouseDown B.OnMouseEnter B.OnMouseOver S.OnMouseDown S.OnMouseEnter S.OnMouseOver");
    // Each object dies inside its first release message. That must drop its own OnMouseUp and
    // OnMouseOver, while S, which is served after B, still gets its turn.
    world.onMessage = [](GameObject* target, const std::string& message)
    {
        if (message == "OnMouseUpAsButton")
            target->m_NativePtr = nullptr;
    };
    EXPECT_EQ(Frame(false, false), "B.OnMouseUpAsButton S.OnMouseUpAsButton");
    world.onMessage = nullptr;
    // The camera still reports both dead objects as hits, and neither is sent anything.
    EXPECT_EQ(Frame(false, false), "");
}

// The buffer is compared by identity, not by content. A second frame with one camera keeps the
// same array; going from one camera to two replaces it with an array of exactly that length.
TEST_F(SendMouseEventsTest, TheCameraBufferIsReusedWhileTheCountHolds)
{
    AddCamera();
    Frame(false, false);
    script::Array* first = SendMouseEvents::cameraBuffer.Get();
    Frame(false, false);
    EXPECT_EQ(SendMouseEvents::cameraBuffer.Get(), first);
    AddCamera();
    Frame(false, false);
    EXPECT_NE(SendMouseEvents::cameraBuffer.Get(), first);
    EXPECT_EQ(SendMouseEvents::cameraBuffer.Length(), 2);
}

// A default HitInfo has no target. It converts to false, the check to make before sending, because
// SendMessage on it raises instead of doing nothing.
TEST_F(SendMouseEventsTest, AHitWithANullTargetRaisesWhenSentTo)
{
    SendMouseEvents::HitInfo hit;
    EXPECT_FALSE(SendMouseEvents::HitInfo::op_Implicit(hit));
    EXPECT_THROW(hit.SendMessage(SendMouseEvents::messageNames[0]), script::ManagedException);
    try
    {
        ZazavEngine::HitInfoToNative(hit, nullptr);
    }
    catch (const script::ManagedException& e)
    {
        EXPECT_EQ(engine_api_test::MessageOf(e.object),
                  "Cannot marshal field 'target' of type 'HitInfo': Reference type field marshaling is not supported.");
    }
}
} // namespace
