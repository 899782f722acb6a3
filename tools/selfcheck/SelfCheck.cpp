// Engine self-check: brings the core up the way the player does, exercises it
// once and prints what the allocators hold.
//   zazav_selfcheck [-debugallocator [mode]] [-threads N] [-online URL [-sandbox DIR]]
//   (-h or --help for the usage)

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Threads/ThreadUtility.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"
#include "platform/process/ProcessArguments.h"
#include "tools/selfcheck/CloudServicesCheck.h"

namespace
{
// Raised only by InitializeSelfCheck, so main logs how often this file's own record ran.
std::atomic<int> g_InitializeCount{0};

void InitializeSelfCheck(void*)
{
    ++g_InitializeCount;
}

void CleanupSelfCheck(void*)
{
    PrintConsole("self-check: cleanup records ran\n");
}

// Registered while statics are constructed, before main, so that RunInitializeCallbacks and
// RunCleanupCallbacks find it there.
RegisterInitializeCleanup s_SelfCheckRecord(&InitializeSelfCheck, &CleanupSelfCheck, 0);

// One per thread, written only by its own worker while that runs, so it needs no lock.
struct WorkerData
{
    int index;
    size_t bytes;
};

void* WorkerMain(void* userData)
{
    WorkerData* data = static_cast<WorkerData*>(userData);
    // Temporary memory comes from this thread's own stack allocator.
    for (int i = 0; i < 1000; ++i)
    {
        // Each block is freed before the next is taken, so a worker holds at most 256 bytes of
        // scratch at a time. Over 1000 rounds it reports 256000 bytes.
        void* scratch = AllocateAligned(256, 16, kMemTempAlloc, kAllocateOptionNone, "", __LINE__);
        std::memset(scratch, data->index, 256);
        FreeWithLabel(scratch, kMemTempAlloc);
        data->bytes += 256;
    }
    LogFormatted(kLogMessage, 0, "self-check: worker %d moved %zu bytes of temporary memory", data->index,
                 data->bytes);
    return nullptr;
}
void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "usage: zazav_selfcheck [-debugallocator [mode]] [-threads N] [-online URL [-sandbox DIR]]\n"
                      "  brings the engine core up as the player does, exercises it once and prints\n"
                      "  what the allocators hold\n"
                      "  -debugallocator [mode]   the memory manager's debug allocator\n"
                      "  -threads N               worker threads, 1 to 16 (4)\n"
                      "  -online URL              also sends three cloud-service events to the online\n"
                      "                           server at URL and checks the archive ends empty\n"
                      "  -sandbox DIR             the folder the cloud services keep their files in\n"
                      "                           (SelfCheckSandbox)\n"
                      "  -h, --help               this text\n");
}

// 0 to run, else the exit status: the usage, or one line for what is refused.
int CheckArguments(int argc, char** argv)
{
    // Help is looked for in a pass of its own, so "-threads 99 --help" prints the usage instead of
    // refusing the count. The -1 keeps this apart from a refusal; main turns it into exit status
    // 0.
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0)
        {
            PrintUsage(stdout);
            return -1;
        }
    }
    for (int i = 1; i < argc; ++i)
    {
        const char* arg = argv[i];
        if (strcasecmp(arg, "-debugallocator") == 0)
        {
            // Its mode is optional: the next word when it is not a switch.
            if (i + 1 < argc && argv[i + 1][0] != '-')
                ++i;
            continue;
        }
        if (strcasecmp(arg, "-threads") == 0)
        {
            char* end = nullptr;
            const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
            // The missing value is tested first, because "end" is still null then and must not be
            // read. A count such as "8x" stops at the x and is refused, and one too big for a long
            // comes back as LONG_MAX, which the upper bound refuses.
            if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || n < 1 || n > 16)
            {
                std::fprintf(stderr, "zazav_selfcheck: -threads wants a count from 1 to 16\n");
                return 2;
            }
            ++i;
            continue;
        }
        if (strcasecmp(arg, "-online") == 0 || strcasecmp(arg, "-sandbox") == 0)
        {
            if (i + 1 >= argc || argv[i + 1][0] == '\0')
            {
                std::fprintf(stderr, "zazav_selfcheck: %s wants a value\n", arg);
                return 2;
            }
            // Steps over the value, which the next round would otherwise refuse as an unknown
            // switch.
            ++i;
            continue;
        }
        std::fprintf(stderr, "zazav_selfcheck: unknown switch \"%s\" (--help lists them)\n", arg);
        return 2;
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    // Runs before any engine call, so a refused command line leaves nothing to tear down.
    if (const int status = CheckArguments(argc, argv); status != 0)
        return status < 0 ? 0 : status;
    // The switches have to be stored before the GetProcessSwitchValue calls below can find them.
    SetProcessArguments(argc, argv);
    SetCurrentThreadAsMainThread();

    MemoryManager& memory = GetMemoryManager();
    memory.ThreadInitialize(1024 * 1024);
    RunInitializeCallbacks();
    LogFormatted(kLogMessage, 0, "self-check: memory manager up, %d initialize record(s) ran",
                 g_InitializeCount.load());

    int threadCount = 4;
    if (const char* value = GetProcessSwitchValue("threads"))
        threadCount = std::atoi(value) > 0 ? std::atoi(value) : threadCount;
    // The arrays below have 16 places, so the count must not pass 16 whatever the switch gave.
    if (threadCount > 16)
        threadCount = 16;

    // The workers write into "data" on this stack, so main must not leave this scope before it has
    // waited for each of them. The longest name, "SelfCheck 15", takes 13 bytes with its
    // terminator and fits the 16.
    Thread threads[16];
    WorkerData data[16];
    char names[16][16];
    for (int i = 0; i < threadCount; ++i)
    {
        data[i] = WorkerData{i, 0};
        std::snprintf(names[i], sizeof(names[i]), "SelfCheck %d", i % 16);
        threads[i].SetName(names[i]);
        threads[i].Run(&WorkerMain, &data[i]);
    }
    for (int i = 0; i < threadCount; ++i)
        threads[i].WaitForExit(false);

    // A few long-lived blocks under labels served by different allocators.
    void* blocks[4] = {
        AllocateWithLabel(4096, kMemDefault, 16, "", __LINE__),
        AllocateWithLabel(64 * 1024, kMemTexture, 16, "", __LINE__),
        AllocateWithLabel(1024, kMemBaseObject, 16, "", __LINE__),
        AllocateWithLabel(512, kMemProfiler, 16, "", __LINE__),
    };
    // Zeroed by the empty parentheses. Like the four blocks, it is held past the overview, so that
    // the figures are taken with these allocations live.
    int* counters = new int[128]();

    int status = 0;
    if (const char* online = GetProcessSwitchValue("online"))
    {
        const char* sandbox = GetProcessSwitchValue("sandbox");
        // This status becomes the exit status of the process. Without -online it stays 0.
        status = RunCloudServicesCheck(online, sandbox != nullptr ? sandbox : "SelfCheckSandbox");
    }

    PrintMemoryOverview();
    LogFormatted(kLogMessage, 0, "self-check: %zu bytes allocated, %zu reserved", memory.GetTotalAllocatedMemory(),
                 memory.GetTotalReservedMemory());

    delete[] counters;
    // A block must be freed under the label it was allocated with, so this order mirrors the array
    // above.
    FreeWithLabel(blocks[0], kMemDefault);
    FreeWithLabel(blocks[1], kMemTexture);
    FreeWithLabel(blocks[2], kMemBaseObject);
    FreeWithLabel(blocks[3], kMemProfiler);

    // The cleanup records run while the memory manager is still fully up; the main thread's part
    // of it is given back only afterwards, by ThreadCleanup.
    RunCleanupCallbacks();
    memory.FrameMaintenance(true);
    memory.ThreadCleanup();
    PrintConsole("self-check: done\n");
    // Shutdown leaves blocks taken before it to the dropped allocators; leave
    // without running static destructors over them.
    std::fflush(stdout);
    // _Exit does not flush stdio, so without the fflush above, output still buffered for a pipe or
    // a file would be lost.
    std::_Exit(status);
}
