/*
 * Recycles GL buffer objects so that uploads rarely create new ones. A released buffer waits in a
 * pending list while the GPU may still use it, then moves to a free list for its usage, sorted by
 * size, from which AcquireBuffer serves later requests. Whether it is still in use is judged from
 * the frame stamped by MarkUsed and the two counters moved by AdvanceFrame, so users must stamp
 * what they draw with and the frame must be advanced regularly. UniformBufferSetGLES builds on
 * this, keeping a CPU copy of each block and uploading the changed ones in Commit.
 */
#include "Runtime/GfxDevice/OpenGLES/DataBufferGLES.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/OpenGLES/GLESCapabilities.h"
#include "Runtime/GfxDevice/OpenGLES/GLWrapperGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Created by the first GetPool and freed only by DestroyPool, so no GL delete runs from a static
// destructor at exit.
DataBufferPoolGLES* g_Pool = nullptr;

// Dereferences the current wrapper unchecked, so callers need a current context; the buffer
// destructor tests for one first.
GLWrapperGLES& Wrapper()
{
    return *GetCurrentGLWrapper();
}
} // namespace

// ------------------------------------------------------------------ buffers

DataBufferGLES::DataBufferGLES(DataBufferPoolGLES* pool, int size, int usage)
    : m_Owner(pool), m_Size(size), m_Usage(usage), m_UsageHint(GLTranslationGLES::BufferUsageHint(usage))
{
}

// An invalid usage is only logged and the buffer is still made. Without clear no GL object exists
// yet; the first upload, mapping or copy into the buffer creates it.
DataBufferGLES* DataBufferGLES::CreateDataBuffer(DataBufferPoolGLES* pool, int size, int usage, bool clear)
{
    if (usage < 0 || usage > 10)
        PrintConsole("ERROR: Invalid DataBufferGLES usage: %d", usage);
    DataBufferGLES* buffer = new DataBufferGLES(pool, size, usage);
    if (clear)
    {
        // ZeroFill does not allocate, so the storage has to exist before it runs.
        buffer->Allocate(size, nullptr);
        buffer->ZeroFill(0, size);
    }
    return buffer;
}

DataBufferGLES::~DataBufferGLES()
{
    // With no current wrapper there is nothing to issue the delete through, and only the C++
    // object is freed.
    if (m_Name != 0 && GetCurrentGLWrapper() != nullptr)
        Wrapper().DeleteBufferObject(m_Name);
}

// Prefers the copy-write target, because binding there leaves the array binding and the vertex
// array's element binding alone. The Mali workaround keeps usages 0-2 and 4-6 on their own
// targets: usage 5 gives the element array target with it, and copy-write without it if buffer
// copy is supported. Usage 3 and 7-10 ignore the workaround.
int DataBufferGLES::BindingTarget() const
{
    const GLESCapabilities& caps = GetGLESCaps();
    const bool own = caps.maliWorkaround;
    if (m_Usage >= 0 && m_Usage <= 2)
        return own ? kGLBufferArray : caps.hasBufferCopy ? kGLBufferCopyWrite : kGLBufferArray;
    if (m_Usage >= 4 && m_Usage <= 6)
        return own ? kGLBufferElementArray : caps.hasBufferCopy ? kGLBufferCopyWrite : kGLBufferElementArray;
    if (m_Usage == 3 || (m_Usage >= 7 && m_Usage <= 10))
        return caps.hasBufferCopy ? kGLBufferCopyWrite : kGLBufferArray;
    // An invalid usage still needs somewhere to live; the generic target.
    return caps.hasBufferCopy ? kGLBufferCopyWrite : kGLBufferArray;
}

// An existing buffer keeps its name and gets new storage, so the old contents are lost; with null
// data the new contents are undefined.
void DataBufferGLES::Allocate(int size, const void* data)
{
    GLWrapperGLES& w = Wrapper();
    if (m_Name != 0)
        w.BufferData(m_Name, BindingTarget(), size_t(size), data, m_UsageHint);
    else
        m_Name = w.CreateBuffer(BindingTarget(), size_t(size), data, m_UsageHint);
    m_Size = size;
    m_AllocationFrame = m_Owner != nullptr ? m_Owner->CurrentFrame() : 0;
    m_Allocated = 1;
}

// Grows but never shrinks. An allocated buffer of 256 bytes stays as it is when asked for 100;
// asked for 300 it is reallocated and its contents are lost.
void DataBufferGLES::EnsureSize(int size)
{
    if (!m_Allocated || m_Size < size)
        Allocate(size, nullptr);
}

void DataBufferGLES::ZeroFill(int offset, int length)
{
    Wrapper().ClearBufferRange(m_Name, BindingTarget(), size_t(offset), size_t(length));
}

void DataBufferGLES::UploadData(int offset, int size, const void* data)
{
    if (!m_Allocated)
    {
        // A first upload that covers the whole buffer passes its data to the allocation and saves
        // a second GL call. A partial one needs the full storage first, then writes its part.
        if (offset == 0 && size == m_Size)
        {
            Allocate(size, data);
            return;
        }
        Allocate(m_Size, nullptr);
    }
    if (data != nullptr)
        Wrapper().BufferSubData(m_Name, BindingTarget(), size_t(offset), size_t(size), data);
    MarkUpdated();
}

void* DataBufferGLES::MapRange(int offset, int size, uint32_t access)
{
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    // Unmap receives no access flags, so they are remembered here. Only read without write counts
    // as read-only; a read and write mapping still marks the buffer as updated.
    m_MappedReadOnly = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    m_MappedExplicitFlush = (access & GL_MAP_FLUSH_EXPLICIT_BIT) != 0;
    m_MappedSize = size;
    return Wrapper().MapBufferRange(m_Name, BindingTarget(), size_t(offset), size_t(size), access);
}

void DataBufferGLES::FlushMapped(int offset, int size)
{
    // Offsets are within the mapped range. A mapping without the explicit
    // flush bit is flushed whole by the unmap (flushing it is a GL error).
    if (!m_MappedExplicitFlush || offset < 0 || offset >= m_MappedSize || size <= 0 ||
        Wrapper().gl.glFlushMappedBufferRange == nullptr)
        return;
    // The length is cut at the end of the mapping: with 100 bytes mapped, offset 80 and size 50
    // flush 20 bytes.
    Wrapper().FlushMappedBufferRange(m_Name, BindingTarget(), size_t(offset),
                                     size_t(std::min(size, m_MappedSize - offset)));
}

void DataBufferGLES::Unmap()
{
    Wrapper().UnmapBuffer(m_Name, BindingTarget());
    if (!m_MappedReadOnly)
        MarkUpdated();
    m_MappedReadOnly = 0;
    m_MappedExplicitFlush = 0;
    m_MappedSize = 0;
}

// Only the destination is allocated on demand. The source must already have its GL buffer, since
// its name is used as it stands.
void DataBufferGLES::CopyFrom(DataBufferGLES& source, int sourceOffset, int destinationOffset, int size)
{
    if (!m_Allocated)
        Allocate(m_Size, nullptr);
    Wrapper().CopyBufferSubData(source.m_Name, m_Name, size_t(sourceOffset), size_t(destinationOffset), size_t(size));
    MarkUpdated();
}

void DataBufferGLES::MarkUpdated()
{
    m_LastUpdateFrame = m_Owner != nullptr ? m_Owner->CurrentFrame() : 0;
}

// This stamp is all that IsInFlight knows about a buffer's use. A draw that leaves it out lets the
// pool hand the buffer on while the GPU still reads it.
void DataBufferGLES::MarkUsed()
{
    m_LastUseFrame = m_Owner != nullptr ? m_Owner->CurrentFrame() : 0;
}

// The caller must drop its pointer afterwards: the buffer may be deleted at once or given to
// another user.
void DataBufferGLES::Release()
{
    if (m_Owner != nullptr)
        m_Owner->ReleaseBuffer(this);
    else
        delete this;
}

// --------------------------------------------------------------------- pool

DataBufferPoolGLES::DataBufferPoolGLES() = default;

DataBufferPoolGLES& DataBufferPoolGLES::GetPool()
{
    if (g_Pool == nullptr)
        g_Pool = new DataBufferPoolGLES();
    return *g_Pool;
}

DataBufferPoolGLES* DataBufferPoolGLES::GetPoolIfExists()
{
    return g_Pool;
}

// Buffers still held by callers keep m_Owner pointing at the deleted pool, so Release must not be
// called on them after this.
void DataBufferPoolGLES::DestroyPool()
{
    delete g_Pool;
    g_Pool = nullptr;
}

// Frees only what has been returned; buffers handed out are not tracked. Pending ones can go
// without waiting, as GL keeps a deleted buffer's storage until the commands using it have
// finished.
DataBufferPoolGLES::~DataBufferPoolGLES()
{
    for (DataBufferGLES* buffer : m_Pending)
        delete buffer;
    for (auto& list : m_Free)
        for (auto& entry : list)
            delete entry.second;
    GLWrapperGLES* w = GetCurrentGLWrapper();
    for (Fence& fence : m_Fences)
        if (w != nullptr && w->gl.glDeleteSync != nullptr)
            w->gl.glDeleteSync(static_cast<GLsync>(fence.sync));
}

void DataBufferPoolGLES::ForgetAll()
{
    m_Pending.clear();
    for (auto& list : m_Free)
        list.clear();
    m_Fences.clear();
}

bool DataBufferPoolGLES::IsInFlight(const DataBufferGLES& buffer) const
{
    // In flight means used in a frame the GPU has not completed. Last used in frame 7 with frame 8
    // current, a buffer is in flight while completedFrame is 6 and free once it reaches 7.
    return currentFrame >= buffer.LastUseFrame() && completedFrame < buffer.LastUseFrame();
}

DataBufferGLES* DataBufferPoolGLES::AcquireBuffer(int size, int usage, bool clear)
{
    if (usage >= 0 && usage < kDataBufferUsageCount)
    {
        auto& list = m_Free[usage];
        auto it = list.lower_bound(size);
        // lower_bound finds the smallest free buffer that is large enough, and the limit stops
        // small requests from taking large ones. A request for 100 accepts 100 to 149 bytes; a
        // request for 1 gives a limit of 1 and always creates a new buffer. The result can be
        // larger than asked for and holds old contents unless clear is set.
        if (it != list.end() && it->first < (3 * size) / 2)
        {
            DataBufferGLES* buffer = it->second;
            // The emptied map node is kept so that AddFree can put a buffer back without
            // allocating.
            m_SpareNodes.push_back(list.extract(it));
            if (clear)
                buffer->ZeroFill(0, buffer->GetSize());
            return buffer;
        }
    }
    return DataBufferGLES::CreateDataBuffer(this, size, usage, clear);
}

void DataBufferPoolGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    const int usage = buffer->GetUsage();
    if (usage < 0 || usage >= kDataBufferUsageCount)
    {
        delete buffer; // no list to keep it in
        return;
    }
    // The GPU may still read an in-flight buffer, so it stays out of the free lists until
    // AdvanceFrame finds its frame completed.
    if (IsInFlight(*buffer))
        m_Pending.push_back(buffer);
    else
        AddFree(usage, buffer);
}

void DataBufferPoolGLES::AddFree(int usage, DataBufferGLES* buffer)
{
    if (m_SpareNodes.empty())
    {
        m_Free[usage].emplace(buffer->GetSize(), buffer);
        return;
    }
    auto node = std::move(m_SpareNodes.back());
    m_SpareNodes.pop_back();
    // A node's key can only be changed while it is outside a map. The size is read afresh because
    // the buffer may have been reallocated since it was taken out.
    node.key() = buffer->GetSize();
    node.mapped() = buffer;
    m_Free[usage].insert(std::move(node));
}

void DataBufferPoolGLES::AdvanceFrame()
{
    GLWrapperGLES* w = GetCurrentGLWrapper();
    const bool fences = m_UseFences && GetGLESCaps().hasFenceSync && w != nullptr && w->gl.glFenceSync != nullptr;
    // Without fences completedFrame rises in step with currentFrame, so a buffer becomes free
    // after a fixed number of frames instead of on a signal from the GPU.
    if (fences)
    {
        size_t done = 0;
        for (; done < m_Fences.size(); ++done)
        {
            GLsync sync = static_cast<GLsync>(m_Fences[done].sync);
            // A timeout of 0 polls without blocking. Fences are stored oldest first and signal in
            // that order, so the first unsignalled one ends the search.
            if (w->gl.glClientWaitSync(sync, 0, 0) != GL_ALREADY_SIGNALED)
                break;
            completedFrame = m_Fences[done].frame;
            w->gl.glDeleteSync(sync);
        }
        m_Fences.erase(m_Fences.begin(), m_Fences.begin() + long(done));
        // The fence is tagged before currentFrame rises, so it covers the frame just ended. If
        // that is frame 7, its signal later sets completedFrame to 7 and frees the buffers last
        // used then.
        m_Fences.push_back(Fence{w->gl.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0), currentFrame});
    }
    else
        completedFrame += 1;
    currentFrame += 1;

    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (IsInFlight(*buffer))
        {
            ++i;
            continue;
        }
        AddFree(buffer->GetUsage(), buffer);
        // Fills the gap with the last element and leaves i alone, so the buffer moved here is
        // examined next.
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
    }

    if (currentFrame % 10 != 0)
        return;
    for (auto& list : m_Free)
        for (auto it = list.begin(); it != list.end();)
        {
            DataBufferGLES* buffer = it->second;
            // Larger buffers are dropped sooner, since size counts as extra idle frames: one per
            // 6000 bytes, at most 50. A tiny buffer goes after about 59 unused frames, one of
            // 60000 bytes after about 49, and from 300000 bytes on after 9. The check runs every
            // tenth frame, so the actual deletion can come a little later.
            const float unused = float(currentFrame - buffer->LastUseFrame());
            float sizeTerm = float(buffer->GetSize()) * 0.00016666666f;
            if (sizeTerm > 50.0f)
                sizeTerm = 50.0f;
            if (unused + sizeTerm >= 59.0f && !IsInFlight(*buffer))
            {
                delete buffer;
                it = list.erase(it);
            }
            else
                ++it;
        }
}

// ------------------------------------------------------- uniform buffer sets

void UniformBufferSetGLES::AddBlock(int id, int size, const void* data)
{
    // The id sits in the low 16 bits and the size above it: id 3 with size 64 gives 0x00400003.
    // Both must fit in 16 bits for keys to stay distinct, and the same id with another size is a
    // separate block.
    const uint32_t key = uint32_t(id) | (uint32_t(size) << 16);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            if (data != nullptr)
                std::memcpy(m_Entries[i].data, data, size_t(size));
            // Marked dirty even when data is null, in which case the next Commit uploads the old
            // contents again.
            m_Entries[i].dirty = 1;
            return;
        }
    Entry entry;
    entry.data = new uint8_t[size_t(size)];
    if (data != nullptr)
        std::memcpy(entry.data, data, size_t(size));
    else
        std::memset(entry.data, 0, size_t(size));
    entry.buffer = DataBufferPoolGLES::GetPool().AcquireBuffer(size, kDataBufferUsageUniform, false);
    entry.slot = -1;
    // A new entry starts dirty so that the first Commit uploads it, which also creates the GL
    // buffer if the pool returned one without storage.
    entry.dirty = 1;
    entry.size = size;
    // Keys and entries are parallel arrays, and callers keep the index from SetBindingSlot, so the
    // order must not change while such indices are in use.
    m_Keys.push_back(key);
    m_Entries.push_back(entry);
}

// Returns the index that SetData expects. A negative slot only looks the block up and keeps its
// binding; an unknown block gives 0xFFFFFFFF, which SetData rejects as out of range.
uint32_t UniformBufferSetGLES::SetBindingSlot(int id, int slot, int size)
{
    const uint32_t key = uint32_t(id) | (uint32_t(size) << 16);
    for (size_t i = 0; i < m_Keys.size(); ++i)
        if (m_Keys[i] == key)
        {
            if (slot >= 0)
                m_Entries[i].slot = int16_t(slot);
            return uint32_t(i);
        }
    return 0xFFFFFFFFu;
}

// A block without a slot is still uploaded by Commit when dirty, but is neither bound nor stamped
// as used.
void UniformBufferSetGLES::ResetBindingSlots()
{
    for (Entry& e : m_Entries)
        e.slot = -1;
}

void UniformBufferSetGLES::SetData(uint32_t index, int offset, const void* data, int size)
{
    // A write that does not fit is dropped whole: 8 bytes at offset 60 of a 64-byte block end at
    // 68, so nothing is copied.
    if (index >= m_Entries.size() || offset < 0 || size < 0 || offset + size > m_Entries[index].size)
        return;
    Entry& e = m_Entries[index];
    uint8_t* target = e.data + offset;
    bool same;
    if (size == 4)
    {
        uint32_t a, b;
        std::memcpy(&a, target, 4);
        std::memcpy(&b, data, 4);
        same = a == b;
    }
    else
        same = std::memcmp(target, data, size_t(size)) == 0;
    // Comparing with the CPU copy keeps a repeated value from marking the block dirty and causing
    // an upload.
    if (same)
        return;
    std::memcpy(target, data, size_t(size));
    e.dirty = 1;
}

void UniformBufferSetGLES::Commit()
{
    DataBufferPoolGLES& pool = DataBufferPoolGLES::GetPool();
    for (Entry& e : m_Entries)
    {
        if (e.dirty)
        {
            // Earlier draws may still read this buffer, so the new values go into another one.
            // That one holds unrelated old data, which is why the whole block is uploaded and not
            // just the changed bytes.
            if (pool.IsInFlight(*e.buffer))
            {
                pool.ReleaseBuffer(e.buffer);
                e.buffer = pool.AcquireBuffer(e.size, kDataBufferUsageUniform, false);
            }
            e.buffer->UploadData(0, e.size, e.data);
        }
        // Clean blocks are bound too, because the slot may have been given to another buffer since
        // the last Commit.
        if (e.slot >= 0)
            GetCurrentGLWrapper()->BindUniformBuffer(uint32_t(e.slot), e.buffer->GetName());
        e.dirty = 0;
    }
}

// Belongs after the Commit whose buffers the draw uses. With the stamp set, a change later in the
// same frame makes Commit switch buffers instead of overwriting data the draw still needs.
void UniformBufferSetGLES::MarkUsed()
{
    for (Entry& e : m_Entries)
        if (e.slot >= 0)
            e.buffer->MarkUsed();
}

void UniformBufferSetGLES::RemoveAll()
{
    // Asks for an existing pool only, so that cleanup after DestroyPool does not create a new one;
    // the buffers are then deleted directly.
    DataBufferPoolGLES* pool = DataBufferPoolGLES::GetPoolIfExists();
    for (Entry& e : m_Entries)
    {
        delete[] e.data;
        if (pool != nullptr)
            pool->ReleaseBuffer(e.buffer);
        else
            delete e.buffer;
    }
    m_Keys.clear();
    m_Entries.clear();
}
