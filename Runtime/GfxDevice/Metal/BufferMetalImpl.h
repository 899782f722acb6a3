#pragma once

// Vertex and index buffers in shared memory. Static data lives in one Metal
// buffer; dynamic data rotates over four, once per frame at the first write,
// and a sub-buffer the GPU may still read is replaced by a copy rather than
// written.

#include <cstdint>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Metal/MetalFrames.h"

class BufferMetalImpl : public GfxBuffer
{
public:
    enum : int
    {
        kSubBufferCount = 4,
    };
    struct SubBuffer
    {
        metal::Ref<metal::Buffer> buffer;
        int64_t mappedOffset = -1;
        int64_t mappedSize = -1;
        int32_t stamp = 0;
    };

    explicit BufferMetalImpl(Kind kind) : GfxBuffer(kind) {}
    ~BufferMetalImpl() override;
    // Replaces the current sub-buffer by a new uninitialised one.
    virtual void Discard(metal::Device& device);

    void Update(metal::Device& device, const MetalFrames& frames, int usage, int mode, uint32_t size,
                const void* data);
    void* BeginWrite(metal::Device& device, const MetalFrames& frames, uint32_t offset, uint32_t size);
    void EndWrite();
    // A draw reads the current sub-buffer in this frame.
    void MarkUsed(int32_t frame)
    {
        if (m_Sub[m_Current].stamp < frame)
            m_Sub[m_Current].stamp = frame;
    }

    const metal::Ref<metal::Buffer>& GetCurrentBuffer() const { return m_Sub[m_Current].buffer; }
    const SubBuffer& GetSubBuffer(int i) const { return m_Sub[i]; }
    int GetCurrent() const { return m_Current; }
    int GetUsage() const { return m_Usage; }
    int GetMode() const { return m_Mode; }
    bool IsDynamic() const { return m_Dynamic; }

private:
    void Rotate(metal::Device& device, const MetalFrames& frames);

    int32_t m_Usage = 0;
    int32_t m_Mode = 0;
    SubBuffer m_Sub[kSubBufferCount];
    bool m_Dynamic = false;
    int32_t m_Current = 0;
    int32_t m_LastRotationFrame = 0;
};
