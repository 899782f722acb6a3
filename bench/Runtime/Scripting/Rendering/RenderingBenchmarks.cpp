// Rendering bindings against what they stand on: 10,000 GL immediate-mode
// vertices through the bindings against direct device calls;
// GeometryUtility.TestPlanesAABB over 10,000 boxes against the engine's
// plane test; Texture2D.GetPixels of 256 x 256 (a new managed array per
// call) against Texture2D::GetPixels into a kept buffer.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Intersection.h"
#include "Runtime/Math/Plane.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/MonoManager.h"
#include "Runtime/Scripting/ScriptingAccess.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"
#include "engine-api/EngineApi.h"
#include "platform/scriptruntime/ScriptRegistration.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Measures the overhead that rendering bindings put on top of the engine code beneath them. The
// World installs a device that only adds up vertices, then prepares a texture with a managed
// wrapper, and six planes and a set of boxes that both sides test. Each binding is looked up by
// name before its loop and called through a plain function pointer, while its baseline calls the
// engine directly with matching sizes. Objects that must outlive a collection are held by GC
// handles, because one benchmark runs the collector.
constexpr int kVertices = 10000;
constexpr int kBoxes = 10000;
constexpr int kSide = 256;

// Immediate mode that only counts: both sides pay the same device work.
class CountingDevice : public NullGfxDevice
{
public:
    void ImmediateBegin(int, const uint32_t*) override {}
    // The sum makes each vertex's values count, so the calls cannot be dropped as useless. It is
    // never reset and runs on across iterations and benchmarks, so its value means nothing in
    // itself.
    void ImmediateVertex(float x, float y, float z) override
    {
        sum += x + y + z;
        ++count;
    }
    void ImmediateEnd() override {}
    float sum = 0;
    int count = 0;
};

struct World
{
    World()
    {
        // Done before anything else so that the device is in place when the texture is made
        // further down. The engine keeps using this pointer, so the device is a member of the
        // World and lives as long as it does.
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        GameManager::RegisterClass();
        Texture::RegisterClass();
        Texture2D::RegisterClass();
        RegisterScriptingEngineClasses();
        FinishTestObjectWorld();
        // Comes after the texture classes are registered and before ScriptCreate makes the first
        // texture.
        InitializeTextureState();
        engine_api::AddEngineApiImageRegistrar();
        const char* argv[] = {""};
        InitializeScriptingRuntime("Managed", "Managed", 1, argv);
        manager = NewTestObject<MonoManager>();
        manager->m_AssemblyNames = {CoreString("ZazavEngine.dll")};
        manager->AfterLoad(0);
        GetCommonScriptingClasses();

        const char* error = nullptr;
        texture = Texture2D::ScriptCreate(kSide, kSide, 4, false, false, 0, &error);
        // Any engine-object wrapper will do: the binding reads its cached pointer.
        managedTexture = static_cast<ScriptingObjectPtr>(
            script::ObjectNew(GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "Object")));
        // Ties the wrapper to the native texture; without it the GetPixels binding would have no
        // texture to read.
        ScriptingObjectSetCachedPtr(managedTexture, texture);
        // The wrapper is otherwise known only through a raw pointer in native memory, and
        // script::Collect in the GetPixels benchmark could sweep it away.
        handle = ScriptingGCHandleNew(managedTexture);

        planes = ScriptingArrayNew(GetScriptingClassByName("ZazavEngine.dll", "ZazavEngine", "Plane"), sizeof(Plane), 6);
        planesHandle = ScriptingGCHandleNew(static_cast<ScriptingObjectPtr>(planes));
        // Planes are written straight into the array's storage, which works because the array was
        // made with sizeof(Plane) as its element size.
        Plane* p = static_cast<Plane*>(ScriptingArrayElementAddress(planes, 0, sizeof(Plane)));
        const Vector3f normals[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                     Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
        // One assignment fills both arrays, so the binding and the baseline test against identical
        // planes: three opposite pairs, each with 50 as its distance.
        for (int i = 0; i < 6; ++i)
            nativePlanes[i] = p[i] = Plane(normals[i], 50.0f);
        // Centres run from -100 to 99 in x, 0 to 36 in y and -45 to 45 in z. Box 250 sits at (-50,
        // 28, 23). Only x goes beyond the planes' distance of 50, so x is what varies the outcome.
        for (int i = 0; i < kBoxes; ++i)
            boxes.push_back(AABB(Vector3f(float(i % 200) - 100.0f, float(i % 37), float(i % 91) - 45.0f),
                                 Vector3f(1, 2, 3)));
    }

    CountingDevice device;
    MonoManager* manager = nullptr;
    Texture2D* texture = nullptr;
    ScriptingObjectPtr managedTexture = nullptr;
    ScriptingGCHandle handle{};
    ScriptingArrayPtr planes = nullptr;
    ScriptingGCHandle planesHandle{};
    Plane nativePlanes[6];
    std::vector<AABB> boxes;
};

World& GetWorld()
{
    static World world;
    return world;
}

// Returns the first row whose name matches exactly, or nullptr if no row does. Nothing checks F
// against the function found, so each caller must spell out the true parameter and return types.
template <class F> F Binding(const char* name)
{
    size_t count = 0;
    const BindingTable* const* tables = GetBindingTables(&count);
    for (size_t t = 0; t < count; ++t)
        for (size_t i = 0; i < tables[t]->count; ++i)
            if (std::strcmp(tables[t]->rows[i].name, name) == 0)
                return reinterpret_cast<F>(const_cast<void*>(tables[t]->rows[i].function));
    return nullptr;
}

void BM_GLVertices_Bindings(benchmark::State& state)
{
    World& w = GetWorld();
    auto begin = Binding<void (*)(int32_t)>("ZazavEngine.GL::BeginInternal");
    auto vertex = Binding<void (*)(float, float, float)>("ZazavEngine.GL::Vertex3");
    auto end = Binding<void (*)()>("ZazavEngine.GL::End");
    for (auto _ : state)
    {
        begin(7);
        for (int i = 0; i < kVertices; ++i)
            vertex(float(i), 1.0f, 2.0f);
        end();
    }
    // Reading the sum after the loop keeps the device's additions alive without adding a cost to
    // every vertex.
    benchmark::DoNotOptimize(w.device.sum);
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_GLVertices_Bindings);

void BM_GLVertices_DirectDeviceBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
    {
        GfxDevice& device = GetGfxDevice();
        // The mode has no bearing on the timing, since CountingDevice ignores both arguments.
        device.ImmediateBegin(2, nullptr);
        for (int i = 0; i < kVertices; ++i)
            device.ImmediateVertex(float(i), 1.0f, 2.0f);
        device.ImmediateEnd();
    }
    benchmark::DoNotOptimize(w.device.sum);
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_GLVertices_DirectDeviceBaseline);

// The form in which the binding takes a box: centre first, then extents, through a pointer. The
// order of the members must stay as it is, because the binding reads them by position.
struct ManagedBounds
{
    Vector3f center, extents;
};

void BM_TestPlanesAABB_Binding(benchmark::State& state)
{
    World& w = GetWorld();
    auto test = Binding<ScriptingBool (*)(ScriptingArrayPtr, const ManagedBounds*)>(
        "ZazavEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB");
    for (auto _ : state)
    {
        int inside = 0;
        for (const AABB& box : w.boxes)
        {
            // Built inside the loop, so copying the box into the managed form counts as part of
            // the binding's cost.
            const ManagedBounds b{box.center, box.extent};
            inside += test(w.planes, &b);
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_TestPlanesAABB_Binding);

void BM_TestPlanesAABB_EngineTestBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    for (auto _ : state)
    {
        int inside = 0;
        for (const AABB& box : w.boxes)
            inside += IntersectAABBPlanes(box, w.nativePlanes, 6) ? 1 : 0;
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_TestPlanesAABB_EngineTestBaseline);

void BM_GetPixels256_Binding(benchmark::State& state)
{
    World& w = GetWorld();
    auto getPixels = Binding<ScriptingArrayPtr (*)(ScriptingObjectPtr, int32_t, int32_t, int32_t, int32_t, int32_t)>(
        "ZazavEngine.Texture2D::GetPixels");
    // Counts calls so that a sweep comes after every 32nd one. Each call leaves behind an array of
    // 256 x 256 = 65,536 colours, so at most 32 of them from this loop pile up between sweeps.
    int64_t made = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(getPixels(w.managedTexture, 0, 0, kSide, kSide, 0));
        // The collector runs between frames only: sweep the arrays made so far.
        if (++made % 32 == 0)
        {
            // The sweep is housekeeping for the benchmark, so the clock stops around it and the
            // result shows only the GetPixels calls.
            state.PauseTiming();
            script::Collect();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GetPixels256_Binding);

void BM_GetPixels256_Texture2DBaseline(benchmark::State& state)
{
    World& w = GetWorld();
    // Sized once for all 65,536 pixels and reused, so this side pays for no allocation.
    std::vector<ColorRGBAf> out(size_t(kSide) * kSide);
    for (auto _ : state)
    {
        w.texture->GetPixels(0, 0, kSide, kSide, 0, out.data(), 0);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_GetPixels256_Texture2DBaseline);
} // namespace
namespace
{
// Sits between the two benchmarks above: it calls the engine's GetPixels directly, but writes into
// one managed array kept for the whole run. Comparing it with them separates the cost of writing
// to managed memory from that of making a new array for every call.
void BM_GetPixels256_IntoKeptManagedArray(benchmark::State& state)
{
    World& w = GetWorld();
    ScriptingArrayPtr kept = ScriptingArrayNew(GetCommonScriptingClasses().color, sizeof(ColorRGBAf), kSide * kSide);
    // Keeps the array alive while the loop writes through a raw address into it.
    ScriptingGCHandle h = ScriptingGCHandleNew(static_cast<ScriptingObjectPtr>(kept));
    for (auto _ : state)
    {
        w.texture->GetPixels(0, 0, kSide, kSide, 0,
                             static_cast<ColorRGBAf*>(ScriptingArrayElementAddress(kept, 0, sizeof(ColorRGBAf))), 0);
        benchmark::DoNotOptimize(kept);
    }
    // The library may run this function several times to settle on an iteration count, so each run
    // releases its own array.
    ScriptingGCHandleFree(h);
}
BENCHMARK(BM_GetPixels256_IntoKeptManagedArray);
} // namespace
