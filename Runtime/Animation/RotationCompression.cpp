/*
 * Packs the keys of a rotation curve into three bit streams and expands them again: times as
 * integer deltas, quaternions as 32-bit words, slopes as steps between their minimum and maximum.
 * CompressRotationCurve gathers each kind into a flat temporary array and hands it to its Pack
 * function; ExpandRotationCurve checks the counts, runs the matching Unpack functions and only
 * then fills the curve. Each pair must agree on bit widths and order, because the streams carry no
 * markers. The packing is lossy.
 */
#include "Runtime/Animation/RotationCompression.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Appends values to a bit stream, lowest bit first, crossing byte boundaries freely. It only ORs
// ones in, so the buffer must be zeroed and large enough beforehand.
class BitWriter
{
public:
    explicit BitWriter(uint8_t* data) : m_Data(data) {}
    void Write(uint32_t value, int bits)
    {
        for (int i = 0; i < bits; ++i, ++m_Bit)
            if ((value >> i) & 1u)
                m_Data[m_Bit >> 3] |= uint8_t(1u << (m_Bit & 7));
    }

private:
    uint8_t* m_Data;
    uint64_t m_Bit = 0;
};

// Reads back what BitWriter wrote, in the same bit order. It has no bounds check, so callers
// compare the data size with the item count first.
class BitReader
{
public:
    explicit BitReader(const uint8_t* data) : m_Data(data) {}
    uint32_t Read(int bits)
    {
        uint32_t value = 0;
        for (int i = 0; i < bits; ++i, ++m_Bit)
            value |= uint32_t((m_Data[m_Bit >> 3] >> (m_Bit & 7)) & 1u) << i;
        return value;
    }

private:
    const uint8_t* m_Data;
    uint64_t m_Bit = 0;
};

// The shift is done in 64 bits so that a width of 32 is defined and gives 4294967295.
uint64_t MaxValue(int bits)
{
    return (uint64_t(1) << bits) - 1;
}

// Zero has length 0, so a stream of nothing but zeros takes no data at all; 50 needs 6 bits.
int BitLength(uint32_t v)
{
    int bits = 0;
    for (; v != 0; v >>= 1)
        ++bits;
    return bits;
}

// Rounds up to whole bytes: 3 items of 6 bits are 18 bits and take 3 bytes. BitWriter relies on
// the zero fill.
void SizeData(PackedBitVector& v)
{
    v.m_Data.clear();
    v.m_Data.resize_initialized(size_t((uint64_t(v.m_NumItems) * v.m_BitSize + 7) / 8), 0);
}

// Truncation to an unsigned 32-bit integer that stays defined for NaN and
// values out of range.
uint32_t TruncateToU32(float f)
{
    if (!(f > 0.0f))
        return 0;
    if (f >= 4294967296.0f)
        return 0xffffffffu;
    return uint32_t(f);
}

bool Fail(std::string* error, const char* what)
{
    if (error != nullptr)
        *error = what;
    return false;
}
} // namespace

// Times become whole hundredths, then differences from the previous key, and the largest
// difference sets the width for them all. Times 0.5, 1.0 and 1.25 give 50, 100 and 125, stored as
// 50, 50 and 25 in 6 bits each.
void PackRotationKeyTimes(PackedBitVector& out, const float* times, size_t count)
{
    float first = 0.0f;
    for (size_t i = 0; i < count; ++i)
        first = std::min(first, times[i]);
    dynamic_array<uint32_t> items(kMemTempAlloc);
    items.resize_uninitialized(count);
    uint32_t previous = 0, largest = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const float hundredths = (times[i] - first) * 100.0f;
        const uint32_t c = TruncateToU32(hundredths);
        // A time earlier than its predecessor wraps around here, and the equally wrapping sum in
        // UnpackRotationKeyTimes undoes it.
        items[i] = c - previous;
        previous = c;
        largest = std::max(largest, items[i]);
    }
    out.m_NumItems = uint32_t(count);
    out.m_BitSize = uint8_t(BitLength(largest));
    SizeData(out);
    BitWriter writer(out.m_Data.data());
    if (out.m_BitSize != 0)
        for (size_t i = 0; i < count; ++i)
            writer.Write(items[i], out.m_BitSize);
}

bool UnpackRotationKeyTimes(const PackedBitVector& in, float* times)
{
    if (!in.HoldsItems())
        return false;
    BitReader reader(in.m_Data.data());
    uint32_t sum = 0;
    for (uint32_t i = 0; i < in.m_NumItems; ++i)
    {
        sum += in.m_BitSize != 0 ? reader.Read(in.m_BitSize) : 0;
        times[i] = float(double(sum) * 0.01);
    }
    return true;
}

// Each quaternion takes 32 bits: 2 for the index of its largest component, 1 for that component's
// sign, and 9, 10 and 10 for the others. The dropped component is recomputed from unit length, so
// the input should be normalised.
void PackRotationValues(PackedBitVector& out, const Quaternionf* values, size_t count)
{
    out.m_NumItems = uint32_t(count);
    // No single width applies here, so the size is 0 and the reader checks for 4 bytes per item
    // instead.
    out.m_BitSize = 0;
    out.m_Data.clear();
    out.m_Data.resize_initialized(count * 4, 0);
    BitWriter writer(out.m_Data.data());
    for (size_t i = 0; i < count; ++i)
    {
        const float q[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
        int largest = 0;
        for (int c = 1; c < 4; ++c)
            if (std::fabs(q[c]) > std::fabs(q[largest]))
                largest = c;
        writer.Write(uint32_t(largest) | (q[largest] < 0.0f ? 4u : 0u), 3);
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            // The component after the largest, wrapping from w to x, gets 9 bits. For the
            // identity, w is dropped, x is stored as 255 of 511, and y and z as 511 of 1023.
            const int bits = c == (largest + 1) % 4 ? 9 : 10;
            const float t = std::clamp((q[c] + 1.0f) / 2.0f, 0.0f, 1.0f);
            writer.Write(TruncateToU32(float(MaxValue(bits)) * t), bits);
        }
    }
}

bool UnpackRotationValues(const PackedBitVector& in, Quaternionf* values)
{
    if (uint64_t(in.m_Data.size()) < uint64_t(in.m_NumItems) * 4)
        return false;
    BitReader reader(in.m_Data.data());
    for (uint32_t i = 0; i < in.m_NumItems; ++i)
    {
        const uint32_t header = reader.Read(3);
        const int largest = int(header & 3u);
        float q[4];
        float sum = 0.0f;
        for (int c = 0; c < 4; ++c)
        {
            if (c == largest)
                continue;
            const int bits = c == (largest + 1) % 4 ? 9 : 10;
            // Maps 0 to -1 and the maximum to 1. A zero component stored as 255 in 9 bits returns
            // as about -0.002, since 255 / 255.5 is just under 1.
            q[c] = float(double(reader.Read(bits)) / (double(MaxValue(bits)) / 2.0) - 1.0);
            sum += q[c] * q[c];
        }
        // Quantisation can push the sum just past 1: no NaN from that.
        const float rest = std::sqrt(std::max(0.0f, 1.0f - sum));
        q[largest] = (header & 4u) != 0 ? -rest : rest;
        values[i] = Quaternionf(q[0], q[1], q[2], q[3]);
    }
    return true;
}

void PackRotationSlopes(PackedBitVector& out, const float* values, size_t count)
{
    float lo = std::numeric_limits<float>::infinity();
    float hi = -std::numeric_limits<float>::infinity();
    bool allEqual = count > 0;
    for (size_t i = 0; i < count; ++i)
    {
        // Comparisons with NaN are false, so a NaN slope leaves lo and hi alone but does clear
        // allEqual.
        if (values[i] < lo)
            lo = values[i];
        if (values[i] > hi)
            hi = values[i];
        allEqual = allEqual && values[i] == values[0];
    }
    out.m_NumItems = uint32_t(count);
    out.m_Start = lo;
    out.m_Range = hi - lo;
    // Equal slopes need only m_Start, so they take no data.
    out.m_BitSize = allEqual ? 0 : 6;
    SizeData(out);
    if (out.m_BitSize == 0)
        return;
    BitWriter writer(out.m_Data.data());
    const float steps = float(MaxValue(out.m_BitSize));
    for (size_t i = 0; i < count; ++i)
    {
        float t = (values[i] - out.m_Start) / out.m_Range;
        t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
        // Adding 0.5 rounds to the nearest of 63 steps: with slopes from 0 to 63, a slope of 10.4
        // becomes 10.9 and is stored as 10.
        writer.Write(TruncateToU32(steps * t + 0.5f), out.m_BitSize);
    }
}

bool UnpackRotationSlopes(const PackedBitVector& in, float* values)
{
    if (!in.HoldsItems())
        return false;
    BitReader reader(in.m_Data.data());
    const double step = in.m_BitSize != 0 ? double(in.m_Range) / double(MaxValue(in.m_BitSize)) : 0.0;
    for (uint32_t i = 0; i < in.m_NumItems; ++i)
    {
        if (in.m_BitSize == 0)
        {
            values[i] = in.m_Start;
            continue;
        }
        values[i] = float(double(reader.Read(in.m_BitSize)) * step + double(in.m_Start));
    }
    return true;
}

void CompressRotationCurve(CompressedAnimationCurve& out, const QuaternionCurve& in)
{
    const auto& keys = in.curve.keys;
    const size_t n = keys.size();
    {
        dynamic_array<float> times(kMemTempAlloc);
        times.resize_uninitialized(n);
        for (size_t i = 0; i < n; ++i)
            times[i] = keys[i].time;
        PackRotationKeyTimes(out.m_Times, times.data(), n);
    }
    {
        dynamic_array<Quaternionf> values(kMemTempAlloc);
        values.resize_uninitialized(n);
        for (size_t i = 0; i < n; ++i)
            values[i] = keys[i].value;
        PackRotationValues(out.m_Values, values.data(), n);
    }
    {
        // In-slopes, then out-slopes; the out-slopes are kept only when an
        // in-slope has a NaN component.
        dynamic_array<float> slopes(kMemTempAlloc);
        slopes.resize_uninitialized(n * 8);
        bool nan = false;
        for (size_t i = 0; i < n; ++i)
        {
            const Quaternionf& a = keys[i].inSlope;
            const Quaternionf& b = keys[i].outSlope;
            const float inSlope[4] = {a.x, a.y, a.z, a.w};
            const float outSlope[4] = {b.x, b.y, b.z, b.w};
            std::memcpy(&slopes[i * 4], inSlope, 16);
            // Out-slopes sit behind all in-slopes, so with 3 keys the out-slope of key 1 starts at
            // float 16.
            std::memcpy(&slopes[(n + i) * 4], outSlope, 16);
            for (float f : inSlope)
                nan = nan || std::isnan(f);
        }
        PackRotationSlopes(out.m_Slopes, slopes.data(), nan ? n * 8 : n * 4);
    }
    out.m_PreInfinity = in.curve.preInfinity;
    out.m_PostInfinity = in.curve.postInfinity;
    out.m_Path.assign(in.path.c_str(), in.path.size());
}

bool ExpandRotationCurve(const CompressedAnimationCurve& in, QuaternionCurve& out, std::string* error)
{
    // Every count is checked against the data before anything is allocated.
    const uint64_t n = in.m_Times.m_NumItems;
    // BitReader shifts a 32-bit value by the bit index, so wider items would be undefined.
    if (in.m_Times.m_BitSize > 32 || in.m_Slopes.m_BitSize > 32)
        return Fail(error, "bit size above 32");
    if (in.m_Values.m_NumItems != n)
        return Fail(error, "value count differs from the key count");
    if (uint64_t(in.m_Values.m_Data.size()) < n * 4)
        return Fail(error, "value data shorter than its items");
    if (!in.m_Times.HoldsItems() || !in.m_Slopes.HoldsItems())
        return Fail(error, "packed data shorter than its items");
    const uint64_t slopeCount = in.m_Slopes.m_NumItems;
    // 4 floats per key are in-slopes alone, 8 are in-slopes and out-slopes.
    if (slopeCount != n * 4 && slopeCount != n * 8)
        return Fail(error, "slope count does not fit the key count");

    dynamic_array<float> times(kMemTempAlloc);
    dynamic_array<Quaternionf> values(kMemTempAlloc);
    dynamic_array<float> slopes(kMemTempAlloc);
    times.resize_uninitialized(size_t(n));
    values.resize_uninitialized(size_t(n));
    slopes.resize_uninitialized(size_t(slopeCount));
    if (!UnpackRotationKeyTimes(in.m_Times, times.data()) || !UnpackRotationValues(in.m_Values, values.data()) ||
        !UnpackRotationSlopes(in.m_Slopes, slopes.data()))
        return Fail(error, "packed data shorter than its items");

    auto& keys = out.curve.keys;
    keys.resize_initialized(size_t(n));
    const bool both = slopeCount == n * 8;
    for (size_t i = 0; i < size_t(n); ++i)
    {
        const float* a = &slopes[i * 4];
        // Without stored out-slopes, the in-slope serves for both sides of the key.
        const float* b = &slopes[(both ? size_t(n) + i : i) * 4];
        keys[i].time = times[i];
        keys[i].value = values[i];
        keys[i].inSlope = Quaternionf(a[0], a[1], a[2], a[3]);
        keys[i].outSlope = Quaternionf(b[0], b[1], b[2], b[3]);
    }
    out.curve.preInfinity = in.m_PreInfinity;
    out.curve.postInfinity = in.m_PostInfinity;
    out.curve.InvalidateCaches();
    out.path.assign(in.m_Path.data(), in.m_Path.size());
    return true;
}
