#pragma once

// The memory manager's side of the global allocation operators (label
// NewDelete), for the operators' own library when engine modules are shared
// libraries.

#include <cstddef>

void* AllocateForOperatorNew(size_t size, size_t alignment, int options, const char* file);
void FreeForOperatorDelete(void* ptr);
