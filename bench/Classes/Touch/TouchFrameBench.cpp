#include <benchmark/benchmark.h>

#include <cstring>
#include <malloc.h>
#include <memory>
#include <optional>
#include <vector>

#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/InputPlatform.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/iOSPlatform/ScreenManagerIPhone.h"
#include "Runtime/iOSPlatform/TouchInput.h"
#include "platform/ios/DeviceProfile.h"
#include "platform/ios/HostScreens.h"
#include "platform/ios/UITouch.h"

// One input frame with every one of the 128 touch slots live and moving:
// the event that moves them all, then ProcessTouchesForFrame (the phase
// merge, the frame list and the mouse emulation), with the allocations it
// makes counted (the touch step allocates nothing per event or per frame).
// Baseline: a memcpy of the 128 records, the least a frame list costs.

extern "C" void* __libc_malloc(size_t);
extern "C" void* __libc_calloc(size_t, size_t);
extern "C" void* __libc_realloc(void*, size_t);
extern "C" void* __libc_memalign(size_t, size_t);
extern "C" void __libc_free(void*);

namespace
{
long g_Allocations = 0;
inline void Count()
{
    ++g_Allocations;
}

struct TouchFrame
{
    TouchFrame()
    {
        CreateKeyNameMap();
        input.emplace();
        SetInputManager(&*input);
        ResetIOSScreenState();
        CreateScreenManagerIPhone();
        SetReportedScreenSize(750, 1334);
        InstallTouchInputPlatform();
        ResetTouchInputForTests();
        view = std::make_shared<UIView>();
        view->frameSize = {375, 667};
        for (int i = 0; i < kMaxTouches; i++)
        {
            auto t = std::make_shared<UITouch>();
            t->view = view;
            t->location = t->previousLocation = {double(i % 16) * 20, double(i / 16) * 60};
            t->tapCount = 1;
            touches.push_back(t);
        }
        UpdateTouches(touches, touches);
        ProcessTouchesForFrame();
        for (auto& t : touches)
            t->phase = 1;
    }
    ~TouchFrame()
    {
        ResetTouchInputForTests();
        SetInputPlatform(nullptr);
        SetInputManager(nullptr);
    }
    void Step(double time)
    {
        for (auto& t : touches)
        {
            t->MoveTo(t->location.x + 0.5, t->location.y + 0.25);
            t->timestamp = time;
        }
        UpdateTouches(touches, touches);
        ProcessTouchesForFrame();
        // The emulated mouse's events, taken all at once as the GUI's frame
        // would (popping them one by one makes the queue's deque give back
        // and take blocks now and then).
        GetGUIEventManager().Clear();
    }
    std::optional<InputManager> input;
    std::shared_ptr<UIView> view;
    TouchSet touches;
};

void BM_TouchFrame128(benchmark::State& state)
{
    TouchFrame frame;
    double time = 1.0;
    frame.Step(time);
    for (auto _ : state)
    {
        time += 1.0 / 60.0;
        frame.Step(time);
    }
    // Counted apart from the timed loop, which the benchmark library may
    // allocate in.
    const long before = g_Allocations;
    for (int i = 0; i < 1000; i++)
    {
        time += 1.0 / 60.0;
        frame.Step(time);
    }
    state.counters["allocations_in_1000_frames"] = double(g_Allocations - before);
    if (GetTouchCount() != uint32_t(kMaxTouches))
        state.SkipWithError("the frame list lost touches");
}
BENCHMARK(BM_TouchFrame128);

void BM_MemcpyOf128Records(benchmark::State& state)
{
    std::vector<TouchRecord> from(kMaxTouches);
    std::vector<unsigned char> to(sizeof(TouchRecord) * kMaxTouches);
    for (auto _ : state)
    {
        std::memcpy(to.data(), static_cast<const void*>(from.data()), to.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOf128Records);
} // namespace

// Counting wrappers over glibc's allocator.
extern "C" void* malloc(size_t n)
{
    Count();
    return __libc_malloc(n);
}
extern "C" void* calloc(size_t a, size_t b)
{
    Count();
    return __libc_calloc(a, b);
}
extern "C" void* realloc(void* p, size_t n)
{
    Count();
    return __libc_realloc(p, n);
}
extern "C" void* memalign(size_t a, size_t n)
{
    Count();
    return __libc_memalign(a, n);
}
extern "C" int posix_memalign(void** out, size_t a, size_t n)
{
    Count();
    *out = __libc_memalign(a, n);
    return *out != nullptr ? 0 : 12;
}
extern "C" void* aligned_alloc(size_t a, size_t n)
{
    Count();
    return __libc_memalign(a, n);
}
extern "C" void free(void* p)
{
    __libc_free(p);
}

BENCHMARK_MAIN();
