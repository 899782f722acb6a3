#pragma once

// The device's frame numbers: the counter advances at every present, the
// completion handlers store the last frame the GPU has finished. Memory
// stamped with a frame above the last completed one may still be read.

#include <atomic>
#include <cstdint>

#include "platform/metal/Metal.h"

struct MetalFrames
{
    std::atomic<uint32_t> frameCounter{1};
    std::atomic<int32_t> lastCompletedFrame{0};
    bool InFlight(int32_t stamp) const { return stamp > lastCompletedFrame.load(std::memory_order_acquire); }
    int32_t Counter() const { return int32_t(frameCounter.load(std::memory_order_acquire)); }
};

// How the ring and the draws bind a buffer: stage 1 vertex, 2 fragment,
// anything else the compute encoder.
class MetalBufferBinder
{
public:
    virtual ~MetalBufferBinder() = default;
    virtual void BindBuffer(int stage, const metal::Ref<metal::Buffer>& buffer, size_t offset, int index) = 0;
};
