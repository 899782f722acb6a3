// One frame's advance of 1,000 tree winds mid-transition (direction and
// strength blends, ten phases, fifteen vectors each), against a baseline
// that writes the same fifteen vectors from fixed values: the same curve
// reads at a strength known in advance, no transitions, no phases.

#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Terrain/SpeedTreeWind.h"

namespace
{
// Times advancing a thousand tree winds through their transitions, against filling their output
// vectors directly from the parameters at a fixed strength. Each benchmark makes its own set of
// winds, with simple rising curves, a first step at time 0 and then a new target. The baseline
// evaluates curves through the same function but keeps no state between frames.
constexpr int kWinds = 1000;

std::vector<SpeedTreeWind> MakeWinds()
{
    std::vector<SpeedTreeWind> winds(kWinds);
    for (int i = 0; i < kWinds; ++i)
    {
        SpeedTreeWind& w = winds[size_t(i)];
        // Curve k rises by 0.1 per point from k * 0.1, so curve 5 runs from 0.5 to 1.4.
        for (int k = 0; k < 10; ++k)
            for (int j = 0; j < 10; ++j)
                w.m_sParams.m_afOscillation[k][j] = float(k + j) * 0.1f;
        for (int j = 0; j < 10; ++j)
            w.m_sParams.LeafGroup1.m_afRippleDistance[j] = w.m_sParams.BranchLevel1.m_afDistance[j] = float(j);
        // Each wind takes a step at time 0 before its target is set, so the timed steps continue
        // from an initialized state.
        w.Advance(true, 0.0);
        // Targets alternate between strengths 0.25 and 0.75, so neighbouring winds do not blend
        // towards the same value.
        w.SetTarget(Vector3f(0, 0, 1), 0.25f + 0.5f * float(i % 2));
    }
    return winds;
}

void BM_AdvanceTreeWinds(benchmark::State& state)
{
    std::vector<SpeedTreeWind> winds = MakeWinds();
    // Advances by 0.001 per iteration until it reaches 2.0, then starts again at 0.001, however
    // many iterations the harness asks for.
    double t = 0.0;
    for (auto _ : state)
    {
        // Within the transitions, so every blend runs.
        t = t < 2.0 ? t + 0.001 : 0.001;
        for (SpeedTreeWind& w : winds)
            w.Advance(true, t);
        benchmark::DoNotOptimize(winds.data());
    }
    state.SetItemsProcessed(state.iterations() * kWinds);
}
BENCHMARK(BM_AdvanceTreeWinds);

void BM_BaselineFixedWindVectors(benchmark::State& state)
{
    std::vector<SpeedTreeWind> winds = MakeWinds();
    for (auto _ : state)
    {
        for (SpeedTreeWind& w : winds)
        {
            const SParams& p = w.m_sParams;
            const float s = 0.5f;
            // Writes straight into the wind's own vectors, so both benchmarks store to the same
            // kind of memory.
            float(*v)[4] = w.m_Vectors;
            auto curve = [s](const float c[10]) { return EvaluateWindCurve(c, s); };
            v[0][0] = 0, v[0][1] = 0, v[0][2] = 1, v[0][3] = s;
            v[1][0] = 0, v[1][1] = curve(p.m_afGlobalDistance), v[1][2] = 1.0f / p.m_fGlobalHeight,
            v[1][3] = p.m_fGlobalHeightExponent;
            v[2][1] = curve(p.BranchLevel1.m_afDistance), v[2][3] = curve(p.BranchLevel2.m_afDistance);
            v[3][0] = p.BranchLevel1.m_fTwitch, v[3][2] = p.BranchLevel2.m_fTwitch;
            v[4][0] = curve(p.BranchLevel1.m_afWhip), v[4][1] = curve(p.BranchLevel2.m_afWhip);
            v[6][0] = curve(p.m_afGlobalDirectionAdherence), v[6][1] = curve(p.BranchLevel1.m_afDirectionAdherence),
            v[6][2] = curve(p.BranchLevel2.m_afDirectionAdherence);
            v[7][0] = p.BranchLevel1.m_fTurbulence, v[7][1] = p.BranchLevel2.m_fTurbulence;
            // Each leaf group fills three rows: group 0 takes rows 8 to 10 and group 1 rows 11 to
            // 13, which leaves row 14 for the fronds.
            for (int g = 0; g < 2; ++g)
            {
                const SWindGroup& G = g == 0 ? p.LeafGroup1 : p.LeafGroup2;
                float* r = v[8 + 3 * g];
                r[1] = curve(G.m_afRippleDistance), r[2] = G.m_fLeewardScalar;
                float* u = v[9 + 3 * g];
                u[1] = curve(G.m_afTumbleFlip), u[2] = curve(G.m_afTumbleTwist),
                u[3] = curve(G.m_afTumbleDirectionAdherence);
                float* tw = v[10 + 3 * g];
                // Divides by oscillation curve 5 or 8. MakeWinds fills these from 0.5 and 0.8
                // upwards; a curve of zeros would make the quotient infinite or NaN.
                tw[0] = curve(G.m_afTwitchThrow), tw[1] = 10.0f * G.m_fTwitchSharpness / curve(p.m_afOscillation[5 + 3 * g]);
            }
            v[14][1] = curve(p.m_afFrondRippleDistance), v[14][2] = p.m_fFrondRippleTile;
        }
        benchmark::DoNotOptimize(winds.data());
    }
    state.SetItemsProcessed(state.iterations() * kWinds);
}
BENCHMARK(BM_BaselineFixedWindVectors);
} // namespace
