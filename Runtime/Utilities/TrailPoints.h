#pragma once

// The recorded points of a trail, shared by reference count with the
// geometry jobs; copied on write by Unshare. The trail renderer nests this
// as TrailRenderer::TrailPoints.

#include <cstddef>
#include <exception>
#include <new>
#include <utility>

#include "Runtime/Math/Vector3.h"
#include "Runtime/Memory/DynamicArray.h"
#include "Runtime/Memory/ThreadSharedObject.h"

struct TrailPoint
{
    Vector3f position; // world position when recorded
    float time;
};

class TrailRendererPoints : private ThreadSharedObject
{
public:
    // The label of `points` is also the object's own label.
    dynamic_array<TrailPoint> points;

    explicit TrailRendererPoints(MemLabelIdentifier memLabel) : points(memLabel) {}
    ~TrailRendererPoints() override {}

    using ThreadSharedObject::AddRef;
    using ThreadSharedObject::GetRefCount;
    void Release() { ThreadSharedObject::Release(points.get_memory_label()); }

    static TrailRendererPoints* Create(MemLabelIdentifier memLabel);
    // Returns old when the caller is its only holder, else a copy with room
    // for exactly its points; the caller stores the result in place of old.
    static TrailRendererPoints* Unshare(TrailRendererPoints* old);
    // Frees the point buffer (a wrapped one is let go) and empties the array.
    void Clear() { points.FreeData(); }
};

// The renderer factory's block handling: allocate the registered instance
// size under the label, construct, and free the block again when the
// constructor throws.
template <class Renderer, class... Args>
Renderer* ProduceRendererInBlock(size_t instanceSize, MemLabelIdentifier label, Args&&... args)
{
    void* block = AllocateWithLabel(instanceSize < sizeof(Renderer) ? sizeof(Renderer) : instanceSize, label, 16,
                                    "", __LINE__);
    try
    {
        return new (block) Renderer(std::forward<Args>(args)...);
    }
    catch (...)
    {
        DeleteWithLabel(block, label);
        throw;
    }
}
