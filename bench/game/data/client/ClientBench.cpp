// HSV conversions against the work beneath them in the same binary:
// FromColor then ToColor of 10^6 colours against a loop computing only each
// colour's maximum and minimum. One orbit camera frame (the sweep and the
// clamped placement) against storing a pose alone, the transform writes a
// frame ends with.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "game/data/client/HsvColor.h"
#include "game/effects/cameras/CameraRigs.h"

using namespace zz::game;
using ZazavEngine::Color;
using ZazavEngine::Vector3;

namespace
{
constexpr size_t kColours = 1000000;

const std::vector<Color>& Colours()
{
    static const std::vector<Color> colours = [] {
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        std::vector<Color> v(kColours);
        for (Color& c : v)
            c = {unit(gen), unit(gen), unit(gen), 1.0f};
        return v;
    }();
    return colours;
}

void BM_HsvRoundTrip(benchmark::State& state)
{
    const auto& colours = Colours();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const Color& c : colours)
            sum += HsvColors::ToColor(HsvColors::FromColor(c)).g;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kColours));
}
BENCHMARK(BM_HsvRoundTrip)->Unit(benchmark::kMillisecond);

void BM_HsvBaselineMinMax(benchmark::State& state)
{
    const auto& colours = Colours();
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const Color& c : colours)
            sum += std::max(c.r, std::max(c.g, c.b)) - std::min(c.r, std::min(c.g, c.b));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kColours));
}
BENCHMARK(BM_HsvBaselineMinMax)->Unit(benchmark::kMillisecond);

struct Pose
{
    Vector3 position;
    Vector3 look;
};

void BM_OrbitFrame(benchmark::State& state)
{
    OrbitCamera orbit;
    orbit.loop = false;
    orbit.maximumAngle = 90.0f;
    OrbitBounds bounds;
    bounds.low = -2, bounds.high = 10, bounds.secondLow = -10, bounds.secondHigh = 10;
    Pose pose{};
    for (auto _ : state)
    {
        orbit.AdvanceSweep(1.0f / 60);
        orbit.Place({0, 0, 0}, orbit.angle, &bounds, pose.position, pose.look);
        benchmark::DoNotOptimize(pose);
    }
}
BENCHMARK(BM_OrbitFrame);

void BM_OrbitBaselinePoseWrite(benchmark::State& state)
{
    Pose pose{};
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 0.001f;
        pose.position = {x, 4.5f, -5.0f};
        pose.look = {-x, -3.0f, 5.0f};
        benchmark::DoNotOptimize(pose);
    }
}
BENCHMARK(BM_OrbitBaselinePoseWrite);
} // namespace
