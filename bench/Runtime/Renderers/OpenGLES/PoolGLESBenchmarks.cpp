// A pool hit (release and get again) against creating and destroying a
// render texture of the same description each time, on the OpenGL ES device
// over Mesa (llvmpipe): there creation costs GL textures, renderbuffers and
// a framebuffer, which the pool keeps.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Renderers/RenderBufferManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "tests/support/objects/TestObjectWorld.h"

namespace
{
struct World
{
    GfxDeviceGLES* device = nullptr;
    World()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        device = CreateGfxDeviceGLESAtLevel(2);
        if (device == nullptr)
            std::abort();
        SetGfxDevice(device);
        SetRealGfxDevice(device);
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

// Binding the texture makes the device build its framebuffer, as a render
// loop would before drawing into it.
void Use(RenderTexture* rt)
{
    RenderTexture::SetActive(rt);
    RenderTexture::SetActive(nullptr);
}

void BM_PoolHitGLES(benchmark::State& state)
{
    GetWorld();
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* rt = pool.GetTempBuffer(256, 256, 2, 0, 0, 1);
    for (auto _ : state)
    {
        pool.ReleaseTempBuffer(rt);
        rt = pool.GetTempBuffer(256, 256, 2, 0, 0, 1);
        Use(rt);
        benchmark::DoNotOptimize(rt);
    }
    pool.ReleaseTempBuffer(rt);
    pool.GarbageCollect(0);
    GetWorld().device->Finish();
}
BENCHMARK(BM_PoolHitGLES);

void BM_Baseline_CreateRenderTextureGLES(benchmark::State& state)
{
    GetWorld();
    for (auto _ : state)
    {
        RenderTexture* rt = static_cast<RenderTexture*>(
            Object::CreateByType(TypeOf<RenderTexture>(), 0, kMemBaseObject, kCreateObjectDefault));
        rt->SetWidth(256);
        rt->SetHeight(256);
        rt->AfterLoad(4);
        rt->Create();
        Use(rt);
        benchmark::DoNotOptimize(rt->GetColorSurface());
        DestroySingleObject(rt);
    }
    GetWorld().device->Finish();
}
BENCHMARK(BM_Baseline_CreateRenderTextureGLES);
} // namespace
