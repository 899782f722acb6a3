// Private to the runtime: where allocated cells are kept.
//
// Each thread pushes its new cells onto its own list without atomic
// read-modify-write operations; the collector, at a safe point, takes every
// thread's list and keeps the survivors in its own list.
#pragma once

#include "platform/scriptruntime/ScriptRuntimeInternal.h"

#include <atomic>

namespace script {

struct ThreadHeap {
    ThreadHeap();
    ~ThreadHeap();
    // Written by the owning thread, read by the collector only at safe points.
    std::atomic<GcCell*> cells{nullptr};
    std::atomic<size_t> bytes{0};  // cells included
    std::atomic<size_t> count{0};
};

struct Heap {
    std::mutex mutex;
    std::vector<ThreadHeap*> threads;
    GcCell* old = nullptr;  // survivors of collections, and cells of threads that ended
    size_t oldBytes = 0;
    size_t oldCount = 0;
};

Heap& GetHeap();
// Moves every cell into the returned chain (the heap keeps none); under the heap mutex.
GcCell* TakeAllCells();

}  // namespace script
