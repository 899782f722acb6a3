// A pool hit (release and get again) against creating and destroying a
// render texture of the same description each time, on the null device.
// The same pair on the OpenGL ES device is in OpenGLES/.

#include <benchmark/benchmark.h>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
// Times taking a render texture back from the pool against building and destroying one. World sets
// up the device, the capabilities and the object types once, and both benchmarks call GetWorld
// first because they create textures. The device is a member of that static object, so the address
// given to the global setters stays valid between runs.
struct World
{
    NullGfxDevice device;
    World()
    {
        // Filled in by hand, so that neither the size limit nor the format table stands against
        // the 256 x 256 textures.
        GetGraphicsCaps().maxRenderTextureSize = 4096;
        for (bool& f : GetGraphicsCaps().renderTextureFormatSupport)
            f = true;
        SetGfxDevice(&device);
        SetRealGfxDevice(&device);
        BeginTestObjectWorld();
        NamedObject::RegisterClass();
        RegisterRenderersModuleClasses();
        FinishTestObjectWorld();
        InitializeTextureState();
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_PoolHit(benchmark::State& state)
{
    GetWorld();
    RenderBufferManager& pool = GetRenderBufferManager();
    // Taken before the loop, so the first timed release already has a texture to return. The
    // request inside the loop must repeat these arguments, or it would not match the released one.
    RenderTexture* rt = pool.GetTempBuffer(256, 256, 2, 0, 0, 1);
    for (auto _ : state)
    {
        pool.ReleaseTempBuffer(rt);
        rt = pool.GetTempBuffer(256, 256, 2, 0, 0, 1);
        benchmark::DoNotOptimize(rt);
    }
    // Balances the last get, then lets the pool collect what it holds.
    pool.ReleaseTempBuffer(rt);
    pool.GarbageCollect(0);
}
BENCHMARK(BM_PoolHit);

void BM_Baseline_CreateRenderTexture(benchmark::State& state)
{
    GetWorld();
    for (auto _ : state)
    {
        RenderTexture* rt = static_cast<RenderTexture*>(
            Object::CreateByType(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        rt->SetWidth(256);
        rt->SetHeight(256);
        // Size first, then the after-load step, then the creation of the surfaces, which depends
        // on both.
        rt->AfterLoad(4);
        rt->Create();
        benchmark::DoNotOptimize(rt->GetColorSurface());
        DestroySingleObject(rt);
    }
}
BENCHMARK(BM_Baseline_CreateRenderTexture);
} // namespace
