/*
 * Measures two ways of loading animation curves, each against a bare baseline. For the first,
 * generated curve lists are serialized to bytes once and read back in the timed loop, while the
 * baseline copies the same keys with memcpy. For the second, generated rotation curves are
 * compressed once and expanded in the timed loop, while the baseline decodes the same bit streams
 * by hand. Both halves draw their rotation keys from one generator, and setup stays outside the
 * timed loops.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Animation/RotationCompression.h"
#include "Runtime/Serialize/MemoryCacher.h"
#include "Runtime/Serialize/StreamTransfers.h"

namespace
{
const int kKeys = 60;

// The curve lists of a clip: 60 rotation, 60 position and 60 float curves.
struct ClipCurveLists
{
    dynamic_array<QuaternionCurve> rotations{kMemAnimation};
    dynamic_array<Vector3Curve> positions{kMemAnimation};
    dynamic_array<FloatCurve> floats{kMemAnimation};
    static const char* GetTypeString() { return "ClipCurveLists"; }
    // One template serves both the writer and the reader, so the fields are visited in the same
    // order in both directions. Reordering the calls changes the stream layout.
    template <class TF>
    void Transfer(TF& t)
    {
        t.Transfer(rotations, "m_RotationCurves");
        t.Transfer(positions, "m_PositionCurves");
        t.Transfer(floats, "m_FloatCurves");
    }
};

QuaternionCurve MakeRotation(int c)
{
    QuaternionCurve q;
    q.path = "Root/Spine/Joint";
    for (int k = 0; k < kKeys; ++k)
    {
        // The squared length is 0.25 + 0.01 + 0.49 = 0.75 for every key, and w at 0.7 is the
        // largest component because x and z never exceed 0.5. The x slope cycles through 0 to 0.4,
        // so the slopes are not constant along the curve.
        const float a = float(c + k) * 0.05f;
        q.curve.keys.push_back(KeyframeTpl<Quaternionf>(float(k) / 30.0f,
                                                        Quaternionf(std::sin(a) * 0.5f, 0.1f, std::cos(a) * 0.5f, 0.7f),
                                                        Quaternionf(0.1f * float(k % 5), 0, 0.2f, 0),
                                                        Quaternionf(0.1f * float(k % 5), 0, 0.2f, 0)));
    }
    return q;
}

ClipCurveLists MakeLists()
{
    ClipCurveLists lists;
    for (int c = 0; c < 60; ++c)
    {
        lists.rotations.push_back(MakeRotation(c));
        Vector3Curve p;
        p.path = "Root/Spine/Joint";
        FloatCurve f;
        f.path = "Root";
        f.attribute = "m_LocalScale.x";
        f.classID = 4;
        for (int k = 0; k < kKeys; ++k)
        {
            p.curve.keys.push_back(KeyframeTpl<Vector3f>(float(k) / 30.0f, Vector3f(1, 2, float(k)), Vector3f(0, 0, 1),
                                                         Vector3f(0, 0, 1)));
            f.curve.keys.push_back(KeyframeTpl<float>(float(k) / 30.0f, float(k), 1.0f, 1.0f));
        }
        lists.positions.push_back(p);
        lists.floats.push_back(f);
    }
    return lists;
}

dynamic_array<uint8_t> Write(ClipCurveLists& lists)
{
    // The sink writes into this array, so it is declared first, and the writer is completed before
    // the array is returned.
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriteTransfer writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    writer.TransferRoot(lists, "ClipCurveLists");
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

void BM_ReadClipCurves_180x60(benchmark::State& state)
{
    ClipCurveLists source = MakeLists();
    dynamic_array<uint8_t> bytes = Write(source);
    for (auto _ : state)
    {
        // A fresh set of lists per pass makes the growth and release of all 180 key arrays part of
        // the measured time.
        ClipCurveLists lists;
        MemoryCacheReader cache(bytes);
        StreamReadTransfer t(0);
        t.GetCachedReader().InitRead(cache, 0, bytes.size());
        t.TransferRoot(lists, "ClipCurveLists");
        t.GetCachedReader().End();
        benchmark::DoNotOptimize(lists.floats.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ReadClipCurves_180x60);

// Baseline: copying the same keys into 180 preallocated key arrays.
void BM_MemcpyClipKeys_180x60(benchmark::State& state)
{
    ClipCurveLists source = MakeLists();
    // The serialized size, not the number of bytes copied. Both benchmarks report throughput over
    // this same figure, so their rates compare directly as time per clip.
    const size_t bytesTotal = Write(source).size();
    std::vector<std::vector<uint8_t>> targets(180);
    for (int c = 0; c < 60; ++c)
    {
        // Slots 0 to 59 take rotations, 60 to 119 positions and 120 to 179 floats. They are sized
        // here, outside the timed loop, and the copies below use these sizes, so each source curve
        // must hold at least kKeys keys.
        targets[size_t(c)].resize(kKeys * sizeof(KeyframeTpl<Quaternionf>));
        targets[size_t(60 + c)].resize(kKeys * sizeof(KeyframeTpl<Vector3f>));
        targets[size_t(120 + c)].resize(kKeys * sizeof(KeyframeTpl<float>));
    }
    for (auto _ : state)
    {
        for (int c = 0; c < 60; ++c)
        {
            std::memcpy(targets[size_t(c)].data(), source.rotations[size_t(c)].curve.keys.data(),
                        targets[size_t(c)].size());
            std::memcpy(targets[size_t(60 + c)].data(), source.positions[size_t(c)].curve.keys.data(),
                        targets[size_t(60 + c)].size());
            std::memcpy(targets[size_t(120 + c)].data(), source.floats[size_t(c)].curve.keys.data(),
                        targets[size_t(120 + c)].size());
        }
        // Makes the compiler assume memory is observed, so copies that nothing reads are not
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytesTotal));
}
BENCHMARK(BM_MemcpyClipKeys_180x60);

std::vector<CompressedAnimationCurve> MakeCompressed()
{
    std::vector<CompressedAnimationCurve> out(100);
    for (int c = 0; c < 100; ++c)
        CompressRotationCurve(out[size_t(c)], MakeRotation(c));
    return out;
}

void BM_ExpandRotationCurves_100x60(benchmark::State& state)
{
    std::vector<CompressedAnimationCurve> packed = MakeCompressed();
    // Kept across passes, so each expansion writes over the records left by the previous one.
    std::vector<QuaternionCurve> curves(100);
    for (auto _ : state)
    {
        for (size_t c = 0; c < packed.size(); ++c)
            ExpandRotationCurve(packed[c], curves[c]);
        benchmark::DoNotOptimize(curves.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100 * kKeys);
}
BENCHMARK(BM_ExpandRotationCurves_100x60);

// Baseline: a plain loop over the same bits into flat arrays, without
// checks, records or allocation.
inline uint32_t Bits(const uint8_t* data, uint64_t& bit, int count)
{
    // Reads from the lowest bit upward and advances the shared position, crossing byte borders
    // freely. With the byte 0xB4, position 2 and count 3, the bits are 1, 0, 1, giving 5 and
    // leaving the position at 5. A count of 0 yields 0; the caller must keep the position within
    // the data.
    uint32_t v = 0;
    for (int i = 0; i < count; ++i, ++bit)
        v |= uint32_t((data[bit >> 3] >> (bit & 7)) & 1u) << i;
    return v;
}

void BM_DecodeRotationBitsPlain_100x60(benchmark::State& state)
{
    std::vector<CompressedAnimationCurve> packed = MakeCompressed();
    // A key has a row of 13 floats, with the time in column 0 and x, y, z, w in columns 1 to 4.
    std::vector<float> out(size_t(kKeys) * 13);
    for (auto _ : state)
    {
        for (const CompressedAnimationCurve& c : packed)
        {
            uint64_t bit = 0;
            uint32_t sum = 0;
            for (uint32_t i = 0; i < c.m_Times.m_NumItems; ++i)
            {
                // Times are stored as differences in hundredths of a second: 0, 3, 4 decode to 0,
                // 0.03 and 0.07. Summing as integers keeps rounding errors from building up.
                sum += Bits(c.m_Times.m_Data.data(), bit, c.m_Times.m_BitSize);
                out[i * 13] = float(double(sum) * 0.01);
            }
            // Times, values and slopes are separate bit streams, so the position restarts for
            // each.
            bit = 0;
            for (uint32_t i = 0; i < c.m_Values.m_NumItems; ++i)
            {
                const uint32_t header = Bits(c.m_Values.m_Data.data(), bit, 3);
                // The low two bits name the component that is not stored. The other three follow
                // in x, y, z, w order, the one cyclically after it in 9 bits and the rest in 10,
                // so a key takes 3 + 9 + 10 + 10 = 32 bits.
                const int largest = int(header & 3);
                float sq = 0;
                for (int k = 0; k < 4; ++k)
                {
                    if (k == largest)
                        continue;
                    const int b = k == (largest + 1) % 4 ? 9 : 10;
                    // Maps the raw range onto -1 to 1: with 10 bits, 0 gives -1 and 1023 gives 1.
                    const float v = float(double(Bits(c.m_Values.m_Data.data(), bit, b)) / (double((1 << b) - 1) / 2) - 1);
                    out[i * 13 + 1 + size_t(k)] = v;
                    sq += v * v;
                }
                // Rebuilt from unit length: three stored values of 0.5 sum to 0.75 squared,
                // leaving 0.5. The clamp keeps rounding that pushes the sum above 1 from producing
                // a NaN.
                out[i * 13 + 1 + size_t(largest)] = std::sqrt(std::max(0.0f, 1 - sq));
            }
            bit = 0;
            const double step = double(c.m_Slopes.m_Range) / 63.0;
            for (uint32_t i = 0; i < c.m_Slopes.m_NumItems; ++i)
            {
                // With a bit size of 0 there is nothing to read, and the slope becomes m_Start.
                const uint32_t q = c.m_Slopes.m_BitSize ? Bits(c.m_Slopes.m_Data.data(), bit, c.m_Slopes.m_BitSize) : 0;
                out[(i / 4) * 13 + 5 + (i % 4)] = float(double(q) * step + double(c.m_Slopes.m_Start));
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 100 * kKeys);
}
BENCHMARK(BM_DecodeRotationBitsPlain_100x60);
} // namespace
