#pragma once

// The system heap behind the general-purpose allocators. mimalloc when the
// process can load it for the engine alone (its malloc stays private, so the
// C library's heap still serves everything else); otherwise, and always in
// sanitizer builds, the C library's heap through the platform layer.
//
// An allocator picks its heap once, at construction, and gives every block
// back to that heap: blocks never cross from one heap to the other.

#include <cstddef>

struct SystemHeap
{
    void* (*malloc)(size_t size);
    void* (*realloc)(void* ptr, size_t size);
    void (*free)(void* ptr);
    const char* name;
};

const SystemHeap& GetEngineSystemHeap();
// The platform's heap, whatever GetEngineSystemHeap chose.
const SystemHeap& GetPlatformSystemHeap();
