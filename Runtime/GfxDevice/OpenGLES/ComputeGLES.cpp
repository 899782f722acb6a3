// Compute on OpenGL ES: compute buffers and their counters, compute constant
// buffers, compute programs and dispatches, random-write targets, the draws
// without vertex buffers, and the memory-barrier bookkeeping that issues
// glMemoryBarrier only where a GPU write is about to be used.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/GfxDevice/ComputeKernel.h"
#include "Runtime/GfxDevice/OpenGLES/DataBufferGLES.h"
#include "Runtime/GfxDevice/OpenGLES/DrawBuffersGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/OpenGLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/OpenGLES/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/GpuProgramParamSet.h"

namespace
{
// Indexed by barrier type, so the order must follow the kBarrier constants. The same index is the
// bit position in pendingBarriers and barrierMask.
const GLbitfield kBarrierBits[kBarrierTypeCount] = {
    GL_VERTEX_ATTRIB_ARRAY_BARRIER_BIT, GL_ELEMENT_ARRAY_BARRIER_BIT,       GL_UNIFORM_BARRIER_BIT,
    GL_TEXTURE_FETCH_BARRIER_BIT,       GL_SHADER_IMAGE_ACCESS_BARRIER_BIT, GL_COMMAND_BARRIER_BIT,
    GL_PIXEL_BUFFER_BARRIER_BIT,        GL_TEXTURE_UPDATE_BARRIER_BIT,      GL_BUFFER_UPDATE_BARRIER_BIT,
    GL_FRAMEBUFFER_BARRIER_BIT,         GL_TRANSFORM_FEEDBACK_BARRIER_BIT,  GL_ATOMIC_COUNTER_BARRIER_BIT,
    GL_SHADER_STORAGE_BARRIER_BIT};

// Usage values for the buffer pool. Compute buffers and their own counter buffers use the first,
// the shared counter buffer the second and constant buffers the third.
enum : int
{
    kComputeBufferUsage = 9,
    kSharedCounterUsage = 10,
    kDataUsageUniform = 8,
};
} // namespace

// Makes no Release calls itself; the pool buffers are handed back by ReleaseComputeState.
ComputeStateGLES::~ComputeStateGLES() = default;

// ---------------------------------------------------------------- barriers

void GfxDeviceGLES::RequireBarrier(uint64_t stamp, int type)
{
    // Stamps put writes and barriers in order. A resource keeps the stamp of its last write, and
    // lastBarrier keeps the stamp of the last barrier of each type. A write stamped 5 is covered
    // once lastBarrier for that type is 5 or more, and then nothing is issued.
    ComputeStateGLES& c = m_Compute;
    if (c.lastBarrier[type] >= stamp)
        return;
    if (m_Wrapper.gl.glMemoryBarrier != nullptr)
        m_Wrapper.gl.glMemoryBarrier(kBarrierBits[type]);
    // The barrier takes the current stamp and the counter then moves on, so later writes compare
    // as newer. At stamp 7, lastBarrier becomes 7 and the counter 8; a write stamped 8 needs
    // another barrier.
    c.lastBarrier[type] = c.barrierStamp;
    c.barrierStamp += 1;
    // A queued barrier of this type has just been covered, so the next flush need not repeat it.
    c.pendingBarriers &= ~(1u << type);
}

// Queues the barrier instead of issuing it, so that several resources bound for one draw or
// dispatch share a single glMemoryBarrier call in FlushPendingBarriers.
void GfxDeviceGLES::AddPendingBarrier(uint64_t stamp, int type)
{
    if (m_Compute.lastBarrier[type] < stamp)
        m_Compute.pendingBarriers |= 1u << type;
}

void GfxDeviceGLES::FlushPendingBarriers()
{
    ComputeStateGLES& c = m_Compute;
    if (c.pendingBarriers == 0)
        return;
    // Only types in the mask are issued, the rest stay queued for a later flush. With pending bits
    // 1010 and mask 0010, bit 1 is issued and 1000 remains.
    const uint32_t issue = c.pendingBarriers & c.barrierMask;
    if (issue != 0)
    {
        GLbitfield bits = 0;
        for (int t = 0; t < kBarrierTypeCount; ++t)
            if (issue & (1u << t))
                bits |= kBarrierBits[t];
        if (m_Wrapper.gl.glMemoryBarrier != nullptr)
            m_Wrapper.gl.glMemoryBarrier(bits);
        for (int t = 0; t < kBarrierTypeCount; ++t)
            if (issue & (1u << t))
                c.lastBarrier[t] = c.barrierStamp;
        c.pendingBarriers &= ~issue;
    }
    // Moves on even if the mask held everything back. Bindings stamp their writes with
    // barrierStamp + 1 because those writes happen after this flush, in the draw or dispatch that
    // follows it.
    c.barrierStamp += 1;
    // Once queued work has been handled, the mask returns to the draw set; dispatches and indirect
    // draws choose theirs just before they flush.
    c.barrierMask = kBarrierMaskDraw;
}

// ------------------------------------------------------------ bindings

void GfxDeviceGLES::BindImageTexture(TextureID texture, int unit)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr || m_Wrapper.gl.glBindImageTexture == nullptr)
        return;
    // Must come before the new stamp is stored: the barrier is for the previous write, not for the
    // one this binding is about to allow.
    AddPendingBarrier(record->lastWriteStamp, kBarrierImageAccess);
    record->lastWriteStamp = m_Compute.barrierStamp + 1;
    // Binds mip level 0 with layering on, so the shader can reach all layers of an array, cube or
    // 3D texture. Access is read and write, which is why each binding is stamped as a write.
    m_Wrapper.gl.glBindImageTexture(GLuint(unit), record->glName, 0, GL_TRUE, 0, GL_READ_WRITE, record->internalFormat);
}

void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, int binding, int counterBinding, int counterOffset,
                                      bool markInFlight, bool written)
{
    // While in use, an atomic counter lives in a slot of one shared buffer; otherwise its value
    // rests in the buffer's own 4-byte counter. The second half of this method moves the value
    // into the right slot before binding.
    ComputeStateGLES& c = m_Compute;
    auto it = c.buffers.find(id);
    if (it == c.buffers.end())
        return;
    ComputeBufferGLES& b = *it->second;
    // A negative binding or 0x7FFFFFFF skips only the storage binding; the barriers and the
    // counter are still handled.
    if (binding != 0x7FFFFFFF && binding >= 0)
        m_Wrapper.BindStorageBuffer(uint32_t(binding), b.data->GetName());
    if (markInFlight)
        b.data->MarkUsed();
    AddPendingBarrier(b.lastWriteStamp, kBarrierShaderStorage);
    // Such a buffer may also supply draw or dispatch arguments, which GL reads as commands, so it
    // needs the command barrier as well.
    if (b.flags & kComputeBufferIndirect)
        AddPendingBarrier(b.lastWriteStamp, kBarrierCommand);
    if (written)
    {
        b.lastWriteStamp = c.barrierStamp + 1;
        b.data->MarkUpdated();
    }
    // Ends here for buffers without a counter and for callers that pass -1 for the counter binding
    // or offset.
    if (counterBinding < 0 || counterOffset < 0 || b.counter == nullptr)
        return;
    b.counterBinding = counterBinding;
    b.counterOffset = counterOffset;
    // Created on the first use of a counter. Its 1024 bytes hold 256 counters of 4 bytes.
    if (c.sharedCounterBuffer == nullptr)
        c.sharedCounterBuffer = DataBufferPoolGLES::GetPool().AcquireBuffer(1024, kSharedCounterUsage, true);
    // Turns the byte offset into a slot number: offset 12 is slot 3, and offsets from 1020 up all
    // land in slot 255, the last one.
    const int slot = std::min(counterOffset / 4, 255);
    ComputeBufferGLES* holder = c.counterSlots[slot];
    // Another buffer's counter sits in this slot. Its value is copied back to its own counter
    // buffer first, since the copy below would overwrite it.
    if (holder != nullptr && holder != &b)
    {
        RequireBarrier(holder->counterStamp, kBarrierAtomicCounter);
        holder->counter->CopyFrom(*c.sharedCounterBuffer, slot * 4, 0, 4);
        holder->sharedSlot = -1;
        c.counterSlots[slot] = nullptr;
    }
    if (c.counterSlots[slot] != &b)
    {
        RequireBarrier(b.counterStamp, kBarrierAtomicCounter);
        // If the counter already sits in a different shared slot, that slot has the current value
        // and the buffer's own copy may be old. The two slots differ here, so the copied ranges
        // cannot overlap.
        if (b.sharedSlot >= 0 && c.counterSlots[b.sharedSlot] == &b)
            c.sharedCounterBuffer->CopyFrom(*c.sharedCounterBuffer, b.sharedSlot * 4, slot * 4, 4);
        else
            c.sharedCounterBuffer->CopyFrom(*b.counter, 0, slot * 4, 4);
    }
    else
        AddPendingBarrier(b.counterStamp, kBarrierAtomicCounter);
    b.counterStamp = c.barrierStamp;
    // Keeps both directions in agreement: a buffer may be listed in one slot only, the one its
    // sharedSlot names. The old slot is freed before the new one is recorded.
    if (b.sharedSlot >= 0 && b.sharedSlot != slot && c.counterSlots[b.sharedSlot] == &b)
        c.counterSlots[b.sharedSlot] = nullptr;
    c.counterSlots[slot] = &b;
    b.sharedSlot = slot;
    m_Wrapper.BindAtomicCounterBuffer(uint32_t(counterBinding), c.sharedCounterBuffer->GetName());
}

void GfxDeviceGLES::BindRandomWriteTargets()
{
    ComputeStateGLES& c = m_Compute;
    // Counts the buffer parameters of the current program; without parameters it is 0 and buffer
    // targets are skipped, while textures are still bound.
    const size_t storageCount = m_State.currentParams != nullptr ? m_State.currentParams->GetBufferParams().size() : 0;
    for (int i = 0; i <= c.highestTarget; ++i)
    {
        const ComputeStateGLES::Target& t = c.targets[i];
        if (t.texture != 0)
            BindImageTexture(t.texture, i);
        else if (t.buffer != 0 && size_t(i) < storageCount)
        {
            // The target index doubles as the index into the program's buffer parameters, whose
            // two extra fields are passed as the counter binding and offset.
            const GpuBufferParam& p = m_State.currentParams->GetBufferParams()[size_t(i)];
            BindComputeBuffer(t.buffer, i, p.extra0, p.extra1, false, true);
        }
    }
}

// ------------------------------------------------------ random-write targets

namespace
{
// Accepts 0 to 7. For -1 or 8 a warning is logged and the setter leaves the targets as they were.
bool RandomWriteIndexValid(int index)
{
    if (index >= 0 && index < 8)
        return true;
    WriteLogMessage("Random write target index out of bounds", 0, __FILE__, __LINE__, kLogWarning);
    return false;
}
} // namespace

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (!RandomWriteIndexValid(index))
        return;
    // Remembers the highest slot in use so that the loops over targets can stop there; -1 means
    // none is set.
    m_Compute.highestTarget = std::max(m_Compute.highestTarget, index);
    // Replaces the whole entry, so a slot never holds a texture and a buffer at once.
    // ClearRandomWriteTargets relies on that when it resets only one of the two fields.
    m_Compute.targets[index] = ComputeStateGLES::Target{texture, 0};
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (!RandomWriteIndexValid(index))
        return;
    m_Compute.highestTarget = std::max(m_Compute.highestTarget, index);
    m_Compute.targets[index] = ComputeStateGLES::Target{0, buffer};
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_Compute.highestTarget; ++i)
    {
        ComputeStateGLES::Target& t = m_Compute.targets[i];
        if (t.texture != 0)
            t.texture = 0;
        else
            t.buffer = 0;
    }
    // With -1 the loops over the targets run zero times.
    m_Compute.highestTarget = -1;
}

// ------------------------------------------------------------- buffers

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    // Id 0 marks an empty target slot and so cannot name a buffer. An id that already exists keeps
    // its buffer; the call does not resize or replace it.
    if (!GetGLESCaps().hasCompute || id == 0 || m_Compute.buffers.count(id) != 0)
        return;
    const size_t bytes = count * stride;
    // The pool takes the size as an int, so zero and anything above INT32_MAX are turned down
    // before the cast. A count of 1000 with a stride of 16 asks for 16000 bytes.
    if (bytes == 0 || bytes > size_t(INT32_MAX))
        return;
    auto b = std::make_unique<ComputeBufferGLES>();
    b->data = DataBufferPoolGLES::GetPool().AcquireBuffer(int(bytes), kComputeBufferUsage, true);
    // Nothing has been stored yet, so after a failure the id stays unknown and later calls with it
    // do nothing.
    if (b->data == nullptr)
        return;
    b->count = count;
    b->stride = stride;
    b->flags = flags;
    // Only append and counter buffers get a counter, a single 32-bit value. BindComputeBuffer uses
    // the null pointer of the others to skip the counter part.
    if (flags & (kComputeBufferAppend | kComputeBufferCounter))
        b->counter = DataBufferPoolGLES::GetPool().AcquireBuffer(4, kComputeBufferUsage, true);
    m_Compute.buffers[id] = std::move(b);
}

void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto it = m_Compute.buffers.find(id);
    if (it == m_Compute.buffers.end())
        return;
    ComputeBufferGLES& b = *it->second;
    b.data->Release();
    if (b.counter != nullptr)
        b.counter->Release();
    // The slot table holds raw pointers, so the entry has to go before the record does, or a later
    // bind would follow a dangling pointer.
    if (b.sharedSlot >= 0 && m_Compute.counterSlots[b.sharedSlot] == &b)
        m_Compute.counterSlots[b.sharedSlot] = nullptr;
    m_Compute.buffers.erase(it);
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    auto it = m_Compute.buffers.find(id);
    if (it == m_Compute.buffers.end() || data == nullptr || size > size_t(INT32_MAX))
        return;
    ComputeBufferGLES& b = *it->second;
    DataBufferPoolGLES& pool = DataBufferPoolGLES::GetPool();
    // A buffer the GPU may still be using, or one that is too small, is handed back and replaced,
    // so the upload does not disturb pending work. Otherwise the same buffer is reused after a
    // barrier against its last write.
    if (pool.IsInFlight(*b.data) || size_t(b.data->GetSize()) < size)
    {
        b.data->Release();
        b.data = pool.AcquireBuffer(int(size), kComputeBufferUsage, false);
    }
    else
        RequireBarrier(b.lastWriteStamp, kBarrierBufferUpdate);
    b.data->UploadData(0, int(size), data);
    // The upload counts as a write at the current stamp, so later uses of the buffer are ordered
    // after it.
    b.lastWriteStamp = m_Compute.barrierStamp;
    AddPendingBarrier(b.lastWriteStamp, kBarrierBufferUpdate);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    auto it = m_Compute.buffers.find(id);
    if (it == m_Compute.buffers.end() || destination == nullptr)
        return;
    ComputeBufferGLES& b = *it->second;
    // Limits the copy to what the buffer holds: asking for 4096 bytes of a 1024-byte buffer copies
    // 1024 and leaves the rest of the destination untouched.
    size = std::min(size, size_t(b.data->GetSize()));
    // Has to come before mapping, so that shader writes are visible to the read.
    RequireBarrier(b.lastWriteStamp, kBarrierBufferUpdate);
    void* mapped = b.data->MapRange(0, int(size), GL_MAP_READ_BIT);
    // If mapping fails, the destination keeps its old contents and the caller gets no signal.
    if (mapped == nullptr)
        return;
    std::memcpy(destination, mapped, size);
    b.data->Unmap();
}

void GfxDeviceGLES::SetComputeBufferCounterValue(ComputeBufferID id, uint32_t value)
{
    auto it = m_Compute.buffers.find(id);
    if (it == m_Compute.buffers.end() || it->second->counter == nullptr)
        return;
    ComputeBufferGLES& b = *it->second;
    b.counter->UploadData(0, 4, &value);
    // If the counter currently occupies a shared slot, the value must be written there too:
    // BindComputeBuffer does not reload a slot that this buffer already holds.
    if (b.sharedSlot >= 0 && m_Compute.counterSlots[b.sharedSlot] == &b && m_Compute.sharedCounterBuffer != nullptr)
        m_Compute.sharedCounterBuffer->UploadData(b.sharedSlot * 4, 4, &value);
}

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    auto s = m_Compute.buffers.find(source);
    auto d = m_Compute.buffers.find(destination);
    // A source whose counterBinding is negative has no bound counter to read, so nothing is
    // copied.
    if (s == m_Compute.buffers.end() || d == m_Compute.buffers.end() || s->second->counterBinding < 0 ||
        m_Compute.sharedCounterBuffer == nullptr || s->second->counter == nullptr)
        return;
    ComputeBufferGLES& src = *s->second;
    ComputeBufferGLES& dst = *d->second;
    // The 4-byte count must fit entirely. In a 16-byte destination offset 12 is the last that
    // works, since 13 + 4 is 17.
    if (size_t(offset) + 4 > size_t(dst.data->GetSize()))
        return;
    RequireBarrier(src.lastWriteStamp, kBarrierBufferUpdate);
    RequireBarrier(src.counterStamp, kBarrierAtomicCounter);
    RequireBarrier(dst.lastWriteStamp, kBarrierBufferUpdate);
    // The shared slot has the current count while this buffer holds it; after an eviction the
    // value is back in the buffer's own counter.
    if (src.sharedSlot >= 0 && m_Compute.counterSlots[src.sharedSlot] == &src)
        dst.data->CopyFrom(*m_Compute.sharedCounterBuffer, src.sharedSlot * 4, int(offset), 4);
    else
        dst.data->CopyFrom(*src.counter, 0, int(offset), 4);
}

void* GfxDeviceGLES::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    auto it = m_Compute.buffers.find(id);
    // The result is the GL buffer name carried in a pointer, not an address, and must not be
    // dereferenced. An unknown id gives null.
    return it != m_Compute.buffers.end() ? reinterpret_cast<void*>(uintptr_t(it->second->data->GetName())) : nullptr;
}

// ------------------------------------------------------- constant buffers

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const uint32_t* sizes,
                                                 ComputeConstantBufferHandle* outBuffers)
{
    for (int i = 0; i < count; ++i)
    {
        // Set first, so an entry that is skipped or fails ends up null while the remaining ones
        // are still created.
        outBuffers[i] = nullptr;
        if (!GetGLESCaps().hasCompute || sizes[i] == 0 || sizes[i] > uint32_t(INT32_MAX))
            continue;
        const ComputeBufferID id = CreateComputeBufferID();
        DataBufferGLES* buffer = DataBufferPoolGLES::GetPool().AcquireBuffer(int(sizes[i]), kDataUsageUniform, false);
        if (buffer == nullptr)
            continue;
        m_Compute.constantBuffers[id] = buffer;
        // The handle is the id itself cast to a pointer. The update and destroy methods cast it
        // back to look the buffer up, so it points at nothing.
        outBuffers[i] = reinterpret_cast<ComputeConstantBufferHandle>(uintptr_t(id));
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers)
{
    for (int i = 0; i < count; ++i)
    {
        auto it = m_Compute.constantBuffers.find(ComputeBufferID(uintptr_t(buffers[i])));
        if (it != m_Compute.constantBuffers.end())
        {
            it->second->Release();
            m_Compute.constantBuffers.erase(it);
        }
        // Cleared even when the handle was not found, so a second call with the same array finds
        // nothing to release.
        buffers[i] = nullptr;
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, ComputeConstantBufferHandle* buffers, uint32_t dirtyMask,
                                                 const uint8_t* data, const uint32_t* sizes, const uint32_t* offsets,
                                                 const int* bindPoints)
{
    for (int i = 0; i < count; ++i)
    {
        // A negative bind point skips the buffer altogether, including the upload of data marked
        // as dirty.
        if (bindPoints[i] < 0)
            continue;
        auto it = m_Compute.constantBuffers.find(ComputeBufferID(uintptr_t(buffers[i])));
        if (it == m_Compute.constantBuffers.end())
            continue;
        // The mask has 32 bits and shifting by 32 or more would be undefined, hence the limit on
        // i.
        if (i < 32 && (dirtyMask & (1u << i)) && data != nullptr)
        {
            DataBufferPoolGLES& pool = DataBufferPoolGLES::GetPool();
            // Same rule as in SetComputeBufferData: contents the GPU may still read are not
            // overwritten, a fresh buffer takes their place.
            if (pool.IsInFlight(*it->second) || uint32_t(it->second->GetSize()) < sizes[i])
            {
                it->second->Release();
                it->second = pool.AcquireBuffer(int(sizes[i]), kDataUsageUniform, false);
            }
            // All buffers share one data block, and offsets[i] is where this one starts.
            it->second->UploadData(0, int(sizes[i]), data + offsets[i]);
        }
        // Done for clean buffers too, since the binding point may hold another buffer. The name is
        // read after the upload because the buffer may just have been replaced.
        m_Wrapper.BindUniformBuffer(uint32_t(bindPoints[i]), it->second->GetName());
    }
}

// -------------------------------------------------------------- programs

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t size)
{
    if (!GetGLESCaps().hasCompute || code == nullptr || size == 0)
        return nullptr;
    // The code comes from asset data: its size bounds it, terminated or not.
    std::string text(reinterpret_cast<const char*>(code), size);
    // Cuts the text at the first terminator: 10 bytes with a zero at index 6 leave 6 characters.
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    uint32_t shader = m_Wrapper.CompileShader(5, text.c_str());
    if (!m_Wrapper.CheckShader(shader))
        return nullptr;
    uint32_t program = m_Wrapper.CreateComputeProgramObject(shader);
    m_Wrapper.DeleteShader(shader);
    GLint status = 0;
    m_Wrapper.gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
    // The program is deleted on a failed link, so a non-null handle stands for a linked program.
    if (status != 1)
    {
        WriteLogMessage("ERROR: Unable to link compute shader!", 0, __FILE__, __LINE__, kLogModeError);
        m_Wrapper.DeleteProgram(program);
        return nullptr;
    }
    // The handle is a small heap cell that holds the GL program name. DestroyComputeProgram must
    // delete both the program and the cell.
    return new uint32_t(program);
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    uint32_t* cell = static_cast<uint32_t*>(handle);
    if (cell == nullptr)
        return;
    m_Wrapper.DeleteProgram(*cell);
    delete cell;
    // The caller's handle is cleared through the reference, so destroying it again does nothing.
    handle = nullptr;
}

void GfxDeviceGLES::SetComputeUniform(ComputeProgramHandle handle, const ComputeUniformParam& p, size_t size,
                                      const void* data)
{
    const uint32_t* cell = static_cast<const uint32_t*>(handle);
    if (cell == nullptr || data == nullptr)
        return;
    // Counts 4-byte elements. A 4 by 4 matrix array of 2 expects 4 * 4 * 2 = 32, which is 128
    // bytes of data; an array size of 0 counts as one element.
    const int expected = p.rows * p.columns * std::max(1, p.arraySize);
    const int given = int(size / 4);
    char message[192];
    // Extra data is harmless: the GL calls below read only the declared number of elements, so the
    // warning is enough and the uniform is still set.
    if (given > expected)
    {
        // clang-format off
        std::snprintf(message, sizeof(message), "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being discarded.", given, expected);
        // clang-format on
        WriteLogMessage(message, 0, __FILE__, __LINE__, kLogWarning);
    }
    else if (given < expected)
    {
        // clang-format off
        std::snprintf(message, sizeof(message), "ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.", given, expected);
        // clang-format on
        WriteLogMessage(message, 0, __FILE__, __LINE__, kLogModeError);
        // Going on would make GL read past the end of the caller's data.
        return;
    }
    // The glProgramUniform calls name the program directly, so it need not be current and the
    // device's program binding stays as it is.
    const GLFunctionsGLES& gl = m_Wrapper.gl;
    const GLuint program = *cell;
    const GLint location = p.location;
    const GLsizei n = GLsizei(std::max(1, p.arraySize));
    const float* f = static_cast<const float*>(data);
    const GLint* i = static_cast<const GLint*>(data);
    const GLuint* u = static_cast<const GLuint*>(data);
    // With one column the value is a scalar or vector, and rows is its number of components. A row
    // count outside 1 to 4 sets nothing.
    if (p.type == 0 && p.columns == 1)
    {
        switch (p.rows)
        {
        case 1:
            gl.glProgramUniform1fv(program, location, n, f);
            break;
        case 2:
            gl.glProgramUniform2fv(program, location, n, f);
            break;
        case 3:
            gl.glProgramUniform3fv(program, location, n, f);
            break;
        case 4:
            gl.glProgramUniform4fv(program, location, n, f);
            break;
        }
    }
    else if (p.type == 0)
    {
        // A single row of 2 to 4 columns is a vector laid out by columns.
        const int c = p.columns, r = p.rows;
        // GL names its matrix functions columns first, so 2 columns and 3 rows go to Matrix2x3.
        // GL_FALSE means the data is already stored column by column. Shapes without a branch are
        // left unset.
        if (r == 1)
        {
            if (c == 2)
                gl.glProgramUniform2fv(program, location, n, f);
            else if (c == 3)
                gl.glProgramUniform3fv(program, location, n, f);
            else if (c == 4)
                gl.glProgramUniform4fv(program, location, n, f);
        }
        else if (c == 2 && r == 2)
            gl.glProgramUniformMatrix2fv(program, location, n, GL_FALSE, f);
        else if (c == 3 && r == 3)
            gl.glProgramUniformMatrix3fv(program, location, n, GL_FALSE, f);
        else if (c == 4 && r == 4)
            gl.glProgramUniformMatrix4fv(program, location, n, GL_FALSE, f);
        else if (c == 2 && r == 3)
            gl.glProgramUniformMatrix2x3fv(program, location, n, GL_FALSE, f);
        else if (c == 3 && r == 2)
            gl.glProgramUniformMatrix3x2fv(program, location, n, GL_FALSE, f);
        else if (c == 2 && r == 4)
            gl.glProgramUniformMatrix2x4fv(program, location, n, GL_FALSE, f);
        else if (c == 4 && r == 2)
            gl.glProgramUniformMatrix4x2fv(program, location, n, GL_FALSE, f);
        else if (c == 3 && r == 4)
            gl.glProgramUniformMatrix3x4fv(program, location, n, GL_FALSE, f);
        else if (c == 4 && r == 3)
            gl.glProgramUniformMatrix4x3fv(program, location, n, GL_FALSE, f);
    }
    else if (p.type == 1)
    {
        // Integer values are chosen by rows alone; columns matters only for the element count
        // checked above.
        switch (p.rows)
        {
        case 1:
            gl.glProgramUniform1iv(program, location, n, i);
            break;
        case 2:
            gl.glProgramUniform2iv(program, location, n, i);
            break;
        case 3:
            gl.glProgramUniform3iv(program, location, n, i);
            break;
        case 4:
            gl.glProgramUniform4iv(program, location, n, i);
            break;
        }
    }
    else
    {
        // Types other than 0 and 1 end up here and are sent as unsigned integers.
        switch (p.rows)
        {
        case 1:
            gl.glProgramUniform1uiv(program, location, n, u);
            break;
        case 2:
            gl.glProgramUniform2uiv(program, location, n, u);
            break;
        case 3:
            gl.glProgramUniform3uiv(program, location, n, u);
            break;
        case 4:
            gl.glProgramUniform4uiv(program, location, n, u);
            break;
        }
    }
}

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeKernelDescription& kernel,
                                                   void* constantBuffers, ComputeProgramResources& resources,
                                                   uint32_t flags)
{
    const uint32_t* cell = static_cast<const uint32_t*>(handle);
    if (cell == nullptr)
        return;
    // The program is made current before reflection reads its parameters, and it remains current
    // afterwards.
    DeviceUseProgram(*cell, false, 0);
    GpuProgramParamSet params;
    ReflectProgramParameters(*this, *cell, params);
    GLint size[3] = {0, 0, 0};
    // Returns the three local sizes from the shader's layout. They are raised to at least 0 before
    // the cast, since a negative value would turn into a huge unsigned one.
    m_Wrapper.gl.glGetProgramiv(*cell, GL_COMPUTE_WORK_GROUP_SIZE, size);
    for (int i = 0; i < 3; ++i)
        kernel.threadGroupSize[i] = uint32_t(std::max(size[i], 0));

    // Vectors go by their component count in rows, as SetComputeUniform reads them.
    auto shape = [](const GpuValueParam& p)
    {
        ComputeUniformParam u;
        u.nameId = p.nameId;
        u.type = p.type;
        u.location = p.index;
        u.arraySize = std::max(p.arraySize, 1);
        // A three-component vector has 3 in columns and comes out as 3 rows and 1 column, which
        // makes SetComputeUniform pick its three-component call. Matrices keep both numbers.
        const bool matrix = (p.flags & kGpuParamFlagMatrix) != 0;
        u.rows = matrix ? p.rows : p.columns;
        u.columns = matrix ? p.columns : 1;
        return u;
    };
    // Appends to resources.uniforms without clearing it, so entries the caller already had stay in
    // front.
    for (const GpuValueParam& p : params.GetValueParams())
        resources.uniforms.push_back(shape(p));

    ComputeSharedConstantBuffers* shared = static_cast<ComputeSharedConstantBuffers*>(constantBuffers);
    kernel.constantBufferBindings.clear();
    for (const GpuConstantBuffer& cb : params.GetConstantBuffers())
    {
        // The shared list gathers each constant buffer once by name. The first program that has it
        // defines the members, and later ones add only their own binding below.
        if (shared != nullptr)
        {
            bool known = false;
            for (const ComputeSharedConstantBuffers::Buffer& b : shared->buffers)
                known = known || b.nameId == cb.nameId;
            if (!known)
            {
                ComputeSharedConstantBuffers::Buffer b{cb.nameId, cb.size, {}};
                for (const GpuValueParam& m : cb.values)
                {
                    const ComputeUniformParam u = shape(m);
                    b.members.push_back(
                        ComputeConstantMember{m.nameId, m.index, m.type, u.rows, u.columns, u.arraySize});
                }
                shared->buffers.push_back(std::move(b));
            }
        }
        kernel.constantBufferBindings.push_back(
            ComputeKernelDescription::ConstantBufferBinding{cb.nameId, cb.bindIndex});
    }

    // Bit 0 chooses between two modes. Without it the kernel's lists are rebuilt from reflection;
    // with it the existing entries stay and only their binding numbers are refreshed, matched by
    // name.
    const bool update = (flags & 1) != 0;
    if (!update)
    {
        kernel.textures.clear();
        kernel.images.clear();
        kernel.imageKinds.clear();
        kernel.buffers.clear();
        for (const GpuTextureParam& t : params.GetTextureParams())
            kernel.textures.push_back(ComputeKernelDescription::Texture{t.nameId, t.unit, t.sampler, 0});
        for (const GpuUAVParam& u : params.GetUAVParams())
        {
            kernel.images.push_back(ComputeKernelDescription::Image{u.nameId, u.index});
            // Pushed in step with images, so the same index describes the same image in both
            // lists.
            kernel.imageKinds.push_back(4);
        }
        for (const GpuBufferParam& b : params.GetBufferParams())
            kernel.buffers.push_back(ComputeKernelDescription::Buffer{b.nameId, b.index});
        return;
    }
    for (const GpuTextureParam& t : params.GetTextureParams())
    {
        bool found = false;
        for (ComputeKernelDescription::Texture& k : kernel.textures)
            if (k.nameId == t.nameId)
                k.unit = t.unit, k.sampler = t.sampler, found = true;
        // A name that is not among the kernel's textures may be listed as a buffer; in that case
        // the texture unit becomes its binding.
        if (!found)
            for (ComputeKernelDescription::Buffer& k : kernel.buffers)
                if (k.nameId == t.nameId)
                    k.binding = t.unit;
    }
    for (const GpuBufferParam& b : params.GetBufferParams())
        for (ComputeKernelDescription::Buffer& k : kernel.buffers)
            if (k.nameId == b.nameId)
                k.binding = b.index;
    // Images the program no longer has are dropped.
    for (size_t i = kernel.images.size(); i-- > 0;)
    {
        // The loop runs from the end, so erasing an entry does not shift those still to be
        // visited.
        const GpuUAVParam* now = nullptr;
        for (const GpuUAVParam& u : params.GetUAVParams())
            if (u.nameId == kernel.images[i].nameId)
                now = &u;
        if (now != nullptr)
            kernel.images[i].unit = now->index;
        else
        {
            kernel.images.erase(kernel.images.begin() + std::ptrdiff_t(i));
            // Removed together with its image to keep the lists aligned; the check covers a kind
            // list that is shorter than the image list.
            if (i < kernel.imageKinds.size())
                kernel.imageKinds.erase(kernel.imageKinds.begin() + std::ptrdiff_t(i));
        }
    }
}

void GfxDeviceGLES::UpdateComputeResources(int textureCount, const TextureID* textures, const int* textureBindPoints,
                                           int samplerCount, const uint32_t* samplers, int bufferCount,
                                           const ComputeBufferID* buffers, const int* bufferBindPoints,
                                           const ComputeBufferID* counterBuffers)
{
    for (int i = 0; i < textureCount; ++i)
    {
        // An empty or unknown texture is skipped, so its unit keeps whatever was bound before.
        if (textures[i] == 0)
            continue;
        TextureRecordGLES* record = FindTextureRecordGLES(textures[i]);
        if (record == nullptr)
            continue;
        AddPendingBarrier(record->lastWriteStamp, kBarrierTextureFetch);
        // Textures without a matching sampler entry fall back to mode 4, the value the blit
        // program also passes.
        const uint32_t mode = i < samplerCount && samplers != nullptr ? samplers[i] : 4u;
        DeviceBindTexture(record->glName, record->dimension, uint32_t(textureBindPoints[i]), mode);
    }
    for (int i = 0; i < bufferCount; ++i)
    {
        const int bind = bufferBindPoints[i];
        const ComputeBufferGLES* counterOf = nullptr;
        if (counterBuffers != nullptr && counterBuffers[i] != 0)
        {
            auto it = m_Compute.buffers.find(counterBuffers[i]);
            if (it != m_Compute.buffers.end())
                counterOf = it->second.get();
        }
        // The binding and offset come from the record of the buffer named in counterBuffers.
        // Without one both are -1, and BindComputeBuffer stops before its counter part.
        const int counterBinding = counterOf != nullptr ? counterOf->counterBinding : -1;
        const int counterOffset = counterOf != nullptr ? counterOf->counterOffset : -1;
        BindComputeBuffer(buffers[i], bind, counterBinding, counterOffset, true, false);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, int x, int y, int z)
{
    const uint32_t* cell = static_cast<const uint32_t*>(handle);
    if (cell == nullptr)
        return;
    DeviceUseProgram(*cell, false, 0);
    // Must be set before the flush, which reads it to decide what to issue. The barriers
    // themselves were queued earlier, while the resources were being bound.
    m_Compute.barrierMask = kBarrierMaskDispatch;
    FlushPendingBarriers();
    m_Wrapper.Dispatch(uint32_t(x), uint32_t(y), uint32_t(z));
}

void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID arguments,
                                                   uint32_t offset)
{
    const uint32_t* cell = static_cast<const uint32_t*>(handle);
    auto it = m_Compute.buffers.find(arguments);
    // Checked before any state changes, so a missing program or argument buffer leaves the device
    // as it was.
    if (cell == nullptr || it == m_Compute.buffers.end())
        return;
    DeviceUseProgram(*cell, false, 0);
    m_Compute.barrierMask = kBarrierMaskDispatch;
    FlushPendingBarriers();
    // GL reads three 32-bit group counts from the buffer, starting at this byte offset.
    m_Wrapper.DispatchIndirect(it->second->data->GetName(), offset);
}

// ------------------------------------------------- draws without buffers

void GfxDeviceGLES::DrawNullGeometry(int topology, int vertexCount, int instanceCount)
{
    BeforeDrawCall();
    // Negative vertex counts become 0, and instance counts below 1 become 1, so passing 0
    // instances still draws once.
    m_Wrapper.DrawArrays(topology, 0, uint32_t(std::max(0, vertexCount)), uint32_t(std::max(1, instanceCount)));
}

void GfxDeviceGLES::DrawIndexedNullGeometry(int topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount,
                                            int firstIndex)
{
    const DrawBufferGLES* index = static_cast<const DrawBufferGLES*>(indexBuffer);
    if (index == nullptr || index->data == nullptr)
        return;
    BeforeDrawCall();
    // Bound after BeforeDrawCall, so nothing done there can replace the index buffer before the
    // draw.
    m_Wrapper.BindElementArrayBuffer(index->data->GetName());
    // firstIndex counts indices while GL wants a byte offset. Indices take 2 bytes, so a first
    // index of 6 starts at byte 12.
    m_Wrapper.DrawElements(topology, size_t(2) * size_t(std::max(0, firstIndex)), uint32_t(std::max(0, indexCount)), 0,
                           uint32_t(std::max(1, instanceCount)));
}

void GfxDeviceGLES::DrawNullGeometryIndirect(int topology, ComputeBufferID arguments, uint32_t offset)
{
    auto it = m_Compute.buffers.find(arguments);
    if (it == m_Compute.buffers.end())
        return;
    // Chosen ahead of BeforeDrawCall, so that a flush made there already includes the barriers an
    // indirect draw needs.
    m_Compute.barrierMask = kBarrierMaskIndirect;
    BeforeDrawCall();
    m_Wrapper.DrawArraysIndirect(topology, it->second->data->GetName(), offset);
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(int topology, GfxBuffer* indexBuffer, ComputeBufferID arguments,
                                                    uint32_t offset)
{
    auto it = m_Compute.buffers.find(arguments);
    const DrawBufferGLES* index = static_cast<const DrawBufferGLES*>(indexBuffer);
    // Both the arguments and the index data must exist; otherwise the draw is dropped before the
    // barrier mask is touched.
    if (it == m_Compute.buffers.end() || index == nullptr || index->data == nullptr)
        return;
    m_Compute.barrierMask = kBarrierMaskIndirect;
    BeforeDrawCall();
    m_Wrapper.BindElementArrayBuffer(index->data->GetName());
    m_Wrapper.DrawElementsIndirect(topology, it->second->data->GetName(), offset);
}

void GfxDeviceGLES::ReleaseComputeState()
{
    // Hands the pool buffers back before the records that point to them are removed.
    for (auto& entry : m_Compute.buffers)
    {
        entry.second->data->Release();
        if (entry.second->counter != nullptr)
            entry.second->counter->Release();
    }
    m_Compute.buffers.clear();
    for (auto& entry : m_Compute.constantBuffers)
        entry.second->Release();
    m_Compute.constantBuffers.clear();
    if (m_Compute.sharedCounterBuffer != nullptr)
        m_Compute.sharedCounterBuffer->Release();
    // With the maps empty and this pointer null, a second call has nothing left to release, and
    // BindComputeBuffer acquires a new shared buffer when it next needs one.
    m_Compute.sharedCounterBuffer = nullptr;
}
