/*
 * Times immediate-mode GUI work in two pairs: styled buttons on a repaint event against the bare
 * style draws, and control ID lookups on a layout event against a scan of a plain vector. Each
 * iteration is one GUI pass: Begin prepares the event and opens the clip and GUI state, the
 * controls run, and End closes both in reverse order. The vector scan alone needs no pass. GUI
 * objects are built once per benchmark and kept across iterations, so the loops mostly run on
 * state that earlier passes left behind.
 */
#include <vector>

#include <benchmark/benchmark.h>

#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/Input/GUIEventManager.h"

namespace
{
constexpr int kButtons = 50;
constexpr int kControls = 200;

struct Pass
{
    // Must stay declared ahead of state, which is constructed from it; members are initialised in
    // declaration order.
    GUIKeyboardState keyboard;
    GUIState state{0, keyboard};
    ObjectGUIState object;
    GUIStyle style;
    NativeGUIContent content;

    void Begin(int type)
    {
        EventRecord& e = state.GetCurrentEvent();
        e.type = type;
        // The point (5, 5) lies inside button 0, which spans 56 by 26 from the origin, and outside
        // the others.
        e.mousePositionX = e.mousePositionY = 5.0f;
        state.clip.BeginOnEvent(e);
        BeginGUIState(state, object);
    }
    void End()
    {
        EndGUIState(state);
        state.clip.EndOnEvent(state.GetCurrentEvent());
    }
};

// Ten buttons a row on a 60 by 30 pitch, leaving gaps of 4: button 23 is at (180, 60).
GUIRectf ButtonRect(int i)
{
    return GUIRectf{float(i % 10) * 60.0f, float(i / 10) * 30.0f, 56.0f, 26.0f};
}

void BM_RepaintStyledButtons(benchmark::State& s)
{
    Pass pass;
    for (auto _ : s)
    {
        pass.Begin(kGUIRepaint);
        for (int i = 0; i < kButtons; ++i)
            benchmark::DoNotOptimize(DoButton(pass.state, ButtonRect(i), pass.content, pass.style));
        pass.End();
    }
    s.SetItemsProcessed(s.iterations() * kButtons);
}
BENCHMARK(BM_RepaintStyledButtons);

// Baseline: the style draws alone, in one clip pass.
void BM_DirectStyleDraws(benchmark::State& s)
{
    Pass pass;
    for (auto _ : s)
    {
        pass.Begin(kGUIRepaint);
        for (int i = 0; i < kButtons; ++i)
            pass.style.Draw(pass.state, ButtonRect(i), pass.content, false, false, false, false);
        pass.End();
        benchmark::ClobberMemory();
    }
    s.SetItemsProcessed(s.iterations() * kButtons);
}
BENCHMARK(BM_DirectStyleDraws);

void BM_ControlIDs(benchmark::State& s)
{
    Pass pass;
    for (auto _ : s)
    {
        pass.Begin(kGUILayout);
        // Only seven different hints, 1000 to 1006, serve 200 requests, so a hint alone doesn't
        // identify a control; the order of requests matters too.
        for (int i = 0; i < kControls; ++i)
            benchmark::DoNotOptimize(pass.state.GetControlID(1000 + (i % 7), 0));
        pass.End();
    }
    s.SetItemsProcessed(s.iterations() * kControls);
}
BENCHMARK(BM_ControlIDs);

// Baseline: a cursor scan of a std::vector of the same hints.
void BM_VectorScanOfHints(benchmark::State& s)
{
    std::vector<int> hints;
    for (int i = 0; i < kControls; ++i)
        hints.push_back(1000 + (i % 7));
    for (auto _ : s)
    {
        size_t cursor = 0;
        int sum = 0;
        for (int i = 0; i < kControls; ++i)
        {
            const int hint = 1000 + (i % 7);
            // The search resumes after the previous match. As the hints are requested in the order
            // they were stored, request i matches at k = i on the first comparison.
            for (size_t k = cursor; k < hints.size(); ++k)
                if (hints[k] == hint)
                {
                    cursor = k + 1;
                    sum += int(k);
                    break;
                }
        }
        benchmark::DoNotOptimize(sum);
    }
    s.SetItemsProcessed(s.iterations() * kControls);
}
BENCHMARK(BM_VectorScanOfHints);
} // namespace
