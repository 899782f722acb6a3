#pragma once

#include <cstddef>

// The managed heap is collected only at the player loop's safe point between
// frames, and only once it has grown enough since the last collection to be
// worth a full mark and sweep.

// Collects when the heap has grown by half of what the last collection left
// alive and by at least kManagedHeapMinimumGrowth; answers whether it did.
bool CollectManagedHeapIfDue();

constexpr size_t kManagedHeapMinimumGrowth = size_t(8) << 20;

void InstallManagedHeapSafePoint();
void RemoveManagedHeapSafePoint();
