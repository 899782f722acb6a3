#pragma once

// The native plug-in interface registry: plug-ins ask for a function table
// by its 128-bit identifier. The slot order is fixed: GetInterface first,
// RegisterInterface second.

#include <cstdint>

struct PluginInterfaceGUID
{
    uint64_t high;
    uint64_t low;
};

class IPluginInterfaceRegistry
{
public:
    virtual void* GetInterface(const PluginInterfaceGUID& guid) = 0;
    virtual void RegisterInterface(const PluginInterfaceGUID& guid, void* table) = 0;

protected:
    ~IPluginInterfaceRegistry() = default;
};

// The process-wide registry (built on first use, never destroyed).
IPluginInterfaceRegistry& GetPluginInterfaceRegistry();

// The Metal framework bundle the shell loaded when it chose Metal; null here,
// where no Metal framework exists.
extern void* g_MetalBundle;
