// A frame of input: the gamepad poll plus the swipe detector's update,
// against the same values read into a plain word. "ratio" is the paired
// median time ratio of 1000 frames of each.
#include <benchmark/benchmark.h>

#include <array>

#include "bench/support/PairedRatio.h"
#include "game/flow/input/GamepadInputSource.h"
#include "game/flow/input/TouchInput.h"

namespace
{
using namespace zz::game;

// The frame's raw controls: 9 buttons and 4 axes.
std::array<bool, 9> g_Buttons{};
std::array<float, 4> g_Axes{};
// Buttons, axes, touches and the touch clock all derive from this count, so it is advanced before
// SetControls and the reads. It is not reset between benchmarks; the pattern simply carries on.
int g_Frame = 0;

// The index is a template argument because the pad takes plain function pointers, which can't
// carry a captured slot number. The runtime argument is ignored.
template <int I> bool Button(int32_t)
{
    return g_Buttons[I];
}
template <int I> float Axis(int32_t)
{
    return g_Axes[I];
}

class FrameTouches : public ITouchSource
{
public:
    FrameTouches()
    {
        for (int i = 0; i < 2; ++i)
        {
            list[i] = ZazavEngine::Touch{};
            list[i].fingerId = i;
        }
    }
    void ReadTouches(std::vector<ZazavEngine::Touch>& out) override
    {
        // Two fingers that begin every 30 frames and otherwise move slowly.
        const bool begin = g_Frame % 30 == 0;
        // The fingers part along x from 100: at frame 31 they stand at 101 and 99, at frame 59 at
        // 129 and 71. Frame 60 puts both back at 100 with a new Began.
        for (int i = 0; i < 2; ++i)
        {
            list[i].phase = begin ? ZazavEngine::TouchPhase::Began : ZazavEngine::TouchPhase::Moved;
            list[i].position = ZazavEngine::Vector2{100.0f + static_cast<float>(g_Frame % 30) * (i == 0 ? 1 : -1), 50};
        }
        // Assigning reuses the vector's capacity, so a caller that keeps its vector doesn't
        // allocate again for two touches.
        out.assign(list.begin(), list.end());
    }
    // Sixty frames to a second, so one 30-frame touch cycle lasts half a second.
    float Time() override { return static_cast<float>(g_Frame) / 60.0f; }
    std::array<ZazavEngine::Touch, 2> list;
};

// The user pointer is the int given to TouchInput's constructor; both directions count into it.
void SwipeLeft(float, float, float, float, void* u)
{
    ++*static_cast<int*>(u);
}
void SwipeRight(float, float, float, float, void* u)
{
    ++*static_cast<int*>(u);
}

// Template indices are slots of g_Buttons and g_Axes, 0 to 8 and 0 to 3. A new control needs a
// larger array too, or its reader would run past the end.
GamepadInputSource MakePad()
{
    GamepadInputSource pad;
    pad.AddButton(&Button<0>, 7);
    pad.AddButton(&Button<1>, 6);
    pad.AddButton(&Button<2>, 5);
    pad.AddAxis(&Axis<0>, 2, 3);
    pad.AddAxis(&Axis<1>, 0, 1);
    pad.AddButton(&Button<3>, 8);
    pad.AddButton(&Button<4>, 9);
    pad.AddButton(&Button<5>, 10);
    pad.AddButton(&Button<6>, 11);
    pad.AddAxis(&Axis<2>, 10, 11);
    pad.AddAxis(&Axis<3>, 8, 9);
    pad.AddButton(&Button<7>, 17);
    pad.AddButton(&Button<8>, 18);
    return pad;
}

void SetControls()
{
    // Button i shows bit i of the frame count, so it changes every 2^i frames. At frame 5 (binary
    // 101) buttons 0 and 2 are down.
    for (size_t i = 0; i < g_Buttons.size(); ++i)
        g_Buttons[i] = ((g_Frame >> i) & 1) != 0;
    // Cycles through -0.6, -0.3, 0, 0.3 and 0.6, each axis one step ahead of the one before. Frame
    // 5 gives -0.6, -0.3, 0 and 0.3.
    for (size_t i = 0; i < g_Axes.size(); ++i)
        g_Axes[i] = static_cast<float>((g_Frame + static_cast<int>(i)) % 5 - 2) * 0.3f;
}

// The baseline: the same 13 values into one word, the touches copied.
int32_t PlainWord(FrameTouches& touches, std::vector<ZazavEngine::Touch>& copy)
{
    touches.ReadTouches(copy);
    int32_t word = 0;
    for (size_t i = 0; i < g_Buttons.size(); ++i)
        word |= g_Buttons[i] ? 1 << i : 0;
    // Positive axes take bits 10 to 13 and negative ones 20 to 23, clear of the button bits 0 to
    // 8. At frame 5 that sets bits 20, 21 and 13; the smallest deflection, 0.3, still passes the
    // 0.25 threshold.
    for (size_t i = 0; i < g_Axes.size(); ++i)
        word |= g_Axes[i] > 0.25f ? 1 << (10 + i) : g_Axes[i] < -0.25f ? 1 << (20 + i) : 0;
    return word;
}

void BM_InputFrame(benchmark::State& state)
{
    FrameTouches touches;
    TouchInput::SetSource(&touches);
    GamepadInputSource pad = MakePad();
    int swipes = 0;
    TouchInput swipe(SwipeConfig{20.0f, 3.0f}, &SwipeLeft, &SwipeRight, &swipes);
    for (auto _ : state)
    {
        ++g_Frame;
        SetControls();
        pad.Poll();
        swipe.Update();
        benchmark::DoNotOptimize(pad.GetPressedBits());
    }
    benchmark::DoNotOptimize(swipes);
    // The source is a local object, so the static pointer is cleared before it goes out of scope.
    TouchInput::SetSource(nullptr);
}
BENCHMARK(BM_InputFrame);

void BM_PlainWordFrame(benchmark::State& state)
{
    FrameTouches touches;
    std::vector<ZazavEngine::Touch> copy;
    for (auto _ : state)
    {
        ++g_Frame;
        SetControls();
        benchmark::DoNotOptimize(PlainWord(touches, copy));
    }
}
BENCHMARK(BM_PlainWordFrame);

void BM_RatioInputFrameToPlainWord(benchmark::State& state)
{
    FrameTouches touches;
    TouchInput::SetSource(&touches);
    GamepadInputSource pad = MakePad();
    int swipes = 0;
    TouchInput swipe(SwipeConfig{20.0f, 3.0f}, &SwipeLeft, &SwipeRight, &swipes);
    std::vector<ZazavEngine::Touch> copy;
    double ratio = 0.0;
    for (auto _ : state)
    {
        // Each iteration is a whole paired measurement and overwrites the last, so the counter
        // reports the final one.
        ratio = PairedRatio(
            [&]
            {
                for (int i = 0; i < 1000; ++i)
                {
                    ++g_Frame;
                    SetControls();
                    pad.Poll();
                    swipe.Update();
                    benchmark::DoNotOptimize(pad.GetPressedBits());
                }
            },
            [&]
            {
                for (int i = 0; i < 1000; ++i)
                {
                    ++g_Frame;
                    SetControls();
                    benchmark::DoNotOptimize(PlainWord(touches, copy));
                }
            },
            15);
    }
    state.counters["ratio"] = ratio;
    TouchInput::SetSource(nullptr);
}
// Fixed at three, since the library would otherwise choose the iteration count itself and each
// iteration is already thousands of frames.
BENCHMARK(BM_RatioInputFrameToPlainWord)->Iterations(3);

} // namespace
