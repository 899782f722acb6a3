#include "Runtime/Memory/SystemHeap.h"

#include <dlfcn.h>

#include "platform/memory/PlatformMemory.h"

namespace
{
const SystemHeap kPlatformHeap = {&PlatformMalloc, &PlatformRealloc, &PlatformFree, "system"};

#if !ZZ_SANITIZER_BUILD
// Loaded with local symbols: binding it globally would hand the whole
// program's malloc to it, including memory the C library already gave out.
SystemHeap LoadMimalloc()
{
    SystemHeap heap = kPlatformHeap;
    void* lib = dlopen("libmimalloc.so.2", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr)
        return heap;
    auto m = reinterpret_cast<void* (*)(size_t)>(dlsym(lib, "mi_malloc"));
    auto r = reinterpret_cast<void* (*)(void*, size_t)>(dlsym(lib, "mi_realloc"));
    auto f = reinterpret_cast<void (*)(void*)>(dlsym(lib, "mi_free"));
    if (m == nullptr || r == nullptr || f == nullptr)
        return heap;
    return SystemHeap{m, r, f, "mimalloc"};
}
#endif
} // namespace

const SystemHeap& GetPlatformSystemHeap()
{
    return kPlatformHeap;
}

const SystemHeap& GetEngineSystemHeap()
{
#if ZZ_SANITIZER_BUILD
    // The sanitizers watch the C library's heap.
    return kPlatformHeap;
#else
    static const SystemHeap heap = LoadMimalloc();
    return heap;
#endif
}
