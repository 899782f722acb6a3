#pragma once

// Small lookups of the scripting bridge: the process-wide cache of method
// searches by (class, name), the per-type sort category and execution order
// table, and the managed object behind an instance id.
//
// The method cache and the type table are main-thread structures and take
// no locks. The cache remembers misses too, so a method asked for on every
// message send costs one runtime search per class. It keys on the name's
// hash but compares the stored name on a hit: two names of one class with
// the same hash keep separate results.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

struct TypeRecord;

// A method as a lookup hands it out; flag is 0 in this runtime, which has a
// single kind of method handle.
struct ScriptingMethodRef
{
    ScriptingMethodPtr method = nullptr;
    uint8_t flag = 0;
};

constexpr uint32_t kScriptMethodNameSeed = 0xD00DD00D;
constexpr uint32_t kScriptMethodKeySeed = 0x1A21CAC4;
// The name hash and the bucket hash the cache uses: MurmurHash2A (multiplier
// 0x5bd1e995, shift 24) with the seeds above.
uint32_t ScriptMethodNameHash(const char* name);
uint32_t ScriptMethodKeyHash(ScriptingClassPtr klass, uint32_t nameHash);

// The method of that name in the class or its bases, remembered per class
// and name (absent methods too). Without the cache (before start-up or
// after shut-down) every call searches.
ScriptingMethodRef GetScriptMethodCached(ScriptingClassPtr klass, const char* name);
// Empties the cache (32 buckets); registered with the after-scene-load
// callbacks while the cache exists.
void ClearScriptMethodCache();
// The start-up and shut-down pair (the script components register it).
void InitializeScriptMethodCache();
void CleanupScriptMethodCache();

// Introspection for tests and benchmarks.
struct ScriptMethodCacheStats
{
    size_t bucketCount;
    size_t elementCount;
    uint64_t runtimeSearches; // searches that reached the runtime
};
ScriptMethodCacheStats GetScriptMethodCacheStats();

// Type order table: one 64-bit entry per runtime type index, category in
// the low half (14 = not set), order in the high half.
void CreateTypeOrderTable();
void DestroyTypeOrderTable();
int32_t GetTypeSortCategory(const TypeRecord* type);
// For a script component, its script cache's execution order; otherwise
// the type's entry.
int32_t GetObjectExecutionOrder(int32_t instanceID, const TypeRecord* type);

// Transfer option: the form for transfers off the main thread.
constexpr uint32_t kTransferThreadSafeLookup = 0x800000;
// The managed object for an instance id, or null (0 always gives null).
ScriptingObjectPtr GetScriptingObjectForInstanceID(int32_t instanceID, uint32_t transferOptions);
