#pragma once

// A canvas's geometry: its two shared device buffers (vertices in the
// 60-byte canvas layout, 16-bit indices), the channel accessors meshes are
// read with, and the last job of the batching chain, which writes every
// drawn submesh in canvas space straight into the mapped buffers.
//
// Ownership: the batch data holds one reference to each buffer; a batch
// renderer of the cameras holds its own while it draws. A buffer someone
// else still holds is never written: the canvas swaps in a fresh one.

#include <cstdint>

#include "Runtime/Canvas/CanvasBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/VertexData.h"
#include "Runtime/Threads/JobQueue.h"
#include "Runtime/Renderers/IntermediateRenderer.h"

namespace UI
{
constexpr uint32_t kCanvasVertexChannelMask = 159;
constexpr uint32_t kCanvasVertexStride = 60;

// The same buffer when the caller holds its only reference, else a new
// empty one of the same kind (the caller's reference to the old one goes).
// Null when no device makes buffers.
CanvasSharedBuffer* MakeWritable(CanvasSharedBuffer* buffer, bool indexBuffer);

// Sizes the canvas's buffers for the totals (they only grow, except that a
// fresh buffer starts empty) and makes the vertex declaration the first time.
void EnsureBuffers(CanvasBatchData& data, uint32_t vertices, uint32_t indices);

// Where a vertex's value of a channel sits and the stride to the next one:
// (null, 1) when the mesh lacks the channel.
template <class T> struct ChannelAccess
{
    const T* pointer = nullptr;
    uint32_t stride = 1;
};
template <class T> ChannelAccess<T> ChannelAccessor(const VertexData& data, int channel, uint32_t firstVertex)
{
    ChannelAccess<T> out;
    if (channel == -1 || data.GetDataPtr() == nullptr || data.GetChannel(channel).dimension == 0)
        return out;
    const ChannelInfo& info = data.GetChannel(channel);
    const StreamInfo& stream = data.GetStream(info.stream);
    out.pointer = reinterpret_cast<const T*>(data.GetDataPtr() + stream.offset + info.offset +
                                             size_t(firstVertex) * stream.stride);
    out.stride = stream.stride;
    return out;
}

// The geometry job's argument block: the mapped pointers (null when mapping
// failed), the totals they were mapped for, and the chain's job data.
struct CanvasGeometryArgs
{
    void* vertices = nullptr;
    void* indices = nullptr;
    uint32_t vertexCapacity = 0;
    uint32_t indexCapacity = 0;
    const CanvasBatchJobData* job = nullptr;
    bool linearColorSpace = false;
    // Records that would have written past the totals, left out.
    int32_t skippedRecords = 0;
};

// Writes every valid draw record of the job data (the body of the job).
void WriteCanvasGeometry(CanvasGeometryArgs& args);

// What the device hands the job: the mapped block first (the device fills
// it and passes its address), then the batch fence to wait for and the
// arguments.
struct CanvasGeometryJobBlock
{
    GeometryJobData mapped;
    JobFence batchFence;
    CanvasGeometryArgs args;
};

// The job function the device runs with the buffers mapped: waits for the
// batch job, then writes (nothing when a mapping failed).
void GeometryJob(void* block);

// Counters of the geometry work (tests and benchmarks).
struct CanvasGeometryCounters
{
    int32_t jobsScheduled = 0;
    // Batching chains started (gather, sort, batch), with or without a
    // geometry job after them.
    int32_t chainsScheduled = 0;
    int32_t skippedRecords = 0;
};
CanvasGeometryCounters& GetCanvasGeometryCounters();
} // namespace UI
