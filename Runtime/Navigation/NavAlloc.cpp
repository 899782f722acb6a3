/*
 * Routes navigation memory requests through one replaceable table of function pointers. Each nav
 * function looks up its own entry at call time, while the default functions pass the work to the
 * engine's memory manager under fixed labels. The default table is only handed out here, so it has
 * to be passed to SetNavAllocFunctions before the first allocation.
 */
#include "Runtime/Navigation/NavAlloc.h"

#include "Runtime/Memory/MemoryManager.h"

namespace
{
NavAllocFunctions g_Functions = {nullptr, nullptr, nullptr, nullptr, nullptr};

void* DefaultAllocate(size_t size)
{
    return AllocateAligned(size, 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}
void DefaultRelease(void* block)
{
    if (block != nullptr)
        FreeWithLabel(block, kMemAI);
}
void* DefaultAllocateTemp(size_t size)
{
    return AllocateAligned(size, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}
void DefaultReleaseTemp(void* block)
{
    // The label must match the one used in DefaultAllocateTemp, so the two pairs cannot be mixed.
    if (block != nullptr)
        FreeWithLabel(block, kMemTempAlloc);
}
void* DefaultReallocate(void* block, size_t size)
{
    return ReallocateAligned(block, size, 16, kMemAI, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}
const NavAllocFunctions kDefault = {DefaultAllocate, DefaultRelease, DefaultAllocateTemp, DefaultReleaseTemp,
                                    DefaultReallocate};
} // namespace

void SetNavAllocFunctions(const NavAllocFunctions* functions)
{
    // Live blocks are released through whichever table is installed at that moment, so the new one
    // must be able to free them.
    g_Functions = functions != nullptr ? *functions : NavAllocFunctions{nullptr, nullptr, nullptr, nullptr, nullptr};
}

const NavAllocFunctions& GetDefaultNavAllocFunctions()
{
    return kDefault;
}

void* navAllocate(size_t size)
{
    return g_Functions.allocate != nullptr ? g_Functions.allocate(size) : nullptr;
}
void navRelease(void* block)
{
    if (block != nullptr && g_Functions.release != nullptr)
        g_Functions.release(block);
}
void* navAllocateTemp(size_t size)
{
    return g_Functions.allocateTemp != nullptr ? g_Functions.allocateTemp(size) : nullptr;
}
void navReleaseTemp(void* block)
{
    if (block != nullptr && g_Functions.releaseTemp != nullptr)
        g_Functions.releaseTemp(block);
}
void* navReallocate(void* block, size_t size)
{
    // The installed function has to accept a null block: HeightMeshQuery passes one when its entry
    // array first grows.
    return g_Functions.reallocate != nullptr ? g_Functions.reallocate(block, size) : nullptr;
}
