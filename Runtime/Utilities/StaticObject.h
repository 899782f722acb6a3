#pragma once

// Lazily created global objects that live from an initialize callback to a
// cleanup callback, and the one the engine keeps this way: the set behind
// LogMessageOnce.

#include <cstdint>

#include "Runtime/Memory/MemoryLabels.h"

struct StaticObjectRecord
{
    void* object; // null until created
    MemLabelIdentifier label;
    int32_t alignment;
    char name[32]; // describe the object only; always terminated
    char secondName[32];
};

enum StaticObjectCreation
{
    kStaticObjectCreateNow = 0,        // create at registration; cleanup destroys
    kStaticObjectCreateAtStartup = 1,  // create at start-up (when still absent); cleanup destroys
    // any other value: never created here; cleanup destroys whatever is there
};

// Copies the names (at most 31 characters each) and registers creation and
// destruction as the mode says. The object is an empty ordered set of log
// messages, allocated with the record's label and alignment.
void RegisterStaticObject(StaticObjectRecord* record, const char* name, const char* secondName, int creationMode,
                          int order);

// Logs a message once per (text, mode, instance id) until the set is cleared.
// Without the set (before start-up, after shutdown) every call logs.
// Main thread only.
void LogMessageOnce(const char* text, int mode, int instanceID);
// After each scene load: messages reported once are reported again.
void ClearLogMessageOnceSet();
