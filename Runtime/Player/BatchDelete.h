#pragma once

// Batched deletion: the main thread unregisters objects in groups of at most
// 256 under the object lock, and the "BatchDeleteObjects" worker runs their
// destructors and frees them. Every object of a batch is unregistered before
// the batch is submitted, so no lookup by instance id can reach an object the
// worker is destroying; destructors run in batch order, then entry order, and
// must not use the instance-id map.
//
// A batch in the 1 MiB command buffer: the count (int32; 0 stops the worker),
// padding to 8 bytes, then that many object pointers (null entries skipped).
// While the worker is not running (before engine start, after shutdown, in
// tools) batches are deleted on the calling thread when committed.

#include <cstddef>
#include <cstdint>

class Object;

enum : int
{
    kMaxBatchDeleteCount = 256,
    kBatchDeleteBufferSize = 1024 * 1024,
};

struct BatchDeleter
{
    int capacity = 0;
    int count = 0;
    Object** objects = nullptr;

    // Reserves min(wanted, 256) entries; the count starts at 0. The caller
    // fills entries 0 to count-1 (null allowed) and sets the count.
    static void Begin(BatchDeleter& batch, int wanted);
    // Unregisters the filled entries under the object lock, nulls the rest and
    // hands the batch to the worker.
    static void Commit(BatchDeleter& batch);
};

void StartBatchDeleteThread();
// Every earlier batch is destroyed before it returns.
void StopBatchDeleteThread();
bool IsBatchDeleteThreadRunning();

// Unknown ids become null entries.
void DestroyObjectsBatched(const int32_t* instanceIDs, size_t count);
