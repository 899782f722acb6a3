/*
 * Destroys objects in groups, on a worker thread when one is running and otherwise on the caller.
 * Begin reserves an array of pointers, the caller fills it, and Commit unregisters the objects and
 * then submits or deletes them. With a worker, the array lies directly in the stream buffer that
 * both threads share, so nothing is copied. StartBatchDeleteThread and StopBatchDeleteThread set
 * and clear g_Worker, which Begin and Commit each test, so the worker must not start or stop
 * between the two calls of one batch.
 */
#include "Runtime/Player/BatchDelete.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/StreamBuffer.h"
#include "Runtime/Threads/Thread.h"

namespace
{
struct BatchDeleteWorker
{
    Thread thread;
    StreamBuffer buffer;
};

BatchDeleteWorker* g_Worker = nullptr;

void* BatchDeleteThreadMain(void* userData)
{
    StreamBuffer& buffer = static_cast<BatchDeleteWorker*>(userData)->buffer;
    for (;;)
    {
        int32_t count = buffer.ReadValue<int32_t>();
        if (count <= 0)
        {
            buffer.ReadReleaseData();
            return nullptr;
        }
        // The pointers are read in place. The size and the alignment of 8 must match the
        // GetWritePointer call in Begin, or the two ends of the stream drift apart.
        Object* const* objects =
            static_cast<Object* const*>(buffer.GetReadPointer(uint32_t(count) * sizeof(Object*), 8));
        for (int32_t i = 0; i < count; ++i)
            if (objects[i] != nullptr)
                DeleteUnregisteredObject(objects[i]);
        // Releasing comes after the loop because the array is still being read until then; the
        // writer may reuse the space afterwards.
        buffer.ReadReleaseData();
    }
}
} // namespace

void StartBatchDeleteThread()
{
    if (g_Worker != nullptr)
        return;
    g_Worker = NewWithLabel<BatchDeleteWorker>(kMemThread);
    g_Worker->buffer.Create(StreamBuffer::kModeThreaded, kBatchDeleteBufferSize);
    g_Worker->thread.SetName("BatchDeleteObjects");
    g_Worker->thread.SetPriority(kBelowNormalPriority);
    g_Worker->thread.Run(&BatchDeleteThreadMain, g_Worker);
}

void StopBatchDeleteThread()
{
    if (g_Worker == nullptr)
        return;
    // The stream is read in order, so the worker reaches this zero count after finishing the
    // batches submitted before it.
    g_Worker->buffer.WriteValue<int32_t>(0);
    g_Worker->buffer.WriteSubmitData();
    // The buffer and the worker struct are in use by the thread, so they are freed after it has
    // exited.
    g_Worker->thread.WaitForExit(true);
    g_Worker->buffer.Destroy();
    DeleteObjectWithLabel(g_Worker, kMemThread);
    g_Worker = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return g_Worker != nullptr;
}

void BatchDeleter::Begin(BatchDeleter& batch, int wanted)
{
    int capacity = wanted < kMaxBatchDeleteCount ? wanted : int(kMaxBatchDeleteCount);
    if (capacity < 0)
        capacity = 0;
    batch.capacity = capacity;
    batch.count = 0;
    if (g_Worker != nullptr)
    {
        // The capacity goes out before the entries are known, so the worker will read that many
        // pointers whatever count ends up being. Commit nulls the unused tail for this reason.
        g_Worker->buffer.WriteValue<int32_t>(capacity);
        batch.objects =
            static_cast<Object**>(g_Worker->buffer.GetWritePointer(uint32_t(capacity) * sizeof(Object*), 8));
    }
    else
        batch.objects = static_cast<Object**>(
            AllocateAligned(size_t(capacity > 0 ? capacity : 1) * sizeof(Object*), 8, kMemTempAlloc, 0, __FILE__,
                            __LINE__));
}

void BatchDeleter::Commit(BatchDeleter& batch)
{
    {
        Mutex::AutoLock lock(GetObjectMutex());
        for (int i = 0; i < batch.count; ++i)
        {
            // An entry already unregistered (the same object listed twice)
            // would be destroyed twice.
            if (batch.objects[i] != nullptr && batch.objects[i]->GetInstanceID() == 0)
                batch.objects[i] = nullptr;
            if (batch.objects[i] != nullptr)
                Object::UnregisterForDestruction(batch.objects[i]);
        }
    }
    for (int i = batch.count; i < batch.capacity; ++i)
        batch.objects[i] = nullptr;
    if (g_Worker != nullptr)
        g_Worker->buffer.WriteSubmitData();
    else
    {
        // The lock has been released by now, so destructors run without holding the object mutex.
        for (int i = 0; i < batch.count; ++i)
            if (batch.objects[i] != nullptr)
                DeleteUnregisteredObject(batch.objects[i]);
        FreeWithLabel(batch.objects, kMemTempAlloc);
    }
    batch.objects = nullptr;
    batch.capacity = 0;
    batch.count = 0;
}

void DestroyObjectsBatched(const int32_t* instanceIDs, size_t count)
{
    while (count > 0)
    {
        BatchDeleter batch;
        // The comparison is made in size_t before narrowing to int, so a huge count cannot turn
        // negative. For 600 ids the batches are 256, 256 and 88.
        BatchDeleter::Begin(batch, count > size_t(kMaxBatchDeleteCount) ? int(kMaxBatchDeleteCount) : int(count));
        for (int i = 0; i < batch.capacity; ++i)
            batch.objects[i] = instance_id_map_detail::FindLive(instanceIDs[i]);
        batch.count = batch.capacity;
        size_t done = size_t(batch.capacity);
        BatchDeleter::Commit(batch);
        instanceIDs += done;
        count -= done;
    }
}
