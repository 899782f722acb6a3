#pragma once

// The kit's process-wide services: the allocator every kit object comes
// from (the engine installs one with its GI label), the error report its
// readers write to, and the console its chatty paths print to. Until the
// engine installs its own, allocation is aligned malloc and both reports
// go to stderr.

#include <cstddef>
#include <cstdint>

namespace Geo
{
class IGeoMemoryAllocator
{
public:
    virtual ~IGeoMemoryAllocator() = default;
    // Null when the block cannot be supplied.
    virtual void* Allocate(size_t size, size_t alignment, const char* tag) = 0;
    virtual void Free(void* block, const char* tag) = 0;
};

// Null restores the default. The allocator must outlive every block it gave.
void SetMemoryAllocator(IGeoMemoryAllocator* allocator);
IGeoMemoryAllocator& GetMemoryAllocator();
void* GeoAlloc(size_t size, size_t alignment, const char* tag);
void GeoFree(void* block, const char* tag);

using GeoReportFunction = void (*)(const char* text);
// Null restores the default (stderr).
void SetErrorReport(GeoReportFunction report);
void SetConsoleReport(GeoReportFunction report);
void GeoError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void GeoConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));
} // namespace Geo
