/*
 * Checks clip data and turns it into one float per curve at a given time. Streamed keys are read
 * forward into a cache held per playing instance, dense curves are blended between two sample
 * rows, and constants are copied behind both. The validators walk the same layout that evaluation
 * reads, so stream framing, curve indices and array sizes are tested there. The key cache must be
 * set up before the first evaluation; cheap playback depends on time moving forward, because a
 * step back rereads the stream from its start.
 */
#include "Runtime/AnimationData/ClipCurves.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "Runtime/Logging/LogAssert.h"

namespace zuzuvoz
{
namespace
{
// A frame is a time word and a key count, then five words per key: curve index and four
// coefficients. A frame of two keys thus takes 2 + 2 * 5 = 12 words.
const size_t kFrameHeaderWords = 2;
const size_t kKeyWords = 5;

float WordAsFloat(uint32_t word)
{
    // Copying the bytes reinterprets the word without breaking the aliasing rules.
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

// The cubic of one key; the same single-lane operations as the four-lane
// path, so both give the same bits.
inline float Cubic(const float* key, float t)
{
#if defined(__SSE__)
    // Horner's scheme on the time since the key. For a key at time 1 with coefficients 0, 0, 2, 5
    // and t = 1.5, d is 0.5 and the result is 2 * 0.5 + 5 = 6.
    const __m128 d = _mm_sub_ss(_mm_set_ss(t), _mm_set_ss(key[0]));
    __m128 v = _mm_add_ss(_mm_mul_ss(_mm_set_ss(key[1]), d), _mm_set_ss(key[2]));
    v = _mm_add_ss(_mm_mul_ss(v, d), _mm_set_ss(key[3]));
    v = _mm_add_ss(_mm_mul_ss(v, d), _mm_set_ss(key[4]));
    return _mm_cvtss_f32(v);
#else
    const float d = t - key[0];
    return ((key[1] * d + key[2]) * d + key[3]) * d + key[4];
#endif
}
} // namespace

// Steps from frame to frame by each frame's own key count, so a count must be proven to fit before
// its keys are read or skipped. An empty stream passes.
bool ValidateClip(const Clip& clip)
{
    const StreamedClip& s = clip.m_StreamedClip;
    const uint32_t* words = s.data.Get();
    const size_t size = words != nullptr ? s.dataSize : 0;
    size_t at = 0;
    while (at < size)
    {
        if (size - at < kFrameHeaderWords)
        {
            LogErrorF("Clip: the key stream ends inside a frame header at word %zu of %zu", at, size);
            return false;
        }
        const uint32_t keys = words[at + 1];
        // The product is taken in 64 bits, because a large key count times five would wrap in 32
        // and seem to fit.
        if (uint64_t(keys) * kKeyWords > size - at - kFrameHeaderWords)
        {
            LogErrorF("Clip: the frame at word %zu holds %u keys, more than the stream has left", at, keys);
            return false;
        }
        for (uint32_t k = 0; k < keys; ++k)
        {
            const int32_t curve = int32_t(words[at + kFrameHeaderWords + kKeyWords * k]);
            if (curve < 0 || uint32_t(curve) >= s.curveCount)
            {
                LogErrorF("Clip: a key of the frame at word %zu names curve %d of %u streamed curves", at, curve,
                          s.curveCount);
                return false;
            }
        }
        at += kFrameHeaderWords + kKeyWords * size_t(keys);
    }
    const DenseClip& d = clip.m_DenseClip;
    if (d.m_CurveCount > 0)
    {
        // Tested before the row product below, where a negative frame count cast to unsigned would
        // turn huge.
        if (d.m_FrameCount < 1)
        {
            LogErrorF("Clip: %u dense curves without sample rows", d.m_CurveCount);
            return false;
        }
        if (d.m_SampleArray.IsNull() || uint64_t(d.m_FrameCount) * d.m_CurveCount > d.m_SampleArraySize)
        {
            LogErrorF("Clip: %d rows of %u dense curves need more than the %u samples stored", d.m_FrameCount,
                      d.m_CurveCount, d.m_SampleArraySize);
            return false;
        }
    }
    if (clip.m_ConstantClip.curveCount != 0 && clip.m_ConstantClip.data.IsNull())
    {
        LogErrorF("Clip: %u constant curves without data", clip.m_ConstantClip.curveCount);
        return false;
    }
    return true;
}

// Proves that each muscle slot is either -1, meaning unbound, or an index inside the clip's curves
// and, when a reference pose is stored, inside that too. Summing in 64 bits matters because
// GetClipCurveCount adds the same three counts in 32.
bool ValidateMuscleClip(const ClipMuscleConstant& muscle)
{
    const uint64_t curves = muscle.m_Clip ? uint64_t(muscle.m_Clip->m_StreamedClip.curveCount) +
                                                muscle.m_Clip->m_DenseClip.m_CurveCount +
                                                muscle.m_Clip->m_ConstantClip.curveCount
                                          : 0;
    // The per-sample value array holds one float per curve, counted in 32 bits.
    if (curves > UINT32_MAX)
    {
        LogErrorF("Clip: %llu curves are more than a clip can hold", (unsigned long long)curves);
        return false;
    }
    const uint32_t reference = muscle.m_ValueArrayReferencePose ? muscle.m_ValueArrayReferencePoseCount : 0;
    for (uint32_t k = 0; k < kClipIndexArrayCount; ++k)
    {
        const int32_t index = muscle.m_IndexArray[k];
        if (index == -1)
            continue;
        if (index < -1 || uint64_t(index) >= curves)
        {
            LogErrorF("Clip: muscle slot %u names curve %d of %llu curves", k, index, (unsigned long long)curves);
            return false;
        }
        if (reference != 0 && uint32_t(index) >= reference)
        {
            LogErrorF("Clip: muscle slot %u names curve %d past the %u values of the reference pose", k, index,
                      reference);
            return false;
        }
    }
    return true;
}

uint32_t GetClipCurveCount(const Clip& clip)
{
    return clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount + clip.m_ConstantClip.curveCount;
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& muscle)
{
    return muscle.m_Clip ? GetClipCurveCount(*muscle.m_Clip) : 0;
}

// Overwrites the cache pointer without freeing it, so the memory must not own a cache yet. Zeroed
// entries evaluate to 0 until a curve's first key is read.
void InitStreamedKeyCache(const Clip& clip, ClipMemory& memory, memory::Allocator& allocator)
{
    const uint32_t s = clip.m_StreamedClip.curveCount;
    memory.m_KeyCache = nullptr;
    if (s != 0)
    {
        void* p = allocator.Allocate(size_t(s) * kKeyWords * sizeof(float), 16);
        if (p != nullptr)
            std::memset(p, 0, size_t(s) * kKeyWords * sizeof(float));
        memory.m_KeyCache = static_cast<float*>(p);
    }
    // With no cache the count is zero, which makes seeking drop the keys and evaluation skip the
    // streamed curves.
    memory.m_CacheEntryCount = memory.m_KeyCache != nullptr ? s : 0;
    // Lies before any finite time, so the first seek reads from the start of the stream.
    memory.m_CacheTime = -std::numeric_limits<float>::infinity();
    memory.m_StreamPosition = 0;
}

ClipMemory* CreateClipMemory(const Clip& clip, memory::Allocator& allocator)
{
    ClipMemory* memory = NewBlock<ClipMemory>(allocator);
    if (memory == nullptr)
        return nullptr;
    memory->m_ConstantCurveCount = clip.m_ConstantClip.curveCount;
    InitStreamedKeyCache(clip, *memory, allocator);
    return memory;
}

ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator)
{
    ClipMemory* memory = CreateClipMemory(clip, allocator);
    if (memory == nullptr)
        return nullptr;
    const uint32_t sd = clip.m_StreamedClip.curveCount + clip.m_DenseClip.m_CurveCount;
    // With 10 streamed and dense curves and 6 constants, a total of 13 copies 3 constants, 20
    // copies all 6, and 8 copies none; testing first keeps the unsigned subtraction from wrapping.
    memory->m_ConstantCurveCount =
        totalCurveCount > sd ? std::min(totalCurveCount - sd, clip.m_ConstantClip.curveCount) : 0;
    return memory;
}

void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator)
{
    if (memory == nullptr)
        return;
    allocator.Deallocate(memory->m_KeyCache);
    allocator.Deallocate(memory);
}

ClipOutput* CreateClipOutput(uint32_t count, memory::Allocator& allocator)
{
    ClipOutput* output = NewBlock<ClipOutput>(allocator);
    if (output == nullptr)
        return nullptr;
    output->m_Values = NewBlockArray<float>(count, allocator);
    if (output->m_Values != nullptr)
        std::memset(output->m_Values, 0, size_t(count) * sizeof(float));
    output->m_Count = output->m_Values != nullptr ? count : 0;
    return output;
}

ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator)
{
    return CreateClipOutput(GetClipCurveCount(clip), allocator);
}

void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator)
{
    if (output == nullptr)
        return;
    allocator.Deallocate(output->m_Values);
    allocator.Deallocate(output);
}

// Leaves in the cache, for each curve, the last key at or before t. Later frames overwrite earlier
// ones, so the frames must be stored in rising time order.
void SeekStreamedClip(const StreamedClip& clip, float t, ClipMemory& memory)
{
    if (t == memory.m_CacheTime)
        return;
    // The stream can only be read forward, so an earlier time starts over at the first frame.
    if (memory.m_CacheTime > t)
    {
        memory.m_CacheTime = -std::numeric_limits<float>::infinity();
        memory.m_StreamPosition = 0;
    }
    const uint32_t* words = clip.data.Get();
    const size_t size = words != nullptr ? clip.dataSize : 0;
    size_t at = size_t(memory.m_StreamPosition) / 4;
    // The stream ends after its last frame even when that frame's time is
    // not above t.
    while (at + kFrameHeaderWords <= size)
    {
        const float frameTime = WordAsFloat(words[at]);
        // Written as a negation so that a NaN frame time also ends the reading.
        if (!(frameTime <= t))
            break;
        const uint32_t keys = words[at + 1];
        if (uint64_t(keys) * kKeyWords > size - at - kFrameHeaderWords)
            break;
        const uint32_t* key = words + at + kFrameHeaderWords;
        for (uint32_t k = 0; k < keys; ++k, key += kKeyWords)
        {
            const uint32_t curve = key[0];
            if (curve >= memory.m_CacheEntryCount)
                continue;
            float* entry = memory.m_KeyCache + size_t(curve) * kKeyWords;
            // The frame time takes the place of the curve index, as the cubic needs the time its
            // key starts at.
            entry[0] = frameTime;
            std::memcpy(entry + 1, key + 1, 4 * sizeof(float));
        }
        at += kFrameHeaderWords + kKeyWords * size_t(keys);
    }
    memory.m_CacheTime = t;
    // Kept in bytes while the loop counts words: stopping at word 12 stores 48.
    memory.m_StreamPosition = int32_t(at * 4);
}

void EvaluateStreamedClip(const Clip& clip, ClipMemory& memory, float* output, float t)
{
    SeekStreamedClip(clip.m_StreamedClip, t, memory);
    const uint32_t n = std::min(clip.m_StreamedClip.curveCount, memory.m_CacheEntryCount);
    const float* cache = memory.m_KeyCache;
    uint32_t i = 0;
#if defined(__SSE__)
    const __m128 time = _mm_set1_ps(t);
    // Gathers the same field of four keys into one register to evaluate four curves at once; the
    // remaining curves go through Cubic below. The unaligned store allows any output address.
    for (; i + 4 <= n; i += 4)
    {
        const float* k0 = cache + size_t(i) * kKeyWords;
        const float* k1 = k0 + kKeyWords;
        const float* k2 = k1 + kKeyWords;
        const float* k3 = k2 + kKeyWords;
        const __m128 d = _mm_sub_ps(time, _mm_setr_ps(k0[0], k1[0], k2[0], k3[0]));
        __m128 v = _mm_add_ps(_mm_mul_ps(_mm_setr_ps(k0[1], k1[1], k2[1], k3[1]), d),
                              _mm_setr_ps(k0[2], k1[2], k2[2], k3[2]));
        v = _mm_add_ps(_mm_mul_ps(v, d), _mm_setr_ps(k0[3], k1[3], k2[3], k3[3]));
        v = _mm_add_ps(_mm_mul_ps(v, d), _mm_setr_ps(k0[4], k1[4], k2[4], k3[4]));
        _mm_storeu_ps(output + i, v);
    }
#endif
    for (; i < n; ++i)
        output[i] = Cubic(cache + size_t(i) * kKeyWords, t);
}

// With begin time 0 and 30 samples a second, t = 0.05 gives x = 1.5: rows 1 and 2, fraction 0.5.
// Past the end both rows are the last one, so the fraction has no effect. Needs at least one row.
void FindDenseClipFrames(const DenseClip& clip, float t, int32_t& first, int32_t& next, float& fraction)
{
    const float x = (t - clip.m_BeginTime) * clip.m_SampleRate;
    float whole;
    fraction = std::modf(x, &whole);
    // Far outside the rows the index saturates instead of overflowing.
    const float limit = 2147483520.0f;
    // The limit is the largest float below 2^31, so the cast stays in range, and INT32_MAX - 1
    // leaves room for the i + 1 below. NaN selects row 0.
    const int32_t i = std::isnan(whole) ? 0 : whole >= limit ? INT32_MAX - 1 : whole <= -limit ? INT32_MIN : int32_t(whole);
    const int32_t last = clip.m_FrameCount - 1;
    first = std::min(std::max(i, 0), last);
    next = std::min(i + 1 > 0 ? i + 1 : 0, last);
}

void SampleDenseClip(const DenseClip& clip, float* output, float t)
{
    if (clip.m_CurveCount == 0 || clip.m_FrameCount < 1 || clip.m_SampleArray.IsNull())
        return;
    int32_t first, next;
    float f;
    FindDenseClipFrames(clip, t, first, next, f);
    // A NaN time has already selected row 0; clearing the fraction makes the result that row
    // instead of NaN.
    if (std::isnan(f))
        f = 0;
    // Rows lie one after another with one float per curve, so row 2 of a three-curve clip starts
    // at sample 6.
    const float* a = clip.m_SampleArray.Get() + size_t(first) * clip.m_CurveCount;
    const float* b = clip.m_SampleArray.Get() + size_t(next) * clip.m_CurveCount;
    for (uint32_t k = 0; k < clip.m_CurveCount; ++k)
        output[k] = a[k] + f * (b[k] - a[k]);
}

// The output needs room for the streamed, dense and copied constant curves together. With 3
// streamed, 2 dense and 4 constant curves, the constants land at indices 5 to 8.
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output)
{
    float* out = output.m_Values;
    if (out == nullptr)
        return;
    const uint32_t s = clip.m_StreamedClip.curveCount;
    const uint32_t d = clip.m_DenseClip.m_CurveCount;
    if (s != 0)
        EvaluateStreamedClip(clip, memory, out, time);
    if (d != 0)
        SampleDenseClip(clip.m_DenseClip, out + s, time);
    const uint32_t c = std::min(memory.m_ConstantCurveCount, clip.m_ConstantClip.curveCount);
    if (c != 0 && clip.m_ConstantClip.data)
        std::memcpy(out + s + d, clip.m_ConstantClip.data.Get(), size_t(c) * sizeof(float));
}
} // namespace zuzuvoz
