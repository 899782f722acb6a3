#include "Runtime/Utilities/InitializeAndCleanup.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "Runtime/Logging/LogAssert.h"

namespace
{
struct InitializeCleanupRecord
{
    int32_t order;
    void* userData;
    InitializeCleanupCallback initialize;
    InitializeCleanupCallback cleanup;
    bool done;
};

// Zero-initialised before any static initialiser runs.
InitializeCleanupRecord g_Records[kMaxInitializeCleanupRecords];
int g_RecordCount;
} // namespace

void AddInitializeCleanupRecord(InitializeCleanupCallback initialize, InitializeCleanupCallback cleanup, int order,
                                void* userData)
{
    if (g_RecordCount >= kMaxInitializeCleanupRecords)
    {
        // Most likely during static initialisation, before anything else can
        // report: say why the process stops.
        LogErrorF("Too many initialize/cleanup registrations: the table holds %d records",
                  int(kMaxInitializeCleanupRecords));
        std::fflush(nullptr);
        _exit(-1);
    }
    InitializeCleanupRecord& record = g_Records[g_RecordCount];
    record.order = order;
    record.userData = userData;
    record.initialize = initialize;
    record.cleanup = cleanup;
    record.done = false;
    ++g_RecordCount;
}

void RunInitializeCallbacks()
{
    std::sort(g_Records, g_Records + g_RecordCount,
              [](const InitializeCleanupRecord& a, const InitializeCleanupRecord& b) { return a.order < b.order; });
    // The count is read again after each callback: callbacks may register more.
    for (int i = 0; i < g_RecordCount; ++i)
    {
        InitializeCleanupRecord& record = g_Records[i];
        if (record.initialize == nullptr || record.done)
            continue;
        record.initialize(record.userData);
        // g_Records does not move, so the reference is still good.
        record.done = true;
    }
}

void RunCleanupCallbacks()
{
    for (int i = g_RecordCount - 1; i >= 0; --i)
        if (g_Records[i].cleanup != nullptr)
            g_Records[i].cleanup(g_Records[i].userData);
}

int GetInitializeCleanupRecordCount()
{
    return g_RecordCount;
}
