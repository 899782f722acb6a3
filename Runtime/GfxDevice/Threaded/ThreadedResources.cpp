#include "Runtime/GfxDevice/Threaded/ThreadedResources.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Memory/MemoryManager.h"

namespace
{
// The process-wide cache; set and cleared by the clients (main thread).
ThreadedVertexDeclarationCache* g_SharedCache = nullptr;
} // namespace

VertexDeclaration* ResolveVertexDeclaration(GfxDevice& device, VertexDeclaration* declaration)
{
    if (declaration == nullptr)
        return nullptr;
    ThreadedVertexDeclaration* d = static_cast<ThreadedVertexDeclaration*>(declaration);
    if (d->real == nullptr)
        d->real = device.GetVertexDeclaration(d->layout);
    return d->real;
}

ThreadedVertexDeclarationCache::~ThreadedVertexDeclarationCache()
{
    // Has to be called here: once the base destructor runs, virtual calls no longer reach this
    // class's DestroyVertexDeclaration.
    Clear();
}

ThreadedVertexDeclarationCache& ThreadedVertexDeclarationCache::Acquire()
{
    // A new cache starts with a count of 1, which is the creator's reference, so only later
    // callers add one.
    if (g_SharedCache != nullptr)
        __atomic_add_fetch(&g_SharedCache->m_RefCount, 1, __ATOMIC_SEQ_CST);
    else
        g_SharedCache = NewWithLabel<ThreadedVertexDeclarationCache>(kMemGfxDevice);
    return *g_SharedCache;
}

void ThreadedVertexDeclarationCache::ReleaseShared()
{
    ThreadedVertexDeclarationCache* cache = g_SharedCache;
    if (cache == nullptr)
        return;
    cache->MergePending();
    if (__atomic_sub_fetch(&cache->m_RefCount, 1, __ATOMIC_SEQ_CST) == 0)
    {
        // Cleared along with the delete, so that the next Acquire builds a new cache.
        g_SharedCache = nullptr;
        DeleteObjectWithLabel(cache, kMemGfxDevice);
    }
}

ThreadedVertexDeclarationCache* ThreadedVertexDeclarationCache::GetShared()
{
    return g_SharedCache;
}

VertexDeclaration* ThreadedVertexDeclarationCache::CreateVertexDeclaration(const VertexChannelLayout& key)
{
    return NewWithLabel<ThreadedVertexDeclaration>(kMemGfxThread, key);
}

void ThreadedVertexDeclarationCache::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    // The real declaration belongs to the real device's own cache.
    DeleteObjectWithLabel(static_cast<ThreadedVertexDeclaration*>(declaration), kMemGfxThread);
}
