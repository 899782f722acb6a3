// The camera bindings as the managed Camera calls them, over real cameras on
// game objects, the render manager's camera lists and a recording ray-cast
// service installed through SetIRaycast.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Scripting/ScriptObjectCreation.h"
#include "Runtime/Strings/CoreString.h"
#include "engine-api/Camera.h"
#include "engine-api/GeometryUtility.h"
#include "tests/support/gfx/TextureRecordingGfxDevice.h"
#include "Runtime/Camera/CullingGroup.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Lighting/LightingModule.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/RaycastInterface.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RendererScene.h"
#include "Runtime/Scripting/BindingFrame.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/ManagedValueTypes.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRuntime.h"
#include "tests/support/LogCapture.h"
#include "tests/support/gfx/RecordingGfxDevice.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace camera_bindings_test
{
using Obj = ScriptingObjectPtr;

// Finds a camera binding by its short name and casts it to F. The cast checks nothing, so F must
// match the registered signature exactly, including which arguments go by pointer. A missing name
// is recorded as a failure along with the full name, and null is returned.
template <class F> F CameraBinding(const char* name)
{
    const std::string full = std::string("ZazavEngine.Camera::") + name;
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t i = 0; i < tables[t]->count; ++i)
            if (full == tables[t]->rows[i].name)
                return reinterpret_cast<F>(const_cast<void*>(tables[t]->rows[i].function));
    ADD_FAILURE() << "not registered: " << full;
    return nullptr;
}

template <class F> std::string Raised(F&& f)
{
    try
    {
        f();
    }
    catch (const script::ManagedException& e)
    {
        char* klass = script::TypeGetName(script::ClassGetType(script::ObjectGetClass(e.object)));
        char* text = script::StringToCString(script::ExceptionGetMessage(e.object));
        // The text is copied into a std::string before both C strings are freed.
        std::string s = std::string(klass != nullptr ? klass : "?") + ": " + (text != nullptr ? text : "<null>");
        std::free(klass);
        std::free(text);
        return s;
    }
    return "<none>";
}

// Fixes the screen size, so the pixel rects and screen points in the tests can be worked out by
// hand.
class Screen800x600 final : public ScreenManager
{
public:
    int GetWidth() const override { return 800; }
    int GetHeight() const override { return 600; }
};

// Origin first, then direction: the ray bindings read and write this struct through a pointer, so
// the order of the members matters.
struct ManagedRay
{
    ManagedVector3 origin, direction;
};

// Records every query; answers with `answer` (and its game object).
class RecordingRaycast : public IRaycast
{
public:
    struct Query
    {
        Ray ray;
        int32_t mask;
        int trigger;
        float distance;
    };
    // Grows with each cast. Tests that look at the count or at the first entry clear it
    // beforehand.
    std::vector<Query> queries;
    bool answer = true;
    GameObject* hitObject = nullptr;

    // The sweep queries and RaycastAll do nothing; only the single Raycast is recorded.
    void BatchedSphereSweep(const SweepSegmentPacket*, int, dynamic_array<SphereSweepContact>&, int32_t, bool, int, int,
                            bool) override
    {
    }
    void BatchedSweepTest(SweepTestPacket*, int, Collider* const*, int) override {}
    // Stores the arguments just as they arrive, before answering, so a test sees what the binding
    // made of the ray, mask and distance. The hit is filled in even when the answer is false.
    bool Raycast(const Ray& ray, int32_t mask, int trigger, RaycastHit& hit, float distance) override
    {
        queries.push_back({ray, mask, trigger, distance});
        hit.m_Distance = 1;
        return answer;
    }
    void RaycastAll(const Ray&, int32_t, int, dynamic_array<RaycastHit>&, float) override {}
    // Ignores the hit and returns the configured object, which may be null to play a hit that
    // belongs to no game object.
    GameObject* GetHitGameObject(const RaycastHit&) override { return hitObject; }
};

// Builds the object world, renderer scene, camera module and scripting runtime for each test, on a
// recording graphics device. The ray-cast service goes in last and comes out first, because it is
// a member of the fixture while the installed pointer is global.
class CameraBindingsTest : public testing::Test
{
public:
    void SetUp() override
    {
        // Installed before anything else and deleted at the very end of TearDown, so the test
        // device is in place for the whole life of the engine objects.
        m_Scope = new ScopedTestGfxDevice(device);
        FastPropertyName::InitializeRegistry();
        ShaderKeywordRegistry::Initialize();
        ShaderTagRegistry::Initialize();
        SetScreenManager(new Screen800x600);
        // The class registrations that follow must fall between this call and
        // FinishTestObjectWorld. The scene, LOD group manager and camera module are set up only
        // after that.
        BeginTestObjectWorld();
        Transform::RegisterClass();
        NamedObject::RegisterClass();
        RegisterMeshModuleClasses();
        Shader::RegisterClass();
        Material::RegisterClass();
        Texture::RegisterClass();
        RenderTexture::RegisterClass();
        GameManager::RegisterClass();
        QualitySettings::RegisterClass();
        RegisterRendererSceneModuleClasses();
        RegisterCameraModuleClasses();
        RegisterLightingModuleClasses();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        CreateRendererScene();
        CreateLODGroupManager();
        InstallCameraModule();

        // The registrar belongs to the process while SetUp runs for each test, so it is added a
        // single time.
        static std::once_flag once;
        std::call_once(once, [] { engine_api::AddEngineApiImageRegistrar(); });
        const char* argv[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv));
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        // Lives to the end of SetUp and keeps the log output of the assembly load out of the test
        // results.
        LogCapture quiet;
        manager->AfterLoad(0);
        GetCommonScriptingClasses();
        // Remembered so that TearDown can put back whatever service was installed before.
        previousRaycast = GetIRaycast();
        SetIRaycast(&raycast);
    }

    void TearDown() override
    {
        SetIRaycast(previousRaycast);
        {
            // The scope ends before the runtime is cleaned up, so only messages from destroying
            // objects are captured. Pending renderers are processed while their objects still
            // exist.
            LogCapture quiet;
            Renderer::ProcessPendingRenderers(true);
            DestroyRootHierarchies();
            DestroyAllTestObjects();
        }
        // Comes after the objects are destroyed, since their managed wrappers belong to this
        // runtime. The modules and the scene are then taken down before the object world ends.
        CleanupScriptingRuntime();
        CleanupCullingGroups();
        UninstallCameraModule();
        ClearManagerContext();
        DestroyRendererScene();
        DestroyLODGroupManager();
        EndTestObjectWorld();
        SetScreenManager(nullptr);
        delete m_Scope;
    }

    // Creates a camera on its own game object. The depth is set before the camera is attached, and
    // a managed wrapper is made even when the caller does not ask for it, because the list tests
    // read cameras back through their wrappers.
    Camera* NewCamera(const char* name, float depth = 0, Obj* wrapper = nullptr)
    {
        Camera* camera = NewTestObject<Camera>();
        camera->Reset();
        camera->SetDepth(depth);
        MakeTestGameObject(name, nullptr, camera);
        Obj w = Wrap(camera, "Camera");
        if (wrapper != nullptr)
            *wrapper = w;
        return camera;
    }
    // Creates a managed object of the named engine class and ties it to the native one. An unknown
    // class name is reported by name through the expectation.
    Obj Wrap(Object* object, const char* className)
    {
        script::Class* klass = script::ClassFromName(script::AssemblyOpen(script::DomainGet(), "ZazavEngine.dll"),
                                                     "ZazavEngine", className);
        EXPECT_NE(klass, nullptr) << className;
        return AttachScriptingWrapper(script::ObjectNew(klass), object);
    }
    ScriptingArrayPtr CameraArray(int32_t length)
    {
        return ScriptingArrayNew(GetCommonScriptingClasses().camera, 8, length);
    }
    // Goes from an array slot to the native camera through the wrapper's cached pointer. An empty
    // slot gives null, which lets tests check that a slot was not filled. The pointer is read as
    // Object first, the type it was attached as, and then narrowed.
    Camera* Element(ScriptingArrayPtr array, int32_t i)
    {
        Obj o = ScriptingArrayGetElement(array, i);
        return o != nullptr ? static_cast<Camera*>(static_cast<Object*>(ScriptingObjectGetCachedPtr(o))) : nullptr;
    }
    // Comes with a wrapper already attached, so ScriptingWrapperFor can find it and the target
    // texture getter has an object to return.
    RenderTexture* NewRenderTexture()
    {
        RenderTexture* texture = NewTestObject<RenderTexture>();
        texture->SetWidth(64);
        texture->SetHeight(32);
        Wrap(texture, "RenderTexture");
        return texture;
    }

    RecordingGfxDevice device;
    ScopedTestGfxDevice* m_Scope = nullptr;
    MonoManager* manager = nullptr;
    RecordingRaycast raycast;
    IRaycast* previousRaycast = nullptr;
};

using GetFloat = float (*)(Obj);
using SetFloat = void (*)(Obj, float);
using GetInt = int32_t (*)(Obj);
using SetInt = void (*)(Obj, int32_t);
using Convert = void (*)(Obj, const ManagedVector3*, ManagedVector3*);
using ToRay = void (*)(Obj, const ManagedVector3*, ManagedRay*);
using RaycastTry = Obj (*)(Obj, const ManagedRay*, float, int32_t, int32_t);

// Sets values through the bindings and checks them on the native camera, then covers null and
// destroyed arguments and a destroyed instance.
TEST_F(CameraBindingsTest, SettingsReachTheEngineCamera)
{
    Obj a = nullptr, b = nullptr;
    Camera* first = NewCamera("A", 0, &a);
    Camera* second = NewCamera("B", 1, &b);
    CameraBinding<SetFloat>("set_fieldOfView")(a, 30);
    EXPECT_FLOAT_EQ(CameraBinding<GetFloat>("get_fieldOfView")(a), 30);
    EXPECT_FLOAT_EQ(first->GetFov(), 30);

    // Swapping the depths of two active, enabled cameras swaps their order.
    Camera* listed[2] = {};
    GetRenderManager().GetAllCameras(listed, 2);
    // Cameras are listed by ascending depth, so A at 0 comes before B at 1 until the setters below
    // exchange them.
    EXPECT_EQ(listed[0], first);
    CameraBinding<SetFloat>("set_depth")(a, 1);
    CameraBinding<SetFloat>("set_depth")(b, 0);
    GetRenderManager().GetAllCameras(listed, 2);
    EXPECT_EQ(listed[0], second);
    EXPECT_EQ(listed[1], first);

    {
        LogCapture log;
        // The value 4 needs bit 1 as well, so it is stored as 4 | 1 = 5 and a message is logged.
        CameraBinding<SetInt>("set_depthTextureMode")(a, 4);
        EXPECT_EQ(CameraBinding<GetInt>("get_depthTextureMode")(a), 5);
        EXPECT_EQ(log.Count("Motion vectors require depth texture. Adding this flag to depthTexureMode"), 1u);
        // Logs again even though the stored value is already 5: the check looks at the value
        // passed in, not at the one held.
        CameraBinding<SetInt>("set_depthTextureMode")(a, 4);
        EXPECT_EQ(log.Count("Motion vectors require depth texture. Adding this flag to depthTexureMode"), 2u);
        // 5 already contains both bits, so nothing is added and the count stays at 2.
        CameraBinding<SetInt>("set_depthTextureMode")(a, 5);
        EXPECT_EQ(log.Count("Motion vectors require depth texture. Adding this flag to depthTexureMode"), 2u);
    }

    // The flag is stored; the answer is what the camera really does.
    CameraBinding<void (*)(Obj, ScriptingBool)>("set_hdr")(a, 1);
    EXPECT_TRUE(first->GetHDR());
    EXPECT_EQ(CameraBinding<ScriptingBool (*)(Obj)>("get_hdr")(a), first->CalculateUsingHDR() ? 1 : 0);

    // Null and destroyed textures draw to the screen without an error.
    using SetObject = void (*)(Obj, Obj);
    RenderTexture* texture = NewRenderTexture();
    Obj textureWrapper = ScriptingWrapperFor(texture);
    CameraBinding<SetObject>("set_targetTexture")(a, textureWrapper);
    EXPECT_EQ(first->GetTargetTexture(), texture);
    // Compares the wrapper itself, so the getter must hand back the existing managed object and
    // not a new one.
    EXPECT_EQ(CameraBinding<Obj (*)(Obj)>("get_targetTexture")(a), textureWrapper);
    EXPECT_EQ(Raised([&] { CameraBinding<SetObject>("set_targetTexture")(a, nullptr); }), "<none>");
    EXPECT_EQ(first->GetTargetTexture(), nullptr);
    EXPECT_EQ(CameraBinding<Obj (*)(Obj)>("get_targetTexture")(a), nullptr);
    // Set again first, so the null target expected below can only come from the call with the
    // destroyed texture.
    CameraBinding<SetObject>("set_targetTexture")(a, textureWrapper);
    ScriptingObjectSetCachedPtr(textureWrapper, nullptr); // as once destroyed
    EXPECT_EQ(Raised([&] { CameraBinding<SetObject>("set_targetTexture")(a, textureWrapper); }), "<none>");
    EXPECT_EQ(first->GetTargetTexture(), nullptr);

    // A destroyed camera as the instance: the binding frame's exception.
    ScriptingObjectSetCachedPtr(b, nullptr);
    // The message is empty here, not missing: Raised would print "<null>" for a missing one.
    EXPECT_EQ(Raised([&] { CameraBinding<GetFloat>("get_depth")(b); }), "System.NullReferenceException: ");
}

// Uses the right half of an 800 x 600 screen, so a conversion that forgot the viewport's offset or
// its width would give different numbers.
TEST_F(CameraBindingsTest, ConversionsMapThroughThePixelRect)
{
    Obj a = nullptr;
    Camera* camera = NewCamera("A", 0, &a);
    CameraRect half;
    half.x = 0.5f;
    half.y = 0;
    half.width = 0.5f;
    half.height = 1;
    camera->SetNormalizedViewportRect(half);
    ManagedRect pixel{};
    CameraBinding<void (*)(Obj, ManagedRect*)>("INTERNAL_get_pixelRect")(a, &pixel);
    // The normalized rect scaled by the screen: 0.5 * 800 = 400 for x and width, 1 * 600 for the
    // height.
    EXPECT_EQ(pixel.x, 400);
    EXPECT_EQ(pixel.width, 400);
    EXPECT_EQ(pixel.height, 600);

    ManagedRay near{}, far{};
    const ManagedVector3 atZero{100, 50, 0}, atSeven{100, 50, 7};
    CameraBinding<ToRay>("INTERNAL_CALL_ScreenPointToRay")(a, &atZero, &near);
    CameraBinding<ToRay>("INTERNAL_CALL_ScreenPointToRay")(a, &atSeven, &far);
    // Compared byte for byte, because the z of the screen point must have no influence on the ray.
    EXPECT_EQ(std::memcmp(&near, &far, sizeof near), 0);

    const ManagedVector3 screen{600, 150, 5};
    ManagedVector3 viewport{};
    CameraBinding<Convert>("INTERNAL_CALL_ScreenToViewportPoint")(a, &screen, &viewport);
    // Measured within the pixel rect: (600 - 400) / 400 = 0.5 and 150 / 600 = 0.25. The z value
    // passes through unchanged.
    EXPECT_FLOAT_EQ(viewport.x, 0.5f);
    EXPECT_FLOAT_EQ(viewport.y, 0.25f);
    EXPECT_FLOAT_EQ(viewport.z, 5);

    // Viewport to world goes through the same screen point.
    ManagedVector3 fromViewport{}, fromScreen{};
    // Takes the viewport point computed above, so both calls describe the same place and should
    // agree up to rounding.
    CameraBinding<Convert>("INTERNAL_CALL_ViewportToWorldPoint")(a, &viewport, &fromViewport);
    CameraBinding<Convert>("INTERNAL_CALL_ScreenToWorldPoint")(a, &screen, &fromScreen);
    EXPECT_NEAR(fromViewport.x, fromScreen.x, 1e-4f);
    EXPECT_NEAR(fromViewport.y, fromScreen.y, 1e-4f);
    EXPECT_NEAR(fromViewport.z, fromScreen.z, 1e-4f);

    // And world to viewport back again, z the distance.
    ManagedVector3 back{};
    CameraBinding<Convert>("INTERNAL_CALL_WorldToViewportPoint")(a, &fromScreen, &back);
    EXPECT_NEAR(back.x, 0.5f, 1e-4f);
    EXPECT_NEAR(back.y, 0.25f, 1e-4f);
    // The distance gets a wider tolerance than x and y.
    EXPECT_NEAR(back.z, 5, 1e-3f);

    ManagedRay viaViewport{};
    CameraBinding<ToRay>("INTERNAL_CALL_ViewportPointToRay")(a, &viewport, &viaViewport);
    ManagedRay viaScreen{};
    CameraBinding<ToRay>("INTERNAL_CALL_ScreenPointToRay")(a, &screen, &viaScreen);
    EXPECT_NEAR(viaViewport.direction.x, viaScreen.direction.x, 1e-5f);
    // The viewport point (0.5, 0.25) and the screen point (600, 150) are the same spot, so the two
    // rays should point the same way.
    EXPECT_NEAR(viaViewport.direction.y, viaScreen.direction.y, 1e-5f);
}

// Covers the order of the camera list, the handling of null, short and long arrays, and the choice
// of the main camera.
TEST_F(CameraBindingsTest, CameraListsAndTheMainCamera)
{
    using Fill = int32_t (*)(ScriptingArrayPtr);
    Fill getAll = CameraBinding<Fill>("GetAllCameras");
    // Asked before any camera exists: the answer is null, with no exception.
    EXPECT_EQ(CameraBinding<Obj (*)()>("get_main")(), nullptr);

    Camera* offscreen = NewCamera("Off", -5);
    offscreen->SetTargetTexture(NewRenderTexture());
    // The camera was created without a target, so setting one is followed by adding it again to
    // move it to the other list.
    GetRenderManager().AddCamera(offscreen); // re-listed among the off-screen ones
    Camera* back = NewCamera("Back", 1);
    Camera* front = NewCamera("Front", 0);
    ASSERT_EQ(CameraBinding<int32_t (*)()>("get_allCamerasCount")(), 3);

    // This exception carries the text "(null)", unlike the empty message raised for a destroyed
    // camera instance.
    EXPECT_EQ(Raised([&] { getAll(nullptr); }), "System.NullReferenceException: (null)");
    ScriptingArrayPtr shortArray = CameraArray(2);
    EXPECT_EQ(Raised([&] { getAll(shortArray); }),
              "System.ArgumentException: Passed in array to fill with cameras is to small to hold the number of "
              "cameras. Use Camera.allCamerasCount to get the needed size.");
    // The length is checked before anything is stored, so the short array stays empty.
    EXPECT_EQ(Element(shortArray, 0), nullptr);

    ScriptingArrayPtr exact = CameraArray(3);
    EXPECT_EQ(getAll(exact), 3);
    // On-screen cameras come first by depth, 0 and then 1. The off-screen one is last although its
    // depth of -5 is the lowest, so depth orders cameras only within their own group.
    EXPECT_EQ(Element(exact, 0), front);
    EXPECT_EQ(Element(exact, 1), back);
    EXPECT_EQ(Element(exact, 2), offscreen);
    ScriptingArrayPtr longer = CameraArray(4);
    // The return value is the number of cameras written, not the length of the array; the spare
    // fourth slot stays null.
    EXPECT_EQ(getAll(longer), 3);
    EXPECT_EQ(Element(longer, 2), offscreen);
    EXPECT_EQ(Element(longer, 3), nullptr);
    ScriptingArrayPtr all = CameraBinding<ScriptingArrayPtr (*)()>("get_allCameras")();
    ASSERT_EQ(ScriptingArrayLength(all), 3);
    EXPECT_EQ(Element(all, 0), front);

    // The first active, enabled camera of the objects tagged 5.
    back->GetGameObjectPtr()->SetTag(kMainCameraTag);
    front->GetGameObjectPtr()->SetTag(kMainCameraTag);
    // Both cameras carry the tag, and the one tagged first is disabled, so the search has to move
    // on to the next.
    back->SetEnabled(false);
    EXPECT_EQ(CameraBinding<Obj (*)()>("get_main")(), ScriptingWrapperFor(front));
    front->SetEnabled(false);
    // The tags are still there, but no enabled camera is left, so the answer is null.
    EXPECT_EQ(CameraBinding<Obj (*)()>("get_main")(), nullptr);
}

// A null source is reported in the log and not as an exception. A copy from a real camera follows,
// to show that the binding does copy when it can.
TEST_F(CameraBindingsTest, CopyFromNullLogsAndChangesNothing)
{
    Obj a = nullptr;
    Camera* camera = NewCamera("A", 0, &a);
    camera->SetFov(33);
    LogCapture log;
    EXPECT_EQ(Raised([&] { CameraBinding<void (*)(Obj, Obj)>("CopyFrom")(a, nullptr); }), "<none>");
    EXPECT_EQ(log.Count("Camera to copy from must not be null"), 1u);
    // Still the value set above, so the refused call did not reset the camera to defaults.
    EXPECT_FLOAT_EQ(camera->GetFov(), 33);

    Obj b = nullptr;
    Camera* other = NewCamera("B", 0, &b);
    other->SetFov(70);
    CameraBinding<void (*)(Obj, Obj)>("CopyFrom")(a, b);
    EXPECT_FLOAT_EQ(camera->GetFov(), 70);
}

// Checks what reaches the ray-cast service: which inputs are turned away beforehand, how the
// direction is normalised and how the masks are combined.
TEST_F(CameraBindingsTest, RaycastTryCastsTheNormalisedRayWithTheCameraMasks)
{
    Obj a = nullptr;
    Camera* camera = NewCamera("A", 0, &a);
    // The two masks share bits 2 and 3: 0x0F & 0x3C = 0x0C. Removing layer 2, which is 0x04,
    // leaves 0x08.
    camera->SetCullingMask(0x0F);
    camera->SetEventMask(0x3C);
    GameObject* target = MakeTestGameObject("Target");
    Wrap(target, "GameObject");
    raycast.hitObject = target;
    RaycastTry query = CameraBinding<RaycastTry>("INTERNAL_CALL_RaycastTry");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // The queried flag tells whether the service should be called at all. A zero or NaN distance
    // and a direction that is too short or not finite stop in the binding; an infinite distance is
    // allowed.
    struct Case
    {
        const char* name;
        ManagedVector3 direction;
        float distance;
        bool queried;
    };
    const Case cases[] = {
        {"distance 0", {0, 0, 2}, 0, false},
        {"NaN distance", {0, 0, 2}, nan, false},
        {"direction of length 1e-5", {0, 0, 1e-5f}, 10, false},
        {"NaN direction", {nan, 0, 1}, 10, false},
        {"infinite direction", {inf, 0, 1}, 10, false},
        {"plain ray", {0, 0, 2}, 10, true},
        {"unlimited distance", {0, 3, 4}, inf, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The recorder is shared by all the cases, so it is emptied to make the count below belong
        // to this one.
        raycast.queries.clear();
        const ManagedRay ray{{1, 2, 3}, c.direction};
        // The mask argument has all the relevant layers set, so the mask that arrives is decided
        // by the camera alone.
        const Obj result = query(a, &ray, c.distance, 0x7FFFFFFF, 0);
        // Fatal on a mismatch, because the code below reads the first recorded query.
        ASSERT_EQ(raycast.queries.size(), c.queried ? 1u : 0u);
        if (!c.queried)
        {
            EXPECT_EQ(result, nullptr);
            continue;
        }
        EXPECT_EQ(result, ScriptingWrapperFor(target));
        const RecordingRaycast::Query& q = raycast.queries[0];
        EXPECT_EQ(q.mask, 0x08); // (0x0F & 0x3C) without layer 2
        EXPECT_EQ(q.trigger, 0);
        EXPECT_EQ(q.distance, c.distance);
        EXPECT_FLOAT_EQ(q.ray.origin.y, 2);
        // Worked out independently of the binding: {0, 3, 4} has length 5, so z should arrive as 4
        // / 5 = 0.8, while {0, 0, 2} gives 1.
        const float length = std::sqrt(c.direction.x * c.direction.x + c.direction.y * c.direction.y +
                                       c.direction.z * c.direction.z);
        EXPECT_FLOAT_EQ(q.ray.direction.z, c.direction.z / length);
    }

    const ManagedRay ray{{0, 0, 0}, {0, 0, 1}};
    // A hit without a game object, and no hit at all.
    raycast.hitObject = nullptr;
    // The service reports a hit here, but there is no object to wrap, so the result is null.
    EXPECT_EQ(query(a, &ray, 10, -1, 0), nullptr);
    raycast.hitObject = target;
    raycast.answer = false;
    // The hit object is set again, so the null result comes from the service's answer alone.
    EXPECT_EQ(query(a, &ray, 10, -1, 0), nullptr);
    raycast.answer = true;
    // Masks that share only layer 2 still query, with nothing to hit.
    camera->SetCullingMask(0x04);
    // 0x04 & 0x06 leaves only layer 2, and removing that gives 0. The empty mask is still passed
    // on to the service.
    camera->SetEventMask(0x06);
    raycast.queries.clear();
    query(a, &ray, 10, -1, 0);
    ASSERT_EQ(raycast.queries.size(), 1u);
    EXPECT_EQ(raycast.queries[0].mask, 0);
    // No service installed: null.
    SetIRaycast(nullptr);
    // The binding has to cope with a missing service. TearDown installs the previous one, so
    // nothing needs restoring here.
    EXPECT_EQ(query(a, &ray, 10, -1, 0), nullptr);
    // The 2D query answers null until a 2D physics module installs one.
    EXPECT_EQ(CameraBinding<Obj (*)(Obj, const ManagedRay*, float, int32_t)>("INTERNAL_CALL_RaycastTry2D")(a, &ray, 10, -1),
              nullptr);
}
} // namespace camera_bindings_test
