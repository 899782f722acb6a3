/*
 * Maps 128-bit identifiers to plug-in function tables under a mutex, and defines the Metal bundle
 * pointer.
 */
#include "platform/ios/PluginInterfaceRegistry.h"

#include <map>
#include <mutex>
#include <utility>

void* g_MetalBundle = nullptr;

namespace
{
// Tables are borrowed: the registry stores bare pointers and never frees them, so a table must
// stay valid as long as callers may use it.
class PluginInterfaceRegistry final : public IPluginInterfaceRegistry
{
public:
    // An unknown identifier gives null. The lock covers the lookup only, not later use of the
    // table.
    void* GetInterface(const PluginInterfaceGUID& guid) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        auto it = m_Tables.find({guid.high, guid.low});
        return it != m_Tables.end() ? it->second : nullptr;
    }
    // A later registration under the same identifier replaces the table; a
    // null table removes it.
    void RegisterInterface(const PluginInterfaceGUID& guid, void* table) override
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        if (table == nullptr)
            m_Tables.erase({guid.high, guid.low});
        else
            m_Tables[{guid.high, guid.low}] = table;
    }

private:
    std::mutex m_Lock;
    std::map<std::pair<uint64_t, uint64_t>, void*> m_Tables;
};
} // namespace

IPluginInterfaceRegistry& GetPluginInterfaceRegistry()
{
    static PluginInterfaceRegistry* registry = new PluginInterfaceRegistry();
    return *registry;
}
