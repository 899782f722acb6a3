#pragma once

// The native plug-in interface registry: plug-ins and engine modules ask for
// a function table by its 128-bit identifier, and anyone holding the registry
// can add one. Filled during start-up and read afterwards; it takes no lock.

#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

inline bool operator<(const PluginInterfaceGUID& a, const PluginInterfaceGUID& b)
{
    return a.high != b.high ? a.high < b.high : a.low < b.low;
}

// The process-wide table handed to plug-ins; the slot order is fixed.
struct IPluginInterfaceRegistry
{
    // The table registered under the identifier, or null.
    void* (*FindInterface)(PluginInterfaceGUID guid);
    // Keeps the first table registered under an identifier: a second one is
    // dropped, so a plug-in cannot replace an engine interface.
    void (*AddInterface)(PluginInterfaceGUID guid, void* table);
};

IPluginInterfaceRegistry* GetPluginInterfaceRegistry();

// Start-up creates the map before the engine's modules register; clean-up
// destroys it (the registry then answers null and adds nothing until the
// next start-up). Both are also run by the registry's own start-up record.
void InitializePluginInterfaceRegistry();
void CleanupPluginInterfaceRegistry();
