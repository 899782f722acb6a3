// A property read through the managed wrapper against a direct read of the
// same field, and one mouse dispatch over four cameras against the four
// picking-ray calls it makes. The engine side is a small fake per camera;
// the dispatch reports the runtime's objects made per run after warm-up.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "Runtime/Scripting/ScriptingRuntime.h"
#include "engine-api/Camera.h"
#include "engine-api/EngineApi.h"
#include "engine-api/GameObject.h"
#include "engine-api/SendMouseEvents.h"
#include "platform/scriptruntime/ScriptRegistration.h"

namespace
{
using ZazavEngine::Camera;
using ZazavEngine::GameObject;

// Bindings that would reach the engine are replaced by the small functions below, which Runtime
// registers by name before it creates four cameras and one object to hit. Each camera's native
// pointer leads to a NativeCamera, while the other answers are constants or come from the globals.
// The frame counter drives the mouse button, so consecutive dispatches alternate between pressed
// and released. Benchmarks must call Get() before touching g_Cameras, which is empty until Runtime
// has been built.
struct NativeCamera
{
    float fov = 60;
};
// The cast is unchecked and holds only for cameras made by Runtime, whose native pointer is set to
// a NativeCamera.
NativeCamera* NativeOf(Camera* c)
{
    return static_cast<NativeCamera*>(c->m_NativePtr);
}

std::vector<Camera*> g_Cameras;
GameObject* g_Hit = nullptr;
int g_Frame = 0;

float GetFov(Camera* c)
{
    return NativeOf(c)->fov;
}
void MousePosition(ZazavEngine::Vector3* out)
{
    *out = ZazavEngine::Vector3{100, 100, 0};
}
// Down on odd frames and up on even ones, whichever button is asked for. It serves both the held
// and the just-pressed query, so the two agree within a frame.
int32_t Button(int32_t)
{
    return g_Frame & 1;
}
int32_t Count()
{
    return int32_t(g_Cameras.size());
}
// The length of the caller's array sets how many cameras are copied, so it must not exceed the
// number Count reports.
int32_t Fill(script::ArrayOf<Camera*> out)
{
    for (int32_t i = 0; i < out.Length(); ++i)
        out[i] = g_Cameras[size_t(i)];
    return out.Length();
}
// Null means no render texture, so no camera can be passed over for drawing into one.
ZazavEngine::RenderTexture* Target(Camera*)
{
    return nullptr;
}
// Contains the mouse position (100, 100), so the pointer is inside all four cameras.
void PixelRect(Camera*, ZazavEngine::Rect* out)
{
    *out = ZazavEngine::Rect{0, 0, 800, 600};
}
// -1 has all 32 bits set. Registered for both the event mask and the culling mask, it leaves every
// layer in when the two are combined.
int32_t AllLayers(Camera*)
{
    return -1;
}
int32_t ClearFlags(Camera*)
{
    return 3;
}
float Near(Camera*)
{
    return 0.3f;
}
float Far(Camera*)
{
    return 1000;
}
void ScreenPointToRay(Camera*, ZazavEngine::Vector3* p, ZazavEngine::Ray* out)
{
    *out = ZazavEngine::Ray{{p->x, p->y, 0}, {0, 0, 1}};
}
// Reports the same object for every camera and any ray, so a hit comes from the 3D query while the
// 2D one below finds nothing.
GameObject* RaycastTry(Camera*, ZazavEngine::Ray*, float, int32_t, ZazavEngine::QueryTriggerInteraction)
{
    return g_Hit;
}
GameObject* RaycastTry2D(Camera*, ZazavEngine::Ray*, float, int32_t)
{
    return nullptr;
}
script::Object* NoComponent(ZazavEngine::Component*, script::Object*, void* oneFurther)
{
    // The result slot lies one pointer before the address passed in, so it is written at index -1.
    // The caller may read the slot instead of the return value, so both must say null.
    static_cast<void**>(oneFurther)[-1] = nullptr;
    return nullptr;
}
void SendMessage(GameObject*, script::String*, script::Object*, ZazavEngine::SendMessageOptions) {}

struct Runtime
{
    Runtime()
    {
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Managed", "/tmp/Managed", 1, argv);
        script::AssemblyOpen(script::DomainGet(), engine_api::kImageFileName);
        const char* c = "ZazavEngine.Camera::";
        // Prefixes the class, so "get_fieldOfView" is registered as
        // "ZazavEngine.Camera::get_fieldOfView". The auto parameter lets each function keep its
        // own signature.
        auto add = [&](const char* name, auto f) { script::AddInternalCall((std::string(c) + name).c_str(), f); };
        add("get_fieldOfView", &GetFov);
        add("get_allCamerasCount", &Count);
        add("GetAllCameras", &Fill);
        add("get_targetTexture", &Target);
        add("INTERNAL_get_pixelRect", &PixelRect);
        add("get_eventMask", &AllLayers);
        add("get_cullingMask", &AllLayers);
        add("get_clearFlags", &ClearFlags);
        add("get_nearClipPlane", &Near);
        add("get_farClipPlane", &Far);
        add("INTERNAL_CALL_ScreenPointToRay", &ScreenPointToRay);
        add("INTERNAL_CALL_RaycastTry", &RaycastTry);
        add("INTERNAL_CALL_RaycastTry2D", &RaycastTry2D);
        script::AddInternalCall("ZazavEngine.Input::INTERNAL_get_mousePosition", &MousePosition);
        script::AddInternalCall("ZazavEngine.Input::GetMouseButton", &Button);
        script::AddInternalCall("ZazavEngine.Input::GetMouseButtonDown", &Button);
        script::AddInternalCall("ZazavEngine.Component::GetComponentFastPath", &NoComponent);
        script::AddInternalCall("ZazavEngine.GameObject::SendMessage", &SendMessage);
        // Static because the cameras keep the addresses of these elements after the constructor
        // returns.
        static NativeCamera natives[4];
        for (NativeCamera& n : natives)
        {
            Camera* camera = static_cast<Camera*>(script::ObjectNewOrRaise(script::ClassOf<Camera>()));
            camera->m_NativePtr = &n;
            g_Cameras.push_back(camera);
        }
        g_Hit = static_cast<GameObject*>(script::ObjectNewOrRaise(script::ClassOf<GameObject>()));
        // The object's own address serves as a non-null native pointer; none of the functions
        // above reads through it.
        g_Hit->m_NativePtr = g_Hit;
        // Direct calls skip the invocation that would run it.
        script::ClassInit(script::ClassOf<ZazavEngine::SendMouseEvents>());
    }
};
Runtime& Get()
{
    static Runtime runtime;
    return runtime;
}

void BM_FieldOfViewThroughTheWrapper(benchmark::State& state)
{
    Get();
    Camera* camera = g_Cameras[0];
    for (auto _ : state)
        benchmark::DoNotOptimize(camera->get_fieldOfView());
}
BENCHMARK(BM_FieldOfViewThroughTheWrapper);

void BM_FieldOfViewDirect(benchmark::State& state)
{
    Get();
    NativeCamera* camera = NativeOf(g_Cameras[0]);
    for (auto _ : state)
    {
        // Letting the native pointer escape makes the compiler assume the field may have changed,
        // so the value is loaded again in each iteration.
        benchmark::DoNotOptimize(camera);
        benchmark::DoNotOptimize(GetFov(g_Cameras[0]));
    }
}
BENCHMARK(BM_FieldOfViewDirect);

void BM_DispatchOverFourCameras(benchmark::State& state)
{
    Get();
    // A managed exception in the warm-up marks the benchmark as skipped with its message, instead
    // of ending the program.
    try
    {
        for (int i = 0; i < 4; ++i) // warm-up: buffers and hit arrays made
            ZazavEngine::SendMouseEvents::DoSendMouseEvents(1);
    }
    catch (const script::ManagedException& e)
    {
        char* text = script::StringToCString(script::ExceptionGetMessage(e.object));
        state.SkipWithError(text != nullptr ? text : "managed exception");
        // The text is a C copy owned by this code. It can be freed here because SkipWithError has
        // already taken its own copy, and freeing null does nothing.
        std::free(text);
        return;
    }
    const size_t before = script::GCObjectCount();
    int64_t runs = 0;
    for (auto _ : state)
    {
        // Advancing the frame flips the button, so the timed dispatches cover presses and releases
        // in equal measure.
        ++g_Frame;
        ZazavEngine::SendMouseEvents::DoSendMouseEvents(1);
        ++runs;
    }
    const size_t after = script::GCObjectCount();
    // The counts are unsigned, so a total that shrank is reported as 0 and not as a huge wrapped
    // number. Otherwise the growth is shared out: 120 new objects over 40 runs would give 3.
    state.counters["objects_per_dispatch"] = double(after > before ? after - before : 0) / double(runs);
}
BENCHMARK(BM_DispatchOverFourCameras);

// One iteration makes four calls, one per camera, to match one dispatch. The mouse vector equals
// what MousePosition reports.
void BM_FourScreenPointToRayCalls(benchmark::State& state)
{
    Get();
    ZazavEngine::Vector3 mouse{100, 100, 0};
    for (auto _ : state)
        for (Camera* camera : g_Cameras)
            benchmark::DoNotOptimize(camera->ScreenPointToRay(mouse));
}
BENCHMARK(BM_FourScreenPointToRayCalls);
} // namespace
