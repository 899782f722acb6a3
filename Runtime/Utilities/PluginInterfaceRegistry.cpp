/*
 * Keeps a map from identifier to table pointer and exposes it through a struct of two function
 * pointers. Whichever comes first, the start-up record, a call to GetPluginInterfaceRegistry or an
 * AddInterface, creates the map, and later initialisations find it and leave its entries alone.
 * The tables belong to whoever registered them and must outlive their use through the registry.
 */
#include "Runtime/Utilities/PluginInterfaceRegistry.h"

#include <map>

#include "Runtime/Memory/LabelAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/InitializeAndCleanup.h"

namespace
{
typedef std::map<PluginInterfaceGUID, void*, std::less<PluginInterfaceGUID>,
                 LabelAllocator<std::pair<const PluginInterfaceGUID, void*>, kMemPermanent>>
    InterfaceMap;

InterfaceMap* g_Interfaces = nullptr;
IPluginInterfaceRegistry g_Registry = {};

void* FindInterface(PluginInterfaceGUID guid)
{
    if (g_Interfaces == nullptr)
        return nullptr;
    InterfaceMap::const_iterator it = g_Interfaces->find(guid);
    return it != g_Interfaces->end() ? it->second : nullptr;
}

void AddInterface(PluginInterfaceGUID guid, void* table)
{
    // Modules that register from their own start-up may run before the
    // registry's record; the map then comes into being here.
    if (g_Interfaces == nullptr)
        InitializePluginInterfaceRegistry();
    // insert leaves an existing entry untouched, which is what makes the first registration win;
    // indexing with [] would overwrite it.
    g_Interfaces->insert(InterfaceMap::value_type(guid, table));
}

void InitializeRecord(void*)
{
    InitializePluginInterfaceRegistry();
}
void CleanupRecord(void*)
{
    CleanupPluginInterfaceRegistry();
}

RegisterInitializeCleanup s_RegisterPluginInterfaceRegistry(&InitializeRecord, &CleanupRecord, -1);
} // namespace

void InitializePluginInterfaceRegistry()
{
    if (g_Interfaces == nullptr)
        g_Interfaces = NewWithLabel<InterfaceMap>(kMemPermanent);
    g_Registry.FindInterface = &FindInterface;
    g_Registry.AddInterface = &AddInterface;
}

void CleanupPluginInterfaceRegistry()
{
    // Frees the map but not the tables it points to. The function pointers in g_Registry stay set,
    // so FindInterface can still be called and answers null.
    if (g_Interfaces != nullptr)
        DeleteObjectWithLabel(g_Interfaces, kMemPermanent);
    g_Interfaces = nullptr;
}

IPluginInterfaceRegistry* GetPluginInterfaceRegistry()
{
    if (g_Registry.FindInterface == nullptr)
        InitializePluginInterfaceRegistry();
    return &g_Registry;
}
