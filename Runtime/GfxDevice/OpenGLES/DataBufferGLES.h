#pragma once

// GL buffers from a device-wide pool. A released buffer is reused only once
// the GPU can no longer be reading it (fence syncs, or a four-frame delay
// without them); unused pooled buffers leave on a size-dependent schedule.
// UniformBufferSetGLES keeps CPU copies of uniform blocks and renames a
// buffer still in flight instead of waiting for it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class DataBufferPoolGLES;

enum : int
{
    kDataBufferUsageCount = 11,
    kDataBufferUsageUniform = 8,
};

class DataBufferGLES
{
public:
    static DataBufferGLES* CreateDataBuffer(DataBufferPoolGLES* pool, int size, int usage, bool clear);
    ~DataBufferGLES();

    void Allocate(int size, const void* data);
    void EnsureSize(int size);
    void UploadData(int offset, int size, const void* data);
    void* MapRange(int offset, int size, uint32_t access);
    void FlushMapped(int offset, int size);
    void Unmap();
    void CopyFrom(DataBufferGLES& source, int sourceOffset, int destinationOffset, int size);
    void ZeroFill(int offset, int length);
    void MarkUpdated();
    void MarkUsed();
    void Release();

    uint32_t GetName() const { return m_Name; }
    int GetSize() const { return m_Size; }
    int GetUsage() const { return m_Usage; }
    bool IsAllocated() const { return m_Allocated != 0; }
    uint32_t LastUseFrame() const { return m_LastUseFrame; }
    uint32_t LastUpdateFrame() const { return m_LastUpdateFrame; }
    void SetLastUseFrame(uint32_t frame) { m_LastUseFrame = frame; }
    // The buffer target index of the usage; -1 for an invalid usage.
    int BindingTarget() const;

private:
    DataBufferGLES(DataBufferPoolGLES* pool, int size, int usage);
    DataBufferPoolGLES* m_Owner;
    uint32_t m_Name = 0;
    int32_t m_Size;
    int32_t m_Usage;
    uint32_t m_UsageHint;
    uint8_t m_Allocated = 0;
    uint8_t m_MappedReadOnly = 0;
    // The mapping asked for explicit flushes: what is not flushed is
    // undefined after the unmap.
    uint8_t m_MappedExplicitFlush = 0;
    int32_t m_MappedSize = 0;
    uint32_t m_AllocationFrame = 0;
    uint32_t m_LastUpdateFrame = 0;
    uint32_t m_LastUseFrame = 0;
};

class DataBufferPoolGLES
{
public:
    static DataBufferPoolGLES& GetPool();
    static DataBufferPoolGLES* GetPoolIfExists();
    static void DestroyPool();
    ~DataBufferPoolGLES();

    DataBufferGLES* AcquireBuffer(int size, int usage, bool clear);
    void ReleaseBuffer(DataBufferGLES* buffer);
    void AdvanceFrame();
    // Forgets every pooled buffer without touching GL (the context is gone).
    void ForgetAll();

    bool IsInFlight(const DataBufferGLES& buffer) const;
    uint32_t CurrentFrame() const { return currentFrame; }
    uint32_t CompletedFrame() const { return completedFrame; }
    size_t FreeCount(int usage) const { return m_Free[usage].size(); }
    size_t PendingCount() const { return m_Pending.size(); }
    // Tests drive frames without fences.
    void SetUseFences(bool use) { m_UseFences = use; }

private:
    DataBufferPoolGLES();
    uint32_t currentFrame = 4;
    std::vector<DataBufferGLES*> m_Pending;
    std::multimap<int, DataBufferGLES*> m_Free[kDataBufferUsageCount];
    // Nodes of buffers taken out of the free lists, reused when a buffer goes
    // back in: buffers cycling through the lists every frame allocate nothing.
    std::vector<std::multimap<int, DataBufferGLES*>::node_type> m_SpareNodes;
    void AddFree(int usage, DataBufferGLES* buffer);
    struct Fence
    {
        void* sync;
        uint32_t frame;
    };
    std::vector<Fence> m_Fences;
    uint32_t completedFrame = 0;
    bool m_UseFences = true;
};

class UniformBufferSetGLES
{
public:
    ~UniformBufferSetGLES() { RemoveAll(); }
    void AddBlock(int id, int size, const void* data);
    uint32_t SetBindingSlot(int id, int slot, int size);
    void ResetBindingSlots();
    void SetData(uint32_t index, int offset, const void* data, int size);
    void Commit();
    void MarkUsed();
    void RemoveAll();
    size_t Count() const { return m_Keys.size(); }
    DataBufferGLES* BufferAt(size_t index) const { return m_Entries[index].buffer; }
    bool IsDirty(size_t index) const { return m_Entries[index].dirty != 0; }

private:
    struct Entry
    {
        uint8_t* data;
        DataBufferGLES* buffer;
        int16_t slot;
        uint8_t dirty;
        int size;
    };
    std::vector<uint32_t> m_Keys;
    std::vector<Entry> m_Entries;
};
