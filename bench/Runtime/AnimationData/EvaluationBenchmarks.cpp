/*
 * Times two animation jobs, each against a hand-written loop over the same values: sampling a
 * streamed clip of cubic curves for one second, and mixing four value arrays before blending a
 * layer in. The clip is built once and shared by both clip benchmarks, while each mix benchmark
 * builds its own fixture from the same seed. Setup and warm-up come before the timed loops, and
 * state that a pass changes is reset inside them.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/AnimationData/ClipCurves.h"
#include "Runtime/AnimationData/Maths.h"
#include "Runtime/AnimationData/ValueArrayOps.h"

using namespace zuzuvoz;

namespace
{
// A 10 s streamed clip of 400 curves at 30 frames a second, each curve keyed
// every fourth frame (a quarter of the curves per frame).
const uint32_t kCurves = 400;
const int kFrames = 300;
const float kFrameTime = 1.0f / 30.0f;

// One cubic segment; d seconds after time its value is ((c0 * d + c1) * d + c2) * d + c3. The
// coefficients must stay adjacent and in this order, as they are copied as one run of 16 bytes,
// and the struct's 20 bytes also size the cache copy in BM_EvaluateClipForward.
struct Key
{
    float time, c0, c1, c2, c3;
};

struct StreamedFixture
{
    memory::ChainedAllocator arena;
    Clip* clip = nullptr;
    std::vector<std::vector<Key>> perCurve; // the same keys, per curve
    StreamedFixture()
    {
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(-1, 1);
        std::vector<uint32_t> words;
        perCurve.resize(kCurves);
        for (int f = 0; f < kFrames; ++f)
        {
            const float t = float(f) * kFrameTime;
            std::vector<uint32_t> keys;
            // Frame 0 keys all the curves, so each has a segment from time 0. After that curve 5,
            // for instance, is keyed at frames 1, 5, 9 and so on, and each frame carries 100 keys.
            for (uint32_t c = 0; c < kCurves; ++c)
                if (f == 0 || int(c % 4) == f % 4)
                {
                    Key k{t, u(rng), u(rng), u(rng), u(rng)};
                    perCurve[c].push_back(k);
                    keys.push_back(c);
                    uint32_t bits[4];
                    std::memcpy(bits, &k.c0, 16);
                    keys.insert(keys.end(), bits, bits + 4);
                }
            uint32_t timeBits;
            std::memcpy(&timeBits, &t, 4);
            // A frame in the stream is its time as raw float bits, its key count, then five words
            // a key: the curve index and the coefficients. Frame 0 has 2000 key words, so its
            // count is 400.
            words.push_back(timeBits);
            words.push_back(uint32_t(keys.size() / 5));
            words.insert(words.end(), keys.begin(), keys.end());
        }
        clip = NewBlock<Clip>(arena);
        clip->m_StreamedClip.curveCount = kCurves;
        clip->m_StreamedClip.dataSize = uint32_t(words.size());
        uint32_t* data = NewBlockArray<uint32_t>(uint32_t(words.size()), arena);
        std::memcpy(data, words.data(), words.size() * 4);
        clip->m_StreamedClip.data.Set(data);
    }
};

StreamedFixture& Streamed()
{
    static StreamedFixture fixture;
    return fixture;
}

// One second of forward playback at 60 steps from `start` seconds; the
// reading state is reset to the window start each iteration (a copy).
void BM_EvaluateClipForward(benchmark::State& state)
{
    StreamedFixture& f = Streamed();
    const float start = float(state.range(0));
    memory::ChainedAllocator heap;
    ClipMemory* snapshot = CreateClipMemory(*f.clip, heap);
    ClipMemory* memory = CreateClipMemory(*f.clip, heap);
    ClipOutput* output = CreateClipOutput(*f.clip, heap);
    ClipOutput* warm = CreateClipOutput(*f.clip, heap);
    // Brings the snapshot's reading state to the window start before timing begins, so a window at
    // 9 s is not charged for getting there. The values in warm are not used.
    EvaluateClip(*f.clip, start, *snapshot, *warm);
    for (auto _ : state)
    {
        // The three fields go back together; otherwise the next pass would start from the state
        // left at the window's end. The size takes a cache entry to be as large as Key: 400 * 20 =
        // 8000 bytes.
        std::memcpy(memory->m_KeyCache, snapshot->m_KeyCache, kCurves * sizeof(Key));
        memory->m_CacheTime = snapshot->m_CacheTime;
        memory->m_StreamPosition = snapshot->m_StreamPosition;
        for (int s = 0; s < 60; ++s)
        {
            EvaluateClip(*f.clip, start + float(s) / 60.0f, *memory, *output);
            benchmark::DoNotOptimize(output->m_Values[s]);
        }
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_EvaluateClipForward)->Arg(0)->Arg(9);

// Baseline: per curve a cursor over its own keys, the same cubic.
void BM_PlainCubicSegmentsForward(benchmark::State& state)
{
    StreamedFixture& f = Streamed();
    const float start = float(state.range(0));
    std::vector<uint32_t> snapshot(kCurves, 0), cursor(kCurves);
    // Moves each cursor to the last key at or before start. Index 0 is valid because every curve
    // has a key at time 0; for start 9, curve 5 stops at index 68, its key of frame 269.
    for (uint32_t c = 0; c < kCurves; ++c)
        while (snapshot[c] + 1 < f.perCurve[c].size() && f.perCurve[c][snapshot[c] + 1].time <= start)
            ++snapshot[c];
    std::vector<float> output(kCurves);
    for (auto _ : state)
    {
        std::memcpy(cursor.data(), snapshot.data(), kCurves * sizeof(uint32_t));
        for (int s = 0; s < 60; ++s)
        {
            const float t = start + float(s) / 60.0f;
            for (uint32_t c = 0; c < kCurves; ++c)
            {
                const std::vector<Key>& keys = f.perCurve[c];
                uint32_t& k = cursor[c];
                // Time only grows within a pass, so the cursor never has to step back. A curve's
                // keys are at most 8 steps apart, and past the last key its segment simply goes
                // on.
                while (k + 1 < keys.size() && keys[k + 1].time <= t)
                    ++k;
                const Key& key = keys[k];
                const float d = t - key.time;
                output[c] = ((key.c0 * d + key.c1) * d + key.c2) * d + key.c3;
            }
            benchmark::DoNotOptimize(output[s]);
        }
    }
    state.SetItemsProcessed(state.iterations() * 60);
}
BENCHMARK(BM_PlainCubicSegmentsForward)->Arg(0)->Arg(9);

// A 60-bone value array: positions, rotations and scales.
const uint32_t kBones = 60;

struct MixFixture
{
    memory::ChainedAllocator arena;
    ValueArrayConstant* constant;
    ValueArray* inputs[4];
    ValueArrayMask* all;
    ValueArray* acc;
    ValueArray* defaults;
    ValueArray* base;
    ValueArray* layer;
    ValueArray* result;
    ValueArrayMask* written;
    ValueArrayMask* pending;
    ValueArrayWeights* weights;
    MixFixture()
    {
        // The 180 entries are created with one type and then retagged as 60 positions, 60
        // rotations and 60 scales, the index starting again at 0 in each group: entry 75 becomes
        // quaternion 15. The arrays, masks and weights are created from this layout, so it has to
        // be complete first.
        constant = CreateValueArrayConstant(kPositionType, kBones * 3, arena);
        for (uint32_t i = 0; i < kBones * 3; ++i)
        {
            constant->m_ValueArray[i].m_Type = i < kBones ? kPositionType : i < 2 * kBones ? kQuaternionType : kScaleType;
            constant->m_ValueArray[i].m_Index = i % kBones;
        }
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> u(-1, 1);
        auto fill = [&](ValueArray* v) {
            for (uint32_t i = 0; i < kBones; ++i)
            {
                v->m_PositionValues[i] = float3(u(rng), u(rng), u(rng));
                v->m_QuaternionValues[i] = animmath::QuatNormalize(float4(u(rng), u(rng), u(rng), u(rng)));
                v->m_ScaleValues[i] = float3(1 + u(rng) * 0.1f, 1, 1);
            }
        };
        for (ValueArray*& in : inputs)
        {
            in = CreateValueArray(constant, arena);
            fill(in);
        }
        acc = CreateValueArray(constant, arena);
        defaults = CreateValueArray(constant, arena);
        base = CreateValueArray(constant, arena);
        layer = CreateValueArray(constant, arena);
        result = CreateValueArray(constant, arena);
        fill(defaults);
        fill(base);
        fill(layer);
        all = CreateValueArrayMask(constant, arena);
        FillValueArrayMask(*all, true);
        written = CreateValueArrayMask(constant, arena);
        pending = CreateValueArrayMask(constant, arena);
        weights = CreateValueArrayWeights(constant, arena);
    }
};

// These add up to 0.95, which leaves 0.05 of each value to come from the defaults when the
// accumulation is finished.
const float kWeights[4] = {0.4f, 0.3f, 0.2f, 0.05f};

void BM_MixFourAndBlendLayer(benchmark::State& state)
{
    MixFixture f;
    for (auto _ : state)
    {
        // The weights and the written mask are reset here, but acc is not zeroed, unlike in the
        // plain baseline.
        FillValueArrayWeights(*f.weights, 0);
        ClearValueArrayMask(*f.written);
        for (int k = 0; k < 4; ++k)
            AccumulateValueArray(*f.acc, *f.weights, *f.written, *f.inputs[k], *f.all, kWeights[k]);
        FinishValueArrayAccumulation(*f.acc, *f.written, *f.weights, f.defaults);
        ClearValueArrayMask(*f.pending);
        CopyValueArray(*f.acc, *f.result);
        BlendValueArrayLayer(*f.base, *f.layer, *f.all, false, *f.result, *f.pending, 0.5f);
        benchmark::DoNotOptimize(f.result->m_QuaternionValues[7].w);
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_MixFourAndBlendLayer);

// Baseline: the same sums on plain float arrays, every value flagged.
void BM_PlainMixFourAndBlendLayer(benchmark::State& state)
{
    MixFixture f;
    struct Plain
    {
        // Four floats a value, as the copies below read them: 60 * 16 = 960 bytes from each array,
        // which needs positions and scales to be stored 16 bytes apart.
        float p[kBones][4], q[kBones][4], s[kBones][4];
    };
    auto copy = [](Plain& out, const ValueArray& v) {
        std::memcpy(out.p, v.m_PositionValues.Get(), sizeof out.p);
        std::memcpy(out.q, v.m_QuaternionValues.Get(), sizeof out.q);
        std::memcpy(out.s, v.m_ScaleValues.Get(), sizeof out.s);
    };
    static Plain in[4], defaults, layer, acc, result;
    for (int k = 0; k < 4; ++k)
        copy(in[k], *f.inputs[k]);
    copy(defaults, *f.defaults);
    copy(layer, *f.layer);
    for (auto _ : state)
    {
        std::memset(&acc, 0, sizeof acc);
        float wp[kBones] = {}, wq[kBones] = {}, ws[kBones] = {};
        for (int k = 0; k < 4; ++k)
        {
            const float w = kWeights[k];
            for (uint32_t i = 0; i < kBones; ++i)
            {
                float dot = 0;
                for (int c = 0; c < 4; ++c)
                    dot += acc.q[i][c] * in[k].q[i][c];
                // q and -q are the same rotation, so an input pointing away from the sum is added
                // negated instead of cancelling it. For the first input the sum is zero, so w
                // keeps its sign.
                const float sign = dot < 0 ? -w : w;
                for (int c = 0; c < 4; ++c)
                {
                    acc.p[i][c] += w * in[k].p[i][c];
                    acc.q[i][c] += sign * in[k].q[i][c];
                    acc.s[i][c] += w * in[k].s[i][c];
                }
                wp[i] += w;
                wq[i] += w;
                ws[i] += w;
            }
        }
        for (uint32_t i = 0; i < kBones; ++i)
        {
            float dot = 0, len = 0;
            for (int c = 0; c < 4; ++c)
                dot += acc.q[i][c] * defaults.q[i][c];
            const float rest = 1 - wq[i];
            for (int c = 0; c < 4; ++c)
            {
                acc.p[i][c] += (1 - wp[i]) * defaults.p[i][c];
                acc.q[i][c] += (dot < 0 ? -rest : rest) * defaults.q[i][c];
                acc.s[i][c] += (1 - ws[i]) * defaults.s[i][c];
                len += acc.q[i][c] * acc.q[i][c];
            }
            const float inv = 1 / std::sqrt(len);
            float ld = 0, rl = 0;
            for (int c = 0; c < 4; ++c)
            {
                acc.q[i][c] *= inv;
                ld += layer.q[i][c] * acc.q[i][c];
            }
            for (int c = 0; c < 4; ++c)
            {
                result.p[i][c] = acc.p[i][c] + 0.5f * (layer.p[i][c] - acc.p[i][c]);
                result.s[i][c] = acc.s[i][c] + 0.5f * (layer.s[i][c] - acc.s[i][c]);
                const float l = ld < 0 ? -layer.q[i][c] : layer.q[i][c];
                // Halfway between two unit quaternions on the same side, so the squared length rl
                // is about 0.5 or more and the division below cannot meet zero.
                result.q[i][c] = acc.q[i][c] + 0.5f * (l - acc.q[i][c]);
                rl += result.q[i][c] * result.q[i][c];
            }
            const float rinv = 1 / std::sqrt(rl);
            for (int c = 0; c < 4; ++c)
                result.q[i][c] *= rinv;
        }
        benchmark::DoNotOptimize(result.q[7][3]);
    }
    state.SetItemsProcessed(state.iterations() * kBones);
}
BENCHMARK(BM_PlainMixFourAndBlendLayer);
} // namespace
