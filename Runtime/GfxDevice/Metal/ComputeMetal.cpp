// Compute on Metal: kernels with cached compute pipeline states and their
// thread-group sizes, compute buffers in shared memory (an optional 4-byte
// counter first), resource and constant binding, dispatches, and the waits
// that keep the processor's view of a compute buffer coherent with the GPU.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Metal/GfxDeviceMetal.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Handles are ComputeProgramMetal pointers behind a base type. The cast does no checking, so a
// handle must come from CreateComputeProgram; null stays null.
ComputeProgramMetal* AsProgram(ComputeProgramHandle handle) { return static_cast<ComputeProgramMetal*>(handle); }
} // namespace

// ---- programs ----
ComputeProgramHandle GfxDeviceMetal::CreateComputeProgram(const uint8_t* code, size_t size)
{
    // The last 12 bytes are three 32-bit group sizes, so a shorter blob can't hold them.
    // FillGraphicsCapsMetal sets supportsComputeShaders to false, and while it stays so every call
    // ends here with null.
    if (!GetGraphicsCaps().supportsComputeShaders || !code || size < 12)
        return nullptr;
    // The source, then the thread-group size x, y, z.
    uint32_t groupSize[3];
    // Copied byte by byte because the sizes follow text of arbitrary length and may be unaligned.
    // A 1000-byte blob has 988 bytes of source and the sizes at 988, 992 and 996.
    std::memcpy(groupSize, code + size - 12, sizeof(groupSize));
    metal::Ref<metal::Library> library =
        CompileLibrary(*m_Device, reinterpret_cast<const char*>(code), size - 12);
    if (!library)
    {
        PrintConsole("Metal: Failed to create compute library\n");
        return nullptr;
    }
    metal::Ref<metal::Function> function = library->newFunctionWithName("computeMain");
    if (!function)
    {
        PrintConsole("Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    // The map key is the raw function pointer. A null state in a found entry means an earlier
    // build failed, and the test after this block turns that into a null program.
    auto cached = m_ComputePipelines.find(function.get());
    if (cached == m_ComputePipelines.end())
    {
        auto descriptor = metal::Make<metal::ComputePipelineDescriptor>();
        descriptor->computeFunction = function;
        metal::Error error;
        metal::Ref<metal::ComputePipelineState> state =
            m_Device->newComputePipelineStateWithDescriptor(*descriptor, 0, nullptr, &error);
        if (!state)
            PrintConsole("Metal: Error creating compute pipeline state: %s\n%s\n", error.localizedDescription.c_str(),
                         error.localizedFailureReason.c_str());
        // A failure is cached too, so it is reported once.
        cached = m_ComputePipelines.emplace(function.get(), ComputePipelineEntry{function, state}).first;
    }
    if (!cached->second.state)
        return nullptr;
    auto* program = new ComputeProgramMetal();
    program->state = cached->second.state;
    std::copy(groupSize, groupSize + 3, program->threadGroupSize);
    // Widened to 64 bits because a 32-bit product can wrap: 65536 * 65536 * 1 would give 0 and
    // pass the test below. A negative limit from the state counts as 0.
    const uint64_t threads = uint64_t(groupSize[0]) * groupSize[1] * groupSize[2];
    const int limit = program->state->maxTotalThreadsPerThreadgroup;
    if (threads > uint64_t(std::max(limit, 0)))
    {
        PrintConsole("Metal: Compute shader has %d threads in a threadgroup which is more than the supported max of %d "
                     "in this device\n",
                     int(std::min<uint64_t>(threads, INT32_MAX)), limit);
        // DestroyComputeProgram takes the handle by reference, hence the local. Going through it
        // also drops the cached pipeline state, which a plain delete would leave in the map.
        ComputeProgramHandle handle = program;
        DestroyComputeProgram(handle);
        return nullptr;
    }
    return program;
}

// Drops the cached pipeline entries of the program, clears the device's pointers to it and sets
// the caller's handle to null. A null handle is ignored.
void GfxDeviceMetal::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    ComputeProgramMetal* program = AsProgram(handle);
    if (!program)
        return;
    // erase returns the following iterator, so the loop must not step again after removing an
    // entry.
    for (auto it = m_ComputePipelines.begin(); it != m_ComputePipelines.end();)
        it = it->second.state == program->state ? m_ComputePipelines.erase(it) : std::next(it);
    if (m_ComputeProgram == program)
        m_ComputeProgram = nullptr;
    // This raw pointer is compared with the next program's state to skip a redundant set. Left in
    // place, a new state allocated at the same address would be taken for one already set.
    if (m_CurrentComputePipeline == program->state.get())
        m_CurrentComputePipeline = nullptr;
    delete program;
    handle = nullptr;
}

// Opens a fresh compute encoder for the one dispatch that follows. A null handle leaves the
// present encoders as they are.
void GfxDeviceMetal::SetComputeProgram(ComputeProgramHandle handle)
{
    if (!handle)
        return;
    // A Metal command buffer can have one encoder open at a time, so the render pass and any
    // earlier compute encoder end first. EndPass also makes the back buffer the active target
    // again.
    EndPass();
    EndComputeEncoder();
    if (m_CommandBuffer)
        m_ComputeEncoder = m_CommandBuffer->computeCommandEncoder();
    // The new encoder has no bindings. This sets m_RebindAll, without which SetTextures would skip
    // textures it already has on record for the compute stage.
    InvalidateState();
    m_ComputeProgram = AsProgram(handle);
    m_CurrentComputePipeline = nullptr;
}

// Encodes one dispatch and closes the encoder. Another dispatch needs SetComputeProgram again,
// because without an open encoder nothing is encoded.
void GfxDeviceMetal::DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z)
{
    ComputeProgramMetal* program = AsProgram(handle);
    if (!program)
        return;
    if (m_ComputeEncoder)
    {
        // UpdateComputeResources usually sets the pipeline state already; this covers a dispatch
        // that was not preceded by it.
        if (m_CurrentComputePipeline != program->state.get())
        {
            m_ComputeEncoder->setComputePipelineState(program->state);
            m_CurrentComputePipeline = program->state.get();
        }
        const uint32_t* t = program->threadGroupSize;
        // x, y and z count thread groups, not threads: x = 4 with a group width of 8 runs 32
        // threads along x.
        m_ComputeEncoder->dispatchThreadgroups(x, y, z, int(t[0]), int(t[1]), int(t[2]));
    }
    EndComputeEncoder();
}

// The group counts are copied out of shared memory during the call, so the dispatch is encoded
// with fixed numbers and later changes to the buffer don't affect it.
void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID arguments,
                                                    uint32_t byteOffset)
{
    auto it = m_ComputeBuffers.find(arguments);
    if (!handle || it == m_ComputeBuffers.end())
        return;
    const ComputeBufferMetal& b = it->second;
    // Three group counts read by the processor; an offset past the end reads nothing.
    const size_t at = size_t(b.counterOffset) + byteOffset;
    // With a counter (offset 4) and byteOffset 8 the counts lie in bytes 12 to 23, so the buffer
    // must be at least 24 bytes long.
    if (at + 12 > b.buffer->length())
    {
        // The encoder is closed here as a real dispatch would close it, so the caller finds the
        // same state either way.
        EndComputeEncoder();
        return;
    }
    uint32_t groups[3];
    std::memcpy(groups, static_cast<const uint8_t*>(b.buffer->contents()) + at, sizeof(groups));
    DispatchComputeProgram(handle, int(groups[0]), int(groups[1]), int(groups[2]));
}

// ---- resources and constants ----
void GfxDeviceMetal::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // Textures and buffers share m_RandomWrite. The top bit marks a texture and makes the bind
    // point negative, so texture 1 (0x80000001) and buffer 1 are separate entries, and
    // UpdateComputeResources tells them apart by sign.
    const int bindPoint = int(0x80000000u | uint32_t(index));
    for (RandomWriteTarget& t : m_RandomWrite)
        if (t.bindPoint == bindPoint)
        {
            t.id = texture;
            return;
        }
    m_RandomWrite.push_back({bindPoint, texture});
}

// Buffers keep their plain index, which must not be negative or it would be read as a texture.
// Setting an index again replaces the entry.
void GfxDeviceMetal::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    for (RandomWriteTarget& t : m_RandomWrite)
        if (t.bindPoint == index)
        {
            t.id = buffer;
            return;
        }
    m_RandomWrite.push_back({index, buffer});
}

// Binds the buffer from byte 0, counter included, whereas BindComputeBufferParam binds it from
// behind the counter. Unknown ids are ignored.
void GfxDeviceMetal::BindComputeBuffer(ComputeBufferID id, int index, bool written)
{
    auto it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end())
        return;
    ComputeBufferMetal& b = it->second;
    // The compute path sees the counter first.
    if (m_ComputeEncoder)
        m_ComputeEncoder->setBuffer(b.buffer, 0, size_t(index));
    // Remembers which command buffer will hold the GPU's writes. WaitForWriter uses this before
    // the processor touches the memory; the counter has its own writer because it is set
    // separately.
    if (written)
    {
        b.pending = true;
        b.lastWriter = m_CommandBuffer;
        if (b.counterOffset != 0)
            b.counterWriter = m_CommandBuffer;
    }
}

void GfxDeviceMetal::UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureBindPoints,
                                            int, const uint32_t*, int bufferCount, const ComputeBufferID* buffers,
                                            const int* bufferBindPoints, const ComputeBufferID*)
{
    if (m_ComputeEncoder && m_ComputeProgram && m_CurrentComputePipeline != m_ComputeProgram->state.get())
    {
        m_ComputeEncoder->setComputePipelineState(m_ComputeProgram->state);
        m_CurrentComputePipeline = m_ComputeProgram->state.get();
    }
    // kShaderNone stands for the compute stage in SetTextures. Texture and sampler use the same
    // unit, and SetTextures drops units outside 0 to 31.
    auto bindTexture = [this](TextureID id, int unit) {
        GfxTextureBinding binding;
        binding.unit = unit;
        binding.sampler = unit;
        binding.texture = id;
        SetTextures(kShaderNone, 1, &binding);
    };
    // The low 16 bits of a bind point are the unit: 0x00020003 binds at unit 3. Texture id 0 is
    // skipped.
    for (int i = 0; i < textureCount && textures && textureBindPoints; ++i)
        if (textures[i] != 0)
            bindTexture(textures[i], textureBindPoints[i] & 0xFFFF);
    for (int i = 0; i < bufferCount && buffers && bufferBindPoints; ++i)
        BindComputeBuffer(buffers[i], bufferBindPoints[i], false);
    // Random-write buffers are bound as written, so each one is marked pending whether or not the
    // kernel stores to it.
    for (const RandomWriteTarget& t : m_RandomWrite)
    {
        if (t.bindPoint < 0)
            bindTexture(t.id, int(uint32_t(t.bindPoint) & 0x7FFFFFFFu));
        else
            BindComputeBuffer(t.id, t.bindPoint, true);
    }
}

void GfxDeviceMetal::UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle*, uint32_t,
                                                  const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                  const int* bindPoints)
{
    // Copies each constant buffer into the ring as stage 0, which BindBuffer routes to the compute
    // encoder.
    if (!data || !sizes || !offsets || !bindPoints)
        return;
    bool begun = false;
    for (int i = 0; i < count && i < ConstantBufferRingMetal::kBindIndices; ++i)
    {
        if (bindPoints[i] < 0)
            continue;
        // The layout starts at the first usable entry, so a call whose bind points are all
        // negative leaves the ring untouched.
        if (!begun)
        {
            m_Ring.TrimmingCheck();
            m_Ring.BeginLayout();
            begun = true;
        }
        const uint32_t size = std::min<uint32_t>(sizes[i], ConstantBufferRingMetal::kBufferSize);
        m_Ring.Reserve(0, int(size), i);
        // Must come between Reserve and Address, since moving to another buffer changes the
        // address. With 524032 bytes used and a 512-byte block, the end would be 524544, past
        // 524288, so the data goes to the next buffer. Blocks already bound stay where they are.
        m_Ring.EnsureRoom();
        std::memcpy(m_Ring.Address(0, i), data + offsets[i], size);
        m_Ring.Bind(0, i);
    }
    if (begun)
    {
        m_Ring.FinishLayout();
        m_Ring.TrimmingCheck();
    }
}

// ---- compute buffers ----
void GfxDeviceMetal::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    // An id in use keeps its buffer and contents; the new size is ignored.
    if (m_ComputeBuffers.count(id))
        return;
    size_t size = count * stride;
    if (size == 0)
    {
        PrintConsole("Metal: compute buffer with 0 size was requested\n");
        size = 1;
    }
    ComputeBufferMetal record;
    // Append and counter buffers keep their counter in the first 4 bytes.
    record.counterOffset = (flags & (2u | 4u)) != 0 ? 4 : 0;
    // 16 elements of 4 bytes with a counter take 68 bytes, the data starting at byte 4.
    record.buffer = m_Device->newBufferWithLength(size + size_t(record.counterOffset), 0);
    // After a failed allocation the id stays unregistered, and later calls with it return without
    // doing anything.
    if (!record.buffer)
        return;
    char label[32];
    std::snprintf(label, sizeof(label), "Compute_%d", int(id));
    record.buffer->setLabel(label);
    // Zeroes the data and the counter, so an append buffer starts out empty.
    std::memset(record.buffer->contents(), 0, record.buffer->length());
    m_ComputeBuffers.emplace(id, std::move(record));
}

void GfxDeviceMetal::DestroyComputeBuffer(ComputeBufferID id) { m_ComputeBuffers.erase(id); }

// Makes GPU writes visible before the processor reads or writes the memory. writer is a reference
// to b.lastWriter or b.counterWriter and is cleared at the end, so a second call returns at once.
void GfxDeviceMetal::WaitForWriter(ComputeBufferMetal& b, metal::Ref<metal::CommandBuffer>& writer)
{
    // A reference of its own, because NewCommandBuffer replaces m_CommandBuffer while this one
    // still has to be waited for.
    metal::Ref<metal::CommandBuffer> c = writer;
    if (!c)
        return;
    if (c->status() < metal::CommandBufferStatusCommitted)
    {
        // Still being recorded: it is the current command buffer.
        b.pending = false;
        // Only a committed command buffer can be waited for, and only one without an open encoder
        // can be committed. Ending the pass also resets the active target to the back buffer.
        EndPass();
        EndComputeEncoder();
        if (m_CommandBuffer)
            m_CommandBuffer->commit();
        NewCommandBuffer();
    }
    // Finished and failed command buffers have a status of at least Completed and need no wait.
    if (c->status() < metal::CommandBufferStatusCompleted && c->status() >= metal::CommandBufferStatusCommitted)
        c->waitUntilCompleted();
    // Still set when the writer had been committed before this call. The current command buffer is
    // then finished as well; the branch above cleared the flag, so it doesn't get here.
    if (b.pending)
    {
        CommitAndWait();
        b.pending = false;
    }
    writer.reset();
}

void GfxDeviceMetal::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    auto it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end() || !data)
        return;
    ComputeBufferMetal& b = it->second;
    // Without the wait, a dispatch still running could overwrite the new data.
    WaitForWriter(b, b.lastWriter);
    // Never past the end of the Metal buffer.
    std::memcpy(static_cast<uint8_t*>(b.buffer->contents()) + b.counterOffset, data,
                std::min(size, b.buffer->length() - size_t(b.counterOffset)));
}

// Blocks until the GPU's last recorded write is done, then copies from behind the counter. A
// 68-byte buffer with a counter yields at most 64 bytes; the rest of destination is left alone.
void GfxDeviceMetal::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    auto it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end() || !destination)
        return;
    ComputeBufferMetal& b = it->second;
    WaitForWriter(b, b.lastWriter);
    std::memcpy(destination, static_cast<const uint8_t*>(b.buffer->contents()) + b.counterOffset,
                std::min(size, b.buffer->length() - size_t(b.counterOffset)));
}

void GfxDeviceMetal::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    auto it = m_ComputeBuffers.find(id);
    // A buffer without a counter holds data in its first 4 bytes, so it must not be written here.
    if (it == m_ComputeBuffers.end() || it->second.counterOffset == 0)
        return;
    ComputeBufferMetal& b = it->second;
    WaitForWriter(b, b.counterWriter);
    std::memcpy(b.buffer->contents(), &value, sizeof(value));
}

// Copies the counter on the GPU, in order with the dispatches already recorded, so the processor
// doesn't wait for the value.
void GfxDeviceMetal::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t byteOffset)
{
    auto from = m_ComputeBuffers.find(source);
    auto to = m_ComputeBuffers.find(destination);
    if (from == m_ComputeBuffers.end() || to == m_ComputeBuffers.end())
        return;
    EndPass();
    EndComputeEncoder();
    ComputeBufferMetal& d = to->second;
    // byteOffset counts from the destination's data, so its own counter is skipped. A copy that
    // would pass the end is dropped.
    const size_t at = size_t(d.counterOffset) + byteOffset;
    if (!m_CommandBuffer || at + 4 > d.buffer->length())
        return;
    metal::Ref<metal::BlitCommandEncoder> blit = m_CommandBuffer->blitCommandEncoder();
    blit->copyFromBuffer(from->second.buffer, 0, d.buffer, at, 4);
    blit->endEncoding();
    // The destination is now written by the GPU, so a later GetComputeBufferData has to wait for
    // this command buffer.
    d.pending = true;
    d.lastWriter = m_CommandBuffer;
}

// The pointer is borrowed: it holds no reference and may dangle after DestroyComputeBuffer.
// Unknown ids give null.
metal::Buffer* GfxDeviceMetal::GetComputeBufferMetal(ComputeBufferID id) const
{
    auto it = m_ComputeBuffers.find(id);
    return it == m_ComputeBuffers.end() ? nullptr : it->second.buffer.get();
}

// Reports the flag without asking the GPU, so it can stay true after the work has finished, until
// WaitForWriter clears it.
bool GfxDeviceMetal::IsComputeBufferPending(ComputeBufferID id) const
{
    auto it = m_ComputeBuffers.find(id);
    return it != m_ComputeBuffers.end() && it->second.pending;
}
