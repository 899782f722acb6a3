// The input bindings the game calls every frame, through their resolved
// binding slots as managed code calls them, against the direct calls of the
// input manager and the touch table they wrap:
// - GetKeyInt over every key code (1-569) against InputManager::GetKey;
// - INTERNAL_CALL_GetTouch over a frame of 10 touches against the touch
//   table's GetTouch.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputPlatform.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/UITouch.h"
#include "platform/scriptruntime/ScriptInternalCall.h"

namespace
{
constexpr int kTouches = 10;

script::InternalCall<int32_t(int32_t)> s_GetKeyInt{"ZazavEngine.Input::GetKeyInt(ZazavEngine.KeyCode)"};
script::InternalCall<void(int32_t, void*)> s_GetTouch{
    "ZazavEngine.Input::INTERNAL_CALL_GetTouch(System.Int32,ZazavEngine.Touch&)"};

// The runtime with every binding registered, an input manager holding a few
// keys, and a frame of touches in the table.
struct World
{
    World()
    {
        CreateKeyNameMap();
        const char* argv[] = {""};
        InitializeScriptingRuntime("/tmp/Data/Managed", "/tmp/Data/Managed", 1, argv);
        input.emplace();
        SetInputManager(&*input);
        for (int key : {32, 97, 273, 323})
            input->SetKeyState(key, true);
        InstallTouchInputPlatform();
        ResetInput();
        view = std::make_shared<UIView>();
        view->frameSize = {375, 667};
        std::vector<std::shared_ptr<UITouch>> all;
        for (int i = 0; i < kTouches; ++i)
        {
            auto t = std::make_shared<UITouch>();
            t->view = view;
            t->location = t->previousLocation = {double(10 * i), double(20 * i)};
            all.push_back(t);
            UpdateTouches({t}, all);
        }
        ProcessTouchesForFrame();
    }
    // In place: the engine frees objects with its own allocator, not delete.
    std::optional<InputManager> input;
    std::shared_ptr<UIView> view;
};

World& GetWorld()
{
    static World* world = new World();
    return *world;
}

void BM_GetKeyInt_Binding(benchmark::State& state)
{
    GetWorld();
    int32_t held = 0;
    for (auto _ : state)
        for (int32_t key = 1; key <= 569; ++key)
            held += s_GetKeyInt(key);
    benchmark::DoNotOptimize(held);
    state.SetItemsProcessed(state.iterations() * 569);
}
BENCHMARK(BM_GetKeyInt_Binding);

void BM_GetKeyInt_DirectBaseline(benchmark::State& state)
{
    const InputManager& input = *GetWorld().input;
    int32_t held = 0;
    for (auto _ : state)
        for (int32_t key = 1; key <= 569; ++key)
        {
            benchmark::DoNotOptimize(&input);
            held += GetInputManager().GetKey(key) ? 1 : 0;
        }
    benchmark::DoNotOptimize(held);
    state.SetItemsProcessed(state.iterations() * 569);
}
BENCHMARK(BM_GetKeyInt_DirectBaseline);

void BM_GetTouch_Binding(benchmark::State& state)
{
    GetWorld();
    unsigned char touch[TouchRecord::kTouchScriptLayoutSize];
    for (auto _ : state)
        for (int32_t i = 0; i < kTouches; ++i)
        {
            s_GetTouch(i, touch);
            benchmark::DoNotOptimize(touch);
        }
    state.SetItemsProcessed(state.iterations() * kTouches);
}
BENCHMARK(BM_GetTouch_Binding);

void BM_GetTouch_DirectBaseline(benchmark::State& state)
{
    GetWorld();
    TouchRecord touch;
    for (auto _ : state)
        for (uint32_t i = 0; i < uint32_t(kTouches); ++i)
        {
            GetTouch(i, touch);
            benchmark::DoNotOptimize(touch);
        }
    state.SetItemsProcessed(state.iterations() * kTouches);
}
BENCHMARK(BM_GetTouch_DirectBaseline);
} // namespace
