/*
 * Allocates reference-counted trail points and gives a writer its own copy when others still hold
 * them. Unshare takes over the caller's reference to the old object, so the caller must go on with
 * the returned pointer.
 */
#include "Runtime/Utilities/TrailPoints.h"

TrailRendererPoints* TrailRendererPoints::Create(MemLabelIdentifier memLabel)
{
    void* block = AllocateWithLabel(sizeof(TrailRendererPoints), memLabel, 16, "", __LINE__);
    return new (block) TrailRendererPoints(memLabel);
}

TrailRendererPoints* TrailRendererPoints::Unshare(TrailRendererPoints* old)
{
    if (old->GetRefCount() == 1)
        return old;
    const MemLabelIdentifier memLabel = old->points.get_memory_label();
    TrailRendererPoints* copy = Create(memLabel);
    copy->points.assign(old->points.begin(), old->points.end());
    // Released after the copy, because another holder may have let go meanwhile, making this the
    // last reference.
    old->Release();
    return copy;
}
