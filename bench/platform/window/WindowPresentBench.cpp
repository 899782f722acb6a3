#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/DesktopWindow.h"

// Presenting a 750x1334 frame to the window's streaming texture (what each
// present costs the windowed run) against its baseline, a plain memcpy of
// the same pixels; the goal is at most 3 times the baseline. Showing the
// texture in the window is measured apart.

namespace
{
constexpr int kWidth = 750, kHeight = 1334;

std::vector<uint8_t>& Frame()
{
    static std::vector<uint8_t> frame = [] {
        std::vector<uint8_t> f(size_t(kWidth) * kHeight * 4);
        for (size_t i = 0; i < f.size(); ++i)
            f[i] = uint8_t(i * 31 + 7);
        return f;
    }();
    return frame;
}

DesktopWindow* Window()
{
    static std::unique_ptr<DesktopWindow> window = [] {
        if (!HasDesktopDisplay())
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::string error;
        return DesktopWindow::Open("Zazav", kWidth, kHeight, error);
    }();
    return window.get();
}

void BM_PresentFrameToWindowTexture(benchmark::State& state)
{
    DesktopWindow* window = Window();
    if (window == nullptr)
    {
        state.SkipWithError("no window");
        return;
    }
    const std::vector<uint8_t>& frame = Frame();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(window->UploadFrame(frame.data(), kWidth, kHeight));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_PresentFrameToWindowTexture);

void BM_BaselineMemcpyOfTheFrame(benchmark::State& state)
{
    const std::vector<uint8_t>& frame = Frame();
    std::vector<uint8_t> target(frame.size());
    for (auto _ : state)
    {
        std::memcpy(target.data(), frame.data(), frame.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame.size()));
}
BENCHMARK(BM_BaselineMemcpyOfTheFrame);

void BM_ShowTheTextureInTheWindow(benchmark::State& state)
{
    DesktopWindow* window = Window();
    if (window == nullptr || !window->UploadFrame(Frame().data(), kWidth, kHeight))
    {
        state.SkipWithError("no window");
        return;
    }
    for (auto _ : state)
        window->Show();
}
BENCHMARK(BM_ShowTheTextureInTheWindow);
} // namespace
