/*
 * Keeps a buffer's data in a ring of Metal buffers so that the CPU can write while the GPU reads
 * earlier frames. Usage 0 has one sub-buffer; other usages fill the ring, and the first write of a
 * frame moves on to the next one.
 */
#include "Runtime/GfxDevice/Metal/BufferMetalImpl.h"

#include <cstring>

BufferMetalImpl::~BufferMetalImpl()
{
    for (SubBuffer& sub : m_Sub)
        sub = SubBuffer();
    m_Current = 0;
    m_LastRotationFrame = 0;
}

void BufferMetalImpl::Discard(metal::Device& device)
{
    m_Sub[m_Current].buffer = device.newBufferWithLength(GetSize(), 0);
}

void BufferMetalImpl::Update(metal::Device& device, const MetalFrames& frames, int usage, int mode, uint32_t size,
                         const void* data)
{
    const int previous = m_Usage;
    m_Dynamic = usage != 0;
    const int count = m_Dynamic ? kSubBufferCount : 1;
    for (int i = 0; i < count; ++i)
    {
        SubBuffer& sub = m_Sub[i];
        // A sub-buffer the GPU may still read is never written: it gets a new
        // Metal buffer, and the old one lives on in the command buffers using it.
        const bool recreate = !sub.buffer || sub.buffer->length() != size || usage != previous ||
                              (usage != 1 && usage != 2) || frames.InFlight(sub.stamp);
        if (recreate)
            sub.buffer = data ? device.newBufferWithBytes(data, size, 0) : device.newBufferWithLength(size, 0);
        else if (data)
            std::memcpy(sub.buffer->contents(), data, size);
        SetSize(uint32_t(sub.buffer->length()));
    }
    for (int i = count; i < kSubBufferCount; ++i)
        m_Sub[i] = SubBuffer();
    if (!m_Dynamic)
        m_Current = 0;
    m_Usage = usage;
    m_Mode = mode;
}

void BufferMetalImpl::Rotate(metal::Device& device, const MetalFrames& frames)
{
    const int32_t frame = frames.Counter();
    // Later writes in the same frame stay in the same sub-buffer, so they add to each other.
    if (!m_Dynamic || m_LastRotationFrame == frame)
        return;
    m_LastRotationFrame = frame;
    m_Current = (m_Current + 1) % kSubBufferCount;
    SubBuffer& sub = m_Sub[m_Current];
    // If the GPU may still read this sub-buffer, its bytes are copied to a new one, so a partial
    // write keeps the rest of its contents.
    if (sub.buffer && frames.InFlight(sub.stamp))
        sub.buffer = device.newBufferWithBytes(sub.buffer->contents(), sub.buffer->length(), 0);
    sub.stamp = frame;
}

void* BufferMetalImpl::BeginWrite(metal::Device& device, const MetalFrames& frames, uint32_t offset, uint32_t size)
{
    Rotate(device, frames);
    SubBuffer& sub = m_Sub[m_Current];
    // The sum is taken in 64 bits because offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in
    // 32 and pass the check.
    if (!sub.buffer || uint64_t(offset) + size > sub.buffer->length())
        return nullptr;
    sub.mappedOffset = offset;
    sub.mappedSize = size;
    return static_cast<uint8_t*>(sub.buffer->contents()) + offset;
}

void BufferMetalImpl::EndWrite()
{
    // -1 marks that no range is mapped.
    m_Sub[m_Current].mappedOffset = -1;
    m_Sub[m_Current].mappedSize = -1;
}
