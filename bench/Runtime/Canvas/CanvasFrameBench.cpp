// A frame of 20 unchanged overlay canvases (fitting, the prepare step with
// each canvas's update, the overlay pass) against the same frame steps with
// no canvases: an unchanged canvas schedules no job (counter "jobs").

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Canvas/Canvas.h"
#include "Runtime/Canvas/CanvasGeometry.h"
#include "Runtime/Canvas/CanvasManager.h"
#include "Runtime/Canvas/CanvasRenderer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/NullGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/support/objects/TestHierarchy.h"
#include "tests/support/objects/TestObjectWorld.h"

struct ChainWorld;
ChainWorld& Chain();

namespace
{
constexpr int kCanvases = 20;
constexpr int kElementsPerCanvas = 10;

void Frame()
{
    UI::CanvasManager& manager = UI::GetCanvasManager();
    manager.UpdateRectTransforms();
    manager.PlaceCameraCanvases();
    manager.WillRenderCanvases();
    manager.DrawOverlayCanvases(0);
}

// 20 overlay canvases of 10 quads each, made once in the binary's world.
std::vector<GameObject*>& Canvases()
{
    static std::vector<GameObject*> roots;
    if (!roots.empty())
        return roots;
    Chain();
    // A device that draws nothing, so the overlay pass walks the groups.
    static NullGfxDevice device;
    if (!IsGfxDevicePresent())
        SetGfxDevice(&device);
    Mesh* quad = NewTestObject<Mesh>();
    const Vector3f corners[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    quad->SetVertices(corners, 4);
    const int32_t indices[6] = {0, 1, 2, 2, 3, 0};
    quad->SetIndicesFromInt32(indices, 6, 0, 0, true);
    Material* material = NewTestObject<Material>();
    for (int c = 0; c < kCanvases; ++c)
    {
        UI::Canvas* canvas = NewTestObject<UI::Canvas>();
        canvas->m_RenderMode = UI::kScreenSpaceOverlay;
        GameObject* root = MakeTestGameObject("canvas", nullptr, canvas);
        for (int e = 0; e < kElementsPerCanvas; ++e)
        {
            UI::CanvasRenderer* r = NewTestObject<UI::CanvasRenderer>();
            GameObject* go = MakeTestGameObject("element", root, r);
            go->GetTransform()->SetLocalPosition(Vector3f(float(e * 12), 0, 0));
            r->SetMesh(quad);
            r->SetMaterialCount(1);
            r->SetMaterial(material, 0);
            r->FindCanvas();
        }
        roots.push_back(root);
    }
    return roots;
}

void SetCanvasesActive(bool active)
{
    for (GameObject* go : Canvases())
        go->SetActive(active);
}

void BM_FrameOf20UnchangedCanvases(benchmark::State& state)
{
    SetCanvasesActive(true);
    // The first frames collect, synchronise and batch; then nothing changes.
    for (int i = 0; i < 3; ++i)
        Frame();
    const int32_t jobs = UI::GetCanvasGeometryCounters().chainsScheduled;
    const int64_t drawn = UI::GetCanvasDrawCounters().overlayCanvases;
    for (auto _ : state)
        Frame();
    state.counters["jobs"] = double(UI::GetCanvasGeometryCounters().chainsScheduled - jobs);
    state.counters["canvases_drawn_per_frame"] =
        double(UI::GetCanvasDrawCounters().overlayCanvases - drawn) / double(state.iterations());
}
BENCHMARK(BM_FrameOf20UnchangedCanvases)->Unit(benchmark::kMicrosecond);

// Baseline: the same frame steps with no canvases listed.
void BM_FrameWithoutCanvases(benchmark::State& state)
{
    SetCanvasesActive(false);
    for (auto _ : state)
        Frame();
    state.counters["canvases"] = double(UI::GetCanvasManager().GetTopLevelCanvases().size());
}
BENCHMARK(BM_FrameWithoutCanvases)->Unit(benchmark::kMicrosecond);
} // namespace
