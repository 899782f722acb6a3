#pragma once

// Evaluation of a clip's curves at a time: the streamed cubic keys (read
// forward through a per-instance key cache), the dense sample rows and the
// constants, into one float per curve (streamed, then dense, then
// constant). Allocation-free; the clip block is shared read-only.

#include <cstdint>

#include "Runtime/AnimationData/MuscleClip.h"

namespace zuzuvoz
{
struct ClipMemory
{
    float* m_KeyCache = nullptr; // per streamed curve: frame time, c0, c1, c2, c3
    uint32_t m_CacheEntryCount = 0;
    float m_CacheTime = 0;
    int32_t m_StreamPosition = 0; // byte offset of the first unread frame
    uint32_t m_ConstantCurveCount = 0;
};

struct ClipOutput
{
    float* m_Values = nullptr;
    uint32_t m_Count = 0;
};

uint32_t GetClipCurveCount(const ClipMuscleConstant& muscle);
uint32_t GetClipCurveCount(const Clip& clip);

ClipMemory* CreateClipMemory(const Clip& clip, memory::Allocator& allocator);
// totalCurveCount: the curves bound for the clip; the constants beyond
// S + D that fit are copied (none when it is below S + D).
ClipMemory* CreateClipMemory(const Clip& clip, uint32_t totalCurveCount, memory::Allocator& allocator);
void InitStreamedKeyCache(const Clip& clip, ClipMemory& memory, memory::Allocator& allocator);
void DestroyClipMemory(ClipMemory* memory, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(const Clip& clip, memory::Allocator& allocator);
ClipOutput* CreateClipOutput(uint32_t count, memory::Allocator& allocator);
void DestroyClipOutput(ClipOutput* output, memory::Allocator& allocator);

void SeekStreamedClip(const StreamedClip& clip, float time, ClipMemory& memory);
void EvaluateStreamedClip(const Clip& clip, ClipMemory& memory, float* output, float time);
void FindDenseClipFrames(const DenseClip& clip, float time, int32_t& first, int32_t& next, float& fraction);
void SampleDenseClip(const DenseClip& clip, float* output, float time);
void EvaluateClip(const Clip& clip, float time, ClipMemory& memory, ClipOutput& output);
} // namespace zuzuvoz
