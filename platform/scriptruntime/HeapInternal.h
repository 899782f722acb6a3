// Private to the runtime: the list of every allocated cell.
#pragma once

#include "platform/scriptruntime/ScriptRuntimeInternal.h"

#include <atomic>

namespace script {

struct Heap {
    std::atomic<GcCell*> cells{nullptr};  // pushed lock-free; rebuilt by the sweep
    std::atomic<size_t> bytes{0};         // cells included
    std::atomic<size_t> count{0};
};

Heap& GetHeap();

}  // namespace script
