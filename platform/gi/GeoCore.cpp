/*
 * Routes the kit's memory requests and messages to whatever the engine has installed. Each service
 * is an atomic pointer in which null means the built-in default, so a service can be replaced
 * without a lock. The release stores pair with the acquire loads, so a thread that sees a new
 * allocator also sees what was set up before it was installed.
 */
#include "platform/gi/GeoCore.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace Geo
{
namespace
{
class MallocAllocator final : public IGeoMemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char*) override
    {
        // posix_memalign refuses alignments smaller than a pointer, so on a 64-bit system a
        // request for 4 is raised to 8. Larger ones must be powers of two.
        if (alignment < sizeof(void*))
            alignment = sizeof(void*);
        void* block = nullptr;
        // Zero bytes are asked for as one, so a null result means failure and nothing else.
        if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0)
            return nullptr;
        return block;
    }
    void Free(void* block, const char*) override { std::free(block); }
};

MallocAllocator g_Default;
std::atomic<IGeoMemoryAllocator*> g_Allocator{nullptr};
std::atomic<GeoReportFunction> g_Error{nullptr};
std::atomic<GeoReportFunction> g_Console{nullptr};

void Report(std::atomic<GeoReportFunction>& slot, const char* format, va_list args)
{
    // Longer messages are cut to 1023 characters. The text lives on this stack frame, so a report
    // function must copy it if it wants to keep it.
    char text[1024];
    std::vsnprintf(text, sizeof(text), format, args);
    GeoReportFunction report = slot.load(std::memory_order_acquire);
    if (report != nullptr)
        report(text);
    else
        std::fputs(text, stderr);
}
} // namespace

void SetMemoryAllocator(IGeoMemoryAllocator* allocator)
{
    g_Allocator.store(allocator, std::memory_order_release);
}

IGeoMemoryAllocator& GetMemoryAllocator()
{
    IGeoMemoryAllocator* allocator = g_Allocator.load(std::memory_order_acquire);
    return allocator != nullptr ? *allocator : g_Default;
}

void* GeoAlloc(size_t size, size_t alignment, const char* tag)
{
    return GetMemoryAllocator().Allocate(size, alignment, tag);
}

// The block goes to the allocator installed now, not the one that supplied it, so free all blocks
// before switching allocators.
void GeoFree(void* block, const char* tag)
{
    if (block != nullptr)
        GetMemoryAllocator().Free(block, tag);
}

void SetErrorReport(GeoReportFunction report)
{
    g_Error.store(report, std::memory_order_release);
}

void SetConsoleReport(GeoReportFunction report)
{
    g_Console.store(report, std::memory_order_release);
}

void GeoError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report(g_Error, format, args);
    va_end(args);
}

void GeoConsole(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Report(g_Console, format, args);
    va_end(args);
}
} // namespace Geo
