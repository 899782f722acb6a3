#pragma once

// Per-draw constant blocks in large shared buffers. Every draw gets its own
// 64-byte aligned block; buffers are reused once the GPU finished the frame
// that last made them current, and the ring shrinks when it holds more
// buffers than frames in flight need.

#include <cstdint>

#include "Runtime/GfxDevice/Metal/MetalFrames.h"

class ConstantBufferRingMetal
{
public:
    enum : int32_t
    {
        kBufferSize = 0x80000,
        kMaxEntries = 64,
        kStages = 6,
        kBindIndices = 31,
    };
    ConstantBufferRingMetal(metal::Device* device, MetalFrames& frames, MetalBufferBinder& binder)
        : m_Device(device), m_Frames(frames), m_Binder(binder)
    {
        Reset();
    }
    ~ConstantBufferRingMetal() { Reset(); }
    ConstantBufferRingMetal(const ConstantBufferRingMetal&) = delete;
    ConstantBufferRingMetal& operator=(const ConstantBufferRingMetal&) = delete;

    void Reset();
    void Advance();
    void StartFrame();
    void BeginLayout();
    void Reserve(int stage, int size, int bindIndex);
    // Moves to the next buffer when the block reserved so far would pass
    // the end of the current one (the layout is kept).
    void EnsureRoom()
    {
        if (m_Used + m_BlockSize > kBufferSize)
            Advance();
    }
    void FinishLayout();
    uint8_t* Address(int stage, int bindIndex) const
    {
        return m_Contents + m_Used + m_Offsets[stage][bindIndex];
    }
    void Bind(int stage, int bindIndex);
    void CommitDrawBlock();
    void TrimmingCheck();

    int32_t GetCount() const { return m_Count; }
    int32_t GetCurrent() const { return m_Current; }
    int32_t GetUsed() const { return m_Used; }
    int32_t GetBlockSize() const { return m_BlockSize; }
    int32_t GetOffset(int stage, int bindIndex) const { return m_Offsets[stage][bindIndex]; }
    const metal::Ref<metal::Buffer>& GetBuffer(int index) const { return m_Buffers[index]; }
    const metal::Ref<metal::Buffer>& GetCurrentBuffer() const { return m_Buffers[m_Current]; }
    int32_t GetStamp(int index) const { return m_Stamps[index]; }
    int NonEmptyCount() const;

private:
    void ClearLayout();
    void RemoveAfterCurrent();

    metal::Device* m_Device;
    MetalFrames& m_Frames;
    MetalBufferBinder& m_Binder;
    int32_t m_Used = 0;
    int32_t m_Offsets[kStages][kBindIndices] = {};
    int32_t m_BlockSize = 0;
    metal::Ref<metal::Buffer> m_Buffers[kMaxEntries];
    int32_t m_Count = 4;
    uint8_t* m_Contents = nullptr;
    int32_t m_Current = 0;
    int32_t m_Stamps[kMaxEntries] = {};
    int32_t m_FramesSinceCheck = 0;
    int32_t m_FewestReusable = kMaxEntries;
};
