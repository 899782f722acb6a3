/*
 * Small adapters give engine calls the signatures the kit expects, and a pair of functions sets
 * the kit's three hooks or puts them back to null.
 */
#include "Runtime/GI/Enlighten/EnlightenKitServices.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryLabels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "platform/gi/GeoCore.h"

namespace
{
class EngineGIAllocator final : public Geo::IGeoMemoryAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char*) override
    {
        // A request for 0 bytes aligned to 4 is made as 1 byte aligned to 16.
        return AllocateWithLabel(size == 0 ? 1 : size, kMemGI, alignment < 16 ? 16 : alignment, __FILE__, __LINE__);
    }
    void Free(void* block, const char*) override { FreeWithLabel(block, kMemGI); }
};

EngineGIAllocator g_Allocator;

void ReportError(const char* text)
{
    // The text passes as an argument, so a percent sign in it is not read as a format.
    LogErrorF("%s", text);
}

void ReportConsole(const char* text)
{
    PrintConsole("%s", text);
}
} // namespace

void InstallEnlightenKitServices()
{
    Geo::SetMemoryAllocator(&g_Allocator);
    Geo::SetErrorReport(ReportError);
    Geo::SetConsoleReport(ReportConsole);
}

void UninstallEnlightenKitServices()
{
    Geo::SetErrorReport(nullptr);
    Geo::SetConsoleReport(nullptr);
    // The allocator goes last, after both reports.
    Geo::SetMemoryAllocator(nullptr);
}
