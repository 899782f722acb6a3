/*
 * Decides at the player loop's safe point whether to collect the managed heap, measured against
 * the live size the last collection left; installing resets that baseline to 0.
 */
#include "Runtime/Scripting/ManagedHeapCollection.h"

#include "Runtime/Player/PlayerLoop.h"
#include "platform/scriptruntime/ScriptRuntime.h"

namespace
{
// What the last collection left alive (0 before the first).
size_t g_LiveAfterCollection = 0;

void SafePoint()
{
    CollectManagedHeapIfDue();
}
} // namespace

bool CollectManagedHeapIfDue()
{
    if (!script::IsInitialized())
        return false;
    // With 40 MiB left alive the growth is 20 and a collection is due at 60 MiB; with 4 MiB the
    // half is raised to 8, so it is due at 12.
    size_t growth = g_LiveAfterCollection / 2;
    if (growth < kManagedHeapMinimumGrowth)
        growth = kManagedHeapMinimumGrowth;
    if (script::GCUsedHeapSize() < g_LiveAfterCollection + growth)
        return false;
    g_LiveAfterCollection = script::Collect().liveBytes;
    return true;
}

void InstallManagedHeapSafePoint()
{
    g_LiveAfterCollection = 0;
    SetPlayerLoopSafePoint(&SafePoint);
}

void RemoveManagedHeapSafePoint()
{
    if (GetPlayerLoopSafePoint() == &SafePoint)
        SetPlayerLoopSafePoint(nullptr);
}
