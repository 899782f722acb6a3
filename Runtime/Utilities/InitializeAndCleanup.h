#pragma once

// Initialize/cleanup records: how a module's static initialiser arranges work
// for player start-up and shutdown. Start-up runs the initialize callbacks by
// ascending order; shutdown runs every cleanup callback from the last record
// to the first. The table is plain static data, so registering works from any
// static initialiser, whatever the initialisation order of the files.

#include <cstdint>

typedef void (*InitializeCleanupCallback)(void* userData);

enum
{
    kMaxInitializeCleanupRecords = 400
};

// Appends a record. With the table full the process ends with status -1
// (after logging why).
void AddInitializeCleanupRecord(InitializeCleanupCallback initialize, InitializeCleanupCallback cleanup, int order,
                                void* userData);

// The form a static initialiser uses:
//   static RegisterInitializeCleanup s_Register(&Initialize, &Cleanup, 0);
class RegisterInitializeCleanup
{
public:
    RegisterInitializeCleanup(InitializeCleanupCallback initialize, InitializeCleanupCallback cleanup, int order = 0,
                              void* userData = nullptr)
    {
        AddInitializeCleanupRecord(initialize, cleanup, order, userData);
    }
};

// Player start-up: sorts the records by order (records of equal order have no
// guaranteed relative order) and runs each initialize callback not run yet.
// Records added meanwhile run too, in the order added.
void RunInitializeCallbacks();
// Player shutdown: every cleanup callback, last record first.
void RunCleanupCallbacks();

int GetInitializeCleanupRecordCount();
